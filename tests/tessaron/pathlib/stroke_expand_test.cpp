// Stroke outlines of library paths: both sides, caps, ratios and closed sub-paths.
#include "tessaron/pathlib/ApuExpand.h"
#include "tessaron/pathlib/ApuGeometry.h"

#include "offset_test_util.h"

using namespace offset_test;

namespace {

using Stroke = PathJob;

ApuCPath* line(double x0, double y0, double x1, double y1) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, x0, y0);
    ApuLineTo(p, x1, y1);
    return p;
}

} // namespace

TEST_F(Stroke, OpenLineCapsReachTheirKinds) {
    struct Case {
        int cap;
        double xMin, xMax;
    } cases[] = {{0, 0, 100}, {1, -10, 110}, {2, -10, 110}};
    for (const auto& c : cases) {
        ApuCPath* src = line(0, 0, 100, 0);
        ApuCPath* out = ApuExpandStroke(src, 0, c.cap, c.cap, 20, 0.5, 4, 0, 0);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(subPathCount(out), 1) << c.cap;
        const ApuSimplePath* s = out->paths;
        EXPECT_TRUE(ApuSamePoint(s->first->end, s->last->end)) << "closed outline";
        // Both sides are there.
        bool top = false, bottom = false;
        for (const auto& cu : cubicsOf(s)) {
            top |= std::fabs(cu[0].y - 10) < 1e-6 && std::fabs(cu[3].y - 10) < 1e-6;
            bottom |= std::fabs(cu[0].y + 10) < 1e-6 && std::fabs(cu[3].y + 10) < 1e-6;
        }
        EXPECT_TRUE(top && bottom) << c.cap;
        EXPECT_NEAR(out->bbox.yMin, -10, 1e-6);
        EXPECT_NEAR(out->bbox.yMax, 10, 1e-6);
        // A round cap's extreme is 3/4 of its handle reach (4/3 * 10) beyond the end.
        double xMin = 1e9, xMax = -1e9;
        for (const auto& p : sample(cubicsOf(s), 64)) {
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
        }
        EXPECT_NEAR(xMin, c.xMin, 1e-3) << c.cap;
        EXPECT_NEAR(xMax, c.xMax, 1e-3) << c.cap;
        if (c.cap == 2) {
            // One cubic per end whose handles reach 4/3 of the half width beyond the sides' ends.
            int caps = 0;
            for (const auto& cu : cubicsOf(s))
                if (near(cu[1], {100 + 40.0 / 3, 10}, 1e-3) || near(cu[1], {-40.0 / 3, -10}, 1e-3)) ++caps;
            EXPECT_EQ(caps, 2);
        }
    }
}

TEST_F(Stroke, RatioPutsTheWidthOnOneSide) {
    struct Case {
        double ratio, yMin, yMax;
    } cases[] = {{0, -20, 0}, {1, 0, 20}, {0.25, -15, 5}};
    for (const auto& c : cases) {
        ApuCPath* src = line(0, 0, 100, 0);
        ApuCPath* out = ApuExpandStroke(src, 0, 0, 0, 20, c.ratio, 4, 0, 0);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(subPathCount(out), 1);
        EXPECT_NEAR(out->bbox.yMin, c.yMin, 1e-6) << c.ratio;
        EXPECT_NEAR(out->bbox.yMax, c.yMax, 1e-6) << c.ratio;
    }
}

TEST_F(Stroke, AngledCapCutsAlongItsAngle) {
    ApuCPath* src = line(0, 0, 100, 0);
    // A 45 degree cut at both ends: the sides end where the cut crosses them.
    ApuCPath* out = ApuExpandStroke(src, 0, 3, 3, 20, 0.5, 4, M_PI / 4, M_PI / 4);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(subPathCount(out), 1);
    EXPECT_NEAR(out->bbox.xMax, 110, 1e-3);
    EXPECT_NEAR(out->bbox.xMin, -10, 1e-3);
    std::vector<ApuPoint> ends;
    for (const auto& c : cubicsOf(out))
        ends.push_back(c[3]);
    for (ApuPoint p : {ApuPoint{110, 10}, ApuPoint{90, -10}, ApuPoint{-10, -10}, ApuPoint{10, 10}}) {
        bool found = false;
        for (const auto& q : ends)
            found |= near(p, q);
        EXPECT_TRUE(found) << p.x << "," << p.y;
    }
}

TEST_F(Stroke, StartRecordOnlyProducesNothing) {
    ApuCPath* src = ApuNewCPath();
    ApuMoveTo(src, 5, 5);
    ApuCPath* out = ApuExpandStroke(src, 1, 2, 2, 20, 0.5, 4, 0, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(subPathCount(out), 0);
}

TEST_F(Stroke, ClosedSubPathGivesTwoOutlinesOfOppositeDirection) {
    ApuCPath* src = circlePath(0, 0, 100);
    ApuExpandPrepare(src);
    ApuCPath* out = ApuExpandStroke(src, 1, 0, 0, 20, 0.5, 4, 0, 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(subPathCount(out), 2);
    const int d1 = ApuSimplePathClockwise(out->paths);
    const int d2 = ApuSimplePathClockwise(out->paths->next);
    EXPECT_NE(d1, 1);
    EXPECT_NE(d2, 1);
    EXPECT_NE(d1, d2);
    EXPECT_EQ(d1, ApuSimplePathClockwise(src->paths)) << "left side keeps the path's direction";
}

TEST_F(Stroke, StrokedCurveOutlineLiesAtHalfTheWidth) {
    // An S-curve with round caps and joins: every point of the outline at w/2 from the centre line.
    ApuCPath* src = ApuNewCPath();
    ApuMoveTo(src, 0, 0);
    ApuCurveTo(src, 100, 200, 200, -200, 300, 0);
    ApuCurveTo(src, 350, 100, 450, 100, 500, 0);
    const auto dense = sample(cubicsOf(src), 2000);
    ASSERT_EQ(ApuExpandPrepare(src), 0u);
    ApuCPath* out = ApuExpandStroke(src, 1, 2, 2, 40, 0.5, 4, 0, 0);
    ASSERT_NE(out, nullptr);
    ASSERT_GE(subPathCount(out), 1);
    for (const auto& p : sample(cubicsOf(out), 16)) {
        const double d = distanceTo(dense, p);
        // Sides within the accuracy of the offset; the one-cubic caps within 3 percent.
        ASSERT_NEAR(d, 20, 0.6) << p.x << "," << p.y;
    }
}

TEST_F(Stroke, MiterLimitOfOneBevelsAndOffsetRaisesItToFour) {
    ApuCPath* src = ApuNewCPath();
    ApuMoveTo(src, 0, 0);
    ApuLineTo(src, 100, 0);
    ApuLineTo(src, 100, 100);
    ApuCPath* bevel = ApuExpandStroke(src, 2, 0, 0, 20, 0.5, 1, 0, 0);
    ApuCPath* miter = ApuExpandStroke(src, 2, 0, 0, 20, 0.5, 4, 0, 0);
    ASSERT_NE(bevel, nullptr);
    ASSERT_NE(miter, nullptr);
    // The outer corner lies at (110, -10) with the miter only.
    EXPECT_NEAR(miter->bbox.yMin, -10, 1e-6);
    EXPECT_NEAR(miter->bbox.xMax, 110, 1e-6);
    bool corner = false;
    for (const auto& c : cubicsOf(bevel))
        corner |= near(c[3], {110, -10});
    EXPECT_FALSE(corner);
    for (const auto& c : cubicsOf(miter))
        corner |= near(c[3], {110, -10});
    EXPECT_TRUE(corner);
    // ApuExpandPath with a limit of 1 still mitres (raised to 4); the open path is stroked there.
    ApuCPath* viaPath = ApuExpandPath(src, 2, 1, 20, 0.5, 1);
    ASSERT_NE(viaPath, nullptr);
    corner = false;
    for (const auto& c : cubicsOf(viaPath))
        corner |= near(c[3], {110, -10});
    EXPECT_TRUE(corner);
}
