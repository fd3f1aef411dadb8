// Construction and assignment of the design-space records.
#include "tessaron/core/DesignSpace.h"

namespace ts {

Master::Master(const std::string& n, unsigned long color, const DesignPosition& p)
    : name(n), penColor(color), position(p), normalizedPosition(p) {}

Master& Master::operator=(const Master& other) {
    name = other.name;
    number = other.number;
    texts = other.texts;
    penColor = other.penColor;
    if (this != &other) {
        position = other.position;
        normalizedPosition = other.normalizedPosition;
    }
    number2 = other.number2;
    reals = other.reals;
    return *this;
}

Instance::Instance(const std::string& n, const DesignPosition& p) : position(p), name(n) {}

void AxisInstance::init(double value) {
    words = {{0, 0}};
    values = {{value, value, value, value}};
}

void AxisInstance::scale(double factor) {
    for (double& v : values) v *= factor;
}

Axis::Axis(const std::string& n) : name(n) {}

Axis::Axis(const std::string& n, const std::string& s, const std::string& t, double lo, double hi)
    : name(n), shortName(s), type(t), defaultValue(lo), minimum(lo), maximum(hi) {}

Axis& Axis::operator=(const Axis& other) {
    name = other.name;
    shortName = other.shortName;
    type = other.type;
    if (this != &other) {
        map = other.map;
        blendMap = other.blendMap;
        pairs = other.pairs;
        instances = other.instances;
    }
    defaultValue = other.defaultValue;
    minimum = other.minimum;
    maximum = other.maximum;
    number = other.number;
    flag = other.flag;
    return *this;
}

} // namespace ts
