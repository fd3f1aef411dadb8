// The template segment walk: the same segments as the contour's own list, the nodes that bound
// each, the selected mark of segments whose ends are both selected, and transformed copies.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/contour/ovcontourenumerate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nodestest::contourOf;

struct Collector {
    struct Seen {
        CurveEx curve;
        int start;
        int end;
        bool selected;
    };
    std::vector<Seen> seen;
    void take(const CurveEx& c, ovContourEnumerate<Collector>& w)
    {
        seen.push_back({c, w.startNode.index(), w.endNode.index(), w.selected});
    }
};

std::vector<Collector::Seen> walk(const ovContour& c, const QTransform& t = QTransform())
{
    Collector k;
    ovContourEnumerate<Collector> w(&k, &Collector::take);
    w.enumerate(c, t, 7);
    return k.seen;
}

class ContourEnumerate : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(ContourEnumerate, GivesTheContoursOwnSegmentsAndTheirBoundingNodes)
{
    struct Case {
        const char* nodes;
        bool closed;
        std::vector<std::pair<int, int>> bounds; // start and end node index of each segment
    } const cases[] = {
        {"on 0 0, on 10 0, on 10 10", true, {{0, 1}, {1, 2}, {2, 0}}},
        {"on 0 0, curve 0 50, curve 50 100, on 100 100", false, {{0, 3}}},
        // A TrueType run: the implied on-curve point between the two off points ends the first.
        {"on 0 0, off 50 100, off 100 100, on 150 0", true, {{0, 2}, {2, 3}, {3, 0}}},
        // A ring of off points starts at the implied point before its first node.
        {"off 0 0, off 100 0, off 100 100, off 0 100", true, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {"off 0 0, on 100 0", false, {}},
        {"on 0 0, curve 1 1, curve 2 2, curve 3 3, on 4 4", false, {}},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(k.nodes, k.closed);
        const auto seen = walk(c);
        const QVector<CurveEx> own = c.segments();
        ASSERT_EQ(int(seen.size()), own.size()) << k.nodes;
        ASSERT_EQ(seen.size(), k.bounds.size()) << k.nodes;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(seen[i].curve == own[int(i)]) << k.nodes << " segment " << i;
            EXPECT_EQ(seen[i].curve.contourIx, 7);
            EXPECT_EQ(seen[i].curve.paramT, int(i));
            EXPECT_EQ(seen[i].start, k.bounds[i].first) << k.nodes << " segment " << i;
            EXPECT_EQ(seen[i].end, k.bounds[i].second) << k.nodes << " segment " << i;
        }
    }
}

TEST_F(ContourEnumerate, MarksSegmentsWhoseOnCurveEndsAreBothSelected)
{
    const ovContour c = contourOf("on 0 0, off 50 100, off 100 100, on 150 0, curve 150 -50, curve 0 -50", true);
    struct Case {
        std::vector<int> selected;
        std::vector<bool> expected; // per segment: two quadratics, then the closing cubic
    } const cases[] = {
        {{}, {false, false, false}},
        {{0}, {false, false, false}},
        {{0, 3}, {true, true, true}},
        // Off points and handles play no part.
        {{1, 2, 4, 5}, {false, false, false}},
    };
    for (const Case& k : cases) {
        for (const ovNode& n : c.nodes())
            n.setSelected(false);
        for (int i : k.selected)
            c.at(i).setSelected(true);
        const auto seen = walk(c);
        ASSERT_EQ(seen.size(), k.expected.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i].selected, k.expected[i]) << "segment " << i << " of " << k.selected.size();
    }
    // An open run: only the segment between the two selected nodes.
    const ovContour open = contourOf("on 0 0, on 10 0, on 20 0, on 30 0", false);
    open.at(1).setSelected(true);
    open.at(2).setSelected(true);
    const auto seen = walk(open);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].selected);
    EXPECT_TRUE(seen[1].selected);
    EXPECT_FALSE(seen[2].selected);
}

TEST_F(ContourEnumerate, HandsTheCallbackTransformedCopies)
{
    const ovContour c = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100", false);
    const auto seen = walk(c, QTransform::fromScale(2, -1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].curve.points[3], QPointF(200, -100));
    EXPECT_EQ(seen[0].curve.points[1], QPointF(0, -50));
    EXPECT_EQ(seen[0].curve.brect.bottom(), seen[0].curve.brect.top() + seen[0].curve.brect.height());
    EXPECT_LE(seen[0].curve.brect.top(), -100) << "the box is that of the copy";
    EXPECT_EQ(c.last().point(), QPointF(100, 100)) << "the contour is not moved";
    EXPECT_EQ(c.segments()[0].points[3], QPointF(100, 100));

    // The node-vector form walks without a contour.
    Collector k;
    ovContourEnumerate<Collector> w(&k, &Collector::take);
    w.enumerate(contourOf("on 0 0, on 5 0", false).nodes(), true, -1);
    EXPECT_EQ(k.seen.size(), 2u);
}

} // namespace
