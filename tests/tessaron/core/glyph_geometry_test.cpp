// Glyph metrics per layer, boxes with components resolved, composite flattening, decomposition and glyph views.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ts;

namespace {

// Returns a shape with one rectangular contour, starting at the lower left corner and going up the
// left side.
Shape box(double l, double b, double r, double t)
{
    Shape s;
    Contour c;
    c.addNode(Node::Move, Point(l, b));
    c.addNode(Node::On, Point(l, t));
    c.addNode(Node::On, Point(r, t));
    c.addNode(Node::On, Point(r, b));
    s.contours.push_back(c);
    return s;
}

// A set of glyphs the test owns, seen through a vector view.
struct Set {
    // Entries may be null, since a test can push a hole; the destructor skips those.
    std::vector<Glyph*> v;
    // Points at the vector, not at a copy of it, so glyphs added later are seen. A copied Set
    // would look into the other one's vector and release its glyphs twice.
    GlyphsR view{&v};
    ~Set()
    {
        for (Glyph* g : v)
            if (g)
                g->remove();
    }
    Glyph* add(const std::string& name)
    {
        Glyph* g = new Glyph(name);
        v.push_back(g);
        return g;
    }
    // The shape goes straight into the body layer and the advance width is left unset, so tests
    // that need one set it themselves.
    Glyph* leaf(const std::string& name, double l, double b, double r, double t)
    {
        Glyph* g = add(name);
        g->tsDataCreate()->bodyLayerStrict()->shapes.push_back(box(l, b, r, t));
        return g;
    }
};

// A failed ASSERT leaves only this helper. The calling test continues, but the coordinates of an
// empty box are not compared.
void expectRect(const Rect& r, double l, double b, double rt, double t)
{
    ASSERT_FALSE(r.isEmpty());
    EXPECT_NEAR(r.left, l, 1e-9);
    EXPECT_NEAR(r.bottom, b, 1e-9);
    EXPECT_NEAR(r.right, rt, 1e-9);
    EXPECT_NEAR(r.top, t, 1e-9);
}

} // namespace

TEST(GlyphMetrics, LayerOverridesAndClamping)
{
    Glyph g("a");
    g.advanceWidth = 500;
    EXPECT_EQ(g.layerAdvanceWidth(""), 500); // no record
    TessaronData* d = g.tsDataCreate();
    Layer* body = d->bodyLayerStrict();
    d->layers.emplace_back("Bold");
    // The layers exist now but have no width of their own, so the glyph's 500 still applies, as it
    // does for a layer name that is not found.
    EXPECT_EQ(g.layerAdvanceWidth(""), 500);
    EXPECT_EQ(g.layerAdvanceWidth("missing"), 500);
    // The negative width is clamped to 0 and stored in the body layer, because the glyph has a
    // record; the glyph's own field keeps its 500.
    g.setAdvanceWidth(-5, "");
    EXPECT_TRUE(body->hasAdvanceWidth);
    EXPECT_EQ(body->advanceWidth, 0);
    EXPECT_EQ(g.advanceWidth, 500);
    g.setAdvanceWidth(620, "bold"); // case-insensitive choice
    EXPECT_EQ(g.layerAdvanceWidth("BOLD"), 620);
    // Unlike widths and heights, a side bearing may be negative and is stored unchanged.
    g.setVsb(-12);
    EXPECT_TRUE(body->hasVsb);
    EXPECT_EQ(g.vsb(), -12);

    Glyph bare("b");
    // Without a record there is no layer to write to, so the value lands in the glyph's own field
    // whatever layer is named, still clamped at 0.
    bare.setAdvanceHeight(-1, "x");
    EXPECT_EQ(bare.advanceHeight, 0);
    bare.setVsb(-3);
    EXPECT_EQ(bare.verticalSideBearing, -3);
}

TEST(GlyphMetrics, SetLSBMovesOutlineAndWidth)
{
    Set s;
    Glyph* g = s.leaf("o", 40, 0, 440, 500);
    g->advanceWidth = 500;
    g->setLSB(s.view, 40.05, Matrix()); // within 0.1: nothing
    EXPECT_FALSE(g->tsData()->activeLayer()->hasAdvanceWidth);
    // The outline starts at 40, so it moves by 20, and the width grows by the same 20 to 520. The
    // space on the right stays 60: 500 - 440 before, 520 - 460 after.
    g->setLSB(s.view, 60, Matrix());
    const Layer* l = g->tsData()->activeLayer();
    EXPECT_TRUE(l->hasAdvanceWidth);
    EXPECT_DOUBLE_EQ(l->advanceWidth, 520);
    g->tsData()->updated();
    expectRect(g->boundingBox(s.view, Matrix(), true, false, false), 60, 0, 460, 500);
}

TEST(GlyphMetrics, TransformIdentityChangesNothing)
{
    Glyph g("a");
    g.advanceWidth = 500;
    g.advanceHeight = 1000;
    g.components.emplace_back("b", Matrix(1, 0, 0, 1, 10, 20));
    g.transform(Matrix(), true);
    EXPECT_EQ(g.advanceWidth, 500);
    // Width and height take the scale but not the offset: 500 * 2 and 1000 * 3. The component's
    // offset is mapped as a point: 10 * 2 + 5 = 25 and 20 * 3 + 0 = 60.
    g.transform(Matrix(2, 0, 0, 3, 5, 0), false);
    EXPECT_EQ(g.advanceWidth, 1000);
    EXPECT_EQ(g.advanceHeight, 3000);
    EXPECT_EQ(g.components.front().matrix.xOffset, 25);
    EXPECT_EQ(g.components.front().matrix.yOffset, 60);
    EXPECT_EQ(g.components.front().matrix.xScale, 1); // only the offset is mapped
}

TEST(GlyphBox, ComponentsResolvedAndCyclesEnd)
{
    Set s;
    s.leaf("b", 0, 0, 100, 100);
    Glyph* a = s.leaf("a", 0, 0, 10, 10);
    // Moved by 200, b covers 200 to 300 and joins the glyph's own box of 0 to 10. The component
    // whose glyph does not exist is passed over.
    a->components.emplace_back("b", Matrix(1, 0, 0, 1, 200, 0));
    a->components.emplace_back("nothere", Matrix());
    expectRect(a->boundingBox(s.view, Matrix(), true, false, false), 0, 0, 300, 100);

    // Self-reference stops the walk over the later components.
    Glyph* self = s.add("self");
    self->components.emplace_back("self", Matrix());
    self->components.emplace_back("b", Matrix());
    EXPECT_TRUE(self->boundingBox(s.view, Matrix(), true, false, false).isEmpty());

    // Two glyphs using each other: must end.
    Glyph* x = s.leaf("x", 0, 0, 5, 5);
    Glyph* y = s.leaf("y", 0, 0, 5, 5);
    // Each glyph places the other 10 units to the right, so every level of nesting shifts the box
    // by 10 and the depth can be read from its right edge.
    x->components.emplace_back("y", Matrix(1, 0, 0, 1, 10, 0));
    y->components.emplace_back("x", Matrix(1, 0, 0, 1, 10, 0));
    const Rect r = x->boundingBox(s.view, Matrix(), true, false, false);
    // At most 11 nested glyphs are measured: x at 0, y at 10, ..., the 11th at 100.
    expectRect(r, 0, 0, 105, 5);
}

TEST(GlyphBox, RecordCacheUntilUpdated)
{
    Set s;
    Glyph* g = s.add("g");
    TessaronData* d = g->tsDataCreate();
    d->layers.emplace_back("empty");
    d->layers.emplace_back("full");
    d->layers.back().shapes.push_back(box(10, 10, 20, 20));
    // The layer without shapes contributes nothing. This call also fills the cache that the next
    // check relies on.
    expectRect(d->boundingBox(s.view, Matrix(), true, false), 10, 10, 20, 20);
    d->layers.back().shapes.push_back(box(0, 0, 50, 50));
    expectRect(d->boundingBox(s.view, Matrix(), true, false), 10, 10, 20, 20); // cached
    // Asking with the other flag does not reuse the remembered box, so the second shape shows up
    // now.
    expectRect(d->boundingBox(s.view, Matrix(), true, true), 0, 0, 50, 50);   // other flag
    d->layers.back().shapes.push_back(box(0, 0, 90, 90));
    // Reporting the change through the glyph discards the remembered box; without it the shape
    // just added would go unnoticed.
    g->modified(dtTessaron);
    expectRect(d->boundingBox(s.view, Matrix(), true, true), 0, 0, 90, 90);
}

TEST(GlyphComposites, FlatteningMatchesDecomposition)
{
    Set s;
    s.leaf("D", 0, 0, 100, 100);
    Glyph* c = s.add("C");
    c->components.emplace_back("D", Matrix(1, 0, 0, 1, 0, 10));
    Glyph* b = s.add("B");
    b->components.emplace_back("C", Matrix(0.5, 0, 0, 0.5, 0, 0));
    Glyph* a = s.add("A");
    a->components.emplace_back("B", Matrix(1, 0, 0, 1, 100, 0));
    a->components.emplace_back("missing", Matrix());

    // Takes the component list before a is flattened, so both ways of resolving start from the
    // same nesting.
    Glyph* a2 = s.add("A2");
    a2->components = a->components;

    EXPECT_TRUE(a->fixComposites(s.view, true));
    // The three levels collapse into one component, and the one naming a missing glyph is dropped.
    ASSERT_EQ(a->components.size(), 1u);
    const Component& flat = a->components.front();
    EXPECT_EQ(flat.name, "D");
    // D's corner (100, 100) goes up by 10 to (100, 110), is halved to (50, 55) and moves right by
    // 100 to (150, 55).
    const Point p = Point(100, 100).transformed(flat.matrix);
    EXPECT_DOUBLE_EQ(p.x, 150);
    EXPECT_DOUBLE_EQ(p.y, 55);

    EXPECT_TRUE(a2->decompose(s.view));
    EXPECT_TRUE(a2->components.empty());
    expectRect(a2->boundingBox(s.view, Matrix(), true, false, false), 100, 5, 150, 55);
    expectRect(a->boundingBox(s.view, Matrix(), true, false, false), 100, 5, 150, 55);
}

TEST(GlyphComposites, CyclesAndRotation)
{
    Set s;
    s.leaf("base", 0, 0, 10, 10);
    Glyph* self = s.leaf("self", 0, 0, 1, 1);
    self->components.emplace_back("base", Matrix());
    // A glyph that contains itself cannot be flattened into a list of components, so it is turned
    // into outlines even though the flag is false.
    self->components.emplace_back("self", Matrix());
    EXPECT_TRUE(self->fixComposites(s.view, false));
    EXPECT_TRUE(self->components.empty()); // decomposed

    Glyph* p = s.leaf("p", 0, 0, 1, 1);
    Glyph* q = s.leaf("q", 0, 0, 1, 1);
    p->components.emplace_back("q", Matrix());
    q->components.emplace_back("p", Matrix());
    EXPECT_TRUE(p->fixComposites(s.view, false)); // must end
    EXPECT_TRUE(q->decompose(s.view));            // must end too

    Glyph* r = s.add("rot");
    // A quarter turn: a point (x, y) goes to (-y, x), which takes the square from 0..10 to -10..0
    // horizontally.
    r->components.emplace_back("base", Matrix(0, 1, -1, 0, 0, 0));
    EXPECT_TRUE(r->fixComposites(s.view, false));
    EXPECT_EQ(r->components.size(), 1u);
    // With true the rotated component is turned into outlines, while the scaled and shifted one in
    // the flattening test stayed a component under the same flag.
    EXPECT_TRUE(r->fixComposites(s.view, true));
    EXPECT_TRUE(r->components.empty());
    expectRect(r->boundingBox(s.view, Matrix(), true, false, false), -10, 0, 0, 10);

    Glyph plain("plain");
    // With no components there is nothing to do, and the attempt must not create an outline record
    // as a side effect.
    EXPECT_FALSE(plain.decompose(s.view));
    EXPECT_FALSE(plain.hasData(dtTessaron));
    EXPECT_FALSE(plain.fixComposites(s.view, true));
}

TEST(GlyphComposites, AppendIntoNewRecordAndFloatingPoint)
{
    Set s;
    Glyph* src = s.leaf("src", 0, 0, 10, 10);
    Glyph* half = s.leaf("half", 0, 0, 10.5, 10);
    Glyph dst("dst");
    dst.append(src, "", Matrix(1, 0, 0, 1, 0.5, 0));
    EXPECT_EQ(dst.hasFloatingPoint(), 0x3F); // node coordinates are measured before the shape transform
    // The corner at 10.5 clears bit 0x01. A set bit therefore means whole numbers, and a fraction
    // clears it.
    dst.append(half, "", Matrix());
    ASSERT_NE(dst.tsData(), nullptr);
    ASSERT_EQ(dst.tsData()->layers.size(), 1u);
    EXPECT_EQ(dst.tsData()->layers.front().name, "Body");
    // Both appends went into the one Body layer made by the first, as separate shapes.
    EXPECT_EQ(dst.tsData()->layers.front().shapes.size(), 2u);
    EXPECT_EQ(dst.hasFloatingPoint() & 0x01, 0);
    // The fractional offset 3.25 is reported in a bit of its own, 0x20, apart from the one for the
    // nodes.
    dst.components.emplace_back("src", Matrix(1, 0, 0, 1, 3.25, 0));
    EXPECT_EQ(dst.hasFloatingPoint() & 0x20, 0);
    EXPECT_EQ(src->hasFloatingPoint(), 0x3F);
    EXPECT_NE(dst.findComponent("src"), dst.components.end());
    EXPECT_EQ(dst.findComponent("SRC"), dst.components.end());
    EXPECT_TRUE(dst.hasBody(false));
}

TEST(GlyphsRView, LookupsOverVectorAndMap)
{
    Set s;
    Glyph* a = s.add("a");
    s.v.push_back(nullptr);
    Glyph* b = s.add("b");
    Glyph* unnamed = s.add("");
    b->unicodes.push_back(0x62);
    // The last glyph has an empty name, but an empty search must not match it.
    EXPECT_EQ(s.view.find(""), nullptr);
    (void)unnamed;
    EXPECT_EQ(s.view.find("b"), b);
    EXPECT_EQ(s.view.find(0x62u), b);
    EXPECT_EQ(s.view.find(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(s.view.glyph(-1), nullptr);
    EXPECT_EQ(s.view.glyph(1), nullptr);
    // The hole at 1 keeps its place, so b is at position 2 and not 1.
    EXPECT_EQ(s.view.glyph(2), b);
    EXPECT_EQ(s.view.glyph(9), nullptr);
    EXPECT_EQ(s.view.indexByID(b->id), 2);
    EXPECT_EQ(s.view.index(a), 0);
    EXPECT_EQ(s.view.glyphByID(0), nullptr);
    EXPECT_EQ(s.view.glyphByID(a->id), a);

    std::unordered_map<std::string, Glyph*> map{{"a", a}, {"b", b}};
    // A map has no order and is keyed by name alone, so lookups by value or position find nothing,
    // even though b holds 0x62.
    GlyphsR mv(&map);
    EXPECT_EQ(mv.find("a"), a);
    EXPECT_EQ(mv.find(0x62u), nullptr);
    EXPECT_EQ(mv.glyph(0), nullptr);
    EXPECT_EQ(mv.index(a), -1);

    std::list<Glyph*> lst{a, b};
    GlyphsR lv(&lst);
    EXPECT_EQ(lv.glyph(1), b);
    GlyphsR none;
    EXPECT_EQ(none.find("a"), nullptr);
}

TEST(GlyphsRView, DependencesAndStats)
{
    Set s;
    Glyph* target = s.leaf("acute", 0, 0, 10, 10);
    Glyph* e = s.leaf("eacute", 0, 0, 1, 1);
    e->components.emplace_back("acute", Matrix());
    // A second use of the same glyph must not list the dependent glyph twice.
    e->components.emplace_back("acute", Matrix(1, 0, 0, 1, 5, 5));
    s.add("plain");
    GID t;
    t.package = 7;
    t.glyph = target->id;
    std::list<GID> out;
    s.view.dependences(out, t);
    ASSERT_EQ(out.size(), 1u);
    // The package number is taken over from the target, since the view knows glyphs only.
    EXPECT_EQ(out.front().package, 7u);
    EXPECT_EQ(out.front().glyph, e->id);

    double an = -1, ac = -1;
    int mn = -1, mc = -1;
    // The glyph without an outline is not counted: two glyphs with 4 nodes and one contour each
    // give averages of 4 and 1.
    EXPECT_EQ(s.view.getStats(an, ac, mn, mc), 2u);
    EXPECT_DOUBLE_EQ(an, 4);
    EXPECT_DOUBLE_EQ(ac, 1);
    EXPECT_EQ(mn, 4);
    Set empty;
    empty.add("x");
    // The outputs still hold the earlier results. They must be reset to 0 and not left alone when
    // nothing is counted.
    EXPECT_EQ(empty.view.getStats(an, ac, mn, mc), 0u);
    EXPECT_EQ(an, 0);
    EXPECT_EQ(mc, 0);
}
