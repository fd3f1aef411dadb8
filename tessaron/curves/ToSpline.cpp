// Cubic curves as quadratic splines: one segment at the tangent crossing, two by fixed handle
// shares, or N by reflecting off-curve points through points of the cubic, each tested against
// the tolerance in mode 0.
#include "tessaron/curves/ToSpline.h"

#include "tessaron/geometry/Tolerance.h"

#include <cmath>

namespace ts {

namespace {

// Converts lines and cubics into on- and off-curve points of quadratic splines and passes them to
// the virtual yield. go writes straight curves as lines, halves curves with one collapsed handle,
// and fits the rest with one segment, then two, then more, the end point going out last. goMM
// decides for a set of masters together and accepts a segment count only if every master passes,
// so they share one structure. lastPoint tracks the on-curve position and depth_ limits nested
// halving. ContourSplines feeds in outline segments, remembering the current point as the start of
// the next curve.
double cross(const Point& a, const Point& b)
{
    return a.x * b.y - a.y * b.x;
}

double sq(const Point& p)
{
    return p.x * p.x + p.y * p.y;
}

bool within(const Point& a, const Point& b, double d)
{
    return std::fabs(a.x - b.x) <= d && std::fabs(a.y - b.y) <= d;
}

struct Inflection {
    double a, b, c;
};

Inflection inflection(const Curve& c)
{
    // Gives the coefficients of a * t^2 + b * t + c, which is proportional to the cross product of
    // the first and second derivatives; its roots in the range are the inflections.
    const Point d1 = c.q1 - c.q0, d2 = c.q2 - c.q1 * 2 + c.q0, d3 = c.q3 - c.q2 * 3 + c.q1 * 3 - c.q0;
    return {cross(d2, d3), cross(d1, d3), cross(d1, d2)};
}

bool flat(const Curve& c)
{
    const Inflection f = inflection(c);
    return std::fabs(f.a) < 0.1 && std::fabs(f.b) < 0.1 && std::fabs(f.c) < 0.1;
}

bool discriminantSmall(const Curve& c)
{
    const Inflection f = inflection(c);
    // A discriminant near zero makes the callers try every segment count instead of every second
    // one.
    return std::fabs(f.b * f.b - 4 * f.a * f.c) < 0.1;
}

// Every coordinate step along the control polygon is within 0.1.
bool tiny(const Curve& c)
{
    return within(c.q0, c.q1, 0.1) && within(c.q1, c.q2, 0.1) && within(c.q2, c.q3, 0.1);
}

void split(const Curve& c, Curve& l, Curve& r)
{
    const Point m = c.point(0.5);
    // De Casteljau at t = 0.5. If q1 equals q0, the left half keeps a collapsed handle while the
    // right one gets (q1 + 2 * q2 + q3) / 4, so only the left needs special treatment; a collapsed
    // end mirrors this.
    l = Curve(c.q0, (c.q0 + c.q1) / 2, (c.q0 + c.q1 * 2 + c.q2) / 4, m);
    r = Curve(m, (c.q1 + c.q2 * 2 + c.q3) / 4, (c.q2 + c.q3) / 2, c.q3);
}

// Halving a cubic whose handle stays collapsed shrinks it geometrically; a deeper chain can only
// come from values that no longer shrink (huge or non-finite ones).
constexpr int kMaxHalvings = 64;

} // namespace

Point ToSpline::rounded(const Point& p) const
{
    return round ? Point(roundHalfAway(p.x), roundHalfAway(p.y)) : p;
}

void ToSpline::start(const Point& p)
{
    lastPoint = p;
    yield(p, true, false);
}

void ToSpline::go(const Point& p)
{
    if (p == lastPoint)
        return;
    lastPoint = p;
    yield(p, true, false);
}

bool ToSpline::in_delta(const Curve& c, double t0, double t1, const Point& a, const Point& b, const Point& e) const
{
    const Curve q = c.seg(t0, t1);
    const Point d0 = q.q0 - a, d3 = q.q3 - e;
    if (!(sq(d0) <= tolerance) || !(sq(d3) <= tolerance))
        return false;
    return sq((q.q1 - (a + b * 2) / 3) * 0.75 + d0 * 0.25) < tolerance &&
           sq((q.q2 - (e + b * 2) / 3) * 0.75 + d3 * 0.25) < tolerance;
}

bool ToSpline::onePoint(const Curve& c, Point& out) const
{
    const Point u = c.q1 - c.q0, w = c.q3 - c.q2;
    const double x = w.y * u.x - w.x * u.y;
    // Nearly parallel tangents have no usable crossing. The negated test turns away NaN too.
    if (!(std::fabs(x) > 0.01))
        return false;
    // Places the crossing of the two tangents on the line from q3 through q2, where k = 1 is q2
    // itself. For (0, 0), (0, 2), (1, 3), (3, 3), x is -4, k is 1.5 and the crossing is (0, 3).
    const double k = ((c.q2.y - c.q1.y) * u.x - (c.q2.x - c.q1.x) * u.y) / x + 1;
    out = rounded(c.q3 - w * k);
    // Mode 1 takes the crossing untested, mode 0 tests it, and other modes refuse it, leaving the
    // curve to the fits with more segments.
    if (mode == 1)
        return true;
    return mode == 0 && in_delta(c, 0, 1, c.q0, out, c.q3);
}

bool ToSpline::check_one_seg(const Curve& c, Point* out) const
{
    Point p;
    if (!onePoint(c, p))
        return false;
    if (out)
        out[0] = p;
    return true;
}

bool ToSpline::to_one_seg(const Curve& c)
{
    Point p;
    if (!onePoint(c, p))
        return false;
    yield(p, false, false);
    return true;
}

bool ToSpline::check_two_segs(const Curve& c, Point* out) const
{
    if (mode != 0 && mode != 2)
        return false;
    const Point a = rounded(c.q0 + (c.q1 - c.q0) * 0.7546), b = rounded(c.q3 + (c.q2 - c.q3) * 0.7546);
    // Tested as the middle on-curve point but not yielded: it is implied halfway between the two
    // off-curve points.
    const Point m = (a + b) / 2;
    if (mode == 0 && !(in_delta(c, 0, 0.5, c.q0, a, m) && in_delta(c, 0.5, 1, m, b, c.q3)))
        return false;
    if (out) {
        out[0] = a;
        out[1] = b;
    }
    return true;
}

bool ToSpline::to_two_segs(const Curve& c)
{
    Point p[2];
    if (!check_two_segs(c, p))
        return false;
    yield(p[0], false, false);
    yield(p[1], false, false);
    return true;
}

namespace {

// The pieces of an N-segment run tested one by one against the cubic: the off-curve points are
// the rounded ones, the last piece ends at the cubic's end.
bool checkRun(const ToSpline& s, const Curve& c, const std::vector<Point>& q)
{
    const size_t n = q.size();
    Point from = c.q0;
    for (size_t i = 0; i < n; ++i) {
        const Point to = i + 1 < n ? (q[i] + q[i + 1]) / 2 : c.q3;
        if (!s.in_delta(c, double(i) / n, double(i + 1) / n, from, q[i], to))
            return false;
        from = to;
    }
    return true;
}

// The chain of off-curve points reflected through the points of the cubic at i/n.
std::vector<Point> reflected(const Curve& c, int n, const Point& q1)
{
    std::vector<Point> q(static_cast<size_t>(n));
    q[0] = q1;
    // Each joint has to be the midpoint of the off-curve points around it, so a joint at (50, 40)
    // after (20, 40) gives (80, 40).
    for (int i = 1; i < n; ++i)
        q[size_t(i)] = c.point(double(i) / n) * 2 - q[size_t(i - 1)];
    return q;
}

} // namespace

bool ToSpline::to_N_segs(const Curve& c, int n)
{
    if (n < 1)
        return false;
    const double n3 = double(n) * n * n;
    Point q1;
    // The first off-curve point fixes the whole chain. Normally it lies at 1.5 / n of the start
    // handle, which matches the cubic's derivative over 1/n of its range. A collapsed start handle
    // borrows the direction of q2; a collapsed end handle shortens the share a little, to 26/54
    // instead of 1/2 for n = 3.
    if (c.q1 == c.q0)
        q1 = c.q0 + (c.q2 - c.q0) / n3;
    else if (c.q3 == c.q2)
        q1 = c.q0 + (c.q1 - c.q0) * ((3.0 * n * n - 1) / (2 * n3));
    else
        q1 = c.q0 + (c.q1 - c.q0) * (1.5 / n);
    std::vector<Point> q = reflected(c, n, q1);
    std::vector<Point> r(q.size());
    for (size_t i = 0; i < q.size(); ++i)
        r[i] = rounded(q[i]);
    // The rounded points are tested, as those are the ones written. n = 10 passes untested, being
    // the last resort of the loop in go.
    if (mode == 0 && n <= 9 && !checkRun(*this, c, r))
        return false;
    if (n % 2 == 1) {
        // An odd chain does not end on the end tangent by itself.
        const Point v = sq(c.q3 - c.q2) >= 0.1 ? (c.q3 - c.q2).direction() : (c.q3 - c.q1).direction();
        r.back() = rounded(c.q3 - v * (q.back() - c.q3).len());
    }
    yield(r[0], false, false);
    for (int i = 1; i < n; ++i) {
        // Without longRuns a real on-curve point goes out after every second off-curve point: for
        // n = 6 at 2/6 and 4/6.
        if (!longRuns && i % 2 == 0)
            yield(rounded(c.point(double(i) / n)), true, false);
        yield(r[size_t(i)], false, false);
    }
    return true;
}

// Odd counts are accepted only with a collapsed handle, since the chain is not turned onto the end
// tangent here as in to_N_segs. `out`, if given, needs room for n points.
bool ToSpline::check_N_segs(const Curve& c, int n, Point* out) const
{
    if (n < 1)
        return false;
    const double n3 = double(n) * n * n;
    Point q1;
    if (n % 2 == 0)
        q1 = c.q0 + (c.q1 - c.q0) * (1.5 / n);
    else if (c.q1 == c.q0)
        q1 = c.q0 + (c.q2 - c.q0) / n3;
    else if (c.q3 == c.q2)
        q1 = c.q0 + (c.q1 - c.q0) * ((3.0 * n * n - 1) / (2 * n3));
    else
        return false;
    std::vector<Point> q = reflected(c, n, q1);
    for (Point& p : q)
        p = rounded(p);
    if (mode == 0 && n <= 9 && !checkRun(*this, c, q))
        return false;
    if (out)
        for (int i = 0; i < n; ++i)
            out[i] = q[size_t(i)];
    return true;
}

void ToSpline::goStartCollapsed(const Curve& c)
{
    if (within(c.q2, c.q0, 1) && within(c.q2, c.q3, 1)) {
        yield(rounded(c.q2), false, false);
        yield(rounded(c.q3), true, false);
        lastPoint = rounded(c.q3);
        return;
    }
    Curve l, r;
    split(c, l, r);
    // The left half becomes one quadratic, or a line if flat, and is skipped when tiny. The right
    // half normally has a usable start handle and goes through the full conversion.
    if (!tiny(l)) {
        if (!flat(l))
            yield(rounded(l.q3 + (l.q2 - l.q3) * 0.88), false, false);
        yield(rounded(l.q3), true, false);
        lastPoint = rounded(l.q3);
    }
    go(r);
}

void ToSpline::goEndCollapsed(const Curve& c)
{
    if (within(c.q1, c.q0, 1) && within(c.q1, c.q2, 1)) {
        yield(rounded(c.q2), false, false);
        yield(rounded(c.q3), true, false);
        lastPoint = rounded(c.q3);
        return;
    }
    Curve l, r;
    split(c, l, r);
    // Converted before the right half is written, so that the points come out in curve order.
    go(l);
    if (tiny(r))
        return;
    if (!flat(r))
        yield(rounded(r.q0 + (r.q1 - r.q0) * 0.88), false, false);
    yield(rounded(c.q3), true, false);
    lastPoint = rounded(c.q3);
}

namespace {
// Raises the counter for as long as it lives, so each return path of go and goMM lowers depth_
// again.
struct Depth {
    int& d;
    explicit Depth(int& v) : d(v) { ++d; }
    ~Depth() { --d; }
};
} // namespace

void ToSpline::go(const Curve& curve)
{
    Curve c = curve;
    if (round) {
        c.q0 = rounded(c.q0);
        c.q1 = rounded(c.q1);
        c.q2 = rounded(c.q2);
        c.q3 = rounded(c.q3);
    }
    // The curve runs from its own start, whatever a subclass yielded before it.
    lastPoint = c.q0;
    if ((c.q1 == c.q0 && c.q2 == c.q3) || flat(c)) {
        // A line; a straight piece equal to the last point adds nothing.
        if (c.q1 == c.q0 && c.q2 == c.q3) {
            lastPoint = c.q3;
            yield(c.q3, true, false);
        } else {
            go(c.q3);
        }
        return;
    }
    const Depth depth(depth_);
    // Past the limit the collapsed cases are ignored and the curve is fitted as it stands, which
    // ends the recursion.
    const bool deep = depth_ > kMaxHalvings;
    if (!deep && within(c.q1, c.q0, 0.1)) {
        goStartCollapsed(c);
        return;
    }
    if (!deep && within(c.q2, c.q3, 0.1)) {
        goEndCollapsed(c);
        return;
    }
    if (!to_one_seg(c) && !to_two_segs(c)) {
        const bool all = discriminantSmall(c);
        // Tries 2, 4, 6, 8, 10, or each count when the discriminant is small. Outside mode 0 the
        // first try succeeds, so mode 3 gives three segments.
        for (int n = mode == 3 ? 3 : 2; n <= 10; n += all ? 1 : 2)
            if (to_N_segs(c, n))
                break;
    }
    lastPoint = c.q3;
    yield(c.q3, true, false);
}

void ToSpline::goMM(const std::vector<Curve>& curves)
{
    const size_t k = curves.size();
    if (k == 0)
        return;
    std::vector<Point> v(k);
    auto ends = [&] {
        for (size_t i = 0; i < k; ++i)
            v[i] = curves[i].q3;
        yieldMM(v, true, false);
    };
    bool lines = true, flats = true, startsCollapsed = true, endsCollapsed = true;
    for (const Curve& c : curves) {
        lines = lines && c.q1 == c.q0 && c.q3 == c.q2;
        flats = flats && flat(c);
        startsCollapsed = startsCollapsed && c.q1 == c.q0;
        endsCollapsed = endsCollapsed && c.q3 == c.q2;
    }
    if (lines || flats) {
        ends();
        return;
    }
    const Depth depth(depth_);
    const bool deep = depth_ > kMaxHalvings;
    // Both flags cannot hold here, as `lines` would then have returned already. Unlike in go, a
    // handle counts as collapsed only on exact equality, and in every master.
    if (!deep && (startsCollapsed || endsCollapsed)) {
        std::vector<Curve> l(k), r(k);
        for (size_t i = 0; i < k; ++i)
            split(curves[i], l[i], r[i]);
        const std::vector<Curve>& half = startsCollapsed ? l : r;
        bool allPoints = true, anyBent = false;
        for (const Curve& h : half) {
            allPoints = allPoints && h.q0 == h.q1 && h.q1 == h.q2 && h.q2 == h.q3;
            anyBent = anyBent || !flat(h);
        }
        if (endsCollapsed && !startsCollapsed)
            goMM(l);
        if (!allPoints) {
            if (anyBent) {
                for (size_t i = 0; i < k; ++i)
                    v[i] = startsCollapsed ? l[i].q3 + (l[i].q2 - l[i].q3) * 0.88 : r[i].q0 + (r[i].q1 - r[i].q0) * 0.88;
                yieldMM(v, false, false);
            }
            for (size_t i = 0; i < k; ++i)
                v[i] = startsCollapsed ? l[i].q3 : curves[i].q3;
            yieldMM(v, true, false);
        }
        if (startsCollapsed)
            goMM(r);
        return;
    }
    // Ten points per master, because n stops at 10. A failed test may leave some overwritten, but
    // emit reads them only after all masters have passed the same test.
    std::vector<std::vector<Point>> out(k, std::vector<Point>(10));
    auto all = [&](auto test) {
        for (size_t i = 0; i < k; ++i)
            if (!test(curves[i], out[i].data()))
                return false;
        return true;
    };
    auto emit = [&](int n) {
        for (int j = 0; j < n; ++j) {
            for (size_t i = 0; i < k; ++i)
                v[i] = out[i][size_t(j)];
            yieldMM(v, false, false);
        }
    };
    if (all([&](const Curve& c, Point* o) { return check_one_seg(c, o); })) {
        emit(1);
    } else if (all([&](const Curve& c, Point* o) { return check_two_segs(c, o); })) {
        emit(2);
    } else {
        bool small = false;
        for (const Curve& c : curves)
            small = small || discriminantSmall(c);
        // One master with a small discriminant is enough to try odd counts too, though
        // check_N_segs refuses them for a master without a collapsed handle.
        for (int n = 2; n <= 10; n += small ? 1 : 2) {
            if (all([&](const Curve& c, Point* o) { return check_N_segs(c, n, o); })) {
                emit(n);
                break;
            }
        }
    }
    ends();
}

void MakeSplinesTransfer::yield(const Point& p, bool on, bool)
{
    if (!target)
        return;
    if (on)
        target->line(p, false);
    else
        target->off(p, false);
}

void MakeSplinesTransfer::yieldMM(const std::vector<Point>& points, bool on, bool cubic)
{
    // Only the first master reaches the target.
    if (!points.empty())
        yield(points.front(), on, cubic);
}

bool ContourSplines::contour_begin(bool open, int)
{
    return next && next->contour_begin(open, -1);
}

void ContourSplines::move(const Point& p, bool)
{
    // Set before any line arrives, so a line to this same point is dropped by go.
    splines.lastPoint = p;
    splines.yield(p, true, false);
    current = p;
}

void ContourSplines::line(const Point& p, bool)
{
    splines.go(p);
    current = p;
}

void ContourSplines::curve(const Point& c1, const Point& c2, const Point& p, bool)
{
    splines.go(Curve(current, c1, c2, p));
    // Keeps the incoming point as given, while the splines may round theirs; the next curve is
    // built from it.
    current = p;
}

} // namespace ts
