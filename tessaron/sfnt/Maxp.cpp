// The maxp table.
#include "tessaron/sfnt/Maxp.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Reads and writes the glyph count and, for version 1.0, the thirteen TrueType maxima that follow
// it. recalc computes nothing and only marks the state, so the values must already be set when put
// runs.
tMaxp::tMaxp()
{
    init();
}

void tMaxp::init()
{
    version = 0x00010000;
    numGlyphs = 0;
    maxPoints = maxContours = maxCompositePoints = maxCompositeContours = 0;
    maxZones = maxTwilightPoints = maxStorage = maxFunctionDefs = maxInstructionDefs = 0;
    maxStackElements = maxSizeOfInstructions = maxComponentElements = maxComponentDepth = 0;
    state = StateInitialised;
}

void tMaxp::get(Stream* in)
{
    Stream* s = input(in);
    s->seekg(offset);
    version = s->ul();
    numGlyphs = s->us();
    // Version 0x00005000 ends after the glyph count; the maxima then keep the values they had
    // before the call.
    if (version != 0x00005000) {
        if (TTFixed::toDouble(version) != 1.0) throw Exception(8);
        // The array lists the fields in file order, and put repeats the same order; a change to
        // one must be made in the other.
        uint16_t* fields[] = {&maxPoints, &maxContours, &maxCompositePoints, &maxCompositeContours,
                              &maxZones, &maxTwilightPoints, &maxStorage, &maxFunctionDefs,
                              &maxInstructionDefs, &maxStackElements, &maxSizeOfInstructions,
                              &maxComponentElements, &maxComponentDepth};
        for (uint16_t* f : fields) *f = s->us();
    }
    state = StateLoaded;
}

void tMaxp::put(Stream* out)
{
    Stream* s = output(out);
    s->ul(version);
    s->us(numGlyphs);
    // With another version, only the version and the glyph count are written.
    if (version == 0x00010000) {
        uint16_t const fields[] = {maxPoints, maxContours, maxCompositePoints, maxCompositeContours,
                                   maxZones, maxTwilightPoints, maxStorage, maxFunctionDefs,
                                   maxInstructionDefs, maxStackElements, maxSizeOfInstructions,
                                   maxComponentElements, maxComponentDepth};
        for (uint16_t f : fields) s->us(f);
    }
    state = StateWritten;
}

void tMaxp::recalc()
{
    state = StateRecalculated;
}

} // namespace ot
