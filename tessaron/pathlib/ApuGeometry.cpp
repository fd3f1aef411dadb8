// Curve geometry primitives of the path library.
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuPointMath.h"

#include <algorithm>
#include <cmath>

namespace {

using apumath::sub;
using apumath::dot;
using apumath::lerp;
using apumath::cubicBox;

// Every coincidence and distance test in this file scales from this one limit, so changing it
// shifts the predicates and the stopping sizes of the subdivisions together.
constexpr double lim = gAccuracyLimit;

// Positive when v points counterclockwise from u with y upward. ApuXPSign has the opposite sign,
// so the two must not be mixed in one test.
double cr(ApuPoint u, ApuPoint v) {
    return u.x * v.y - u.y * v.x;
}
int sgn(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}
// Uses the cheap distance estimate rather than the true length, so results may only be compared
// with others made the same way.
double qd(ApuPoint a, ApuPoint b) {
    return ApuQuickPt2PtDist(a.x, a.y, b.x, b.y);
}


// Evaluates through ApuBezDivide and so shares its parameter rule: on a cubic whose handles sit on
// their own ends, t is a linear fraction of the chord.
ApuPoint pointAt(const ApuPoint c[4], double t) {
    ApuPoint l[4], r[4];
    ApuBezDivide(c, l, r, t);
    return l[3];
}

// Polynomial of the squared speed used by ApuBestDivision.
double speed2(const double k[5], double t) {
    return (((k[0] * t + k[1]) * t + k[2]) * t + k[3]) * t + k[4];
}

bool triangleHas(ApuPoint a, ApuPoint b, ApuPoint c, ApuPoint p) {
    return ApuIsPointInTriangle(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y);
}

} // namespace

const uint8_t inside[14] = {1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1};

// Returns the number of real roots stored, from 0 to 2. With a negative discriminant it returns 0,
// but roots then holds the real and imaginary parts of the complex pair, so callers must go by the
// count. A double root is stored twice.
int ApuSolveQuadratic(double roots[2], double a, double b, double c) {
    roots[0] = roots[1] = 0;
    const double q = -b / 2;
    const double D = q * q - a * c;
    // A zero a makes D a square, so this branch cannot divide by a zero a.
    if (D < 0) {
        roots[0] = q / a;
        roots[1] = std::sqrt(-D) / a;
        return 0;
    }
    const double s = std::sqrt(D);
    // Adding s with the sign of q avoids cancellation between near-equal numbers; the other root
    // then follows from the product c / a. For x^2 - 3x + 2, q is 1.5 and s is 0.5, so Q is 2 and
    // the roots are 2 / 1 and 2 / 2.
    const double Q = q < 0 ? q - s : q + s;
    int n = 0;
    if (a != 0) {
        const double r = Q / a;
        if (std::fabs(r) < 5e99) roots[n++] = r;
    }
    // This also solves the linear case: with a zero, Q is -b and c / Q is -c / b. Q is zero when b
    // and c are both zero, and the division has to be skipped.
    if (Q != 0) {
        const double r = c / Q;
        if (std::fabs(r) < 5e99) roots[n++] = r;
    }
    return n;
}

// Returns the count of real roots, unsorted and with repeats. When fewer than three are real, the
// remaining slots can hold the parts of a complex pair or zeros, so they must not be read as
// roots.
int ApuSolveCubic(double roots[3], double a, double b, double c, double d) {
    const double big = std::fabs(a) * 1e100;
    // A leading coefficient this small next to any other would overflow or swamp the divisions
    // below, so the equation is solved as a quadratic.
    if (a == 0 || std::fabs(b) > big || std::fabs(c) > big || std::fabs(d) > big) {
        roots[0] = roots[1] = roots[2] = 0;
        return ApuSolveQuadratic(roots, b, c, d);
    }
    // Without a constant term zero is a root, and dividing it out leaves a quadratic. If that has
    // no real root the count is 1, although slots 1 and 2 are still filled.
    if (d == 0) {
        double q[2];
        const int n = ApuSolveQuadratic(q, a, b, c);
        roots[0] = 0;
        roots[1] = q[0];
        roots[2] = q[1];
        return 1 + n;
    }
    // Substituting x = y - m removes the square term and leaves y^3 + 3Py + 2Q = 0; that is why
    // each root below has m subtracted. The sign of delta tells how many roots are real.
    const double B = b / a, C = c / a, E = d / a;
    const double m = B / 3;
    const double P = (C - B * m) / 3;
    const double Q = m * m * m + (E - C * m) / 2;
    const double delta = P * P * P + Q * Q;
    const double h = 0.8660254037844386;
    // Three distinct real roots come from the angle form. For x^3 - 6x^2 + 11x - 6, m is -2, P is
    // -1/3 and Q is 0, so th is 30 degrees and the roots come out as 3, 1, 2, in that order.
    if (delta < 0) {
        const double s = std::sqrt(-P);
        double k = Q / (P * s);
        // Rounding can push |k| a hair past 1 for a nearly double root; the root then is real.
        k = std::max(-1.0, std::min(1.0, k));
        const double th = std::atan2(std::sqrt(1 - k * k), k) / 3;
        roots[0] = 2 * s * std::cos(th) - m;
        roots[1] = 2 * s * (-std::cos(th) / 2 - h * std::sin(th)) - m;
        roots[2] = 2 * s * (-std::cos(th) / 2 + h * std::sin(th)) - m;
        return 3;
    }
    // At exactly zero two roots coincide, and all three are the same when Q is zero as well.
    if (delta == 0) {
        const double u = ApuCubeRoot(-Q);
        roots[0] = 2 * u - m;
        roots[1] = roots[2] = -u - m;
        return 3;
    }
    const double w = std::sqrt(delta);
    const double u = ApuCubeRoot(w - Q);
    const double v = ApuCubeRoot(-Q - w);
    // One root is real. Slots 1 and 2 receive the real and imaginary parts of the other two, which
    // the returned count of 1 leaves out.
    roots[0] = u + v - m;
    roots[1] = -(u + v) / 2 - m;
    roots[2] = h * (u - v);
    return 1;
}

// Works on the magnitude and restores the sign last, because the logarithm needs a positive
// argument. Zero returns early, since its estimate would be zero and the correction divides by its
// square.
double ApuCubeRoot(double x) {
    if (x == 0 || x == 1 || x == -1) return x;
    const double xa = std::fabs(x);
    double g = std::fabs(xa - 1) <= 1e-6 ? 1 + (xa - 1) / 3 : std::exp(std::log(xa) / 3);
    // One Newton step sharpens the estimate. For 8 with an estimate of 2 it gives (4 + 8 / 4) / 3
    // = 2, so an exact estimate stays put.
    g = (2 * g + xa / (g * g)) / 3;
    return x < 0 ? -g : g;
}

// Coefficients run from the cube term down to the constant, the order that ApuDerivative and the
// solvers expect.
void ApuCoefficient(const ApuPoint c[4], double cx[4], double cy[4]) {
    cx[0] = -c[0].x + 3 * c[1].x - 3 * c[2].x + c[3].x;
    cx[1] = 3 * c[0].x - 6 * c[1].x + 3 * c[2].x;
    cx[2] = -3 * c[0].x + 3 * c[1].x;
    cx[3] = c[0].x;
    cy[0] = -c[0].y + 3 * c[1].y - 3 * c[2].y + c[3].y;
    cy[1] = 3 * c[0].y - 6 * c[1].y + 3 * c[2].y;
    cy[2] = -3 * c[0].y + 3 * c[1].y;
    cy[3] = c[0].y;
}

// Keeps the order from highest power to constant, so the result can go straight to
// ApuSolveQuadratic.
void ApuDerivative(const double c[4], double out[3]) {
    out[0] = 3 * c[0];
    out[1] = 2 * c[1];
    out[2] = c[2];
}

// Splits at t by repeated interpolation. Both halves get the same M, so they join without a gap.
void ApuBezDivide(const ApuPoint c[4], ApuPoint left[4], ApuPoint right[4], double t) {
    // Copying the input first lets an output array be the same storage as c.
    const ApuPoint P0 = c[0], P1 = c[1], P2 = c[2], P3 = c[3];
    // A line with its handles on its ends is split by linear fraction, and its halves keep that
    // form. The cubic polynomial of the same points moves differently: at t = 0.25 it has covered
    // 0.15625 of the chord, not 0.25. Parameters from the coefficients therefore do not fit this
    // split.
    if (ApuSamePoint(P0, P1) && ApuSamePoint(P2, P3)) {
        const ApuPoint M = lerp(P0, P3, t);
        left[0] = P0;
        left[1] = P0;
        left[2] = M;
        left[3] = M;
        right[0] = M;
        right[1] = M;
        right[2] = P3;
        right[3] = P3;
        return;
    }
    const ApuPoint l1 = lerp(P0, P1, t);
    const ApuPoint r2 = lerp(P2, P3, t);
    const ApuPoint H = lerp(P1, P2, t);
    const ApuPoint l2 = lerp(l1, H, t);
    const ApuPoint r1 = lerp(H, r2, t);
    const ApuPoint M = lerp(l2, r1, t);
    left[0] = P0;
    left[1] = l1;
    left[2] = l2;
    left[3] = M;
    right[0] = M;
    right[1] = r1;
    right[2] = r2;
    right[3] = P3;
}

// Searches by halving for a part of the curve that passes the point. On success piece is narrowed
// to that part, with t0 and t1 bracketing the position; on failure it is unchanged. The caller
// sets t0 and t1 for the whole curve and passes depth 0.
bool ApuPointOnCurve(ApuCurvePiece* piece, int16_t depth, double x, double y) {
    const ApuPoint X{x, y};
    // A point at either end of the whole curve counts as not on it. The test is limited to depth 0
    // because the ends of inner pieces are ordinary curve points.
    if (depth == 0 && (ApuAgree(X, piece->p[0], 3 * lim) || ApuAgree(X, piece->p[3], 3 * lim))) return false;
    double x0, y0, x1, y1;
    cubicBox(piece->p, x0, y0, x1, y1);
    if (x0 > x + lim / 4 || x - lim / 2 > x1) return false;
    if (y0 > y + lim / 4 || y - lim / 2 > y1) return false;
    // Reaching depth 21 means the point stayed within the padded box through 21 halvings, by which
    // time the parameter interval is about 5e-7 of the original.
    if (depth > 20) return true;
    const double m = (piece->t0 + piece->t1) / 2;
    ApuCurvePiece halves[2];
    ApuBezDivide(piece->p, halves[0].p, halves[1].p, 0.5);
    halves[0].t0 = piece->t0;
    halves[0].t1 = m;
    halves[1].t0 = m;
    halves[1].t1 = piece->t1;
    // The earlier half goes first, so when the curve passes the point twice the lower parameter is
    // reported.
    for (auto& h : halves) {
        if (ApuPointOnCurve(&h, static_cast<int16_t>(depth + 1), x, y)) {
            *piece = h;
            return true;
        }
    }
    return false;
}

// Picks the split parameter from the places strictly inside the curve where the derivative of the
// squared speed vanishes, taking the slowest of them. The ends are not considered.
double ApuBestDivision(const ApuPoint c[4]) {
    double cx[4], cy[4];
    ApuCoefficient(c, cx, cy);
    const ApuPoint A{3 * cx[0], 3 * cy[0]};
    const ApuPoint V{2 * cx[1], 2 * cy[1]};
    const ApuPoint K{cx[2], cy[2]};
    // With the curve's derivative written as A t^2 + V t + K, these are the coefficients of its
    // dot product with itself; the next call solves the derivative of that quartic.
    const double k[5] = {dot(A, A), 2 * dot(A, V), dot(V, V) + 2 * dot(A, K), 2 * dot(V, K), dot(K, K)};
    double roots[3];
    const int n = ApuSolveCubic(roots, 4 * k[0], 3 * k[1], 2 * k[2], k[3]);
    double kept[3];
    int m = 0;
    for (int i = 0; i < n && i < 3; ++i)
        if (roots[i] > 0 && roots[i] < 1) kept[m++] = roots[i];
    // Evenly spaced points on a line have constant speed, hence no usable root, and are split in
    // the middle.
    if (m == 0) return 0.5;
    if (m == 1) return kept[0];
    if (m == 2) return speed2(k, kept[1]) < speed2(k, kept[0]) ? kept[1] : kept[0];
    const double b = speed2(k, kept[2]) < speed2(k, kept[1]) ? kept[2] : kept[1];
    return speed2(k, b) < speed2(k, kept[0]) ? b : kept[0];
}

double ApuDistance(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// Tells the side of (c, d) relative to (a, b): 1 for clockwise and -1 for counterclockwise with y
// upward. For (1, 0) and (0, 1) the value is 0 - 1, so the result is -1.
int ApuXPSign(double a, double b, double c, double d) {
    const double v = b * c - a * d;
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Same sign as ApuXPSign but with a dead band. The band grows with the sum of the components and
// the product with their square, so short vectors read as parallel sooner. For (1, 0) and (1,
// 0.0004) the band is about 0.0005 and the result is 0.
int ApuApproxXPSign(double a, double b, double c, double d) {
    const double v = b * c - a * d;
    const double tau = (std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d)) / 4000;
    return v > tau ? 1 : (v < -tau ? -1 : 0);
}

// True when neither handle points backward from its end along the chord. A handle lying on its end
// passes with a zero product, and one reaching beyond the opposite end passes too.
bool ApuBCPSBetweenPoints(const ApuPoint c[4]) {
    if (dot(sub(c[1], c[0]), sub(c[3], c[0])) < 0) return false;
    if (dot(sub(c[2], c[3]), sub(c[0], c[3])) < 0) return false;
    return true;
}

// True when the segments P0P1 and P2P3 properly cross: each pair of points must lie strictly on
// opposite sides of the other pair's line. Touching, collinear or zero-length handles give false.
bool ApuBCPSCross(const ApuPoint c[4]) {
    const ApuPoint l1 = sub(c[2], c[3]);
    const int a0 = sgn(cr(l1, sub(c[0], c[3])));
    const int a1 = sgn(cr(l1, sub(c[1], c[3])));
    if (a0 == 0 || a1 == 0 || a0 == a1) return false;
    const ApuPoint l2 = sub(c[1], c[0]);
    const int b2 = sgn(cr(l2, sub(c[2], c[0])));
    const int b3 = sgn(cr(l2, sub(c[3], c[0])));
    if (b2 == 0 || b3 == 0 || b2 == b3) return false;
    return true;
}

bool ApuIsPointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                          double py) {
    const ApuPoint A{ax, ay}, B{bx, by}, C{cx, cy}, X{px, py};
    const int s1 = sgn(cr(sub(X, A), sub(C, A)));
    const int s2 = sgn(cr(sub(X, C), sub(B, C)));
    const int s3 = sgn(cr(sub(X, B), sub(A, B)));
    // Packs the three side signs into one table index. Taking the absolute value makes the
    // triangle's winding irrelevant, since a mirrored triangle negates all three signs. The
    // largest code is 9 + 3 + 1 = 13, the last entry of the table.
    const int code = std::abs(9 * s1 + 3 * s2 + s3);
    return inside[code] != 0;
}

// True when p3 lies in the triangle p0, p1, p2 and also close to its corner p1, as judged by four
// slimmer triangles sharing that corner. With p1 at the origin, p0 = (4, 0) and p2 = (0, 4), the
// point (1, 1) falls in the one cut at 0.5 and 0.75, while (1.8, 1.8) is in none.
bool InDanger(ApuPoint p0, ApuPoint p1, ApuPoint p2, ApuPoint p3) {
    if (!triangleHas(p0, p1, p2, p3)) return false;
    static const double fr[4][2] = {{0.25, 1}, {1, 0.25}, {0.5, 0.75}, {0.75, 0.5}};
    for (const auto& f : fr) {
        const ApuPoint a = lerp(p1, p0, f[0]);
        const ApuPoint b = lerp(p1, p2, f[1]);
        if (triangleHas(p1, a, b, p3)) return true;
    }
    return false;
}

bool ApuIsCurveKinky(const ApuPoint c[4]) {
    // A handle shorter than the limit has no dependable direction, so such curves are reported as
    // not kinky before any test on handles.
    if (std::fabs(c[0].x - c[1].x) + std::fabs(c[0].y - c[1].y) < lim) return false;
    if (std::fabs(c[3].x - c[2].x) + std::fabs(c[3].y - c[2].y) < lim) return false;
    if (ApuBCPSCross(c)) {
        const ApuPoint u = sub(c[1], c[3]), v = sub(c[2], c[3]), w = sub(c[0], c[3]);
        const double m = std::fabs(u.x * v.y - 0.5 * u.y * v.x);
        const double o = std::fabs(u.x * w.y - 0.5 * w.x * u.y);
        const double r = lim + std::sqrt(m);
        if (r * r >= o) return true;
    }
    // Failing the crossing test does not settle the answer. The corner test runs from both ends
    // because InDanger looks at one end point at a time.
    return InDanger(c[0], c[1], c[2], c[3]) || InDanger(c[3], c[2], c[1], c[0]);
}

// Measures against P0 on each axis separately. The comparison is strict, so a tolerance of zero
// never yields a null curve.
bool ApuIsCurveNull(const ApuPoint c[4], double tol) {
    for (int i = 1; i < 4; ++i)
        if (!(std::fabs(c[i].x - c[0].x) < tol && std::fabs(c[i].y - c[0].y) < tol)) return false;
    return true;
}

// Rewrites a line whose handles are both on the same end as P0, P0, P3, P3, the form ApuBezDivide
// splits linearly. Other curves are left alone.
void ApuFixForLine(ApuPoint c[4]) {
    if (ApuSamePoint(c[1], c[2]) && (ApuSamePoint(c[1], c[0]) || ApuSamePoint(c[1], c[3]))) {
        c[1] = c[0];
        c[2] = c[3];
    }
}

// Uses another line form than ApuFixForLine: both handles end up on P3, the form
// ApuReverseSinglePath recognises as a line.
void ApuMakeLineCanonical(ApuPoint c[4]) {
    if (ApuSamePoint(c[1], c[2])) {
        if (ApuSamePoint(c[2], c[3])) return;
        if (ApuSamePoint(c[1], c[0])) {
            c[1] = c[2] = c[3];
            return;
        }
    }
    if (ApuSamePoint(c[0], c[1]) && ApuSamePoint(c[2], c[3])) {
        c[1] = c[3];
        return;
    }
    if (ApuSamePoint(c[0], c[2]) && ApuSamePoint(c[1], c[3])) {
        c[2] = c[3];
        return;
    }
    // Coinciding ends give no chord to measure the handles against, so a loop stays as it is.
    if (ApuSamePoint(c[0], c[3])) return;
    const ApuPoint d = sub(c[3], c[0]);
    const double L = std::sqrt(dot(d, d));
    // The cross product is the distance from the chord's line times L, so comparing with L * lim
    // tests a distance of lim without dividing. Handles beyond the ends pass as well, as long as
    // they are on that line.
    if (std::fabs(cr(d, sub(c[1], c[0]))) <= L * lim && std::fabs(cr(d, sub(c[2], c[0]))) <= L * lim)
        c[1] = c[2] = c[3];
}

// Direction does not matter. Matching ends are required; then either the handles agree, or sample
// points of one curve must lie on the other, which catches one path described by different
// handles.
bool ApuCurvesEqual(const ApuPoint c[4], const ApuPoint e[4]) {
    const auto diff = [](ApuPoint a, ApuPoint b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y); };
    const bool fwd = ApuSamePoint(c[0], e[0]) && ApuSamePoint(c[3], e[3]);
    if (fwd && diff(c[1], e[1]) + diff(c[2], e[2]) < 10 * lim) return true;
    const bool bwd = ApuSamePoint(c[0], e[3]) && ApuSamePoint(c[3], e[0]);
    if (bwd && diff(c[1], e[2]) + diff(c[2], e[1]) < 10 * lim) return true;
    if (!fwd && !bwd) return false;
    const auto onOther = [](const ApuPoint a[4], const ApuPoint b[4]) {
        const ApuPoint m = pointAt(a, 0.5);
        ApuCurvePiece pc;
        std::copy(b, b + 4, pc.p);
        pc.t0 = 0;
        pc.t1 = 1;
        if (!ApuPointOnCurve(&pc, 0, m.x, m.y)) return false;
        const ApuPoint q = pointAt(a, 0.25);
        // The first hit narrowed pc to a tiny piece around the midpoint, so the whole curve has to
        // be restored before testing the quarter point.
        std::copy(b, b + 4, pc.p);
        pc.t0 = 0;
        pc.t1 = 1;
        return ApuPointOnCurve(&pc, 0, q.x, q.y);
    };
    return onOther(c, e) || onOther(e, c);
}

// Tests the unbounded line through A and B, not the segment between them. Coinciding A and B
// define no line and give false.
bool ApuIsPointOnLine(double ax, double ay, double bx, double by, double px, double py) {
    const ApuPoint A{ax, ay}, B{bx, by}, P{px, py};
    if (ApuSamePoint(A, B)) return false;
    const ApuPoint d = sub(B, A);
    return std::fabs(cr(d, sub(P, A))) <= std::sqrt(dot(d, d)) * lim;
}

void ApuRecordCubic(const ApuCurve* prev, const ApuCurve* rec, ApuPoint out[4]) {
    out[0] = prev->end;
    out[1] = rec->c1;
    out[2] = rec->c2;
    out[3] = rec->end;
}

// Counts, in half-crossings, how the curve crosses the horizontal ray going left from the point: 2
// for a full upward crossing, -2 for a downward one. Halves let two pieces that meet exactly at
// height y share a crossing.
void FindWind(const ApuPoint c[4], int16_t* counter, int depth, double x, double y) {
    double x0, y0, x1, y1;
    cubicBox(c, x0, y0, x1, y1);
    if (y < y0 || y > y1 || x0 > x) return;
    // A piece wholly left of the point: every chord of its subdivision would be counted, and their
    // half-crossings add up to those of the piece's own ends, so the subdivision can be skipped.
    if (x1 < x) {
        // For a piece rising from 0 to 10, y = 4 adds 2 and y = 10 adds 1. A next piece rising
        // from 10 adds the missing 1, while one falling back to 0 takes the 1 away, so a mere
        // touch counts nothing.
        const auto side = [y](double v) { return (y > v) - (y < v); };
        *counter = static_cast<int16_t>(*counter + side(c[0].y) - side(c[3].y));
        return;
    }
    if (depth <= 16 && (std::fabs(c[0].x - c[3].x) >= lim / 2 || std::fabs(c[0].y - c[3].y) >= lim / 2)) {
        ApuPoint l[4], r[4];
        ApuBezDivide(c, l, r, 0.5);
        FindWind(l, counter, depth + 1, x, y);
        FindWind(r, counter, depth + 1, x, y);
        return;
    }
    // At this size the chord stands in for the curve, and it counts if its middle is left of the
    // point. A level chord adds nothing.
    int n = 0;
    if (c[3].y > c[0].y)
        n = (y > c[0].y) + (y < c[3].y);
    else if (c[3].y < c[0].y)
        n = -((y > c[3].y) + (y < c[0].y));
    if (x > (c[0].x + c[3].x) / 2) *counter = static_cast<int16_t>(*counter + n);
}

// Each cubic runs from one record's end to the next, so the first record supplies just a start
// point. No closing segment is added; an open sub-path can leave an odd count, which the halving
// truncates.
int16_t ApuWinding(const ApuSimplePath* sub, double x, double y) {
    if (!sub || !sub->first || !sub->first->next) return 0;
    const ApuRect& b = sub->bbox;
    // This shortcut relies on a current box: if it is too small, points inside the sub-path get 0.
    if (b.xMin > x || b.yMin > y || x > b.xMax || y > b.yMax) return 0;
    int16_t counter = 0;
    for (const ApuCurve *p = sub->first, *r = p->next; r; p = r, r = r->next) {
        ApuPoint c[4];
        ApuRecordCubic(p, r, c);
        ApuFixForLine(c);
        FindWind(c, &counter, 0, x, y);
    }
    return static_cast<int16_t>(counter / 2);
}

// Windings add up with their signs, so inside a hole drawn against its outline 1 and -1 cancel to
// 0.
int16_t ApuWindingCPath(const ApuCPath* path, double x, double y) {
    int16_t w = 0;
    if (!path) return 0;
    for (const ApuSimplePath* s = path->paths; s; s = s->next)
        w = static_cast<int16_t>(w + ApuWinding(s, x, y));
    return w;
}

// Produces one probe point on each side of the curve at t, right and left being relative to the
// direction of travel with y upward. It may rewrite the handles in c, and returns false without
// setting the outputs when no usable direction exists.
bool ApuMidpoints(ApuPoint c[4], ApuPoint* left, ApuPoint* right, double t, double offset) {
    ApuFixForLine(c);
    ApuPoint l[4], r[4];
    ApuBezDivide(c, l, r, t);
    const ApuPoint S = r[0];
    ApuPoint d = sub(r[1], S);
    // A handle lying on the split point gives no tangent, so the next control point further along
    // supplies the direction.
    if (ApuSamePoint(r[1], S)) {
        d = sub(r[2], S);
        if (ApuSamePoint(r[2], S)) d = sub(r[3], S);
    }
    const double cc = std::max(offset, lim / 2);
    if (std::fabs(d.x) + std::fabs(d.y) < cc) return false;
    const double ux = cc * d.y / (std::fabs(d.y) + lim / 2);
    const double uy = cc * d.x / (std::fabs(d.x) + std::fabs(d.y));
    *right = ApuPoint{S.x + ux, S.y - uy};
    *left = ApuPoint{S.x - ux, S.y + uy};
    return true;
}

// Probes both sides of the outline at the given distance. A strip 1 wide tested with 2 has both
// probes outside, whereas in one 10 wide a probe lands inside and ends the test with false.
// Missing or empty sub-paths count as narrow.
bool ApuIsVeryNarrow(const ApuSimplePath* sub, double tolerance) {
    if (!sub || sub->curveCount < 2 || !sub->first || !sub->first->next) return true;
    const double d = std::fabs(tolerance);
    for (const ApuCurve *p = sub->first, *r = p->next; r; p = r, r = r->next) {
        ApuPoint c[4];
        ApuRecordCubic(p, r, c);
        if (ApuIsCurveNull(c, d)) continue;
        for (double t : {1.0 / 3, 2.0 / 3}) {
            // ApuMidpoints may change its input, so each probe works on a fresh copy.
            ApuPoint cc[4] = {c[0], c[1], c[2], c[3]};
            ApuPoint L, R;
            if (!ApuMidpoints(cc, &L, &R, t, d)) break;
            const bool zr = ApuWinding(sub, R.x, R.y) == 0;
            const bool zl = ApuWinding(sub, L.x, L.y) == 0;
            if (zr != zl) return false;
        }
    }
    return true;
}

// Returns 2 when the filled side is on the right at each deciding sample, 0 when it is on the
// left, and 1 when samples disagree or none decides. It samples sparsely first: a curveCount of 5
// gives a step of 2, hence the third and fifth records if none is skipped.
int ApuSimplePathClockwise(const ApuSimplePath* s) {
    if (!s || s->curveCount < 2 || !s->first) return 1;
    int64_t step = s->curveCount / 2;
    int score = 0, votes = 0;
    const ApuCurve* prev = nullptr;
    const ApuCurve* pos = s->first;
    const auto isNull = [](const ApuCurve* p, const ApuCurve* r) {
        return ApuSamePoint(r->end, p->end) && ApuSamePoint(r->c1, r->c2);
    };
    // Each round advances at least one record, and the walk restarts at most once, so it ends.
    for (;;) {
        if (!pos->next) break;
        for (int64_t i = 0; i < step && pos->next; ++i) {
            prev = pos;
            pos = pos->next;
        }
        // Zero-length records have no sides to compare, so the walk moves past them, though not
        // beyond the last record.
        while (pos->next && isNull(prev, pos)) {
            prev = pos;
            pos = pos->next;
        }
        ApuPoint c[4];
        ApuRecordCubic(prev, pos, c);
        ApuPoint L, R;
        if (!ApuMidpoints(c, &L, &R, 0.5, 0)) continue;
        const bool wr = ApuWinding(s, R.x, R.y) != 0;
        const bool wl = ApuWinding(s, L.x, L.y) != 0;
        if (wr && !wl) {
            ++score;
            ++votes;
        } else if (wl && !wr) {
            --score;
            ++votes;
        } else if (step > 1) {
            // A sample with the same state on both sides makes the sparse walk inconclusive; its
            // votes are dropped and all records are visited from the start. In that second walk
            // such samples are ignored.
            step = 1;
            score = votes = 0;
            prev = nullptr;
            pos = s->first;
        }
    }
    // The votes must be unanimous: two for and one against give a score of 1 with 3 votes, and so
    // the undecided result.
    if (votes == 0 || std::abs(score) != votes) return 1;
    return score < 0 ? 0 : 2;
}

// A record stores the handles of the segment arriving at it. After reversal that segment comes
// from the old successor, so each record takes its successor's handles in swapped order, read
// before the successor itself is changed.
void ApuReverseSinglePath(ApuSimplePath* s) {
    if (!s || !s->first) return;
    ApuCurve* prev = nullptr;
    ApuCurve* cur = s->first;
    while (cur) {
        ApuCurve* nxt = cur->next;
        if (nxt) {
            // A line with both handles on its end must keep that form, so they move to the
            // segment's new end.
            const bool line = ApuSamePoint(nxt->c1, nxt->end) && ApuSamePoint(nxt->c2, nxt->end);
            const ApuPoint c1 = line ? cur->end : nxt->c2;
            const ApuPoint c2 = line ? cur->end : nxt->c1;
            cur->c1 = c1;
            cur->c2 = c2;
        } else {
            // The old last record becomes the start record, with no segment arriving at it.
            cur->c1 = cur->c2 = cur->end;
        }
        cur->next = prev;
        prev = cur;
        cur = nxt;
    }
    std::swap(s->first, s->last);
}

// Adds the handles too, so the box encloses the curve but may be larger than it. The segment's
// start is not added, as it belongs to the previous record.
void ApuUpdateBbox(ApuRect* box, const ApuCurve* r) {
    ApuRectAddPoint(*box, r->c1);
    ApuRectAddPoint(*box, r->c2);
    ApuRectAddPoint(*box, r->end);
}

// Larger difference plus half the smaller: never below the true distance and at most about 12
// percent above. Differences of 3 and 4 give 5.5 instead of 5.
double ApuQuickPt2PtDist(double x1, double y1, double x2, double y2) {
    const double dx = std::fabs(x1 - x2), dy = std::fabs(y1 - y2);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Averages the chord and the control polygon, between which the true length lies, using the quick
// distance for each part.
double ApuQuickCurveLength(const ApuPoint c[4]) {
    return (qd(c[0], c[3]) + qd(c[0], c[1]) + qd(c[1], c[2]) + qd(c[2], c[3])) / 2;
}

// Finds a point on the curve roughly distance away from its end P3, walking backward. The
// bisection assumes that distance grows along the way; beyond its range the result settles near
// one of the limits. Straight curves with both handles on one end give P0 whatever the distance.
void ApuCalcOffsetPoint(const ApuPoint c[4], ApuPoint* out, double distance) {
    if (ApuSamePoint(c[1], c[2]) && (ApuSamePoint(c[1], c[0]) || ApuSamePoint(c[2], c[3]))) {
        *out = c[0];
        return;
    }
    double lo = 0.004, hi = 0.8;
    ApuPoint Q = c[3];
    for (int i = 0; i < 7; ++i) {
        const double h = (lo + hi) / 2;
        Q = pointAt(c, 1 - h);
        if (qd(Q, c[3]) > distance)
            hi = h;
        else
            lo = h;
    }
    *out = Q;
}

// Moves from (px, py) by distance along (dx, dy); without a usable direction the point is returned
// unmoved.
void ApuProjectPt(ApuPoint* out, double dx, double dy, double distance, double px, double py) {
    const double len = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    if (len <= lim) {
        *out = ApuPoint{px, py};
        return;
    }
    double ox, oy;
    // Dividing by the larger component avoids a zero divisor. For direction (3, 4) and distance
    // 10, oy is 8 and ox is 3 * 8 / 4 = 6.
    if (std::fabs(dx) > std::fabs(dy)) {
        ox = distance * dx / len;
        oy = dy * ox / dx;
    } else {
        oy = distance * dy / len;
        ox = dx * oy / dy;
    }
    *out = ApuPoint{px + ox, py + oy};
}

// Chooses the candidate met first when turning from the incoming curve around its end C, clockwise
// if flag is set and counterclockwise otherwise, with y upward. Candidates are expected to have
// their P3 at C, since offsets are measured from there. Returns the index, or -1 without
// candidates.
int ApuWalkCorner(int16_t count, const ApuPoint (*cand)[4], bool flag, const ApuPoint incoming[4]) {
    if (count == 1) return 0;
    const ApuPoint C = incoming[3];
    double L = ApuQuickCurveLength(incoming);
    for (int i = 0; i < count; ++i)
        L = std::min(L, ApuQuickCurveLength(cand[i]));
    double s = std::max(L / 10, 4 * lim);
    int best = -1, bestCode = 0;
    ApuPoint bestQ{0, 0};
    for (int r = 0; r < 8; ++r) {
        // Probing starts at about a fifth of the shortest length and doubles each round, so curves
        // that leave C together can be told apart further out.
        s *= 2;
        ApuPoint Pin;
        ApuCalcOffsetPoint(incoming, &Pin, s);
        const ApuPoint v = sub(Pin, C);
        bool ambiguous = false;
        if (count < 1) return best;
        for (int i = 0; i < count; ++i) {
            ApuPoint Q;
            ApuCalcOffsetPoint(cand[i], &Q, s);
            const ApuPoint u = sub(Q, C);
            const double d = dot(u, v);
            const int M = sgn(cr(u, v));
            // The candidate runs along the incoming curve at this distance, so its side is unknown
            // and another round is needed. In the last round flag settles it in the candidate's
            // favour.
            if (d > 0 && M == 0) {
                ambiguous = true;
                if (flag && r == 7) return i;
                continue;
            }
            // Ranks the turn from 2, clockwise by less than a right angle, down to -2, the same
            // counterclockwise. A candidate straight ahead gets 0.
            const int O = d > 0 ? 2 * M : M;
            bool take = best == -1 || (flag ? O > bestCode : O < bestCode);
            if (!take && O == bestCode) {
                // Equal ranks are settled by the side on which this candidate lies of the best so
                // far, which finds the one nearer to the start of the turn.
                const double P = u.x * (bestQ.y - C.y) - u.y * (bestQ.x - C.x);
                if (P == 0) ambiguous = true;
                take = flag ? P <= 0 : P > 0;
            }
            if (take) {
                best = i;
                bestCode = O;
                bestQ = Q;
            }
        }
        if (r == 7 || !ambiguous) return best;
    }
    return best;
}
