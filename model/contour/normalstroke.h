// The editor's stroke expansion of single contours over the font-data library's stroke engine:
// which sides of a closed contour come back, and straight-run outlines for quick previews.
#pragma once

#include "tessaron/geometry/CapParams.h"
#include "tessaron/geometry/Contour.h"

namespace gdb {

class NormalStroke {
public:
    enum JoinType : int { Bevel = 0, Round = 1, Miter = 2 };
    // SecondSideOnly gives only the reversed, second side of a closed contour (the outline a merge
    // needs); an open contour always comes back whole. Other values act as BothSides.
    enum WidthMode : int { BothSides = 1, SecondSideOnly = 2 };

    // The contours that outline the stroke of c from its nodes' widths and proportion offsets.
    // With fast the outline is made of straight lines through points sampled on the fitted one.
    // A null cap leaves that end uncapped. The two values after the mode are accepted as the
    // library takes them; penRatio and the flag before fast are not used.
    static ts::Contours createNormalStroke(const ts::Contour& c, JoinType join, double miterLimit, WidthMode mode,
                                           double factor, double penRatio, bool, bool fast,
                                           const ts::CapParams* start, const ts::CapParams* end);
};

} // namespace gdb
