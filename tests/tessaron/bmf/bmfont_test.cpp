// BMFont descriptors: names and metrics from the info and common lines, one glyph per char line
// with its rectangle cut from a PNG page, and page names that would leave the descriptor's folder.
#include "tessaron/bmf/BmFontParser.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/geometry/PngWriter.h"

#include "tessaron/fresh_package.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Fresh = testpkg::FreshPackage;

// A folder of this process with a 40 × 30 page whose pixel (x, y) has red x and green y.
struct Folder {
    // Ends with a slash, so file names are appended directly.
    std::string path;
    Folder()
    {
        char tmpl[] = "/tmp/bmf_XXXXXX";
        path = std::string(::mkdtemp(tmpl)) + "/";
        ts::makedir(path + "fonts");
        writePage(path + "fonts/page0.png");
        // A valid page just above the fonts folder: a test that gets no picture from it shows that
        // the name was refused, not that the file was missing.
        writePage(path + "outside.png");
    }
    ~Folder() { ts::removedirectoryrecursively(path); }

    static void writePage(std::string const& file)
    {
        int const w = 40, h = 30;
        std::vector<unsigned char> px(size_t(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &px[size_t((y * w + x) * 4)];
                // Both coordinates fit in a byte, as the page is 40 by 30, so a pixel's colour
                // tells where on the page it was cut from.
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = 255;
            }
        std::ofstream out(file, std::ios::binary);
        ASSERT_TRUE(xml::PngWriterImpl().go(px.data(), int(px.size()), w, h, &out));
    }
};

bool read(std::string const& text, std::string const& folder, Fresh& f)
{
    std::istringstream in(text);
    return bmf::BmFontParser().go(&in, folder, *f.package);
}

// Finds a glyph by its code point and returns null if there is none, which picture() accepts.
ts::Glyph* glyph(Fresh& f, unsigned unicode)
{
    for (ts::Glyph* g : f.package->font->glyphs)
        if (g->hasUnicode(unicode)) return g;
    return nullptr;
}

// Returns the glyph's picture shape only if its layers are exactly one "Body" with one shape;
// anything else, a null glyph included, gives null.
ts::Shape const* picture(ts::Glyph* g)
{
    ts::TessaronData* d = g ? g->tsData() : nullptr;
    if (!d || d->layers.size() != 1 || d->layers.front().name != "Body" || d->layers.front().shapes.size() != 1)
        return nullptr;
    return &d->layers.front().shapes.front();
}

// The count of 2 stays even where a test adds a single char line, because glyphs come from the
// char lines themselves.
std::string const kHeader = "info face=\"Arial\" size=32 bold=1 italic=0 charset=\"\" unicode=1\n"
                            "common lineHeight=36 base=26 scaleW=40 scaleH=30 pages=1\n"
                            "page id=0 file=\"page0.png\"\n"
                            "chars count=2\n";

} // namespace

TEST(BMFont, NamesAndMetrics)
{
    Folder dir;
    Fresh f;
    ASSERT_TRUE(read(kHeader + "char id=65 x=10 y=20 width=5 height=7 xoffset=1 yoffset=3 xadvance=6 page=0\n",
                     dir.path + "fonts/", f));
    ts::Style const& s = *f.package->style;
    // The em is the size, 32, and the ascender is the base, 26. The descender is 26 - 32 = -6 and
    // the line gap is lineHeight less size, 36 - 32 = 4.
    EXPECT_EQ(s.metrics.upm, 32);
    EXPECT_EQ(s.metrics.ascender, 26);
    EXPECT_EQ(s.metrics.descender, -6);
    EXPECT_EQ(s.metrics.lineGap, 4);
    // The safe values are both positive distances, so the bottom one is the descender with its
    // sign turned.
    EXPECT_EQ(s.metrics.safeTop, 26);
    EXPECT_EQ(s.metrics.safeBottom, 6);
    EXPECT_EQ(s.metrics.capsHeight, 26);
    // The descriptor has no x-height, so it is taken as two thirds of the base, about 17.33.
    EXPECT_NEAR(s.metrics.xHeight, 26 * 500.0 / 750.0, 1e-9);
    EXPECT_EQ(s.metrics.weight, 700);
    EXPECT_EQ(s.names.tfn, "Arial");
    EXPECT_EQ(s.names.tsn, "Bold");
    EXPECT_EQ(s.names.ffn, "Arial Bold");
    EXPECT_EQ(s.names.sgn, "Arial");
    EXPECT_EQ(s.names.width, "Normal");
}

TEST(BMFont, CharactersCutFromTheirPage)
{
    Folder dir;
    Fresh f;
    ASSERT_TRUE(read(kHeader +
                         "char id=65 x=10 y=20 width=5 height=7 xoffset=1 yoffset=3 xadvance=6 page=0\n"
                         "char id=66   x=0 y=0 width=3 height=2 xadvance=-2\n" // page and offsets carry over
                         "kerning first=65 second=66 amount=-1\n",
                     dir.path + "fonts/", f));
    ASSERT_EQ(f.package->font->glyphs.size(), 2u);
    ts::Glyph* a = glyph(f, 65);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->advanceWidth, 6);
    ts::Shape const* pa = picture(a);
    ASSERT_TRUE(pa);
    ASSERT_EQ(pa->picture.width, 5u);
    ASSERT_EQ(pa->picture.height, 7u);
    // The picture's pixels are those of the rectangle at (10, 20) of the page.
    EXPECT_EQ(pa->picture.row(0)[0], 10);
    EXPECT_EQ(pa->picture.row(0)[1], 20);
    // The last pixel of the 5 by 7 cut lies at (10 + 4, 20 + 6) on the page, so it must read 14
    // and 26.
    EXPECT_EQ(pa->picture.row(6)[4 * 4], 14);
    EXPECT_EQ(pa->picture.row(6)[4 * 4 + 1], 26);
    // The top edge lies at base less yoffset, 26 - 3 = 23, and xoffset moves the picture right by
    // 1. The negative y scale sets the rows running down from there.
    EXPECT_EQ(pa->matrix, ts::Matrix(1, 0, 0, -1, 1, 23));

    ts::Glyph* b = glyph(f, 66);
    ASSERT_TRUE(b);
    // The negative xadvance of -2 is raised to 0.
    EXPECT_EQ(b->advanceWidth, 0);
    ts::Shape const* pb = picture(b);
    ASSERT_TRUE(pb);
    EXPECT_EQ(pb->picture.width, 3u);
    EXPECT_EQ(pb->matrix, ts::Matrix(1, 0, 0, -1, 1, 23));
}

TEST(BMFont, PagesAndTheirIds)
{
    Folder dir;
    // A page line, a char line and whether a picture should result. Reading succeeds in all the
    // cases, so a page that cannot be used costs the picture but does not fail the font.
    struct Case {
        std::string page;
        std::string charLine;
        bool picture;
    };
    Case const cases[] = {
        {"page id=-3 file=\"page0.png\"", "char id=65 width=2 height=2 page=0", true}, // stored as page 0
        {"page id=0 file=\"page0.png\"", "char id=65 width=2 height=2", false},        // no page: -1
        {"page id=0 file=\"missing.png\"", "char id=65 width=2 height=2 page=0", false},
        {"page id=0 file=\"../outside.png\"", "char id=65 width=2 height=2 page=0", false},
        {"page id=0 file=\"" + dir.path + "outside.png\"", "char id=65 width=2 height=2 page=0", false},
        {"page id=1 file=\"page0.png\"", "char id=65 width=2 height=2 page=1", true},
    };
    for (auto const& c : cases) {
        // A new package per case, so that no glyph of an earlier one is found.
        Fresh f;
        ASSERT_TRUE(read(c.page + "\n" + c.charLine + "\n", dir.path + "fonts/", f)) << c.page;
        EXPECT_EQ(picture(glyph(f, 65)) != nullptr, c.picture) << c.page << " / " << c.charLine;
    }
}

TEST(BMFont, WithoutCharactersNothingIsRead)
{
    Fresh f;
    EXPECT_FALSE(read(kHeader, "/nonexistent/", f));
    Fresh g;
    std::istringstream bad;
    // A stream that has already failed must be refused just like a descriptor without char lines.
    bad.setstate(std::ios::failbit);
    EXPECT_FALSE(bmf::BmFontParser().go(&bad, "", *g.package));
    // A line too long for the reader: its beginning counts, the rest of the file is not read.
    Fresh h;
    // Only the glyph for 65 may appear; the char line for 66 comes after the overlong one.
    EXPECT_TRUE(read("char id=65 " + std::string(5000, 'x') + "\nchar id=66\n", "", h));
    EXPECT_EQ(h.package->font->glyphs.size(), 1u);
}

TEST(BMFont, ParseHelpers)
{
    // Leading blanks are skipped and digits are read up to the first other character; text without
    // digits gives 0.
    EXPECT_EQ(bmf::BmFontParser::parseInt("  -12abc"), -12);
    EXPECT_EQ(bmf::BmFontParser::parseInt("+7"), 7);
    EXPECT_EQ(bmf::BmFontParser::parseInt("x"), 0);
    // Too large for 32 bits, so the value stops at the largest signed int instead of wrapping.
    EXPECT_EQ(bmf::BmFontParser::parseInt("99999999999"), 0x7FFFFFFF);
    EXPECT_EQ(bmf::BmFontParser::parseString("\"Arial\""), "Arial");
    // A missing closing quote is tolerated and the text runs to its end.
    EXPECT_EQ(bmf::BmFontParser::parseString("\"Open"), "Open");
    EXPECT_EQ(bmf::BmFontParser::parseString(nullptr), "");
}

TEST(BMFont, TheDispatcherOpensTxtDescriptors)
{
    Folder dir;
    std::string const file = dir.path + "fonts/font.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(file) << kHeader << "char id=65 x=1 y=1 width=2 height=2 xadvance=3 page=0\n";
    ts::Options o;
    io::Parser parser;
    parser.setFileName(file);
    ASSERT_TRUE(parser.go(&o, true));
    ASSERT_EQ(parser.packages.size(), 1u);
    EXPECT_EQ(parser.packages[0]->font->glyphs.size(), 1u);
    // Called last, after the packages have been looked at.
    parser.done();
}
