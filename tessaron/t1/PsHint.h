// Stems of a glyph as the PostScript outline conversion collects them, and its replacement groups.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ts {

struct PsHint {
    double position = 0;
    double width = 0;
    std::string name;

    PsHint() = default;
    PsHint(double p, double w, std::string n = {}) : position(p), width(w), name(std::move(n)) {}

    // A negative width (a ghost or downward stem) counts from its lower end.
    double lowerEdge() const { return position + (width < 0 ? width : 0); }

    bool operator==(PsHint const& o) const;
    bool operator!=(PsHint const& o) const { return !(*this == o); }
    bool operator<(PsHint const& o) const { return lowerEdge() < o.lowerEdge(); }
};

// A run of path elements drawn under one hint set.
struct Replacement {
    int32_t count = 0;
    std::vector<int> horizontal;
    std::vector<int> vertical;
};

}  // namespace ts
