/*
 * Gives stateless coordinate helpers that round, snap, compare and intersect. The versions
 * returning a point copy their argument and pass it to the in-place version, so each rule lives in
 * one place.
 */
#include "model/contour/ovpointutils.h"

#include <QLineF>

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

// Adding pi for a negative dx gives a range from -pi/2 up to 3*pi/2, unlike atan2: a difference of
// (-1, -1) gives 5*pi/4, not -3*pi/4. Equal points give -pi/2.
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
    // The relative test would allow no difference at all next to 0, hence the fixed tolerance.
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool isParallel(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    return std::fabs((b.x() - a.x()) * (c.y() - d.y()) - (d.x() - c.x()) * (a.y() - b.y())) < 1e-9;
}

bool _intersect_lines(const QLineF& a, const QLineF& b, QPointF* out)
{
    if (!out)
        return false;
    QPointF p;
    if (a.intersect(b, &p) == QLineF::NoIntersection)
        return false;
    auto near = [&p](const QPointF& q) { return std::fabs(p.x() - q.x()) + std::fabs(p.y() - q.y()) <= 10000; };
    if (!near(a.p1()) || !near(a.p2()) || !near(b.p1()) || !near(b.p2()))
        return false;
    *out = p;
    return true;
}

int quadrat_solve(double c0, double c1, double c2, double& r1, double& r2)
{
    const double d = c1 * c1 - 4 * c2 * c0;
    if (d < 0)
        return 0;
    // A tiny c2 would make the division explode, so the linear formula takes over. For c0 = 2, c1
    // = -3, c2 = 1 the roots are r1 = 2 and r2 = 1. When 0 is returned, r1 and r2 are not written.
    if (std::fabs(2 * c2) > 1e-5) {
        r1 = (std::sqrt(d) - c1) / (2 * c2);
        r2 = (-c1 - std::sqrt(d)) / (2 * c2);
        return 2;
    }
    if (std::fabs(c1) <= 1e-12)
        return 0;
    r1 = r2 = -c0 / c1;
    return 1;
}
