// The template text of a glyph in DejaVu Sans (suffix rules for scale and shift, ligature names
// by parts, private-use codes passed over), and the bubble layer around a glyph's outline.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Font metrics need a GUI application; one is made for the rest of the run when none exists.
void ensureGuiApplication()
{
    // An application made by another test in the same run is reused, since Qt allows only one at a
    // time.
    if (QGuiApplication::instance())
        return;
    // Qt reads the platform name while the application is constructed, so the variable must be set
    // before that. The offscreen platform lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so all
    // three are static and not locals of this call.
    static int argc = 1;
    static char name[] = "glyph_template_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// Swaps the template font preference for DejaVu Sans during each test and puts the earlier font
// back afterwards. The preference is shared by the whole process, so without the restore later
// tests would see the changed font.
class GlyphTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        shapestest::initStorage();
        before = ovPreferences::fontTemplate(false);
        ovPreferences::setFontTemplate(QFont(QStringLiteral("DejaVu Sans")));
    }
    void TearDown() override { ovPreferences::setFontTemplate(before); }
    QFont before;
};

TEST_F(GlyphTemplate, TextScaleAndShiftFromCodeOrName)
{
    // The expected texts depend on which characters the font covers. The check stops the test at
    // once with a clear message when the font is not installed, instead of letting the rows fail
    // one by one.
    ASSERT_TRUE(QFontMetrics(ovPreferences::fontTemplate(true)).inFontUcs4(0x41)) << "DejaVu Sans is needed";
    // One row gives a code and a name, then the text, scale and shift they must lead to. A usable
    // code wins over the name: 0x41 with "whatever.sc" gives "A" at full scale, so the suffix has
    // no effect there. With 0xFFFFFFFF the name decides, and "f_i.sc" is joined to "fi" and scaled
    // to 0.7.
    struct Case {
        unsigned int code;
        const char* name;
        const char* text;
        double scale, shift;
    } const cases[] = {
        {0x41, "whatever.sc", "A", 1, 0},
        {0xFFFFFFFF, "a.sc", "a", 0.7, 0},
        {0xFFFFFFFF, "a.SMCP", "A", 0.7, 0},
        {0xFFFFFFFF, "one.numerator", "1", 0.5, 0.25},
        {0xFFFFFFFF, "two.inferior", "2", 0.5, -0.1},
        {0xFFFFFFFF, "one.denominator", "1", 0.5, 0.3},
        {0xFFFFFFFF, "three.superior", "3", 0.5, 0.3},
        {0xFFFFFFFF, "a.ss01", "a", 1, 0},
        {0xFFFFFFFF, "f_i", "fi", 1, 0},
        {0xFFFFFFFF, "f__i", "fi", 1, 0},
        {0xFFFFFFFF, "f_i.sc", "fi", 0.7, 0},
        {0xFFFFFFFF, "nosuchglyph.sc", "", 0.7, 0},
        {0xFFFFFFFF, "", "", 1, 0},
        // A private-use code is passed over for the name.
        {0xE000, "A", "A", 1, 0},
        {0, "uni0042", "B", 1, 0},
        {0xF8FF, "", "", 1, 0},
    };
    for (const Case& k : cases) {
        // Both outputs start at -1, a value no row expects, so a call that left one of them unset
        // would fail. This matters for "nosuchglyph.sc", which yields no text but must still
        // report the scale 0.7.
        double scale = -1, shift = -1;
        EXPECT_EQ(ovGlyph::getTemplateStringStatic(k.code, QString::fromUtf8(k.name), scale, shift),
                  QString::fromUtf8(k.text))
                << k.name;
        EXPECT_DOUBLE_EQ(scale, k.scale) << k.name;
        EXPECT_DOUBLE_EQ(shift, k.shift) << k.name;
    }
    // Starting the scale at 0 shows that even a default-constructed glyph writes the neutral scale
    // 1 to its output.
    double scale = 0, shift = 0;
    EXPECT_EQ(ovGlyph().getTemplateString(scale, shift), QString());
    EXPECT_DOUBLE_EQ(scale, 1);
}

// Provides a package with known vertical metrics and a helper for glyphs with a given outline. The
// metrics are fixed because the bubble is sampled at heights, and the 11.5 tolerance in the
// silhouette test holds only for the sampling step that goes with them.
class GlyphBubble : public ::testing::Test {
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
        handle.set_ascender_value(800);
        handle.set_descender_value(-200);
        handle.set_capsHeight_value(700);
        packageImplOf(handle)->currentMaster().lineGap = 100;
    }
    void TearDown() override
    {
        handle = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Adds a glyph to the font and gives it one layer, "Regular", with a shape for each contour.
    // The layer is a handle, so shapes added after addLayer() still land in the glyph. The advance
    // of 500 set on both glyph and layer is what the right clamp of 510 is measured from.
    ovGlyph glyphWith(const std::vector<ts::Contour>& contours)
    {
        auto* tsg = new ts::Glyph("g");
        package->font->addGlyph(tsg);
        ovGlyph g(tsg, package.get());
        // Cleared before the glyph is given layers, because its content is built by hand here and
        // not read from the newly made ts::Glyph.
        g.d()->needImport = false;
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        g.addLayer(l, true, false, true);
        for (const ts::Contour& c : contours)
            l.addShape(ovShape(ts::Shape(c)));
        g.setGlyphAdvanceWidth(500);
        l.setAdvanceWidth(500);
        return g;
    }
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
};

// Runs up the left side, across and down the right side; the last edge back to the first point is
// left to the contour.
ts::Contour rect(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return c;
}

// Works through the clamps on both sides. In "wide margin" the edges 100 and 300 would move to
// -150 and 550, and stop at -10 and 510. In "negative margin" the edges 60 and 360 would both land
// on 210; each moves in by only 100, a third of the width 300, which gives 160 and 260.
TEST_F(GlyphBubble, TheSilhouetteFollowsTheOutlineWithinItsClamps)
{
    struct Case {
        const char* name;
        std::vector<ts::Contour> contours;
        double margin;
        // Built from two corner points with the smaller y first, so top() is the lower end of the
        // glyph and bottom() the upper one, the reverse of what the names suggest in font
        // coordinates.
        QRectF expected; // of the bubble element, by its ends
    } const cases[] = {
        // The left edge at 0 with a margin of 30 stops at -10; the right one reaches 430 < 510.
        {"box", {rect(0, 0, 400, 700)}, 30, QRectF(QPointF(-10, 0), QPointF(430, 700))},
        // A wide margin on the right stops 10 past the advance.
        {"wide margin", {rect(100, 100, 300, 600)}, 250, QRectF(QPointF(-10, 100), QPointF(510, 600))},
        // A negative margin never comes closer than a third of the width to the middle.
        {"negative margin", {rect(60, 0, 360, 700)}, -150, QRectF(QPointF(160, 0), QPointF(260, 700))},
    };
    for (const Case& k : cases) {
        const ovGlyph g = glyphWith(k.contours);
        ASSERT_TRUE(g.convertToBubble(k.margin)) << k.name;
        const ovLayer bubble = g.findLayer(QStringLiteral("Bubble"));
        ASSERT_TRUE(bubble.isValid()) << k.name;
        EXPECT_TRUE(bubble.isLocked());
        EXPECT_DOUBLE_EQ(bubble.opacity(), 0.5);
        ASSERT_EQ(bubble.shapes().size(), 1);
        const ovShape e = bubble.shapes().first();
        EXPECT_EQ(e.brush().color(), QColor(0, 100, 200, 100));
        const QRectF box = bubble.boundingBox();
        // The scan samples every (1150 / 100) units from -250: the ends lie within a step.
        EXPECT_NEAR(box.left(), k.expected.left(), 1e-6) << k.name;
        EXPECT_NEAR(box.right(), k.expected.right(), 1e-6) << k.name;
        // The vertical ends are checked from both sides: they may fall short of the outline by up
        // to one sampling step, but the two checks after these allow no overshoot. The horizontal
        // ends come from the outline itself and must be exact.
        EXPECT_NEAR(box.top(), k.expected.top(), 11.5) << k.name;
        EXPECT_NEAR(box.bottom(), k.expected.bottom(), 11.5) << k.name;
        EXPECT_GE(box.top(), k.expected.top()) << k.name;
        EXPECT_LE(box.bottom(), k.expected.bottom()) << k.name;
    }
}

TEST_F(GlyphBubble, AnEmptyOutlineStillGetsItsLayerAndAGlyphWithoutFontNone)
{
    // No contours means nothing to follow, yet the conversion succeeds and the layer holds one
    // shape, so callers can rely on finding both.
    const ovGlyph g = glyphWith({});
    ASSERT_TRUE(g.convertToBubble(30));
    const ovLayer bubble = g.findLayer(QStringLiteral("Bubble"));
    ASSERT_TRUE(bubble.isValid());
    EXPECT_EQ(bubble.shapes().size(), 1);

    // This glyph belongs to no package, so there are no metrics to scan by. The call reports
    // failure and must not leave a half-made layer behind.
    const ovGlyph loose = ovGlyph::createInstance();
    EXPECT_FALSE(loose.convertToBubble(30));
    EXPECT_FALSE(loose.findLayer(QStringLiteral("Bubble")).isValid());
}

} // namespace
