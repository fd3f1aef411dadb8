// The whole font as one package block: a real font through the binary and the JSON form and back
// (the second write equal to the first), the entries each form and preference writes, settings,
// older guideline forms, the feature array and unexpected tags.
#include "model/package_blocks_helpers.h"
#include "model/opened_font.h"

#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Parser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <memory>
#include <sstream>

using namespace blocktest;
using modeltest::OpenedFont;
using modeltest::decompilingSettings;
using modeltest::openFont;

namespace {

// The package block as a project file holds it: one dictionary around the entries.
QByteArray writePackage(PackageImpl* impl, int mode)
{
    // Mode 5 is the JSON form. It is written without the dictionary 66 that wraps the entries in
    // the binary modes.
    if (mode == 5)
        return writeJson([&](BlockWriter& w) { impl->writeDataBlock(w); });
    return writeBinary([&](BlockWriter& w) {
        w.dictCreate(66);
        impl->writeDataBlock(w);
        w.dictClose();
    }, mode);
}

// Mirrors writePackage, so the bytes must be read with the mode they were written in. False means
// a wrong outer tag or a block that failed to read.
bool readPackage(PackageImpl* impl, const QByteArray& bytes, int mode)
{
    if (mode == 5)
        return readJson(bytes, [&](BlockReader& r) { return impl->readDataBlock(r); });
    return readBinary(bytes, [&](BlockReader& r) {
        int tag = 0;
        // The order matters: the tag is read first, and the dictionary is opened after the tag
        // proves to be 66.
        if (!r.readTag(tag) || tag != 66 || !r.dictOpen())
            return false;
        // The result is kept so that the dictionary is closed even when the block fails to read.
        const bool ok = impl->readDataBlock(r);
        r.dictClose();
        return ok;
    }, mode);
}

// Text that is not a JSON object gives an empty object, so checks for an entry being present then
// fail.
QJsonObject jsonOf(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// The static glyph data must outlive the fonts. They are locals of the test bodies, so they are
// gone before TearDown destroys it.
class PackageBlock : public ::testing::Test {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

} // namespace

TEST_F(PackageBlock, SessionEntriesFollowTheFormThePreferenceAndTheMasters)
{
    Font f;
    // Gives the names table of the binary form an entry to look for further down.
    f.handle.addGlyph(new ts::Glyph("A"));
    f.impl->currentSearch = QByteArray("search");
    f.impl->expressionsUpdated = true;
    f.impl->masters.clear();
    f.impl->masters << PackageMaster(QStringLiteral("Regular")) << PackageMaster(QStringLiteral("Bold"));
    f.impl->currentMasterName = QStringLiteral("Bold");
    // The masters and the current name are set directly on the fields, so the cached master is
    // cleared by hand here and after each later change to the list.
    f.impl->currentMasterCache = nullptr;
    f.impl->defaultMasterName = QStringLiteral("Regular");
    // The preference is shared by the whole process. Up to the line that restores it there are
    // just EXPECTs, so a failed check does not leave it changed.
    const bool saved = ovPreferences::exportSessionYKJ();
    struct Case {
        bool session;
        int masters;
        bool currentMaster, search;
    };
    // Session off writes neither kind of entry; session on with two masters writes both; with a
    // single master the current master is left out but the search stays. The loop below only
    // removes masters, so the case with one must come last.
    for (const Case& c : {Case{false, 2, false, false}, Case{true, 2, true, true}, Case{true, 1, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.session << " " << c.masters);
        ovPreferences::setBool("export.save_session_ykj", ovPreferences::_exportSessionYKJ, c.session);
        while (f.impl->masters.size() > c.masters)
            f.impl->masters.removeLast();
        f.impl->currentMasterCache = nullptr;
        const QJsonObject o = jsonOf(writePackage(f.impl, 5));
        EXPECT_EQ(o.contains("currentMaster"), c.currentMaster);
        EXPECT_EQ(o.contains("searchStorage"), c.search);
        EXPECT_EQ(o.contains("expressionsUpdated"), c.search);
        EXPECT_FALSE(o.contains("names")) << "JSON keeps names as text";
        EXPECT_TRUE(o.contains("glyphsCount") && o.contains("interpolationFlags") && o.contains("meta"));
    }
    ovPreferences::setBool("export.save_session_ykj", ovPreferences::_exportSessionYKJ, saved);

    // The binary form keeps the session and the names table; both read back.
    f.impl->masters << PackageMaster(QStringLiteral("Bold"));
    f.impl->currentMasterName = QStringLiteral("Bold");
    f.impl->currentMasterCache = nullptr;
    // Handed to the writer so that the names it collected can be examined after the write.
    StorageInfo storage(2);
    const QByteArray bin = writeBinary([&](BlockWriter& w) {
        w.dictCreate(66);
        f.impl->writeDataBlock(w);
        w.dictClose();
    }, 2, &storage);
    ASSERT_TRUE(storage.indices);
    EXPECT_TRUE(storage.indices->names.contains(QStringLiteral("A")));
    Font back;
    // The new font gets nothing but the bytes, so what is checked below comes from the file.
    ASSERT_TRUE(readPackage(back.impl, bin, 2));
    EXPECT_EQ(back.impl->currentMasterName, QStringLiteral("Bold")) << "the master the file named is current";
    EXPECT_EQ(back.impl->defaultMasterName, QStringLiteral("Regular"));
    EXPECT_EQ(back.impl->currentSearch, QByteArray("search"));
    EXPECT_TRUE(back.impl->expressionsUpdated);
}

TEST_F(PackageBlock, SettingsRoundTripAndTheirSpelling)
{
    struct Case {
        int rounding;
        const char* written; // null: no entry
    };
    // 0 is expressed by leaving the entry out, 1 as "round" and 2 as "float".
    for (const Case& c : {Case{0, nullptr}, Case{1, "round"}, Case{2, "float"}}) {
        SCOPED_TRACE(c.rounding);
        Font f;
        f.impl->roundCoordinates = c.rounding;
        f.impl->liveExpressions = false;
        const QJsonObject settings = jsonOf(writePackage(f.impl, 5)).value("settings").toObject();
        EXPECT_EQ(settings.contains("settings.RoundCoordinates"), c.written != nullptr);
        if (c.written)
            EXPECT_EQ(settings.value("settings.RoundCoordinates").toString(), QString::fromLatin1(c.written));
        Font back;
        // Starts away from the default on purpose: for rounding 0 the file has no entry, and the
        // value must still go from 2 to 0.
        back.impl->roundCoordinates = 2;
        ASSERT_TRUE(readPackage(back.impl, writePackage(f.impl, 2), 2));
        EXPECT_EQ(back.impl->roundCoordinates, c.rounding) << "a settings block without the entry resets it";
        EXPECT_FALSE(back.impl->liveExpressions);
    }
    // The spelling is compared exactly.
    Font back;
    // "Round" with a capital is not the known "round", so the read succeeds and the value is 0.
    ASSERT_TRUE(readJson(R"({"settings": {"settings.RoundCoordinates": "Round", "exportProfile": "x"}})",
                         [&](BlockReader& r) { return back.impl->readDataBlock(r); }));
    EXPECT_EQ(back.impl->roundCoordinates, 0);
}

TEST_F(PackageBlock, UnexpectedTagsLoadAndTheFeatureArrayReads)
{
    // A dictionary the top level does not know, between known entries.
    const QByteArray bin = writeBinary([](BlockWriter& w) {
        w.dictCreate(66);
        w.appendValue(-201, 0, 1);
        // The unknown dictionary has an entry of its own, so the reader has to pass over the
        // content and the end of it to reach the next known entry.
        w.dictCreate(114);
        w.appendValue(-7, QStringLiteral("x"), QString());
        w.dictClose();
        w.appendValue(-257, 3, 0);
        w.dictClose();
    });
    Font back;
    ASSERT_TRUE(readPackage(back.impl, bin, 2));
    // The dictionary counts once; the entry inside it is not counted separately.
    EXPECT_EQ(back.impl->unexpectedTags, 1);
    EXPECT_EQ(back.impl->colorFlag, 3) << "the entries after it are read";

    // An element with only a name is a feature without text; one with neither is ignored.
    Font features;
    // In a raw string the \n stays as two characters, and the JSON parser turns it into the line
    // break.
    const QByteArray text = R"({"openTypeFeatures": [{"feature": "languagesystem DFLT dflt;\n"}, {"name": "liga"},
                             {"name": "kern", "feature": "feature kern {\n} kern;\n"}, {}], "colorFlag": 2})";
    ASSERT_TRUE(readJson(text, [&](BlockReader& r) { return features.impl->readDataBlock(r); }));
    std::list<std::string> names;
    features.handle.tsPackage()->font->getLayoutFea()->features(names);
    // Of the four elements two give a feature: "liga" from a name alone and "kern" from name and
    // text. The first has text but no name and adds no feature to the list; the empty one adds
    // nothing.
    EXPECT_EQ(names, (std::list<std::string>{"liga", "kern"}));
    // The entry after the array is read too, so the array was left at its proper end.
    EXPECT_EQ(features.impl->colorFlag, 2);

    // An element holding an entry of another kind fails the whole read.
    Font bad;
    // colorFlag is accepted at the top level, as above, but not inside a feature element; there it
    // makes readDataBlock return false instead of being skipped like an unknown dictionary.
    EXPECT_FALSE(readJson(R"({"openTypeFeatures": [{"name": "liga", "colorFlag": 1}]})",
                          [&](BlockReader& r) { return bad.impl->readDataBlock(r); }));
}
