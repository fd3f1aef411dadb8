// Number and colour texts of the block formats and the variant form of gradients.
#pragma once

#include <QColor>
#include <QGradient>
#include <QString>
#include <QVariant>

// Number text with a point as separator and no group separators, whatever the locale.
QString _dbfmt(double value, int decimals);
QString _value(double value, const QString& format, int decimals);
// "transparent", an SVG colour keyword, "#aarrggbb" or "#rrggbb".
QString _color_name(const QColor& color);
// The nearest integer (halves away from zero) when value lies less than tolerance from it, else
// value unchanged.
double correctValue(double value, double tolerance);

QColor gradient2color(const QGradient* gradient, double position);
QVariant gradient2variant(const QGradient* gradient);
// A new gradient owned by the caller, or null when the variant holds no gradient map.
QGradient* variant2gradient(const QVariant& v);

class QTransform;
// The length of the image of the unit x vector.
double transformScale(const QTransform& t);
// A transformation without rotation or shear gets whole-number offsets when the flag asks.
void roundTransform(QTransform& t, bool round);
