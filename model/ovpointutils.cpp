/*
 * Rounds and snaps points to whole units, measures angles in radians and compares doubles with a
 * relative tolerance.
 */
#include "model/ovpointutils.h"

#include <algorithm>
#include <cmath>

void rPoint(QPointF& p)
{
    p.setX(roundHalfAway(p.x()));
    p.setY(roundHalfAway(p.y()));
}

QPointF _rp(const QPointF& p)
{
    QPointF q = p;
    rPoint(q);
    return q;
}

// Each axis snaps on its own: with tolerance 0.01, (10.004, 5.3) becomes (10, 5.3).
void correctPoint(QPointF& p, double tolerance)
{
    const double rx = roundHalfAway(p.x());
    const double ry = roundHalfAway(p.y());
    if (std::fabs(rx - p.x()) < tolerance)
        p.setX(rx);
    if (std::fabs(ry - p.y()) < tolerance)
        p.setY(ry);
}

QPointF correctedPoint(const QPointF& p, double tolerance)
{
    QPointF q = p;
    correctPoint(q, tolerance);
    return q;
}

double angleAt(const QPointF& v) { return std::atan2(v.y(), v.x()); }

// The direction from b to a, between -pi/2 and 3pi/2 and not in atan2's range: an offset of (-1,
// -1) gives 5pi/4. Equal points give -pi/2.
double angleAt(const QPointF& a, const QPointF& b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    if (dx == 0)
        return dy > 0 ? M_PI / 2 : -M_PI / 2;
    const double r = std::atan(dy / dx);
    return dx < 0 ? r + M_PI : r;
}

bool ovFuzzyEqual(double a, double b)
{
    // A relative test against 0 would accept only 0 itself, so an absolute limit applies.
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}
