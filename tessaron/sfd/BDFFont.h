// Bitmap strikes of an SFD font: one record per strike, one per glyph bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fontforge_sfd {

struct SplineFont;
struct SplineChar;

// Grey levels of a strike with more than one bit per pixel.
struct GClut {
    int16_t count = 0;
    bool is_grey = false;
    int32_t transparent_index = -1;
    uint32_t clut[256] = {0};
};

struct BDFProperties {
    std::string name;
    // Without bit 0x10: 0 or 1 text, 2 or 3 integer.
    int32_t type = 0;
    std::string text_value;
    int32_t int_value = 0;
};

struct BDFChar {
    SplineChar* sc = nullptr;
    int16_t xmin = 0;
    int16_t xmax = 0;
    int16_t ymin = 0;
    int16_t ymax = 0;
    int16_t width = 0;
    int16_t bytes_per_line = 0;
    // Rows from top to bottom.
    std::vector<uint8_t> bitmap;
    int32_t size = 0;
    int32_t glyph_index = 0;
    bool byte_data = false;
    uint8_t depth = 1;
    int32_t vwidth = 0;
};

struct BDFFont {
    SplineFont* parent_font = nullptr;
    int32_t glyph_count = 0;
    int32_t glyph_max = 0;
    // Owned; indexed by glyph index, null where the strike has no bitmap.
    std::vector<BDFChar*> glyphs;
    int16_t pixel_size = 0;
    int16_t strike_ascent = 0;
    int16_t strike_descent = 0;
    BDFFont* next = nullptr;
    std::unique_ptr<GClut> clut;
    std::string foundry;
    int32_t resolution = 0;
    int16_t prop_count = 0;
    std::vector<BDFProperties> props;
};

// The background the grey ramps fade from.
constexpr uint32_t default_background = 0xffffff;

std::unique_ptr<GClut> _BDFClut(int levels);
void BDFClut(BDFFont* strike, int levels);
void BDFCharFree(BDFChar* bc);
void BDFPropsFree(BDFFont* strike);
// Releases one strike, not the ones chained after it.
void BDFFontFree(BDFFont* strike);

} // namespace fontforge_sfd
