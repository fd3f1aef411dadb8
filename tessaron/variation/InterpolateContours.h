// Interpolation of shapes whose contours do not pair up in list order.
#pragma once

namespace ts {

class Shape;

// Matches the contours of a and b by position, appends the point-by-point blend (tx in x, ty in y)
// of each matched pair to target, and rebuilds b's contour list in the matched order. Returns 1
// when every contour of a found a partner, else 0.
int blend_InterpolateContoursPoint(Shape& target, const Shape& a, Shape& b, double tx, double ty);

} // namespace ts
