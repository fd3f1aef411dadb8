// Hobby's velocity function applied to directions taken from neighbouring points, with an optional
// correction that keeps handles out of the negative half-plane.
#include "tessaron/curves/HobbySplines.h"

#include <cmath>
#include <limits>

namespace ts {

// Every point gets a direction, each gap between points becomes one cubic, and on request a
// correction loop lifts handles that dip below zero. hobbySplines chooses the directions and hands
// them to hobbySplinesDirections, which asks velocity_parameters for two ratios and multiplies
// them by a third of the chord. The correction edits curves and directions together, because a
// rebuild starts again from the directions.
void velocity_parameters(double theta, double phi, double& rho, double& sigma)
{
    const double a = 1.597, b = 0.07, c = 0.37;
    const double st = std::sin(theta), sp = std::sin(phi), ct = std::cos(theta), cp = std::cos(phi);
    const double alpha = a * (st - b * sp) * (sp - b * st) * (ct - cp);
    rho = (2 + alpha) / (1 + (1 - c) * ct + c * cp);
    sigma = (2 - alpha) / (1 + (1 - c) * cp + c * ct);
}

double arg(const Point& p)
{
    return std::atan2(p.y, p.x);
}

bool isnanpoint(const Point& p)
{
    // Both components have to be NaN, the mark hobbySplines uses for a direction not chosen yet.
    return std::isnan(p.x) && std::isnan(p.y);
}

void hobbySplinesDirections(const std::vector<Point>& points, std::vector<Curve>& curves, bool,
                            const std::vector<Point>& directions)
{
    if (directions.size() != points.size())
        return;
    curves.clear();
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point c = points[i + 1] - points[i];
        // Both angles are turns against the chord. They need no wrapping, since only their sines
        // and cosines are used. On a straight run both are 0, both ratios are 1 and each handle is
        // a third of the chord.
        const double theta = arg(directions[i]) - arg(c), phi = arg(c) - arg(directions[i + 1]);
        double rho = 0, sigma = 0;
        velocity_parameters(theta, phi, rho, sigma);
        const double len = c.len();
        curves.emplace_back(points[i], points[i] + directions[i] * (rho / 3 * len),
                            points[i + 1] - directions[i + 1] * (sigma / 3 * len), points[i + 1]);
    }
}

namespace {

bool given(const Point& d)
{
    return !(std::fabs(d.x) < 0.00001 && std::fabs(d.y) < 0.00001);
}

// Step 5 of the correction: returns whether anything changed.
bool correct(std::vector<Curve>& curves, std::vector<Point>& dirs)
{
    bool changed = false;
    for (size_t i = 0; i < curves.size(); ++i) {
        Curve& c = curves[i];
        // The handle is clamped to zero at once. A dip of 0.1 or more also turns the point's
        // direction, so that the neighbouring curve follows at the next rebuild; the directions at
        // the two ends of the run are left alone here.
        if (c.q1.y < 0) {
            const double y = c.q1.y;
            c.q1.y = 0;
            changed = true;
            if (i > 0 && y <= -0.1)
                dirs[i] = (c.q1 - c.q0).direction();
        }
        if (c.q2.y < 0) {
            const double y = c.q2.y;
            c.q2.y = 0;
            changed = true;
            if (i + 1 < curves.size() && y <= -0.1)
                dirs[i + 1] = (c.q3 - c.q2).direction();
        }
        const Point h = c.q1 - c.q0;
        // A handle running more than 20 sideways but rising by at most 0.5 is laid level: (30,
        // 0.4) becomes (30, 0).
        if (h.y > 0 && h.y <= 0.5 && std::fabs(h.x) > 20) {
            c.q1.y = c.q0.y;
            dirs[i] = Point(1, 0);
            changed = true;
        }
    }
    return changed;
}

} // namespace

void hobbySplines(const std::vector<Point>& points, std::vector<Curve>& curves, bool closed,
                  const Point& startDirection, const Point& endDirection, bool nonNegativeY)
{
    curves.clear();
    const size_t n = points.size();
    if (n < 2)
        return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Point> dirs(n, Point(nan, nan));
    if (given(startDirection))
        dirs[0] = startDirection.direction();
    if (given(endDirection))
        dirs[n - 1] = endDirection.direction();
    if (isnanpoint(dirs[0])) {
        // In a closed run the last point repeats the first, so the neighbour across the seam is
        // points[n - 2]. Both ends use the same difference and the seam stays smooth.
        Point d = closed && n > 2 ? points[1] - points[n - 2] : points[1] - points[0];
        // An open end is flattened to lessen dips: (30, 30) becomes (30, 10) before it is
        // normalised.
        if (!closed && nonNegativeY)
            d.y /= 3;
        dirs[0] = d.direction();
    }
    if (isnanpoint(dirs[n - 1])) {
        Point d = closed && n > 2 ? points[1] - points[n - 2] : points[n - 1] - points[n - 2];
        if (!closed && nonNegativeY)
            d.y /= 3;
        dirs[n - 1] = d.direction();
    }
    for (size_t i = 1; i + 1 < n; ++i)
        dirs[i] = (points[i + 1] - points[i - 1]).direction();
    hobbySplinesDirections(points, curves, closed, dirs);
    if (!nonNegativeY)
        return;
    // At most four corrections with three rebuilds between them. Returning straight after a
    // correction leaves the clamped handles of the last pass in the result.
    for (int build = 1;; ++build) {
        const bool changed = correct(curves, dirs);
        if (!changed || build == 4)
            return;
        hobbySplinesDirections(points, curves, closed, dirs);
    }
}

} // namespace ts
