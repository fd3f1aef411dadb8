// A glyph's master layers together: counted apart from the others, and the active layer's
// side-bearings, advance and metric expressions copied to the other masters (or, from a mask, to
// the other non-master layers), locked layers left alone.
#include "model/shapes/shapes_helpers.h"

#include "model/variations/glyphdeltas.h"
#include "model/variations/masterglyph.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A rectangle 700 high made of four on-curve points, beginning at the lower left. Point 0 is
// therefore (x0, 0), which the tests below read to tell which box a layer holds.
ts::Contour box(double x0, double x1)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x0, 0));
    c.addNode(ts::Node::On, ts::Point(x0, 700));
    c.addNode(ts::Node::On, ts::Point(x1, 700));
    c.addNode(ts::Node::On, ts::Point(x1, 0));
    return c;
}

// Three master layers at weights 300, 500 and 700 and two other layers share one glyph. Their
// boxes and advances give distinct values to copy: Light has left 100 and right 100, Regular 120
// and 160, Bold 150 and 250, mask 0 and 100, My Sketch 50 and 50.
class GlyphMasterLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        before = ovPreferences::_variationsInterpretLayerName;
        // This preference is process-wide, so the old value is kept in before and put back by
        // TearDown().
        ovPreferences::_variationsInterpretLayerName = 129;
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        style->remove();
        font->remove();
        ts::Axis weight("weight", "wt", "wt", 300, 700);
        style->axes.axes.push_back(weight);
        style->axes.masters.emplace_back("Light", 1, ts::DesignPosition{300});
        style->axes.masters.emplace_back("Regular", 2, ts::DesignPosition{500});
        style->axes.masters.emplace_back("Bold", 3, ts::DesignPosition{700});
        font_ = ovPackage(package.get());
        // The location names are the names of the master layers added below, and the positions
        // repeat those of the masters above. The three have to be changed together.
        font_.setLocation({{"wt", 300}}, "Light");
        font_.setLocation({{"wt", 500}}, "Regular");
        font_.setLocation({{"wt", 700}}, "Bold");
        glyph = ovGlyph::createInstance();
        glyph.setTsPackage(package.get());
        light = add(QStringLiteral("Light"), 100, 400, 500);
        regular = add(QStringLiteral("Regular"), 120, 440, 600);
        bold = add(QStringLiteral("Bold"), 150, 450, 700);
        mask = add(QStringLiteral("mask"), 0, 300, 400);
        sketch = add(QStringLiteral("My Sketch"), 50, 250, 300);
        // The active layer is the source copyMetrics2Masters() copies from, so the tests start
        // from Light's values unless they choose another.
        glyph.setActiveLayer(light, false);
    }
    void TearDown() override
    {
        ovPreferences::_variationsInterpretLayerName = before;
        // The layer, glyph and package handles are dropped before the static data is destroyed.
        // The glyph also gives up its raw package pointer first, since the package itself lives on
        // until the fixture goes.
        light = regular = bold = mask = sketch = ovLayer();
        glyph.setTsPackage(nullptr);
        glyph = ovGlyph();
        font_ = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // The returned handle refers to the very layer the glyph holds, so locking or editing light or
    // bold in a test takes effect in the glyph.
    ovLayer add(const QString& name, double x0, double x1, double advance)
    {
        ovLayer l = ovLayer::createInstance();
        l.setName(name);
        glyph.addLayer(l, false, false, false);
        l.addShapes({ovShape(ts::Shape(box(x0, x1)))});
        l.setAdvanceWidth(advance);
        return l;
    }
    // Code 9 is the left side-bearing, 10 the right one and 7 the advance; setMetricCode() uses
    // the same numbers for expressions. The right side follows from ink and advance: for Bold, 700
    // - 450 = 250.
    static double lsb(const ovLayer& l) { return l.getMetricValue(9, nullptr, QTransform()); }
    static double rsb(const ovLayer& l) { return l.getMetricValue(10, nullptr, QTransform()); }

    std::unique_ptr<ts::Package> package;
    ovPackage font_;
    ovGlyph glyph;
    ovLayer light, regular, bold, mask, sketch;
    unsigned before = 0;
};

TEST_F(GlyphMasterLayers, CountsMastersApartFromTheOtherLayers)
{
    EXPECT_EQ(glyph.countMasters(true), 3);
    EXPECT_EQ(glyph.countMasters(false), 2);
    EXPECT_EQ(ovGlyph().countMasters(true), 0);
    glyph.resetMasters();
    EXPECT_EQ(glyph.countMasters(true), 3) << "decoded again, the same answer";
}

TEST_F(GlyphMasterLayers, CopiesTheLeftSideBearingAlone)
{
    ASSERT_DOUBLE_EQ(lsb(light), 100);
    // Both values must be taken before the copy, because it changes the advance.
    const double boldRsb = rsb(bold), boldAdvance = bold.getMetricValue(7, nullptr, QTransform());
    QList<ovObject> changed;
    ASSERT_TRUE(glyph.copyMetrics2Masters(changed, true, false));
    EXPECT_DOUBLE_EQ(lsb(regular), 100);
    EXPECT_DOUBLE_EQ(lsb(bold), 100);
    EXPECT_DOUBLE_EQ(rsb(bold), boldRsb) << "the right side is not copied";
    // Bold's left side goes from 150 to 100 while its ink stays 300 wide and its right side 250,
    // so the advance falls from 700 to 650.
    EXPECT_DOUBLE_EQ(bold.getMetricValue(7, nullptr, QTransform()), boldAdvance - 50);
    // Non-master layers stay as they were.
    EXPECT_DOUBLE_EQ(lsb(mask), 0);
    EXPECT_DOUBLE_EQ(lsb(sketch), 50);
    EXPECT_EQ(changed, QList<ovObject>({regular, bold}));
}

TEST_F(GlyphMasterLayers, CopiesTheRightSideAndTheAdvanceOncePerCode)
{
    QList<ovObject> changed;
    ASSERT_TRUE(glyph.copyMetrics2Masters(changed, false, true));
    // Light: ink 100..400 in 500.
    EXPECT_DOUBLE_EQ(rsb(regular), 100);
    // With its left side at 150 and 300 of ink, Bold needs an advance of 550 for a right side of
    // 100, not Light's 500. The right side must therefore be applied after the advance.
    EXPECT_DOUBLE_EQ(rsb(bold), 100);
    EXPECT_DOUBLE_EQ(lsb(bold), 150) << "the left side is not copied";
    // Each layer enters the list once for each code: the advance, then the right side.
    EXPECT_EQ(changed, QList<ovObject>({regular, regular, bold, bold}));
}

TEST_F(GlyphMasterLayers, ExpressionsGoOverAndPlainNumbersCountAsNone)
{
    light.setMetricCode(9, QStringLiteral("=80"));
    bold.setMetricCode(10, QStringLiteral("=33"));
    // The text has no leading equals sign, so it counts as a plain number. Bold's own "=33" must
    // then go, or it would remain beside a measured value it does not describe.
    light.setMetricCode(10, QStringLiteral("90"));
    QList<ovObject> changed;
    ASSERT_TRUE(glyph.copyMetrics2Masters(changed, true, true));
    EXPECT_EQ(bold.getMetricCode(9), QStringLiteral("=80"));
    EXPECT_EQ(regular.getMetricCode(9), QStringLiteral("=80"));
    // A plain number is no expression: the other layer's goes and the measured value is set.
    EXPECT_TRUE(bold.getMetricCode(10).isEmpty()) << bold.getMetricCode(10).toStdString();
    EXPECT_DOUBLE_EQ(rsb(bold), rsb(light));
}

TEST_F(GlyphMasterLayers, LockedLayersAndMaskSources)
{
    bold.setLocked(true);
    QList<ovObject> changed;
    ASSERT_TRUE(glyph.copyMetrics2Masters(changed, true, false));
    EXPECT_DOUBLE_EQ(lsb(bold), 150);
    EXPECT_EQ(changed, QList<ovObject>({regular}));

    // From a non-master layer only the other non-master layers are reached.
    glyph.setActiveLayer(mask, false);
    // The list is emptied by hand so that the comparison shows what this call alone reached.
    changed.clear();
    ASSERT_TRUE(glyph.copyMetrics2Masters(changed, true, false));
    EXPECT_EQ(changed, QList<ovObject>({sketch}));
    EXPECT_DOUBLE_EQ(lsb(sketch), 0);
    EXPECT_DOUBLE_EQ(lsb(regular), 100);

    // Nothing to reach: false.
    sketch.setLocked(true);
    // With My Sketch locked, mask has no other unlocked non-master layer to copy to. The call
    // reports this by returning false and adding nothing to the list.
    changed.clear();
    EXPECT_FALSE(glyph.copyMetrics2Masters(changed, true, true));
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_FALSE(ovGlyph().copyMetrics2Masters(changed, true, true));
}

} // namespace

// One automatic master is enough to refuse the whole set: prepareMasterGlyph() returns 0 and both
// conversions return false. Light's first point serves as witness that a refused conversion left
// the outlines alone. A null glyph and an empty list of layers are refused too.
TEST_F(GlyphMasterLayers, AnAutomaticMasterForbidsConvertingTheMastersTogether)
{
    regular.setAutoLayer(true);
    MasterGlyph masterGlyph;
    EXPECT_EQ(ovGlyph::prepareMasterGlyph(&masterGlyph, glyph), 0);
    const QPointF first = light.shapes().front().contours()->front().at(0).point();
    EXPECT_FALSE(glyph.masters2TT(1));
    EXPECT_FALSE(glyph.masters2PS(1));
    EXPECT_EQ(light.shapes().front().contours()->front().at(0).point(), first);
    EXPECT_EQ(ovGlyph::prepareMasterGlyph(&masterGlyph, ovGlyph()), 0);
    EXPECT_FALSE(ovGlyph::storeMasterGlyphLayers(glyph, {}));
}

TEST_F(GlyphMasterLayers, ConvertedLayersReplaceOnlyTheContoursOfUnlockedLayersOfTheirName)
{
    ovLayer converted = ovLayer::createInstance();
    converted.setName(QStringLiteral("Regular"));
    converted.addShapes({ovShape(ts::Shape(box(10, 20)))});
    ovLayer lockedCopy = ovLayer::createInstance();
    lockedCopy.setName(QStringLiteral("Bold"));
    lockedCopy.addShapes({ovShape(ts::Shape(box(30, 40)))});
    bold.setLocked(true);
    const int boldShapes = bold.shapes().size();
    // Layers are matched by name. Regular takes the new box but keeps its advance, and the locked
    // Bold is passed over; the call still returns true, because one layer was stored.
    ASSERT_TRUE(ovGlyph::storeMasterGlyphLayers(glyph, {converted, lockedCopy}));
    ASSERT_EQ(regular.shapes().size(), 1);
    EXPECT_EQ(regular.shapes().front().contours()->front().at(0).point(), QPointF(10, 0));
    EXPECT_EQ(regular.advanceWidth(), 600) << "the layer keeps its own values";
    EXPECT_EQ(bold.shapes().size(), boldShapes);
    EXPECT_EQ(bold.shapes().front().contours()->front().at(0).point(), QPointF(150, 0));
}

TEST_F(GlyphMasterLayers, TheInstanceStateMovesAsDiscardingAndRemovingAsk)
{
    // Discarding moves 0 to 1 and 2 to 3 and leaves 1 and 3 as they are, so doing it twice gives
    // the same state as once.
    const struct {
        int from;
        int killed;
    } cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}};
    for (const auto& c : cases) {
        glyph.setMMI(c.from);
        glyph.killInstance();
        EXPECT_EQ(glyph.hasMMI(), c.killed) << c.from;
    }
    // Without valid deltas a removed instance leaves nothing to rebuild from.
    glyph.setMMI(2);
    EXPECT_EQ(glyph.removeInstance(false), 0);
    glyph.setMMI(3);
    EXPECT_FALSE(glyph.removeMMI(false));
    EXPECT_EQ(glyph.hasMMI(), 0);
    EXPECT_FALSE(glyph.deltas().built);
    // Nothing is wanted: nothing is built, wherever.
    EXPECT_EQ(glyph.buildMMI({{"wt", 400}}, {}, 0), 0);
    EXPECT_FALSE(glyph.findLayer(QStringLiteral("#instance")).isValid());
    EXPECT_EQ(ovGlyph().hasMMI(), 0);
}

// The expected widths are linear between neighbouring masters: weight 400 lies halfway from 300 to
// 500, giving (500 + 600) / 2 = 550, and at a master's own weight its advance comes back.
TEST_F(GlyphMasterLayers, AdvancesInterpolateBetweenTheMastersWithoutDeltas)
{
    const struct {
        double weight;
        double width;
    } cases[] = {{300, 500}, {400, 550}, {500, 600}, {600, 650}, {700, 700}};
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_NEAR(glyph.interpolatedAdvanceWidth({{"wt", c.weight}}, &ok), c.width, 1e-9) << c.weight;
        EXPECT_TRUE(ok);
    }
    // The flag starts out true so that the false below must come from the call; in the loop above
    // it starts out false for the same reason.
    bool ok = true;
    EXPECT_EQ(ovGlyph().interpolatedAdvanceWidth({{"wt", 400}}, &ok), 0);
    EXPECT_FALSE(ok);
}
