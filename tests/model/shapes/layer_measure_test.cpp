// Setting a layer's metrics by value and by typed text on a real font's glyph: the other metric
// expressions stay satisfied, the mask follows, refusals; the master's measurement line, named
// vertical guides, and the whole-unit report.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

namespace {

// SetUp looks for this file and skips the tests when it is absent. Bearings that depend on the
// real outlines, such as those of "n", are read at run time instead of being written down as
// numbers.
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

// Opens a fresh copy of the font for each test and switches the two rounding preferences off, so
// that fractional values such as 500.005 reach the comparisons unrounded. A test that needs
// rounding turns it on itself.
class LayerMeasure : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        // The preferences are static and outlive the test. They are saved ahead of the font check
        // because gtest runs TearDown even after a skip, and TearDown would otherwise write back
        // the members' initial false.
        strong = ovPreferences::_editorStrongRound;
        roundMetrics = ovPreferences::_editorRoundMetrics;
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
        // The handle is dropped while the package it points into still exists; the package itself
        // goes later, with the fixture object.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    ovLayer layerOf(const char* name) { return ovGlyph(package->font->findName(name), package.get()).activeLayer(); }
    // A glyph whose layer holds one rectangle from x 40 to 440 in an advance of 500.
    ovLayer boxLayer(const char* glyph = "H")
    {
        ovLayer l = layerOf(glyph);
        for (const ovShape& s : l.shapes())
            l.removeShape(s);
        // Gives a left side-bearing of 40 and a right one of 500 - 440 = 60, the numbers the tests
        // below start from.
        l.addShape(rectangle(40, 0, 440, 700));
        l.setAdvanceWidth(500);
        // Expressions left on the layer would take part in later metric changes, so the three are
        // cleared and a test sets just those it needs.
        l.resetMetricsLeft();
        l.resetMetricsRight();
        l.resetMetricsWidth();
        return l;
    }
    // A null height measures the outline's whole box, and the identity transformation leaves out
    // any slant.
    double lsb(const ovLayer& l) { return l.getLSB(nullptr, QTransform()); }
    double rsb(const ovLayer& l) { return l.getRSB(nullptr, QTransform()); }

    // Declared before font, so that font, which holds a raw pointer to it, is destroyed first.
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    bool strong = false;
    bool roundMetrics = false;
};

TEST_F(LayerMeasure, TheWidthInExpressionModeIsNeverNegativeAndRoundsWhenAsked)
{
    ovLayer l = boxLayer();
    QTransform identity;
    // Code 7 is the advance width and the third argument is expression mode. The -20 is raised to
    // 0, which still differs from the 500 of boxLayer and so counts as a change.
    EXPECT_TRUE(l.setMetricsValue(7, -20, true, false, &identity, nullptr));
    EXPECT_EQ(l.advanceWidth(), 0);
    EXPECT_FALSE(l.setMetricsValue(7, 0, true, false, &identity, nullptr)) << "the width it has";
    ovPreferences::_editorStrongRound = true;
    // With strong rounding on, the half goes up: 12.5 is stored as 13.
    EXPECT_TRUE(l.setMetricsValue(7, 12.5, true, false, &identity, nullptr));
    EXPECT_EQ(l.advanceWidth(), 13);
    ovPreferences::_editorStrongRound = false;
    // Without expression mode a width within 0.01 of the own advance is refused.
    l.setAdvanceWidth(500);
    // The difference is 0.005, below the threshold, so the call reports no change; 520 is 20 away
    // and is taken.
    EXPECT_FALSE(l.setMetricsValue(7, 500.005, false, false, &identity, nullptr));
    EXPECT_TRUE(l.setMetricsValue(7, 520, false, false, &identity, nullptr));
    EXPECT_EQ(l.advanceWidth(), 520);
    EXPECT_FALSE(l.setMetricsValue(8, 10, false, false, &identity, nullptr)) << "no such metric";
}

TEST_F(LayerMeasure, AnEmptyLayerTakesOnlyAWidth)
{
    ovLayer l = boxLayer();
    for (const ovShape& s : l.shapes())
        l.removeShape(s);
    QTransform identity;
    // Codes 9 and 10 are the left and right side-bearings. Without an outline there is nothing to
    // measure or move, so they are refused here with and without expression mode, while the width
    // needs no outline.
    EXPECT_FALSE(l.setMetricsValue(9, 10, true, false, &identity, nullptr));
    EXPECT_FALSE(l.setMetricsValue(10, 10, false, false, &identity, nullptr));
    EXPECT_TRUE(l.setMetricsValue(7, 300, true, false, &identity, nullptr));
    EXPECT_EQ(l.advanceWidth(), 300);
}

TEST_F(LayerMeasure, ALeftChangeUnderALockedWidthKeepsTheWidthAndMovesTheMask)
{
    ovLayer l = boxLayer();
    ovLayer mask = l.getMaskLayer(true);
    ASSERT_TRUE(mask.isValid());
    // The mask gets the same left edge as the layer's box, 40, but its own advance of 500 and no
    // width expression, so the two can be told apart after the move.
    mask.addShape(rectangle(40, 0, 100, 100));
    mask.setAdvanceWidth(500);
    // The "=" marks a locked value. Setting the expression does not change the advance, so the
    // advance is brought to 600 by hand; the right side-bearing becomes 600 - 440 = 160.
    l.setMetricsWidth(QStringLiteral("=600"));
    l.setAdvanceWidth(600);
    ASSERT_EQ(lsb(l), 40);
    ASSERT_EQ(rsb(l), 160);
    QTransform identity;
    // Going from 40 to 50 moves the box to 50..450. The lock holds the advance at 600, so the
    // right side pays for it: 600 - 450 = 150. The mask has no lock, so its advance grows by the
    // same 10, from 500 to 510.
    ASSERT_TRUE(l.setMetricsValue(9, 50, true, false, &identity, nullptr));
    EXPECT_EQ(lsb(l), 50);
    EXPECT_EQ(rsb(l), 150);
    EXPECT_EQ(l.advanceWidth(), 600);
    EXPECT_EQ(mask.getLSB(nullptr, QTransform()), 50) << "the mask's content moves with it";
    EXPECT_EQ(mask.advanceWidth(), 510);
    // Nothing to move: the mask is left alone.
    EXPECT_FALSE(l.setMetricsValue(9, 50, true, false, &identity, nullptr));
    EXPECT_EQ(mask.advanceWidth(), 510);
}

TEST_F(LayerMeasure, ARightChangeUnderALockedWidthShiftsTheOutline)
{
    ovLayer l = boxLayer();
    l.setMetricsWidth(QStringLiteral("=600"));
    l.setAdvanceWidth(600);
    QTransform identity;
    // With the advance held at 600, a right side-bearing of 100 needs the right edge at 500. The
    // box therefore moves by 60, from 40..440 to 100..500, and the left side-bearing becomes 100
    // as well.
    ASSERT_TRUE(l.setMetricsValue(10, 100, true, false, &identity, nullptr));
    EXPECT_EQ(rsb(l), 100);
    EXPECT_EQ(l.advanceWidth(), 600);
    EXPECT_EQ(lsb(l), 100);
    // Without a width expression the right change grows the advance.
    ovLayer free = boxLayer("I");
    // Here the outline stays and the advance becomes 440 + 120 = 560.
    ASSERT_TRUE(free.setMetricsValue(10, 120, true, false, &identity, nullptr));
    EXPECT_EQ(lsb(free), 40);
    EXPECT_EQ(free.advanceWidth(), 560);
}

TEST_F(LayerMeasure, TypedTextIsEvaluatedStoredOrCleared)
{
    ovLayer l = boxLayer();
    const double n = lsb(layerOf("n"));
    struct Row {
        int code;
        const char* text;
        bool changes;
        double left;          // the left side-bearing afterwards
        const char* stored;   // the left expression afterwards
    };
    // Gives the first row an expression to clear; the outline itself still measures 40.
    l.setMetricsLeft(QStringLiteral("o"));
    // The rows run in order on one layer and build on each other: the refused third row expects
    // the value and expression left by the second, and the fourth clears that expression while the
    // outline stays where it was. Code 21 addresses the expression belonging to metric 9.
    const Row rows[] = {
        {9, "120", true, 120, ""},     // a plain number clears the expression
        {9, "n", true, n, "n"},        // an expression is evaluated and stored as typed
        {9, "(((", false, n, "n"},     // neither evaluates nor reads as a number
        {21, "", true, n, ""},         // empty clears the expression alone
    };
    for (const Row& r : rows) {
        EXPECT_EQ(l.setMetricsText(r.code, QString::fromUtf8(r.text), false), r.changes) << r.text;
        EXPECT_NEAR(lsb(l), r.left, 1e-9) << r.text;
        EXPECT_EQ(l.metricsLeft(), QString::fromUtf8(r.stored)) << r.text;
    }
    l.setMetricsRight(QStringLiteral("n"));
    // Code 22 is the right-hand counterpart of 21, and a null string clears just as an empty one
    // does.
    EXPECT_TRUE(l.setMetricsText(22, QString(), false));
    EXPECT_TRUE(l.metricsRight().isEmpty());
}

TEST_F(LayerMeasure, TheMeasurementLineIsTheMasters)
{
    ovLayer l = boxLayer();
    font.set_measurement_value(321);
    // The -1 is a marker: it must be overwritten on success and, for the loose layer below, left
    // untouched on failure.
    double y = -1;
    ASSERT_TRUE(l.measurementLine(y));
    // The expected value is looked up under the layer's name, which is what ties a layer to its
    // master.
    EXPECT_EQ(y, font.measurement_value(l.name()));
    ovLayer loose = ovLayer::createInstance();
    y = -1;
    EXPECT_FALSE(loose.measurementLine(y));
    EXPECT_EQ(y, -1);
    EXPECT_FALSE(loose.setMetricsValue(7, 100, false, false, nullptr, nullptr)) << "no glyph, no font";
}

TEST_F(LayerMeasure, VerticalGuidesAreFoundByName)
{
    ovLayer l = ovLayer::createInstance();
    // Shares its name with the guide being sought and is appended first, so a search by name alone
    // would stop here.
    const ovGuideLine flat({0, 300}, {1, 300}, slHorizontal, gsGlyphGuideline);
    const ovGuideLine other({80, 100}, {80, -100}, slVertical, gsGlyphGuideline);
    const ovGuideLine upright({120, 100}, {120, -100}, slVertical, gsGlyphGuideline);
    flat.setName(QStringLiteral("stem"));
    other.setName(QStringLiteral("bowl"));
    upright.setName(QStringLiteral("stem"));
    for (const ovGuideLine& g : {flat, other, upright})
        l.appendGuideline(g);
    double x = 0;
    ASSERT_TRUE(l.findVerticalGuideline(QStringLiteral("stem"), x));
    EXPECT_EQ(x, 120) << "the horizontal one of the same name is no answer";
    // The comparison is case-sensitive, and an empty name matches nothing.
    EXPECT_FALSE(l.findVerticalGuideline(QStringLiteral("Stem"), x));
    EXPECT_FALSE(l.findVerticalGuideline(QString(), x));
}

TEST_F(LayerMeasure, TheRoundingReportNamesWhatIsOffTheGrid)
{
    ovLayer l = ovLayer::createInstance();
    l.setAdvanceWidth(500);
    // The result is a set of six bits, all set (63) when everything is whole. The layer gets worse
    // step by step and the cleared bits add up: nodes clear 1, the advance 2, a shape's
    // transformation 32 and a guideline 8, giving 62, 60, 28 and 20.
    EXPECT_EQ(l.isRounded(), 63);
    ovShape s = rectangle(0, 0, 100.000004, 100);
    l.addShape(s);
    EXPECT_EQ(l.isRounded(), 63) << "within 1e-5 counts as whole";
    l.addShape(rectangle(0, 0, 100.5, 100));
    EXPECT_EQ(l.isRounded(), 62);
    l.setAdvanceWidth(500.5);
    EXPECT_EQ(l.isRounded(), 60);
    // The shape was added earlier, yet the change shows up in the layer's report, because s and
    // the layer refer to the same shape.
    s.setTransform(QTransform::fromTranslate(0.5, 0));
    EXPECT_EQ(l.isRounded(), 28);
    l.appendGuideline(ovGuideLine({0, 10.5}, {1, 10.5}, slHorizontal, gsGlyphGuideline));
    EXPECT_EQ(l.isRounded(), 20);
    ovLayer instance = ovLayer::createInstance();
    // A layer of this name reports 63 even though its advance of 0.5 is not whole.
    instance.setName(QStringLiteral("#INSTANCE"));
    instance.setAdvanceWidth(0.5);
    EXPECT_EQ(instance.isRounded(), 63);
}

} // namespace
