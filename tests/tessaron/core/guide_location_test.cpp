// Guides and locations and the events they send.
#include "tessaron/geometry/Guide.h"
#include "tessaron/core/Location.h"
#include "tessaron/geometry/Transfer.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {
// Stands in for a real receiver and keeps the last event of each kind. The count starts at -1 so
// that a location sent with no points, recorded as 0, differs from no event at all.
struct Recorder : Transfer {
    std::vector<Point> guidePoints;
    std::string guideName;
    int locationCount = -1;
    std::vector<Point> locationPoints;
    void guide(const Point& a, const Point& b, const std::string& name, const Color&) override
    {
        guidePoints = {a, b};
        guideName = name;
    }
    void location(int count, const Point* pts) override
    {
        locationCount = count;
        locationPoints.assign(pts, pts + count);
    }
};
} // namespace

TEST(Guide, InitAndSend)
{
    Guide g;
    // Both flags are raised first so the checks can tell them apart: init clears flag0 and leaves
    // flag1 as it was.
    g.flag0 = true;
    g.flag1 = true;
    g.init(50, true);
    EXPECT_EQ(g.p0, Point(0, 50));
    EXPECT_EQ(g.p1, Point(1000, 50));
    EXPECT_FALSE(g.flag0);
    EXPECT_TRUE(g.flag1);
    // A vertical guide puts the position in x and runs from 0 to 1000 in y.
    g.init(-20, false);
    EXPECT_EQ(g.p0, Point(-20, 0));
    EXPECT_EQ(g.p1, Point(-20, 1000));
    g.name = "stem";
    Recorder r;
    g.send(r);
    ASSERT_EQ(r.guidePoints.size(), 2u);
    EXPECT_EQ(r.guidePoints[1], Point(-20, 1000));
    EXPECT_EQ(r.guideName, "stem");
}

TEST(Location, Send)
{
    Location l;
    l.points = {Point(1, 400), Point(2, 100)};
    Recorder r;
    l.send(r);
    EXPECT_EQ(r.locationCount, 2);
    EXPECT_EQ(r.locationPoints[1], Point(2, 100));
    // A location without points still sends its event, so the recorded count drops from 2 to 0.
    Location empty;
    empty.send(r);
    EXPECT_EQ(r.locationCount, 0);
}
