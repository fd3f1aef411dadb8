// Envelope distortion of library paths.
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Places seven points evenly from a to b, both included. Index 3 is therefore the middle, which
// the tests use as the image of an edge's midpoint.
void straightEdge(ApuPoint out[7], ApuPoint a, ApuPoint b) {
    for (int i = 0; i < 7; ++i)
        out[i] = ApuPoint{a.x + (b.x - a.x) * i / 6, a.y + (b.y - a.y) * i / 6};
}

// The unit square onto the quad with corners a (bottom-left), b (bottom-right), c (top-right), d (top-left).
ApuEnvelopeSpec quad(ApuPoint a, ApuPoint b, ApuPoint c, ApuPoint d) {
    ApuEnvelopeSpec s;
    s.bounds = ApuRect{0, 0, 1, 1};
    // Bottom and top run left to right, left and right run bottom to top, so top goes from d to c.
    // Neighbouring edges must agree on the corner they share.
    straightEdge(s.bottom, a, b);
    straightEdge(s.top, d, c);
    straightEdge(s.left, a, d);
    straightEdge(s.right, b, c);
    return s;
}

struct Rec {
    ApuPoint c1, c2, end;
};

// Copies the linked lists into one vector per sub-path, so that tests can index records. The first
// record of a sub-path carries the start point in its end.
std::vector<std::vector<Rec>> records(ApuCPath* p) {
    std::vector<std::vector<Rec>> out;
    for (ApuSimplePath* s = p->paths; s; s = s->next) {
        out.emplace_back();
        for (ApuCurve* r = s->first; r; r = r->next)
            out.back().push_back(Rec{r->c1, r->c2, r->end});
    }
    return out;
}

ApuCPath* unitSquare() {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 0, 0);
    ApuLineTo(p, 1, 0);
    ApuLineTo(p, 1, 1);
    ApuLineTo(p, 0, 1);
    // The square is closed by an explicit line back to the start, giving five records: the start
    // and four sides.
    ApuLineTo(p, 0, 0);
    return p;
}

// The envelope in force is global (gE), so it is dropped before and after each test. Otherwise a
// test that relies on having no envelope would depend on what ran earlier.
class Envelope : public ::testing::Test {
protected:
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

TEST_F(Envelope, CornersAndEdgeMiddlesMapExactly) {
    const ApuPoint a{10, 20}, b{110, 0}, c{130, 90}, d{0, 100};
    const ApuEnvelopeSpec s = quad(a, b, c, d);
    ApuSetEnvelope(&s);
    ASSERT_EQ(ApuCheckStatus(), 0u);
    // The last two cases are edge and area middles. bottom[3] is (60, 10), halfway from a to b.
    // The centre is the mean of the corners: x = (10 + 110 + 130 + 0) / 4 = 62.5 and y = (20 + 0 +
    // 90 + 100) / 4 = 52.5.
    const struct {
        double x, y;
        ApuPoint want;
    } cases[] = {{0, 0, a}, {1, 0, b}, {1, 1, c}, {0, 1, d}, {0.5, 0, s.bottom[3]}, {0.5, 0.5, {62.5, 52.5}}};
    for (const auto& k : cases) {
        const ApuPoint m = MapOnePoint(k.x, k.y);
        EXPECT_NEAR(m.x, k.want.x, 1e-9) << k.x << "," << k.y;
        EXPECT_NEAR(m.y, k.want.y, 1e-9) << k.x << "," << k.y;
    }
}

TEST_F(Envelope, IdentityEnvelopeMapsPointsToThemselves) {
    ApuEnvelopeSpec s = quad({0, 0}, {200, 0}, {200, 100}, {0, 100});
    // quad() sets unit bounds; they must match the corners for the mapping to be the identity.
    s.bounds = ApuRect{0, 0, 200, 100};
    ApuSetEnvelope(&s);
    // x = 250 and y = -10 lie outside the bounds, so the mapping has to carry on past the edges
    // and not clamp.
    for (double x : {0.0, 37.0, 100.0, 250.0})
        for (double y : {-10.0, 0.0, 61.0, 100.0}) {
            const ApuPoint m = MapOnePoint(x, y);
            EXPECT_NEAR(m.x, x, 1e-9);
            EXPECT_NEAR(m.y, y, 1e-9);
        }
}

TEST_F(Envelope, BadSpecificationIsRefused) {
    ApuSetEnvelope(nullptr);
    EXPECT_EQ(ApuCheckStatus(), 8200u);
    ApuEnvelopeSpec s = quad({0, 0}, {1, 0}, {1, 1}, {0, 1});
    // Left and right are both 5, so the source rectangle has no width to map from.
    s.bounds = ApuRect{5, 0, 5, 1};
    ApuSetEnvelope(&s);
    EXPECT_EQ(ApuCheckStatus(), 8200u);
    EXPECT_EQ(gE, nullptr);
}

// Direct mapping of a square gives two segments per side, corners on the quad's corners, and the
// middle of each side smooth: its two handles collinear through it. The bottom edge bows down, so
// its halves are true curves (straight images come back in the library's line form).
TEST_F(Envelope, DirectMappingKeepsMiddlesSmooth) {
    ApuEnvelopeSpec s = quad({10, 20}, {110, 0}, {130, 90}, {0, 100});
    // Only the inner points 1 to 5 move. Points 0 and 6 are corners shared with the left and right
    // edges and must stay where they are.
    for (int i = 1; i < 6; ++i)
        s.bottom[i].y -= 15;
    ApuSetEnvelope(&s);
    ApuCPath* p = unitSquare();
    ApuCPath* r = ApuApplyEnvelope(p, 1);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(ApuCheckStatus(), 0u);
    const auto subs = records(r);
    ASSERT_EQ(subs.size(), 1u);
    const auto& v = subs[0];
    // The start record plus two for each of four sides. Even indexes are corners and odd ones are
    // side middles, which the loops below rely on.
    ASSERT_EQ(v.size(), 9u);
    const ApuPoint corners[5] = {{10, 20}, {110, 0}, {130, 90}, {0, 100}, {10, 20}};
    // The middle of the straight bottom edge has y = 10, and the bow lowers it to -5.
    EXPECT_NEAR(v[1].end.y, 10 - 15, 1e-9);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(v[2 * k].end.x, corners[k].x, 1e-9) << k;
        EXPECT_NEAR(v[2 * k].end.y, corners[k].y, 1e-9) << k;
    }
    for (int k = 1; k < 9; k += 2) {
        const ApuPoint E = v[k].end, in = v[k].c2, out = v[k + 1].c1;
        // A side in line form has a handle lying on the node, which gives no direction to compare.
        // The bowed bottom, k = 1, gets no such exemption.
        if (k > 1 && ((in.x == E.x && in.y == E.y) || (out.x == E.x && out.y == E.y))) continue;
        const double cross = (in.x - E.x) * (out.y - E.y) - (in.y - E.y) * (out.x - E.x);
        EXPECT_NEAR(cross, 0, 1e-6) << k;
        // A zero cross product allows handles on the same side as well; the negative dot product
        // requires them to point opposite ways, which rules out a cusp.
        EXPECT_LT((in.x - E.x) * (out.x - E.x) + (in.y - E.y) * (out.y - E.y), 0) << k;
    }
}

TEST_F(Envelope, SampledMappingFollowsTheQuad) {
    const ApuEnvelopeSpec s = quad({10, 20}, {110, 0}, {130, 90}, {0, 100});
    ApuSetEnvelope(&s);
    ApuCPath* p = unitSquare();
    ApuCPath* r = ApuApplyEnvelope(p, 0);
    ASSERT_NE(r, nullptr);
    const auto subs = records(r);
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_NEAR(subs[0].front().end.x, 10, 1e-6);
    EXPECT_NEAR(subs[0].front().end.y, 20, 1e-6);
    EXPECT_NEAR(subs[0].back().end.x, 10, 1e-6);
    EXPECT_NEAR(subs[0].back().end.y, 20, 1e-6);
    // The test does not fix the number of records in this mode, so corner b is looked for anywhere
    // in the list.
    bool sawB = false;
    for (const Rec& rec : subs[0])
        if (std::fabs(rec.end.x - 110) < 1e-6 && std::fabs(rec.end.y) < 1e-6) sawB = true;
    EXPECT_TRUE(sawB);
}

TEST_F(Envelope, NoEnvelopeCopiesAndFreeAllReleasesIt) {
    ApuCPath* p = unitSquare();
    ApuCPath* r = ApuApplyEnvelope(p, 1);
    ASSERT_NE(r, nullptr);
    const auto subs = records(r);
    ASSERT_EQ(subs.size(), 1u);
    // The same five records as the input: no side was cut in two, as direct mapping would do.
    EXPECT_EQ(subs[0].size(), 5u);
    const ApuEnvelopeSpec s = quad({0, 0}, {1, 0}, {1, 1}, {0, 1});
    ApuSetEnvelope(&s);
    EXPECT_NE(gE, nullptr);
    ApuFreeAll();
    EXPECT_EQ(gE, nullptr);
}
