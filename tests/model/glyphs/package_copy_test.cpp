// One font given another's content: masters equal in value but with their own guidelines, masks
// and variables, the metric lines made anew, the current master followed by name; and the lib of
// string pairs in both block forms.
#include "model/glyph/ovglyph.h"
#include "model/font/ovglyphguideline.h"
#include "model/shapes/ovguideline.h"
#include "model/font/ovhinting.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Bundles a package with its handle and a plain pointer to the implementation, which lets the
// tests set masters and other fields directly. The pointer doesn't own anything and is good only
// as long as the package lives. Style and font are released with remove() once the package has
// them, and the handle is made last.
struct Font {
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
    PackageImpl* impl = nullptr;
    Font()
    {
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        handle = ovPackage(package.get());
        impl = packageImplOf(handle);
    }
};

class PackageCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration changes the process-wide model and is done once; the glyph's static data is
        // made here and destroyed in TearDown around every test.
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

using Lib = std::map<std::string, std::string>;

QByteArray writeBinaryLib(const Lib& lib)
{
    QByteArray out;
    StorageInfo storage(2);
    BlockWriterYKC w(&out, &storage, nullptr);
    ovPackage::writeLib(lib, w);
    return out;
}

// Takes the bytes by value because the reader wants a pointer it may write through. The opening
// tag must be 217 before readLib is called; if it isn't, or can't be read, the result is false and
// lib keeps what it held.
bool readBinaryLib(QByteArray bytes, Lib& lib)
{
    StorageInfo storage(2);
    BlockReaderYKC r(&bytes, &storage);
    int tag = 0;
    return r.readTag(tag) && tag == 217 && ovPackage::readLib(r, lib);
}

} // namespace

TEST_F(PackageCopy, TheCopysMastersAreEqualButOwnTheirObjects)
{
    Font source, copy;
    PackageImpl& s = *source.impl;
    // Drops whatever masters the new font came with, so that the indexes below refer to these two.
    s.masters.clear();
    s.masters << PackageMaster(QStringLiteral("Regular")) << PackageMaster(QStringLiteral("Bold"));
    s.masters[1].ascender = 777;
    ovZone z;
    z.name = QStringLiteral("cap");
    z.position = 700;
    s.masters[1].ttZonesT = {z};
    ovGuideLine bar(QPointF(0, 420), QPointF(1, 420), slHorizontal, gsGlyphGuideline);
    bar.setName(QStringLiteral("bar"));
    // bar stays a handle to the line inside the source's master; its position is read through it
    // again after the copy has been edited.
    s.masters[0].guidelines << bar;
    ovPropertyDouble serif(12);
    serif.setName(QStringLiteral("serif"));
    s.masters[0].variables << serif;
    s.masters[0].mask = ovLayer::createInstance();
    s.defaultMasterName = QStringLiteral("Regular");
    // Makes the second master current while the default is the first, so a copy that mixed up the
    // two names would be noticed.
    s.setKeyLayer(QStringLiteral("Bold"), false);
    s._update_guidelines();
    s.lib.insert(QStringLiteral("com.example"), 5);
    s.liveMetrics = true;
    s.cornerTension = 0.4;
    ovCustomTable table;
    table.tag = QStringLiteral("TEST");
    s.customTables = {table};

    copy.handle.assignData(source.handle);
    PackageImpl& c = *copy.impl;
    ASSERT_EQ(c.masters.size(), 2);
    // The copy has masters of its own, so the current one has to be found again by name and not
    // carried over as a pointer.
    EXPECT_EQ(c.currentMaster().name, "Bold") << "the source's current master by name";
    EXPECT_EQ(c.defaultMasterName, "Regular");
    EXPECT_EQ(c.masters[1].ascender, 777);
    EXPECT_EQ(c.masters[1].ttZonesT, s.masters[1].ttZonesT);
    EXPECT_EQ(c.lib, s.lib);
    EXPECT_TRUE(c.liveMetrics);
    EXPECT_EQ(c.cornerTension, 0.4);
    ASSERT_EQ(c.customTables.size(), 1);
    EXPECT_EQ(c.customTables[0].tag, "TEST");

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QList<ovObject>& from = s.masters[i].guidelines;
        const QList<ovObject>& to = c.masters[i].guidelines;
        // The six metric lines are made new and come first, so the copy of from[k] stands at to[6
        // + k], and the first six must have a non-zero code.
        ASSERT_EQ(to.size(), 6 + from.size()) << "six new metric lines before the copies";
        for (int k = 0; k < 6; ++k)
            EXPECT_NE(ovGlyphGuideline(to[k]).guideLineCode(), 0) << k;
        for (int k = 0; k < from.size(); ++k) {
            // Different objects with the same name and snap flags: the guideline was cloned, not
            // shared.
            EXPECT_NE(to[6 + k], from[k]);
            EXPECT_EQ(to[6 + k].name(), from[k].name());
            EXPECT_EQ(ovGuideLine(to[6 + k]).snapFlags(), ovGuideLine(from[k]).snapFlags());
        }
    }
    // Moving the copy's line leaves the source's where it was.
    const ovGuideLine copied(c.masters[0].guidelines.last());
    // The copies follow the metric lines, so the last line is the copy of bar. The test stops here
    // if it isn't, before another line is moved.
    ASSERT_EQ(copied.name(), "bar");
    copied.setCenterPoint(QPointF(0, 500), true, false);
    // With a shared object this would read 500, the height just given to the copy's line.
    EXPECT_EQ(bar.centerPoint().y(), 420);
    ASSERT_EQ(c.masters[0].variables.size(), 1);
    EXPECT_NE(c.masters[0].variables[0], serif);
    EXPECT_EQ(c.masters[0].variables[0].name(), "serif");
    EXPECT_TRUE(c.masters[0].mask.isValid());
    EXPECT_NE(c.masters[0].mask, s.masters[0].mask);

    // A font without its object neither gives nor takes.
    ovPackage().assignData(source.handle);
    // An empty source is ignored and doesn't wipe the target, which keeps its two masters.
    copy.handle.assignData(ovPackage());
    EXPECT_EQ(c.masters.size(), 2);
}

TEST_F(PackageCopy, StringLibsInBothForms)
{
    // Holds an empty value, letters outside ASCII given as UTF-8 bytes, and quotation marks, which
    // JSON has to escape.
    const Lib lib = {{"a", "1"}, {"b", ""}, {"caf\xc3\xa9", "\xe2\x82\xac \"quoted\""}};
    const Lib expected = {{"a", "1"}, {"caf\xc3\xa9", "\xe2\x82\xac \"quoted\""}};
    // Filled beforehand to show that reading replaces the contents: "stale" must be gone
    // afterwards.
    Lib back = {{"stale", "x"}};
    ASSERT_TRUE(readBinaryLib(writeBinaryLib(lib), back));
    EXPECT_EQ(back, expected) << "empty values are left out";

    QByteArray json;
    {
        StorageInfo storage(5);
        BlockWriterJSON w(&json, {}, &storage, nullptr, false);
        // In JSON the lib is written as an entry of a dictionary, so one has to be open around it.
        // The flush after closing makes sure the text is in json before it is read.
        w.dictCreate(0);
        ovPackage::writeLib(lib, w);
        w.dictClose();
        w.flush();
    }
    {
        StorageInfo storage(5);
        QDataStream in(&json, QIODevice::ReadOnly);
        BlockReaderJSON r(&in, &storage);
        ASSERT_TRUE(r.dictOpen());
        QString key;
        // The caller reads the key; readLib starts at the value that follows it.
        ASSERT_TRUE(r.readToken(key));
        EXPECT_EQ(key, "lib");
        // Emptied so that the result of the binary round can't pass for the JSON one.
        back.clear();
        ASSERT_TRUE(ovPackage::readLib(r, back)) << json.toStdString();
        EXPECT_EQ(back, expected) << json.toStdString();
    }
    // No entries at all produce no bytes, whereas entries that are all left out still produce
    // their dictionary.
    EXPECT_TRUE(writeBinaryLib({}).isEmpty());
    EXPECT_TRUE(writeBinaryLib({{"only", ""}}).size() > 0) << "the dictionary is written, empty";
}

TEST_F(PackageCopy, BinaryLibsWithStrayFields)
{
    // Writes a lib dictionary field by field, which gives orders of keys and values that writeLib
    // wouldn't produce from a map.
    const auto block = [](const std::function<void(BlockWriter&)>& body) {
        QByteArray out;
        StorageInfo storage(2);
        BlockWriterYKC w(&out, &storage, nullptr);
        w.dictCreate(217);
        body(w);
        w.dictClose();
        return out;
    };
    Lib lib;
    // A value before any key is dropped; a key is used once.
    EXPECT_TRUE(readBinaryLib(block([](BlockWriter& w) {
                                  // Here -1102 carries a value and -1101 a key. "lost" arrives
                                  // with no key waiting; "k" then waits and is used up by "v", so
                                  // "lost too" finds none again.
                                  w.appendValueNoDefault(-1102, QStringLiteral("lost"));
                                  w.appendValue(-1101, QStringLiteral("k"), QString());
                                  w.appendValueNoDefault(-1102, QStringLiteral("v"));
                                  w.appendValueNoDefault(-1102, QStringLiteral("lost too"));
                              }),
                              lib));
    EXPECT_EQ(lib, (Lib{{"k", "v"}}));
    // The later of two values of one key stays.
    EXPECT_TRUE(readBinaryLib(block([](BlockWriter& w) {
                                  for (const char* v : {"first", "second"}) {
                                      w.appendValue(-1101, QStringLiteral("k"), QString());
                                      w.appendValueNoDefault(-1102, QString::fromUtf8(v));
                                  }
                              }),
                              lib));
    EXPECT_EQ(lib, (Lib{{"k", "second"}}));
    // An unknown entry after a complete pair: false, the pair kept.
    EXPECT_FALSE(readBinaryLib(block([](BlockWriter& w) {
                                   w.appendValue(-1101, QStringLiteral("k"), QString());
                                   w.appendValueNoDefault(-1102, QStringLiteral("v"));
                                   // Neither a key nor a value. The reader gives up here, but the
                                   // pair read before it is already in lib, so a caller must go by
                                   // the returned bool and not by whether lib is filled.
                                   w.appendValueNoDefault(-7, QStringLiteral("name"));
                               }),
                               lib));
    EXPECT_EQ(lib, (Lib{{"k", "v"}}));
    // Cut anywhere, the reader stops inside the bytes.
    const QByteArray whole = writeBinaryLib({{"a", "1"}, {"b", "2"}});
    // Runs from no bytes at all to all but the last. The outcome isn't compared, since a cut may
    // or may not leave whole pairs; what counts is that the call returns. left(n) makes a shorter
    // array, so the bytes after the cut aren't there to be read.
    for (int n = 0; n < whole.size(); ++n) {
        Lib part;
        readBinaryLib(whole.left(n), part);
    }
}
