// A list of segments turned into one open library sub-path.
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuExpand.h"

#include "offset_test_util.h"

using namespace offset_test;

namespace {
using Curves2Path = PathJob;
// A record holds only its end point, so the start has to come from prev. A line has c2 on its end
// and c1 on either c2 or the start.
bool isLine(const ApuCurve* prev, const ApuCurve* r) {
    return ApuSamePoint(r->c2, r->end) && (ApuSamePoint(r->c1, r->c2) || ApuSamePoint(r->c1, prev->end));
}
} // namespace

// No segments means a null result, not an empty path object.
TEST_F(Curves2Path, EmptyListGivesNoPath) { EXPECT_EQ(pnc_Curves2Path({}), nullptr); }

TEST_F(Curves2Path, SegmentsBecomeOneOpenSubPathWithShortHandledLongOnesAsLines) {
    const std::vector<ts::Curve> cs = {
        {{0, 0}, {0.5, 0.5}, {99.5, 0.2}, {100, 0}},     // short handles, long chord: a line
        {{555, 555}, {100, 40}, {60, 80}, {50, 100}},    // its start point is ignored
        {{50, 100}, {50.5, 100.5}, {55.5, 100.5}, {56, 100}}, // short handles but a chord of 6: a curve
    };
    ApuCPath* p = pnc_Curves2Path(cs);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(subPathCount(p), 1);
    const ApuSimplePath* s = p->paths;
    // One record for the start point and one for each of the three segments.
    ASSERT_EQ(s->curveCount, 4);
    EXPECT_TRUE(near(s->first->end, ApuPoint{0, 0}, 1e-12));
    const ApuCurve* a = s->first->next;
    const ApuCurve* b = a->next;
    const ApuCurve* c = b->next;
    EXPECT_TRUE(isLine(s->first, a));
    EXPECT_TRUE(near(a->end, ApuPoint{100, 0}, 1e-12));
    // The stray start (555, 555) leaves no trace: this segment runs on from (100, 0), the end of
    // the one before.
    EXPECT_FALSE(isLine(a, b));
    EXPECT_TRUE(near(b->c1, ApuPoint{100, 40}, 1e-12));
    // Its handles are about 0.7 long, like those of the first segment, but that one has a chord of
    // 100 and this one 6.
    EXPECT_FALSE(isLine(b, c));
    EXPECT_TRUE(near(c->c1, ApuPoint{50.5, 100.5}, 1e-12));
    EXPECT_FALSE(ApuSamePoint(s->first->end, s->last->end));
    int64_t open = 0, closed = 0;
    ApuPathCount(p, &open, &closed);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(closed, 0);
}
