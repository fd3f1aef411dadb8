// Layer helpers of glyph generation and export: the tag test of zones and stems, recipe
// properties, the component list, refilling from font data with the layer's look kept, empty
// shapes and metric expressions removed, and pin numbers.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Nodes run from (x0, y0) up, across and down, and the start is not repeated at the end. The
// expected strings further down rely on this order: box(0, 0, 100, 100) reads "0,0 0,100 100,100
// 100,0".
ts::Contour box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return c;
}

// Repeated items collapse into one, and an empty list gives an empty set.
QSet<QString> set(std::initializer_list<const char*> items)
{
    QSet<QString> out;
    for (const char* i : items)
        out.insert(QString::fromUtf8(i));
    return out;
}

// Contours as "x,y x,y ...|..." in node order, over every shape of a font-data layer.
std::string outline(const ts::Layer& l)
{
    std::string out;
    for (const ts::Shape& s : l.shapes)
        for (const ts::Contour& c : s.contours) {
            // Coordinates are cut to whole numbers, so 10.7 would read as 10; use whole
            // coordinates in the test outlines. The bar is written per contour, so a shape without
            // contours leaves no trace in the text.
            for (const ts::Node& n : c.nodes)
                out += std::to_string(int(n.point.x)) + "," + std::to_string(int(n.point.y)) + " ";
            out += "|";
        }
    return out;
}

class LayerGeneration : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    // The glyphs are made with plain new, so each one has to be in `owned` to be released here.
    void TearDown() override
    {
        ovGlyph::destroyStaticData();
        for (ts::Glyph* g : owned)
            g->remove();
    }
    // The returned layer and the one in the glyph share their data: a note set through the layer
    // is read back from the glyph in the tests. Each call makes a new glyph with one layer holding
    // one square, so shape counts in the tests start at 1.
    ovLayer layerInGlyph(ovGlyph* glyphOut = nullptr)
    {
        auto* tsg = new ts::Glyph("a");
        owned.push_back(tsg);
        ovGlyph g(tsg, nullptr);
        g.completeImport();
        ovLayer l = ovLayer::createInstance();
        l.setName("Regular");
        l.addShape(ovShape(ts::Shape(box(0, 0, 100, 100))));
        g.addLayers({l});
        if (glyphOut)
            *glyphOut = g;
        return l;
    }
    std::vector<ts::Glyph*> owned;
};

} // namespace

TEST_F(LayerGeneration, TagTextsApplyByTheirSharedTagsOrAStar)
{
    // A text applies when it holds no tags, when the set is empty, when either side has a star, or
    // when they share a tag. For "c;b" against {a, b} the text splits into c and b, and b is
    // shared.
    struct Case {
        QSet<QString> tags;
        const char* text;
        bool applies;
    };
    const Case cases[] = {
        {set({"a", "b"}), "c, a", true},
        {set({"a", "b"}), "c d", false},
        {set({"a", "b"}), "*", true},
        {set({"a", "b"}), "c;*", true},
        {set({"a", "b"}), "c;b", true},
        {set({}), "c d", true},
        {set({"*"}), "c", true},
        {set({"a"}), "", true},
        // Separators only: no tags at all.
        {set({"a"}), " ,; ", true},
        // Letter case counts.
        {set({"a"}), "A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovLayer::checkTags(c.tags, QString::fromUtf8(c.text)), c.applies) << c.text;
}

TEST_F(LayerGeneration, RecipePropertiesReachTheGlyphAndNoanchorsAsksForNoAnchorsWhateverItsValue)
{
    ovGlyph g;
    const ovLayer l = layerInGlyph(&g);
    QMap<QString, QVariant> props;
    props.insert("tags", QStringList{"alpha", "beta"});
    props.insert("note", "from the recipe");
    // The result tells whether anchors are wanted, not whether the properties were stored: the
    // second recipe below returns false and still adds its noexport tag.
    EXPECT_TRUE(l.setGenerateProperties(props));
    EXPECT_EQ(g.note(), QStringLiteral("from the recipe"));
    EXPECT_TRUE(g.tags()->count("alpha") && g.tags()->count("beta"));
    EXPECT_EQ(g.tags()->count("noexport"), 0u);

    // A glyph note that is there stays; the layer takes the recipe's.
    QMap<QString, QVariant> second;
    second.insert("note", "second");
    second.insert("noexport", true);
    // The presence of this key is what counts, so even the value false makes the call return
    // false. For noexport the value decides, as the third recipe shows.
    second.insert("noanchors", false);
    EXPECT_FALSE(l.setGenerateProperties(second));
    EXPECT_EQ(g.note(), QStringLiteral("from the recipe"));
    EXPECT_EQ(g.tags()->count("noexport"), 1u);
    // A noexport of false tags nothing.
    ovGlyph other;
    const ovLayer m = layerInGlyph(&other);
    QMap<QString, QVariant> third;
    third.insert("noexport", false);
    EXPECT_TRUE(m.setGenerateProperties(third));
    EXPECT_EQ(other.tags()->count("noexport"), 0u);
    // A layer without data also returns false, so that result alone does not prove that a recipe
    // asked for no anchors.
    EXPECT_FALSE(ovLayer().setGenerateProperties(props));
}

TEST_F(LayerGeneration, PinNumbersCountUpAndMetricLinksGoOnce)
{
    const ovLayer l = layerInGlyph();
    // The call both advances the counter and returns it: the first pin gets 1, and asking again
    // uses up a number. A layer without data has no counter and gives 0.
    EXPECT_EQ(l.counterAnchors(), 1);
    EXPECT_EQ(l.counterAnchors(), 2);
    EXPECT_EQ(l.counterAnchors(), 3);
    EXPECT_EQ(ovLayer().counterAnchors(), 0);

    // The result says whether there was anything to remove, hence false before the links are set,
    // true once, and false again on the second removal.
    EXPECT_FALSE(l.removeMetricsLinks());
    l.setMetricsLeft("=n");
    l.setMetricsWidth("=500");
    EXPECT_TRUE(l.removeMetricsLinks());
    EXPECT_TRUE(l.metricsLeft().isEmpty());
    EXPECT_TRUE(l.metricsWidth().isEmpty()) << "a locked width goes too";
    EXPECT_FALSE(l.removeMetricsLinks());
}

TEST_F(LayerGeneration, TheComponentListIsKeptAsGiven)
{
    const ovLayer l = layerInGlyph();
    EXPECT_FALSE(l.hasComponents());
    l.setComponents({ovComponent("a", QTransform()), ovComponent("acutecomb", QTransform::fromTranslate(120, 500))});
    // Adding appends behind the two components set before, so this one is found at index 2. Its
    // mirroring scale must come back unchanged as well.
    l.addComponent(ovComponent("dotbelowcomb", QTransform::fromScale(-1, 1)));
    EXPECT_TRUE(l.hasComponents());
    ASSERT_EQ(l.componentsCount(), 3);
    EXPECT_EQ(l.components()[1], ovComponent("acutecomb", QTransform::fromTranslate(120, 500)));
    EXPECT_EQ(l.components()[2].transform, QTransform::fromScale(-1, 1));
    l.clearComponents();
    EXPECT_EQ(l.componentsCount(), 0);
}

TEST_F(LayerGeneration, RefillingKeepsNameLockVisibilityAndColourAndTakesTheFontDataOutline)
{
    const ovLayer l = layerInGlyph();
    l.setLocked(true);
    l.setVisible(false);
    l.setService(true);
    l.setWireframeColor(QColor(10, 20, 30));
    l.setWireframeColorIx(4);

    // The source differs from the layer in name, visibility and lock, so an attribute copied by
    // mistake would show in the checks below.
    ts::Layer source("Bold");
    source.visible = true;
    source.locked = false;
    ts::Shape s;
    s.contours.push_back(box(10, 0, 60, 700));
    s.contours.push_back(box(200, 0, 260, 700));
    source.shapes.push_back(s);
    // The advance width belongs to the content, not to the look, so the refilled layer takes 320
    // from the source.
    source.hasAdvanceWidth = true;
    source.advanceWidth = 320;

    l.assignTsLayerContent(source, false);
    EXPECT_EQ(l.name(), QStringLiteral("Regular"));
    EXPECT_TRUE(l.isLocked());
    EXPECT_FALSE(l.isVisible());
    EXPECT_TRUE(l.isService());
    EXPECT_EQ(l.wireframeColor(), QColor(10, 20, 30));
    // The colour survives the refill, but the index set to 4 before reads -1 afterwards.
    EXPECT_EQ(l.wireframeColorIx(), -1);
    ts::Layer back;
    l.fillTsData(&back, 0);
    EXPECT_EQ(outline(back), outline(source)) << "the old square is gone, the font-data outline is there";
    EXPECT_DOUBLE_EQ(l.advanceWidth(), 320);
}

TEST_F(LayerGeneration, EmptyShapesLeaveAndTheOthersStay)
{
    const ovLayer l = layerInGlyph();
    // The empty shape is placed between two filled ones, so the test also shows that the
    // neighbours keep their order when it goes.
    l.addShape(ovShape(ts::Shape()));
    l.addShape(ovShape(ts::Shape(box(300, 0, 400, 50))));
    ASSERT_EQ(l.shapesCount(), 3);
    l.cleanEmptyShapes();
    // The count is checked apart from the outline, because outline() gives the same text with or
    // without an empty shape.
    ASSERT_EQ(l.shapesCount(), 2);
    ts::Layer back;
    l.fillTsData(&back, 0);
    EXPECT_EQ(outline(back), "0,0 0,100 100,100 100,0 |300,0 300,50 400,50 400,0 |");
}
