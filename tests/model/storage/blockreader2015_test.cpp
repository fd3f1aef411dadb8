// The older binary layout: hand-made bytes written from its item tables.
#include "model/storage/blockreader2015.h"
#include "model/object/ovstate.h"
#include "model/storage/storageinfo.h"

#include "model/model_test_helpers.h"
#include "model/testtree.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

TEST(BlockReader2015, IntegersAndDecimals)
{
    struct {
        const char* bytes;
        int value;
    } ints[] = {{"3F", 63}, {"BF", -63}, {"80", 0}, {"41 FF", 255}, {"4F FF", 255}, {"50 34 12", 4660}, {"D0 34 12", -4660},
                {"70 78 56 34 12", 0x12345678}, {"F0 00 00 00 80", INT_MIN}, {"F0 01 00 00 80", INT_MAX}, {"", 0}, {"50 34", 0}};
    for (const auto& c : ints) {
        QByteArray b = fromHex(c.bytes);
        QDataStream s(b);
        EXPECT_EQ(BINReader_BinaryFormatVersion_2015(&s).readInt(), c.value) << c.bytes;
    }
    struct {
        const char* bytes;
        double value;
    } decs[] = {{"85", -5}, {"44 7B", 12.3}, {"47 FF", 102.3}, {"62 30 39", 123.45}, {"F3 01 E2 40", -123.456}, {"62 30", 0}};
    for (const auto& c : decs) {
        QByteArray b = fromHex(c.bytes);
        QDataStream s(b);
        EXPECT_DOUBLE_EQ(BINReader_BinaryFormatVersion_2015(&s).readDouble(), c.value) << c.bytes;
    }
}

TEST(BlockReader2015, CompoundsAndItems)
{
    // transform: -28 (0x9C) 10, -29 (0x9D) -2.5 (two-byte form, one decimal), end
    QByteArray t = fromHex("9C 0A 9D C4 19 00");
    BlockReader_BinaryFormatVersion_2015 rt(&t, nullptr);
    QTransform tr;
    rt.readTransform(tr);
    EXPECT_EQ(tr, QTransform::fromTranslate(10, -2.5));
    QByteArray empty = fromHex("00");
    BlockReader_BinaryFormatVersion_2015 re(&empty, nullptr);
    re.readTransform(tr);
    EXPECT_TRUE(tr.isIdentity());

    // pen: width (-81 = D1 41 51? no: -81 is 0xC0|0x41?) built as sign bit + one-byte form
    QByteArray p = fromHex("C0 51 03 00");
    BlockReader_BinaryFormatVersion_2015 rp(&p, nullptr);
    QPen pen(Qt::DashLine);
    pen.setCapStyle(Qt::RoundCap);
    rp.readPen(pen);
    EXPECT_EQ(pen.widthF(), 3.0);
    EXPECT_EQ(pen.style(), Qt::DashLine);
    EXPECT_EQ(pen.capStyle(), Qt::RoundCap);

    // brush: style (-9 = 89) 1, colour (-65 = C0 41) 0x12345678 as a four-byte integer
    QByteArray b = fromHex("89 01 C0 41 70 78 56 34 12 00");
    BlockReader_BinaryFormatVersion_2015 rb(&b, nullptr);
    QBrush brush;
    rb.readBrush(brush);
    EXPECT_EQ(brush.color(), QColor(0x34, 0x56, 0x78));
    EXPECT_EQ(brush.color().alpha(), 255);

    // a positive tag consumes its length; strings keep null and empty apart
    QByteArray items = fromHex("0A 05 FF FF FF FF 00 00 00 00");
    BlockReader_BinaryFormatVersion_2015 ri(&items, nullptr);
    int tag = 0, len = 0;
    EXPECT_TRUE(ri.readTag(tag, &len));
    EXPECT_EQ(tag, 10);
    EXPECT_EQ(len, 5);
    QString a, e;
    ri.readValue(a);
    ri.readValue(e);
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(e.isNull());
    EXPECT_FALSE(ri.failed());
}

TEST(BlockReader2015, ObjectRecordsThroughTheStorage)
{
    initStorage();
    // -1 id 5, an unknown tag -7 passed over, -2 type 6 (a state object), -3 its data (none), end
    QByteArray rec = fromHex("81 05 87 82 06 83 00");
    StorageInfo storage(2);
    BlockReader_BinaryFormatVersion_2015 r(&rec, &storage);
    ovObject o = r.readObject();
    ASSERT_TRUE(o.isLive());
    EXPECT_EQ(o.type(), 6);
    QByteArray bad = fromHex("82 11 00"); // type 17 is not created by number
    BlockReader_BinaryFormatVersion_2015 rb(&bad, &storage);
    EXPECT_TRUE(rb.readObject().isNull());
    // truncated: every read yields 0, so the loop ends
    QByteArray cut = fromHex("81");
    BlockReader_BinaryFormatVersion_2015 rc(&cut, &storage);
    EXPECT_TRUE(rc.readObject().isNull());
    EXPECT_TRUE(rc.failed());
}

TEST(BlockReader2015, NestedObjectsOfEveryValueKind)
{
    initStorage();
    // Record: -2 type 60, -3 data { -4 "Ab", -8 -300, -6 1.5, -7 -2, -65 0x00FF8000, -47 true,
    //   -66 pen { -81 2, -9 2 }, -68 transform { -28 7 }, an unknown -99 passed over,
    //   section 9 with a child record { -2 60, -3 { -4 "c" } } } ; end
    QByteArray bytes = fromHex(
        "82 3C 83"
        "84 00 00 00 04 00 41 00 62"
        "88 D0 2C 01"
        "86 44 0F"
        "87 82"
        "C0 41 60 00 80 FF"
        "AF 01"
        "C0 42 C0 51 02 89 02 00"
        "C0 44 9C 07 00"
        "C0 63"
        "09 00 82 3C 83 84 00 00 00 02 00 63 00 00"
        "00"
        "00");
    StorageInfo storage(2);
    BlockReader_BinaryFormatVersion_2015 r(&bytes, &storage);
    ovObject o = r.readObject();
    TreeImpl* t = tree(o);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->label, QString("Ab"));
    EXPECT_EQ(t->index, -300);
    EXPECT_EQ(t->position, QPointF(1.5, -2));
    EXPECT_EQ(t->color, QColor(0xFF, 0x80, 0x00));
    EXPECT_TRUE(t->locked);
    EXPECT_EQ(t->pen.widthF(), 2.0);
    EXPECT_EQ(t->pen.style(), Qt::DashLine);
    EXPECT_EQ(t->transform, QTransform::fromTranslate(7, 0));
    ASSERT_EQ(t->children.size(), 1);
    ASSERT_TRUE(tree(t->children[0]));
    EXPECT_EQ(tree(t->children[0])->label, QString("c"));
    EXPECT_FALSE(r.failed());
}

} // namespace
