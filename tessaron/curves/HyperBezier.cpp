// Hyperbezier segments: the tangent angle along the arc length is a blend of two end angles whose
// biases spread the curvature; integrals by Gauss-Legendre quadrature; the spline solver adjusts the
// knot angles by damped Newton steps on the curvature mismatch.
#include "tessaron/curves/HyperBezier.h"

#include "tessaron/geometry/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace hs {

namespace {

// A contour becomes a list of elements in process_contour, SplineSpec::solve turns these into
// segments, and Spline renders them as short cubics. Each segment holds a HyperBezier, a curve of
// arc length 1 that solve_for_theta bends until its end angles against its chord are the wanted
// ones. Element 0 is just the start point, so element i ends segment i - 1, and knot_[i] is the
// index in ths of the angle at the start of element i, or -1. SimpleSpline does the same for an
// open run of points that are all smooth.
const double kTau = 2 * M_PI;

// Gauss-Legendre nodes and weights on [−1, 1], computed once per rule by Newton's method on the
// Legendre polynomial (they agree with the published tables to the last digits).
struct Rule {
    std::vector<double> x, w;
};

// Each node starts from a cosine estimate and is refined until the Newton step vanishes, with 100
// steps as the limit. The weights sum to 2, the length of [-1, 1], which is why integrate
// multiplies by half the interval.
Rule makeRule(int n)
{
    Rule r;
    r.x.resize(size_t(n));
    r.w.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), dp = 1;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = 0;
            // The three-term recurrence leaves the polynomial of degree n in p0 and that of degree
            // n - 1 in p1; the derivative below needs both.
            for (int j = 0; j < n; ++j) {
                const double p2 = p1;
                p1 = p0;
                p0 = ((2 * j + 1) * z * p1 - j * p2) / (j + 1);
            }
            dp = n * (z * p0 - p1) / (z * z - 1);
            const double dz = p0 / dp;
            z -= dz;
            if (std::fabs(dz) < 1e-16)
                break;
        }
        r.x[size_t(i)] = z;
        r.w[size_t(i)] = 2 / ((1 - z * z) * dp * dp);
    }
    return r;
}

// The tables are built on the first call and shared afterwards. A count without a table gets the
// 3-point rule.
const Rule& rule(int n)
{
    static const Rule r3 = makeRule(3), r5 = makeRule(5), r7 = makeRule(7), r11 = makeRule(11), r24 = makeRule(24);
    switch (n) {
    case 5:
        return r5;
    case 7:
        return r7;
    case 11:
        return r11;
    case 24:
        return r24;
    default:
        return r3;
    }
}

Point unit(double a)
{
    return Point(std::cos(a), std::sin(a));
}

double angleOf(const Point& p)
{
    return std::atan2(p.y, p.x);
}

// Maps a point of the unit-chord frame to the frame whose x axis is chord, origin o.
Point toFrame(const Point& p, const Point& o, const Point& chord)
{
    return Point(o.x + p.x * chord.x - p.y * chord.y, o.y + p.x * chord.y + p.y * chord.x);
}

// The inverse of toFrame.
Point fromFrame(const Point& p, const Point& o, const Point& chord)
{
    // The squared length both removes the chord's scale and undoes the rotation; a zero chord has
    // no frame and gives the origin.
    const double l2 = chord.x * chord.x + chord.y * chord.y;
    if (l2 == 0)
        return Point();
    const Point d = p - o;
    return Point((d.x * chord.x + d.y * chord.y) / l2, (d.y * chord.x - d.x * chord.y) / l2);
}

} // namespace

// Removes the nearest whole number of turns, leaving an angle between -π and π: 4 becomes about
// -2.283.
double mod_tau(double a)
{
    return a - kTau * ts::roundHalfAway(a * 0.15915494309189535);
}

// Rises from 0 at t = 0 to 1 at t = 1 for every bias. Bias 1 gives t * t; bias 0 gives a curve
// that is level at both ends; a bias above 1 packs the rise towards t = 1. The excess over 1 is
// capped at 0.9999, as the logarithm below has no value at 1.
double integrate_basis(double bias, double t)
{
    if (bias <= 1) {
        const double f = 4 * t * t * t - 3 * t * t * t * t;
        return bias * (t * t - f) + f;
    }
    // Just above 1 the general formula approaches 0 / 0, so the first terms of its series are
    // used.
    if (bias < 1.0002) {
        const double c = (bias - 1) * 4 / 3;
        return (1 - c) * t * t + c * t * t * t;
    }
    // Normalised to run from 0 at t = 0 to 1 at t = 1 like the other branches.
    const double c = std::min(bias - 1, 0.9999);
    return (std::log(1 - c * t) + 1 / (1 - c * t) - 1) / (std::log(1 - c) + 1 / (1 - c) - 1);
}

// The slope of integrate_basis at t = 1, which is the end curvature per unit of end angle on a
// curve of arc length 1. It has the same three cases, with the series again replacing 0 / 0 near
// bias 1.
double compute_k(double bias)
{
    if (bias <= 1)
        return 2 * bias;
    if (bias < 1.0007) {
        const double b = bias - 1;
        return (11.0 / 9) * b * b + (4.0 / 3) * b + 2;
    }
    const double b = std::min(bias - 1, 0.9999), c = 1 - b;
    return b * b / (std::log(c) + 1 / c - 1) / (c * c);
}

double compute_k_inv(double k)
{
    if (k <= 2)
        return k / 2;
    // The slope grows with the bias, so bisection works once the target is bracketed. For k = 4
    // the bracket is 1.5 to 1.75, whose slopes are about 3.26 and 5.58; 20 halvings shrink it
    // about a millionfold.
    double lo = 2 - 2 / k, hi = 2 - 1 / k;
    for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        if (compute_k(mid) < k)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

// Angles below 0.3π keep bias 1. From there the bias climbs to 2 at a right angle and falls again
// beyond it: 0.4π gives d = 0.5 and a bias of 1.75.
double bias_for_theta(double theta)
{
    if (std::fabs(theta) < 0.9424777960769379)
        return 1;
    const double d = 1 - (std::fabs(theta) - 0.9424777960769379) / (0.2 * M_PI);
    return 2 - d * d;
}

// The angle for a free end, from the angle at the other end. It nearly equals a small angle,
// reaches at most 0.5 at π/4 and is back to 0 at a right angle.
double endpoint_tangent(double theta)
{
    return 0.5 * std::sin(2 * theta);
}

// Since the basis runs from 0 to 1, the tangent angle starts at -th0 and ends at th1. The total
// turn is therefore th0 + th1, whatever the biases.
double HyperBezier::compute_theta(double t) const
{
    return th1 * integrate_basis(bias1, t) - th0 * integrate_basis(bias0, 1 - t);
}

// Sums unit tangents, which gives the displacement between t0 and t1 because the curve has unit
// speed. Order 9 uses the 11-point rule, and an order not listed uses 3 points.
Point HyperBezier::integrate(double t0, double t1, int order) const
{
    const int n = order == 5 ? 5 : order == 7 ? 7 : (order == 9 || order == 11) ? 11 : order == 24 ? 24 : 3;
    const Rule& r = rule(n);
    const double half = (t1 - t0) / 2;
    Point sum;
    for (size_t i = 0; i < r.x.size(); ++i)
        sum += unit(compute_theta(t0 + half * (r.x[i] + 1))) * r.w[i];
    return sum * half;
}

HyperBezierResult HyperBezier::compute() const
{
    // The displacement over the whole curve is its chord; the end angles are then measured against
    // that direction.
    const Point v = integrate(0, 1, 24);
    const double a = angleOf(v), chord = v.len();
    HyperBezierResult r;
    r.th0 = a - compute_theta(0);
    r.th1 = compute_theta(1) - a;
    r.chord = chord;
    // Multiplying by the chord turns the curvature at arc length 1 into that of the curve scaled
    // to a chord of 1.
    r.k0 = th0 * compute_k(bias0) * chord;
    r.k1 = th1 * compute_k(bias1) * chord;
    return r;
}

// The sum of the end angles is fixed by the total turn, so just their difference has to be solved
// for. Adding m / 2 to one angle and taking it from the other keeps the sum; the secant method
// finds m in at most nine rounds. err receives the mismatch measured last.
HyperBezier HyperBezier::solve_for_theta(const ThetaParams& p, double* err)
{
    HyperBezier hb(p.th0, p.bias0, p.th1, p.bias1);
    double m = 0, mPrev = 0, e = 0, ePrev = 0;
    for (int i = 0; i < 9; ++i) {
        const HyperBezierResult r = hb.compute();
        e = mod_tau((p.th0 - p.th1) - (r.th0 - r.th1));
        // The negated test also stops on NaN.
        if (!(std::fabs(e) >= 0.001))
            break;
        // The first round has no earlier point for a secant and takes half the mismatch. Equal
        // mismatches keep m, which avoids a division by zero.
        const double next = i == 0 ? 0.5 * e : (e == ePrev ? m : m - (m - mPrev) / (e - ePrev) * e);
        mPrev = m;
        ePrev = e;
        m = next;
        hb.th0 = p.th0 + m / 2;
        hb.th1 = p.th1 - m / 2;
    }
    if (err)
        *err = e;
    return hb;
}

// Reads a handle in the frame where the chord runs from (0, 0) to (1, 0). A level handle of 1/3
// gives a = 1 and bias 1; shorter handles raise the bias towards 2, longer ones lower it towards
// -1.
void HyperBezier::params_for_v(const Point& v, double& angle, double& bias)
{
    angle = angleOf(v);
    const double a = v.len() * 1.5 * (std::cos(angle) + 1);
    bias = a < 1 ? 2 - a * a : 2 * std::tanh((1 - a) / 2) + 1;
}

// The inverse of params_for_v. The bias has to lie above -1 and at most at 2, or the root or the
// inverse tangent has no finite value.
Point HyperBezier::v_for_params(double angle, double bias)
{
    const double b = bias >= 1 ? std::sqrt(2 - bias) : 1 - 2 * std::atanh((bias - 1) / 2);
    return unit(angle) * (b / (1.5 * (std::cos(angle) + 1)));
}

HyperBezier HyperBezier::solve(const Point& p1, const Point& p2)
{
    double ta = 0, ba = 1, tb = 0, bb = 1;
    params_for_v(p1, ta, ba);
    // The end handle is measured from the handle to the chord's end, so that it points along the
    // direction of travel like the start handle.
    params_for_v(Point(1, 0) - p2, tb, bb);
    ThetaParams p;
    // Negated because the curve starts at angle -th0.
    p.th0 = -ta;
    p.bias0 = ba;
    p.th1 = tb;
    p.bias1 = bb;
    return solve_for_theta(p);
}

// Replaces the contour by n cubics scaled to a chord from (0, 0) to (1, 0). Each end point is
// integrated from 0 anew, so errors do not add up along the curve.
void HyperBezier::render(int n, ts::Contour& contour) const
{
    contour.nodes.clear();
    n = std::max(1, n);
    const Point v = integrate(0, 1, 24);
    contour.addNode(ts::Node::Move, Point(0, 0));
    Point prev;
    for (int i = 1; i <= n; ++i) {
        const Point p = integrate(0, double(i) / n, 24);
        // Each piece has arc length 1 / n, and a third of that along the tangent is its handle.
        const Point h1 = prev + unit(compute_theta(double(i - 1) / n)) / (3.0 * n);
        const Point h2 = p - unit(compute_theta(double(i) / n)) / (3.0 * n);
        contour.addNode(ts::Node::Curve, fromFrame(h1, Point(), v));
        contour.addNode(ts::Node::Curve, fromFrame(h2, Point(), v));
        contour.addNode(ts::Node::On, fromFrame(p, Point(), v));
        prev = p;
    }
}

Segment::Segment(const Point& a, const Option& h1, const Option& h2, const Point& b, double a0, double a1,
                 const HyperBezier& bezier)
    : p0(a), p3(b), th0(a0), th1(a1), hb(bezier)
{
    const HyperBezierResult r = hb.compute();
    const Point c = b - a;
    // A given handle is kept; an absent one is computed from the angle and bias and mapped onto
    // the real chord. The end angle is negated because th1 is chord minus tangent.
    p1 = h1.absent ? toFrame(HyperBezier::v_for_params(th0, hb.bias0), a, c) : h1.value;
    p2 = h2.absent ? toFrame(Point(1, 0) - HyperBezier::v_for_params(-th1, hb.bias1), a, c) : h2.value;
    const double l = c.len();
    // The solver's curvature belongs to a chord of 1, so the real one is smaller by the chord
    // length. Coinciding ends keep the unscaled value.
    k0 = l == 0 ? r.k0 : r.k0 / l;
    k1 = l == 0 ? r.k1 : r.k1 / l;
    chordScale = r.chord;
}

void Segment::render(int n, ts::Contour& contour) const
{
    // Without any turn the segment is straight, and one on-curve node replaces the cubics.
    if (hb.th0 == 0 && hb.th1 == 0) {
        contour.addNode(ts::Node::On, p3);
        return;
    }
    ts::Contour scratch;
    hb.render(n, scratch);
    const Point c = p3 - p0;
    bool first = true;
    // The first node is the Move at p0, which the contour already holds as the end of what came
    // before.
    for (const ts::Node& node : scratch.nodes) {
        if (first) {
            first = false;
            continue;
        }
        ts::Node copy = node;
        copy.point = toFrame(node.point, p0, c);
        contour.nodes.push_back(copy);
    }
}

void Spline::render_extend(int n, ts::Contour& contour) const
{
    if (segs.empty())
        return;
    contour.addNode(ts::Node::Move, segs.front().p0);
    for (const Segment& s : segs)
        s.render(n, contour);
}

void Spline::render(ts::Contour& contour) const
{
    contour.nodes.clear();
    if (segs.empty())
        return;
    // Each curved segment becomes 40 cubics.
    render_extend(40, contour);
    contour.open = !closed;
    contour.autoSmooth();
    contour.checkClosepath(true);
}

// Has to be the first call: element 0 supplies the start point, and each later element starts
// where the one before it ends.
void SplineSpec::move_to(const Point& p)
{
    Element e;
    e.kind = 0;
    e.end = p;
    els.push_back(e);
    dirty = true;
}

void SplineSpec::line_to(const Point& p, bool smooth)
{
    Element e;
    e.kind = 1;
    e.end = p;
    e.smooth = smooth;
    els.push_back(e);
    dirty = true;
}

void SplineSpec::spline_to(const Option& p1, const Option& p2, const Point& p, bool smooth)
{
    Element e;
    e.kind = 2;
    e.end = p;
    e.smooth = smooth;
    e.p1 = p1;
    e.p2 = p2;
    els.push_back(e);
    dirty = true;
}

// Sets the flag without adding a segment. Neighbour lookups then wrap between the last element and
// element 1.
void SplineSpec::close()
{
    closed = true;
    dirty = true;
}

// The caller may edit through the reference, so the stored solution counts as outdated from here.
// Fetch it again for edits after solve, which resets the mark.
std::vector<Element>& SplineSpec::elements_mut()
{
    dirty = true;
    return els;
}

// Element 0 draws nothing, so wrapping skips it: with five closed elements the one before 1 is 4,
// and next_ix leads from 4 back to 1.
int SplineSpec::prev_ix(int i) const
{
    const int last = int(els.size()) - 1;
    if (closed && i == 1)
        return last;
    return i - 1;
}

int SplineSpec::next_ix(int i) const
{
    const int last = int(els.size()) - 1;
    if (closed && i == last)
        return 1;
    return i + 1;
}

// Null unless the joint at the start of element i is smooth. That joint is the end of the previous
// element, so it is that element's smooth mark that counts.
const Element* SplineSpec::prev_el(int i) const
{
    const int p = prev_ix(i);
    if (p < 1 || p >= int(els.size()) || !els[size_t(p)].is_smooth())
        return nullptr;
    return &els[size_t(p)];
}

// Here the joint is the end of element i, so its own mark decides. The last element of an open run
// has no successor.
const Element* SplineSpec::next_el(int i) const
{
    const int n = next_ix(i);
    if (i < 1 || i >= int(els.size()) || n >= int(els.size()) || !els[size_t(i)].is_smooth())
        return nullptr;
    return &els[size_t(n)];
}

Point SplineSpec::chord(int i) const
{
    return els[size_t(i)].end - els[size_t(i - 1)].end;
}

// Makes one segment per element, which keeps the index i - 1 valid everywhere else. Curves with
// two given handles are solved here for good; the others start as plain chords, and update_segs
// replaces those with an automatic handle.
void SplineSpec::initial_segs()
{
    segs.clear();
    for (size_t i = 1; i < els.size(); ++i) {
        const Element& e = els[i];
        const Point a = els[i - 1].end, b = e.end;
        if (e.kind == 2 && !e.p1.absent && !e.p2.absent) {
            const Point c = b - a;
            double a0 = 0, b0 = 1, a1 = 0, b1 = 1;
            HyperBezier::params_for_v(fromFrame(e.p1.value, a, c), a0, b0);
            HyperBezier::params_for_v(Point(1, 0) - fromFrame(e.p2.value, a, c), a1, b1);
            ThetaParams p;
            p.th0 = -a0;
            p.bias0 = b0;
            p.th1 = a1;
            p.bias1 = b1;
            segs.emplace_back(a, e.p1, e.p2, b, -a0, a1, HyperBezier::solve_for_theta(p));
        } else {
            segs.emplace_back(a, b);
        }
    }
}

// An unknown angle is created just where a smooth joint has automatic handles on both sides;
// elsewhere a handle, a line or a corner settles the direction.
void SplineSpec::initial_ths()
{
    ths.clear();
    knot_.assign(els.size(), -1);
    for (int i = 1; i < int(els.size()); ++i) {
        const Element& e = els[size_t(i)];
        const Element* p = prev_el(i);
        if (!e.is_auto_p1() || !p || !p->is_auto_p2())
            continue;
        const int pi = prev_ix(i);
        const double ap = angleOf(chord(pi)), at = angleOf(chord(i));
        knot_[size_t(i)] = int(ths.size());
        // Starts halfway between the two chords, by the shorter turn: chords at 170 and -170
        // degrees meet at 180, not at 0.
        ths.push_back(mod_tau(ap + 0.5 * mod_tau(at - ap)));
    }
}

// Rebuilds each segment with an automatic handle from the current knot angles and biases. Both
// ends look for a direction in the same order: own handle, then the smooth neighbour's line,
// solved knot or given handle.
void SplineSpec::update_segs()
{
    for (int i = 1; i < int(els.size()); ++i) {
        const Element& e = els[size_t(i)];
        if (!e.is_auto_p1() && !e.is_auto_p2())
            continue;
        Segment& s = segs[size_t(i - 1)];
        const Point start = els[size_t(i - 1)].end, end = e.end, c = end - start;
        const double a = angleOf(c);
        bool haveStart = false, haveEnd = false;
        double th0 = 0, bias0 = 1, th1 = 0, bias1 = 1;
        if (e.is_given_p1()) {
            HyperBezier::params_for_v(fromFrame(e.p1.value, start, c), th0, bias0);
            haveStart = true;
        } else if (const Element* p = prev_el(i)) {
            const int pi = prev_ix(i);
            if (p->kind == 1) {
                th0 = mod_tau(angleOf(chord(pi)) - a);
                // Bias 0 means no curvature at that end, so the curve leaves the straight line
                // without a jump in curvature.
                bias0 = 0;
                haveStart = true;
            } else if (p->is_auto_p2() && knot_[size_t(i)] >= 0) {
                th0 = mod_tau(ths[size_t(knot_[size_t(i)])] - a);
                bias0 = bias_for_theta(th0);
                haveStart = true;
            } else if (p->is_given_p2()) {
                th0 = mod_tau(angleOf(start - p->p2.value) - a);
                // The direction is fixed by the neighbour's handle, but the bias is the one
                // adjust_tensions tunes, so it is carried over from the old segment.
                bias0 = s.hb.bias0;
                haveStart = true;
            }
        }
        if (e.is_given_p2()) {
            double t = 0;
            HyperBezier::params_for_v(Point(1, 0) - fromFrame(e.p2.value, start, c), t, bias1);
            th1 = -t;
            haveEnd = true;
        } else if (const Element* nx = next_el(i)) {
            const int ni = next_ix(i);
            if (nx->kind == 1) {
                th1 = mod_tau(a - angleOf(chord(ni)));
                bias1 = 0;
                haveEnd = true;
            } else if (nx->is_auto_p1() && knot_[size_t(ni)] >= 0) {
                th1 = mod_tau(a - ths[size_t(knot_[size_t(ni)])]);
                bias1 = bias_for_theta(th1);
                haveEnd = true;
            } else if (nx->is_given_p1()) {
                th1 = mod_tau(a - angleOf(nx->p1.value - end));
                bias1 = s.hb.bias1;
                haveEnd = true;
            }
        }
        // With nothing to steer either end the straight placeholder stays.
        if (!haveStart && !haveEnd)
            continue;
        // One free end takes its angle from the other; both being free was ruled out above.
        if (!haveStart) {
            th0 = endpoint_tangent(th1);
            bias0 = bias_for_theta(th0);
        }
        if (!haveEnd) {
            th1 = endpoint_tangent(th0);
            bias1 = bias_for_theta(th1);
        }
        ThetaParams p;
        p.th0 = -th0;
        p.bias0 = bias0;
        p.th1 = -th1;
        p.bias1 = bias1;
        s = Segment(start, e.p1, e.p2, end, th0, th1, HyperBezier::solve_for_theta(p));
    }
}

// One Newton step for all knot angles. It reads the segments made by update_segs and returns the
// summed mismatch from before the step.
double SplineSpec::iterate(int r)
{
    double sum = 0;
    for (int i = 1; i < int(els.size()); ++i) {
        const int j = knot_[size_t(i)];
        if (j < 0)
            continue;
        const Segment& S = segs[size_t(prev_ix(i) - 1)];
        const Segment& T = segs[size_t(i - 1)];
        // The geometric mean of the chords makes the curvatures independent of scale, and the arc
        // tangent keeps sharp bends from dominating.
        const double d = S.chord().len(), f = T.chord().len(), h = std::sqrt(d * f);
        const double e = std::atan(S.k1 * h) - std::atan(T.k0 * h);
        ThetaParams ps, pt;
        ps.th0 = -S.th0;
        ps.bias0 = S.hb.bias0;
        // A trial turn of the knot by -0.001: the end angle of the segment before it grows by that
        // much and the start angle of the one after it shrinks.
        ps.th1 = -(S.th1 + 0.001);
        ps.bias1 = bias_for_theta(S.th1 + 0.001);
        pt.th0 = -(T.th0 - 0.001);
        pt.bias0 = bias_for_theta(T.th0 - 0.001);
        pt.th1 = -T.th1;
        pt.bias1 = T.hb.bias1;
        const HyperBezierResult rs = HyperBezier::solve_for_theta(ps).compute();
        const HyperBezierResult rt = HyperBezier::solve_for_theta(pt).compute();
        const double e2 = std::atan(rs.k1 / d * h) - std::atan(rt.k0 / f * h);
        // The difference times 1000 is the slope for turning backwards, hence the step is added,
        // not subtracted. A flat or undefined slope gives no step.
        const double step = e / ((e2 - e) * 1000);
        dths[size_t(j)] = std::isfinite(step) ? step : 0;
        sum += std::fabs(e);
    }
    // Early steps are held back, as the start angles are rough: the factor is about 0.24 in round
    // 0 and 0.99 in round 9.
    const double damping = std::tanh((r + 1) / 4.0);
    // Applied after the loop, so all steps are measured from the same set of angles.
    for (size_t j = 0; j < ths.size(); ++j)
        ths[j] += dths[j] * damping;
    return sum;
}

// Where a smooth neighbour has a given handle, the direction is fixed and the bias is what can
// still match its curvature. The new bias stays in the segment until update_segs picks it up.
void SplineSpec::adjust_tensions(int r)
{
    const double damping = std::tanh((r + 1) / 4.0);
    for (int i = 1; i < int(els.size()); ++i) {
        const Element& e = els[size_t(i)];
        Segment& s = segs[size_t(i - 1)];
        const double len = s.chord().len();
        const Element* p = prev_el(i);
        if (e.is_auto_p1() && p && p->kind == 2 && p->is_given_p2()) {
            // Solves the segment's own curvature formula for the slope the bias has to deliver.
            const double k = len * segs[size_t(prev_ix(i) - 1)].k1 / (s.hb.th0 * s.chordScale);
            // The floor keeps the bias above -1, where v_for_params has no finite handle. A NaN
            // target leaves the old bias in place.
            const double target = std::max(compute_k_inv(k), -0.9);
            if (std::isfinite(target))
                s.hb.bias0 += (target - s.hb.bias0) * damping;
        }
        const Element* nx = next_el(i);
        if (e.is_auto_p2() && nx && nx->kind == 2 && nx->is_given_p1()) {
            const double k = len * segs[size_t(next_ix(i) - 1)].k0 / (s.hb.th1 * s.chordScale);
            const double target = std::max(compute_k_inv(k), -0.9);
            if (std::isfinite(target))
                s.hb.bias1 += (target - s.hb.bias1) * damping;
        }
    }
}

// Solves again only after a change. Each round needs fresh segments before iterate and
// adjust_tensions read them, and the last update_segs brings the final round's angles and biases
// into the result.
Spline SplineSpec::solve()
{
    if (dirty) {
        initial_segs();
        initial_ths();
        dths.assign(ths.size(), 0);
        for (int r = 0; r < 10; ++r) {
            update_segs();
            iterate(r);
            adjust_tensions(r);
        }
        update_segs();
        dirty = false;
    }
    Spline s;
    s.segs = segs;
    s.closed = closed;
    return s;
}

// The first node is the start whatever its kind. The input is read completely before render clears
// and fills out.
void process_contour(ts::Contour& out, const ts::Contour& in)
{
    SplineSpec spec;
    bool started = false, firstSmooth = false;
    Point first;
    Option h[2];
    int pending = 0;
    // Flag 4 on a handle node leaves that handle to the solver.
    auto handle = [](const ts::Node& n) { return (n.flags & 4) ? Option() : Option(n.point); };
    for (const ts::Node& n : in.nodes) {
        if (!started) {
            spec.move_to(n.point);
            first = n.point;
            firstSmooth = n.smooth;
            started = true;
            continue;
        }
        switch (n.kind) {
        case ts::Node::Curve:
            if (pending < 2)
                h[pending++] = handle(n);
            break;
        case ts::Node::Off:
            spec.line_to(n.point, false);
            pending = 0;
            break;
        default:
            // A curve needs two handles; with fewer the element becomes a line and a lone handle
            // is dropped.
            if (pending == 2)
                spec.spline_to(h[0], h[1], n.point, n.smooth);
            else
                spec.line_to(n.point, n.smooth);
            pending = 0;
            break;
        }
    }
    if (!in.open && started) {
        // Two handles left over at the end belong to the curve that returns to the first point.
        if (pending == 2)
            spec.spline_to(h[0], h[1], first, firstSmooth);
        spec.close();
    }
    spec.solve().render(out);
}

// The same mismatch as in SplineSpec::iterate, for curvatures at a chord of 1 and chord lengths a
// and b. Writing it with atan2 avoids dividing by a length.
double compute_err(double a, const HyperBezierResult& r0, double b, const HyperBezierResult& r1)
{
    const double k0 = std::atan(r0.k1), k1 = std::atan(r1.k0);
    return std::atan2(std::sin(k0) * std::sqrt(b), std::cos(k0) * std::sqrt(a))
        - std::atan2(std::sin(k1) * std::sqrt(a), std::cos(k1) * std::sqrt(b));
}

HyperBezierResult compute_curvature(double th0, double th1)
{
    ThetaParams p;
    p.th0 = -th0;
    p.bias0 = bias_for_theta(th0);
    p.th1 = -th1;
    p.bias1 = bias_for_theta(th1);
    return HyperBezier::solve_for_theta(p).compute();
}

SimpleSpline::SimpleSpline(const std::vector<Point>& points) : ctrl_pts(points)
{
    initial_ths();
}

SimpleSpline::SimpleSpline(const std::vector<Point>& points, const std::vector<double>& angles)
    : ctrl_pts(points), ths(angles)
{
    // Points without an angle get 0, and surplus angles are dropped.
    ths.resize(ctrl_pts.size(), 0);
}

void SimpleSpline::initial_ths()
{
    const size_t n = ctrl_pts.size();
    ths.assign(n, 0);
    if (n <= 2)
        return;
    auto angle = [&](size_t i) { return (ctrl_pts[i + 1] - ctrl_pts[i]).atan2(); };
    ths[0] = angle(0);
    ths[n - 1] = angle(n - 2);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double prev = angle(i - 1), next = angle(i);
        ths[i] = mod_tau(prev + 0.5 * mod_tau(next - prev));
    }
}

// Start is tangent minus chord, end is chord minus tangent, so an even arc has equal angles: a
// chord at 0 with tangents at 0.5 and -0.5 gives 0.5 twice. Point i + 1 must exist.
SimpleSpline::Angles SimpleSpline::get_seg(size_t i) const
{
    const double a = (ctrl_pts[i + 1] - ctrl_pts[i]).atan2();
    return Angles{mod_tau(ths[i] - a), mod_tau(a - ths[i + 1])};
}

HyperBezier SimpleSpline::get_hyperbezier(size_t i) const
{
    const Angles s = get_seg(i);
    ThetaParams p;
    p.th0 = -s.th0;
    p.bias0 = bias_for_theta(s.th0);
    p.th1 = -s.th1;
    p.bias1 = bias_for_theta(s.th1);
    return HyperBezier::solve_for_theta(p);
}

// One damped Newton round over the inner points; the caller repeats it with a rising r. The end
// angles are set first because the first and last inner points are measured against them.
double SimpleSpline::iterate(int r)
{
    const size_t n = ctrl_pts.size();
    if (n < 3)
        return 0;
    // The free ends take the angle that leaves them without curvature.
    {
        const double a = (ctrl_pts[1] - ctrl_pts[0]).atan2();
        ths[0] = a + endpoint_tangent(get_seg(0).th1);
        const double b = (ctrl_pts[n - 1] - ctrl_pts[n - 2]).atan2();
        ths[n - 1] = b - endpoint_tangent(get_seg(n - 2).th0);
    }
    std::vector<double> dths(n, 0);
    double sum = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const double a = (ctrl_pts[i] - ctrl_pts[i - 1]).len(), b = (ctrl_pts[i + 1] - ctrl_pts[i]).len();
        const Angles s = get_seg(i - 1), t = get_seg(i);
        const double e = compute_err(a, compute_curvature(s.th0, s.th1), b, compute_curvature(t.th0, t.th1));
        // The angle turned back by 0.001: the end angle of the previous segment grows, the start
        // angle of this one shrinks.
        const double e2 =
            compute_err(a, compute_curvature(s.th0, s.th1 + 0.001), b, compute_curvature(t.th0 - 0.001, t.th1));
        const double step = e / ((e2 - e) * 1000);
        dths[i] = std::isfinite(step) ? step : 0;
        sum += std::fabs(e);
    }
    const double damping = std::tanh((r + 1) / 4.0);
    for (size_t i = 1; i + 1 < n; ++i)
        ths[i] += dths[i] * damping;
    return sum;
}

// Appends to the contour without clearing it, and adds nothing when there are no points.
void SimpleSpline::render(ts::Contour& contour) const
{
    if (ctrl_pts.empty())
        return;
    contour.addNode(ts::Node::Move, ctrl_pts[0]);
    ts::Contour piece;
    for (size_t i = 0; i + 1 < ctrl_pts.size(); ++i) {
        // y is the chord turned by a quarter and of the same length, so the unit-chord piece is
        // scaled and rotated in one step.
        const Point o = ctrl_pts[i], x = ctrl_pts[i + 1] - o, y(-x.y, x.x);
        get_hyperbezier(i).render(64, piece);
        bool first = true;
        for (const ts::Node& node : piece.nodes) {
            if (first) {
                first = false;
                continue;
            }
            ts::Node mapped = node;
            mapped.point = o + x * node.point.x + y * node.point.y;
            contour.nodes.push_back(mapped);
        }
    }
}

} // namespace hs
