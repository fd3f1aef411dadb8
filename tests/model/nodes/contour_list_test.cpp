// The contour's node list: construction, index rules, editing and renumbering, closing and
// opening, reversing, selection, transformation, clones and compatibility, and the font-data form.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"
#include "model/preferences/ovpreferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

using nodestest::contourOf;
using nodestest::textOf;

// Exercises the node list of an ovContour by building small contours from text, editing them and
// comparing the text printed back with an expected string. Contours and nodes act as handles: a
// const one can still be edited, and equality means the same underlying object, not the same
// coordinates. The tests therefore keep a node in a local variable before an edit and ask it
// afterwards which contour it belongs to. Strong rounding is a shared setting that changes what
// edits store, so tests that depend on it set it through ovRestoreRound before they build or
// change nodes. Storage is initialised before each test.
class ContourList : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

// Every node refers back to its contour and carries its place.
void expectNumbered(const ovContour& c)
{
    // Position and owner are checked together because they can go stale separately: an edit may
    // shift nodes without renumbering them, or move a node between contours and leave it pointing
    // at its former owner.
    for (int i = 0; i < c.nodesCount(); ++i) {
        EXPECT_EQ(c.nodes()[i].index(), i);
        EXPECT_EQ(c.nodes()[i].contour(), c);
    }
}

TEST_F(ContourList, ConstructorsBuildTheirNodes)
{
    // QRectF takes x, y, width and height, so the far corner is 1 + 10 = 11 and 2 + 20 = 22.
    const ovContour rect(QRectF(1, 2, 10, 20));
    EXPECT_EQ(textOf(rect), "on 1 2, on 11 2, on 11 22, on 1 22");
    EXPECT_TRUE(rect.isClosed());
    expectNumbered(rect);

    const ovContour line(QLineF(0, 0, 5, 5));
    EXPECT_EQ(textOf(line), "on 0 0, on 5 5");
    EXPECT_FALSE(line.isClosed());

    const QVector<QPointF> pts{{0, 0}, {10, 0}, {10, 10}};
    // The given type goes to the inner points of an open contour, whose two ends stay on-curve; a
    // closed contour has no ends, so all three points become off-curve.
    EXPECT_EQ(textOf(ovContour(pts, ovNode::Off, false)), "on 0 0, off 10 0, on 10 10");
    EXPECT_EQ(textOf(ovContour(pts, ovNode::Off, true)), "off 0 0, off 10 0, off 10 10");

    const ovNode a(0, 0, ovNode::On), b(3, 3, ovNode::On);
    const ovContour fromNodes(QVector<ovNode>{a, b}, true);
    EXPECT_EQ(fromNodes.first(), a) << "the node objects themselves are taken";
    // Building the contour attaches the caller's own nodes, which is why b, created beforehand,
    // now answers with the new contour.
    EXPECT_EQ(b.contour(), fromNodes);
    EXPECT_TRUE(ovContour::createInstance().isValid());
    EXPECT_EQ(ovContour::createInstance().nodesCount(), 0);
}

TEST_F(ContourList, IndexRulesWrapOnlyClosedContours)
{
    const ovContour closed = contourOf("on 0 0, on 1 0, on 1 1, on 0 1", true);
    const ovContour open = contourOf("on 0 0, on 1 0, on 1 1, on 0 1", false);
    // With four nodes, -1 becomes 3 and 5 becomes 1. The wrap reaches back one turn: -5 + 4 is
    // still -1, so the result is a null node.
    EXPECT_EQ(closed.at(-1), closed.nodes()[3]);
    EXPECT_EQ(closed.at(5), closed.nodes()[1]);
    EXPECT_TRUE(closed.at(-5).isNull());
    EXPECT_TRUE(open.at(-1).isNull());
    EXPECT_TRUE(open.at(4).isNull());
    // Stepping past either end follows the same rule as at(): the closed contour goes from node 3
    // to node 0 and back, while the open one reports failure.
    ovNode n;
    EXPECT_TRUE(closed.getNext(3, n, ovNode::AnyNodeMask));
    EXPECT_EQ(n, closed.nodes()[0]);
    EXPECT_FALSE(open.getNext(3, n, ovNode::AnyNodeMask));
    EXPECT_TRUE(closed.getPrev(0, n, ovNode::AnyNodeMask));
    EXPECT_EQ(n, closed.nodes()[3]);
    // The index is corrected in place, so a caller can go on using the variable after a true
    // result.
    int i = -1;
    EXPECT_TRUE(closed.validateIndex(i));
    EXPECT_EQ(i, 3);
    QPointF p;
    // The number counts back from the last node here, giving the third node at 1 1. For
    // getFirstPoint it counts forward from the first, so -2 wraps to index 2 and finds the same
    // point.
    EXPECT_TRUE(open.getLastPoint(p, 1));
    EXPECT_EQ(p, QPointF(1, 1));
    EXPECT_TRUE(closed.getFirstPoint(p, -2));
    EXPECT_EQ(p, QPointF(1, 1));
    EXPECT_EQ(closed.prevLast(), closed.nodes()[2]);
    // A default-constructed contour is null, unlike the one from createInstance(), yet reading
    // from it must still give a null node and a count of zero.
    EXPECT_TRUE(ovContour().at(0).isNull());
    EXPECT_EQ(ovContour().nodesCount(), 0);
}

TEST_F(ContourList, EditsRenumberAndAttach)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf("on 0 0, on 10 0", false);
    const ovNode front(-5, 0, ovNode::On);
    // Positions outside the list are clamped: -3 inserts at the front and 99 at the end. By the
    // third call the list is -5, 0, 10, 20, so position 2 lies between 0 and 10.
    c.insert(-3, front);
    c.insert(99, ovNode(20, 0, ovNode::On));
    c.insert(2, QVector<ovNode>{ovNode(1, 1, ovNode::Curve), ovNode(2, 2, ovNode::Curve)});
    EXPECT_EQ(textOf(c), "on -5 0, on 0 0, curve 1 1, curve 2 2, on 10 0, on 20 0");
    expectNumbered(c);

    // The handle is taken before the removal, since afterwards the list offers no way to reach the
    // node and see that it was detached.
    const ovNode gone = c.nodes()[1];
    c.removeAt(1);
    EXPECT_TRUE(gone.contour().isNull());
    EXPECT_EQ(textOf(c), "on -5 0, curve 1 1, curve 2 2, on 10 0, on 20 0");
    expectNumbered(c);
    // Unlike insertion, removal does not clamp its index: 17 is outside the list and the five
    // nodes stay.
    c.removeAt(17);
    EXPECT_EQ(c.nodesCount(), 5);

    const ovNode repl(3, 3, ovNode::Curve);
    const ovNode old = c.nodes()[2];
    c.replace(old, repl);
    EXPECT_EQ(repl.index(), 2);
    EXPECT_EQ(repl.contour(), c);
    EXPECT_TRUE(old.contour().isNull());
    // The previous call detached old, so it no longer has a place in the list and the new node
    // must not land in slot 2.
    c.replace(old, ovNode(9, 9, ovNode::On));
    EXPECT_EQ(c.nodes()[2], repl) << "a node not in the list replaces nothing";

    EXPECT_TRUE(c.hasNode(repl));
    EXPECT_TRUE(c.hasNodeId(repl.identity()));
    // Zero must not match any node, so it can stand for "no identity". The name lookup further
    // down is case-sensitive.
    EXPECT_FALSE(c.hasNodeId(0));
    EXPECT_EQ(c.findNode(repl.identity()), repl);
    repl.setName("x");
    ovNode found;
    EXPECT_TRUE(c.findNode(found, "x"));
    EXPECT_FALSE(c.findNode(found, "X"));

    const ovContour other = contourOf("on 100 0, on 200 0", false);
    // The donor is closed with false as second argument, which sets the flag and leaves its nodes
    // alone. That makes it visible that append both empties the donor and resets its closed flag,
    // while the receiver grows from 5 to 7.
    other.setClosed(true, false);
    c.append(other);
    EXPECT_EQ(other.nodesCount(), 0);
    EXPECT_FALSE(other.isClosed());
    EXPECT_EQ(c.nodesCount(), 7);
    expectNumbered(c);
    const ovContour head = contourOf("on -100 0", false);
    // Putting nodes in front shifts every existing index, so the numbering has to be checked again
    // although the earlier append left it right.
    c.appendFront(head);
    EXPECT_EQ(c.first().x(), -100);
    expectNumbered(c);

    const ovContour f = contourOf("on 0 0, on 10 0", false);
    // The first incoming node lies on the current last one at 10 0 and is merged with it, so two
    // nodes plus two give three.
    f.fastAppend(QVector<ovNode>{ovNode(10, 0, ovNode::On), ovNode(20, 0, ovNode::On)});
    EXPECT_EQ(textOf(f), "on 0 0, on 10 0, on 20 0");
    // Taking the nodes empties the contour and detaches them, leaving the caller with nodes that
    // can be attached elsewhere.
    const QVector<ovNode> taken = f.takeNodes();
    EXPECT_EQ(taken.size(), 3);
    EXPECT_EQ(f.nodesCount(), 0);
    EXPECT_TRUE(taken[0].contour().isNull());
}

TEST_F(ContourList, AddingRoundsUnderStrongRounding)
{
    ovRestoreRound on(true);
    const ovContour c = ovContour::createInstance();
    // Halves round away from zero: 1.5 becomes 2 and -2.5 becomes -3. The inserted node goes from
    // 0.4 0.6 to 0 1, so both add and insert round.
    c.add(QPointF(1.5, -2.5));
    c.insert(0, ovNode(0.4, 0.6, ovNode::On));
    EXPECT_EQ(textOf(c), "on 0 1, on 2 -3");
    // The setting is read when a node is added, so switching it off part way lets the same point
    // keep its fractions in the same contour.
    ovRestoreRound off(false);
    c.add(QPointF(1.5, -2.5));
    EXPECT_EQ(c.last().point(), QPointF(1.5, -2.5));
}

TEST_F(ContourList, ClosingDropsTheDuplicateStartAndOpeningAddsIt)
{
    // The rows bracket the tolerance for a repeated start. An end at 0.004 0.005, about 0.006
    // away, is dropped, while one at 0.01 0.01, about 0.014 away, stays. The last row ends exactly
    // on the start but with a curve handle, which must stay because the closing segment needs it.
    struct Case {
        const char* nodes;
        const char* closedText;
    } cases[] = {
        {"on 0 0, on 10 0, on 10 10, on 0.004 0.005", "on 0 0, on 10 0, on 10 10"},
        {"on 0 0, on 10 0, on 10 10, on 0.01 0.01", "on 0 0, on 10 0, on 10 10, on 0.01 0.01"},
        {"on 0 0, on 10 0, curve 10 10, curve 0 0", "on 0 0, on 10 0, curve 10 10, curve 0 0"},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, false);
        c.setClosed(true, true);
        EXPECT_TRUE(c.isClosed());
        EXPECT_EQ(textOf(c), k.closedText) << k.nodes;
    }
    const ovContour c = contourOf("on 0 0, on 10 0, on 10 10", true);
    // The start is remembered so that the appended end can be told apart from it: both have the
    // same coordinates, but they must be two objects, or one node would occupy two places in the
    // list.
    const ovNode start = c.first();
    c.setClosed(false, true);
    EXPECT_EQ(textOf(c), "on 0 0, on 10 0, on 10 10, on 0 0");
    EXPECT_NE(c.last(), start) << "the end is a copy";
    expectNumbered(c);
    const ovContour empty = ovContour::createInstance();
    // With true as second argument an empty contour refuses to close, as there is no start to
    // compare with; with false the flag is set without looking at the nodes.
    empty.setClosed(true, true);
    EXPECT_FALSE(empty.isClosed());
    empty.setClosed(true, false);
    EXPECT_TRUE(empty.isClosed());
}

TEST_F(ContourList, ReversingKeepsTheStartNode)
{
    // A closed contour keeps its first node and turns the rest around; an open one is turned as a
    // whole. The fourth row is the exception: its last node lies on the start, so the whole list
    // is reversed. Keeping the first node there would give 0 0, 0 0, 1 0 instead of the expected 0
    // 0, 1 0, 0 0.
    struct Case {
        const char* nodes;
        bool closed;
        const char* reversed;
    } cases[] = {
        {"on 0 0, curve 1 0, curve 2 0, on 3 0, curve 4 0, curve 5 0", true,
         "on 0 0, curve 5 0, curve 4 0, on 3 0, curve 2 0, curve 1 0"},
        {"on 0 0, on 1 0, on 2 0", true, "on 0 0, on 2 0, on 1 0"},
        {"on 0 0, on 1 0, on 2 0", false, "on 2 0, on 1 0, on 0 0"},
        {"on 0 0, on 1 0, on 0 0", true, "on 0 0, on 1 0, on 0 0"},
        {"off 0 0, off 1 0, off 2 0", true, "off 0 0, off 2 0, off 1 0"},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, k.closed);
        const ovNode smooth = c.nodes()[1];
        // The bit is added to the existing state, because assigning Smooth alone would wipe the
        // node's other flags. The handle follows the node to its new place, so the later check
        // needs no index.
        smooth.setNodeState(smooth.nodeState() | ovNode::Smooth);
        c.reverse();
        EXPECT_EQ(textOf(c), k.reversed) << k.nodes;
        EXPECT_TRUE(smooth.hasKind(ovNode::Smooth)) << "flags stay on their nodes";
        expectNumbered(c);
    }
    const ovContour c = contourOf("on 0 0, on 1 0, on 1 1", true);
    // reversed() works on a separate contour and must leave c as it was, in contrast to reverse()
    // above, which edits in place. A null contour gives a null result.
    const ovContour r = c.reversed();
    EXPECT_EQ(textOf(c), "on 0 0, on 1 0, on 1 1");
    EXPECT_EQ(textOf(r), "on 0 0, on 1 1, on 1 0");
    EXPECT_TRUE(ovContour().reversed().isNull());
}

TEST_F(ContourList, SelectionStateFollowsTheNodes)
{
    const ovContour c = contourOf("on 0 0, curve 1 0, curve 2 0, on 3 0", true);
    EXPECT_FALSE(c.hasSelected(1));
    c.nodes()[0].setSelected(true);
    EXPECT_TRUE(c.hasSelected(1));
    EXPECT_FALSE(c.hasSelected(3));
    // Nodes 0 and 3 are the on-curve ones, so from here on the two questions differ:
    // isAllNodesSelected() ignores the two handles, hasSelected(3) does not.
    c.nodes()[3].setSelected(true);
    EXPECT_TRUE(c.isAllNodesSelected()) << "only on-curve nodes count";
    EXPECT_FALSE(c.hasSelected(3)) << "the whole-contour state needs every node";
    // The result says whether a node changed. The first call still has two handles to select; the
    // second finds nothing left to do. unselectAll() reports in the same way.
    EXPECT_TRUE(c.setSelectedNodes(true));
    EXPECT_TRUE(c.hasSelected(3));
    EXPECT_FALSE(c.setSelectedNodes(true));
    EXPECT_EQ(c.getSelectedBoundingBox(), QRectF(0, 0, 3, 0));
    EXPECT_TRUE(c.unselectAll());
    EXPECT_FALSE(c.unselectAll());
    EXPECT_FALSE(c.hasSelected(1));
    // Without a selection the box is a zero rectangle at the origin, so a caller cannot tell from
    // it alone that nothing is selected.
    EXPECT_EQ(c.getSelectedBoundingBox(), QRectF(0, 0, 0, 0));
    EXPECT_FALSE(ovContour::createInstance().setSelectedNodes(true));
}

TEST_F(ContourList, TransformationsBakeIntoTheNodes)
{
    ovRestoreRound on(true);
    const ovContour c = contourOf("on 0 0, on 10 0, on 10 10", true);
    // The second matrix is composed with the pending one and reaches the points first: 10 * 2 +
    // 0.4 = 20.4. The opposite order would give (10 + 0.4) * 2 = 20.8.
    c.setTransform(QTransform::fromTranslate(0.4, 0), false);
    c.setTransform(QTransform::fromScale(2, 1), true);
    EXPECT_EQ(textOf(c), "on 0 0, on 10 0, on 10 10") << "pending until applied";
    // Strong rounding is on, yet 0.4 survives, because the argument and not the preference decides
    // whether this call rounds.
    c.applyTransform(false);
    EXPECT_EQ(textOf(c), "on 0.4 0, on 20.4 0, on 20.4 10") << "the composed matrix applies first";
    EXPECT_TRUE(c.transform().isIdentity());
    // The pending matrix was reset by the previous call, so this one only rounds: 20.4 becomes 20.
    // An early return for an identity matrix would skip that.
    c.applyTransform(true);
    EXPECT_EQ(textOf(c), "on 0 0, on 20 0, on 20 10") << "identity plus rounding rounds";
    // With rounding, a small shift is lost entirely: 20 + 0.3 goes back to 20. The same shift
    // without rounding stays at 20.3.
    c.applyTransform(QTransform::fromTranslate(0.3, 0), true);
    EXPECT_EQ(textOf(c), "on 0 0, on 20 0, on 20 10");
    c.applyTransform(QTransform::fromTranslate(0.3, 0), false);
    EXPECT_EQ(textOf(c), "on 0.3 0, on 20.3 0, on 20.3 10");
    const ovContour empty = ovContour::createInstance();
    // With no nodes to take it up, the matrix stays pending instead of being reset as it was
    // above.
    empty.setTransform(QTransform::fromScale(2, 2), false);
    empty.applyTransform(false);
    EXPECT_FALSE(empty.transform().isIdentity()) << "an empty contour keeps its transformation";
}

TEST_F(ContourList, RoundingCarriesHandlesWithTheirNode)
{
    const ovContour c = contourOf("on 0.4 0, curve 10.3 0.2, curve 20.6 9.7, on 20.4 10.4", false);
    // A handle first moves with its on-curve node and is then rounded. The last node goes from
    // 20.4 10.4 to 20 10, a shift of -0.4 -0.4, so its handle 20.6 9.7 becomes 20.2 9.3 and ends
    // at 20 9. Rounding the handle alone would give 21 10 and bend the curve's end more.
    c.doRound();
    EXPECT_EQ(textOf(c), "on 0 0, curve 10 0, curve 20 9, on 20 10");
}

TEST_F(ContourList, ClonesAreDeepAndExact)
{
    // Strong rounding is on so that 0.25 would show any rounding during the copy. The preference
    // is checked again after cloning, since the clone must not leave it changed.
    ovRestoreRound on(true);
    const ovContour c = contourOf("on 0.25 0, curve 1 0, curve 2 0, on 3 0", true);
    c.first().setName("start");
    const ovContour k = c.clone();
    EXPECT_EQ(textOf(k), textOf(c)) << "a clone is not rounded";
    EXPECT_TRUE(ovPreferences::editorStrongRound());
    EXPECT_TRUE(k.isClosed());
    EXPECT_NE(k.first(), c.first());
    EXPECT_EQ(k.first().name(), "start");
    EXPECT_EQ(k.first().contour(), k);
    // isEqual() compares contents, whereas == compares objects. Selection is part of the contents:
    // selecting a single handle in the clone is enough to make the two differ.
    EXPECT_TRUE(c.impl()->isEqual(k));
    k.nodes()[2].setSelected(true);
    EXPECT_FALSE(c.impl()->isEqual(k));
    EXPECT_FALSE(c.impl()->isEqual(k.first()));
}

TEST_F(ContourList, CompatibilityLooksAtOnCurveStructure)
{
    // Without strict, handles are ignored: five nodes with three on-curve match a plain triangle.
    // An off-curve node in place of an on-curve one breaks the match, as does a different closed
    // flag. The last row shows that positions play no part even in the strict comparison.
    struct Case {
        const char* a;
        bool aClosed;
        const char* b;
        bool bClosed;
        bool strict, expected;
    } cases[] = {
        {"on 0 0, on 1 0, on 1 1", true, "on 5 0, curve 6 0, curve 6 1, on 7 0, on 1 1", true, false, true},
        {"on 0 0, on 1 0, on 1 1", true, "on 5 0, curve 6 0, curve 6 1, on 7 0, on 1 1", true, true, false},
        {"on 0 0, on 1 0, on 1 1", true, "on 0 0, off 1 0, on 1 1", true, false, false},
        {"on 0 0, on 1 0", true, "on 0 0, on 1 0", false, false, false},
        {"on 0 0, curve 1 0, curve 2 0, on 3 0", false, "on 9 9, curve 1 0, curve 2 0, on 3 0", false, true, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(contourOf(k.a, k.aClosed).isCompatible(contourOf(k.b, k.bClosed), k.strict), k.expected)
            << k.a << " / " << k.b << " strict " << k.strict;
}

TEST_F(ContourList, NodeBoxIncludesHandlesAndAZeroBoxIsRecomputed)
{
    const ovContour c = contourOf("on 0 0, curve 5 20, curve 10 -4, on 10 0", false);
    // The handles reach from -4 to 20, giving a height of 24, although both on-curve nodes lie at
    // y = 0.
    EXPECT_EQ(c.boundingBox(), QRectF(0, -4, 10, 24));
    const ovContour dot = contourOf("on 3 3, on 3 3", false);
    // The box is requested before the move so that an empty result has already been produced once;
    // after the move it must be 5 - 3 = 2 wide and 6 - 3 = 3 high.
    EXPECT_TRUE(dot.boundingBox().isEmpty());
    dot.nodes()[1].setXY(QPointF(5, 6), false);
    EXPECT_EQ(dot.boundingBox(), QRectF(3, 3, 2, 3)) << "an empty box is never trusted";
}

TEST_F(ContourList, NearestNodeIsStrictlyNearestAndHandlesFollowTheirSegment)
{
    const ovContour c = contourOf("on 0 0, curve 4 0, curve 6 0, on 10 0", false);
    ovNode out;
    // The distance is both input and output: it starts as the search limit and returns the
    // distance found, so it has to be set again before each search. Both ends are equally far from
    // 5 1, at the root of 26.
    double dist = 100;
    EXPECT_TRUE(c.findNearestNode(QPointF(5, 1), out, ovNode::On, dist));
    EXPECT_EQ(out, c.first()) << "the first of two equally near nodes wins";
    dist = 100;
    // Marking the last node with this property brings the handles of its segment into a search
    // that asks for on-curve nodes. Handles 4 0 and 6 0 are both the root of 2 away, and again the
    // earlier one wins.
    c.last().setProperty("_mask_selection", true);
    EXPECT_TRUE(c.findNearestNode(QPointF(5, 1), out, ovNode::On, dist));
    EXPECT_EQ(out, c.nodes()[1]);
    EXPECT_NEAR(dist, std::hypot(1, 1), 1e-12);
    dist = 0.5;
    EXPECT_FALSE(c.findNearestNode(QPointF(50, 0), out, ovNode::On, dist));
    // This variant takes no limit from the caller: a node 0.05 away is found, one 0.2 away is not.
    EXPECT_TRUE(c.findNearestNodeOn(QPointF(10.05, 0), out));
    EXPECT_FALSE(c.findNearestNodeOn(QPointF(10.2, 0), out));
}

TEST_F(ContourList, FontDataFormCarriesTypesFlagsAndEditsBack)
{
    // The source contour mixes node kinds, flags and names so that one import shows what is kept
    // and what is dropped. Its first node is a Move, which the contour holds as an ordinary
    // on-curve node.
    ts::Contour t;
    t.open = false;
    t.addNode(ts::Node::Move, ts::Point(0, 0));
    t.nodes.back().smooth = true;
    t.nodes.back().name = "._.hidden";
    t.addNode(ts::Node::Curve, ts::Point(5, 0));
    t.nodes.back().flags = ts::Node::G2;
    t.addNode(ts::Node::Curve, ts::Point(10, 5));
    t.addNode(ts::Node::On, ts::Point(10.4, 10));
    t.nodes.back().flags = ts::Node::interpolatedX | ts::Node::interpolatedY | ts::Node::selected;
    t.nodes.back().name = "top";
    t.nodes.back().thickness = 3;
    t.addNode(ts::Node::Off, ts::Point(0, 10));
    const ovContour c(&t, true);
    ASSERT_EQ(c.nodesCount(), 5);
    EXPECT_TRUE(c.isClosed());
    // The expected text depends on the preference in force, because the import rounds 10.4 to 10
    // only under strong rounding and this test does not set it.
    EXPECT_EQ(textOf(c), ovPreferences::editorStrongRound() ? "on 0 0, curve 5 0, curve 10 5, on 10 10, off 0 10"
                                                            : "on 0 0, curve 5 0, curve 10 5, on 10.4 10, off 0 10");
    EXPECT_TRUE(c.first().isSmooth());
    EXPECT_TRUE(c.first().name().isEmpty()) << "names of the hidden form are not taken";
    EXPECT_FALSE(c.nodes()[1].isG2()) << "G2 is for on-curve nodes: a handle loses it at the contour's update";
    EXPECT_TRUE(c.nodes()[3].isInterpolatedX() && c.nodes()[3].isInterpolatedY());
    EXPECT_FALSE(c.nodes()[3].isSelected()) << "a stored contour has no selection";
    EXPECT_EQ(c.nodes()[3].name(), "top");
    double th = 0;
    EXPECT_TRUE(c.nodes()[3].getProperty("thickness", th, 0));
    EXPECT_EQ(th, 3);
    expectNumbered(c);

    // Going back, the first node becomes a Move again even though the contour is closed, so the
    // round trip restores the form the data came in.
    const ts::Contour* back = c.tsContour();
    ASSERT_EQ(back->nodes.size(), 5u);
    EXPECT_EQ(back->nodes.front().kind, ts::Node::Move);
    EXPECT_FALSE(back->open);
    EXPECT_EQ(back->nodes.back().kind, ts::Node::Off);

    // Edits through the font-data form reach the node objects.
    const ovNode second = c.nodes()[1];
    // The change is made on the font-data side only; the next read through the contour has to pick
    // it up and write it into the existing node, so handles held elsewhere remain valid.
    c.tsContourEdit()->nodes.front().point = ts::Point(-7, 0);
    EXPECT_EQ(c.first().point(), QPointF(-7, 0));
    EXPECT_EQ(second, c.nodes()[1]) << "the node objects are kept";

    const ts::Contour open = [] {
        ts::Contour o;
        o.open = true;
        o.addNode(ts::Node::Move, ts::Point(1, 1));
        o.addNode(ts::Node::On, ts::Point(2, 2));
        return o;
    }();
    // Handles to the second and fifth nodes straddle the new length of two. Assigning reuses node
    // objects from the front, so the second stays attached while the fifth is let go.
    const ovNode fifth = c.nodes()[4];
    c.assign(&open, false);
    EXPECT_EQ(c.nodesCount(), 2);
    EXPECT_TRUE(c.isClosed()) << "an open font-data contour leaves the flag";
    EXPECT_TRUE(fifth.contour().isNull()) << "surplus nodes are detached";
    EXPECT_EQ(second.contour(), c);
    // A null source is accepted and means "no nodes".
    c.assign(nullptr, false);
    EXPECT_EQ(c.nodesCount(), 0);
}

} // namespace

namespace {

// Smooth marks read from font data are the source's and stay through the import, even where the
// editor's own test would not set them (a bent join with strong rounding off, two lines): clearing
// them would lose them from every open-and-save of an imported font. The next edit of such a node
// re-decides its mark.
TEST_F(ContourList, FontDataSmoothMarksSurviveTheImport)
{
    // The smooth field is the position of the marked node. In the first row it joins a level
    // handle to one falling by 5 degrees; in the second it is a right-angled corner between two
    // lines.
    struct Case {
        const char* name;
        std::vector<std::pair<ts::Node::NodeType, ts::Point>> nodes;
        int smooth;
    };
    const Case cases[] = {
        {"bent 5 degrees between cubics",
         {{ts::Node::Move, {0, 0}}, {ts::Node::Curve, {0, 50}}, {ts::Node::Curve, {50, 100}}, {ts::Node::On, {100, 100}},
          {ts::Node::Curve, {150, 100 - 50 * std::tan(5 * M_PI / 180)}}, {ts::Node::Curve, {200, 50}}, {ts::Node::On, {200, 0}}},
         3},
        {"between two lines at a corner", {{ts::Node::Move, {0, 0}}, {ts::Node::On, {100, 0}}, {ts::Node::On, {100, 100}}}, 1},
    };
    // Both settings are tried, because the import must keep the mark whether or not strong
    // rounding is on.
    for (bool strong : {false, true}) {
        ovRestoreRound round(strong);
        for (const Case& k : cases) {
            ts::Contour t;
            t.open = true;
            for (const auto& n : k.nodes)
                t.addNode(n.first, n.second);
            std::next(t.nodes.begin(), k.smooth)->smooth = true;
            const ovContour c(&t, false);
            ASSERT_EQ(c.nodesCount(), int(k.nodes.size())) << k.name;
            // The order of these checks matters. canBeSmooth(false) only asks, so the mark can
            // still be read after it, from the node and from the font data. canBeSmooth(true) also
            // stores its answer and therefore has to come last.
            EXPECT_FALSE(c.at(k.smooth).canBeSmooth(false)) << k.name << ": the editor would not mark it itself";
            EXPECT_TRUE(c.at(k.smooth).isSmooth()) << k.name << " strong " << strong;
            EXPECT_TRUE(std::next(c.tsContour()->nodes.begin(), k.smooth)->smooth) << k.name << " strong " << strong;
            // An edit that re-decides the mark still clears it.
            EXPECT_FALSE(c.at(k.smooth).canBeSmooth(true));
            EXPECT_FALSE(c.at(k.smooth).isSmooth()) << k.name;
        }
    }
}

TEST_F(ContourList, AppendMappedAddsMappedCopiesAndEmptiesAContourGiven)
{
    const ovContour c = contourOf("on 0 0, on 10 0", false);
    const ovContour source = contourOf("on 1 2, curve 3 4, curve 5 6, on 7 8", false);
    source.nodes()[3].setName(QStringLiteral("end"));
    const QVector<ovNode> list = source.nodes();
    // scale() on an existing matrix acts on points first, so x becomes 2x + 100: 1, 3, 5 and 7
    // turn into 102, 106, 110 and 114, while y stays.
    const QTransform t = QTransform::fromTranslate(100, 0).scale(2, 1);
    c.appendMapped(list, t);
    EXPECT_EQ(textOf(c), "on 0 0, on 10 0, on 102 2, curve 106 4, curve 110 6, on 114 8");
    EXPECT_EQ(textOf(source), "on 1 2, curve 3 4, curve 5 6, on 7 8") << "the list form copies";
    EXPECT_NE(c.nodes()[2], list[0]);
    EXPECT_EQ(c.nodes()[5].name(), "end") << "the copy carries the node's values";
    expectNumbered(c);
    // Three segments result: the old line, a line joining 10 0 to 102 2, and the copied cubic.
    EXPECT_EQ(c.paramT1(), 3) << "the segments are rebuilt";

    const ovContour target = contourOf("on 0 0", false);
    target.appendMapped(source, QTransform::fromTranslate(0, -2));
    EXPECT_EQ(textOf(target), "on 0 0, on 1 0, curve 3 2, curve 5 4, on 7 6");
    EXPECT_EQ(source.nodesCount(), 0) << "the contour form takes the nodes out of the other";
    expectNumbered(target);
}

TEST_F(ContourList, CompareFindsTheSameOutlineMoved)
{
    // All rows are compared with this outline, whose node box is 100 by 100. A shift of 20.005
    // against 20 is within 0.01; 20.05 is not, although that node leaves the box unchanged.
    const char* base = "on 0 0, curve 0 50, curve 50 100, on 100 100, on 100 0";
    struct Case {
        const char* other;
        double tol;
        bool expected;
        QPointF offset;
    } const cases[] = {
        {"on 10 20, curve 10 70, curve 60 120, on 110 120, on 110 20", 0.01, true, {10, 20}},
        {"on 10 20, curve 10 70, curve 60 120, on 110 120, on 110 20.005", 0.01, true, {10, 20}},
        {"on 10 20, curve 10 70, curve 60 120, on 110 120, on 110 20.05", 0.01, false, {10, 20}},
        // Same box, one node elsewhere inside it.
        {"on 0 0, curve 0 50, curve 60 100, on 100 100, on 100 0", 0.01, false, {0, 0}},
        {"on 0 0, on 0 50, curve 50 100, on 100 100, on 100 0", 0.01, false, {0, 0}},
        // The box is measured first: a wider copy fails without an offset.
        {"on 0 0, curve 0 50, curve 50 100, on 101 100, on 101 0", 0.5, false, {-1, -1}},
        {"on 0 0, curve 0 50, curve 50 100, on 100 100, on 100 0, on 50 0", 0.01, false, {-1, -1}},
    };
    for (const Case& k : cases) {
        // The value -1 -1 shows whether the offset was written. It survives where the box size or
        // the node count differs, but a mismatch found later, at a node, leaves the offset
        // measured from the boxes.
        QPointF offset(-1, -1);
        EXPECT_EQ(contourOf(base, true).compare(contourOf(k.other, true), k.tol, offset), k.expected) << k.other;
        EXPECT_EQ(offset, k.offset) << k.other;
    }
    // Boxes of heights within the tolerance: the offset runs between their upper edges.
    QPointF offset;
    // The heights are 10 and 10.005. The upper edges give 5.005 - 10 = -4.995, so the lower nodes
    // miss their targets by 0.005, still within 0.01.
    const ovContour a = contourOf("on 0 0, on 10 0, on 10 10", true);
    EXPECT_TRUE(a.compare(contourOf("on 5 -5, on 15 -5, on 15 5.005", true), 0.01, offset));
    EXPECT_NEAR(offset.x(), 5, 1e-12);
    EXPECT_NEAR(offset.y(), -4.995, 1e-12);
    EXPECT_TRUE(ovContour::createInstance().compare(ovContour(), 0, offset)) << "nothing matches nothing";
    EXPECT_FALSE(a.compare(ovContour(), 0, offset));
}

TEST_F(ContourList, SmartCornersGetRadiiThatFitTheirNeighbours)
{
    // A 100 x 40 box: a lone corner gets at most half its smaller side; corners together
    // each get at most half the distance to the next and previous corner.
    struct Case {
        const char* name;
        std::vector<double> radii; // per corner of the box, 0 for none
        std::vector<double> expected; // "validated_radius", NAN for none
    } const cases[] = {
        {"lone corner", {30, 0, 0, 0}, {20, NAN, NAN, NAN}},
        {"lone small corner", {7, 0, 0, 0}, {7, NAN, NAN, NAN}},
        {"three corners", {30, -30, 12, 0}, {30, -20, 12, NAN}},
        {"two across the short side", {0, 25, 25, 0}, {NAN, 20, 20, NAN}},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf("on 0 0, on 100 0, on 100 40, on 0 40", true);
        for (int i = 0; i < 4; ++i)
            if (k.radii[i] != 0)
                c.nodes()[i].setSmartAngleR(k.radii[i]);
        // The validated radii are worked out in the update, so it has to run after the radii are
        // set and before they are read.
        c.d()->update();
        for (int i = 0; i < 4; ++i) {
            double v = NAN;
            const bool has = c.nodes()[i].getProperty("validated_radius", v, 0);
            // NAN marks corners without a radius. It compares unequal even to itself, so it needs
            // this test rather than a comparison.
            if (std::isnan(k.expected[i]))
                EXPECT_FALSE(has) << k.name << " corner " << i;
            else
                EXPECT_NEAR(v, k.expected[i], 1e-9) << k.name << " corner " << i;
        }
    }
    // The radius drawn follows the outline when a corner moves.
    const ovContour c = contourOf("on 0 0, on 100 0, on 100 40, on 0 40", true);
    c.nodes()[1].setSmartAngleR(25);
    c.nodes()[2].setSmartAngleR(25);
    // The move shortens the side between the two corners from 40 to 30, so the limit falls from 20
    // to 15. Update is called again because the stored value belongs to the old position.
    c.nodes()[2].setXY(QPointF(100, 30), false);
    c.d()->update();
    double v = 0;
    c.nodes()[1].getProperty("validated_radius", v, 0);
    EXPECT_NEAR(v, 15, 1e-9);
}

} // namespace
