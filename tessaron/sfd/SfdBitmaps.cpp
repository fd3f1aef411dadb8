// "BitmapFont:" blocks: strike headers, BDF properties and ASCII85 glyph bitmaps.
#include "tessaron/sfd/SfdParser.h"

#include <cmath>
#include <cstring>

namespace fontforge_sfd {

namespace {

// A glyph bitmap of 4096 by 4096 bytes is far beyond any strike; a file asking for more is hostile.
constexpr int32_t kMaxBitmapBytes = 1 << 24;
// Properties a strike may list; BDF fonts carry a few dozen.
constexpr int32_t kMaxProperties = 4096;

// Callers test an extent here before narrowing it, since a cast of 40000 to 16 bits would wrap to
// -25536 instead of failing.
bool fitsInt16(int32_t v) {
    return v >= -32768 && v <= 32767;
}

} // namespace

// Reads the header line, links a new strike to the font, then passes each nested block to
// SFDGetBitmapProps or SFDGetBitmapChar. All header checks come before the allocation, so a
// refused header leaves the font's strike list as it was.
bool SfdParserImpl::SFDGetBitmapFont(SplineFont* font) {
    int32_t pixel_size = 0, count = 0, ascent = 0, descent = 0;
    if (getint(pixel_size) != 1 || pixel_size <= 0 || pixel_size > 32767)
        return false;
    if (getint(count) != 1 || count < 0)
        return false;
    if (getint(ascent) != 1 || ascent < 0 || ascent > 32767)
        return false;
    if (getint(descent) != 1 || descent < 0 || descent > 32767)
        return false;
    int32_t depth = 1;
    skipBlanks();
    int c = peek();
    // Depth is optional. A line end or the end of input here means none was given and the strike
    // stays at one bit; otherwise only 1, 2, 4 and 8 are accepted.
    if (c >= 0 && c != '\n' && c != '\r') {
        int32_t d = 0;
        if (getint(d) == 1) {
            if (d != 1 && d != 2 && d != 4 && d != 8)
                return false;
            depth = d;
        }
    }

    auto* strike = new BDFFont;
    skipBlanks();
    c = peek();
    if (c >= 0 && c != '\n' && c != '\r') {
        getname(token_buffer);
        strike->foundry = token_buffer;
    }
    strike->pixel_size = int16_t(pixel_size);
    strike->strike_ascent = int16_t(ascent);
    strike->strike_descent = int16_t(descent);
    // Depths 2, 4 and 8 pass 2, 4 and 16. SFDGetBitmapChar later looks at strike->clut rather than
    // at the depth, so this has to happen before any glyph is read.
    if (depth != 1)
        BDFClut(strike, 1 << (depth / 2));
    // Walking the links themselves appends the strike in file order and needs no special case for
    // an empty list.
    BDFFont** tail = &font->bitmaps;
    while (*tail)
        tail = &(*tail)->next;
    *tail = strike;
    strike->parent_font = font;
    strike->glyph_count = strike->glyph_max = font->glyph_count;
    // Slots run parallel to the font's glyph indexes and start out null, which means no bitmap in
    // this strike. A negative glyph count gives an empty vector.
    strike->glyphs.assign(size_t(font->glyph_count > 0 ? font->glyph_count : 0), nullptr);

    // The strike is already linked, so input that ends before "EndBitmapFont" still keeps what was
    // read. Unknown keywords are passed over one token at a time.
    while (getname(token_buffer) == 1) {
        if (std::strcmp(token_buffer, "BDFStartProperties:") == 0) {
            SFDGetBitmapProps(strike, token_buffer);
        } else if (std::strcmp(token_buffer, "Resolution:") == 0) {
            getint(strike->resolution);
        } else if (std::strcmp(token_buffer, "BDFChar:") == 0) {
            SFDGetBitmapChar(strike);
        } else if (std::strcmp(token_buffer, "EndBitmapFont") == 0) {
            break;
        }
    }
    return true;
}

bool SfdParserImpl::SFDGetBitmapProps(BDFFont* strike, char* buffer) {
    int32_t n = 0;
    if (getint(n) != 1 || n <= 0)
        return false;
    // Lowering the count only ends the loop earlier; the entries left over are then passed over as
    // unknown keywords by the loop in SFDGetBitmapFont.
    if (n > kMaxProperties)
        n = kMaxProperties;
    strike->props.clear();
    strike->props.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        if (getname(buffer) != 1 || std::strcmp(buffer, "BDFEndProperties") == 0)
            break;
        BDFProperties prop;
        prop.name = buffer;
        getint(prop.type);
        // Bit 0x10 is masked off before the test, so types 0, 1, 16 and 17 carry text, while 18
        // becomes 2 and carries a number.
        if ((prop.type & ~0x10) < 2) {
            geteol(buffer);
            std::string v = buffer;
            // One quote is taken from each end, the closing one first. A value of a single quote
            // becomes empty, and quotes inside the text stay.
            if (!v.empty() && v.back() == '"')
                v.pop_back();
            if (!v.empty() && v.front() == '"')
                v.erase(0, 1);
            prop.text_value = v;
        } else {
            getint(prop.int_value);
        }
        strike->props.push_back(std::move(prop));
    }
    strike->prop_count = int16_t(strike->props.size());
    return true;
}

// Needs the strike's parent font, colour table and glyph slots to be in place. Every check comes
// before the allocation, so a refused record leaves an earlier bitmap of the glyph untouched.
bool SfdParserImpl::SFDGetBitmapChar(BDFFont* strike) {
    SplineFont* font = strike->parent_font;
    int32_t v[8] = {0};
    if (getint(v[0]) != 1 || v[0] < 0)
        return false;
    for (int i = 1; i < 6; ++i)
        if (getint(v[i]) != 1)
            return false;
    int32_t gid = 0, slot = 0, width = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0, vwidth = 0;
    bool haveVwidth = false;
    skipBlanks();
    int c = peek();
    bool seven = false;
    // Six numbers are slot, width and the four extents; a seventh means a glyph index was put in
    // front, and an eighth is the vertical width. The layout is known only once the seventh has
    // been tried, so the values wait in v.
    if (c >= 0 && c != '\n' && c != '\r' && getint(v[6]) == 1) {
        seven = true;
        skipBlanks();
        c = peek();
        if (c >= 0 && c != '\n' && c != '\r' && getint(v[7]) == 1)
            haveVwidth = true;
    }
    if (seven) {
        gid = v[0];
        slot = v[1];
        width = v[2];
        xmin = v[3];
        xmax = v[4];
        ymin = v[5];
        ymax = v[6];
        vwidth = v[7];
    } else {
        slot = v[0];
        width = v[1];
        xmin = v[2];
        xmax = v[3];
        ymin = v[4];
        ymax = v[5];
        gid = -1;
        const EncMap* map = font->encoding_map.get();
        // Without a glyph index the slot is looked up in the encoding map. No map, or a slot
        // outside it, leaves -1, which is refused below.
        if (map && slot >= 0 && size_t(slot) < map->map.size() && slot < map->enc_count)
            gid = map->map[size_t(slot)];
    }
    if (slot < 0 || xmax < xmin || ymax < ymin)
        return false;
    if (gid < 0 || gid >= font->glyph_count || size_t(gid) >= font->glyphs.size() || !font->glyphs[size_t(gid)] ||
        size_t(gid) >= strike->glyphs.size())
        return false;
    // The record keeps 16-bit extents; wider values cannot be held without wrapping.
    if (!fitsInt16(width) || !fitsInt16(xmin) || !fitsInt16(xmax) || !fitsInt16(ymin) || !fitsInt16(ymax))
        return false;
    // One-bit rows pack eight pixels to a byte: xmin 0 and xmax 8 are 9 pixels, and 8 / 8 + 1
    // gives 2 bytes. With a colour table the same row takes 9 bytes, one per pixel.
    const int64_t rowBytes = strike->clut ? int64_t(xmax) - xmin + 1 : (int64_t(xmax) - xmin) / 8 + 1;
    const int64_t size = (int64_t(ymax) - ymin + 1) * rowBytes;
    // Extents that fit 16 bits can still ask for 65536 rows, so the product is formed in 64 bits
    // and limited before memory is taken.
    if (size > kMaxBitmapBytes)
        return false;

    SplineChar* sc = font->glyphs[size_t(gid)];
    auto* bc = new BDFChar;
    bc->sc = sc;
    bc->glyph_index = gid;
    bc->width = int16_t(width);
    bc->xmin = int16_t(xmin);
    bc->xmax = int16_t(xmax);
    bc->ymin = int16_t(ymin);
    bc->ymax = int16_t(ymax);
    if (haveVwidth) {
        bc->vwidth = vwidth;
    } else {
        const int em = font->ascent + font->descent;
        // A missing vertical width is scaled from the outline glyph: an advance of 900 at 20
        // pixels and an em of 1000 gives 18. An em of zero or less gives 0 and avoids the
        // division.
        bc->vwidth = em > 0 ? int32_t(std::lround(double(sc->vertical_advance) * strike->pixel_size / em)) : 0;
    }
    if (strike->clut) {
        bc->byte_data = true;
        bc->depth = strike->clut->count == 4 ? 2 : strike->clut->count == 16 ? 4 : 8;
    } else {
        bc->byte_data = false;
        bc->depth = 1;
    }
    bc->bytes_per_line = int16_t(rowBytes);
    bc->size = int32_t(size);
    bc->bitmap.assign(size_t(size), 0);
    // A second bitmap for the same glyph replaces the first, which is freed here because the slot
    // is its owner.
    BDFCharFree(strike->glyphs[size_t(gid)]);
    strike->glyphs[size_t(gid)] = bc;

    // The decoder keeps the unread bytes of a group between calls, so each glyph starts with a
    // fresh state and takes nothing over from the one before.
    enc85 state;
    for (int64_t i = 0; i < size; ++i) {
        // A file cut short inside the data leaves the rest of the bitmap blank.
        if (state.position < 0 && peek() < 0)
            break;
        bc->bitmap[size_t(i)] = uint8_t(Dec85(&state));
    }
    if (sc->advance_width != font->ascent + font->descent)
        sc->width_set = true;
    return true;
}

} // namespace fontforge_sfd
