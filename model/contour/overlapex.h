// How two segments run along each other: coincident, one along the other, partly overlapping or
// touching at an end, with the break points of their shared path.
#pragma once

#include "model/contour/curveex.h"

#include <QLineF>
#include <QList>
#include <QPointF>

class OverlapEx {
public:
    // Result codes of process().
    enum Code {
        None = 0,
        SharedEnd = 1,
        FirstEndOnSecond = 2,
        SecondEndOnFirst = 3,
        Coincident = 4,
        FirstAlongSecond = 5,
        SecondAlongFirst = 6,
        Partial = 7
    };

    explicit OverlapEx(double tolerance = 0.1) : tolerance(tolerance) {}

    int process(const CurveEx& a, const CurveEx& b) const;
    // Entry k of la and lb: the parameter of the k-th break point on a and on b, or -1 where it
    // does not lie on that segment; break points follow the combined path.
    int process(const CurveEx& a, const CurveEx& b, QList<double>& la, QList<double>& lb) const;
    // Also the break points themselves.
    int process(const CurveEx& a, const CurveEx& b, QList<QPointF>& points, QList<double>& la,
                QList<double>& lb) const;

    // The crossing of the probe with s nearest the probe's middle, when closer than the tolerance.
    bool _seg_point_on_curve(const CurveEx& s, const QLineF& probe, double& t) const;
    static bool _eq_0(double v);
    static bool _eq_1(double v);

    // A point counts as lying on a segment when it is closer than this.
    double tolerance;

private:
    // Whether the point of p at parameter t lies on s, with its parameter there.
    bool liesOn(const CurveEx& p, double t, const CurveEx& s, double& out) const;
};
