// Font-wide flags: the export flag taken once and never while a save runs (also when threads
// race for it), the quick-save word, window texts, the glyph-identity set, the key font, the
// instance-layer attributes, the stroke thicknesses and font-wide steps in a stretch of history.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/designspace/designrule.h"
#include "model/layer/ovlayerattributes.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/object/historystorage.h"

#include <QColor>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The package is built around a new style and font, and remove() is then called on both while they
// stay reachable through the package. Glyphs are pushed straight into the font's list, so
// rebuildMaps() has to run after the loop to bring the lookup maps in line with it.
std::unique_ptr<ts::Package> makePackage(std::initializer_list<const char*> glyphs = {})
{
    auto package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
    package->style->remove();
    package->font->remove();
    for (const char* name : glyphs)
        package->font->glyphs.push_back(new ts::Glyph(name));
    package->font->rebuildMaps();
    return package;
}

class PackageFlags : public ::testing::Test {
protected:
    // The glyph statics set up here are destroyed again in TearDown. Handles that are locals of a
    // test body are already gone by then, because the body's scope ends before TearDown runs.
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

} // namespace

TEST_F(PackageFlags, ExportFlagIsTakenOnceAndNeverDuringASave)
{
    auto package = makePackage();
    ovPackage font(package.get());
    // The rows run in order on one font, so each starts from the flag the row before left. Row one
    // sets the flag, row two asks again and is refused, rows three and four are refused because a
    // save runs. Rows five and six show that clearing succeeds even when the flag is already
    // clear, unlike setting it twice.
    const struct {
        bool saving, on, result, after;
    } steps[] = {
        {false, true, true, true},  {false, true, false, true}, {true, false, false, true}, {true, true, false, true},
        {false, false, true, false}, {false, false, true, false}, {true, true, false, false}, {false, true, true, true},
    };
    for (const auto& s : steps) {
        // The save word is set before the request, since the result of setExportInProgress()
        // depends on it.
        font.setSaveInProgress(s.saving);
        EXPECT_EQ(font.saveInProgress(), s.saving);
        EXPECT_EQ(font.setExportInProgress(s.on), s.result) << s.saving << s.on;
        EXPECT_EQ(font.exportInProgress(), s.after) << s.saving << s.on;
    }

    // Two exports racing for the flag: exactly one of them gets it, every time.
    font.setSaveInProgress(false);
    for (int round = 0; round < 300; ++round) {
        // The flag is set on entry to each round, first by the last row of the table and later by
        // the previous round's winner. It has to be cleared here or neither thread could take it.
        ASSERT_TRUE(font.setExportInProgress(false));
        std::atomic<int> winners{0};
        // Both threads spin on this gate until the two of them exist, which brings their attempts
        // close together. Without it the first thread could finish before the second one starts.
        std::atomic<bool> go{false};
        // The lambda captures the round's counter and gate by reference, so both threads must be
        // joined before the round ends.
        auto take = [&] {
            while (!go.load()) {
            }
            if (font.setExportInProgress(true))
                ++winners;
        };
        std::thread a(take), b(take);
        go.store(true);
        // Both joins come before the counter is read, so that neither attempt is still under way
        // when the winners are counted.
        a.join();
        b.join();
        ASSERT_EQ(winners.load(), 1) << round;
    }

    // A save word set on another thread is seen here, and holds the flag as it is.
    std::thread saver([&] { font.setSaveInProgress(true); });
    saver.join();
    EXPECT_TRUE(font.saveInProgress());
    // The last round left the flag set, so this request would really change something. It is
    // refused because of the save, and the flag still reads true afterwards.
    EXPECT_FALSE(font.setExportInProgress(false));
    EXPECT_TRUE(font.exportInProgress());

    // A handle without a font refuses the flag and reports no save and no export, yet it answers
    // true to isClosing().
    ovPackage none;
    EXPECT_FALSE(none.setExportInProgress(true));
    EXPECT_FALSE(none.exportInProgress());
    EXPECT_FALSE(none.saveInProgress());
    EXPECT_TRUE(none.isClosing());
}

TEST_F(PackageFlags, SwitchesAndTexts)
{
    auto package = makePackage();
    ovPackage font(package.get());
    // These are the states of a fresh font: live expressions on, complete expressions off, no
    // quick save started. The setters below move each of them to the opposite value.
    EXPECT_TRUE(font.liveExpressions());
    EXPECT_FALSE(font.isCompleteExpressions());
    EXPECT_FALSE(font.isQuickSaveStarted());
    font.setQuickSaveStarted(true);
    EXPECT_TRUE(font.isQuickSaveStarted());
    font.setQuickSaveStarted(false);
    EXPECT_FALSE(font.isQuickSaveStarted());
    font.setLiveExpressions(false);
    font.setCompleteExpressions(true);
    EXPECT_FALSE(font.liveExpressions());
    EXPECT_TRUE(font.isCompleteExpressions());
    font.setGlyphTextLeft(QStringLiteral("HH"));
    font.setGlyphTextRight(QStringLiteral("oo"));
    font.setCurrentExportProfile(QStringLiteral("web"));
    EXPECT_EQ(font.glyphTextLeft(), QStringLiteral("HH"));
    EXPECT_EQ(font.glyphTextRight(), QStringLiteral("oo"));
    EXPECT_EQ(font.currentExportProfile(), QStringLiteral("web"));
    ovPackage none;
    // Setting a text on an empty handle is allowed and has no effect, so the getter still returns
    // an empty string. Live expressions read false here, although a fresh font starts with true.
    none.setGlyphTextLeft(QStringLiteral("x"));
    EXPECT_TRUE(none.glyphTextLeft().isEmpty());
    EXPECT_FALSE(none.liveExpressions());
    EXPECT_FALSE(none.isQuickSaveStarted());
}

TEST_F(PackageFlags, GlyphIdentitiesAreTheFontsOwn)
{
    auto package = makePackage({"a", "b"});
    auto other = makePackage({"c"});
    ovPackage font = ovPackage::create(package.get());
    ovPackage second = ovPackage::create(other.get());
    ASSERT_NE(packageImplOf(font), packageImplOf(second));
    // The return value tells whether there was a set to drop. Before the first build it is false;
    // after the build further down the first reset gives true and the second gives false.
    EXPECT_FALSE(font.resetGlyphsSet()) << "nothing built yet";
    font.ensureQuenariData();
    second.ensureQuenariData();
    const ovGlyph a = font.findName(QStringLiteral("a"), false);
    const ovGlyph c = second.findName(QStringLiteral("c"), false);
    // Both lookups must succeed before their identities are used, or the checks below would
    // compare identities of invalid glyphs.
    ASSERT_TRUE(a.isValid());
    ASSERT_TRUE(c.isValid());
    EXPECT_TRUE(font.hasGlyph(a.identity()));
    // A glyph of the second font must not be found in the first, so the set cannot be shared
    // between fonts.
    EXPECT_FALSE(font.hasGlyph(c.identity()));
    EXPECT_TRUE(second.hasGlyph(c.identity()));
    EXPECT_TRUE(font.resetGlyphsSet());
    EXPECT_FALSE(font.resetGlyphsSet());
    // Rebuilt at the next question.
    EXPECT_TRUE(font.hasGlyph(a.identity()));
    EXPECT_FALSE(ovPackage().hasGlyph(a.identity()));
}

TEST_F(PackageFlags, KeyFontOfAFamily)
{
    // The vector owns the packages and is declared before the list of handles, so it is destroyed
    // after them. When it grows, only the unique_ptrs move and the packages keep their addresses.
    std::vector<std::unique_ptr<ts::Package>> packages;
    QList<ovPackage> fonts;
    // The pairs are weight and width. Only the second font, with weight 400 and width 5, is the
    // regular master that keyPackageIndex() looks for when no font is marked as key.
    for (const auto& w : {std::make_pair(700.0, 5.0), std::make_pair(400.0, 5.0), std::make_pair(300.0, 5.0)}) {
        packages.push_back(makePackage());
        fonts << ovPackage::create(packages.back().get());
        // A new font of regular style counts as the key font; these are told apart by their masters.
        fonts.back().setIsKey(false);
        PackageMaster& m = packageImplOf(fonts.back())->currentMaster();
        m.weight = w.first;
        m.width = w.second;
    }
    EXPECT_EQ(ovPackage::keyPackageIndex(fonts), 1);
    // The empty handle at index 0 is passed over but still counted, so the regular font is
    // reported at its place in the given list.
    EXPECT_EQ(ovPackage::keyPackageIndex({ovPackage(), fonts[1]}), 1);
    // A width of 5.5 no longer counts as a match for 5, so no regular font is left and the index
    // falls back to 0.
    packageImplOf(fonts[1])->currentMaster().width = 5.5;
    EXPECT_EQ(ovPackage::keyPackageIndex(fonts), 0) << "no match";
    // An explicit key mark decides the matter whatever the master's values: this font has weight
    // 300 and is chosen at index 2. An empty list gives -1, so callers must check before indexing.
    fonts[2].setIsKey(true);
    EXPECT_EQ(ovPackage::keyPackageIndex(fonts), 2);
    EXPECT_EQ(ovPackage::keyPackageIndex({}), -1);
}

TEST_F(PackageFlags, RulesCacheGoesWithTheKerningCacheAndTheAxes)
{
    auto package = makePackage();
    ovPackage font(package.get());
    ASSERT_TRUE(font.rules());
    // Puts exactly one rule in the cache before each trigger, so that an empty list afterwards
    // proves that the call dropped it.
    const auto fill = [&] {
        font.rules()->clear();
        font.rules()->append(DesignRule());
    };
    fill();
    font.clearKerningCache();
    EXPECT_TRUE(font.rules()->isEmpty());
    fill();
    // The axes list passed in is empty, and the rules are dropped all the same.
    font.setAxes(QList<ovAxis>());
    EXPECT_TRUE(font.rules()->isEmpty());
    fill();
    font.dropRules();
    EXPECT_TRUE(font.rules()->isEmpty());

    auto other = makePackage();
    const QList<ovPackage> list = {ovPackage(other.get())};
    font.setVariationPackages(list);
    ASSERT_EQ(font.variationPackages()->size(), 1);
    // The font's own list is passed back to it by reference. A setter that cleared its list before
    // copying the argument would end up with nothing, and the size check would fail.
    font.setVariationPackages(*font.variationPackages());
    EXPECT_EQ(font.variationPackages()->size(), 1);
    font.masterColors()->insert(QStringLiteral("Bold"), QColor(Qt::red));
    EXPECT_EQ(font.masterColors()->value(QStringLiteral("Bold")), QColor(Qt::red));
    EXPECT_FALSE(ovPackage().rules());
    EXPECT_FALSE(ovPackage().variationPackages());
    // The other package is declared after the font and so is destroyed first. Emptying the list
    // here keeps the font from holding a handle to a package that is gone.
    font.setVariationPackages({});
}

TEST_F(PackageFlags, InstanceAttributesAreCopiedWhole)
{
    auto package = makePackage();
    ovPackage font(package.get());
    ASSERT_TRUE(font.getInstanceAttributes());
    // Before anything is set, the attributes equal a default-constructed object, which is visible,
    // a service layer and red.
    EXPECT_EQ(*font.getInstanceAttributes(), ovLayerAttributes());
    EXPECT_TRUE(font.getInstanceAttributes()->visible);
    EXPECT_TRUE(font.getInstanceAttributes()->service);
    EXPECT_EQ(font.getInstanceAttributes()->color, QColor(Qt::red));
    ovLayerAttributes a;
    // Visible, service and the colour are given values other than the defaults checked above, so a
    // setter that skipped one of them would not pass the comparison.
    a.visible = false;
    a.service = false;
    a.wireframe = true;
    a.locked = true;
    a.active = true;
    a.color = QColor(10, 20, 30);
    font.setInstanceAttributes(a);
    EXPECT_EQ(*font.getInstanceAttributes(), a);
    // On an empty handle the setter does nothing and the getter returns null, so the pointer needs
    // a check before use.
    ovPackage().setInstanceAttributes(a);
    EXPECT_FALSE(ovPackage().getInstanceAttributes());
}

TEST_F(PackageFlags, ThicknessMapTakesTheStrokeVariables)
{
    auto package = makePackage();
    ovPackage font(package.get());
    PackageMaster& m = packageImplOf(font)->currentMaster();
    // Adds a variable in one of two forms: a double property that carries the value itself, or a
    // plain object with the number under its "value" property. Both forms have to be read by
    // getThicknessMap().
    const auto add = [&](const char* name, double value, bool asProperty) {
        ovObject v = asProperty ? ovObject(ovPropertyDouble(value)) : ovObject(new ObjectImpl);
        v.setName(QString::fromLatin1(name));
        if (!asProperty)
            v.setProperty("value", value);
        m.variables << v;
    };
    // Only names that begin with "stroke." count, and the rest of the name becomes the key, so
    // "stroke.thin" gives "thin". "Stroke.x" fails on its capital letter, "strokes" on the missing
    // dot and "stem" on the prefix.
    add("stroke.thin", 20, true);
    add("Stroke.x", 5, true);
    add("strokes", 1, true);
    add("stroke.bold", 80, false);
    add("stem", 90, true);
    QMap<QString, double> map;
    EXPECT_TRUE(font.getThicknessMap(map));
    EXPECT_EQ(map, (QMap<QString, double>{{"thin", 20}, {"bold", 80}}));
    EXPECT_FALSE(font.getThicknessMap(map)) << "nothing added";
    // An entry already in the map is overwritten, here 1 by 20. The result is true because "bold"
    // is a new key; the call above, with both keys present, returned false.
    QMap<QString, double> replaced{{"thin", 1}};
    EXPECT_TRUE(font.getThicknessMap(replaced)) << "bold is added";
    EXPECT_EQ(replaced.value("thin"), 20);
    EXPECT_FALSE(ovPackage().getThicknessMap(map));
}

// States at 2, 5 and 8; storages of kind 1 at 2, 3 (font-wide) at 5 and 7 (no state at 7).
TEST_F(PackageFlags, HistoryStoragesBetweenTheCurrentIndexAndAnother)
{
    auto package = makePackage({"a"});
    ovPackage font = ovPackage::create(package.get());
    PackageImpl* p = packageImplOf(font);
    // States and storages are placed apart on purpose: the state at 8 has no storage, and the
    // storage at 7 has no state.
    for (unsigned int i : {2u, 5u, 8u})
        p->createHistoryState(i, 0, false);
    const auto storage = [](HistoryModel model) {
        HistoryStorage s;
        s.model = model;
        return s;
    };
    p->historyStorages.insert(2, storage(HistoryModelObjects));
    p->historyStorages.insert(5, storage(HistoryModelFont));
    p->historyStorages.insert(7, storage(HistoryModelFont));
    // A hit needs a font-wide storage at an index that also has a state, so only 5 qualifies. From
    // 3 to 6 passes it in either direction, and from 5 to 5 includes it. From 1 to 3 meets only
    // the object storage at 2, and from 6 to 9 meets 7 without a state and 8 without a storage.
    const struct {
        unsigned int current, index;
        bool found;
    } cases[] = {
        {3, 4, false}, {3, 6, true}, {6, 3, true}, {1, 3, false}, {5, 5, true},
        {6, 6, false}, {7, 7, false}, {6, 9, false}, {9, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " to " << c.index);
        // The current index is one end of the range searched, so it is set before the question is
        // asked.
        p->setCurrentHistoryIndex(c.current);
        EXPECT_EQ(font.hasPackageHistoryStorages(c.index), c.found);
    }
    EXPECT_FALSE(ovPackage().hasPackageHistoryStorages(3));
}
