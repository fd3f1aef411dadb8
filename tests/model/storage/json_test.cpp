// The JSON block writer and its two readers: exact texts, parsing by Python's json and jq,
// write-read-write stability and a differential comparison of the two readers.
#include "model/storage/ovgraphics.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/storageinfo.h"

#include "model/model_test_helpers.h"
#include "model/testtree.h"

#include <QJsonDocument>
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace modeltest;

namespace {

// Runs body on a fresh writer and returns the text. Each result is also recorded, which feeds the
// comparison of the two readers at the end, so a new writer test that uses this helper widens that
// comparison too.
QByteArray writeJson(const std::function<void(BlockWriter&)>& body, bool indented = false)
{
    QByteArray out;
    {
        // The writer holds pointers to out and storage, so it lives in an inner block and is gone
        // before out is recorded and returned.
        StorageInfo storage(5);
        BlockWriterJSON w(&out, {}, &storage, nullptr, indented);
        body(w);
        w.flush();
    }
    recordJson(out);
    // The record count was just raised by this text, so it gives each one a file name of its own.
    saveSeed("json", QString("written%1.ykj").arg(recordedJson().size()), out);
    return out;
}

// Writes a small header value and then the tree under tag 14, the tag both tree readers below look
// for. Changing it here means changing it in both of them.
QByteArray writeTreeJson(const ovObject& root, bool indented)
{
    return writeJson(
        [&](BlockWriter& w) {
            w.dictCreate(0);
            w.appendValueNoDefault(-999, 8);
            w.appendObject(14, root);
            w.dictClose();
        },
        indented);
}

// Returns the object found under tag 14, or a default one if reading stops before it. Failures
// come back as messages in errors and not as exceptions, so callers check both the object and the
// list.
ovObject readTreeQJson(const QByteArray& text, QStringList* errors = nullptr)
{
    StorageInfo storage(5);
    BlockReaderQJSON r(text, &storage);
    ovObject o;
    try {
        if (r.dictOpen()) {
            int tag = 0;
            while (r.readTag(tag)) {
                if (tag == 14) {
                    o = r.readObject(60);
                } else {
                    // The value is dropped, but it has to be read so that the reader moves on to
                    // the next tag.
                    int v;
                    r.readValue(v);
                }
            }
            r.dictClose();
        }
    } catch (const StorageInfo::BlockParserException&) {
        // Turns the exception into a message, so a caller sees one kind of failure.
        r.errorMsg(QStringLiteral("parser exception"));
    }
    if (errors)
        *errors = r.errorMessages();
    return o;
}

// Same loop as the helper above, but over a stream. The text is taken by value because QDataStream
// opens on a pointer to a non-const byte array, which must outlive the reader.
ovObject readTreeTokens(QByteArray text, QStringList* errors = nullptr)
{
    StorageInfo storage(5);
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &storage);
    ovObject o;
    try {
        if (r.dictOpen()) {
            int tag = 0;
            while (r.readTag(tag)) {
                if (tag == 14) {
                    o = r.readObject(60);
                } else {
                    int v;
                    r.readValue(v);
                }
            }
            r.dictClose();
        }
    } catch (const StorageInfo::BlockParserException&) {
        r.errorMsg(QStringLiteral("parser exception"));
    }
    if (errors)
        *errors = r.errorMessages();
    return o;
}

// Sorts the keys of every object, so two texts that differ only in key order or spacing compare
// equal.
QByteArray jqSorted(const QByteArray& text)
{
    QByteArray out;
    EXPECT_EQ(runProgram("jq", {"-S", "."}, &out, text), 0) << text.constData();
    return out;
}

TEST(JsonWriter, ExactTexts)
{
    initStorage();
    // The third argument of appendValue is a default, and an equal value is normally left out. The
    // table also fixes the exceptions: -2 with 0 and -3 with 4 are dropped though they differ from
    // their defaults, while -16 with 16777215 is written though it equals its default. A point
    // 1e-13 away from its default is dropped, but a rectangle off by as much is written, as 0 0 10
    // 10.
    struct {
        const char* name;
        // Inside an array, an item with a tag is wrapped in an object of its own, as in
        // {"index":1}, while appendInt adds a bare number. With a count of 0 arrayCreate returns
        // false and opens nothing, so that body makes no arrayClose call.
        std::function<void(BlockWriter&)> body;
        // Even the compact form puts a line feed before the last brace and another after it. Bytes
        // stop at the first zero, so five bytes starting with ab and a zero give "ab".
        const char* text;
    } cases[] = {
        {"one member", [](BlockWriter& w) { w.dictCreate(0); w.appendValueNoDefault(-16, 3); w.dictClose(); }, "{\"index\":3\n}\n"},
        {"type 0 and elementDataType left out",
         [](BlockWriter& w) { w.dictCreate(0); w.appendValue(-2, 0, 16777215); w.appendValue(-3, 4, 0); w.appendValue(-16, -1, -1); w.appendValue(-16, 16777215, 16777215); w.dictClose(); },
         "{\"index\":16777215\n}\n"},
        {"colours",
         [](BlockWriter& w) { w.dictCreate(0); w.appendValueNoDefault(-9, QColor(0, 255, 255)); w.appendValueNoDefault(-9, QColor(0, 0, 0, 0)); w.appendValueNoDefault(-9, QColor(1, 2, 3, 128)); w.appendValueNoDefault(-9, QColor(1, 2, 3)); w.dictClose(); },
         "{\"color\":\"cyan\",\"color\":\"transparent\",\"color\":\"#80010203\",\"color\":\"#010203\"\n}\n"},
        {"points and rectangles",
         [](BlockWriter& w) { w.dictCreate(0); w.appendValue(-12, QPointF(1e-13, 0), QPointF()); w.appendValue(-309, QRectF(1e-13, 0, 10, 10), QRectF(0, 0, 10, 10)); w.dictClose(); },
         "{\"shapeBound\":\"0 0 10 10\"\n}\n"},
        {"bytes to the zero byte and escapes",
         [](BlockWriter& w) { w.dictCreate(0); w.appendValue(-323, QByteArray("ab\0cd", 5)); w.appendValueNoDefault(-7, QString::fromUtf8("\t\"\x01é")); w.dictClose(); },
         "{\"uuid\":\"ab\",\"name\":\"\\t\\\"\\u0001é\"\n}\n"},
        {"keyed items inside an array",
         [](BlockWriter& w) { w.dictCreate(0); w.arrayCreate(1234, 3); w.appendValueNoDefault(-16, 1); w.dictCreate(15); w.dictClose(); w.arrayCreate(1000, 1); w.appendInt(2); w.arrayClose(); w.arrayClose(); w.dictClose(); },
         "{\"contours\":[{\"index\":1},{\"contour\":{}},{\"nodes\":[2]}]\n}\n"},
        {"empty array writes nothing", [](BlockWriter& w) { w.dictCreate(0); EXPECT_FALSE(w.arrayCreate(1234, 0)); w.dictClose(); }, "{\n}\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeJson(c.body).toStdString(), std::string(c.text)) << c.name;

    // Indenting puts the member on a line of its own with two spaces, adds no space after the
    // colon and leaves the end of the text unchanged.
    QByteArray formatted = writeJson([](BlockWriter& w) { w.dictCreate(0); w.appendValueNoDefault(-16, 3); w.dictClose(); }, true);
    EXPECT_EQ(formatted.toStdString(), std::string("{\n  \"index\":3\n}\n"));
}

TEST(JsonWriter, NumberTexts)
{
    // The second argument limits the decimals: 0.00016 gives 0.0002 at 4 and stays whole at 8. At
    // 4 there are also at most six significant digits, so 1234.56789 gives 1234.57. A value very
    // close to a whole number becomes that number even at 8: 0.999999 gives 1, while 2.00004 is
    // far enough away to be kept.
    struct {
        double v;
        const char* d4;
        const char* d8;
    } cases[] = {{12.0, "12", "12"},          {2.00004, "2", "2.00004"},           {-0.5, "-0.5", "-0.5"},
                 {0.00016, "0.0002", "0.00016"}, {0.00004, "0", "0.00004"},        {1234.56789, "1234.57", "1234.56789"},
                 {1234567.5, "1.23457e+06", "1234567.5"}, {0.70710678118, "0.7071", "0.70710678"}, {0.999999, "1", "1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(_dbfmt(c.v, 4).toStdString(), std::string(c.d4)) << c.v;
        EXPECT_EQ(_dbfmt(c.v, 8).toStdString(), std::string(c.d8)) << c.v;
    }
}

TEST(JsonWriter, PointNumbersWhateverTheLocale)
{
    initStorage();
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    std::string saved = old ? old : "C";
    // Where this locale is not installed the call fails and changes nothing; the Qt default set
    // below is still German.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ovObject t = sampleTree(1);
    QByteArray text = writeTreeJson(t, true);
    // Both locales are process-wide, so they are restored before the checks and before Python is
    // started.
    QLocale::setDefault(before);
    std::setlocale(LC_ALL, saved.c_str());
    // Shows that the tree does hold a fraction; without it, the absence of a comma would prove
    // nothing.
    EXPECT_TRUE(text.contains("12.25"));
    EXPECT_FALSE(text.contains("12,25"));
    EXPECT_EQ(runPython({"-c", "import json,sys; json.load(sys.stdin)"}, nullptr, text), 0);
}

// Three levels are still open when the writer is destroyed: the outer dictionary, dictionary 10
// and array 1201. They have to be closed from the inside out for Python to accept the text.
TEST(JsonWriter, WriterDroppedEarlyLeavesAWholeDocument)
{
    initStorage();
    QByteArray out;
    {
        StorageInfo storage(5);
        BlockWriterJSON w(&out, {}, &storage, nullptr, true);
        w.dictCreate(0);
        w.appendValueNoDefault(-999, 8);
        w.dictCreate(10);
        // Two items are announced and one is written, so the closing cannot depend on the
        // announced count being reached.
        w.arrayCreate(1201, 2);
        w.appendInt(1);
        // destroyed without closing or flushing
    }
    EXPECT_EQ(runPython({"-c", "import json,sys; json.load(sys.stdin)"}, nullptr, out), 0) << out.constData();
    EXPECT_TRUE(out.endsWith("}\n"));
}

TEST(JsonReaders, TreesRoundTripAndBothReadersAgree)
{
    initStorage();
    for (int variant = 0; variant < 6; ++variant) {
        for (bool indented : {false, true}) {
            QByteArray first = writeTreeJson(sampleTree(variant), indented);
            EXPECT_EQ(runPython({"-c", "import json,sys; json.load(sys.stdin)"}, nullptr, first), 0) << first.constData();
            QStringList qerr, terr;
            ovObject viaDoc = readTreeQJson(first, &qerr);
            ovObject viaTokens = readTreeTokens(first, &terr);
            // A reader that failed leaves a default object, so the test stops here with the
            // messages instead of dumping it.
            ASSERT_TRUE(viaDoc.isLive()) << variant << qerr.join(";").toStdString();
            ASSERT_TRUE(viaTokens.isLive()) << variant << terr.join(";").toStdString();
            EXPECT_TRUE(qerr.isEmpty() && terr.isEmpty());
            EXPECT_EQ(dump(viaDoc).toStdString(), dump(viaTokens).toStdString()) << variant;
            // Only the tree from the document reader is written again; the equal dumps above
            // already tie the other reader to it. Keys may change order on the way, hence the
            // sorted comparison.
            QByteArray second = writeTreeJson(viaDoc, indented);
            EXPECT_EQ(jqSorted(second).toStdString(), jqSorted(first).toStdString()) << variant;
        }
    }
}

// Text held as a string comes back as that string, whatever it looks like; numbers and truth
// values come back as numbers and truth values.
TEST(JsonReaders, VariantsComeBackOfTheirKind)
{
    initStorage();
    // The kind read is not always the kind written: bytes come back as a string, and integers as
    // doubles, so 12 is expected as 12.0.
    struct {
        QVariant written;
        int type;
        QVariant value;
    } cases[] = {{QStringLiteral("12"), QMetaType::QString, QStringLiteral("12")},
                 {QStringLiteral("1.50"), QMetaType::QString, QStringLiteral("1.50")},
                 {QStringLiteral("TRUE"), QMetaType::QString, QStringLiteral("TRUE")},
                 {QStringLiteral("false"), QMetaType::QString, QStringLiteral("false")},
                 {QStringLiteral("007"), QMetaType::QString, QStringLiteral("007")},
                 {QStringLiteral("1e3"), QMetaType::QString, QStringLiteral("1e3")},
                 {QStringLiteral("-"), QMetaType::QString, QStringLiteral("-")},
                 {QStringLiteral("+5"), QMetaType::QString, QStringLiteral("+5")},
                 {QStringLiteral("99999999999999999999"), QMetaType::QString, QStringLiteral("99999999999999999999")},
                 {QStringLiteral(""), QMetaType::QString, QStringLiteral("")},
                 {QString::fromUtf8("ünï"), QMetaType::QString, QString::fromUtf8("ünï")},
                 {QByteArray("42"), QMetaType::QString, QStringLiteral("42")},
                 {12, QMetaType::Double, 12.0},
                 {-7LL, QMetaType::Double, -7.0},
                 {1.5, QMetaType::Double, 1.5},
                 {1e20, QMetaType::Double, 1e20},
                 {true, QMetaType::Bool, true},
                 {false, QMetaType::Bool, false}};
    for (const auto& c : cases) {
        const std::string name = c.written.toString().toStdString() + " of kind " + c.written.typeName();
        // The empty key and the Cyrillic one check that keys survive as well as values. The
        // integer under the empty key comes back as 1.0.
        QVariantMap m{{"k", c.written}, {"", 1}, {QString::fromUtf8("ключ"), c.written}};
        QByteArray json = writeJson([&](BlockWriter& w) { w.dictCreate(0); w.writeVariantDict(160, m); w.dictClose(); });
        for (int reader = 0; reader < 2; ++reader) {
            QVariant back;
            StorageInfo storage(5);
            // QDataStream reads from json in place, so the stream is made anew for each pass and
            // starts at the first byte.
            QDataStream in(&json, QIODevice::ReadOnly);
            std::unique_ptr<BlockReader> r;
            if (reader == 0)
                r.reset(new BlockReaderQJSON(json, &storage));
            else
                r.reset(new BlockReaderJSON(&in, &storage));
            int tag = 0;
            // The order is fixed: open the dictionary, read the tag, then read the value that
            // belongs to it.
            ASSERT_TRUE(r->dictOpen());
            ASSERT_TRUE(r->readTag(tag));
            ASSERT_TRUE(r->readVariantDict(back)) << name;
            QVariantMap bm = back.toMap();
            // The kind is checked apart from the value because comparing two QVariants can convert
            // between kinds, so the string 12 might pass as the number 12.
            EXPECT_EQ(bm["k"].userType(), c.type) << name << " reader " << reader << " " << json.constData();
            EXPECT_EQ(bm["k"], c.value) << name << " reader " << reader;
            EXPECT_EQ(bm[QString::fromUtf8("ключ")], c.value) << name;
            EXPECT_EQ(bm.value(""), QVariant(1.0)) << name << " reader " << reader;
        }
    }
}

// A key without a tag passes over its value, whatever its shape, and the entries after it are
// read; a value cut by the end of the text fails with a message.
TEST(JsonReaders, UnknownKeysPassOverTheirValues)
{
    initStorage();
    // The skipped values hold traps: a nested "index" that must not be reported as a tag, brackets
    // several levels deep, and a string containing a closing brace that must not end the skip.
    struct {
        const char* text;
        std::vector<int> tags;
        QStringList skipped;
        bool error;
    } cases[] = {
        {"{\"index\":1,\"futureKey\":7,\"name\":\"x\"}", {-16, -7}, {"futureKey"}, false},
        {"{\"futureKey\":{\"a\":[1,{\"b\":[]}],\"index\":3},\"index\":2}", {-16}, {"futureKey"}, false},
        {"{\"index\":1,\"one\":[[],[{}]],\"two\":\"_}\",\"name\":\"y\"}", {-16, -7}, {"one", "two"}, false},
        {"{\"index\":1,\"last\":{}}", {-16}, {"last"}, false},
        {"{\"index\":1,\"cut\":[1,2", {-16}, {"cut"}, true},
    };
    for (const auto& c : cases) {
        QByteArray text(c.text);
        StorageInfo storage(5);
        QDataStream in(&text, QIODevice::ReadOnly);
        BlockReaderJSON r(&in, &storage);
        ASSERT_TRUE(r.dictOpen()) << c.text;
        std::vector<int> tags;
        int tag = 0;
        // The error test comes first, so no further tag is asked for once a read has failed.
        while (!r.hasErrorMsg() && r.readTag(tag)) {
            tags.push_back(tag);
            // A string can take the number 1 as well as the text x, so one read serves every known
            // tag in the table.
            QString value;
            r.readValue(value);
        }
        EXPECT_EQ(tags, c.tags) << c.text;
        EXPECT_EQ(r.skippedKeys(), c.skipped) << c.text;
        EXPECT_EQ(r.hasErrorMsg(), c.error) << c.text;
        // The cut text has no closing brace to read, so closing is tried only on whole ones.
        if (!c.error) {
            r.dictClose();
            EXPECT_FALSE(r.hasErrorMsg()) << c.text;
        }
    }
}

TEST(JsonReaders, MalformedTextFailsWithAMessage)
{
    initStorage();
    const char* texts[] = {"{\"font\":{\"glyph\":", "{]", "[[[[", "{\"contours\":[{}", "}}}}", ""};
    for (const char* t : texts) {
        QStringList qerr, terr;
        readTreeQJson(QByteArray(t), &qerr);
        EXPECT_FALSE(qerr.isEmpty()) << t;
    }
    // The 500 brackets balance, so this is valid JSON. It is the depth that has to produce a
    // message, in both readers.
    QByteArray deep = QByteArray("{\"properties\":") + QByteArray(500, '[') + QByteArray(500, ']') + "}";
    QStringList qerr;
    StorageInfo s(5);
    BlockReaderQJSON r(deep, &s);
    QVariant v;
    int tag;
    // The failure may already come while opening or reading the tag, so these calls are conditions
    // and not assertions; only the message at the end counts.
    if (r.dictOpen() && r.readTag(tag))
        r.readVariant(v);
    EXPECT_TRUE(r.hasErrorMsg());
    QDataStream in(&deep, QIODevice::ReadOnly);
    BlockReaderJSON tr(&in, &s);
    if (tr.dictOpen() && tr.readTag(tag))
        tr.readVariant(v);
    EXPECT_TRUE(tr.hasErrorMsg());
}

} // namespace

namespace {

// Rebuilds maps and lists level by level without the entries named id, so these do not count when
// the readers are compared. Any other value is returned as it is.
QVariant withoutIds(const QVariant& v)
{
    if (v.type() == QVariant::Map) {
        QVariantMap m = v.toMap(), out;
        for (auto it = m.constBegin(); it != m.constEnd(); ++it)
            if (it.key() != QLatin1String("id"))
                out.insert(it.key(), withoutIds(it.value()));
        return out;
    }
    if (v.type() == QVariant::List) {
        QVariantList out;
        for (const QVariant& e : v.toList())
            out.append(withoutIds(e));
        return out;
    }
    return v;
}

// Every JSON text the suite has written so far, and the tree table once more, read as generic
// trees by both readers.
TEST(JsonReaders, DifferentialOverEveryWrittenText)
{
    initStorage();
    // Writing the six trees again gives the test material even when it runs alone, which is why at
    // least six texts can be required below.
    for (int variant = 0; variant < 6; ++variant)
        writeTreeJson(sampleTree(variant), variant % 2 == 0);
    const QList<QByteArray> texts = recordedJson();
    ASSERT_GE(texts.size(), 6);
    // Each text is copied because the stream needs a byte array it may hold as non-const.
    for (QByteArray text : texts) {
        // Each reader gets its own storage, so neither can affect the result of the other.
        StorageInfo s1(5), s2(5);
        BlockReaderQJSON doc(text, &s1);
        QDataStream in(&text, QIODevice::ReadOnly);
        BlockReaderJSON tokens(&in, &s2);
        QVariant a, b;
        ASSERT_TRUE(doc.readVariant(a)) << text.constData();
        ASSERT_TRUE(tokens.readVariant(b)) << text.constData();
        // Comparing compact JSON hides whether a number was held as an integer or a double, and a
        // mismatch shows up as readable text.
        EXPECT_EQ(QJsonDocument::fromVariant(withoutIds(a)).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument::fromVariant(withoutIds(b)).toJson(QJsonDocument::Compact).toStdString());
    }
}

} // namespace
