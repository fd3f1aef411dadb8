// Smooth cubic curves through points with handle lengths from Hobby's velocity function; the
// directions come from the neighbouring points, not from a curvature system.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Point.h"

#include <vector>

namespace ts {

// ρ and σ of the velocity function for the turning angles at the start (theta) and end (phi).
void velocity_parameters(double theta, double phi, double& rho, double& sigma);
double arg(const Point& p);
bool isnanpoint(const Point& p);
// One curve per pair of consecutive points for the given direction at every point; the directions
// keep their lengths. Nothing happens when the counts differ.
void hobbySplinesDirections(const std::vector<Point>& points, std::vector<Curve>& curves, bool closed,
                            const std::vector<Point>& directions);
// A closed run repeats its first point at the end. Directions with both components below 1e-5
// count as not given. nonNegativeY keeps the handles at or above y = 0.
void hobbySplines(const std::vector<Point>& points, std::vector<Curve>& curves, bool closed,
                  const Point& startDirection, const Point& endDirection, bool nonNegativeY);

} // namespace ts
