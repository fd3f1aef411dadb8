// A contour streamed into a receiver that rebuilds nodes by the receiver contract comes back equal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Contour.h"

using namespace ts;

namespace {

// Rebuilds nodes the way the library's node-building receivers must: widths before, names after,
// and the repeated start point dropped at the end of a closed contour.
class NodeRebuilder : public Transfer {
public:
    Contour contour;
    // A width arrives before its node and waits here. The separate flag marks whether one is
    // waiting, so the numbers need no reserved value.
    float pendingThickness = -1, pendingProportion = 0;
    bool havePending = false;

    bool contour_begin(bool open, int) override
    {
        contour = Contour();
        contour.open = open;
        return true;
    }
    void move(const Point& p, bool s) override { add(Node::Move, p, s, true); }
    void line(const Point& p, bool s) override { add(Node::On, p, s, true); }
    // An off-curve point does not take the waiting width, but add still clears it.
    void off(const Point& p, bool s) override { add(Node::Off, p, s, false); }
    void curve(const Point& a, const Point& b, const Point& e, bool s) override
    {
        // The two control points bypass add, so a waiting width survives them and lands on the end
        // point of the curve.
        contour.nodes.emplace_back(Node::Curve, a);
        contour.nodes.emplace_back(Node::Curve, b);
        add(Node::On, e, s, true);
    }
    // A name follows its point, so it belongs to the node added last. Without a node it is
    // ignored.
    void node_name(const std::string& n) override
    {
        if (!contour.nodes.empty())
            contour.nodes.back().name = n;
    }
    void node_width(float t, float p) override
    {
        pendingThickness = t;
        pendingProportion = p;
        havePending = true;
    }
    void contour_end(bool closingCurve) override
    {
        auto& nodes = contour.nodes;
        if (nodes.empty())
            return;
        // The first node becomes a Move whatever event created it.
        nodes.front().kind = Node::Move;
        // After a closing curve the last node is the start again and goes without a comparison.
        // Otherwise the contour must be closed, have more than two nodes and end on-curve exactly
        // at the start point. Four corners plus a repeated start thus shrink from five nodes to
        // four, while an open contour that ends where it began keeps its last node.
        if (closingCurve) {
            // The start point's width and name were repeated on the closing node.
            nodes.pop_back();
        } else if (!contour.open && nodes.size() > 2 && nodes.back().isOn()
                   && nodes.back().point == nodes.front().point) {
            nodes.pop_back();
        }
    }

private:
    void add(Node::NodeType k, const Point& p, bool s, bool takesWidth)
    {
        contour.nodes.emplace_back(k, p, s);
        if (havePending && takesWidth) {
            contour.nodes.back().thickness = pendingThickness;
            contour.nodes.back().proportion = pendingProportion;
        }
        // Cleared even when the node took no width, or an old width would slide on to a later
        // node.
        havePending = false;
    }
};

const Node::NodeType M = Node::Move, O = Node::On, F = Node::Off, C = Node::Curve;

Contour make(bool open, std::initializer_list<Node> nodes)
{
    Contour c;
    c.open = open;
    c.nodes.assign(nodes.begin(), nodes.end());
    return c;
}

} // namespace

TEST(StreamRoundTrip, RebuiltContoursCompareEqual)
{
    // The third and the last case end on off-curve nodes and the fourth on two curve nodes, so
    // their closing segment is a curve back to the start.
    std::vector<Contour> cases = {
        make(false, {{M, {0, 0}}, {O, {100, 0}}, {O, {100, 100}}, {O, {0, 100}}}),
        make(true, {{M, {0, 0}}, {O, {100, 0}}, {O, {100, 100}}}),
        make(false, {{M, {0, 0}}, {F, {50, -20}}, {O, {100, 0}}, {F, {120, 50}}, {F, {100, 100}}}),
        make(false, {{M, {0, 0}, true}, {C, {30, 0}}, {C, {70, 0}}, {O, {100, 0}}, {C, {100, 60}}, {C, {0, 60}}}),
        make(true, {{M, {0, 0}}, {C, {30, 40}}, {C, {70, 40}}, {O, {100, 0}}}),
        make(false, {{M, {0, 0}}, {O, {10, 0}}, {C, {20, 0}}, {C, {20, 10}}, {O, {20, 20}}, {F, {0, 20}}}),
    };
    // A name on the start node shows whether its repetition at the close leaks into the last node.
    // The width in case 3 sits on the end point of a cubic, behind two control points.
    cases[0].nodes.front().name = "start";
    std::next(cases[0].nodes.begin(), 2)->thickness = 12;
    std::next(cases[3].nodes.begin(), 3)->name = "end";
    std::next(cases[3].nodes.begin(), 3)->proportion = 0.25f;
    for (size_t i = 0; i < cases.size(); ++i) {
        NodeRebuilder r;
        cases[i].send(r);
        EXPECT_TRUE(cases[i].compare(r.contour, false)) << "case " << i;
        // The loop below moves through both node lists in step, so with unequal sizes it could run
        // past the end of the original.
        ASSERT_EQ(r.contour.nodes.size(), cases[i].nodes.size()) << "case " << i;
        auto a = cases[i].nodes.begin();
        for (const Node& n : r.contour.nodes) {
            EXPECT_EQ(n.name, a->name) << "case " << i;
            // Smoothness survives except on the last node of an open contour.
            if (!(cases[i].open && std::next(a) == cases[i].nodes.end()) && n.isOn()) {
                EXPECT_EQ(n.smooth, a->smooth) << "case " << i;
            }
            ++a;
        }
    }
}
