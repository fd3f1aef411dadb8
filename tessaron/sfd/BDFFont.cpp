/*
 * Builds the grey ramp of a bitmap strike, fading from the background to black, and releases
 * strikes together with the glyph bitmaps they own.
 */
#include "tessaron/sfd/BDFFont.h"

namespace fontforge_sfd {

std::unique_ptr<GClut> _BDFClut(int levels) {
    auto clut = std::make_unique<GClut>();
    if (levels < 1)
        levels = 1;
    // Sixteen levels give 256 entries, exactly the size of the clut array. Four levels give 16
    // entries in steps of 255 / 15 = 17 per channel.
    if (levels > 16)
        levels = 16;
    const int count = levels * levels;
    const int r = int((default_background >> 16) & 0xff);
    const int g = int((default_background >> 8) & 0xff);
    const int b = int(default_background & 0xff);
    clut->count = int16_t(count);
    clut->is_grey = r == g && g == b;
    clut->transparent_index = -1;
    const int steps = count > 1 ? count - 1 : 1;
    for (int i = 0; i < count; ++i)
        clut->clut[i] = uint32_t(r - i * r / steps) << 16 | uint32_t(g - i * g / steps) << 8 |
                        uint32_t(b - i * b / steps);
    // The division may leave the darkest level a shade off black.
    clut->clut[count - 1] = 0;
    return clut;
}

void BDFClut(BDFFont* strike, int levels) {
    if (strike)
        strike->clut = _BDFClut(levels);
}

void BDFCharFree(BDFChar* bc) {
    delete bc;
}

void BDFPropsFree(BDFFont* strike) {
    if (!strike)
        return;
    strike->props.clear();
    strike->prop_count = 0;
}

// Glyphs are raw owning pointers, so they must be deleted before the vector is cleared; null slots
// are harmless to delete.
void BDFFontFree(BDFFont* strike) {
    if (!strike)
        return;
    for (BDFChar* bc : strike->glyphs)
        BDFCharFree(bc);
    strike->glyphs.clear();
    strike->clut.reset();
    BDFPropsFree(strike);
    delete strike;
}

} // namespace fontforge_sfd
