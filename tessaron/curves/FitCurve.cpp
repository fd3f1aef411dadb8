// Schneider's recursive curve fitting with this library's constants, a single-segment mode and the
// join of two curves.
#include "tessaron/curves/FitCurve.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Cubics are fitted in rounds: ChordLengthParameterize gives each point a first parameter,
// GenerateBezier solves for the two handle lengths, ComputeMaxError finds the worst point, and
// Reparameterize improves the parameters before the next solve. FitCubic drives these steps and
// splits the run where they miss the error; JoinCurves drives them over samples of two curves
// without splitting. Points are indexed in the whole array d, but u starts at zero for d[first],
// hence the i - first. Both end tangents point into the run, so both handles are added to their
// end point.
double dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y;
}

double dist2(const Point& a, const Point& b)
{
    return dot(a - b, a - b);
}

Point unit(const Point& v)
{
    return v.direction();
}

Curve toCurve(const Point* bez)
{
    return Curve(bez[0], bez[1], bez[2], bez[3]);
}

// With no interior point to fit, each handle gets a third of the chord: ends 30 apart give handles
// of 10. V2Scale sets the length, so the tangents need not be unit vectors.
void twoPoint(const Point& a, const Point& b, const Point& t1, const Point& t2, Point* bez)
{
    const double l = (b - a).len() / 3;
    bez[0] = a;
    bez[3] = b;
    bez[1] = a + V2Scale(t1, l);
    bez[2] = b + V2Scale(t2, l);
}

} // namespace

Point V2Add(const Point& a, const Point& b)
{
    return a + b;
}

Point V2Scale(const Point& v, double length)
{
    const double l = v.len();
    if (l == 0)
        return v;
    return v * (length / l);
}

std::vector<double> ChordLengthParameterize(const Point* d, int first, int last)
{
    std::vector<double> u(size_t(last - first + 1), 0.0);
    for (int i = first + 1; i <= last; ++i)
        u[size_t(i - first)] = u[size_t(i - first - 1)] + (d[i] - d[i - 1]).len();
    const double total = u.back();
    // When all points coincide the total is 0 and every parameter stays 0 instead of becoming NaN.
    // Steps of 3 and 1 give 0, 0.75, 1.
    if (total > 0)
        for (double& v : u)
            v /= total;
    return u;
}

void GenerateBezier(Point* bez, const Point* d, int first, int last, const std::vector<double>& u, Point tHat1,
                    Point tHat2)
{
    const Point n1 = unit(tHat1), n2 = unit(tHat2);
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
    for (int i = first; i <= last; ++i) {
        const double t = u[size_t(i - first)], s = 1 - t;
        const Point a1 = n1 * (3 * t * s * s), a2 = n2 * (3 * t * t * s);
        // The residual is what remains of the point once both handles sit on their end points; the
        // two handle lengths have to explain it.
        const Point r = d[i] - d[first] * (s * s * s + 3 * t * s * s) - d[last] * (3 * t * t * s + t * t * t);
        c11 += dot(a1, a1);
        c12 += dot(a1, a2);
        c22 += dot(a2, a2);
        x1 += dot(a1, r);
        x2 += dot(a2, r);
    }
    const double det = c11 * c22 - c12 * c12;
    double al = 0, ar = 0;
    // Cramer's rule for the two lengths. A zero determinant leaves both at 0, which the test below
    // turns into the default length.
    if (det != 0) {
        al = (x1 * c22 - x2 * c12) / det;
        ar = (c11 * x2 - c12 * x1) / det;
    }
    const double len = (d[last] - d[first]).len();
    // Written as negated comparisons so that NaN fails too, along with negative and tiny lengths
    // that would fold the curve back.
    bool heuristic = !(al >= 1e-6) || !(ar >= 1e-6);
    // Three points hold one interior point, which is too little to pin down two lengths, so a
    // handle above 0.7 of the chord is also refused. Both handles are then replaced, even if one
    // was usable.
    if (last - first + 1 == 3)
        heuristic = heuristic || al > 0.7 * len || ar > 0.7 * len;
    if (heuristic)
        al = ar = len / 3;
    bez[0] = d[first];
    bez[3] = d[last];
    bez[1] = bez[0] + n1 * al;
    bez[2] = bez[3] + n2 * ar;
}

// Compares each interior point with the curve at that point's own parameter, not with the nearest
// place on the curve. On equal errors the later point wins; without interior points the middle
// index is reported.
double ComputeMaxError(const Point* d, int first, int last, const Point* bez, const std::vector<double>& u,
                       int* splitPoint)
{
    const Curve c = toCurve(bez);
    double worst = 0;
    *splitPoint = (last - first + 1) / 2 + first;
    for (int i = first + 1; i < last; ++i) {
        const double e = dist2(c.point(u[size_t(i - first)]), d[i]);
        if (e >= worst) {
            worst = e;
            *splitPoint = i;
        }
    }
    return worst;
}

std::vector<double> Reparameterize(const Point* d, int first, int last, const std::vector<double>& u, const Point* bez)
{
    const Curve c = toCurve(bez);
    std::vector<double> out(u);
    for (int i = first; i <= last; ++i) {
        const double t = u[size_t(i - first)];
        const Point diff = c.point(t) - d[i], v = c.d1(t);
        // One Newton step towards the parameter where the offset from point to curve is
        // perpendicular to the tangent. fp is the derivative of f; where it is 0 the old parameter
        // stays.
        const double f = dot(diff, v), fp = dot(v, v) + dot(diff, c.d2(t));
        if (fp != 0)
            out[size_t(i - first)] = t - f / fp;
    }
    return out;
}

void FitCubic(const Point* d, int first, int last, Point tHat1, Point tHat2, double error, std::vector<Curve>& out,
              bool single)
{
    Point bez[4];
    if (last - first < 1)
        return;
    if (last == first + 1) {
        twoPoint(d[first], d[last], tHat1, tHat2, bez);
        out.push_back(toCurve(bez));
        return;
    }
    std::vector<double> u = ChordLengthParameterize(d, first, last);
    GenerateBezier(bez, d, first, last, u, tHat1, tHat2);
    int split = 0;
    double e = ComputeMaxError(d, first, last, bez, u, &split);
    if (error < 0 || e < error) {
        out.push_back(toCurve(bez));
        return;
    }
    // The error is already a squared distance, and runs below its square, or below 1, are worth
    // refining. With an error of 4, a worst value of 10 gets up to four rounds, while 20 goes
    // straight to the split.
    if (single || e < std::max(1.0, error * error)) {
        const int rounds = single ? 12 : 4;
        for (int i = 0; i < rounds; ++i) {
            u = Reparameterize(d, first, last, u, bez);
            GenerateBezier(bez, d, first, last, u, tHat1, tHat2);
            e = ComputeMaxError(d, first, last, bez, u, &split);
            if (e < error) {
                out.push_back(toCurve(bez));
                return;
            }
        }
    }
    if (single) {
        out.push_back(toCurve(bez));
        return;
    }
    // The worst point is interior, so both halves are shorter and the recursion ends.
    split = std::max(first + 1, std::min(last - 1, split));
    // Half the step from the next point to the previous one, so it points back towards the start.
    // That makes it the end tangent of the first half; negated, it starts the second half, and the
    // two segments meet smoothly.
    const Point centre = unit(((d[split] - d[split + 1]) + (d[split - 1] - d[split])) * 0.5);
    FitCubic(d, first, split, tHat1, centre, error, out, false);
    FitCubic(d, split, last, -centre, tHat2, error, out, false);
}

// Takes the end tangents from the first and last pair of points and appends to out, which is not
// cleared.
void FitCurve(const Point* d, int n, double error, std::vector<Curve>& out)
{
    if (n < 2)
        return;
    FitCubic(d, 0, n - 1, unit(d[1] - d[0]), unit(d[n - 2] - d[n - 1]), error, out, false);
}

bool JoinCurves(const Curve& a, const Curve& b, Curve& out, bool keepFirst, bool keepLast)
{
    std::vector<Point> samples;
    for (const Curve* c : {&a, &b}) {
        // Flattening runs at ten times the size and the samples are scaled back by 0.1, so the
        // error limits below stay in the curves' own units.
        const Curve big(c->q0 * 10, c->q1 * 10, c->q2 * 10, c->q3 * 10);
        PointU buf[41];
        const unsigned k = big.render(buf, 40);
        samples.push_back(c->q0);
        for (unsigned i = 0; i < k && i < 40; ++i)
            samples.push_back(buf[i].point() * 0.1);
    }
    const int n = int(samples.size());
    const Point* d = samples.data();
    const Point t1 = keepFirst ? unit(a.q1 - a.q0) : unit(d[1] - d[0]);
    const Point t2 = keepLast ? unit(b.q2 - b.q3) : unit(d[n - 2] - d[n - 1]);
    Point bez[4];
    if (n == 2) {
        twoPoint(d[0], d[1], t1, t2, bez);
        out = toCurve(bez);
        return true;
    }
    std::vector<double> u = ChordLengthParameterize(d, 0, n - 1);
    GenerateBezier(bez, d, 0, n - 1, u, t1, t2);
    int split = 0;
    double e = ComputeMaxError(d, 0, n - 1, bez, u, &split);
    if (e < 10) {
        out = toCurve(bez);
        return true;
    }
    // From 100 up, or for NaN, refining is not tried and out stays untouched. An error of 50 gets
    // up to six rounds.
    if (!(e < 100))
        return false;
    for (int i = 0; i < 6 && !(e < 10); ++i) {
        u = Reparameterize(d, 0, n - 1, u, bez);
        GenerateBezier(bez, d, 0, n - 1, u, t1, t2);
        e = ComputeMaxError(d, 0, n - 1, bez, u, &split);
    }
    // Written even if the error is still 10 or more, so the caller has to go by the return value.
    out = toCurve(bez);
    return e < 10;
}

} // namespace ts
