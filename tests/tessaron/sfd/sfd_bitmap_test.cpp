// Bitmap strikes of SFD fonts: headers, properties and glyph bitmaps, checked by hand and against FontForge.
#include "sfd_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using fontforge_sfd::BDFChar;
using fontforge_sfd::BDFFont;
using fontforge_sfd::SfdParserImpl;
using fontforge_sfd::SplineFont;

namespace {

struct Read {
    SfdParserImpl reader;
    SplineFont font;
    // Starts at a value that the tests don't accept, as they expect 1 from a successful read.
    int result = -1;

    explicit Read(const std::string& text)
    {
        reader.setInput(text);
        result = reader.SFDRead(font);
    }
    // Flattens the linked list of strikes into a vector, in list order, so that tests can count
    // and index them. Only the pointers are copied.
    std::vector<const BDFFont*> strikes() const
    {
        std::vector<const BDFFont*> out;
        for (const BDFFont* s = font.bitmaps; s; s = s->next)
            out.push_back(s);
        return out;
    }
};

// Two glyphs in slots 65 and 66, glyph 1 with a vertical advance of 500 on a 1000-unit em.
const char* const kFont = "SplineFontDB: 3.2\nFontName: Test\nAscent: 800\nDescent: 200\n"
                          "Encoding: UnicodeBmp\nBeginChars: 65536 2\n"
                          "StartChar: A\nEncoding: 65 65 0\nWidth: 600\nVWidth: 1000\nEndChar\n"
                          "StartChar: B\nEncoding: 66 66 1\nWidth: 1000\nVWidth: 500\nEndChar\n"
                          "EndChars\n";

// The bytes as SFD writes them: groups of four, padded with zeros, "z" for a zero group.
std::string ascii85(std::vector<uint8_t> bytes)
{
    while (bytes.size() % 4)
        bytes.push_back(0);
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        // The first byte is the most significant one.
        uint32_t v = uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 | uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
        if (v == 0) {
            out += 'z';
            continue;
        }
        char group[5];
        // v % 85 gives the lowest digit first, so the group is filled from its end. ff c0 81 40
        // has the digits 82, 16, 73, 16, 45 and becomes "s1j1N".
        for (int k = 4; k >= 0; --k) {
            group[k] = char('!' + v % 85);
            v /= 85;
        }
        out.append(group, 5);
    }
    return out;
}

std::string withStrikes(const std::string& body)
{
    // The strikes come after EndChars, when the glyphs they refer to have been read. The body must
    // end in a newline.
    return std::string(kFont) + body + "EndSplineFont\n";
}

} // namespace

TEST(SfdBitmap, StrikeHeaders)
{
    // A header needs at least four numbers; a depth and a foundry may follow. Without a depth the
    // strike has one bit per pixel. Depths 2, 4 and 8 give 4, 16 and 256 levels, and 3 is refused.
    struct Case {
        const char* header;
        bool made;
        int levels; // 0: one bit per pixel, no colour table
        const char* foundry;
    } cases[] = {
        {"12 2 10 2", true, 0, ""},
        {"12 2 10 2 1 Misc", true, 0, "Misc"},
        {"12 2 10 2 2", true, 4, ""},
        {"12 2 10 2 4 FontForge", true, 16, "FontForge"},
        {"12 2 10 2 8", true, 256, ""},
        {"12 2 10 2 3", false, 0, ""},
        {"0 2 10 2", false, 0, ""},
        {"12 -1 10 2", false, 0, ""},
        {"12 2 -10 2", false, 0, ""},
        {"12 2 10", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Read r(withStrikes(std::string("BitmapFont: ") + c.header + "\nEndBitmapFont\n"));
        // A refused strike is left out, but reading the font still succeeds.
        EXPECT_EQ(r.result, 1);
        const auto strikes = r.strikes();
        ASSERT_EQ(strikes.size(), c.made ? 1u : 0u);
        if (!c.made)
            continue;
        const BDFFont* s = strikes[0];
        EXPECT_EQ(s->pixel_size, 12);
        EXPECT_EQ(s->strike_ascent, 10);
        EXPECT_EQ(s->strike_descent, 2);
        EXPECT_EQ(s->foundry, c.foundry);
        EXPECT_EQ(s->parent_font, &r.font);
        // The strike is sized by the glyph count of the font as read; empty trailing slots go later.
        EXPECT_GE(s->glyph_count, r.font.glyph_count);
        EXPECT_EQ(s->glyphs.size(), size_t(s->glyph_count));
        if (!c.levels) {
            EXPECT_EQ(s->clut, nullptr);
            continue;
        }
        ASSERT_NE(s->clut, nullptr);
        EXPECT_EQ(s->clut->count, c.levels);
        EXPECT_TRUE(s->clut->is_grey);
        EXPECT_EQ(s->clut->transparent_index, -1);
        // Level 0 is white and the last level is black.
        EXPECT_EQ(s->clut->clut[0], 0xffffffu);
        EXPECT_EQ(s->clut->clut[c.levels - 1], 0u);
        // Each level is darker than the one before it.
        for (int i = 1; i < c.levels; ++i)
            EXPECT_LT(s->clut->clut[i] & 0xff, s->clut->clut[i - 1] & 0xff) << i;
    }
}

TEST(SfdBitmap, StrikesChainInFileOrderAndReadTheirKeywords)
{
    // A property line holds a name, a type and a value, so "PIXEL_SIZE 18 12" is type 18 with the
    // value 12. The first strike ends with a BDFRefChar line, after which the second strike must
    // still be found.
    Read r(withStrikes("BitmapFont: 12 2 10 2 1\nResolution: 75\n"
                       "BDFStartProperties: 3\nFONT 0 \"-misc-test-medium-r-normal--12-120-75-75-p-60-iso10646-1\"\n"
                       "PIXEL_SIZE 18 12\nCOPYRIGHT 1 \"Free \"as\" in air\"\nBDFEndProperties\n"
                       "BDFRefChar: 1 0 0 0 N\nEndBitmapFont\n"
                       "BitmapFont: 16 2 13 3 8\nEndBitmapFont\n"));
    const auto strikes = r.strikes();
    ASSERT_EQ(strikes.size(), 2u);
    EXPECT_EQ(strikes[0]->pixel_size, 12);
    EXPECT_EQ(strikes[1]->pixel_size, 16);
    EXPECT_EQ(strikes[0]->resolution, 75);
    ASSERT_EQ(strikes[0]->prop_count, 3);
    ASSERT_EQ(strikes[0]->props.size(), 3u);
    EXPECT_EQ(strikes[0]->props[0].name, "FONT");
    EXPECT_EQ(strikes[0]->props[0].text_value, "-misc-test-medium-r-normal--12-120-75-75-p-60-iso10646-1");
    EXPECT_EQ(strikes[0]->props[1].name, "PIXEL_SIZE");
    EXPECT_EQ(strikes[0]->props[1].type, 18);
    EXPECT_EQ(strikes[0]->props[1].int_value, 12);
    // Only the outer quotes go.
    EXPECT_EQ(strikes[0]->props[2].text_value, "Free \"as\" in air");
}

TEST(SfdBitmap, GlyphBitmapsTakeTheirRowsAndSizes)
{
    // Two rows of ten pixels. Ten bits need two bytes, so the rows are ff c0 and 81 40.
    const std::vector<uint8_t> oneBit = {0xff, 0xc0, 0x81, 0x40};
    // Two rows of ten pixels at one byte each. The largest value is 19 × 13 = 247, so the bytes
    // don't wrap and are all different; a shifted or swapped byte shows.
    std::vector<uint8_t> grey(20);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 13);
    // The numbers are glyph index, encoding slot, width, xmin, xmax, ymin and ymax, with an
    // optional vertical advance at the end. Both extents are inclusive: 0 to 9 is ten columns.
    Read r(withStrikes("BitmapFont: 12 2 10 2\n"
                       "BDFChar: 0 65 7 0 9 0 1\n" + ascii85(oneBit) + "\n"
                       "BDFChar: 1 66 12 0 0 0 0 9\nz\n"
                       "EndBitmapFont\n"
                       "BitmapFont: 12 2 10 2 8\n"
                       "BDFChar: 0 65 7 0 9 -1 0\n" + ascii85(grey) + "\n"
                       "EndBitmapFont\n"));
    const auto strikes = r.strikes();
    ASSERT_EQ(strikes.size(), 2u);

    const BDFChar* a = strikes[0]->glyphs[0];
    ASSERT_NE(a, nullptr);
    // The strike's glyph points at the font's own glyph object, not at a copy.
    EXPECT_EQ(a->sc, r.font.glyphs[0]);
    EXPECT_EQ(a->glyph_index, 0);
    EXPECT_EQ(a->width, 7);
    EXPECT_EQ(a->depth, 1);
    EXPECT_FALSE(a->byte_data);
    EXPECT_EQ(a->bytes_per_line, 2);
    EXPECT_EQ(a->size, 4);
    EXPECT_EQ(a->bitmap, oneBit);
    // 1000 units of vertical advance at 12 pixels on a 1000-unit em.
    EXPECT_EQ(a->vwidth, 12);

    const BDFChar* b = strikes[0]->glyphs[1];
    ASSERT_NE(b, nullptr);
    // The 9 written on the line wins over the advance scaled from the font, which would be 500 ×
    // 12 / 1000 = 6.
    EXPECT_EQ(b->vwidth, 9);
    // One pixel needs one byte. The "z" group stands for four, and the three left over are not
    // kept.
    EXPECT_EQ(b->bitmap, std::vector<uint8_t>(1, 0));

    const BDFChar* g = strikes[1]->glyphs[0];
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->byte_data);
    EXPECT_EQ(g->depth, 8);
    EXPECT_EQ(g->bytes_per_line, 10);
    EXPECT_EQ(g->size, 20);
    EXPECT_EQ(g->bitmap, grey);
    // A glyph without a bitmap in this strike leaves a null entry, so code that walks glyphs has
    // to check for it.
    EXPECT_EQ(strikes[1]->glyphs[1], nullptr);

    // A glyph whose advance is not the em has its width set.
    EXPECT_TRUE(r.font.glyphs[0]->width_set);
    EXPECT_FALSE(r.font.glyphs[1]->width_set);
}

TEST(SfdBitmap, SixNumberLinesFindTheirGlyphThroughTheEncoding)
{
    // Without a glyph index the line starts with the slot: 66 belongs to glyph 1. The rest is
    // width, xmin, xmax, ymin and ymax.
    Read r(withStrikes("BitmapFont: 12 2 10 2 2\n"
                       "BDFChar: 66 8 0 3 0 0\n!!!!%\n"
                       "EndBitmapFont\n"));
    const auto strikes = r.strikes();
    ASSERT_EQ(strikes.size(), 1u);
    EXPECT_EQ(strikes[0]->glyphs[0], nullptr);
    const BDFChar* b = strikes[0]->glyphs[1];
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->glyph_index, 1);
    EXPECT_EQ(b->width, 8);
    EXPECT_EQ(b->depth, 2);
    // Four pixels take four bytes: at depth 2 each pixel still has a byte of its own.
    EXPECT_EQ(b->bytes_per_line, 4);
    // Scaled from the font: 500 units × 12 pixels / 1000 units.
    EXPECT_EQ(b->vwidth, 6);
}

TEST(SfdBitmap, RejectedBitmapsAddNothingAndTheStrikeReadsOn)
{
    // Each line breaks one rule. The last one would need 30001 × 30001 pixels at a byte each,
    // about 900 million bytes, although its numbers fit in 16 bits.
    const char* const rejected[] = {
        "BDFChar: 67 8 0 3 0 0\n",          // slot of no glyph
        "BDFChar: 70000 8 0 3 0 0\n",       // slot beyond the encoding
        "BDFChar: -1 65 8 0 3 0 0\n",       // negative glyph index
        "BDFChar: 5 65 8 0 3 0 0\n",        // glyph index beyond the font
        "BDFChar: 0 -3 8 0 3 0 0\n",        // negative slot
        "BDFChar: 0 65 8 4 3 0 0\n",        // xmax below xmin
        "BDFChar: 0 65 8 0 3 2 1\n",        // ymax below ymin
        "BDFChar: 0 65 8 0 3 0\n",          // too few numbers with a glyph index
        "BDFChar: 0 65 8 0 40000 0 0\n",    // extent beyond 16 bits
        "BDFChar: 0 65 8 0 30000 0 30000\n" // hundreds of megabytes asked for
    };
    for (const char* line : rejected) {
        SCOPED_TRACE(line);
        // Bitmap data follows the refused line, as it would a good one. The reader has to get past
        // it and still find the next glyph, which the check on glyph 1 proves.
        Read r(withStrikes(std::string("BitmapFont: 12 2 10 2 8\n") + line + "s8W-!s8W-!\n" +
                           "BDFChar: 1 66 8 0 0 0 0\nz\nEndBitmapFont\n"));
        const auto strikes = r.strikes();
        ASSERT_EQ(strikes.size(), 1u);
        EXPECT_EQ(strikes[0]->glyphs[0], nullptr);
        EXPECT_NE(strikes[0]->glyphs[1], nullptr);
    }
}

TEST(SfdBitmap, InputEndingInsideABitmapLeavesItBlank)
{
    // The text stops after one group of data, with neither EndBitmapFont nor EndSplineFont. The
    // strike and its glyph must be kept all the same.
    Read r(std::string(kFont) + "BitmapFont: 12 2 10 2 8\nBDFChar: 0 65 8 0 99 0 99\ns8W-!");
    const auto strikes = r.strikes();
    ASSERT_EQ(strikes.size(), 1u);
    const BDFChar* a = strikes[0]->glyphs[0];
    ASSERT_NE(a, nullptr);
    // 100 × 100 pixels at one byte each: the bitmap has its full size although the input held only
    // its first four bytes. An ASSERT, because both ends are indexed next.
    ASSERT_EQ(a->bitmap.size(), 10000u);
    EXPECT_EQ(a->bitmap[0], 0xff);
    EXPECT_EQ(a->bitmap[9999], 0);
}

// FontForge imports a BDF font written here and saves it as SFD; our strikes must hold the BDF's rows.
TEST(SfdBitmap, FontForgeSavedStrikesHoldTheImportedBdfRows)
{
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char dir[] = "/tmp/sfd_bitmap_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string bdf = std::string(dir) + "/t.bdf";
    const std::string sfd = std::string(dir) + "/t.sfd";
    {
        // The inner scope closes the stream, so the whole file is on disk before Python opens it.
        std::ofstream out(bdf);
        out << "STARTFONT 2.1\nFONT -misc-test-medium-r-normal--12-120-75-75-c-80-iso10646-1\n"
               "SIZE 12 75 75\nFONTBOUNDINGBOX 10 12 0 -2\n"
               "STARTPROPERTIES 3\nFONT_ASCENT 10\nFONT_DESCENT 2\nCOPYRIGHT \"Public domain\"\nENDPROPERTIES\n"
               "CHARS 2\n"
               "STARTCHAR A\nENCODING 65\nSWIDTH 833 0\nDWIDTH 10 0\nBBX 10 3 0 0\nBITMAP\nFFC0\n8140\nAA80\nENDCHAR\n"
               "STARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 5 2 1 -1\nBITMAP\nF8\n50\nENDCHAR\n"
               "ENDFONT\n";
    }
    const std::string said = sfdtest::python("import fontforge\n"
                                             "f = fontforge.font()\n"
                                             "f.encoding = 'UnicodeBmp'\n"
                                             "for ch in 'AB':\n"
                                             "    f.createChar(ord(ch)).width = 600\n"
                                             "f.importBitmaps('" + bdf + "')\n"
                                             "f.save('" + sfd + "')\n"
                                             "print('sizes', *f.bitmapSizes)\n");
    // Read before the files are removed. When the script could not save the font this is empty,
    // and the test is skipped below instead of failing.
    const std::string text = sfdtest::readFile(sfd);
    std::remove(bdf.c_str());
    std::remove(sfd.c_str());
    ::rmdir(dir);
    if (text.empty())
        GTEST_SKIP() << "FontForge's Python module is missing: " << said;
    EXPECT_NE(said.find("sizes 12"), std::string::npos) << said;

    Read r(text);
    ASSERT_EQ(r.result, 1);
    const auto strikes = r.strikes();
    ASSERT_EQ(strikes.size(), 1u);
    const BDFFont* s = strikes[0];
    EXPECT_EQ(s->pixel_size, 12);
    EXPECT_EQ(s->strike_ascent, 10);
    EXPECT_EQ(s->strike_descent, 2);
    EXPECT_EQ(s->resolution, 75);
    EXPECT_EQ(s->clut, nullptr);
    bool copyright = false;
    for (const auto& p : s->props)
        if (p.name == "COPYRIGHT")
            copyright = p.text_value == "Public domain";
    EXPECT_TRUE(copyright);

    // The expected extents follow from the BBX lines, which give width, height and offsets. B has
    // "5 2 1 -1": x runs from 1 to 1 + 5 − 1 = 5 and y from -1 to -1 + 2 − 1 = 0. Five pixels fit
    // in one byte, so each of its rows is a single byte.
    struct Want {
        const char* name;
        int width, xmin, xmax, ymin, ymax;
        std::vector<uint8_t> rows;
    } wants[] = {
        {"A", 10, 0, 9, 0, 2, {0xff, 0xc0, 0x81, 0x40, 0xaa, 0x80}},
        {"B", 6, 1, 5, -1, 0, {0xf8, 0x50}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        const BDFChar* found = nullptr;
        // Looked up by name, so the test doesn't depend on the glyph order FontForge chose. Empty
        // slots and entries without a font glyph are passed over.
        for (const BDFChar* bc : s->glyphs)
            if (bc && bc->sc && bc->sc->name == w.name)
                found = bc;
        ASSERT_NE(found, nullptr);
        // The width is in the strike's pixels, from DWIDTH, and not the 600 units the script gave
        // the outline glyph.
        EXPECT_EQ(found->width, w.width);
        EXPECT_EQ(found->xmin, w.xmin);
        EXPECT_EQ(found->xmax, w.xmax);
        EXPECT_EQ(found->ymin, w.ymin);
        EXPECT_EQ(found->ymax, w.ymax);
        EXPECT_EQ(found->bitmap, w.rows);
    }
}
