/*
 * Evaluates line, quadratic and cubic segments and searches them for the parameter nearest a given
 * point, either at a perpendicular foot or where the curve has the point's y or x. Each search
 * passes a signed function to roots, which reports its zeros in ascending order, and nearestRoot
 * keeps the one at the least distance. A null or invalid segment copies no points, and the
 * searches return false below two points.
 */
#include "model/beziersolver.h"

#include <cmath>

namespace {

// Samples per segment before bisection: a cubic's distance function has at most five extrema,
// so this finds every sign change that is not closer together than 1/64.
constexpr int kSamples = 64;

double dot(const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); }

} // namespace

BezierSolver::BezierSolver(const CurveEx* segment)
{
    if (!segment || !segment->isValid())
        return;
    m_count = segment->countPoints;
    for (int i = 0; i < m_count; ++i)
        m_p[i] = segment->points[i];
}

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

QPointF BezierSolver::secondDerivative(double t) const
{
    switch (m_count) {
    case 3: return (m_p[2] - m_p[1] * 2 + m_p[0]) * 2;
    case 4: return (m_p[2] - m_p[1] * 2 + m_p[0]) * (6 * (1 - t)) + (m_p[3] - m_p[2] * 2 + m_p[1]) * (6 * t);
    default: return QPointF();
    }
}

// The derivative turned a quarter turn and not normalised, so its length is still the
// derivative's: (1, 0) becomes (0, -1).
QPointF BezierSolver::normal(double t) const
{
    const QPointF d = derivative(t);
    return QPointF(d.y(), -d.x());
}

template <class F, class Take> void BezierSolver::roots(F f, Take take, double epsilon) const
{
    double a = 0, fa = f(0.0);
    if (fa == 0)
        take(0.0);
    for (int i = 1; i <= kSamples; ++i) {
        const double b = double(i) / kSamples;
        const double fb = f(b);
        if (fb == 0) {
            // A zero exactly on a sample is taken here; the next interval then starts with fa == 0
            // and skips bisection, so the root is not reported twice.
            take(b);
        } else if (fa != 0 && (fa < 0) != (fb < 0)) {
            double lo = a, hi = b, flo = fa;
            // Bisection far below the caller's tolerance: the parameter is what callers compare.
            for (int k = 0; k < 60 && hi - lo > epsilon * 1e-9; ++k) {
                // With epsilon 0.001 the loop stops at a width of 1e-12, which takes 34 halvings
                // from the starting 1/64.
                const double mid = 0.5 * (lo + hi);
                const double fm = f(mid);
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

template <class F, class Dist>
bool BezierSolver::nearestRoot(F f, Dist dist, double epsilon, double& t, double& distance) const
{
    bool found = false;
    roots(f, [&](double s) {
        const double d = dist(s);
        // The strict comparison keeps the lowest parameter on a tie. Without a root, t and
        // distance stay as the caller left them.
        if (!found || d < distance) {
            found = true;
            t = s;
            distance = d;
        }
    }, epsilon);
    return found;
}

bool BezierSolver::findNormalExT(const QPointF& point, double& t, double& distance, double epsilon) const
{
    if (m_count < 2)
        return false;
    // The dot product is zero where the line to the point is perpendicular to the curve. End
    // points are not tried separately: for a line from (0, 0) to (10, 0) and the point (15, 0) it
    // stays negative, so the result is false.
    return nearestRoot([&](double s) { return dot(calc(s) - point, derivative(s)); },
                       [&](double s) {
                           const QPointF d = calc(s) - point;
                           return std::sqrt(dot(d, d));
                       },
                       epsilon, t, distance);
}

bool BezierSolver::findHorzExT(const QPointF& point, double& t, double& distance) const
{
    if (m_count < 2)
        return false;
    return nearestRoot([&](double s) { return calc(s).y() - point.y(); },
                       [&](double s) { return std::fabs(calc(s).x() - point.x()); }, 0.001, t, distance);
}

bool BezierSolver::findVertExT(const QPointF& point, double& t, double& distance) const
{
    if (m_count < 2)
        return false;
    return nearestRoot([&](double s) { return calc(s).x() - point.x(); },
                       [&](double s) { return std::fabs(calc(s).y() - point.y()); }, 0.001, t, distance);
}
