// Mutated fonts: each is refused with the format's error or read without crashing.
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

using namespace sfnttest;

namespace {

struct Outcome {
    bool read = false;
    std::string log;
    size_t glyphs = 0;
    std::unique_ptr<ts::Package> package;
};

Outcome readFixture(std::string const& name)
{
    Outcome o;
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    o.package = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    std::ifstream is(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/" + name, std::ios::binary);
    EXPECT_TRUE(is.good()) << name;
    ot::Parser parser(*o.package, &is, 0, 0);
    testing::internal::CaptureStderr();
    o.read = parser.go({});
    o.log = testing::internal::GetCapturedStderr();
    o.glyphs = o.package->font->glyphs.size();
    return o;
}

} // namespace

TEST(SfntRegressions, TinyFontReads)
{
    Outcome o = readFixture("tiny.ttf");
    ASSERT_TRUE(o.read) << o.log;
    EXPECT_EQ(o.glyphs, 6u);
    ts::Glyph* aacute = o.package->font->findName("Aacute");
    ASSERT_NE(aacute, nullptr);
    ASSERT_NE(aacute->tsData(), nullptr);
    std::string comps;
    for (auto const& c : aacute->tsData()->layers.front().components) comps += c.name + " ";
    EXPECT_EQ(comps, "A acute ");
    EXPECT_EQ(o.package->style->names.tfn, "Tiny");
}

TEST(SfntRegressions, MutatedFontsFailCleanly)
{
    struct Case {
        char const* file;
        bool read;
        char const* log; // expected log text; null: not checked
    } cases[] = {
        {"truncated_directory.ttf", false, ""},
        {"truncated_glyf.ttf", false, ""},
        {"table_offset_past_end.ttf", false, ""},
        {"table_length_past_end.ttf", false, ""},
        {"table_offset_wraps.ttf", false, ""},
        {"table_count_zero.ttf", false, ""},
        {"table_count_huge.ttf", false, ""},
        {"head_version.ttf", false, ""},
        {"glyf_contour_count_overrun.ttf", false, "Error (OT exception): 2\n"},
        {"glyf_point_count_overrun.ttf", false, "Error (OT exception): 2\n"},
        {"glyf_component_past_count.ttf", false, "Error (OT exception): 23\n"},
        {"loca_out_of_order.ttf", true, ""},
        {"glyf_component_cycle.ttf", true, ""},
        {"overlapping_tables.ttf", false, nullptr},
        {"colr_layer_glyph_is_its_base.ttf", false, nullptr},
    };
    for (auto const& c : cases) {
        Outcome o = readFixture(std::string("regressions/") + c.file);
        EXPECT_EQ(o.read, c.read) << c.file << "\n" << o.log;
        if (c.log) {
            EXPECT_EQ(o.log, c.log) << c.file;
        }
    }
}

TEST(SfntRegressions, ComponentCycleIsBrokenOff)
{
    Outcome o = readFixture("regressions/glyf_component_cycle.ttf");
    ASSERT_TRUE(o.read);
    ts::Glyph* g = o.package->font->findIndex(4);
    ASSERT_NE(g, nullptr);
    // The self-reference is dropped; the second component stays.
    ASSERT_NE(g->tsData(), nullptr);
    std::string comps;
    for (auto const& c : g->tsData()->layers.front().components) comps += c.name + " ";
    EXPECT_EQ(comps, "acute ");
}

TEST(SfntRegressions, CffWithAnInvalidCharsetNamesEveryGlyphOnceInLinearTime)
{
    // Every glyph of this font reads as ".notdef"; numbering the duplicates once cost the square
    // of the glyph count.
    Outcome o = readFixture("regressions/cff_invalid_charset.otf");
    ASSERT_TRUE(o.read) << o.log;
    ASSERT_EQ(o.glyphs, 3000u);
    std::set<std::string> names;
    for (ts::Glyph* g : o.package->font->glyphs) names.insert(g->name);
    EXPECT_EQ(names.size(), 3000u);
    EXPECT_EQ(o.package->font->findIndex(0)->name, ".notdef");
    for (unsigned i : {1u, 2u, 2999u})
        EXPECT_EQ(o.package->font->findIndex(int(i))->name, ".notdef." + std::to_string(i)) << i;
}

TEST(SfntRegressions, Cff2GlyphThatThrowsIsReleasedWithTheTable)
{
    // A mutated variable CFF2 font whose glyph reading fails part way: the reader refuses the font
    // with the format's error, and the glyph it was building belongs to the table (a leak before).
    Outcome o = readFixture("regressions/cff2_glyph_throws.otf");
    EXPECT_FALSE(o.read);
    EXPECT_NE(o.log.find("Error (OT exception): 21"), std::string::npos) << o.log;
}
