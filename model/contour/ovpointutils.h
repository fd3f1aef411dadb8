// Small point helpers the node and contour code share: rounding, snapping, angles, fuzzy equality.
#pragma once

#include <QPointF>

#include <cmath>

// Half away from zero, the rounding of every coordinate the editor stores.
inline double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

void rPoint(QPointF& p);
QPointF _rp(const QPointF& p);
// Each coordinate within the tolerance of a whole number becomes that number.
void correctPoint(QPointF& p, double tolerance);
QPointF correctedPoint(const QPointF& p, double tolerance);
// The angle of the vector v in radians.
double angleAt(const QPointF& v);
// The direction of a - b in radians.
double angleAt(const QPointF& a, const QPointF& b);

// Whether the lines a->b and c->d are parallel (cross product of the directions below 1e-9).
bool isParallel(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d);

class QLineF;
// The crossing of the two infinite lines, accepted within Manhattan distance 10000 of all four end
// points; false without an output point.
bool _intersect_lines(const QLineF& a, const QLineF& b, QPointF* out);
// The real roots of c2*x^2 + c1*x + c0 = 0 and their count (one root when nearly linear).
int quadrat_solve(double c0, double c1, double c2, double& r1, double& r2);

// Fuzzy equality of coordinates: an exact 0 allows 1e-12, otherwise the relative 1e-12 of the
// smaller magnitude.
bool ovFuzzyEqual(double a, double b);
inline bool ovFuzzyEqual(const QPointF& a, const QPointF& b) { return ovFuzzyEqual(a.x(), b.x()) && ovFuzzyEqual(a.y(), b.y()); }
