// The outline record: layer lookups by name and flag, the companion sort, closing-point repair and queries.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ts;

namespace {

// The reference points into d.layers. The mask test keeps one while it adds another layer, so it
// relies on a container whose elements stay in place when one is appended.
Layer& addLayer(TessaronData& d, const std::string& name, bool active = false, bool service = false)
{
    d.layers.emplace_back(name);
    d.layers.back().active = active;
    d.layers.back().service = service;
    return d.layers.back();
}

std::vector<std::string> names(const TessaronData& d)
{
    std::vector<std::string> out;
    for (const Layer& l : d.layers)
        out.push_back(l.name);
    return out;
}

// The corners run clockwise with y pointing up, starting with a Move at the origin. With
// repeatFirst a fifth node, an On point, lands on the start again; that is the redundant closing
// point which checkClosepaths removes.
Contour square(double size, bool repeatFirst)
{
    Contour c;
    const double pts[][2] = {{0, 0}, {0, size}, {size, size}, {size, 0}};
    for (int i = 0; i < 4; ++i) {
        Node n;
        n.kind = i == 0 ? Node::Move : Node::On;
        n.point = Point(pts[i][0], pts[i][1]);
        c.nodes.push_back(n);
    }
    if (repeatFirst) {
        Node n;
        n.kind = Node::On;
        n.point = Point(0, 0);
        c.nodes.push_back(n);
    }
    return c;
}

} // namespace

TEST(TessaronData, NewRecords)
{
    // A record built from null arguments is bad until init() is called, which makes it valid and
    // sets the cached values checked here.
    TessaronData none(nullptr, nullptr);
    EXPECT_TRUE(none.bad());
    none.init();
    EXPECT_TRUE(none.OK());
    EXPECT_TRUE(none.cachedBox.empty);
    EXPECT_TRUE(none.cachedPrepareExport);
    EXPECT_FALSE(none.cachedNonSpacing);
    EXPECT_EQ(none.refCount(), 1);

    Glyph g;
    TessaronData* d = g.tsDataCreate();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->OK());
    // The second call has to return the record made by the first, or pointers already taken from
    // the glyph would no longer be its data.
    EXPECT_EQ(g.tsDataCreate(), d);
    EXPECT_EQ(g.tsData(), d);
    EXPECT_EQ(d->getType(), dtTessaron);
}

TEST(TessaronData, ActiveAndBodyLayers)
{
    // The plain lookups return null on a record without layers. The Strict one adds a "Body"
    // layer, and a second call finds that layer instead of adding another.
    TessaronData d;
    d.init();
    EXPECT_EQ(d.activeLayer(), nullptr);
    EXPECT_EQ(d.bodyLayer(), nullptr);
    Layer* body = d.bodyLayerStrict();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->name, "Body");
    EXPECT_EQ(d.layers.size(), 1u);
    EXPECT_EQ(d.bodyLayerStrict(), body);

    // A service layer is passed over even when its active flag is set, so the answer falls back to
    // Body.
    TessaronData e;
    addLayer(e, "Body");
    addLayer(e, "Bold", true, true);
    EXPECT_EQ(e.activeLayer()->name, "Body");

    // With nothing but service layers both lookups return null. Once Light and Regular are added,
    // activeLayer follows the flag to Regular, while bodyLayer takes Light, the first ordinary
    // layer, and pays no heed to the flag.
    TessaronData f;
    addLayer(f, "Bold", false, true);
    addLayer(f, "Italic", false, true);
    EXPECT_EQ(f.activeLayer(), nullptr);
    EXPECT_EQ(f.bodyLayer(), nullptr);
    addLayer(f, "Light");
    addLayer(f, "Regular", true);
    EXPECT_EQ(f.activeLayer()->name, "Regular");
    EXPECT_EQ(f.bodyLayer()->name, "Light");

    // The second argument asks for a match with case: "italic" finds Italic without it and nothing
    // with it.
    EXPECT_EQ(f.findLayer("italic", false)->name, "Italic");
    EXPECT_EQ(f.findLayer("italic", true), nullptr);
    EXPECT_EQ(f.findLayer("", true)->name, "Bold");
    EXPECT_EQ(f.findLayerIterator("none", false), f.layers.end());
    // The flag says where a missing layer is created: false puts it at the front, true at the end.
    // It has no effect on a layer that exists, so asking for "New" with true returns the one at
    // the front.
    Layer* front = f.layerStrict("New", false);
    EXPECT_EQ(&f.layers.front(), front);
    EXPECT_EQ(f.layerStrict("New", true), front);
    Layer* tail = f.layerStrict("Tail", true);
    EXPECT_EQ(tail, &f.layers.back());
}

TEST(TessaronData, MaskAndBlackLayers)
{
    // The mask is chosen by the name of the active layer: with Body active it is "mask.Body", and
    // when the flag moves to Light it is "MASK.Light", so the case of the prefix does not count.
    TessaronData d;
    addLayer(d, "mask.Body", false, true);
    addLayer(d, "MASK.Light", false, true);
    Layer& body = addLayer(d, "Body", true);
    Layer& light = addLayer(d, "Light");
    EXPECT_EQ(d.maskLayer(false)->name, "mask.Body");
    body.active = false;
    light.active = true;
    EXPECT_EQ(d.maskLayer(false)->name, "MASK.Light");
    light.name = "Other";
    EXPECT_EQ(d.maskLayer(false)->name, "MASK.Light"); // the last mask layer when none matches

    // Without a mask layer, false returns null and true creates one. The new layer goes in front
    // of the others and is marked service and wireframe.
    TessaronData e;
    addLayer(e, "Body", true);
    EXPECT_EQ(e.maskLayer(false), nullptr);
    Layer* m = e.maskLayer(true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(&e.layers.front(), m);
    EXPECT_EQ(m->name, "mask");
    EXPECT_TRUE(m->service);
    EXPECT_TRUE(m->wireframe);

    // With false the answer is Body although a BW layer exists; with true it is BW.
    addLayer(e, "BW");
    EXPECT_EQ(e.blackLayer(false)->name, "Body");
    EXPECT_EQ(e.blackLayer(true)->name, "BW");
}

TEST(TessaronData, ShortNamesAndRoots)
{
    // The name is cut at the first ':' or '#', so "a:b#c" gives "a". A separator in first place
    // does not cut, as nothing would be left of the name.
    EXPECT_EQ(_short_layer_name("Regular:alt"), "Regular");
    EXPECT_EQ(_short_layer_name("a#b"), "a");
    EXPECT_EQ(_short_layer_name(":x"), ":x");
    EXPECT_EQ(_short_layer_name("#x"), "#x");
    EXPECT_EQ(_short_layer_name("a:b#c"), "a");

    // The name asked for is cut at the dot and compared with the short names of the layers:
    // "Regular.alt" gives "Regular", which is also the short form of "Regular#2". A name with no
    // dot, or with nothing before it, has no root and yields the end iterator.
    TessaronData d;
    addLayer(d, "Bold");
    addLayer(d, "Regular#2");
    auto it = TessaronData::findRootLayer(d.layers, "Regular.alt");
    ASSERT_NE(it, d.layers.cend());
    EXPECT_EQ(it->name, "Regular#2");
    EXPECT_EQ(TessaronData::findRootLayer(d.layers, ".alt"), d.layers.cend());
    EXPECT_EQ(TessaronData::findRootLayer(d.layers, "Regular"), d.layers.cend());
}

TEST(TessaronData, SortingLayers)
{
    // Without an order map, ordinary layers come out by descending name, B before A, and the ppm
    // layers go in front of them.
    TessaronData d;
    for (const char* n : {"A", "B", "ppm.12", "ppm.9"})
        addLayer(d, n);
    TessaronData::sortMaskLayers(&d, false, nullptr);
    EXPECT_EQ(names(d), (std::vector<std::string>{"ppm.12", "ppm.9", "B", "A"}));

    TessaronData m;
    for (const char* n : {"C", "B", "A"})
        addLayer(m, n);
    // The map's numbers decide, lowest first. C has no entry and goes last.
    const std::map<std::string, int> order = {{"A", 1}, {"B", 2}};
    TessaronData::sortMaskLayers(&m, false, &order);
    EXPECT_EQ(names(m), (std::vector<std::string>{"A", "B", "C"}));

    Glyph g;
    TessaronData* t = g.tsDataCreate();
    addLayer(*t, "Regular", true);
    addLayer(*t, "Bold");
    addLayer(*t, "mask.Regular", false, true);
    addLayer(*t, "img");
    addLayer(*t, "bw");
    // Besides sorting, this call moves the active flag from Regular to Bold, the last layer of the
    // result. The mask stays directly before Regular, the layer it belongs to.
    g.sortMaskLayers(true, nullptr);
    EXPECT_EQ(names(*t), (std::vector<std::string>{"img", "bw", "mask.Regular", "Regular", "Bold"}));
    EXPECT_TRUE(g.findLayer("Bold")->active);
    EXPECT_FALSE(g.findLayer("Regular")->active);

    TessaronData c;
    for (const char* n : {"Regular", "Regular.alt", "bw.Regular", "Bold.x"})
        addLayer(c, n);
    TessaronData::sortMaskLayers(&c, false, nullptr);
    // Companions go right before the layer they accompany; an orphan companion is a root of its own.
    EXPECT_EQ(names(c), (std::vector<std::string>{"bw.Regular", "Regular.alt", "Regular", "Bold.x"}));
}

TEST(TessaronData, ActiveLayerByExactName)
{
    Glyph g;
    // A glyph without an outline record has no layer to activate, so the call fails.
    EXPECT_FALSE(g.setActiveLayer("Body"));
    TessaronData* t = g.tsDataCreate();
    addLayer(*t, "Body", true);
    addLayer(*t, "Light");
    // True does not mean that a layer was activated. "body" is not the exact name, so Body loses
    // its flag, yet the call still returns true. findLayer, used at the end, ignores case.
    EXPECT_TRUE(g.setActiveLayer("body"));
    EXPECT_FALSE(t->layers.front().active);
    EXPECT_TRUE(g.setActiveLayer("Light"));
    EXPECT_TRUE(t->layers.back().active);
    EXPECT_EQ(g.findLayer("LIGHT"), &t->layers.back());
}

TEST(TessaronData, ClosingPointsKeepLayersCompatible)
{
    // Both contours have five nodes, but Bold ends at (60, -10), away from its start. Dropping the
    // closing point from Light alone would leave 4 nodes against 5 and break the match between the
    // layers, so nothing is removed and the result is false.
    TessaronData two;
    addLayer(two, "Light").addContour(square(100, true));
    addLayer(two, "Bold").addContour(square(120, false));
    two.layers.back().shapes.front().contours.front().nodes.push_back(Node());
    two.layers.back().shapes.front().contours.front().nodes.back().kind = Node::On;
    two.layers.back().shapes.front().contours.front().nodes.back().point = Point(60, -10);
    EXPECT_FALSE(two.checkClosepaths());
    EXPECT_EQ(two.layers.front().countNodes(), 5);

    TessaronData one;
    addLayer(one, "Light").addContour(square(100, true));
    EXPECT_TRUE(one.checkClosepaths());
    EXPECT_EQ(one.layers.front().countNodes(), 4);

    // Here each layer repeats its first point, so both go from 5 nodes to 4 together. The second
    // call finds nothing left to remove and returns false: the result tells whether anything
    // changed.
    TessaronData both;
    addLayer(both, "Light").addContour(square(100, true));
    addLayer(both, "Bold").addContour(square(120, true));
    EXPECT_TRUE(both.checkClosepaths());
    EXPECT_EQ(both.layers.front().countNodes(), 4);
    EXPECT_EQ(both.layers.back().countNodes(), 4);
    EXPECT_FALSE(TessaronData::checkClosepaths(both.layers));
}

TEST(TessaronData, QueriesAnswerFromTheActiveLayer)
{
    TessaronData d;
    d.init();
    // The 9 shows that the count is written even when there is no layer to count.
    unsigned contours = 9;
    EXPECT_EQ(d.countNodesContours(contours), 0u);
    EXPECT_EQ(contours, 0u);
    EXPECT_FALSE(d.hasBody(false));
    // The record has no layer yet, so adding a contour also creates the one that bodyLayer()
    // returns below.
    d.addContour(square(100, false));
    EXPECT_TRUE(d.hasBody(false));
    EXPECT_EQ(d.countShapes(), 1u);
    EXPECT_EQ(d.countNodesContours(contours), 4u);
    EXPECT_EQ(contours, 1u);
    EXPECT_FALSE(d.hasHints());
    Hint h;
    h.v = 10;
    h.dv = 20;
    d.bodyLayer()->hints.push_back(h);
    EXPECT_TRUE(d.hasHints());
    // Three states of the same layer: hidden, it does not count as a body; hidden but active, it
    // does; visible but a service layer and not active, it does not.
    d.bodyLayer()->visible = false;
    EXPECT_FALSE(d.hasBody(false));
    d.bodyLayer()->active = true;
    EXPECT_TRUE(d.hasBody(false));
    d.bodyLayer()->service = true;
    d.bodyLayer()->active = false;
    d.bodyLayer()->visible = true;
    EXPECT_FALSE(d.hasBody(false));

    // The shape joins the existing layer, which still answers as the body layer although it is now
    // marked service.
    Shape s;
    s.name = "extra";
    EXPECT_EQ(d.addShape(s)->name, "extra");
    EXPECT_EQ(d.bodyLayer()->shapes.size(), 2u);

    std::unique_ptr<TessaronData> c(d.copy());
    EXPECT_EQ(c->layers.size(), 1u);
    EXPECT_TRUE(c->OK());
    EXPECT_TRUE(c->cachedBox.empty);
    // The flag is cleared by hand to stand for a computed box, which updated() must then discard.
    d.cachedBox.empty = false;
    d.updated();
    EXPECT_TRUE(d.cachedBox.empty);
}

TEST(TessaronData, RecordsAndGlyphStream)
{
    Glyph g("A");
    g.setData(new TrueTypeData);
    TessaronData* t = g.tsDataCreate();
    t->cachedBox.empty = false;
    // Naming the outline record as the changed one empties its cached box, and afterwards the
    // glyph holds no TrueType record.
    g.modified(dtTessaron);
    EXPECT_TRUE(t->cachedBox.empty);
    EXPECT_FALSE(g.hasData(dtTrueType));

    addLayer(*t, "Body").addContour(square(50, false));
    addLayer(*t, "Bold");
    // Returning false from layer_begin declines the content of a layer, not the rest of the
    // stream, so the names of both layers still arrive.
    struct Rec : Transfer {
        std::vector<std::string> layers;
        bool glyph_begin(const std::string&, int) override { return true; }
        bool layer_begin(double, double, const std::string& n, bool, bool, int) override
        {
            layers.push_back(n);
            return false;
        }
    } r;
    g.send(r);
    EXPECT_EQ(r.layers, (std::vector<std::string>{"Body", "Bold"}));

    Glyph copy;
    // The copy must have its own record, so that editing one glyph leaves the other alone. Its
    // square has no repeated first point, so the closing-point check has nothing to change.
    copy.copyFrom(g, true);
    ASSERT_NE(copy.tsData(), nullptr);
    EXPECT_NE(copy.tsData(), t);
    EXPECT_EQ(copy.tsData()->layers.size(), 2u);
    EXPECT_TRUE(copy.checkClosepaths() == false);
}
