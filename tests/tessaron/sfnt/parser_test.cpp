// The reader driver over real fonts against fontTools, its failures and the numeric locale.
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/sfnt/GlyphLookup.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale.h>
#include <memory>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace sfnttest;

namespace {

// A package whose font and style are owned by the package alone.
std::unique_ptr<ts::Package> newPackage()
{
    // The order matters: the package has to take hold of the style and the font before remove()
    // gives up the creator's own hold on them.
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    return p;
}

std::string oracleGlyphs(std::string const& path)
{
    // Prints the units per em, then one line per glyph with index, name, advance and sorted code
    // points in hex, such as "36 A 1401 41". Code points come from the Windows BMP and full
    // Unicode cmaps, merged in a set so that one found in both appears once. Names are adjusted to
    // the reader's spelling, .null to NULL for example. The path is pasted into a quoted literal,
    // so it must not contain an apostrophe.
    return python("from fontTools.ttLib import TTFont\n"
                  "f = TTFont('" + path + "')\n"
                  "codes = {}\n"
                  "for t in f['cmap'].tables:\n"
                  "    if (t.platformID, t.platEncID) in ((3, 1), (3, 10)):\n"
                  "        for u, n in t.cmap.items(): codes.setdefault(n, set()).add(u)\n"
                  "std = {'.null': 'NULL', 'nonmarkingreturn': 'CR'}\n"
                  "print('upm', f['head'].unitsPerEm)\n"
                  "mt = f['hmtx'].metrics\n"
                  "for i, n in enumerate(f.getGlyphOrder()):\n"
                  "    print(i, std.get(n, n).replace('#', '.'), mt[n][0], ' '.join('%X' % u for u in sorted(codes.get(n, ()))))\n");
}

// The layout must match oracleGlyphs character for character. A glyph without code points keeps
// the space after its advance, because Python's print also writes a separator before an empty last
// item.
std::string ourGlyphs(ts::Package& p)
{
    std::ostringstream o;
    o << "upm " << p.style->metrics.upm << '\n';
    int i = 0;
    for (ts::Glyph* g : p.font->glyphs) {
        // A copy is sorted, so the glyph's own order of code points is left as it was read.
        std::vector<unsigned> u = g->unicodes;
        std::sort(u.begin(), u.end());
        o << i++ << ' ' << g->name << ' ' << g->advanceWidth << ' ';
        char buf[16];
        for (size_t k = 0; k < u.size(); ++k) {
            // The separator goes before each code point but the first. A space, eight hex digits
            // and the terminator need ten bytes, so the buffer is large enough.
            std::snprintf(buf, sizeof buf, "%s%X", k ? " " : "", u[k]);
            o << buf;
        }
        o << '\n';
    }
    return o.str();
}

bool readFont(std::string const& path, ts::Package& p, ot::Parser::Settings const& s = {})
{
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(p, &is, 0, 0);
    return parser.validate() && parser.go(s);
}

} // namespace

TEST(Parser, RealFontsMatchFontTools)
{
    char const* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    for (char const* path : fonts) {
        // A fresh package per font keeps glyphs of one read out of the comparison for the next.
        auto p = newPackage();
        ASSERT_TRUE(readFont(path, *p)) << path;
        std::string expected = oracleGlyphs(path);
        ASSERT_FALSE(expected.empty());
        expectSameLines(ourGlyphs(*p), expected, path);
    }
}

TEST(Parser, NamesAndComponentsOfARealFont)
{
    std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    auto p = newPackage();
    ASSERT_TRUE(readFont(path, *p));
    // Name records 1, 2, 4 and 6 are the family, subfamily, full and PostScript names. They are
    // printed in the order in which the expectation below joins the style's fields, with the
    // components of Aacute as the fifth line.
    std::string expected = python("from fontTools.ttLib import TTFont\n"
                                  "f = TTFont('" + path + "'); n = f['name']\n"
                                  "print(n.getDebugName(1)); print(n.getDebugName(2)); print(n.getDebugName(4)); print(n.getDebugName(6))\n"
                                  "g = f['glyf']['Aacute']\n"
                                  "print(' '.join(c.glyphName for c in g.components))\n");
    ts::StyleNames const& n = p->style->names;
    ts::Glyph* aacute = p->font->findName("Aacute");
    ASSERT_NE(aacute, nullptr);
    std::string comps;
    ts::TessaronData* d = aacute->tsData();
    ASSERT_NE(d, nullptr);
    // Needed before front() is called on the layers below.
    ASSERT_FALSE(d->layers.empty());
    // The components belong to the glyph's first layer. The glyph's own component list must stay
    // empty, which the next check confirms.
    for (auto const& c : d->layers.front().components) comps += (comps.empty() ? "" : " ") + c.name;
    EXPECT_TRUE(aacute->components.empty());
    EXPECT_EQ(n.tfn + "\n" + n.tsn + "\n" + n.ffn + "\n" + n.psn + "\n" + comps + "\n", expected);
    EXPECT_TRUE(p->style->flags.bold);
    EXPECT_FALSE(p->style->flags.italic);
}

TEST(Parser, RefusesWhatItCannotRead)
{
    // No style: nothing happens.
    {
        // Here the package is built by hand because newPackage() always supplies a style.
        ts::Font* f = new ts::Font;
        ts::Package p(nullptr, f);
        f->remove();
        std::istringstream is(makeSfnt({{"head", headTable()}}));
        ot::Parser parser(p, &is, 0, 0);
        EXPECT_FALSE(parser.go({}));
        EXPECT_TRUE(p.font->glyphs.empty());
    }
    // A failed stream.
    {
        auto p = newPackage();
        std::istringstream is(makeSfnt({{"head", headTable()}}));
        // The data itself is the same as in the other cases; the failbit alone must make both
        // validate() and go() refuse.
        is.setstate(std::ios::failbit);
        ot::Parser parser(*p, &is, 0, 0);
        EXPECT_FALSE(parser.validate());
        EXPECT_FALSE(parser.go({}));
    }
    // No cmap and no name: false without a log line.
    {
        auto p = newPackage();
        std::istringstream is(makeSfnt({{"head", headTable()}}));
        ot::Parser parser(*p, &is, 0, 0);
        // Capturing starts before go() because the silence is itself under test: this refusal must
        // return false and write nothing to stderr.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(parser.go({}));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(Parser, ThreadLocaleIsTheSameAfterTheRead)
{
    // uselocale with a zero argument returns the thread's current locale without changing it, so
    // the handles can be compared before and after.
    locale_t before = uselocale(locale_t(0));
    auto p = newPackage();
    std::ifstream is("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    ot::Parser parser(*p, &is, 0, 0);
    EXPECT_TRUE(parser.go({}));
    EXPECT_EQ(uselocale(locale_t(0)), before);
    // The second read must fail, so that the locale is also checked on the path where go() gives
    // up.
    std::istringstream bad(makeSfnt({{"head", headTable(0x00020000)}}));
    ot::Parser failing(*p, &bad, 0, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(failing.go({}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(uselocale(locale_t(0)), before);
}

// The progress callback is a plain function that gets two integers and no context, so it hands its
// finding to the test through this variable.
static std::string numericSeenDuringRead;

static bool recordNumericLocale(int, int)
{
    char buf[16];
    // Formatting 1.5 reveals the decimal separator in force: "1.5" under the C locale, "1,5" under
    // the German one.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    numericSeenDuringRead = buf;
    // The read is expected to succeed with this callback installed, so returning false lets it go
    // on.
    return false;
}

TEST(Parser, NumericLocaleIsCDuringTheReadAndRestoredAfter)
{
    // The comma locale comes from scripts/install-deps.sh; a machine without it cannot show the fault.
    char const* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ASSERT_NE(german, nullptr) << "de_DE.UTF-8 missing: run scripts/install-deps.sh";
    // Cleared so that a callback that never runs leaves an empty string, which fails the
    // comparison with "1.5".
    numericSeenDuringRead.clear();
    auto p = newPackage();
    // The CFF glyph loop asks the progress callback, so the callback sees the locale of the read.
    std::ifstream is("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", std::ios::binary);
    ot::Parser parser(*p, &is, 0, 0);
    parser.progress = recordNumericLocale;
    bool const read = parser.go({});
    char buf[16];
    // This has to come after the read and before the reset to C, since it shows whether go() gave
    // the German separator back.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(read);
    EXPECT_EQ(numericSeenDuringRead, "1.5");
    EXPECT_STREQ(buf, "1,5");
}

TEST(Parser, GlyphsByNameIdentifier)
{
    auto p = newPackage();
    ASSERT_TRUE(readFont(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf", *p));
    unsigned id = otl::_names.id("Aacute");
    ts::Glyph* g = ot::getGlyph(*p->font, id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "Aacute");
    // Lookups that find nothing give a null pointer, both for a name that no glyph has and for a
    // number that was not obtained from a name.
    EXPECT_EQ(ot::getGlyphConst(*p->font, otl::_names.id("no such glyph here")), nullptr);
    EXPECT_EQ(ot::getGlyph(*p->font, 0xFFFFFFF0u), nullptr);
}

namespace {

// Every body-layer contour of the font flattened at eight points per segment, one polygon per
// contour: a cubic made from a quadratic has the same parameter, so the points agree exactly.
std::vector<std::vector<ts::PointU>> bodyPolygons(ts::Package& p, int& offCurveNodes)
{
    // Polygons are gathered in glyph, shape and contour order, so the same index means the same
    // contour in two reads of one font. Glyphs without data or without a body layer add nothing.
    std::vector<std::vector<ts::PointU>> all;
    offCurveNodes = 0;
    for (ts::Glyph* g : p.font->glyphs) {
        ts::TessaronData* d = g->tsData();
        ts::Layer* body = d ? d->bodyLayer() : nullptr;
        if (!body) continue;
        for (ts::Shape& shape : body->shapes)
            for (ts::Contour& c : shape.contours) {
                // Counts the nodes of kind Off. The conversion test expects many of them in a
                // plain read and none once the curves are cubic.
                for (ts::Node const& n : c.nodes)
                    if (n.kind == ts::Node::Off) ++offCurveNodes;
                all.emplace_back();
                c.buildPolygon(all.back(), -8);
            }
    }
    return all;
}

} // namespace

// Quadratic contours become cubic ones on the same path (degree elevation is exact), and only where
// the options ask for it and the font has no variations.
TEST(Parser, ConvertCurvesMakesCubicsOnTheSamePath)
{
    char const* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto plain = newPackage();
    ASSERT_TRUE(readFont(dejavu, *plain));
    int quadOff = 0;
    auto expected = bodyPolygons(*plain, quadOff);
    // Makes sure that the plain read really has quadratic curves; otherwise finding none after
    // conversion would prove nothing.
    EXPECT_GT(quadOff, 1000);

    ot::Parser::Settings s;
    s.convertCurves = true;
    auto converted = newPackage();
    ASSERT_TRUE(readFont(dejavu, *converted, s));
    int leftOff = 0;
    auto got = bodyPolygons(*converted, leftOff);
    EXPECT_EQ(leftOff, 0);
    // An assertion rather than an expectation, because the loop indexes both lists with the same
    // number.
    ASSERT_EQ(got.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // Equal sizes are checked first, so k is valid in both polygons, and the loop stops at the
        // first point that differs. The tolerance covers rounding: a quadratic with heights 0, 30,
        // 0 becomes a cubic with 0, 20, 20, 0, and both give 15 at the middle.
        bool same = got[i].size() == expected[i].size();
        for (size_t k = 0; same && k < got[i].size(); ++k)
            same = std::abs(got[i][k].x - expected[i][k].x) < 1e-6 && std::abs(got[i][k].y - expected[i][k].y) < 1e-6;
        if (!same) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "of " << got.size() << " contours";
    // Advances and names are not touched by the conversion.
    EXPECT_EQ(ourGlyphs(*converted), ourGlyphs(*plain));

    // A variable font keeps its quadratic contours whatever the option says.
    auto variable = newPackage();
    // The settings still have convertCurves on, so any off-curve nodes left are due to the font
    // being variable.
    ASSERT_TRUE(readFont("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", *variable, s));
    int varOff = 0;
    // The polygons are ignored here; the call is made for the count it writes to varOff.
    bodyPolygons(*variable, varOff);
    EXPECT_GT(varOff, 0);
}
