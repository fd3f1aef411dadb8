// A curve segment written as tagged values and read back, in the binary and the JSON form.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include <QDataStream>

#include <gtest/gtest.h>

namespace {

// Sends sample segments through ovContour::writeCurveEx and back through readCurveEx, with one
// pair of helpers for each form. A helper pair has to agree on the nesting and on the StorageInfo
// number, because the segment's values sit inside a dictionary with tag 1 that the helpers open
// and close themselves. The second test uses the same helpers on cut and altered input, where the
// point count must stay within 0 to 4.
class CurveStore : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

CurveEx sample(int count)
{
    const QPointF p[4] = {QPointF(1.5, -2), QPointF(30, 40.25), QPointF(70, 40), QPointF(100, 0)};
    CurveEx c = count == 2 ? CurveEx(p[0], p[3]) : count == 3 ? CurveEx(p[0], p[1], p[3]) : CurveEx(p[0], p[1], p[2], p[3]);
    // The four numbers all differ, so two fields swapped on the way would show up in the
    // comparison.
    c.contourIx = 3;
    c.leftIdx = 7;
    c.rightIdx = 10;
    c.paramT = 4;
    // The box of all four points: x from 1.5 to 100, y from -2 to 40.25. With two points it is
    // larger than their own box, so a reader that recomputed it would fail the test.
    c.brect = QRectF(1.5, -2, 98.5, 42.25);
    c.rangeStart = 0.25;
    c.rangeEnd = 0.75;
    return c;
}

QByteArray writeBinary(const CurveEx& c)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    w.dictCreate(1);
    ovContour::writeCurveEx(c, w);
    w.dictClose();
    return out;
}

// The bytes come by value because the reader works through a pointer to them; the copy lives as
// long as the reader.
bool readBinary(QByteArray bytes, CurveEx& c)
{
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    if (!r.readTag(tag) || !r.dictOpen())
        return false;
    const bool ok = ovContour::readCurveEx(c, r);
    r.dictClose();
    // The error is asked for after dictClose, so a failure while closing counts too.
    return ok && !r.hasErrorMsg();
}

QByteArray writeJson(const CurveEx& c)
{
    QByteArray out;
    StorageInfo s(5);
    BlockWriterJSON w(&out, {}, &s, nullptr, false);
    w.dictCreate(0);
    w.dictCreate(1);
    ovContour::writeCurveEx(c, w);
    w.dictClose();
    w.dictClose();
    w.flush();
    return out;
}

bool readJson(QByteArray text, CurveEx& c)
{
    StorageInfo s(5);
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    int tag = 0;
    // The JSON text has an outer dictionary without a tag to read, so it is opened before the tag;
    // the binary form starts with the tag.
    if (!r.dictOpen() || !r.readTag(tag) || !r.dictOpen())
        return false;
    const bool ok = ovContour::readCurveEx(c, r);
    r.dictClose();
    r.dictClose();
    return ok && !r.hasErrorMsg();
}

void expectSame(const CurveEx& a, const CurveEx& b, const char* form)
{
    // Fatal, so the loop does not run on differing counts; it leaves this helper only, and the
    // calling test goes on.
    ASSERT_EQ(a.countPoints, b.countPoints) << form;
    for (int i = 0; i < a.countPoints; ++i)
        EXPECT_EQ(a.points[i], b.points[i]) << form << " " << i;
    EXPECT_EQ(a.contourIx, b.contourIx) << form;
    EXPECT_EQ(a.leftIdx, b.leftIdx) << form;
    EXPECT_EQ(a.rightIdx, b.rightIdx) << form;
    EXPECT_EQ(a.paramT, b.paramT) << form;
    EXPECT_EQ(a.brect, b.brect) << form;
}

TEST_F(CurveStore, SegmentsOfEveryKindRoundTrip)
{
    for (int count : {2, 3, 4}) {
        const CurveEx c = sample(count);
        CurveEx bin, json;
        // The parameter range is not stored: it stays as the segment read into had it.
        bin.rangeStart = json.rangeStart = 0.5;
        ASSERT_TRUE(readBinary(writeBinary(c), bin)) << count;
        expectSame(c, bin, "binary");
        EXPECT_EQ(bin.rangeStart, 0.5);
        // The sample was written with 0.75, so the untouched 1 shows that the end of the range is
        // not stored either.
        EXPECT_EQ(bin.rangeEnd, 1);
        const QByteArray text = writeJson(c);
        ASSERT_TRUE(readJson(text, json)) << count << " " << text.constData();
        expectSame(c, json, "json");
        // Written again, the same bytes.
        EXPECT_EQ(writeBinary(bin), writeBinary(c));
    }
}

TEST_F(CurveStore, DamagedInputNeverOverrunsTheSegment)
{
    const QByteArray good = writeBinary(sample(4));
    // Every cut of the bytes: the reader stops; the segment never claims more than four points.
    for (int n = 0; n < good.size(); ++n) {
        CurveEx c;
        // The result is ignored on purpose: what matters is the state a stopped read leaves
        // behind, from empty input to one byte short.
        readBinary(good.left(n), c);
        EXPECT_GE(c.countPoints, 0) << n;
        EXPECT_LE(c.countPoints, 4) << n;
    }
    // Found by fuzzing: a huge count followed by a tag the reader does not know.
    const QByteArray hostile = QByteArray::fromBase64("//////9q////AAAAAAAAAAAAAAAAAAAA//9T").mid(1);
    {
        StorageInfo s(2);
        QByteArray bytes = hostile;
        BlockReaderYKC r(&bytes, &s);
        CurveEx c;
        // Called without readTag and dictOpen, so the bytes reach the segment reader directly.
        ovContour::readCurveEx(c, r);
        EXPECT_GE(c.countPoints, 0);
        EXPECT_LE(c.countPoints, 4);
    }
    // An unknown tag fails the read.
    QByteArray text = writeJson(sample(2));
    text.replace("\"contourIx\"", "\"closed\"");
    CurveEx c;
    EXPECT_FALSE(readJson(text, c));
}

} // namespace
