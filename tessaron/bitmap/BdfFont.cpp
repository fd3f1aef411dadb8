// The BDF reader: three line handlers over the line reader, one per part of the file.
#include "tessaron/bitmap/BdfFont.h"

#include "tessaron/bitmap/FRText.h"
#include "tessaron/core/Nametable.h"

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// Turns the text of a BDF file into an SBmpFont. loadBDFFont hands each line to the current
// handler, starting with ParseStart, and a handler passes control on by writing its successor into
// the reader's slot: to ParseProperties and then ParseGlyphs, or straight to ParseGlyphs at CHARS.
// The handlers share one BDFParseState: its flags record which lines have come, so that order can
// be enforced, and its token list is scratch space that each split refills. A negative return is
// an error code that GetBDFError words. SGlyph then derives full bitmaps and Unicode values from
// what was stored.
BDFParseState& stateOf(void* user) {
    return *static_cast<BDFParseState*>(user);
}

void handOver(void* slot, FRLineCallback next) {
    *static_cast<FRLineCallback*>(slot) = next;
}

// The rest of the line after the keyword, words joined by single blanks.
std::string restOfLine(BDFParseState& s, char* line, size_t length) {
    // The split overwrites the shared token list, so values from an earlier split must be taken
    // out before this is called. FRShift then drops the keyword.
    FRSplit(" +", line, length, *s.tokens);
    FRShift(1, *s.tokens);
    size_t n = 0;
    const char* joined = FRJoin(' ', &n, *s.tokens);
    return joined ? std::string(joined, n) : std::string();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any other character counts as a zero digit, so a malformed row still fills its bytes and
    // raises no error.
    return 0;
}

bool allHex(const std::string& t) {
    // An empty text is refused so that a name ending in a dot, such as "A.", does not yield code 0
    // from its empty suffix.
    if (t.empty())
        return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool allDigits(const std::string& t) {
    // Refusing the empty text keeps a bare "C" from being read as a numbered name.
    if (t.empty())
        return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void storeRow(SGlyph& g, const char* line, size_t length) {
    // Only the row's own bytes are read, however long the hex text is.
    const size_t at = g.bitmap.size();
    // The new row starts as zeros, so digits missing on the right leave zero bytes behind them.
    g.bitmap.resize(at + g.bytesPerRow, 0);
    // A byte takes the digits the line has for it, so a row "8" is the byte 0x08.
    const size_t digits = std::min<size_t>(length, size_t(g.bytesPerRow) * 2);
    for (size_t i = 0; i < digits; ++i) {
        unsigned char& b = g.bitmap[at + i / 2];
        // Two digits share a byte, the first moving up as the second arrives: with two bytes per
        // row, "A3F0" becomes 0xA3, 0xF0.
        b = static_cast<unsigned char>((b << 4) | hexDigit(line[i]));
    }
}

} // namespace

std::vector<unsigned char> SGlyph::pixels() const {
    // bytesPerRow stays 0 until a BITMAP line with a non-empty box sets it, so a glyph without one
    // has no pixels either.
    if (width <= 0 || height <= 0 || bytesPerRow == 0)
        return {};
    std::vector<unsigned char> all(size_t(bytesPerRow) * size_t(height), 0);
    // Only the rows held are copied. With height 10, two bytes per row and 6 rows given, 12 of the
    // 20 bytes are copied and the last four rows stay zero.
    std::copy(bitmap.begin(), bitmap.begin() + std::min(bitmap.size(), all.size()), all.begin());
    return all;
}

// Sources are tried from weakest to strongest: the ENCODING value, then a hexadecimal suffix after
// the last dot, then a number spelled in the rest of the name. Thus "x.0041" gives 0x41 whatever
// the encoding, while "uni0042.0041" gives 0x42. The result may still be -1 when nothing supplies
// a code.
int SGlyph::getUnicodeName(std::string& out) const {
    int code = encoding;
    out.clear();
    if (encoding == 0 && name.empty())
        return 0;
    std::string cut = name;
    const size_t dot = cut.rfind('.');
    if (dot != std::string::npos) {
        const std::string suffix = cut.substr(dot + 1);
        cut.resize(dot);
        if (allHex(suffix))
            code = int(std::strtoul(suffix.c_str(), nullptr, 16));
    }
    // A match replaces the code even when the name table has nothing for it; a failed scan leaves
    // both code and name as they were.
    auto take = [&](const char* text, const char* format) {
        unsigned v = 0;
        if (std::sscanf(text, format, &v) == 1) {
            code = int(v);
            out = ts::Nametable::T.name(v);
        }
    };
    // The forms are "0x41", "U+0041", "uni0041" with exactly four characters after the prefix, and
    // decimal "C65"; all four examples give 0x41.
    if (cut.size() > 2 && cut[0] == '0' && (cut[1] == 'x' || cut[1] == 'X'))
        take(cut.c_str() + 2, "%x");
    else if (cut.size() > 2 && cut.compare(0, 2, "U+") == 0)
        take(cut.c_str() + 2, "%x");
    else if (cut.size() == 7 && cut.compare(0, 3, "uni") == 0)
        take(cut.c_str() + 3, "%x");
    else if (cut.size() > 1 && cut[0] == 'C' && allDigits(cut.substr(1)))
        take(cut.c_str() + 1, "%d");
    // Reached when no spelled number produced a name. The codes -1 and 0xFFFF are returned but not
    // looked up.
    if (out.empty() && code != -1 && code != 0xFFFF)
        out = ts::Nametable::T.name(uint32_t(code));
    return code;
}

int ParseStart(char* line, size_t length, unsigned, void* slot, void* user) {
    BDFParseState& s = stateOf(user);
    if (check_line(length, line, "COMMENT"))
        return 0;
    // Until STARTFONT has created the font, only COMMENT lines may come before it. Everything
    // below relies on this test, because it dereferences s.font.
    if (!(s.flags & BDFParseState::StartFont) && !s.font) {
        if (!check_line(length, line, "STARTFONT"))
            return -1;
        s.font.reset(new SBmpFont);
        s.flags |= BDFParseState::StartFont;
        return 0;
    }
    SBmpFont& f = *s.font;
    FRArgumentsList& t = *s.tokens;
    // Both keywords below have 15 letters, so shorter lines skip the two tests.
    if (length > 14) {
        if (check_line(length, line, "STARTPROPERTIES")) {
            FRSplit(" +", line, length, t);
            s.count = FRAToUL(t[1], nullptr, 10);
            s.flags |= BDFParseState::Properties;
            handOver(slot, ParseProperties);
            return 0;
        }
        if (check_line(length, line, "FONTBOUNDINGBOX")) {
            // FONTBOUNDINGBOX needs SIZE before it, and SIZE in turn needs FONT, which fixes the
            // order of the header lines.
            if (!(s.flags & BDFParseState::Size))
                return -3;
            FRSplit(" +", line, length, t);
            f.width = FRAToS(t[1], nullptr, 10);
            f.height = FRAToS(t[2], nullptr, 10);
            f.xOffset = FRAToS(t[3], nullptr, 10);
            f.yOffset = FRAToS(t[4], nullptr, 10);
            // Provisional values from the box: height 16 and yOffset -4 give ascent 12 and descent
            // -4. FONT_ASCENT and FONT_DESCENT among the properties replace them.
            f.ascent = f.yOffset + f.height;
            f.descent = f.yOffset;
            s.flags |= BDFParseState::BoundingBox;
            return 0;
        }
    }
    if (check_line(length, line, "FONT")) {
        f.fontName = restOfLine(s, line, length);
        s.flags |= BDFParseState::Font;
        return 0;
    }
    if (check_line(length, line, "SIZE")) {
        if (!(s.flags & BDFParseState::Font))
            return -2;
        FRSplit(" +", line, length, t);
        f.pointSize = int(FRAToUL(t[1], nullptr, 10));
        f.xResolution = int(FRAToUL(t[2], nullptr, 10));
        f.yResolution = int(FRAToUL(t[3], nullptr, 10));
        f.bitsPerPixel = 1;
        // The keyword is token 0, so five tokens mean a fourth number is present, the bits per
        // pixel. Without it the font counts as one bit deep.
        if (t.count == 5) {
            f.bitsPerPixel = int16_t(FRAToL(t[4], nullptr, 10));
            if (f.bitsPerPixel != 1)
                return -13;
        }
        s.flags |= BDFParseState::Size;
        return 0;
    }
    if (check_line(length, line, "CHARS")) {
        FRSplit(" +", line, length, t);
        s.count = FRAToUL(t[1], nullptr, 10);
        s.flags |= BDFParseState::Chars;
        // A file without a properties block goes straight to the glyphs, with the Chars flag
        // already set so that ParseGlyphs does not ask for the line again.
        handOver(slot, ParseGlyphs);
        return 0;
    }
    return -100;
}

int ParseProperties(char* line, size_t length, unsigned, void* slot, void* user) {
    BDFParseState& s = stateOf(user);
    SBmpFont& f = *s.font;
    if (check_line(length, line, "ENDPROPERTIES")) {
        s.flags &= ~uint32_t(BDFParseState::Properties);
        // Control does not return to ParseStart, so FONT, SIZE and FONTBOUNDINGBOX must precede
        // the properties. The Chars flag may still be unset here, and ParseGlyphs then demands
        // CHARS first.
        handOver(slot, ParseGlyphs);
        return 0;
    }
    // Each row ties a property to the member that receives it, so supporting another text property
    // takes one more row.
    const struct {
        const char* key;
        std::string SBmpFont::*field;
    } names[] = {
        {"FAMILY_NAME", &SBmpFont::familyName}, {"WEIGHT_NAME", &SBmpFont::weightName},
        {"FONT_VERSION", &SBmpFont::fontVersion}, {"FOUNDRY", &SBmpFont::foundry},
        {"SLANT", &SBmpFont::slant},              {"SETWIDTH_NAME", &SBmpFont::widthName},
        {"ADD_STYLE_NAME", &SBmpFont::addStyleName}, {"COPYRIGHT", &SBmpFont::copyright},
    };
    for (const auto& n : names)
        if (store_name(f.*n.field, n.key, line, length))
            return 0;
    int v = 0;
    if (store_value(f.ascent, "FONT_ASCENT", line, length))
        return 0;
    if (store_value(v, "FONT_DESCENT", line, length)) {
        // The file gives the descent as a distance below the baseline while the font keeps a
        // signed height: 4 becomes -4.
        f.descent = -v;
        return 0;
    }
    const struct {
        const char* key;
        int SBmpFont::*field;
    } values[] = {
        {"UNDERLINE_POSITION", &SBmpFont::underlinePosition},
        {"UNDERLINE_THICKNESS", &SBmpFont::underlineThickness},
        {"CAP_HEIGHT", &SBmpFont::capHeight},
        {"X_HEIGHT", &SBmpFont::xHeight},
    };
    for (const auto& n : values)
        if (store_value(f.*n.field, n.key, line, length))
            return 0;
    // Unlike the other two handlers, this one accepts unknown lines, since a BDF file may carry
    // properties of its own.
    return 0;
}

int ParseGlyphs(char* line, size_t length, unsigned, void*, void* user) {
    BDFParseState& s = stateOf(user);
    SBmpFont& f = *s.font;
    FRArgumentsList& t = *s.tokens;
    if (check_line(length, line, "COMMENT"))
        return 0;
    // True after a properties block, which hands over before CHARS has been seen. Until then only
    // CHARS and COMMENT lines pass.
    if (!(s.flags & BDFParseState::Chars)) {
        if (!check_line(length, line, "CHARS"))
            return -5;
        FRSplit(" +", line, length, t);
        s.count = FRAToUL(t[1], nullptr, 10);
        s.flags |= BDFParseState::Chars;
        return 0;
    }
    if (check_line(length, line, "ENDFONT")) {
        s.flags &= ~uint32_t(BDFParseState::StartFont);
        return 0;
    }
    if (check_line(length, line, "ENDCHAR")) {
        // Clears the six per-glyph flags from InGlyph to Rows and keeps Chars. This ends row
        // reading, and it makes the next glyph supply its own BBX before its BITMAP.
        s.flags &= ~uint32_t(BDFParseState::GlyphBits);
        return 0;
    }
    if (check_line(length, line, "STARTCHAR")) {
        SGlyph g;
        g.name = restOfLine(s, line, length);
        // From here on the last element of the list is the current glyph, and all glyph lines
        // write to it.
        f.glyphs.push_back(std::move(g));
        s.flags |= BDFParseState::InGlyph;
        return 0;
    }
    if (check_line(length, line, "ENCODING")) {
        if (!(s.flags & BDFParseState::InGlyph))
            return -6;
        FRSplit(" +", line, length, t);
        f.glyphs.back().encoding = int(FRAToL(t[1], nullptr, 10));
        s.flags |= BDFParseState::Encoding;
        return 0;
    }
    // While Rows is set, each line not caught above is taken as pixel data. ENDCHAR must therefore
    // be tested earlier, or it would be swallowed as a row.
    if (s.flags & BDFParseState::Rows) {
        SGlyph& g = f.glyphs.back();
        // Rows beyond the box height are dropped, and a negative height counts as 0. For a box
        // without width, rows are counted but not stored.
        if (s.count < uint32_t(std::max<int>(g.height, 0))) {
            if (g.bytesPerRow)
                storeRow(g, line, length);
            ++s.count;
        }
        return 0;
    }
    // Glyph lines before the first glyph have no glyph to go to.
    if (f.glyphs.empty())
        return -6;
    SGlyph& g = f.glyphs.back();
    if (check_line(length, line, "SWIDTH")) {
        FRSplit(" +", line, length, t);
        g.scalableWidth = int(FRAToUL(t[1], nullptr, 10));
        s.flags |= BDFParseState::SWidth;
        return 0;
    }
    if (check_line(length, line, "DWIDTH")) {
        FRSplit(" +", line, length, t);
        g.advanceWidth = int(FRAToUL(t[1], nullptr, 10));
        s.flags |= BDFParseState::DWidth;
        return 0;
    }
    if (check_line(length, line, "BBX")) {
        FRSplit(" +", line, length, t);
        g.width = FRAToS(t[1], nullptr, 10);
        g.height = FRAToS(t[2], nullptr, 10);
        g.xOffset = FRAToS(t[3], nullptr, 10);
        g.yOffset = FRAToS(t[4], nullptr, 10);
        // The box width stands in for a missing advance. A DWIDTH line that comes after BBX still
        // overwrites it.
        if (!(s.flags & BDFParseState::DWidth))
            g.advanceWidth = g.width;
        s.flags |= BDFParseState::Bbx;
        return 0;
    }
    if (check_line(length, line, "BITMAP")) {
        if (!(s.flags & BDFParseState::Bbx))
            return -8;
        // A negative box holds no pixels: its rows are read past, never stored.
        const long bits = long(g.width) * long(f.bitsPerPixel);
        // Rows are padded to whole bytes: at one bit per pixel, width 9 gives (9 + 7) / 8 = 2
        // bytes.
        g.bytesPerRow = g.width > 0 && g.height > 0 ? uint32_t((bits + 7) / 8) : 0;
        g.bitmap.clear();
        // The counter held the number from the CHARS line, or the rows of the previous glyph; from
        // here it counts this glyph's rows and has to start at 0.
        s.count = 0;
        s.flags |= BDFParseState::Rows;
        return 0;
    }
    return -100;
}

std::unique_ptr<SBmpFont> loadBDFFont(std::istream& stream, int& result) {
    FRArgumentsList tokens;
    BDFParseState state;
    // The token list lives on this stack frame. That is enough, as the returned font holds copies
    // and no pointer into it.
    state.tokens = &tokens;
    unsigned lines = 0;
    const int r = FRReadLines(stream, ParseStart, &state, &lines);
    // Positive results count as success. An input without any lines would also pass, so the
    // missing font turns it into -1. On an error after STARTFONT the caller still gets the partly
    // filled font, so it must look at the result and not just at the pointer.
    result = r < 0 ? r : 0;
    if (!state.font && result == 0)
        result = -1;
    return std::move(state.font);
}

std::string GetBDFError(int code) {
    // The numbers are those the handlers return, so a new error code needs a text here or it falls
    // to the unknown error.
    switch (code) {
    case 0: return "BDF font imported properly";
    case -1: return "BDF Font Error: No font header";
    case -2: return "BDF Font Error: Missing font name";
    case -3: return "BDF Font Error: Missing font size";
    case -4: return "BDF Font Error: Missing font bounding box";
    case -5: return "BDF Font Error: No glyphs defined in the font";
    case -6: return "BDF Font Error: One of glyphs is missing the header";
    case -7: return "BDF Font Error: Missing encoding";
    case -8: return "BDF Font Error: One of glyphs is missing the bounding box";
    case -10: return "BDF Font Error: Not console font";
    case -11: return "BDF Font Error: Not MF font";
    case -12: return "BDF Font Error: Not PSF font";
    case -13: return "BDF Font Error: Font is not black-white which is not supported by Velmora";
    case -99: return "BDF Font Error: Font is empty";
    case -100: return "BDF Font Error: Incorrect line in the font file";
    default: return "BDF Font Error: Unknown error";
    }
}
