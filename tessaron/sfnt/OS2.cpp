// The sfnt OS/2 table: reading and writing every version, and recalculation from the glyphs.
#include "tessaron/sfnt/OS2.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

#include <cmath>
#include <cstdio>

namespace ot {

// ---- PANOSE ----

void tOS2::Panose::init() {
    // No font carries over its digits from an earlier table: tOS2::init calls this, and ten zeros
    // are also what a new Panose starts with.
    for (auto& d : digits)
        d = 0;
}

// Ten values of at most five digits, nine blanks and the terminator take 60 bytes, so the buffer
// of 80 holds every possible result. The text has the form that load reads back.
tOS2::Panose::operator std::string() const {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%hu %hu %hu %hu %hu %hu %hu %hu %hu %hu", digits[0], digits[1], digits[2],
                  digits[3], digits[4], digits[5], digits[6], digits[7], digits[8], digits[9]);
    return buf;
}

// Scanning stops at the first text that is not a number, and the remaining digits keep their old
// values: "2 11 x 4" sets the first two and leaves the other eight alone, the 4 included. Empty
// text therefore changes nothing.
void tOS2::Panose::load(std::string const& text) {
    std::sscanf(text.c_str(), " %hu %hu %hu %hu %hu %hu %hu %hu %hu %hu", &digits[0], &digits[1], &digits[2],
                &digits[3], &digits[4], &digits[5], &digits[6], &digits[7], &digits[8], &digits[9]);
}

// ---- fsType ----

uint16_t tOS2::packEmbedding(Embedding const& e) {
    // The word is built from nothing but the level and the two flags, so other bits of a word that
    // was read are not written back. Level 2 with noSubsetting gives 0x0004 | 0x0100 = 0x0104; a
    // level outside 1 to 3 adds no bit.
    uint16_t word = 0;
    switch (e.level) {
    case 1: word = 0x0002; break;
    case 2: word = 0x0004; break;
    case 3: word = 0x0008; break;
    default: break;
    }
    if (e.noSubsetting)
        word |= 0x0100;
    if (e.bitmapOnly)
        word |= 0x0200;
    return word;
}

// The lowest permission bit wins when several are set: 0x000C has bits 2 and 3 and gives level 2.
// The two flags are taken from the high byte whatever the level turns out to be.
void tOS2::unpackEmbedding(Embedding& e, uint16_t fsType) {
    e.noSubsetting = fsType & 0x0100;
    e.bitmapOnly = fsType & 0x0200;
    if ((fsType & 0xFF) == 0)
        e.level = 0;
    else if (fsType & 0x0002)
        e.level = 1;
    else if (fsType & 0x0004)
        e.level = 2;
    else if (fsType & 0x0008)
        e.level = 3;
    // only bit 0 or bits 4 to 7: the level stays as it was
}

// ---- the table ----

tOS2::tOS2() { init(); }

tOS2::~tOS2() = default;

// Sets the same values as the member initialisers in the header, so a changed default has to be
// changed in both places. get does not call this: fields that a short table version lacks simply
// keep what they held, which in a new table are these defaults.
void tOS2::init() {
    version = 4;
    xAvgCharWidth = 0;
    usWeightClass = 400;
    usWidthClass = 5;
    fsType = Embedding();
    // unpackEmbedding can leave the level untouched, so it needs a defined start: on a new table a
    // word of 0x0010 leaves level 0.
    fsType.level = 0;
    ySubscriptXSize = 205;
    ySubscriptYSize = 205;
    ySubscriptXOffset = 0;
    ySubscriptYOffset = 287;
    ySuperscriptXSize = 205;
    ySuperscriptYSize = 205;
    ySuperscriptXOffset = 0;
    ySuperscriptYOffset = 963;
    yStrikeoutSize = 102;
    yStrikeoutPosition = 512;
    sFamilyClass = 0;
    panose.init();
    ulUnicodeRange.reset();
    achVendID = "SWAP";
    fsSelection.init(0);
    usFirstCharIndex = 0;
    usLastCharIndex = 0;
    sTypoAscender = 1434;
    sTypoDescender = -410;
    sTypoLineGap = 102;
    usWinAscent = 0;
    usWinDescent = 0;
    ulCodePageRange.reset();
    sxHeight = 1024;
    sCapHeight = 1434;
    usDefaultChar = 0;
    usBreakChar = 32;
    usMaxContext = 0;
    state = StateInitialised;
}

// Fields are read strictly in table order from the table's offset, with no further seeking, so
// each read has to consume exactly the width of its field or everything after it shifts.
void tOS2::get(Stream* in) {
    Stream& s = *input(in);
    s.seekg(offset, std::ios::beg);
    version = s.us();
    xAvgCharWidth = s.s();
    usWeightClass = s.us();
    // Only 1 to 10 are scaled, so 7 becomes 700 and 10 becomes 1000, while 0 and values from 11 up
    // stay as read.
    if (usWeightClass >= 1 && usWeightClass <= 10)
        usWeightClass *= 100; // some old fonts give the weight in hundreds
    usWidthClass = s.us();
    unpackEmbedding(fsType, s.us());
    // The order of this array is the order in the file and must match the one in put. The values
    // are held unsigned: a negative offset such as -10 is kept as 65526 and goes out again with
    // the same 16 bits.
    uint16_t* eleven[] = {&ySubscriptXSize,     &ySubscriptYSize,     &ySubscriptXOffset, &ySubscriptYOffset,
                          &ySuperscriptXSize,   &ySuperscriptYSize,   &ySuperscriptXOffset,
                          &ySuperscriptYOffset, &yStrikeoutSize,      &yStrikeoutPosition, &sFamilyClass};
    for (uint16_t* v : eleven)
        *v = s.us();
    for (auto& d : panose.digits)
        d = s.b();
    // Bit b of word w lands at index 32 * w + b, so bit 3 of the third word (w = 2) becomes index
    // 67. put uses the same mapping in reverse.
    for (int word = 0; word < 4; ++word) {
        uint32_t const bits = s.ul();
        for (int b = 0; b < 32; ++b)
            ulUnicodeRange[32 * word + b] = (bits >> b) & 1;
    }
    // All four bytes are consumed before the text is cut at the first zero byte; stopping the read
    // there would leave the stream short of fsSelection.
    char vendor[4];
    for (char& c : vendor)
        c = static_cast<char>(s.b());
    achVendID.clear();
    for (char c : vendor) {
        if (c == 0)
            break;
        achVendID.push_back(c);
    }
    fsSelection.init(s.us());
    usFirstCharIndex = s.us();
    usLastCharIndex = s.us();
    sTypoAscender = s.s();
    sTypoDescender = s.s();
    sTypoLineGap = s.s();
    usWinAscent = s.us();
    usWinDescent = s.us();
    state = StateLoaded;
    // A version 0 table ends before the code page words, and version 1 ends after them. The
    // skipped fields are not reset here.
    if (version != 0) {
        for (int word = 0; word < 2; ++word) {
            uint32_t const bits = s.ul();
            for (int b = 0; b < 32; ++b)
                ulCodePageRange[32 * word + b] = (bits >> b) & 1;
        }
    }
    if (version != 0 && version != 1) {
        sxHeight = s.s();
        sCapHeight = s.s();
        usDefaultChar = s.us();
        usBreakChar = s.us();
        usMaxContext = s.us();
    }
    // The stream fills a read that runs into the end with zeros; a table that ends inside its last
    // field is as truncated as one that ends earlier.
    if (!s.in->good())
        throw Exception(2);
}

void tOS2::put(Stream* out) {
    Stream& s = *output(out);
    // The optical-size fields of version 5 have no place here, so such a table goes out as version 4:
    // a version 5 number over version 4 fields would announce four bytes that are not there.
    uint16_t const written = version > 4 ? 4 : version;
    // The member version keeps its value; only the number written is lowered, and the tests
    // further down use that number so that the fields match it.
    s.us(written);
    s.s(xAvgCharWidth);
    s.us(usWeightClass);
    s.us(usWidthClass);
    s.us(packEmbedding(fsType));
    uint16_t const eleven[] = {ySubscriptXSize,     ySubscriptYSize,   ySubscriptXOffset, ySubscriptYOffset,
                               ySuperscriptXSize,   ySuperscriptYSize, ySuperscriptXOffset,
                               ySuperscriptYOffset, yStrikeoutSize,    yStrikeoutPosition, sFamilyClass};
    for (uint16_t v : eleven)
        s.us(v);
    // One byte per digit goes out, so the values have to lie between 0 and 255.
    for (uint16_t d : panose.digits)
        s.b(static_cast<uint8_t>(d));
    for (int word = 0; word < 4; ++word) {
        uint32_t bits = 0;
        for (int b = 0; b < 32; ++b)
            if (ulUnicodeRange[32 * word + b])
                bits |= 1u << b;
        s.ul(bits);
    }
    // The tag always takes four bytes: "AB" is padded with two blanks, and text after the fourth
    // character is dropped.
    for (std::size_t i = 0; i < 4; ++i)
        s.b(static_cast<uint8_t>(i < achVendID.size() ? achVendID[i] : ' '));
    s.us(static_cast<uint16_t>(fsSelection));
    s.us(usFirstCharIndex);
    s.us(usLastCharIndex);
    s.s(sTypoAscender);
    s.s(sTypoDescender);
    s.s(sTypoLineGap);
    s.us(usWinAscent);
    s.us(usWinDescent);
    if (written != 0) {
        for (int word = 0; word < 2; ++word) {
            uint32_t bits = 0;
            for (int b = 0; b < 32; ++b)
                if (ulCodePageRange[32 * word + b])
                    bits |= 1u << b;
            s.ul(bits);
        }
    }
    if (written != 0 && written != 1) {
        s.s(sxHeight);
        s.s(sCapHeight);
        s.us(usDefaultChar);
        s.us(usBreakChar);
        s.us(usMaxContext);
    }
    state = StateWritten;
}

// Without an owning file a null list is passed on, which gives an index range of 0 to 0 and leaves
// the average width alone.
void tOS2::recalc() { recalcFrom(file ? file->glyphs() : nullptr); }

void tOS2::recalcFrom(std::vector<ts::Glyph*> const* glyphs) {
    // The range starts inverted, so first > last after the loop means that no code point was
    // found.
    uint32_t first = 0xFFFF, last = 0;
    uint32_t sum = 0, count = 0;
    if (glyphs) {
        for (ts::Glyph const* g : *glyphs) {
            if (!g)
                continue;
            double const advance = g->layerAdvanceWidth(std::string()); // the active layer's advance
            // Glyphs without a positive advance count neither in the sum nor in the divisor:
            // advances of 0, 500 and 700 average 1200 / 2 = 600. Fractions are cut at each
            // addition, not at the end.
            if (advance > 0) {
                // the running sum is kept in 32 bits
                sum = static_cast<uint32_t>(std::fmod(std::trunc(double(sum) + advance), 4294967296.0));
                ++count;
            }
            for (unsigned u : g->unicodes) {
                if (u < first)
                    first = u;
                // The fields have 16 bits, so higher code points only push the last index to
                // 0xFFFF. U+0041 with U+1F600 gives 0x0041 to 0xFFFF; U+1F600 alone gives 0xFFFF
                // for both.
                if (u > 0xFFFF)
                    last = 0xFFFF;
                else if (u > last)
                    last = u;
            }
        }
    }
    if (first > last)
        first = last = 0;
    usFirstCharIndex = static_cast<uint16_t>(first);
    usLastCharIndex = static_cast<uint16_t>(last);
    // With nothing counted the previous average stays, which also avoids a division by zero.
    if (count > 0)
        xAvgCharWidth = static_cast<int16_t>(static_cast<uint16_t>(sum / count));
    state = StateRecalculated;
}

} // namespace ot
