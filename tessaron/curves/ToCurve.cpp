// Quadratic runs merged into cubic curves: two-piece, equal-distribution and least-squares fits,
// the last splitting a run until each part fits.
#include "tessaron/curves/ToCurve.h"

#include "tessaron/geometry/Transfer.h"
#include "tessaron/curves/Approx.h"
#include "tessaron/geometry/Tolerance.h"

#include <algorithm>
#include <cmath>

namespace ts {

// Collects on- and off-curve points into a run and turns the run into cubics when its end arrives.
// Off-curve points extend the run; an on-curve point makes go convert it and then starts the next
// one. The run's length selects a line, an exactly raised quadratic, a two-piece fit or an
// equal-distribution fit; if the fit fails, a least-squares cubic is tried, and failing that the
// run is split and its halves go through go again. The MM methods do this for several masters at
// once, accepting a fit only if it suits them all. Results leave through the virtual yield
// methods.
double ToCurve::defaultTolerance = 3.0;

namespace {

double dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y;
}

double sq(const Point& p)
{
    return dot(p, p);
}

// A run: q[0] its on-curve start, q[1..n] its off-curve points, e its end.
struct Run {
    const Point* q;
    int n;
    Point e;
    // The implied on-curve point after off-curve point k (e after the last).
    Point after(int k) const { return k >= n ? e : (q[k] + q[k + 1]) / 2; }
};

bool fitsPiece(double tol, const Curve& c, double t0, double t1, const Point& a, const Point& b, const Point& e)
{
    const Curve s = c.seg(t0, t1);
    const Point d0 = s.q0 - a, d3 = s.q3 - e;
    // Written as !(x <= tol) so that a NaN fails. tol is a squared distance: 3.0 allows about 1.73
    // units.
    if (!(sq(d0) <= tol) || !(sq(d3) <= tol))
        return false;
    // The handles are compared with those of the quadratic raised to a cubic. With matching ends,
    // a handle 2 units off counts as 1.5, squared 2.25, and passes a tolerance of 3.
    if (!(sq((s.q1 - (a + b * 2) / 3) * 0.75 + d0 * 0.25) <= tol))
        return false;
    return sq((s.q2 - (e + b * 2) / 3) * 0.75 + d3 * 0.25) <= tol;
}

bool fitsRun(double tol, const Curve& c, const Run& r)
{
    Point from = r.q[0];
    for (int k = 1; k <= r.n; ++k) {
        const Point to = r.after(k);
        if (!fitsPiece(tol, c, double(k - 1) / r.n, double(k) / r.n, from, r.q[k], to))
            return false;
        from = to;
    }
    return true;
}

Curve scaled(const Curve& c, double s)
{
    return Curve(c.q0 * s, c.q1 * s, c.q2 * s, c.q3 * s);
}

// The least-squares cubic over n >= 3 quadratic pieces spread evenly over the parameter range:
// first with the handles on the end tangents, then free.
bool eqdist(double tol, const Run& r, bool forced, bool turnHandles, Curve& out)
{
    const int n = r.n;
    const Point q0 = r.q[0], e = r.e;
    Point sf, sb;
    for (int k = 1; k <= n; ++k) {
        // For n = 3 the weights are 2, 6 and 4. sb applies them from the other end, so U and V
        // swap when the run is reversed.
        const double w = double(k - 1) * (k - 1) * (n - k + 1) + double(k) * k * (n - k);
        sf += r.q[k] * w;
        sb += r.q[n + 1 - k] * w;
    }
    const double h = double(n) * n;
    const double alpha = (4 * h + 4) * h - 10, beta = (3 * h + 3) * h + 10, gamma = (10 * h - 25) * h + 10;
    const double kk = 210 * h / (h - 1);
    const Point U = sf * kk - (e * gamma + q0 * alpha);
    const Point V = sb * kk - (e * alpha + q0 * gamma);
    const double a3 = 3 * alpha, b3 = 3 * beta;

    const Point u = r.q[1] - q0, v = r.q[n] - e;
    const double a11 = a3 * sq(u), a22 = a3 * sq(v), a12 = b3 * dot(u, v);
    const double det = a11 * a22 - a12 * a12;
    // lambda and mu are the handle lengths as multiples of u and v. As a3 exceeds b3 for n >= 3,
    // even parallel tangents leave det positive; it nears zero when an end tangent has almost no
    // length. `forced` accepts this fit untested, but not the free one below.
    if (std::fabs(det) >= 0.01) {
        const double r1 = dot(u, V) - a3 * dot(u, q0) - b3 * dot(u, e);
        const double r2 = dot(v, U) - b3 * dot(v, q0) - a3 * dot(v, e);
        const double lambda = (a22 * r1 - a12 * r2) / det, mu = (a11 * r2 - a12 * r1) / det;
        out = Curve(q0, q0 + u * lambda, e + v * mu, e);
        if (forced || fitsRun(tol, out, r))
            return true;
    }
    // The reason n must be at least 3: for n = 2, alpha and beta are both 70 and d would be 0.
    // convert sends two-piece runs to try_two instead.
    const double d = a3 * a3 - b3 * b3;
    Point p1 = (V * a3 - U * b3) / d, p2 = (U * a3 - V * b3) / d;
    // Keeps the handle length the free fit found but lays the handle back on the end tangent,
    // unless that tangent is one unit long or less.
    if (turnHandles) {
        const double lu = u.len(), lv = v.len();
        if (lu > 1)
            p1 = q0 + u * ((p1 - q0).len() / lu);
        if (lv > 1)
            p2 = e + v * ((p2 - e).len() / lv);
    }
    out = Curve(q0, p1, p2, e);
    return fitsRun(tol, out, r);
}

// The quadratic pieces raised to cubics and fed, six times enlarged, to the accurate fitter.
Curve leastSquares(const Run& r)
{
    ApproxAccurate fit;
    fit.start(r.q[0] * 6);
    Point from = r.q[0];
    for (int k = 1; k <= r.n; ++k) {
        const Point to = r.after(k);
        fit.go(scaled(Curve(from, (from + r.q[k] * 2) / 3, (to + r.q[k] * 2) / 3, to), 6));
        from = to;
    }
    // Only the handle offsets are taken from the fit, scaled back by 6. The ends come from the run
    // itself, so neighbouring curves meet exactly.
    const Curve c = fit.resolve(r.q[1] - r.q[0], r.q[r.n] - r.e, 7);
    return Curve(r.q[0], r.q[0] + (c.q1 - c.q0) / 6, r.e + (c.q2 - c.q3) / 6, r.e);
}

// Raising the degree leaves the shape unchanged: (0, 0), (3, 3), (6, 0) gets the handles (2, 2)
// and (4, 2).
Curve exact(const Point& a, const Point& b, const Point& e)
{
    return Curve(a, (a + b * 2) / 3, (b * 2 + e) / 3, e);
}

Curve two(const Run& r)
{
    // The factor 4/3 makes the cubic pass at t = 0.5 through the implied on-curve point (q[1] +
    // q[2]) / 2. With the ends at height 0 and both off-curve points at 30, the handles stand at
    // 40 and the middle at (3 * 40 + 3 * 40) / 8 = 30.
    return Curve(r.q[0], r.q[0] + (r.q[1] - r.q[0]) * (4.0 / 3), r.e + (r.q[2] - r.e) * (4.0 / 3), r.e);
}

} // namespace

// Resets the tolerance as well, so a different one has to be set afterwards. ptss stays empty
// until appendMM knows the number of masters.
void ToCurve::init()
{
    pts.clear();
    ptss.clear();
    count = 0;
    resize_pts();
    tolerance = defaultTolerance;
}

void ToCurve::resize_pts()
{
    pts.resize(pts.size() + 256);
}

void ToCurve::resize_ptss(size_t masters)
{
    ptss.resize(ptss.size() + 256, std::vector<Point>(masters));
}

void ToCurve::append(const Point& p)
{
    if (size_t(count) >= pts.size())
        resize_pts();
    pts[size_t(count++)] = p;
}

void ToCurve::appendMM(const std::vector<Point>& p)
{
    if (size_t(count) >= ptss.size())
        resize_ptss(p.size());
    ptss[size_t(count++)] = p;
}

void ToCurve::start(const Point& p)
{
    startPoint = p;
    multi_ = false;
    drop(p);
}

void ToCurve::drop(const Point& p)
{
    count = 0;
    append(p);
}

void ToCurve::finish()
{
    // With only its on-curve start in the run nothing is pending, and no closing line is written.
    if (count <= 1)
        return;
    if (multi_)
        goMM(startPointsMM, true, true);
    else
        go(startPoint, true, true);
}

void ToCurve::go(const Point& p, bool on, bool emitLine)
{
    multi_ = false;
    if (count == 0 || !on) {
        // Before the first on-curve point nothing can be converted: it starts the run.
        append(p);
        return;
    }
    const Point e = p; // p may lie in a buffer the conversion reuses
    end_ = e;
    // The conversion may split the run and reenter go, which overwrites pts, end_ and count, so
    // the next run is started afresh from the copy e.
    convert(emitLine);
    count = 0;
    append(e);
}

void ToCurve::convert(bool emitLine)
{
    const Point q0 = pts[0];
    if (count == 1) {
        if (forced)
            yield(Curve(q0, end_));
        else if (emitLine)
            yield(end_);
        return;
    }
    if (count == 2) {
        yield(exact(q0, pts[1], end_));
        return;
    }
    if (count == 3 ? try_two() : try_eqdist())
        return;
    try_approx();
}

bool ToCurve::in_epsilon(const Curve& c, double t0, double t1, const Point& a, const Point& b, const Point& e) const
{
    return fitsPiece(tolerance, c, t0, t1, a, b, e);
}

bool ToCurve::in_epsilon(const Curve& c, double scale) const
{
    return count >= 2 && fitsRun(tolerance, scaled(c, scale), Run{pts.data(), count - 1, end_});
}

// ptss is indexed by run position first, so the run of one master has to be gathered as a column
// before the fits can use it.
std::vector<Point> ToCurve::masterRun(int i) const
{
    std::vector<Point> q(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        q[size_t(k)] = ptss[size_t(k)][size_t(i)];
    return q;
}

bool ToCurve::in_epsilon_index(int i, const Curve& c, double scale) const
{
    if (count < 2 || i < 0 || size_t(i) >= endsMM_.size())
        return false;
    const std::vector<Point> q = masterRun(i);
    return fitsRun(tolerance, scaled(c, scale), Run{q.data(), count - 1, endsMM_[size_t(i)]});
}

bool ToCurve::try_two()
{
    const Curve c = two(Run{pts.data(), 2, end_});
    if (!forced && !in_epsilon(c, 1.0))
        return false;
    yield(c);
    return true;
}

bool ToCurve::try_eqdist()
{
    Curve c;
    if (!eqdist(tolerance, Run{pts.data(), count - 1, end_}, forced, true, c))
        return false;
    yield(c);
    return true;
}

void ToCurve::try_approx()
{
    const Run r{pts.data(), count - 1, end_};
    const Curve c = leastSquares(r);
    if (fitsRun(tolerance, c, r)) {
        yield(c);
        return;
    }
    // Split at the implied on-curve point in the middle of the run; each half converts on its own,
    // down to single quadratics, which convert exactly.
    const std::vector<Point> q(pts.begin(), pts.begin() + count);
    const Point e = end_;
    // For count = 6, n is 5 and h is 3: the first half takes q[1] and q[2], the second q[3] to
    // q[5], with m between q[2] and q[3]. Calling go with m leaves it as the start of the second
    // half. q is a copy because the halves are written into pts again.
    const int n = count - 1, h = (count + 1) / 2;
    const Point m = (q[size_t(h - 1)] + q[size_t(h)]) / 2;
    drop(q[0]);
    for (int k = 1; k <= std::max(h, 2) - 1; ++k)
        append(q[size_t(k)]);
    go(m, true, true);
    for (int k = h; k <= n; ++k)
        append(q[size_t(k)]);
    go(e, true, true);
}

bool ToCurve::try_eqdist_index(int i, Curve& c) const
{
    const std::vector<Point> q = masterRun(i);
    return eqdist(tolerance, Run{q.data(), count - 1, endsMM_[size_t(i)]}, false, false, c);
}

bool ToCurve::try_twoMM()
{
    std::vector<Curve> out(endsMM_.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const std::vector<Point> q = masterRun(int(i));
        const Run r{q.data(), 2, endsMM_[i]};
        out[i] = two(r);
        // Nothing is yielded until the last master has passed, so a failure leaves the output
        // untouched for the next fit.
        if (!fitsRun(tolerance, out[i], r))
            return false;
    }
    yieldMM(out);
    return true;
}

bool ToCurve::try_eqdistMM()
{
    std::vector<Curve> out(endsMM_.size());
    for (size_t i = 0; i < out.size(); ++i)
        if (!try_eqdist_index(int(i), out[i]))
            return false;
    yieldMM(out);
    return true;
}

void ToCurve::try_approxMM()
{
    const size_t masters = endsMM_.size();
    std::vector<Curve> out(masters);
    bool all = true;
    for (size_t i = 0; i < masters && all; ++i) {
        const std::vector<Point> q = masterRun(int(i));
        const Run r{q.data(), count - 1, endsMM_[i]};
        out[i] = leastSquares(r);
        all = fitsRun(tolerance, out[i], r);
    }
    if (all) {
        yieldMM(out);
        return;
    }
    // Every master is split at the same index, so the masters keep one structure.
    const std::vector<std::vector<Point>> q(ptss.begin(), ptss.begin() + count);
    // The nested goMM calls replace both endsMM_ and ptss, so the ends and the run are copied
    // first.
    const std::vector<Point> e = endsMM_;
    const int n = count - 1, h = (count + 1) / 2;
    std::vector<Point> m(masters);
    for (size_t i = 0; i < masters; ++i)
        m[i] = (q[size_t(h - 1)][i] + q[size_t(h)][i]) / 2;
    count = 0;
    appendMM(q[0]);
    for (int k = 1; k <= std::max(h, 2) - 1; ++k)
        appendMM(q[size_t(k)]);
    goMM(m, true, true);
    for (int k = h; k <= n; ++k)
        appendMM(q[size_t(k)]);
    goMM(e, true, true);
}

void ToCurve::startMM(const std::vector<Point>& points)
{
    startPointsMM = points;
    multi_ = true;
    count = 0;
    appendMM(points);
}

void ToCurve::goMM(const std::vector<Point>& points, bool on, bool emitLine)
{
    multi_ = true;
    if (count > 0 && ptss[0].size() != points.size())
        count = 0; // another number of masters: nothing of the old run can be matched
    if (count == 0 || !on) {
        appendMM(points);
        return;
    }
    const std::vector<Point> e = points;
    endsMM_ = e;
    convertMM(emitLine);
    count = 0;
    appendMM(e);
}

void ToCurve::convertMM(bool emitLine)
{
    const size_t masters = endsMM_.size();
    if (count == 1) {
        if (emitLine)
            yieldMM(endsMM_);
        return;
    }
    if (count == 2) {
        std::vector<Curve> out(masters);
        for (size_t i = 0; i < masters; ++i)
            out[i] = exact(ptss[0][i], ptss[1][i], endsMM_[i]);
        yieldMM(out);
        return;
    }
    if (count == 3 ? try_twoMM() : try_eqdistMM())
        return;
    try_approxMM();
}

void MakeCurvesTransfer::yield(const Point& p)
{
    if (!target)
        return;
    target->line(round ? Point(roundHalfAway(p.x), roundHalfAway(p.y)) : p, false);
}

void MakeCurvesTransfer::yield(const Curve& c)
{
    if (!target)
        return;
    if (!round) {
        target->curve(c.q1, c.q2, c.q3, false);
        return;
    }
    auto r = [](const Point& p) { return Point(roundHalfAway(p.x), roundHalfAway(p.y)); };
    // Both handles take the shift of the rounded end before they are rounded, which keeps the end
    // handle close to its length and direction. With the end at x = 10.4 and its handle at 7.6 the
    // results are 10 and 7; rounding each alone would give 10 and 8.
    const Point end = r(c.q3), shift = end - c.q3;
    target->curve(r(c.q1 + shift), r(c.q2 + shift), end, false);
}

} // namespace ts
