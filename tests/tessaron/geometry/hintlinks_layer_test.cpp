// Hints tied to the nodes on their edges, following the nodes when they move.
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <vector>

using ts::Contour;
using ts::Hint;
using ts::HintCommand;
using ts::Layer;
using ts::Node;
using ts::Point;
using ts::Shape;

namespace {

// Needs at least one point, since front() is read without a check. Nodes keep the order of the
// points, and the index expectations below rest on that.
Contour polygon(const std::vector<Point>& pts) {
    Contour c;
    c.addNode(Node::Move, pts.front());
    for (size_t i = 1; i < pts.size(); ++i)
        c.addNode(Node::On, pts[i]);
    return c;
}

Hint hint(double v, double dv, bool horizontal) {
    Hint h;
    h.v = v;
    h.dv = dv;
    h.horizontal = horizontal;
    return h;
}

Layer stemLayer() {
    Layer l;
    Shape s;
    // Node 0 is the lower left corner, 1 the lower right, 2 the upper right and 3 the upper left.
    s.addContour(polygon({{100, 0}, {180, 0}, {180, 80}, {100, 80}}));
    l.shapes.push_back(s);
    return l;
}

// Counts within the first contour of the first shape only, so the index equals the layer-wide one
// just for the first contour. The index is not checked against the node count.
const Node& nodeAt(Layer& l, int index) {
    auto it = l.shapes.front().contours.front().nodes.begin();
    std::advance(it, index);
    return *it;
}

} // namespace

TEST(HintLinks, EmptyLayerLinksNothing) {
    Layer l;
    l.hints.push_back(hint(0, 80, true));
    l.hints2links(1.0, nullptr);
    EXPECT_TRUE(l.hints[0].point0.empty());
    EXPECT_TRUE(l.hints[0].point1.empty());
    EXPECT_EQ(l.hints[0].p0, 0);
    EXPECT_EQ(l.hints[0].p1, 0);
}

TEST(HintLinks, StemEdgesAreNamedAndIndexed) {
    Layer l = stemLayer();
    l.hints.push_back(hint(0, 80, true));
    l.hints2links(1.0, nullptr);
    const Hint& h = l.hints[0];
    // Nodes 0 and 1 both lie on the lower edge and 2 and 3 on the upper one, yet one node is
    // recorded for each edge: 0 and 3, both on the left side.
    EXPECT_EQ(h.points0, std::vector<int>({0}));
    EXPECT_EQ(h.points1, std::vector<int>({3}));
    EXPECT_EQ(h.point0, "._.00");
    EXPECT_EQ(h.point1, "._.03");
    EXPECT_EQ(nodeAt(l, 0).name, "._.00");
    EXPECT_EQ(nodeAt(l, 3).name, "._.03");
    EXPECT_TRUE(nodeAt(l, 1).name.empty());
    // For a horizontal hint v and dv are measured in y, while p0 and p1 give the extent of the
    // linked stem in x, here 100 to 180.
    EXPECT_EQ(h.p0, 100);
    EXPECT_EQ(h.p1, 180);
}

TEST(HintLinks, VerticalStemAndExistingNames) {
    Layer l = stemLayer();
    auto it = l.shapes.front().contours.front().nodes.begin();
    // A node that already has a name must keep it, and the hint takes that name over instead of a
    // generated one.
    it->name = "corner";
    l.hints.push_back(hint(100, 80, false));
    l.hints2links(1.0, nullptr);
    const Hint& h = l.hints[0];
    EXPECT_EQ(h.point0, "corner");
    ASSERT_EQ(h.points0.size(), 1u);
    ASSERT_EQ(h.points1.size(), 1u);
    EXPECT_EQ(h.points0[0], 0);
    // Nodes 1 and 2 both lie on x = 180, so the check is on the coordinate and accepts either.
    EXPECT_NEAR(nodeAt(l, h.points1[0]).point.x, 180, 1e-9);
    // For a vertical hint the extent is taken in y, from 0 to 80.
    EXPECT_EQ(h.p0, 0);
    EXPECT_EQ(h.p1, 80);
}

// A hint linked to nodes follows them: move the stem, link again, and the same nodes are named.
TEST(HintLinks, LinksFollowTheNodes) {
    Layer l = stemLayer();
    l.hints.push_back(hint(0, 80, true));
    l.hints2links(1.0, nullptr);
    const Hint before = l.hints[0];
    for (Node& n : l.shapes.front().contours.front().nodes)
        n.point.y += 30;
    // The hint has to be moved along with the nodes, because linking looks for nodes near the
    // hint's edges.
    l.hints[0].v = 30;
    l.hints2links(1.0, nullptr);
    EXPECT_EQ(l.hints[0].point0, before.point0);
    EXPECT_EQ(l.hints[0].point1, before.point1);
    // The hints compare equal although v is now 30 and was 0, so the position of a linked hint
    // must not count in the comparison.
    EXPECT_EQ(l.hints[0], before);
}

TEST(HintLinks, GhostHintHasOnlyAFirstEdge) {
    Layer l;
    Shape s;
    s.addContour(polygon({{0, 0}, {100, 0}, {100, 500}, {0, 500}}));
    l.shapes.push_back(s);
    // A negative dv marks the ghost hint: 521 - 21 = 500, the upper edge of the rectangle. Only
    // that edge is linked, and it goes into point0.
    l.hints.push_back(hint(521, -21, true));
    l.hints2links(1.0, nullptr);
    EXPECT_FALSE(l.hints[0].point0.empty());
    EXPECT_TRUE(l.hints[0].point1.empty());
    ASSERT_EQ(l.hints[0].points0.size(), 1u);
    EXPECT_NEAR(nodeAt(l, l.hints[0].points0[0]).point.y, 500, 1e-9);
}

// The replacement program limits each hint to its node range.
TEST(HintLinks, ProgramRangesRestrictHints) {
    Layer l;
    Shape s;
    s.addContour(polygon({{0, 0}, {50, 0}, {50, 40}, {0, 40}}));
    s.addContour(polygon({{100, 0}, {150, 0}, {150, 40}, {100, 40}}));
    l.shapes.push_back(s);
    l.hints.push_back(hint(0, 40, true));
    l.hints.push_back(hint(0, 40, true));
    // Both hints have the same values, so only the program can tell them apart. The first is in
    // force before node 4, the second from node 4 on, which is where the second contour starts.
    l.hintsProgram = {HintCommand(HintCommand::hintH, 0), HintCommand(HintCommand::replace, 4),
                      HintCommand(HintCommand::hintH, 1)};
    l.hints2links(1.0, nullptr);
    for (int i : l.hints[0].points0)
        EXPECT_LT(i, 4);
    for (int i : l.hints[1].points0)
        EXPECT_GE(i, 4);
    // The extents show the same split: the first hint ends at the right side of the first box, x =
    // 50, and the second begins at the left side of the other, x = 100.
    EXPECT_EQ(l.hints[0].p1, 50);
    EXPECT_EQ(l.hints[1].p0, 100);
}

TEST(HintLinks, CuspsAreSharpCornersOnly) {
    Layer l;
    Shape s;
    // A square (90-degree corners) and a spike turning by about 160 degrees at (200, 100).
    s.addContour(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    s.addContour(polygon({{150, 0}, {200, 100}, {170, 0}}));
    l.shapes.push_back(s);
    l.hints.push_back(hint(0, 100, true));
    std::list<ts::CuspPoint> cusps;
    l.hints2links(1.0, &cusps);
    std::vector<int> found;
    for (const ts::CuspPoint& c : cusps)
        found.push_back(c.index);
    ASSERT_FALSE(found.empty());
    // The square takes indices 0 to 3 and the triangle 4 to 6, so the tip at (200, 100) is node 5.
    EXPECT_TRUE(std::find(found.begin(), found.end(), 5) != found.end());
    // Only the square's right angles are ruled out here. The other two corners of the triangle may
    // be reported or not.
    for (int i : found)
        EXPECT_GE(i, 4);
}
