// A font's guidelines: every master's metric lines follow its values and locks, the user's own
// lines stay as they are, and an empty font has none.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovglyphguideline.h"
#include "model/shapes/ovguideline.h"
#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FontGuidelines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage and glyph statics come first, and the style's metrics are filled in before the
        // font handle is made, because the tests expect the first master to start with these
        // values.
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        package->style->metrics.ascender = 760;
        package->style->metrics.descender = -240;
        package->style->metrics.capsHeight = 710;
        package->style->metrics.xHeight = 520;
        font = ovPackage(package.get());
        impl = packageImplOf(font);
    }
    void TearDown() override
    {
        // The handle is let go while the glyph statics still exist. The package itself is a member
        // of the fixture and lives until after TearDown.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // Returns the first line of the given kind, or an invalid handle if there is none. The search
    // goes on after a hit so that duplicates are counted. The count is added to and not reset, so
    // the caller starts it at 0.
    static ovGlyphGuideline line(const QList<ovObject>& lines, int kind, int* count = nullptr)
    {
        ovGlyphGuideline found;
        for (const ovObject& o : lines)
            if (ovGlyphGuideline(o).guideLineCode() == kind) {
                if (!found.isValid())
                    found = ovGlyphGuideline(o);
                if (count)
                    ++*count;
            }
        return found;
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

// Pointers to members let one loop read and change the matching value and lock of any master. The
// baseline has neither, so code that uses them must test for null first.
struct Kind {
    int kind;
    double PackageMaster::*metric;
    bool PackageMaster::*lock;
};

const Kind kKinds[] = {{GlyphGuidelineImpl::Ascender, &PackageMaster::ascender, &PackageMaster::ascenderLocked},
                       {GlyphGuidelineImpl::Descender, &PackageMaster::descender, &PackageMaster::descenderLocked},
                       {GlyphGuidelineImpl::Baseline, nullptr, nullptr},
                       {GlyphGuidelineImpl::CapsHeight, &PackageMaster::capsHeight, &PackageMaster::capsHeightLocked},
                       {GlyphGuidelineImpl::XHeight, &PackageMaster::xHeight, &PackageMaster::xHeightLocked},
                       {GlyphGuidelineImpl::Measurement, &PackageMaster::measurement,
                        &PackageMaster::measurementLocked}};

} // namespace

TEST_F(FontGuidelines, AnOpenedFontHasOneMetricLineOfEachKindAtItsMastersValues)
{
    ASSERT_EQ(font.mastersCount(), 1);
    const QList<ovObject> lines = font.guidelines(false);
    ASSERT_EQ(lines.size(), 6);
    const PackageMaster& m = impl->currentMaster();
    EXPECT_EQ(m.ascender, 760) << "the master takes the style's metrics";
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.kind);
        int count = 0;
        const ovGlyphGuideline g = line(lines, k.kind, &count);
        ASSERT_TRUE(g.isValid());
        EXPECT_EQ(count, 1);
        // The baseline has no metric to follow and is expected at 0; the other kinds are compared
        // with the master's own value.
        EXPECT_EQ(g.centerPoint().y(), k.metric ? m.*k.metric : 0);
        EXPECT_TRUE(g.isHorizontal());
        EXPECT_FALSE(g.isLocked());
        EXPECT_EQ(g.owner(), ovObject(font));
        EXPECT_EQ(g.name(), GlyphGuidelineImpl::kindName(k.kind));
    }
    EXPECT_EQ(font.allGuidelines(), lines);
}

TEST_F(FontGuidelines, ARefreshMovesAndLocksTheLinesOnlyWhereTheMasterChanged)
{
    // The list is copied, but its entries refer to the same line objects as the font. That is why
    // a line picked from it shows the new position after a refresh.
    const QList<ovObject> before = font.guidelines(true);
    const ovGuideLine own(QPointF(0, 333), QPointF(1, 333), slHorizontal, gsGlyphGuideline);
    // With false the call returns the font's live list without a refresh, so appending here really
    // adds the line to the font.
    font.guidelines(false).append(own);
    PackageMaster& m = impl->currentMaster();
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.kind);
        if (!k.metric) {
            continue;
        }
        const ovGlyphGuideline g = line(before, k.kind);
        // Scaling by the kind gives each line a position of its own, so a value sent to the wrong
        // line is noticed. Odd kinds are locked and even ones are not, which covers both states of
        // the lock.
        m.*k.metric = 11.25 * k.kind;
        m.*k.lock = k.kind % 2 == 1;
        // Without the refresh the line stays where it was.
        EXPECT_NE(line(font.guidelines(false), k.kind).centerPoint().y(), 11.25 * k.kind);
        const QList<ovObject> after = font.guidelines(true);
        EXPECT_EQ(line(after, k.kind), g) << "the same line moves; no second one is made";
        EXPECT_EQ(g.centerPoint().y(), 11.25 * k.kind);
        EXPECT_EQ(g.vectorPoint().y(), 11.25 * k.kind);
        EXPECT_EQ(g.isLocked(), k.kind % 2 == 1);
        // A locked line still follows its master.
        m.*k.metric += 1;
        // This call alone moves the lines, without asking for the guidelines again.
        font.updateFontMetrics();
        EXPECT_EQ(g.centerPoint().y(), 11.25 * k.kind + 1);
    }
    // The baseline stays at 0 and unlocked whatever the master says.
    EXPECT_EQ(line(font.guidelines(true), GlyphGuidelineImpl::Baseline).centerPoint().y(), 0);
    EXPECT_FALSE(line(font.guidelines(true), GlyphGuidelineImpl::Baseline).isLocked());
    const QList<ovObject> now = font.guidelines(true);
    // Six metric lines and the user's own one. The refreshes in between have neither doubled a
    // line nor moved the user's line from the end.
    ASSERT_EQ(now.size(), 7);
    EXPECT_EQ(now.last(), own);
    EXPECT_EQ(own.centerPoint().y(), 333);

    // A metric line removed by hand comes back, first in the list.
    font.guidelines(false).removeOne(line(now, GlyphGuidelineImpl::XHeight));
    const QList<ovObject> again = font.guidelines(true);
    ASSERT_EQ(again.size(), 7);
    EXPECT_EQ(ovGlyphGuideline(again.first()).guideLineCode(), GlyphGuidelineImpl::XHeight);
    EXPECT_EQ(ovGlyphGuideline(again.first()).centerPoint().y(), m.xHeight);
}

TEST_F(FontGuidelines, EveryMasterHasItsLinesAndTheFontShowsTheCurrentMasters)
{
    PackageMaster bold(QStringLiteral("Bold"));
    bold.ascender = 800;
    bold.ascenderLocked = true;
    impl->masters.append(bold);
    // Appending can move the masters in memory, so the cached current master is dropped and looked
    // up again by the next call.
    impl->currentMasterCache = nullptr;
    const QList<ovObject> shown = font.allGuidelines();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown, font.guidelines(false));
    EXPECT_EQ(line(shown, GlyphGuidelineImpl::Ascender).centerPoint().y(), 760);
    // The lines belong to the master and are held in its own list, so they can be examined here
    // while another master is current.
    const QList<ovObject> other = impl->masters[1].guidelines;
    ASSERT_EQ(other.size(), 6) << "the refresh makes every master's lines";
    EXPECT_EQ(line(other, GlyphGuidelineImpl::Ascender).centerPoint().y(), 800);
    EXPECT_TRUE(line(other, GlyphGuidelineImpl::Ascender).isLocked());
    // No line object may be shared between masters, or moving a metric of one would shift the line
    // of the other.
    for (const ovObject& o : other)
        EXPECT_FALSE(shown.contains(o));
    EXPECT_EQ(font.allGuidelines(), shown) << "asking again makes no new lines";

    // Another current master shows its own lines.
    impl->setKeyLayer(QStringLiteral("Bold"), false);
    ASSERT_EQ(font.master(), "Bold");
    // Switching the master brings up the lines that were already made for it; the comparison is by
    // object, so newly made ones would fail.
    EXPECT_EQ(font.allGuidelines(), other);
    EXPECT_EQ(font.guidelines(false), other);
}

TEST(FontGuidelinesOfNoFont, AnEmptyHandleHasNone)
{
    const ovPackage none;
    EXPECT_TRUE(none.allGuidelines().isEmpty());
    EXPECT_TRUE(none.guidelines(true).isEmpty());
    // The list returned by an empty handle can be changed without harm, but the change is gone at
    // the next call.
    none.guidelines(false).append(ovObject(new ObjectImpl));
    EXPECT_TRUE(none.guidelines(false).isEmpty()) << "what is added to no font is kept nowhere";
    none.updateFontMetrics();
}

TEST_F(FontGuidelines, ZonesGoToGuidelinesAndBackBesideTheMetricLines)
{
    ovZone cap, base;
    cap.name = QStringLiteral("cap");
    cap.position = 700;
    cap.width = 16;
    base.name = QStringLiteral("base");
    base.position = 0;
    base.width = 15;
    font.convertZonesToGuidelines({cap}, {base});
    const QList<ovObject> lines = font.guidelines(true);
    // Six metric lines and one line for each of the two zones.
    ASSERT_EQ(lines.size(), 8) << "the metric lines stay";
    int zones = 0;
    for (const ovObject& o : lines)
        zones += ovGuideLine(o).isZone() ? 1 : 0;
    EXPECT_EQ(zones, 2);

    // This form hands the zones back through the two lists, while the form without arguments
    // writes them into the current master.
    QList<ovZone> top, bottom;
    font.updateZonesFromGuidelines(top, bottom);
    ASSERT_EQ(top.size(), 1);
    ASSERT_EQ(bottom.size(), 1);
    EXPECT_EQ(top[0].name, "cap");
    EXPECT_EQ(top[0].position, 700);
    EXPECT_EQ(top[0].width, 16);
    EXPECT_EQ(bottom[0].name, "base");
    EXPECT_EQ(bottom[0].width, 15);
    PackageMaster& m = impl->currentMaster();
    // The top zones are emptied first, so that finding them again proves the call filled them from
    // the guidelines.
    m.fontZonesT.clear();
    font.updateZonesFromGuidelines();
    EXPECT_EQ(m.fontZonesT, top);
    EXPECT_EQ(m.fontZonesB, bottom);

    // Converting again replaces the zone lines and keeps every other line.
    font.convertZonesToGuidelines({}, {base});
    // Of the eight lines the two zone lines are taken out and one is added: 8 - 2 + 1 = 7. The
    // empty top list means that no top zone is left when the zones are read back.
    EXPECT_EQ(font.guidelines(false).size(), 7);
    font.updateZonesFromGuidelines();
    EXPECT_TRUE(m.fontZonesT.isEmpty());
    EXPECT_EQ(m.fontZonesB.size(), 1);

    const ovPackage none;
    none.updateZonesFromGuidelines();
    // The lists still hold the zones read earlier, so an implementation that cleared them before
    // checking for a font would be noticed.
    none.updateZonesFromGuidelines(top, bottom);
    none.convertZonesToGuidelines({cap}, {});
    EXPECT_EQ(top.size(), 1) << "no font leaves the lists alone";
}
