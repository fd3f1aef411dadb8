// The glyph order with which a font file's layout and kern tables are read and written.
#pragma once

#include "tessaron/opentype/GlyphOrder.h"

#include <vector>

namespace ts {
class Font;
class Glyph;
} // namespace ts

namespace ot {

class LayoutGlyphOrder {
public:
    LayoutGlyphOrder(std::vector<ts::Glyph*> const& glyphs, ts::Font const* font) : order(glyphs, font) {}

    otl::GlyphOrder order;
};

} // namespace ot
