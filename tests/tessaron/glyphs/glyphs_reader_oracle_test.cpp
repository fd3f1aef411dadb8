// Glyphs sources written by glyphsLib read as glyphsLib itself reads them.
#include "glyphs_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

using namespace glyphstest;

class GlyphsReaderOracle : public testing::TestWithParam<const char*> {};

// Compares the two readings as sorted fact lines, then checks what those lines don't hold: axes,
// master positions, units per em, family name and glyph order.
TEST_P(GlyphsReaderOracle, ReadsWhatGlyphsLibReads)
{
    const std::string dir = fixtureDir();
    ASSERT_FALSE(dir.empty()) << "the fixtures could not be made";
    const std::string path = dir + "/" + GetParam();
    // The XML form and the package folder hold the Glyphs 3 text's font.
    const std::string oracleSource =
        std::string(GetParam()).find("fixture3") == 0 ? dir + "/fixture3.glyphs" : path;
    const std::string expected = oracleFacts(oracleSource);
    // The script's error output is merged into its facts, so a failed run still returns text.
    // Asking for a glyph line of master 1, the second master, stops the test there and shows that
    // text.
    ASSERT_NE(expected.find("glyph 1 "), std::string::npos) << expected;
    std::unique_ptr<ts::Package> package = read(path);
    ASSERT_TRUE(package);
    expectSameLines(expected, facts(*package));

    const ts::Style& style = *package->style;
    // The sizes are asserted, not merely expected, because the lines below index the first axis
    // and both masters.
    ASSERT_EQ(style.axes.masters.size(), 2u);
    ASSERT_GE(style.axes.axes.size(), 1u);
    EXPECT_EQ(style.axes.axes[0].name, "Weight");
    EXPECT_EQ(style.axes.axes[0].minValue, 400);
    EXPECT_EQ(style.axes.axes[0].maxValue, 700);
    EXPECT_EQ(style.axes.masters[0].position[0], 400);
    EXPECT_EQ(style.axes.masters[1].position[0], 700);
    EXPECT_EQ(style.axes.defaultLayerName, style.axes.masters[0].name);
    EXPECT_EQ(style.metrics.upm, 2816); // Inter's
    EXPECT_EQ(style.names.tfn, "Glyphs Fixture");
    // The glyph order of the source.
    std::vector<std::string> order;
    for (const ts::Glyph* g : package->font->glyphs)
        order.push_back(g->name);
    // facts() sorts its lines and so loses the order of the glyphs, which is why it is compared
    // here on its own.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "V", "O", "o", "period", "acute", "Aacute", "O.rot", "alef-ar",
                                               "beh-ar"}));
}

INSTANTIATE_TEST_SUITE_P(Forms, GlyphsReaderOracle,
                         testing::Values("fixture2.glyphs", "fixture3.glyphs", "fixture3xml.glyphs",
                                         "fixture3.glyphspackage"));
