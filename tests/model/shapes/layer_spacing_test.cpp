// Automatic spacing of a layer on a real font's glyphs: the tight and fixed-share methods, the
// strong rounding of what is set against what is reported, refusals, and the optical method
// measured through the layer against the font-data rasteriser on the glyph read from the file.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/raster/Raster.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

ovShape rectangle(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    return ovShape(ts::Shape(c));
}

class LayerSpacing : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        strong = ovPreferences::_editorStrongRound;
        roundMetrics = ovPreferences::_editorRoundMetrics;
        method = ovPreferences::_editorAutospace;
        value = ovPreferences::_editorAutospaceValue;
        ovPreferences::_editorStrongRound = ovPreferences::_editorRoundMetrics = false;
        if (!QFile::exists(QString::fromUtf8(kRegular)))
            GTEST_SKIP();
        package = shapestest::openFont(kRegular);
        ASSERT_TRUE(package);
        package->font->rebuildMaps();
        font = ovPackage(package.get());
    }
    void TearDown() override
    {
        ovPreferences::_editorStrongRound = strong;
        ovPreferences::_editorRoundMetrics = roundMetrics;
        ovPreferences::_editorAutospace = method;
        ovPreferences::_editorAutospaceValue = value;
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    ovLayer layerOf(const char* name) { return ovGlyph(package->font->findName(name), package.get()).activeLayer(); }
    // One rectangle from x 40 to 440 in an advance of 500.
    ovLayer boxLayer(const char* glyph = "H")
    {
        ovLayer l = layerOf(glyph);
        for (const ovShape& s : l.shapes())
            l.removeShape(s);
        l.addShape(rectangle(40, 0, 440, 700));
        l.setAdvanceWidth(500);
        l.resetMetricsLeft();
        l.resetMetricsRight();
        l.resetMetricsWidth();
        return l;
    }
    double lsb(const ovLayer& l) { return l.getLSB(nullptr, QTransform()); }
    double rsb(const ovLayer& l) { return l.getRSB(nullptr, QTransform()); }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    bool strong = false;
    bool roundMetrics = false;
    int method = 0;
    double value = 0;
};

TEST_F(LayerSpacing, FixedMethodsSetBothSidesAndReportUnrounded)
{
    // Liberation Sans has 2048 units per em; 0.6103515625 % of it is exactly 12.5.
    struct Row {
        int method;
        double percent;
        bool strongRound;
        double reported, applied;
    } rows[] = {
        {1, 5, false, 0, 0},          // tight ignores the share
        {2, 5, false, 102.4, 102.4},  // custom: 5 % of 2048
        {2, 0.6103515625, true, 12.5, 13},
        {2, -0.6103515625, true, -12.5, -13},
        {2, 0.6103515625, false, 12.5, 12.5},
        {7, 5, false, 102.4, 102.4},  // an unknown method is custom
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "method " << r.method << " share " << r.percent);
        ovPreferences::_editorAutospace = r.method;
        ovPreferences::_editorAutospaceValue = r.percent;
        ovPreferences::_editorStrongRound = r.strongRound;
        const ovLayer l = boxLayer();
        double left = -1, right = -1, advance = -1;
        ASSERT_TRUE(l.autoSpace(true, &left, &right, &advance, 0.1));
        EXPECT_DOUBLE_EQ(left, r.reported);
        EXPECT_DOUBLE_EQ(right, r.reported);
        EXPECT_DOUBLE_EQ(advance, 400 + 2 * r.reported);
        ovPreferences::_editorStrongRound = false;
        EXPECT_NEAR(lsb(l), r.applied, 1e-6);
        EXPECT_NEAR(rsb(l), r.applied, 1e-6);
        EXPECT_NEAR(l.advanceWidth(), 400 + 2 * r.applied, 1e-6);
        // The outline moved with the left side, not just the advance.
        EXPECT_NEAR(l.boundingBox().left(), r.applied, 1e-6);
    }
}

TEST_F(LayerSpacing, MeasuringOnlyLeavesTheLayerAndNullOutputsAreSkipped)
{
    ovPreferences::_editorAutospace = 2;
    ovPreferences::_editorAutospaceValue = 5;
    const ovLayer l = boxLayer();
    double left = 0;
    ASSERT_TRUE(l.autoSpace(false, &left, nullptr, nullptr, 0.1));
    EXPECT_DOUBLE_EQ(left, 102.4);
    EXPECT_DOUBLE_EQ(lsb(l), 40);
    EXPECT_DOUBLE_EQ(rsb(l), 60);
    EXPECT_DOUBLE_EQ(l.advanceWidth(), 500);
}

TEST_F(LayerSpacing, NothingWithBodyIsRefused)
{
    for (int m : {1, 2, 0}) {
        SCOPED_TRACE(m);
        ovPreferences::_editorAutospace = m;
        ovPreferences::_editorAutospaceValue = 5;
        const ovLayer l = layerOf("H");
        for (const ovShape& s : l.shapes())
            l.removeShape(s);
        l.setAdvanceWidth(500);
        double left = -7, right = -7, advance = -7;
        EXPECT_FALSE(l.autoSpace(true, &left, &right, &advance, 0.1));
        EXPECT_EQ(left, -7);
        EXPECT_EQ(right, -7);
        EXPECT_EQ(advance, -7);
        EXPECT_DOUBLE_EQ(l.advanceWidth(), 500);
    }
    EXPECT_FALSE(ovLayer().autoSpace(true, nullptr, nullptr, nullptr, 0.1));
}

// The layer's rendering goes through the model's export; the font-data glyph read from the file
// is rendered by the library directly. Both must give the same white, so the same side bearings.
TEST_F(LayerSpacing, OpticalMethodMatchesTheRasteriserOnTheFileGlyph)
{
    ovPreferences::_editorAutospace = 0;
    ts::Options::AutometricsOptions options;
    options.leftFactor = options.rightFactor = 0.08;
    for (const char* name : {"H", "o", "n", "A", "v", "period"}) {
        SCOPED_TRACE(name);
        ts::Glyph* g = package->font->findName(name);
        ASSERT_TRUE(g);
        ts::Raster raster;
        double expectL = 0, expectR = 0, expectAdvance = 0;
        ASSERT_TRUE(raster.autoMetrics(expectL, expectR, expectAdvance, g, package.get(), options));
        const double inkWidth = g->boundingBox(ts::GlyphsR(&package->font->glyphs), ts::Matrix(), false, false, true)
                                    .width();

        const ovLayer l = layerOf(name);
        double left = 0, right = 0, advance = 0;
        ASSERT_TRUE(l.autoSpace(false, &left, &right, &advance, 0.08));
        EXPECT_NEAR(left, expectL, 1e-9);
        EXPECT_NEAR(right, expectR, 1e-9);
        // The advance follows from the rendered box, within a pixel at 500 per em.
        EXPECT_NEAR(advance, left + right + inkWidth, 2048.0 / 500);

        ASSERT_TRUE(l.autoSpace(true, nullptr, nullptr, nullptr, 0.08));
        EXPECT_NEAR(lsb(l), left, 1e-6);
        EXPECT_NEAR(rsb(l), right, 1e-6);
    }
}

TEST_F(LayerSpacing, OpticalMethodSeesTheLayersOwnOutlineAndRoundsWhatItSets)
{
    ovPreferences::_editorAutospace = 0;
    // "A" leaves white in its corners; a box leaves none and takes the most the factor allows.
    double fileLeft = 0;
    ASSERT_TRUE(layerOf("A").autoSpace(false, &fileLeft, nullptr, nullptr, 0.1));
    const ovLayer l = boxLayer("A");
    double left = 0, right = 0;
    ASSERT_TRUE(l.autoSpace(false, &left, &right, nullptr, 0.1));
    EXPECT_GT(left, 0);
    EXPECT_DOUBLE_EQ(left, right);
    EXPECT_NE(left, fileLeft);

    ovPreferences::_editorStrongRound = true;
    ASSERT_TRUE(l.autoSpace(true, &left, &right, nullptr, 0.1));
    ovPreferences::_editorStrongRound = false;
    EXPECT_DOUBLE_EQ(lsb(l), std::round(left));
    EXPECT_DOUBLE_EQ(rsb(l), std::round(right));
}

} // namespace
