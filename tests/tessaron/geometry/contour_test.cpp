// Contours: the event sequences they stream and their editing operations.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/RecordingTransfer.h"

using namespace ts;
using ts::test::RecordingTransfer;
using Events = std::vector<std::string>;

namespace {

// Nodes are assigned directly rather than through addNode, so repeated points and a first node
// that is not a Move reach the code under test unchanged.
Contour make(bool open, std::initializer_list<Node> nodes)
{
    Contour c;
    c.open = open;
    c.nodes.assign(nodes.begin(), nodes.end());
    return c;
}

// The recorder turns each callback into one string, so order, arguments and smoothness (a trailing
// s) can be compared in a single check.
Events sent(const Contour& c)
{
    RecordingTransfer r;
    c.send(r);
    return r.events;
}

std::vector<Node::NodeType> kinds(const Contour& c)
{
    std::vector<Node::NodeType> k;
    for (const Node& n : c.nodes)
        k.push_back(n.kind);
    return k;
}

const Node::NodeType M = Node::Move, O = Node::On, F = Node::Off, C = Node::Curve;

} // namespace

TEST(ContourSend, EventSequences)
{
    struct Case {
        const char* what;
        Contour contour;
        Events expected;
    };
    // Handles are held back until their end point arrives. At the end of a closed contour a
    // waiting pair is finished with a curve to the start, and contour_end then reports true; an
    // open contour drops the pair. The count in contour_begin is the number of stored nodes, so it
    // includes handles that are never sent.
    const Case cases[] = {
        {"closed quadratic",
         make(false, {{M, {0, 0}}, {F, {1, 0}}, {O, {2, 0}}, {F, {3, 0}}}),
         {"contour_begin closed 4", "move 0,0", "off 1,0", "line 2,0", "off 3,0", "closepath", "contour_end false"}},
        {"closed cubic ending on the start",
         make(false, {{M, {0, 0}, true}, {C, {1, 0}}, {C, {2, 0}}, {O, {3, 0}}, {C, {4, 0}}, {C, {5, 0}}}),
         {"contour_begin closed 6", "move 0,0 s", "curve 1,0 2,0 3,0", "curve 4,0 5,0 0,0 s", "closepath",
          "contour_end true"}},
        {"open cubic drops trailing handles",
         make(true, {{M, {0, 0}, true}, {C, {1, 0}}, {C, {2, 0}}, {O, {3, 0}}, {C, {4, 0}}, {C, {5, 0}}}),
         {"contour_begin open 6", "move 0,0 s", "curve 1,0 2,0 3,0", "contour_end false"}},
        {"open last smooth node is sent unsmooth",
         make(true, {{M, {0, 0}}, {O, {1, 1}, true}, {O, {2, 2}, true}}),
         {"contour_begin open 3", "move 0,0", "line 1,1 s", "line 2,2", "contour_end false"}},
        {"first node of another kind is a move",
         make(false, {{C, {5, 5}}, {O, {1, 1}}}),
         {"contour_begin closed 2", "move 5,5", "line 1,1", "closepath", "contour_end false"}},
        {"single pending handle becomes a line",
         make(false, {{M, {0, 0}}, {C, {1, 1}}, {O, {2, 2}}}),
         {"contour_begin closed 3", "move 0,0", "line 2,2", "closepath", "contour_end false"}},
        {"empty closed", make(false, {}), {"contour_begin closed 0", "closepath", "contour_end false"}},
        {"empty open", make(true, {}), {"contour_begin open 0", "contour_end false"}},
        {"second move closes the pending curve first",
         make(false, {{M, {0, 0}}, {C, {1, 0}}, {C, {2, 0}}, {M, {9, 9}}, {O, {8, 8}}}),
         {"contour_begin closed 5", "move 0,0", "closepath", "curve 1,0 2,0 0,0", "move 9,9", "line 8,8", "closepath",
          "contour_end false"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sent(c.contour), c.expected) << c.what;
}

TEST(ContourSend, NamesAndWidths)
{
    Contour c = make(false, {{M, {0, 0}}, {C, {1, 0}}, {C, {2, 0}}, {O, {3, 0}}, {O, {4, 4}}});
    auto it = c.nodes.begin();
    // An unset thickness is -1, which is why 0 further down can count as a real width and still be
    // sent.
    it->thickness = 10;
    it->name = "start";
    (++it)->name = "h1";
    // This handle gets neither name nor width and leaves no trace of its own in the events.
    ++it;
    (++it)->thickness = 0; // a zero width is a width
    (++it)->proportion = 0.5f;
    // A width is sent before the segment that ends at its node, while the start's name follows its
    // move. The name h1 comes before the curve because the curve has to wait for its end point.
    // The last node sets just a proportion, so its unset thickness is sent as -1.
    const Events expected = {"contour_begin closed 5", "width 10 0", "move 0,0", "name start", "name h1",
                             "width 0 0", "curve 1,0 2,0 3,0", "width -1 0.5", "line 4,4", "closepath",
                             "contour_end false"};
    EXPECT_EQ(sent(c), expected);
}

TEST(ContourSend, ClosingCurveCarriesStartWidth)
{
    Contour c = make(false, {{M, {0, 0}}, {O, {3, 0}}, {C, {4, 0}}, {C, {5, 0}}});
    c.nodes.front().thickness = 7;
    // The start's width appears once, ahead of the move. The closing curve ends on that same node
    // and brings no second width event.
    const Events expected = {"contour_begin closed 4", "width 7 0", "move 0,0", "line 3,0",
                             "curve 4,0 5,0 0,0", "closepath", "contour_end true"};
    EXPECT_EQ(sent(c), expected);
}

TEST(ContourSend, RefusedBeginSendsNothingMore)
{
    RecordingTransfer r;
    // When the receiver declines the contour, send has to stop at once; not even contour_end
    // follows.
    r.acceptContours = false;
    make(false, {{M, {0, 0}}, {O, {1, 0}}}).send(r);
    EXPECT_EQ(r.events, Events{"contour_begin closed 2"});
}

TEST(Contour, CheckClosepath)
{
    struct Case {
        const char* what;
        Contour contour;
        bool fix;
        bool result;
        size_t nodesAfter;
    };
    // The last node counts as a repeat at a distance of 0.005 but not at 0.02. Removal happens
    // only with fix set and repeats while the end still matches, so four nodes with two repeats
    // become two. It stops at two nodes, which is also why a two-node contour is refused. A handle
    // lying on the start does not count.
    const Case cases[] = {
        {"near repeat, no fix", make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}, {O, {0.005, 0}}}), false, true, 4},
        {"near repeat, fix", make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}, {O, {0.005, 0}}}), true, true, 3},
        {"too far", make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}, {O, {0.02, 0}}}), true, false, 4},
        {"open", make(true, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}, {O, {0, 0}}}), true, false, 4},
        {"two nodes", make(false, {{M, {0, 0}}, {O, {0, 0}}}), true, false, 2},
        {"last is a handle", make(false, {{M, {0, 0}}, {O, {10, 0}}, {C, {0, 0}}}), true, false, 3},
        {"repeats twice", make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {0, 0}}, {O, {0, 0}}}), true, true, 2},
        {"all the same", make(false, {{M, {0, 0}}, {O, {0, 0}}, {O, {0, 0}}}), true, true, 2},
    };
    // Copied on purpose: the table is const and checkClosepath may remove nodes.
    for (Case c : cases) {
        EXPECT_EQ(c.contour.checkClosepath(c.fix), c.result) << c.what;
        EXPECT_EQ(c.contour.nodes.size(), c.nodesAfter) << c.what;
    }
}

TEST(Contour, CheckClosepathSetsStartSmoothnessFromHandles)
{
    // Handles on a horizontal line through the start: smooth.
    Contour straight = make(false, {{M, {0, 0}}, {C, {10, 0}}, {C, {20, 10}}, {O, {30, 10}}, {C, {30, 0}},
                                    {C, {-10, 0}}, {O, {0, 0}}});
    // The repeated end node is dropped, taking seven nodes to six, and its incoming handle (-10,
    // 0) now leads into the start, opposite (10, 0).
    EXPECT_TRUE(straight.checkClosepath(true));
    EXPECT_EQ(straight.nodes.size(), 6u);
    EXPECT_TRUE(straight.nodes.front().smooth);
    // The start is marked smooth beforehand, but its handles (10, 0) and (0, -10) meet at a right
    // angle, so the mark has to be cleared.
    Contour corner = make(false, {{M, {0, 0}, true}, {C, {10, 0}}, {C, {20, 10}}, {O, {30, 10}}, {C, {30, 0}},
                                  {C, {0, -10}}, {O, {0, 0}}});
    EXPECT_TRUE(corner.checkClosepath(true));
    EXPECT_FALSE(corner.nodes.front().smooth);
}

TEST(Contour, RemoveDuplicatesAndFixMove)
{
    // The first node is an On here: besides dropping the repeat of the start, the call must leave
    // a Move in front.
    Contour closed = make(false, {{O, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}, {O, {0, 0}}});
    EXPECT_TRUE(closed.removeDuplicates());
    EXPECT_EQ(closed.nodes.size(), 3u);
    EXPECT_EQ(closed.nodes.front().kind, Node::Move);
    // The third node differs from the second by 0.000001 and is dropped as a repeat. The last one
    // lies on the start but stays, since in an open contour it is a real end point.
    Contour open = make(true, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 0.000001}}, {O, {0, 0}}});
    EXPECT_TRUE(open.removeDuplicates());
    EXPECT_EQ(open.nodes.size(), 3u);
    EXPECT_EQ(open.nodes.back().point, Point(0, 0));
    // Equal Off points are kept, because repeating a control point changes the curve.
    Contour offs = make(false, {{M, {0, 0}}, {F, {1, 1}}, {F, {1, 1}}});
    EXPECT_FALSE(offs.removeDuplicates());
    Contour single = make(false, {{O, {0, 0}}});
    EXPECT_FALSE(single.removeDuplicates());
    // Unlike checkClosepath, which stops at two nodes, this goes down to a single node.
    Contour allSame = make(false, {{M, {0, 0}}, {O, {0, 0}}, {O, {0, 0}}});
    EXPECT_TRUE(allSame.removeDuplicates());
    EXPECT_EQ(allSame.nodes.size(), 1u);

    // The first node must be a Move and no later one may be: the On in front is turned into a Move
    // and the stray Move into an On.
    Contour moves = make(false, {{O, {0, 0}}, {O, {1, 0}}, {M, {2, 0}}, {O, {3, 0}}});
    EXPECT_TRUE(moves.fixMove());
    EXPECT_EQ(kinds(moves), (std::vector<Node::NodeType>{M, O, O, O}));
    Contour good = make(false, {{M, {0, 0}}, {O, {1, 0}}, {O, {2, 0}}});
    EXPECT_FALSE(good.fixMove());
}

TEST(Contour, FindNode)
{
    Contour c = make(false, {{M, {0, 0}}, {F, {5, 0}}, {O, {10, 0}}, {O, {10.5, 0}}});
    Contour::Nodes::iterator found = c.nodes.end();
    // The distance works both ways: it goes in as the search radius and, on success, comes back as
    // the distance of the node found.
    double d = 3;
    ASSERT_TRUE(c.findNode(found, Node(O, {1, 0}), d));
    EXPECT_EQ(found, c.nodes.begin()); // an On probe finds a Move
    EXPECT_DOUBLE_EQ(d, 1);
    d = 10;
    // From (5, 0) both (0, 0) and (10, 0) are 5 away. The Off node at distance 0 is skipped
    // because its kind does not suit an On probe.
    ASSERT_TRUE(c.findNode(found, Node(O, {5, 0}), d));
    EXPECT_EQ(found->point, Point(0, 0)); // never the Off point; the earlier node wins a tie
    d = 1;
    // The comparison is strict, and a failed search leaves the distance as it was.
    EXPECT_FALSE(c.findNode(found, Node(O, {1, 0}), d)); // exactly at the distance is not found
    EXPECT_EQ(d, 1);
    d = 2;
    ASSERT_TRUE(c.findNode(found, Node(F, {5, 1}), d));
    EXPECT_EQ(found->kind, Node::Off);
    Contour empty;
    EXPECT_FALSE(empty.findNode(found, Node(O, {0, 0}), d));

    int counter = 0;
    Contour other = make(false, {{M, {7, 7}}, {O, {8, 8}}});
    // The counter carries the index across contours. This one has nodes 0 to 3, so the search
    // fails and leaves 4; in the next contour index 5 is then its second node. A successful search
    // does not move the counter.
    EXPECT_FALSE(c.findNode(found, counter, 5));
    EXPECT_EQ(counter, 4);
    Contour::Nodes::iterator inOther;
    ASSERT_TRUE(other.findNode(inOther, counter, 5));
    EXPECT_EQ(inOther->point, Point(8, 8));
    EXPECT_EQ(counter, 4);
}

TEST(Contour, QueriesAndTransform)
{
    Contour c = make(false, {{M, {0, 0}}, {C, {2, 0}}, {C, {4, 4}}, {O, {2, 4}}, {F, {0.1, -0.0}}});
    // The Move, the On and the Off are counted; the two Curve handles are not.
    EXPECT_EQ(c.countNodesOnOff(), 3);
    EXPECT_TRUE(c.containsOffPoint());
    EXPECT_TRUE(c.containsCurvePoint());
    EXPECT_EQ(Contour().midPoint(), Point(0, 0));
    EXPECT_FALSE(Contour().containsOffPoint());
    c.spare = 77;
    // The matrix maps x to 2x + 1, so the handle at 2 lands on 5. The spare field has to travel
    // with the copy.
    Contour t = c.transformed(Matrix(2, 0, 0, 1, 1, 0));
    EXPECT_EQ(t.spare, 77u);
    EXPECT_EQ(std::next(t.nodes.begin())->point, Point(5, 0));
    c.transform(Matrix());
    // An identity transform must leave coordinates untouched to the bit. Adding a zero offset
    // would turn -0.0 into 0.0, and an ordinary comparison would not notice, hence signbit.
    EXPECT_TRUE(std::signbit(c.nodes.back().point.y));
    EXPECT_EQ(c.nodes.back().point.x, 0.1);
}

TEST(Contour, Arithmetic)
{
    Contour a = make(true, {{M, {1, 1}}, {O, {2, 2}}, {O, {3, 3}}});
    a.name = "a";
    a.nodes.front().thickness = 4;
    Contour b = make(false, {{O, {10, 10}}, {C, {20, 20}}, {O, {1, 1}}, {O, {1, 1}}, {O, {1, 1}}});
    b.nodes.front().thickness = 1;
    // Nodes are paired in order and the longer contour is cut to the shorter, here three. Kind and
    // open flag come from the left side, so the Curve in b does not show up, while points and
    // thickness are added, 4 + 1 = 5. The sum has no name.
    Contour s = a + b;
    EXPECT_TRUE(s.name.empty());
    EXPECT_TRUE(s.open);
    ASSERT_EQ(s.nodes.size(), 3u);
    EXPECT_EQ(s.nodes.front().point, Point(11, 11));
    EXPECT_EQ(s.nodes.front().kind, Node::Move);
    EXPECT_FLOAT_EQ(s.nodes.front().thickness, 5);
    EXPECT_EQ(std::next(s.nodes.begin())->kind, Node::On);
    EXPECT_TRUE((a + Contour()).nodes.empty());
    // The in-place form keeps the name, unlike the sum above: 1 - 10 = -9 for the first point.
    a -= b;
    EXPECT_EQ(a.nodes.front().point, Point(-9, -9));
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.nodes.size(), 3u);
}

TEST(Contour, AddNodeClearAndMove)
{
    Contour c;
    c.addNode(Node::On, {0, 0}, false, true);
    EXPECT_EQ(c.nodes.size(), 1u);
    // The last argument asks for repeated points to be skipped, with a small tolerance that covers
    // 0.000001. Curve nodes are exempt, so both handles at (5, 5) are stored and the count reaches
    // three.
    c.addNode(Node::On, {0, 0.000001}, false, true);
    EXPECT_EQ(c.nodes.size(), 1u);
    c.addNode(Node::Curve, {5, 5}, false, true);
    c.addNode(Node::Curve, {5, 5}, false, true);
    EXPECT_EQ(c.nodes.size(), 3u);
    EXPECT_FLOAT_EQ(c.nodes.back().thickness, -1);
    c.open = true;
    c.spare = 9;
    Contour target;
    target.addNode(Node::Move, {1, 1});
    target = std::move(c);
    EXPECT_EQ(target.nodes.size(), 3u);
    // A moved-from object is in general just valid, but this class promises an empty node list,
    // and the test holds it to that. The target's own earlier node is gone as well.
    EXPECT_TRUE(c.nodes.empty());
    EXPECT_EQ(target.spare, 9u);
    target.name = "n";
    // Clearing removes the nodes and resets the open flag, but name and spare survive, so a reused
    // contour keeps them.
    target.clear();
    EXPECT_TRUE(target.nodes.empty());
    EXPECT_FALSE(target.open);
    EXPECT_EQ(target.name, "n");
    EXPECT_EQ(target.spare, 9u);
}

TEST(Contour, XmlAndComponent)
{
    std::ostringstream out;
    Contour c = make(true, {{M, {0, 0}}, {O, {1.5, 2}}});
    c.name = "x";
    c.xml(out);
    // Values at their default are left out: the On node has no kind attribute, and a closed,
    // unnamed, empty contour shrinks to a bare tag.
    EXPECT_EQ(out.str(), "<contour open=\"true\" name=\"x\" count=\"2\">\n<node x=\"0\" y=\"0\" kind=\"move\" />\n"
                         "<node x=\"1.5\" y=\"2\" />\n</contour>\n");
    std::ostringstream e;
    Contour().xml(e);
    EXPECT_EQ(e.str(), "<contour />\n");

    std::ostringstream comp;
    Component("a\"b", Matrix()).xml(comp);
    // The quote in the link must be escaped, or it would end the attribute early. An identity
    // matrix writes no matrix element.
    EXPECT_EQ(comp.str(), "<component link=\"a&quot;b\" />\n");
    std::ostringstream moved;
    Component("acute", Matrix(1, 0, 0, 1, 120, 0)).xml(moved);
    // Of the six matrix values the offset of 120 is the one that differs from the identity, so it
    // is the one written.
    EXPECT_EQ(moved.str(), "<component link=\"acute\">\n<matrix xOffset=\"120\" />\n</component>\n");
    RecordingTransfer r;
    Component("acute", Matrix(1, 0, 0, 1, 120, 0)).send(r);
    EXPECT_EQ(r.events, Events{"component acute 120.000000"});
}
