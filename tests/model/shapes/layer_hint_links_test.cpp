// Hint guidelines tied to the outline: font-data hints made guidelines (ghost encoding, strong
// rounding, node references), hints linked to on-curve nodes within a unit of their edges and freed
// again, removal by direction and ghost flips.
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Hint.h"

#include <gtest/gtest.h>

namespace {

// The node order is relied on below: index 0 is the lower left corner and index 3 the upper left
// one, which a test names and refers to.
ts::Contour box(double x, double y, double w, double h)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + h));
    c.addNode(ts::Node::On, ts::Point(x, y + h));
    return c;
}

ovGuideLine hintAt(double y, double e, bool ghost = false)
{
    ovGuideLine g({0, y}, {1000, y}, slHorizontal, gsGlyphGuideline);
    g.setIsHint(true);
    g.setIsGhost(ghost);
    g.setExtensionPoint({0, y + e}, false);
    return g;
}

// A live node is not enough: a hint counts as linked when the node also belongs to a live contour.
bool onContour(const ovNode& n) { return n.isLive() && n.contour().isLive(); }

class LayerHintLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override
    {
        // The rounding preference is static and outlives a test. Resetting it here also covers a
        // test that a failed assertion ends early.
        ovPreferences::setEditorStrongRound(false);
        ovGlyph::destroyStaticData();
    }
    ovLayer layerWith(const ts::Contour& c)
    {
        ovLayer l = ovLayer::createInstance();
        l.addShape(ovShape(ts::Shape(c)), true);
        return l;
    }
};

} // namespace

TEST_F(LayerHintLinks, HintsTieToTheNodesOfTheirEdges)
{
    struct Row {
        const char* label;
        ts::Contour outline;
        double y, e;
        bool ghost;
        bool centreLinked, extensionLinked;
        double centreY, ext;
    };
    // A stem needs nodes on both edges: the outline from 5 to 20 has some at the extension's 20
    // but none near 0, so neither end links. A stem given downwards is turned over when linked:
    // centre 0 with -30 becomes centre -30 with 30. For a ghost just the centre links, and its
    // extension keeps its -20 or 21. With the ghost flag off, a width of 20 is still a stem.
    const Row rows[] = {
        {"stem of width 20", box(0, 0, 100, 20), 0, 20, false, true, true, 0, 20},
        {"downward stem: centre on the lower edge", box(0, -30, 100, 30), 0, -30, false, true, true, -30, 30},
        {"no node on the lower edge", box(0, 5, 100, 15), 0, 20, false, false, false, 0, 20},
        {"bottom ghost: centre only", box(0, 0, 100, 50), 0, -20, true, true, false, 0, -20},
        {"top ghost: centre only, extension 21 kept", box(0, 0, 100, 700), 700, 21, true, true, false, 700, 21},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const ovLayer l = layerWith(r.outline);
        const ovGuideLine h = hintAt(r.y, r.e, r.ghost);
        l.appendGuideline(h);
        EXPECT_EQ(l.hints2links(), r.centreLinked || r.extensionLinked);
        EXPECT_EQ(onContour(h.centerNode()), r.centreLinked);
        EXPECT_EQ(onContour(h.extensionNode()), r.extensionLinked);
        EXPECT_DOUBLE_EQ(h.centerPoint().y(), r.centreY);
        EXPECT_DOUBLE_EQ(h.extPosition(), r.ext);

        // Freed again at the same places; a second freeing finds nothing to do.
        const QPointF centre = h.centerPoint();
        // Freeing starts from the state after linking: the downward stem stays at -30 with 30 and
        // does not return to 0 with -30.
        EXPECT_EQ(l.links2hints(), r.centreLinked || r.extensionLinked);
        EXPECT_FALSE(onContour(h.centerNode()));
        EXPECT_FALSE(onContour(h.extensionNode()));
        EXPECT_EQ(h.centerPoint(), centre);
        EXPECT_DOUBLE_EQ(h.extPosition(), r.ext);
        EXPECT_FALSE(l.links2hints());
    }
}

TEST_F(LayerHintLinks, FontDataHintsBecomeGuidelines)
{
    const ovLayer l = layerWith(box(0, 0, 100, 80));
    l.d()->shapes.front().contours()->front().at(3).setName(QStringLiteral("tl"));
    ts::Layer source;
    ts::Hint ghost;
    ghost.v = 700;
    ghost.dv = -21;
    ghost.horizontal = true;
    source.hints.push_back(ghost);
    ts::Hint stem;
    stem.v = 0;
    stem.dv = 80;
    stem.horizontal = true;
    // "0" leads to the node at (0, 0) and "tl" to the one at (0, 80) named above, which lie on the
    // hint's edges 0 and 80.
    stem.point0 = "0";
    stem.point1 = "tl";
    source.hints.push_back(stem);
    ts::Hint vertical;
    // The horizontal flag is left unset, and the hint comes out vertical at x 40.
    vertical.v = 40;
    vertical.dv = 30;
    source.hints.push_back(vertical);
    l.d()->assignTsHints(&source);

    const QList<ovObject>& list = *l.guidelines();
    ASSERT_EQ(list.size(), 3);
    const ovGuideLine g0(list[0]), g1(list[1]), g2(list[2]);
    EXPECT_TRUE(g0.isHint() && g0.isGhost());
    // A hint with dv -21 is held from its other end: 700 - 21 = 679, with the extension 21
    // upwards. The fill further down turns this back into 700 and -21.
    EXPECT_DOUBLE_EQ(g0.centerPoint().y(), 679);
    EXPECT_DOUBLE_EQ(g0.extPosition(), 21);
    EXPECT_TRUE(onContour(g1.centerNode())) << "a reference by number counts the layer's nodes";
    EXPECT_EQ(g1.extensionNode().name(), QStringLiteral("tl")) << "a reference by name finds the node";
    EXPECT_FALSE(g1.isGhost());
    EXPECT_TRUE(g2.isVertical());
    EXPECT_DOUBLE_EQ(g2.centerPoint().x(), 40);
    EXPECT_DOUBLE_EQ(std::abs(g2.extPosition()), 30);

    // Written back, the same hints.
    ts::Layer out;
    l.fillTsData(&out, 2);
    ASSERT_EQ(out.hints.size(), 3u);
    EXPECT_DOUBLE_EQ(out.hints[0].v, 700);
    EXPECT_DOUBLE_EQ(out.hints[0].dv, -21);

    // Strong rounding: 10.5 wide 20.4 becomes 11 wide 20.
    ovPreferences::setEditorStrongRound(true);
    // Rounding takes place while hints are converted, so the three above, converted before the
    // preference was set, are not affected. This hint names no nodes, so the layer needs no
    // outline.
    const ovLayer r = ovLayer::createInstance();
    ts::Layer rounded;
    ts::Hint h;
    h.v = 10.5;
    h.dv = 20.4;
    h.horizontal = true;
    rounded.hints.push_back(h);
    r.d()->assignTsHints(&rounded);
    ASSERT_EQ(r.guidelines()->size(), 1);
    EXPECT_DOUBLE_EQ(ovGuideLine(r.guidelines()->front()).centerPoint().y(), 11);
    EXPECT_NEAR(ovGuideLine(r.guidelines()->front()).extPosition(), 20, 1e-9);
}

TEST_F(LayerHintLinks, RemovalByDirectionAndGhostFlips)
{
    const ovLayer l = layerWith(box(0, 0, 100, 50));
    const ovGuideLine horizontal = hintAt(0, 50);
    ovGuideLine slanted({0, 0}, {100, 100}, 0x1000, gsGlyphGuideline);
    slanted.setIsHint(true);
    const ovGuideLine plain({0, 300}, {1000, 300}, slHorizontal, gsGlyphGuideline);
    for (const ovGuideLine& g : {horizontal, slanted, plain})
        l.appendGuideline(g);
    EXPECT_TRUE(l.hasHints());
    EXPECT_TRUE(l.hasGuides());
    EXPECT_TRUE(l.removeHints(false, false)) << "a hint of neither direction always goes";
    EXPECT_EQ(l.guidelines()->size(), 2);
    EXPECT_FALSE(l.removeGuides(false, false));
    EXPECT_TRUE(l.removeGuides(true, true));
    EXPECT_FALSE(l.hasGuides());
    EXPECT_TRUE(l.hasHints()) << "removing guides keeps every hint";
    // The first argument stands for the horizontal direction: the hint that is left lies along y 0
    // and goes.
    EXPECT_TRUE(l.removeHints(true, false));
    EXPECT_FALSE(l.hasHints());

    const ovGuideLine bottom = hintAt(0, -20, true);
    const ovGuideLine top = hintAt(50, 21, true);
    l.appendGuideline(bottom);
    l.appendGuideline(top);
    const ovContour contour = l.d()->shapes.front().contours()->front();
    // A ghost is flipped when its centre is tied to a node of the given contour, so hints2links
    // has to run first. Flipping trades the two kinds: the bottom ghost's -20 becomes 21 and the
    // top ghost's 21 becomes -20.
    EXPECT_FALSE(l.flipGhosts(contour, false)) << "free ghosts are not flipped";
    ASSERT_TRUE(l.hints2links());
    EXPECT_FALSE(l.flipGhosts(ovContour(), false)) << "an invalid contour does nothing";
    EXPECT_TRUE(l.flipGhosts(contour, false));
    EXPECT_DOUBLE_EQ(bottom.extPosition(), 21);
    EXPECT_DOUBLE_EQ(top.extPosition(), -20);
    EXPECT_FALSE(l.flipGhosts(contour, true)) << "no centre node is selected";
}
