// Optical side bounds of glyph layers from the "lfbd" and "rtbd" features of a feaLib-built font,
// a variable bound resolved per master through GDEF's item variation store.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/FeaBinData.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Checks how loadOpticalAlignmentFromFeature turns the bounds of a compiled font into opticalLeft
// and opticalRight of glyph layers. The fixture gives each glyph the layers Body, Light and Black,
// loads GPOS and GDEF, and sets up a style with one weight axis and no masters. A test adds its
// masters before it calls the loader, because their number and position decide where a variable
// bound goes; plain bounds go to Body.
class OpticalBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = tableFixtures() + "/optical";
        for (const std::string& n : lines(readFile(dir + "/glyphs"))) {
            ts::Glyph* g = new ts::Glyph(n);
            ts::TessaronData* d = g->tsDataCreate();
            // Leaves exactly the three layers named below, so a bound can land nowhere else.
            d->layers.clear();
            for (const char* layer : {"Body", "Light", "Black"})
                d->layers.emplace_back(layer);
            font->addGlyph(g);
        }
        const otl::GlyphOrder order = orderFromFile(dir + "/glyphs");
        for (const auto& t : {std::make_pair("GPOS", otl::GPOS), std::make_pair("GDEF", otl::GDEF)}) {
            std::stringstream in(readFile(dir + "/" + t.first + ".bin"), std::ios::in | std::ios::binary);
            ot::Stream s(&in);
            ASSERT_TRUE(data.loadBinaryTable(&s, t.second, order)) << t.first;
        }
        style->axes.axes.push_back(ts::Axis("Weight", "wg", "wght", 100, 900));
        // The default of 400 lies between the masters used below, so Light at 100 and Black at 900
        // are the two ends of the axis.
        style->axes.axes.back().defaultValue = 400;
    }
    void TearDown() override
    {
        font->remove();
        style->remove();
    }
    void addMaster(const char* name, double weight)
    {
        // The size is read before the new master goes in, so masters are numbered from 1.
        style->axes.masters.emplace_back(name, style->axes.masters.size() + 1,
                                         ts::DesignPosition(std::vector<double>{weight}));
    }
    const ts::Layer& layer(const char* glyph, const char* name)
    {
        // Nothing is checked on the way, so the glyph has to be in the fixture's list and the
        // layer has to be one of its three.
        return *font->findNameID(otl::_names.id(glyph))->tsData()->findLayer(name, true);
    }
    ts::Font* font = new ts::Font();
    ts::Style* style = new ts::Style();
    otl::FeaBinData data{nullptr, nullptr};
};

} // namespace

TEST_F(OpticalBounds, PlainBoundsGoToTheBodyLayer)
{
    ASSERT_TRUE(data.loadOpticalAlignmentFromFeature(font, style));
    const ts::Layer& b = layer("B", "Body");
    EXPECT_TRUE(b.opticalLeftSet);
    EXPECT_EQ(b.opticalLeft, 10);
    EXPECT_FALSE(b.opticalRightSet);
    const ts::Layer& c = layer("C", "Body");
    EXPECT_TRUE(c.opticalRightSet);
    EXPECT_EQ(c.opticalRight, 30);
    EXPECT_FALSE(c.opticalLeftSet);
    // A's variable left bound in a style without masters has no layer to go to; its right bound does.
    EXPECT_FALSE(layer("A", "Body").opticalLeftSet);
    EXPECT_EQ(layer("A", "Body").opticalRight, 30);
    EXPECT_FALSE(layer("D", "Body").opticalLeftSet);
}

TEST_F(OpticalBounds, VariableBoundsResolvePerMaster)
{
    addMaster("Light", 100);
    addMaster("Black", 900);
    addMaster("Bold", 700); // the glyphs have no layer of this master
    // Bold has no layer to write to, which must neither fail the load nor disturb the other
    // masters.
    ASSERT_TRUE(data.loadOpticalAlignmentFromFeature(font, style));
    // The bound is 25 at the default weight, as the test with one master shows. Light takes it 5
    // down to 20 and Black 20 up to 45.
    EXPECT_EQ(layer("A", "Light").opticalLeft, 20);
    EXPECT_EQ(layer("A", "Black").opticalLeft, 45);
    EXPECT_TRUE(layer("A", "Black").opticalLeftSet);
    EXPECT_FALSE(layer("A", "Body").opticalLeftSet);
    EXPECT_EQ(layer("B", "Body").opticalLeft, 10);
}

TEST_F(OpticalBounds, OneMasterTakesTheDefaultValue)
{
    addMaster("Light", 100);
    ASSERT_TRUE(data.loadOpticalAlignmentFromFeature(font, style));
    // With a single master nothing varies: the default 25 goes to Body, although the master is
    // called Light, stands at 100 and has a layer of its own.
    EXPECT_EQ(layer("A", "Body").opticalLeft, 25);
    EXPECT_FALSE(layer("A", "Light").opticalLeftSet);
}

TEST_F(OpticalBounds, NoBoundFeaturesNoBounds)
{
    data.gpos.deleteFeature("lfbd");
    // One of the two features is enough for a true result; the load reports false once both are
    // gone.
    ASSERT_TRUE(data.loadOpticalAlignmentFromFeature(font, style));
    data.gpos.deleteFeature("rtbd");
    EXPECT_FALSE(data.loadOpticalAlignmentFromFeature(font, style));
    EXPECT_FALSE(layer("C", "Body").opticalLeftSet);
}
