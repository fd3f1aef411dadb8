// Contours converted to short quadratic splines, and implied on-curve points filtered out.
#include "tessaron/geometry/Contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using ts::Contour;
using ts::Node;
using ts::Point;

std::string kinds(const Contour& c)
{
    std::string s;
    for (const Node& n : c.nodes) s += char('0' + n.kind);
    return s;
}

TEST(ContourSplines, FilterOnPointsKeepsExtremesAndDropsImpliedMidpoints)
{
    Contour c;
    c.addNode(Node::Move, Point(0, 0));
    c.addNode(Node::Off, Point(0, 100));
    c.addNode(Node::On, Point(50, 100)); // top of a bowl: an extreme in y, kept
    c.addNode(Node::Off, Point(100, 100));
    c.addNode(Node::On, Point(150, 150)); // the exact midpoint of a slanted run: dropped
    c.addNode(Node::Off, Point(200, 200));
    c.addNode(Node::On, Point(250.03, 249.98)); // on a slanted run, within 0.05 of the midpoint
    c.addNode(Node::Off, Point(300, 300));
    c.addNode(Node::On, Point(400, 300));
    c.filterOnPoints();
    EXPECT_EQ(kinds(c), "0212221");
}

TEST(ContourSplines, ShortSplinesReplaceCubics)
{
    Contour c;
    c.addNode(Node::Move, Point(0, 0));
    c.addNode(Node::Curve, Point(0, 552));
    c.addNode(Node::Curve, Point(448, 1000));
    c.addNode(Node::On, Point(1000, 1000));
    c.addNode(Node::On, Point(1000, 0));
    Contour longRuns = c, shortRuns = c;
    longRuns.toShortSplines(0.05, false, true);
    shortRuns.toShortSplines(0.05, true, true);
    for (const Contour* k : {&longRuns, &shortRuns}) {
        EXPECT_EQ(k->nodes.front().point, Point(0, 0));
        EXPECT_EQ(kinds(*k).find('3'), std::string::npos);
        for (const Node& n : k->nodes) {
            EXPECT_EQ(n.point.x, std::round(n.point.x));
            EXPECT_EQ(n.point.y, std::round(n.point.y));
        }
    }
    EXPECT_NE(kinds(longRuns).find("222"), std::string::npos);
    EXPECT_EQ(kinds(shortRuns).find("222"), std::string::npos);
}

} // namespace
