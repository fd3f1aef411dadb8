// Outlines rebuilt in cubic form for Type 1: quadratic runs fitted, cubic segments kept, flat
// curves as lines, contours closed through pending handles.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/t1/Convert2Curves.h"

namespace {

struct In {
    ts::Node::NodeType kind;
    double x, y;
};

// "M 0 0 | C 33.33 66.67 | O 100 0": the contours of the shape, one line per contour.
std::string convert(std::vector<std::vector<In>> const& contours, bool round = false,
                    ts::Matrix const& m = ts::Matrix())
{
    ts::Shape target;
    {
        t1::Convert2Curves c(&target, round);
        for (auto const& contour : contours) {
            for (In const& n : contour) {
                ts::Node node;
                node.kind = n.kind;
                node.point = ts::Point(n.x, n.y);
                c.node(node, m);
            }
            c.finish();
        }
    }
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    for (ts::Contour const& c : target.contours) {
        const char* sep = "";
        for (ts::Node const& n : c.nodes) {
            out << sep << "MOFC"[n.kind] << " " << n.point.x << " " << n.point.y;
            sep = " | ";
        }
        out << (c.open ? " open" : "") << "\n";
    }
    return out.str();
}

using K = ts::Node::NodeType;
constexpr K M = ts::Node::Move, O = ts::Node::On, Q = ts::Node::Off, C = ts::Node::Curve;

TEST(Convert2Curves, Cases)
{
    struct Case {
        const char* name;
        std::vector<std::vector<In>> in;
        bool round;
        const char* out;
    } const cases[] = {
        {"a quadratic piece becomes its exact cubic", {{{M, 0, 0}, {Q, 50, 100}, {O, 100, 0}}}, false,
         "M 0.00 0.00 | C 33.33 66.67 | C 66.67 66.67 | O 100.00 0.00\n"},
        {"rounded", {{{M, 0, 0}, {Q, 50, 100}, {O, 100, 0}}}, true,
         "M 0.00 0.00 | C 33.00 67.00 | C 67.00 67.00 | O 100.00 0.00\n"},
        {"cubic segments pass through", {{{M, 0, 0}, {C, 0, 50}, {C, 50, 100}, {O, 100, 100}, {O, 100, 0}}}, false,
         "M 0.00 0.00 | C 0.00 50.00 | C 50.00 100.00 | O 100.00 100.00 | O 100.00 0.00\n"},
        {"a flat quadratic is a line", {{{M, 0, 0}, {Q, 50, 0.001}, {O, 100, 0}}}, false,
         "M 0.00 0.00 | O 100.00 0.00\n"},
        {"handles pending at the end close the contour", {{{M, 0, 0}, {O, 100, 0}, {C, 100, 100}, {C, 0, 100}}},
         false, "M 0.00 0.00 | O 100.00 0.00 | C 100.00 100.00 | C 0.00 100.00 | O 0.00 0.00\n"},
        {"pending off-curve points close through the start",
         {{{M, 0, 0}, {O, 100, 0}, {Q, 100, 100}}}, false,
         "M 0.00 0.00 | O 100.00 0.00 | C 100.00 66.67 | C 66.67 66.67 | O 0.00 0.00\n"},
        {"a third handle replaces the second", {{{M, 0, 0}, {C, 0, 10}, {C, 0, 20}, {C, 0, 30}, {O, 50, 50}}},
         false, "M 0.00 0.00 | C 0.00 10.00 | C 0.00 30.00 | O 50.00 50.00\n"},
        {"a move starts a new contour", {{{M, 0, 0}, {O, 10, 0}, {O, 10, 10}}, {{M, 20, 0}, {O, 30, 0}, {O, 30, 10}}},
         false, "M 0.00 0.00 | O 10.00 0.00 | O 10.00 10.00\nM 20.00 0.00 | O 30.00 0.00 | O 30.00 10.00\n"},
    };
    for (Case const& c : cases) EXPECT_EQ(convert(c.in, c.round), c.out) << c.name;
}

TEST(Convert2Curves, NodesArePlacedByTheMatrix)
{
    ts::Matrix m(2, 0, 0, 2, 10, 0);
    EXPECT_EQ(convert({{{M, 0, 0}, {O, 5, 0}, {O, 5, 5}}}, false, m),
              "M 10.00 0.00 | O 20.00 0.00 | O 20.00 10.00\n");
}

// A quarter circle of two quadratic pieces, drawn as TrueType draws it (the on-curve point
// between the off-curve points implied), becomes one cubic that stays on the circle.
TEST(Convert2Curves, QuadraticRunsAreFittedWithFewerCubics)
{
    double const r = 50; // small enough that the quadratics lie within the tolerance of one cubic
    // The off-curve point of a 45-degree quadratic arc lies at r / cos(22.5 degrees), halfway
    // between the arc's ends; the midpoint of the two off-curve points is on the circle.
    double const d = r / std::cos(M_PI / 8);
    std::vector<In> circle = {{M, r, 0}};
    for (int i = 0; i < 2; ++i) {
        double const a = (i + 0.5) * M_PI / 4;
        circle.push_back({Q, d * std::cos(a), d * std::sin(a)});
    }
    circle.push_back({O, 0, r});
    circle.push_back({O, 0, 0});
    ts::Shape target;
    {
        t1::Convert2Curves c(&target, false);
        for (In const& n : circle) {
            ts::Node node;
            node.kind = n.kind;
            node.point = ts::Point(n.x, n.y);
            c.node(node, ts::Matrix());
        }
        c.finish();
    }
    ASSERT_EQ(target.contours.size(), 1u);
    int curves = 0;
    for (ts::Node const& n : target.contours.front().nodes) {
        if (n.kind == ts::Node::Curve) ++curves;
        if ((n.kind == ts::Node::On || n.kind == ts::Node::Move) && n.point != ts::Point(0, 0))
            EXPECT_NEAR(std::hypot(n.point.x, n.point.y), r, 1.0);
    }
    EXPECT_EQ(curves, 2) << convert({circle});
}

}  // namespace
