// Value records of a font's design space: masters, named instances, axes and named axis values.
#pragma once

#include "tessaron/geometry/Point.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ts {

struct Axes;

// One value per axis, in the order of the font's axes: design values, normalised coordinates or
// blend coordinates, as the operation using it says.
struct DesignPosition : std::vector<double> {
    using std::vector<double>::vector;
    DesignPosition() = default;
    DesignPosition(const std::vector<double>& v) : std::vector<double>(v) {}

    // To tenths, to hundredths, and to hundredths again; halves away from zero.
    void round1();
    void round2();
    void round3();
    // The first n values agree within 0.02.
    bool equal(const DesignPosition& other, int n) const;
};

// The weights of at most 16 masters, with separate weights for x and y. Never allocates.
struct WeightVector {
    static constexpr int capacity = 16;
    int32_t count = 1;
    double weightsX[capacity] = {1};
    double weightsY[capacity] = {1};

    WeightVector() = default;
    explicit WeightVector(int n) : count(n) {}

    void init(int i);
    bool operator==(const WeightVector& other) const;
    void copyFrom(const WeightVector* other);
    // No x weight strictly between 0 and 1.
    bool isFixed() const;
    void normalize();
    Point blendPoint(const Point* points) const;
    // Values found `stride` bytes apart from `first`, so they may be fields of consecutive records.
    double blendByStepDouble(const void* first, size_t stride) const;
    double blendByStepDoubleY(const void* first, size_t stride) const;
};


// Every record copies deeply: members are values, so the compiler's copies never share storage.
struct Master {
    std::string name;
    bool hasStyleName = false;
    std::string weightWord;
    std::string widthWord;
    std::string slopeWord;
    std::string extraWords;
    std::string spacedName;
    uint64_t penColor = 0; // 1-based ordinal of the master in its font's masters
    DesignPosition position;
    std::vector<double> normalizedPosition; // the raw position until normalizePosition
    double weightClass = -1;
    double widthClass = -1;
    int32_t glyphCount = 0;

    Master(const std::string& name, uint64_t penColor, const DesignPosition& position);
    // Axes beyond the position's length stay unnormalised; values beyond the axes stay as they are.
    void normalizePosition(const Axes& axes);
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
};

using ValuePair = std::pair<double, double>;

// One axis coordinate of a value that combines several axes.
struct AxisValue {
    int32_t axisIndex = 0;
    double value = 0;
};

// A named value on an axis, as the style attributes table keeps it.
struct AxisInstance {
    uint32_t axisIndex = 0; // 0 also for a multi-axis value
    uint32_t flags = 0;     // 2: the name may be elided
    uint32_t nameId = 0;
    std::string name;
    double value = 0;
    double rangeMin = 0;    // equal to value when the value has no range
    double rangeMax = 0;
    double linkedValue = 0; // equal to value when none
    std::vector<AxisValue> axisValues;

    // Name and axis values stay.
    void init(double v);
    void scale(double factor);
    bool operator<(const AxisInstance& other) const { return value < other.value; }
};

// One design axis. Three coordinate spaces: design values (minValue..maxValue), normalised
// coordinates (-1 at the minimum, 0 at the default, +1 at the maximum, linear on each side) and
// blend coordinates (0..1, for the weight vectors of multiple-master fonts).
struct Axis {
    std::string name;
    std::string shortName;
    std::string type; // the axis tag when read from a font
    std::vector<Point> map;      // blend correction in thousandths, ordered by x
    std::vector<Point> blendMap; // design value to blend coordinate, ordered by x
    std::vector<ValuePair> avarMap; // normalised coordinate after avar to design value, ordered by key
    // User value (a weight class, or a width percentage) to normalised coordinate, as sources
    // give it: from masters, then instances, in order.
    std::vector<ValuePair> userMap;
    double defaultValue = 0;
    double minValue = 0;
    double maxValue = 1000.0;
    std::vector<AxisInstance> instances; // ordered by value by those who fill it
    uint32_t ordering = 0;
    bool hidden = false;

    Axis() { buildMap(); }
    explicit Axis(const std::string& name);
    // Default and minimum are both `low`.
    Axis(const std::string& name, const std::string& shortName, const std::string& type, double low, double high);

    // Clamps the default into the range; any avar map is replaced by the anchors.
    void setRange(double low, double high);
    // avarMap becomes the three anchors (-1, min), (0, default), (+1, max). Whoever changes the
    // range or the default directly calls it afterwards.
    void buildMap();
    // From normalised key to normalised value, as the avar table gives it.
    void setMap(std::map<double, double> map);
    double normalized(double v) const;
    double value(double n) const;
    double avarValue(double k) const;
    double low() const { return minValue; }
    double high() const { return maxValue; }
    double range() const { return maxValue - minValue; }
    // The maps stay in their old units.
    void scale(double factor);

    int getInstance(double v) const;
    // Empty when no instance stands for v or its name may be elided.
    std::string getInstanceName(double v) const;
    int findInstance(double v) const;

    // Between a width percentage and an OS/2 width class; the class keeps its fraction.
    static double mapWidth(double percent);
    static double unMapWidth(double widthClass);

    void checkShortName(Axes& axes);
    std::string getShortName(Axes& axes) const;
};

} // namespace ts
