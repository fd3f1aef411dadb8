// Contours cut by a shape into the pieces inside and outside it, and clipped to the shape's
// outline grown or shrunk by a tolerance with their curves intact.
#include "model/contour/curveintersect.h"
#include "model/shapes/ovclipper.h"
#include "model/shapes/vintervals.h"

#include <algorithm>

namespace {

// The segments are copies, so the contour itself keeps its coordinates. They stay in contour
// order, which lets cutContour turn a segment index into a contour parameter.
QVector<CurveEx> mappedSegments(const ovContour& c, const QTransform& t)
{
    QVector<CurveEx> out = c.segments();
    for (CurveEx& s : out)
        s.applyTransform(t);
    return out;
}

// The part of the contour between two parameters, mapped.
ovContour pieceOf(const ovContour& c, const QTransform& t, double a, double b)
{
    QVector<ovNode> nodes;
    c.enumerate(a, b, nodes);
    QVector<ovNode> mapped;
    mapped.reserve(nodes.size());
    for (const ovNode& n : nodes)
        mapped.append(ovNode(t.map(n.point()), n.nodeType(), 0));
    return ovContour(mapped, false);
}

} // namespace

bool ovShape::cutContour(const ovContour& cutter, const QTransform& t, QList<ovContour>* inside,
                         QList<ovContour>* outside) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return false;
    // The paths must be current before closedPath is tested below.
    data->ensurePaths();
    const QVector<CurveEx> cut = mappedSegments(cutter, s->transform);
    QList<double> params;
    for (const ovContour& k : data->contours) {
        const QVector<CurveEx> ks = mappedSegments(k, t);
        for (const CurveEx& a : ks)
            for (int j = 0; j < cut.size(); ++j) {
                QList<double> pa, pb;
                exCutCurves(a, cut.at(j), nullptr, &pa, &pb, false);
                // The whole part of a contour parameter is the segment index and the fraction is
                // the place on that segment: a crossing at 0.25 on segment 2 is stored as 2.25.
                for (double v : pb)
                    params.append(j + v);
            }
    }
    // The two ends are added so that a cutter without crossings still gives one span. With an end
    // of 3 and one crossing at 1.5, the sorted list 0, 1.5, 3 gives the spans 0 to 1.5 and 1.5 to
    // 3.
    params.append(0);
    params.append(cutter.paramT1());
    std::sort(params.begin(), params.end());
    vIntervals in, out;
    for (int i = 0; i + 1 < params.size(); ++i) {
        const double a = params.at(i), b = params.at(i + 1);
        // No crossing found lies between two neighbouring parameters, so the midpoint decides the
        // side for the whole span.
        const QPointF mid = cutter.calculate((a + b) * 0.5);
        (data->closedPath.contains(mid) ? in : out) += vInterval{std::min(a, b), std::max(a, b)};
    }
    // A null list means the caller does not want that side. Pieces of fewer than two nodes are
    // dropped, as they have no length to draw.
    auto addPieces = [&](const vIntervals& set, QList<ovContour>* list) {
        if (!list)
            return;
        for (int i = 0; i < set.count(); ++i) {
            const ovContour piece = pieceOf(cutter, t, set.at(i).a, set.at(i).b);
            if (piece.nodesCount() > 1)
                list->append(piece);
        }
    };
    addPieces(in, inside);
    addPieces(out, outside);
    if (inside)
        inside->append(cutter.clone());
    return true;
}

bool ovShape::clipContours(const QList<ovContour>& contours, const QTransform&, QList<ovContour>* result,
                           double tolerance, bool closed) const
{
    ShapeImpl* s = d();
    if (!s || !result)
        return false;
    ShapeDataImpl* data = s->content();
    ShapeImpl::ClippHelper engine;
    engine.init(data ? data->contours : QList<ovContour>(), contours, tolerance);
    // The mode that init leaves behind picks the clipping pass; with any other value
    // generate_result runs without one.
    if (engine.mode == 2)
        engine.processClipSubj();
    else if (engine.mode == 1)
        engine.processClip();
    engine.generate_result(*result, closed);
    return !result->isEmpty();
}
