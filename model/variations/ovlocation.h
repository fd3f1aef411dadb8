#pragma once

#include <QMap>
#include <QString>

#include <initializer_list>
#include <utility>

class ovAxis;

// The value of a location on one axis. The second value differs from the first only where a
// location was given two values on one axis.
struct LocationValue {
    double value = 0;
    double secondValue = 0;

    LocationValue() = default;
    explicit LocationValue(double v) : value(v), secondValue(v) {}
    LocationValue(double v, double w) : value(v), secondValue(w) {}
};

// A point in a font's design space: axis key (by convention the axis short name in lower case)
// to design coordinates, ordered by key.
class ovLocation : public QMap<QString, LocationValue> {
public:
    ovLocation() = default;
    // Each value on both halves.
    ovLocation(std::initializer_list<std::pair<QString, double>> values)
    {
        for (const auto& v : values)
            insert(v.first, LocationValue(v.second));
    }
    // Same keys and fuzzily equal values.
    bool operator==(const ovLocation& other) const;
    bool operator!=(const ovLocation& other) const { return !(*this == other); }

    // The first entry, in key order, keyed by the axis's short name or name (any case).
    bool hasAxis(const ovAxis& axis, LocationValue& out) const;
    bool hasAxis(const ovAxis& axis, double& out) const;
};
