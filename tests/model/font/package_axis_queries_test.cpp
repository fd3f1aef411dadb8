// Axis queries of a font: by tag and short key (with the weight and width stand-ins), axes set or
// added under unique names, full names and short keys, design weight and width, and proposed names
// compared with every axis but the one being renamed.
#include "model/model_test_helpers.h"

#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fills only the name, short key and tag. Range and map keep their ovAxis defaults, so a test that
// maps values sets them on the returned copy before handing it to the font.
ovAxis axis(const char* name, const char* shortName, const char* tag)
{
    ovAxis a;
    a.name = QString::fromUtf8(name);
    a.shortName = QString::fromUtf8(shortName);
    a.tag = QString::fromUtf8(tag);
    return a;
}

class AxisQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        // The fixture keeps the ts::Package in its own unique_ptr; the handle is made from the raw
        // pointer and must not be used once the package is gone.
        font = ovPackage::create(package.get());
        impl = packageImplOf(font);
        // Each test starts with no axes, so the first setAxis lands at index 0 and the checks for
        // a missing axis hold whatever create() put there.
        impl->axes.clear();
        impl->_update_axes(false);
    }
    void TearDown() override
    {
        // The handle is let go while the package and the static glyph data still exist. The
        // package itself goes later, when the fixture's members are destroyed.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    // Borrowed from font in SetUp and not owned here. Tests use it to change masters directly,
    // without going through the handle.
    PackageImpl* impl = nullptr;
};

} // namespace

TEST_F(AxisQueries, TagsShortKeysAndStandIns)
{
    font.setAxis(axis("Weight", "wt", "wght"));
    // An axis with an empty short key sits beside a full one, so the lookups below run over both
    // kinds.
    font.setAxis(axis("Contrast", "", "CNTR"));
    EXPECT_TRUE(font.hasAxisTag(QStringLiteral("wght")));
    // Tags are compared with their case, while hasAxisShort ignores it: "WGHT" misses "wght", but
    // "WT" finds "wt".
    EXPECT_FALSE(font.hasAxisTag(QStringLiteral("WGHT")));
    EXPECT_TRUE(font.hasAxisShort(QStringLiteral("WT")));
    // The static search leaves the case rule to its caller and returns a position in the list, or
    // -1 when nothing matches.
    EXPECT_EQ(ovPackage::findAxisShortIndex(*font.axes(), QStringLiteral("WT"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(ovPackage::findAxisShortIndex(*font.axes(), QStringLiteral("WT"), Qt::CaseSensitive), -1);

    // Without a width axis, "wd" holds when interpolating masters differ in width.
    EXPECT_FALSE(font.hasAxisShort(QStringLiteral("wd")));
    impl->masters.clear();
    impl->masters << PackageMaster(QStringLiteral("A")) << PackageMaster(QStringLiteral("B"));
    // Only the second master gets width 7, so the two now differ and "WD" is accepted although no
    // width axis was set. An unknown key such as "xx" gains nothing from this.
    impl->masters.back().width = 7;
    EXPECT_TRUE(font.hasAxisShort(QStringLiteral("WD")));
    EXPECT_FALSE(font.hasAxisShort(QStringLiteral("xx")));

    // Setting an axis of a taken name replaces it; a new name is added.
    ovAxis heavier = axis("Weight", "wt", "wght");
    // Only the maximum differs from the stored axis. Size 2 and 950 at index 0 together show that
    // the axis was replaced in place rather than appended.
    heavier.maximum = 950;
    font.setAxis(heavier);
    ASSERT_EQ(font.axes()->size(), 2);
    EXPECT_EQ(font.axes()->at(0).maximum, 950);
    // Unlike setAxis, addAxis keeps the existing axis and returns the name it settled on. "Weight"
    // is taken, so the first call gives "Weight.1"; the second finds both taken and gives
    // "Weight.2", making 2 + 2 = 4 axes.
    EXPECT_EQ(font.addAxis(axis("Weight", "wt", "wght")), QStringLiteral("Weight.1"));
    EXPECT_EQ(font.addAxis(axis("Weight", "wt", "wght")), QStringLiteral("Weight.2"));
    EXPECT_EQ(font.axes()->size(), 4);
    EXPECT_FALSE(font.prepareAxes(*font.axes(), {}, {}));

    // A default-made handle has no font behind it. Adding then returns an empty name and the
    // queries answer false instead of failing.
    ovPackage none;
    EXPECT_TRUE(none.addAxis(axis("x", "x", "xxxx")).isEmpty());
    EXPECT_FALSE(none.hasAxisTag(QStringLiteral("wght")));
    EXPECT_FALSE(none.hasAxisShort(QStringLiteral("wt")));
}

TEST_F(AxisQueries, FullNamesAndShortKeys)
{
    font.setAxis(axis("Weight", "wt", "wght"));
    font.setAxis(axis("Grade", "gr", "GRAD"));
    // Only Weight and Grade exist in the font, yet "op", "wd" or "xh" still get a full name. "wg"
    // resolves to weight but keeps its own key, "ab" comes back as it was, and "Contrast", which
    // has no axis here, comes back in lower case for both queries.
    const struct {
        const char* text;
        const char* name;
        const char* shortKey;
    } cases[] = {{"op", "optical", "op"},   {"Weight", "weight", "wt"}, {"ab", "ab", "ab"},
                 {"WT", "weight", "wt"},    {"wg", "weight", "wg"},     {"wd", "width", "wd"},
                 {"gr", "grade", "gr"},     {"Grade", "grade", "gr"},   {"xh", "x-height", "xh"},
                 {"it", "italic", "it"},    {"st", "style", "st"},      {"sl", "slant", "sl"},
                 {"sr", "serif", "sr"},     {"Contrast", "contrast", "contrast"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font.getAxisName(QString::fromUtf8(c.text)), QLatin1String(c.name));
        EXPECT_EQ(font.getAxisShortName(QString::fromUtf8(c.text)), QLatin1String(c.shortKey));
    }
    EXPECT_TRUE(ovPackage().getAxisName(QStringLiteral("wt")).isEmpty());
    EXPECT_TRUE(ovPackage().getAxisShortName(QStringLiteral("Weight")).isEmpty());
}

TEST_F(AxisQueries, DesignWeightAndWidth)
{
    EXPECT_EQ(font.getDesignWeight(400), 400) << "no weight axis";
    // The empty handle gives 0, whereas a font that merely lacks the axis returns the value it was
    // asked about.
    EXPECT_EQ(ovPackage().getDesignWeight(400), 0);
    ovAxis weight = axis("Weight", "wt", "wght");
    weight.minimum = 100;
    weight.maximum = 900;
    // Each pair is design value first, user value second. 400 is a stop and gives 80; 650 lies
    // halfway between 400 and 900, so it gives 80 + 0.5 * (200 - 80) = 140.
    weight.setMap({{20, 100}, {80, 400}, {200, 900}}, false);
    font.setAxis(weight);
    EXPECT_NEAR(font.getDesignWeight(400), 80, 1e-9);
    EXPECT_NEAR(font.getDesignWeight(650), 140, 1e-9);
    // The master's weight is a user value and goes through the same map: 900 gives 200. An unknown
    // master name gives the same answer as the empty one.
    impl->currentMaster().weight = 900;
    EXPECT_NEAR(font.getPackageDesignWeight(QString()), 200, 1e-9);
    EXPECT_NEAR(font.getPackageDesignWeight(QStringLiteral("no such master")), 200, 1e-9);

    // Width classes are turned into percentages first.
    EXPECT_NEAR(font.getDesignWidth(5, true), ts::Axis::unMapWidth(5), 1e-9);
    // With false the value is already a percentage, so without a width axis it is returned
    // unchanged.
    EXPECT_EQ(font.getDesignWidth(87.5, false), 87.5);
    ovAxis width = axis("Width", "wd", "wdth");
    width.minimum = 50;
    width.maximum = 200;
    // Again design first, user second: 150 is halfway between 100 and 200, so the design width is
    // 100 + 0.5 * (1000 - 100) = 550.
    width.setMap({{0, 50}, {100, 100}, {1000, 200}}, false);
    font.setAxis(width);
    EXPECT_NEAR(font.getDesignWidth(150, false), 550, 1e-9);
    // The master holds a width class, so it is turned into a percentage before the axis maps it.
    // The expected value is built by the same two steps.
    impl->currentMaster().width = 5;
    EXPECT_NEAR(font.getPackageDesignWidth(QString()), width.user2design(ts::Axis::unMapWidth(5), true), 1e-9);
    // Without a font the width counts as class 0 and is still converted, so the result is that
    // class's percentage.
    EXPECT_EQ(ovPackage().getPackageDesignWidth(QString()), ts::Axis::unMapWidth(0));
}

TEST_F(AxisQueries, ProposedNamesAreComparedWithEveryOtherAxis)
{
    font.setAxis(axis("Weight", "wt", "wght"));
    font.setAxis(axis("Width", "wd", "wdth"));
    // The first axis counts too: a new axis never takes its name.
    EXPECT_EQ(font.checkAxisName(QStringLiteral("Weight")), QStringLiteral("Weight.1"));
    EXPECT_EQ(font.checkAxisName(QStringLiteral("Width")), QStringLiteral("Width.1"));
    EXPECT_EQ(font.checkAxisName(QStringLiteral("Slant")), QStringLiteral("Slant"));
    // Renaming an axis to its own name keeps it.
    EXPECT_EQ(font.checkAxisName(QStringLiteral("Weight"), 0), QStringLiteral("Weight"));
    // The index names the axis being renamed, here Width. Weight at index 0 is still compared, so
    // its name is refused and numbered.
    EXPECT_EQ(font.checkAxisName(QStringLiteral("Weight"), 1), QStringLiteral("Weight.1"));
    EXPECT_TRUE(ovPackage().checkAxisName(QStringLiteral("Weight")).isEmpty());
    EXPECT_TRUE(ovPackage().checkVariableName(QStringLiteral("x")).isEmpty());
    // No variable uses this name, so it is returned without a number.
    EXPECT_EQ(font.checkVariableName(QStringLiteral("stem")), QStringLiteral("stem"));
}
