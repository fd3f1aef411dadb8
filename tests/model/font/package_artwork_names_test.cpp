// Placing artwork in the em by the placement preference, free glyph names derived from wanted
// ones, and the low-level glyph rename with its Unicode values following the name.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ArtworkNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovGlyph::initStaticData();
        mode = ovPreferences::_editorPasteArtwork;
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        package->style->metrics.upm = 1000;
        font = ovPackage(package.get());
        impl = packageImplOf(font);
        ASSERT_TRUE(impl);
        PackageMaster& m = impl->currentMaster();
        m.ascender = 800;
        m.descender = -250;
        m.capsHeight = 700;
    }
    void TearDown() override
    {
        ovPreferences::_editorPasteArtwork = mode;
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    ts::Glyph* add(const char* name, std::vector<unsigned> unicodes = {})
    {
        auto* g = new ts::Glyph(name);
        g->unicodes = unicodes;
        package->font->addGlyph(g);
        package->font->rebuildMaps();
        return g;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
    int mode = 0;
};

} // namespace

TEST_F(ArtworkNames, ArtworkLandsOnTheChosenHeights)
{
    const QRectF art(100, 50, 200, 400);
    const struct {
        int mode;
        QPointF bottomLeft, topRight; // where the rectangle's corners land
    } cases[] = {
        {1, {0, 0}, {200, 400}},          // the size kept, the corner on the origin
        {2, {0, -250}, {500, 750}},       // the em, from the descender: s = 2.5
        {3, {0, -250}, {525, 800}},       // ascender to descender: s = 2.625
        {4, {0, 0}, {350, 700}},          // caps height on the base line: s = 1.75
        {5, {0, -250}, {475, 700}},       // caps height to descender: s = 2.375
        {0, {100, 50}, {300, 450}},       // unknown modes leave it alone
        {6, {100, 50}, {300, 450}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ovPreferences::_editorPasteArtwork = c.mode;
        const QTransform t = font.artworkTransform(art, false);
        const QPointF bl = t.map(QPointF(100, 50)), tr = t.map(QPointF(300, 450));
        EXPECT_NEAR(bl.x(), c.bottomLeft.x(), 1e-9);
        EXPECT_NEAR(bl.y(), c.bottomLeft.y(), 1e-9);
        EXPECT_NEAR(tr.x(), c.topRight.x(), 1e-9);
        EXPECT_NEAR(tr.y(), c.topRight.y(), 1e-9);
        // Mirrored, the top and bottom edges swap before the placement; the box lands the same.
        const QTransform f = font.artworkTransform(art, true);
        EXPECT_NEAR(f.map(QPointF(100, 450)).y(), c.bottomLeft.y(), 1e-9);
        EXPECT_NEAR(f.map(QPointF(300, 50)).y(), c.topRight.y(), 1e-9);
        EXPECT_NEAR(f.map(QPointF(300, 50)).x(), c.topRight.x(), 1e-9);
        EXPECT_EQ(f.mapRect(art), t.mapRect(art));
    }
    // No height to scale to, or nothing to scale: never scaled, never moved.
    ovPreferences::_editorPasteArtwork = 4;
    impl->currentMaster().capsHeight = 0;
    EXPECT_TRUE(font.artworkTransform(art, false).isIdentity());
    impl->currentMaster().capsHeight = 700;
    EXPECT_TRUE(font.artworkTransform(QRectF(10, 20, 30, 0), false).isIdentity());
    ovPreferences::_editorPasteArtwork = 1;
    EXPECT_EQ(font.artworkTransform(QRectF(30, 40, 10, 10), false), QTransform::fromTranslate(-30, -40));
    EXPECT_TRUE(ovPackage().artworkTransform(art, true).isIdentity());
}

TEST_F(ArtworkNames, FreeNamesFromWantedOnes)
{
    add("a");
    add("a.1");
    add("b.alt");
    const struct {
        const char* wanted;
        const char* derived;
    } cases[] = {{"a", "a.2"}, {"a.3", "a.2"}, {"a.1", "a.2"}, {"a.alt", "a.alt.1"}, {"a.", "a.2"},
                 {"x", "x.1"}, {"b.alt", "b.alt.1"}, {"a.07", "a.2"}};
    // A final "." with no digits after it is dropped like a number: "a." has the base a.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        const std::string expected = c.derived;
        EXPECT_EQ(font.findNewName(QString::fromUtf8(c.wanted)).toStdString(), expected);
        EXPECT_EQ(ovPackage::findNewName(package.get(), c.wanted, true), expected);
    }
    // Unforced, a free name stays as it is and a taken one is derived.
    EXPECT_EQ(ovPackage::findNewName(package.get(), "x", false), "x");
    EXPECT_EQ(ovPackage::findNewName(package.get(), "a", false), "a.2");
    EXPECT_EQ(ovPackage::findNewName(nullptr, "a", true), "a");
    EXPECT_EQ(ovPackage().findNewName(QStringLiteral("a")), QString());

    ts::Package other(new ts::Style, new ts::Font);
    other.style->remove();
    other.font->remove();
    other.font->addGlyph(new ts::Glyph("c"));
    other.font->rebuildMaps();
    EXPECT_EQ(ovPackage::findNewName(&other, "c.", false), "c.") << "free and not forced";
    EXPECT_EQ(ovPackage::findNewName(&other, "c.", true), "c.1");
}

TEST_F(ArtworkNames, RenamedGlyphsTakeTheirNamesCodePoint)
{
    const struct {
        const char* from;
        std::vector<unsigned> before;
        const char* to;
        std::vector<unsigned> after;
    } cases[] = {
        {"A", {0x41}, "B", {0x42}},             // the name's code point replaces the old values
        {"A", {0x41}, "A.alt", {0x41}},         // a name without one keeps them
        {"A", {0x41, 0x391}, "uni0042", {0x42}},
        {"A", {0x42, 0x41}, "B", {0x42, 0x41}}, // already carried: nothing to do
        {"glyph1", {}, "B", {0x42}},            // unencoded: the code point when nobody has it
        {"glyph1", {}, "C", {}},                // ... and none when another glyph has it
        {"glyph1", {}, "foo", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        package->font->clearGlyphs();
        ts::Glyph* g = add(c.from, c.before);
        add("Csomething", {0x43});
        impl->setGlyphName(g, QString::fromUtf8(c.to), false);
        EXPECT_EQ(g->name, c.to);
        EXPECT_EQ(g->unicodes, c.after);
    }
}

TEST_F(ArtworkNames, RenamingFollowsComponentsOnlyWhenAsked)
{
    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        package->font->clearGlyphs();
        ts::Glyph* a = add("A", {0x41});
        ts::Glyph* composite = add("Aacute", {0xC1});
        composite->components.emplace_back();
        composite->components.back().name = "A";
        impl->setGlyphName(a, QStringLiteral("A.ss01"), follow);
        EXPECT_EQ(composite->components.back().name, follow ? "A.ss01" : "A");
        // The same name again changes nothing, references included.
        composite->components.back().name = "A";
        impl->setGlyphName(a, QStringLiteral("A.ss01"), true);
        EXPECT_EQ(composite->components.back().name, "A");
    }
    impl->setGlyphName(nullptr, QStringLiteral("x"), true);
}
