// Records, status word, boxes and path construction of the path library.
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuPath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Live paths hang on one global list and errors sit in one global status word, so each test
// empties both before and after itself. Freeing does not clear the status, which is why
// ApuCheckStatus, whose read also resets it, comes last.
struct PathLib : ::testing::Test {
    void SetUp() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
    void TearDown() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
};

std::vector<std::string> gEvents;
void evMove(ApuPoint p) {
    gEvents.push_back("M" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
}
void evLine(ApuPoint p) {
    gEvents.push_back("L" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
}
void evCurve(ApuPoint, ApuPoint, ApuPoint p) {
    gEvents.push_back("C" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
}
void evClose() {
    gEvents.push_back("Z");
}

} // namespace

TEST_F(PathLib, RectIntersectTouchingAndApart) {
    ApuRect a{0, 0, 1, 1}, b{1, 0, 2, 1}, c{1.5, 0, 2, 1}, out{9, 9, 9, 9};
    ASSERT_TRUE(ApuRectIntersect(&a, &b, &out));
    EXPECT_EQ(out.xMin, 1);
    EXPECT_EQ(out.xMax, 1);
    EXPECT_EQ(out.yMax, 1);
    // The 9s are refilled so that a refused intersection can be seen to leave out untouched.
    out = ApuRect{9, 9, 9, 9};
    EXPECT_FALSE(ApuRectIntersect(&a, &c, &out));
    EXPECT_EQ(out.xMin, 9);
    EXPECT_FALSE(ApuRectIntersect(nullptr, nullptr, &out));
    // One null rectangle sets no limit, so the result is the other one; two nulls give false.
    EXPECT_TRUE(ApuRectIntersect(nullptr, &c, &out));
    EXPECT_EQ(out.xMin, 1.5);
}

TEST_F(PathLib, WidthsAreStoredAsAbsoluteValues) {
    ApuCPath* p = ApuNewCPath();
    ApuSetWidth(p, -3, -0.25);
    EXPECT_EQ(p->defaultWidth, 3);
    EXPECT_EQ(p->defaultBalance, 0.25);
}

TEST_F(PathLib, StatusSticksUntilChecked) {
    ApuCPath* p = ApuNewCPath();
    ApuLineTo(p, 1, 1); // no sub-path begun
    EXPECT_EQ(apuErrorStatus, ApuErrBadPath);
    // While an error is pending, even creating a path is refused and yields null. ApuFreeAll still
    // empties the list but leaves the error in place for the check.
    EXPECT_EQ(ApuNewCPath(), nullptr);
    ApuFreeAll();
    EXPECT_EQ(ApuCheckStatus(), ApuErrBadPath);
    EXPECT_EQ(ApuCheckStatus(), 0u);
    EXPECT_EQ(header, nullptr);
}

TEST_F(PathLib, WrongTagIsRefused) {
    ApuCPath* p = ApuNewCPath();
    ApuCPath fake = *p;
    fake.tag = 0;
    ApuMoveTo(&fake, 1, 1);
    EXPECT_EQ(ApuCheckStatus(), ApuErrBadPath);
    EXPECT_EQ(fake.paths, nullptr);
    ApuMoveTo(nullptr, 1, 1);
    EXPECT_EQ(ApuCheckStatus(), ApuErrBadPath);
}

TEST_F(PathLib, InterruptRoutineSetsStatus) {
    ApuSetUserInterruptRtn([] { return true; });
    ApuCheckUserInterrupt();
    // Removed before the expectation, since the routine is global and would otherwise still answer
    // true in later tests.
    ApuSetUserInterruptRtn(nullptr);
    EXPECT_EQ(ApuCheckStatus(), ApuErrInterrupted);
}

TEST_F(PathLib, LivePathsAreListedAndFreed) {
    const int64_t before = simpleBlocksCount;
    ApuCPath* a = ApuNewCPath();
    ApuCPath* b = ApuNewCPath();
    // New paths go to the head of the list, here b before a. Freeing b must hand the head to a and
    // clear its back link.
    EXPECT_EQ(header, b);
    EXPECT_EQ(b->next, a);
    ApuMoveTo(a, 0, 0);
    ApuLineTo(a, 10, 0);
    ApuFreeCPath(b);
    EXPECT_EQ(header, a);
    EXPECT_EQ(a->prev, nullptr);
    ApuFreeCPath(a);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(simpleBlocksCount, before);
}

TEST_F(PathLib, SecondMoveToMovesTheStart) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 0, 0);
    ApuMoveTo(p, 5, 7);
    EXPECT_EQ(p->pathCount, 1);
    EXPECT_EQ(p->paths->first->end.x, 5);
    // The first start (0, 0) is gone from the records but still counts in the box.
    EXPECT_EQ(p->bbox.xMin, 0);
    EXPECT_EQ(p->bbox.yMax, 7);
    ApuClosePath(p);
    EXPECT_EQ(p->pathCount, 0);
    EXPECT_EQ(p->paths, nullptr);
}

TEST_F(PathLib, TinySegmentsAreDroppedExceptAClosingOne) {
    // The last step lands on the sub-path's start (kept) or merely near it (dropped).
    struct Case {
        double x;
        int64_t records;
    } cases[] = {{0, 4}, {0.0002, 3}};
    for (const auto& c : cases) {
        ApuCPath* p = ApuNewCPath();
        ApuMoveTo(p, 0, 0);
        ApuLineTo(p, 0.0005, 0);
        EXPECT_EQ(p->paths->curveCount, 1);
        ApuLineTo(p, 10, 0);
        // This point is 0.0004 from the start, so a last step to 0 is just as tiny, yet it gives a
        // fourth record, while one to 0.0002 leaves three. The start itself counts as a record.
        ApuLineTo(p, 0.0004, 0);
        ApuLineTo(p, c.x, 0);
        EXPECT_EQ(p->paths->curveCount, c.records) << c.x;
        ApuFreeCPath(p);
    }
}

TEST_F(PathLib, SquareWalksAsMoveLinesClose) {
    for (bool explicitClose : {false, true}) {
        ApuCPath* p = ApuNewCPath();
        ApuMoveToWidth(p, 0, 0, 7, 0.5);
        ApuLineTo(p, 0, 10);
        ApuLineTo(p, 10, 10);
        ApuLineTo(p, 10, 0);
        // The walk must be the same with or without this line: ApuClosePath adds the missing edge,
        // but no second one when the path already ends at its start.
        if (explicitClose) ApuLineTo(p, 0, 0);
        ApuClosePath(p);
        gEvents.clear();
        ApuPathForAll(p, evMove, evLine, evCurve, evClose, nullptr);
        EXPECT_EQ(gEvents, (std::vector<std::string>{"M0,0", "L0,10", "L10,10", "L10,0", "L0,0", "Z"}));
        EXPECT_EQ(p->paths->last->width, 7);
        EXPECT_EQ(p->paths->last->balance, 0.5);
        int64_t open = -1, closed = -1;
        EXPECT_EQ(ApuPathCount(p, &open, &closed), 1);
        EXPECT_EQ(open, 0);
        EXPECT_EQ(closed, 1);
        // Up, right, down with y upwards has a signed area of -100, which reads as 2; reversed it
        // is +100 and reads as 0.
        EXPECT_EQ(ApuPathClockwise(p), 2);
        ApuReversePath(p);
        EXPECT_EQ(ApuPathClockwise(p), 0);
        ApuFreeCPath(p);
    }
}

TEST_F(PathLib, LaterSubPathsComeFirst) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 1, 1);
    ApuLineTo(p, 2, 2);
    ApuMoveTo(p, 5, 5);
    ApuLineTo(p, 6, 6);
    gEvents.clear();
    ApuPathForAll(p, evMove, evLine, nullptr, evClose, nullptr);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"M5,5", "L6,6", "M1,1", "L2,2"}));
    ApuCPath* c = ApuClone(p);
    gEvents.clear();
    ApuPathForAll(c, evMove, evLine, nullptr, evClose, nullptr);
    // A clone lists its sub-paths the other way round, so code that pairs them with the original's
    // by position would mismatch them.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"M1,1", "L2,2", "M5,5", "L6,6"}));
    int64_t open = 0, closed = 0;
    EXPECT_EQ(ApuPathCount(p, &open, &closed), 2);
    EXPECT_EQ(open, 2);
    EXPECT_EQ(ApuPathCount(nullptr, &open, &closed), 0);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(closed, 0);
}

TEST_F(PathLib, KinkedCurveIsSplit) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 0, 0);
    // Both derivatives vanish at t = 0.5, so the curve has a cusp at (5, 7.5). It is stored as two
    // pieces, three records with the start; with breaking set to 0 it stays one piece and two
    // records.
    ApuCurveTo(p, 10, 10, 0, 10, 10, 0);
    EXPECT_EQ(p->paths->curveCount, 3);
    ApuCPath* q = ApuNewCPath();
    ApuSetBreakCurves(q, 0);
    ApuMoveTo(q, 0, 0);
    ApuCurveTo(q, 10, 10, 0, 10, 10, 0);
    EXPECT_EQ(q->paths->curveCount, 2);
}

TEST_F(PathLib, OffsetMovesEverything) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 0, 0);
    ApuCurveTo(p, 1, 2, 3, 2, 4, 0);
    ApuOffsetPath(p, 10, -1);
    // c1.x was 1, so 11 shows that control points move too. The path's box and the sub-path's box
    // must both follow.
    EXPECT_EQ(p->paths->last->c1.x, 11);
    EXPECT_EQ(p->paths->last->end.y, -1);
    EXPECT_EQ(p->bbox.xMin, 10);
    EXPECT_EQ(p->paths->bbox.xMax, 14);
}
