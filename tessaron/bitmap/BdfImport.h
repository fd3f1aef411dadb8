// Opening a BDF file as a font of the font-data model.
#pragma once

#include <istream>

struct SBmpFont;

namespace ts {
class Package;
}

namespace io {

// Fills the package's style and font from the bitmap font; glyph bitmaps become traced contours.
void fillFromBDF(const SBmpFont& bdf, ts::Package& package);

} // namespace io
