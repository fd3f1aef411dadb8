// View option sets: defaults, masks in both lanes, the measuring overrides and the text form.
#include "prefs_fixture.h"

namespace {

using View = ovPreferencesView;

// The measuring and alternative-view flags are static members that change what show() answers, so
// a test that leaves one set would alter the results of the next. Teardown puts all three back to
// false before the base fixture's own teardown runs.
class ViewOptions : public PrefsTest {
protected:
    void TearDown() override
    {
        ovPreferences::_meterToolActive = false;
        ovPreferences::_meterToolDrag = false;
        ovPreferences::_viewAlternative = false;
        PrefsTest::TearDown();
    }
};

} // namespace

TEST_F(ViewOptions, DefaultSetAndNames)
{
    View v;
    EXPECT_EQ(v.showValue(View::ViewGlyphMetrics), 7u);
    EXPECT_EQ(v.showValue(View::ViewKerningGroups), 4u);
    EXPECT_EQ(v.lockValue(View::ViewFontMetrics), 1u);
    EXPECT_EQ(v.snapValue(View::ViewHints), 1u);
    // The default set locks exactly one option, so together with the check above this proves that
    // font metrics is the locked one and all others are free.
    int locked = 0;
    for (int i = 0; i < View::ViewCount; ++i)
        locked += v.lockValue(i) != 0;
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(View::name(2), QStringLiteral("Element Guides"));
    EXPECT_EQ(View::shortName(29), QStringLiteral("CharacterPlaceholders"));
    EXPECT_EQ(View::shortName(22), QStringLiteral("None"));
    // Index 46 is the last valid one. An index past it or below zero gives an empty name, and
    // code() answers -1 for a text it does not know, matching case exactly.
    EXPECT_EQ(View::name(47), QString());
    EXPECT_EQ(View::shortName(-1), QString());
    EXPECT_EQ(View::code(QStringLiteral("GlyphGuides")), 0);
    EXPECT_EQ(View::code(QStringLiteral("glyphguides")), -1);
    EXPECT_EQ(View::code(QStringLiteral("ShowTension")), 46);
    // Every short name is unique, so code() finds each option back.
    for (int i = 0; i < View::ViewCount; ++i)
        EXPECT_EQ(View::code(View::shortName(i)), i) << i;
}

TEST_F(ViewOptions, StoreBeginsWithGlyphGuidesAndSkipsZeroMasks)
{
    View v;
    // Entries run option by option, show before snap, and a zero mask writes nothing: neither
    // glyph guides nor font guides is locked by default, so no lock entry stands between their
    // show and snap.
    EXPECT_TRUE(v.store().startsWith(
        QStringLiteral("showGlyphGuides=1;snapGlyphGuides=1;showFontGuides=1;snapFontGuides=1;")));
    v.clear();
    EXPECT_EQ(v.store(), QString());
    // The setters that take a whole mask have the value first and the index second. Masks are
    // written as lowercase hex without a prefix.
    v.setShowValue(0x1a3, View::ViewGrid);
    EXPECT_EQ(v.store(), QStringLiteral("showGrid=1a3;"));
}

TEST_F(ViewOptions, EveryOptionAndModeRoundTripsThroughText)
{
    const int modes[] = {View::ViewModeOutline, View::ViewModeMetrics, View::ViewModeKerning, View::ViewModeText};
    // A mask holds two lanes of mode bits, the second one 8 bits above the first: mode bit 1 is
    // 0x1 in lane 0 and 0x100 in lane 8.
    for (int lane : {0, 8}) {
        for (int mode : modes) {
            for (int i = 0; i < View::ViewCount; ++i) {
                SCOPED_TRACE(QStringLiteral("option %1 mode %2 lane %3").arg(i).arg(mode).arg(lane).toStdString());
                View v;
                v.clear();
                const int bits = mode << lane;
                v.setShow(true, i, bits);
                v.setLock(true, i, bits);
                v.setSnap(true, i, bits);
                // This set starts with the defaults, not cleared, so the equality below also
                // proves that load() drops whatever the text does not mention.
                View back;
                back.load(v.store());
                EXPECT_EQ(back, v);
                // The third argument true asks for the stored bit alone, without the measuring
                // overrides.
                EXPECT_TRUE(back.show(i, bits, true));
                EXPECT_TRUE(back.lock(i, bits));
                EXPECT_TRUE(back.snap(i, bits));
                // 8 - lane turns 0 into 8 and 8 into 0, so the same mode is asked for in the lane
                // that was not set.
                const int otherLane = mode << (8 - lane);
                EXPECT_FALSE(back.show(i, otherLane, true));
                EXPECT_FALSE(back.lock(i, otherLane));
            }
        }
    }
}

TEST_F(ViewOptions, SettersOrAndClearBitsAndIgnoreBadIndexes)
{
    View v;
    v.setShow(true, View::ViewGrid, 0x102);
    EXPECT_EQ(v.showValue(View::ViewGrid), 0x102u);
    // Only the given bits are cleared: 0x102 without 0x100 leaves 0x2.
    v.setShow(false, View::ViewGrid, 0x100);
    EXPECT_EQ(v.showValue(View::ViewGrid), 0x2u);
    const QString before = v.store();
    // Indexes 47, -1 and 100 lie outside the table; the last call passes mask 5 for index 100. The
    // stored text shows that no neighbouring option was touched, and the reads below answer false
    // and 0.
    v.setShow(true, 47, 1);
    v.setLock(true, -1, 1);
    v.setSnapValue(5, 100);
    EXPECT_EQ(v.store(), before);
    EXPECT_FALSE(v.show(47, 1, true));
    EXPECT_EQ(v.lockValue(-3), 0u);
}

TEST_F(ViewOptions, LoadSkipsBadEntriesAndEmptyTextGivesDefaults)
{
    View v;
    // An empty text means that nothing was saved, so it gives the defaults. The same object is
    // then loaded again to show that a new text replaces the old state.
    v.load(QString());
    EXPECT_EQ(v, View());

    // Skipped here are the empty entry, the unknown names (lockNoSuch, junk), the value that is
    // not hex (zz) and the entry without "=". The good entries around them still apply, including
    // lockNone, since "None" is the real short name of option 22.
    v.load(QStringLiteral("showGrid=3;;lockNoSuch=1;snapGrid=zz;showNodes;junk=4;lockNone=2;showGrid=5;snapHints"
                          "=7fffffff;showPins=80000000;"));
    EXPECT_EQ(v.showValue(View::ViewGrid), 5u); // the later entry wins
    EXPECT_EQ(v.snapValue(View::ViewGrid), 0u);
    EXPECT_EQ(v.lockValue(22), 2u);
    EXPECT_EQ(v.snapValue(View::ViewHints), 0x7fffffffu);
    EXPECT_EQ(v.showValue(View::ViewPins), 0u); // bit 31 does not parse as a signed value
    EXPECT_EQ(v.showValue(View::ViewNodes), 0u);
    // A text where nothing applies leaves every mask empty, not the defaults.
    v.load(QStringLiteral("nothing here"));
    View empty;
    empty.clear();
    EXPECT_EQ(v, empty);

    int value = 0;
    // decode() returns the option's index and hands the mask back through its second argument; a
    // missing "=" or an unknown name gives -1.
    EXPECT_EQ(View::decode(QStringLiteral("showZones=1f"), value), 10);
    EXPECT_EQ(value, 0x1f);
    EXPECT_EQ(View::decode(QStringLiteral("showZones"), value), -1);
    EXPECT_EQ(View::decode(QStringLiteral("showZonez=1"), value), -1);
}

TEST_F(ViewOptions, HighBitMaskIsWrittenButNotReadBack)
{
    View v;
    // store() writes the mask as unsigned, but 80000001 is beyond the signed range that load()
    // accepts, so that entry is skipped and the mask stays 0. The glyph guides check shows that
    // the other entries of the same text still load.
    v.setShowValue(int(0x80000001u), View::ViewRulers);
    EXPECT_TRUE(v.store().contains(QStringLiteral("showRulers=80000001;")));
    View back;
    back.load(v.store());
    EXPECT_EQ(back.showValue(View::ViewRulers), 0u);
    EXPECT_EQ(back.showValue(View::ViewGlyphGuides), 1u);
}

TEST_F(ViewOptions, MeasuringToolOverridesApplyToOutlineModeOnly)
{
    View v;
    // With every mask empty except coordinates and thickness, a true answer for any other option
    // can come only from an override.
    v.clear();
    v.setShow(true, View::ViewCoordinates, 1);
    v.setShow(true, View::ViewThickness, 1);
    ovPreferences::_editorMeterCoordinates = false;
    ovPreferences::_meterToolActive = true;

    struct Case {
        int index;
        bool active, drag;
        bool shown;
    };
    // An active tool turns on glyph metrics, nodes and option 42 although their masks are empty,
    // and hides coordinates while their preference is off. A drag turns on option 45 but hides
    // thickness despite its stored bit. The grid has no override, so its empty mask decides.
    const Case cases[] = {
        {View::ViewGlyphMetrics, true, false, true}, {View::ViewNodes, true, false, true},
        {45, false, true, true},                     {42, true, false, true},
        {42, false, true, false},                    {View::ViewCoordinates, true, false, false},
        {View::ViewThickness, true, false, true},    {View::ViewThickness, false, true, false},
        {View::ViewGrid, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ovPreferences::_meterToolActive = c.active;
        ovPreferences::_meterToolDrag = c.drag;
        EXPECT_EQ(v.show(c.index, View::ViewModeOutline, false), c.shown);
    }
    ovPreferences::_meterToolActive = true;
    ovPreferences::_meterToolDrag = false;
    EXPECT_TRUE(v.show(View::ViewCoordinates, 1, true)); // the stored answer
    ovPreferences::_editorMeterCoordinates = true;
    EXPECT_TRUE(v.show(View::ViewCoordinates, 1, false));
    EXPECT_FALSE(v.show(View::ViewNodes, View::ViewModeMetrics, false)); // not outline mode

    // In the alternative view the outline mode of the alternative lane is the one overridden.
    ovPreferences::_viewAlternative = true;
    // 256 is outline bit 1 moved up 8 bits. With the alternative view on, plain bit 1 is no longer
    // overridden and falls back to the empty mask.
    EXPECT_TRUE(v.show(View::ViewNodes, 256, false));
    EXPECT_FALSE(v.show(View::ViewNodes, 1, false));
}

TEST_F(ViewOptions, StoreKeepsBothSetsUnderTheirKeys)
{
    ovPreferences::view.setShow(true, View::ViewGrid, 1);
    // Cleared first, so that the saved text is the single entry compared below.
    ovPreferences::viewDraftmere.clear();
    ovPreferences::viewDraftmere.setShow(true, View::ViewHints, 0x200);
    ovPreferences::saveView();
    EXPECT_EQ(stored(QStringLiteral("view")).toString(), ovPreferences::view.store());
    EXPECT_EQ(stored(QStringLiteral("view.draftmere")).toString(), QStringLiteral("showHints=200;"));
    // These are copies taken before load() overwrites both static sets, which makes the comparison
    // one between saved and reloaded state.
    const View glyph = ovPreferences::view, draft = ovPreferences::viewDraftmere;
    ovPreferences::load(QSettings());
    EXPECT_EQ(ovPreferences::view, glyph);
    EXPECT_EQ(ovPreferences::viewDraftmere, draft);
    EXPECT_TRUE(notices.isEmpty());
}
