/*
 * Answers geometric questions about one Bezier segment of two, three or four points: nearest
 * points, crossings, extrema and sub-pieces, all in terms of a parameter t from 0 to 1. The
 * constructor copies the points, and their count selects the formulas in calc and derivative, on
 * which nearly everything else is built. The find functions state their question as a function of
 * t that is zero at a solution; roots brackets and narrows the zeros, and nearestRoot keeps the
 * closest. Crossings of two curves instead split both recursively until they are flat and refine
 * each candidate with Newton's method.
 */
#include "model/contour/beziersolver.h"

#include "model/contour/curveintersect.h"

#include <QLineF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Samples per segment before bisection: a cubic's distance function has at most five extrema,
// so this finds every sign change that is not closer together than 1/64.
constexpr int kSamples = 64;

double dot(const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); }

} // namespace

// The points are copied, so the segment need not outlive the solver. A null or invalid segment
// leaves the members at their initial values.
BezierSolver::BezierSolver(const CurveEx* segment)
{
    if (!segment || !segment->isValid())
        return;
    m_count = segment->countPoints;
    for (int i = 0; i < m_count; ++i)
        m_p[i] = segment->points[i];
}

// Bernstein form. A cubic at t = 0.5 weighs its points 1/8, 3/8, 3/8 and 1/8.
QPointF BezierSolver::calc(double t) const
{
    const double u = 1 - t;
    switch (m_count) {
    case 2: return m_p[0] * u + m_p[1] * t;
    case 3: return m_p[0] * (u * u) + m_p[1] * (2 * u * t) + m_p[2] * (t * t);
    case 4: return m_p[0] * (u * u * u) + m_p[1] * (3 * u * u * t) + m_p[2] * (3 * u * t * t) + m_p[3] * (t * t * t);
    default: return QPointF();
    }
}

// The differences of neighbouring control points, weighted as a curve one degree lower and
// multiplied by the degree. The result is not normalised, and it is zero at an end whose handle
// coincides with its end point.
QPointF BezierSolver::derivative(double t) const
{
    const double u = 1 - t;
    switch (m_count) {
    case 2: return m_p[1] - m_p[0];
    case 3: return (m_p[1] - m_p[0]) * (2 * u) + (m_p[2] - m_p[1]) * (2 * t);
    case 4:
        return (m_p[1] - m_p[0]) * (3 * u * u) + (m_p[2] - m_p[1]) * (6 * u * t) + (m_p[3] - m_p[2]) * (3 * t * t);
    default: return QPointF();
    }
}

// A line has none, so two points fall through to the zero default.
QPointF BezierSolver::secondDerivative(double t) const
{
    switch (m_count) {
    case 3: return (m_p[2] - m_p[1] * 2 + m_p[0]) * 2;
    case 4: return (m_p[2] - m_p[1] * 2 + m_p[0]) * (6 * (1 - t)) + (m_p[3] - m_p[2] * 2 + m_p[1]) * (6 * t);
    default: return QPointF();
    }
}

// The tangent turned by a quarter, with the tangent's length rather than unit length: the
// direction (1, 0) gives (0, -1).
QPointF BezierSolver::normal(double t) const
{
    const QPointF d = derivative(t);
    return QPointF(d.y(), -d.x());
}

// Calls take with the zeros of f in ascending order of t. Between samples only a change of sign is
// noticed; a zero that touches without crossing is reported only when it falls exactly on a
// sample.
template <class F, class Take> void BezierSolver::roots(F f, Take take, double epsilon) const
{
    double a = 0, fa = f(0.0);
    if (fa == 0)
        take(0.0);
    for (int i = 1; i <= kSamples; ++i) {
        const double b = double(i) / kSamples;
        const double fb = f(b);
        // A zero on a sample is taken once: the next interval starts with fa == 0 and is therefore
        // not bisected.
        if (fb == 0) {
            take(b);
        } else if (fa != 0 && (fa < 0) != (fb < 0)) {
            // fa and fb differ in sign here, so a continuous f has a zero between lo and hi. An
            // epsilon of 0.001 ends the halving at a width of 1e-12, after about 34 steps from
            // 1/64.
            double lo = a, hi = b, flo = fa;
            // Bisection far below the caller's tolerance: the parameter is what callers compare.
            for (int k = 0; k < 60 && hi - lo > epsilon * 1e-9; ++k) {
                const double mid = 0.5 * (lo + hi);
                const double fm = f(mid);
                // lo moves only to a point with its own sign, so the change of sign stays between
                // lo and hi.
                if ((fm < 0) == (flo < 0)) {
                    lo = mid;
                    flo = fm;
                } else {
                    hi = mid;
                }
            }
            take(0.5 * (lo + hi));
        }
        a = b;
        fa = fb;
    }
}

// Writes t and distance only when there is a root; their incoming values are not read. The strict
// comparison keeps the smaller t when two roots are equally near.
template <class F, class Dist>
bool BezierSolver::nearestRoot(F f, Dist dist, double epsilon, double& t, double& distance) const
{
    bool found = false;
    roots(f, [&](double s) {
        const double d = dist(s);
        if (!found || d < distance) {
            found = true;
            t = s;
            distance = d;
        }
    }, epsilon);
    return found;
}

// A foot of the perpendicular is where the vector from the point to the curve is at right angles
// to the tangent. For the line (0,0)-(10,0) and the point (3,4) that gives t = 0.3 and distance 4.
// For (12,4) the product has no zero on the segment, and the result is false: the ends are not
// used as a substitute.
bool BezierSolver::findNormalExT(const QPointF& point, double& t, double& distance, double epsilon) const
{
    if (m_count < 2)
        return false;
    return nearestRoot([&](double s) { return dot(calc(s) - point, derivative(s)); },
                       [&](double s) {
                           const QPointF d = calc(s) - point;
                           return std::sqrt(dot(d, d));
                       },
                       epsilon, t, distance);
}

// Looks for places where the curve has the point's y, and measures the distance along x alone.
// False when the curve does not reach that height.
bool BezierSolver::findHorzExT(const QPointF& point, double& t, double& distance) const
{
    if (m_count < 2)
        return false;
    return nearestRoot([&](double s) { return calc(s).y() - point.y(); },
                       [&](double s) { return std::fabs(calc(s).x() - point.x()); }, 0.001, t, distance);
}

// The same with the axes exchanged: equal x, distance along y.
bool BezierSolver::findVertExT(const QPointF& point, double& t, double& distance) const
{
    if (m_count < 2)
        return false;
    return nearestRoot([&](double s) { return calc(s).x() - point.x(); },
                       [&](double s) { return std::fabs(calc(s).y() - point.y()); }, 0.001, t, distance);
}

// --- crossings -----------------------------------------------------------------------------------

namespace {

// A piece of a cubic between two parameters of the whole.
struct Piece {
    // The control points of this piece alone; t0 and t1 say which stretch of the whole curve it
    // covers.
    QPointF p[4];
    double t0 = 0, t1 = 1;

    // The box of the control points, not of the curve itself. A Bezier curve lies within the hull
    // of its control points, so two boxes that do not touch rule out a crossing.
    QRectF box() const
    {
        double x0 = p[0].x(), x1 = x0, y0 = p[0].y(), y1 = y0;
        for (int i = 1; i < 4; ++i) {
            x0 = std::min(x0, p[i].x());
            x1 = std::max(x1, p[i].x());
            y0 = std::min(y0, p[i].y());
            y1 = std::max(y1, p[i].y());
        }
        return QRectF(x0, y0, x1 - x0, y1 - y0);
    }
    // Largest distance of the handles from the chord.
    double flatness() const
    {
        const QPointF d = p[3] - p[0];
        const double l = std::hypot(d.x(), d.y());
        auto off = [&](const QPointF& q) {
            const QPointF v = q - p[0];
            // When the ends practically coincide there is no chord to measure from, and dividing
            // by its length would fail, so the distance to the start point is used.
            return l < 1e-12 ? std::hypot(v.x(), v.y()) : std::fabs(v.x() * d.y() - v.y() * d.x()) / l;
        };
        return std::max(off(p[1]), off(p[2]));
    }
    // De Casteljau's construction at the middle. Both halves share the point mid, and their
    // parameters still refer to the whole curve: a piece over 0.5 to 1 is divided at 0.75.
    void split(Piece& a, Piece& b) const
    {
        const QPointF m01 = (p[0] + p[1]) / 2, m12 = (p[1] + p[2]) / 2, m23 = (p[2] + p[3]) / 2;
        const QPointF m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2, mid = (m012 + m123) / 2;
        const double tm = (t0 + t1) / 2;
        a = {{p[0], m01, m012, mid}, t0, tm};
        b = {{mid, m123, m23, p[3]}, tm, t1};
    }
};

// Touching edges and boxes of zero width or height count, which horizontal and vertical straight
// pieces need.
bool boxesTouch(const QRectF& a, const QRectF& b, double pad)
{
    return a.left() - pad <= b.right() && b.left() - pad <= a.right() && a.top() - pad <= b.bottom() &&
           b.top() - pad <= a.bottom();
}

Piece wholeCubic(const CurveEx& c)
{
    const ts::Curve k = c.toCubic();
    return {{QPointF(k.q0.x, k.q0.y), QPointF(k.q1.x, k.q1.y), QPointF(k.q2.x, k.q2.y), QPointF(k.q3.x, k.q3.y)}, 0, 1};
}

// One crossing with its parameter on either curve; residual is the gap left between the curves
// there and decides which of two near-duplicates is kept.
struct Hit {
    QPointF x;
    double ta, tb;
    double residual;
};

} // namespace

// The closest point including the ends, unlike findNormalExT. Squared distances are compared, and
// the root is taken once at the end.
double BezierSolver::distanceTo(const QPointF& p, double* tOut) const
{
    auto d2 = [&](double t) {
        const QPointF v = calc(t) - p;
        return dot(v, v);
    };
    double best = 0, bestD = d2(0);
    for (int i = 1; i <= kSamples; ++i) {
        const double t = double(i) / kSamples, d = d2(t);
        if (d < bestD) {
            bestD = d;
            best = t;
        }
    }
    // The search is limited to one sample step on either side of the best sample, cut off at the
    // ends of the segment.
    double lo = std::max(0.0, best - 1.0 / kSamples), hi = std::min(1.0, best + 1.0 / kSamples);
    // Each turn drops a third of the interval. Sixty turns shrink a width of 1/32 to less than
    // 1e-12.
    for (int i = 0; i < 60; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (d2(m1) < d2(m2))
            hi = m2;
        else
            lo = m1;
    }
    const double t = (lo + hi) / 2;
    // The best sample remains a candidate in case the search ended somewhere worse; the parameter
    // given out below follows the same comparison, so it matches the distance.
    const double d = std::min(bestD, d2(t));
    if (tOut)
        *tOut = d2(t) <= bestD ? t : best;
    return std::sqrt(d);
}

// True when 17 evenly spaced parameters of one segment, both ends included, give points closer
// than the tolerance to the other. One direction suffices, so a short segment lying on part of a
// long one qualifies.
bool BezierSolver::runAlong(const CurveEx& a, const CurveEx& b, double tolerance)
{
    auto along = [tolerance](const CurveEx& x, const CurveEx& y) {
        const BezierSolver sx(&x), sy(&y);
        for (int i = 0; i <= 16; ++i)
            if (sy.distanceTo(sx.calc(i / 16.0)) >= tolerance)
                return false;
        return true;
    };
    return along(a, b) || along(b, a);
}

int BezierSolver::intersections(const CurveEx& other, QList<QPointF>* points, QList<double>* own,
                                QList<double>* others, bool clearPoints, bool clearOwn, bool clearOthers) const
{
    if (clearPoints && points)
        points->clear();
    if (clearOwn && own)
        own->clear();
    if (clearOthers && others)
        others->clear();
    if (m_count < 2 || !other.isValid())
        return 0;
    // Segments with the same control points, in the same or the opposite order, coincide
    // everywhere and have no separate crossings to list, so the answer is 0.
    if (other.countPoints == m_count) {
        double same = 0, reversed = 0;
        for (int i = 0; i < m_count; ++i) {
            const QPointF a = m_p[i] - other.points[i], b = m_p[i] - other.points[m_count - 1 - i];
            same += std::hypot(a.x(), a.y());
            reversed += std::hypot(b.x(), b.y());
        }
        if (same <= 1e-12 || reversed <= 1e-12)
            return 0;
    }
    CurveEx self;
    self.countPoints = m_count;
    for (int i = 0; i < m_count; ++i)
        self.points[i] = m_p[i];
    self.updateBRect();
    if (other.countPoints == 2) {
        // own may hold entries from earlier calls when clearOwn is false, so new ones are counted
        // as a difference.
        const int before = own ? own->size() : 0;
        if (m_count == 4)
            return computeIntersectionsP({m_p[0], m_p[1], m_p[2], m_p[3]}, other.points[0], other.points[1], points,
                                         own, others, true);
        if (m_count == 3) {
            exCutQuadByLine(self, other, points, own, others, false);
            return own ? own->size() - before : 0;
        }
        QPointF x;
        // Only a crossing within both segments counts; parallel lines give none.
        if (QLineF(m_p[0], m_p[1]).intersect(QLineF(other.points[0], other.points[1]), &x) !=
            QLineF::BoundedIntersection)
            return 0;
        // Divides by the larger extent, so a horizontal or vertical line causes no division by
        // zero. On the line (0,0)-(10,2) the point (5,1) gives 5 / 10 = 0.5.
        auto param = [&x](const QPointF& p0, const QPointF& p1) {
            const QPointF d = p1 - p0;
            return std::fabs(d.x()) > std::fabs(d.y()) ? (x.x() - p0.x()) / d.x() : (x.y() - p0.y()) / d.y();
        };
        if (points)
            points->append(x);
        if (own)
            own->append(param(m_p[0], m_p[1]));
        if (others)
            others->append(param(other.points[0], other.points[1]));
        return 1;
    }

    // Curves: both as cubics (raising keeps the parameter), cut into pieces until both are flat,
    // the chords' crossing refined by Newton's method on the whole curves.
    const BezierSolver so(&other);
    std::vector<Hit> hits;
    // Solves calc(ta) = so.calc(tb) for both parameters at once; the step comes from the 2 by 2
    // linear system of the tangents by Cramer's rule.
    auto refine = [&](double ta, double tb) {
        for (int i = 0; i < 30; ++i) {
            const QPointF f = calc(ta) - so.calc(tb);
            const QPointF da = derivative(ta), db = so.derivative(tb);
            const double det = -da.x() * db.y() + db.x() * da.y();
            // With parallel or vanishing tangents the system has no usable solution. The loop
            // stops, and the current parameters are still judged by the gap below.
            if (std::fabs(det) < 1e-14)
                break;
            const double dta = (-f.x() * -db.y() - -db.x() * -f.y()) / det;
            const double dtb = (da.x() * -f.y() - -f.x() * da.y()) / det;
            // Clamped so that the iteration stays on both segments and can settle at an end point.
            ta = std::min(1.0, std::max(0.0, ta + dta));
            tb = std::min(1.0, std::max(0.0, tb + dtb));
            if (std::fabs(dta) < 1e-15 && std::fabs(dtb) < 1e-15)
                break;
        }
        const QPointF f = calc(ta) - so.calc(tb);
        const double r = std::hypot(f.x(), f.y());
        // A start that did not lead to a real crossing leaves a gap and is dropped here, so walk
        // may offer candidates generously.
        if (r > 1e-3)
            return;
        const QPointF x = (calc(ta) + so.calc(tb)) / 2;
        // Neighbouring pieces can lead to the same crossing. Points closer than 1e-3 are merged,
        // and the one with the smaller gap stays.
        for (Hit& h : hits)
            if (std::hypot(h.x.x() - x.x(), h.x.y() - x.y()) < 1e-3) {
                if (r < h.residual)
                    h = {x, ta, tb, r};
                return;
            }
        hits.push_back({x, ta, tb, r});
    };
    std::function<void(const Piece&, const Piece&, int)> walk = [&](const Piece& a, const Piece& b, int depth) {
        if (!boxesTouch(a.box(), b.box(), 1e-9))
            return;
        const bool flatA = a.flatness() < 1e-3, flatB = b.flatness() < 1e-3;
        // The depth limit ends the recursion even if the pieces are not yet flat, and hands the
        // pair to refine as it is.
        if ((flatA && flatB) || depth > 48) {
            QPointF x;
            const QLineF la(a.p[0], a.p[3]), lb(b.p[0], b.p[3]);
            double sa = 0.5, sb = 0.5;
            if (la.intersect(lb, &x) != QLineF::NoIntersection) {
                auto param = [&x](const QLineF& l) {
                    const QPointF d = l.p2() - l.p1();
                    const double dd = dot(d, d);
                    return dd < 1e-24 ? 0.5 : dot(x - l.p1(), d) / dd;
                };
                sa = param(la);
                sb = param(lb);
                // The chords only approximate the curves, so a crossing slightly outside them is
                // accepted and clamped later. Farther out it says nothing about these pieces, and
                // the middle is the better start.
                if (sa < -0.5 || sa > 1.5 || sb < -0.5 || sb > 1.5)
                    sa = sb = 0.5;
            }
            // Turns a fraction of the chord into a parameter of the whole curve: 0.2 on a piece
            // over 0.5 to 0.75 gives 0.55.
            refine(a.t0 + (a.t1 - a.t0) * std::min(1.0, std::max(0.0, sa)),
                   b.t0 + (b.t1 - b.t0) * std::min(1.0, std::max(0.0, sb)));
            return;
        }
        Piece a1, a2, b1, b2;
        // Splits the piece that is not flat or, if neither is, the one with the larger box. The
        // else branch is reached only with b not flat.
        if (!flatA && (flatB || a.box().width() + a.box().height() >= b.box().width() + b.box().height())) {
            a.split(a1, a2);
            walk(a1, b, depth + 1);
            walk(a2, b, depth + 1);
        } else {
            b.split(b1, b2);
            walk(a, b1, depth + 1);
            walk(a, b2, depth + 1);
        }
    };
    walk(wholeCubic(self), wholeCubic(other), 0);
    // Sorted by this segment's own parameter; the three lists are then filled in step, so equal
    // positions belong to the same crossing.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.ta < b.ta; });
    for (const Hit& h : hits) {
        if (points)
            points->append(h.x);
        if (own)
            own->append(h.ta);
        if (others)
            others->append(h.tb);
    }
    return int(hits.size());
}

// Returns the ends and the places where x or y turns, in ascending order. A cubic can give two per
// axis, so the caller's arrays need room for six entries.
int BezierSolver::calcExtremum(double* ts, QPointF* points) const
{
    if (m_count < 2)
        return 0;
    std::vector<double> found{0.0, 1.0};
    auto keep = [&](double t) {
        if (t > 0 && t < 1)
            found.push_back(t);
    };
    for (int axis = 0; axis < 2 && m_count > 2; ++axis) {
        auto c = [&](int i) { return axis == 0 ? m_p[i].x() : m_p[i].y(); };
        if (m_count == 3) {
            // B'(t) = 2 (1 - t)(p1 - p0) + 2 t (p2 - p1)
            const double a = c(1) - c(0), b = c(2) - c(1);
            // Solves a(1 - t) + bt = 0. Coordinates 0, 10, 0 give a = 10 and b = -10, hence t =
            // 0.5. Equal differences mean the coordinate runs evenly and has no turning point.
            if (a - b != 0)
                keep(a / (a - b));
            continue;
        }
        // B'(t) / 3 = A t^2 + B t + C
        const double a = c(1) - c(0), b = c(2) - c(1), d = c(3) - c(2);
        const double A = a - 2 * b + d, B = 2 * (b - a), C = a;
        // Without a square term the equation is linear, and the quadratic formula would divide by
        // almost zero.
        if (std::fabs(A) < 1e-12) {
            if (B != 0)
                keep(-C / B);
            continue;
        }
        const double disc = B * B - 4 * A * C;
        // No real solution: the coordinate rises or falls throughout, so this axis adds nothing.
        if (disc < 0)
            continue;
        const double r = std::sqrt(disc);
        keep((-B + r) / (2 * A));
        keep((-B - r) / (2 * A));
    }
    std::sort(found.begin(), found.end());
    // An x and a y extremum at the same parameter, or a double root, would otherwise be listed
    // twice. Sorting first is required because unique compares neighbours only.
    found.erase(std::unique(found.begin(), found.end(), [](double x, double y) { return std::fabs(x - y) < 1e-12; }),
                found.end());
    for (size_t i = 0; i < found.size(); ++i) {
        if (ts)
            ts[i] = found[i];
        if (points)
            points[i] = calc(found[i]);
    }
    return static_cast<int>(found.size());
}

// Gives the control points of the stretch from t0 to t1 as a segment of the same degree. On the
// line (0,0)-(10,0), 0.2 and 0.5 give (2,0) and (5,0); t0 greater than t1 gives the stretch
// reversed.
void BezierSolver::subSeg(double t0, double t1, QPointF (&out)[4], int& count) const
{
    count = m_count;
    if (m_count < 2)
        return;
    // Blossoms: the control points of the piece are the polar forms at (t0..t0, t1..t1).
    auto blossom = [&](const double* u, int n) {
        QPointF q[4];
        for (int i = 0; i <= n; ++i)
            q[i] = m_p[i];
        // De Casteljau's scheme, but with a parameter of its own for each level; with all of them
        // equal it would yield the curve point itself.
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n - k; ++i)
                q[i] = q[i] * (1 - u[k]) + q[i + 1] * u[k];
        return q[0];
    };
    const int n = m_count - 1;
    for (int j = 0; j <= n; ++j) {
        double u[3];
        // Point j takes t0 for its first n - j levels and t1 for the other j. For a cubic, point 1
        // uses (t0, t0, t1).
        for (int k = 0; k < n; ++k)
            u[k] = k < n - j ? t0 : t1;
        out[j] = blossom(u, n);
    }
}
