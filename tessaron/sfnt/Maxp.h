// The maximum profile: glyph count and TrueType maxima.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>

namespace ot {

class tMaxp : public Table {
public:
    uint32_t version = 0x00010000;
    uint16_t numGlyphs = 0;
    uint16_t maxPoints = 0;
    uint16_t maxContours = 0;
    uint16_t maxCompositePoints = 0;
    uint16_t maxCompositeContours = 0;
    uint16_t maxZones = 0;
    uint16_t maxTwilightPoints = 0;
    uint16_t maxStorage = 0;
    uint16_t maxFunctionDefs = 0;
    uint16_t maxInstructionDefs = 0;
    uint16_t maxStackElements = 0;
    uint16_t maxSizeOfInstructions = 0;
    uint16_t maxComponentElements = 0;
    uint16_t maxComponentDepth = 0;

    tMaxp();

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    // The glyph count and maxima come from the glyf table and the writer.
    void recalc() override;
};

} // namespace ot
