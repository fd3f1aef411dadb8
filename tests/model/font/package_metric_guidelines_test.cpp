// The guidelines of a master's vertical metrics: names, snap flags and styles per kind, and the
// moved line written back into the current master with its lock and one update notice.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovglyphguideline.h"
#include "model/object/ovnotices.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Ignores all notices but package updates, which it keeps in order as pairs of package id and
// flag, so that a test can check how many were sent as well as what they said.
class Hub : public ovNotices {
public:
    QObject* hubObject() override { return &object; }
    void noticeChangesApplied(const QString&, const ovObject&, bool) override {}
    void noticeChangesAppliedToObjects(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeChangesAppliedForActionPackageGlyphs(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeHistoryChanged() override {}
    void noticeGlyphChanged(unsigned long) override {}
    void noticeGlyphsChanged(const QSet<unsigned int>&) override {}
    void noticeGlyphUpdated(unsigned int, unsigned int) override {}
    void noticeGlyphsUpdated(unsigned int, const QSet<unsigned int>&) override {}
    void noticeProgressShow(bool) override {}
    void noticeProgressRange(int) override {}
    void noticeProgressValue(int) override {}
    void noticeProgressMessage(const QString&) override {}
    void noticeProcessProgress(int) override {}
    void noticePackageUpdated(unsigned int id, bool flag) override { updates.append({id, flag}); }

    QObject object;
    QList<QPair<unsigned int, bool>> updates;
};

// Each test gets a new font and its own hub. impl is a plain pointer taken from font, so it is for
// use only while font still holds the package.
class MetricGuidelines : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        impl = packageImplOf(font);
        ovNotices::install(&hub);
    }
    void TearDown() override
    {
        // The hub is a member of the fixture and dies with it, so it must be uninstalled before
        // that; doing it first also keeps it from hearing of the font being let go.
        ovNotices::uninstall(&hub);
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
    Hub hub;
};

} // namespace

TEST_F(MetricGuidelines, KindsGiveNameFlagsAndStyle)
{
    // The code in the snap flags is not the kind: kind 4, caps_height, carries code 5 and kind 5,
    // x_height, carries code 4. Kinds 0 and 7 lie just outside the valid range and give an empty
    // name and no flags.
    const struct {
        int kind;
        const char* name;
        unsigned int flags;
        int code;
        int style;
    } cases[] = {{1, "ascender", 0x12040, 1, 260},    {2, "descender", 0x22040, 2, 260}, {3, "baseline", 0x32040, 3, 260},
                 {4, "caps_height", 0x52040, 5, 260}, {5, "x_height", 0x42040, 4, 260},  {6, "m", 0x62040, 6, 259},
                 {0, "", 0, 0, 260},                  {7, "", 0, 0, 260}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ovGlyphGuideline g(QPointF(0, 123), font, c.kind);
        EXPECT_EQ(g.name(), QLatin1String(c.name));
        EXPECT_EQ(g.snapFlags(), c.flags);
        // The code sits in bits 16 to 19: 0x42040 shifted right by 16 gives 4.
        EXPECT_EQ(int((g.snapFlags() >> 16) & 0xF), c.code);
        EXPECT_EQ(int(g.style()), c.style);
        // This returns the kind as it was passed in, even 7, and not the code held in the flags.
        EXPECT_EQ(g.guideLineCode(), c.kind);
        EXPECT_TRUE(g.isHorizontal() || c.flags == 0);
        EXPECT_EQ(g.centerPoint(), QPointF(0, 123));
        // The second point lies at the same height as the centre, which makes the line horizontal.
        EXPECT_EQ(g.vectorPoint().y(), 123);
    }
    // Made directly, a kind outside 1 to 6 keeps the flags and style it was given; the measurement
    // line always takes the font guideline style.
    GlyphGuidelineImpl other(QPointF(), static_cast<SnapObjectsStyle>(258), font, 9);
    EXPECT_EQ(other.style, 258);
    EXPECT_EQ(other.snapFlags, 0u);
    ovGlyphGuideline m(ovObject(new GlyphGuidelineImpl(QPointF(), static_cast<SnapObjectsStyle>(258), font, 6)));
    EXPECT_EQ(int(m.style()), 259);
    // A plain guideline is no metric guideline.
    ovGlyphGuideline plain(ovGuideLine(QPointF(), QPointF(1, 0), 0x2000, gsGlyphGuideline));
    EXPECT_EQ(plain.guideLineCode(), 0);
    // Nothing is expected afterwards; the call just has to return for a line that has no metric to
    // write.
    plain.applyChanges();
}

TEST_F(MetricGuidelines, CommittedLinesMoveTheCurrentMastersMetric)
{
    // A reference, so the checks below read the master that applyChanges writes to.
    PackageMaster& m = impl->currentMaster();
    m.ascender = 750;
    ovGlyphGuideline asc(QPointF(0, 750), font, 1);
    // Moving the line leaves the master as it is; the new height gets there only through
    // applyChanges.
    ASSERT_TRUE(asc.setCenterPoint(QPointF(0, 760), true, false));
    asc.applyChanges();
    EXPECT_EQ(m.ascender, 760);
    ASSERT_EQ(hub.updates.size(), 1);
    EXPECT_EQ(hub.updates[0].first, package->id);
    EXPECT_FALSE(hub.updates[0].second);
    asc.applyChanges();
    EXPECT_EQ(hub.updates.size(), 1) << "the same place announces no update";

    // Pairs each kind with the master fields it writes, by pointer to member, so one loop covers
    // four metrics. The ascender is tested above and the baseline below.
    const struct {
        int kind;
        double PackageMaster::*metric;
        bool PackageMaster::*lock;
    } kinds[] = {{2, &PackageMaster::descender, &PackageMaster::descenderLocked},
                 {4, &PackageMaster::capsHeight, &PackageMaster::capsHeightLocked},
                 {5, &PackageMaster::xHeight, &PackageMaster::xHeightLocked},
                 {6, &PackageMaster::measurement, &PackageMaster::measurementLocked}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        ovGlyphGuideline g(QPointF(0, 0), font, k.kind);
        // Gives each kind its own height, from -31.5 for kind 2 to -27.5 for kind 6, so a value
        // written to the wrong field shows up. The halves would reveal rounding and are exact in a
        // double, so comparing for equality works.
        ASSERT_TRUE(g.setCenterPoint(QPointF(0, -33.5 + k.kind), true, false));
        g.setLocked(true);
        g.applyChanges();
        EXPECT_EQ(m.*k.metric, -33.5 + k.kind);
        EXPECT_TRUE(m.*k.lock);
        // The line has not moved since the last call, so this shows that a change of the lock
        // alone is written as well.
        g.setLocked(false);
        g.applyChanges();
        EXPECT_FALSE(m.*k.lock);
    }

    // The baseline changes nothing.
    const PackageMaster before = m;
    const int updates = hub.updates.size();
    ovGlyphGuideline base(QPointF(0, 15), font, 3);
    base.applyChanges();
    EXPECT_EQ(hub.updates.size(), updates);
    EXPECT_EQ(m.ascender, before.ascender);
    EXPECT_EQ(m.descender, before.descender);

    // Released, the line lets go of its font first and reaches it no more.
    asc.setCenterPoint(QPointF(0, 900), true, false);
    GlyphGuidelineImpl* gi = asc.glyphImpl();
    gi->release();
    EXPECT_FALSE(gi->font.isLive());
    gi->applyChanges();
    EXPECT_EQ(m.ascender, 760);
}

TEST_F(MetricGuidelines, ValuesByIndexMoveTheirGuideline)
{
    PackageMaster& m = impl->currentMaster();
    ovGlyphGuideline x(QPointF(0, 500), font, 5);
    ovGlyphGuideline caps(QPointF(0, 700), font, 4);
    m.guidelines << x << caps;
    // The index is the code from the snap flags and not the kind: 4 selects the x-height, whose
    // guideline is of kind 5, and 5 selects the caps height, of kind 4.
    font.setMetricsValue(400, 4);
    EXPECT_EQ(m.xHeight, 400);
    EXPECT_EQ(x.centerPoint().y(), 400);
    EXPECT_EQ(caps.centerPoint().y(), 700);
    font.setMetricsValue(720, 5);
    EXPECT_EQ(caps.centerPoint().y(), 720);
    // Index 3 is the baseline's code, and setting it must leave the x-height line at 400.
    font.setMetricsValue(77, 3);
    EXPECT_EQ(x.centerPoint().y(), 400);
}
