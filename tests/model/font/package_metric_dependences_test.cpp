// Metric expressions evaluated again across a font: chains after the glyphs they name, offsets,
// a locked width kept, a circular chain reported with nothing written, and composites that show a
// moved outline keeping their look.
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

// The nodes run up the left side, across the top and down the right, from height 0 to 500. The
// side-bearings follow from the two x values alone: box(10, 500) in an advance of 600 leaves 10 on
// the left and 100 on the right.
ovShape box(double x0, double x1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, 0));
    c.addNode(ts::Node::On, ts::Point(x0, 500));
    c.addNode(ts::Node::On, ts::Point(x1, 500));
    c.addNode(ts::Node::On, ts::Point(x1, 0));
    return ovShape(ts::Shape(c));
}

// Holds a font in memory with the single master "Regular". Each glyph's layer is kept by name, so
// a test reads its results from the same layers it set up, and each text sent through signalError
// is gathered in errors.
class MetricDependences : public ::testing::Test {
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
        // The list of masters has just been replaced, so a master cached earlier would not be one
        // of its elements.
        impl->currentMasterCache = nullptr;
        // The lambda writes to this fixture, while the model instance it listens to is shared, so
        // the connection is kept and cut again in TearDown.
        connection = QObject::connect(ovModel::instance(), &ovModel::signalError,
                                      [this](const QString& text) { errors << text; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        // The layer and font handles go before the static glyph data and before the package, which
        // is destroyed only with the fixture's members.
        layers.clear();
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // A glyph with a box from x0 to x1 in an advance of 600 on its layer "Regular".
    ovLayer glyph(const char* name, double x0, double x1, const char* left = "", const char* right = "",
                  const char* width = "")
    {
        auto* g = new ts::Glyph(name);
        g->advanceWidth = 600;
        package->font->addGlyph(g);
        package->font->rebuildMaps();
        ovGlyph app(g, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        l.addShape(box(x0, x1));
        l.setAdvanceWidth(600);
        app.addLayer(l, true, false, true);
        // The layer was built by hand and the font glyph has only an advance, so there is no
        // outline to import.
        app.d()->needImport = false;
        l.setMetricsLeft(QString::fromUtf8(left));
        l.setMetricsRight(QString::fromUtf8(right));
        l.setMetricsWidth(QString::fromUtf8(width));
        layers[QString::fromUtf8(name)] = l;
        return l;
    }
    // The name must be one already passed to glyph(): operator[] on the map would insert an empty
    // layer for an unknown name.
    double lsb(const char* name) { return layers[QString::fromUtf8(name)].getLSB(nullptr, QTransform()); }
    double rsb(const char* name) { return layers[QString::fromUtf8(name)].getRSB(nullptr, QTransform()); }
    double width(const char* name) { return layers[QString::fromUtf8(name)].advanceWidth(); }
    // Evaluates all expressions once and gives the names of the changed glyphs, sorted so that
    // tests don't depend on the order of evaluation. As ids is a set, an object listed twice under
    // one id would make the two counts differ.
    QStringList update(bool* result = nullptr)
    {
        QSet<unsigned int> ids;
        QList<ovObject> changed;
        const bool any = font.updateMetricsDependences(0, ids, changed);
        if (result)
            *result = any;
        QStringList names;
        for (const ovObject& o : changed)
            names << ovGlyph(o).name();
        names.sort();
        EXPECT_EQ(ids.size(), changed.size());
        return names;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    QMap<QString, ovLayer> layers;
    QStringList errors;
    QMetaObject::Connection connection;
};

TEST_F(MetricDependences, ChainsFollowTheGlyphsTheyName)
{
    // "m" names "n", listed before it: without the order "m" would take the old value of "n".
    glyph("m", 10, 500, "n", "n+5");
    glyph("n", 20, 500, "h");
    glyph("o", 30, 560, "", "n*2");
    glyph("h", 80, 500);
    bool any = false;
    // "h" is missing from the list because it has no expression; it only supplies the 80 that
    // reaches "n" and, through it, "m".
    EXPECT_EQ(update(&any), QStringList({"m", "n", "o"}));
    EXPECT_TRUE(any);
    EXPECT_DOUBLE_EQ(lsb("n"), 80);
    EXPECT_DOUBLE_EQ(lsb("m"), 80);
    EXPECT_DOUBLE_EQ(rsb("m"), rsb("n") + 5);
    EXPECT_DOUBLE_EQ(rsb("o"), 2 * rsb("n"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QString()).toStdString();
    // A second pass has nothing left to change.
    EXPECT_TRUE(update(&any).isEmpty());
    EXPECT_FALSE(any);
}

TEST_F(MetricDependences, LockedWidthStaysWhileTheSideFollows)
{
    glyph("n", 70, 500);
    // The body is 500 wide. Taking 70 from "n" moves it 60 to the right, and with the width held
    // at 600 the right side drops from 90 to 30.
    glyph("a", 10, 510, "n", "", "=600");
    update();
    EXPECT_DOUBLE_EQ(lsb("a"), 70);
    EXPECT_DOUBLE_EQ(width("a"), 600);
    EXPECT_DOUBLE_EQ(rsb("a"), 600 - 70 - 500);
}

TEST_F(MetricDependences, CircularChainIsReportedAndNothingIsWritten)
{
    glyph("a", 10, 500, "b");
    glyph("b", 20, 500, "a");
    // "c" is not part of the circle and could take 80 from "h", yet it must stay at 30: one circle
    // stops the writing for the whole pass.
    glyph("c", 30, 500, "h");
    glyph("h", 80, 500);
    // Starts as true so that the false expected below must come from the call.
    bool any = true;
    EXPECT_TRUE(update(&any).isEmpty());
    EXPECT_FALSE(any);
    // Two glyphs form the circle, but it is reported once, from the side where "a" names "b".
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith("Circular metrics expression 'b' in LSB of 'a:Regular'"))
        << errors.front().toStdString();
    EXPECT_DOUBLE_EQ(lsb("a"), 10);
    EXPECT_DOUBLE_EQ(lsb("b"), 20);
    EXPECT_DOUBLE_EQ(lsb("c"), 30);
}

TEST_F(MetricDependences, ComponentsShowingAMovedOutlineMoveBack)
{
    glyph("h", 100, 500);
    glyph("a", 70, 500, "h");
    const ovLayer composite = glyph("acomp", 0, 0);
    // Takes out the zero-width box that glyph() added, so that the component is the only shape.
    composite.removeAllShapes(255, true);
    // The braces matter: with round brackets this line would declare a function instead of a
    // shape.
    ovShape c{ovCompositeShapesBuilder()};
    ovCompositeShapesBuilder b(c.shapeBuilder());
    b.setGlyphName(QStringLiteral("a"));
    b.setPackage(font);
    c.setTransform(QTransform::fromTranslate(40, 0));
    // From here on c is the shape returned by the layer, whose transform is read after the update.
    c = composite.addShape(c);
    // "acomp" has no expression of its own and still counts as changed, because its component was
    // shifted.
    EXPECT_EQ(update(), QStringList({"a", "acomp"}));
    EXPECT_DOUBLE_EQ(lsb("a"), 100);
    // The outline of "a" moved 30 to the right inside "a"; its component goes 30 to the left.
    EXPECT_DOUBLE_EQ(c.transform().dx(), 10);
}

} // namespace
