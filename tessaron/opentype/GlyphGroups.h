// A view over all glyph groups of a font: its kerning groups and its feature classes.
#pragma once

namespace ts {

class Font;

class GlyphGroups {
public:
    explicit GlyphGroups(Font* font) : font_(font) {}
    Font* font() const { return font_; }
    void setFont(Font* font) { font_ = font; }

private:
    Font* font_;
};

} // namespace ts
