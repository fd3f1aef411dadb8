// Conversion between shapes and library paths, and the shape Boolean operations built on it.
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/BuildApuPath.h"
#include "tessaron/pathlib/ShapeBoolean.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ts::Contour;
using ts::Node;
using ts::Point;
using ts::Shape;

// Builds shapes from a few squares, converts them to library paths and back, and runs the Boolean
// operations on them. Most operation tests use a 100-unit square and its copy moved by (50,50):
// they share 2500, so the areas to expect are 17500 for the union, 7500 for the difference and
// 15000 for the exclusive or. The last argument of the operations picks the route, 0 for library
// paths and 4 for the overlap engine, and the two differ in what they accept. The operations
// change their first shape in place, so tests that need the input again copy it first.
Contour poly(std::initializer_list<Point> pts, bool open = false) {
    Contour c;
    bool first = true;
    for (const Point& p : pts) {
        c.nodes.emplace_back(first ? Node::Move : Node::On, p);
        first = false;
    }
    c.open = open;
    return c;
}

// Counter-clockwise (the font-data outer direction) unless cw.
Contour rect(double x0, double y0, double x1, double y1, bool cw = false) {
    if (cw) return poly({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    return poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Copies the contours in the given order, which later checks on position rely on. Names and widths
// must be set on a contour before it is passed in.
Shape shapeOf(std::initializer_list<Contour> cs) {
    Shape s;
    for (const Contour& c : cs)
        s.contours.push_back(c);
    return s;
}

// The status is read and dropped on both sides of a test, so an error left by one test cannot
// reach the next, and a leftover status does not fail the test.
struct ShapeOps : ::testing::Test {
    void SetUp() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
    void TearDown() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
};

} // namespace

TEST_F(ShapeOps, QuadraticContourBecomesCubics) {
    Contour c;
    c.nodes.emplace_back(Node::Move, Point(0, 0));
    c.nodes.emplace_back(Node::Off, Point(0, 100));
    c.nodes.emplace_back(Node::Off, Point(100, 100));
    c.nodes.emplace_back(Node::Off, Point(100, 0));
    Shape s = shapeOf({c});
    ApuCPath* p = pnc_Shape2Path(s, false, false, -1, -1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->pathCount, 1);
    // Segments to the implied midpoints (50,100) and (100,50), then back to the start.
    const ApuSimplePath* sp = p->paths;
    // The start record plus three cubics, one for each off point.
    EXPECT_EQ(sp->curveCount, 4);
    const ApuCurve* r = sp->first->next;
    EXPECT_NEAR(r->end.x, 50, 1e-12);
    EXPECT_NEAR(r->end.y, 100, 1e-12);
    // A quadratic turns into a cubic by moving each end two thirds of the way to the off point:
    // from y = 0 towards 100 gives 66.67.
    EXPECT_NEAR(r->c1.y, 200.0 / 3, 1e-9);
    r = r->next;
    EXPECT_NEAR(r->end.x, 100, 1e-12);
    EXPECT_NEAR(r->end.y, 50, 1e-12);
    r = r->next;
    EXPECT_NEAR(r->end.x, 0, 1e-12);
    EXPECT_NEAR(r->end.y, 0, 1e-12);
    // From (100,50) over the off point (100,0) back to the start.
    EXPECT_NEAR(r->c1.x, 100, 1e-9);
    // The same rule from (100,50) towards (100,0): 50 - 2/3 * 50 = 16.67. The far handle starts
    // from the end (0,0) and reaches x = 66.67.
    EXPECT_NEAR(r->c1.y, 50.0 / 3, 1e-9);
    EXPECT_NEAR(r->c2.x, 200.0 / 3, 1e-9);
}

// Both cases have handles 0.3 off the chord, but the chord is 20 long in one and 9 in the other.
// Only the longer one counts as straight, so the height alone does not decide.
TEST_F(ShapeOps, NearlyStraightCubicBecomesALine) {
    struct Case {
        double scale;
        bool line;
    } cases[] = {{1, true}, {0.45, false}};
    for (const auto& k : cases) {
        Contour c;
        c.open = true;
        c.nodes.emplace_back(Node::Move, Point(0, 0));
        c.nodes.emplace_back(Node::Curve, Point(0.5 * k.scale, 0.3));
        c.nodes.emplace_back(Node::Curve, Point(19.5 * k.scale, 0.3));
        c.nodes.emplace_back(Node::On, Point(20 * k.scale, 0));
        ApuCPath* p = pnc_Shape2Path(shapeOf({c}), true, false, -1, -1);
        ASSERT_NE(p, nullptr);
        const ApuCurve* r = p->paths->last;
        // A segment is taken to be a line when its first control point coincides with its end.
        EXPECT_EQ(r->c1.x == r->end.x && r->c1.y == r->end.y, k.line) << k.scale;
    }
}

TEST_F(ShapeOps, NodeWidthsReachThePath) {
    Contour c = rect(0, 0, 100, 100);
    auto it = std::next(c.nodes.begin());
    it->thickness = 7;
    it->proportion = 0.25f;
    // The last two arguments are the width and balance for nodes that have none of their own: the
    // second node keeps its 7 and 0.25, the third gets 3 and 0.
    ApuCPath* p = pnc_Shape2Path(shapeOf({c}), false, false, 3, 0);
    ASSERT_NE(p, nullptr);
    const ApuCurve* r = p->paths->first->next;
    EXPECT_EQ(r->width, 7);
    EXPECT_EQ(r->balance, 0.25);
    EXPECT_EQ(r->next->width, 3);
    EXPECT_EQ(r->next->balance, 0);
}

TEST_F(ShapeOps, OpenContoursAndRoundTrip) {
    Shape s =
        shapeOf({rect(0, 0, 100, 100), poly({{200, 0}, {300, 0}, {300, 50}}, true), rect(400, 0, 500, 100)});
    ApuCPath* p = pnc_Shape2Path(s, false, false, -1, -1);
    ASSERT_NE(p, nullptr);
    // The second argument is false here, so the open contour in the middle is left out and two of
    // three arrive.
    EXPECT_EQ(p->pathCount, 2);
    Shape back;
    pnc_Path2Shape(back, p, false);
    ASSERT_EQ(back.countContours(), 2);
    EXPECT_EQ(back.contours.front().nodes.front().point.x, 400); // reverse order
    for (const Contour& c : back.contours) {
        EXPECT_FALSE(c.open);
        // Four nodes, so the closing point is not stored a second time.
        EXPECT_EQ(c.count(), 4);
    }
    std::vector<ts::Curve> curves;
    ApuCPath* line = ApuNewCPath();
    ApuMoveTo(line, 0, 0);
    ApuLineTo(line, 3, 0);
    pnc_Path2Curves(curves, line);
    ASSERT_EQ(curves.size(), 1u);
    // A line becomes a curve with its handles at the thirds: 1 and 2 on a line of length 3.
    EXPECT_NEAR(curves[0].q1.x, 1, 1e-12);
    EXPECT_NEAR(curves[0].q2.x, 2, 1e-12);
}

TEST_F(ShapeOps, AddShapeTakesTheOtherOrientation) {
    Shape a = shapeOf({rect(0, 0, 100, 100, true)});
    const Shape b = shapeOf({rect(50, 50, 150, 150, false)});
    EXPECT_EQ(ts::shapeAddShape(a, b, 0), 1);
    ASSERT_EQ(a.countContours(), 1);
    EXPECT_NEAR(a.area(), 17500, 1e-6); // counter-clockwise: positive
}

// The small square and the open contour take no part in the operation and are put back after the
// result, hence the + 2. Running every case in both directions shows that the result keeps the
// direction of the input, with the sign of the area following it.
TEST_F(ShapeOps, OperationsKeepTheOrientationAndTheSetAsideContours) {
    struct Case {
        const char* name;
        int (*op)(Shape&, const Shape&, int);
        double area;
        int combined;
    } cases[] = {{"subtract", ts::shapeSubtractShape, 7500, 1},
                 {"clip", ts::shapeClip, 2500, 1},
                 {"exclude", ts::shapeExcludeShape, 15000, 2},
                 {"add", ts::shapeAddShape, 17500, 1}};
    for (bool cw : {false, true}) {
        for (const auto& c : cases) {
            Shape a = shapeOf(
                {rect(0, 0, 100, 100, cw), rect(300, 300, 302, 302, cw), poly({{0, 200}, {50, 250}}, true)});
            const Shape b = shapeOf({rect(50, 50, 150, 150, cw)});
            EXPECT_EQ(c.op(a, b, 0), 1) << c.name;
            ASSERT_EQ(a.countContours(), c.combined + 2) << c.name;
            double combinedArea = 0;
            int i = 0;
            // Only the combined contours are summed; the small square would add its own 4 to the
            // area.
            for (const Contour& k : a.contours)
                if (i++ < c.combined) combinedArea += k.area();
            EXPECT_NEAR(combinedArea, cw ? -c.area : c.area, 1e-6) << c.name << " cw " << cw;
            // The tiny square and the open contour follow, in their order and place.
            auto it = std::next(a.contours.begin(), c.combined);
            // Both variants of rect start at (x0, y0), so the first node identifies the small
            // square in either direction.
            EXPECT_EQ(it->nodes.front().point.x, 300) << c.name;
            ++it;
            EXPECT_TRUE(it->open) << c.name;
        }
    }
}

// The return value does not say whether the shape changed: 1 also comes back when clipping finds
// nothing in common or when there is nothing to combine. An empty second shape gives 0, an empty
// first one -1.
TEST_F(ShapeOps, RefusalsAndEmptyResults) {
    Shape empty;
    Shape a = shapeOf({rect(0, 0, 100, 100)});
    EXPECT_EQ(ts::shapeAddShape(a, empty, 0), 0);
    EXPECT_EQ(ts::shapeSubtractShape(empty, a, 0), -1);
    // Clipping by a shape far away leaves the shape as it was.
    const Shape far = shapeOf({rect(500, 500, 600, 600)});
    EXPECT_EQ(ts::shapeClip(a, far, 0), 1);
    EXPECT_EQ(a.countContours(), 1);
    EXPECT_NEAR(a.area(), 10000, 1e-9);
    // A shape of small contours only has nothing to combine and stays as it is.
    Shape tiny = shapeOf({rect(0, 0, 2, 2)});
    EXPECT_EQ(ts::shapeAddShape(tiny, far, 0), 1);
    EXPECT_EQ(tiny.countContours(), 1);
}

TEST_F(ShapeOps, RemoveOverlapOnThePathRoute) {
    Shape s = shapeOf({rect(0, 0, 100, 100), rect(50, 50, 150, 150)});
    EXPECT_EQ(ts::shapeRemoveOverlap(s, false, 0), 0);
    ASSERT_EQ(s.countContours(), 1);
    EXPECT_NEAR(s.area(), 17500, 1e-6);

    // Without an overlap the call still returns 0, and the shape must come back node for node as
    // it was.
    Shape plain = shapeOf({rect(0, 0, 100, 100), rect(200, 0, 300, 100)});
    const Shape before = plain;
    EXPECT_EQ(ts::shapeRemoveOverlap(plain, false, 0), 0);
    EXPECT_TRUE(plain.compare(before, false));

    Shape many;
    for (int i = 0; i < 97; ++i)
        many.contours.push_back(rect(i * 20, 0, i * 20 + 10, 10));
    // Too many contours for this route, although none of them overlap; the engine route takes the
    // same 97. The refusal has the same value, -1, as an empty shape.
    EXPECT_EQ(ts::shapeRemoveOverlap(many, false, 0), -1);
    Shape none;
    EXPECT_EQ(ts::shapeRemoveOverlap(none, false, 0), -1);
}

// Halves round away from zero, 0.125 to 0.13 and -0.125 to -0.13, while 10.004 drops to 10. The
// second contour has to overlap the first, since a shape without overlaps is returned unchanged
// and would keep its coordinates. Both checked corners lie outside the overlap, so they survive.
TEST_F(ShapeOps, CoordinatesAreRoundedToHundredths) {
    Shape s = shapeOf(
        {poly({{0.125, -0.125}, {100, 0}, {100, 10.004}, {50, 150}, {0, 100}}), rect(50, 50, 150, 150)});
    EXPECT_EQ(ts::shapeRemoveOverlap(s, false, 0), 0);
    bool seenA = false, seenB = false;
    for (const Contour& c : s.contours)
        for (const Node& n : c.nodes) {
            if (n.point.x == 0.13 && n.point.y == -0.13) seenA = true;
            if (n.point.x == 100 && n.point.y == 10) seenB = true;
        }
    EXPECT_TRUE(seenA);
    EXPECT_TRUE(seenB);
}

// The quadratic side bulges to x = 125 between y = 0 and 100, and the second contour crosses it.
// The merged outline must have no off points left.
TEST_F(ShapeOps, QuadraticOverlapComesOutCubic) {
    Contour c;
    c.nodes.emplace_back(Node::Move, Point(0, 0));
    c.nodes.emplace_back(Node::On, Point(100, 0));
    c.nodes.emplace_back(Node::Off, Point(150, 50));
    c.nodes.emplace_back(Node::On, Point(100, 100));
    c.nodes.emplace_back(Node::On, Point(0, 100));
    Shape s = shapeOf({c, rect(50, 25, 200, 75)});
    EXPECT_EQ(ts::shapeRemoveOverlap(s, false, 0), 0);
    ASSERT_EQ(s.countContours(), 1);
    EXPECT_FALSE(s.containsOffPoint());
}

// The named corner (0,0) lies outside the overlap and so remains on the outline. All nodes are
// searched because the result may start at another one; a distance of 1 per coordinate is
// accepted.
TEST_F(ShapeOps, NamesSurviveWithKeepNames) {
    Contour c = rect(0, 0, 100, 100);
    c.nodes.front().name = "corner";
    Shape s = shapeOf({c, rect(50, 50, 150, 150)});
    EXPECT_EQ(ts::shapeRemoveOverlap(s, true, 0), 0);
    bool found = false;
    for (const Contour& k : s.contours)
        for (const Node& n : k.nodes)
            if (n.name == "corner") {
                found = true;
                EXPECT_NEAR(n.point.x, 0, 1);
                EXPECT_NEAR(n.point.y, 0, 1);
            }
    EXPECT_TRUE(found);
}

TEST_F(ShapeOps, OverlapEngineRoute) {
    Shape s = shapeOf({rect(0, 0, 100, 100), rect(50, 50, 150, 150)});
    EXPECT_EQ(ts::shapeRemoveOverlap(s, false, 4), 0);
    ASSERT_EQ(s.countContours(), 1);
    // The absolute value is used because this test does not fix the direction of the engine's
    // result.
    EXPECT_NEAR(std::fabs(s.area()), 17500, 1e-6);

    Shape many;
    for (int i = 0; i < 97; ++i)
        many.contours.push_back(rect(i * 20, 0, i * 20 + 10, 10));
    // Works on a copy; 97 contours are accepted on this route, and since they are disjoint all of
    // them remain.
    Shape copy = many;
    EXPECT_EQ(ts::shapeRemoveOverlap(copy, false, 4), 0);
    EXPECT_EQ(copy.countContours(), 97);

    Shape plain = shapeOf({rect(0, 0, 100, 100), rect(200, 0, 300, 100)});
    const Shape before = plain;
    EXPECT_EQ(ts::shapeRemoveOverlap(plain, false, 4), 0);
    EXPECT_TRUE(plain.compare(before, false));
}

TEST_F(ShapeOps, ExcludeOnTheEngineRoute) {
    Shape a = shapeOf({rect(0, 0, 100, 100)});
    const Shape b = shapeOf({rect(50, 50, 150, 150)});
    EXPECT_EQ(ts::shapeExcludeShape(a, b, 4), 1);
    ASSERT_EQ(a.countContours(), 2);
    // The union outline, then the common part reversed: their areas cancel down to the exclusive or.
    EXPECT_NEAR(std::fabs(a.contours.front().area()), 17500, 1e-6);
    EXPECT_NEAR(std::fabs(a.contours.back().area()), 2500, 1e-6);
    EXPECT_NEAR(std::fabs(a.area()), 15000, 1e-6);

    struct Case {
        int (*op)(Shape&, const Shape&, int);
        double area;
    } cases[] = {{ts::shapeSubtractShape, 7500}, {ts::shapeClip, 2500}};
    for (const auto& c : cases) {
        Shape x = shapeOf({rect(0, 0, 100, 100), rect(300, 300, 302, 302)});
        EXPECT_EQ(c.op(x, b, 4), 1);
        // The small square put back adds 2 * 2 = 4, which is taken off again. This works only if
        // it runs the same way as the result; for the difference, opposite directions would give
        // 7496 - 4 = 7492 and fail.
        EXPECT_NEAR(std::fabs(x.area()) - 4, c.area, 1e-6);
        EXPECT_EQ(x.contours.back().nodes.front().point.x, 300);
    }
}
