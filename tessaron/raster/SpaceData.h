// Reference gaps between pairs of glyph cases, in font units.
#pragma once

namespace ts {

struct SpaceData {
    double upperUpper = 0;
    double lowerLower = 0;
    double upperLower = 0;
    double lowerUpper = 0;
};

} // namespace ts
