// The curve-making engine: lines pass, quadratic runs become exact cubic pieces, closing runs end at the start.
#include "tessaron/core/Builder.h"
#include "tessaron/curves/MakeCurvesEngine.h"
#include "tessaron/geometry/Contour.h"

#include <gtest/gtest.h>

using namespace ts;

TEST(MakeCurvesEngine, QuadraticRunsBecomeCubics)
{
    Contour c;
    c.addNode(Node::Move, Point(0, 0));
    c.addNode(Node::Off, Point(0, 90));
    c.addNode(Node::Off, Point(90, 90)); // implied on-curve point at (45, 90)
    c.addNode(Node::On, Point(90, 0));
    c.addNode(Node::Off, Point(45, -30)); // closes back to the start
    Builder b;
    b.init();
    {
        MakeCurvesEngine e(&b);
        c.send(e);
    }
    ASSERT_NE(b.currentContour, nullptr);
    std::string kinds;
    for (const Node& n : b.currentContour->nodes)
        kinds += char('0' + n.kind);
    EXPECT_EQ(kinds, "033133133"); // the closing piece ends on the start, which the closed contour drops
    auto it = b.currentContour->nodes.begin();
    ++it;
    EXPECT_EQ(it->point, Point(0, 60));
    std::advance(it, 2);
    EXPECT_EQ(it->point, Point(45, 90));
}

TEST(MakeCurvesEngine, LinesAndCubicsPass)
{
    Contour c;
    c.addNode(Node::Move, Point(0, 0));
    c.addNode(Node::On, Point(0, 100));
    c.addNode(Node::Curve, Point(50, 150));
    c.addNode(Node::Curve, Point(100, 150));
    c.addNode(Node::On, Point(100, 100));
    Builder b;
    b.init();
    MakeCurvesEngine e(&b);
    c.send(e);
    ASSERT_NE(b.currentContour, nullptr);
    EXPECT_EQ(b.currentContour->nodes.size(), 5u);
    EXPECT_EQ(b.currentContour->nodes.back().point, Point(100, 100));
}
