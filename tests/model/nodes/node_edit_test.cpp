// Node conversions, removal tests, start nodes, moves with handles, copies and kept handle offsets.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/curveex.h"
#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"

#include "tessaron/geometry/Curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;

// Checks editing operations on contour nodes by building a contour from a short text, calling one
// operation on a node and comparing the resulting text, property or return value. Nodes taken from
// a const contour are handles onto its shared data, so an edit through a const node shows up in
// the contour that textOf prints. Each test first runs the storage setup. Most of them also create
// a local rounding switch before the contour, because whole-unit rounding would change the
// expected coordinates.
class NodeEdit : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

// The node text with coordinates to 1e-6, so that products of 0.33 compare.
QString textOf(const ovContour& c)
{
    // Adding 0.0 turns a negative zero into a plain zero. A coordinate of -1e-9 rounds to -0,
    // which would otherwise be printed with its sign and fail the comparison with "0".
    QStringList parts;
    for (const ovNode& n : c.nodes())
        parts << QStringLiteral("%1 %2 %3")
                     .arg(ovNode::typeToStr(n.nodeType()))
                     .arg(std::round(n.x() * 1e6) / 1e6 + 0.0)
                     .arg(std::round(n.y() * 1e6) / 1e6 + 0.0);
    return parts.join(", ");
}

TEST_F(NodeEdit, ConvertToCurveAndBack)
{
    // With false, fractional results survive. TransformRoundsHandlesByTheSameStep passes true and
    // gets whole units instead.
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        const char* nodes;
        bool closed;
        // Index of the node that ends the segment, not the one that starts it. Index 1 therefore
        // converts the line from node 0 to node 1, and index 0 has a segment only in a closed
        // contour.
        int at;
        bool smooth;
        bool result;
        const char* after;
    };
    // Plain handles lie at 0.33 of the segment from each end, giving 33 and 67 on a line of 100.
    // In the smooth case the neighbouring lines y = 0 and x = 200 meet at (200, 0), and the factor
    // 0.6 takes each handle that far towards it: 100 + 0.6 * 100 = 160 and 100 - 0.6 * 100 = 40.
    // Parallel neighbours have no such meeting point, so the 33-unit handles are turned to run
    // along them.
    const Case cases[] = {
        {"plain line", "on 0 0, on 100 0", false, 1, false, true, "on 0 0, curve 33 0, curve 67 0, on 100 0"},
        {"already a curve", "on 0 0, curve 10 10, curve 20 10, on 30 0", false, 3, false, false,
         "on 0 0, curve 10 10, curve 20 10, on 30 0"},
        {"first node of an open contour", "on 0 0, on 100 0", false, 0, false, false, "on 0 0, on 100 0"},
        {"closing segment", "on 0 0, on 100 0, on 100 100", true, 0, false, true,
         "on 0 0, on 100 0, on 100 100, curve 67 67, curve 33 33"},
        {"a handle", "on 0 0, off 50 50, on 100 0", false, 1, false, false, "on 0 0, off 50 50, on 100 0"},
        {"smooth towards the corner of the neighbours", "on 0 0, on 100 0, on 200 100, on 200 200", false, 2, true, true,
         "on 0 0, on 100 0, curve 160 0, curve 200 40, on 200 100, on 200 200"},
        {"parallel neighbours: the thirds, turned along them", "on 0 0, on 100 0, on 100 100, on 200 100", false, 2,
         true, true, "on 0 0, on 100 0, curve 133 0, curve 67 100, on 100 100, on 200 100"},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, k.closed);
        EXPECT_EQ(c.at(k.at).convertToCurve(k.smooth, 0.6), k.result) << k.name;
        EXPECT_EQ(textOf(c), k.after) << k.name;
        // Inserting two handles shifts the nodes behind them, so each node's own index must still
        // match its place in the list. A refused conversion must leave the indexes intact too.
        for (int i = 0; i < c.nodesCount(); ++i)
            ASSERT_EQ(c.at(i).index(), i) << k.name;
    }
    // Made smooth where the handles allow it.
    const ovContour s = contourOf("on 0 0, on 100 0, on 200 100, on 200 200", false);
    // The two new handles push the converted node from index 2 to 4, so the ends of the new curve
    // are nodes 1 and 4.
    ASSERT_TRUE(s.at(2).convertToCurve(true, 0.6));
    EXPECT_TRUE(s.at(1).isSmooth());
    EXPECT_TRUE(s.at(4).isSmooth());

    // Back to lines: both handles go, on either side of the list's end.
    const ovContour open = contourOf("on 0 0, curve 30 0, curve 70 0, on 100 0, on 100 100", false);
    EXPECT_FALSE(open.at(4).convertToLine()) << "the segment is a line already";
    EXPECT_FALSE(open.at(1).convertToLine()) << "a handle";
    EXPECT_TRUE(open.at(3).convertToLine());
    EXPECT_EQ(textOf(open), "on 0 0, on 100 0, on 100 100");
    // The curve into node 0 keeps its handles at the end of the list, at indexes 3 and 4, so the
    // removal has to wrap around from the front.
    const ovContour closed = contourOf("on 0 0, on 100 0, on 100 100, curve 50 100, curve 0 50", true);
    EXPECT_TRUE(closed.at(0).convertToLine());
    EXPECT_EQ(textOf(closed), "on 0 0, on 100 0, on 100 100");

    // Both sides of a node: only the line side is converted.
    const ovContour mixed = contourOf("on 0 0, on 100 0, curve 150 0, curve 200 50, on 200 100", false);
    EXPECT_TRUE(mixed.at(1).convertToCurves());
    EXPECT_EQ(textOf(mixed), "on 0 0, curve 33 0, curve 67 0, on 100 0, curve 150 0, curve 200 50, on 200 100");
    // The first call moved this node from index 1 to 3. Both of its sides are curves by now, so
    // nothing is left to convert.
    EXPECT_FALSE(mixed.at(3).convertToCurves());
    EXPECT_FALSE(contourOf("on 0 0, off 5 5, on 10 0", false).at(1).convertToCurves());
}

TEST_F(NodeEdit, CanBeKilled)
{
    ovRestoreRound noRound(false);
    // One cubic without extrema, split at its middle by de Casteljau.
    const QPointF p0(0, 0), p1(30, 60), p2(70, 90), p3(100, 100);
    // The halves meet at m = (50, 68.75), with d = (32.5, 52.5) and e = (67.5, 85) as the handles
    // beside it. Because d, m and e lie on one line, the node at m can go without changing the
    // shape.
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, cc = (p2 + p3) / 2, d = (a + b) / 2, e = (b + cc) / 2,
                  m = (d + e) / 2;
    const QString split = QStringLiteral("on 0 0, curve %1 %2, curve %3 %4, on %5 %6, curve %7 %8, curve %9 %10, on 100 100")
                              .arg(a.x()).arg(a.y()).arg(d.x()).arg(d.y()).arg(m.x()).arg(m.y())
                              .arg(e.x()).arg(e.y()).arg(cc.x()).arg(cc.y());
    struct Case {
        const char* name;
        QString nodes;
        int at;
        double tolerance;
        // Expected answer: 0 when the node must stay, 1 when it can go and leave a line or an
        // almost coincident neighbour, 4 when the two cubics around it merge into one.
        int code;
    };
    const Case cases[] = {
        {"straight through", "on 0 0, on 50 0, on 100 0", 1, 1, 1},
        {"a corner", "on 0 0, on 50 10, on 100 0", 1, 1, 0},
        {"next to the next node, after a curve", "on 0 0, curve 30 30, curve 60 30, on 99.8 0.1, on 100 0", 3, 1, 1},
        {"a handle", "on 0 0, off 50 10, on 100 0", 1, 1, 0},
        {"split cubic", split, 3, 1, 4},
        {"split cubic, negative tolerance", split, 3, -1, 0},
        {"end of an open contour", "on 0 0, on 50 0", 1, 1, 0},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, false);
        ts::Curve merged;
        EXPECT_EQ(c.at(k.at).canBeKilled(&merged, k.tolerance), k.code) << k.name;
        // Only the answer 4 comes with a merged curve to examine.
        if (k.code != 4)
            continue;
        // The merged curve runs along the cubic the two halves came from, ends included.
        const ts::Curve whole(ts::Point(0, 0), ts::Point(30, 60), ts::Point(70, 90), ts::Point(100, 100));
        EXPECT_EQ(merged.point(0).x, 0);
        EXPECT_EQ(merged.point(1).y, 100);
        // The step is 1/16, which binary floating point holds exactly, so t reaches 1 without
        // drift and the end point is tested as well.
        for (double t = 0; t <= 1; t += 0.0625) {
            const ts::Point got = merged.point(t);
            // The merged curve may run at a different pace than the original, so equal t values
            // need not match. The nearest of 4001 points on the original is taken instead; these
            // are at most about 0.05 apart, little against the tolerance of 1.
            double best = 1e9;
            for (int i = 0; i <= 4000; ++i) {
                const ts::Point want = whole.point(i / 4000.0);
                best = std::min(best, std::hypot(got.x - want.x, got.y - want.y));
            }
            EXPECT_LT(best, k.tolerance) << k.name << " t " << t;
        }
    }
}

TEST_F(NodeEdit, MakeStart)
{
    const ovContour c = contourOf("on 0 0, on 1 0, curve 2 0, curve 2 1, on 1 1", true);
    EXPECT_FALSE(c.at(0).makeStart()) << "already first";
    EXPECT_FALSE(c.at(2).makeStart()) << "a handle";
    // Held before the call because the list is rotated: index 4 belongs to the handle at (2, 1)
    // afterwards, while this node moves to index 0.
    const ovNode n = c.at(4);
    EXPECT_TRUE(n.makeStart());
    EXPECT_EQ(c.at(0), n);
    EXPECT_EQ(textOf(c), "on 1 1, on 0 0, on 1 0, curve 2 0, curve 2 1");
    EXPECT_FALSE(contourOf("on 0 0, on 1 0", false).at(1).makeStart()) << "open";
}

TEST_F(NodeEdit, SmartMoveCarriesHandlesOnce)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf("on 0 0, curve 10 0, curve 20 10, on 30 10, curve 40 10, curve 50 0, on 60 0", false);
    // Shared by the three calls, the set records what has moved already. The first call shifts
    // node 3 and its handles 2 and 4 by (5, 5), so the next two calls find their nodes in it and
    // change nothing.
    QSet<unsigned long long> moved;
    c.at(3).smartMove(QPointF(5, 5), moved);
    c.at(4).smartMove(QPointF(5, 5), moved);
    c.at(3).smartMove(QPointF(5, 5), moved);
    EXPECT_EQ(textOf(c), "on 0 0, curve 10 0, curve 25 15, on 35 15, curve 45 15, curve 50 0, on 60 0");
    EXPECT_TRUE(c.at(3).isChanged() && c.at(4).isChanged());
    // A handle moved on its own carries nothing.
    c.at(1).smartMove(QPointF(1, 1));
    EXPECT_EQ(textOf(c), "on 0 0, curve 11 1, curve 25 15, on 35 15, curve 45 15, curve 50 0, on 60 0");
    // Setting a position carries the handle by the same difference: the node goes from 60 to 70,
    // so its handle goes from 50 to 60.
    c.at(6).smartSetXY(QPointF(70, 0));
    EXPECT_EQ(textOf(c), "on 0 0, curve 11 1, curve 25 15, on 35 15, curve 45 15, curve 60 0, on 70 0");
}

TEST_F(NodeEdit, TransformRoundsHandlesByTheSameStep)
{
    ovRestoreRound round(true);
    const ovContour c = contourOf("on 0 0, curve 7.5 2.2, on 10 0, curve 13 0, curve 20 5, on 30 0", false);
    // Only this node is transformed. It lands on 10.4 and is rounded to 10, and that correction of
    // -0.4 is what its handles receive.
    c.at(2).applyTransform(QTransform::fromTranslate(0.4, 0));
    EXPECT_EQ(c.at(2).point(), QPointF(10, 0));
    EXPECT_EQ(c.at(3).point(), QPointF(13, 0)) << "on whole units already";
    EXPECT_EQ(c.at(1).point(), QPointF(7, 2)) << "7.5 - 0.4 rounded";

    // The x of 10 becomes 15.5 and is rounded to 16. The result is a separate node that does not
    // belong to the contour.
    const ovNode mapped = c.at(2).cloneMapped(QTransform::fromScale(1.55, 1));
    EXPECT_EQ(mapped.point(), QPointF(16, 0));
    EXPECT_FALSE(c.hasNode(mapped));
    EXPECT_TRUE(ovNode().cloneMapped(QTransform()).isNull());

    const ovNode stored = c.at(2).cloneStore(true);
    unsigned long long oid = 0;
    EXPECT_TRUE(stored.getProperty("_oid", oid, 0));
    // The stored id is the address of the source node's implementation, so it identifies that very
    // node and not an equal one.
    EXPECT_EQ(oid, static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(c.at(2).node_impl())));
    EXPECT_FALSE(c.at(2).cloneStore(false).hasProperty("_oid"));
}

TEST_F(NodeEdit, StoredHandleOffsets)
{
    ovRestoreRound noRound(false);
    struct Case {
        QPointF move;
        const char* after;
    };
    // After a move of 0.6 the handles are put back at their stored offsets and follow the node.
    // After 1.5 the move is too large, and they stay at 50 and 150.
    const Case cases[] = {
        {QPointF(0.6, 0), "on 0 0, curve 0 50, curve 50.6 100, on 100.6 100, curve 150.6 100, curve 200 50, on 200 0"},
        {QPointF(1.5, 0), "on 0 0, curve 0 50, curve 50 100, on 101.5 100, curve 150 100, curve 200 50, on 200 0"},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
        const ovNode n = c.at(3);
        // The offsets and the test parameters must both be stored before the move, since
        // restoreCoordinates judges the move against them.
        n.storeCoordinates();
        n.storeTestParameters();
        EXPECT_TRUE(n.hasProperty("stored_next") && n.hasProperty("stored_prev") && n.hasProperty("stored_norm"));
        n.setXY(n.point() + k.move, false);
        n.restoreCoordinates();
        EXPECT_EQ(textOf(c), k.after) << k.move.x();
        EXPECT_FALSE(n.hasProperty("stored_node")) << "cleared in both cases";
    }
    // A turn of the normal beyond 0.1 keeps the handles where they are.
    const ovContour c = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
    c.at(3).storeCoordinates();
    c.at(3).storeTestParameters();
    // Moving one handle up by 30 turns the normal. The node itself then moves just 0.5, less than
    // the 0.6 that was accepted above, so it is the turn that stops the handle from returning to
    // its offset.
    c.at(4).setXY(QPointF(150, 130), false);
    c.at(3).setXY(QPointF(100.5, 100), false);
    c.at(3).restoreCoordinates();
    EXPECT_EQ(c.at(4).point(), QPointF(150, 130));
}

TEST_F(NodeEdit, CompareAndThickness)
{
    const ovContour c = contourOf("on 0 0, on 10 0, off 20 0", false);
    const ovNode a = c.at(0), b = ovNode(QPointF(0, 0), ovNode::On), far = c.at(1), off = ovNode(0, 0, ovNode::Off);
    EXPECT_TRUE(a.compare(b, 0, QPointF()));
    // The third argument is the expected displacement between the nodes: 10 units apart with an
    // offset of 10 leaves no difference. Without the offset, a tolerance of 9.9 is too small.
    EXPECT_TRUE(a.compare(far, 0, QPointF(10, 0)));
    EXPECT_FALSE(a.compare(far, 9.9, QPointF()));
    EXPECT_FALSE(a.compare(off, 0, QPointF())) << "types differ";
    EXPECT_FALSE(a.compare(ovNode(), 100, QPointF()));
    a.setProperty("thickness", 2.0);
    EXPECT_FALSE(a.compare(b, 0, QPointF())) << "thickness on one side";
    a.copyThickness(b);
    EXPECT_TRUE(a.compare(b, 0, QPointF()));
    b.setProperty("thickness", 3.0);
    EXPECT_FALSE(a.compare(b, 0, QPointF()));
    b.setProperty("thickness", -1.0);
    a.setProperty("thickness", -2.0);
    EXPECT_TRUE(a.compare(b, 0, QPointF())) << "negative counts as none";
}

TEST_F(NodeEdit, SelectedAloneAndSegment)
{
    const ovContour c = contourOf("on 0 0, on 10 0, curve 20 0, curve 30 10, on 30 20, off 20 30, off 10 30, on 0 20", true);
    c.at(1).setSelected(true);
    EXPECT_TRUE(c.at(1).isSelectedAlone());
    c.at(4).setSelected(true);
    EXPECT_FALSE(c.at(1).isSelectedAlone()) << "the next on node across the handles is selected";
    EXPECT_FALSE(c.at(2).isSelectedAlone()) << "a cubic handle";

    struct Case {
        int at;
        bool ok;
        QList<QPointF> points;
    };
    // A segment is asked for by its end node and has two points for a line, three for a quadratic
    // and four for a cubic. Between two neighbouring off nodes the curve passes through their
    // midpoint, so the segment ending at node 7 starts at (15, 30), halfway between (20, 30) and
    // (10, 30). A cubic handle such as node 3 yields none.
    const Case cases[] = {
        {1, true, {QPointF(0, 0), QPointF(10, 0)}},
        {4, true, {QPointF(10, 0), QPointF(20, 0), QPointF(30, 10), QPointF(30, 20)}},
        {6, true, {QPointF(30, 20), QPointF(20, 30), QPointF(10, 30)}},
        {7, true, {QPointF(15, 30), QPointF(10, 30), QPointF(0, 20)}},
        {3, false, {}},
    };
    for (const Case& k : cases) {
        CurveEx s;
        EXPECT_EQ(c.at(k.at).segment(s), k.ok) << k.at;
        if (!k.ok)
            continue;
        QList<QPointF> got;
        // The comparison covers only the first countPoints entries, so a wrong number of points
        // fails as well as a wrong position.
        for (int i = 0; i < s.countPoints; ++i)
            got << s.points[i];
        EXPECT_EQ(got, k.points) << k.at;
    }
}

} // namespace
