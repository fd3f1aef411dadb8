// Links made from stem hints and the outline queries the autohinter relies on.
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ts;

namespace {

// Two contours: a rectangle 100..180 x 0..700 and a triangle.
void sendOutline(ttInterpreter& in)
{
    in.glyph_begin("g", 0);
    in.move(Point(100, 0), false);
    in.line(Point(100, 700), false);
    in.line(Point(180, 700), false);
    in.line(Point(180, 0), false);
    in.contour_end(false);
    in.move(Point(300, 300), false);
    in.off(Point(350, 500), false);
    in.line(Point(400, 300.5), false);
    in.contour_end(false);
}

} // namespace

TEST(TtLinks, HintsBecomeLinks)
{
    ttInterpreter in;
    in.hint(0, 700, true); // nothing to link yet
    EXPECT_TRUE(in.linksV.empty());
    sendOutline(in);
    in.hint(0.4, 699.8, true);  // bottom edge 0.4, top 700.2: both within a unit
    in.hint(100, 80, false);
    in.hint(700, -20, true);    // top ghost
    in.hint(0, -21, true);      // bottom ghost: its edge is at -21, no point there
    in.hint(350, 20, false);    // no on-curve point near either edge
    ASSERT_EQ(in.linksV.size(), 2u);
    EXPECT_EQ(in.linksV[0].first, 0); // the partner nearest the first point along the way
    EXPECT_EQ(in.linksV[0].second, 1);
    EXPECT_EQ(in.linksV[1].first, 1);
    EXPECT_EQ(in.linksV[1].second, -2);
    ASSERT_EQ(in.linksH.size(), 1u);
    EXPECT_EQ(in.linksH[0].first, 0);
    EXPECT_EQ(in.linksH[0].second, 3);
    // A hint with only one edge on the outline links that point to the free side.
    in.hint(0, 100, true);
    ASSERT_EQ(in.linksV.size(), 3u);
    EXPECT_EQ(in.linksV[2].first, 0);
    EXPECT_EQ(in.linksV[2].second, -1);

    ttInterpreter::addLink(in.linksH, {3, 0});
    EXPECT_EQ(in.linksH.size(), 1u);
}

TEST(TtLinks, OutlineQueries)
{
    ttInterpreter in;
    double d = 0;
    EXPECT_EQ(in.locatePoint(5, true, d), -1);
    EXPECT_EQ(d, -1);
    sendOutline(in);
    EXPECT_EQ(in.locatePoint(0.3, true, d), 0);
    EXPECT_DOUBLE_EQ(d, 0.3);
    EXPECT_EQ(in.locatePoint(350, false, d), 4); // the control point at 350 does not count
    EXPECT_EQ(in.findContourBegin(6), 4);
    EXPECT_EQ(in.findContourEnd(1), 3);
    EXPECT_EQ(in.findContourEnd(4), 6);
    EXPECT_EQ(in.findContourBegin(7), -1);
    EXPECT_EQ(in.nodeDistance(0, 3, -1, -1), 1);
    EXPECT_EQ(in.nodeDistance(1, 3, -1, -1), 2);
    EXPECT_EQ(in.nodeDistance(3, 4, -1, -1), 2);
    EXPECT_EQ(in.nodeDistance(2, 2, -1, -1), 0);

    EXPECT_TRUE(in.isDirected(0, -1, -1, true));  // the rectangle's left side is upright
    EXPECT_TRUE(in.isDirected(1, -1, -1, false)); // and its top is flat
    EXPECT_FALSE(in.isDirected(5, -1, -1, true)); // a control point
    EXPECT_TRUE(in.isDirected(6, -1, -1, false)); // flat back to the start

    in.font_value(0, 1000);
    in.setPPM(10);
    int begin = 0, end = 0;
    in.locateContour(5, begin, end);
    EXPECT_EQ(begin, 4);
    EXPECT_EQ(end, 6);
    in.locateContour(7, begin, end); // the left phantom point is its own contour
    EXPECT_EQ(begin, 7);
    EXPECT_EQ(end, 7);
}

TEST(TtLinks, DoubleLinkCoverage)
{
    ttInterpreter in;
    sendOutline(in);
    ttCommandDoubleLinkH link(0, 3, -1);
    EXPECT_TRUE(in.checkDoubleLinkH(&link, 0, 0, Point(100, 0), -1));
    EXPECT_TRUE(in.checkDoubleLinkH(&link, 2, 1, Point(101, 0), -1)); // 0 is a neighbour of 1
    EXPECT_FALSE(in.checkDoubleLinkH(&link, 0, 1, Point(150, 0), -1));
    EXPECT_TRUE(in.checkDoubleLinkH(&link, 0, 2, Point(180, 0), -1)); // 3 neighbours 2
    EXPECT_FALSE(in.checkDoubleLinkV(&link, 5, 0, Point(100, 0), -1)); // not a vertical link
    ttCommandDoubleLinkV vertical(0, 1, -1);
    EXPECT_TRUE(in.checkDoubleLinkV(&vertical, 0, 1, Point(0, 700), -1));
}

TEST(TtLinks, LinkOrder)
{
    ttInterpreter in;
    in.bottomZones.resize(1);
    in.bottomZones[0].position = 0;
    in.bottomZones[0].width = 10;
    in.glyph_begin("g", 0);
    const double ys[] = {0, 80, 300, 360, 600, 680};
    for (double y : ys)
        in.line(Point(0, y), false);
    in.center = Point(0, 340);
    std::vector<Link> links{{2, 3}, {4, 5}, {0, 1}, {5, -2}, {3, -1}};
    std::stable_sort(links.begin(), links.end(), compare_links_class(&in));
    // Edge links first, farthest from the centre first; then the link in the bottom zone; then
    // by the distance of the lower edge from the centre.
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[0].first, 5);
    EXPECT_EQ(links[1].first, 3);
    EXPECT_EQ(links[2].first, 0);
    EXPECT_EQ(links[3].first, 4);
    compare_links_class less(&in);
    EXPECT_FALSE(less({99, 1}, {0, 1}));
    EXPECT_FALSE(less({0, 1}, {99, 1}));
}
