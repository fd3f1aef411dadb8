// The order of the glyphs that share a content: free content first, then the first shape nearer
// the origin, then the name; glyphs without a layer or shapes last.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A 100 by 100 square whose first node lies on the origin, so any offset of a glyph's shape comes
// only from the transform that glyph() sets on it.
ovShape box()
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(0, 100));
    c.addNode(ts::Node::On, ts::Point(100, 100));
    c.addNode(ts::Node::On, ts::Point(100, 0));
    return ovShape(ts::Shape(c));
}

// The fixture owns one package for each test, and glyph() fills it. The comparison under test is
// static and needs only the two glyph handles.
class Candidates : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
    }
    void TearDown() override
    {
        // The handle lets go of the package before the static data goes. The package itself lives
        // on until the fixture is destroyed, after TearDown.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // A glyph whose active layer holds one shape moved by (dx, dy); no layer or no shape on request.
    ovGlyph glyph(const char* name, double dx, double dy, bool locked = false, bool layer = true, bool shape = true)
    {
        auto* g = new ts::Glyph(name);
        package->font->addGlyph(g);
        package->font->rebuildMaps();
        ovGlyph app(g, package.get());
        if (layer) {
            ovLayer l = ovLayer::createInstance();
            l.setName(QStringLiteral("Regular"));
            if (shape) {
                const ovShape s = box();
                s.setTransform(QTransform::fromTranslate(dx, dy));
                s.setContentLocked(locked);
                l.addShape(s);
            }
            app.addLayer(l, true, false, true);
        }
        app.d()->needImport = false;
        return app;
    }
    QStringList sorted(QList<ovGlyph> list)
    {
        // The list is taken by value, so the caller's order stays as it was. The sort is stable:
        // glyphs that the comparison calls equal keep the order they were passed in, so a test
        // must not read a ranking into their positions.
        std::stable_sort(list.begin(), list.end(), &PackageImpl::compareCandidates);
        QStringList out;
        // A null handle has no name to ask for, so it shows as "-".
        for (const ovGlyph& g : list)
            out << (g.isValid() ? g.name() : QStringLiteral("-"));
        return out;
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
};

TEST_F(Candidates, FreeContentThenDistanceThenName)
{
    // The distances are 6 for "far", 5 for "mid" (3, 4), 0 for "z.origin" and 5 for "b" (-4, 3).
    // The tie at 5 falls to the name, which puts "b" ahead of "mid".
    const ovGlyph far = glyph("far", 0, 6);
    const ovGlyph mid = glyph("mid", 3, 4);
    // By name this one would come last, so its first place can only come from the distance.
    const ovGlyph origin = glyph("z.origin", 0, 0);
    const ovGlyph b = glyph("b", -4, 3); // as far as "mid", in another direction
    // At distance 0 and with the earliest name, it would lead on both later rules. Its last place
    // shows that locked content is weighed before either of them.
    const ovGlyph locked = glyph("a.locked", 0, 0, true);
    EXPECT_EQ(sorted({far, locked, mid, origin, b}),
              QStringList({"z.origin", "b", "mid", "far", "a.locked"}));
}

TEST_F(Candidates, GlyphsWithoutLayerOrShapesGoLast)
{
    // Locked and about 141 units away, the weakest candidate that still has a shape. It must
    // nevertheless beat every glyph that has none.
    const ovGlyph placed = glyph("placed", 100, 100, true);
    const ovGlyph empty = glyph("empty", 0, 0, false, true, false);
    const ovGlyph bare = glyph("bare", 0, 0, false, false);
    // Only the front is checked here; the pairs below settle how the others compare.
    EXPECT_EQ(sorted({empty, ovGlyph(), placed}).front(), "placed");
    EXPECT_TRUE(PackageImpl::compareCandidates(placed, bare));
    // Both directions are asked, because a comparison that is true both ways is no valid order for
    // a sort.
    EXPECT_FALSE(PackageImpl::compareCandidates(bare, placed));
    EXPECT_TRUE(PackageImpl::compareCandidates(bare, ovGlyph()));
    // Among themselves nothing orders them.
    const ovGlyph empty2 = glyph("a.empty", 0, 0, false, true, false);
    // The names differ, so a false answer both ways shows that the name does not break ties
    // between glyphs without shapes.
    EXPECT_FALSE(PackageImpl::compareCandidates(empty, empty2));
    EXPECT_FALSE(PackageImpl::compareCandidates(empty2, empty));
    EXPECT_FALSE(PackageImpl::compareCandidates(ovGlyph(), ovGlyph()));
}

} // namespace
