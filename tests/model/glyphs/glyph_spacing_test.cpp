// Automatic side-bearings of a glyph's active layer, measured on its font-data glyph.
#include "model/glyph/ovglyph.h"
#include "model/object/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

ts::Shape box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ts::Shape(c);
}

class GlyphSpacing : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        // Has to come after the package is built. The style is still used below, so from here on
        // it is the package that keeps it and the font alive.
        style->remove();
        font->remove();
        style->metrics.init(1000);
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }

    // Gives the glyph and its only layer the same advance, so they agree before spacing. The glyph
    // joins the font before it is wrapped, and the wrapper gets the package too, since autoMetrics
    // refuses a glyph of no font.
    ovGlyph glyphWith(const char* name, const ts::Shape& shape, double advance)
    {
        auto* g = new ts::Glyph(name);
        g->advanceWidth = advance;
        ts::TessaronData* record = g->tsDataCreate();
        record->layers.emplace_back("Regular");
        record->layers.back().advanceWidth = advance;
        record->layers.back().shapes.push_back(shape);
        package->font->addGlyph(g);
        return ovGlyph(g, package.get());
    }
    // Each test gets a new fixture and so a new package. As a member it is destroyed after
    // TearDown has run.
    std::unique_ptr<ts::Package> package;
};

TEST_F(GlyphSpacing, SymmetricShapesGetEqualSideBearingsWhereverTheyStood)
{
    // The starting side-bearings differ on purpose: o has 300 on the left and 1200 - 700 = 500 on
    // the right, bar has 20 on both sides and wide has none.
    const struct {
        const char* name;
        double x0, x1, y1;
        double advance;
    } cases[] = {
        {"o", 300, 700, 500, 1200}, // far from the left edge, cramped on the right
        {"bar", 20, 120, 700, 140},
        {"wide", 0, 800, 650, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ovGlyph g = glyphWith(c.name, box(c.x0, 0, c.x1, c.y1), c.advance);
        ASSERT_TRUE(g.autoMetrics());
        double left = 0, right = 0;
        // The handle is taken once and read again after the second spacing, so both measurements
        // are of the same layer.
        const ovLayer layer = g.activeLayer(false);
        layer.getSB(left, right, nullptr, QTransform());
        // Equal bearings alone would not do: wide starts with 0 on both sides and would pass
        // untouched.
        EXPECT_GT(left, 0);
        EXPECT_NEAR(left, right, 0.5);
        // The advance has to follow the new bearings. For o the shape is 400 wide, so bearings of
        // 50 each would need an advance of 500.
        EXPECT_NEAR(g.advanceWidth(), left + right + (c.x1 - c.x0), 0.5);
        // Spacing what is already spaced changes nothing.
        ASSERT_TRUE(g.autoMetrics());
        double again = 0, againRight = 0;
        layer.getSB(again, againRight, nullptr, QTransform());
        EXPECT_NEAR(again, left, 0.5);
        EXPECT_NEAR(againRight, right, 0.5);
    }
}

TEST_F(GlyphSpacing, NothingIsMeasuredWithoutFontData)
{
    // A created glyph without font data and a default-constructed one both have to answer false.
    ovGlyph loose = ovGlyph::createInstance();
    EXPECT_FALSE(loose.autoMetrics());
    EXPECT_FALSE(ovGlyph().autoMetrics());

    auto* orphan = new ts::Glyph("orphan");
    // The glyph gets a record with a layer, so neither can be what is lacking when the call below
    // is refused.
    orphan->tsDataCreate()->layers.emplace_back("Regular");
    ovGlyph unowned(orphan, nullptr);
    EXPECT_FALSE(unowned.autoMetrics()) << "a glyph of no font";
    orphan->remove();
}

} // namespace
