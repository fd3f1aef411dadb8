// The handle rules of a node drag: the interpolated nudge and the opposite handle.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/contour/ovmovenodeshelper.h"
#include "model/preferences/ovrestoreround.h"
#include "model/shapes/ovshapedata.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;

// The fixture holds no data, so the tests share nothing through it: a test builds its own contours
// and can change them freely.
class MoveNodesHelper : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

// The two axes are handled separately. Normally a handle's distance from the far node is scaled by
// new extent over old: moving x from 100 to 200 gives factor 2, so 20 becomes 40 and 80 becomes
// 160. On an interpolated axis the handle beside the far node stays at 20 and the one beside the
// moved node takes the whole step, 80 to 180.
TEST_F(MoveNodesHelper, InterpolatedNudgeRescalesTheSegment)
{
    // ix and iy tell whether the far node is interpolated in that axis; out1 belongs to the handle
    // beside the far node, out2 to the one beside the moved node.
    struct Case {
        const char* name;
        bool ix, iy;
        QPointF delta, out1, out2;
    };
    // Far node (0, 0), handles (20, 10) and (80, 40), the moved node now at (100 + dx, 50 + dy).
    const Case cases[] = {
        {"below the threshold", false, false, QPointF(0.05, 0.04), QPointF(20, 10), QPointF(80, 40)},
        {"stretched in x", false, false, QPointF(100, 0), QPointF(40, 10), QPointF(160, 40)},
        {"far node interpolated in x", true, false, QPointF(100, 0), QPointF(20, 10), QPointF(180, 40)},
        {"both axes", false, false, QPointF(-50, 50), QPointF(10, 20), QPointF(40, 80)},
    };
    for (const Case& k : cases) {
        QPointF o1, o2;
        // The function takes the node's position after the move, so the delta is added here and
        // the old extent is found by taking it off again. In the first case scaling would turn 20
        // into 20.01, which the 1e-9 tolerance would catch, so the threshold is really tested.
        const QPointF p1 = QPointF(100, 50) + k.delta;
        ovMoveNodesHelper::interpolatedNudge(o1, o2, QPointF(0, 0), k.ix, k.iy, QPointF(20, 10), QPointF(80, 40), p1,
                                             k.delta);
        EXPECT_NEAR(QLineF(o1, k.out1).length(), 0, 1e-9) << k.name << " " << o1.x() << "," << o1.y();
        EXPECT_NEAR(QLineF(o2, k.out2).length(), 0, 1e-9) << k.name << " " << o2.x() << "," << o2.y();
    }
    // The node form reads the same values from the nodes.
    const ovContour c = contourOf("on 0 0, curve 20 10, curve 80 40, on 200 50", false);
    // The state is written through the node that at() returns and is still there when at(0) is
    // called again below. Node 3 already stands at its new x of 200; with the step of 100 it came
    // from 100, as in the third table case.
    c.at(0).setNodeState(ovNode::On, ovNode::InterpolatedX);
    QPointF o1, o2;
    ovMoveNodesHelper::interpolatedNudge(o1, o2, c.at(0), c.at(1), c.at(2), c.at(3), QPointF(100, 0));
    EXPECT_EQ(o1, QPointF(20, 10));
    EXPECT_EQ(o2, QPointF(180, 40));
}

TEST_F(MoveNodesHelper, OppositeHandle)
{
    // This must be a named local: it has to live until the test ends, and a temporary would be
    // gone before the first contour is built.
    ovRestoreRound noRound(false);
    // With the node at (100, 100), h = (70, 60) is an offset of (-30, -40), mirrored to (130,
    // 140). For a corner, (100, 70) gives just the direction, and the opposite handle keeps its
    // length of 50, ending at (100, 150). At (100.3, 100.2) the handle is about 0.36 from the
    // node, too near to give a direction, so the opposite one stays.
    struct Case {
        const char* name;
        bool smooth;
        QPointF h, expected;
    };
    // Node at (100, 100), other handle at (150, 100); h is where the dragged handle now is.
    const Case cases[] = {
        {"smooth: mirrored", true, QPointF(70, 60), QPointF(130, 140)},
        {"corner: turned, own length", false, QPointF(100, 70), QPointF(100, 150)},
        {"corner: handle on its node", false, QPointF(100.3, 100.2), QPointF(150, 100)},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf("on 0 0, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
        const ovNode n = c.at(2);
        // G2 is set in every case, so the last check shows that it is dropped even where the
        // opposite handle does not move.
        n.setNodeState(ovNode::On, (k.smooth ? ovNode::Smooth : 0) | ovNode::G2);
        // The dragged handle must be in place before the call, because the opposite handle is
        // worked out from where it now stands.
        c.at(1).setXY(k.h, false);
        ovMoveNodesHelper::processAlternative(c.at(1), n, c.at(3));
        EXPECT_NEAR(QLineF(c.at(3).point(), k.expected).length(), 0, 1e-9) << k.name << " " << c.at(3).x() << "," << c.at(3).y();
        EXPECT_FALSE(n.isG2()) << k.name;
    }
}


// One drag step over a single contour found in one object, without a canvas mapping.
struct Drag {
    ovContour c;
    ovShapeData data;
    ovObject owner{ovObject(ovNode(0, 0, ovNode::On))};
    ovContourInfo info;
    // Keys of the nodes already handled in the current step. step() does not empty it, so
    // consecutive calls count as one step until a test clears it.
    QSet<unsigned long long> moved;

    Drag(const QString& text, bool closed) : c(contourOf(text, closed))
    {
        // The contour goes into the shape data before the info that refers to both is built. The
        // info is therefore assigned in the body rather than in the initialiser list.
        data.addContour(c);
        info = ovContourInfo(c, owner, data);
    }
    // Indexes are contour positions, counting handles as well as on-curve nodes. A null stored map
    // means that no drag-start positions are supplied.
    void step(const QList<int>& indexes, const QPointF& offset, bool alternative = false, bool interpolate = false,
              bool keepCurvature = false, const QMap<unsigned long long, QPointF>* stored = nullptr)
    {
        QList<ovNodeInfo> list;
        for (int i : indexes)
            list << ovNodeInfo(c.at(i), info);
        ovMoveNodesHelper::moveNodes(list, offset, moved, stored, alternative, interpolate, keepCurvature, false,
                                     {info});
    }
    // Copies the positions under the same keys as the moved set. Take it before the first step,
    // since a later one would record points that have already been dragged.
    QMap<unsigned long long, QPointF> snapshot() const
    {
        QMap<unsigned long long, QPointF> m;
        for (const ovNode& n : c.nodes())
            m.insert(ovMoveNodesHelper::nodeKey(n), n.point());
        return m;
    }
};

double distance(const QPointF& a, const QPointF& b) { return QLineF(a, b).length(); }

// Twice the area of the triangle: 0 when the three points lie on one line.
double cross(const QPointF& a, const QPointF& b, const QPointF& c)
{
    // The sign follows the order of the points, so callers compare with 0. The result is an area,
    // not a distance: (0, 0), (100, 0), (100, 100) gives 10000.
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

TEST_F(MoveNodesHelper, ANodeMovesOncePerStep)
{
    ovRestoreRound noRound(false);
    Drag d("on 0 0, on 100 0, on 100 100", false);
    // Listing node 1 twice must not add the offset twice: x ends at 110, not 120.
    d.step({1, 1}, QPointF(10, 5));
    EXPECT_EQ(d.c.at(1).point(), QPointF(110, 5));
    // The second call of the same step finds it in the moved set.
    d.step({1, 2}, QPointF(10, 5));
    EXPECT_EQ(d.c.at(1).point(), QPointF(110, 5));
    EXPECT_EQ(d.c.at(2).point(), QPointF(110, 105));
    EXPECT_EQ(d.c.at(0).point(), QPointF(0, 0));
}

TEST_F(MoveNodesHelper, OnlyNodesFoundThroughTheListedContoursMove)
{
    ovRestoreRound noRound(false);
    Drag d("on 0 0, on 100 0, on 100 100", false);
    // The same contour found in another object (another shape using the same content).
    const ovContourInfo elsewhere(d.c, ovObject(ovNode(1, 1, ovNode::On)), d.data);
    // The node is described through the other object, while the contour list names just d.info.
    // The contour is the same, so the owner alone makes the difference, and the skipped node is
    // not entered in the moved set either.
    ovMoveNodesHelper::moveNodes({ovNodeInfo(d.c.at(1), elsewhere)}, QPointF(10, 0), d.moved, nullptr, false, false,
                                 false, false, {d.info});
    EXPECT_EQ(d.c.at(1).point(), QPointF(100, 0));
    EXPECT_TRUE(d.moved.isEmpty());
}

TEST_F(MoveNodesHelper, CanvasOffsetIsMappedIntoContourCoordinates)
{
    ovRestoreRound noRound(false);
    Drag d("on 0 0, on 100 0, on 100 100", false);
    // Content drawn at twice its size and shifted: a canvas step of 20 is 10 units.
    QTransform t;
    // Translate comes before scale, so a point p is drawn at 2p + (300, 40). The offset is a
    // direction and must ignore the shift: (20, -8) becomes (10, -4), and the node goes from (100,
    // 0) to (110, -4).
    t.translate(300, 40);
    t.scale(2, 2);
    const ovContourInfo scaled(d.c, d.owner, d.data, t);
    ovMoveNodesHelper::moveNodes({ovNodeInfo(d.c.at(1), scaled)}, QPointF(20, -8), d.moved, nullptr, false, false,
                                 false, false, {scaled});
    EXPECT_NEAR(distance(d.c.at(1).point(), QPointF(110, -4)), 0, 1e-9);
}

// The handle is turned around the moved node to continue the line, keeping its length. In the
// first case the node goes to (110, 30) and the handle, 50 long, to about (158.24, 43.16). In the
// last case the node ends at (0.5, 0.3), about 0.58 from the line's end, too short a line to take
// a direction from, so the handle stays.
TEST_F(MoveNodesHelper, SmoothNodeBetweenLineAndCurveKeepsItsHandleOnTheLine)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        const char* text;
        int node, handle, lineEnd;
        QPointF offset;
        bool handleMoves;
    };
    const Case cases[] = {
        {"curve after", "on 0 0, on 100 0, curve 150 0, curve 200 50, on 200 100", 1, 2, 0, QPointF(10, 30), true},
        {"curve before", "on 200 100, curve 200 50, curve 150 0, on 100 0, on 0 0", 3, 2, 4, QPointF(-20, 15), true},
        {"within 1 of the line's end", "on 0 0, on 100 0, curve 150 0, curve 200 50, on 200 100", 1, 2, 0,
         QPointF(-99.5, 0.3), false},
    };
    for (const Case& k : cases) {
        Drag d(k.text, false);
        d.c.at(k.node).setNodeState(ovNode::On, ovNode::Smooth);
        const QPointF handle = d.c.at(k.handle).point();
        // Handle position and length are read before the step, as the step changes both points
        // they come from.
        const double length = distance(handle, d.c.at(k.node).point());
        d.step({k.node}, k.offset);
        const QPointF p = d.c.at(k.node).point(), h = d.c.at(k.handle).point(), m = d.c.at(k.lineEnd).point();
        EXPECT_NEAR(distance(p, d.c.at(k.node).point()), 0, 0) << k.name;
        if (!k.handleMoves) {
            EXPECT_EQ(h, handle) << k.name;
            continue;
        }
        EXPECT_NEAR(distance(h, p), length, 1e-9) << k.name;
        EXPECT_NEAR(cross(m, p, h), 0, 1e-6) << k.name;
        // The zero area above would also accept a handle folded back towards the line's end; this
        // comparison rules that out.
        EXPECT_GT(distance(h, m), distance(p, m)) << k.name << ": beyond the node";
        // The turned handle is marked as moved, so that a later call in the same step does not
        // shift it again.
        EXPECT_TRUE(d.moved.contains(ovMoveNodesHelper::nodeKey(d.c.at(k.handle)))) << k.name;
    }
}

TEST_F(MoveNodesHelper, AlternativeDragSlidesASmoothNodeAlongItsTangent)
{
    ovRestoreRound noRound(false);
    Drag d("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
    d.c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    // bcp0 holds the incoming handle's offset from the node: (50, 100) - (100, 100).
    d.c.at(3).setProperty("bcp0", QPointF(-50, 0));
    // The handles lie on a horizontal tangent, so (10, 20) is reduced to (10, 0). They stay put
    // while the node moves 10 to the right, so the offsets become -50 - 10 = -60 and 50 - 10 = 40.
    d.step({3}, QPointF(10, 20), true);
    EXPECT_NEAR(distance(d.c.at(3).point(), QPointF(110, 100)), 0, 1e-9);
    EXPECT_EQ(d.c.at(2).point(), QPointF(50, 100));
    EXPECT_EQ(d.c.at(4).point(), QPointF(150, 100));
    // The kept handle offsets now measure from the new place.
    EXPECT_EQ(d.c.at(3).property("bcp0").toPointF(), QPointF(-60, 0));
    // bcp1 was not set before the drag; the step writes both offsets.
    EXPECT_EQ(d.c.at(3).property("bcp1").toPointF(), QPointF(40, 0));

    // A G2 node is dragged freely.
    Drag g("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
    g.c.at(3).setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
    g.step({3}, QPointF(10, 20), true);
    EXPECT_EQ(g.c.at(3).point(), QPointF(110, 120));
}

TEST_F(MoveNodesHelper, AlternativeHandleDragTurnsTheOppositeHandle)
{
    ovRestoreRound noRound(false);
    // Smooth: the dragged handle reaches (150, 110), an offset of (50, 10), mirrored to (50, 90).
    // Corner: it reaches (100, 150), so the opposite handle points the other way at its own length
    // of 50, to (100, 50).
    struct Case {
        const char* name;
        bool smooth;
        QPointF offset, expected;
    };
    // Node (100, 100); the dragged handle starts at (150, 100), the opposite one at (50, 100).
    const Case cases[] = {
        {"smooth: mirrored", true, QPointF(0, 10), QPointF(50, 90)},
        {"corner: opposite at its own length", false, QPointF(-50, 50), QPointF(100, 50)},
        {"corner: handle onto its node", false, QPointF(-49.8, 0.3), QPointF(50, 100)},
    };
    for (const Case& k : cases) {
        Drag d("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
        d.c.at(3).setNodeState(ovNode::On, k.smooth ? ovNode::Smooth : ovNode::None);
        d.step({4}, k.offset, true);
        EXPECT_EQ(d.c.at(4).point(), QPointF(150, 100) + k.offset) << k.name;
        EXPECT_NEAR(distance(d.c.at(2).point(), k.expected), 0, 1e-9)
            << k.name << " " << d.c.at(2).x() << "," << d.c.at(2).y();
    }
    // With an on-curve node in the step the opposite handles are left to the node rules.
    Drag d("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
    d.c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    // Index 6 is an on-curve node. Without it this offset would mirror handle 2 to (50, 90), as in
    // the first case above.
    d.step({4, 6}, QPointF(0, 10), true);
    EXPECT_EQ(d.c.at(2).point(), QPointF(50, 100));
}

TEST_F(MoveNodesHelper, HandleOfASmoothNodeNextToALineStaysOnTheLine)
{
    ovRestoreRound noRound(false);
    // The free position would be (160, 30). Projection onto the line's extension drops the y part,
    // while a kept length of 40 ignores the dragged distance and gives 100 + 40 = 140.
    struct Case {
        const char* name;
        bool withLength, selectNodeToo;
        QPointF expected;
    };
    // Line (0, 0)-(100, 0), smooth node (100, 0), its handle (150, 0) dragged by (10, 30).
    const Case cases[] = {
        {"projected onto the extension", false, false, QPointF(160, 0)},
        {"kept length", true, false, QPointF(140, 0)},
        {"selected with its node: free", false, true, QPointF(160, 30)},
    };
    for (const Case& k : cases) {
        Drag d("on 0 0, on 100 0, curve 150 0, curve 200 50, on 200 100", false);
        d.c.at(1).setNodeState(ovNode::On, ovNode::Smooth);
        if (k.withLength)
            d.c.at(1).setProperty("bcp1", QPointF(40, 0));
        // The rule looks at the selection flags and not just at the nodes passed to the step: the
        // handle alone is listed in all cases, so the node stays at (100, 0) even when selected.
        d.c.at(2).setSelected(true);
        if (k.selectNodeToo)
            d.c.at(1).setSelected(true);
        d.step({2}, QPointF(10, 30));
        EXPECT_NEAR(distance(d.c.at(2).point(), k.expected), 0, 1e-9)
            << k.name << " " << d.c.at(2).x() << "," << d.c.at(2).y();
    }
}

TEST_F(MoveNodesHelper, HandleStaysOnItsLineWhileBothHandlesOfASmoothNodeMove)
{
    ovRestoreRound noRound(false);
    Drag d("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
    d.c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    d.c.at(2).setSelected(true);
    d.c.at(4).setSelected(true);
    // Handle 4 would go to (170, 130); its line through the node is y = 100, hence (170, 100).
    d.step({4}, QPointF(20, 30));
    // No kept length: the handle is projected onto its own line through the node.
    EXPECT_NEAR(distance(d.c.at(4).point(), QPointF(170, 100)), 0, 1e-9);
    d.c.at(3).setProperty("bcp1", QPointF(25, 0));
    // Without clearing the set, handle 4 would count as already moved and stay at x = 170 instead
    // of taking the kept length, 100 + 25.
    d.moved.clear();
    d.step({4}, QPointF(20, 30));
    EXPECT_NEAR(distance(d.c.at(4).point(), QPointF(125, 100)), 0, 1e-9);
}

TEST_F(MoveNodesHelper, G2PartnerFollowsTheDraggedHandle)
{
    ovRestoreRound noRound(false);
    Drag d("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 130, curve 200 50, on 200 0", false);
    d.c.at(3).setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
    const QMap<unsigned long long, QPointF> start = d.snapshot();
    // Alternative: the partner takes the opposite direction at its own drag-start length (50).
    d.step({4}, QPointF(5, 5), true, false, false, &start);
    // (50, 30) is the dragged handle's offset from the node at the start of the drag, before the
    // (5, 5) step. Scaled to length 50 and reversed, it puts the partner near (57.13, 74.28).
    EXPECT_NEAR(distance(d.c.at(2).point(), QPointF(100, 100) - QPointF(50, 30) / std::hypot(50, 30) * 50), 0, 1e-9)
        << d.c.at(2).x() << "," << d.c.at(2).y();
    EXPECT_TRUE(d.moved.contains(ovMoveNodesHelper::nodeKey(d.c.at(2))));
    // Without alternative the partner is only marked, so the node's other rules leave it alone.
    Drag e("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 130, curve 200 50, on 200 0", false);
    e.c.at(3).setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
    const QMap<unsigned long long, QPointF> start2 = e.snapshot();
    e.step({4}, QPointF(5, 5), false, false, false, &start2);
    EXPECT_EQ(e.c.at(2).point(), QPointF(50, 100));
    EXPECT_TRUE(e.moved.contains(ovMoveNodesHelper::nodeKey(e.c.at(2))));
}

TEST_F(MoveNodesHelper, InterpolatePassNudgesTheHandlesOfBothSegments)
{
    ovRestoreRound noRound(false);
    const char* text = "on 0 0, curve 20 10, curve 80 40, on 100 50, curve 120 60, curve 180 90, on 200 100";
    Drag d(text, false);
    d.step({3}, QPointF(10, -10), false, true);
    // An untouched copy supplies the input, since the handles in d have already been nudged.
    const ovContour ref = contourOf(text, false);
    // Before the node the factors are 1.1 in x and 0.8 in y, so (80, 40) becomes (88, 32). After
    // it the extents run back from (200, 100), giving 0.9 and 1.2, so (120, 60) becomes (128, 52).
    QPointF o1, o2;
    // Before the node: far node 0, handles 1 and 2; after it: far node 6, handles 5 and 4.
    ovMoveNodesHelper::interpolatedNudge(o1, o2, ref.at(0).point(), false, false, ref.at(1).point(),
                                         ref.at(2).point(), QPointF(110, 40), QPointF(10, -10));
    EXPECT_NEAR(distance(d.c.at(1).point(), o1), 0, 1e-9);
    EXPECT_NEAR(distance(d.c.at(2).point(), o2), 0, 1e-9);
    ovMoveNodesHelper::interpolatedNudge(o1, o2, ref.at(6).point(), false, false, ref.at(5).point(),
                                         ref.at(4).point(), QPointF(110, 40), QPointF(10, -10));
    EXPECT_NEAR(distance(d.c.at(5).point(), o1), 0, 1e-9);
    EXPECT_NEAR(distance(d.c.at(4).point(), o2), 0, 1e-9);
    // The checks above compare with the same function, so they would also pass if it left the
    // handles alone; this one shows that they moved.
    EXPECT_NE(d.c.at(2).point(), QPointF(80, 40));

    // With a stored map the nudge is measured from the drag's start, so two steps equal one.
    Drag e(text, false);
    const QMap<unsigned long long, QPointF> start = e.snapshot();
    e.step({3}, QPointF(4, -6), false, true, false, &start);
    // A new step starts with an empty set, or node 3 would be skipped. The offsets (4, -6) and (6,
    // -4) add up to the single step's (10, -10).
    e.moved.clear();
    e.step({3}, QPointF(6, -4), false, true, false, &start);
    for (int i : {1, 2, 4, 5})
        EXPECT_NEAR(distance(e.c.at(i).point(), d.c.at(i).point()), 0, 1e-9) << i;
}

TEST_F(MoveNodesHelper, KeepCurvatureAdjustsBothSegmentsTogether)
{
    ovRestoreRound noRound(false);
    Drag d("on 0 0, curve 10 60, curve 60 100, on 100 100, curve 130 100, curve 200 80, on 220 0", false);
    d.c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    d.step({3}, QPointF(5, 12), false, false, true);
    // The two segments adjusted together, as the curve object does it on its own.
    CurveEx a(QPointF(0, 0), QPointF(10, 60), QPointF(60, 100), QPointF(105, 112));
    CurveEx b(QPointF(105, 112), QPointF(130, 100), QPointF(200, 80), QPointF(220, 0));
    // The call changes both curves, so the expected points are read after it. Both were built with
    // the node already at (105, 112), because the adjustment follows the move.
    a.smoothCurvature(b, true);
    const QPointF expected[4] = {a.points[1], a.points[2], b.points[1], b.points[2]};
    const int handles[4] = {1, 2, 4, 5};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(distance(d.c.at(handles[k]).point(), expected[k]), 0, 1e-9) << handles[k];
    EXPECT_NEAR(cross(d.c.at(2).point(), d.c.at(3).point(), d.c.at(4).point()), 0, 1e-6);
    for (int i : {1, 2, 4, 5})
        EXPECT_TRUE(d.moved.contains(ovMoveNodesHelper::nodeKey(d.c.at(i)))) << i;

    // A corner node gets its handles back from the drag's start and a smart sharpness.
    Drag e("on 0 0, curve 10 60, curve 60 100, on 100 100, curve 130 60, curve 200 80, on 220 0", false);
    const QMap<unsigned long long, QPointF> start = e.snapshot();
    // Displaced after the snapshot, so that the step has something to restore: it must start again
    // from (60, 100), not from here.
    e.c.at(2).setXY(QPointF(70, 110), false);
    e.step({3}, QPointF(5, 12), false, false, true, &start);
    EXPECT_EQ(e.c.at(3).point(), QPointF(105, 112));
    const ovContour ref = contourOf("on 0 0, curve 10 60, curve 60 100, on 105 112, curve 130 60, curve 200 80, on 220 0", false);
    // Dividing the far handle's offset by 0.6 gives the apex (10, 60) / 0.6 = (16.67, 100); the
    // near handle goes 0.6 of the way there from (105, 112), to (52, 104.8).
    ref.at(3).setSmartSharp(0.6);
    EXPECT_NE(ref.at(2).point(), QPointF(70, 110));
    for (int i : {1, 2, 4, 5})
        EXPECT_NEAR(distance(e.c.at(i).point(), ref.at(i).point()), 0, 1e-9) << i;
}

TEST_F(MoveNodesHelper, CollectChangesGrowsTheRepaintArea)
{
    ovRestoreRound noRound(false);
    Drag d("on 0 0, on 100 0, on 100 100, on 0 100", true);
    // An area left by an earlier change, far from the shape, shows that the new one is united with
    // it and does not replace it.
    d.data.setProperty("rect_to_update", QRectF(-300, 0, 10, 10));
    ovMoveNodesHelper::collectChanges({d.info}, true);
    QRectF r;
    ASSERT_TRUE(d.data.getProperty("rect_to_update", r));
    // The shape's box of 0 to 100 grows by 25 on each side to -25 to 125. United with the earlier
    // area, x runs from -300 to 125, which is 425 wide, and y from -25 to 125.
    EXPECT_EQ(r, QRectF(-300, -25, 425, 150));

    // Without the whole shape only the changed nodes count.
    Drag e("on 0 0, on 100 0, on 100 100, on 0 100", true);
    e.step({2}, QPointF(10, 10));
    ovMoveNodesHelper::collectChanges({e.info}, false);
    ASSERT_TRUE(e.data.getProperty("rect_to_update", r));
    // No earlier area was set on this data, so the result is exactly the contour's own change
    // rectangle.
    EXPECT_EQ(r, e.c.getChangesRect());
    EXPECT_TRUE(r.contains(QPointF(110, 110)));
}

} // namespace
