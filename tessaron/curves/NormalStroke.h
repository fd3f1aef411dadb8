// Stroke outlines of single contours from the widths their nodes carry, and offsets by the stroke.
#pragma once

#include "tessaron/geometry/CapParams.h"
#include "tessaron/geometry/Contour.h"

namespace ts {

class NormalStroke {
public:
    enum JoinType { Bevel = 0, Round = 1, Miter = 2 };
    enum WidthMode { Linear = 0, Smooth = 1 };

    // One closed outline for an open contour (capped at both ends; a null cap joins the sides
    // straight), two for a closed one, the left side first. The double and the flag after the
    // tolerance are not used.
    static Contours createNormalStroke(const Contour& c, JoinType join, double miterLimit, WidthMode mode,
                                       double tolerance, double, bool, const CapParams* startCap,
                                       const CapParams* endCap);
    // The stroke of an open contour with `cap` at both ends; for a closed contour the outline on its
    // left side only.
    static Contours offset(const Contour& c, JoinType join, double miterLimit, WidthMode mode, double tolerance,
                           const CapParams* cap);
    // Makes the closing line of a closed contour an explicit node.
    static void check_closing_line(Contour& c);
};

} // namespace ts
