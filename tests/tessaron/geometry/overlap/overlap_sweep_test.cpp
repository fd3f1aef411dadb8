// Flattening of curve pieces and the plane sweep that splits segments at their crossings.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "overlap_helpers.h"
#include "tessaron/geometry/Overlap.h"
#include "tessaron/geometry/OverlapImpl.h"

using namespace ts;

namespace {

// Runs the steps in order: the outline is sent in, turned into segments, then intersected. The
// returned pointers come from the engine's finished table, so e has to outlive the vector.
std::vector<oSegment*> sweep(OverlapImpl& e, const ovt::Outline& o)
{
    ovt::send(o, e);
    e.create_segs();
    e.intersect();
    std::vector<oSegment*> out;
    for (int32_t i = 1; i <= e.finished.len; ++i)
        out.push_back(e.finished[i].item);
    return out;
}

int sign(int64_t v) { return (v > 0) - (v < 0); }

// Side of c seen from the line a to b, as the sign of a cross product: (0,0), (100,0), (50,20)
// gives 100 * 20 - 0 * 50 = 2000, so 1; collinear points give 0. Coordinates are widened to 64
// bits before the subtraction, so large ones do not overflow.
int orient(const mPoint& a, const mPoint& b, const mPoint& c)
{
    return sign((int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x));
}

// Takes each pair once and counts it if both segments have their ends strictly on opposite sides
// of the other. A shared end or a collinear overlap makes a product 0, so it is not counted.
int properCrossings(const std::vector<oSegment*>& segs)
{
    int n = 0;
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size(); ++j) {
            const oSegment *a = segs[i], *b = segs[j];
            if (orient(a->p0, a->p1, b->p0) * orient(a->p0, a->p1, b->p1) < 0 &&
                orient(b->p0, b->p1, a->p0) * orient(b->p0, b->p1, a->p1) < 0)
                ++n;
        }
    return n;
}

} // namespace

TEST(OverlapSweep, GridRangeLimit)
{
    struct Case {
        double far;
        int code;
    };
    // With 100 grid steps to a unit, 20971.52 lands on 2097152 = 2^21, the first refused value,
    // while 20971.51 lands on 2097151 and passes. The limit is the same on the negative side.
    for (Case c : {Case{20971.51, 0}, Case{20971.52, OVERLAP_TOO_COMPLEX}, Case{-20971.51, 0},
                   Case{-20971.52, OVERLAP_TOO_COMPLEX}, Case{1e12, OVERLAP_TOO_COMPLEX}}) {
        Overlap ov;
        ovt::send({ovt::rect(0, 0, 10, 10), ovt::poly({0, 0, c.far, 1, 0, 2})}, ov);
        EXPECT_EQ(ov.overlap(0), c.code) << c.far;
    }
}

TEST(OverlapSweep, TinyCubicBecomesOneStepOrNothing)
{
    rPoint out[60];
    oCurve c{{0, 0}, {1, 0}, {1, 0}, {1, 0}};
    // |d0|^2 + |c2 - c1|^2 + |d1|^2 = 1 + 0 + 0 < 2
    ASSERT_EQ(c.Render(out, Point(1, 0), Point(0, 0), 60), 1);
    EXPECT_EQ(out[0].x, 1);
    EXPECT_EQ(out[0].y, 0);
    EXPECT_EQ(out[0].step, 1);
    // Start and end coincide, and the tangents given add up to only 0.25 + 0 + 0.25 = 0.5, so no
    // vertex is left to emit.
    oCurve closed{{5, 5}, {5, 6}, {5, 6}, {5, 5}};
    EXPECT_EQ(closed.Render(out, Point(0, 0.5), Point(0, 0.5), 60), 0);
}

TEST(OverlapSweep, FlattenedCubicStaysOnTheCurve)
{
    struct Case {
        oCurve c;
    };
    const Case cases[] = {
        {{{0, 0}, {0, 55228}, {44772, 100000}, {100000, 100000}}}, // a quarter circle, 1000 units
        {{{0, 0}, {300, 900}, {600, -900}, {900, 0}}},             // an S
        {{{0, 0}, {10, 3}, {20, 3}, {30, 0}}},                     // small and flat
        {{{0, 0}, {100000, 100000}, {-100000, 100000}, {0, 0}}},   // a loop back to the start
    };
    for (const Case& k : cases) {
        const oCurve& c = k.c;
        rPoint out[60];
        Point d0(c.c1.x - c.p0.x, c.c1.y - c.p0.y), d1(c.c2.x - c.p3.x, c.c2.y - c.p3.y);
        int m = c.Render(out, d0, d1, 60);
        ASSERT_GT(m, 0);
        ASSERT_LE(m, 60);
        EXPECT_EQ(out[m - 1].x, c.p3.x);
        EXPECT_EQ(out[m - 1].y, c.p3.y);
        // The last vertex sits at t = 1, so its step is the number of subdivisions. Steps have to
        // grow but need not be consecutive, so t comes from step / n and not from the index.
        int n = out[m - 1].step;
        mPoint prev = c.p0;
        for (int i = 0; i < m; ++i) {
            if (i > 0) {
                EXPECT_GT(out[i].step, out[i - 1].step);
            }
            EXPECT_FALSE(out[i].x == prev.x && out[i].y == prev.y) << "repeated vertex " << i;
            prev = mPoint{out[i].x, out[i].y};
            // Every vertex is a rounded sample of the curve at its step.
            double t = double(out[i].step) / n, u = 1 - t;
            double x = u * u * u * c.p0.x + 3 * u * u * t * c.c1.x + 3 * u * t * t * c.c2.x + t * t * t * c.p3.x;
            double y = u * u * u * c.p0.y + 3 * u * u * t * c.c1.y + 3 * u * t * t * c.c2.y + t * t * t * c.p3.y;
            EXPECT_LE(std::fabs(x - out[i].x), 0.5 + 1e-6);
            EXPECT_LE(std::fabs(y - out[i].y), 0.5 + 1e-6);
        }
    }
}

TEST(OverlapSweep, IdenticalSquaresGiveIdenticalSegments)
{
    OverlapImpl e;
    std::vector<oSegment*> f = sweep(e, {ovt::rect(0, 0, 1, 1), ovt::rect(0, 0, 1, 1)});
    ASSERT_EQ(f.size(), 8u);
    for (oSegment* s : f) {
        // The count includes s itself, so 2 means one exact twin: coincident sides are neither
        // merged nor cut.
        int same = 0;
        for (oSegment* t : f)
            same += s->p0 == t->p0 && s->p1 == t->p1;
        EXPECT_EQ(same, 2);
    }
}

TEST(OverlapSweep, SegmentsMeetingAtAnEndStayWhole)
{
    OverlapImpl e;
    std::vector<oSegment*> f = sweep(e, {ovt::rect(0, 0, 1, 1), ovt::rect(1, 1, 2, 2), ovt::rect(1, -1, 2, 0)});
    EXPECT_EQ(f.size(), 12u);
}

TEST(OverlapSweep, CollinearOverlapIsCutToCommonPieces)
{
    OverlapImpl e;
    // The bottom edges overlap from x = 0.5 to 1.
    std::vector<oSegment*> f = sweep(e, {ovt::rect(0, 0, 1, 1), ovt::rect(0.5, 0, 1.5, 0.5)});
    // On the grid the edges run from 0 to 100 and from 50 to 150; cuts at 50 and 100 leave the
    // same middle piece in both.
    int common = 0;
    for (oSegment* s : f)
        common += s->p0 == mPoint{50, 0} && s->p1 == mPoint{100, 0};
    EXPECT_EQ(common, 2);
    EXPECT_EQ(properCrossings(f), 0);
}

TEST(OverlapSweep, CutCurvePieceGetsInterpolatedParameters)
{
    OverlapImpl e;
    oSegment* s = e.pool.make<oSegment>();
    *s = oSegment{{0, 0}, {100, 40}, 0.25, 0.75, nullptr, nullptr, 0, SEG_CURVE | SEG_HEAD | SEG_TAIL};
    // split_seg runs here outside intersect, so the sweep position is set by hand to the segment's
    // start.
    e.sweep_key = overlapKey(mPoint{0, 0});
    // The cut returns a separate lower piece, while s keeps the upper part. (50,20) is halfway, so
    // the parameter there is 0.25 + 0.5 * (0.75 - 0.25) = 0.5.
    oSegment* lower = e.split_seg(s, mPoint{50, 20});
    EXPECT_EQ(lower->p0, (mPoint{0, 0}));
    EXPECT_EQ(lower->p1, (mPoint{50, 20}));
    EXPECT_EQ(s->p0, (mPoint{50, 20}));
    EXPECT_DOUBLE_EQ(lower->t1, 0.5);
    EXPECT_DOUBLE_EQ(s->t0, 0.5);
    EXPECT_EQ(lower->flags & (SEG_HEAD | SEG_TAIL), SEG_HEAD);
    EXPECT_EQ(s->flags & (SEG_HEAD | SEG_TAIL | SEG_START), SEG_TAIL | SEG_START);
    EXPECT_EQ(lower->flags & SEG_END, SEG_END);
}

// Star polygons full of crossings: after the sweep no two segments cross, however rounding moved them.
TEST(OverlapSweep, NoCrossingSurvivesTheSweep)
{
    // A fixed seed replays the same polygons, so a failing round can be reproduced.
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<double> coord(-50, 50);
    for (int round = 0; round < 60; ++round) {
        ovt::Outline o;
        for (int c = 0; c < 3; ++c) {
            ovt::Contour k;
            int n = 5 + round % 17;
            for (int i = 0; i < n; ++i)
                k.push_back(ovt::Node{coord(rng), coord(rng), 'l'});
            o.push_back(k);
        }
        OverlapImpl e;
        std::vector<oSegment*> f = sweep(e, o);
        EXPECT_EQ(properCrossings(f), 0) << "round " << round;
    }
}
