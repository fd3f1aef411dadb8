// The metainfo and font-info blocks of current-layout project files: version 7 stores them as
// property-list text, version 8 and JSON files as block data. A file made here from a saved font
// with both blocks, before or after the font object, reads back the values the lists hold.
#include "project_file_helpers.h"

#include "model/object/ovchangescontroller.h"
#include "model/glyph/ovglyph.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/ovbinpackagereader.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace projecttest;

namespace {

// Assembles project files in memory from the bytes of a saved tiny font plus hand-written metainfo
// and font-info blocks, reads them back and checks the resulting font. The same values are spelled
// twice, as property-list text and as block data, so one set of expectations serves both forms.
// The fixture saves the font once per test in binary and in JSON. Binary cases join a version
// number, the blocks and the saved body in different orders, while the JSON case inserts the
// blocks into the top-level object. The two spellings and the expectations must be changed
// together.
const char* const kFamily = "Curr\u00e4nt Sans";
// Letters outside ASCII make the text's encoding count: they are decoded with fromUtf8 on the way
// in and compared as raw bytes at the end.
const char* const kDesigner = "D\u00e9sir\u00e9e Designer";

// Must list the same entries as metainfoData, since both forms are judged by the same
// expectations.
QString metainfoText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "<key>creator</key><string>org.example.maker</string>\n"
                          "<key>formatVersion</key><integer>3</integer>\n</dict>\n</plist>\n");
}

QString fontinfoText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "<key>familyName</key><string>%1</string>\n"
                          "<key>copyright</key><string>The &lt;Current&gt; Face</string>\n"
                          "<key>openTypeNameDesigner</key><string>%2</string>\n"
                          "<key>versionMajor</key><integer>3</integer>\n"
                          "<key>versionMinor</key><integer>25</integer>\n"
                          "<key>unitsPerEm</key><integer>2048</integer>\n"
                          "<key>postscriptBlueScale</key><real>0.0625</real>\n"
                          "<key>postscriptForceBold</key><true/>\n"
                          "<key>postscriptStemSnapH</key><array><integer>80</integer><integer>92</integer></array>\n"
                          "</dict>\n</plist>\n")
        .arg(QString::fromUtf8(kFamily), QString::fromUtf8(kDesigner));
}

// The same lists as block data: a dictionary is an array of its keys and values.
void metainfoData(BlockWriter& w, const std::function<void(int, const QString&)>& text)
{
    // The size counts keys and values separately: two entries make 4. The callback writes the
    // texts because the binary form takes UTF-8 bytes and the JSON form a QString; numbers go
    // straight to the writer.
    w.arrayCreate(1100, 4);
    text(-1101, QStringLiteral("creator"));
    text(-1102, QStringLiteral("org.example.maker"));
    text(-1101, QStringLiteral("formatVersion"));
    w.appendValueNoDefault(-1103, 3);
    w.arrayClose();
}

void fontinfoData(BlockWriter& w, const std::function<void(int, const QString&)>& text)
{
    // Nine keys and nine values make 18. The stem array counts as one value, whatever it holds, so
    // a new entry raises this number by 2.
    w.arrayCreate(1100, 18);
    text(-1101, QStringLiteral("familyName"));
    text(-1102, QString::fromUtf8(kFamily));
    text(-1101, QStringLiteral("copyright"));
    text(-1102, QStringLiteral("The <Current> Face"));
    text(-1101, QStringLiteral("openTypeNameDesigner"));
    text(-1102, QString::fromUtf8(kDesigner));
    text(-1101, QStringLiteral("versionMajor"));
    // The tag of a value tells its type: -1102 a text, -1103 an integer, -1104 a real number,
    // -1105 a truth value. Keys use -1101.
    w.appendValueNoDefault(-1103, 3);
    text(-1101, QStringLiteral("versionMinor"));
    w.appendValueNoDefault(-1103, 25);
    text(-1101, QStringLiteral("unitsPerEm"));
    w.appendValueNoDefault(-1103, 2048);
    text(-1101, QStringLiteral("postscriptBlueScale"));
    w.appendValueNoDefault(-1104, 0.0625);
    text(-1101, QStringLiteral("postscriptForceBold"));
    w.appendValueNoDefault(-1105, true);
    text(-1101, QStringLiteral("postscriptStemSnapH"));
    // A nested array has its own tag and its own count, 2 for the stems 80 and 92, and must be
    // closed before the dictionary around it.
    w.arrayCreate(1101, 2);
    w.appendValueNoDefault(-1103, 80);
    w.appendValueNoDefault(-1103, 92);
    w.arrayClose();
    w.arrayClose();
}

// Binary texts are UTF-8 byte runs.
std::function<void(int, const QString&)> utf8Into(BlockWriter& w)
{
    // The returned function keeps a reference to the writer, so it must not outlive it. Here it is
    // used up within the call it is passed to.
    return [&w](int tag, const QString& s) { w.appendValueNoDefault(tag, s.toUtf8()); };
}

// Writes the two blocks as top-level dictionaries, tag 7 for metainfo and 8 for font info. As
// text, each holds a single -99 value with the whole list; otherwise it holds the array of keys
// and values. There is no version number in front, so the result can be joined to either side of a
// font body.
QByteArray binaryBlocks(bool asText)
{
    return writeBinary([&](BlockWriter& w) {
        w.dictCreate(7);
        if (asText)
            w.appendValueNoDefault(-99, metainfoText().toUtf8());
        else
            metainfoData(w, utf8Into(w));
        w.dictClose();
        w.dictCreate(8);
        if (asText)
            w.appendValueNoDefault(-99, fontinfoText().toUtf8());
        else
            fontinfoData(w, utf8Into(w));
        w.dictClose();
    });
}

struct ReadResult {
    bool ok = false;
    ovObject font;
    QString why;
};

// Mode 2 reads binary bytes and mode 5 JSON. The content comes from the buffer; the path is only
// what the reader is constructed with. On success the caller gets an open font and releases it.
ReadResult readBytes(const QByteArray& bytes, int mode)
{
    // QBuffer wants a pointer to a modifiable array, so it gets a local copy that lives as long as
    // the device.
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    StorageInfo info(mode);
    auto* reader = new BINPackageReaderImpl(QStringLiteral("/fonts/current.ykc"));
    // The handle holds the reader for the length of this function, which is why there is no
    // delete.
    ovObject hold(reader);
    ReadResult r;
    r.ok = reader->readFrom(device, r.font, &info);
    r.why = reader->error;
    return r;
}

// QDataStream writes big-endian by default, so version 8 becomes the bytes 00 00 00 08. SetUp
// checks that a saved file starts in just this way.
QByteArray versionBytes(qint32 v)
{
    QByteArray b;
    QDataStream(&b, QIODevice::WriteOnly) << v;
    return b;
}

void expectTheValues(const ovObject& object)
{
    PackageImpl* impl = packageImplOf(ovPackage(object));
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on to its
    // next statement.
    ASSERT_TRUE(impl && impl->package && impl->package->font && impl->package->style);
    ts::Font* font = impl->package->font;
    ts::Style* style = impl->package->style;
    // Metainfo keys arrive with the prefix "ufo_", and values arrive as strings: the integer 3 is
    // compared with "3".
    EXPECT_EQ(style->customStrings["ufo_creator"], "org.example.maker");
    EXPECT_EQ(style->customStrings["ufo_formatVersion"], "3");
    // The font info fills what the font does not hold: the font's own family name stays.
    EXPECT_EQ(style->names.tfn, "Tiny");
    EXPECT_EQ(style->names.dict["copyright"], "The <Current> Face");
    EXPECT_EQ(style->names.dict["designer"], kDesigner);
    EXPECT_EQ(style->names.versionMajor, 3);
    EXPECT_EQ(style->names.versionMinor, 25);
    EXPECT_EQ(style->metrics.upm, 2048);
    EXPECT_DOUBLE_EQ(font->hinting.blueScale, 0.0625);
    EXPECT_TRUE(font->hinting.forceBold);
    std::vector<double> stems;
    for (const ts::Stem& stem : font->hinting.t1stemsH)
        stems.push_back(stem.value);
    // The parentheses around the vector keep the macro from splitting its arguments at the comma
    // between 80 and 92.
    EXPECT_EQ(stems, (std::vector<double>{80, 92})) << "an array value";
}

class CurrentTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
        ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", source));
        const QString dir = freshDir("current_texts");
        ASSERT_TRUE(save(source.handle, dir + "/tiny.ykc", ovBlockPackageWriter::Binary));
        ASSERT_TRUE(save(source.handle, dir + "/tiny.ykj", ovBlockPackageWriter::Json));
        saved = readAll(dir + "/tiny.ykc");
        savedJson = readAll(dir + "/tiny.ykj");
        // Guards the tests' mid(4), which takes the saved file apart into version number and body.
        ASSERT_GT(saved.size(), 4);
        ASSERT_EQ(saved.left(4), versionBytes(8));
    }
    void TearDown() override
    {
        // The controller is a shared instance that outlives the test, so its recorded changes are
        // cleared before the next test starts.
        ovChangesController::instance()->clearChanges();
        ovGlyph::destroyStaticData();
    }
    OpenedFont source;
    QByteArray saved, savedJson;
};

TEST_F(CurrentTexts, BothFormsBeforeOrAfterTheFontReadBackTheirValues)
{
    // The body is the same in each case. Version 7 files are made by putting a 7 in front of it,
    // so only the number and the form of the blocks differ.
    const QByteArray body = saved.mid(4);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"version 8, blocks before the font", versionBytes(8) + binaryBlocks(false) + body},
        {"version 8, blocks after the font", versionBytes(8) + body + binaryBlocks(false)},
        {"version 7, texts before the font", versionBytes(7) + binaryBlocks(true) + body},
        {"version 7, texts after the font", versionBytes(7) + body + binaryBlocks(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = readBytes(c.bytes, 2);
        ASSERT_TRUE(r.ok) << r.why.toStdString();
        expectTheValues(r.font);
        r.font.release();
    }
    // The seeds are the two cases with the blocks first, one for each version. The extra leading
    // byte is 0 for these binary files and 1 for the JSON seed of the next test.
    saveSeed("package_file", QStringLiteral("current-v8-texts.ykc"), QByteArray(1, '\0') + cases[0].bytes);
    saveSeed("package_file", QStringLiteral("current-v7-texts.ykc"), QByteArray(1, '\0') + cases[2].bytes);
}

TEST_F(CurrentTexts, JsonFilesHoldTheBlocksAsData)
{
    QJsonObject top = QJsonDocument::fromJson(savedJson).object();
    ASSERT_FALSE(top.isEmpty());
    // The first pair is written with its full type so that the list has a type to deduce; the
    // second converts to it.
    for (const auto& [tag, body] : {std::pair<int, void (*)(BlockWriter&, const std::function<void(int, const QString&)>&)>{7, metainfoData},
                                    {8, fontinfoData}}) {
        // Each block is written as a document of its own and its only member is moved into the
        // saved file. The key's spelling thus comes from the writer and is not repeated here.
        const QByteArray block = writeJson([&](BlockWriter& w) {
            w.dictCreate(tag);
            body(w, [&w](int t, const QString& s) { w.appendValueNoDefault(t, s); });
            w.dictClose();
        });
        const QJsonObject one = QJsonDocument::fromJson(block).object();
        ASSERT_EQ(one.size(), 1) << block.toStdString();
        // QJsonObject keeps its members sorted by key, so the order of insertion does not decide
        // where a block stands in the file. That is why this test has no before and after cases.
        top.insert(one.begin().key(), one.begin().value());
    }
    const QByteArray text = QJsonDocument(top).toJson();
    ReadResult r = readBytes(text, 5);
    ASSERT_TRUE(r.ok) << r.why.toStdString() << "\n" << text.left(400).toStdString();
    expectTheValues(r.font);
    r.font.release();
    saveSeed("package_file", QStringLiteral("current-texts.ykj"), QByteArray(1, '\1') + text);
}

// Blocks that are no property lists fail the read with a reason, before the font object or after
// it, and leave no font open.
TEST_F(CurrentTexts, BrokenBlocksFailTheRead)
{
    const QByteArray body = saved.mid(4);
    // The text breaks off inside a key element, so no XML parser can finish it.
    const QByteArray notXml = writeBinary([](BlockWriter& w) {
        w.dictCreate(8);
        w.appendValueNoDefault(-99, QByteArray("<plist><dict><key>x"));
        w.dictClose();
    });
    // The array's only entry is a value with no -1101 key before it. This is the data form, so its
    // case uses version 8, while the text blocks use 7.
    const QByteArray keyless = writeBinary([](BlockWriter& w) {
        w.dictCreate(8);
        w.arrayCreate(1100, 1);
        w.appendValueNoDefault(-1102, QByteArray("no key"));
        w.arrayClose();
        w.dictClose();
    });
    // An integer stands where version 7 keeps the -99 text. Tag 7 makes this the metainfo block,
    // hence the different reason expected.
    const QByteArray noText = writeBinary([](BlockWriter& w) {
        w.dictCreate(7);
        w.appendValueNoDefault(-1103, 1);
        w.dictClose();
    });
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"font info no XML, before", versionBytes(7) + notXml + body, "font info block cannot be read"},
        {"font info no XML, after", versionBytes(7) + body + notXml, "font info block cannot be read"},
        {"font info entry no key", versionBytes(8) + keyless + body, "font info block cannot be read"},
        {"metainfo without its text", versionBytes(7) + body + noText, "metainfo block cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r = readBytes(c.bytes, 2);
        EXPECT_FALSE(r.ok);
        // This matters most where the body comes first: the font object precedes the broken block
        // in the file, and still no live object may come out. So there is nothing to release here.
        EXPECT_FALSE(r.font.isLive()) << "nothing read is handed back";
        EXPECT_TRUE(r.why.contains(QLatin1String(c.reason))) << r.why.toStdString();
    }
}

} // namespace
