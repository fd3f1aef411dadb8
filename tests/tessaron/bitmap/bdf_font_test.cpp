// The BDF reader against literal files and against FreeType's BDF driver on a generated font.
#include "tessaron/bitmap/BdfFont.h"
#include "tessaron/bitmap/FRText.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace {

// The opening lines shared by the glyph tests. They end before CHARS and hold no properties block,
// so nothing here overrides values taken from the bounding box.
const char* kHeader = "STARTFONT 2.1\n"
                      "FONT -test-fixed-medium-r-normal--16-160-75-75-c-80-iso10646-1\n"
                      "SIZE 16 75 75\n"
                      "FONTBOUNDINGBOX 8 16 0 -2\n";

// Reads a font from text in memory. The result code comes back through the reference, and a failed
// read can still return a font holding what was read up to then.
std::unique_ptr<SBmpFont> load(const std::string& text, int& code) {
    std::istringstream in(text);
    return loadBDFFont(in, code);
}

// Puts a glyph section behind the shared header. The count is 1 whatever the body holds. The
// reader does not stop at it: a body with three glyphs gives three.
std::string glyph(const std::string& body) {
    return std::string(kHeader) + "CHARS 1\n" + body;
}

TEST(BdfFont, HeaderAndPropertiesAreRead) {
    // Started at 1, a value that none of these tests expects, so that a 0 afterwards must have
    // been written by the reader.
    int code = 1;
    auto f = load("STARTFONT 2.1\nCOMMENT made here\n# a note\n\nFONT  -a-b-c   d\nSIZE 12 96 72\n"
                  "FONTBOUNDINGBOX 9 14 -1 -3\nSTARTPROPERTIES 4\nFAMILY_NAME \"Test Sans\"\n"
                  "SLANT \"I\"\nFONT_DESCENT 2\nCAP_HEIGHT 9\nFOUNDRY \"\"\nENDPROPERTIES\nCHARS 0\nENDFONT\n",
                  code);
    ASSERT_TRUE(f);
    EXPECT_EQ(code, 0);
    // The name is put together again from split words, so the runs of blanks in the FONT line
    // shrink to a single one.
    EXPECT_EQ(f->fontName, "-a-b-c d");
    EXPECT_EQ(f->pointSize, 12);
    EXPECT_EQ(f->xResolution, 96);
    EXPECT_EQ(f->yResolution, 72);
    EXPECT_EQ(f->bitsPerPixel, 1);
    EXPECT_EQ(f->width, 9);
    EXPECT_EQ(f->xOffset, -1);
    // There is no FONT_ASCENT here, so the ascent comes from the bounding box: height 14 plus
    // offset -3 gives 11.
    EXPECT_EQ(f->ascent, 11);
    // FONT_DESCENT counts downwards as a positive number and is stored negated. It also replaces
    // the -3 that the bounding box would give.
    EXPECT_EQ(f->descent, -2);
    EXPECT_EQ(f->familyName, "Test Sans");
    EXPECT_EQ(f->slant, "I");
    EXPECT_EQ(f->capHeight, 9);
    // The quotes are stripped, so a property of two quotes alone gives an empty string.
    EXPECT_EQ(f->foundry, "");
}

// The header lines have a fixed order: STARTFONT, FONT, SIZE, then FONTBOUNDINGBOX, with CHARS
// before the first STARTCHAR. The early rows each leave out one step and expect the code for it.
// The others give a depth of 2 bits and keywords the reader does not accept.
TEST(BdfFont, ResultCodesOfBrokenFiles) {
    const struct {
        const char* text;
        int code;
        // Whether a font object comes back at all. Only text that does not begin with STARTFONT
        // gives none; later errors return the font as far as it was filled.
        bool font;
    } cases[] = {
        {"", -1, false},
        {"FONT x\nSTARTFONT 2.1\n", -1, false},
        {"STARTFONT 2.1\nSIZE 16 75 75\n", -2, true},
        {"STARTFONT 2.1\nFONT x\nFONTBOUNDINGBOX 8 16 0 -2\n", -3, true},
        {"STARTFONT 2.1\nFONT x\nSIZE 16 75 75 2\n", -13, true},
        {"STARTFONT 2.1\nFONT x\nCONTENTVERSION 3\n", -100, true},
        {"STARTFONT 2.1\nFONT x\nMETRICSSET 0\n", -100, true},
        {"STARTFONT 2.1\nSTARTPROPERTIES 1\nENDPROPERTIES\nSTARTCHAR a\n", -5, true},
    };
    for (const auto& c : cases) {
        int code = 1;
        auto f = load(c.text, code);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(bool(f), c.font) << c.text;
    }
    EXPECT_EQ(GetBDFError(-13), "BDF Font Error: Font is not black-white which is not supported by Velmora");
    // A number without a message of its own gets the general text instead of an empty one.
    EXPECT_EQ(GetBDFError(-42), "BDF Font Error: Unknown error");
}

TEST(BdfFont, GlyphErrorsKeepWhatWasRead) {
    int code = 0;
    auto f = load(glyph("STARTCHAR a\nENCODING 97\nBITMAP\nFF\nENDCHAR\n"), code);
    // BITMAP needs a BBX before it, since the row size comes from the box. The glyph was already
    // added at STARTCHAR, so it stays in the list with its encoding.
    EXPECT_EQ(code, -8);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->glyphs.size(), 1u);
    EXPECT_EQ(f->glyphs[0].encoding, 97);

    // ENDCHAR closes the current glyph, so the ENCODING after it belongs to no glyph and is
    // refused.
    f = load(glyph("STARTCHAR a\nENDCHAR\nENCODING 5\n"), code);
    EXPECT_EQ(code, -6);
    // Glyph lines before any glyph have nothing to land in.
    f = load(glyph("DWIDTH 8 0\n"), code);
    EXPECT_EQ(code, -6);
    f = load(glyph("STARTCHAR a\nWHATEVER 1\n"), code);
    EXPECT_EQ(code, -100);
}

TEST(BdfFont, FontAscentOutsidePropertiesIsAFontLine) {
    int code = 1;
    auto f = load("STARTFONT 2.1\nFONT_ASCENT 14\n", code);
    ASSERT_TRUE(f);
    EXPECT_EQ(code, 0);
    // The line is taken as a FONT line by the way it begins. Its first word is dropped and the
    // rest becomes the name, which leaves "14".
    EXPECT_EQ(f->fontName, "14");
}

TEST(BdfFont, RowsWidthsAndSigns) {
    int code = 1;
    // The first glyph has a row with a single digit and one row more than its box allows. The
    // second leaves its encoding at -1 and writes its hex in lower case. The third gives more
    // digits than its width needs.
    auto f = load(glyph("STARTCHAR two rows\nENCODING 65\nSWIDTH -500 0\nBBX 8 2 0 0\nBITMAP\nFF\n8\n77\nENDCHAR\n"
                        "STARTCHAR b\nENCODING -1\nBBX 6 1 -2 -3\nBITMAP\nfc\nENDCHAR\n"
                        "STARTCHAR c\nENCODING 3\nDWIDTH 9 0\nBBX 12 1 0 0\nBITMAP\nABCDEF\nENDCHAR\nENDFONT\n"),
                  code);
    ASSERT_TRUE(f);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(f->glyphs.size(), 3u);
    const SGlyph& a = f->glyphs[0];
    EXPECT_EQ(a.name, "two rows");
    EXPECT_EQ(a.scalableWidth, 0); // read unsigned, as the format's widths are
    // Without a DWIDTH line the advance falls back to the width of the box, here 8 and for the
    // second glyph 6. The third has DWIDTH 9, which wins over its width of 12.
    EXPECT_EQ(a.advanceWidth, 8);
    // The lone digit 8 is read as the value 0x08, not as the high half of a byte. The row 77 is
    // dropped, as the box has only two rows.
    EXPECT_EQ(a.pixels(), (std::vector<unsigned char>{0xFF, 0x08}));
    const SGlyph& b = f->glyphs[1];
    EXPECT_EQ(b.encoding, -1);
    EXPECT_EQ(b.xOffset, -2);
    EXPECT_EQ(b.yOffset, -3);
    EXPECT_EQ(b.advanceWidth, 6);
    EXPECT_EQ(b.pixels(), (std::vector<unsigned char>{0xFC}));
    const SGlyph& c = f->glyphs[2];
    EXPECT_EQ(c.advanceWidth, 9);
    // Twelve pixels need (12 + 7) / 8 = 2 bytes, so the EF of ABCDEF is left over.
    EXPECT_EQ(c.bytesPerRow, 2u);
    // Hex beyond the row's own bytes is not read.
    EXPECT_EQ(c.pixels(), (std::vector<unsigned char>{0xAB, 0xCD}));
}

// Storage must follow both the box and the rows really present. A box with a negative or zero
// width, or a negative height, holds nothing, and a huge height reserves nothing for rows that
// never come.
TEST(BdfFont, HostileBoxesStayInsideTheBitmap) {
    const struct {
        const char* bbx;
        // Expected size of the bitmap. A width of 32767 takes (32767 + 7) / 8 = 4096 bytes a row,
        // and two rows are given. The second has only four digits but still takes a full row.
        size_t bytes;
    } cases[] = {
        {"BBX -8 2 0 0", 0},
        {"BBX 8 -2 0 0", 0},
        {"BBX -32768 -32768 0 0", 0},
        {"BBX 0 4 0 0", 0},
        {"BBX 3 1 0 0", 1},
        {"BBX 32767 32767 0 0", 4096u * 2}, // only the rows given are held
    };
    // The first row has 40000 digits, or 20000 bytes, which is longer than even the widest box can
    // take, so every case also cuts a row.
    for (const auto& c : cases) {
        int code = 1;
        auto f = load(glyph(std::string("STARTCHAR a\nENCODING 1\n") + c.bbx + "\nBITMAP\n" +
                            std::string(40000, 'F') + "\nFFFF\nENDCHAR\n"),
                      code);
        ASSERT_TRUE(f);
        EXPECT_EQ(code, 0) << c.bbx;
        ASSERT_EQ(f->glyphs.size(), 1u);
        EXPECT_EQ(f->glyphs[0].bitmap.size(), c.bytes) << c.bbx;
    }
}

// The name is tried before the encoding: "0x00e9" gives 0xE9 although the encoding says 5. Hex is
// read after "uni", "U+", "0x" or a dot, and decimal after "C". When the name gives no number, the
// encoding is returned, even if it is -1.
TEST(BdfFont, UnicodeValuesFromNamesAndEncodings) {
    const struct {
        const char* name;
        int encoding;
        int code;
        // Whether a name is handed back through the argument, which is a separate answer from the
        // code: 0xFFFF is returned as a code but without a name.
        bool named;
    } cases[] = {
        {"uni0041", -1, 0x41, true}, {"C65", -1, 65, true},       {"U+20AC", -1, 0x20AC, true},
        {"A.1F600", -1, 0x1F600, true}, {"space", 32, 32, true},  {"ordinary", -1, -1, false},
        {"0x00e9", 5, 0xE9, true},   {"", 0, 0, false},           {"x.notx", 0xFFFF, 0xFFFF, false},
    };
    for (const auto& c : cases) {
        SGlyph g;
        g.name = c.name;
        g.encoding = c.encoding;
        // Filled beforehand, so the cases without a name also prove that the function clears its
        // output.
        std::string out = "stale";
        EXPECT_EQ(g.getUnicodeName(out), c.code) << c.name;
        EXPECT_EQ(!out.empty(), c.named) << c.name << " -> " << out;
    }
}

TEST(BdfText, SplitShiftJoinAndNumbers) {
    char line[] = " a  bc d ";
    FRArgumentsList l;
    FRSplit(" +", line, std::strlen(line), l);
    // The plus sign makes a run of blanks count as one separator, so the two blanks before "bc"
    // give no empty word. The blanks at both ends still do, which makes five: "", "a", "bc", "d"
    // and "".
    ASSERT_EQ(l.count, 5u);
    EXPECT_STREQ(l[0], "");
    EXPECT_STREQ(l[2], "bc");
    EXPECT_STREQ(l[4], "");
    // The token array is closed by a null pointer behind the last word, so it can also be walked
    // without the count.
    EXPECT_EQ(l.tokens[l.count], nullptr);
    FRShift(1, l);
    size_t n = 0;
    // After the shift the first empty word is gone. The last one is still there and leaves the
    // trailing dash; the length of 7 counts the characters without the terminator.
    EXPECT_STREQ(FRJoin('-', &n, l), "a-bc-d-");
    EXPECT_EQ(n, 7u);
    // Shifting by more words than are left empties the list rather than running past its start.
    FRShift(9, l);
    EXPECT_EQ(l.count, 0u);

    // A 0x prefix overrides the base passed in, while "17" in base 8 is 15. Reading stops at the
    // first character that is no digit.
    EXPECT_EQ(FRAToUL("0x1F", nullptr, 10), 0x1Fu);
    EXPECT_EQ(FRAToUL("17", nullptr, 8), 15u);
    EXPECT_EQ(FRAToL("-12z", nullptr, 10), -12);
    // The value is cut to its low 16 bits, not clamped: 70000 becomes 4464.
    EXPECT_EQ(FRAToS("70000", nullptr, 10), int16_t(70000 - 65536));
    EXPECT_EQ(FRAToL("", nullptr, 10), 0);
    EXPECT_EQ(FRAToL(nullptr, nullptr, 10), 0);
}

TEST(BdfText, LineEndsAndNumbers) {
    struct Seen {
        std::vector<std::string> lines;
        std::vector<unsigned> numbers;
    } seen;
    auto cb = [](char* line, size_t length, unsigned number, void*, void* user) -> int {
        auto& s = *static_cast<Seen*>(user);
        s.lines.emplace_back(line, length);
        s.numbers.push_back(number);
        // Any result other than 0 stops the reading and is handed back by FRReadLines, which is
        // where the 7 below comes from.
        return s.lines.size() == 4 ? 7 : 0;
    };
    // A line feed and a carriage return side by side end one line, while two carriage returns end
    // two. The literal is split after \x1A because the d would otherwise be read as another hex
    // digit of the escape.
    std::istringstream in("a\n\rb\r\r#c\n\x1A" "d\ne\nf");
    unsigned last = 0;
    EXPECT_EQ(FRReadLines(in, cb, &seen, &last), 7);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"a", "b", "e", "f"}));
    // Lines that are not passed on still count: 3 is empty, 4 starts with # and 5 with the 0x1A
    // character. The last line has no line end and is delivered all the same.
    EXPECT_EQ(seen.numbers, (std::vector<unsigned>{1, 2, 6, 7}));
    std::istringstream empty("");
    // A stream without any line and a missing callback both give -1, which differs from the 0 of a
    // callback that lets reading go on.
    EXPECT_EQ(FRReadLines(empty, cb, &seen, &last), -1);
    EXPECT_EQ(FRReadLines(in, nullptr, &seen, &last), -1);
}

// A font of glyphs of every small box, offsets of both signs, read by FreeType and by us.
TEST(BdfFont, EveryBitmapEqualsFreeType) {
    // The seed is fixed, so each run builds the same font and a failure can be repeated.
    std::mt19937 rng(29);
    std::ostringstream bdf;
    const int count = 60;
    bdf << "STARTFONT 2.1\nFONT -t-t-medium-r-normal--16-160-75-75-p-80-iso10646-1\nSIZE 16 75 75\n"
           "FONTBOUNDINGBOX 24 24 -4 -6\nSTARTPROPERTIES 4\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT 14\nFONT_DESCENT 2\nENDPROPERTIES\n"
        << "CHARS " << count << "\n";
    for (int i = 0; i < count; ++i) {
        // Widths run from 1 to 20 and heights from 1 to 18 out of step, so the shapes differ. For
        // i = 19 the box is 20 by 8 with 3 bytes a row.
        const int w = 1 + i % 20, h = 1 + (i * 7) % 18, bpr = (w + 7) / 8;
        // The name carries the code in hex and ENCODING carries it in decimal, so std::dec has to
        // follow at once or the numbers after it would come out in hex. The advance is one more
        // than the width, so the two cannot be mistaken for each other.
        bdf << "STARTCHAR uni" << std::hex << std::uppercase << (0x41 + i) << std::dec << "\nENCODING " << 0x41 + i
            << "\nSWIDTH 500 0\nDWIDTH " << w + 1 << " 0\nBBX " << w << " " << h << " " << int(rng() % 7) - 3 << " "
            << int(rng() % 9) - 4 << "\nBITMAP\n";
        for (int y = 0; y < h; ++y) {
            for (int b = 0; b < bpr; ++b) {
                // Padding bits beyond the width stay clear, as the format asks of writers.
                int v = int(rng() % 256);
                // For w = 10 two bits of the last byte are used: 0xFF << 6 keeps just the top two
                // bits of v. Whole bytes are compared later, so stray padding bits could make
                // equal pictures differ.
                if (b == bpr - 1 && w % 8)
                    v &= 0xFF << (8 - w % 8);
                static const char* hex = "0123456789ABCDEF";
                bdf << hex[v >> 4] << hex[v & 15];
            }
            bdf << "\n";
        }
        bdf << "ENDCHAR\n";
    }
    bdf << "ENDFONT\n";
    const std::string text = bdf.str();

    int code = 1;
    auto ours = load(text, code);
    ASSERT_TRUE(ours);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(ours->glyphs.size(), size_t(count));
    // Taken from the properties. The bounding box alone would have given 24 - 6 = 18.
    EXPECT_EQ(ours->ascent, 14);
    EXPECT_EQ(ours->descent, -2);

    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    // FreeType does not copy the buffer of a memory face, so text has to outlive the face.
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(text.data()), FT_Long(text.size()), 0, &face),
              0);
    // FreeType offers a Unicode charmap for this font because of the two CHARSET properties
    // written above.
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    for (const SGlyph& g : ours->glyphs) {
        std::string name;
        ASSERT_EQ(g.getUnicodeName(name), g.encoding);
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(g.encoding), FT_LOAD_DEFAULT), 0) << g.name;
        const FT_Bitmap& bm = face->glyph->bitmap;
        ASSERT_EQ(int(bm.width), g.width) << g.name;
        ASSERT_EQ(int(bm.rows), g.height) << g.name;
        EXPECT_EQ(face->glyph->bitmap_left, g.xOffset) << g.name;
        // FreeType measures from the baseline up to the top row, while BDF gives the lower edge of
        // the box. An offset of -4 and a height of 8 put the top at 4.
        EXPECT_EQ(face->glyph->bitmap_top, g.yOffset + g.height) << g.name;
        // FreeType holds advances in 64ths of a pixel, so the shift brings them back to whole
        // pixels.
        EXPECT_EQ(face->glyph->advance.x >> 6, g.advanceWidth) << g.name;
        const std::vector<unsigned char> px = g.pixels();
        // Each side steps by its own row size, as FreeType's pitch need not equal bytesPerRow.
        // Only the bytes that hold pixels are compared.
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned b = 0; b < g.bytesPerRow; ++b)
                ASSERT_EQ(bm.buffer[y * unsigned(bm.pitch) + b], px[y * g.bytesPerRow + b]) << g.name << " row " << y;
    }
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// A BDF that otf2bdf renders from Debian's DejaVu Sans: every glyph as FreeType's BDF driver reads it.
TEST(BdfFont, OtfToBdfRenderingOfDejaVuEqualsFreeType) {
    const std::string path = std::string(ORVANTA_BINARY_DIR) + "/bdf_dejavu_14.bdf";
    // otf2bdf answers with a non-zero status even when it wrote the font; the file decides.
    const std::string cmd = "otf2bdf -p 14 -r 72 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -o " + path +
                            " >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "otf2bdf made no font";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int code = 1;
    auto ours = load(text, code);
    ASSERT_TRUE(ours);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ours->familyName, "DejaVu Sans");
    EXPECT_EQ(ours->ascent, 12);
    EXPECT_EQ(ours->descent, -3);
    // Makes sure that a real font was read before the loop below compares anything.
    ASSERT_GT(ours->glyphs.size(), 1000u);

    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(text.data()), FT_Long(text.size()), 0, &face),
              0);
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    size_t compared = 0;
    for (const SGlyph& g : ours->glyphs) {
        // A glyph with encoding -1 has no character code to ask FreeType for.
        if (g.encoding < 0)
            continue;
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(g.encoding), FT_LOAD_DEFAULT), 0) << g.name;
        const FT_Bitmap& bm = face->glyph->bitmap;
        // FreeType's sizes are never negative, so a box with a negative width or height is
        // compared as an empty one.
        ASSERT_EQ(int(bm.width), std::max<int>(g.width, 0)) << g.name;
        ASSERT_EQ(int(bm.rows), std::max<int>(g.height, 0)) << g.name;
        EXPECT_EQ(face->glyph->advance.x >> 6, g.advanceWidth) << g.name;
        const std::vector<unsigned char> px = g.pixels();
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned b = 0; b < g.bytesPerRow; ++b)
                ASSERT_EQ(bm.buffer[y * unsigned(bm.pitch) + b], px[y * g.bytesPerRow + b]) << g.name << " row " << y;
        ++compared;
    }
    // Glyphs may be skipped above, so this guards against a pass in which hardly any were
    // compared.
    EXPECT_GT(compared, 1000u);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

} // namespace
