// Every master's zones and stems at once: listed and loaded by master name, packed into the
// clipboard block and read back (refusing what is not such a block), and the hinting commands of
// every glyph renamed, with a history state per glyph for stems.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovnotices.h"
#include "model/font/ovpackage.h"
#include "model/layer/ovtthcommand.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace {

// Only the renaming test loads this file, and it skips itself when the font is not installed; the
// other tests run on the empty package that the fixture builds in memory.
constexpr const char* kFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Receives notices in place of an application and keeps only the applied changes, so a test can
// count history states and see which object each belongs to. The remaining overrides are empty
// because the tests here check nothing about them.
class Hub : public ovNotices {
public:
    QObject* hubObject() override { return &object; }
    void noticeChangesApplied(const QString& title, const ovObject& o, bool recursive) override
    {
        applied.append({title, o});
        // Checked inside the callback, so a recursive notice fails whichever test has the hub
        // installed.
        EXPECT_FALSE(recursive);
    }
    void noticeChangesAppliedToObjects(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeChangesAppliedForActionPackageGlyphs(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeHistoryChanged() override {}
    void noticeGlyphChanged(unsigned long) override {}
    void noticeGlyphsChanged(const QSet<unsigned int>&) override {}
    void noticeGlyphUpdated(unsigned int, unsigned int) override {}
    void noticeGlyphsUpdated(unsigned int, const QSet<unsigned int>&) override {}
    void noticeProgressShow(bool) override {}
    void noticeProgressRange(int) override {}
    void noticeProgressValue(int) override {}
    void noticeProgressMessage(const QString&) override {}
    void noticeProcessProgress(int) override {}

    // Handed out by pointer from hubObject, so it is valid only as long as the hub itself.
    QObject object;
    // Title and object of each applied change, in order of arrival.
    QList<QPair<QString, ovObject>> applied;
};

ovZone zone(const char* name, double position, double width)
{
    ovZone z;
    z.name = QString::fromUtf8(name);
    z.position = position;
    z.width = width;
    return z;
}

ovStem stem(const char* name, double width)
{
    ovStem s;
    s.name = QString::fromUtf8(name);
    s.width = width;
    return s;
}

// Keeps order and count but drops positions and widths, so comparisons through it say nothing
// about those numbers.
QStringList names(const QList<ovZone>& list)
{
    QStringList out;
    for (const ovZone& z : list)
        out << z.name;
    return out;
}

QStringList names(const QList<ovStem>& list)
{
    QStringList out;
    for (const ovStem& s : list)
        out << s.name;
    return out;
}

// Two masters with deliberately uneven lists: most names occur in one list only and several lists
// stay empty, so mixing up master, hinting type or direction gives a visibly different result.
class ZoneLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        impl = packageImplOf(font);
        ASSERT_TRUE(impl);
        impl->masters.clear();
        impl->masters << PackageMaster(QStringLiteral("Light")) << PackageMaster(QStringLiteral("Bold"));
        // The references into the list are taken only after both masters are appended, since
        // appending may move the elements.
        PackageMaster& light = impl->masters[0];
        light.ttZonesT = {zone("cap", 700, 15)};
        light.ttZonesB = {zone("base", -15, 15)};
        light.fontZonesT = {zone("x", 500, 10)};
        light.ttStemsH = {stem("bar", 80)};
        light.fontStemsV = {stem("ps", 90)};
        PackageMaster& bold = impl->masters[1];
        bold.ttZonesT = {zone("cap", 710, 20), zone("asc", 760, 20)};
        bold.fontStemsH = {stem("old", 150)};
        bold.ttStemsV = {stem("stem", 160)};
        // The second master is made current, so a method that steps through the masters and
        // forgets to restore the current one is caught by the checks for "Bold".
        impl->setKeyLayer(QStringLiteral("Bold"), false);
    }
    void TearDown() override
    {
        // The handle is dropped before the static data goes; the package it was made from is still
        // alive here and is freed with the fixture.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

} // namespace

TEST_F(ZoneLists, ListedPerMasterByType)
{
    QList<ovPackage::ZonesPair> top, bottom;
    // A leftover entry must be replaced, not added to: the size below is 2, where appending would
    // give 3.
    top.append({QStringLiteral("stale"), {}});
    font.fillZones(ovPackage::HintingTT, top, bottom);
    ASSERT_EQ(top.size(), 2);
    ASSERT_EQ(bottom.size(), 2);
    EXPECT_EQ(top[0].first, "Light");
    EXPECT_EQ(names(top[0].second), QStringList{"cap"});
    EXPECT_EQ(names(top[1].second), (QStringList{"cap", "asc"}));
    EXPECT_EQ(names(bottom[0].second), QStringList{"base"});
    // A master without zones still gets its pair, with an empty list, so an index means the same
    // master in both results.
    EXPECT_TRUE(bottom[1].second.isEmpty());
    EXPECT_EQ(impl->currentMaster().name, "Bold");

    font.fillZones(ovPackage::HintingPS, top, bottom);
    EXPECT_EQ(names(top[0].second), QStringList{"x"});
    // Every value other than 0 means the TrueType lists.
    QList<ovPackage::StemsPair> h, v;
    font.fillStems(7, h, v);
    EXPECT_EQ(names(h[0].second), QStringList{"bar"});
    EXPECT_EQ(names(v[1].second), QStringList{"stem"});
    font.fillStems(ovPackage::HintingPS, h, v);
    EXPECT_EQ(names(h[1].second), QStringList{"old"});
    EXPECT_EQ(names(v[0].second), QStringList{"ps"});

    // h and v still hold the lists of the previous call, so finding them empty shows that a null
    // package clears its outputs.
    ovPackage().fillStems(ovPackage::HintingTT, h, v);
    EXPECT_TRUE(h.isEmpty() && v.isEmpty());
}

TEST_F(ZoneLists, LoadingReplacesEveryMastersListsOfTheType)
{
    // Only Light's horizontal list is given. The empty vertical argument therefore wipes Light's
    // "ps", and Bold, named in neither argument, loses "old".
    font.loadStems(ovPackage::HintingPS, {{QStringLiteral("Light"), {stem("a", 10), stem("b", 20)}}}, {});
    const PackageMaster& light = impl->masters[0];
    const PackageMaster& bold = impl->masters[1];
    EXPECT_EQ(names(light.fontStemsH), (QStringList{"a", "b"}));
    EXPECT_TRUE(light.fontStemsV.isEmpty());
    EXPECT_TRUE(bold.fontStemsH.isEmpty() && bold.fontStemsV.isEmpty()) << "a master no pair names ends empty";
    EXPECT_EQ(names(light.ttStemsH), QStringList{"bar"}) << "the other type stays";
    EXPECT_EQ(names(bold.ttStemsV), QStringList{"stem"});
    EXPECT_EQ(impl->currentMaster().name, "Bold");

    // Of two pairs for one master the later wins.
    font.loadZones(ovPackage::HintingTT, {{QStringLiteral("Bold"), {zone("one", 1, 1)}}, {QStringLiteral("Bold"), {zone("two", 2, 2)}}},
                   {{QStringLiteral("Light"), {zone("low", -20, 20)}}});
    EXPECT_EQ(names(bold.ttZonesT), QStringList{"two"});
    // The top pairs name only Bold, so Light's "cap" goes even though Light does appear among the
    // bottom pairs.
    EXPECT_TRUE(light.ttZonesT.isEmpty());
    EXPECT_EQ(names(light.ttZonesB), QStringList{"low"});
    EXPECT_EQ(names(light.fontZonesT), QStringList{"x"});
    EXPECT_EQ(impl->currentMaster().name, "Bold");
}

TEST_F(ZoneLists, ClipboardBlocksRoundTripAndRefuseOthers)
{
    QByteArray bytes;
    const QList<ovZone> one = {zone("cap", 700, 15)};
    // The first list is empty and leaves no entry in the block, which is why "kept" survives the
    // read below. A caller who wants a plain replacement has to clear its lists first.
    font.writeZonesToArray({}, one, bytes);
    ASSERT_FALSE(bytes.isEmpty());
    QList<ovZone> first = {zone("kept", 1, 1)}, second;
    ASSERT_TRUE(font.readZonesFromArray(first, second, bytes));
    EXPECT_EQ(names(first), QStringList{"kept"}) << "no entry: the list keeps its content";
    EXPECT_EQ(second, one);

    const QList<ovStem> h = {stem("bar", 80), stem("bar2", 82)}, v = {stem("stem", 90)};
    font.writeStemsToArray(h, v, bytes);
    QList<ovStem> a, b;
    ASSERT_TRUE(font.readStemsFromArray(a, b, bytes));
    EXPECT_EQ(a, h);
    EXPECT_EQ(b, v);
    // Stem bytes are no zone block, and the zones read before a foreign entry stay read.
    first.clear();
    second.clear();
    EXPECT_FALSE(font.readZonesFromArray(first, second, bytes));

    QByteArray mixed;
    {
        // The inner scope ends the writer's life before the bytes are read.
        StorageInfo storage(4);
        BlockWriterYKC w(&mixed, &storage, nullptr);
        w.dictCreate(500);
        writeZones(107, one, w);
        writeStems(171, h, w);
        w.dictClose();
    }
    // A refusal does not mean untouched outputs: the zone entry comes first and has already filled
    // the list when the stem entry makes the read fail.
    EXPECT_FALSE(font.readZonesFromArray(first, second, mixed));
    EXPECT_EQ(first, one);

    QByteArray other;
    {
        StorageInfo storage(4);
        BlockWriterYKC w(&other, &storage, nullptr);
        // The zone entry is the same one accepted under 500, so the outer number alone causes this
        // refusal, and it comes before any zone is stored.
        w.dictCreate(501);
        writeZones(107, one, w);
        w.dictClose();
    }
    first.clear();
    EXPECT_FALSE(font.readZonesFromArray(first, second, other));
    EXPECT_TRUE(first.isEmpty());
    // Cut short anywhere, the reader refuses or stops without reading past the bytes.
    for (int n = 0; n < bytes.size(); ++n) {
        // The result is ignored on purpose, as a cut may be refused or merely end the reading
        // early. The cuts run from no bytes to one short of the whole stem block.
        QList<ovStem> x, y;
        font.readStemsFromArray(x, y, bytes.left(n));
    }
    EXPECT_FALSE(font.readStemsFromArray(a, b, QByteArray()));
    EXPECT_FALSE(ovPackage().readStemsFromArray(a, b, bytes));
}

TEST_F(ZoneLists, RenamingTheGlyphsCommands)
{
    if (!QFile::exists(QString::fromUtf8(kFont)))
        GTEST_SKIP();
    // The handle was made from the raw package pointer, so it is released before the assignment
    // below destroys that package.
    font = ovPackage();
    package = shapestest::openFont(kFont);
    ASSERT_TRUE(package);
    package->font->rebuildMaps();
    font = ovPackage(package.get());
    Hub hub;
    // The hub is a local object, so it must be uninstalled before the test returns.
    ovNotices::install(&hub);
    auto parse = [](const char* text) {
        ovTTHCommand c;
        EXPECT_TRUE(c.fromString(QString::fromUtf8(text))) << text;
        return c;
    };
    QList<ovLayer> layers;
    for (const char* name : {"H", "O", "n", "x"}) {
        const ovLayer l = ovGlyph(package->font->findName(name), package.get()).activeLayer();
        ASSERT_TRUE(l.isValid()) << name;
        // One command for each map: "top" is a zone, "h20" is looked up in the first stem map and
        // "v50" in the second. The name is parameter 0 although the text puts it after the points.
        l.setTthProgram({parse("alignt a top"), parse("doublev a b h20"), parse("singleh a b v50 left")});
        layers << l;
    }
    // The last glyph keeps a zone command but no stem, so the zone renaming reaches four glyphs
    // and the stem renaming only three.
    layers[3].setTthProgram({parse("alignt a top")});

    EXPECT_TRUE(font.tthRenameZones({{"top", "cap"}}, {}));
    EXPECT_TRUE(hub.applied.isEmpty()) << "zones are renamed without history";
    for (const ovLayer& l : layers)
        EXPECT_EQ((*l.tthProgram())[0].parameters[0].toString(), "cap");

    EXPECT_TRUE(font.tthRenameStems({{"h20", "H"}}, {{"v50", "V"}}));
    ASSERT_EQ(hub.applied.size(), 3) << "one history state per changed glyph";
    // Notices are matched to layers by index, so the glyphs must be reported in the order H, O, n.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hub.applied[i].first, "Rename stems");
        EXPECT_EQ(hub.applied[i].second, layers[i].glyph());
        EXPECT_EQ((*layers[i].tthProgram())[1].parameters[0].toString(), "H");
        EXPECT_EQ((*layers[i].tthProgram())[2].parameters[0].toString(), "V");
    }
    // The commands already hold H and V, so both maps do find their stems; the result is false
    // because no name differs, and no fourth state is added.
    EXPECT_FALSE(font.tthRenameStems({{"H", "H"}}, {{"V", "V"}})) << "maps naming every stem as it is change nothing";
    EXPECT_EQ(hub.applied.size(), 3);
    ovNotices::uninstall(&hub);
    EXPECT_FALSE(ovPackage().tthRenameZones({}, {}));
}
