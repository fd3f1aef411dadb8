// Settings of variable-width strokes beside a shape's Qt pen, and the gradient record of a brush
// kept apart from the Qt brush.
#pragma once

#include "tessaron/geometry/CapParams.h"

#include <QBrush>
#include <QColor>
#include <QGradient>
#include <QPair>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QVariant>
#include <QVector>

QString cap_name(int code);
int cap_code(const QString& name);
QString join_name(int code);
int join_code(const QString& name);
int cap_variant(const QVariant& value);
int join_variant(const QVariant& value);

struct PenParameters {
    double thickness = 0;
    double proportion = 0.5;
    double factor = 1;
    double contrast = 1;
    double rotation = 0;
    int join = 2;
    double miterLimit = 3;
    bool removeOverlap = true;
    ts::CapParams cap0;
    ts::CapParams cap1;

    // The map form; false (out untouched) when every field holds its default.
    bool toVariant(QVariant& out) const;
    // Resets, then reads the map form; the pen (may be null) gives width, join and caps first.
    bool fromVariant(const QVariant& value, const QPen* pen);
    void setProportion(double p);
    static int joinFromQt(Qt::PenJoinStyle style);
    void fromPen(const QPen& pen);
    bool operator==(const PenParameters& o) const;
    bool operator!=(const PenParameters& o) const { return !(*this == o); }
};

class ovShape;

struct GradientData {
    QPointF point1;
    QPointF point2;
    double radius1 = 0;
    double radius2 = 0;
    QTransform transform;
    int type = QGradient::NoGradient;
    QVector<QPair<double, QColor>> stops;
    int spread = 0;

    GradientData() = default;
    explicit GradientData(const QBrush& brush) { loadBrush(brush); }
    void loadBrush(const QBrush& brush);
    QBrush getBrushByType(int type) const;
    QBrush getBrush() const { return getBrushByType(type); }
    QBrush getBrushByBrush(const QBrush& brush) const;
    bool operator==(const GradientData& o) const;
    // Geometry for a gradient of the new type: fitted to the shape's box when there is none yet,
    // else converted from the present one.
    void initByShape(const ovShape& shape, int newType);
};

// Doubles equal when the smaller magnitude is at least 1e12 times their difference.
bool fuzzyEqualRel(double a, double b);
