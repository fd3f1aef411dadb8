// Whole-glyph transformation and appending: the advances follow transformations that keep the
// axes, appended layers carry their own hue, and the font data's callbacks measure glyphs and put
// one glyph into another by its anchors.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks operations on whole glyphs against small box outlines whose results can be worked out by
// hand. Glyphs are built by glyphOf() with a "Regular" layer and added to the fixture's font,
// because the callbacks receive ts::Glyph pointers and have to get from those back to the layers.
// The tests then read results through ovGlyph and ovLayer handles, and in places from the
// ts::Glyph as well, since both sides must agree. Advances are stored on the glyph and on the
// layer separately and can differ after a transformation.
ts::Contour box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return c;
}

// Describes one anchor for glyphOf(): its name, its position in glyph units and the value passed
// to setCloudEnabled().
struct Pin {
    const char* name;
    double x, y;
    bool cloud;
};

// Keeps a fresh package for each test, so glyph names and layers from one test cannot affect
// another. The handle is emptied before the static data goes, and the package follows with the
// fixture.
class GlyphTransform : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        style->remove();
        font->remove();
        handle = ovPackage(package.get());
    }
    void TearDown() override
    {
        handle = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // A glyph of the font with one layer "Regular" holding the given boxes and pins.
    ovGlyph glyphOf(const QString& name, const std::vector<QRectF>& boxes, const std::vector<Pin>& pins = {},
                    double advance = 500)
    {
        auto* tsg = new ts::Glyph(name.toStdString());
        package->font->addGlyph(tsg);
        ovGlyph g(tsg, package.get());
        // The layers are made by hand below, so the import from the newly made ts::Glyph is
        // switched off before any layer is added.
        g.d()->needImport = false;
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        g.addLayer(l, true, false, true);
        for (const QRectF& r : boxes)
            l.addShape(ovShape(ts::Shape(box(r.left(), r.top(), r.right(), r.bottom()))));
        for (const Pin& p : pins) {
            ovPinPoint pin(QPointF(p.x, p.y), FreePosition);
            pin.setName(QString::fromUtf8(p.name));
            pin.setCloudEnabled(p.cloud);
            l.addAnchor(pin);
        }
        // Layer and glyph each hold their own advance. Both start equal so that a test can tell
        // which of them an operation changed.
        l.setAdvanceWidth(advance);
        g.setGlyphAdvanceWidth(advance);
        return g;
    }
    // Turns anchors into text such as "_top@250,520", so that names, positions and order are
    // compared in one step and a failure prints readably. The numbers are filled into the literal
    // before the name is joined on, so a percent sign in a name would not be taken as a
    // placeholder.
    static QStringList anchorNames(const ovLayer& l)
    {
        QStringList out;
        for (const ovObject& o : *l.anchors())
            out << ovPinPoint(o).name() + QStringLiteral("@%1,%2").arg(ovPinPoint(o).point().x()).arg(ovPinPoint(o).point().y());
        return out;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage handle;
};

// Each row transforms a new glyph with advances 500 by 1000. Without metrics a scale of 2 leaves
// both widths at 500, while the height still doubles to 2000. Rotation changes neither advance.
// The mirror would give a width of -500 and ends at 0, and a move by 10 adds to the glyph's width
// but not to the layer's.
TEST_F(GlyphTransform, AdvancesFollowTransformationsThatKeepTheAxes)
{
    struct Case {
        const char* name;
        QTransform t;
        bool metrics;
        double width, height; // the glyph's, afterwards
        double layerWidth;    // the layer is told to scale its metrics only without mirror, rotation or skew
    } const cases[] = {
        {"scale 2", QTransform::fromScale(2, 2), true, 1000, 2000, 1000},
        {"scale 2 without metrics", QTransform::fromScale(2, 2), false, 500, 2000, 500},
        {"rotation", QTransform().rotate(30), true, 500, 1000, 500},
        {"mirror", QTransform::fromScale(-1, 1), true, 0, 1000, 500},
        {"move", QTransform::fromTranslate(10, 0), true, 510, 1000, 500},
        {"almost whole", QTransform::fromScale(999.999995 / 500, 1), true, 1000, 1000, 999.999995},
    };
    for (const Case& k : cases) {
        const ovGlyph g = glyphOf(QString::fromUtf8(k.name), {QRectF(QPointF(50, 0), QPointF(450, 700))});
        g.setGlyphAdvanceHeight(1000);
        g.applyTransform(k.t, true, k.metrics, true, true);
        EXPECT_DOUBLE_EQ(g.glyphAdvanceWidth(), k.width) << k.name;
        EXPECT_DOUBLE_EQ(g.glyphAdvanceHeight(), k.height) << k.name;
        // The width is read from the ts::Glyph too, because it must be kept in step with the
        // handle's value. In "almost whole" both have to be 1000, not 999.999995.
        EXPECT_DOUBLE_EQ(g.tsGlyphPtr()->advanceWidth, k.width) << k.name;
        // The tolerance of 1e-5 is wider than the 5e-6 between 999.999995 and 1000, so this check
        // does not decide whether the layer's width was rounded.
        EXPECT_NEAR(g.findLayer(QStringLiteral("Regular")).advanceWidth(), k.layerWidth, 1e-5) << k.name;
    }
    // The rows above look at advances only; this one shows that the outline moves with them. Only
    // x is scaled, so 50 and 450 become 100 and 900 while the heights stay.
    const ovGlyph g = glyphOf(QStringLiteral("moved"), {QRectF(QPointF(50, 0), QPointF(450, 700))});
    g.applyTransform(QTransform::fromScale(2, 1), true, true, true, true);
    EXPECT_EQ(g.findLayer(QStringLiteral("Regular")).boundingBox(), QRectF(QPointF(100, 0), QPointF(900, 700)));
}

TEST_F(GlyphTransform, AppendedLayersCarryTheirHueAndRememberTheirColour)
{
    const ovGlyph source = glyphOf(QStringLiteral("a"), {QRectF(QPointF(0, 0), QPointF(100, 100))});
    const ovShape original = source.findLayer(QStringLiteral("Regular")).shapes().first();
    // The shape is a handle to the one in the source layer, so this colours the source itself. The
    // colour is then the value to be kept, or remembered, by the copies.
    original.setBrush(QBrush(Qt::darkGreen));
    // Index 0 keeps the source colour and stores nothing. Index 1 recolours the copy to hue 30 and
    // stores the former colour as a property, from which it can be brought back.
    for (int colourIndex : {0, 1}) {
        const ovGlyph target = glyphOf(QStringLiteral("t%1").arg(colourIndex), {});
        ASSERT_TRUE(target.appendGlyph(source, QTransform::fromTranslate(300, 0), colourIndex));
        const QList<ovLayer>* layers = target.layers(false);
        // The target's own empty "Regular" layer plus the one copied from the source.
        ASSERT_EQ(layers->size(), 2);
        const ovLayer added = target.activeLayer();
        EXPECT_EQ(added, layers->first()) << "copies go in front and become active";
        ASSERT_EQ(added.shapes().size(), 1);
        const ovShape e = added.shapes().first();
        EXPECT_EQ(added.boundingBox(), QRectF(QPointF(300, 0), QPointF(400, 100)));
        QVariant remembered;
        const bool has = e.getProperty("shape_brush_color", remembered);
        if (colourIndex == 0) {
            EXPECT_EQ(e.brush().color(), QColor(Qt::darkGreen));
            EXPECT_FALSE(has);
        } else {
            EXPECT_EQ(e.brush().color(), QColor::fromHsl(30, 100, 100));
            ASSERT_TRUE(has);
            EXPECT_EQ(remembered.value<QColor>(), QColor(Qt::darkGreen));
        }
        // Recolouring must act on the copy alone; if the brush were shared with the source, the
        // second round would turn the source's shape as well.
        EXPECT_EQ(original.brush().color(), QColor(Qt::darkGreen)) << "the source keeps its own";
    }
    // A default-constructed source has nothing to append, and the call says so by returning false.
    EXPECT_FALSE(glyphOf(QStringLiteral("x"), {}).appendGlyph(ovGlyph(), QTransform(), 0));
}

TEST_F(GlyphTransform, BoxCallbackMeasuresTheNamedOrActiveLayer)
{
    const ovGlyph g = glyphOf(QStringLiteral("b"), {QRectF(QPointF(10, -20), QPointF(110, 680))});
    ts::Rect r;
    // Maps x to 2x + 5 and leaves y alone, so the edges 10 and 110 come out as 25 and 225. Scale
    // and offset differ per axis, which would expose swapped matrix entries.
    const ts::Matrix scale(2, 0, 0, 1, 5, 0);
    ovGlyph::bboxCallback(&r, package->font, g.tsGlyphPtr(), &scale, "Regular");
    EXPECT_FALSE(r.empty);
    EXPECT_DOUBLE_EQ(r.left, 25);
    EXPECT_DOUBLE_EQ(r.right, 225);
    EXPECT_DOUBLE_EQ(r.bottom, -20);
    EXPECT_DOUBLE_EQ(r.top, 680);
    ovGlyph::bboxCallback(&r, package->font, g.tsGlyphPtr(), nullptr, "");
    EXPECT_DOUBLE_EQ(r.right, 110) << "the active layer without a matrix";
    // The same rectangle is passed again while it still holds the previous box. A layer that does
    // not exist must mark it empty and reset its numbers, not leave the old ones standing.
    ovGlyph::bboxCallback(&r, package->font, g.tsGlyphPtr(), nullptr, "Bold");
    EXPECT_TRUE(r.empty);
    EXPECT_DOUBLE_EQ(r.right, 0);
    // With no rectangle to fill there is nothing to compare; the call only has to return.
    ovGlyph::bboxCallback(nullptr, package->font, g.tsGlyphPtr(), nullptr, "");
}

// Covers how the source is placed and what is taken along. In "by anchors" the target's "top" is
// at y 500 and the accent's "_top" at 520, so the accent moves down by 20 and its box runs from
// 530 to 680. "identity" differs only in the flags and leaves the accent in place. The rows with a
// matrix shift by 10 in x and bring no anchors.
TEST_F(GlyphTransform, GlyphAppendPlacesTheSourceByMatrixOrAnchors)
{
    const ovGlyph base = glyphOf(QStringLiteral("a"), {QRectF(QPointF(0, 0), QPointF(400, 500))},
                                 {{"top", 250, 500, true}, {"bottom", 250, 0, true}});
    const ovGlyph accent = glyphOf(QStringLiteral("acute"), {QRectF(QPointF(200, 550), QPointF(300, 700))},
                                   {{"_top", 250, 520, true}}, 300);
    const ovGlyph dot = glyphOf(QStringLiteral("dots"),
                                {QRectF(QPointF(0, 0), QPointF(50, 50)), QRectF(QPointF(100, 0), QPointF(150, 50))});

    // The source is held by pointer, so the glyphs it points to have to outlive the table; they
    // are locals declared before it.
    struct Case {
        const char* name;
        const ovGlyph* source;
        bool matrix;
        unsigned int flags;
        QRectF inkAdded;     // of the new element (a single one)
        bool anchorsCopied;  // onto the destination layer
    } const cases[] = {
        {"identity", &accent, false, 0, QRectF(QPointF(200, 550), QPointF(300, 700)), true},
        {"by anchors", &accent, false, 4, QRectF(QPointF(200, 530), QPointF(300, 680)), true},
        {"matrix", &accent, true, 0, QRectF(QPointF(210, 550), QPointF(310, 700)), false},
        {"two elements as a group", &dot, true, 0, QRectF(QPointF(10, 0), QPointF(160, 50)), false},
    };
    for (const Case& k : cases) {
        // A new target for each row, with its own "top" anchor. It is the counterpart that the
        // accent's "_top" is matched with, and it accounts for one anchor in the count checked
        // below.
        const ovGlyph target = glyphOf(QStringLiteral("t_%1").arg(QString::fromUtf8(k.name)), {},
                                       {{"top", 250, 500, true}}, 450);
        const ts::Matrix m(1, 0, 0, 1, 10, 0);
        ASSERT_TRUE(ovGlyph::glyphAppend(package.get(), target.tsGlyphPtr(), k.source->tsGlyphPtr(),
                                         k.matrix ? &m : nullptr, 0, k.flags, "Regular"))
            << k.name;
        const ovLayer l = target.findLayer(QStringLiteral("Regular"));
        ASSERT_EQ(l.shapes().size(), 1) << k.name;
        const ovShape made = l.shapes().first();
        const QList<ovShape> sourceElements = k.source->findLayer(QStringLiteral("Regular")).shapes();
        // A source with one element is added as one element that uses the same content. Equal
        // shapeData() means a change to that content shows in both glyphs, so only the placement
        // belongs to the target.
        if (sourceElements.size() == 1) {
            EXPECT_EQ(made.shapeData(), sourceElements.first().shapeData())
                    << k.name << ": the content is shared, not copied";
            EXPECT_EQ(l.boundingBox(), k.inkAdded) << k.name;
        } else {
            // A group under the matrix holding elements that share the source's content.
            EXPECT_EQ(made.transform(), QTransform::fromTranslate(10, 0)) << k.name;
            // The group has one part for each source element, in the same order, which is why the
            // two lists can be compared index by index. The matrix sits on the group and not on
            // the parts.
            const QList<ovShape> parts = made.includesList();
            ASSERT_EQ(parts.size(), sourceElements.size()) << k.name;
            for (int i = 0; i < parts.size(); ++i)
                EXPECT_EQ(parts[i].shapeData(), sourceElements[i].shapeData()) << k.name;
        }
        // Two means the target's "top" and the accent's "_top"; one means that only the target's
        // own anchor is there.
        EXPECT_EQ(l.anchors()->size(), k.anchorsCopied ? 2 : 1) << k.name;
        EXPECT_TRUE(target.tsGlyphPtr()->tsData() != nullptr) << k.name << ": the outline record is rebuilt";
    }
    (void)base;

    // A destination without the layer gets one named like it, with its own advance.
    const ovGlyph empty = glyphOf(QStringLiteral("e"), {}, {}, 620);
    ASSERT_TRUE(ovGlyph::glyphAppend(package.get(), empty.tsGlyphPtr(), accent.tsGlyphPtr(), nullptr, 0, 0, "Bold") ==
                false)
            << "the source has no such layer";
    // Renames the layer in the accent glyph itself, so the source now has the layer that the call
    // before was refused for.
    accent.findLayer(QStringLiteral("Regular")).setName(QStringLiteral("Bold"));
    // Asks for "bold" although the layer is called "Bold": the source layer is found regardless of
    // case. The new layer takes the advance 620 of its own glyph, not the accent's 300.
    ASSERT_TRUE(ovGlyph::glyphAppend(package.get(), empty.tsGlyphPtr(), accent.tsGlyphPtr(), nullptr, 0, 0, "bold"));
    const ovLayer made = empty.findLayer(QStringLiteral("Bold"));
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(made.advanceWidth(), 620);
    EXPECT_EQ(anchorNames(made), (QStringList{"_top@250,520"}));
    // A null destination is turned down with false before anything is added.
    EXPECT_FALSE(ovGlyph::glyphAppend(package.get(), nullptr, accent.tsGlyphPtr(), nullptr, 0, 0, ""));
}

// Each call sets both marks anew: the second call turns the horizontal one off while turning the
// vertical one on, so the marks do not add up. A default-constructed glyph reports no reflection.
TEST_F(GlyphTransform, ReflectionMarksAreKeptAsSet)
{
    const ovGlyph g = glyphOf(QStringLiteral("r"), {});
    EXPECT_FALSE(g.horzReflection());
    g.setReflected(true, false);
    EXPECT_TRUE(g.horzReflection());
    EXPECT_FALSE(g.vertReflection());
    g.setReflected(false, true);
    EXPECT_FALSE(g.horzReflection());
    EXPECT_TRUE(g.vertReflection());
    EXPECT_FALSE(ovGlyph().horzReflection());
}

} // namespace
