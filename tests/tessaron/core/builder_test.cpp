// The builder: fonts streamed through transfer events come back equal; contour, layer and style events.
#include "tessaron/core/Builder.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ts;

namespace {

// A glyph with quadratic and cubic nodes, a component, an anchor, a guide and hints.
Glyph* richGlyph(const std::string& name)
{
    // The caller owns the glyph: it either passes it to a font with addGlyph or calls remove() on
    // it. The two contours hold 4 and 5 nodes, the 9 that FontRoundTrip counts, so a node added
    // here changes that number too.
    Glyph* g = new Glyph(name);
    g->advanceWidth = 600;
    g->unicodes = {0x61};
    g->tags["script"] = "latn";
    g->components.emplace_back("acute", Matrix(1, 0, 0, 1, 120, 40));
    Layer* l = g->tsDataCreate()->bodyLayerStrict();
    Contour quad;
    quad.addNode(Node::Move, Point(0, 0));
    quad.addNode(Node::Off, Point(0, 100));
    quad.addNode(Node::On, Point(100, 100));
    quad.addNode(Node::Off, Point(100, 0));
    Contour cubic;
    // The cubic contour mixes a curve segment (two Curve nodes closed by an On node) with a
    // straight one, and sets the third addNode argument to both false and true, so both forms
    // travel through the events.
    cubic.addNode(Node::Move, Point(200, 0));
    cubic.addNode(Node::Curve, Point(200, 50));
    cubic.addNode(Node::Curve, Point(250, 100), false);
    cubic.addNode(Node::On, Point(300, 100), true);
    cubic.addNode(Node::On, Point(300, 0));
    l->addContour(quad);
    l->addContour(cubic);
    Anchor a;
    a.name = "top";
    a.x.value = 250;
    a.y.value = 700;
    l->anchors.push_back(a);
    Guide gd;
    gd.init(500, true);
    gd.name = "x";
    l->guides.push_back(gd);
    Hint h;
    h.v = 10;
    h.dv = 80;
    h.horizontal = true;
    l->hints.push_back(h);
    return g;
}

// Turns a font into one string, in glyph order, so that two fonts can be compared with a single
// EXPECT_EQ. The layers are written separately after their glyph, and a glyph without tsData
// contributes its own xml alone.
std::string dump(const Font& f)
{
    std::ostringstream out;
    for (const Glyph* g : f.glyphs) {
        g->xml(out);
        if (g->tsData())
            for (const Layer& l : g->tsData()->layers)
                l.xml(out);
    }
    return out.str();
}

// Keeps the last layer instead of dropping it, and refuses whole-object copies so that every event is used.
struct LayerKeeper : Builder {
    // A copy, not a pointer, because it has to outlive the builder's own layer.
    Layer kept;
    bool glyph_object(const Glyph&) override { return false; }
    bool font_object(const Font&) override { return false; }
    void layer_end() override
    {
        // The copy must come before the base call: Builder::layer_end() leaves currentLayer null,
        // as LayerGuidesAndStyle checks, so afterwards there would be nothing to copy.
        if (currentLayer)
            kept = *currentLayer;
        Builder::layer_end();
    }
};

} // namespace

// Sends a whole font into a plain Builder, which does not override glyph_object or font_object as
// the two derived builders here do. The text dumps compare everything at once; the single checks
// after them still catch data that would be absent from both dumps.
TEST(Builder, FontRoundTrip)
{
    Font* source = new Font();
    source->name = "Round";
    source->addGlyph(richGlyph("a"));
    source->addGlyph(new Glyph("acute"));
    source->tables["DSIG"] = "sig";
    // The inner block destroys the builder before any check runs, so target has to stand on its
    // own without data the builder still holds.
    Font* target = new Font();
    {
        Builder b;
        b.init();
        b.setFont(target);
        EXPECT_TRUE(source->send(b));
    }
    EXPECT_EQ(target->name, "Round");
    ASSERT_EQ(target->glyphs.size(), 2u);
    EXPECT_EQ(dump(*target), dump(*source));
    const Layer& kept = target->findName("a")->tsData()->layers.front();
    ASSERT_EQ(kept.anchors.size(), 1u);
    EXPECT_EQ(kept.anchors.front().name, "top");
    EXPECT_EQ(kept.anchors.front().y.value, 700);
    // 4 nodes of the quadratic contour plus 5 of the cubic one.
    EXPECT_EQ(kept.countNodes(), 9);
    EXPECT_EQ(target->tables, source->tables);
    EXPECT_EQ(target->findName("a")->unicodes, std::vector<unsigned>({0x61}));
    source->remove();
    target->remove();
}

// Sends one glyph, not a font, so font_begin and font_end are called by hand around it.
// LayerKeeper refuses the object copies, and its kept layer is then compared with the source piece
// by piece.
TEST(Builder, EventsRebuildGlyphsAndLayers)
{
    Glyph* g = richGlyph("a");
    Font* target = new Font();
    LayerKeeper b;
    b.init();
    b.setFont(target);
    ASSERT_TRUE(b.font_begin("F", 1));
    g->send(b);
    b.font_end();
    ASSERT_EQ(target->glyphs.size(), 1u);
    const Glyph* back = target->glyphs.front();
    EXPECT_EQ(back->name, "a");
    EXPECT_EQ(back->nameID, g->nameID);
    EXPECT_EQ(back->unicodes, g->unicodes);
    EXPECT_EQ(back->tags, g->tags);
    ASSERT_EQ(back->components.size(), 1u);
    EXPECT_EQ(back->components.front().matrix.xOffset, 120);

    std::ostringstream want, got;
    const Layer& original = g->tsData()->layers.front();
    // Both contours must arrive in a single shape; a builder that opened a new shape for each
    // contour would give two here.
    ASSERT_EQ(b.kept.shapes.size(), 1u);
    const Shape& s = b.kept.shapes.front();
    ASSERT_EQ(s.contours.size(), 2u);
    const Shape& o = original.shapes.front();
    // The source contours and nodes are walked with their own iterators beside the rebuilt ones.
    // The node count is asserted before each inner walk, since a longer rebuilt contour would
    // otherwise push the source iterator past its end.
    auto oc = o.contours.begin();
    for (const Contour& c : s.contours) {
        ASSERT_EQ(c.nodes.size(), oc->nodes.size());
        auto on = oc->nodes.begin();
        for (const Node& n : c.nodes) {
            EXPECT_EQ(n.kind, on->kind);
            EXPECT_EQ(n.point, on->point);
            ++on;
        }
        ++oc;
    }
    ASSERT_EQ(b.kept.hints.size(), 1u);
    EXPECT_EQ(b.kept.hints.front().dv, 80);
    EXPECT_TRUE(b.kept.hints.front().horizontal);
    ASSERT_EQ(b.kept.guides.size(), 1u);
    EXPECT_EQ(b.kept.guides.front().name, "x");
    // This glyph was never added to a font, so removing target does not release it.
    g->remove();
    target->remove();
}

TEST(Builder, DegenerateSegmentsAndClosing)
{
    struct Case {
        bool skip;
        size_t nodes;
    } cases[] = {{true, 2}, {false, 3}};
    for (const Case& c : cases) {
        Builder b;
        b.init();
        b.skipDegenerate = c.skip;
        b.contour_begin(true, -1);
        b.move(Point(0, 0), false);
        b.line(Point(10, 0), false);
        b.line(Point(10.05, 0), false);
        b.contour_end(false);
        ASSERT_NE(b.currentContour, nullptr); // no shape: the contour stays for the caller
        EXPECT_EQ(b.currentContour->nodes.size(), c.nodes);
    }

    // Node count for the closed contour: the move gives 1, the flat curve one more as a line, the
    // tiny curve none, and the last curve three (two control points and its end), so 5. Ending the
    // contour drops the final (0, 0) that repeats the start, which leaves 4.
    Builder b;
    b.init();
    b.skipDegenerate = true;
    b.contour_begin(false, -1);
    b.move(Point(0, 0), false);
    b.curve(Point(10, 0), Point(20, 0), Point(30, 0), false); // flat: one line
    b.curve(Point(30, 0.01), Point(30.02, 0), Point(30.03, 0), false); // too short: nothing
    b.curve(Point(30, 50), Point(0, 50), Point(0, 0), false);
    EXPECT_EQ(b.currentContour->nodes.size(), 5u);
    b.contour_end(false); // closed, last repeats the start
    EXPECT_EQ(b.currentContour->nodes.size(), 4u);

    // The rule that drops a repeated last point stops at two nodes, so a contour of two equal
    // points keeps both. skipDegenerate is off so that the zero-length line is added in the first
    // place.
    b.skipDegenerate = false;
    b.contour_begin(false, -1);
    b.move(Point(0, 0), false);
    b.line(Point(0, 0), false);
    b.contour_end(false); // two nodes only: kept
    EXPECT_EQ(b.currentContour->nodes.size(), 2u);
    // There is no move here, so the first line has to start the contour: its node is stored as a
    // Move. Three nodes exist before the end, and (7, 1) is dropped although it differs from the
    // start.
    b.contour_begin(false, -1);
    b.line(Point(0, 0), false);
    b.line(Point(5, 5), false);
    b.line(Point(7, 1), false);
    b.contour_end(true); // closing curve sent: last goes whatever it is
    EXPECT_EQ(b.currentContour->nodes.size(), 2u);
    EXPECT_EQ(b.currentContour->nodes.front().kind, Node::Move);
}

// A width set by node_width waits for the next node that is really added. An off-curve node uses
// it up without taking it, while a segment dropped as degenerate leaves it waiting. A negative
// thickness marks a node that got no width.
TEST(Builder, NodeWidthsAndNames)
{
    Builder b;
    b.init();
    b.skipDegenerate = true;
    b.contour_begin(true, -1);
    b.move(Point(0, 0), false);
    b.node_width(3, 0.25f);
    b.off(Point(5, 5), false); // lost before an off-curve node
    b.line(Point(10, 0), false);
    // The proportion is given as -1 but reads back as 0 on the node that takes the width.
    b.node_width(4, -1);
    b.line(Point(10, 0), false); // dropped: the width waits
    b.line(Point(20, 0), false);
    b.node_name("corner");
    // The iterator starts on the move. The steps lead to the off-curve node, then (10, 0), then
    // (20, 0), because the repeated (10, 0) added no node. The name lands on the latest node.
    auto it = b.currentContour->nodes.begin();
    EXPECT_LT((++it)->thickness, 0);
    EXPECT_LT((++it)->thickness, 0);
    ++it;
    EXPECT_EQ(it->thickness, 4);
    EXPECT_EQ(it->proportion, 0);
    EXPECT_EQ(it->name, "corner");
}

// Calls the layer, guide, style and glyph events directly, with no font set, to see where each
// value ends up.
TEST(Builder, LayerGuidesAndStyle)
{
    Builder b;
    b.init();
    // A negative advance width is stored as 0.
    b.layer_begin(-5, 700, "L", true, false, 0);
    EXPECT_EQ(b.currentLayer->advanceWidth, 0);
    // A guide's second point lies at 1000 along its own direction: (1000, 250) for the horizontal
    // one at 250, (40, 1000) for the vertical one at 40.
    b.hguide(250, "h", Color());
    EXPECT_EQ(b.currentLayer->guides.back().p1, Point(1000, 250));
    b.vguide(40, "v", Color());
    EXPECT_EQ(b.currentLayer->guides.back().p1, Point(40, 1000));
    b.layer_end();
    EXPECT_EQ(b.currentLayer, nullptr);

    Style* s = new Style();
    b.setStyle(s);
    // Names can be addressed by a word or by a number, and both reach the same fields: 5 fills
    // psn, and 13 replaces what "version" stored. A word with no field of its own goes into dict
    // under that word.
    b.font_name("FFN", "Family");
    b.font_name(5, "Family-Bold");
    const std::string before = s->names.tfn;
    // Neither "OFN" nor 6 may touch tfn, so its value is remembered first and compared afterwards.
    b.font_name("OFN", "ignored");
    b.font_name(6, "ignored");
    EXPECT_EQ(s->names.tfn, before);
    b.font_name("version", "1.0");
    EXPECT_EQ(s->names.dict["version"], "1.0");
    b.font_name(13, "2.0");
    EXPECT_EQ(s->names.dict["version"], "2.0");
    b.font_name("custom", "c");
    EXPECT_EQ(s->names.dict["custom"], "c");
    // With a third argument the name goes into the localized map and not into the plain field.
    b.font_name("tfn", "local", 1031);
    EXPECT_EQ(s->names.localized.count("tfn"), 1u);
    b.font_value("x_height", 480);
    // Key 0 sets upm; a word without its own metric, such as "extra", is kept in metrics.dict.
    b.font_value(0, 2048);
    b.font_value("extra", 3);
    b.font_flag("italic", true);
    b.font_flag("other", true);
    EXPECT_EQ(s->names.ffn, "Family");
    EXPECT_EQ(s->names.psn, "Family-Bold");
    EXPECT_EQ(s->metrics.xHeight, 480);
    EXPECT_EQ(s->metrics.upm, 2048);
    EXPECT_EQ(s->metrics.dict["extra"], 3);
    EXPECT_TRUE(s->flags.italic);
    EXPECT_TRUE(s->flags.named["other"]);

    b.glyph_begin("g", 0);
    // The first value of a tag wins; a later one with the same key is ignored.
    b.glyph_tag("k", "first");
    b.glyph_tag("k", "second");
    EXPECT_EQ(b.currentGlyph->tags["k"], "first");
    b.glyph_end(); // no font: the glyph stays
    EXPECT_NE(b.currentGlyph, nullptr);
    s->remove();
}

// Fonts rebuilt from events (not from whole-object copies) keep their kerning, font-wide stems and
// zones, binary tables and encoding.
namespace {
// Refuses the object copies as LayerKeeper does, but leaves layer handling to Builder.
struct EventsOnly : Builder {
    bool glyph_object(const Glyph&) override { return false; }
    bool font_object(const Font&) override { return false; }
};
} // namespace

TEST(Builder, FontWideDataSurvivesABuildFromEvents)
{
    Font* source = new Font();
    source->addGlyph(new Glyph("A"));
    source->addGlyph(new Glyph("V"));
    source->kerning.setKerningValue("A", "V", -80, false);
    // Both orders of the pair are set to different values, so a swap of left and right would show
    // up.
    source->kerning.setKerningValue("V", "A", -75.5, false);
    // The explicit length is needed because the data begins with a zero byte; built from the bare
    // literal, the string would be empty.
    source->tables["DSIG"] = std::string("\0\0\0\1", 4);
    source->tables["cvt "] = "cv";
    FontHinting& h = source->hinting;
    // Every stem carries a program entry under key 12, which the names helper further down looks
    // for.
    auto stem = [](double v, const char* name) {
        Stem s;
        s.value = v;
        s.name = name;
        s.program = {{12, 2}};
        return s;
    };
    // Each list gets its own value and name, so a stem delivered to the wrong list or direction
    // fails the comparison.
    h.stemsH = {stem(80, "h")};
    h.stemsV = {stem(90, "v")};
    h.t1stemsH = {stem(70, "t1h")};
    h.t1stemsV = {stem(95, "t1v")};
    auto zone = [](double p, double w, bool top, const char* name) {
        Zone z;
        z.position = p;
        z.width = w;
        z.top = top;
        z.name = name;
        return z;
    };
    h.zones = {zone(0, 15, false, "base"), zone(700, 12, true, "cap")};
    h.t1zones = {zone(500, 10, true, "x")};
    h.familyZones = {zone(-10, 10, false, "fbase")};

    Font* target = new Font();
    {
        EventsOnly b;
        b.init();
        b.setFont(target);
        EXPECT_TRUE(source->send(b));
    }
    double v = 0;
    ASSERT_TRUE(target->kerning.getKerningValue(std::string("A"), std::string("V"), v));
    EXPECT_EQ(v, -80);
    // The value as the source's kerning keeps it (its own rounding), not as it was given.
    double kept = 0;
    ASSERT_TRUE(source->kerning.getKerningValue(std::string("V"), std::string("A"), kept));
    ASSERT_TRUE(target->kerning.getKerningValue(std::string("V"), std::string("A"), v));
    EXPECT_EQ(v, kept);
    EXPECT_EQ(target->tables, source->tables);
    const FontHinting& t = target->hinting;
    // Writes a stem list as text, such as "h=80p " for a stem h of 80. The p appears only when the
    // program entry for 12 came through, so a lost program fails as clearly as a wrong value.
    auto names = [](const std::vector<Stem>& s) {
        std::string r;
        for (const Stem& x : s)
            r += x.name + "=" + std::to_string(int(x.value)) + (x.program.count(12) ? "p " : " ");
        return r;
    };
    EXPECT_EQ(names(t.stemsH), "h=80p ");
    EXPECT_EQ(names(t.stemsV), "v=90p ");
    EXPECT_EQ(names(t.t1stemsH), "t1h=70p ");
    EXPECT_EQ(names(t.t1stemsV), "t1v=95p ");
    EXPECT_EQ(t.zones, h.zones);
    EXPECT_EQ(t.t1zones, h.t1zones);
    EXPECT_EQ(t.familyZones, h.familyZones);
    source->remove();
    target->remove();

    // Encodings belong to a style, not a font, so this part sets a style as the target and sends
    // the coding by itself.
    Style* style = new Style();
    style->coding.encoding = {{65, "A"}, {86, "V"}};
    Style* built = new Style();
    {
        EventsOnly b;
        b.init();
        b.setStyle(built);
        style->coding.send(b);
    }
    EXPECT_EQ(built->coding.encoding, style->coding.encoding);
    style->remove();
    built->remove();
}
