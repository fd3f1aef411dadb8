// A shape of the geometry records streamed into the overlap engine the way the shape operations do it.
#include <cmath>
#include <iterator>

#include <gtest/gtest.h>

#include "overlap_helpers.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Overlap.h"
#include "tessaron/geometry/Shape.h"

using namespace ts;

namespace {

Contour contourOf(std::initializer_list<std::pair<Node::NodeType, Point>> nodes, bool open = false)
{
    Contour c;
    c.open = open;
    for (const auto& n : nodes)
        c.addNode(n.first, n.second);
    return c;
}

} // namespace

TEST(OverlapShape, ShapeSendFeedsTheEngine)
{
    Shape s;
    s.contours.push_back(contourOf({{Node::Move, {0, 0}}, {Node::On, {100, 0}}, {Node::On, {100, 100}}, {Node::On, {0, 100}}}));
    // A quadratic contour ending on off-curve points, closing onto its start.
    s.contours.push_back(contourOf({{Node::Move, {50, 50}}, {Node::Off, {150, 50}}, {Node::Off, {150, 150}}, {Node::Off, {50, 150}}}));
    // A cubic one, counter-clockwise, whose last curve returns to the start point.
    s.contours.push_back(contourOf({{Node::Move, {-50, 50}}, {Node::Curve, {-50, 20}}, {Node::Curve, {-20, 20}},
                                    {Node::On, {20, 50}}, {Node::Curve, {-20, 80}}, {Node::Curve, {-50, 80}},
                                    {Node::On, {-50, 50}}}));
    // Open contours take no part.
    s.contours.push_back(contourOf({{Node::Move, {500, 500}}, {Node::On, {600, 600}}, {Node::On, {500, 600}}}, true));
    Overlap ov;
    s.send(ov);
    ASSERT_EQ(ov.overlap(0), 0);
    ovt::Recorder r;
    ov.getContour(r);
    ASSERT_EQ(r.outline.size(), 1u) << ovt::dump(r.outline);
    ovt::Box box = ovt::bounds(r.outline);
    EXPECT_NEAR(box.x0, -50, 0.011);
    EXPECT_NEAR(box.x1, 150, 0.011);
    EXPECT_NEAR(box.y1, 150, 0.011);
    // Turned the other way the cubic contour cuts its common part out of the square (nonzero winding 0).
    Contour& lens = *std::next(s.contours.begin(), 2);
    lens.nodes.reverse(); // the closing node repeats the start: still a closed lens, now clockwise
    lens.nodes.front().kind = Node::Move;
    lens.nodes.back().kind = Node::On;
    Overlap again;
    s.send(again);
    ASSERT_EQ(again.overlap(0), 0);
    ovt::Recorder q;
    again.getContour(q);
    EXPECT_EQ(q.outline.size(), 2u) << ovt::dump(q.outline);
}
