// The MATH table of an SFD font: its constants as read from the header, and the table compiled
// from them and the glyphs' math data into the converted font's raw tables.
#pragma once

#include "tessaron/sfd/SfdRecords.h"

#include <string>
#include <vector>

namespace ts {
class Font;
}
namespace ot {
class Stream;
}

namespace fontforge_sfd {

struct MathConstantDescriptor {
    const char* name;
    bool hasDevice;
};

// The constants in MathConstants order, MinConnectorOverlap last.
extern const MathConstantDescriptor math_constants_descriptor[kMathConstantCount];
// The index of the constant named so, or -1.
int mathConstantIndex(const char* name);

// Compiles the MATH table of `sf` into `font`'s raw tables under "MATH" (and a "maxp" stub when
// the font has none), or does nothing when the SFD font has no MATH constants. Glyphs are numbered
// by their positions in the converted font; glyphs that did not reach it are left out. Consistency
// reports go to `warnings` when given.
void otf_dump_math(SplineFont* sf, ts::Font* font, std::vector<std::string>* warnings = nullptr);

// Pieces of the writer, reachable for testing.
int DevTabLen(const DeviceTable* table);
int devtaboffsetsize(const DeviceTable* table);
void dumpgposdevicetable(ot::Stream* stream, const DeviceTable* table);
// Glyphs with rising output glyph identifiers; a null entry ends the list.
void dumpcoveragetable(ot::Stream* stream, SplineChar** glyphs, std::vector<std::string>* warnings = nullptr);
int mkv_len(const mathkernvertex* vertex);
int gvc_len(const glyphvariants* gv);

} // namespace fontforge_sfd
