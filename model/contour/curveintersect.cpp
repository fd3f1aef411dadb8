/*
 * Finds where two contour segments cross and appends each point, with its parameter on either
 * segment, to lists the caller may leave null; nothing is cleared first. exCutCurves picks a
 * cutter by the point counts of the pair. Lines and quadratics are solved in closed form, two
 * quadratics by cutting one into chords, and pairs with a cubic go to BezierSolver after a box
 * check. When index is set, parameters are shifted by the segment's leftIdx, so one number holds
 * both the node and the position after it. The computeIntersections functions are a separate route
 * for a bare cubic and a line.
 */
#include "model/contour/curveintersect.h"

#include "model/contour/beziersolver.h"
#include "model/contour/ovpointutils.h"

#include <algorithm>
#include <cmath>

namespace {

double dot(const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); }

// The padded box grown by a further 0.1 on every side.
QRectF rejectBox(const CurveEx& c)
{
    // Works on a copy because the segment is const and its box may never have been built. A null
    // box marks that case: a computed one is at least 0.02 wide and high.
    CurveEx copy = c;
    if (copy.brect.isNull())
        copy.updateBRect();
    return copy.brect.adjusted(-0.1, -0.1, 0.1, 0.1);
}

bool boxesMeet(const CurveEx& a, const CurveEx& b) { return rejectBox(a).intersects(rejectBox(b)); }

double mapped(double t, double start, double scale, const CurveEx& c, bool index)
{
    // Maps a parameter of a piece back to the whole: start and scale say where the piece lies. t =
    // 0.5 on the second quarter (start 0.25, scale 0.25) is 0.375, and with leftIdx 3 it becomes
    // 3.375.
    return t * scale + start + (index ? c.leftIdx : 0);
}

void append(QList<QPointF>* points, QList<double>* pa, QList<double>* pb, const QPointF& x, double ta, double tb)
{
    // Each list is optional, and those given grow together, so entries added by one call line up.
    if (points)
        points->append(x);
    if (pa)
        pa->append(ta);
    if (pb)
        pb->append(tb);
}

// The parameter of x on the segment p0-p1, along its longer axis.
double lineParam(const QPointF& x, const QPointF& p0, const QPointF& p1)
{
    const QPointF d = p1 - p0;
    // Dividing by the longer extent keeps precision on nearly level or upright segments; the two
    // ends must differ. From (0,0) to (10,1), x = (5,0.5) gives 0.5.
    return std::fabs(d.x()) > std::fabs(d.y()) ? (x.x() - p0.x()) / d.x() : (x.y() - p0.y()) / d.y();
}

// Whether the segment a-b touches the rectangle: an end inside or a crossing of an edge.
bool intersetionRect(const QPointF& a, const QPointF& b, const QRectF& r)
{
    if (r.contains(a) || r.contains(b))
        return true;
    // The corners run around the rectangle so that neighbours form an edge. This catches a segment
    // that passes right through with both ends outside.
    const QPointF c[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    const QLineF s(a, b);
    for (int i = 0; i < 4; ++i) {
        QPointF x;
        if (s.intersect(QLineF(c[i], c[(i + 1) % 4]), &x) == QLineF::BoundedIntersection)
            return true;
    }
    return false;
}

} // namespace

// --- closed forms --------------------------------------------------------------------------------

bool verySmall(double v) { return std::fabs(v) < 1e-6; }

void roundResult(double& t)
{
    // Values a rounding error away from an end become exactly 0 or 1, so a hit at an end survives
    // the range checks that follow: -0.000004 would otherwise be dropped.
    if (std::fabs(t) < 1e-5)
        t = 0;
    else if (std::fabs(t - 1) < 1e-5)
        t = 1;
}

void bezierCoeffs(const double p[4], double out[4])
{
    // Power form with the highest degree first, the order cubicRoots expects. Control values 0, 1,
    // 2, 3 give 0, 0, 3, 0, that is 3t.
    out[0] = -p[0] + 3 * p[1] - 3 * p[2] + p[3];
    out[1] = 3 * p[0] - 6 * p[1] + 3 * p[2];
    out[2] = -3 * p[0] + 3 * p[1];
    out[3] = p[0];
}

void cubicRoots(const double c[4], double r[3])
{
    // -1 marks an unused slot. It suits callers that keep only parameters from 0 to 1, but it
    // cannot be told from a true root at -1. The roots come in no sorted order.
    r[0] = r[1] = r[2] = -1;
    const double a = c[0], b = c[1], cc = c[2], d = c[3];
    // Leading coefficients near zero lower the degree, to a quadratic and then to a linear
    // equation, before anything is divided by them. If the linear one vanishes too, no root is
    // reported.
    if (verySmall(a)) {
        if (verySmall(b)) {
            if (!verySmall(cc))
                r[0] = -d / cc;
            return;
        }
        const double disc = cc * cc - 4 * b * d;
        // A discriminant this close to zero counts as a double root and is stored once, which also
        // covers slightly negative values caused by rounding.
        if (std::fabs(disc) < 1e-6) {
            r[0] = -cc / (2 * b);
        } else if (disc > 0) {
            r[0] = (-cc - std::sqrt(disc)) / (2 * b);
            r[1] = (std::sqrt(disc) - cc) / (2 * b);
        }
        return;
    }
    const double A = b / a, B = cc / a, C = d / a;
    const double Q = (3 * B - A * A) / 9;
    const double R = (9 * A * B - 27 * C - 2 * A * A * A) / 54;
    const double D = Q * Q * Q + R * R;
    if (D >= 0) {
        // pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
        // first and put back.
        auto cbrtSigned = [](double v) { return (v >= 0 ? 1 : -1) * std::pow(std::fabs(v), 1.0 / 3); };
        const double S = cbrtSigned(R + std::sqrt(D)), T = cbrtSigned(R - std::sqrt(D));
        r[0] = -A / 3 + S + T;
        r[1] = r[2] = -A / 3 - (S + T) / 2;
        // S and T differ when the other two roots are complex, and then their slots return to -1;
        // only a repeated real root keeps them.
        if (std::sqrt(3.0) / 2 * (S - T) != 0)
            r[1] = r[2] = -1;
        return;
    }
    // Three distinct real roots, found by angles. For t^3 - 6t^2 + 11t - 6, Q is -1/3 and R is 0,
    // so th is 90 degrees and the roots come out as 3, 1, 2.
    const double th = std::acos(R / std::sqrt(-Q * Q * Q));
    const double m = 2 * std::sqrt(-Q);
    r[0] = m * std::cos(th / 3) - A / 3;
    r[1] = m * std::cos((th + 2 * M_PI) / 3) - A / 3;
    r[2] = m * std::cos((th + 4 * M_PI) / 3) - A / 3;
}

int computeIntersections(const double px[4], const double py[4], const double lx[2], const double ly[2],
                         QList<QPointF>* points, QList<double>* pc, QList<double>* pl, bool restrictToSegment)
{
    // A*x + B*y + C is zero on the line, so putting the cubic's coordinates in leaves one
    // polynomial in t. The cubic (0,0), (1,2), (2,-2), (3,0) against the line (0,0)-(3,0) gives
    // -36t^3 + 54t^2 - 18t, with roots 0, 0.5 and 1.
    const double A = ly[1] - ly[0], B = lx[0] - lx[1], C = lx[0] * (ly[0] - ly[1]) + ly[0] * (lx[1] - lx[0]);
    double bx[4], by[4];
    bezierCoeffs(px, bx);
    bezierCoeffs(py, by);
    const double p[4] = {A * bx[0] + B * by[0], A * bx[1] + B * by[1], A * bx[2] + B * by[2],
                         A * bx[3] + B * by[3] + C};
    double r[3];
    // A line of zero length makes all four coefficients zero, so no root comes back and the
    // divisions by its extent below are never reached.
    cubicRoots(p, r);
    int count = 0;
    for (double t : r) {
        // The closed form loses digits on ill-conditioned cubics; Newton's steps win them back.
        if (t >= -0.01 && t <= 1.01)
            for (int i = 0; i < 3; ++i) {
                const double f = ((p[0] * t + p[1]) * t + p[2]) * t + p[3];
                const double d = (3 * p[0] * t + 2 * p[1]) * t + p[2];
                // At a flat spot, such as a double root, the step would divide by zero, so t stays
                // as it is.
                if (d == 0)
                    break;
                t -= f / d;
            }
        roundResult(t);
        if (t < 0 || t > 1)
            continue;
        const QPointF x(((bx[0] * t + bx[1]) * t + bx[2]) * t + bx[3], ((by[0] * t + by[1]) * t + by[2]) * t + by[3]);
        // Position of the hit along the line, measured on its longer axis; 0 is its first point
        // and 1 its second.
        double s = std::fabs(lx[0] - lx[1]) > std::fabs(ly[1] - ly[0]) ? (x.x() - lx[0]) / (lx[1] - lx[0])
                                                                       : (x.y() - ly[0]) / (ly[1] - ly[0]);
        roundResult(s);
        // Without the restriction the line counts as infinite, and s may lie outside 0 to 1.
        if (restrictToSegment && (s < 0 || s > 1))
            continue;
        append(points, pc, pl, x, t, s);
        ++count;
    }
    return count;
}

int computeIntersectionsP(const QList<QPointF>& cubic, const QPointF& a, const QPointF& b, QList<QPointF>* points,
                          QList<double>* pc, QList<double>* pl, bool restrictToSegment)
{
    // Too few points give no hits; points after the fourth are ignored.
    if (cubic.size() < 4)
        return 0;
    const double px[4] = {cubic[0].x(), cubic[1].x(), cubic[2].x(), cubic[3].x()};
    const double py[4] = {cubic[0].y(), cubic[1].y(), cubic[2].y(), cubic[3].y()};
    const double lx[2] = {a.x(), b.x()}, ly[2] = {a.y(), b.y()};
    return computeIntersections(px, py, lx, ly, points, pc, pl, restrictToSegment);
}

int computeIntersectionsL(const QList<QPointF>& cubic, const QLineF& line, QList<QPointF>* points,
                          QList<double>* pc, QList<double>* pl, bool restrictToSegment)
{
    return computeIntersectionsP(cubic, line.p1(), line.p2(), points, pc, pl, restrictToSegment);
}

// --- cutters -------------------------------------------------------------------------------------

bool _cut_line_by_line(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                       QList<double>* pb, double start1, double scale1, double start2, double scale2, bool index,
                       bool skipSharedEnds)
{
    const QPointF a0 = a.points[0], a1 = a.last(), b0 = b.points[0], b1 = b.last();
    // Parallel lines, including ones that overlap, have no single crossing point and yield
    // nothing.
    if (isParallel(a0, a1, b0, b1))
        return false;
    QPointF x;
    if (QLineF(a0, a1).intersect(QLineF(b0, b1), &x) != QLineF::BoundedIntersection)
        return false;
    // Two lines that are not parallel meet in one point only, so if they share an end, that end is
    // the crossing and there is nothing else to report.
    if (skipSharedEnds && (ovFuzzyEqual(b0, a0) || ovFuzzyEqual(b0, a1) || ovFuzzyEqual(b1, a0) ||
                           ovFuzzyEqual(b1, a1)))
        return false;
    append(points, pa, pb, x, mapped(lineParam(x, a0, a1), start1, scale1, a, index),
           mapped(lineParam(x, b0, b1), start2, scale2, b, index));
    return true;
}

bool _cut_quad_by_line(const CurveEx& q, const CurveEx& l, QList<QPointF>* points, QList<double>* pq,
                       QList<double>* pl, double start1, double scale1, double start2, double scale2, bool index)
{
    const QPointF p0 = q.points[0], p1 = q.points[1], p2 = q.points[2];
    const QPointF l0 = l.points[0], d = l.last() - l0, r = p0 - l0;
    // The quadratic as a2*t^2 + a1*t + p0; r is its start seen from the start of the line.
    const QPointF a2 = p0 - 2 * p1 + p2, a1 = 2 * (p1 - p0);
    double c2, c1, c0;
    if (d.x() != 0 && d.y() != 0) {
        // For a slanted line the position along it must agree in x and y, and subtracting the two
        // expressions leaves a quadratic in t alone.
        c2 = a2.x() / d.x() - a2.y() / d.y();
        c1 = a1.x() / d.x() - a1.y() / d.y();
        c0 = r.x() / d.x() - r.y() / d.y();
    } else if (d.x() != 0) {
        // On a level line only y has to match. Dividing by d.x() merely scales the equation and
        // leaves its roots where they are.
        c2 = a2.y() / d.x();
        c1 = a1.y() / d.x();
        c0 = r.y() / d.x();
    } else if (d.y() != 0) {
        c2 = a2.x() / d.y();
        c1 = a1.x() / d.y();
        c0 = r.x() / d.y();
    } else {
        return false;
    }
    double roots[2];
    int count = 2;
    if (c2 == 0) {
        // No t^2 term: the quadratic moves linearly across the line (a vertical line through a
        // parabola whose x runs evenly), one crossing.
        if (c1 == 0)
            return false;
        roots[0] = -c0 / c1;
        count = 1;
    } else {
        const double disc = c1 * c1 - 4 * c2 * c0;
        if (disc < 0)
            return false;
        // A negative c2 reverses the order of the roots, hence the swap. (0,0), (1,2), (2,0)
        // against the line (0,0.75)-(2,0.75) gives c2 = -2, c1 = 2, c0 = -0.375, and the roots
        // 0.75 and 0.25 are listed as 0.25, 0.75.
        roots[0] = (-c1 - std::sqrt(disc)) / (2 * c2);
        roots[1] = (-c1 + std::sqrt(disc)) / (2 * c2);
        if (roots[0] > roots[1])
            std::swap(roots[0], roots[1]);
    }
    bool found = false;
    for (int k = 0; k < count; ++k) {
        const double t = roots[k];
        if (t < 0 || t > 1)
            continue;
        const double u = 1 - t;
        const QPointF x = p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
        const double s = std::fabs(d.x()) > std::fabs(d.y()) ? (x.x() - l0.x()) / d.x() : (x.y() - l0.y()) / d.y();
        // s = 0 is left out and s = 1 kept. Where _cut_quad_by_quad lays chords end to end, a hit
        // on a joint thus belongs to the chord that ends there and is not listed by the next one
        // as well.
        if (s > 0 && s <= 1) {
            append(points, pq, pl, x, mapped(t, start1, scale1, q, index), mapped(s, start2, scale2, l, index));
            found = true;
        }
    }
    return found;
}

bool _cut_quad_by_quad(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                       QList<double>* pb, int depth, double start1, double scale1, double start2, double scale2,
                       bool index)
{
    // Tested at every level of the recursion, so halves of b that are far from a drop out early
    // and most of the work stays near the crossings.
    if (!boxesMeet(a, b))
        return false;
    if (depth > 0) {
        CurveEx h1, h2;
        b.split(h1, h2);
        // Both halves run before the results are combined, since each appends its own hits;
        // joining the calls directly with || would skip the second half after a hit in the first.
        const bool r1 = _cut_quad_by_quad(a, h1, points, pa, pb, depth - 1, start1, scale1, start2, scale2 / 2, index);
        const bool r2 = _cut_quad_by_quad(a, h2, points, pa, pb, depth - 1, start1, scale1, start2 + scale2 / 2,
                                          scale2 / 2, index);
        return r1 || r2;
    }
    // At depth 0 the piece of b is replaced by its chord. From depth 8 there are up to 256 chords,
    // and the parameter on b is the position along the chord, an approximation, while the one on a
    // comes from solving for a itself.
    CurveEx chord(b.points[0], b.last());
    // mapped reads leftIdx from the chord when index is set, so it must be that of b.
    chord.leftIdx = b.leftIdx;
    chord.rightIdx = b.rightIdx;
    chord.contourIx = -1;
    chord.paramT = -1;
    return _cut_quad_by_line(a, chord, points, pa, pb, start1, scale1, start2, scale2, index);
}

bool _check_p0_p1_on_line(const QPointF& a, const QPointF& b, const QPointF& p, double t, QList<QPointF>* points,
                          QList<double>* pc, QList<double>* pl)
{
    // h / m is the foot of p on a-b as a fraction. For a = (0,0), b = (10,0), p = (4,0), h is 40
    // and m is 100, so the foot lies inside and u becomes 0.4. Outside the segment, the distance
    // to the nearer end counts.
    const double h = dot(p - a, b - a), m = dot(b - a, b - a);
    double dist;
    if (h > 0 && h < m) {
        const QPointF d = b - a;
        dist = std::fabs((p.x() - a.x()) * d.y() - (p.y() - a.y()) * d.x()) / std::sqrt(m);
    } else {
        dist = std::min(std::hypot(p.x() - a.x(), p.y() - a.y()), std::hypot(p.x() - b.x(), p.y() - b.y()));
    }
    if (dist > 1e-12)
        return false;
    const double u = m <= 1e-12 ? 0 : h / m;
    // The solver may already have reported this end, so a hit whose parameter is listed on either
    // segment is not added again. Raw parameters are compared, so this must run before
    // _update_result_idx shifts them.
    auto listed = [](const QList<double>* l, double v) {
        return l && std::any_of(l->begin(), l->end(), [v](double e) { return std::fabs(e - v) <= 1e-5; });
    };
    if (listed(pc, t) || listed(pl, u))
        return false;
    append(points, pc, pl, p, t, u);
    return true;
}

void _update_result_idx(const CurveEx& a, const CurveEx& b, QList<QPointF>*, QList<double>* pa, QList<double>* pb,
                        int fromA, int fromB)
{
    // Shifts only the entries from fromA and fromB onwards, those of the current call; earlier
    // hits in a shared list already have their offsets. A leftIdx of 0 or below adds nothing.
    if (pa && a.leftIdx > 0)
        for (int i = fromA; i < pa->size(); ++i)
            (*pa)[i] += a.leftIdx;
    if (pb && b.leftIdx > 0)
        for (int i = fromB; i < pb->size(); ++i)
            (*pb)[i] += b.leftIdx;
}

bool _cut_cubic_by_line(const CurveEx& c, const CurveEx& l, QList<QPointF>* points, QList<double>* pc,
                        QList<double>* pl, bool index)
{
    // The line itself is tested against the box, which rejects slanted lines that pass the corner
    // although their own box overlaps.
    if (!intersetionRect(l.points[0], l.last(), rejectBox(c)))
        return false;
    const int fromC = pc ? pc->size() : 0, fromL = pl ? pl->size() : 0;
    const int n = BezierSolver(&c).intersections(l, points, pc, pl, false, false, false);
    // The ends of the cubic get a check of their own, with t fixed at 0 and 1. Both calls are made
    // before the results are joined, so a hit at one end does not hide the other.
    const bool e0 = _check_p0_p1_on_line(l.points[0], l.last(), c.points[0], 0, points, pc, pl);
    const bool e1 = _check_p0_p1_on_line(l.points[0], l.last(), c.last(), 1, points, pc, pl);
    const bool any = n > 0 || e0 || e1;
    if (index && any)
        _update_result_idx(c, l, points, pc, pl, fromC, fromL);
    return any;
}

bool _cut_quad_by_cubic(const CurveEx& q, const CurveEx& c, QList<QPointF>* points, QList<double>* pq,
                        QList<double>* pc, bool index)
{
    if (!boxesMeet(q, c))
        return false;
    const int fromQ = pq ? pq->size() : 0, fromC = pc ? pc->size() : 0;
    // The solver is built on the cubic, so the cubic's list comes first and the quadratic's
    // second, the reverse of this function's own order.
    const int n = BezierSolver(&c).intersections(q, points, pc, pq, false, false, false);
    if (index && n > 0)
        _update_result_idx(q, c, points, pq, pc, fromQ, fromC);
    return n > 0;
}

bool _cut_cubic_by_cubic(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                         QList<double>* pb, bool index)
{
    // Cubics that coincide or run along each other have no separate crossing points, so they are
    // turned away before the solver starts.
    if (!boxesMeet(a, b) || a.isCloseTo(b))
        return false;
    const int fromA = pa ? pa->size() : 0, fromB = pb ? pb->size() : 0;
    int n;
    // The solver is built on the longer curve and given the shorter one; the parameter lists
    // change places with the curves, so pa still belongs to a.
    if (b.fastLength() < a.fastLength())
        n = BezierSolver(&a).intersections(b, points, pa, pb, false, false, false);
    else
        n = BezierSolver(&b).intersections(a, points, pb, pa, false, false, false);
    if (index && n > 0)
        _update_result_idx(a, b, points, pa, pb, fromA, fromB);
    return n > 0;
}

// --- public entry points -------------------------------------------------------------------------

bool exCutCurves(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa, QList<double>* pb,
                 bool index)
{
    // The tens digit is the kind of a, the units digit that of b: 24 is a line against a cubic.
    // Where a cutter wants the pair the other way round, pa and pb are swapped too, so the
    // caller's order holds. An invalid segment falls through to false.
    switch (10 * a.countPoints + b.countPoints) {
    // Contacts at shared ends are reported here; only exCutLineByLine lets the caller leave them
    // out.
    case 22: return _cut_line_by_line(a, b, points, pa, pb, 0, 1, 0, 1, index, false);
    case 23: return _cut_quad_by_line(b, a, points, pb, pa, 0, 1, 0, 1, index);
    case 24: return _cut_cubic_by_line(b, a, points, pb, pa, index);
    case 32: return _cut_quad_by_line(a, b, points, pa, pb, 0, 1, 0, 1, index);
    case 33: return _cut_quad_by_quad(a, b, points, pa, pb, 8, 0, 1, 0, 1, index);
    case 34: return _cut_quad_by_cubic(a, b, points, pa, pb, index);
    case 42: return _cut_cubic_by_line(a, b, points, pa, pb, index);
    case 43: return _cut_quad_by_cubic(b, a, points, pb, pa, index);
    case 44: return _cut_cubic_by_cubic(a, b, points, pa, pb, index);
    default: return false;
    }
}

bool exCutLineByLine(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                     QList<double>* pb, bool index, bool skipSharedEnds)
{
    return _cut_line_by_line(a, b, points, pa, pb, 0, 1, 0, 1, index, skipSharedEnds);
}

bool exCutQuadByLine(const CurveEx& q, const CurveEx& l, QList<QPointF>* points, QList<double>* pq,
                     QList<double>* pl, bool index)
{
    // The direct entry points do not check countPoints, so the caller must pass segments of the
    // named kinds; exCutCurves is the one that sorts them out.
    return _cut_quad_by_line(q, l, points, pq, pl, 0, 1, 0, 1, index);
}

bool exCutQuadByQuad(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                     QList<double>* pb, bool index)
{
    // Depth 8 as in exCutCurves, so both ways give the same hits. Only b is cut into chords, so
    // swapping the arguments can change the last digits.
    return _cut_quad_by_quad(a, b, points, pa, pb, 8, 0, 1, 0, 1, index);
}

bool exCutCubicByLine(const CurveEx& c, const CurveEx& l, QList<QPointF>* points, QList<double>* pc,
                      QList<double>* pl, bool index)
{
    return _cut_cubic_by_line(c, l, points, pc, pl, index);
}

bool exCutQuadByCubic(const CurveEx& q, const CurveEx& c, QList<QPointF>* points, QList<double>* pq,
                      QList<double>* pc, bool index)
{
    return _cut_quad_by_cubic(q, c, points, pq, pc, index);
}

bool exCutCubicByCubic(const CurveEx& a, const CurveEx& b, QList<QPointF>* points, QList<double>* pa,
                       QList<double>* pb, bool index)
{
    return _cut_cubic_by_cubic(a, b, points, pa, pb, index);
}
