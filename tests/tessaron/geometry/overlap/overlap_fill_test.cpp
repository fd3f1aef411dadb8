// Loops, fill rules, orientation and output of the overlap engine.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "overlap_helpers.h"
#include "tessaron/geometry/Overlap.h"

using namespace ovt;

namespace {

struct Result {
    int code = -1;
    Outline visible;
    Outline hidden;
};

Result run(const Outline& o, int flags)
{
    ts::Overlap ov;
    send(o, ov);
    Result r;
    r.code = ov.overlap(flags);
    Recorder v, h;
    ov.getContour(v);
    ov.getInvisible(h);
    r.visible = v.outline;
    r.hidden = h.outline;
    return r;
}

std::vector<double> areas(const Outline& o)
{
    std::vector<double> a;
    for (const Contour& c : o)
        a.push_back(std::round(signedArea(c)));
    return a;
}

} // namespace

TEST(OverlapFill, RulesAndOrientation)
{
    const Contour big = rect(0, 0, 100, 100);
    const Contour small = rect(25, 25, 75, 75);
    struct Case {
        const char* what;
        Outline in;
        int flags;
        std::vector<double> visible; // signed areas, largest loop first
        std::vector<double> hidden;
    };
    const Case cases[] = {
        {"figure eight: two loops touching at the crossing", {poly({0, 0, 100, 100, 100, 0, 0, 100})}, 0,
         {-2500, 2500}, {}},
        {"figure eight corrected", {poly({0, 0, 100, 100, 100, 0, 0, 100})}, 2, {2500, 2500}, {}},
        {"contour twice, nonzero: the inner copy is hidden", {big, big}, 0, {10000}, {10000}},
        {"contour twice, even-odd: both hidden", {big, big}, 1, {}, {10000, 10000}},
        {"contour three times, even-odd", {big, big, big}, 1, {10000}, {10000, 10000}},
        {"nested, same direction, nonzero", {big, small}, 0, {10000}, {2500}},
        {"nested, same direction, even-odd: a hole", {big, small}, 1, {10000, 2500}, {}},
        {"nested, same direction, even-odd corrected", {big, small}, 3, {10000, -2500}, {}},
        {"nested, opposite direction, nonzero: a hole", {big, reversed(small)}, 0, {10000, -2500}, {}},
        {"clockwise outline corrected", {reversed(big), small}, 2, {10000, -2500}, {}},
        {"clockwise outline kept", {reversed(big), small}, 0, {-10000, 2500}, {}},
        {"overlapping squares", {rect(0, 0, 100, 100), rect(50, 50, 150, 150)}, 0, {17500}, {2500}},
        {"overlapping squares, even-odd", {rect(0, 0, 100, 100), rect(50, 50, 150, 150)}, 1,
         {17500, 2500}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = run(c.in, c.flags);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(areas(r.visible), c.visible) << dump(r.visible);
        std::vector<double> hidden = areas(r.hidden);
        for (double& a : hidden)
            a = std::fabs(a);
        EXPECT_EQ(hidden, c.hidden) << dump(r.hidden);
    }
}

TEST(OverlapFill, OutputStartsAtTheContourStartWhenItSurvives)
{
    Result r = run({rect(0, 0, 100, 100), rect(50, 50, 150, 150)}, 0);
    ASSERT_EQ(r.visible.size(), 1u);
    EXPECT_EQ(r.visible[0][0].x, 0);
    EXPECT_EQ(r.visible[0][0].y, 0);
    // Neither start point survives: the loop begins at one of its own vertices.
    Result s = run({poly({100, 100, 0, 100, 0, 0, 100, 0}), rect(50, 50, 150, 150)}, 0);
    ASSERT_EQ(s.visible.size(), 1u);
    EXPECT_EQ(s.visible[0].size(), 8u) << dump(s.visible);
}

TEST(OverlapFill, GridValuesComeBackAsTheyWere)
{
    // 0.299 is grid 29; it comes back as 0.29, not one grid unit lower.
    Result r = run({rect(0.299, -0.299, 10, 10)}, 0);
    ASSERT_EQ(r.visible.size(), 1u);
    EXPECT_DOUBLE_EQ(r.visible[0][0].x, 0.29);
    EXPECT_DOUBLE_EQ(r.visible[0][0].y, -0.29);
}

TEST(OverlapFill, CutCubicKeepsItsTangents)
{
    // A circle of cubics crossed by a bar: the circle's arcs are cut where the bar leaves them.
    Result r = run({circle(0, 0, 100), rect(-200, -10, 200, 10)}, 0);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.visible.size(), 1u);
    const Contour& c = r.visible[0];
    int checked = 0;
    for (size_t i = 0; i + 3 < c.size() + 3; ++i) {
        const Node& a = c[i % c.size()];
        const Node& h1 = c[(i + 1) % c.size()];
        const Node& h2 = c[(i + 2) % c.size()];
        const Node& b = c[(i + 3) % c.size()];
        if (a.kind != 'l' || h1.kind != 'c' || h2.kind != 'c')
            continue;
        // The arc of the first quadrant, from the bar's top edge to the top of the circle.
        if (std::fabs(a.y - 10) < 0.011 && a.x > 0 && std::fabs(b.x) < 1e-9 && std::fabs(b.y - 100) < 1e-9) {
            EXPECT_NEAR(a.x, std::sqrt(100.0 * 100 - 10 * 10), 0.05);
            EXPECT_NEAR(h2.y, 100, 0.011); // the end keeps its horizontal tangent
            // The start handle runs along the circle's tangent at the cut.
            double ang = std::atan2(h1.y - a.y, h1.x - a.x);
            double want = std::atan2(a.x, -a.y);
            EXPECT_NEAR(ang, want, 0.02);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 1) << dump(r.visible);
}
