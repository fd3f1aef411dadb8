// Layers: dump, transforms, boxes, location names, shape order, streaming and node addressing.
#include <cstddef>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/RecordingTransfer.h"

using namespace ts;
using ts::test::RecordingTransfer;

namespace {

const Node::NodeType M = Node::Move, O = Node::On;

// Counter-clockwise from the lower left corner: node 1 is the lower right, node 2 the upper right
// and node 3 the upper left. Tests below pick nodes by these positions.
Contour square(double x, double y, double size)
{
    Contour c;
    c.nodes = {{M, {x, y}}, {O, {x + size, y}}, {O, {x + size, y + size}}, {O, {x, y + size}}};
    return c;
}

// For boxes of layers whose components need no lookup. The object is static because callers hold
// the returned reference for the length of a test.
const GlyphsR& noGlyphs()
{
    static const GlyphsR empty;
    return empty;
}

std::string xmlOf(const Layer& l)
{
    std::ostringstream out;
    l.xml(out);
    return out.str();
}

// Two shapes: a square of 4 nodes and one of 3 nodes.
Layer twoShapes()
{
    Layer l("Body");
    l.shapes.emplace_back(square(0, 0, 100));
    Contour tri;
    // These nodes follow the square's four, so layer-wide they have the indices 4, 5 and 6, and
    // the layer holds 7 nodes in all.
    tri.nodes = {{M, {200, 0}}, {O, {300, 0}}, {O, {250, 100}}};
    l.shapes.emplace_back(tri);
    return l;
}

} // namespace

TEST(Layer, XmlDump)
{
    Layer l("A");
    EXPECT_EQ(xmlOf(l), "<layer name=\"A\" />\n");
    // A guide is not written to the dump, but it stops the layer from counting as empty, so the
    // element is opened and closed instead of being closed in itself.
    l.guides.emplace_back();
    EXPECT_EQ(xmlOf(l), "<layer name=\"A\">\n</layer>\n");
    Layer full("B");
    full.visible = false;
    full.locked = true;
    full.opacity = 0.5;
    full.reference = Point(3, 0);
    // A shape without contours still counts and is still written, as count="1" and an empty shape
    // element.
    full.shapes.emplace_back();
    EXPECT_EQ(xmlOf(full), "<layer name=\"B\" count=\"1\" opacity=\"0.5\" visible=\"false\" locked=\"true\">\n"
                           "<point x=\"3\" y=\"0\" />\n<shape />\n</layer>\n");
}

TEST(Layer, TransformMetrics)
{
    Layer l = twoShapes();
    l.hasAdvanceWidth = true;
    l.advanceWidth = 500;
    l.transform(Matrix(), true);
    EXPECT_EQ(l.advanceWidth, 500);
    // The advance is scaled by the x factor only: 500·2 = 1000, without the shift of 30. With
    // false as the second argument the matrix is kept in each shape and the nodes stay where they
    // are.
    l.transform(Matrix(2, 0, 0, 1, 30, 0), false);
    EXPECT_EQ(l.advanceWidth, 1000);
    EXPECT_EQ(l.advanceHeight, 0);
    EXPECT_EQ(l.shapes.front().matrix, Matrix(2, 0, 0, 1, 30, 0));
    // With true the matrix already held by the shape is applied to the nodes together with the new
    // one and then reset. Node (100, 0) becomes 2·100 + 30 = 230 in x and 0.5 in y.
    l.transform(Matrix(1, 0, 0, 1, 0, 0.5), true);
    EXPECT_TRUE(l.shapes.front().matrix.isIdentity());
    EXPECT_EQ(std::next(l.shapes.front().contours.front().nodes.begin())->point, Point(230, 0.5));
    Layer m = twoShapes();
    m.matrix = Matrix(1, 0, 0, 1, 10, 0);
    // The layer's own matrix moves down into the nodes, and must be identity afterwards or the
    // shift of 10 would apply twice.
    m.applyTransform();
    EXPECT_TRUE(m.matrix.isIdentity());
    EXPECT_EQ(m.shapes.front().contours.front().nodes.front().point, Point(10, 0));
}

TEST(Layer, BoundingBox)
{
    const GlyphsR& glyphs = noGlyphs();
    Layer l;
    l.shapes.emplace_back(square(500, 500, 100));
    // A shape without contours must not pull the box to the origin. The order is reversed below
    // because the empty shape could do harm either as the first or as the last one measured.
    l.shapes.emplace_back();
    Rect r = l.boundingBox(glyphs, Matrix(), true, false);
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 600);
    l.shapes.reverse();
    r = l.boundingBox(glyphs, Matrix(), true, false);
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.bottom, 500);

    Layer ns;
    ns.shapes.emplace_back(square(0, 0, 10));
    ns.shapes.front().nonSpacing = true;
    EXPECT_EQ(ns.boundingBox(glyphs, Matrix(), false, false).right, 10); // all non-spacing: still measured
    ns.shapes.emplace_back(square(100, 100, 10));
    // Now that a spacing shape exists, the non-spacing one at the origin is left out and the box
    // starts at 100. Passing true as the last argument brings it back in.
    EXPECT_EQ(ns.boundingBox(glyphs, Matrix(), false, false).left, 100);
    EXPECT_EQ(ns.boundingBox(glyphs, Matrix(), false, true).left, 0);
    // The layer matrix applies before the given one.
    ns.matrix = Matrix(2, 0, 0, 2, 0, 0);
    // The right edge at 110 is doubled first and then shifted: 110·2 + 5 = 225. The opposite order
    // would give 230.
    EXPECT_EQ(ns.boundingBox(glyphs, Matrix(1, 0, 0, 1, 5, 0), false, true).right, 225);
    Layer empty;
    EXPECT_TRUE(empty.boundingBox(glyphs, Matrix(), true, true).isEmpty());
}

TEST(Layer, ParseLocation)
{
    // Each case gives a name, its separator, the expected result and the expected axes. Tags come
    // back in lower case without blanks, and '>' and '<' assign a value just as '=' does. In the
    // last case the unreadable value makes the call fail, but the axis read before it stays in the
    // map.
    struct Case { const char* name; char sep; bool ok; std::map<std::string, double> expected; } cases[] = {
        {"Bold#wght=700; Wdth =75", '#', true, {{"wght", 700}, {"wdth", 75}}},
        {"A#wght>300", '#', true, {{"wght", 300}}},
        {"A#wght", '#', false, {}},
        {"A", '#', false, {}},
        {"A#", '#', false, {}},
        {"A:opsz<12,wght=x", ':', false, {{"opsz", 12}}},
    };
    for (const Case& c : cases) {
        std::map<std::string, double> loc;
        EXPECT_EQ(Layer::parseLocation(c.name, loc, c.sep), c.ok) << c.name;
        EXPECT_EQ(loc, c.expected) << c.name;
    }
    // The map is not cleared at the start, and an entry already in it is enough for true. With an
    // empty map the same name "A#" gives false above.
    std::map<std::string, double> held{{"wght", 1}};
    EXPECT_TRUE(Layer::parseLocation("A#", held, '#'));
}

TEST(Layer, CountsHintsGuidesAndShapes)
{
    Layer l = twoShapes();
    l.shapes.emplace_back();
    // The layer now has three shapes, but the one without contours is not counted.
    EXPECT_EQ(l.countShapes(), 2);
    EXPECT_EQ(l.countContours(), 2);
    EXPECT_EQ(l.countNodes(), 7);
    Layer three;
    three.shapes.resize(3);
    // The contour goes into the first existing shape. A layer without shapes gets a new one for
    // it, as checked below.
    three.addContour(square(0, 0, 1));
    EXPECT_EQ(three.shapes.front().countContours(), 1);
    Layer none;
    none.addContour(square(0, 0, 1));
    EXPECT_EQ(none.shapes.size(), 1u);

    Hint h1, h2, h3;
    h1.horizontal = true;
    h2.horizontal = false;
    h3.horizontal = true;
    h3.v = 7;
    l.hints = {h1, h2, h3};
    EXPECT_EQ(l.countHints(true), 2);
    l.removeHints(true);
    ASSERT_EQ(l.hints.size(), 1u);
    EXPECT_FALSE(l.hints.front().horizontal);

    Guide g;
    g.name = "Baseline";
    l.guides.push_back(g);
    std::vector<Guide>::iterator it;
    // Guide names are compared without regard to case.
    EXPECT_TRUE(l.findGuide(it, "baseLINE"));
    EXPECT_FALSE(l.findGuide(it, "x"));
}

TEST(Layer, SortShapes)
{
    Layer l;
    l.shapes.emplace_back(); // no body: last
    l.shapes.emplace_back(square(0, 800, 100));
    l.shapes.emplace_back(square(0, -300, 100));
    l.shapes.emplace_back(square(0, 0, 100)); // on the baseline zone
    l.shapes.emplace_back(square(400, 0, 100));
    l.sortShapes();
    std::vector<std::pair<double, double>> order;
    // A shape without contours has no first node to read, so it is noted as (-1, -1).
    for (const Shape& s : l.shapes)
        order.emplace_back(s.contours.empty() ? -1 : s.contours.front().nodes.front().point.x,
                           s.contours.empty() ? -1 : s.contours.front().nodes.front().point.y);
    // Shapes on the baseline come first, from left to right, then the one at 800, then the one at
    // -300, and the empty shape last.
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {400, 0}, {0, 800}, {0, -300}, {-1, -1}};
    EXPECT_EQ(order, expected);
}

TEST(Layer, SendAndFloatingPoint)
{
    Layer l = twoShapes();
    l.hasAdvanceWidth = true;
    l.advanceWidth = 600;
    l.advanceHeight = 900; // not set: sent as 0
    Hint h;
    h.v = 10;
    h.dv = 20;
    h.horizontal = true;
    l.hints.push_back(h);
    Anchor a;
    a.name = "top";
    l.anchors.push_back(a);
    RecordingTransfer r;
    // With shapes refused, each one is still announced but none of its contours follow. The hint
    // and the closing event are sent all the same.
    r.acceptShapes = false;
    l.send(r);
    const std::vector<std::string> expected = {"layer_begin 600 0 Body 10 2", "shape_begin  1", "shape_begin  1",
                                               "hint 10 20 h", "layer_end"};
    EXPECT_EQ(r.events, expected);
    RecordingTransfer refused;
    // When the receiver turns the layer down, nothing may follow the opening event, not even
    // layer_end.
    refused.acceptLayers = false;
    l.send(refused);
    EXPECT_EQ(refused.events.size(), 1u);

    // Each bit stays set while its kind of data holds whole numbers only, so a layer without
    // fractions gives 63. One fractional node clears bit 1, leaving 62.
    EXPECT_EQ(l.hasFloatingPoint(), 63);
    std::next(l.shapes.front().contours.front().nodes.begin())->point = Point(10.5, 3);
    EXPECT_EQ(l.hasFloatingPoint(), 62);
    l.components.emplace_back("a", Matrix(1, 0, 0, 1, 0.25, 0));
    l.anchors.front().x.value = 0.5;
    // The component's shift of 0.25 clears 32 and the anchor's 0.5 clears 16: 62 - 32 - 16 = 14.
    EXPECT_EQ(l.hasFloatingPoint(), 62 & ~32 & ~16);
    l.anchors.front().x.link = 3; // tied to a link: not tested
    // With the anchor tied to a link its bit 16 is set again, giving 30.
    EXPECT_EQ(l.hasFloatingPoint(), 62 & ~32);
}

TEST(Layer, Compatibility)
{
    // Two layers with nothing in them count as fully compatible, level 2. A differing number of
    // shapes, as below, gives 0.
    EXPECT_EQ(Layer().isCompatible(Layer(), true), 2);
    Layer one;
    one.shapes.emplace_back(square(0, 0, 10));
    EXPECT_EQ(one.isCompatible(twoShapes(), false), 0);
    Layer same = one;
    EXPECT_EQ(one.isCompatible(same, true), 2);
    EXPECT_TRUE(one.compare(same, false));
    EXPECT_EQ(Shape().isCompatible(Shape(), true), 2);
}

TEST(LayerNodes, AddressingRoundTrips)
{
    Layer l = twoShapes();
    auto& firstNodes = l.shapes.front().contours.front().nodes;
    std::next(firstNodes.begin(), 2)->name = "stem,top";
    std::next(l.shapes.back().contours.front().nodes.begin())->name = "tip";
    Layer::NodeIterator it;
    // Indices run on across shapes: 5 is past the square's four nodes, so it is the second node of
    // the triangle. Valid ones are 0 to 6.
    ASSERT_TRUE(l.findNode(it, 5));
    EXPECT_EQ(it->point, Point(300, 0));
    EXPECT_FALSE(l.findNode(it, 7));
    EXPECT_FALSE(l.findNode(it, -1));

    // The iterator form matches the part of the name before the comma, but does not find the part
    // after it. findNodeIndex() below accepts only the whole name.
    EXPECT_EQ(l.findNode(it, "stem"), 2);
    EXPECT_EQ(it->name, "stem,top");
    EXPECT_EQ(l.findNode(it, "top"), -1);
    EXPECT_EQ(l.findNodeIndex("stem"), -1);
    EXPECT_EQ(l.findNodeIndex("stem,top"), 2);
    EXPECT_EQ(l.findNode(it, "tip"), 5);

    // The two side bearings are addressed as if they followed the nodes: lsb is the node count, 7,
    // and rsb is one more. These indices shift whenever nodes are added or removed.
    EXPECT_EQ(l.nameToIndex("lsb"), 7);
    EXPECT_EQ(l.nameToIndex("rsb"), 8);
    EXPECT_EQ(l.nameToIndex(""), -1);
    EXPECT_EQ(l.indexToName(7), "lsb");
    EXPECT_EQ(l.indexToName(8), "rsb");
    EXPECT_EQ(l.indexToName(-1), "");
    EXPECT_EQ(l.indexToName(9), "");
    // Covers the 7 nodes and both bearings. Unnamed nodes give an empty string, which cannot lead
    // back to an index, so they are skipped.
    for (int i = 0; i < 9; ++i) {
        const std::string n = l.indexToName(i);
        if (!n.empty()) {
            EXPECT_EQ(l.nameToIndex(n), i) << n;
        }
    }
    std::map<std::string, int> indexes;
    std::map<int, std::string> names;
    l.createMaps(indexes, names);
    // Only named nodes enter the maps. Neither the unnamed nodes nor the two bearings do.
    EXPECT_EQ(indexes, (std::map<std::string, int>{{"stem,top", 2}, {"tip", 5}}));
    EXPECT_EQ(names.at(5), "tip");

    Contour::Nodes::iterator near;
    // This form searches by position: (299, 1) is about 1.41 from the node at (300, 0), within the
    // tolerance of 5.
    EXPECT_TRUE(l.findNode(near, Node(O, {299, 1}), 5));
    EXPECT_EQ(near->name, "tip");
}

TEST(LayerNodes, NamesSurviveRebuildingNodes)
{
    Layer l = twoShapes();
    std::next(l.shapes.front().contours.front().nodes.begin())->name = "a";
    l.shapes.back().contours.front().nodes.front().name = "b";
    std::list<Node> stored;
    // Only the two named nodes are stored, each with its position, which is what restoring goes by
    // later.
    l.storeNodeNames(stored);
    ASSERT_EQ(stored.size(), 2u);
    // An outline conversion rebuilds the nodes, moving them slightly.
    for (Shape& s : l.shapes)
        for (Contour& c : s.contours) {
            // The old names have to go first, otherwise the checks below would pass without
            // anything being restored. The shift of (0.3, -0.2) moves each node by about 0.36,
            // within the tolerance of 1.0.
            c.clearNames();
            c.transform(Matrix(1, 0, 0, 1, 0.3, -0.2));
        }
    l.restoreNodeNames(stored, 1.0);
    EXPECT_EQ(std::next(l.shapes.front().contours.front().nodes.begin())->name, "a");
    EXPECT_EQ(l.shapes.back().contours.front().nodes.front().name, "b");
    Layer::NodeIterator it;
    EXPECT_EQ(l.findNode(it, "b"), 4);
    l.clearNames();
    EXPECT_EQ(l.findNode(it, "a"), -1);
}

TEST(LayerNodes, PrepareNodeNames)
{
    Layer l = twoShapes();
    l.hints.emplace_back();
    std::next(l.shapes.front().contours.front().nodes.begin())->name = "keep";
    // The replace commands cover a plain node, an index of -1, a second plain node, a node that
    // already has a name, and an index past the last node.
    l.hintsProgram = {HintCommand(HintCommand::hintH, 0), HintCommand(HintCommand::replace, 4),
                      HintCommand(HintCommand::replace, -1), HintCommand(HintCommand::replace, 6),
                      HintCommand(HintCommand::replace, 1), HintCommand(HintCommand::replace, 99)};
    l.prepareNodeNames();
    // Node 4 gets .hr01 and node 6 gets .hr03. The number in between falls to the command with
    // index -1, which names nothing.
    EXPECT_EQ(l.indexToName(4), ".hr01");
    EXPECT_EQ(l.indexToName(6), ".hr03");
    EXPECT_EQ(l.indexToName(1), "keep");
    std::vector<std::string> points;
    for (const HintCommand& c : l.hintsProgram)
        points.push_back(c.pointName);
    // Commands with a valid index take the name of their node, including the existing "keep". The
    // ones with -1 and 99 are left without a name.
    EXPECT_EQ(points, (std::vector<std::string>{"", ".hr01", "", ".hr03", "keep", ""}));
    Layer noHints = twoShapes();
    // Without hints in the layer the program is ignored, so even a valid replace command names no
    // node.
    noHints.hintsProgram = {HintCommand(HintCommand::replace, 0)};
    noHints.prepareNodeNames();
    EXPECT_EQ(noHints.indexToName(0), "");
}

TEST(ShapeNames, CopyTransferAndAssign)
{
    Shape a(square(0, 0, 100)), b(square(0, 0, 100));
    a.contours.front().nodes.front().name = "n0";
    // The names go from the object to the argument, matched node by node.
    a.copyNames(b);
    EXPECT_EQ(b.contours.front().nodes.front().name, "n0");
    Shape other;
    Contour tri;
    tri.nodes = {{M, {0, 0}}, {O, {1, 0}}, {O, {1, 1}}};
    other.addContour(tri);
    a.copyNames(other); // not fully compatible: nothing
    EXPECT_TRUE(other.contours.front().nodes.front().name.empty());

    // Negative tolerance with different contour counts searches the whole target with |tolerance|.
    Shape source(square(0, 0, 100));
    std::next(source.contours.front().nodes.begin())->name = "r";
    std::next(source.contours.front().nodes.begin())->thickness = 4;
    Shape target;
    target.addContour(square(500, 500, 10));
    // Node 1 of this contour is at (101, 0), one unit from the source's (100, 0) and inside the
    // tolerance of 5. The contour at (500, 500) is too far away to match. The thickness travels
    // with the name.
    target.addContour(square(0, 0, 101));
    source.transferNames(target, -5);
    auto& moved = *std::next(target.contours.back().nodes.begin());
    EXPECT_EQ(moved.name, "r");
    EXPECT_EQ(moved.thickness, 4);
    Shape keep(square(0, 0, 100));
    // A node that already has a name keeps it, even when a source node lies at exactly the same
    // place.
    std::next(keep.contours.front().nodes.begin())->name = "mine";
    source.transferNames(keep, 5);
    EXPECT_EQ(std::next(keep.contours.front().nodes.begin())->name, "mine");

    std::list<Node> stored{Node(O, {100, 100})};
    stored.front().name = "corner";
    Shape s(square(0, 0, 100));
    // Assigning replaces the whole set of names: this node at (0, 0) has no stored partner within
    // 0.5, so its old name is erased, while node 2 at (100, 100) receives "corner".
    s.contours.front().nodes.front().name = "old";
    s.assignNames(stored, 0.5);
    EXPECT_TRUE(s.contours.front().nodes.front().name.empty());
    EXPECT_EQ(std::next(s.contours.front().nodes.begin(), 2)->name, "corner");
}

namespace {

// Glyphs g1 ... gN: each active layer holds a 10-unit square at x = 100·i and a component
// of the next glyph (the last one of itself when cyclic).
struct Chain {
    // The destructor gives up every glyph in this list, so a Chain must not be copied: the copy
    // would call remove() on the same glyphs again.
    std::vector<Glyph*> glyphs;
    // Tests hand the address of this member to GlyphsR, so the Chain has to be declared before the
    // GlyphsR and outlive it.
    GlyphsR::Vector vector;

    Chain(int n, bool cyclic)
    {
        for (int i = 1; i <= n; ++i) {
            Glyph* g = new Glyph("g" + std::to_string(i));
            Layer& l = g->tsDataCreate()->layers.emplace_back("Body");
            l.active = true;
            l.shapes.emplace_back(square(100.0 * i, 0, 10));
            if (i < n)
                l.components.emplace_back("g" + std::to_string(i + 1), Matrix());
            else if (cyclic)
                l.components.emplace_back("g" + std::to_string(i), Matrix(1, 0, 0, 1, 0, 5));
            glyphs.push_back(g);
        }
        vector.assign(glyphs.begin(), glyphs.end());
    }
    ~Chain()
    {
        for (Glyph* g : glyphs)
            g->remove();
    }
};

} // namespace

TEST(Layer, BoundingBoxResolvesComponents)
{
    // Twelve glyphs are two more than the ten component levels that get measured, so the limit
    // shows in the result.
    Chain chain(12, false);
    const GlyphsR glyphs(&chain.vector);
    Layer top;
    top.components.emplace_back("g1", Matrix(1, 0, 0, 1, 0, 1000));
    // A component whose glyph cannot be found must be passed over without ending the measurement.
    top.components.emplace_back("missing", Matrix());
    // The layer itself and ten component levels are measured; g11 and g12 add nothing.
    Rect r = top.boundingBox(glyphs, Matrix(), true, false);
    EXPECT_EQ(r.left, 100);
    // g10 is the last glyph reached. Its square covers 1000 to 1010, whereas reaching g12 would
    // give 1210.
    EXPECT_EQ(r.right, 1010);
    EXPECT_EQ(r.bottom, 1000);
    // The budget is reset by every top-level call.
    EXPECT_EQ(top.boundingBox(glyphs, Matrix(2, 0, 0, 1, 0, 0), true, false).right, 2020);

    // With a glyph that contains itself, only the limit on levels ends the descent.
    Chain cycle(1, true);
    const GlyphsR cyclic(&cycle.vector);
    Layer self;
    self.components.emplace_back("g1", Matrix());
    r = self.boundingBox(cyclic, Matrix(), false, false);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 10 + 5 * 9); // ten visits of the glyph, each raised by 5 more
}

// Node-tied hints match by the nodes they name, even after the nodes moved; free hints by value.
TEST(Layer, FindHintByNodesOrValues)
{
    ts::Layer layer;
    ts::Hint freeHint;
    freeHint.v = 100;
    freeHint.dv = 20;
    ts::Hint tied;
    tied.horizontal = true;
    tied.point0 = "3";
    tied.point1 = "7";
    tied.v = 10;
    layer.hints = {freeHint, tied};

    ts::Hint probe = freeHint;
    // Free hints match within a small tolerance: 5e-6 off still finds hint 0, a further 1e-3 does
    // not.
    probe.v += 5e-6;
    EXPECT_EQ(layer.findHint(probe), 0);
    probe.v += 1e-3;
    EXPECT_EQ(layer.findHint(probe), -1);

    ts::Hint moved = tied;
    // The value plays no part once a hint names its nodes, so 500 instead of 10 still finds hint
    // 1. Changing one of the names below breaks the match.
    moved.v = 500;
    EXPECT_EQ(layer.findHint(moved), 1);
    moved.point1 = "8";
    EXPECT_EQ(layer.findHint(moved), -1);

    ts::Hint vertical = tied;
    // The direction has to agree as well, even though both node names are the same.
    vertical.horizontal = false;
    EXPECT_EQ(layer.findHint(vertical), -1);
}
