// Stickers: changes of kind, moves, comparison, and their records in the binary, JSON and 2015
// block forms, also when carried by an element of a layer.
#include "model/block_roundtrip.h"
#include "model/shapes/shapes_helpers.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/glyph/ovsticker.h"
#include "model/storage/bin_types.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include <QDataStream>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Units per em that the sticker code sees through testUpm. A test may change it at any point;
// SetUp puts it back to 1000.
double gUpm = 1000;
double testUpm() { return gUpm; }

// Writes the object under tag 2. readBinary takes one tag off before it reads the object, so the
// two must stay in step.
QByteArray writeBinary(const ovObject& o)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    w.appendObject(2, o);
    return out;
}

// Takes the bytes by value because the reader wants a pointer it may write through. Without a
// leading tag the result is an invalid object, and reader errors fail the test but still let it go
// on, so callers check isValid themselves.
ovObject readBinary(QByteArray bytes, int type)
{
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ovObject o;
    if (r.readTag(tag))
        o = r.readObject(type);
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return o;
}

ovObject readJson(QByteArray text, int type)
{
    StorageInfo s(5);
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    const QList<ovObject> back = modeltest::readJsonArray(r, type);
    // An empty list gives a default object here instead of an out-of-range access, and the
    // caller's isValid check reports it.
    return back.value(0);
}

// The text sticker most tests start from. Its two arrows have keys with a gap between them,
// inserted in descending order, and use negative and fractional coordinates. The first point of an
// arrow is its end, so arrow 5 ends at (10,20).
ovSticker textSticker()
{
    ovSticker s(QStringLiteral("Check the **joint**"));
    s.setTextRect(QRectF(100, 100, 200, 50));
    QMap<int, ovInfoArrow> arrows;
    arrows.insert(5, {QPointF(10, 20), QPointF(30, 40), QPointF(50, 60)});
    arrows.insert(0, {QPointF(-1, 0), QPointF(0, 0), QPointF(0.5, 0.25)});
    s.setArrows(arrows);
    return s;
}

class Stickers : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        gUpm = 1000;
        StickerImpl::setUnitsPerEmSource(&testUpm);
    }
    // The source is a static setting that outlives the fixture, so it is cleared for tests that
    // run later in the same process.
    void TearDown() override { StickerImpl::setUnitsPerEmSource(nullptr); }
};

TEST_F(Stickers, ChangingTheKind)
{
    // One change of kind: make builds the sticker, kind is the one to change to, and rect and
    // points are what must be there afterwards.
    struct Case {
        const char* name;
        std::function<ovSticker()> make;
        int kind;
        double upm;
        QRectF rect;
        QVector<QPointF> points;
    };
    const auto circle = [] { return ovSticker(StickerCircle, {QPointF(0, 0), QPointF(50, 0)}); };
    // A circle without a text box gets one of 280 by 48 at 1000 units, centred on (0,0); at 2048
    // units both sides grow by 2.048, which makes the width 573.44. The other way round, the text
    // box (100,100,200,50) gives a circle its centre (200,125) and its bottom right corner
    // (300,150) as points.
    const Case cases[] = {
        {"circle to text, 1000 units", circle, StickerText, 1000, QRectF(-140, -24, 280, 48),
         {QPointF(0, 0), QPointF(50, 0)}},
        {"circle to text, 2048 units", circle, StickerText, 2048,
         QRectF(-140 * 2.048, -24 * 2.048, 280 * 2.048, 48 * 2.048), {QPointF(0, 0), QPointF(50, 0)}},
        {"a text box of its own is kept",
         [] {
             ovSticker s(StickerCircle, {QPointF(0, 0), QPointF(50, 0)});
             s.setTextRect(QRectF(10, 10, 200, 40));
             return s;
         },
         StickerText, 1000, QRectF(10, 10, 200, 40), {QPointF(0, 0), QPointF(50, 0)}},
        {"text to circle", textSticker, StickerCircle, 1000, QRectF(100, 100, 200, 50),
         {QPointF(200, 125), QPointF(300, 150)}},
        {"circle to square keeps the points", circle, StickerSquare, 1000, QRectF(0, 0, 0, 0),
         {QPointF(0, 0), QPointF(50, 0)}},
        {"the same kind changes nothing", circle, StickerCircle, 1000, QRectF(0, 0, 0, 0),
         {QPointF(0, 0), QPointF(50, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the sticker is made and changed, because the size of a new text box depends
        // on it.
        gUpm = c.upm;
        const ovSticker s = c.make();
        const QString text = s.text();
        s.setKind(c.kind);
        EXPECT_EQ(s.kind(), c.kind);
        // The scaled sizes are products with 2.048, which has no exact binary form, so the box is
        // compared with a tolerance.
        EXPECT_NEAR(s.textRect().x(), c.rect.x(), 1e-9);
        EXPECT_NEAR(s.textRect().y(), c.rect.y(), 1e-9);
        EXPECT_NEAR(s.textRect().width(), c.rect.width(), 1e-9);
        EXPECT_NEAR(s.textRect().height(), c.rect.height(), 1e-9);
        EXPECT_EQ(s.points(), c.points);
        EXPECT_EQ(s.text(), text);
    }
}

TEST_F(Stickers, MovingLeavesTheArrowsPointingWhereTheyDid)
{
    const ovSticker s = textSticker();
    const QMap<int, ovInfoArrow> arrows = s.arrows();
    // The box goes from (100,100) to (105,97), while the arrows keep their coordinates.
    s.move(QPointF(5, -3));
    EXPECT_EQ(s.textRect(), QRectF(105, 97, 200, 50));
    EXPECT_EQ(s.boundingBox(), s.textRect());
    EXPECT_EQ(s.arrows(), arrows);

    const ovSticker line(StickerLine, {QPointF(0, 0), QPointF(120, 0)});
    line.move(QPointF(1, 2));
    EXPECT_EQ(line.points(), (QVector<QPointF>{QPointF(1, 2), QPointF(121, 2)}));

    // Unlike move, transform takes the arrows along. It works on the box already moved, so
    // (105,97) becomes (210,194), and the end of arrow 5 goes from (10,20) to (20,40).
    s.transform(QTransform::fromScale(2, 2));
    EXPECT_EQ(s.textRect(), QRectF(210, 194, 400, 100));
    EXPECT_EQ(s.arrows().value(5).end, QPointF(20, 40));
}

TEST_F(Stickers, Comparison)
{
    struct Case {
        const char* name;
        std::function<void(const ovSticker&)> edit;
        bool equal;
    };
    // compare looks past the kind and past differences as small as 1e-11, but notices a change in
    // text, points, arrow values or arrow keys. The key row puts the same arrow under 6 instead of
    // 5, so the key alone makes the difference.
    const Case cases[] = {
        {"a copy", [](const ovSticker&) {}, true},
        {"another kind only", [](const ovSticker& s) { s.d()->kind = StickerStar; }, true},
        {"a rounding-level difference", [](const ovSticker& s) { s.setTextRect(QRectF(100 + 1e-11, 100, 200, 50)); },
         true},
        {"another text", [](const ovSticker& s) { s.setText("other"); }, false},
        {"another arrow key",
         [](const ovSticker& s) {
             QMap<int, ovInfoArrow> a = s.arrows();
             a.insert(6, a.take(5));
             s.setArrows(a);
         },
         false},
        {"an arrow moved",
         [](const ovSticker& s) {
             QMap<int, ovInfoArrow> a = s.arrows();
             a[5].bcp2 = QPointF(50, 61);
             s.setArrows(a);
         },
         false},
        {"one more point", [](const ovSticker& s) { s.setPoints({QPointF(1, 1)}); }, false},
    };
    const ovSticker base = textSticker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit goes to a clone, so base stays as it was for the next row.
        const ovSticker other(base.d()->clone());
        c.edit(other);
        EXPECT_EQ(base.compare(other), c.equal);
    }
    EXPECT_FALSE(base.compare(ovSticker()));
    EXPECT_FALSE(ovSticker(base.d()->clone()).shape().isValid()) << "a clone is not carried by an element";
}

TEST_F(Stickers, EveryKindRoundTripsThroughBothBlockForms)
{
    std::vector<ovSticker> stickers;
    ovSticker full = textSticker();
    QMap<int, ovInfoArrow> eight;
    // Keys 0 to 7 with different values in each arrow, so a mixed-up key or point shows. Key 3,
    // for example, holds (3,-3), (30,5) and (0,1.5).
    for (int k = 0; k < 8; ++k)
        eight.insert(k, {QPointF(k, -k), QPointF(k * 10, 5), QPointF(0, k * 0.5)});
    full.setArrows(eight);
    stickers.push_back(full);
    stickers.push_back(ovSticker(QString()));
    // Runs through the drawn kinds by number, so it relies on the constants from StickerArrow to
    // StickerStar following one another.
    for (int k = StickerArrow; k <= StickerStar; ++k)
        stickers.push_back(ovSticker(k, {QPointF(0, 0), QPointF(120, 0)}));
    // A drawn sticker with no points at all must survive as well.
    stickers.push_back(ovSticker(StickerLine, {}));
    for (const ovSticker& s : stickers) {
        SCOPED_TRACE(ovSticker::kindName(s.kind()).toStdString());
        const QByteArray bytes = writeBinary(s);
        const ovSticker bin(readBinary(bytes, 49));
        ASSERT_TRUE(bin.isValid());
        // A drawn sticker stores no text box: the reader's own one stays, so only a text sticker
        // compares equal as a whole.
        auto same = [&s](const ovSticker& back) {
            // The kind needs a check of its own, because compare does not tell two kinds apart.
            EXPECT_EQ(back.kind(), s.kind());
            EXPECT_EQ(back.points(), s.points());
            if (s.kind() == StickerText) {
                EXPECT_TRUE(back.compare(s));
            }
        };
        same(bin);
        // Writing the sticker again must give the same bytes. For drawn kinds this covers stored
        // values that the comparison above leaves out.
        EXPECT_EQ(writeBinary(bin).toHex().toStdString(), bytes.toHex().toStdString());

        const QByteArray text = modeltest::writeJsonArray({s}, 2);
        QJsonParseError err;
        // Qt's own parser has to accept the text too, so a slip shared by the JSON writer and
        // reader cannot pass unseen.
        QJsonDocument::fromJson(text, &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << text.toStdString();
        const ovSticker js(readJson(text, 49));
        ASSERT_TRUE(js.isValid()) << text.toStdString();
        same(js);
        EXPECT_EQ(modeltest::writeJsonArray({js}, 2).toStdString(), text.toStdString());
    }
}

TEST_F(Stickers, ReadingRules)
{
    // A block without "appearance" is an arrow; a repeated arrow key keeps the later arrow.
    // Written by a stand-in of type 49, so the framing is the writer's own.
    struct Handmade : ObjectImpl {
        // The same number is passed to readBinary below, which therefore reads this block back as
        // a sticker.
        int type() const override { return 49; }
        void writeDataBlock(BlockWriter& w) override
        {
            w.appendValueNoDefault(-21, QStringLiteral("t"));
            // Both entries have key 3, with ends (0,1) and (0,2). One arrow ending at (0,2) must
            // be left after reading.
            for (int y : {1, 2}) {
                w.dictCreate(132);
                w.appendValueNoDefault(-207, 3);
                w.appendValueNoDefault(-208, QPointF(0, y));
                w.dictClose();
            }
            w.appendValueNoDefault(-20, QStringLiteral("an entry the sticker does not know"));
            w.appendValueNoDefault(-326, 4); // read as far as the unknown entry only
        }
    };
    const QByteArray bytes = writeBinary(ovObject(new Handmade));
    const ovSticker s(readBinary(bytes, 49));
    ASSERT_TRUE(s.isValid());
    // Binary values carry no type, so reading stops at the unknown entry: the "appearance" after
    // it is not reached and the kind stays the arrow a block without one means.
    EXPECT_EQ(s.kind(), StickerArrow);
    EXPECT_EQ(s.text(), "t");
    EXPECT_TRUE(s.points().isEmpty());
    ASSERT_EQ(s.arrows().size(), 1);
    EXPECT_EQ(s.arrows().value(3).end, QPointF(0, 2));
    EXPECT_EQ(s.textRect(), QRectF(180, 180, 100, 100)) << "the factory's text box stays";
}

TEST_F(Stickers, TheOlderFormReadsTextBoxAndArrows)
{
    // Small whole numbers take one byte in that format: the sign in bit 7, the value below 64.
    auto make = [](bool badArrowTag) {
        // put covers whole numbers from -63 to 63: 30 becomes the byte 0x1E and -10 becomes 0x8A.
        QByteArray bytes;
        auto put = [&](int v) { bytes.append(char((v < 0 ? 0x80 : 0) | (v < 0 ? -v : v))); };
        // The text box follows -4 as x, y, width and height. The arrow comes after -10, with its
        // key 4 after -6 and its end (5,6) after -7.
        for (int v : {-4, 1, 2, 30, 40, -10, -6, 4, -7, 5, 6})
            put(v);
        // The unknown tag goes in before the closing zeros, so the reader meets it while it is
        // still inside the arrow, and the whole read must then report failure.
        if (badArrowTag) {
            put(-50);
            put(0);
        }
        put(0);
        put(0);
        return bytes;
    };
    for (bool bad : {false, true}) {
        SCOPED_TRACE(bad ? "unknown tag in an arrow" : "plain");
        QByteArray bytes = make(bad);
        StorageInfo st(2);
        BlockReader_BinaryFormatVersion_2015 r(&bytes, &st);
        // Starts with a text, so the check below shows that a block without one leaves the text
        // empty instead of keeping the old one.
        ovSticker s(QStringLiteral("old"));
        const bool ok = s.d()->readDataBlock_BinaryFormatVersion_2015(r);
        EXPECT_EQ(ok, !bad);
        // After a failed read nothing is expected of the sticker's contents.
        if (!bad) {
            EXPECT_EQ(s.textRect(), QRectF(1, 2, 30, 40));
            EXPECT_EQ(s.arrows().value(4).end, QPointF(5, 6));
            EXPECT_TRUE(s.text().isEmpty());
        }
    }
}

TEST_F(Stickers, AnElementCarriesItsStickerThroughTheLayerBlock)
{
    ovShapeData data{ovObject(new ShapeDataImpl)};
    // The shape is marked as a sticker and given the sticker object before the element is built
    // from this data.
    data.shapeData()->shapeType = ShapeSticker;
    const ovSticker sticker = textSticker();
    data.shapeData()->sticker = sticker;
    ovShape element(data, false);
    ovLayer layer = ovLayer::createInstance();
    layer.addShape(element);

    QByteArray bytes;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&bytes, &s, nullptr);
        // 12 is the tag the layer is written under, while the 61 passed to readBinary is the type
        // to read. readBinary accepts whichever tag comes first.
        w.appendObject(12, layer);
    }
    const ovLayer back(readBinary(bytes, 61));
    // Stops the test when the element was lost, since front() on an empty list is undefined.
    ASSERT_EQ(back.shapes().size(), 1);
    const ovSticker read(back.shapes().front().shapeData().shapeData()->sticker);
    ASSERT_TRUE(read.isValid());
    EXPECT_TRUE(read.compare(sticker));
}

} // namespace
