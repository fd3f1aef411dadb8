// Elements placed as glyphs: where the ink lands in each scale mode on the current master's
// metrics, which glyph receives it and under which name, and what a reference shares.
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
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

// A rectangle of ink from (x0, y0) to (x1, y1).
ovShape element(double x0, double y0, double x1, double y1) {
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ovShape(ts::Shape(c));
}

QRectF placedInk(const ovGlyph& g) {
    const ovLayer l = g.activeLayer();
    QRectF box;
    for (const ovShape& s : l.shapes())
        box |= s.inkBox(QTransform(), true, false);
    return box;
}

class PlaceShape : public ::testing::Test {
protected:
    void SetUp() override {
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        PackageImpl* impl = packageImplOf(font);
        impl->masters.clear();
        PackageMaster m(QStringLiteral("Regular"));
        m.capsHeight = 700;
        m.xHeight = 500;
        m.ascender = 750;
        m.descender = -200;
        impl->masters << m;
        impl->defaultMasterName = QStringLiteral("Regular");
        impl->setKeyLayer(QStringLiteral("Regular"), false);
        errors.clear();
        connection = QObject::connect(ovModel::instance(), &ovModel::signalError,
                                      [this](const QString& text) { errors << text; });
    }
    void TearDown() override {
        QObject::disconnect(connection);
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    void addGlyph(const std::string& name) {
        auto* g = new ts::Glyph(name);
        package->font->addGlyph(g);
        package->font->rebuildMaps();
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    QStringList errors;
    QMetaObject::Connection connection;
};

TEST_F(PlaceShape, EachModeSitsTheInkOnTheMetrics) {
    // Ink 50 wide and 350 high, starting at (10, 20).
    struct Case {
        int mode;
        double scale, base;
        double s;           // the scale the ink gets
        double bottom, top; // where the ink lands
    };
    const Case cases[] = {
        {1, 1, 0, 2, 0, 700},           // cap height 700
        {1, 1, 10, 2, 20, 720},         // the base offset scales too
        {2, 1, 0, 500.0 / 350, 0, 500}, // x-height
        {3, 1, 0, 750.0 / 350, 0, 750}, // ascender
        {4, 1, 0, 2, -200, 500},        // descender to x-height
        {0, 1.5, 0, 1.5, 0, 525},       // the caller's scale
        {0, 1, 30, 1, 30, 380},
    };
    // Placed into glyphs that exist, so that no automatic metrics move the ink afterwards; node
    // positions and offsets are whole units (strong rounding), hence the tolerance of one unit.
    for (bool copy : {true, false})
        for (const Case& c : cases) {
            const ovShape e = element(10, 20, 60, 370);
            const QString name = QStringLiteral("m%1c%2b%3").arg(c.mode).arg(copy).arg(c.base);
            addGlyph(name.toStdString());
            bool create = false;
            const ovGlyph g = font.placeShape({}, e, copy, name, c.mode, create, c.scale, c.base);
            ASSERT_TRUE(g.isValid()) << c.mode;
            EXPECT_FALSE(create);
            const QRectF ink = placedInk(g);
            const std::string what = "mode " + std::to_string(c.mode) + (copy ? " copy" : " reference");
            EXPECT_NEAR(ink.top(), c.bottom, 1) << what; // y up: top() is the lowest y
            EXPECT_NEAR(ink.bottom(), c.top, 1) << what;
            EXPECT_NEAR(ink.width(), 50 * c.s, 1) << what;
            // The left side-bearing is 15 % of the scaled ink width.
            EXPECT_NEAR(ink.left(), 0.15 * 50 * c.s, 1) << what;
        }
}

TEST_F(PlaceShape, NamesOfNewAndExistingGlyphs) {
    addGlyph("A");
    addGlyph("a.1");
    addGlyph("a");
    bool create = false;
    const ovGlyph free = font.placeShape({}, element(0, 0, 10, 10), true, "B", 0, create, 1, 0);
    EXPECT_TRUE(create);
    EXPECT_EQ(free.name(), QStringLiteral("B"));
    // The name table gives the new glyph its Unicode value; an unknown name gets none.
    EXPECT_EQ(free.d()->tsGlyph->unicodes, (std::vector<unsigned>{0x42}));
    create = false;
    const ovGlyph unknown = font.placeShape({}, element(0, 0, 10, 10), true, "zzqxv", 0, create, 1, 0);
    EXPECT_TRUE(unknown.d()->tsGlyph->unicodes.empty());

    create = true;
    const ovGlyph a1 = font.placeShape({}, element(0, 0, 10, 10), true, "A", 0, create, 1, 0);
    EXPECT_EQ(a1.name(), QStringLiteral("A.1"));
    create = true;
    const ovGlyph a2 = font.placeShape({a1}, element(0, 0, 10, 10), true, "A", 0, create, 1, 0);
    EXPECT_EQ(a2.name(), QStringLiteral("A.2"));
    create = true;
    EXPECT_EQ(font.placeShape({}, element(0, 0, 10, 10), true, "a.1", 0, create, 1, 0).name(),
              QStringLiteral("a.1.1"));
    // New glyphs stay out of the font until the caller adds them.
    EXPECT_EQ(font.glyphsCount(), 3);

    // An existing glyph takes the element into its active layer.
    create = false;
    const ovGlyph existing = font.placeShape({}, element(0, 0, 10, 10), true, "A", 0, create, 1, 0);
    EXPECT_FALSE(create);
    EXPECT_EQ(existing.d()->tsGlyph, package->font->findName("A"));
    EXPECT_EQ(existing.activeLayer().shapes().size(), 1);
}

TEST_F(PlaceShape, FlatElementsAreRefusedWhereTheyWouldBeScaled) {
    for (int mode : {1, 2, 3, 4}) {
        errors.clear();
        bool create = true;
        const ovGlyph g = font.placeShape({}, element(0, 50, 100, 50), true, "flat", mode, create, 1, 0);
        EXPECT_FALSE(g.isValid()) << mode;
        EXPECT_TRUE(create) << mode; // left as it was
        EXPECT_EQ(errors.size(), 1) << mode;
    }
    bool create = false;
    EXPECT_TRUE(font.placeShape({}, element(0, 50, 100, 50), true, "flat", 0, create, 1, 0).isValid());
}

TEST_F(PlaceShape, AReferenceSharesTheElementsContent) {
    const ovShape e = element(10, 20, 60, 370);
    const QPointF before = e.contours()->front().nodes().front().point();
    bool create = false;
    const ovGlyph g = font.placeShape({}, e, false, "ref", 1, create, 1, 0);
    ASSERT_TRUE(g.isValid());
    const ovShape placed = g.activeLayer().shapes().front();
    EXPECT_EQ(placed.shapeData(), e.shapeData());
    EXPECT_EQ(e.contours()->front().nodes().front().point(), before);
    EXPECT_TRUE(e.transform().isIdentity());
    // A copy has content of its own.
    create = false;
    const ovGlyph c = font.placeShape({}, e, true, "copy", 1, create, 1, 0);
    EXPECT_NE(c.activeLayer().shapes().front().shapeData(), e.shapeData());
}

} // namespace
