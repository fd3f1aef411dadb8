// The OpenType layout container of a font: its parent font and style, and the layout data built on them.
#pragma once

namespace ts {
class Font;
class Style;
} // namespace ts

namespace otl {

class OTLayout {
public:
    void setParentFont(ts::Font* font) { parentFont_ = font; }
    void setParentStyle(ts::Style* style) { parentStyle_ = style; }
    ts::Font* parentFont() const { return parentFont_; }
    ts::Style* parentStyle() const { return parentStyle_; }

private:
    ts::Font* parentFont_ = nullptr;
    ts::Style* parentStyle_ = nullptr;
};

} // namespace otl
