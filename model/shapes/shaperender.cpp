// Shapes rendered as 1-bit silhouettes of their closed contours, and renderings compared by the
// share of set pixels in which they differ.
#include "model/shapes/ovshape.h"

#include <QPainter>

#include <cmath>

namespace {

// A composite paints its parts instead of a path of its own. In part.transform() * t the part's
// transform applies first and the render scale last, at any depth of nesting.
void renderPaths(QRect& painted, const ovShape& shape, QPainter& painter, const QTransform& t)
{
    ShapeImpl* s = shape.d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    if (data->isComposite() || !data->includesList().isEmpty()) {
        for (const ovShape& part : data->includesList())
            if (part.isValid())
                renderPaths(painted, part, painter, part.transform() * t);
        return;
    }
    data->ensurePaths();
    const QPainterPath& path = data->closedPath;
    if (path.isEmpty())
        return;
    painter.fillPath(t.map(path), QBrush(Qt::white, Qt::SolidPattern));
    const QRectF b = path.boundingRect();
    // The rectangle records the scaled extent from the origin, not the position: a path 100 units
    // wide at scale 0.5 gives right = 49, that is 50 pixels. United over several parts it holds
    // the largest width and the largest height.
    const QRect r(QPoint(0, 0), QPoint(int(std::ceil(b.width() * t.m11())) - 1, int(std::ceil(b.height() * t.m22())) - 1));
    painted = painted.isValid() ? painted.united(r) : r;
}

// v & (v - 1) clears the lowest set bit, so the loop runs once per set bit: three times for 1011.
int ones(unsigned char v)
{
    int n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

} // namespace

bool ovShape::render(QImage& image, QRect& painted, bool stretch) const
{
    ShapeImpl* s = d();
    if (!s || image.isNull())
        return false;
    ShapeDataImpl* data = s->content();
    QRectF r(-1, -1, 2, 2);
    if (data) {
        const QRectF c = data->ensureContourRect();
        // The margin of one unit on each side keeps the divisor below from being zero for an empty
        // or flat outline.
        r = QRectF(c.x() - 1, c.y() - 1, c.width() + 2, c.height() + 2);
    }
    double sx = image.width() / r.width(), sy = image.height() / r.height();
    // The smaller scale makes the whole outline fit: 100 by 200 units in a 50 by 50 image give 0.5
    // and 0.25, and 0.25 is used.
    const double sc = std::isnan(sx) ? sy : std::min(sx, sy);
    if (std::fabs(sc) <= 1e-12)
        return false;
    if (!stretch)
        sx = sy = sc;
    // The offsets move the top left corner of r to pixel (0, 0).
    const QTransform t(sx, 0, 0, sy, -r.x() * sx, -r.y() * sy);
    // The raster engine paints in colour; the silhouette goes back into the image's own format
    // with set bits where paint fell.
    QImage canvas(image.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        renderPaths(painted, *this, p, t);
    }
    image = canvas.convertToFormat(image.format(), Qt::ThresholdDither | Qt::MonoOnly);
    // If index 0 is the lighter colour, paint is stored as clear bits; inverting the bits and the
    // table together makes a set bit mean paint.
    if (image.format() == QImage::Format_Mono && image.colorCount() == 2 && qGray(image.color(0)) > qGray(image.color(1))) {
        image.invertPixels();
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    return painted.left() <= painted.right() && painted.top() <= painted.bottom();
}

double ovShape::compareRender(const ovShape& other, int size, bool stretch) const
{
    if (!isValid())
        return -1;
    QImage img(size, size, QImage::Format_Mono);
    // Right below left marks the rectangle as empty, so the first painted path replaces it.
    QRect painted(QPoint(0, 0), QPoint(-1, -1));
    if (!other.render(img, painted, stretch))
        return -1;
    return compareRender(img, painted, stretch);
}

double ovShape::compareRender(const QImage& rendering, const QRect& painted, bool stretch) const
{
    QImage own(rendering.size(), QImage::Format_Mono);
    QRect mine(QPoint(0, 0), QPoint(-1, -1));
    if (!render(own, mine, stretch))
        return -1;
    return compareRenders(own, rendering, mine, painted, stretch);
}

// The result runs from 0 for equal to 1 for no common pixel, with -1 for renderings that cannot be
// compared. Callers must test for -1 before taking a small value as a good match.
double ovShape::compareRenders(const QImage& a, const QImage& b, const QRect& ra, const QRect& rb, bool stretch)
{
    // Renderings of different sizes or formats are not comparable: reading the second as if it
    // were the first would run past its rows.
    if (a.isNull() || b.isNull() || a.size() != b.size() || a.format() != b.format())
        return -1;
    // Without stretching, extents more than two pixels apart rule out a match before any pixel is
    // read.
    if (!stretch && (std::abs((ra.right() - ra.left()) - (rb.right() - rb.left())) > 2 ||
                     std::abs((ra.bottom() - ra.top()) - (rb.bottom() - rb.top())) > 2))
        return -1;
    const int w = std::min(std::max(ra.right() - ra.left() + 1, rb.right() - rb.left() + 1), a.width());
    const int h = std::min(std::max(ra.bottom() - ra.top() + 1, rb.bottom() - rb.top() + 1), a.height());
    if (w <= 0 || h <= 0)
        return -1;
    // Whole bytes are compared: a width of 50 takes 7 bytes, so the 6 bits beyond it count as
    // well.
    const int bytes = std::min(std::max(1, (w + 7) / 8), int(a.bytesPerLine()));
    long long d = 0, u = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* la = a.constScanLine(y);
        const uchar* lb = b.constScanLine(y);
        for (int x = 0; x < bytes; ++x) {
            // For 1100 and 0110 the bits differ in 2 places and 3 are set in either, which gives
            // 2/3.
            d += ones(la[x] ^ lb[x]);
            u += ones(la[x] | lb[x]);
        }
    }
    // Two blank renderings count as equal, which also avoids dividing by zero.
    return u == 0 ? 0 : double(d) / double(u);
}
