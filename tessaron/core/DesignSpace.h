// Value records of a font's design space: masters, named instances, axes and named axis positions.
#pragma once

#include "tessaron/geometry/Point.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ts {

// One value per axis, in the order of the font's axes.
using DesignPosition = std::vector<double>;

// Every record copies deeply: members are values, so the compiler's copies never share storage.
struct Master {
    std::string name;
    int64_t number = 0;
    std::array<std::string, 5> texts;
    unsigned long penColor = 0; // 1-based ordinal of the master in its font's masters
    DesignPosition position;
    std::vector<double> normalizedPosition; // -1..1 once normalised; the raw position until then
    std::array<double, 2> reals{{-1.0, -1.0}};
    int64_t number2 = 0;

    Master(const std::string& name, unsigned long penColor, const DesignPosition& position);
    Master(const Master&) = default;
    Master& operator=(const Master& other);
    ~Master() = default;
};

struct Instance {
    DesignPosition position;
    std::string name;
    std::array<std::string, 2> texts;
    int64_t value = 0;
    int32_t number = 0;
    std::string text;
    std::map<std::string, std::string> customValues;

    Instance(const std::string& name, const DesignPosition& position);
    Instance(const Instance&) = default;
    Instance& operator=(const Instance&) = default;
    ~Instance() = default;
};

using ValuePair = std::pair<double, double>;

struct AxisInstance {
    std::array<uint64_t, 2> words{{0, 0}};
    std::string name;
    std::array<double, 4> values{{0, 0, 0, 0}};
    std::vector<ValuePair> pairs;

    AxisInstance() = default;
    void init(double value);
    void scale(double factor);
    // Axis instances order by their first value.
    bool operator<(const AxisInstance& other) const { return values[0] < other.values[0]; }
};

struct Axis {
    std::string name;
    std::string shortName;
    std::string type;
    std::vector<Point> map;
    std::vector<Point> blendMap;
    std::vector<ValuePair> pairs;
    double defaultValue = 0;
    double minimum = 0;
    double maximum = 1000.0;
    std::vector<AxisInstance> instances;
    int32_t number = 0;
    uint8_t flag = 0;

    Axis() = default;
    explicit Axis(const std::string& name);
    // Default and minimum are both `minimum`.
    Axis(const std::string& name, const std::string& shortName, const std::string& type, double minimum,
         double maximum);
    Axis(const Axis&) = default;
    Axis& operator=(const Axis& other);
    ~Axis() = default;
};

} // namespace ts
