// Evaluation and point searches on one curve segment of 2, 3 or 4 points.
#pragma once

#include "model/contour/curveex.h"

#include <QList>
#include <QPointF>

class BezierSolver {
public:
    explicit BezierSolver(const CurveEx* segment);

    QPointF calc(double t) const;
    QPointF derivative(double t) const;
    QPointF secondDerivative(double t) const;
    // The derivative turned by -90 degrees, (dy, -dx), not normalised.
    QPointF normal(double t) const;
    // The parameters of the extremes in x and y, 0 and 1 included, ascending, and their points;
    // returns their count (at most 6).
    int calcExtremum(double* ts, QPointF* points) const;
    // The control points of the part between t0 and t1 (run backwards when t0 > t1) and their
    // count, the segment's own.
    void subSeg(double t0, double t1, QPointF (&out)[4], int& count) const;
    // The foot of the normal from the point on the segment nearest to the point; false when the
    // segment has none inside its span.
    bool findNormalExT(const QPointF& point, double& t, double& distance, double epsilon) const;
    // The crossing of the horizontal (vertical) line through the point nearest to it, with its
    // horizontal (vertical) distance.
    bool findHorzExT(const QPointF& point, double& t, double& distance) const;
    bool findVertExT(const QPointF& point, double& t, double& distance) const;

    // Appends the crossings of this segment with other (points, parameters on this segment, on
    // other) and returns their number; the flags clear the lists first. Segments of one kind with
    // the same points, in either order, have none.
    int intersections(const CurveEx& other, QList<QPointF>* points, QList<double>* own, QList<double>* others,
                      bool clearPoints, bool clearOwn, bool clearOthers) const;
    // Whether one segment lies along the other: every sample of it within tolerance of the other.
    static bool runAlong(const CurveEx& a, const CurveEx& b, double tolerance);
    // The least distance from p to the segment, and the parameter where it is reached.
    double distanceTo(const QPointF& p, double* t = nullptr) const;

private:
    // Roots in [0, 1] of f, found by sampling and bisection; each is offered to take.
    template <class F, class Take> void roots(F f, Take take, double epsilon) const;
    // The root of f nearest by dist, kept in t and distance; false when f has none.
    template <class F, class Dist> bool nearestRoot(F f, Dist dist, double epsilon, double& t, double& distance) const;

    QPointF m_p[4];
    int m_count = 0;
};
