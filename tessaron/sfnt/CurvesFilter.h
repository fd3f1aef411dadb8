// The outline filter in front of the PostScript autohinter of a TrueType export: quadratic runs
// arrive as cubic curves, open contours only when the export keeps them.
#pragma once

#include "tessaron/curves/ConvertoToCurvesFilter.h"
#include "tessaron/sfnt/Writer.h"

namespace ts {
class Shape;
}

namespace ot {

class CurvesFilter : public ts::ConvertoToCurvesFilter {
public:
    CurvesFilter(Writer::Settings const& options, ts::Transfer* destination);

    bool contour_begin(bool open, int count) override;

    // The shape as the hinter must see it: its own transform and then `m` applied, every point on
    // the whole unit, overlaps removed, outer contours running with positive area.
    static ts::Shape prepared(ts::Shape const& shape, ts::Matrix const& m);

    Writer::Settings options;
};

} // namespace ot
