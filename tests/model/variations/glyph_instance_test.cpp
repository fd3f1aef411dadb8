// A font glyph with two masters on one axis, as the engine gathers it: the glyph's interpolated
// instance built, moved, discarded and re-applied against numbers worked out by hand from the
// two masters, the stand-alone instance, the advance through the deltas, and both masters
// converted between curve kinds together.
#include "variations_helpers.h"

#include "model/variations/glyphdeltas.h"
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using variationstest::outline;

struct Expected {
    double weight;
    double advance;
    QPointF first, second, last;
};

// Regular at wt 400 (k 0, width 400, advance 500), Bold at wt 900 (k 40, width 520, advance 640):
// at t = (wt - 400) / 500 every value is the straight line between the two.
Expected at(double weight)
{
    const double t = (weight - 400) / 500;
    const double k = 40 * t, width = 400 + 120 * t;
    return {weight, 500 + 140 * t, QPointF(50 + k, 0), QPointF(50 + k, 700 - k), QPointF(50 + width, 0)};
}

class GlyphInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        variationstest::initModel();
        ovGlyph::initStaticData();
        package = variationstest::emptyPackage();
        auto* g = new ts::Glyph("a");
        g->advanceWidth = 500;
        ts::TessaronData* record = g->tsDataCreate();
        const struct {
            const char* name;
            double k, width, advance;
        } masters[] = {{"Regular", 0, 400, 500}, {"Bold", 40, 520, 640}};
        for (const auto& m : masters) {
            record->layers.emplace_back(m.name);
            ts::Layer& l = record->layers.back();
            l.advanceWidth = m.advance;
            l.hasAdvanceWidth = true;
            l.shapes.push_back(outline(m.k, m.width));
        }
        package->font->addGlyph(g);
        font = ovPackage(package.get());
        variationstest::setWeightMasters(font, {{"Regular", 400}, {"Bold", 900}});
        glyph = ovGlyph(g, package.get());
        ASSERT_TRUE(glyph.isValid());
        glyph.ensureComplete(true);
    }
    void TearDown() override
    {
        glyph = ovGlyph();
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    static void expectLayer(const ovLayer& l, const Expected& e)
    {
        SCOPED_TRACE(e.weight);
        ASSERT_TRUE(l.isValid());
        EXPECT_NEAR(l.advanceWidth(), e.advance, 0.5);
        ASSERT_FALSE(l.shapes().isEmpty());
        const QList<ovContour>* contours = l.shapes().front().contours();
        ASSERT_TRUE(contours && !contours->isEmpty());
        const ovContour& c = contours->front();
        ASSERT_EQ(c.nodesCount(), 6);
        const QPointF got[] = {c.at(0).point(), c.at(1).point(), c.at(5).point()};
        const QPointF want[] = {e.first, e.second, e.last};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i].x(), want[i].x(), 1e-3) << i;
            EXPECT_NEAR(got[i].y(), want[i].y(), 1e-3) << i;
        }
    }
    ovLayer instance() const { return glyph.findLayer(QStringLiteral("#instance")); }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    ovGlyph glyph;
};

} // namespace

TEST_F(GlyphInstance, TheInstanceIsBuiltMovedDiscardedAndAppliedAgain)
{
    glyph.setMMI(1);
    ASSERT_EQ(glyph.buildMMI({{"wt", 650}}, {}, 0), 2);
    EXPECT_EQ(glyph.hasMMI(), 2);
    EXPECT_TRUE(glyph.deltas().built);
    expectLayer(instance(), at(650));
    EXPECT_EQ(instance().name(), QStringLiteral("#instance"));
    EXPECT_EQ(glyph.buildMMI({{"wt", 650}}, {}, 0), 2) << "the same location again";

    // The advance comes from the built instance at its location, from the deltas elsewhere.
    const double weights[] = {650, 900, 525, 400};
    for (double w : weights) {
        bool ok = false;
        EXPECT_NEAR(glyph.interpolatedAdvanceWidth({{"wt", w}}, &ok), at(w).advance, 1e-6) << w;
        EXPECT_TRUE(ok);
    }

    // Discarded, the deltas stay and are applied at the next location.
    glyph.killInstance();
    EXPECT_EQ(glyph.hasMMI(), 3);
    ASSERT_EQ(glyph.buildMMI({{"wt", 525}}, {}, 0), 2);
    expectLayer(instance(), at(525));
    int instances = 0;
    for (const ovLayer& l : *glyph.layers(true))
        instances += l.name() == QStringLiteral("#instance");
    EXPECT_EQ(instances, 1) << "the one instance layer is reused";

    // Removing the layer keeps the deltas to build from; removing the interpolation drops both.
    EXPECT_EQ(glyph.removeInstance(false), 3);
    EXPECT_FALSE(instance().isValid());
    ASSERT_EQ(glyph.buildMMI({{"wt", 900}}, {}, 0), 2);
    expectLayer(instance(), at(900));
    glyph.removeMMI(false);
    EXPECT_EQ(glyph.hasMMI(), 0);
    EXPECT_FALSE(instance().isValid());
    EXPECT_FALSE(glyph.deltas().built);
}

// Auditing the instance layer first builds the instance again at the font's current location.
TEST_F(GlyphInstance, AuditingTheInstanceLayerRebuildsItAtTheCurrentLocation)
{
    glyph.setMMI(1);
    ASSERT_EQ(glyph.buildMMI({{"wt", 650}}, {}, 0), 2);
    ASSERT_TRUE(instance().isValid());
    font.setCurrentLocation({{"wt", 525}});
    instance().updateAudit({});
    EXPECT_EQ(glyph.hasMMI(), 2);
    expectLayer(instance(), at(525));

    // A master layer's audit leaves the instance where it is.
    font.setCurrentLocation({{"wt", 900}});
    for (const ovLayer& l : *glyph.layers(true))
        if (l.isValid() && l.name() != QStringLiteral("#instance"))
            l.updateAudit({});
    expectLayer(instance(), at(525));
}

TEST_F(GlyphInstance, TheMastersAreLeftAsTheyWere)
{
    glyph.setMMI(1);
    ASSERT_EQ(glyph.buildMMI({{"wt", 650}}, {}, 0), 2);
    expectLayer(glyph.findLayer(QStringLiteral("Regular")), at(400));
    expectLayer(glyph.findLayer(QStringLiteral("Bold")), at(900));
}

TEST_F(GlyphInstance, AStandAloneInstanceInterpolatesTheMasters)
{
    const double weights[] = {400, 525, 650, 900};
    for (double w : weights) {
        const ovLayer l = glyph.interpolateInstance({{"wt", w}}, false);
        expectLayer(l, at(w));
    }
    EXPECT_FALSE(instance().isValid()) << "nothing is added to the glyph";
    EXPECT_FALSE(ovGlyph().interpolateInstance({{"wt", 650}}, false).isValid());
}

TEST_F(GlyphInstance, CompatibleComponentsWithoutComponents)
{
    EXPECT_TRUE(glyph.isCompatibleComponents());
    EXPECT_FALSE(ovGlyph().isCompatibleComponents());
}

TEST_F(GlyphInstance, BothMastersConvertToQuadraticsAndBackTogether)
{
    const auto curveNodes = [this](const char* name) {
        int curves = 0, offs = 0;
        const ovLayer l = glyph.findLayer(QString::fromUtf8(name));
        for (const ovShape& s : l.shapes())
            if (const QList<ovContour>* contours = s.contours())
                for (const ovContour& c : *contours)
                    for (int i = 0; i < c.nodesCount(); ++i) {
                        curves += c.at(i).isCurve();
                        offs += c.at(i).isOff();
                    }
        return std::make_pair(curves, offs);
    };
    ASSERT_EQ(curveNodes("Regular"), std::make_pair(2, 0));
    ASSERT_TRUE(glyph.masters2TT(1));
    const auto regular = curveNodes("Regular"), bold = curveNodes("Bold");
    EXPECT_EQ(regular.first, 0);
    EXPECT_GT(regular.second, 0);
    EXPECT_EQ(regular, bold) << "converted in step, the masters stay compatible";
    // Still interpolable: the instance lies between the masters' corner points.
    const ovLayer mid = glyph.interpolateInstance({{"wt", 650}}, false);
    ASSERT_TRUE(mid.isValid());
    const ovContour& c = mid.shapes().front().contours()->front();
    EXPECT_NEAR(c.at(0).point().x(), at(650).first.x(), 1e-3);

    ASSERT_TRUE(glyph.masters2PS(1));
    EXPECT_GT(curveNodes("Regular").first, 0);
    EXPECT_EQ(curveNodes("Regular"), curveNodes("Bold"));
}
