// Ink traps: finding the loops where the segments around a line cross, and cutting them out.
#include "model/contour/triangleinfo.h"

#include "model/contour/curveintersect.h"

#include <cmath>

// The whole part of a parameter is the segment index and the fraction the place on it: 2.25 is
// segment 2 at 0.25. An index outside the segments leaves the object degenerate, with before and
// after unset.
TriangleInfo::TriangleInfo(const ovContour& c, double a, double b) : contour(c), t0(a), t1(b)
{
    const QVector<CurveEx> segs = c.segments();
    const int n = segs.size();
    const int k0 = static_cast<int>(a), k1 = static_cast<int>(b);
    if (k0 < 0 || k1 < 0 || k0 >= n || k1 >= n) {
        degenerate = true;
        negative = false;
        return;
    }
    before = segs[k0].copy(a - k0, 1);
    after = segs[k1].copy(0, b - k1);
    point = before.first();
    const QPointF l = before.last();
    const QPointF p = after.first();
    // Whole units: a turn of less than one square unit is no turn.
    const double value = std::trunc((p.x() - l.x()) * (l.y() - point.y()) - (p.y() - l.y()) * (l.x() - point.x()));
    negative = value < 0;
    degenerate = value == 0;
}

bool ovContour::getTriangles(QVector<TriangleInfo>& out, bool orientation) const
{
    ContourImpl* c = d();
    if (!c || !c->closed)
        return false;
    const QVector<CurveEx> segs = segments();
    const int n = segs.size();
    if (n <= 3)
        return false;
    out.reserve(out.size() + 16);
    for (int i = 0; i < n; ++i) {
        if (!segs[i].canBeLine())
            continue;
        const int ib = (i + n - 1) % n, ia = (i + 1) % n;
        QList<QPointF> points;
        QList<double> pb, pa;
        if (!exCutCurves(segs[ib], segs[ia], &points, &pb, &pa, true) || pb.isEmpty() || pa.isEmpty())
            continue;
        // A fraction of 0 puts the crossing on a node, where there is no loop to cut.
        const double u = pb.first() - std::floor(pb.first());
        const double v = pa.first() - std::floor(pa.first());
        if (std::fabs(u) <= 1e-12 || std::fabs(v) <= 1e-12)
            continue;
        const double t0 = ib + u, t1 = ia + v;
        // Length of the loop in segments: the rest of the one before, the line, and the part of
        // the one after. Fractions 0.75 and 0.25 give 0.25 + 1 + 0.25 = 1.5, which passes with 4
        // segments as the other way is 2.5.
        const double span = (v + ia - std::floor(v + ia)) + (std::ceil(t0) - t0) + 1;
        // The short way round is the trap; the long way is the rest of the contour.
        if (span >= n - span)
            continue;
        TriangleInfo tri(*this, t0, t1);
        if (tri.degenerate)
            continue;
        // True exactly when negative equals orientation.
        tri.inverted = tri.negative != !orientation;
        out << tri;
    }
    return !out.isEmpty();
}

void ovContour::removeTriangle(const TriangleInfo& tri) const
{
    ContourImpl* c = d();
    if (!c || nodesCount() < 2)
        return;
    const int n = c->checkSegments();
    QVector<ovNode> list;
    // With t0 above t1 the loop runs over the contour's start, so the part to keep is the single
    // stretch from t1 to t0.
    if (tri.t0 <= tri.t1) {
        enumerate(0, tri.t0, list);
        // Both parameters name the same crossing point, so one of the two copies is dropped.
        if (c->closed && !list.isEmpty())
            list.removeLast();
        enumerate(tri.t1, n, list);
    } else {
        enumerate(tri.t1, tri.t0, list);
        if (!list.isEmpty())
            list.removeLast();
    }
    setNodes(list);
}
