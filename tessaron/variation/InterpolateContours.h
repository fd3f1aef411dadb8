// Blending outlines that are not compatible, and making them compatible (prepolation): corresponding
// contours are cut into the same number of pieces along the cheapest match of their samples.
#pragma once

#include "tessaron/geometry/Curve.h"

#include <vector>

namespace ts {

class Contour;
class Shape;

// Prepolation results; over several groups the largest counts.
enum PrepolationResult { PrepolationFailed = 0, PrepolationUnchanged = 1, PrepolationFixed = 2, PrepolationRebuilt = 3 };

Curve blend_InterpolateCurve(const Curve& a, const Curve& b, double fx, double fy);
// On success `result` holds the blend in the common piece structure and `b` becomes `a` cut into
// that structure. False, touching nothing, when a contour has no nodes or no length.
bool blend_InterpolateSimpleContours(Contour& result, const Contour& a, Contour& b, double fx, double fy);
// Pairs the closed contours of a and b and blends each pair into `result` (none for a negative
// fx); b receives the first shape's contours cut like the blend. The contours of `result` and b
// are replaced even when the pairing fails.
bool blend_InterpolateContoursPoint(Shape& result, const Shape& a, Shape& b, double fx, double fy);
// One contour per master, the first the reference. Permission below 1 refuses structure fixing,
// below 2 rebuilding along a path.
int blend_PrepolateManyContours(const std::vector<Contour*>& contours, int permission);
int blend_PrepolateManyShapes(std::vector<Shape>& shapes, int permission);

} // namespace ts
