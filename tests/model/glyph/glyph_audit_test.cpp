// The audit results of a glyph are those of its active layer; they rerun through the runner the
// audit registers and follow the layer, not the glyph.
#include "model/glyph/layeraudit.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"

#include <gtest/gtest.h>

namespace {

// One result object per test asked for, the earlier results of other tests kept.
class FakeAudit : public LayerAudit::Runner {
public:
    // Results asked for now are added after the earlier ones, so a run for 3 and 5 followed by a
    // run for 7 ends with three. An empty test list returns an empty list and so drops the earlier
    // results as well.
    QList<ovObject> run(const ovLayer&, const QList<int>& tests, const QList<ovObject>& previous) override
    {
        ++runs;
        QList<ovObject> out = tests.isEmpty() ? QList<ovObject>() : previous;
        for (int t : tests) {
            ovObject o(new ObjectImpl);
            o.setName(QString::number(t));
            out << o;
        }
        return out;
    }
    // Lets a test show that the runner was not called at all, which a false return from
    // updateAudit alone would not prove.
    int runs = 0;
};

class GlyphAudit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovGlyph::initStaticData();
        // Only the address of the fixture's member is registered, so the registration must not
        // outlast the fixture object.
        LayerAudit::setRunner(&audit);
    }
    void TearDown() override
    {
        LayerAudit::setRunner(nullptr);
        ovGlyph::destroyStaticData();
    }
    FakeAudit audit;
};

ovLayer named(const char* name)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QString::fromUtf8(name));
    return l;
}

TEST_F(GlyphAudit, ResultsBelongToTheActiveLayer)
{
    ovGlyph g = ovGlyph::createInstance();
    ovLayer regular = named("Regular");
    ovLayer bold = named("Bold");
    // The last argument is true for regular and false for bold, so regular is the active layer
    // when the audit first runs. The switch to bold further down depends on that.
    g.addLayer(regular, true, false, true);
    g.addLayer(bold, true, false, false);
    EXPECT_FALSE(g.hasScrutel());
    EXPECT_TRUE(g.updateAudit({3, 5}));
    ASSERT_TRUE(g.hasScrutel());
    const QList<ovObject> found = g.getAuditInfo();
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(g.hasAuditInfoId(found[1].identity()));
    // An offset of 1000 lands far beyond the two results just made, so the lookup has to refuse an
    // identifier that belongs to neither.
    EXPECT_FALSE(g.hasAuditInfoId(found[1].identity() + 1000));

    g.setActiveLayer(bold, false);
    EXPECT_FALSE(g.hasScrutel()) << "another layer, no results";
    EXPECT_FALSE(g.hasAuditInfoId(found[0].identity()));
    g.setActiveLayer(regular, false);
    // Regular still holds its two results from before the switch, and the runner adds one for test
    // 7, giving 3. Had the switch dropped them, the size would be 1.
    EXPECT_TRUE(g.updateAudit({7}));
    EXPECT_EQ(g.getAuditInfo().size(), 3);
    g.clearAudit();
    EXPECT_FALSE(g.hasScrutel());
    EXPECT_TRUE(g.getAuditInfo().isEmpty());
}

TEST_F(GlyphAudit, NothingRunsWithoutARunnerOrALayer)
{
    ovGlyph g = ovGlyph::createInstance();
    // A default-made handle has no glyph behind it, so these three calls must give an empty answer
    // without reaching for a layer.
    EXPECT_FALSE(ovGlyph().updateAudit({1}));
    EXPECT_FALSE(ovGlyph().hasScrutel());
    EXPECT_TRUE(ovGlyph().getAuditInfo().isEmpty());
    ovLayer l = named("Regular");
    g.addLayer(l, true, false, true);
    // The glyph has a layer by now, so the missing runner is the only thing left that can make
    // updateAudit fail.
    LayerAudit::setRunner(nullptr);
    EXPECT_FALSE(g.updateAudit({1}));
    EXPECT_FALSE(g.hasScrutel());
    EXPECT_EQ(audit.runs, 0);
}

TEST_F(GlyphAudit, ADeadLayersResultsNameNothing)
{
    // Plain numbers are kept instead of handles, because a handle that outlived the inner block
    // would keep its object alive and spoil the checks after it.
    objId deadId = 0;
    objId resultId = 0;
    {
        ovGlyph g = ovGlyph::createInstance();
        ovLayer l = named("Regular");
        g.addLayer(l, true, false, true);
        ASSERT_TRUE(g.updateAudit({1}));
        deadId = l.identity();
        resultId = g.getAuditInfo().front().identity();
        g.release();
    }
    EXPECT_FALSE(ovObject::haveObject(deadId));
    ovGlyph other = ovGlyph::createInstance();
    // The new layer has the same name as the dead one. Results found by name would show up here,
    // so the lookup has to go by the layer itself.
    ovLayer fresh = named("Regular");
    other.addLayer(fresh, true, false, true);
    EXPECT_FALSE(other.hasScrutel());
    EXPECT_FALSE(other.hasAuditInfoId(resultId));
    EXPECT_TRUE(other.updateAudit({2}));
    EXPECT_FALSE(ovObject::haveObject(resultId)) << "a dead layer's results are dropped at the next run";
}

} // namespace
