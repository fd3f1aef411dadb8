// Thresholding and region cutting for optical separation.
#include "model/shapes/imageprocessor.h"

#include <QVector>

#include <cmath>
#include <cstdlib>
#include <vector>

bool ImageProcessor::threshold(const ImageThresholdParameters& p)
{
    if (!m_image || m_image->isNull() || p.mode != 1)
        return false;
    // The rows below are read and written as QRgb, which needs four bytes per pixel with
    // unmultiplied alpha.
    if (m_image->format() != QImage::Format_ARGB32)
        *m_image = m_image->convertToFormat(QImage::Format_ARGB32);
    // The cut lies between 1 and 255 for levels 0 to 100: level 50 gives 127 + 1 = 128, and level
    // 97 gives 246 + 1 = 247.
    const int t = int(std::lround(p.level * 254.0 / 100.0)) + 1;
    // Half the width of the ramp on each side of the cut. A softEdge of 0 or 1 gives 0 here, which
    // means a hard cut and keeps the division below away from zero.
    const int h = p.softEdge / 2;
    const QRgb colour = p.output.rgb() & 0x00ffffffu;
    for (int y = 0; y < m_image->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_image->scanLine(y));
        for (int x = 0; x < m_image->width(); ++x) {
            const QRgb px = row[x];
            if (qAlpha(px) < 128) {
                row[x] = 0;
                continue;
            }
            const int lightness = QColor::fromRgb(px).lightness();
            int o;
            if (h <= 0)
                o = lightness >= t ? 255 : 0;
            else if (lightness <= t - h)
                o = 0;
            else if (lightness >= t + h)
                o = 255;
            else
                o = (lightness + h - t) * 255 / (2 * h);
            // The ramp value is turned round to make opacity: dark pixels (0) become fully opaque
            // and light ones (255) fully transparent.
            row[x] = colour | (QRgb(255 - o) << 24);
        }
    }
    return true;
}

// Scans the picture row by row and flood fills from each matching pixel not yet seen, so cells are
// appended in the order of their topmost, then leftmost pixel.
int ImageProcessor::separateShapes(int minPixels, unsigned colour, int tolerance, QList<CellItem>& out) const
{
    if (!m_image || m_image->isNull())
        return 0;
    const QImage image =
        m_image->format() == QImage::Format_ARGB32 ? *m_image : m_image->convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    auto matches = [&](QRgb px) {
        return std::abs(qAlpha(px) - qAlpha(colour)) <= tolerance && std::abs(qRed(px) - qRed(colour)) <= tolerance &&
               std::abs(qGreen(px) - qGreen(colour)) <= tolerance && std::abs(qBlue(px) - qBlue(colour)) <= tolerance;
    };
    // Indices are computed as size_t so that a very large picture does not overflow an int.
    std::vector<unsigned char> seen(size_t(w) * size_t(h), 0);
    std::vector<std::pair<int, int>> stack, region;
    int added = 0;
    for (int sy = 0; sy < h; ++sy) {
        const auto* srow = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
        for (int sx = 0; sx < w; ++sx) {
            const size_t si = size_t(sy) * size_t(w) + size_t(sx);
            if (seen[si] || !matches(srow[sx]))
                continue;
            // An explicit stack: a region of a 3000-pixel-wide drawing can hold millions of pixels.
            seen[si] = 1;
            stack.assign(1, {sx, sy});
            region.clear();
            int x1 = sx, x2 = sx, y1 = sy, y2 = sy;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                region.push_back({x, y});
                x1 = std::min(x1, x);
                x2 = std::max(x2, x);
                y1 = std::min(y1, y);
                y2 = std::max(y2, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const size_t ni = size_t(ny) * size_t(w) + size_t(nx);
                        if (seen[ni])
                            continue;
                        if (!matches(reinterpret_cast<const QRgb*>(image.constScanLine(ny))[nx]))
                            continue;
                        // Marked when pushed, not when popped; otherwise several neighbours could
                        // push the same pixel and it would count more than once towards minPixels.
                        seen[ni] = 1;
                        stack.push_back({nx, ny});
                    }
            }
            // A region that is too small is dropped, but its pixels stay marked, so the scan does
            // not start on it again.
            if (int(region.size()) < minPixels)
                continue;
            CellItem item;
            item.x1 = x1;
            item.y1 = y1;
            item.x2 = x2;
            item.y2 = y2;
            // Only this region's pixels are set, so another region reaching into the same
            // rectangle reads as 0 in this mask.
            item.mask = QImage(x2 - x1 + 1, y2 - y1 + 1, QImage::Format_Mono);
            item.mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            item.mask.fill(0);
            for (const auto& [x, y] : region)
                item.mask.setPixel(x - x1, y - y1, 1);
            out.append(item);
            ++added;
        }
    }
    return added;
}
