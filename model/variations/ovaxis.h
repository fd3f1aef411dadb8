#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QVariant>

class ovLocation;

// A named position on an axis: Light, Regular, Bold, with the design values it stands for.
struct ovAxisInstance {
    double value = 0;      // design space
    QString name;
    double nameValue = 0;  // the value that names it, in user space (the weight class 700)
    double minimum = 0;
    double maximum = 0;
    double linkedValue = 0;
    bool elided = false;   // left out of composed style names; written in parentheses

    bool operator==(const ovAxisInstance& o) const;
    bool operator!=(const ovAxisInstance& o) const { return !(*this == o); }

    // A text beginning with "(" names an elided instance.
    void setNameCheckElided(const QString& text);
    // Bold=700, (Regular)=400, "Semi Bold"=600; empty for an instance without a name.
    QString toString() const;
    // Reads the form toString writes, and "Light 300=250" (a name value after the name) or
    // "700=650" (the name made from the value on the axis). ok, when given, says whether it read.
    static ovAxisInstance fromString(const QString& text, const QString& axisName, bool* ok = nullptr);
};

// A design axis of a font. User space holds the numbers the font's users see (weight classes,
// width percentages); design space the coordinates of master and instance locations. The map
// goes from design value to user value.
class ovAxis {
public:
    QString name;
    QString tag;
    QString shortName;
    QMap<double, double> map;
    QList<QPointF> mapPoints; // the entries of map in key order: x design, y user
    double minimum = 0;
    double maximum = 1000;
    double defaultValue = 500;
    double designMinimum = 0;
    double designMaximum = 1000;
    double designDefault = 500;
    bool playRangeOn = false;
    double playStart = 0;
    double playEnd = 0;
    bool hidden = false;
    QMap<QString, QVariant> properties;
    QList<ovAxisInstance> instances;

    ovAxis() = default;
    // The short name follows from the name.
    explicit ovAxis(const QString& axisName);

    bool operator==(const ovAxis& o) const;
    bool operator!=(const ovAxis& o) const { return !(*this == o); }

    // Both return the value unchanged without the map or with fewer than two map points.
    double design2user(double v, bool useMap) const;
    double user2design(double v, bool useMap) const;
    // With rounding, keys go to the design step and values to the user step of the ranges.
    void setMap(const QMap<double, double>& newMap, bool rounding);
    double round_user_value(double v) const;
    double round_design_value(double v) const;
    double normalize(double v) const;
    void setPlayRange(double start, double end);
    // 0 when the user range is acceptable; 1 for an empty user range over a design range; 3 for
    // a weight or width range out of bounds. The message goes to text when one is given.
    int checkRangeError(QString* text = nullptr) const;

    void setName(const QString& text);
    void updateShortName();
    void updateTag();
    void updateInstances();
    QString instances2string() const;
    static QString instances2string(const QList<ovAxisInstance>& list);
    // Replaces the named instances by the items of the text (separated by ';' or ','); true when
    // the text held an item.
    bool string2instances(const QString& text);

    static QString styleName(const QString& axisName, double v, const QString& shortName);
    // The instance whose stretch of the axis holds the value (bounds equal to the value reach
    // half way to the neighbours), or -1.
    int instanceIndex(double v) const;
    // The names of the axes' instances at the location ("Bold Condensed"), "sn=value" for an axis
    // without one there, "Regular" when nothing is named.
    static QString locationName(const QList<ovAxis>& axes, const ovLocation& location);

    // Piecewise linear through the points, extrapolating at both ends.
    static double get_value(const QList<QPointF>& points, double x);
    // The inverse, clamped at the ends.
    static double get_source(const QList<QPointF>& points, double y);
    static int axisPrecision(double a, double b);
    static double normalize_value(double v, double min, double max, double def);
    static double prepare_value(double n, double min, double max, double def);
    static double scale_value(double v, double oldMin, double oldMax, double newMin, double newMax,
                              double oldDef, double newDef);
    static double fuzzy_value(const QMap<double, double>& map, double v);
    static void location2user(ovLocation& location, const QList<ovAxis>& axes);
    static void location2design(ovLocation& location, const QList<ovAxis>& axes);
    static bool _has_axis_name(const QList<ovAxis>& axes, int exclude, const QString& name);
    // The name when no axis but the one at skip bears it, else the name with the first free ".N".
    static QString _check_axis_name(const QList<ovAxis>& axes, int skip, const QString& name);

    // "wt", "wg" or "weight", in any case.
    static bool isWeight(const QString& s);
    // "wd" or "width", in any case; the four-letter tags are not among them.
    static bool isWidth(const QString& s);
};

// Rounds half away from zero to the step a range of that span calls for.
double _round_range(double v, double span);
