// The stems that apply to a glyph: every stem for a glyph without tags, else those whose tags
// meet the glyph's stored or virtual tags, "*" and untagged stems; from a named master, which is
// made current only for the call.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a two-master font in memory and checks which stems prepare_stems() hands to a glyph. The
// fixture fills Bold first and Light last, so Light is the current master when a test body starts.
// Each test passes its own lists for horizontal and vertical stems and compares the names left in
// them through namesOf(). The glyph finds the stems through the package set on it, while font_ is
// a second handle to that same package, used to fill the masters and to see which one is current
// after the call.
ovStem stem(const QString& name, const QString& tags, double width)
{
    ovStem s;
    s.name = name;
    s.tags = tags;
    s.width = width;
    return s;
}

QStringList namesOf(const QList<ovStem>& list)
{
    QStringList out;
    for (const ovStem& s : list)
        out << s.name;
    return out;
}

class GlyphStems : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage and the glyph static data are set up before the first glyph is created;
        // TearDown() undoes the static data last.
        shapestest::initStorage();
        ovGlyph::initStaticData();
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        // The package is built from both pointers before remove() is called on them. The style is
        // still filled through its pointer afterwards, so the package has to be holding it by
        // then.
        style->remove();
        font->remove();
        ts::Axis weight("weight", "wt", "wt", 300, 700);
        style->axes.axes.push_back(weight);
        style->axes.masters.emplace_back("Light", 1, ts::DesignPosition{300});
        style->axes.masters.emplace_back("Bold", 2, ts::DesignPosition{700});
        font_ = ovPackage(package.get());
        font_.setLocation({{"wt", 300}}, "Light");
        font_.setLocation({{"wt", 700}}, "Bold");
        // currentMaster() returns a reference to whichever master is current, so each master is
        // selected just before its lists are assigned. Light comes second on purpose: the tests
        // expect master() to be Light both for unnamed calls and after a call that names Bold.
        font_.setMaster(QStringLiteral("Bold"), false);
        PackageMaster& bold = packageImplOf(font_)->currentMaster();
        bold.fontStemsH = {stem("bold uc", "uc", 200), stem("bold all", "", 180)};
        bold.fontStemsV = {stem("bold v", "lc", 210)};
        font_.setMaster(QStringLiteral("Light"), false);
        PackageMaster& light = packageImplOf(font_)->currentMaster();
        light.fontStemsH = {stem("uc", "uc", 80), stem("lc", "lc", 70), stem("any", "*", 75), stem("plain", "", 72),
                            stem("both", "lc, uc", 77)};
        light.fontStemsV = {stem("v lc", "lc", 90), stem("v sc", "sc;uc", 91)};
        glyph = ovGlyph::createInstance();
        glyph.setTsPackage(package.get());
    }
    void TearDown() override
    {
        // The glyph is detached and both handles are emptied while the package still exists,
        // because the package member is destroyed only with the fixture itself, after TearDown().
        glyph.setTsPackage(nullptr);
        glyph = ovGlyph();
        font_ = ovPackage();
        ovGlyph::destroyStaticData();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font_;
    ovGlyph glyph;
};

TEST_F(GlyphStems, AGlyphWithoutTagsGetsEveryStemInPlaceOfTheListsGiven)
{
    // The entry "old" shows whether the lists are replaced or extended: here it must be gone,
    // while tagged glyphs keep it in front.
    QList<ovStem> h{stem("old", "", 1)}, v{stem("old", "", 1)};
    glyph.prepare_stems(QString(), h, v);
    EXPECT_EQ(namesOf(h), (QStringList{"uc", "lc", "any", "plain", "both"}));
    EXPECT_EQ(namesOf(v), (QStringList{"v lc", "v sc"}));
    EXPECT_EQ(font_.master(), "Light");
}

TEST_F(GlyphStems, TaggedGlyphsGetTheirStemsAfterThoseGiven)
{
    struct Case {
        const char* name;
        QStringList stored;
        QStringList virtualTags;
        QStringList h;
        QStringList v;
    } const cases[] = {
        {"stored uc", {"uc"}, {}, {"old", "uc", "any", "plain", "both"}, {"old", "v sc"}},
        {"virtual uc", {}, {"uc"}, {"old", "uc", "any", "plain", "both"}, {"old", "v sc"}},
        {"lc and sc", {"lc"}, {"sc"}, {"old", "lc", "any", "plain", "both"}, {"old", "v lc", "v sc"}},
        {"unknown tag", {"figure"}, {}, {"old", "any", "plain"}, {"old"}},
        {"star", {"figure", "*"}, {}, {"uc", "lc", "any", "plain", "both"}, {"v lc", "v sc"}},
    };
    // One glyph serves all rows, so each row sets its whole state again. The loop switches "uc"
    // and "sc" on or off explicitly, otherwise the virtual tag of one row would leak into the
    // next. For "lc and sc", the stem "both" matches through "lc" in a comma list and "v sc"
    // through "sc" in a semicolon list, while the stem "uc" matches nothing and stays out.
    for (const Case& k : cases) {
        glyph.setTags(k.stored);
        for (const QString& t : {QStringLiteral("uc"), QStringLiteral("sc")})
            glyph.setVirtualTag(t, k.virtualTags.contains(t));
        QList<ovStem> h{stem("old", "", 1)}, v{stem("old", "", 1)};
        glyph.prepare_stems(QString(), h, v);
        EXPECT_EQ(namesOf(h), k.h) << k.name;
        EXPECT_EQ(namesOf(v), k.v) << k.name;
    }
}

TEST_F(GlyphStems, ANamedMasterIsCurrentOnlyForTheCall)
{
    glyph.setTags(QStringList{"uc"});
    QList<ovStem> h, v;
    // Light is current, yet the stems come from Bold: "bold uc" meets the tag and "bold all" has
    // none to meet. The only vertical stem of Bold asks for "lc", so that list stays empty.
    glyph.prepare_stems(QStringLiteral("Bold"), h, v);
    EXPECT_EQ(namesOf(h), (QStringList{"bold uc", "bold all"}));
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(font_.master(), "Light");

    QList<ovStem> none, noneV;
    // A default-constructed glyph has no font to take stems from, and the lists stay as they were.
    ovGlyph().prepare_stems(QString(), none, noneV);
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
