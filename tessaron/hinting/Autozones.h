// The PostScript alignment zones of a font, measured on well-known reference glyphs.
#pragma once

#include <string>
#include <vector>

#include "tessaron/core/Zone.h"
#include "tessaron/geometry/Rect.h"

namespace ts {

class Font;
class Glyph;

class Autozones {
public:
    Autozones(Font* font, double upm, const std::string& layerName);

    // Replaces `zones` with "base", "xhgt", "sc", "caps" and "dsc", as far as the glyphs allow.
    void run();
    Rect get_bbox(const Glyph* glyph) const;
    bool zone_dont_overlap(const Zone& zone) const;
    void append_zone(const Zone& zone);

    Font* font;
    double upm;
    std::string layerName; // empty: each glyph's active layer
    std::vector<Zone> zones;

private:
    bool box(const char* name, Rect& r) const;
    void topZone(const char* name, const std::vector<const char*>& flatGlyphs,
                 const std::vector<const char*>& overGlyphs, bool needOvershoot);
};

} // namespace ts
