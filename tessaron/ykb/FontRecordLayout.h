// Facts shared by both sides of the font-wide packed records: where the model keeps values the
// records carry and the model has no field for, and the PCLT block layout.
#pragma once

#include <cstdint>
#include <ctime>

namespace ykb {

// Hinting dictionary keys of the two head and hhea values the model has no field for.
constexpr char const* kLowestRecPPEM = "lowest_rec_ppem";
constexpr char const* kFontDirectionHint = "font_direction_hint";

// The style's PCLT block: byte 0 non-zero marks it empty; then the table's fields from fontNumber
// on, big-endian as in the table.
constexpr unsigned kPcltFields = 1;
constexpr unsigned kPcltTypeface = kPcltFields + 4 + 12;
constexpr unsigned kPcltComplement = kPcltTypeface + 16;
constexpr unsigned kPcltFileName = kPcltComplement + 8;
constexpr unsigned kPcltStroke = kPcltFileName + 6;

// Seconds from 1904-01-01 to 1970-01-01, the two epochs of font dates.
constexpr int64_t kMacEpochOffset = 2082844800;

} // namespace ykb
