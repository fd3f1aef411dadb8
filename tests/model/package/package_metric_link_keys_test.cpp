// Key glyphs of metrics links: key texts split and resolved (names, characters, Unicode values,
// duplicates and keys that find nothing reported), key glyphs measured (side-bearings through the
// transform, category and script from the first value or the name), the comparison bands by case,
// and the order of candidate links.
#include "model/model_test_helpers.h"
#include "model/one_master_font.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cmath>
#include <memory>

namespace {

using modeltest::box;

// Each test gets its own one-master font, to which glyph() adds the glyphs it needs.
class MetricLinkKeys : public ::testing::Test, protected modeltest::OneMasterFont {
protected:
    void SetUp() override
    {
        create();
    }
    void TearDown() override
    {
        // The fixture's font handle is let go before the static glyph data is destroyed; keep this
        // order, so that the font is not held past the data its glyphs share.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Adds a glyph to the font data and wraps it in an application glyph with one layer,
    // "Regular", holding a box. The left side-bearing is x0 and the right one is advance - x1, so
    // the defaults give 40 and 500 - 460 = 40. A unicode of 0 means that no value is stored.
    ovGlyph glyph(const char* name, unsigned unicode, double x0 = 40, double x1 = 460, double advance = 500)
    {
        auto* tsg = new ts::Glyph(name);
        if (unicode)
            tsg->addUnicode(unicode);
        tsg->advanceWidth = advance;
        package->font->addGlyph(tsg);
        package->font->rebuildMaps();
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName("Regular");
        l.addShape(box(x0, 0, x1, 500));
        l.setAdvanceWidth(advance);
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        return g;
    }

};

// Commas, semicolons and spaces all separate keys, and empty pieces are skipped. A repeated key
// counts once, and the keys come back as typed: "0" stays "0" though its glyph is called my.zero.
TEST_F(MetricLinkKeys, KeyTextsResolveInOrderOnce)
{
    const ovGlyph n = glyph("n", 'n');
    const ovGlyph o = glyph("o", 'o');
    const ovGlyph h = glyph("H", 'H');
    const ovGlyph odd = glyph("my.zero", '0'); // a non-standard name found through its value
    const struct {
        const char* text;
        QStringList keys;
        QStringList notFound;
    } cases[] = {
        {"n, o;H  0", {"n", "o", "H", "0"}, {}},
        {",;,;", {}, {}},
        {"o o", {"o"}, {}},
        {"n,n", {"n"}, {}},
        {"q, n , Wat", {"n"}, {"q", "Wat"}},
        {"zero", {"zero"}, {}},
    };
    for (const auto& c : cases) {
        // Both output lists start with a leftover entry, which shows that keys2glyphs empties them
        // before filling.
        QList<ovGlyph> glyphs{ovGlyph()};
        QList<QString> keys{"stale"};
        QStringList notFound;
        impl->keys2glyphs(QString::fromUtf8(c.text), glyphs, keys, &notFound);
        EXPECT_EQ(QStringList(keys), c.keys) << c.text;
        EXPECT_EQ(glyphs.size(), keys.size()) << c.text;
        EXPECT_EQ(notFound, c.notFound) << c.text;
    }
    QList<ovGlyph> glyphs;
    QList<QString> keys;
    // The list of keys not found is optional. Glyphs follow the order of the text, not the order
    // in which they were added to the font.
    impl->keys2glyphs("0 H", glyphs, keys);
    ASSERT_EQ(glyphs.size(), 2);
    EXPECT_EQ(glyphs[0], odd);
    EXPECT_EQ(glyphs[1], h);
    (void)n;
    (void)o;
}

TEST_F(MetricLinkKeys, KeyGlyphsAreMeasured)
{
    const ovGlyph h = glyph("H", 'H', 40.5, 460);
    const ovGlyph cyr = glyph("uni0434", 0, 30, 470); // Cyrillic small de, no value stored
    const ovGlyph none = glyph("blob", 0);
    QList<PackageImpl::KeyGlyph> out;
    QStringList dropped;
    // Partial success still returns true: "blob" has neither a value nor a name that leads to one,
    // so it is dropped and reported while the other two are measured. For uni0434 the category and
    // script come from the name.
    ASSERT_TRUE(impl->get_key_ids(out, {h, cyr, none}, {"H", "de", "blob"}, QTransform(), false, 100, &dropped));
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(dropped, QStringList{"blob"});
    EXPECT_EQ(out[0].key, "H");
    EXPECT_EQ(out[0].lsb, 41); // 40.5, halves away from zero
    EXPECT_EQ(out[0].rsb, 40);
    EXPECT_EQ(out[0].category, int(U_UPPERCASE_LETTER));
    EXPECT_EQ(out[0].script, int(USCRIPT_LATIN));
    EXPECT_EQ(out[1].category, int(U_LOWERCASE_LETTER));
    EXPECT_EQ(out[1].script, int(USCRIPT_CYRILLIC));
    EXPECT_EQ(out[0].top, 0);
    // Through a transformation (a slant's inverse, as italic fonts measure).
    ASSERT_TRUE(impl->get_key_ids(out, {h}, {"H"}, QTransform::fromTranslate(10, 0), false, 100));
    // The outline moves by 10 but the advance stays 500: left 40.5 + 10 = 50.5, rounded to 51, and
    // right 500 - 470 = 30.
    EXPECT_EQ(out[0].lsb, 51);
    EXPECT_EQ(out[0].rsb, 30);
    // Optical: a band and a profile.
    ASSERT_TRUE(impl->get_key_ids(out, {h}, {"H"}, QTransform(), true, 100));
    EXPECT_EQ(out[0].top, 70);
    EXPECT_NEAR(out[0].bottom, -1, 1e-12);
    // With no usable key glyph left the call returns false.
    EXPECT_FALSE(impl->get_key_ids(out, {none}, {"blob"}, QTransform(), false, 100));
}

// The glyphs get a name and at most one value, and no outline, so the band cannot depend on their
// shapes. The suffix in "a.sc" is enough to set it apart from ordinary lowercase, and "d" gets a
// higher top than "x".
TEST_F(MetricLinkKeys, ComparisonBandsByCase)
{
    struct Case {
        const char* name;
        unsigned unicode;
        double top, bottom;
    };
    const Case cases[] = {
        {"H", 'H', 70, -1},
        {"a.sc", 0, 57.5, -1},
        {"x", 'x', 50, -25},
        {"d", 'd', 75, -25},
        {"one", '1', 100, -25},
    };
    for (const Case& c : cases) {
        auto* g = new ts::Glyph(c.name);
        if (c.unicode)
            g->addUnicode(c.unicode);
        package->font->addGlyph(g);
        package->font->rebuildMaps();
        double top = 0, bottom = 0;
        impl->prepare_compare_lines(g, top, bottom, 100);
        EXPECT_NEAR(top, c.top, 1e-9) << c.name;
        EXPECT_NEAR(bottom, c.bottom, 1e-9) << c.name;
    }
}

// The smaller difference wins whatever the other fields hold. With equal differences the delta's
// size decides, so -2 comes before 3 despite its higher key.
TEST(MetricLinkOrder, DifferenceThenAbsoluteDeltaThenKey)
{
    using L = PackageImpl::KeyLink;
    auto link = [](int key, double delta, double difference) {
        L l;
        l.keyIndex = key;
        l.delta = delta;
        l.difference = difference;
        return l;
    };
    EXPECT_TRUE(link(5, 9, 0.1) < link(0, 0, 0.2));
    EXPECT_TRUE(link(0, 3, 0) < link(1, 3.0005, 0));
    EXPECT_FALSE(link(1, 3.0005, 0) < link(0, 3, 0));
    EXPECT_TRUE(link(1, -2, 0) < link(0, 3, 0));
    EXPECT_FALSE(link(0, 3, 0) < link(1, -2, 0));
    // A link must not come before itself even when its difference is not a number, since sorting
    // relies on a consistent order.
    EXPECT_FALSE(link(0, 3, NAN) < link(0, 3, NAN));
}

} // namespace
