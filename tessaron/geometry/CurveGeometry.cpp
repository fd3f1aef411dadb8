// Queries and shaping of cubic curves: closest point, offset, flatness, inflections, extrema splitting,
// size checks, bending and Tunni handles.
#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Vector.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ts {

namespace {

// Answers geometric questions about cubics and straight vectors, and reshapes curves through their
// handles. Most curve methods start from the polynomial coefficients or from cross products of
// control legs, whose sign tells left from right. One inflection solver feeds the query, the test
// and the splitter, while the closest-point search works on the output of Curve::render. The
// splitting methods report parameter ranges in ascending order and pass the whole curve each time,
// so the callback has to cut the piece itself. Both bended methods use Vector::relative to locate
// a point against a baseline.
double cross(const Point& u, const Point& v)
{
    return u.x * v.y - u.y * v.x;
}

double dot(const Point& u, const Point& v)
{
    return u.x * v.x + u.y * v.y;
}

double sq(const Point& p)
{
    return p.x * p.x + p.y * p.y;
}

// With these, the curve is q0 + 3at + 3bt² + dt³ and a third of its derivative is a + 2bt + dt².
void coefficients(const Curve& c, Point& a, Point& b, Point& d)
{
    a = c.q1 - c.q0;
    b = c.q2 - c.q1 * 2 + c.q0;
    d = c.q3 - c.q2 * 3 + c.q1 * 3 - c.q0;
}

// Lines a·x + b·y + c = 0 through two points, intersected by Cramer's rule.
bool lineIntersect(const Point& p0, const Point& p1, const Point& r0, const Point& r1, Point& out)
{
    const double a1 = p0.y - p1.y, b1 = p1.x - p0.x, c1 = p0.x * p1.y - p1.x * p0.y;
    const double a2 = r0.y - r1.y, b2 = r1.x - r0.x, c2 = r0.x * r1.y - r1.x * r0.y;
    const double d = a1 * b2 - a2 * b1;
    // Parallel lines have no single crossing; the negated form also rejects a NaN determinant. out
    // is left untouched.
    if (!(std::fabs(d) >= 1e-9))
        return false;
    out = Point((b1 * c2 - b2 * c1) / d, (c1 * a2 - c2 * a1) / d);
    return true;
}

// Shifts p by d to the left of v, or to the right for negative d. A v no longer than 1e-4 gives no
// usable direction, so p comes back unchanged.
Point moved(const Point& v, double d, const Point& p)
{
    const double l = std::sqrt(sq(v));
    return l > 1e-4 ? p + Point(-v.y, v.x) * (d / l) : p;
}

// Roots of the inflection polynomial with the rules of getInflection; `qualifying` only for splitting.
int inflections(const Curve& cv, double* out)
{
    Point a, b, c;
    coefficients(cv, a, b, c);
    // Inflections are the roots of At² + Bt + C, the cross product of the first and second
    // derivatives without its constant factor.
    const double A = cross(b, c), B = cross(a, c), C = cross(a, b);
    const double disc = B * B - 4 * A * C;
    // The discriminant tells the shape: above 0.5 there are real inflections, from there down to
    // -0.5 the curve is treated as having a cusp, and below that it has a loop.
    if (disc > -0.5) {
        const int k = quadraticSeg(out, A, B, C);
        if (k <= 0)
            return 0;
        if (disc > 0.5) {
            if (k == 2) {
                if (out[1] < out[0])
                    std::swap(out[0], out[1]);
                return 2;
            }
            // A lone inflection counts only strictly between 0.01 and 0.99.
            return std::fabs(out[0] - 0.5) < 0.49 ? 1 : 0;
        }
        if (std::fabs(A) <= 0.5 || cv.q1 == cv.q0 || cv.q3 == cv.q2)
            return 0;
        return 1;
    }
    // The roots here are the two parameters at which a loop crosses itself. Both must lie on the
    // segment, and the result is then 1, with only out[0] meant for the caller.
    const int k = quadraticSeg(out, A * A, A * B, B * B - 3 * A * C);
    return k == 2 ? 1 : 0;
}

} // namespace

Point Curve::direction(double t) const
{
    // A squared handle length under 0.1 is too short to give a reliable tangent, so the next
    // control point sets the direction.
    if (t < 0.001 && sq(q1 - q0) < 0.1)
        return (q2 - q0).direction();
    if (1 - t < 0.001 && sq(q3 - q2) < 0.1)
        return (q3 - q1).direction();
    Point a, b, c;
    coefficients(*this, a, b, c);
    return (a + b * (2 * t) + c * (t * t)).direction();
}

// True when the corners of the control quadrilateral q0 q1 q2 q3 all turn the same way. Zero fits
// either sign, so a straight curve passes. offset uses this as its final check.
bool Curve::is_concave() const
{
    const double v[4] = {cross(q1 - q0, q3 - q0), cross(q2 - q1, q0 - q1), cross(q3 - q2, q1 - q2),
                         cross(q0 - q3, q2 - q3)};
    return std::all_of(v, v + 4, [](double x) { return x >= 0; }) ||
           std::all_of(v, v + 4, [](double x) { return x <= 0; });
}

bool Curve::isConvex(double* sum) const
{
    const double v[4] = {cross(q0 - q3, q1 - q0), cross(q1 - q0, q2 - q1), cross(q2 - q1, q3 - q2),
                         cross(q3 - q2, q0 - q3)};
    if (sum)
        *sum = v[0] + v[1] + v[2] + v[3];
    // A zero turn is accepted only together with negative ones, so all four being zero also gives
    // true. The sum is written whatever the result.
    return std::all_of(v, v + 4, [](double x) { return x > 0; }) ||
           std::all_of(v, v + 4, [](double x) { return x <= 0; });
}

bool Curve::almostALine() const
{
    // (main, side) coordinates along the chord's dominant axis, oriented forwards.
    const bool mainX = std::fabs(q3.x - q0.x) > std::fabs(q3.y - q0.y);
    // Swapping the axes mirrors the curve, which does no harm because the wedge tested below is
    // symmetric about the chord.
    auto conv = [mainX](const Point& p) { return mainX ? Point(p.x, p.y) : Point(p.y, p.x); };
    Point p0 = conv(q0), p1 = conv(q1), p2 = conv(q2), p3 = conv(q3);
    if (p3.x < p0.x) {
        p0 = -p0;
        p1 = -p1;
        p2 = -p2;
        p3 = -p3;
    }
    if (!(p0.x <= p1.x && p1.x <= p2.x && p2.x <= p3.x))
        return false;
    const Point d = p3 - p0;
    // Each wedge opens from one end to an eighth of the chord on either side of the other. For a
    // chord from (0, 0) to (80, 0), a first handle at x = 40 may be up to 5 units off it.
    const Point n(d.y / 8, -d.x / 8);
    return cross(p3 + n - p0, p1 - p0) >= 0 && cross(p3 - n - p0, p1 - p0) <= 0 &&
           cross(p0 + n - p3, p2 - p3) <= 0 && cross(p0 - n - p3, p2 - p3) >= 0;
}

double Curve::maximumDeviation() const
{
    const Point c = q3 - q0;
    // Both values are handle distances from the chord times the chord's length, which the last
    // line divides out. r is the smaller over the larger. Two handles 40 above a chord give r = 1,
    // a factor of about 0.75 and a deviation of about 30.
    const double h1 = c.y * (q1.x - q0.x) - c.x * (q1.y - q0.y);
    const double h2 = c.y * (q2.x - q0.x) - c.x * (q2.y - q0.y);
    const double m = std::fabs(h1) >= std::fabs(h2) ? h1 : h2;
    const double r = (std::fabs(h1) >= std::fabs(h2) ? h2 : h1) / m;
    return ((3.180556 + r) * 0.072 * r + 0.449) * std::fabs(m) / std::sqrt(sq(c));
}

double Curve::time(const Point& p, int steps, double* distance) const
{
    // One slot for q0 and 40 for the most that render can write.
    PointU poly[41];
    poly[0] = PointU(q0, 0);
    const unsigned n = render(poly + 1, unsigned(std::max(steps, 0)));
    if (n == 0)
        return -1;
    const double last = poly[n].u;
    bool found = false;
    double best = 0, bestTime = 0;
    for (unsigned i = 1; i <= n; ++i) {
        const Point prev = poly[i - 1].point(), cur = poly[i].point();
        const Point e = prev - cur, w = p - cur;
        const double ew = dot(e, w), ee = sq(e);
        double d2, off;
        // At or past the segment's end the distance is to that vertex, and between the ends it is
        // perpendicular. A point before the segment's start is left to the earlier segments; ahead
        // of q0 there are none, so the search can end with -1.
        if (ew <= 0) {
            d2 = sq(w);
            off = 0;
        } else if (ew < ee) {
            const double cr = cross(e, w);
            d2 = cr * cr / ee;
            // render merges steps, so neighbouring u values can differ by more than one. Halfway
            // between u = 2 and u = 6 is 4, and with a last u of 8 the result is 0.5.
            off = (poly[i].u - poly[i - 1].u) * ew / ee;
        } else {
            continue;
        }
        if (!found || d2 < best) {
            found = true;
            best = d2;
            bestTime = (poly[i].u - off) / last;
        }
    }
    if (!found)
        return -1;
    if (distance)
        *distance = std::sqrt(best);
    return bestTime;
}

bool Curve::offset(Curve& out, double d0, double d1) const
{
    if (std::fabs(d0) <= 1e-12 && std::fabs(d1) <= 1e-12) {
        out = *this;
        return true;
    }
    // Only an equal distance at both ends is handled; beyond this test d1 is not used. Nearly
    // straight curves are refused as well.
    if (std::fabs(d0 - d1) > 1e-5 || almostALine())
        return false;
    Point g1 = q1 - q0, g2 = q3 - q2;
    // A retracted handle has no direction, so the leg to the next control point replaces it.
    if (std::fabs(g1.x) < 1e-5 && std::fabs(g1.y) < 1e-5)
        g1 = q2 - q0;
    if (std::fabs(g2.x) < 1e-5 && std::fabs(g2.y) < 1e-5)
        g2 = q3 - q1;
    // Nearly parallel tangents would make the equations below unstable. The limit grows with the
    // size of the handles.
    if ((std::fabs(g1.x) + std::fabs(g1.y) + std::fabs(g2.x) + std::fabs(g2.y)) / 1000 >= std::fabs(cross(g1, g2)))
        return false;
    const Point s0 = moved(g1, d0, q0), s3 = moved(g2, d0, q3);
    Point a, b, c;
    coefficients(*this, a, b, c);
    // M is the curve's point at t = 0.5 and D its derivative there. The new curve keeps both end
    // tangents and is made to pass through M shifted by d0.
    const Point M = q0 + a * 1.5 + b * 0.75 + c * 0.125;
    const Point D = a * 3 + b * 3 + c * 0.75;
    const Point Ms = moved(D, d0, M);
    // k1·g1 - k2·g2 = r, solved by Cramer's rule.
    const Point r = (Ms - (s0 + s3) / 2) * (8.0 / 3.0);
    const double det = cross(g1, Point(-g2.x, -g2.y));
    if (det == 0)
        return false;
    const double k1 = cross(r, Point(-g2.x, -g2.y)) / det;
    const double k2 = cross(g1, r) / det;
    // A negative factor would turn a handle backwards. The next test refuses a fit that lengthens
    // one handle by over 5% while shortening the other by over 5%.
    if (k1 < 0 || k2 < 0)
        return false;
    if ((k1 > 1.05 && k2 < 0.95) || (k1 < 0.95 && k2 > 1.05))
        return false;
    out = Curve(s0, s0 + g1 * k1, s3 - g2 * k2, s3);
    // out has already been overwritten when this last test returns false.
    return out.is_concave();
}

// out needs room for two values even when the result is 1.
int Curve::getInflection(double* out) const
{
    return inflections(*this, out);
}

void Curve::getInflection(Callback callback, void* user) const
{
    double r[2] = {0, 0};
    const int k = inflections(*this, r);
    if (k == 2) {
        double start = 0;
        // Cuts that would leave a piece of 0.05 or less are dropped. Roots 0.02 and 0.5 give 0 to
        // 0.5 and 0.5 to 1, while 0.3 and 0.97 give 0 to 0.3 and 0.3 to 1.
        if (r[0] > 0.05) {
            callback(0, r[0], *this, user);
            start = r[0];
        }
        if (r[1] - start > 0.05) {
            const double e = r[1] > 0.95 ? 1 : r[1];
            callback(start, e, *this, user);
            start = e;
        }
        if (start < 1)
            callback(start, 1, *this, user);
        return;
    }
    if (k == 1 && r[0] > 0.05 && r[0] < 0.95) {
        callback(0, r[0], *this, user);
        callback(r[0], 1, *this, user);
        return;
    }
    callback(0, 1, *this, user);
}

bool Curve::hasInflection() const
{
    double r[2] = {0, 0};
    const int k = inflections(*this, r);
    for (int i = 0; i < k; ++i)
        if (r[i] > 0 && r[i] < 1)
            return true;
    return false;
}

bool Curve::hasExtrema(bool x, bool y) const
{
    double r[2];
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !x) || (axis == 1 && !y))
            continue;
        const int n = getExtrema(axis == 0, r);
        // Extrema within 0.01 of either end do not count, so a curve already split at its extrema
        // gives false.
        for (int i = 0; i < n; ++i)
            if (r[i] > 0.01 && r[i] < 0.99)
                return true;
    }
    return false;
}

void Curve::getExtrema(Callback callback, bool x, bool y, bool merge, void* user) const
{
    std::vector<double> roots;
    double r[2];
    // The argument's call fills r before insert reads from it.
    if (x)
        roots.insert(roots.end(), r, r + getExtrema(true, r));
    if (y)
        roots.insert(roots.end(), r, r + getExtrema(false, r));
    std::sort(roots.begin(), roots.end());
    // Extrema within about 0.3 units of an end point are dropped, since they would cut off
    // slivers.
    while (!roots.empty() && sq(point(roots.back()) - q3) < 0.1)
        roots.pop_back();
    while (!roots.empty() && sq(point(roots.front()) - q0) < 0.1)
        roots.erase(roots.begin());
    // The added 1 makes the last piece run to the end of the curve, even when there are no
    // extrema.
    roots.push_back(1);
    double start = 0;
    Point startPoint = q0;
    for (size_t i = 0; i < roots.size(); ++i) {
        double t = roots[i];
        if (t < 1) {
            const Point p = point(t);
            if (p == startPoint)
                continue;
            if (merge) {
                // When merging, a cut less than about 28 units (the root of 800) from the previous
                // one is skipped. The loop below then moves a cut on to later ones equally near,
                // possibly as far as t = 1.
                if (sq(p - startPoint) < 800)
                    continue;
                while (i + 1 < roots.size() && sq(point(t) - point(roots[i + 1])) < 800)
                    t = roots[++i];
            }
        }
        callback(start, t, *this, user);
        start = t;
        startPoint = point(t);
        if (t >= 1)
            break;
    }
}

bool Curve::check(double maxDeviation, double maxLength, double offset0, double offset1) const
{
    // A zero maxDeviation switches this test off, and a maxLength that is not positive accepts the
    // curve without any length test.
    if (maxDeviation != 0 && maxDeviation < maximumDeviation())
        return false;
    if (!(maxLength > 0))
        return true;
    if (maxLength < quickLen())
        return false;
    if (offset0 == 0 && offset1 == 0)
        return true;
    const Point t0 = direction(0), t1 = direction(1);
    for (double w : {offset0, offset1}) {
        if (w == 0)
            continue;
        const Point a = q0 + Point(t0.y, -t0.x) * w, b = q1 + Point(t1.y, -t1.x) * w;
        if (std::sqrt(sq(a - b)) > maxLength)
            return false;
    }
    return true;
}

Point Curve::bended(const Point& p, const Vector& v) const
{
    if (std::fabs(v.q1.x - v.q0.x) + std::fabs(v.q1.y - v.q0.y) <= 1e-5 || std::fabs(quickLen()) <= 1e-5)
        return p;
    double o = 0;
    // m is the unclamped fraction along v and o the distance to its right. With v from (0, 0) to
    // (100, 0), p = (50, -10) gives m = 0.5 and o = 10, and lands 10 units right of the curve's
    // point at 0.5.
    const double m = v.relative(p, o);
    const Point P = point(m), T = direction(m);
    return P + Point(T.y, -T.x) * o;
}

// Averages how far each handle reaches towards T, the crossing of the two handle lines. If T is
// 100 units from both ends and both handles are 55 long, the result is 0.55. Parallel handle lines
// give 0, and an end lying on T counts as 0.6.
double Curve::tunni() const
{
    Point T;
    if (!lineIntersect(q0, q1, q3, q2, T))
        return 0;
    const double d1 = std::sqrt(sq(q0 - T)), d2 = std::sqrt(sq(q3 - T));
    const double r1 = d1 == 0 ? 0.6 : std::sqrt(sq(q0 - q1)) / d1;
    const double r2 = d2 == 0 ? 0.6 : std::sqrt(sq(q3 - q2)) / d2;
    return (r1 + r2) / 2;
}

bool Curve::setTunni(double value, bool direct)
{
    Point T;
    if (!lineIntersect(q0, q1, q3, q2, T))
        return false;
    // The direct way puts both handles at the same fraction of the way to T.
    if (direct) {
        q1 = q0 + (T - q0) * value;
        q2 = q3 + (T - q3) * value;
        return true;
    }
    const double d1 = std::sqrt(sq(q0 - T)), d2 = std::sqrt(sq(q3 - T));
    const double r1 = d1 == 0 ? 0.6 : std::sqrt(sq(q0 - q1)) / d1;
    const double r2 = d2 == 0 ? 0.6 : std::sqrt(sq(q3 - q2)) / d2;
    // Shifting both ratios by the same amount keeps their difference. Ratios 0.5 and 0.7 with
    // value 0.65 become 0.55 and 0.75, and each handle keeps its direction.
    const double delta = value - (r1 + r2) / 2;
    q1 = q0 + (q1 - q0).direction() * ((r1 + delta) * d1);
    q2 = q3 + (q2 - q3).direction() * ((r2 + delta) * d2);
    return true;
}

bool Vector::parallel(const Vector& other) const
{
    return std::fabs(cross(q1 - q0, other.q1 - other.q0)) < 1e-9;
}

// Compares the lines through the two vectors, not their ends. Line coefficients that are
// proportional make all three determinants vanish.
bool Vector::equivalent(const Vector& other) const
{
    const double a1 = q0.y - q1.y, b1 = q1.x - q0.x, c1 = q0.x * q1.y - q1.x * q0.y;
    const double a2 = other.q0.y - other.q1.y, b2 = other.q1.x - other.q0.x,
                 c2 = other.q0.x * other.q1.y - other.q1.x * other.q0.y;
    return std::fabs(a1 * b2 - a2 * b1) < 1e-9 && std::fabs(a1 * c2 - a2 * c1) < 1e-9 &&
           std::fabs(b1 * c2 - b2 * c1) < 1e-9;
}

bool Vector::intersect(const Vector& other, Point& out, double* t) const
{
    if (std::max(q0.x, q1.x) < std::min(other.q0.x, other.q1.x) ||
        std::max(other.q0.x, other.q1.x) < std::min(q0.x, q1.x) ||
        std::max(q0.y, q1.y) < std::min(other.q0.y, other.q1.y) ||
        std::max(other.q0.y, other.q1.y) < std::min(q0.y, q1.y))
        return false;
    const Point e = q1 - q0, f = other.q1 - other.q0, g = other.q0 - q0;
    const double d = cross(e, f);
    // Parallel vectors report no crossing, even when they overlap on one line.
    if (d == 0)
        return false;
    // s is the position along this vector and r along the other; touching at an end counts.
    const double s = cross(g, f) / d, r = cross(g, e) / d;
    if (!(s >= 0 && s <= 1 && r >= 0 && r <= 1))
        return false;
    out = q0 + e * s;
    if (t)
        *t = s;
    return true;
}

bool Vector::intersectY(double y, double& x) const
{
    // Heights equal to an end return that end's x exactly, without rounding. A horizontal vector
    // at height y therefore gives q0.x.
    if (y == q0.y) {
        x = q0.x;
        return true;
    }
    if (y == q1.y) {
        x = q1.x;
        return true;
    }
    if (q0.y == q1.y || y < std::min(q0.y, q1.y) || y > std::max(q0.y, q1.y))
        return false;
    // Interpolating from the lower end upwards makes the result independent of the vector's
    // direction.
    const Point& lo = q0.y < q1.y ? q0 : q1;
    const Point& hi = q0.y < q1.y ? q1 : q0;
    x = lo.x + (hi.x - lo.x) * (y - lo.y) / (hi.y - lo.y);
    return true;
}

double Vector::time(const Point& p) const
{
    if (q0 == q1)
        return 0;
    const Point e = q1 - q0;
    // Clamped, so it is the parameter of the nearest point on the segment, unlike the unclamped
    // fraction from relative.
    return std::min(1.0, std::max(0.0, dot(p - q0, e) / sq(e)));
}

double Vector::relative(const Point& p, double& offset) const
{
    offset = 0;
    if (std::fabs(q1.x - q0.x) + std::fabs(q1.y - q0.y) <= 1e-5)
        return 0;
    const Point e = q1 - q0;
    const double l = std::sqrt(sq(e));
    const Point u = e / l;
    // Positive to the right of the vector, matching the right-hand normal used in Curve::bended.
    offset = -cross(u, p - q0);
    return dot(p - q0, u) / l;
}

Point Vector::bended(const Point& p, const Vector& v) const
{
    if (std::fabs(v.q1.x - v.q0.x) + std::fabs(v.q1.y - v.q0.y) <= 1e-5 ||
        std::fabs(q1.x - q0.x) + std::fabs(q1.y - q0.y) <= 1e-5)
        return p;
    double ignored = 0;
    const double m = v.relative(p, ignored);
    const Point u = (v.q1 - v.q0).direction();
    // This offset is positive to the left, so it goes with the left normal below. The position
    // along the vector scales with its length while the sideways distance is kept.
    const double o = cross(u, p - v.q0);
    const Point T = (q1 - q0).direction();
    return q0 + (q1 - q0) * m + Point(-T.y, T.x) * o;
}

} // namespace ts
