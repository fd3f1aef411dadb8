// Master layers and their positions: the worked examples of a font with weight and width axes
// and two masters, the interpolation flag of the master test and its cache.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/variations/ovlocation.h"
#include "model/font/ovpackage.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs layer names through the decoder and the master test against one small font, with weight
// from 300 to 700 and width from 75 to 100. The axis helper takes the ends of an axis from its
// first and last named values, so the list must not be empty and runs from low to high. Names are
// first decoded as bare strings, then through layers whose glyph points to the package. Answers
// depend on a global preference and on a cached result, so the order of calls within a test
// matters.
ts::Axis axis(const char* name, const char* shortName, std::vector<std::pair<const char*, double>> named)
{
    ts::Axis a(name, shortName, shortName, named.front().second, named.back().second);
    for (const auto& n : named) {
        ts::AxisInstance i;
        i.name = n.first;
        i.value = n.second;
        a.instances.push_back(i);
    }
    return a;
}

class LayerMasters : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        before = ovPreferences::_variationsInterpretLayerName;
        ovPreferences::_variationsInterpretLayerName = 129;
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        style->remove();
        font->remove();
        // The order of the axes fixes the order in each DesignPosition: {300, 100} means weight
        // 300, width 100. The locations set further down repeat these positions by short name and
        // must agree with them.
        style->axes.axes.push_back(axis("weight", "wt", {{"Light", 300}, {"Regular", 400}, {"Bold", 700}}));
        style->axes.axes.push_back(axis("width", "wd", {{"Condensed", 75}, {"Normal", 100}}));
        style->axes.masters.emplace_back("Light", 1, ts::DesignPosition{300, 100});
        style->axes.masters.emplace_back("Bold", 2, ts::DesignPosition{700, 100});
        font_ = ovPackage(package.get());
        font_.setLocation({{"wt", 300}, {"wd", 100}}, "Light");
        font_.setLocation({{"wt", 700}, {"wd", 100}}, "Bold");
        glyph = ovGlyph::createInstance();
        glyph.setTsPackage(package.get());
    }
    void TearDown() override
    {
        // Restoring the preference here lets the tests set it to 0 and leave it so.
        ovPreferences::_variationsInterpretLayerName = before;
        glyph.setTsPackage(nullptr);
        glyph = ovGlyph();
        font_ = ovPackage();
        ovGlyph::destroyStaticData();
    }
    ovLayer add(const QString& name)
    {
        ovLayer l = ovLayer::createInstance();
        l.setName(name);
        glyph.addLayer(l, false, false, false);
        return l;
    }

    // Declared first and so destroyed last of the members; font_ and glyph are both given its raw
    // pointer.
    std::unique_ptr<ts::Package> package;
    ovPackage font_;
    ovGlyph glyph;
    unsigned before = 0;
};

// Entries follow the location's own order, not that of the name: "Sketch:wt=550, wd=90" prints as
// "wd 90, wt 550". An empty location gives an empty string.
QString text(const ovLocation& l)
{
    QStringList parts;
    for (auto it = l.cbegin(); it != l.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value().value);
    return parts.join(QStringLiteral(", "));
}

// The base name is decoded first and the items after the colon then replace single values: "Bold"
// gives wd 100 and wt 700, and "wd=75" changes the width alone. An axis that nothing sets is left
// out, as wd is for "SemiBold Condensed".
TEST_F(LayerMasters, NamesDecodeIntoLocations)
{
    ASSERT_TRUE(font_.hasMaster(QStringLiteral("Bold")));
    struct Case {
        const char* name;
        const char* location; // decoded with every key accepted
    } cases[] = {
        {"Bold", "wd 100, wt 700"},                // the master's location
        {"Bold:wd=75", "wd 75, wt 700"},           // then the item
        {"Bold.1:wd=75", "wd 75, wt 700"},         // the base is cut to Bold
        {"Sketch:wt=550, wd=90", "wd 90, wt 550"},
        {"Sketch:Weight>550", "wt 550"},           // the axis name becomes its short name
        {"Sketch:foo=3", "foo 3"},
        {"SemiBold Condensed", "wt 600"},          // width words do not count by default
        {"Italic", "wt 400"},                      // only a slope word: the default weight
        {"My Sketch", ""},
        {"#instance", ""},
        {"#Bold", ""},
    };
    for (const Case& c : cases) {
        ovLocation l;
        ovLayer::decodeMasterPosition(font_, QString::fromUtf8(c.name), l, true);
        EXPECT_EQ(text(l), QString::fromUtf8(c.location)) << c.name;
    }
    ovLocation strict;
    ovLayer::decodeMasterPosition(font_, QStringLiteral("Sketch:foo=3"), strict, false);
    EXPECT_TRUE(strict.isEmpty()) << "a key that is no axis of the font";
    ovPreferences::_variationsInterpretLayerName = 0;
    ovLocation off;
    ovLayer::decodeMasterPosition(font_, QStringLiteral("Sketch:wt=550"), off, true);
    EXPECT_EQ(text(off), QStringLiteral("wt 550")) << "the location part reads whatever the preference";
    // Without this, the 550 from the previous call could pass for a result of "SemiBold".
    off.clear();
    ovLayer::decodeMasterPosition(font_, QStringLiteral("SemiBold"), off, true);
    EXPECT_TRUE(off.isEmpty());
}

TEST_F(LayerMasters, PositionsOfLayers)
{
    ovLocation l;
    EXPECT_TRUE(add(QStringLiteral("Bold:wd=75")).getMasterPosition(l));
    EXPECT_EQ(text(l), QStringLiteral("wd 75, wt 700"));
    // The location still holds values from the call before, so finding it empty shows that it is
    // cleared. A true result does not promise a filled location.
    EXPECT_TRUE(add(QStringLiteral("|temp|Bold")).getMasterPosition(l));
    EXPECT_TRUE(l.isEmpty()) << "the master test strips the prefix, the decoding does not";
    EXPECT_FALSE(add(QStringLiteral("Sketch")).getMasterPosition(l));
    EXPECT_TRUE(l.isEmpty());
    EXPECT_FALSE(ovLayer().getMasterPosition(l));
}

// The cache keeps one answer together with its flag. Asking with false replaces it, so the next
// call with true computes again and notices that interpolation was turned off.
TEST_F(LayerMasters, InterpolationFlagAndCache)
{
    const ovLayer bold = add(QStringLiteral("Bold"));
    font_.set_interpolate(true, QStringLiteral("Bold"));
    EXPECT_TRUE(bold.isMasterLayer(true));
    font_.set_interpolate(false, QStringLiteral("Bold"));
    EXPECT_TRUE(bold.isMasterLayer(true)) << "the cached answer stands";
    EXPECT_TRUE(bold.isMasterLayer(false)) << "another flag computes again";
    EXPECT_FALSE(bold.isMasterLayer(true)) << "left out of interpolation";
    bold.resetMasters();
    font_.set_interpolate(true, QStringLiteral("Bold"));
    EXPECT_TRUE(bold.isMasterLayer(true));

    const ovLayer sketch = add(QStringLiteral("Sketch"));
    EXPECT_FALSE(sketch.isMasterLayer(true));
    sketch.setName(QStringLiteral("Sketch:wt=550"));
    EXPECT_TRUE(sketch.isMasterLayer(true)) << "a rename empties the cache";
    // At 0 the location part no longer makes this layer a master, but the cached true hides that
    // until resetMasters.
    ovPreferences::_variationsInterpretLayerName = 0;
    EXPECT_TRUE(sketch.isMasterLayer(true)) << "a preference change does not";
    sketch.resetMasters();
    EXPECT_FALSE(sketch.isMasterLayer(true));
}

} // namespace
