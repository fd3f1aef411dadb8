// Fonts with morph tables read through the OpenType reader: the GSUB table written from the lookups
// made shapes text as HarfBuzz shapes the morph table of the original.
#include "morph_builder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutBinWriter.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

using namespace morph_test;

namespace {

// Compares two ways of shaping the same text: hb-shape on a font with a morph table, and hb-shape
// on a font given the GSUB table made from it. makeFont() has a script build the original, open()
// parses it, the layout writer produces the GSUB bytes, and the script puts them into a second
// font. The steps hand files to each other under the prefix from base(). The values of G are glyph
// numbers in the raw tables, so their order must be that of kNames.
enum G : uint16_t { notdef, a, b, c, f, i, l, x, y, f_i, f_l, f_f_i, b_c, x_alt, y_alt };
const char* const kNames = ".notdef,a,b,c,f,i,l,x,y,f_i,f_l,f_f_i,b_c,x.alt,y.alt";

// The process number keeps test processes that run at the same time from overwriting each other's
// files. Within one process names are reused, so a result must be read before the next step writes
// it again.
std::string base() { return testing::TempDir() + std::to_string(::getpid()) + "_morph"; }

// A file that cannot be opened gives an empty string, which shows up in the comparisons of the
// caller.
std::string readWhole(const std::string& path)
{
    std::ifstream is(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(is), {});
}

// The stream is closed on return, so the bytes are written out before a command reads the file.
void writeWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream os(path, std::ios::binary);
    os << bytes;
}

int run(const std::string& command) { return std::system(command.c_str()); }

std::string script() { return std::string(ORVANTA_PYTHON) + " " + ORVANTA_TEST_DATA_DIR + "/aat/morph_font.py"; }

// A font of boxes named as kNames, with the given raw tables.
std::string makeFont(const std::string& name, const std::vector<std::pair<std::string, std::string>>& tables)
{
    const std::string out = base() + "_" + name + ".ttf";
    std::string command = script() + " build " + kNames + " " + out;
    for (auto const& t : tables) {
        // Each table goes to a file of its own and is passed to the script as a pair of tag and
        // path.
        const std::string file = base() + "_" + name + "_" + t.first + ".bin";
        writeWhole(file, t.second);
        command += " " + t.first + " " + file;
    }
    EXPECT_EQ(run(command), 0) << command;
    return out;
}

// The font is a plain pointer; keep the package beside it for as long as the font is used.
struct Opened {
    std::unique_ptr<ts::Package> package;
    ts::Font* font = nullptr;
};

Opened open(const std::string& path, bool storeAAT = true)
{
    Opened o;
    auto* style = new ts::Style;
    o.font = new ts::Font;
    o.package = std::make_unique<ts::Package>(style, o.font);
    style->remove();
    o.font->remove();
    std::istringstream in(readWhole(path));
    ot::Parser parser(*o.package, &in, 0, 0);
    ot::Parser::Settings settings;
    settings.storeAAT = storeAAT;
    EXPECT_TRUE(parser.go(settings));
    return o;
}

// One line of glyph names per line of text.
std::vector<std::string> shape(const std::string& font, const std::vector<std::string>& lines)
{
    const std::string text = base() + "_text.txt", out = base() + "_shaped.txt";
    std::string all;
    for (auto const& t : lines) all += t + "\n";
    writeWhole(text, all);
    // Without positions and clusters only glyph names remain, so the output of two fonts can be
    // compared as text.
    EXPECT_EQ(run("hb-shape --no-positions --no-clusters --text-file=" + text + " " + font + " > " + out), 0);
    std::istringstream is(readWhole(out));
    std::vector<std::string> shaped;
    for (std::string line; std::getline(is, line);) shaped.push_back(line);
    return shaped;
}

Chain shapingChain()
{
    Chain ch;
    // The second mask, 0x6, is 0x2 | 0x4: one feature enables both ligature subtables, while 0x1
    // enables the single substitutions.
    ch.features = {{1, 0, 0x1, 0}, {1, 2, 0x6, 0}};
    Subtable alt;
    alt.type = 4;
    alt.flags = 0x1;
    alt.pairs = {{x, x_alt}, {y, y_alt}};
    Subtable plain;
    plain.type = 2;
    plain.flags = 0x2;
    plain.rules = {{{f, i}, f_i}, {{f, l}, f_l}, {{f, f, i}, f_f_i}};
    Subtable context;
    context.type = 2;
    context.flags = 0x4;
    // Three glyphs are matched but the last two are consumed, so "a" is context and stays in the
    // text.
    context.rules = {LigRule{{a, b, c}, b_c, 2}};
    ch.subtables = {alt, plain, context};
    return ch;
}

TEST(MorphShaping, ConvertedLookupsShapeLikeTheMorphTable)
{
    // The checks below use positions in this list: 2 is "ffi", 3 "xfiy", 4 "abc" and 6 "xbc",
    // where the missing "a" must prevent the ligature.
    const std::vector<std::string> lines = {"fi", "fl", "ffi", "xfiy", "abc", "aabc", "xbc", "bcx", "fx", "ffx", "abcfl"};
    for (bool morx : {true, false}) {
        SCOPED_TRACE(morx ? "morx" : "mort");
        const std::string original = makeFont(morx ? "x" : "t", {{morx ? "morx" : "mort", table({shapingChain()}, morx)}});
        Opened o = open(original);
        otl::FeaturesData& gsub = o.font->getLayoutFea()->binData.gsub;
        // Without lookups the rest would compare a font that has nothing converted in it.
        ASSERT_FALSE(gsub.lookupsTable.empty());

        std::vector<ts::Glyph*> glyphs(o.font->glyphs.begin(), o.font->glyphs.end());
        // GSUB refers to glyphs by number, so the order is taken from the opened font's own glyph
        // list.
        otl::GlyphOrder order(glyphs, o.font);
        std::ostringstream bytes;
        ot::Stream s(&bytes);
        otl::ot_bin_layout::LayoutBinWriter writer;
        ASSERT_TRUE(writer.go(&gsub, &s, order));
        const std::string gsubFile = base() + "_gsub.bin", converted = base() + "_gsub.ttf";
        writeWhole(gsubFile, bytes.str());
        ASSERT_EQ(run(script() + " gsub " + original + " " + gsubFile + " " + converted), 0);
        // The sanitizer checks the structure of the written table, which equal shaping alone would
        // not show.
        EXPECT_EQ(run("ots-sanitize " + converted + " > /dev/null"), 0);

        const std::vector<std::string> expected = shape(original, lines);
        // HarfBuzz did apply the morph table: otherwise agreeing would prove nothing.
        ASSERT_EQ(expected.size(), lines.size());
        EXPECT_EQ(expected[2], "[f_f_i]");
        EXPECT_EQ(expected[3], "[x.alt|f_i|y.alt]");
        EXPECT_EQ(expected[4], "[a|b_c]");
        EXPECT_EQ(expected[6], "[x.alt|b|c]");
        // The whole list is compared, including lines with no ligature, such as "fx", so an extra
        // substitution fails as well as a missing one.
        EXPECT_EQ(shape(converted, lines), expected);
    }
}

TEST(MorphShaping, ExtendedTableWinsAndTheSettingTurnsConversionOff)
{
    Chain extended;
    extended.features = {{1, 0, 0x1, 0}};
    Subtable s;
    s.type = 4;
    s.pairs = {{x, x_alt}};
    extended.subtables = {s};
    Chain older = extended;
    // The two tables map different glyphs, so the one lookup that results tells which table was
    // read.
    older.subtables[0].pairs = {{y, y_alt}};
    const std::string font = makeFont("both", {{"morx", table({extended}, true)}, {"mort", table({older}, false)}});

    Opened o = open(font);
    const otl::FeaturesData& gsub = o.font->getLayoutFea()->binData.gsub;
    ASSERT_EQ(gsub.lookupsTable.lookups.size(), 1u);
    // Lookup numbers start at 1. The cast gives null for a subtable of another kind.
    auto* single = dynamic_cast<const otl::LsSingle*>(gsub.lookupsTable.get(1)->subtables.front());
    ASSERT_TRUE(single);
    ASSERT_EQ(single->coverage.size(), 1u);
    EXPECT_EQ(otl::_names.name(single->coverage.glyphs().front()), "x");
    EXPECT_EQ(otl::_names.name(single->substitutes.glyphs().front()), "x.alt");

    Opened off = open(font, false);
    const otl::LayoutFea* fea = off.font->getLayoutFeaConst();
    // Having no layout data at all is accepted as well as an empty GSUB.
    EXPECT_TRUE(!fea || fea->binData.gsub.empty());
}

} // namespace
