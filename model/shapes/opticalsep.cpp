// Splitting a shape into the pieces the eye sees apart: the shape is drawn (or its picture taken),
// the picture cut into cells of connected ink, and each cell becomes a shape of its own, named by
// the letter the recognition engine reads in it.
// The tracer declares a member named emit, which Qt's headers would define away.
#include "tessaron/curves/Tracer.h"

#include "model/shapes/ovshape.h"

#include "model/shapes/celllist.h"
#include "model/shapes/imageprocessor.h"
#include "model/shapes/ocrengine.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A rectangle in picture pixels, with its right and bottom edges at left + width and top + height.
struct PassRect {
    double left, top, width, height;
};

// The crop drawn on white with a 10-pixel margin, as one bit per pixel with set bits white (the
// recognition engine's reading; the tracer wants the inverse).
QImage paddedMono(const QImage& crop)
{
    QImage canvas(crop.width() + 20, crop.height() + 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.drawImage(10, 10, crop);
    }
    QImage mono = canvas.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // The conversion may give a table in which index 1 is black. Flipping the bits and swapping
    // the two entries together leaves the picture looking the same, while a set bit now means
    // white.
    if (mono.colorCount() == 2 && qGray(mono.color(1)) < 128) {
        mono.invertPixels();
        mono.setColorTable({mono.color(1), mono.color(0)});
    }
    return mono;
}

// The state shared by the passes over the cells. parts holds the shapes whose contours are handed
// out; boxes and used are keyed by contour identity and must be filled before the first pass with
// a rectangle. The source and the output list are held by reference and must outlive the object.
class Separation {
public:
    Separation(const ovShape& s, QList<ovShape>& o) : source(s), out(o) {}

    const ovShape& source;
    QList<ovShape>& out;
    QList<ovShape> parts;
    bool includes = false;
    QTransform T;
    QHash<unsigned long long, QRectF> boxes;
    QHash<unsigned long long, bool> used;

    void collect(const PassRect* rect, const QString& text);
};

// With a rectangle, takes the contours whose box lies wholly inside it; with null, takes those no
// earlier pass took. The passes with rectangles only write the used marks, so a contour that fits
// two cells is copied into both.
void Separation::collect(const PassRect* rect, const QString& text)
{
    // Only the first character read becomes the name, which also drops a line end after it.
    const QString name = text.left(1);
    QList<ovShape> group;
    for (const ovShape& part : parts) {
        if (!part.isValid())
            continue;
        QList<ovContour> taken;
        for (const ovContour& c : *part.contours()) {
            const unsigned long long key = c.identity();
            if (rect) {
                const auto it = boxes.constFind(key);
                if (it == boxes.constEnd())
                    continue;
                const QRectF& b = *it;
                // A contour whose box is a single point is passed over here and left to the final
                // pass. One with only a zero width or height, such as a straight stem, is still
                // tested.
                if (b.width() == 0 && b.height() == 0)
                    continue;
                // The whole box must fit. A cell from pixel 10 to 20 arrives as left 9 and width
                // 13, so boxes between 9 and 22 pass. The hole of a letter lies within its outer
                // contour's box and so goes along with it.
                if (b.left() < rect->left || b.left() + b.width() > rect->left + rect->width ||
                    b.top() < rect->top || b.top() + b.height() > rect->top + rect->height)
                    continue;
            } else if (used.value(key, false)) {
                continue;
            }
            used[key] = true;
            taken << c;
        }
        if (taken.isEmpty())
            continue;
        const ovShape piece = ovShape::createInstance();
        if (!piece.isValid())
            continue;
        piece.clearContours();
        // Clones are added, so the source shape keeps its own contours.
        for (const ovContour& c : taken)
            piece.addContour(c.clone(), false);
        piece.assignStyle(part);
        // With included parts the pieces are held back, so that one cell gives one shape even when
        // its contours come from several parts. Otherwise each part's piece goes straight to the
        // output.
        if (includes) {
            piece.setTransform(part.transform(), false);
            group << piece;
        } else {
            piece.makeTransform();
            if (!name.isEmpty())
                piece.shapeData().setName(name);
            out << piece;
        }
    }
    if (!includes || group.isEmpty())
        return;
    ovShape g;
    if (group.size() == 1) {
        // A lone piece needs no group around it. Its transformation is the same product that
        // placed the part when the picture was drawn.
        g = group.front();
        g.setTransform(T * g.transform(), false);
    } else {
        g = ovShape::createInstance();
        if (!g.isValid())
            return;
        g.clearContours();
        g.assignStyle(source);
        g.setShapeBuilder(ovGroupShapesBuilder());
        // A shape already included is not added a second time.
        for (const ovShape& s : group)
            if (!g.shapeData().containsInInclude(s))
                g.d()->content()->include(s, 1100, -1);
    }
    if (!name.isEmpty())
        g.shapeData().setName(name);
    g.makeTransform();
    out << g;
}

} // namespace

// A shape with a picture is cut on that picture, and each cell is traced or kept as a cropped
// picture. Any other shape is drawn first, and the cells only decide which of its original
// contours belong together, so the curves themselves are kept. Shapes are appended to out, and the
// result is true whenever out is not empty at the end, even if it held shapes before the call.
bool ovShape::opticallySeparate(QList<ovShape>& out, const tracer::Parameters* parameters) const
{
    ShapeImpl* self = d();
    if (!self)
        return false;
    Separation job(*this, out);
    if (ShapeDataImpl* data = self->content();
        data && (data->isIncludedContent() || !data->includesList().isEmpty())) {
        for (const ovShape& s : data->includesList())
            if (s.isValid())
                job.parts << s;
        job.includes = true;
    } else if (hasSvg()) {
        interpreteSvg(job.parts);
    } else {
        job.parts << *this;
    }

    const bool bitmap = hasImage(true);
    job.T = transform();
    QImage work;
    if (bitmap) {
        ShapeDataImpl* data = self->content();
        // Without content the picture is null; no cells are then found and the function returns
        // false below.
        work = data ? data->image : QImage();
    } else {
        if (self->content())
            ensurePaths();
        QPainterPath closed = job.T.map(closedPath());
        QPainterPath opened = job.T.map(openedPath());
        // Content of included shapes has no contours of its own: its ink is that of its parts,
        // placed as their contours' boxes are below.
        if (job.includes)
            for (const ovShape& part : job.parts) {
                if (!part.isValid())
                    continue;
                part.ensurePaths();
                const QTransform placed = job.T * part.transform();
                closed.addPath(placed.map(part.closedPath()));
                opened.addPath(placed.map(part.openedPath()));
            }
        if (closed.isEmpty() && opened.isEmpty())
            return false;
        QRectF box = closed.boundingRect().united(opened.boundingRect());
        // Wide outlines are drawn at most 3000 pixels across; narrower ones at a pixel per unit.
        const double scale = 1.0 / std::max(1.0, box.width() / 3000);
        // Ten pixels at either scale: an outline 6000 units wide is drawn at 0.5, so the margin is
        // 20 units and the picture is 0.5 * 6040 = 3020 pixels wide.
        const double margin = 10 / scale;
        box.adjust(-margin, -margin, margin, margin);
        work = QImage(int(scale * box.width()), int(scale * box.height()), QImage::Format_ARGB32);
        // Only the width is limited by the scale, so a very tall outline can still ask for more
        // memory than there is.
        if (work.isNull())
            return false;
        work.fill(Qt::white);
        const double H = work.height();
        // y up in the outline, down in the picture: the bottom of the box is the last row.
        QTransform F;
        F.scale(scale, -scale);
        // Qt applies the later call first, so points are shifted and then scaled. With scale 1, a
        // box bottom of -10 and H = 120, y = -10 maps to 120 and y = 110 maps to 0.
        F.translate(-box.x(), -box.y() - H / scale);
        QPainter painter(&work);
        painter.setRenderHint(QPainter::Antialiasing);
        // These paths already contain the shape's transformation, so only the step to pixels is
        // added. The parts below start from their own coordinates and need the full product M.
        painter.fillPath(F.map(closed), QBrush(Qt::black, Qt::SolidPattern));
        for (const ovShape& part : job.parts) {
            if (!part.isValid())
                continue;
            const QTransform M = job.includes ? job.T * part.transform() * F : job.T * F;
            const QPainterPath& open = part.openedPath();
            if (!open.isEmpty()) {
                // A hairline still shows: open contours are at least two pixels wide.
                const double width = std::max(2.0, part.pen().widthF() * std::fabs(M.m22()));
                painter.strokePath(M.map(open),
                                   QPen(QBrush(Qt::black, Qt::SolidPattern), width, Qt::SolidLine, Qt::RoundCap,
                                        Qt::RoundJoin));
            }
            // The boxes are kept in picture pixels, the same space as the cells, so that collect
            // can compare the two directly. Every contour starts as unused.
            for (const ovContour& c : *part.contours()) {
                job.used[c.identity()] = false;
                job.boxes[c.identity()] = M.map(c.path()).boundingRect();
            }
        }
    }

    // Pixels outside a cell become value 0 in the crops: transparent only with an alpha channel.
    QImage cropSource = work;
    if (bitmap && !cropSource.isNull() && !cropSource.hasAlphaChannel())
        cropSource = cropSource.convertToFormat(QImage::Format_ARGB32);
    // The processor overwrites work. cropSource was taken before that, and Qt's copy on write
    // keeps the original colours in it for the crops.
    ImageProcessor processor(&work);
    ImageThresholdParameters threshold;
    // Level 97 puts the cut at 247 with a ramp of 8 on each side, so lightness up to 239 becomes
    // opaque black and only 255 becomes fully transparent.
    threshold.level = 97;
    threshold.softEdge = 16;
    threshold.mode = 1;
    threshold.reference = Qt::black;
    threshold.output = Qt::black;
    processor.threshold(threshold);
    QList<CellItem> items;
    // With no tolerance only fully opaque black counts as ink, so the half transparent ramp pixels
    // do not join neighbouring signs. Specks under 20 pixels give no cell.
    processor.separateShapes(20, 0xff000000u, 0, items);
    CellList cells(&work);
    cells.setupCells(items);
    cells.processCells(ovPreferences::_operationsSeparateMergeOverlapped,
                       ovPreferences::_operationsSeparateMergeStacked,
                       ovPreferences::_operationsSeparateDetectStrings);
    if (cells.cells().isEmpty())
        return false;

    // One engine serves all cells, so its limit on the number of reads applies to the whole
    // separation.
    OcrEngine ocr;
    for (const CellItem& cell : cells.cells()) {
        QString text;
        QImage crop, padded;
        // Drawn outlines need a crop only for recognition, pictures also for their result.
        if (ocr.isOn() || bitmap) {
            crop = cropSource.copy(cell.x1, cell.y1, cell.width(), cell.height());
            for (int j = 0; j < crop.height(); ++j)
                for (int i = 0; i < crop.width(); ++i)
                    if (!cell.inMask(i, j))
                        crop.setPixel(i, j, 0);
            if (parameters || ocr.isOn())
                padded = paddedMono(crop);
            // Reading comes before the tracing below, which flips the bits of padded in place
            // while the engine expects set bits to be white.
            if (ocr.isOn() && !padded.isNull())
                text = ocr.read(padded);
        }
        if (bitmap) {
            QTransform Tp = job.T;
            // The cell's corner is added before the shape's transformation, so the crop's origin
            // lands where the cell was in the picture.
            Tp.translate(cell.x1, cell.y1);
            const QString name = text.left(1);
            bool traced = false;
            if (parameters && !padded.isNull()) {
                // The tracer reads set bits as ink.
                unsigned char* bits = padded.bits();
                for (qsizetype k = 0; k < padded.sizeInBytes(); ++k)
                    bits[k] = static_cast<unsigned char>(~bits[k]);
                // The view borrows the pixels of padded and must not free them, hence the cleared
                // owned flag; its pointer is reset once the tracer is done.
                ts::Bitmap view;
                view.width = uint32_t(padded.width());
                view.height = uint32_t(padded.height());
                view.bytes = uint32_t(padded.bytesPerLine());
                view.bpp = 1;
                view.size = uint32_t(padded.sizeInBytes());
                view.data = bits;
                view.owned = false;
                tracer::Tracer tr;
                // The cast assigns only the parameter part of the tracer and leaves the rest as
                // constructed.
                static_cast<tracer::Parameters&>(tr) = *parameters;
                ts::Shape outline;
                traced = tr.go(outline, view);
                view.data = nullptr;
                if (traced) {
                    for (ts::Contour& c : outline.contours)
                        c.transform(ts::Matrix(1, 0, 0, 1, -10, -10));
                    const ovShape piece(outline);
                    if (piece.isValid()) {
                        if (parameters->simplify)
                            for (const ovContour& c : *piece.contours())
                                c.simplify(2.5, false, true);
                        if (!name.isEmpty())
                            piece.shapeData().setName(name);
                        piece.assignStyle(*this);
                        piece.setTransform(Tp, false);
                        out << piece;
                    }
                }
            }
            // Without tracing parameters, or when the tracer fails, the cropped picture itself
            // becomes the piece.
            if (!traced) {
                const ovShape piece(crop);
                if (piece.isValid()) {
                    piece.setTransform(Tp, false);
                    if (!name.isEmpty())
                        piece.shapeData().setName(name);
                    out << piece;
                }
            }
            continue;
        }
        // A contour may reach a pixel past the ink its antialiased edge drew.
        const PassRect grown{double(cell.x1 - 1), double(cell.y1 - 1), double(cell.x2 - cell.x1 + 3),
                             double(cell.y2 - cell.y1 + 3)};
        job.collect(&grown, text);
    }
    // Contours that fitted no cell, for example those whose ink was too small, are still given
    // out, without a name. This has to follow all the cells, because it relies on the marks they
    // left.
    job.collect(nullptr, QString());
    cells.clearCells();
    return !out.isEmpty();
}
