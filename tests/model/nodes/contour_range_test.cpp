// Runs of nodes: replacing, removing, breaking, clones of runs, smooth upkeep after a
// transformation, stroke properties of new nodes and Hobby handles along a run.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"
#include "model/shapes/penparameters.h"

#include "tessaron/curves/HobbySplines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;
using nodestest::textOf;

// Checks edits on runs of contour nodes, where an index range may pass the end of a closed contour
// and go on at its start. A contour is built from a text list, one operation is applied, and the
// nodes are read back as text or through their coordinates, flags and properties. Contours and
// nodes act as handles to shared state, so a const contour can still be changed and a node taken
// earlier shows what happened to it. Storage must be set up before a test creates its first node,
// which the fixture does.
class ContourRange : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

// Wraps a bare run in an open contour, so clones returned as a list can be compared with the same
// text form as a whole contour.
QString textOf(const QVector<ovNode>& list) { return textOf(ovContour(list, false)); }

// An edit that inserts, removes or rotates nodes must leave two links intact: each node's stored
// index equals its position, and its back pointer names the contour that now holds it.
void expectNumbered(const ovContour& c)
{
    for (int i = 0; i < c.nodesCount(); ++i) {
        EXPECT_EQ(c.at(i).index(), i);
        EXPECT_EQ(c.at(i).contour_impl(), c.d());
    }
}

TEST_F(ContourRange, ReplaceNodes)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        const char* nodes;
        bool closed;
        int first, count;
        const char* replacement;
        bool select, moveToFirst;
        // The offset passed in and the one returned as applied. With moveToFirst the passed one is
        // ignored: the replacement starts at (100, 100), the run at (20, 0), so (-80, -100) is
        // used and (110, 110) lands on (30, 10).
        QPointF offset, used;
        const char* after;
    };
    const Case cases[] = {
        {"through the end: rotated first", "on 0 0, on 10 0, on 20 0, on 30 0, on 40 0", true, 2, 3,
         "on 100 100, on 110 110, on 120 100", false, true, QPointF(5, 5), QPointF(-80, -100),
         "on 20 0, on 30 10, on 40 0, on 0 0, on 10 0"},
        {"grows", "on 0 0, on 10 0, on 20 0", false, 1, 1, "on 5 5, on 6 6", true, false, QPointF(1, 1), QPointF(1, 1),
         "on 0 0, on 6 6, on 7 7, on 20 0"},
        {"shrinks", "on 0 0, on 10 0, on 20 0, on 30 0", false, 1, 2, "on 15 5", false, false, QPointF(), QPointF(),
         "on 0 0, on 15 5, on 30 0"},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, k.closed);
        // Node 0 lies outside the replaced run in each case and survives, so the count below also
        // shows that replaceNodes drops an earlier selection.
        c.at(0).setSelected(true);
        const ovContour src = contourOf(k.replacement, false);
        EXPECT_EQ(c.replaceNodes(k.first, k.count, src.nodes(), k.select, k.moveToFirst, k.offset), k.used) << k.name;
        EXPECT_EQ(textOf(c), k.after) << k.name;
        expectNumbered(c);
        int selected = 0;
        for (const ovNode& n : c.nodes()) {
            selected += n.isSelected();
            EXPECT_FALSE(src.hasNode(n)) << k.name << ": clones go in";
        }
        EXPECT_EQ(selected, k.select ? src.nodesCount() : 0) << k.name;
        EXPECT_EQ(src.nodesCount(), QString(k.replacement).count(',') + 1) << "the source keeps its nodes";
    }
    // A contour without data returns a null offset, not the (3, 3) it was given.
    EXPECT_EQ(ovContour().replaceNodes(0, 1, {}, false, false, QPointF(3, 3)), QPointF());
}

TEST_F(ContourRange, RemoveRunsAndBreak)
{
    const ovContour c = contourOf("on 0 0, on 1 0, on 2 0, on 3 0, on 4 0, on 5 0", true);
    // This handle outlives the removal, so the test can see that a removed node no longer points
    // to a contour.
    const ovNode gone = c.at(5);
    // Both ends stay. Going forward from node 4, nodes 5 and 0 are removed and the walk stops at
    // node 1.
    c.removeNodesBetween(c.at(4), c.at(1));
    EXPECT_EQ(textOf(c), "on 1 0, on 2 0, on 3 0, on 4 0") << "wraps over the start and stops at b";
    EXPECT_TRUE(gone.contour_impl() == nullptr);
    expectNumbered(c);
    c.removeNodesBetween(c.at(0), c.at(3));
    EXPECT_EQ(textOf(c), "on 1 0, on 4 0");
    c.removeNodesBetween(c.at(0), ovNode(0, 0, ovNode::On));
    EXPECT_EQ(c.nodesCount(), 2) << "a node of no contour";
    // The count reaches past the end and is cut there: with two nodes left, only the one at index
    // 1 goes.
    c.removeNodes(1, 10);
    EXPECT_EQ(textOf(c), "on 1 0");

    struct Case {
        const char* name;
        const char* nodes;
        bool closed;
        int index;
        bool result;
        const char* after;
        // Text of the split-off contour, empty if there is none. Breaking a closed contour only
        // opens it, repeating the cut node at both ends; an open one falls into two parts that
        // each keep a node at the cut.
        const char* second;
    };
    const Case cases[] = {
        {"closed at its first node", "on 0 0, on 10 0, on 10 10", true, 0, true, "on 0 0, on 10 0, on 10 10, on 0 0", ""},
        {"closed inside", "on 0 0, on 10 0, on 10 10", true, 2, true, "on 10 10, on 0 0, on 10 0, on 10 10", ""},
        {"open", "on 0 0, on 10 0, on 20 0, on 30 0", false, 1, true, "on 0 0, on 10 0", "on 10 0, on 20 0, on 30 0"},
        {"outside", "on 0 0, on 10 0", false, 2, false, "on 0 0, on 10 0", ""},
    };
    for (const Case& k : cases) {
        const ovContour b = contourOf(k.nodes, k.closed);
        // With the flags on every node, whichever nodes become ends start out smooth and
        // interpolated, and the checks below can see both flags cleared.
        for (const ovNode& n : b.nodes())
            n.setNodeState(ovNode::On, ovNode::Smooth | ovNode::InterpolatedX);
        ovContour second;
        EXPECT_EQ(b.breakContour(k.index, second), k.result) << k.name;
        EXPECT_EQ(textOf(b), k.after) << k.name;
        EXPECT_FALSE(b.isClosed()) << k.name;
        EXPECT_EQ(second.isValid() ? textOf(second) : QString(), k.second) << k.name;
        // A refused break leaves the flags as they were, so the checks on the ends would fail
        // here.
        if (!k.result)
            continue;
        expectNumbered(b);
        for (const ovContour& part : {b, second}) {
            if (!part.isValid())
                continue;
            EXPECT_FALSE(part.first().isSmooth() || part.first().isInterpolatedX()) << k.name;
            EXPECT_FALSE(part.last().isSmooth() || part.last().isInterpolatedX()) << k.name;
            // Nodes compare by identity: the two at the cut share a position but must be separate
            // objects.
            EXPECT_NE(part.first(), part.last()) << k.name;
        }
    }
}

TEST_F(ContourRange, ClonesOfRuns)
{
    const ovContour c = contourOf("on 0 0, on 1 0, on 2 0, on 3 0, on 4 0", true);
    QVector<ovNode> out;
    c.getSegment(out, 3, 1, false);
    EXPECT_EQ(textOf(out), "on 3 0, on 4 0, on 0 0, on 1 0") << "the other way, through the start";
    int org = -1;
    ASSERT_FALSE(out.isEmpty());
    // Each clone remembers the index of its source. The run is 3, 4, 0, 1, so its third entry came
    // from node 0.
    EXPECT_TRUE(out[2].getProperty("_org_index", org, -1));
    EXPECT_EQ(org, 0);
    EXPECT_FALSE(c.hasNode(out[0]));
    out.clear();
    c.getSegment(out, 3, 1, true);
    EXPECT_EQ(textOf(out), "on 1 0, on 2 0, on 3 0");
    EXPECT_EQ(textOf(c.d()->fastClone(3, 1)), "on 3 0, on 4 0, on 0 0, on 1 0");
    // An index of -1 means the last node, so the run is node 4, then node 0.
    EXPECT_EQ(textOf(c.d()->fastClone(-1, 0)), "on 4 0, on 0 0");
    // Equal indexes give that single node, not a full turn around the contour.
    EXPECT_EQ(textOf(c.d()->fastClone(2, 2)), "on 2 0");
    EXPECT_EQ(c.nodesCount(), 5);

    c.at(1).setSmartAngleR(5);
    ASSERT_TRUE(c.at(1).isSmartAngle());
    c.clearSmartNodes();
    EXPECT_FALSE(c.at(1).isSmartAngle());
}

TEST_F(ContourRange, SmoothNodesStaySmoothAfterATransformation)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
    c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    // Detached copies of positions and types, one per node in contour order and taken before the
    // move, since postTransformation compares the contour with them.
    QVector<ovNode> before;
    for (const ovNode& n : c.nodes())
        before << ovNode(n.point(), n.nodeType());
    // The node and its previous handle were selected and turned by 20 degrees around the node.
    c.at(2).setSelected(true);
    c.at(3).setSelected(true);
    const double a = 20 * M_PI / 180;
    // The handle goes from (50, 100) to about (53.02, 82.90). The unselected next handle still
    // lies level with the node, so postTransformation has to turn it.
    c.at(2).setXY(QPointF(100 - 50 * std::cos(a), 100 - 50 * std::sin(a)), false);
    c.postTransformation(before);
    // Both vectors point along the contour. A zero cross product makes them parallel, and the
    // positive dot product rules out a handle folded back.
    const QPointF in = c.at(3).point() - c.at(2).point(), out = c.at(4).point() - c.at(3).point();
    EXPECT_NEAR(in.x() * out.y() - in.y() * out.x(), 0, 1e-9) << "the handles are collinear again";
    EXPECT_GT(in.x() * out.x() + in.y() * out.y(), 0);
    EXPECT_NEAR(std::hypot(out.x(), out.y()), 50, 1e-9) << "the next handle keeps its length";
    EXPECT_TRUE(c.at(3).isSmooth());

    const ovContour lines = contourOf("on 0 0, on 100 0, on 200 0", false);
    lines.at(1).setNodeState(ovNode::On, ovNode::Smooth);
    lines.at(1).setSelected(true);
    QVector<ovNode> was;
    for (const ovNode& n : lines.nodes())
        was << ovNode(n.point(), n.nodeType());
    lines.postTransformation(was);
    EXPECT_FALSE(lines.at(1).isSmooth()) << "no handle to keep smooth";
    lines.at(1).setNodeState(ovNode::On, ovNode::Smooth);
    // Two entries against three nodes. The flag was set again first, because a list of the right
    // size would clear it as above.
    lines.postTransformation(was.mid(1));
    EXPECT_TRUE(lines.at(1).isSmooth()) << "a list of another size is ignored";
}

TEST_F(ContourRange, ThicknessOfANewNode)
{
    PenParameters pen;
    pen.thickness = 3;
    pen.proportion = 0.9;
    struct Case {
        const char* name;
        // The marker differs from the negative values in the table, which are real properties and
        // leave the new node without a thickness.
        double a, b; // -100: no property
        const PenParameters* pen;
        double thickness; // -100: not set
    };
    // The value is linear at 0.25 between the ends, the pen's 3 standing in for a missing one: 2
    // and 4 give 2.5, 3 and 4 give 3.25, 2 and 3 give 2.25.
    const Case cases[] = {
        {"both ends", 2, 4, nullptr, 2.5},
        {"no start, no pen", -100, 4, nullptr, -100},
        {"no start, the pen's", -100, 4, &pen, 3.25},
        {"negative start", -2, 4, &pen, -100},
        {"no end, the pen's", 2, -100, &pen, 2.25},
        {"negative end", 2, -1, nullptr, -100},
    };
    for (const Case& k : cases) {
        const ovNode a(0, 0, ovNode::On), b(10, 0, ovNode::On), out(2.5, 0, ovNode::On);
        if (k.a != -100)
            a.setProperty("thickness", k.a);
        if (k.b != -100)
            b.setProperty("thickness", k.b);
        ContourImpl::calculateThickness(a, b, out, 0.25, k.pen);
        double v = -100;
        out.getProperty("thickness", v, -100);
        EXPECT_DOUBLE_EQ(v, k.thickness) << k.name;
    }
    // Proportion is interpolated in the same way, without needing a thickness or a pen: halfway
    // between 0.2 and 0.4 is 0.3.
    const ovNode a(0, 0, ovNode::On), b(10, 0, ovNode::On), out(5, 0, ovNode::On);
    a.setProperty("proportion", 0.2);
    b.setProperty("proportion", 0.4);
    ContourImpl::calculateThickness(a, b, out, 0.5, nullptr);
    double p = 0;
    EXPECT_TRUE(out.getProperty("proportion", p, 0));
    EXPECT_DOUBLE_EQ(p, 0.3);
}

TEST_F(ContourRange, HobbyHandlesAlongARun)
{
    ovRestoreRound noRound(false);
    // The handles start at recognisable dummy positions, so one that was not touched can be told
    // from one that was computed.
    const ovContour c = contourOf("on 0 0, curve 1 1, curve 2 2, on 100 100, curve 3 3, curve 4 4, on 200 0", false);
    QVector<QPointF> points{QPointF(0, 0), QPointF(100, 100), QPointF(200, 0)};
    // Two handles for each span between neighbouring points, in contour order: three points need
    // four. The call empties both lists, but the contour's own nodes have moved.
    QVector<ovNode> handles{c.at(1), c.at(2), c.at(4), c.at(5)};
    ContourImpl::_processHobby(points, handles, QPointF(), QPointF(), false, true);
    EXPECT_TRUE(points.isEmpty() && handles.isEmpty());
    std::vector<ts::Curve> want;
    // The same spline taken straight from the library: q1 and q2 of span i belong to handles 2i
    // and 2i + 1 of the list.
    ts::hobbySplines({ts::Point(0, 0), ts::Point(100, 100), ts::Point(200, 0)}, want, false, ts::Point(), ts::Point(), true);
    ASSERT_EQ(want.size(), 2u);
    EXPECT_EQ(c.at(1).point(), QPointF(1, 1)) << "first handle not asked for";
    EXPECT_NEAR(c.at(2).x(), want[0].q2.x, 1e-9);
    EXPECT_NEAR(c.at(2).y(), want[0].q2.y, 1e-9);
    EXPECT_NEAR(c.at(4).x(), want[1].q1.x, 1e-9);
    EXPECT_NEAR(c.at(5).y(), want[1].q2.y, 1e-9);

    // Counts that do not match leave every handle alone.
    QVector<QPointF> three{QPointF(0, 0), QPointF(100, 100), QPointF(200, 0)};
    // Three points need four handles and get one. Both end flags are on, so this handle would move
    // if the call went ahead.
    QVector<ovNode> one{c.at(1)};
    ContourImpl::_processHobby(three, one, QPointF(), QPointF(), true, true);
    EXPECT_EQ(c.at(1).point(), QPointF(1, 1));
}

} // namespace
