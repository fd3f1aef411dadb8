// A font with one master names its glyphs' "Body" layers after that master: the application layer
// and its font-data twin, the component references inside it (also inside groups), and the layers
// of glyphs never opened; limited by the glyph count the caller gives.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

ovShape component(const char* glyph, const char* layer)
{
    ovShape s{ovCompositeShapesBuilder()};
    ovCompositeShapesBuilder b(s.shapeBuilder());
    b.setGlyphName(QString::fromUtf8(glyph));
    b.setLayerName(QString::fromUtf8(layer));
    return s;
}

QString referenceOf(const ovShape& s) { return ovCompositeShapesBuilder(s.shapeBuilder()).layerName(); }

ovLayer layerNamed(const char* name)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QString::fromUtf8(name));
    return l;
}

// Lists the font-data layer names in stored order, duplicates included, so a test can check both
// position and count. A glyph whose tsData() is null gives an empty list.
QStringList tsLayerNames(const ts::Glyph* g)
{
    QStringList out;
    if (const ts::TessaronData* d = g->tsData())
        for (const ts::Layer& l : d->layers)
            out << QString::fromStdString(l.name);
    return out;
}

class OnlyLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Type registration happens once per process, while the glyph static data is created here
        // and destroyed in TearDown for each test.
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        impl = packageImplOf(font);
        impl->masters.clear();
        impl->masters.append(PackageMaster(QStringLiteral("Light")));
    }
    void TearDown() override
    {
        // Drops the wrapper while the ts::Package it was built on still exists; package itself
        // goes later, with the fixture's members.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // A glyph only in font data, with layers of these names.
    ts::Glyph* dataGlyph(const std::string& name, const QStringList& layers)
    {
        // The glyph is handed to the font and the returned pointer is only borrowed. With an empty
        // layers list tsDataCreate() is not called here.
        auto* g = new ts::Glyph(name);
        for (const QString& l : layers)
            g->tsDataCreate()->layers.emplace_back(l.toStdString());
        package->font->addGlyph(g);
        return g;
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

} // namespace

TEST_F(OnlyLayer, BodyLayersComponentsAndUnopenedGlyphsTakeTheMastersName)
{
    // The font data says "body" and the application layer "BODY", so the match has to ignore case
    // in both places.
    ts::Glyph* opened = dataGlyph("A", {"body", "Sketch"});
    ovGlyph app(opened, package.get());
    ovLayer body = layerNamed("BODY");
    body.addShape(component("B", "body"));
    body.addShape(component("C", "Sketch"));
    ovShape group = ovShape::createInstance();
    group.setShapeBuilder(ovGroupShapesBuilder());
    // This component sits one level down, so its reference changes only if the walk over the
    // shapes enters groups.
    group.include(component("B", "Body"), 0);
    body.addShape(group);
    ovLayer other = layerNamed("Other");
    other.addShape(component("B", "Body"));
    app.addLayer(layerNamed("Sketch"), false, false, false);
    app.addLayer(body, false, false, true);
    app.addLayer(other, false, false, false);
    // The layers were added by hand; names below must list just these three, with none taken from
    // the font data.
    app.d()->needImport = false;
    // Two spellings of the same name in one glyph: both become "Light", so the rename neither
    // merges nor skips duplicates.
    ts::Glyph* closed = dataGlyph("B", {"Body", "bOdY", "Other"});
    ts::Glyph* empty = dataGlyph("C", {});

    font.updateAxesMap(5000);

    QStringList names;
    for (const ovLayer& l : *app.layers(true))
        names << l.name();
    // The other layers of an opened glyph keep their names and references.
    EXPECT_EQ(names, (QStringList{"Sketch", "Light", "Other"}));
    EXPECT_EQ(tsLayerNames(opened), (QStringList{"Light", "Sketch"}));
    const QList<ovShape> shapes = body.shapes();
    ASSERT_EQ(shapes.size(), 3);
    EXPECT_EQ(referenceOf(shapes[0]), QStringLiteral("Light"));
    EXPECT_EQ(referenceOf(shapes[1]), QStringLiteral("Sketch"));
    ASSERT_EQ(shapes[2].includesList().size(), 1);
    EXPECT_EQ(referenceOf(shapes[2].includesList().front()), QStringLiteral("Light"));
    EXPECT_EQ(referenceOf(other.shapes().front()), QStringLiteral("Body"));
    EXPECT_EQ(tsLayerNames(closed), (QStringList{"Light", "Light", "Other"}));
    EXPECT_TRUE(tsLayerNames(empty).isEmpty());
}

TEST_F(OnlyLayer, GlyphLimitAndMasterCount)
{
    // A positive limit is inclusive: 100 glyphs pass a limit of 100, while 6000 exceed 5000. Zero
    // lifts the limit and -1 turns the renaming off. The "#instance" entry is not counted, so that
    // list of two still has one master.
    const struct {
        const char* what;
        int limit;
        int glyphs;
        QStringList masters;
        bool renamed;
    } cases[] = {
        {"small font", 5000, 100, {"Light"}, true},
        {"too many glyphs", 5000, 6000, {"Light"}, false},
        {"as many glyphs as the limit", 100, 100, {"Light"}, true},
        {"no glyph limit", 0, 6000, {"Light"}, true},
        {"no fix", -1, 100, {"Light"}, false},
        {"two masters", 0, 10, {"Light", "Bold"}, false},
        {"the instance is no master", 0, 10, {"Light", "#instance"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        package->font->clearGlyphs();
        // SetUp runs once for the whole table, so each case has to replace the masters and glyphs
        // of the one before.
        impl->masters.clear();
        for (const QString& m : c.masters)
            impl->masters.append(PackageMaster(m));
        ts::Glyph* first = dataGlyph("first", {"Body"});
        // Starts at 1 because "first" already counts: for 100 glyphs the loop adds g1 to g99.
        for (int i = 1; i < c.glyphs; ++i)
            dataGlyph("g" + std::to_string(i), {});
        font.updateAxesMap(c.limit);
        EXPECT_EQ(tsLayerNames(first), QStringList{c.renamed ? "Light" : "Body"});
    }
    // A default-constructed ovPackage was given no package to work on; the call must simply
    // return.
    EXPECT_NO_FATAL_FAILURE(ovPackage().updateAxesMap(0));
}
