// Compound paths, path trees, direction correction, simplicity tests and area operations.
#include "tessaron/pathlib/ApuBoolean.h"
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuSimple.h"
#include "tessaron/pathlib/CPPath.h"
#include "tessaron/pathlib/PathDirection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds small compound paths, mostly axis-parallel squares, runs the area operations on them and
// compares signed area, sub-path count, direction and status with values that can be worked out by
// hand. Paths are made through the helpers or direct move, line and curve calls, and belong to the
// library's own storage, so a path pointer is dead once ApuFreeAll has run. The pending status is
// shared state too: an operation entered with one set returns null. The fixture therefore frees
// the storage and reads off the status on both sides of a test.
struct Boolean : ::testing::Test {
    void SetUp() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
    void TearDown() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
};

// Adds one closed sub-path to p, so calling it again on the same path gives nested or neighbouring
// squares. With y pointing up, going from (x0,y0) to (x0,y1) first runs clockwise. The result has
// five records: the start point, three lines and the closing line.
void addSquare(ApuCPath* p, double x0, double y0, double x1, double y1, bool clockwise) {
    ApuMoveTo(p, x0, y0);
    if (clockwise) {
        ApuLineTo(p, x0, y1);
        ApuLineTo(p, x1, y1);
        ApuLineTo(p, x1, y0);
    } else {
        ApuLineTo(p, x1, y0);
        ApuLineTo(p, x1, y1);
        ApuLineTo(p, x0, y1);
    }
    ApuClosePath(p);
}

// The default direction is clockwise, the one the library uses for outer outlines. The caller
// doesn't free the path; it lives until ApuFreeAll.
ApuCPath* square(double x0, double y0, double x1, double y1, bool clockwise = true) {
    ApuCPath* p = ApuNewCPath();
    addSquare(p, x0, y0, x1, y1, clockwise);
    return p;
}

// Signed area of a sub-path by its polygon of on-curve and control points sampled along each cubic;
// positive when it runs clockwise (the library's outer direction).
double area(const ApuSimplePath* s) {
    double a = 0;
    // The first record holds just the start point, so the loop begins at the second one.
    ApuPoint prev = s->first->end;
    for (const ApuCurve* r = s->first->next; r; r = r->next) {
        // A record stores its handles and end but not its start, which is the end of the record
        // before it.
        const ApuPoint c[4] = {prev, r->c1, r->c2, r->end};
        ApuPoint last = prev;
        for (int i = 1; i <= 32; ++i) {
            const double t = i / 32.0, u = 1 - t;
            // Samples of a straight segment lie on the segment, so polygon areas come out exact up
            // to rounding; curves lose a little to the 32 chords.
            const ApuPoint q{
                u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x,
                u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y};
            a += last.x * q.y - q.x * last.y;
            last = q;
        }
        prev = r->end;
    }
    // The cross products add up to a positive number for counter-clockwise outlines. For the
    // clockwise square 0..10 they give -200, which becomes 100 here. No term joins the last point
    // to the first, so the sub-path must end where it began.
    return -a / 2;
}

// Holes run counter-clockwise and so subtract themselves: a square of 100 with a hole of 36 gives
// 64.
double area(const ApuCPath* p) {
    double a = 0;
    for (const ApuSimplePath* s = p->paths; s; s = s->next)
        a += area(s);
    return a;
}

// Keeps the list order, in which a newly begun sub-path stands at the front. For a path drawn by
// hand, index 0 is therefore the last sub-path drawn.
std::vector<const ApuSimplePath*> subs(const ApuCPath* p) {
    std::vector<const ApuSimplePath*> v;
    for (const ApuSimplePath* s = p->paths; s; s = s->next)
        v.push_back(s);
    return v;
}

} // namespace

TEST_F(Boolean, ConversionKeepsClosedSubPathsOnly) {
    ApuCPath* p = square(0, 0, 10, 10);
    addSquare(p, 20, 0, 30, 10, true);
    // This third sub-path is left open; the conversion is expected to drop it and keep the two
    // squares.
    ApuMoveTo(p, 50, 0);
    ApuLineTo(p, 60, 0);
    ApuLineTo(p, 60, 10);
    CPCPath* cp = ApuToCPCPath(p);
    ASSERT_NE(cp, nullptr);
    // The converted sub-paths form a ring, so two steps from the head lead back to it. The count
    // of 2 checked after converting back rules out a ring of one.
    EXPECT_EQ(cp->head->next->next, cp->head);
    EXPECT_EQ(cp->head->curves->p0.x, 20); // chain order: the later square first
    ApuCPath* back = CPToApuCPath(cp);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pathCount, 2);
    // One start point plus four sides; the closing side survives the round trip as a record of its
    // own.
    EXPECT_EQ(back->paths->curveCount, 5);
    EXPECT_EQ(back->paths->last->width, 0);
    // Takes no argument: it empties the storage of the converted form as a whole, which the count
    // of 0 confirms.
    CPCPathFree();
    EXPECT_EQ(gCPCurveCount, 0);
}

TEST_F(Boolean, CombineAndClockwise) {
    ApuCPath* a = square(0, 0, 10, 10, false);
    // Null stands for an empty operand: two nulls give null, while one null gives a path with the
    // other's sub-paths.
    EXPECT_EQ(ApuCombinePaths(nullptr, nullptr), nullptr);
    ApuCPath* c = ApuCombinePaths(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pathCount, 1);
    ApuMakeCPathClockwise(c);
    // ApuSimplePathClockwise answers 2 for clockwise and 0 for counter-clockwise; 1 means that no
    // direction can be told.
    EXPECT_EQ(ApuSimplePathClockwise(c->paths), 2);
    ApuCPath* back = ApuNewCPath();
    // Goes out and back along the same line. It encloses nothing and has no direction to correct,
    // so the sub-path is removed instead of turned.
    ApuMoveTo(back, 0, 0);
    ApuLineTo(back, 10, 0);
    ApuLineTo(back, 0, 0);
    ApuMakeCPathClockwise(back);
    EXPECT_EQ(back->pathCount, 0);
}

// The middle square is inserted last, when the inner one already hangs below the outer one. The
// insertion has to push a node in between and move the inner square one level down, not just
// append a leaf.
TEST_F(Boolean, TreePlacesTheMiddleSquareBetween) {
    ApuCPath* p = ApuNewCPath();
    addSquare(p, 0, 0, 100, 100, true);
    addSquare(p, 40, 40, 60, 60, true);
    addSquare(p, 20, 20, 80, 80, true);
    std::vector<ApuSimplePath*> v;
    for (ApuSimplePath* s = p->paths; s; s = s->next)
        v.insert(v.begin(), s); // outer, inner, middle
    CPPathNode* root = CPPathNodeAlloc(nullptr);
    gPathTreeRoot = root;
    // The root stands for no sub-path. The first insertion starts at the root itself because it
    // has no child yet; the later ones start at its first child.
    for (ApuSimplePath* s : v)
        CPInsertInPathTree(root->firstChild ? root->firstChild : root, CPPathNodeAlloc(s));
    ASSERT_NE(root->firstChild, nullptr);
    EXPECT_EQ(root->firstChild->subPath, v[0]);
    ASSERT_NE(root->firstChild->firstChild, nullptr);
    EXPECT_EQ(root->firstChild->firstChild->subPath, v[2]);
    ASSERT_NE(root->firstChild->firstChild->firstChild, nullptr);
    EXPECT_EQ(root->firstChild->firstChild->firstChild->subPath, v[1]);
    CPPathNodeFreeAll();
    EXPECT_EQ(gCPPathNodeCount, 0);
}

TEST_F(Boolean, Relations) {
    // The rows fix the meaning of the codes: 0 apart, 1 identical, 2 sharing an edge with both
    // clockwise, 4 the first inside the second, 6 the second inside the first. Code 3 appears for
    // crossing squares and for counter-clockwise squares that share an edge.
    struct Case {
        double a[4];
        bool aCw;
        double b[4];
        bool bCw;
        int exact, quick;
    } cases[] = {
        {{0, 0, 10, 10}, true, {20, 0, 30, 10}, true, 0, 0},
        {{2, 2, 8, 8}, true, {0, 0, 10, 10}, true, 4, 4},
        {{0, 0, 10, 10}, true, {2, 2, 8, 8}, true, 6, 6},
        {{0, 0, 10, 10}, true, {0, 0, 10, 10}, true, 1, 1},
        {{0, 0, 10, 10}, true, {10, 0, 20, 10}, true, 2, 2},
        {{0, 0, 10, 10}, false, {10, 0, 20, 10}, false, 3, 3},
        {{0, 0, 10, 10}, true, {5, 5, 15, 15}, true, 3, 6},
    };
    for (const auto& c : cases) {
        ApuCPath* a = square(c.a[0], c.a[1], c.a[2], c.a[3], c.aCw);
        ApuCPath* b = square(c.b[0], c.b[1], c.b[2], c.b[3], c.bCw);
        EXPECT_EQ(ApuSimplePathIntersect(a->paths, b->paths), c.exact) << c.a[0] << " " << c.b[0];
        // The quick test differs from the exact one in the last row: for crossing squares it
        // answers 6, the code for containment, where the exact one answers 3. Its answer can't
        // stand in for the exact one when outlines may cross.
        EXPECT_EQ(ApuQuickPathIntersect(a->paths, b->paths), c.quick) << c.a[0] << " " << c.b[0];
    }
}

TEST_F(Boolean, Simplicity) {
    ApuCPath* sq = square(0, 0, 10, 10);
    EXPECT_TRUE(ApuIsSimple(sq->paths));
    EXPECT_TRUE(ApuQuickSimple(sq->paths));
    // The first and third lines cross at (5,5), which makes the outline not simple.
    ApuCPath* eight = ApuNewCPath();
    ApuMoveTo(eight, 0, 0);
    ApuLineTo(eight, 10, 10);
    ApuLineTo(eight, 10, 0);
    ApuLineTo(eight, 0, 10);
    ApuClosePath(eight);
    EXPECT_FALSE(ApuIsSimple(eight->paths));
    // Two squares touching at the corner (10,10), drawn as one sub-path.
    ApuCPath* touch = ApuNewCPath();
    ApuMoveTo(touch, 0, 0);
    ApuLineTo(touch, 0, 10);
    ApuLineTo(touch, 10, 10);
    ApuLineTo(touch, 10, 20);
    ApuLineTo(touch, 20, 20);
    ApuLineTo(touch, 20, 10);
    ApuLineTo(touch, 10, 10);
    ApuLineTo(touch, 10, 0);
    ApuClosePath(touch);
    EXPECT_TRUE(ApuIsSimple(touch->paths));
    // The two tests disagree on purpose here: touching at a point passes the exact test but fails
    // the quick one.
    EXPECT_FALSE(ApuQuickSimple(touch->paths));
    ApuCPath* open = ApuNewCPath();
    ApuMoveTo(open, 0, 0);
    ApuLineTo(open, 10, 0);
    ApuLineTo(open, 10, 10);
    // An open sub-path isn't simple even though none of its lines cross.
    EXPECT_FALSE(ApuIsSimple(open->paths));

    const int64_t n = eight->paths->curveCount;
    EXPECT_TRUE(ApuInsertIntersectionPoints(eight->paths));
    // The two crossing lines are each cut in two at (5,5), which adds one record per line.
    EXPECT_EQ(eight->paths->curveCount, n + 2);
    const int64_t m = sq->paths->curveCount;
    // False means that nothing was inserted, and the records must then stay as they were.
    EXPECT_FALSE(ApuInsertIntersectionPoints(sq->paths));
    EXPECT_EQ(sq->paths->curveCount, m);
}

TEST_F(Boolean, ClipLoopsDropsThinSubPaths) {
    ApuCPath* p = square(0, 0, 100, 100);
    // This strip is 100 long but 0.0005 high. Its area of 0.05 is well above the tolerance of the
    // area check below, so a strip left in place would fail there too.
    addSquare(p, 200, 0, 300, 0.0005, true);
    EXPECT_EQ(p->pathCount, 2);
    ApuClipLoops(p, 1);
    EXPECT_EQ(p->pathCount, 1);
    EXPECT_NEAR(area(p), 10000, 1e-6);
}

// Three nested squares, two of them drawn counter-clockwise. Afterwards the directions must
// alternate with depth: clockwise at depth 1, counter-clockwise at 2, clockwise at 3.
TEST_F(Boolean, DirectionCorrection) {
    ApuCPath* p = ApuNewCPath();
    addSquare(p, 0, 0, 100, 100, false);
    addSquare(p, 20, 20, 80, 80, false);
    addSquare(p, 40, 40, 60, 60, true);
    ASSERT_EQ(ApuCorrectDirection(p), p);
    // Starts at -1, a value no check expects, so a depth that isn't written makes the test fail.
    int16_t depth = -1;
    // Index 0 is the first sub-path begun: the outer square, made clockwise.
    EXPECT_EQ(ApuNeedsToBeReversed(p, 0, &depth), 1);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(ApuNeedsToBeReversed(p, 1, &depth), 0); // ccw hole stays ccw
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(ApuNeedsToBeReversed(p, 2, &depth), 0);
    EXPECT_EQ(depth, 3);
    // With three sub-paths, index 3 is past the end. Such an index gives 0 for both the answer and
    // the depth, and a negative index also answers 0.
    EXPECT_EQ(ApuNeedsToBeReversed(p, 3, &depth), 0);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(ApuNeedsToBeReversed(p, -1, &depth), 0);
    const auto v = subs(p);
    // The list runs opposite to the indices used above: v[2] is the outer square, drawn first, and
    // v[0] the inner one.
    EXPECT_EQ(ApuSimplePathClockwise(v[2]), 2);
    EXPECT_EQ(ApuSimplePathClockwise(v[1]), 0);
    EXPECT_EQ(ApuSimplePathClockwise(v[0]), 2);
    EXPECT_EQ(gCDPathTreeRoot, nullptr);
}

TEST_F(Boolean, UnionOfOverlappingSquares) {
    ApuCPath* a = square(0, 0, 10, 10);
    ApuCPath* b = square(5, 5, 15, 15);
    ApuCPath* u = ApuUnionArea(a, b, 0);
    ASSERT_NE(u, nullptr) << ApuCheckStatus();
    ASSERT_EQ(u->pathCount, 1);
    EXPECT_EQ(u->isClean, 1);
    EXPECT_EQ(u->paths->group, 1);
    EXPECT_EQ(ApuSimplePathClockwise(u->paths), 2);
    // 100 + 100 minus the shared 25.
    EXPECT_NEAR(area(u), 175, 1e-6);
    // Each square loses one corner inside the other, leaving 3 + 3. The crossings (5,10) and
    // (10,5) make eight, and the start record makes nine.
    EXPECT_EQ(u->paths->curveCount, 9); // eight corners, two of them the crossings
}

TEST_F(Boolean, AreaOperationsOnSquares) {
    // The first operand is the square 0..10 in every row and b is the second. Code 2 intersects, 3
    // unites and 4 takes the exclusive or. Crossing squares give 175 - 25 = 150 for the last of
    // these, in two L-shaped pieces.
    struct Case {
        const char* name;
        int op;
        double b[4];
        double area;
        int count;
    } cases[] = {
        {"intersect", 2, {5, 5, 15, 15}, 25, 1},
        {"intersect apart", 2, {20, 20, 30, 30}, 0, 0},
        {"xor", 4, {5, 5, 15, 15}, 150, 2},
        {"xor inside", 4, {2, 2, 8, 8}, 64, 2},
        {"union shared edge", 3, {10, 0, 20, 10}, 200, 1},
        {"union same", 3, {0, 0, 10, 10}, 100, 1},
        {"union apart", 3, {20, 0, 30, 10}, 200, 2},
        {"intersect corner", 2, {10, 10, 20, 20}, 0, 0},
    };
    for (const auto& c : cases) {
        ApuCPath* a = square(0, 0, 10, 10);
        ApuCPath* b = square(c.b[0], c.b[1], c.b[2], c.b[3]);
        ApuCPath* r = DoBool(a, b, c.op, 0);
        // An empty intersection isn't a failure: it comes back as a path with no sub-paths, and
        // null is kept for trouble.
        ASSERT_NE(r, nullptr) << c.name << " status " << ApuCheckStatus();
        EXPECT_NEAR(area(r), c.area, 1e-6) << c.name;
        EXPECT_EQ(r->pathCount, c.count) << c.name;
        ApuFreeAll();
        EXPECT_EQ(ApuCheckStatus(), 0u) << c.name;
    }
}

TEST_F(Boolean, XorOfNestedSquaresMakesAHole) {
    ApuCPath* r = ApuXORArea(square(0, 0, 10, 10), square(2, 2, 8, 8), 0);
    ASSERT_NE(r, nullptr);
    const auto v = subs(r);
    ASSERT_EQ(v.size(), 2u);
    // Equal group numbers tie a hole to the outline around it. The order of the two in the list is
    // left open, so the directions are counted instead.
    EXPECT_EQ(v[0]->group, v[1]->group);
    int cw = 0, ccw = 0;
    for (const auto* s : v)
        (ApuSimplePathClockwise(s) == 2 ? cw : ccw)++;
    EXPECT_EQ(cw, 1);
    EXPECT_EQ(ccw, 1);
}

TEST_F(Boolean, SubtractInnerSquare) {
    ApuCPath* small = square(2, 2, 8, 8);
    ApuCPath* big = square(0, 0, 10, 10);
    // The first argument is taken away from the second: 100 - 36 = 64. Swapping the arguments
    // would leave nothing.
    ApuCPath* r = ApuSubtractArea(small, big, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(area(r), 64, 1e-6);
    ASSERT_EQ(r->pathCount, 2);
    EXPECT_EQ(r->paths->group, r->paths->next->group);
    // The arguments are left as they were.
    EXPECT_EQ(ApuSimplePathClockwise(small->paths), 2);
    // Runs again with an operand that ApuCleanPath has already produced, so raw and cleaned
    // arguments are both checked for keeping their direction.
    ApuCPath* cleanSmall = ApuCleanPath(small, 0);
    ApuCPath* r2 = ApuSubtractArea(cleanSmall, big, 0);
    ASSERT_NE(r2, nullptr);
    EXPECT_NEAR(area(r2), 64, 1e-6);
    EXPECT_EQ(ApuSimplePathClockwise(cleanSmall->paths), 2);
}

TEST_F(Boolean, CleaningByFillRule) {
    for (int winding : {1, 0}) {
        ApuCPath* p = square(0, 0, 10, 10);
        // Runs the same way as the outer square, so points inside it have winding 2. The non-zero
        // rule (1) fills them and gives 100 in one outline; even-odd (0) leaves them out and gives
        // 100 - 16 = 84 with a hole.
        addSquare(p, 3, 3, 7, 7, true);
        ApuSetWinding(p, static_cast<uint8_t>(winding));
        ApuCPath* r = ApuCleanPath(p, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(area(r), winding == 1 ? 100 : 84, 1e-6) << winding;
        EXPECT_EQ(r->pathCount, winding == 1 ? 1 : 2) << winding;
        ApuFreeAll();
    }
}

TEST_F(Boolean, FigureEightCleaned) {
    // touchMode 1 drops the outline that touches itself, leaving the two lobes; touchMode 0 keeps it.
    for (int mode : {1, 0}) {
        ApuCPath* p = ApuNewCPath();
        ApuMoveTo(p, 0, 0);
        ApuLineTo(p, 0, 10);
        ApuLineTo(p, 20, 0);
        ApuLineTo(p, 20, 10);
        // The closing line crosses the second line at (10,5), leaving two triangles of 50 each. As
        // drawn, the left one runs clockwise and the right one counter-clockwise.
        ApuClosePath(p);
        ApuCPath* r = ApuCleanPath(p, mode);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->pathCount, mode == 1 ? 2 : 1);
        for (const auto* s : subs(r))
            EXPECT_EQ(ApuSimplePathClockwise(s), 2);
        // The drawn outline has signed area 0 because its lobes cancel. Getting 100 shows that the
        // right lobe was turned.
        EXPECT_NEAR(area(r), 100, 1e-6);
        ApuFreeAll();
    }
}

TEST_F(Boolean, OpenPolylineTakesNoPart) {
    ApuCPath* line = ApuNewCPath();
    ApuMoveTo(line, -5, 5);
    ApuLineTo(line, 15, 5);
    ApuCPath* r = ApuUnionArea(line, square(0, 0, 10, 10), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pathCount, 1);
    EXPECT_NEAR(area(r), 100, 1e-6);
    // On its own the open line leaves nothing to clean, and ApuCleanPath reports that with null
    // rather than an empty path.
    EXPECT_EQ(ApuCleanPath(line, 0), nullptr);
}

TEST_F(Boolean, StatusOnEntryGivesNull) {
    ApuCPath* a = square(0, 0, 10, 10);
    // The union must see the pending status and do nothing. The same status must still be there
    // afterwards, so that the caller learns the first cause.
    ApuSetStatus(ApuErrInterrupted);
    EXPECT_EQ(ApuUnionArea(a, a, 0), nullptr);
    EXPECT_EQ(ApuCheckStatus(), ApuErrInterrupted);
}

TEST_F(Boolean, CurvedShapesUnion) {
    // Two circles of radius 10 made of four cubics each, centres 10 apart.
    const double k = 0.5522847498 * 10;
    // Runs clockwise over the top and ends exactly where it began, so it counts as closed without
    // a call to ApuClosePath.
    auto circle = [&](double cx) {
        ApuCPath* p = ApuNewCPath();
        ApuMoveTo(p, cx - 10, 0);
        ApuCurveTo(p, cx - 10, k, cx - k, 10, cx, 10);
        ApuCurveTo(p, cx + k, 10, cx + 10, k, cx + 10, 0);
        ApuCurveTo(p, cx + 10, -k, cx + k, -10, cx, -10);
        ApuCurveTo(p, cx - k, -10, cx - 10, -k, cx - 10, 0);
        return p;
    };
    ApuCPath* a = circle(0);
    ApuCPath* b = circle(10);
    // Measured instead of taken as 100π, so the small loss from sampling is the same in this value
    // as in the union's area.
    const double one = area(a);
    ApuCPath* u = ApuUnionArea(a, b, 0);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->pathCount, 1);
    // Lens of two unit-10 circles at distance 10: 2r²acos(1/2) - (d/2)sqrt(4r²-d²).
    const double lens = 2 * 100 * std::acos(0.5) - 5 * std::sqrt(300.0);
    EXPECT_NEAR(area(u), 2 * one - lens, 0.5);
    ApuCPath* i = ApuIntersectionArea(a, b, 0);
    ASSERT_NE(i, nullptr);
    EXPECT_NEAR(area(i), lens, 0.5);
}

TEST_F(Boolean, ReversedLoopAtACornerIsClipped) {
    // A clockwise square whose corner (100,100) overshoots into a small counter-clockwise loop.
    {
        ApuCPath* p = ApuNewCPath();
        ApuMoveTo(p, 0, 0);
        ApuLineTo(p, 0, 100);
        ApuLineTo(p, 110, 100);
        ApuLineTo(p, 100, 110);
        ApuLineTo(p, 100, 0);
        ApuClosePath(p);
        // The crossing at (100,100) must become a record end in both passes of the outline before
        // the loop can be cut off there.
        ASSERT_TRUE(ApuInsertIntersectionPoints(p->paths));
        ApuClipSingleLoops(p, p->paths, 2, nullptr, true, 1);
        ASSERT_EQ(p->pathCount, 1);
        // The loop is a triangle of 50 running the other way; with it still attached the signed
        // area would be 9950.
        EXPECT_NEAR(area(p), 10000, 1e-6);
        EXPECT_TRUE(ApuIsSimple(p->paths));
        EXPECT_EQ(ApuSimplePathClockwise(p->paths), 2);
    }
    // With inward clear the loop is kept: it reaches the outline.
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 0, 0);
    ApuLineTo(p, 0, 100);
    ApuLineTo(p, 110, 100);
    ApuLineTo(p, 100, 110);
    ApuLineTo(p, 100, 0);
    ApuClosePath(p);
    ApuInsertIntersectionPoints(p->paths);
    // Counted after the crossings have gone in, because that step adds records itself.
    const int64_t n = p->paths->curveCount;
    ApuClipSingleLoops(p, p->paths, 2, nullptr, false, 1);
    EXPECT_EQ(p->paths->curveCount, n);
}

TEST_F(Boolean, DirectionCorrectionOfCrossingSubPaths) {
    // Two crossing squares stay side by side (even-odd: the second nests in the first); a third
    // square inside the first goes below it as a hole.
    for (bool eo : {false, true}) {
        ApuCPath* p = ApuNewCPath();
        addSquare(p, 0, 0, 100, 100, false);
        addSquare(p, 50, 50, 150, 150, false);
        // Lies inside the first square and clear of the second: its top is at y = 40 and the
        // second begins at 50.
        addSquare(p, 10, 10, 60, 40, false);
        ASSERT_EQ(eo ? ApuCorrectDirectionEO(p) : ApuCorrectDirection(p), p);
        int16_t depth = 0;
        ApuNeedsToBeReversed(p, 0, &depth);
        EXPECT_EQ(depth, 1) << eo;
        ApuNeedsToBeReversed(p, 1, &depth);
        EXPECT_EQ(depth, eo ? 2 : 1) << eo;
        // Made clockwise, then turned back as a hole: it ends as it was drawn.
        EXPECT_EQ(ApuNeedsToBeReversed(p, 2, &depth), 0) << eo;
        EXPECT_EQ(depth, 2) << eo;
        // The head of the list is the third square, the last one drawn.
        EXPECT_EQ(ApuSimplePathClockwise(p->paths), 0) << eo;
        EXPECT_EQ(gCPPathNodeCount, 0);
        ApuFreeAll();
    }
}
