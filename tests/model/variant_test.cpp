// Variant values in the binary block form: the kind a text comes back as, maps and lists, and
// the texts that have no faithful numeric form.
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storageinfo.h"

#include "model_test_helpers.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Writes the value under tag 160 and reads it back with a new reader and a StorageInfo of its own,
// so only the bytes pass from one side to the other. An invalid QVariant comes back when no tag
// was written, and its toMap() is an empty map. The optional `bytes` receives a copy of what was
// written.
QVariant binaryRoundTrip(const QVariant& v, QByteArray* bytes = nullptr)
{
    QByteArray out;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&out, &s, nullptr);
        w.writeVariantDict(160, v);
    }
    // Copied after the writer's scope has closed, so the bytes are complete.
    if (bytes)
        *bytes = out;
    StorageInfo s(2);
    BlockReaderYKC r(&out, &s);
    int tag = 0;
    QVariant back;
    if (r.readTag(tag)) {
        EXPECT_TRUE(r.readVariantDict(back));
    }
    EXPECT_FALSE(r.hasErrorMsg());
    return back;
}

// `text` is what gets stored, `type` the meta type it must come back as, and `value` the content
// expected then.
struct KindCase {
    QString text;
    int type;
    QVariant value;
};

const std::vector<KindCase>& kindCases()
{
    // Int range decides at the edge: 2147483647 comes back as an int, 2147483648 stays text and
    // does not become a double. A sign with no digits stays text too.
    static const std::vector<KindCase> cases = {
        {"12", QMetaType::Int, 12},
        {"-7", QMetaType::Int, -7},
        {"+5", QMetaType::Int, 5},
        {"007", QMetaType::Int, 7},
        {"1.50", QMetaType::Double, 1.5},
        {"1e3", QMetaType::Double, 1000.0},
        {".5", QMetaType::Double, 0.5},
        {"TRUE", QMetaType::Bool, true},
        {"False", QMetaType::Bool, false},
        {"-", QMetaType::QString, "-"},
        {"+", QMetaType::QString, "+"},
        {"99999999999999999999", QMetaType::QString, "99999999999999999999"},
        {"2147483648", QMetaType::QString, "2147483648"},
        {"2147483647", QMetaType::Int, 2147483647},
        {"abc", QMetaType::QString, "abc"},
        {"", QMetaType::QString, ""},
        {QString::fromUtf8("ünï"), QMetaType::QString, QString::fromUtf8("ünï")},
    };
    return cases;
}

TEST(VariantBinary, TextDecidesTheStoredKind)
{
    initStorage();
    for (const KindCase& c : kindCases()) {
        QVariantMap back = binaryRoundTrip(QVariantMap{{"k", c.text}}).toMap();
        ASSERT_TRUE(back.contains("k")) << c.text.toStdString();
        // The type is checked apart from the value, since a comparison of variants may convert
        // between types.
        EXPECT_EQ(back["k"].userType(), c.type) << c.text.toStdString();
        // Doubles need to agree to float precision only.
        if (c.type == QMetaType::Double)
            EXPECT_FLOAT_EQ(back["k"].toDouble(), c.value.toDouble()) << c.text.toStdString();
        else
            EXPECT_EQ(back["k"], c.value) << c.text.toStdString();
    }
}

TEST(VariantBinary, MapsListsAndKeys)
{
    initStorage();
    QVariantMap m{{"list", QVariantList{"7", "x", QVariantMap{{"in", 1}}}},
                  {"gone", QVariantMap()},
                  {"none", QVariantList()},
                  {"", 5},
                  {QString::fromUtf8("ключ"), "v"}};
    QVariantMap back = binaryRoundTrip(m).toMap();
    // Empty maps and lists leave no entry at all, while an empty key is kept with its value.
    EXPECT_FALSE(back.contains("gone"));
    EXPECT_FALSE(back.contains("none"));
    EXPECT_EQ(back.value(""), QVariant(5));
    EXPECT_EQ(back.value(QString::fromUtf8("ключ")), QVariant("v"));
    QVariantList list = back["list"].toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], QVariant(7));
    EXPECT_EQ(list[1], QVariant("x"));
    EXPECT_EQ(list[2].toMap().value("in"), QVariant(1));
    QByteArray bytes;
    binaryRoundTrip(QVariantMap(), &bytes);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(VariantBinary, FailedReadLeavesDictionariesBalanced)
{
    initStorage();
    // An outer dictionary holding a variant map whose entry lacks its key, then a value after it.
    QByteArray out;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&out, &s, nullptr);
        w.dictCreate(1);
        w.dictCreate(160);
        // This value stands where the entry's key would come first, so the inner dictionary is
        // well formed as blocks but not as a variant map.
        w.appendValueNoDefault(-1103, 4);
        w.dictClose();
        w.appendValueNoDefault(-16, 42);
        w.dictClose();
    }
    StorageInfo s(2);
    BlockReaderYKC r(&out, &s);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag) && r.dictOpen());
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, 160);
    QVariant v;
    EXPECT_FALSE(r.readVariantDict(v));
    // The failed read must have left the inner dictionary entirely: the next tag is the outer
    // one's -16, not a remainder of the map.
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, -16);
    int value = 0;
    r.readValue(value);
    EXPECT_EQ(value, 42);
    r.dictClose();
    EXPECT_FALSE(r.readTag(tag));
}

} // namespace
