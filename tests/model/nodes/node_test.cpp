// The node object: flag word, positions and rounding, neighbours through the contour, lines and
// angles, equality and its own block form.
#include "model/block_roundtrip.h"
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/shapes/ovnode.h"
#include "model/preferences/ovrestoreround.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/storageinfo.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cmath>

namespace {

using nodestest::contourOf;

// Checks the node handle by building nodes directly or from contour text and comparing flags,
// coordinates, neighbours and angles with exact expectations. The fixture registers storage types
// before each test, because reading a node back needs its factory. Handles are declared const yet
// still mutate, since the state belongs to the shared implementation behind them. Rounding is a
// global preference, so the tests that depend on it hold an ovRestoreRound guard. The block tests
// send nodes through writeNode and readNode, which work on byte arrays in memory.
class Node : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(Node, TypeNamesAreExactAndUnknownTextsMeanOnCurve)
{
    // Matching is case-sensitive, so "ON" and "Off" fall back to 1 just like the empty text.
    struct Case {
        const char* text;
        int type;
    } cases[] = {{"on", 1}, {"off", 2}, {"curve", 4}, {"", 1}, {"ON", 1}, {"Off", 1}, {"xyz", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ovNode::strToType(QString::fromLatin1(c.text)), c.type) << c.text;
    EXPECT_EQ(ovNode::typeToStr(1), "on");
    EXPECT_EQ(ovNode::typeToStr(2), "off");
    EXPECT_EQ(ovNode::typeToStr(4), "curve");
    // The two conversions are not inverses outside the three known types: 3 becomes an empty text,
    // which strToType would turn into 1.
    EXPECT_EQ(ovNode::typeToStr(3), "");
    EXPECT_EQ(ovNode::typeToStr(0), "");
}

TEST_F(Node, SettingTheTypeClearsTheLowKindsAndKeepsTheHighOnes)
{
    const ovNode n(0, 0, ovNode::On, ovNode::Smooth | ovNode::Selected | ovNode::First | ovNode::Preview |
                                         ovNode::InterpolatedX | ovNode::G2 | ovNode::SCV | 0x0400);
    n.setNodeType(ovNode::Off);
    EXPECT_EQ(n.nodeType(), ovNode::Off);
    EXPECT_FALSE(n.isSelected());
    EXPECT_FALSE(n.hasKind(ovNode::Smooth));
    // Smooth, Selected, First and Preview are gone together with the old On bit. The
    // interpolation, G2 and SCV flags survive, and so does the unnamed bit 0x0400, so bits without
    // a name must be carried through.
    EXPECT_EQ(n.nodeState(), ovNode::Off | ovNode::InterpolatedX | ovNode::G2 | ovNode::SCV | 0x0400);
}

TEST_F(Node, DerivedTestsNeedAnOnCurveNode)
{
    // The flags are stored on the off-curve node, but the smooth and interpolated tests also look
    // at the type and answer false. isG2 reads its flag alone, so it still answers true here.
    const ovNode off(0, 0, ovNode::Off, ovNode::Smooth | ovNode::InterpolatedX | ovNode::InterpolatedY | ovNode::G2);
    EXPECT_FALSE(off.isSmooth());
    EXPECT_FALSE(off.isInterpolatedX());
    EXPECT_FALSE(off.isInterpolatedY());
    EXPECT_TRUE(off.isG2());
    const ovNode on(0, 0, ovNode::On, ovNode::Smooth | ovNode::InterpolatedY);
    EXPECT_TRUE(on.isSmooth());
    EXPECT_TRUE(on.isInterpolatedY());
    EXPECT_FALSE(on.isInterpolatedX());
}

TEST_F(Node, NullNodesAnswerNeutrally)
{
    const ovNode n;
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(n.nodeType(), 0);
    EXPECT_EQ(n.index(), 0);
    // A setter on a null node reports that nothing changed instead of failing.
    EXPECT_FALSE(n.setSelected(true));
    EXPECT_EQ(n.point(), QPointF());
    ovNode out;
    EXPECT_FALSE(n.getNext(out, ovNode::AnyNodeMask));
    EXPECT_TRUE(n.contour().isNull());
    const ovNode released(1, 2, ovNode::On);
    // Releasing empties this very handle, so it then answers like a default-constructed one.
    released.release();
    EXPECT_TRUE(released.isNull());
    EXPECT_EQ(released.nodeType(), 0);
}

TEST_F(Node, SelectionReportsOnlyChangesAndDropsTheSmartMark)
{
    const ovNode n(0, 0, ovNode::On);
    EXPECT_TRUE(n.setSelected(true));
    EXPECT_FALSE(n.setSelected(true));
    n.setProperty("__smart_selected", true);
    EXPECT_TRUE(n.setSelected(false));
    EXPECT_FALSE(n.hasProperty("__smart_selected"));
    // The mark is put back on a node that is already unselected. The next call returns false
    // because the selection does not change, yet it must still remove the mark.
    n.setProperty("__smart_selected", true);
    EXPECT_FALSE(n.setSelected(false));
    EXPECT_FALSE(n.hasProperty("__smart_selected"));
    // The first argument sets the X flag, which is why setting X again just below reports no
    // change.
    EXPECT_TRUE(n.setInterpolated(true, false));
    EXPECT_FALSE(n.setInterpolatedX(true));
    EXPECT_TRUE(n.setSCV(true));
    EXPECT_FALSE(n.setSCV(true));
}

// The value is read according to op: a full position for setXY, one coordinate for setX and setY,
// an offset for move. Rounding to whole numbers needs both switches: (10.4, -2.5) becomes (10, -3)
// with round and strong set, but stays as it is when strong is off.
struct PositionCase {
    const char* what;
    QPointF start;
    int op; // 0 setXY, 1 setX, 2 setY, 3 move
    QPointF value;
    bool round;
    bool strong;
    QPointF expected;
};

TEST_F(Node, PositionsRoundWhenAskedAndSnapExceptOnMoves)
{
    // Snapping is separate from rounding: 10.000004 is close enough to 10 to become 10 with round
    // off, while 3.4 stays. A move adds first and rounds the sum, so 10 + 0.6 gives 11 and 0 - 0.5
    // gives -1.
    const PositionCase cases[] = {
        {"setXY snaps near-whole values", {0, 0}, 0, {10.000004, 3.4}, false, true, {10, 3.4}},
        {"setXY rounds half away from zero", {0, 0}, 0, {10.4, -2.5}, true, true, {10, -3}},
        {"setXY keeps fractions without strong rounding", {0, 0}, 0, {10.4, -2.5}, true, false, {10.4, -2.5}},
        {"setXY rounds 2.5 up", {0, 0}, 0, {2.5, 0.5}, true, true, {3, 1}},
        {"move does not snap", {10, 0}, 3, {0.000004, 0}, false, true, {10.000004, 0}},
        {"move rounds when asked", {10, 0}, 3, {0.6, -0.5}, true, true, {11, -1}},
        {"setX of a fuzzy-equal value changes nothing", {10.000004, 1}, 1, {10.000004 + 1e-12, 0}, true, true,
         {10.000004, 1}},
        {"setX of a new value snaps", {3, 1}, 1, {7.000003, 0}, false, true, {7, 1}},
        {"setY rounds", {3, 1}, 2, {0, -7.5}, true, true, {3, -8}},
    };
    for (const PositionCase& c : cases) {
        // The guard must exist before the node and last until its setter has run. Construction
        // itself does not round: the fuzzy-equal case starts at 10.000004 under strong rounding
        // and must still hold that value at the end.
        ovRestoreRound guard(c.strong);
        const ovNode n(c.start, ovNode::On);
        switch (c.op) {
        case 0: n.setXY(c.value, c.round); break;
        case 1: n.setX(c.value.x(), c.round); break;
        case 2: n.setY(c.value.y(), c.round); break;
        default: n.move(c.value, c.round); break;
        }
        EXPECT_DOUBLE_EQ(n.x(), c.expected.x()) << c.what;
        EXPECT_DOUBLE_EQ(n.y(), c.expected.y()) << c.what;
    }
}

TEST_F(Node, TheRoundingGuardRestoresAndStaysOffWorkerThreads)
{
    // Everything below is stated relative to the current value, so the test holds whichever way
    // the preference is set.
    const bool before = ovPreferences::editorStrongRound();
    {
        ovRestoreRound guard(!before);
        EXPECT_TRUE(guard.active());
        EXPECT_EQ(ovPreferences::editorStrongRound(), !before);
        {
            ovRestoreRound inner(before);
            EXPECT_EQ(ovPreferences::editorStrongRound(), before);
        }
        // The inner guard puts back what it found, which is the outer guard's value and not the
        // original one.
        EXPECT_EQ(ovPreferences::editorStrongRound(), !before);
    }
    EXPECT_EQ(ovPreferences::editorStrongRound(), before);
    // Stack unwinding destroys the guard, so the preference comes back even when the scope is left
    // by an exception.
    try {
        ovRestoreRound guard(!before);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(ovPreferences::editorStrongRound(), before);

    // Both start with the opposite of what is expected, so a thread body that never ran would fail
    // the checks.
    bool workerActive = true;
    bool seen = !before;
    QThread* t = QThread::create([&] {
        ovRestoreRound guard(!before);
        workerActive = guard.active();
        seen = ovPreferences::editorStrongRound();
    });
    t->start();
    // The lambda writes to locals of this function, so they may be read only after the thread has
    // ended. The thread object must also have finished before it is deleted.
    t->wait();
    delete t;
    EXPECT_FALSE(workerActive);
    EXPECT_EQ(seen, before);
}

TEST_F(Node, NeighboursFollowTheContourRules)
{
    // closed: on0, c1, c2, on3, off4
    const ovContour closed = contourOf("on 0 0, curve 10 0, curve 20 10, on 20 20, off 10 30", true);
    const QVector<ovNode>& n = closed.nodes();
    ovNode out;
    // The return value tells whether the neighbour has the wanted type; out is filled in either
    // case, so callers must not take a changed out for a match.
    EXPECT_FALSE(n[0].getNext(out, ovNode::On));
    EXPECT_EQ(out, n[1]) << "the neighbour is written even when its type does not match";
    // Node 4 is the last one and the contour is closed, so its next node is node 0.
    EXPECT_TRUE(n[4].getNext(out, ovNode::On));
    EXPECT_EQ(out, n[0]);
    EXPECT_TRUE(n[0].getPrev(out, ovNode::Off));
    EXPECT_EQ(out, n[4]);
    // Going forward each node uses up one step: curve 1, curve 2, then on-curve 3 at depth 3.
    // Depth 2 stops at the second curve point, and depth 0 looks at nothing.
    EXPECT_TRUE(n[0].findNext(out, ovNode::On, 3));
    EXPECT_EQ(out, n[3]);
    EXPECT_FALSE(n[0].findNext(out, ovNode::On, 2));
    EXPECT_FALSE(n[0].findNext(out, ovNode::On, 0));
    // Off-curve points do not count against the depth looking backwards, only forwards.
    EXPECT_TRUE(n[0].findPrev(out, ovNode::On, 1));
    EXPECT_EQ(out, n[3]);
    // The single step is spent on off-curve node 4, so node 0 is not reached. The backward search
    // above passes that same node for free.
    EXPECT_FALSE(n[3].findNext(out, ovNode::On, 1));
    // A curve point belongs to the on-curve node beside it, 1 to 0 and 2 to 3. The plain off-curve
    // node 4 has none, although both its neighbours are on-curve.
    EXPECT_TRUE(n[1].getOn(out));
    EXPECT_EQ(out, n[0]);
    EXPECT_TRUE(n[2].getOn(out));
    EXPECT_EQ(out, n[3]);
    EXPECT_FALSE(n[4].getOn(out));
    EXPECT_FALSE(n[0].isFirst()) << "closed contours have no ends";

    const ovContour open = contourOf("on 0 0, on 10 0, on 20 0", false);
    const QVector<ovNode>& m = open.nodes();
    // An open contour does not wrap, so even the mask for any type finds nothing past either end.
    EXPECT_FALSE(m[2].getNext(out, ovNode::AnyNodeMask));
    EXPECT_FALSE(m[0].getPrev(out, ovNode::AnyNodeMask));
    EXPECT_TRUE(m[0].isFirst());
    EXPECT_TRUE(m[2].isLast());

    // An extra-last node stands after the end: its previous node is the last one.
    const ovNode extra(30, 0, ovNode::On, ovNode::ExtraLast);
    extra.setContour(closed, -1);
    extra.setIndex(-1);
    EXPECT_TRUE(extra.getPrev(out, ovNode::AnyNodeMask));
    EXPECT_EQ(out, n[4]);
    EXPECT_TRUE(extra.getNext(out, ovNode::AnyNodeMask));
    EXPECT_EQ(out, n[0]);
}

TEST_F(Node, LinesSkipNeighboursCloserThanOneUnit)
{
    // Nodes 1 and 2 are about 0.58 apart (0.5 across, 0.3 up), which counts as the same place. The
    // line into node 2 therefore starts at node 0, and the line out of node 1 ends at node 3.
    const ovContour c = contourOf("on 0 0, on 100 0, on 100.5 0.3, on 100 100, on 0 100", true);
    QLineF in, out;
    ASSERT_TRUE(c.at(2).getLines(in, out));
    EXPECT_EQ(in.p1(), QPointF(0, 0)) << "the coincident node before is passed over";
    EXPECT_EQ(out.p2(), QPointF(100, 100));
    ASSERT_TRUE(c.at(1).getLines(in, out));
    EXPECT_EQ(in.p1(), QPointF(0, 0));
    EXPECT_EQ(out.p2(), QPointF(100, 100));

    // Angles are the toolkit's, whose y axis points down: a left turn in glyph space is negative.
    const ovContour square = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true);
    // The path arrives going up and leaves going left, a left turn of 90. The flag given to
    // isInternal flips the answer for the same turn.
    EXPECT_NEAR(square.at(2).angle(), -90, 1e-9);
    EXPECT_FALSE(square.at(2).isInternal(false));
    EXPECT_TRUE(square.at(2).isInternal(true));
    const ovContour clockwise = contourOf("on 0 0, on 0 10, on 10 10, on 10 0", true);
    EXPECT_NEAR(clockwise.at(1).angle(), 90, 1e-9);
    EXPECT_TRUE(clockwise.at(1).isInternal(false));

    const ovContour open = contourOf("on 0 0, on 10 0, on 10 10", false);
    // An end node has a line on one side only, so there is no pair to return, and its angle is
    // reported as 0.
    EXPECT_FALSE(open.first().getLines(in, out));
    EXPECT_EQ(open.last().angle(), 0);
    EXPECT_NEAR(open.at(1).angle(), -90, 1e-9);

    const ovContour dot = contourOf("on 5 5, on 5.2 5, on 5 5.3", true);
    // The other nodes are 0.2 and 0.3 away, so the search must give up after going round instead
    // of looping.
    EXPECT_FALSE(dot.at(0).getLines(in, out)) << "every other node coincides with this one";
}

TEST_F(Node, AssignCopiesStateButNotPlace)
{
    const ovContour c = contourOf("on 0 0, on 10 0", false);
    const ovNode target = c.at(1);
    target.setSelected(true);
    target.setProperty("thickness", 3.0);
    target.setName("keep");
    const ovNode source(7, 8, ovNode::Curve, ovNode::G2);
    // With false, the target's selection is kept while position, type and the other flags come
    // from the source. With true, further down, the source's unselected state wins.
    target.assign(source, false);
    EXPECT_EQ(target.point(), QPointF(7, 8));
    EXPECT_EQ(target.nodeState(), ovNode::Curve | ovNode::G2 | ovNode::Selected);
    EXPECT_FALSE(target.hasProperty("thickness"));
    EXPECT_EQ(target.name(), "keep") << "a nameless source leaves the name";
    EXPECT_EQ(target.index(), 1);
    EXPECT_EQ(target.contour(), c);
    source.setName("new");
    target.assign(source, true);
    EXPECT_FALSE(target.isSelected());
    EXPECT_EQ(target.name(), "new");
}

TEST_F(Node, ClonesCarryValuesButNoPlaceAndEqualityIgnoresNames)
{
    const ovContour c = contourOf("on 0 0, on 10 0, on 3 4", true);
    const ovNode n = c.at(2);
    n.setName("corner");
    n.setProperty("thickness", 12.0);
    n.setProperty("proportion", 0.25);
    n.setProperty("unrelated", 1.0);
    n.setSmartAngleR(5);
    // The new handle wraps the implementation that clone returns, which is linked to no contour
    // and has index 0.
    const ovNode copy(n.impl()->clone());
    EXPECT_EQ(copy.point(), n.point());
    EXPECT_EQ(copy.nodeState(), n.nodeState());
    EXPECT_EQ(copy.name(), "corner");
    EXPECT_EQ(copy.smartAngleR(), 5);
    double v = 0;
    EXPECT_TRUE(copy.getProperty("proportion", v, 0));
    EXPECT_EQ(v, 0.25);
    // Cloning carries the corner properties checked here but leaves this one behind, and the two
    // nodes still compare equal below. Equality therefore does not cover arbitrary properties, nor
    // the index or the contour.
    EXPECT_FALSE(copy.hasProperty("unrelated"));
    EXPECT_EQ(copy.index(), 0);
    EXPECT_TRUE(copy.contour().isNull());
    EXPECT_TRUE(n.impl()->isEqual(copy));
    copy.setName("other");
    EXPECT_TRUE(n.impl()->isEqual(copy));
    copy.setSelected(true);
    EXPECT_FALSE(n.impl()->isEqual(copy));
    EXPECT_FALSE(n.impl()->isEqual(c));
    // The tolerance is much finer than the one for snapping: 1e-13 counts as 0, but 3 and 3 + 1e-9
    // are different.
    const ovNode nearZero(1e-13, 4, ovNode::On);
    const ovNode zero(0, 4, ovNode::On);
    EXPECT_TRUE(zero.impl()->isEqual(nearZero));
    const ovNode apart(3 + 1e-9, 4, ovNode::On);
    const ovNode base(3, 4, ovNode::On);
    EXPECT_FALSE(base.impl()->isEqual(apart));
}

TEST_F(Node, TheLinkIsWeakAndGoesWithRemoval)
{
    const ovContour c = contourOf("on 0 0, on 10 0, on 10 10", true);
    const ovNode removed = c.at(1);
    // The removed node outlives its place because this handle keeps it. Its link is cleared, so it
    // can be added again and lands at the end with index 2.
    removed.impl()->remove();
    EXPECT_EQ(c.nodesCount(), 2);
    EXPECT_TRUE(removed.contour().isNull());
    c.add(removed);
    EXPECT_EQ(removed.index(), 2);
    EXPECT_EQ(removed.contour(), c);

    ovNode kept;
    {
        const ovContour d = contourOf("on 0 0, on 10 0, on 10 10", true);
        kept = d.at(1);
        EXPECT_EQ(kept.contour(), d);
        EXPECT_EQ(d.refcnt(), 1) << "nodes hold no reference on their contour";
    }
    // The contour has been destroyed while the node lives on. The link must read as null rather
    // than dangle, and the position, which the node owns, is unaffected.
    EXPECT_TRUE(kept.contour().isNull());
    EXPECT_EQ(kept.point(), QPointF(10, 0));
    ovNode out;
    EXPECT_FALSE(kept.getPrev(out, ovNode::AnyNodeMask));
}

// --- block forms ---

QByteArray writeNode(const ovNode& n)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    w.appendObject(12, n);
    return out;
}

// The bytes are taken by value, so the reader works on a private buffer and the caller's copy can
// be compared afterwards. If no tag can be read, the result is a null node.
ovNode readNode(QByteArray bytes, bool* errors = nullptr)
{
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ovNode back;
    if (r.readTag(tag))
        back = ovNode(r.readObject(21));
    if (errors)
        *errors = r.hasErrorMsg();
    return back;
}

TEST_F(Node, BlocksRoundTripAndAPlainNodeStoresItsPositionOnly)
{
    const ovNode n(12.5, -3, ovNode::Curve, ovNode::G2 | ovNode::SCV | 0x0400);
    n.setName(QString::fromUtf8("n\xc3\xa4me"));
    const QByteArray bytes = writeNode(n);
    const ovNode back = readNode(bytes);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.point(), n.point());
    EXPECT_EQ(back.nodeState(), n.nodeState());
    EXPECT_EQ(back.name(), n.name());
    // Writing the node that was read must give identical bytes, which also catches entries the
    // getters above do not show.
    EXPECT_EQ(writeNode(back), bytes);

    const ovNode corner(1, 2, ovNode::On);
    corner.setSmartAngleR(7.5);
    const ovNode cornerBack = readNode(writeNode(corner));
    EXPECT_TRUE(cornerBack.isSmartAngle());
    EXPECT_EQ(cornerBack.smartAngleR(), 7.5);
    double v = 0;
    EXPECT_TRUE(cornerBack.getProperty("validated_radius", v, 0));
    EXPECT_EQ(v, 7.5);

    const ovNode plain(4, 5, ovNode::On);
    // The type is part of the state word, so 0 clears the On bit as well and leaves no flag to
    // store.
    plain.setNodeState(0);
    const QByteArray json = modeltest::writeJsonArray({plain}, 12);
    EXPECT_TRUE(json.contains("\"point\"")) << json.constData();
    EXPECT_FALSE(json.contains("\"state\"")) << json.constData();
    EXPECT_FALSE(json.contains("\"radius\"")) << json.constData();
}

TEST_F(Node, ReadingDropsCornerValuesAndFailsOnUnknownTags)
{
    // Writes bare entries without an enclosing object, as readDataBlock expects them. The unknown
    // tag sits between position and state, so the test can tell what was read before the failure
    // from what was not.
    auto entries = [](bool unknown) {
        StorageInfo s(2);
        QByteArray out;
        BlockWriterYKC w(&out, &s, nullptr);
        w.appendValueNoDefault(-33, QPointF(4, 5));
        if (unknown)
            w.appendValueNoDefault(-999, 3);
        w.appendValue(-32, int(ovNode::Off | ovNode::G2), 0);
        return out;
    };
    const ovNode target(0, 0, ovNode::On, ovNode::Selected);
    target.setProperty("corner_tension", 0.5);
    target.setProperty("ink_trap", 2.0);
    target.setProperty("validated_radius", 2.0);
    target.setProperty("thickness", 9.0);
    {
        QByteArray bytes = entries(false);
        StorageInfo s(2);
        BlockReaderYKC r(&bytes, &s);
        EXPECT_TRUE(target.impl()->readDataBlock(r));
    }
    EXPECT_FALSE(target.hasProperty("corner_tension"));
    EXPECT_FALSE(target.hasProperty("ink_trap"));
    EXPECT_FALSE(target.hasProperty("validated_radius"));
    EXPECT_TRUE(target.hasProperty("thickness"));
    EXPECT_EQ(target.point(), QPointF(4, 5));
    // The earlier On and Selected bits are gone: the stored word replaces the old one and is not
    // merged into it.
    EXPECT_EQ(target.nodeState(), ovNode::Off | ovNode::G2);

    const ovNode other(1, 1, ovNode::On, ovNode::Smooth);
    QByteArray bytes = entries(true);
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    EXPECT_FALSE(other.impl()->readDataBlock(r));
    EXPECT_EQ(other.point(), QPointF(4, 5)) << "values read before the unknown tag stay";
    // Reading stopped before the state entry, and the old On and Smooth bits had already been
    // reset, so a failed read leaves a changed node.
    EXPECT_EQ(other.nodeState(), 0) << "the flag word starts from 0";
}

} // namespace
