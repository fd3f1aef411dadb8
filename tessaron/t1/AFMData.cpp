// Scaling and uploading of Type 1 companion metrics.
#include "tessaron/t1/AFMData.h"

#include "tessaron/core/Style.h"

namespace t1 {

void AFMData::scaleKerning(double factor) {
    for (ts::Pair& p : kerning) {
        p.value *= factor;
        for (double& v : p.values) v *= factor;
    }
}

void AFMData::uploadMetrics(ts::Style* style) const {
    if (!style) return;
    ts::StyleMetrics& m = style->metrics;
    auto put = [](const std::optional<double>& from, double& to) {
        if (from) to = *from;
    };
    put(ascender, m.ascender);
    put(descender, m.descender);
    put(capsHeight, m.capsHeight);
    put(xHeight, m.xHeight);
    put(italicAngle, m.italicAngle);
    put(underlinePosition, m.underlinePosition);
    put(underlineThickness, m.underlineThickness);
}

} // namespace t1
