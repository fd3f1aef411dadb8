// A font in memory: one style and one font, with a process-wide package identifier.
#pragma once

#include <cstdint>

namespace ts {

class Font;
class Glyph;
class Style;

class Package {
public:
    Style* style = nullptr;
    Font* font = nullptr;
    uint8_t flag = 0;
    uint32_t id = 0;

    // Holds one reference to each of the two; null stays null.
    Package(Style* style, Font* font);
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
    ~Package();

    void generateID();
    // Display order of the font by a caller's "less than"; a null function keeps the previous order.
    void sortGlyphs(int parameter, bool (*compare)(Package*, Glyph*, Glyph*, int));
};

// A glyph reference: package identifier, then glyph identifier.
struct GID {
    uint32_t package = 0;
    uint32_t glyph = 0;

    void assign(const Package* p, const Glyph* g);
};

} // namespace ts
