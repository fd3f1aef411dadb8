// Preview links on bars drawn into a real font's glyph: the autohinter's stems become links
// between the nodes at their edges, kept while the outline stays the same; typed widths move the
// edges (both sides for vertical stems, away from a zone or by the stem's place in the glyph for
// horizontal ones) together with every node on their coordinates.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"
#include "model/package/packagemaster.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// An absolute path, tested in SetUp: on a machine without the file the tests are skipped rather
// than failed.
constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

ovShape polygon(std::initializer_list<QPointF> points)
{
    QVector<ovNode> nodes;
    for (const QPointF& p : points)
        nodes.append(ovNode(p, ovNode::On));
    ovShape s = ovShape::createInstance();
    s.clearContours();
    s.addContour(ovContour(nodes, true), false);
    return s;
}

// Node 0 is the (x0, y0) corner and nodes 1 and 2 make up the x1 edge; the rebuild test moves that
// edge by these two indices.
ovShape rectangle(double x0, double y0, double x1, double y1)
{
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The x (or y) values of a shape's on-curve nodes, sorted and without repeats.
std::vector<double> coordinates(const ovShape& s, bool y)
{
    // Positions are read as stored, without the shape's transform. Sorting comes first because
    // std::unique compares neighbours alone; the 1e-9 tolerance still keeps 100 and 100.3 apart.
    std::vector<double> out;
    for (const ovContour& c : *s.contours())
        for (const ovNode& n : c.nodes())
            out.push_back(y ? n.point().y() : n.point().x());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
              out.end());
    return out;
}

// The font is opened anew for each test; layerWith swaps one glyph's outline for the test's own
// shapes, on which the links are then built and changed.
class LayerPreviewLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        // The preferences are global, so they are saved before the skip below: TearDown also runs
        // after a skipped SetUp and would otherwise write back the members' defaults.
        savedRound = ovPreferences::_editorRoundCoordinates;
        savedEditable = ovPreferences::_editorCoordinatesEditable;
        savedStrong = ovPreferences::_editorStrongRound;
        savedMetrics = ovPreferences::_editorRoundMetrics;
        // Nodes are set with rounding allowed; no rounding is in force here.
        ovPreferences::_editorRoundCoordinates = 0;
        ovPreferences::_editorStrongRound = ovPreferences::_editorRoundMetrics = false;
        if (!QFile::exists(QString::fromUtf8(kRegular)))
            GTEST_SKIP();
        package = shapestest::openFont(kRegular);
        ASSERT_TRUE(package);
        package->font->rebuildMaps();
        font = ovPackage(package.get());
        PackageMaster& m = packageImplOf(font)->currentMaster();
        // Zones decide which edge of a horizontal stem stays put, so the font's own are emptied
        // and a test adds just those it needs.
        m.fontZonesT.clear();
        m.fontZonesB.clear();
    }
    // The font handle is emptied before the static glyph data goes. The package stays in its
    // member until the next SetUp replaces it or the fixture is destroyed.
    void TearDown() override
    {
        ovPreferences::_editorRoundCoordinates = savedRound;
        ovPreferences::_editorCoordinatesEditable = savedEditable;
        ovPreferences::_editorStrongRound = savedStrong;
        ovPreferences::_editorRoundMetrics = savedMetrics;
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // The shapes go into the font's "period" glyph, whose own outline is taken out first; a second
    // call on the same font would also drop the shapes of the first.
    ovLayer layerWith(std::initializer_list<ovShape> shapes)
    {
        ovLayer l = ovGlyph(package->font->findName("period"), package.get()).activeLayer();
        for (const ovShape& s : l.shapes())
            l.removeShape(s);
        for (const ovShape& s : shapes)
            l.addShape(s);
        l.setAdvanceWidth(1500);
        return l;
    }
    void addZone(bool top, double position, double width)
    {
        ovZone z;
        z.position = position;
        z.width = width;
        PackageMaster& m = packageImplOf(font)->currentMaster();
        (top ? m.fontZonesT : m.fontZonesB).append(z);
    }
    // Matches on the width stored at the build, within 1e-9, not on the current distance. The
    // pointer leads into the layer's own list, so fetch it again after an update that rebuilds the
    // list.
    static const ovLayer::PreviewLink* linkOf(const ovLayer& l, bool horizontal, double value)
    {
        for (const ovLayer::PreviewLink& k : *l.previewLinks())
            if (k.horizontal == horizontal && std::fabs(k.storedValue - value) < 1e-9)
                return &k;
        return nullptr;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    int savedRound = 0;
    bool savedEditable = false;
    bool savedStrong = false;
    bool savedMetrics = false;
};

TEST_F(LayerPreviewLinks, LinksJoinTheStemEdgesAndSurviveAnUnchangedOutline)
{
    const ovShape bar = rectangle(100, 0, 180, 700);
    const ovLayer l = layerWith({bar});
    l.updatePreviewLinks();
    const ovLayer::PreviewLink* k = linkOf(l, false, 80);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->shape0, bar);
    EXPECT_EQ(k->shape1, bar);
    EXPECT_TRUE(k->editable);
    EXPECT_DOUBLE_EQ(std::min(k->v0(l), k->v1(l)), 100);
    EXPECT_DOUBLE_EQ(std::max(k->v0(l), k->v1(l)), 180);
    EXPECT_DOUBLE_EQ(k->value(l), 80);
    EXPECT_EQ(k->canvasIndex, -1);
    const int count = l.previewLinks()->size();

    // The canvas's drawing state stays while nothing changed.
    const_cast<ovLayer::PreviewLink*>(k)->canvasIndex = 4;
    l.updatePreviewLinks();
    ASSERT_EQ(l.previewLinks()->size(), count);
    EXPECT_EQ(linkOf(l, false, 80)->canvasIndex, 4);

    // A moved edge rebuilds them.
    bar.contours()->front().nodes()[1].setXY(QPointF(190, 0), false);
    // Nodes 1 and 2 are the right edge; moved together from 180 to 190 it stays upright, and the
    // width becomes 190 - 100 = 90.
    bar.contours()->front().nodes()[2].setXY(QPointF(190, 700), false);
    l.updatePreviewLinks();
    EXPECT_FALSE(linkOf(l, false, 80));
    ASSERT_TRUE(linkOf(l, false, 90));
    EXPECT_EQ(linkOf(l, false, 90)->canvasIndex, -1);
}

TEST_F(LayerPreviewLinks, VerticalStemGrowsOnBothSidesAndCarriesNodesOnItsEdges)
{
    // The bar's left side has a node a third of a unit off its edge; another shape has a corner
    // on the right edge's x.
    const ovShape bar = polygon({{100, 0}, {180, 0}, {180, 700}, {100, 700}, {100.3, 350}});
    const ovShape other = rectangle(180, 1000, 600, 1020);
    const ovLayer l = layerWith({bar, other});
    l.updatePreviewLinks();
    const ovLayer::PreviewLink* k = linkOf(l, false, 80);
    ASSERT_TRUE(k);
    // Going from 80 to 100 adds 20, half on each side: 100 becomes 90 and 180 becomes 190.
    ASSERT_TRUE(l.setPreviewLinkValue(*k, 100));
    const std::vector<double> xs = coordinates(bar, false);
    // Three values, not two: the node at 100.3 moves with the left edge to 90.3, keeping its
    // distance instead of being pulled onto the edge.
    ASSERT_EQ(xs.size(), 3u) << ::testing::PrintToString(xs);
    EXPECT_NEAR(xs[0], 90, 1e-9);
    EXPECT_NEAR(xs[1], 90.3, 1e-9);
    EXPECT_NEAR(xs[2], 190, 1e-9);
    EXPECT_NEAR(coordinates(other, false).front(), 190, 1e-9);
    // The stored width is that of the build; the same value again changes nothing.
    EXPECT_FALSE(l.setPreviewLinkValue(*k, 80));
}

TEST_F(LayerPreviewLinks, HorizontalStemsGrowAwayFromZonesOrByTheirPlaceInTheGlyph)
{
    struct Row {
        const char* what;
        double zoneTop, zoneBottom; // 0: no such zone
        double lo, hi, value;
        // The third row widens 80 to 150, so 70 units are shared out: 70 * 680 / 700 = 68 go below
        // and 70 * 20 / 700 = 2 above, giving 532 and 682. At the baseline the bottom edge keeps
        // its 0 and the top takes the whole 70.
        double newLo, newHi;
    } rows[] = {
        {"top edge in a top zone", 700, 0, 620, 700, 100, 600, 700},
        {"bottom edge in a bottom zone", 0, 1, 0, 80, 100, 0, 100},
        // The glyph's box runs from 0 to 700 (a tall bar beside the stem).
        {"high in the glyph", 0, 0, 600, 680, 150, 600 - 70.0 * 680 / 700, 680 + 70.0 * 20 / 700},
        {"at the baseline", 0, 0, 0, 80, 150, 0, 150},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Runs the fixture again for every row, so the zones and shapes of the row before are
        // gone. TearDown has to come first: a SetUp on its own would save the test's preferences
        // as if they were the originals.
        TearDown();
        SetUp();
        if (r.zoneTop)
            addZone(true, r.zoneTop - 10, 20);
        // zoneBottom is just a switch: the zone's position is 0, a value the row cannot hold
        // because 0 there means no zone.
        if (r.zoneBottom)
            addZone(false, 0, 20);
        const ovShape stem = rectangle(100, r.lo, 900, r.hi);
        const ovLayer l = layerWith({stem, rectangle(1000, 0, 1080, 700)});
        l.updatePreviewLinks();
        // The stem is 80 high in each row and its neighbour is 80 wide; asking for a horizontal
        // link keeps the two apart.
        const ovLayer::PreviewLink* k = linkOf(l, true, r.hi - r.lo);
        ASSERT_TRUE(k);
        ASSERT_TRUE(l.setPreviewLinkValue(*k, r.value));
        const std::vector<double> ys = coordinates(stem, true);
        ASSERT_EQ(ys.size(), 2u);
        EXPECT_NEAR(ys[0], r.newLo, 1e-9);
        EXPECT_NEAR(ys[1], r.newHi, 1e-9);
    }
}

// Both links are worked out from the edges as they were before either change: a alone would give
// 90 and 190, b alone 170 and 310. They share the edge at 180 and b comes last, so it ends at 170
// and a is left 80 wide, not 100.
TEST_F(LayerPreviewLinks, SeveralValuesAtOnceLetTheLaterLinkWinACommonEdge)
{
    const ovShape a = rectangle(100, 0, 180, 700);
    const ovShape b = rectangle(180, 1000, 300, 1700);
    const ovLayer l = layerWith({a, b});
    l.updatePreviewLinks();
    const ovLayer::PreviewLink* ka = linkOf(l, false, 80);
    const ovLayer::PreviewLink* kb = linkOf(l, false, 120);
    ASSERT_TRUE(ka && kb);
    QList<QPair<ovLayer::PreviewLink, double>> values;
    values << qMakePair(*ka, 100.0) << qMakePair(*kb, 140.0);
    ASSERT_TRUE(l.setPreviewLinkValues(values));
    EXPECT_EQ(coordinates(a, false), (std::vector<double>{90, 170}));
    EXPECT_EQ(coordinates(b, false), (std::vector<double>{170, 310}));

    // Nothing to do: every value is the stored one.
    values.clear();
    values << qMakePair(*ka, 80.0);
    EXPECT_FALSE(l.setPreviewLinkValues(values));
}

TEST_F(LayerPreviewLinks, StemsOfAComponentBecomeLinksThatTakeNoTypedValue)
{
    // Liberation Sans's "I" is one upright bar; placed 1000 units to the right, beside a bar of our own.
    const ts::Glyph* tsI = package->font->findName("I");
    ASSERT_TRUE(tsI);
    const ovGlyph base(const_cast<ts::Glyph*>(tsI), package.get());
    const QRectF box = base.activeLayer().boundingBox();
    ASSERT_GT(box.width(), 50);
    ovShape component{ovCompositeShapesBuilder()};
    ovCompositeShapesBuilder builder(component.shapeBuilder());
    builder.setGlyphName(QStringLiteral("I"));
    builder.setPackage(font);
    // The offset is on the component, while the link's ends are expected in layer coordinates, at
    // 1000 plus the sides of the glyph's box.
    component.setTransform(QTransform::fromTranslate(1000, 0));
    const ovShape bar = rectangle(100, 0, 180, 700);
    const ovLayer l = layerWith({bar, component});
    l.updatePreviewLinks();

    const ovLayer::PreviewLink* own = linkOf(l, false, 80);
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->editable);
    const ovLayer::PreviewLink* inside = linkOf(l, false, box.width());
    ASSERT_TRUE(inside) << "no link of width " << box.width();
    EXPECT_FALSE(inside->editable);
    // The link names the bar inside the component, not the component placed on the layer.
    EXPECT_EQ(inside->shape0, inside->shape1);
    EXPECT_NE(inside->shape0, component);
    EXPECT_DOUBLE_EQ(std::min(inside->v0(l), inside->v1(l)), 1000 + box.left());
    EXPECT_DOUBLE_EQ(std::max(inside->v0(l), inside->v1(l)), 1000 + box.right());
}

TEST_F(LayerPreviewLinks, LabelsAreHitOnlyWithEditableCoordinates)
{
    ovLayer::PreviewLink k;
    // The box covers x 10 to 40 and y 10 to 22, so (20, 15) is inside and (50, 15) is beyond its
    // right side.
    k.labelBox = QRectF(10, 10, 30, 12);
    ovPreferences::_editorCoordinatesEditable = false;
    EXPECT_FALSE(k.hit(QPointF(20, 15)));
    ovPreferences::_editorCoordinatesEditable = true;
    EXPECT_TRUE(k.hit(QPointF(20, 15)));
    EXPECT_FALSE(k.hit(QPointF(50, 15)));
}

TEST_F(LayerPreviewLinks, CrowdedLayersGetNoLinks)
{
    QList<ovShape> many;
    // Bars 10 wide at every 20 units do not touch, so it is their number that suppresses the
    // links; 101 is past the limit, though where the limit lies is not shown here.
    for (int i = 0; i < 101; ++i)
        many << rectangle(i * 20, 0, i * 20 + 10, 100);
    ovLayer l = layerWith({});
    for (const ovShape& s : many)
        l.addShape(s);
    l.updatePreviewLinks();
    EXPECT_TRUE(l.previewLinks()->isEmpty());
    EXPECT_FALSE(ovLayer().setPreviewLinkValue(ovLayer::PreviewLink(), 3));
}

} // namespace
