// One segment of a contour (line, quadratic or cubic) with the nodes that bound it and a padded
// box for quick rejection: the unit of the contour geometry.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Rect.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

class CurveEx {
public:
    CurveEx() = default;
    // A line when the font-data cubic is straight, else the cubic.
    explicit CurveEx(const ts::Curve& c);
    CurveEx(const QPointF& a, const QPointF& b);
    CurveEx(const QPointF& a, const QPointF& b, const QPointF& c);
    CurveEx(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d);

    bool isValid() const { return countPoints >= 2 && countPoints <= 4; }
    const QPointF& first() const { return points[0]; }
    const QPointF& last() const { return points[isValid() ? countPoints - 1 : 0]; }

    QPointF calc(double t) const;
    void getABCD(QPointF& a, QPointF& b, QPointF& c, QPointF& d) const;
    // The segment as a font-data cubic; quadratics are raised, lines get handles at the thirds.
    ts::Curve toCubic() const;
    QPointF direction(double t) const;
    double fastLength() const;
    double fastLength(double a, double b) const;
    double area() const;
    bool split(CurveEx& first, CurveEx& second) const;
    CurveEx copy(double t0, double t1) const;
    CurveEx reversed() const;
    void updateBRect();
    void updateBoundingBox(ts::Rect* rect, const QTransform& t) const;
    void applyTransform(const QTransform& t);
    void round(bool doIt);
    void roundCurve(bool doIt, const QTransform& t);
    void append2path(QPainterPath& path, bool reversed) const;
    void getPoints(QList<QPointF>& out) const;
    bool canBeLine() const { return countPoints == 2; }
    bool mayBeSelfIntersected() const;
    bool smooth(const CurveEx& prev) const;
    bool extremum(const CurveEx& prev) const;
    double getNearestExtremum(double t, bool withInflections) const;
    bool improve(double curvature = 1.0);
    void smoothCurvature(CurveEx& next, bool complete);
    bool containOnLine(const CurveEx& other) const;
    // Same kind and coincident, or one lying along the other, within 0.1.
    bool isCloseTo(const CurveEx& other) const;
    bool operator==(const CurveEx& other) const;
    bool operator!=(const CurveEx& other) const { return !(*this == other); }

    int countPoints = 0;
    QPointF points[4];
    int leftIdx = 0;
    int rightIdx = 0;
    int contourIx = -1;
    int paramT = -1;
    double rangeStart = 0;
    double rangeEnd = 1;
    QRectF brect{0, 0, 0, 0};

private:
    // The fields a freshly built part of this segment starts with.
    CurveEx fresh(int count, const QPointF* p) const;
};

double lengthCurve(const CurveEx& c, int precision);
QPointF divisionRecta(const QPointF& a, const QPointF& b, double t);
