// Ink traps: which contours have them, where the crossing lies, and what is left after removal.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"
#include "model/contour/triangleinfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;

// The node text with coordinates rounded to 1e-9, so that crossings computed in doubles compare.
QString textOf(const ovContour& c)
{
    QStringList parts;
    // Adding 0.0 turns a negative zero into a plain one: -3e-12 rounds to -0, which could
    // otherwise print differently from the expected 0.
    for (const ovNode& n : c.nodes())
        parts << QStringLiteral("%1 %2 %3")
                     .arg(ovNode::typeToStr(n.nodeType()))
                     .arg(std::round(n.x() * 1e9) / 1e9 + 0.0)
                     .arg(std::round(n.y() * 1e9) / 1e9 + 0.0);
    return parts.join(", ");
}

class ContourTriangles : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

// The corner at the origin, overshot by both sides and joined by a short line below it.
const char* kLineTrap = "on 100 0, on -10 0, on 0 -10, on 0 100, on 100 100";

TEST_F(ContourTriangles, LineTrapIsFoundAndCutOut)
{
    // Has to be a named local: a temporary would be destroyed before the cases run.
    ovRestoreRound noRound(false);
    // t0 and t1 are a segment index plus the parameter on that segment. In the first case segment
    // 0 runs from x 100 to -10 and meets x = 0 after 100 of 110 units, and segment 2 runs from y
    // -10 to 100 and meets y = 0 after 10 of 110, hence 2 + 10/110. When the trap spans the start
    // node, t0 is the larger of the two.
    struct Case {
        const char* name;
        const char* nodes;
        double t0, t1;
        const char* after;
    };
    const Case cases[] = {
        {"inside the contour", kLineTrap, 100.0 / 110, 2 + 10.0 / 110, "on 100 0, on 0 0, on 0 100, on 100 100"},
        {"across the start", "on 0 -10, on 0 100, on 100 100, on 100 0, on -10 0", 3 + 100.0 / 110, 10.0 / 110,
         "on 0 0, on 0 100, on 100 100, on 100 0"},
        {"reversed", "on 100 100, on 0 100, on 0 -10, on -10 0, on 100 0", 1 + 100.0 / 110, 3 + 10.0 / 110,
         "on 100 100, on 0 100, on 0 0, on 100 0"},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, true);
        QVector<TriangleInfo> traps;
        // The second argument is the orientation, taken from the sign of the area. The assertions
        // stop the test before traps[0] could be read from an empty list.
        ASSERT_TRUE(c.getTriangles(traps, c.area() > 0)) << k.name;
        ASSERT_EQ(traps.size(), 1) << k.name;
        const TriangleInfo& tri = traps[0];
        EXPECT_NEAR(tri.t0, k.t0, 1e-9) << k.name;
        EXPECT_NEAR(tri.t1, k.t1, 1e-9) << k.name;
        EXPECT_NEAR(tri.point.x(), 0, 1e-9) << k.name;
        EXPECT_NEAR(tri.point.y(), 0, 1e-9) << k.name;
        EXPECT_FALSE(tri.degenerate);
        // A trap at an outer corner, told the contour's real orientation, is never inverted.
        EXPECT_FALSE(tri.inverted) << k.name;
        // With the orientation negated, the same trap is still found but is marked inverted. The
        // results go to a separate list because tri refers into the first one.
        QVector<TriangleInfo> wrongWay;
        c.getTriangles(wrongWay, c.area() <= 0);
        ASSERT_EQ(wrongWay.size(), 1);
        EXPECT_TRUE(wrongWay[0].inverted) << k.name;

        // Node 3 survives in the first two cases. In the reversed case it is -10 0, a corner of
        // the trap, so the check below accepts its absence when the expected text does not contain
        // it.
        const ovNode kept = c.at(3);
        // The contour is const, yet its nodes change: constness covers the handle and not the
        // outline behind it.
        c.removeTriangle(tri);
        EXPECT_EQ(textOf(c), k.after) << k.name;
        EXPECT_TRUE(c.isClosed());
        EXPECT_TRUE(c.hasNode(kept) || !QString(k.after).contains(QStringLiteral("%1 %2").arg(kept.x()).arg(kept.y())))
            << k.name << ": nodes outside the trap stay the same objects";
        // Removal leaves four nodes out of five, and their indexes must run from 0 without a gap.
        for (int i = 0; i < c.nodesCount(); ++i)
            EXPECT_EQ(c.at(i).index(), i);
        QVector<TriangleInfo> none;
        EXPECT_FALSE(c.getTriangles(none, c.area() > 0)) << k.name << ": nothing left to remove";
    }
}

TEST_F(ContourTriangles, CurvedTrapLeavesThePiecesOfTheOutline)
{
    ovRestoreRound noRound(false);
    // Segment 0 and segment 2 are cubics that overshoot the origin, and segment 1 is the short
    // line joining them. Two more lines close the outline, five segments in total.
    const ovContour c = contourOf("on 100 0, curve 60 10, curve 20 5, on -10 0, on 0 -10, curve 5 20, curve 0 60, "
                                  "on 0 100, on 100 100",
                                  true);
    // Removal edits the contour in place, so a deep copy keeps the outline that the results are
    // measured against.
    const ovContour original = c.clone();
    QVector<TriangleInfo> traps;
    ASSERT_TRUE(c.getTriangles(traps, c.area() > 0));
    ASSERT_EQ(traps.size(), 1);
    const TriangleInfo tri = traps[0];
    // The crossing lies on both cubics.
    const QVector<CurveEx> segs = original.segments();
    EXPECT_LT(QLineF(segs[0].calc(tri.t0), tri.point).length(), 1e-6);
    // Subtracting the segment index 2 leaves the parameter on that cubic.
    EXPECT_LT(QLineF(segs[2].calc(tri.t1 - 2), tri.point).length(), 1e-6);
    EXPECT_LT(QLineF(tri.after.last(), tri.point).length(), 1e-6);

    c.removeTriangle(tri);
    EXPECT_EQ(c.segments().size(), 4) << "the line is gone, both cubics are shortened";
    // The shortened cubics must share a single on-curve node at the crossing, not end in two
    // coinciding ones.
    int atCrossing = 0;
    for (const ovNode& n : c.nodes())
        atCrossing += n.isOn() && QLineF(n.point(), tri.point).length() < 1e-6;
    EXPECT_EQ(atCrossing, 1);
    // Every point of what is left lies on the outline it came from.
    for (const CurveEx& s : c.segments())
        for (double u = 0; u <= 1; u += 1.0 / 64) {
            // The step of 1/64 is exact in binary, so u reaches 1 and both ends are sampled. The
            // search has to succeed before the distance counts, since the starting value of -1
            // would pass the limit.
            double t = 0, dist = -1;
            ASSERT_TRUE(original.findNearest(s.calc(u), t, dist, 0));
            EXPECT_LT(dist, 1e-4) << u;
        }
    QVector<TriangleInfo> none;
    EXPECT_FALSE(c.getTriangles(none, c.area() > 0));
}

TEST_F(ContourTriangles, ContoursWithoutTraps)
{
    struct Case {
        const char* name;
        const char* nodes;
        bool closed;
    };
    // The first case reuses the trap nodes and differs only in being open. In the last one the
    // sides stop at 10 0 and 0 10, so they have a short line between them but no crossing.
    const Case cases[] = {
        {"open", kLineTrap, false},
        {"three segments", "on 0 0, on 100 0, on 0 100", true},
        {"square", "on 0 0, on 100 0, on 100 100, on 0 100", true},
        {"sides apart", "on 100 0, on 10 0, on 0 10, on 0 100, on 100 100", true},
    };
    for (const Case& k : cases) {
        QVector<TriangleInfo> out;
        EXPECT_FALSE(contourOf(k.nodes, k.closed).getTriangles(out, true)) << k.name;
        EXPECT_TRUE(out.isEmpty()) << k.name;
    }
    // Default-constructed contours and traps must be accepted: the search finds nothing and the
    // removal returns normally. In the final check the open contour has one segment, so a
    // parameter of 5 lies beyond its end and the trap is degenerate.
    QVector<TriangleInfo> out;
    EXPECT_FALSE(ovContour().getTriangles(out, true));
    ovContour().removeTriangle(TriangleInfo());
    EXPECT_TRUE(TriangleInfo(contourOf("on 0 0, on 1 1", false), 5, 0).degenerate);
}

} // namespace
