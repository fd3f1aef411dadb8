// Small values of the kerning tools: a class of glyphs sharing metrics, and a named kerning pair.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace ts {

struct MetricsClass {
    std::set<unsigned> glyphs; // glyph-name identifiers, ascending
    std::string name;
    bool left = false;
    bool right = false;
    bool width = false;

    // The shortest member name, the lowest identifier among equals.
    std::string keyGlyphName() const;
};

struct Pair {
    std::string first;
    std::string second;
    double value = 0;
    std::vector<double> values;

    Pair(const std::string& a, const std::string& b, double v) : first(a), second(b), value(v) {}
    Pair(const std::string& a, const std::string& b, double v, const std::vector<double>& vs)
        : first(a), second(b), value(v), values(vs) {}
    Pair(const Pair& other) = default;
    Pair& operator=(const Pair& other) = default;
    ~Pair() = default;
};

} // namespace ts
