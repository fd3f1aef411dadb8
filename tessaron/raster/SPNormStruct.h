// The constants of the correlation kerning method, in font units and 16.16 fixed point.
#pragma once

namespace ts {

struct SPNormStruct {
    int lowerSpace = 50; // side bearings of "o" added together
    int upperSpace = 40; // the same of "O"
    int spare = 0;
    int minGap = 0;
    int zoneGap = 0;
    int weight = 0; // share of the correlation distance kept
    int lowerShift = 10;
    int upperShift = 10;
};

} // namespace ts
