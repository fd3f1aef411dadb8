// Structural edits of a contour: inserting nodes without changing the outline, breaking with and
// without a gap, extending an end and cleaning up superfluous nodes.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;

// Each test makes a contour from text, edits it in place and checks it in one of two ways: by its
// node list, or by its distance from a clone taken before the edit. The clone is needed because
// the edits change the nodes even through a const ovContour. Segment parameters count along the
// contour: the whole part picks the segment and the fraction the place in it. Strong rounding is
// off except in one insertion case, as whole-number coordinates would hide small errors.
class ContourEdit : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

// Rounds to six decimals so that tiny errors do not break a text comparison: 49.9999999 prints as
// 50. Adding 0.0 turns a negative zero into a plain 0, which would otherwise print with a sign.
QString textOf(const ovContour& c)
{
    QStringList parts;
    for (const ovNode& n : c.nodes())
        parts << QStringLiteral("%1 %2 %3")
                     .arg(ovNode::typeToStr(n.nodeType()))
                     .arg(std::round(n.x() * 1e6) / 1e6 + 0.0)
                     .arg(std::round(n.y() * 1e6) / 1e6 + 0.0);
    return parts.join(", ");
}

// The largest distance from points sampled along one outline to the other (its nearest point).
double outlineDistance(const ovContour& a, const ovContour& b)
{
    // Measures one way only: a part of b that a lacks goes unnoticed, which is why several tests
    // call it in both directions. An a without segments gives 0.
    double worst = 0;
    for (const CurveEx& s : a.segments())
        for (int i = 0; i <= 50; ++i) {
            // When findNearest reports failure, the 1e9 returned is beyond any limit used here, so
            // the test fails instead of passing on an unset distance.
            double t = 0, dist = -1;
            if (!b.findNearest(s.calc(i / 50.0), t, dist, 0))
                return 1e9;
            worst = std::max(worst, dist);
        }
    return worst;
}

TEST_F(ContourEdit, InsertedNodesLeaveTheOutline)
{
    struct Case {
        const char* name;
        const char* nodes;
        bool closed;
        double t;
        bool strong;
        const char* after;
        QPointF at;
    };
    // On the closed triangle 2.25 is a quarter of the way along segment 2, from 100 100 back to 0
    // 0, which is 75 75. For the cubic at 0.5, halving the sides gives 0 20, 30 70 and 80 100,
    // halving again 15 45 and 55 85, and once more the new node 35 65.
    const Case cases[] = {
        {"line middle", "on 0 0, on 100 0, on 100 100", false, 0.5, false, "on 0 0, on 50 0, on 100 0, on 100 100", {50, 0}},
        {"closing line", "on 0 0, on 100 0, on 100 100", true, 2.25, false, "on 0 0, on 100 0, on 100 100, on 75 75", {75, 75}},
        {"whole parameter: a nameless copy before", "on 0 0, on 100 0, on 100 100", false, 1, false,
         "on 0 0, on 100 0, on 100 0, on 100 100", {100, 0}},
        {"whole parameter at an implied on-curve point", "on 0 0, off 50 50, off 100 50, on 150 0", false, 1, false,
         "on 0 0, off 50 50, on 75 50, off 100 50, on 150 0", {75, 50}},
        {"cubic middle", "on 0 0, curve 0 40, curve 60 100, on 100 100", false, 0.5, false,
         "on 0 0, curve 0 20, curve 15 45, on 35 65, curve 55 85, curve 80 100, on 100 100", {35, 65}},
        {"cubic, strong rounding", "on 0 0, curve 0 41, curve 61 100, on 100 100", false, 0.3, true, "", {}},
    };
    for (const Case& k : cases) {
        ovRestoreRound round(k.strong);
        const ovContour c = contourOf(k.nodes, k.closed);
        // Node 1 is named so that the check for an empty name shows that an inserted node does not
        // take over a neighbour's name.
        c.at(1).setName("named");
        const ovContour original = c.clone();
        const ovNode m = c.insertNodeTo(k.t, false, nullptr);
        ASSERT_FALSE(m.isNull()) << k.name;
        EXPECT_TRUE(c.hasNode(m)) << k.name;
        EXPECT_TRUE(m.name().isEmpty()) << k.name;
        for (int i = 0; i < c.nodesCount(); ++i)
            EXPECT_EQ(c.at(i).index(), i) << k.name;
        if (k.strong) {
            // The new node and the four handles around it took the same rounding step.
            EXPECT_EQ(m.x(), std::round(m.x())) << k.name;
            EXPECT_EQ(m.y(), std::round(m.y())) << k.name;
            // The cubic's four nodes plus the new one and two more handles.
            EXPECT_EQ(c.nodesCount(), 7);
            // Rounding moves the handles, so the outline may shift by up to a unit here instead of
            // 1e-6.
            EXPECT_LT(outlineDistance(c, original), 1.0) << k.name;
            continue;
        }
        EXPECT_EQ(textOf(c), k.after) << k.name;
        EXPECT_NEAR(QLineF(m.point(), k.at).length(), 0, 1e-9) << k.name;
        EXPECT_LT(outlineDistance(c, original), 1e-6) << k.name;
        EXPECT_LT(outlineDistance(original, c), 1e-6) << k.name;
    }
}

TEST_F(ContourEdit, InsertOnQuadraticsSplitsThroughTangents)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        const char* nodes;
        QVector<QPointF> after; // the halves of the quadratic by de Casteljau
        QVector<int> types;
    };
    // The types are 1 at on-curve nodes and 2 at off-curve ones. In the second case the first
    // quadratic ends at the implied point 100 100, halfway between the two off points; splitting
    // at 0.5 gives 25 50, 50 75 and 75 100, and the implied point becomes a real node.
    const Case cases[] = {
        {"one quadratic", "on 0 0, off 50 100, on 100 0", {{0, 0}, {25, 50}, {50, 50}, {75, 50}, {100, 0}}, {1, 2, 1, 2, 1}},
        {"run ending at an implied point", "on 0 0, off 50 100, off 150 100, on 200 0",
         {{0, 0}, {25, 50}, {50, 75}, {75, 100}, {100, 100}, {150, 100}, {200, 0}}, {1, 2, 1, 2, 1, 2, 1}},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, false);
        const ovContour original = c.clone();
        const ovNode m = c.insertNodeTo(0.5, false, nullptr);
        ASSERT_FALSE(m.isNull()) << k.name;
        EXPECT_TRUE(m.isSmooth()) << k.name;
        // Fatal, because the loop below indexes the expected points and types by node number.
        ASSERT_EQ(c.nodesCount(), k.after.size()) << k.name;
        // The tangents are taken 1e-5 inside the segment's ends: the new handles are that close.
        for (int i = 0; i < c.nodesCount(); ++i) {
            EXPECT_LT(QLineF(c.at(i).point(), k.after[i]).length(), 1e-2) << k.name << " node " << i;
            EXPECT_EQ(int(c.at(i).nodeType()), k.types[i]) << k.name << " node " << i;
        }
        EXPECT_LT(outlineDistance(c, original), 1e-2) << k.name;
    }
}

TEST_F(ContourEdit, InsertAtARunStartingAtAnImpliedPoint)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        const char* nodes;
        bool closed;
        double t;
        // A split adds the new node and one more handle, and each implied end of the segment
        // becomes a real node. One implied end therefore gives 3 and two give 4; a piece that
        // turns out straight needs no handle, which takes one off.
        int added;
        double tolerance;
    };
    // The second segment runs from the implied point (100, 100) through (150, 100) to (200, 0).
    const Case cases[] = {
        {"middle: the run is split through the tangents", "on 0 0, off 50 100, off 150 100, on 200 0", false, 1.5, 3, 1e-2},
        // Near the ends the run is split too (a node put beside the handle would move the
        // outline by about half a unit); a tangent within 2 degrees of the end's gives a
        // straight piece, a hundredth of a unit off the curve.
        {"near the start", "on 0 0, off 50 100, off 150 100, on 200 0", false, 1.02, 3, 1e-2},
        {"near the end: the last tangent counts as parallel", "on 0 0, off 50 100, off 150 100, on 200 0", false, 1.97, 2, 2e-2},
        {"near the end of a run ending at an implied point", "off 0 0, off 50 100, off 100 0", true, 0.97, 3, 2e-2},
        {"a closed run of implied points", "off 0 0, off 50 100, off 100 0", true, 0.5, 4, 1e-2},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, k.closed);
        const ovContour original = c.clone();
        // Taken from the clone, since an inserted node shifts the meaning of the parameter on the
        // edited contour.
        const QPointF at = original.calculate(k.t);
        const ovNode m = c.insertNodeTo(k.t, false, nullptr);
        ASSERT_FALSE(m.isNull()) << k.name;
        EXPECT_TRUE(m.isSmooth()) << k.name;
        EXPECT_TRUE(m.isOn()) << k.name;
        EXPECT_LT(QLineF(m.point(), at).length(), 1e-6) << k.name;
        EXPECT_EQ(c.nodesCount(), original.nodesCount() + k.added) << k.name << ": " << textOf(c).toStdString();
        for (int i = 0; i < c.nodesCount(); ++i)
            EXPECT_EQ(c.at(i).index(), i) << k.name;
        // The tangents are taken 1e-5 inside the segment's ends.
        EXPECT_LT(outlineDistance(c, original), k.tolerance) << k.name;
        EXPECT_LT(outlineDistance(original, c), k.tolerance) << k.name;
    }
}

TEST_F(ContourEdit, InsertKeepsSelectionEndsAndNearNodes)
{
    ovRestoreRound noRound(false);
    for (bool both : {true, false}) {
        const ovContour c = contourOf("on 0 0, on 100 0, on 200 0", false);
        c.at(1).setSelected(true);
        // The new node comes out selected only if both of its neighbours are.
        c.at(2).setSelected(both);
        const ovNode m = c.insertNodeTo(1.5, false, nullptr);
        EXPECT_EQ(m.point(), QPointF(150, 0));
        EXPECT_EQ(m.isSelected(), both);
    }
    const ovContour open = contourOf("on 0 0, on 100 0", false);
    // The parameter lies 0.05 units from the start of a 100 unit line, yet the new node lands
    // exactly on 0 0 and becomes node 0.
    const ovNode atStart = open.insertNodeTo(0.0005, true, nullptr);
    EXPECT_EQ(textOf(open), "on 0 0, on 0 0, on 100 0") << "a coincident copy at the front";
    EXPECT_EQ(open.at(0), atStart);

    const ovContour c = contourOf("on 0 0, on 100 0, on 200 0", false);
    // Parameter 1.02 is the point 102 0, 2 units from node 1 and within the tolerance of 5, so the
    // existing node comes back. Parameter 1.2 is 20 units away and makes a new one.
    EXPECT_EQ(c.insertSafeNodeTo(1.02, 5, nullptr), c.at(1)) << "within the tolerance of node 1";
    EXPECT_EQ(c.nodesCount(), 3);
    const ovNode made = c.insertSafeNodeTo(1.2, 5, nullptr);
    EXPECT_EQ(made.point(), QPointF(120, 0));
    EXPECT_EQ(c.nodesCount(), 4);
    EXPECT_TRUE(ovContour().insertNodeTo(0.5, true, nullptr).isNull());
}

TEST_F(ContourEdit, BreakFormsAndGaps)
{
    ovRestoreRound noRound(false);
    const ovContour open = contourOf("on 0 0, on 10 0, on 20 0, on 30 0", false);
    EXPECT_TRUE(open.breakContour(open.at(1)));
    EXPECT_EQ(textOf(open), "on 0 0, on 10 0") << "the rest is dropped";
    // A node that does not belong to the contour is refused.
    EXPECT_FALSE(open.breakContour(ovNode(1, 1, ovNode::On)));

    const ovContour closed = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true);
    ovContour second;
    ovNode a, b;
    // Breaking a closed contour at one node opens it without making a second piece, so second
    // stays invalid and the two nodes handed back are the ends of the same contour.
    EXPECT_TRUE(closed.breakContour(closed.at(2), second, a, b));
    EXPECT_FALSE(second.isValid());
    EXPECT_EQ(a, closed.first());
    EXPECT_EQ(b, closed.last());

    const ovContour line = contourOf("on 0 0, on 100 0, on 200 0", false);
    ovContour rest;
    // Parameter 1 is the node at 100 0, so each piece gets two nodes. With 10 the first piece ends
    // beyond x = 100 and the second starts before it.
    EXPECT_TRUE(line.breakContourExpanded(1, 10, rest));
    ASSERT_TRUE(rest.isValid());
    EXPECT_EQ(line.nodesCount(), 2);
    EXPECT_EQ(rest.nodesCount(), 2);
    // Both new ends moved apart along their lines.
    EXPECT_GT(line.last().x(), 100);
    EXPECT_EQ(line.last().y(), 0);
    EXPECT_LT(rest.first().x(), 100);
    EXPECT_EQ(rest.first().y(), 0);
    EXPECT_EQ(rest.last().point(), QPointF(200, 0));
    // A negative parameter is refused.
    EXPECT_FALSE(line.breakContourExpanded(-1, 10, rest));
}

TEST_F(ContourEdit, ExtendingAnEnd)
{
    ovRestoreRound noRound(false);
    const ovContour line = contourOf("on 0 0, on 100 0", false);
    // The amount is scaled by 30 over the length of the segment, so 1 adds 30 units to either line
    // here: 1.3 times 100 is 130, and later 1 + 30 / 130 times 130 is 160, from 130 down to -30.
    line.extrapolateLast(1);
    EXPECT_EQ(line.first().point(), QPointF(0, 0));
    EXPECT_NEAR(line.last().x(), 130, 1e-9) << "1 + 30 * 1 / 100 of the segment";
    EXPECT_NEAR(line.last().y(), 0, 1e-12);
    line.extrapolateLast(0);
    EXPECT_NEAR(line.last().x(), 130, 1e-9);
    line.extrapolateFirst(1);
    EXPECT_NEAR(line.first().x(), -30, 1e-9) << "1 + 30 / 130 of the reversed segment from 130";

    // A cubic extended along itself: the old end lies on the new segment.
    const ovContour cubic = contourOf("on 0 0, curve 0 40, curve 60 100, on 100 100", false);
    const ovContour original = cubic.clone();
    cubic.extrapolateLast(0.5);
    CurveEx s;
    ASSERT_TRUE(cubic.segment(s, 0));
    double best = 1e9;
    // Only sampled points are compared, so the steps must be fine: a coarse walk could pass the
    // old end by more than the 1e-2 allowed.
    for (int i = 0; i <= 20000; ++i)
        best = std::min(best, QLineF(s.calc(i / 20000.0), QPointF(100, 100)).length());
    EXPECT_LT(best, 1e-2);
    EXPECT_GT(cubic.last().x(), 100);
    EXPECT_EQ(cubic.first().point(), original.first().point());
}

TEST_F(ContourEdit, Cleanup)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        const char* nodes;
        bool closed;
        bool spareNamed;
        bool changed;
        const char* after;
    };
    const Case cases[] = {
        {"retracted handles make a line", "on 0 0, curve 0.005 0, curve 100 0.004, on 100 0, on 100 100", false, false, true,
         "on 0 0, on 100 0, on 100 100"},
        {"node on a straight line", "on 0 0, on 50 0, on 100 0, on 100 100", false, false, true, "on 0 0, on 100 0, on 100 100"},
        {"named node spared", "on 0 0, on 50 0, on 100 0, on 100 100", false, true, false,
         "on 0 0, on 50 0, on 100 0, on 100 100"},
        {"nothing to do", "on 0 0, on 100 0, on 100 100", false, false, false, "on 0 0, on 100 0, on 100 100"},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, k.closed);
        // Node 1 is named in every case, but the name counts only where spareNamed is set: the
        // same straight line loses the node in the second case and keeps it in the third.
        c.at(1).setName("kept");
        EXPECT_EQ(c.cleanup(1, k.spareNamed, false), k.changed) << k.name;
        EXPECT_EQ(textOf(c), k.after) << k.name;
    }
    // A cubic split in two merges back within the tolerance.
    const ovContour split = contourOf("on 0 0, curve 15 30, curve 32.5 52.5, on 50 68.75, curve 67.5 85, curve 85 95, "
                                      "on 100 100",
                                      false);
    const ovContour original = split.clone();
    EXPECT_TRUE(split.cleanup(1, false, false));
    EXPECT_EQ(split.nodesCount(), 4);
    EXPECT_LT(outlineDistance(split, original), 1);
    // A single line leaves nothing to simplify, and both calls report that by returning false.
    EXPECT_FALSE(contourOf("on 0 0, on 10 10", false).improve());
    EXPECT_FALSE(contourOf("on 0 0, on 10 10", false).beautify(1));
}

} // namespace
