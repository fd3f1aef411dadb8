// Recursive fitting of chains of cubic segments to digitised points (chord-length parameters,
// least-squares handles along end tangents, Newton reparameterisation, split at the worst point),
// and the join of two consecutive curves into one.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Point.h"

#include <vector>

namespace ts {

// Errors are squared distances. A negative error takes the first least-squares segment.
void FitCurve(const Point* d, int n, double error, std::vector<Curve>& out);
// Tangent 1 points from d[first] into the run, tangent 2 from d[last] back into it; a zero tangent
// gives a collapsed handle. single: one segment whatever its error.
void FitCubic(const Point* d, int first, int last, Point tHat1, Point tHat2, double error, std::vector<Curve>& out,
              bool single);
std::vector<double> ChordLengthParameterize(const Point* d, int first, int last);
void GenerateBezier(Point* bez, const Point* d, int first, int last, const std::vector<double>& u, Point tHat1,
                    Point tHat2);
double ComputeMaxError(const Point* d, int first, int last, const Point* bez, const std::vector<double>& u,
                       int* splitPoint);
std::vector<double> Reparameterize(const Point* d, int first, int last, const std::vector<double>& u, const Point* bez);
// Whether one curve follows a then b within a squared error of 10; out keeps its value when the
// samples are beyond any fit (squared error 100 or more).
bool JoinCurves(const Curve& a, const Curve& b, Curve& out, bool keepFirst, bool keepLast);
Point V2Add(const Point& a, const Point& b);
// v scaled to the given length; a zero vector stays zero.
Point V2Scale(const Point& v, double length);

} // namespace ts
