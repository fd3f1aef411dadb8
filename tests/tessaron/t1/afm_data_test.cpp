// Metrics data from a package and back into a style.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "t1_test_util.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/t1/AFMData.h"

namespace {

// Fills metrics data from a package, and a style from metrics data, and compares the numbers on
// both sides. Made bundles a package with its style and font for a given em size, and the two
// pointers are for use only while the package lives. Font units are scaled to an em of 1000 on the
// way into the data, so most fonts here use 1000 and one uses 2048 to make the scaling visible.
struct Made {
    std::unique_ptr<ts::Package> package;
    ts::Style* style;
    ts::Font* font;

    explicit Made(double upm)
    {
        style = new ts::Style;
        font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        style->remove();
        font->remove();
        style->metrics.init(upm);
    }
};

TEST(AFMData, CollectsScaledMetrics)
{
    Made m(2048);
    m.style->metrics.ascender = 1638;
    // The style gets -150 and 100 of a 1000-unit em, expressed in its own 2048 units.
    m.style->metrics.underlinePosition = -150 * 2.048;
    m.style->metrics.underlineThickness = 100 * 2.048;
    m.style->names.dict["copyright"] = "(c) Someone";
    auto* g = new ts::Glyph();
    g->setName("A");
    g->advanceWidth = 1024;
    t1test::Glyphs::addShape(g, {t1test::square(0, 0, 1024)});
    m.font->addGlyph(g);
    t1::AFMData d(m.package.get(), nullptr);
    // 1638 * 1000 / 2048 is 799.8, which is rounded to 800.
    EXPECT_EQ(d.ascender, 800);
    // The data holds the underline's centre, the style its upper edge: -150 less half the
    // thickness of 100 gives -200. The upload below adds the 50 back.
    EXPECT_EQ(d.underlinePosition, -200);
    EXPECT_EQ(d.underlineThickness, 100);
    // The trademark name is empty: the copyright name goes to the notice only.
    EXPECT_EQ(d.notice, "(c) Someone");
    EXPECT_EQ(d.copyright, "");
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records.front().code, 65);
    EXPECT_DOUBLE_EQ(d.records.front().width, 500);
    EXPECT_DOUBLE_EQ(d.boundingBox.right, 500);

    Made fresh(1000);
    d.uploadMetrics(fresh.style);
    EXPECT_DOUBLE_EQ(fresh.style->metrics.underlinePosition, -150);
    EXPECT_DOUBLE_EQ(fresh.style->metrics.ascender, 800);
}

TEST(AFMData, StandardStemsByName)
{
    Made m(1000);
    ts::Stem a, b;
    a.name = "std";
    a.value = 80;
    b.name = "mainHSTEM";
    b.value = 92;
    m.font->hinting.t1stemsH = {a, b};
    // The name decides, not the place in the list: mainHSTEM wins although std comes first. In the
    // second case the renamed stem comes first and is passed over for std.
    EXPECT_EQ(t1::AFMData(m.package.get(), nullptr).stdHW, 92);
    m.font->hinting.t1stemsH = {b, a};
    m.font->hinting.t1stemsH[0].name = "other";
    EXPECT_EQ(t1::AFMData(m.package.get(), nullptr).stdHW, 80);
}

TEST(AFMData, UploadFillsOnlyDefaults)
{
    Made m(1000);
    m.style->metrics.ascender = 777;
    t1::AFMData d;
    d.lineGap = 0;
    d.ascender = 700;
    d.descender = -200;
    d.uploadMetrics(m.style);
    // 777 was set in the style beforehand and survives the 700 in the data, while the untouched
    // descender takes the data's value.
    EXPECT_DOUBLE_EQ(m.style->metrics.ascender, 777);
    EXPECT_DOUBLE_EQ(m.style->metrics.descender, -200);
    // A line gap of 0 in the data is not copied.
    EXPECT_DOUBLE_EQ(m.style->metrics.lineGap, 300);
    // A null style must be accepted and do nothing.
    d.uploadMetrics(nullptr);
}

}  // namespace

namespace {

ts::Glyph* addGlyph(ts::Font* font, const char* name)
{
    auto* g = new ts::Glyph();
    g->setName(name);
    g->advanceWidth = 500;
    t1test::Glyphs::addShape(g, {t1test::square(0, 0, 400)});
    font->addGlyph(g);
    return g;
}

} // namespace

// A font whose kerning is only in its "kern" feature exports the feature's pairs; kerning of its
// own wins over the feature.
TEST(AFMData, KerningFromTheKernFeature)
{
    // T o has a value in both sources, -50 and -120, so the result tells which was used. A V is
    // only in the feature, and its absence in the first branch shows that the two are not merged.
    for (bool ownKerning : {false, true}) {
        Made m(1000);
        for (const char* name : {"A", "V", "T", "o"})
            addGlyph(m.font, name);
        m.font->getLayoutFea()->setFeaText("languagesystem DFLT dflt;\n\nfeature kern {\n  pos A V -80;\n  pos T o -120;\n} kern;\n");
        if (ownKerning)
            m.font->kerning.setKerningValue("T", "o", -50, false);
        t1::AFMData d(m.package.get(), nullptr);
        std::map<std::string, double> pairs;
        for (const ts::Pair& p : d.pairs)
            pairs[p.first + " " + p.second] = p.value;
        if (ownKerning) {
            // The size is checked before the lookups, because the map's index operator would add a
            // missing pair with the value 0.
            EXPECT_EQ(pairs.size(), 1u);
            EXPECT_DOUBLE_EQ(pairs["T o"], -50);
        } else {
            EXPECT_EQ(pairs.size(), 2u);
            EXPECT_DOUBLE_EQ(pairs["A V"], -80);
            EXPECT_DOUBLE_EQ(pairs["T o"], -120);
        }
    }
}
