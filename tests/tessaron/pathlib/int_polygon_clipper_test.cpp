// The integer polygon operations against Debian's libpolyclipping on the same integer polygons:
// unions under each fill rule, open polylines clipped to regions, outlines grown and shrunk with
// round joins; and the z values and split reports the library's own build lacks.
#include "tessaron/pathlib/IntPolygonClipper.h"
#include "tessaron/pathlib/IntPolygonOffset.h"

#include <polyclipping/clipper.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using ts::IntPath;
using ts::IntPaths;
using ts::IntPoint;

// Runs the integer clipper and offsetter and the installed polyclipping library on the same input
// and compares the results. Small builders make squares, circles and stars as integer paths. The
// toClipper overloads translate paths and fill rules, and the area and pathsLength overloads
// reduce either side's output to one number that does not depend on where an output path starts.
// The last two tests have no library counterpart: they put z values on the input points and check,
// against coordinates worked out by hand, what the split callback receives and what reaches the
// output.
IntPath path(std::initializer_list<std::pair<int64_t, int64_t>> pts, int64_t scale = 1)
{
    IntPath p;
    for (const auto& q : pts)
        p.emplace_back(q.first * scale, q.second * scale, 0);
    return p;
}

IntPath rect(int64_t x, int64_t y, int64_t w, int64_t h) { return path({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}); }

// Taken by value, so the caller's path keeps its direction. Reversal negates the signed area and
// winding, which turns an outline into a hole when both are summed.
IntPath reversedPath(IntPath p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// A star with n points between two radii: self-crossing for a step above 1.
IntPath star(int64_t cx, int64_t cy, double r, int n, int step)
{
    IntPath p;
    for (int i = 0; i < n; ++i) {
        // The product is reduced modulo n in integers before the division. For n = 7 and step = 3
        // the corners come in the order 0, 3, 6, 2, 5, 1, 4; a step sharing a factor with n would
        // revisit some corners and miss others.
        const double a = 2 * M_PI * (i * step % n) / n;
        p.emplace_back(cx + std::llround(r * std::cos(a)), cy + std::llround(r * std::sin(a)), 0);
    }
    return p;
}

// A circle as a polygon, the way flattened curves arrive.
IntPath circle(int64_t cx, int64_t cy, double r, int n)
{
    IntPath p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        p.emplace_back(cx + std::llround(r * std::cos(a)), cy + std::llround(r * std::sin(a)), 0);
    }
    return p;
}

// Only x and y are carried over; z is dropped, so the comparisons with the library are purely
// geometric.
ClipperLib::Paths toClipper(const IntPaths& ps)
{
    ClipperLib::Paths out;
    for (const IntPath& p : ps) {
        ClipperLib::Path q;
        for (const IntPoint& pt : p)
            q.emplace_back(pt.x, pt.y);
        out.push_back(q);
    }
    return out;
}

// The areas are signed, so a hole running against its outline is subtracted: the ring below sums
// to about pi * (300² - 200²) in units of k².
double area(const IntPaths& ps)
{
    double a = 0;
    for (const IntPath& p : ps)
        a += ts::intPathArea(p);
    return a;
}

double area(const ClipperLib::Paths& ps)
{
    double a = 0;
    for (const ClipperLib::Path& p : ps)
        a += ClipperLib::Area(p);
    return a;
}


// Measures open polylines: no segment from the last point back to the first is added. Paths of
// zero or one point add nothing, since the index starts at 1.
double pathsLength(const IntPaths& ps)
{
    double l = 0;
    for (const IntPath& p : ps)
        for (size_t i = 1; i < p.size(); ++i)
            l += std::hypot(double(p[i].x - p[i - 1].x), double(p[i].y - p[i - 1].y));
    return l;
}

double pathsLength(const ClipperLib::Paths& ps)
{
    double l = 0;
    for (const ClipperLib::Path& p : ps)
        for (size_t i = 1; i < p.size(); ++i)
            l += std::hypot(double(p[i].X - p[i - 1].X), double(p[i].Y - p[i - 1].Y));
    return l;
}

ClipperLib::PolyFillType toClipper(ts::PolyFillRule r)
{
    switch (r) {
    case ts::PolyFillRule::EvenOdd: return ClipperLib::pftEvenOdd;
    case ts::PolyFillRule::NonZero: return ClipperLib::pftNonZero;
    case ts::PolyFillRule::Positive: return ClipperLib::pftPositive;
    case ts::PolyFillRule::Negative: return ClipperLib::pftNegative;
    }
    // Reached only by a value outside the four enumerators above.
    return ClipperLib::pftNonZero;
}

struct UnionCase {
    const char* name;
    IntPaths subjects;
    ts::PolyFillRule rule;
};

// Each case goes through both libraries with the same fill rule, and the summed signed areas are
// compared instead of vertex lists.
TEST(IntPolygonClipper, UnionsAgreeWithPolyclipping)
{
    const int64_t k = 1000000;
    // Winding is 1 between the circles and 1 - 1 = 0 inside the inner one, so all three fill rules
    // tried on this shape leave the hole open.
    IntPaths ring = {circle(0, 0, 300 * k, 400), reversedPath(circle(0, 0, 200 * k, 300))};
    IntPaths shared = {rect(0, 0, 100 * k, 100 * k), rect(100 * k, 0, 100 * k, 100 * k)};
    IntPaths touching = {rect(0, 0, 100 * k, 100 * k), rect(100 * k, 100 * k, 100 * k, 100 * k)};
    // Both squares wind the same way, giving winding 2: even-odd leaves nothing, non-zero leaves
    // one full square.
    IntPaths same = {rect(0, 0, 100 * k, 100 * k), rect(0, 0, 100 * k, 100 * k)};
    // The windings add up to 1 - 1 = 0, so the non-zero union is empty and the expected area is 0.
    IntPaths cancelling = {rect(0, 0, 100 * k, 100 * k), reversedPath(rect(0, 0, 100 * k, 100 * k))};
    // Neighbouring centres are about 80.6 k apart, less than two radii of 60 k, so the circles
    // form an overlapping chain. The differing point counts keep their vertices from following one
    // pattern.
    IntPaths circles;
    for (int i = 0; i < 6; ++i)
        circles.push_back(circle(i * 70 * k, (i % 2) * 40 * k, 60 * k, 97 + i * 13));
    // Both stars run counter-clockwise, so no region has a negative winding and the Negative case
    // expects an empty result.
    IntPaths stars = {star(0, 0, 500 * k, 7, 3), star(200 * k, 100 * k, 300 * k, 5, 2)};
    // With coordinates this small, rounding a crossing to an integer is a visible share of the
    // shape, so the absolute tolerance of 4 applies here.
    IntPaths small = {star(0, 0, 57, 11, 4), rect(-20, -30, 41, 37), circle(10, 10, 30, 17)};
    const std::vector<UnionCase> cases = {
        {"ring", ring, ts::PolyFillRule::NonZero},
        {"ring even-odd", ring, ts::PolyFillRule::EvenOdd},
        {"ring positive", ring, ts::PolyFillRule::Positive},
        {"shared edge", shared, ts::PolyFillRule::NonZero},
        {"touching corner", touching, ts::PolyFillRule::NonZero},
        {"same square twice even-odd", same, ts::PolyFillRule::EvenOdd},
        {"same square twice", same, ts::PolyFillRule::NonZero},
        {"square and its reverse", cancelling, ts::PolyFillRule::NonZero},
        {"overlapping circles", circles, ts::PolyFillRule::NonZero},
        {"stars non-zero", stars, ts::PolyFillRule::NonZero},
        {"stars even-odd", stars, ts::PolyFillRule::EvenOdd},
        {"stars positive", stars, ts::PolyFillRule::Positive},
        {"stars negative", stars, ts::PolyFillRule::Negative},
        {"small coordinates", small, ts::PolyFillRule::NonZero},
    };
    for (const UnionCase& c : cases) {
        ts::IntPolygonClipper ours;
        ours.addPaths(c.subjects, ts::PolyRole::Subject, true);
        IntPaths closed, open;
        ours.execute(ts::PolyOperation::Union, closed, open, c.rule, c.rule);
        ClipperLib::Clipper theirs;
        theirs.AddPaths(toClipper(c.subjects), ClipperLib::ptSubject, true);
        ClipperLib::Paths expected;
        theirs.Execute(ClipperLib::ctUnion, expected, toClipper(c.rule), toClipper(c.rule));
        const double want = area(expected);
        // The tolerance is relative for large shapes and never below 4 square units. A square with
        // a side of 1e8 has area 1e16 and is allowed 1e10, the same as moving one side by 100
        // units.
        EXPECT_NEAR(area(closed), want, std::max(4.0, std::fabs(want) * 1e-6)) << c.name;
        EXPECT_TRUE(open.empty()) << c.name;
        // Outer polygons run counter-clockwise: the total is never negative.
        EXPECT_GE(area(closed), 0) << c.name;
    }
}

// Compares the number of pieces and their total length, so a line cut into too many parts fails
// even when the length is right.
TEST(IntPolygonClipper, OpenPolylinesClipLikePolyclipping)
{
    const int64_t k = 1000;
    const IntPaths square = {rect(0, 0, 100 * k, 100 * k)};
    const IntPaths donut = {circle(0, 0, 300 * k, 200), reversedPath(circle(0, 0, 100 * k, 150))};
    // All 41 vertices lie beyond the outer radius of 300 k, since |y| is at least 309880, so no
    // piece ends at a vertex inside the donut. The i * 3 term gives every vertex its own y.
    IntPath zigzag;
    for (int i = 0; i <= 40; ++i)
        zigzag.emplace_back((i * 17 - 350) * k, ((i % 2) ? 320 : -310) * k + i * 3, 0);
    struct Case {
        const char* name;
        IntPaths clip;
        IntPaths lines;
    };
    // For "in and out twice" the first piece runs from (0,10) to (100,90) with length 50 + 80 + 50
    // = 180, the second along y = 20 with length 100: two pieces, 280 k in total.
    const std::vector<Case> cases = {
        {"line across", square, {path({{-50, 50}, {150, 50}}, k)}},
        {"diagonal through corners", square, {path({{-50, -50}, {150, 150}}, k)}},
        {"in and out twice", square, {path({{-10, 10}, {50, 10}, {50, 90}, {110, 90}, {110, 20}, {-20, 20}}, k)}},
        {"wholly inside", square, {path({{10, 10}, {90, 80}}, k)}},
        {"wholly outside", square, {path({{110, 10}, {190, 80}}, k)}},
        {"zigzag over a donut", donut, {zigzag}},
        {"closed outline as polyline", donut, {path({{-400, 0}, {0, 400}, {400, 0}, {0, -400}, {-400, 0}}, k)}},
    };
    for (const Case& c : cases) {
        ts::IntPolygonClipper ours;
        ours.addPaths(c.clip, ts::PolyRole::Clip, true);
        ours.addPaths(c.lines, ts::PolyRole::Subject, false);
        IntPaths closed, open;
        ours.execute(ts::PolyOperation::Intersection, closed, open, ts::PolyFillRule::NonZero, ts::PolyFillRule::NonZero);
        ClipperLib::Clipper theirs;
        theirs.AddPaths(toClipper(c.clip), ClipperLib::ptClip, true);
        theirs.AddPaths(toClipper(c.lines), ClipperLib::ptSubject, false);
        // The library throws when open subjects are executed into plain Paths, so the result has
        // to go through a PolyTree, from which the open pieces are then extracted.
        ClipperLib::PolyTree tree;
        theirs.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        ClipperLib::Paths expected;
        ClipperLib::OpenPathsFromPolyTree(tree, expected);
        EXPECT_EQ(open.size(), expected.size()) << c.name;
        EXPECT_NEAR(pathsLength(open), pathsLength(expected), 4.0) << c.name;
        // The subjects were added as open, and this holds even for the polyline whose last point
        // repeats its first: nothing may come back as a closed polygon.
        EXPECT_TRUE(closed.empty()) << c.name;
    }
}

// Both sides get 0.25, the library as its arc tolerance, so that round joins are flattened alike.
// The library's first argument, 2.0, is a miter limit and has no effect on round joins.
TEST(IntPolygonClipper, OffsetsAgreeWithPolyclipping)
{
    const int64_t k = 1000000;
    IntPaths glyphO = {circle(0, 0, 300 * k, 180), reversedPath(circle(0, 0, 200 * k, 160))};
    // An outline given clockwise checks that growing and shrinking follow the library when the
    // input direction is reversed.
    IntPaths clockwise = {reversedPath(rect(0, 0, 100 * k, 100 * k))};
    IntPaths ell = {path({{0, 0}, {300, 0}, {300, 60}, {60, 60}, {60, 400}, {0, 400}}, k)};
    // The largest shrink takes 5 k from each side, and the thinnest part, the 60 k arms of the
    // ell, keeps 50 k. No expected area becomes zero, which the purely relative tolerance below
    // relies on.
    for (const double delta : {100000.0, -100000.0, 0.0, 5000000.0, -5000000.0}) {
        for (const IntPaths& shape : {glyphO, clockwise, ell}) {
            ts::IntPolygonOffset ours(0.25);
            ours.addPaths(shape);
            IntPaths got;
            ours.execute(got, delta);
            ClipperLib::ClipperOffset theirs(2.0, 0.25);
            theirs.AddPaths(toClipper(shape), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
            ClipperLib::Paths expected;
            theirs.Execute(expected, delta);
            // Only the library's sum is made positive, so our result must have a positive total by
            // itself.
            const double want = std::fabs(area(expected));
            EXPECT_NEAR(area(got), want, want * 1e-6) << delta;
        }
    }
}

// The line enters the box at (0,30) and leaves at x = 100, where y = 30 + 50 * 40 / 100 = 50, in
// units of k. The result is these two crossings with the line's middle vertex between them.
TEST(IntPolygonClipper, ZRidesAlongAndEverySplitIsReported)
{
    const int64_t k = 1000;
    IntPath line = path({{-50, 30}, {50, 30}, {150, 70}}, k);
    line[0].z = 11;
    line[1].z = 12;
    line[2].z = 13;
    IntPath box = rect(0, 0, 100 * k, 100 * k);
    for (IntPoint& p : box)
        p.z = 99;
    ts::IntPolygonClipper c;
    ASSERT_TRUE(c.addPath(box, ts::PolyRole::Clip, true));
    ASSERT_TRUE(c.addPath(line, ts::PolyRole::Subject, false));
    // A closed path needs more than two points, and an open one more than a single distinct point.
    // Both refusals come before execute, so the counts below also show that refused paths leave no
    // trace.
    EXPECT_FALSE(c.addPath(path({{0, 0}, {1, 1}}), ts::PolyRole::Clip, true));
    EXPECT_FALSE(c.addPath(path({{0, 0}, {0, 0}}), ts::PolyRole::Subject, false));
    int reports = 0;
    c.setIntersectionCallback([&](const IntPoint& b1, const IntPoint& t1, const IntPoint& b2, const IntPoint& t2,
                                  IntPoint& pt) {
        ++reports;
        // Lower ends first; the point lies on both edges.
        EXPECT_TRUE(b1.y < t1.y || (b1.y == t1.y && b1.x <= t1.x));
        EXPECT_TRUE(b2.y < t2.y || (b2.y == t2.y && b2.x <= t2.x));
        for (const auto& e : {std::make_pair(b1, t1), std::make_pair(b2, t2)}) {
            // The cross product divided by the edge length is the distance of pt from the edge's
            // line. One unit is allowed because crossings are rounded to integers. The factors
            // become double first, so the products cannot overflow int64_t.
            const double cr = double(e.second.x - e.first.x) * double(pt.y - e.first.y) -
                              double(e.second.y - e.first.y) * double(pt.x - e.first.x);
            const double len = std::hypot(double(e.second.x - e.first.x), double(e.second.y - e.first.y));
            EXPECT_LE(std::fabs(cr) / len, 1.0);
        }
        // pt is passed by mutable reference, and the z written here is what the output vertex
        // carries. Numbering by report also records the order: the crossing at y = 30 gets 1001,
        // the one at y = 50 gets 1002.
        pt.z = 1000 + reports;
    });
    IntPaths closed, open;
    c.execute(ts::PolyOperation::Intersection, closed, open, ts::PolyFillRule::NonZero, ts::PolyFillRule::NonZero);
    EXPECT_EQ(reports, 2);
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(open[0].size(), 3u);
    // Points with z 1001 and 1002 both equal points built without a z, so == has to ignore z, and
    // z is checked on its own.
    EXPECT_EQ(open[0][0], IntPoint(0, 30 * k));
    EXPECT_EQ(open[0][0].z, 1001);
    // The middle vertex is no crossing, so it keeps its input z.
    EXPECT_EQ(open[0][1].z, 12);
    EXPECT_EQ(open[0][2], IntPoint(100 * k, 50 * k));
    EXPECT_EQ(open[0][2].z, 1002);
}

TEST(IntPolygonClipper, AVertexOnAnEdgeSplitsItAtThatVertex)
{
    // The line ends on the box's left edge: the edge is split at the line's own end point, and
    // the report carries it.
    ts::IntPolygonClipper c;
    c.addPath(rect(0, 0, 100, 100), ts::PolyRole::Clip, true);
    IntPath line = path({{0, 50}, {50, 50}});
    line[0].z = 7;
    c.addPath(line, ts::PolyRole::Subject, false);
    std::vector<IntPoint> points;
    // Records pt as it arrives and leaves it unchanged, so the z seen below comes from the clipper
    // and not from the callback.
    c.setIntersectionCallback(
        [&](const IntPoint&, const IntPoint&, const IntPoint&, const IntPoint&, IntPoint& pt) { points.push_back(pt); });
    IntPaths closed, open;
    c.execute(ts::PolyOperation::Intersection, closed, open, ts::PolyFillRule::NonZero, ts::PolyFillRule::NonZero);
    // Touching the edge at one end counts as exactly one split; the other end lies inside the box
    // and produces none.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], IntPoint(0, 50));
    EXPECT_EQ(points[0].z, 7);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].front().z, 7);
}

} // namespace
