// The masters' italic shear: which master a name finds, the preference that switches it off, and
// a layer measuring its side-bearing under its own master's slant rather than the current one's.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const double kTan12 = std::tan(12 * M_PI / 180);

class PackageSlant : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        useItalic = ovPreferences::_editorUseItalicAngle;
        strong = ovPreferences::_editorStrongRound;
        roundMetrics = ovPreferences::_editorRoundMetrics;
        ovPreferences::_editorUseItalicAngle = 2;
        ovPreferences::_editorStrongRound = ovPreferences::_editorRoundMetrics = false;
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        impl = packageImplOf(font);
        ASSERT_TRUE(impl);
    }
    void TearDown() override
    {
        ovPreferences::_editorUseItalicAngle = useItalic;
        ovPreferences::_editorStrongRound = strong;
        ovPreferences::_editorRoundMetrics = roundMetrics;
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Regular (upright, the default), Italic (12 degrees, caret offset 20) and Slight (3 degrees).
    void threeMasters(const QString& current)
    {
        impl->masters.clear();
        impl->masters << PackageMaster(QStringLiteral("Regular")) << PackageMaster(QStringLiteral("Italic"))
                      << PackageMaster(QStringLiteral("Slight"));
        impl->masters[1].italicAngle = 12;
        impl->masters[1].caretOffset = 20;
        impl->masters[2].italicAngle = 3;
        impl->defaultMasterName = QStringLiteral("Regular");
        impl->setKeyLayer(current, false);
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
    int useItalic = 0;
    bool strong = false;
    bool roundMetrics = false;
};

} // namespace

TEST_F(PackageSlant, TheNameFindsTheMaster)
{
    const QPointF italic(100 * kTan12 - 20, 100);
    const QPointF slight(100 * std::tan(3 * M_PI / 180), 100);
    const QPointF upright(0, 100);
    const struct {
        const char* current;
        const char* asked;
        const char* defaultMaster;
        QPointF image;
    } cases[] = {
        {"Regular", "Italic", "Regular", italic},
        {"Regular", "", "Regular", upright},
        {"Italic", "", "Regular", italic},
        {"Italic", "Regular", "Regular", upright},
        {"Italic", "Missing", "Regular", upright},   // no such master: the default, not the current
        {"Regular", "Missing", "Slight", slight},
        {"Regular", "italic", "Slight", slight},     // names are case-sensitive
        {"Regular", "|temp|Italic", "Regular", italic},
        {"Slight", "Missing", "Gone", upright},      // a default that names none: the identity
    };
    for (const auto& c : cases) {
        threeMasters(QString::fromUtf8(c.current));
        impl->defaultMasterName = QString::fromUtf8(c.defaultMaster);
        const QPointF got = font.getSlantTransform(QString::fromUtf8(c.asked)).map(QPointF(0, 100));
        EXPECT_NEAR(got.x(), c.image.x(), 1e-9) << c.current << " / " << c.asked << " / " << c.defaultMaster;
        EXPECT_EQ(got.y(), 100) << c.asked;
        EXPECT_EQ(font.getSlantTransform(QString::fromUtf8(c.asked)), font.slantTransform(QString::fromUtf8(c.asked)));
    }
    // The documented point: about (1.256, 100).
    threeMasters(QStringLiteral("Regular"));
    EXPECT_NEAR(font.slantTransform(QStringLiteral("Italic")).map(QPointF(0, 100)).x(), 1.2557, 1e-4);
}

TEST_F(PackageSlant, ThePreferenceAndEmptyFontsGiveTheIdentity)
{
    threeMasters(QStringLiteral("Italic"));
    ovPreferences::_editorUseItalicAngle = 0;
    EXPECT_FALSE(font.useItalicAngle(QString()));
    EXPECT_TRUE(font.getSlantTransform(QStringLiteral("Italic")).isIdentity());
    EXPECT_TRUE(font.getSlantTransform(QString()).isIdentity());
    // The master's own slant is still there for those who ask for it directly.
    EXPECT_FALSE(font.slantTransform(QString()).isIdentity());
    ovPreferences::_editorUseItalicAngle = 1;
    EXPECT_TRUE(font.useItalicAngle(QStringLiteral("Regular")));
    EXPECT_FALSE(font.getSlantTransform(QString()).isIdentity());

    ovPackage none;
    EXPECT_FALSE(none.useItalicAngle(QString()));
    EXPECT_TRUE(none.getSlantTransform(QStringLiteral("Italic")).isIdentity());
    EXPECT_TRUE(none.slantTransform(QString()).isIdentity());

    // Asking never gives a font without masters a master.
    impl->masters.clear();
    impl->currentMasterCache = nullptr;
    EXPECT_TRUE(font.getSlantTransform(QString()).isIdentity());
    EXPECT_TRUE(font.getSlantTransform(QStringLiteral("Italic")).isIdentity());
    EXPECT_TRUE(impl->masters.isEmpty());
}

// A layer measures under its own master: the Italic layer's left side-bearing of 100 is taken at
// the slanted outline's left edge (x - caret offset at the baseline), even while an upright
// master is current, and upright once the preference is off.
TEST_F(PackageSlant, LayersMeasureUnderTheirOwnMaster)
{
    if (!QFile::exists(QString::fromUtf8(kRegular)))
        GTEST_SKIP();
    font = ovPackage();
    package = shapestest::openFont(kRegular);
    ASSERT_TRUE(package);
    package->font->rebuildMaps();
    font = ovPackage(package.get());
    impl = packageImplOf(font);
    ASSERT_TRUE(impl);
    const ovLayer layer = ovGlyph(package->font->findName("H"), package.get()).activeLayer();
    ASSERT_TRUE(layer.isValid());
    PackageMaster& own = impl->currentMaster();
    own.italicAngle = 12;
    own.caretOffset = 20;
    layer.setName(own.name);
    // Neither the current nor the default master is the layer's.
    impl->masters << PackageMaster(QStringLiteral("Upright"));
    impl->setKeyLayer(QStringLiteral("Upright"), false);
    impl->defaultMasterName = QStringLiteral("Upright");
    ASSERT_EQ(impl->currentMaster().name, QStringLiteral("Upright"));

    for (const ovShape& s : layer.shapes())
        layer.removeShape(s);
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(40, 0));
    c.addNode(ts::Node::On, ts::Point(440, 0));
    c.addNode(ts::Node::On, ts::Point(440, 700));
    c.addNode(ts::Node::On, ts::Point(40, 700));
    layer.addShape(ovShape(ts::Shape(c)));
    layer.setAdvanceWidth(500);
    layer.resetMetricsLeft();
    layer.resetMetricsRight();
    layer.resetMetricsWidth();

    ASSERT_TRUE(layer.setMetricsValue(9, 100, false, false, nullptr, nullptr));
    EXPECT_NEAR(layer.getLSB(nullptr, QTransform()), 120, 1e-6);

    ovPreferences::_editorUseItalicAngle = 0;
    ASSERT_TRUE(layer.setMetricsValue(9, 60, false, false, nullptr, nullptr));
    EXPECT_NEAR(layer.getLSB(nullptr, QTransform()), 60, 1e-6);
}
