// Start points, selection flags, repaint areas and node names carried across a rebuild.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"

#include <gtest/gtest.h>

namespace {

using nodestest::contourOf;
using nodestest::textOf;

// Exercises a contour after edits that move its start, flag its nodes, or mark them changed. Each
// test builds a contour from short node text through contourOf, acts on it, and compares node
// text, indexes or rectangles. A const ovContour still lets its nodes be changed, so tests edit
// such handles directly. The storage set-up runs before each test.
class ContourStart : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(ContourStart, StartPointIsTheLowerLeftCorner)
{
    // The corner 0 0 is third in the text, so the answer is index 2. Moving the start there
    // rotates the order and keeps the direction: 0 0 is followed by 100 0, as before.
    const ovContour square = contourOf("on 100 100, on 0 100, on 0 0, on 100 0", true);
    EXPECT_EQ(square.findStartPoint(QTransform()), 2);
    EXPECT_TRUE(square.setStartPoint(2));
    EXPECT_EQ(textOf(square), "on 0 0, on 100 0, on 100 100, on 0 100");
    // Nodes must be renumbered after the rotation, because index() has to agree with the new
    // position.
    EXPECT_EQ(square.at(0).index(), 0);
    EXPECT_EQ(square.at(3).index(), 3);

    // A repeat of the corner within one unit is never chosen; ties go to the lower index.
    const ovContour repeat = contourOf("on 100 100, on 0 0, on 0.5 0, on 100 0", true);
    EXPECT_EQ(repeat.findStartPoint(QTransform()), 1);
    const ovContour tie = contourOf("on 50 100, on 0 0, on 0 0.001, on 100 0", true);
    EXPECT_EQ(tie.findStartPoint(QTransform()), 1);

    // Three refusals on one closed contour: index 0 is already the start, 1 is a handle, and 4 is
    // one past the last node.
    const ovContour curve = contourOf("on 0 0, curve 50 0, curve 100 50, on 100 100", true);
    EXPECT_FALSE(curve.setStartPoint(0));
    EXPECT_FALSE(curve.setStartPoint(1)) << "a handle";
    EXPECT_FALSE(curve.setStartPoint(4));
    EXPECT_FALSE(contourOf("on 0 0, on 5 5", false).setStartPoint(1)) << "open";
    EXPECT_EQ(contourOf("on 0 0, on 5 5", false).findStartPoint(QTransform()), -1);
}

TEST_F(ContourStart, SelectionFlagsAndSelectedSegments)
{
    const ovContour c = contourOf("on 0 0, curve 10 0, curve 20 10, on 20 20, on 0 20", true);
    // Four flags for five nodes: the list may be shorter than the contour, and node 4 reads back
    // as unselected.
    c.setSelection({true, false, false, true});
    EXPECT_EQ(c.getSelection(), QList<bool>({true, false, false, true, false}));
    QVector<ovNode> selected;
    EXPECT_TRUE(c.getSelectedNodes(selected));
    EXPECT_EQ(selected, QVector<ovNode>({c.at(0), c.at(3)}));
    EXPECT_TRUE(c.isSelected(0));
    EXPECT_FALSE(c.isSelected(1));
    // A fraction asks about a segment and not a node. 0.5 lies on the cubic from node 0 to node 3,
    // and its handles 1 and 2 need not be selected.
    EXPECT_TRUE(c.isSelected(0.5)) << "both ends of the cubic are selected";
    EXPECT_FALSE(c.isSelected(3.5));
    // Five nodes, so index 5 is node 0 again, which is selected.
    EXPECT_TRUE(c.isSelected(5)) << "wraps on a closed contour";
    QVector<ovNode> none;
    EXPECT_FALSE(contourOf("on 0 0, on 1 1", false).getSelectedNodes(none));
}

TEST_F(ContourStart, SelectionRangeStates)
{
    struct Case {
        QList<bool> flags;
        // The state is 3 for all nodes selected, 4 for none, 1 for some, and 0 for a contour
        // without nodes. The end is one past the last selected node.
        int state, first, end;
    };
    const Case cases[] = {
        {{true, true, true, true, true}, 3, 0, 5},
        {{false, false, false, false, false}, 4, 0, 0},
        {{false, true, false, true, false}, 1, 1, 4},
        {{true, false, false, false, true}, 1, 0, 5},
        {{false, false, false, false, true}, 1, 4, 5},
    };
    const ovContour c = contourOf("on 0 0, curve 10 0, curve 20 10, on 20 20, on 0 20", true);
    for (const Case& k : cases) {
        c.setSelection(k.flags);
        const ContourSelectionRange r = c.selection();
        EXPECT_EQ(r.state, k.state) << k.flags.count(true);
        if (r.state == 4)
            continue;
        EXPECT_EQ(r.first, k.first);
        EXPECT_EQ(r.end, k.end);
        int seen = 0;
        // The range may have gaps, so each node must still be asked. Flags on nodes 1 and 3 give
        // the range 1 to 4, which also holds the unselected node 2; the count must be 2.
        for (int i = r.first; i < r.end; ++i)
            seen += r.isSelected(c.at(i));
        EXPECT_EQ(seen, k.flags.count(true));
    }
    // The range follows reported edits: a new unselected node after a full selection is no longer "all".
    c.setSelectedNodes(true);
    EXPECT_EQ(c.selection().state, 3);
    // The new node gets index 5 and is unselected, so the range still ends at 5 although there are
    // now six nodes.
    c.add(QPointF(5, 30));
    c.changed();
    EXPECT_EQ(c.selection().state, 1);
    EXPECT_EQ(c.selection().end, 5);
    c.unselectAll();
    EXPECT_EQ(c.selection().state, 4);
    // A contour without nodes is told apart from one with nothing selected: 0, not 4.
    EXPECT_EQ(ovContour().selection().state, 0);
}

TEST_F(ContourStart, ChangesRectFollowsHandlesAndSmoothChains)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        const char* nodes;
        bool closed;
        // Index of the node reported as changed, counting handles too. In the first case 4 is the
        // smooth node at 100 100.
        int changed;
        QRectF covers;   // must lie inside the result
        QPointF outside; // must not
    };
    const Case cases[] = {
        {"smooth on between cubics", "on -300 0, on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0, on 500 0",
         false, 4, QRectF(QPointF(50, 50), QPointF(150, 100)), QPointF(-300, 0)},
        {"corner between lines", "on -300 0, on 0 0, on 100 100, on 200 0, on 500 0", false, 2,
         QRectF(QPointF(0, 0), QPointF(200, 100)), QPointF(500, 0)},
        {"handle of a cubic", "on -300 0, on 0 0, curve 0 50, curve 50 100, on 100 100, on 400 100", false, 2,
         QRectF(QPointF(0, 0), QPointF(50, 100)), QPointF(-300, 0)},
        {"on after a quadratic run", "on -300 0, on 0 0, off 0 50, off 50 100, on 100 100, on 400 100", false, 4,
         QRectF(QPointF(0, 0), QPointF(100, 100)), QPointF(-300, 0)},
        {"wraps on a closed contour", "on 0 0, on 100 0, on 100 100, on 0 100", true, 0,
         QRectF(QPointF(0, 0), QPointF(100, 100)), QPointF(1000, 1000)},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, k.closed);
        // The name selects this step, so the case must keep its "smooth" prefix. The state is set
        // before changed() is reported.
        if (QString(k.name).startsWith("smooth"))
            c.at(k.changed).setNodeState(ovNode::On, ovNode::Smooth);
        c.at(k.changed).changed();
        const QRectF r = c.getChangesRect();
        // The slack of 1e-9 on each side lets an edge that differs only by floating-point rounding
        // still count as covered.
        EXPECT_TRUE(r.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(k.covers)) << k.name << " " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_FALSE(r.contains(k.outside)) << k.name;
    }
    EXPECT_TRUE(contourOf("on 0 0, on 10 10", false).getChangesRect().isEmpty()) << "nothing changed";
    EXPECT_TRUE(ovContour().getChangesRect().isNull());
}

TEST_F(ContourStart, NodeWalkBetweenParameters)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* nodes;
        bool closed;
        // Whole parameters are on-curve nodes, and handles don't count: in the cubic case 2 means
        // node 4. A start greater than the end runs across the start point, so 3.5 to 0.5 passes
        // node 0.
        double t0, t1;
        const char* expected;
        QList<int> own; // positions in the result that are the contour's own node objects (else -1)
    };
    const Case cases[] = {
        {"on 0 0, on 100 0, on 100 100, on 0 100", true, 0.5, 2.5, "on 50 0, on 100 0, on 100 100, on 50 100", {-1, 1, 2, -1}},
        {"on 0 0, on 100 0, on 100 100, on 0 100", true, 1, 2, "on 100 0, on 100 100", {1, 2}},
        {"on 0 0, on 100 0, on 100 100, on 0 100", true, 3.5, 0.5, "on 0 50, on 0 0, on 50 0", {-1, 0, -1}},
        {"on 0 0, on 100 0, on 100 100, on 0 100", true, 0.25, 0.75, "on 25 0, on 75 0", {-1, -1}},
        {"on 0 0, curve 0 40, curve 60 100, on 100 100, on 200 100", false, 0.5, 2,
         "on 35 65, curve 55 85, curve 80 100, on 100 100, on 200 100", {-1, -1, -1, 3, 4}},
        {"on 0 0, off 100 0, on 100 100", false, 0, 0.5, "on 0 0, off 50 0, on 75 25", {0, -1, -1}},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, k.closed);
        QVector<ovNode> out;
        // Ends that fall inside a segment are cut there. Halving the cubic puts the new node at x
        // = (0 + 3*0 + 3*60 + 100) / 8 = 35, and both handles of the remaining half are new nodes
        // as well.
        c.enumerate(k.t0, k.t1, out);
        QStringList parts;
        for (const ovNode& n : out)
            parts << QStringLiteral("%1 %2 %3").arg(ovNode::typeToStr(n.nodeType())).arg(n.x()).arg(n.y());
        EXPECT_EQ(parts.join(", "), k.expected) << k.nodes << " " << k.t0 << ".." << k.t1;
        // Must stop on a mismatch, since the loop below uses positions of out to index own.
        ASSERT_EQ(out.size(), k.own.size()) << k.nodes;
        for (int i = 0; i < out.size(); ++i) {
            if (k.own[i] >= 0)
                EXPECT_EQ(out[i], c.at(k.own[i])) << k.nodes << " position " << i;
            else
                EXPECT_FALSE(c.hasNode(out[i])) << k.nodes << " position " << i;
        }
    }
}

TEST_F(ContourStart, UpdateRectCoversTheNodesAround)
{
    const ovContour c = contourOf("on 0 0, on 10 0, on 20 0, on 30 0, on 40 0, on 50 0, on 60 0, on 70 0, on 80 0, on 90 10", false);
    // The window is three nodes to either side: 2 to 8 around node 5, hence x from 20 to 80. An
    // open contour cuts it off at its ends.
    EXPECT_EQ(c.getUpdateRect(5), QRectF(QPointF(20, 0), QPointF(80, 0)));
    EXPECT_EQ(c.getUpdateRect(0), QRectF(QPointF(0, 0), QPointF(30, 0)));
    const ovContour closed = contourOf("on 0 0, on 10 0, on 20 0, on 30 0, on 40 0, on 50 0, on 60 0, on 70 0, on 80 0, on 90 10", true);
    // Nodes 7, 8 and 9 come in before node 0, so the box reaches x 90 and, through node 9, y 10.
    EXPECT_EQ(closed.getUpdateRect(0), QRectF(QPointF(0, 0), QPointF(90, 10))) << "the window wraps";
}

TEST_F(ContourStart, NamesFindTheirNodesAgainWithinTolerance)
{
    const ovContour c = contourOf("on 0 0, off 50 50, on 100 0", false);
    c.at(0).setName("start");
    c.at(1).setName("peak");
    c.at(2).setName("end");
    c.at(0).setProperty("thickness", 3.0);
    QVector<ovNode> stored;
    // The stored nodes keep names of their own, which is why removeNodeNames() on the contour does
    // not empty them.
    c.storeNodeNames(stored);
    ASSERT_EQ(stored.size(), 3);
    c.removeNodeNames();
    EXPECT_TRUE(c.at(0).name().isEmpty());
    // Three fates under a tolerance of 0.1: node 0 moves by 0.05 and matches, node 1 moves by 0.5
    // and does not, node 2 stays in place but changes type.
    c.at(0).setXY(QPointF(0.05, 0), false);
    c.at(1).setXY(QPointF(50, 50.5), false);
    c.at(2).setNodeType(ovNode::Off);
    // Removed by hand so that the value found below can only come from the restore, which brings
    // back properties as well as names.
    c.at(0).impl()->removeProperty("thickness");
    c.restoreNodeNames(stored, 0.1);
    EXPECT_EQ(c.at(0).name(), "start");
    EXPECT_TRUE(c.at(1).name().isEmpty()) << "moved beyond the tolerance";
    EXPECT_TRUE(c.at(2).name().isEmpty()) << "another type";
    double v = 0;
    EXPECT_TRUE(c.at(0).getProperty("thickness", v, 0));
    EXPECT_EQ(v, 3.0);
}

} // namespace
