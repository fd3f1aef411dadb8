// Least-squares cubic fitting over running moments, its reparameterised and error-measuring forms,
// and the incremental contour builder on top of them.
#include "tessaron/curves/Approx.h"

#include <cmath>

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Node.h"

namespace ts {

namespace {

// Accumulates weighted integrals of a path as points and cubics arrive, then solves a small linear
// system for the two handles of the cubic that fits it. Callers start at a point, feed the pieces
// in order and then resolve, because a piece begins where length and lastPoint were left.
// ApproxAccurate also stores its inputs, so it can project them onto the fit and feed them again
// with better parameters. ApproxLine adds the integrals needed for the error, and ApproxCurves
// reads that error after each point to decide when to append a segment.
double _dot(const Point& u, const Point& v) { return u.x * v.x + u.y * v.y; }
double _cross(const Point& u, const Point& v) { return u.x * v.y - u.y * v.x; }
double _sq(const Point& p) { return p.x * p.x + p.y * p.y; }

double _choose(int n, int k)
{
    double r = 1;
    // Multiplying before dividing keeps r a whole number after each step: for n = 5, k = 2 it goes
    // 4, then 4 * 5 / 2 = 10.
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

// ∫₀¹ of the product of two polynomials in Bernstein form of degrees n and m (coefficients a, b).
// The weights are all positive, so no digits are lost to cancellation.
template <typename T>
T _bernsteinProduct(const double* a, int n, const T* b, int m)
{
    T sum{};
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j)
            sum = sum + b[j] * (a[i] * _choose(n, i) * _choose(m, j) / _choose(n + m, i + j));
    // Each basis polynomial of degree n + m has the integral 1 / (n + m + 1). With n = m = 1 and a
    // = b = {0, 1}, which is u * u, the sum is 1 and the result 1/3.
    return sum / (n + m + 1);
}

// s^k on [a0, a1] in Bernstein form over u in [0, 1]: coefficients a0^(k−i)·a1^i.
void _powerCoefficients(double a0, double a1, int k, double* out)
{
    // When a0 is 0 only out[k] is non-zero, because pow(0, 0) is 1.
    for (int i = 0; i <= k; ++i)
        out[i] = std::pow(a0, k - i) * std::pow(a1, i);
}

} // namespace

// ----- Approx -----

void Approx::start(const Point& p)
{
    startPoint = p;
    lastPoint = p;
    length = 0;
    for (Point& m : moments)
        m = Point();
}

void Approx::go(const Point& p)
{
    // The new total is passed in while length and lastPoint still describe the start of the piece;
    // pGo moves both on at its end.
    pGo(length + (lastPoint - p).len(), p);
}

void Approx::go(const Curve& c)
{
    pGo(length + c.len(20), c);
}

void Approx::pGo(double s, const Point& p)
{
    const double a0 = length, a1 = s;
    const double d = a1 - a0;
    // A piece of no length adds nothing to the integrals, yet lastPoint still moves below. In the
    // refit rounds d may be negative, and the piece then counts with a negative sign.
    if (d != 0) {
        const Point& c = lastPoint;
        // The exact integral of s^k over the straight piece, split into the parts that weigh its
        // end (D) and its start (E); each carries the length of the piece.
        double f = a0 * d, g = (a0 + a1) * d;
        double dk = (2 * a1 + a0) * d, ek = (a1 + 2 * a0) * d;
        // Each turn raises the power of s by one without calling pow. From a0 = 0 to a1 = 2 the
        // first turn has dk = 8 and ek = 4, together 12, which is 6 times the integral of s.
        for (int k = 0; k < 5; ++k) {
            if (k > 0) {
                f = f * a0;
                g = g * a1 + f;
                dk = dk * a1 + g;
                ek = ek * a0 + g;
            }
            moments[k] += p * dk + c * ek;
        }
    }
    length = s;
    lastPoint = p;
}

void Approx::pGo(double s, const Curve& c)
{
    const double a0 = length, a1 = s;
    const double d = a1 - a0;
    if (d != 0) {
        const Point q[4] = {c.q0, c.q1, c.q2, c.q3};
        double sig[6];
        for (int k = 1; k <= 5; ++k) {
            _powerCoefficients(a0, a1, k, sig);
            // The product is integrated over u in [0, 1], so d scales it back to the length of the
            // piece. At k = 5 the coefficients fill all six places of sig.
            moments[k - 1] += _bernsteinProduct(sig, k, q, 3) * ((k + 1) * (k + 2) * d);
        }
    }
    length = s;
    lastPoint = c.q3;
}

Curve Approx::resolve(const Point& d1, const Point& d2)
{
    handle1 = Point();
    handle2 = Point();
    resolved = true;
    // With no length there is nothing to divide by, so both handles stay zero and the curve has
    // its control points on its ends.
    if (length != 0) {
        Point m[5];
        solveApprox(d1, d2, m);
    }
    return Curve(startPoint, startPoint + handle1, lastPoint + handle2, lastPoint);
}

void Approx::solveApprox(const Point& d1, const Point& d2, Point* m)
{
    // The scale starts at S and is multiplied before use, so m[0] is divided by S squared and m[4]
    // by S to the sixth.
    double scale = length;
    for (int k = 0; k < 5; ++k) {
        scale *= length;
        m[k] = moments[k] / scale;
    }
    const Point& p0 = startPoint;
    const Point& p3 = lastPoint;
    // The right sides of 15 h1 + 12 h2 = r1 and 12 h1 + 15 h2 = r2. Moving the whole path by p
    // adds (k + 3) * p to m[k]; the moment terms then gain 42p and the end points take 42p away,
    // so the handles do not depend on position.
    const Point r1 = m[1] * 210 - m[2] * 378 + m[3] * 252 - m[4] * 60 - p0 * 25 - p3 * 17;
    const Point r2 = m[2] * 126 - m[3] * 168 + m[4] * 60 - p0 * 17 - p3 * 25;
    const double l1 = _sq(d1), l2 = _sq(d2);
    const bool has1 = l1 > 0, has2 = l2 > 0;
    if (!has1 && !has2) {
        handle1 = (r1 * 5 - r2 * 4) / 27;
        handle2 = (r2 * 5 - r1 * 4) / 27;
    } else if (has1 && !has2) {
        // The first handle is d1 * w. Eliminating the free second handle from the two equations
        // leaves this one unknown, and 81 is 15 * 15 - 12 * 12.
        const double w = (15 * _dot(d1, r1) - 12 * _dot(d1, r2)) / (81 * l1);
        handle1 = d1 * w;
        handle2 = (r2 - handle1 * 12) / 15;
    } else if (!has1 && has2) {
        const double w = (15 * _dot(d2, r2) - 12 * _dot(d2, r1)) / (81 * l2);
        handle2 = d2 * w;
        handle1 = (r1 - handle2 * 12) / 15;
    } else {
        const double dd = _dot(d1, d2);
        // dd * dd cannot exceed l1 * l2, so det is at least 81 * l1 * l2 in exact arithmetic and
        // stays positive even for parallel directions.
        const double det = 225 * l1 * l2 - 144 * dd * dd;
        handle1 = d1 * ((15 * l2 * _dot(d1, r1) - 12 * dd * _dot(d2, r2)) / det);
        handle2 = d2 * ((15 * l1 * _dot(d2, r2) - 12 * dd * _dot(d1, r1)) / det);
    }
}

// ----- ApproxAccurate -----

void ApproxAccurate::start(const Point& p)
{
    Approx::start(p);
    items.clear();
    items.reserve(300);
}

void ApproxAccurate::go(const Point& p)
{
    Approx::go(p);
    AccurateItem item;
    item.c.q3 = p;
    // Approx::go has already moved length on, so this is the length at the end of the input, not
    // at its start.
    item.param = length;
    items.push_back(item);
}

void ApproxAccurate::go(const Curve& c)
{
    Approx::go(c);
    AccurateItem item;
    item.curve = true;
    item.c = c;
    item.param = length;
    items.push_back(item);
}

Curve ApproxAccurate::resolve(const Point& d1, const Point& d2, int n)
{
    Curve k = Approx::resolve(d1, d2);
    if (n <= 0 || !(length > 0) || items.empty())
        return k;

    // The rounds refeed the inputs at their fitted parameters; the stream as fed is put back at
    // the end, so that more inputs can follow and a later resolve sees true lengths again.
    const double fedLength = length;
    const Point fedLast = lastPoint;
    Point fedMoments[5];
    std::vector<double> fedParams;
    fedParams.reserve(items.size());
    for (int i = 0; i < 5; ++i)
        fedMoments[i] = moments[i];
    // Dividing by the fed length turns the stored lengths into first guesses in [0, 1] for
    // getParam.
    for (AccurateItem& item : items) {
        fedParams.push_back(item.param);
        item.param /= fedLength;
    }
    basePoint = startPoint;
    baseIndex = 0;

    for (int round = 0; round < n; ++round) {
        renderedCount = static_cast<int>(k.render(rendered, 40));
        if (renderedCount == 0)
            break;
        renderedSpan = rendered[renderedCount - 1].u;
        // Coefficients of t, t² and t³ of the current curve. They must be renewed in each round
        // before getParam, whose Newton step evaluates the curve from them.
        c1 = (k.q1 - k.q0) * 3;
        c2 = (k.q2 - k.q1 * 2 + k.q0) * 3;
        c3 = k.q3 - k.q2 * 3 + k.q1 * 3 - k.q0;

        lastPoint = startPoint;
        length = 0;
        for (Point& m : moments)
            m = Point();
        for (AccurateItem& item : items) {
            // Inputs go back in their fed order, since pGo takes the parameter of the one before
            // as the start of the piece.
            item.param = getParam(item.c.q3, item.param);
            if (item.curve)
                pGo(item.param, item.c);
            else
                pGo(item.param, item.c.q3);
        }
        handle1 = Point();
        handle2 = Point();
        if (length != 0) {
            Point m[5];
            solveApprox(d1, d2, m);
        }
        const Point p1 = startPoint + handle1, p2 = lastPoint + handle2;
        // Once no control point coordinate moves by more than 0.1 the rounds end, and the curve of
        // the round before is kept.
        if (std::fabs(p1.x - k.q1.x) <= 0.1 && std::fabs(p1.y - k.q1.y) <= 0.1 && std::fabs(p2.x - k.q2.x) <= 0.1 &&
            std::fabs(p2.y - k.q2.y) <= 0.1)
            break;
        k.q1 = p1;
        k.q2 = p2;
    }

    length = fedLength;
    lastPoint = fedLast;
    for (int i = 0; i < 5; ++i)
        moments[i] = fedMoments[i];
    for (size_t i = 0; i < items.size(); ++i)
        items[i].param = fedParams[i];
    handle1 = k.q1 - k.q0;
    handle2 = k.q2 - k.q3;
    return k;
}

double ApproxAccurate::getParam(const Point& p, double guess)
{
    // The search starts from the base point itself, so a point before the whole polyline still
    // gets an answer.
    double best = _sq(p - basePoint);
    double bestParam = baseIndex / renderedSpan;
    Point a = basePoint;
    double ua = baseIndex;
    for (int i = 0; i < renderedCount; ++i) {
        const Point b = rendered[i].point();
        const double ub = rendered[i].u;
        const Point w = p - a, e = b - a;
        const double we = _dot(w, e), ee = _sq(e);
        // When the foot of p lies at or before a, some point already weighed is at least as near,
        // so the piece is skipped. This also drops pieces of zero length, so ee is never 0 in the
        // divisions below.
        if (we > 0) {
            double dist, index;
            if (we >= ee) {
                dist = _sq(p - b);
                index = ub;
            } else {
                const double cr = _cross(w, e);
                // Squared distance to the line: for a = (0, 0), b = (10, 0) and p = (4, 3) the
                // cross product is -30 and ee is 100, giving 9, with the index 40/100 of the way
                // along.
                dist = cr * cr / ee;
                index = ua + (ub - ua) * we / ee;
            }
            if (dist <= best) {
                const double param = index / renderedSpan;
                // Equal distances occur where the curve meets itself; the guess then keeps the
                // input on the pass it belongs to.
                if (dist < best || std::fabs(param - guess) < std::fabs(bestParam - guess)) {
                    best = dist;
                    bestParam = param;
                }
            }
        }
        a = b;
        ua = ub;
    }
    return newton(p, bestParam);
}

double ApproxAccurate::newton(const Point& p, double t)
{
    offset = startPoint - p;
    const auto at = [&](double u) { return offset + c1 * u + c2 * (u * u) + c3 * (u * u * u); };
    const Point r = at(t);
    const Point d1 = c1 + c2 * (2 * t) + c3 * (3 * t * t);
    const Point d2 = c2 * 2 + c3 * (6 * t);
    // f and fd are half the first and second derivatives of the squared distance to p, so a zero
    // of f is where the curve runs square to the line to p.
    const double f = _dot(r, d1);
    const double fd = _sq(d1) + _dot(r, d2);
    if (!(std::fabs(fd) > 1e-5))
        return t;
    const double next = t - f / fd;
    // The step is taken only if it stays on the curve and brings the point no farther away;
    // otherwise the polyline's answer stands.
    if (next >= 0 && next <= 1 && _sq(at(next)) <= _sq(r))
        return next;
    return t;
}

// ----- ApproxLine -----

void ApproxLine::start(const Point& p)
{
    Approx::start(p);
    count = 0;
    integral1 = 0;
    integral2 = 0;
}

void ApproxLine::go(const Point& p)
{
    // The integrals need the old length and last point, so pGo, which replaces both, has to come
    // last.
    const double a0 = length, a1 = length + (lastPoint - p).len();
    const double d = a1 - a0;
    if (d != 0) {
        // |X − p0|² over the piece in Bernstein form, times s and s².
        const Point c = lastPoint - startPoint, e = p - startPoint;
        const double q[3] = {_sq(c), _dot(c, e), _sq(e)};
        double sig[3];
        _powerCoefficients(a0, a1, 1, sig);
        // From the start point (0, 0) to (2, 0) the integral of s * s² over [0, 2] is 4, so 20160
        // is added.
        integral1 += 5040 * d * _bernsteinProduct(sig, 1, q, 2);
        _powerCoefficients(a0, a1, 2, sig);
        integral2 += 5040 * d * _bernsteinProduct(sig, 2, q, 2);
    }
    ++count;
    pGo(a1, p);
}

Curve ApproxLine::resolve(const Point& d1, const Point& d2)
{
    handle1 = Point();
    handle2 = Point();
    resolved = false;
    error = 0;
    errorLength = length;
    const Curve flat(startPoint, startPoint, lastPoint, lastPoint);
    if (length == 0)
        return flat;
    Point m[5];
    solveApprox(d1, d2, m);
    const Curve b(startPoint, startPoint + handle1, lastPoint + handle2, lastPoint);

    // Everything about the start point: mk of X − p0 is mk − (k+2)·p0.
    Point mr[5];
    // m[k] holds the moment of power k + 1, hence k + 3 here.
    for (int k = 0; k < 5; ++k)
        mr[k] = m[k] - startPoint * (k + 3);
    const Point pr[4] = {Point(), b.q1 - startPoint, b.q2 - startPoint, b.q3 - startPoint};
    // 5040·∫ t(1−t)·b_j(t)·X dt for the cubic Bernstein basis b_j, from the moments.
    const Point lin[4] = {
        mr[0] * 840 - mr[1] * 1680 + mr[2] * 1512 - mr[3] * 672 + mr[4] * 120,
        mr[1] * 1260 - mr[2] * 2268 + mr[3] * 1512 - mr[4] * 360,
        mr[2] * 756 - mr[3] * 1008 + mr[4] * 360,
        mr[3] * 168 - mr[4] * 120,
    };
    static const double fact[10] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};
    double quad = 0;
    // The weighted integral of two basis polynomials is a ratio of factorials over 9!, and 5040 /
    // 9! is 1/72. The indices into fact stay within 1 to 7.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            quad += _dot(pr[i], pr[j]) * _choose(3, i) * _choose(3, j) * fact[i + j + 1] * fact[7 - i - j] / 72;
    double cross = 0;
    for (int j = 0; j < 4; ++j)
        cross += _dot(pr[j], lin[j]);
    const double s2 = length * length;
    // Expands |B - X|² into its three terms. Putting s = S * t into the stored integrals divides
    // the first by S² and the second by S³.
    error = quad - 2 * cross + integral1 / s2 - integral2 / (s2 * length);
    return b;
}

// ----- ApproxCurves -----

void ApproxCurves::start(const Point& p, Point* inDir, Point* outDir)
{
    if (inDir)
        din = *inDir;
    if (outDir)
        dout = *outDir;
    line.start(p);
    // A run that continues from the contour's last on-curve node reuses it, so the join does not
    // get two nodes.
    const bool onIt = !contour.nodes.empty() &&
                      (contour.nodes.back().kind == Node::Move || contour.nodes.back().kind == Node::On) &&
                      contour.nodes.back().point == p;
    if (!onIt)
        contour.nodes.push_back(Node(Node::On, p));
    for (Point& q : accepted)
        q = p;
    committed = 0;
}

void ApproxCurves::go(const Point& p, bool last)
{
    line.go(p);
    // A copy is resolved, so the handles, flags and error it writes stay out of line, which goes
    // on collecting.
    scratch = line;
    const Curve c = scratch.resolve(committed == 0 ? din : djoin, last ? dout : djoin);
    lastResolved[0] = c.q0;
    lastResolved[1] = c.q1;
    lastResolved[2] = c.q2;
    lastResolved[3] = c.q3;
    const double e = scratch.error, s = scratch.errorLength;
    // The allowance grows with length: at tolerance 10 it is 5 for s = 0 and 81 for s = 8. On
    // overflow, accepted still holds the fit from before p, and that is what gets committed.
    if (e > tolerance * (s + 1 / (s + 2))) {
        commit(p);
    } else {
        for (int i = 0; i < 4; ++i)
            accepted[i] = lastResolved[i];
    }
    // If p has just overflowed, the first commit left a straight piece up to p in accepted, and
    // this second one appends it.
    if (last)
        commit(p);
}

void ApproxCurves::commit(const Point& p)
{
    const Point end = accepted[3];
    contour.nodes.push_back(Node(Node::Curve, accepted[1]));
    contour.nodes.push_back(Node(Node::Curve, accepted[2]));
    contour.nodes.push_back(Node(Node::On, end));
    // The next segment starts where the committed one ended and must take in p at once, because p
    // is not part of the committed fit.
    line.start(end);
    line.go(p);
    ++committed;
    // Until a later fit is accepted, the stretch from end to p stands as a straight cubic.
    accepted[0] = end;
    accepted[1] = end;
    accepted[2] = p;
    accepted[3] = p;
}

} // namespace ts
