// Automatic layers rebuilt from their recipes: every layer after the automatic layers it is built
// from, plain layers left alone, the watched glyphs deciding whether anything runs, missing recipe
// glyphs warned of, a cycle refused as a whole, and the rebuild-only switch keeping built layers.
#include "model/model_test_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

ovShape box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ovShape(ts::Shape(c));
}

// "glyph dx" for every component of the layer, in order.
QString placed(const ovLayer& l)
{
    QStringList out;
    for (const ovShape& s : l.shapes()) {
        const ovCompositeShapesBuilder b(s.shapeBuilder());
        out << (s.isComponent() ? b.glyphName() : QStringLiteral("shape")) + QLatin1Char(' ') +
                   QString::number(s.transform().dx());
    }
    return out.join(QStringLiteral("; "));
}

class AutoLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        package->style->metrics.upm = 1000;
        font = ovPackage(package.get());
        PackageImpl* impl = packageImplOf(font);
        impl->masters.clear();
        impl->masters.append(PackageMaster(QStringLiteral("Regular")));
        impl->currentMasterName = QStringLiteral("Regular");
        impl->currentMasterCache = nullptr;
        messages.clear();
        errors.clear();
        connections << QObject::connect(ovModel::instance(), &ovModel::signalError,
                                        [this](const QString& text) { errors << text; });
        connections << QObject::connect(ovModel::instance(), &ovModel::signalOutput,
                                        [this](const QString& text, bool) { messages << text; });
    }
    void TearDown() override
    {
        for (const QMetaObject::Connection& c : connections)
            QObject::disconnect(c);
        ovModel::instance()->setProperty("__composite_rebuild_only", QVariant());
        layers.clear();
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }

    // A glyph whose layer "Regular" is a box of the advance's width, or automatic with the recipe.
    ovLayer glyph(const char* name, double advance, const char* recipe = nullptr)
    {
        auto* g = new ts::Glyph(name);
        g->advanceWidth = advance;
        package->font->addGlyph(g);
        package->font->rebuildMaps();
        ovGlyph app(g, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        if (recipe) {
            l.setAutoLayer(true);
            l.d()->recipe = QString::fromUtf8(recipe);
        } else {
            l.addShape(box(0, 0, advance, 500));
        }
        l.setAdvanceWidth(advance);
        app.addLayer(l, false, false, true);
        app.d()->needImport = false;
        layers[QString::fromUtf8(name)] = l;
        return l;
    }
    unsigned int id(const char* name) { return package->font->findName(name)->id; }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    QMap<QString, ovLayer> layers;
    QStringList messages, errors;
    QList<QMetaObject::Connection> connections;
};

} // namespace

TEST_F(AutoLayers, RecipeGlyphsThatAreAutomaticComeFirst)
{
    // "top" uses "mid", which is listed after it and is automatic itself: the second part of
    // "top" lands at the advance "mid" gets from its own rebuild (two bases), not at its old one.
    const ovLayer top = glyph("top", 0, "mid_base");
    const ovLayer mid = glyph("mid", 7, "base_base");
    const ovLayer base = glyph("base", 300);
    QSet<unsigned int> rebuilt;
    ASSERT_TRUE(font.updateAutoLayers(QStringLiteral("Regular"), false, {}, rebuilt, true));
    EXPECT_EQ(placed(mid), "base 0; base 300");
    EXPECT_EQ(mid.advanceWidth(), 600);
    EXPECT_EQ(placed(top), "mid 0; base 600");
    EXPECT_EQ(top.advanceWidth(), 900);
    // The plain layer the recipes use is never rebuilt.
    EXPECT_EQ(placed(base), "shape 0");
    EXPECT_EQ(rebuilt, (QSet<unsigned int>{id("top"), id("mid")}));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("").toStdString();

    // Every automatic layer is found with all layers too; an empty recipe is the glyph's name,
    // and a missing recipe glyph is warned of while the rest is built.
    const ovLayer lost = glyph("lost", 0, "base_nothere");
    rebuilt.clear();
    ASSERT_TRUE(font.updateAutoLayers(QString(), true, {}, rebuilt, true));
    EXPECT_EQ(placed(lost), "base 0");
    EXPECT_EQ(rebuilt, (QSet<unsigned int>{id("top"), id("mid"), id("lost")}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), "Warning: generated '<a href=\"glyph:lost\">lost</a>:Regular', ignoring the "
                                "missing 'nothere'\n");
}

TEST_F(AutoLayers, WatchedGlyphsDecideWhetherAnythingRuns)
{
    const ovLayer ab = glyph("ab", 0, "a_b");
    glyph("a", 200);
    glyph("b", 300);
    glyph("c", 400);
    const ovLayer other = glyph("other", 0, "c_c");
    QSet<unsigned int> rebuilt;
    // "c" is only used by "other"... and "a" only by "ab": a watched "a" rebuilds both.
    EXPECT_TRUE(font.updateAutoLayers(QStringLiteral("Regular"), false, {id("a")}, rebuilt, true));
    EXPECT_EQ(placed(ab), "a 0; b 200");
    EXPECT_EQ(placed(other), "c 0; c 400");

    // A watched glyph no recipe uses and without an automatic layer: nothing runs.
    const ovLayer late = glyph("late", 0, "a_a");
    glyph("unused", 100);
    rebuilt.clear();
    EXPECT_FALSE(font.updateAutoLayers(QStringLiteral("Regular"), false, {id("unused")}, rebuilt, true));
    EXPECT_TRUE(rebuilt.isEmpty());
    EXPECT_EQ(placed(late), "");
}

TEST_F(AutoLayers, ACycleRebuildsNothing)
{
    const ovLayer x = glyph("x", 0, "y_base");
    const ovLayer y = glyph("y", 0, "x_base");
    const ovLayer fine = glyph("fine", 0, "base_base");
    glyph("base", 300);
    QSet<unsigned int> rebuilt;
    EXPECT_FALSE(font.updateAutoLayers(QStringLiteral("Regular"), false, {}, rebuilt, true));
    EXPECT_TRUE(rebuilt.isEmpty());
    EXPECT_EQ(placed(x), "");
    EXPECT_EQ(placed(fine), "");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith("Circular references with the glyph '<a href=\"glyph:")) << errors.front().toStdString();
    EXPECT_TRUE(errors.front().endsWith(":Regular'\n"));
}

TEST_F(AutoLayers, RebuildOnlyKeepsBuiltLayers)
{
    const ovLayer built = glyph("built", 0, "base_base");
    const ovLayer empty = glyph("empty", 0, "base");
    glyph("base", 300);
    built.addShape(box(0, 0, 10, 10));
    ovModel::instance()->setProperty("__composite_rebuild_only", true);
    QSet<unsigned int> rebuilt;
    ASSERT_TRUE(font.updateAutoLayers(QStringLiteral("Regular"), false, {}, rebuilt, true));
    EXPECT_EQ(placed(built), "shape 0");
    EXPECT_EQ(placed(empty), "base 0");
    EXPECT_EQ(rebuilt, (QSet<unsigned int>{id("empty")}));
    EXPECT_FALSE(ovPackage().updateAutoLayers(QString(), true, {}, rebuilt, true));
}
