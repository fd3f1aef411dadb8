// How the overlap engine takes outlines onto its grid: pieces built from receiver events.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlap_helpers.h"
#include "tessaron/geometry/Overlap.h"
#include "tessaron/geometry/OverlapImpl.h"
#include "tessaron/geometry/OverlapRecords.h"

using namespace ts;

namespace {

// The pieces of every path, as text: "L x0,y0 x1,y1", "Q a b c e|i", "C a b c d".
std::vector<std::string> pieces(const oShape& s)
{
    std::vector<std::string> out;
    auto pt = [](const mPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    // Paths and the links within each path are singly linked lists; their order is the order of
    // the expected strings and of the pieces in them.
    for (oPath* p = s.paths; p; p = p->next) {
        std::string line;
        for (oLink* l = p->links; l; l = l->next) {
            if (!line.empty())
                line += " | ";
            if (auto* v = dynamic_cast<VectorLink*>(l))
                line += "L " + pt(v->p0) + " " + pt(v->p1);
            else if (auto* c = dynamic_cast<CurveLink*>(l))
                line += "C " + pt(c->p0) + " " + pt(c->c1) + " " + pt(c->c2) + " " + pt(c->p3);
            else if (auto* q = dynamic_cast<SplineLink*>(l))
                line += "Q " + pt(q->p0) + " " + pt(q->c) + " " + pt(q->p2) + (q->explicit_end ? " e" : " i");
        }
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> received(const ovt::Outline& o)
{
    // Uses the implementation class directly, because its source shape can be read right after
    // input, before any overlap removal runs.
    OverlapImpl e;
    ovt::send(o, e);
    return pieces(e.source);
}

} // namespace

TEST(OverlapReceive, CoordinatesTruncateTowardZero)
{
    // The grid has 100 steps per unit: 0.299 becomes 29.9 and is cut to 29, and the negative value
    // mirrors it, where rounding down would give -30.
    EXPECT_EQ(overlapGrid(0.299), 29);
    EXPECT_EQ(overlapGrid(-0.299), -29);
    EXPECT_EQ(overlapGrid(20971.51), 2097150); // 2097150.99999...
    EXPECT_EQ(overlapGrid(20971.52), 2097152);
    // Values too large for 32 bits stop at the limits instead of wrapping, and NaN maps to the
    // lower limit.
    EXPECT_EQ(overlapGrid(1e300), INT32_MAX);
    EXPECT_EQ(overlapGrid(-1e300), INT32_MIN);
    EXPECT_EQ(overlapGrid(std::nan("")), INT32_MIN);
    // Ties go down, not away from zero: 2.5 gives 2 and -2.5 gives -3.
    EXPECT_EQ(overlapRound(2.5), 2);
    EXPECT_EQ(overlapRound(-2.5), -3);
    // Keys order points by x first and by y only when x is equal, also across the sign change.
    EXPECT_LT(overlapKey(mPoint{-1, 100}), overlapKey(mPoint{0, -100}));
    EXPECT_LT(overlapKey(mPoint{3, -7}), overlapKey(mPoint{3, -6}));
}

TEST(OverlapReceive, PiecesByRule)
{
    using ovt::Node;
    struct Case {
        const char* what;
        ovt::Outline in;
        std::vector<std::string> want;
    };
    // Points are cut to the grid before midpoints are taken: off-curve x values 1.01 and 2.02
    // become 101 and 202, whose middle 151.5 is cut to 151. A contour that shrinks to a single
    // grid point leaves no path at all, hence the empty list. Where the last node differs from the
    // start, the expected text ends with a piece back to it.
    const Case cases[] = {
        {"polygon", {ovt::poly({0, 0, 1, 0, 1, 1})},
         {"L 0,0 100,0 | L 100,0 100,100 | L 100,100 0,0"}},
        {"all points on one grid point", {ovt::poly({0, 0, 0.004, 0, 0.004, 0.009})}, {}},
        {"two off-curve points end at their truncated midpoint",
         {{{0, 0, 'l'}, {1.01, 2, 'o'}, {2.02, 2, 'o'}, {3, 0, 'l'}}},
         {"Q 0,0 101,200 151,200 i | Q 151,200 202,200 300,0 e | L 300,0 0,0"}},
        {"off-curve points close onto the start", {{{0, 0, 'l'}, {1, 2, 'o'}, {2, 0, 'o'}}},
         {"Q 0,0 100,200 150,100 i | Q 150,100 200,0 0,0 e"}},
        {"a tiny quadratic is a line", {{{0, 0, 'l'}, {0.01, 0.02, 'o'}, {0.03, 0.03, 'l'}, {5, 0, 'l'}}},
         {"L 0,0 3,3 | L 3,3 500,0 | L 500,0 0,0"}},
        {"a straight cubic is a line", {{{0, 0, 'l'}, {1, 1, 'c'}, {2, 2, 'c'}, {3, 3, 'l'}, {3, 0, 'l'}}},
         {"L 0,0 300,300 | L 300,300 300,0 | L 300,0 0,0"}},
        {"a cubic that encloses a loop back to its start stays",
         {{{0, 0, 'l'}, {1, 2, 'c'}, {-1, 2, 'c'}, {0, 0, 'l'}, {0, -1, 'l'}}},
         {"C 0,0 100,200 -100,200 0,0 | L 0,0 0,-100 | L 0,-100 0,0"}},
        {"a cubic back to its start with collinear controls is nothing",
         {{{0, 0, 'l'}, {1, 1, 'c'}, {2, 2, 'c'}, {0, 0, 'l'}, {3, 0, 'l'}, {3, 1, 'l'}}},
         {"L 0,0 300,0 | L 300,0 300,100 | L 300,100 0,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(received(c.in), c.want);
    }
}

TEST(OverlapReceive, QuadraticFollowedByCubicEndsHalfwayToTheCubicControl)
{
    OverlapImpl e;
    e.shape_begin("", 1, false);
    e.contour_begin(false, 5);
    e.move(Point(0, 0), false);
    // This off-curve point is still pending when the cubic arrives. The quadratic therefore ends
    // halfway between (2,2) and the cubic's first control (4,2), at (3,2) or 300,200 on the grid,
    // and the cubic starts there.
    e.off(Point(2, 2), false);
    e.curve(Point(4, 2), Point(6, 1), Point(6, 0), false);
    // Nothing returns to the start before this call, so the closing line from 600,0 to 0,0 has to
    // come from the engine.
    e.contour_end();
    e.shape_end();
    EXPECT_EQ(pieces(e.source), std::vector<std::string>{"Q 0,0 200,200 300,200 e | C 300,200 400,200 600,100 600,0 | L 600,0 0,0"});
}

TEST(OverlapReceive, OpenContoursAndLateEventsAreRefused)
{
    Overlap ov;
    EXPECT_TRUE(ov.shape_begin("", 2, false));
    // The return value tells the sender to skip the contour; the refusal does not end the shape,
    // as the closed contour after it is accepted.
    EXPECT_FALSE(ov.contour_begin(true, 3));
    EXPECT_TRUE(ov.contour_begin(false, 3));
    // Passes false because shape_begin was already called above; a second one would start the
    // shape again.
    ovt::send({ovt::rect(0, 0, 10, 10)}, ov, false);
    ov.shape_end();
    // After the end of the shape, input is ignored until the next shape_begin.
    ovt::send({ovt::rect(20, 0, 30, 10)}, ov, false);
    EXPECT_EQ(ov.overlap(0), 0);
    ovt::Recorder r;
    ov.getContour(r);
    // The late rectangle lies apart from the first, so had it been accepted there would be two
    // contours and an area of 200.
    ASSERT_EQ(r.outline.size(), 1u);
    EXPECT_NEAR(ovt::signedArea(r.outline), 100, 1e-9);
}

TEST(OverlapReceive, ContourLeftOpenBySenderIsClosedAtTheNextMove)
{
    OverlapImpl e;
    e.shape_begin("", 2, false);
    e.move(Point(0, 0), false);
    e.line(Point(1, 0), false);
    e.line(Point(1, 1), false);
    e.move(Point(5, 5), false);
    e.line(Point(6, 5), false);
    e.line(Point(6, 6), false);
    e.shape_end();
    EXPECT_EQ(pieces(e.source),
              (std::vector<std::string>{"L 0,0 100,0 | L 100,0 100,100 | L 100,100 0,0",
                                        "L 500,500 600,500 | L 600,500 600,600 | L 600,600 500,500"}));
}
