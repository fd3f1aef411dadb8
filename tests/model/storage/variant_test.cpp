// Variant values in the binary block form: the kind a value comes back as, maps and lists, and
// a failed read inside a dictionary.
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Writes v under tag 160 and reads it back through a second StorageInfo, so the reader can lean on
// nothing the writer collected. The raw bytes go to the caller when bytes is given.
QVariant binaryRoundTrip(const QVariant& v, QByteArray* bytes = nullptr)
{
    QByteArray out;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&out, &s, nullptr);
        w.writeVariantDict(160, v);
    }
    if (bytes)
        *bytes = out;
    StorageInfo s(2);
    BlockReaderYKC r(&out, &s);
    int tag = 0;
    QVariant back;
    // An empty map writes no bytes, so there is no tag to read here. back then stays an invalid
    // QVariant, which toMap() turns into an empty map, and that must not count as a read error.
    if (r.readTag(tag)) {
        EXPECT_TRUE(r.readVariantDict(back));
    }
    EXPECT_FALSE(r.hasErrorMsg());
    return back;
}

// Text held as a string comes back as that string, whatever it looks like; numbers and truth
// values come back by their text as integers, reals and truth values.
TEST(VariantBinary, VariantsComeBackOfTheirKind)
{
    initStorage();
    // type is the kind expected after reading, which need not be the kind written. The double 1e3
    // has the text 1000, with no fraction, and so returns as an Int, while a QByteArray or QChar
    // returns as a QString.
    struct {
        QVariant written;
        int type;
        QVariant value;
    } cases[] = {
        {QStringLiteral("12"), QMetaType::QString, QStringLiteral("12")},
        {QStringLiteral("-7"), QMetaType::QString, QStringLiteral("-7")},
        {QStringLiteral("+5"), QMetaType::QString, QStringLiteral("+5")},
        {QStringLiteral("007"), QMetaType::QString, QStringLiteral("007")},
        {QStringLiteral("1.50"), QMetaType::QString, QStringLiteral("1.50")},
        {QStringLiteral("1e3"), QMetaType::QString, QStringLiteral("1e3")},
        {QStringLiteral("TRUE"), QMetaType::QString, QStringLiteral("TRUE")},
        {QStringLiteral("False"), QMetaType::QString, QStringLiteral("False")},
        {QStringLiteral("99999999999999999999"), QMetaType::QString, QStringLiteral("99999999999999999999")},
        {QStringLiteral("-"), QMetaType::QString, QStringLiteral("-")},
        {QStringLiteral(""), QMetaType::QString, QStringLiteral("")},
        {QString::fromUtf8("ünï"), QMetaType::QString, QString::fromUtf8("ünï")},
        {QByteArray("42"), QMetaType::QString, QStringLiteral("42")},
        {QVariant(QChar('7')), QMetaType::QString, QStringLiteral("7")},
        {12, QMetaType::Int, 12},
        {-7LL, QMetaType::Int, -7},
        {2147483647u, QMetaType::Int, 2147483647},
        {1.5, QMetaType::Double, 1.5},
        {1e3, QMetaType::Int, 1000},
        {true, QMetaType::Bool, true},
        {false, QMetaType::Bool, false},
    };
    for (const auto& c : cases) {
        const std::string name = c.written.toString().toStdString() + " of kind " + c.written.typeName();
        // The value travels as the only entry of a map, because the round trip is made for
        // dictionaries.
        QVariantMap back = binaryRoundTrip(QVariantMap{{"k", c.written}}).toMap();
        // This has to be an assertion: operator[] on a missing key would insert an invalid value,
        // and the checks below would then report a wrong kind instead of a lost entry.
        ASSERT_TRUE(back.contains("k")) << name;
        EXPECT_EQ(back["k"].userType(), c.type) << name;
        if (c.type == QMetaType::Double)
            EXPECT_FLOAT_EQ(back["k"].toDouble(), c.value.toDouble()) << name;
        else
            EXPECT_EQ(back["k"], c.value) << name;
    }
}

// Empty containers vanish together with their keys, while an empty key and a key outside Latin
// script are kept.
TEST(VariantBinary, MapsListsAndKeys)
{
    initStorage();
    QVariantMap m{{"list", QVariantList{"7", "x", QVariantMap{{"in", 1}}}},
                  {"gone", QVariantMap()},
                  {"none", QVariantList()},
                  {"", 5},
                  {QString::fromUtf8("ключ"), "v"}};
    QVariantMap back = binaryRoundTrip(m).toMap();
    // After a round trip an empty map or list looks the same as an entry that was never there.
    EXPECT_FALSE(back.contains("gone"));
    EXPECT_FALSE(back.contains("none"));
    EXPECT_EQ(back.value(""), QVariant(5));
    EXPECT_EQ(back.value(QString::fromUtf8("ключ")), QVariant("v"));
    QVariantList list = back["list"].toList();
    // Asserted so that the indexing below stays inside the list.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], QVariant("7"));
    EXPECT_EQ(list[1], QVariant("x"));
    EXPECT_EQ(list[2].toMap().value("in"), QVariant(1));
    // The same rule at the top level: with nothing to store, not even the enclosing dictionary is
    // written.
    QByteArray bytes;
    binaryRoundTrip(QVariantMap(), &bytes);
    EXPECT_TRUE(bytes.isEmpty());
}

// A list gives the elements it holds whatever count it was written with: fewer, far more than
// the bytes could hold, or a negative one.
TEST(VariantBinary, ListsGiveTheirElementsWhateverCountTheySay)
{
    initStorage();
    const QVariantList elements{QStringLiteral("hani"), 3, 2.5, true, QStringLiteral(""), QVariantMap{{"in", 1}},
                                QVariantList{QStringLiteral("ALL")}};
    // The list has seven elements, so the claimed counts are the right one, one too small,
    // 1073741824 and a negative one.
    for (const int claimed : {int(elements.size()), 1, 1 << 30, -5}) {
        SCOPED_TRACE(claimed);
        QByteArray out;
        {
            StorageInfo s(2);
            BlockWriterYKC w(&out, &s, nullptr);
            // The block is put together by hand so that arrayCreate can be given a wrong count.
            // Each entry is a key under -1101 followed by its value: 1101 opens a list and -1103
            // holds a whole number.
            w.dictCreate(160);
            w.appendValueNoDefault(-1101, QStringLiteral("list"));
            ASSERT_TRUE(w.arrayCreate(1101, claimed));
            // List elements have no key of their own, hence the empty name.
            for (const QVariant& e : elements)
                w.writeVariant(QString(), e);
            w.arrayClose();
            // An entry behind the list shows where the reader stopped. Had it trusted a count of
            // 1, the remaining six elements would stand where this key is expected.
            w.appendValueNoDefault(-1101, QStringLiteral("after"));
            w.appendValueNoDefault(-1103, 9);
            w.dictClose();
        }
        StorageInfo s(2);
        BlockReaderYKC r(&out, &s);
        int tag = 0;
        QVariant back;
        ASSERT_TRUE(r.readTag(tag));
        ASSERT_TRUE(r.readVariantDict(back));
        EXPECT_FALSE(r.hasErrorMsg());
        const QVariantMap map = back.toMap();
        EXPECT_EQ(map.value("list").toList(), elements);
        EXPECT_EQ(map.value("after"), QVariant(9));
    }
}

// A failed variant read must still leave the reader just behind the inner dictionary, so that the
// outer one can be read on.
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
        // The value comes with no -1101 key before it, and that is what makes the read fail.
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
    // The failure is reported by the return value, and the next readTag has to give the outer
    // dictionary's -16, not anything from the inner one.
    EXPECT_FALSE(r.readVariantDict(v));
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, -16);
    // Starts at 0 so that 42 can only have come from the block.
    int value = 0;
    r.readValue(value);
    EXPECT_EQ(value, 42);
    r.dictClose();
    // Nothing is left after the outer dictionary closes, so opens and closes were matched in spite
    // of the failure.
    EXPECT_FALSE(r.readTag(tag));
}

} // namespace
