// The glyph of a font that a process-wide glyph-name identifier stands for.
#pragma once

namespace ts {
class Font;
class Glyph;
} // namespace ts

namespace ot {

// Null when the registry does not know the identifier or the font has no glyph of that name.
ts::Glyph* getGlyph(ts::Font& font, unsigned id);
ts::Glyph const* getGlyphConst(ts::Font& font, unsigned id);

} // namespace ot
