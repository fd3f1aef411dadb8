// Painter paths of node lists.
#include "model/contour/ovcontourview.h"

#include "model/contour/ovcontour.h"

namespace {

void appendSegment(QPainterPath& path, const CurveEx& s)
{
    // A segment that starts elsewhere than the path's current end opens a new subpath, so the gap
    // left by segments sent to the other path is not drawn across.
    if (path.elementCount() == 0 || path.currentPosition() != s.first())
        path.moveTo(s.first());
    switch (s.countPoints) {
    case 2: path.lineTo(s.points[1]); break;
    case 3: path.quadTo(s.points[1], s.points[2]); break;
    case 4: path.cubicTo(s.points[1], s.points[2], s.points[3]); break;
    default: break;
    }
}

} // namespace

QPainterPath ovContourView::getPath(const QVector<ovNode>& nodes, bool closed)
{
    QPainterPath path;
    ContourImpl::walkSegments(nodes, closed, -1, [&](const CurveEx& s) { appendSegment(path, s); });
    // With no segments the path stays empty instead of receiving a close.
    if (closed && path.elementCount() > 0)
        path.closeSubpath();
    return path;
}

void ovContourView::getPaths(const QVector<ovNode>& nodes, bool closed, QPainterPath* selected,
                             QPainterPath* unselected)
{
    const int n = nodes.size();
    if (n == 0)
        return;
    ContourImpl::walkSegments(nodes, closed, -1, [&](const CurveEx& s) {
        // The double modulo wraps indices beyond either end into 0 to n - 1: with n = 4, 4 becomes
        // 0 and -1 becomes 3.
        const ovNode& a = nodes[((s.leftIdx % n) + n) % n];
        const ovNode& b = nodes[((s.rightIdx % n) + n) % n];
        QPainterPath* target = a.isSelected() && b.isSelected() ? selected : unselected;
        // A null target skips its segments.
        if (target)
            appendSegment(*target, s);
    });
}
