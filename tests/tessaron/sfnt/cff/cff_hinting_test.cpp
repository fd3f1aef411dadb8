// Hinting value lists, zones and stems merged by value, layer point lists.
#include <gtest/gtest.h>

#include <vector>

#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/PointsMath.h"
#include "tessaron/sfnt/CffHinting.h"

namespace {

// Checks the helpers that turn hinting and outlines into flat lists and back, and those that
// collect zones and stems without duplicates. The flat forms carry no field names, so position and
// count alone decide what a number means. Writing a list back therefore depends on the same
// numbers of zones, stems, nodes and hints as when it was made. The small builders here set just
// the fields the tests compare.
ts::Zone zone(double p, double w, bool top)
{
    ts::Zone z;
    z.position = p;
    z.width = w;
    z.top = top;
    return z;
}

ts::Stem stem(double v)
{
    ts::Stem s;
    s.value = v;
    return s;
}

TEST(CffHintingValues, NumberListRoundTrip)
{
    ts::FontHinting h;
    h.t1zones = {zone(0, 15, false), zone(500, 10, true)};
    h.familyZones = {zone(0, 12, false)};
    h.t1stemsH = {stem(50), stem(60), stem(70)};
    h.t1stemsV = {stem(80), stem(90)};
    h.stemH = 50;
    h.stemV = 80;
    // Three zones at two numbers each fill indexes 0 to 5, position before width, so index 2 is
    // the second zone's position and index 6 the first number after the zones.
    EXPECT_EQ(ot::_hinting_data_size(h), 16);
    std::vector<double> data;
    ot::_hinting2data(h, data);
    ASSERT_EQ(data.size(), 16u);
    EXPECT_EQ(data[2], 500);
    EXPECT_EQ(data[6], 50);
    // One number too few or too many leaves the hinting alone; otherwise the position 500 would
    // have become 1.
    for (size_t bad : {15u, 17u}) {
        std::vector<double> wrong(bad, 1.0);
        ot::_data2hinting(h, wrong);
        EXPECT_EQ(h.t1zones[1].position, 500);
    }
    data[2] = 510;
    // Seen as integers, fractions are cut toward zero: 7.9 gives 7 and -1.5 gives -1, not -2.
    data[14] = 7.9;
    data[15] = -1.5;
    ot::_data2hinting(h, data);
    EXPECT_EQ(h.t1zones[1].position, 510);
    EXPECT_EQ(static_cast<int>(h.blueShift), 7);
    EXPECT_EQ(static_cast<int>(h.blueFuzz), -1);
}

TEST(CffHintingValues, ZonesAndStemsMergeByValue)
{
    std::vector<ts::Zone> zones;
    auto a = ot::_append_zone(zones, zone(0, 15, false), "cff1");
    EXPECT_TRUE(a.second);
    // An equal zone adds its tag to the existing entry, and the result still reports a change
    // although the list does not grow.
    auto b = ot::_append_zone(zones, zone(0, 15, false), "cff2");
    EXPECT_TRUE(b.second);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].tags, (std::set<std::string>{"cff1", "cff2"}));
    // A width off by 0.00002 makes a new zone, while the lookup below still matches one off by
    // 0.000005. The top flag is part of the comparison as well.
    ot::_append_zone(zones, zone(0, 15.00002, false), "cff1");
    EXPECT_EQ(zones.size(), 2u);
    ot::_append_zone(zones, zone(0, 15, true), "");
    EXPECT_EQ(zones.size(), 3u);
    EXPECT_EQ(ot::_find_zone(zones, zone(0, 15.000005, false)), 0);

    std::vector<ts::Stem> stems = {stem(80)};
    // A stem within the tolerance is not added, and null tells the caller so.
    EXPECT_EQ(ot::_append_stem(stems, stem(80.000001), ""), nullptr);
    EXPECT_EQ(stems.size(), 1u);
    EXPECT_NE(ot::_append_stem(stems, stem(81), "cff1"), nullptr);
    EXPECT_EQ(stems.size(), 2u);
    EXPECT_EQ(ot::_find_stem(stems, stem(81)), 1);
}

TEST(CffHintingValues, LayerPointsPutHorizontalHintsFirst)
{
    ts::Layer layer;
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(1, 2));
    c.addNode(ts::Node::On, ts::Point(3, 4));
    layer.shapes.emplace_back(c);
    auto hint = [](double v, double dv, bool h) {
        ts::Hint x;
        x.v = v;
        x.dv = dv;
        x.horizontal = h;
        return x;
    };
    // The horizontal hint stands in the middle on purpose, to show the reordering. Two nodes and
    // two points for each of three hints make 8 points. A horizontal hint puts its value in y, a
    // vertical one in x.
    layer.hints = {hint(10, 20, false), hint(30, 40, true), hint(50, 60, false)};
    ts::PointsMath pts;
    int h = 0, v = 0;
    ot::_layer2points(&layer, pts, h, v);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(pts.points.size(), 8u);
    EXPECT_EQ(pts.points[2], ts::Point(0, 30));
    EXPECT_EQ(pts.points[4], ts::Point(10, 0));
    for (auto& p : pts.points) p = p * 2;
    // The two counts tell which pairs are horizontal, so they must be those the first call gave.
    // Hints return in list order, not in the layer's former order: 30 doubles to 60 and comes
    // first, then 10 to 20.
    ot::_points2layer(&layer, pts, h, v);
    ASSERT_EQ(layer.hints.size(), 3u);
    EXPECT_TRUE(layer.hints[0].horizontal);
    EXPECT_EQ(layer.hints[0].v, 60);
    EXPECT_EQ(layer.hints[1].v, 20);
    EXPECT_EQ(layer.hints[2].dv, 120);
    EXPECT_EQ(layer.shapes.front().contours.front().nodes.back().point, ts::Point(6, 8));
    // A list too short for its hint pairs is refused.
    ts::PointsMath tiny;
    // One horizontal hint alone needs two points, so a single point cannot hold it.
    tiny.points.resize(1);
    ot::_points2layer(&layer, tiny, 1, 0);
    EXPECT_EQ(layer.hints.size(), 3u);
}

}  // namespace
