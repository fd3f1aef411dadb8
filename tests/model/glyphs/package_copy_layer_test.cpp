// Copying a glyph layer as the layer of a new master: the name with the source's location part,
// invisible and active, the source's advance, builders working for the target font, component
// references naming the new master, shared content staying shared, and refusals that leave the
// glyph as it was.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

// The returned package is the owner the tests rely on: remove() drops the creator's hold on the
// style and font, which is why it waits until the package has been built from both.
std::unique_ptr<ts::Package> newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return package;
}

ts::Contour box(double x)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x, 10));
    c.addNode(ts::Node::On, ts::Point(x + 10, 10));
    return c;
}

// The names are set through a second handle on the shape's own builder, so they are found again
// when the shape is read back later. layer may name a master that the font doesn't have; nothing
// here looks it up.
ovShape component(const QString& glyph, const QString& layer, const ovPackage& font)
{
    ovShape s{ovCompositeShapesBuilder()};
    ovCompositeShapesBuilder b(s.shapeBuilder());
    b.setGlyphName(glyph);
    b.setLayerName(layer);
    b.setPackage(font);
    return s;
}

// A package with its handle, declared in this order because the handle is built from the package.
// The full-copy test makes two of them, to tell which font a copied component works for.
struct Font {
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage handle{package.get()};

    // Returns a glyph with no layers, marked as having nothing to import, so a test starts from
    // exactly the layers it adds itself.
    ovGlyph glyph(const char* name)
    {
        auto* tsg = new ts::Glyph(name);
        package->font->addGlyph(tsg);
        ovGlyph g(tsg, package.get());
        g.d()->needImport = false;
        return g;
    }
};

ovLayer layerNamed(const QString& name)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(name);
    return l;
}

class PackageCopyLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model is shared by the whole process, so types and factory are registered for the
        // first test only, while the glyph's static data is set up again for every test.
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
};

// Source and target are separate fonts, so a component still tied to the source's font can be told
// from one moved to the target's.
TEST_F(PackageCopyLayer, AFullCopyBecomesTheNewMastersLayer)
{
    Font source, target;
    ovGlyph from = source.glyph("Aacute");
    ovLayer layer = layerNamed(QStringLiteral("Regular:wght=400"));
    layer.addShape(ovShape(ts::Shape(box(0))));
    layer.addShape(component(QStringLiteral("A"), QStringLiteral("Regular"), source.handle));
    layer.setAdvanceWidth(612);
    layer.setOpacity(0.5);
    from.addLayer(layer, true, false, true);

    ovGlyph to = target.glyph("Aacute");
    // Already in the receiving glyph and active there, to show that the copy is added beside it
    // and takes over as the active layer.
    ovLayer kept = layerNamed(QStringLiteral("Regular"));
    to.addLayer(kept, true, false, true);

    // Maps the identity of copied content to its copy. The caller owns it and passes the same map
    // to every copy of one operation.
    QMap<unsigned long long, ovObject> copies;
    // The arguments are the receiving font and glyph, the layer to copy, the new master's name,
    // whether the copy is to be blank, and the map. The layer may come from another font, as here.
    ASSERT_TRUE(PackageImpl::_copy_layer(target.handle, to, layer, QStringLiteral("Bold"), false, copies));

    const ovLayer copy = to.getLayerByName(QStringLiteral("Bold:wght=400"), false);
    ASSERT_TRUE(copy.isValid()) << "the master name takes the source's location part";
    // Comparing the implementations shows that the two handles refer to one and the same layer,
    // not to two equal ones.
    EXPECT_EQ(to.activeLayer(false).impl(), copy.impl());
    EXPECT_FALSE(copy.isVisible());
    EXPECT_TRUE(copy.hasAdvanceWidth());
    EXPECT_DOUBLE_EQ(copy.advanceWidth(), 612);
    EXPECT_DOUBLE_EQ(copy.opacity(), 0.5);
    EXPECT_TRUE(kept.isValid());
    EXPECT_EQ(to.getLayerByName(QStringLiteral("Regular"), false).impl(), kept.impl()) << "other layers stay";

    ASSERT_EQ(copy.shapesCount(), 2);
    const QList<ovShape> shapes = copy.shapes();
    // A different identity means the shape itself was copied, so editing the new master can't
    // change the source's outline.
    EXPECT_NE(shapes[0].identity(), layer.shapes()[0].identity());
    EXPECT_EQ(shapes[0].contoursCount(), 1);
    ASSERT_TRUE(shapes[1].isComponent());
    const ovCompositeShapesBuilder made(shapes[1].shapeBuilder());
    EXPECT_EQ(made.glyphName(), QStringLiteral("A"));
    EXPECT_EQ(made.layerName(), QStringLiteral("Bold")) << "components follow the new master, without location";
    EXPECT_EQ(made.package().impl(), target.handle.impl());
    EXPECT_TRUE(copies.contains(layer.shapes()[0].shapeData().identity())) << "the copy is recorded by the old identity";

    // Read again after the copy: if both shapes shared one builder, the new layer name and font
    // would have shown up here too.
    const ovCompositeShapesBuilder original(layer.shapes()[1].shapeBuilder());
    EXPECT_EQ(original.layerName(), QStringLiteral("Regular")) << "the source is untouched";
    EXPECT_EQ(original.package().impl(), source.handle.impl());
    EXPECT_TRUE(layer.isVisible());
}

TEST_F(PackageCopyLayer, NamesTakeTheLocationPartOnlyAfterAName)
{
    struct Row {
        const char* source;
        const char* master;
        const char* expected;
    };
    // The part from the colon on is carried over when a name stands before it and it holds axis
    // values. ":wght=400" has no name and "Regular:nothing" no value, so both give plain "Bold". A
    // prefix in the master's name, as in "mask.Bold", stays in front.
    const Row rows[] = {{"Regular", "Bold", "Bold"},
                        {"Regular:wght=400", "Bold", "Bold:wght=400"},
                        {"Regular:wght=400,wdth=75", "mask.Bold", "mask.Bold:wght=400,wdth=75"},
                        {":wght=400", "Bold", "Bold"},
                        {"Regular:nothing", "Bold", "Bold"}};
    for (const Row& r : rows) {
        // A new font for each row: three of them end in "Bold", and within one glyph the second
        // would be refused because the name is taken.
        Font font;
        ovGlyph g = font.glyph("a");
        // Never added to a glyph; the copy works from the layer alone.
        ovLayer src = layerNamed(QString::fromUtf8(r.source));
        QMap<unsigned long long, ovObject> copies;
        ASSERT_TRUE(PackageImpl::_copy_layer(font.handle, g, src, QString::fromUtf8(r.master), false, copies))
            << r.source;
        EXPECT_TRUE(g.getLayerByName(QString::fromUtf8(r.expected), false).isValid()) << r.source;
        EXPECT_EQ(g.activeLayer(false).name(), QString::fromUtf8(r.expected)) << r.source;
    }
}

// Differs from a full copy by the true passed as the blank flag: shapes and note stay behind,
// while lock, service mark, opacity, colour and advance come along.
TEST_F(PackageCopyLayer, ABlankCopyKeepsOnlyTheAttributes)
{
    Font font;
    ovGlyph g = font.glyph("b");
    ovLayer src = layerNamed(QStringLiteral("Regular"));
    src.addShape(ovShape(ts::Shape(box(0))));
    src.setLocked(true);
    src.setService(true);
    src.setOpacity(0.25);
    src.setWireframeColor(QColor(1, 2, 3));
    src.setNote(QStringLiteral("not carried"));
    src.setAdvanceWidth(500);
    g.addLayer(src, true, false, true);

    QMap<unsigned long long, ovObject> copies;
    ASSERT_TRUE(PackageImpl::_copy_layer(font.handle, g, src, QStringLiteral("Light"), true, copies));
    const ovLayer copy = g.getLayerByName(QStringLiteral("Light"), false);
    ASSERT_TRUE(copy.isValid());
    EXPECT_EQ(copy.shapesCount(), 0);
    EXPECT_TRUE(copy.isLocked());
    EXPECT_TRUE(copy.isService());
    EXPECT_DOUBLE_EQ(copy.opacity(), 0.25);
    EXPECT_EQ(copy.wireframeColor(), QColor(1, 2, 3));
    EXPECT_FALSE(copy.hasNote());
    EXPECT_FALSE(copy.isVisible()) << "the copy is invisible even though the source is visible";
    EXPECT_TRUE(copy.hasAdvanceWidth());
    EXPECT_DOUBLE_EQ(copy.advanceWidth(), 500);
    // The map records copied content, and a blank copy has none.
    EXPECT_TRUE(copies.isEmpty());
}

TEST_F(PackageCopyLayer, ContentSharedByCopiedLayersStaysShared)
{
    Font font;
    // One piece of content placed in two glyphs, so both source layers refer to the same data.
    ovShapeData shared;
    shared.addContour(ovContour(box(0)));
    ovGlyph a = font.glyph("a"), b = font.glyph("b");
    ovLayer la = layerNamed(QStringLiteral("Regular")), lb = layerNamed(QStringLiteral("Regular"));
    la.addShape(ovShape(shared, false));
    lb.addShape(ovShape(shared, true));
    a.addLayer(la, true, false, true);
    b.addLayer(lb, true, false, true);

    QMap<unsigned long long, ovObject> copies;
    ASSERT_TRUE(PackageImpl::_copy_layer(font.handle, a, la, QStringLiteral("Bold"), false, copies));
    // Given the map filled by the call above. The content's old identity is already in it, so this
    // call takes the recorded copy instead of making a second one.
    ASSERT_TRUE(PackageImpl::_copy_layer(font.handle, b, lb, QStringLiteral("Bold"), false, copies));
    // value(0) returns an empty shape when the list is empty, which lets the validity check below
    // report a missing copy instead of the test stopping on a bad index.
    const ovShape ca = a.getLayerByName(QStringLiteral("Bold"), false).shapes().value(0);
    const ovShape cb = b.getLayerByName(QStringLiteral("Bold"), false).shapes().value(0);
    ASSERT_TRUE(ca.isValid() && cb.isValid());
    EXPECT_EQ(ca.shapeData().impl(), cb.shapeData().impl()) << "one shared map: one shared copy";
    EXPECT_NE(ca.shapeData().impl(), shared.impl());

    // An empty map starts a new operation: lb has been copied before, but nothing in here says so,
    // and its content is copied afresh.
    QMap<unsigned long long, ovObject> fresh;
    ovGlyph c = font.glyph("c");
    ASSERT_TRUE(PackageImpl::_copy_layer(font.handle, c, lb, QStringLiteral("Bold"), false, fresh));
    EXPECT_NE(c.getLayerByName(QStringLiteral("Bold"), false).shapes().value(0).shapeData().impl(),
              ca.shapeData().impl())
        << "another operation copies the content again";
}

TEST_F(PackageCopyLayer, RefusalsLeaveTheGlyphAsItWas)
{
    Font font;
    ovGlyph g = font.glyph("a");
    ovLayer bold = layerNamed(QStringLiteral("Bold"));
    ovLayer regular = layerNamed(QStringLiteral("Regular"));
    regular.addShape(ovShape(ts::Shape(box(0))));
    g.addLayer(bold, true, false, true);
    // Added last and therefore active; the check after the refusals expects it still to be.
    g.addLayer(regular, true, false, true);
    const int layersBefore = g.layers(false)->size();

    QMap<unsigned long long, ovObject> copies;
    // Tried as a full and as a blank copy, because a blank one needs a free name just as much.
    EXPECT_FALSE(PackageImpl::_copy_layer(font.handle, g, regular, QStringLiteral("Bold"), false, copies))
        << "the name is taken";
    EXPECT_FALSE(PackageImpl::_copy_layer(font.handle, g, regular, QStringLiteral("Bold"), true, copies));
    EXPECT_FALSE(PackageImpl::_copy_layer(font.handle, g, ovLayer(), QStringLiteral("Light"), false, copies));
    ovGlyph none;
    EXPECT_FALSE(PackageImpl::_copy_layer(font.handle, none, regular, QStringLiteral("Light"), false, copies));
    EXPECT_FALSE(PackageImpl::_copy_layer(ovPackage(), g, regular, QStringLiteral("Light"), false, copies));
    // A layer that did have an object and then gave it up, as opposed to the handle above that
    // never had one.
    ovLayer released = layerNamed(QStringLiteral("Gone"));
    released.release();
    EXPECT_FALSE(PackageImpl::_copy_layer(font.handle, g, released, QStringLiteral("Light"), false, copies));

    // The number of layers, the active layer and the map are all as before, so the arguments have
    // to be checked before anything is written.
    EXPECT_EQ(g.layers(false)->size(), layersBefore);
    EXPECT_EQ(g.activeLayer(false).impl(), regular.impl());
    EXPECT_TRUE(copies.isEmpty());

    // "bold" and "Bold" count as two names, so this copy goes through with the same source that
    // was refused above.
    ASSERT_TRUE(PackageImpl::_copy_layer(font.handle, g, regular, QStringLiteral("bold"), false, copies))
        << "the taken-name test counts letter case";
    EXPECT_TRUE(g.getLayerByName(QStringLiteral("bold"), false).isValid());
}

} // namespace
