// What a component element shows but does not hold: its base layer's ink box under the element's
// placement reaches the layer's and the glyph's ink boxes and the "blank" tag; reference cycles end.
#include "model/shapes/component_font_fixture.h"
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A rectangle from corner (x, y) to (x + w, y + h), made of four on-curve nodes. With straight
// sides its ink box is exactly that rectangle, so tests can state the expected boxes by hand.
ovShape boxShape(double x, double y, double w, double h)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + h));
    c.addNode(ts::Node::On, ts::Point(x, y + h));
    return ovShape(ts::Shape(c));
}

// Compares the sides with a small tolerance, since mapped boxes carry floating-point rounding.
// Checking each value apart makes a failure name the side that is off, and the text passed in
// names the case.
void expectRect(const QRectF& got, const QRectF& want, const char* what)
{
    EXPECT_NEAR(got.left(), want.left(), 1e-6) << what;
    EXPECT_NEAR(got.top(), want.top(), 1e-6) << what;
    EXPECT_NEAR(got.width(), want.width(), 1e-6) << what;
    EXPECT_NEAR(got.height(), want.height(), 1e-6) << what;
}

class ComponentInkBox : public ComponentFontTest {
protected:
    // Refreshes the glyph's virtual tags and then reads them, so the result reflects the shapes it
    // has now. The glyph must have been made by layerOf() before: at() throws for an unknown name.
    QSet<QString> tagsOf(const QString& glyph)
    {
        const ovGlyph g = glyphs.at(glyph);
        g.updateVirtualTags(false);
        QSet<QString> out;
        g.virtualTags(out);
        return out;
    }
};

TEST_F(ComponentInkBox, AComponentShowsItsBaseUnderItsPlacement)
{
    const QRectF base(10, 20, 100, 50);
    layerOf(QStringLiteral("o")).addShape(boxShape(base.x(), base.y(), base.width(), base.height()));
    const struct Case {
        const char* what;
        QTransform placement;
        QTransform view;
    } cases[] = {
        {"shifted", QTransform::fromTranslate(30, -5), QTransform()},
        {"scaled", QTransform::fromScale(2, 0.5), QTransform()},
        {"mirrored and shifted", QTransform(-1, 0, 0, 1, 300, 0), QTransform()},
        {"scaled, under a view", QTransform::fromScale(0.5, 3) * QTransform::fromTranslate(7, 9),
         QTransform::fromScale(2, 2) * QTransform::fromTranslate(-40, 11)},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a glyph of its own, because shapes added to one layer would unite into
        // one box.
        const QString name = QStringLiteral("c%1").arg(n++);
        const ovLayer l = layerOf(name);
        const ovShape s = l.addShape(component(QStringLiteral("o"), c.placement));
        ASSERT_TRUE(s.isComponent()) << c.what;
        // Qt applies the left factor first, so the base is placed and then viewed. In the last
        // case x 10..110 becomes 12..62 by the placement and -16..84 by the view, while y 20..70
        // becomes 69..219 and then 149..449. For the mirrored case mapRect() gives a normal
        // rectangle, x 190..290, not one of negative width.
        const QRectF want = (c.placement * c.view).mapRect(base);
        // The element, its composites' bounds, the layer and the glyph must all give the same box,
        // as the component is the only thing in them.
        expectRect(s.inkBox(c.view, false), want, c.what);
        expectRect(s.inkBox(c.view, false, false), want, c.what);
        expectRect(s.getCompositesBounding(c.view), want, c.what);
        expectRect(l.inkBox(c.view, false), want, c.what);
        expectRect(glyphs.at(name).inkBox(c.view, false), want, c.what);
        EXPECT_TRUE(l.hasBody()) << c.what;
        const QSet<QString> tags = tagsOf(name);
        EXPECT_TRUE(tags.contains(QStringLiteral("noblank"))) << c.what;
        EXPECT_FALSE(tags.contains(QStringLiteral("blank"))) << c.what;
    }
}

TEST_F(ComponentInkBox, NestedComponentsAndOwnShapesUnite)
{
    layerOf(QStringLiteral("dot")).addShape(boxShape(0, 0, 10, 10));
    // "mid" has no outline of its own, so the box of "top" is right only if the search goes
    // through two levels and combines both placements.
    layerOf(QStringLiteral("mid")).addShape(component(QStringLiteral("dot"), QTransform::fromTranslate(100, 0)));
    const ovLayer top = layerOf(QStringLiteral("top"));
    top.addShape(boxShape(0, 0, 20, 20));
    top.addShape(component(QStringLiteral("mid"), QTransform::fromScale(2, 2)));
    // The dot at 100..110 in "mid", doubled: 200..220 by 0..20; united with the own box.
    expectRect(top.inkBox(QTransform(), false), QRectF(0, 0, 220, 20), "nested");
}

TEST_F(ComponentInkBox, AnEditOfTheBaseReachesTheComposite)
{
    const ovLayer base = layerOf(QStringLiteral("o"));
    base.addShape(boxShape(0, 0, 100, 100));
    const ovLayer l = layerOf(QStringLiteral("c"));
    l.addShape(component(QStringLiteral("o"), QTransform::fromTranslate(10, 0)));
    // This first reading matters: it gives the layers a chance to keep a box, which the edit below
    // would then make out of date.
    expectRect(l.inkBox(QTransform(), false), QRectF(10, 0, 100, 100), "before");
    base.addShape(boxShape(200, 0, 50, 300));
    // The base now spans 0..250 by 0..300, and the shift of 10 puts the composite's box at
    // 10..260.
    base.resetInkBox();
    // Only the base was told: the composite's box must not be a stale copy.
    expectRect(l.inkBox(QTransform(), false), QRectF(10, 0, 250, 300), "after");
}

TEST_F(ComponentInkBox, AComponentOfAnEmptyOrMissingBaseStaysBlank)
{
    layerOf(QStringLiteral("empty"));
    const struct Case {
        const char* what;
        // The first base exists but has no shapes; the second name was never added to the package.
        // Both must end the same way, without an error.
        const char* base;
    } cases[] = {{"empty base", "empty"}, {"missing base", "nosuchglyph"}};
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("c%1").arg(n++);
        const ovLayer l = layerOf(name);
        l.addShape(component(QString::fromUtf8(c.base), QTransform::fromTranslate(5, 5)));
        const QRectF box = l.inkBox(QTransform(), false);
        // Only the size is checked, since a box without extent has no meaningful position, even
        // with the component moved by (5, 5).
        EXPECT_EQ(box.width(), 0) << c.what;
        EXPECT_EQ(box.height(), 0) << c.what;
        EXPECT_FALSE(l.hasBody()) << c.what;
        const QSet<QString> tags = tagsOf(name);
        EXPECT_TRUE(tags.contains(QStringLiteral("blank"))) << c.what;
        EXPECT_FALSE(tags.contains(QStringLiteral("noblank"))) << c.what;
    }
}

TEST_F(ComponentInkBox, ReferenceCyclesEnd)
{
    // A glyph of a box and a component of itself: the box still shows.
    const ovLayer self = layerOf(QStringLiteral("self"));
    self.addShape(boxShape(0, 0, 10, 10));
    // The identity placement keeps the expected box simple: the inner reference adds nothing to
    // the glyph's own 0..10 square.
    self.addShape(component(QStringLiteral("self"), QTransform()));
    expectRect(self.inkBox(QTransform(), false), QRectF(0, 0, 10, 10), "self");
    EXPECT_TRUE(self.hasBody());

    // Two glyphs that only refer to each other, twice each: nothing to show, and no hang.
    const ovLayer a = layerOf(QStringLiteral("a"));
    const ovLayer b = layerOf(QStringLiteral("b"));
    // Two references on each side make the walk branch as well as loop: followed without a stop,
    // the paths would double at every level. The differing shifts keep the two components from
    // being identical.
    for (int i = 0; i < 2; ++i) {
        a.addShape(component(QStringLiteral("b"), QTransform::fromTranslate(i, 0)));
        b.addShape(component(QStringLiteral("a"), QTransform::fromTranslate(0, i)));
    }
    const QRectF box = a.inkBox(QTransform(), false);
    EXPECT_EQ(box.width(), 0);
    EXPECT_EQ(box.height(), 0);
    EXPECT_FALSE(a.hasBody());
    // Asking for the tags of "b" enters the cycle from the other side than the box of "a" did.
    EXPECT_TRUE(tagsOf(QStringLiteral("b")).contains(QStringLiteral("blank")));
}

} // namespace
