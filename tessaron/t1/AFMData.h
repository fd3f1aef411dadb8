// Metrics of a Type 1 font from its companion AFM, INF or PFM file.
#pragma once

#include "tessaron/core/KerningValues.h"

#include <list>
#include <optional>
#include <string>

namespace ts {
class Style;
}

namespace t1 {

struct AFMData {
    std::string fullName;
    std::string familyName;
    std::string menuName; // Windows menu name, from the INF or PFM file
    std::string panose;
    bool bold = false;
    bool italic = false;
    std::list<ts::Pair> kerning; // by glyph names, in units of a 1000 em

    // Values the file gave; a missing one leaves the style's own.
    std::optional<double> ascender;
    std::optional<double> descender;
    std::optional<double> capsHeight;
    std::optional<double> xHeight;
    std::optional<double> italicAngle;
    std::optional<double> underlinePosition;
    std::optional<double> underlineThickness;

    void scaleKerning(double factor);
    void uploadMetrics(ts::Style* style) const;
};

} // namespace t1
