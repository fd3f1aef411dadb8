// The TrueType interpreter set up by the font: the current master's stems and zones in list order,
// the style's metrics, name maps that the later item of a name wins, zones lent by the zone
// guidelines, and per glyph the name maps restricted by tags to the items the glyph meets.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

ovStem stem(const char* name, double width, const char* tags)
{
    ovStem s;
    s.name = QLatin1String(name);
    s.width = width;
    s.tags = QLatin1String(tags);
    return s;
}

ovZone zone(const char* name, double position, double width, const char* tags)
{
    ovZone z;
    z.name = QLatin1String(name);
    z.position = position;
    z.width = width;
    z.tags = QLatin1String(tags);
    return z;
}

using Names = std::map<std::string, int>;

class InterpreterSetUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        package->style->metrics.upm = 2048;
        for (const char* name : {"plain", "a", "b", "star", "virt"}) {
            auto* g = new ts::Glyph(name);
            package->font->addGlyph(g);
        }
        font = ovPackage(package.get());
        impl = packageImplOf(font);
        PackageMaster& m = impl->currentMaster();
        m.ttStemsH = {stem("h1", 80, ""), stem("dup", 90, "a"), stem("dup", 95, "b")};
        m.ttStemsV = {stem("v1", 100, "*"), stem("vb", 120, "b c")};
        m.ttZonesT = {zone("t1", 700.5, 20, "a"), zone("t2", 500, 12.4, "")};
        m.ttZonesB = {zone("b1", -0.5, 20, "b")};
        for (ts::Glyph* g : package->font->glyphs) {
            ovGlyph app(g, package.get());
            app.completeImport();
            glyphs.insert(app.name(), app);
        }
        // Only the tags each case names.
        for (const ovGlyph& g : glyphs)
            g.d()->virtualTags.clear();
        glyphs["a"].setTag(QStringLiteral("a"), true);
        glyphs["virt"].setVirtualTag(QStringLiteral("b"), true);
        glyphs["b"].setTag(QStringLiteral("b"), true);
        glyphs["star"].setTag(QStringLiteral("*"), true);
    }
    void TearDown() override
    {
        glyphs.clear();
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
    QMap<QString, ovGlyph> glyphs;
};

} // namespace

TEST_F(InterpreterSetUp, TheFontGivesItsMastersItemsInOrderAndFindsEveryNameTheLaterWinning)
{
    ts::ttInterpreter itr;
    // What an earlier glyph left behind goes.
    itr.points.resize(5);
    itr.hstems.resize(9);
    itr.glyphTopZones["stale"] = 3;
    font.initItr(&itr);
    EXPECT_TRUE(itr.points.empty());
    EXPECT_EQ(itr.upm, 2048);
    EXPECT_EQ(itr.upmInt, 2048);
    ASSERT_EQ(itr.hstems.size(), 3u);
    EXPECT_EQ(itr.hstems[0].name, "h1");
    EXPECT_EQ(itr.hstems[1].value, 90);
    EXPECT_EQ(itr.hstems[2].value, 95);
    ASSERT_EQ(itr.vstems.size(), 2u);
    EXPECT_EQ(itr.vstems[1].name, "vb");
    EXPECT_EQ(itr.glyphHstems, (Names{{"h1", 0}, {"dup", 2}}));
    EXPECT_EQ(itr.glyphVstems, (Names{{"v1", 0}, {"vb", 1}}));
    ASSERT_EQ(itr.topZones.size(), 2u);
    EXPECT_EQ(itr.topZones[0].position, 701) << "rounded half away from zero";
    EXPECT_EQ(itr.topZones[1].width, 12);
    EXPECT_TRUE(itr.topZones[0].top);
    ASSERT_EQ(itr.bottomZones.size(), 1u);
    EXPECT_EQ(itr.bottomZones[0].position, -1);
    EXPECT_FALSE(itr.bottomZones[0].top);
    EXPECT_EQ(itr.glyphTopZones, (Names{{"t1", 0}, {"t2", 1}}));
    EXPECT_EQ(itr.glyphBottomZones, (Names{{"b1", 0}}));

    // A stem the interpreter finds by width is one the glyph may use by name.
    EXPECT_EQ(itr.detectStem(false, ts::Point(0, 80)), 0);
    // The interpreter's vectors are the master's, a second set-up gives the same.
    font.initItr(&itr);
    EXPECT_EQ(itr.hstems.size(), 3u);
    EXPECT_EQ(itr.topZones.size(), 2u);
}

TEST_F(InterpreterSetUp, AGlyphSeesByNameOnlyTheItemsItsTagsMeetAtTheirListPlaces)
{
    ts::ttInterpreter itr;
    font.initItr(&itr);
    const struct {
        const char* glyph;
        Names h, v, top, bottom;
    } cases[] = {
        {"plain", {{"h1", 0}, {"dup", 2}}, {{"v1", 0}, {"vb", 1}}, {{"t1", 0}, {"t2", 1}}, {{"b1", 0}}},
        {"a", {{"h1", 0}, {"dup", 1}}, {{"v1", 0}}, {{"t1", 0}, {"t2", 1}}, {}},
        {"b", {{"h1", 0}, {"dup", 2}}, {{"v1", 0}, {"vb", 1}}, {{"t2", 1}}, {{"b1", 0}}},
        {"star", {{"h1", 0}, {"dup", 2}}, {{"v1", 0}, {"vb", 1}}, {{"t1", 0}, {"t2", 1}}, {{"b1", 0}}},
        {"virt", {{"h1", 0}, {"dup", 2}}, {{"v1", 0}, {"vb", 1}}, {{"t2", 1}}, {{"b1", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        font.initItrGlyph(&itr, glyphs[QLatin1String(c.glyph)]);
        EXPECT_EQ(itr.glyphHstems, c.h);
        EXPECT_EQ(itr.glyphVstems, c.v);
        EXPECT_EQ(itr.glyphTopZones, c.top);
        EXPECT_EQ(itr.glyphBottomZones, c.bottom);
        // The items themselves stay.
        EXPECT_EQ(itr.hstems.size(), 3u);
        EXPECT_EQ(itr.bottomZones.size(), 1u);
    }
    // By width a glyph tagged a finds the nearest stem it meets, never the exact one tagged b.
    font.initItrGlyph(&itr, glyphs["a"]);
    EXPECT_EQ(itr.detectStem(true, ts::Point(120, 0)), 0);
    font.initItrGlyph(&itr, glyphs["b"]);
    EXPECT_EQ(itr.detectStem(true, ts::Point(120, 0)), 1);
}

TEST_F(InterpreterSetUp, AMasterWithoutTrueTypeZonesLendsItsZoneGuidelinesToTheInterpreterOnly)
{
    PackageMaster& m = impl->currentMaster();
    m.ttZonesT.clear();
    m.ttZonesB.clear();
    impl->_convert_zones_to_guidelines(m, {zone("cap", 700, 16, "")}, {zone("base", 0, 15, "")});
    ts::ttInterpreter itr;
    font.initItr(&itr);
    ASSERT_EQ(itr.topZones.size(), 1u);
    EXPECT_EQ(itr.topZones[0].position, 700);
    EXPECT_EQ(itr.topZones[0].width, 16);
    ASSERT_EQ(itr.bottomZones.size(), 1u);
    EXPECT_EQ(itr.bottomZones[0].position, 0);
    EXPECT_TRUE(m.ttZonesT.isEmpty());
    EXPECT_TRUE(m.ttZonesB.isEmpty());
    EXPECT_EQ(itr.glyphTopZones.size(), 1u);
    // Glyph by glyph the maps come from the master's own (empty) lists.
    font.initItrGlyph(&itr, glyphs["plain"]);
    EXPECT_TRUE(itr.glyphTopZones.empty());
    EXPECT_TRUE(itr.glyphBottomZones.empty());
    EXPECT_EQ(itr.topZones.size(), 1u);
}

TEST(InterpreterSetUpOfNoFont, NothingHappens)
{
    ts::ttInterpreter itr;
    itr.hstems.resize(2);
    ovPackage().initItr(&itr);
    ovPackage().initItrGlyph(&itr, ovGlyph());
    EXPECT_EQ(itr.hstems.size(), 2u);
    ovPackage().initItr(nullptr);
}
