// Values derived from preferences: rounding, code points and glyph-name modes, snap flags, the
// measuring overrides, theme values, tracer scales, user data paths, fonts and window layouts.
#include "prefs_fixture.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

// The preferences are static, so whatever a test writes outlives it. TearDown puts the defaults
// back and turns the dark theme off before the base fixture takes its own setup down.
class Derived : public PrefsTest {
protected:
    void TearDown() override
    {
        ovPreferences::init();
        ovPreferences::setDark(false);
        PrefsTest::TearDown();
    }
};

// The tests compare the family names Qt reads from these files, so they need the real fonts
// installed.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

} // namespace

// Each row sets the four switches and gives the expected result of the coordinate rounding, its
// downward and upward forms and the kerning rounding. Halves go away from zero: -2.5 becomes -3
// and 2.5 becomes 3.
TEST_F(Derived, RoundingFollowsTheRoundingSettings)
{
    struct Case {
        bool strong;
        int coordinates;
        bool metrics, kerning;
        double x;
        double vr, vrDown, vrUp, vk;
    };
    // Two tolerances are at work. With nothing rounding, 2.9999999 snaps to 3 even in the downward
    // form, while 2.9999 is 1e-4 away and stays. Under strong rounding the downward form gives 2
    // for 2.9999999, yet the upward form still takes 4 + 1e-13 as 4 and not 5.
    const Case cases[] = {
        // Nothing rounds: only values within 1e-5 of an integer snap to it.
        {false, 0, false, false, 2.9999999, 3, 3, 3, 3},
        {false, 0, false, false, 2.9999, 2.9999, 2.9999, 2.9999, 2.9999},
        {false, 0, false, false, -2.5, -2.5, -2.5, -2.5, -2.5},
        // Strong rounding rounds everything.
        {true, 0, false, false, 2.9999999, 3, 2, 3, 3},
        {true, 0, false, false, -2.5, -3, -3, -2, -3},
        {true, 0, false, false, 2.5, 3, 2, 3, 3},
        {true, 0, false, false, 4 + 1e-13, 4, 4, 4, 4},
        // The coordinate mode rounds both; metrics rounding only coordinates; kerning only kerning.
        {false, 2, false, false, 1.4, 1, 1, 2, 1},
        {false, 0, true, false, 1.6, 2, 1, 2, 1.6},
        {false, 0, false, true, 1.6, 1.6, 1.6, 1.6, 2},
        {false, 0, false, true, -0.5, -0.5, -0.5, -0.5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strong << c.coordinates << c.metrics << c.kerning << " x=" << c.x);
        ovPreferences::setEditorStrongRound(c.strong);
        // These three are written straight to the members, which leaves the settings store out of
        // the test.
        ovPreferences::_editorRoundCoordinates = c.coordinates;
        ovPreferences::_editorRoundMetrics = c.metrics;
        ovPreferences::_editorRoundKerning = c.kerning;
        EXPECT_DOUBLE_EQ(ovPreferences::_vr(c.x), c.vr);
        EXPECT_DOUBLE_EQ(ovPreferences::_vr_down(c.x), c.vrDown);
        EXPECT_DOUBLE_EQ(ovPreferences::_vr_up(c.x), c.vrUp);
        EXPECT_DOUBLE_EQ(ovPreferences::_vk(c.x), c.vk);
        // The flag answers for strong rounding or a nonzero coordinate mode only. The metrics
        // switch makes _vr round too, but this flag stays false for it. The value getter returns
        // the mode as set, without the strong flag mixed in.
        EXPECT_EQ(ovPreferences::editorRoundCoordinates(), c.strong || c.coordinates != 0);
        EXPECT_EQ(ovPreferences::editorRoundCoordinatesValue(), c.coordinates);
    }
    // The stored request does not touch the live flag.
    ovPreferences::setEditorStrongRound(false);
    // Requests for both false and true are made, so the live flag would end up true if the request
    // leaked into it.
    ovPreferences::setEditorStrongRoundRequested(false, true);
    ovPreferences::setEditorStrongRoundRequested(true, true);
    EXPECT_FALSE(ovPreferences::_editorStrongRound);
}

TEST_F(Derived, CodePointsAndGlyphNameModes)
{
    struct Case {
        bool upper;
        unsigned code;
        const char* text;
    };
    // Hexadecimal with at least four digits, padded with zeros: 65 gives "0041", and 0x10ffff
    // keeps its six digits. The case switch affects the letters only.
    const Case cases[] = {{true, 65, "0041"}, {false, 65, "0041"}, {false, 128512, "1f600"}, {true, 128512, "1F600"},
                          {true, 0, "0000"},  {false, 0xabc, "0abc"}, {true, 0x10ffff, "10FFFF"}};
    for (const Case& c : cases) {
        ovPreferences::_fontUnicodeUppercase = c.upper;
        EXPECT_EQ(ovPreferences::unicode2text(c.code), QLatin1String(c.text)) << c.code;
    }
    struct Mode {
        int stored;
        bool upper;
        int mode;
    };
    // The stored mode comes back unchanged except for 4, which splits by letter case: 4 with
    // uppercase code points, 5 with lowercase.
    const Mode modes[] = {{0, true, 0}, {1, false, 1}, {3, false, 3}, {4, true, 4}, {4, false, 5}};
    for (const Mode& m : modes) {
        ovPreferences::_fontNewNames = m.stored;
        ovPreferences::_fontUnicodeUppercase = m.upper;
        EXPECT_EQ(ovPreferences::niceNameMode(), m.mode) << m.stored << m.upper;
    }
}

// setSnapFlags returns the mask it replaces, so a caller can switch all snapping off with 0 and
// later hand the old mask back.
TEST_F(Derived, SnapFlagsSuspendAndRestore)
{
    // Defaults: everything but the grid.
    EXPECT_EQ(ovPreferences::getSnapFlags(), 0x7ffu & ~32u);
    // Grid is bit 5 and hints bit 2. Turning the first on and the second off takes the mask from
    // 0x7df to 0x7fb.
    ovPreferences::setSnapToGrid(true);
    ovPreferences::setSnapToHints(false);
    const unsigned mask = ovPreferences::getSnapFlags();
    EXPECT_EQ(mask, 0x7ffu & ~4u);
    // Drops what the two setters above announced, so the later check for no notices covers the
    // mask calls alone.
    notices.clear();
    EXPECT_EQ(ovPreferences::setSnapFlags(0), mask);
    EXPECT_FALSE(ovPreferences::_snapToGrid || ovPreferences::_snapToZones || ovPreferences::_snapToGuidelines);
    EXPECT_EQ(ovPreferences::setSnapFlags(mask), 0u);
    EXPECT_EQ(ovPreferences::getSnapFlags(), mask);
    EXPECT_TRUE(ovPreferences::_snapToGrid);
    EXPECT_FALSE(ovPreferences::_snapToHints);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("snap.grid")).toBool(), true); // the setter's write, not the mask's
    // Bit 10 on its own turns on the zones.
    ovPreferences::setSnapFlags(1u << 10);
    EXPECT_TRUE(ovPreferences::_snapToZones);
    EXPECT_FALSE(ovPreferences::_snapToCenters); // a smart-snap switch, outside the mask
}

// The Meter getters return the plain preference until the measuring tool is active, then force
// their displays on. Coordinates are the exception: the value then depends on the view lane in use
// and on whether a drag is going on.
TEST_F(Derived, MeasuringToolForcesDisplays)
{
    EXPECT_FALSE(ovPreferences::snapToCentersMeter());
    EXPECT_FALSE(ovPreferences::showPinNameMeter());
    EXPECT_FALSE(ovPreferences::editorShowCurvesMeter());
    EXPECT_EQ(ovPreferences::editorShowCoordinatesMeter(), 1);
    // With the tool inactive the getter passes the stored mode through. Setting it to 2 also makes
    // the later results of 1 stand out as the tool's own choice.
    ovPreferences::_editorShowCoordinates = 2;
    EXPECT_EQ(ovPreferences::editorShowCoordinatesMeter(), 2);

    ovPreferences::setMeterToolActive(true);
    EXPECT_TRUE(ovPreferences::snapToCentersMeter());
    EXPECT_TRUE(ovPreferences::showPinNameMeter());
    EXPECT_TRUE(ovPreferences::editorShowCurvesMeter());
    EXPECT_TRUE(ovPreferences::editorShowNodeOffsetMeter());
    // Coordinates not shown in the outline lane: the selected nodes' coordinates.
    EXPECT_EQ(ovPreferences::editorShowCoordinatesMeter(), 1);
    // The last argument selects the lane: 1 sets the normal lane here and 256 the alternative one,
    // so the two can differ.
    ovPreferences::view.setShow(true, ovPreferencesView::ViewCoordinates, 1);
    EXPECT_EQ(ovPreferences::editorShowCoordinatesMeter(), 2);
    ovPreferences::setViewAlternative(true);
    EXPECT_EQ(ovPreferences::editorShowCoordinatesMeter(), 1); // the alternative lane has it off
    ovPreferences::view.setShow(true, ovPreferencesView::ViewCoordinates, 256);
    EXPECT_EQ(ovPreferences::editorShowCoordinatesMeter(), 2);
    // During a drag the result falls back to 1 even though the lane shows coordinates.
    ovPreferences::setMeterToolDrag(true);
    EXPECT_EQ(ovPreferences::editorShowCoordinatesMeter(), 1);
    // The drag flag is still set at this point. It alone keeps snapping to centers on, while the
    // coordinate mode returns to the stored 2 and the pin names go off again.
    ovPreferences::setMeterToolActive(false);
    EXPECT_TRUE(ovPreferences::snapToCentersMeter());
    EXPECT_EQ(ovPreferences::editorShowCoordinatesMeter(), 2);
    EXPECT_FALSE(ovPreferences::showPinNameMeter());
}

// Without an argument markLightness follows the current theme, with one it answers for the theme
// asked about. The light results differ, 195 against 192, so the two calls are not
// interchangeable; the dark ones are both 63.
TEST_F(Derived, ThemeValues)
{
    EXPECT_EQ(ovPreferences::markLightness(), 195);
    EXPECT_EQ(ovPreferences::markLightness(false), 192);
    EXPECT_EQ(ovPreferences::markLightness(true), 63);
    EXPECT_EQ(ovPreferences::checker1(), QColor(0xfa, 0xfa, 0xfa));
    EXPECT_EQ(ovPreferences::checker2(), QColor(0xf4, 0xf4, 0xf4));
    EXPECT_FALSE(ovPreferences::darkFont());
    ovPreferences::setDark(true);
    EXPECT_EQ(ovPreferences::markLightness(), 63);
    EXPECT_EQ(ovPreferences::checker1(), QColor(0x1e, 0x1e, 0x1e));
    EXPECT_EQ(ovPreferences::checker2(), QColor(0x32, 0x33, 0x34));
    EXPECT_TRUE(ovPreferences::darkFont());
    EXPECT_FALSE(ovPreferences::darkCanvas()); // the glyph canvas stays light by default
    // The canvas needs its own switch on top of the dark theme. The preview is dark along with it
    // until its preference is turned off, which leaves the canvas setting alone.
    ovPreferences::setGeneralDarkGlyph(true);
    EXPECT_TRUE(ovPreferences::darkCanvas());
    EXPECT_TRUE(ovPreferences::darkPreview());
    ovPreferences::setEditorDarkPreview(false);
    EXPECT_FALSE(ovPreferences::darkPreview());
    // Bright marks override the theme: both variants give 128.
    ovPreferences::setFontMarkBright(true);
    EXPECT_EQ(ovPreferences::markLightness(true), 128);
    EXPECT_EQ(ovPreferences::markLightness(false), 128);
}

// The options2tracer calls take no argument because they read the preference. Smoothness is scaled
// by ten and rounded to the nearest step on the way back: 34.9 gives 3.49 and so 3, while 35 gives
// 3.5 and so 4.
TEST_F(Derived, TracerScales)
{
    EXPECT_DOUBLE_EQ(ovPreferences::tracer2options_precision(7), 30);
    EXPECT_DOUBLE_EQ(ovPreferences::options2tracer_precision(), 7);
    EXPECT_DOUBLE_EQ(ovPreferences::tracer2options_smoothness(3), 30);
    EXPECT_EQ(ovPreferences::options2tracer_smoothness(), 3);
    ovPreferences::setOperationsTraceSmoothness(34.9);
    EXPECT_EQ(ovPreferences::options2tracer_smoothness(), 3);
    ovPreferences::setOperationsTraceSmoothness(35);
    EXPECT_EQ(ovPreferences::options2tracer_smoothness(), 4);
}

TEST_F(Derived, UserDataPathsUnderTheGenericDataLocation)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Stops the test before pathAutoSave() creates a folder outside the home directory the fixture
    // set up.
    ASSERT_TRUE(data.startsWith(QDir::homePath())); // the test's temporary home
    const QString folder = data + QStringLiteral("/Orvanta/Orvanta 8");
    EXPECT_EQ(ovPreferences::_dataPath, folder);
    // Asking for the path also creates the folder, which the isDir check below relies on. The
    // second call further down must return the same path when the folder already exists.
    const QString autosave = ovPreferences::pathAutoSave();
    EXPECT_EQ(autosave, folder + QStringLiteral("/Autosave"));
    EXPECT_TRUE(QFileInfo(autosave).isDir());
    EXPECT_EQ(ovPreferences::pathFileDraftmere(), folder + QStringLiteral("/draftmere.ykc"));
    EXPECT_EQ(ovPreferences::pathAutoSave(), autosave); // an existing folder is fine
}

TEST_F(Derived, UserDataPathsAreEmptyWhenTheFolderCannotBeMade)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir(data).removeRecursively();
    // The parent folder has to exist, or the blocking file could not be created in it.
    QDir().mkpath(QFileInfo(data).path());
    {
        QFile blocker(data); // a file where the data folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The folder is worked out in init(), so it has to run again with the blocker in place. Both
    // paths must then be empty instead of naming a folder that cannot exist.
    ovPreferences::init();
    EXPECT_EQ(ovPreferences::pathAutoSave(), QString());
    EXPECT_EQ(ovPreferences::pathFileDraftmere(), QString());
    // The blocker goes before TearDown, which calls init() again.
    QFile::remove(data);
}

TEST_F(Derived, RegisteredFontsAndTheirFallbacks)
{
    ASSERT_TRUE(QFileInfo::exists(QLatin1String(kDejaVu)));
    // Set before loading, because a caption font that fails to register takes its value from this
    // member.
    ovPreferences::_fontCaption = QFont(QStringLiteral("Caption Fallback"), 7);
    // The result is false when either file fails, yet the good one is still registered. Only the
    // condensed variant falls back, with a negative id and an empty family name.
    EXPECT_FALSE(ovPreferences::loadNamecaptionFont(QLatin1String(kDejaVu), QStringLiteral("/no/such/font.ttf")));
    EXPECT_EQ(ovPreferences::_namecaptionFontFamilyName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(ovPreferences::_namecaptionFont.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_LT(ovPreferences::_namecaptioncondensedFontId, 0);
    EXPECT_EQ(ovPreferences::_namecaptioncondensedFont, ovPreferences::_fontCaption);
    EXPECT_TRUE(ovPreferences::_namecaptioncondensedFontFamilyName.isEmpty());

    EXPECT_FALSE(ovPreferences::loadWorkFont(QStringLiteral("/no/such/font.ttf")));
    // A failed load leaves the default font, not the caption font used as the fallback above.
    EXPECT_EQ(ovPreferences::_workFont, QFont());
    EXPECT_TRUE(ovPreferences::loadWorkFont(QLatin1String(kDejaVuMono)));
    EXPECT_EQ(ovPreferences::_workFontFamilyName, QStringLiteral("DejaVu Sans Mono"));

    // The template font: the registered one while the user keeps the default family.
    ovPreferences::_fontTemplate = QFont();
    EXPECT_FALSE(ovPreferences::loadTemplateFont(QStringLiteral("/no/such/font.ttf")));
    // With no registered font even the true argument gives the user's own preference. After a
    // successful load it gives the registered font, but only until the user picks another family;
    // the false argument returns the preference throughout.
    EXPECT_EQ(ovPreferences::fontTemplate(true), ovPreferences::_fontTemplate);
    ASSERT_TRUE(ovPreferences::loadTemplateFont(QLatin1String(kDejaVu)));
    EXPECT_EQ(ovPreferences::fontTemplate(true).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(ovPreferences::fontTemplate(false), ovPreferences::_fontTemplate);
    const QFont chosen(QStringLiteral("DejaVu Serif"), 30);
    ovPreferences::setFontTemplate(chosen);
    EXPECT_EQ(ovPreferences::fontTemplate(true), chosen);
    EXPECT_EQ(ovPreferences::_templateFont.family(), QStringLiteral("DejaVu Sans")); // registered: kept
    // The id is static, so it is cleared by hand to keep later tests from seeing a registered
    // template font.
    ovPreferences::_templateFontId = -1;
}

TEST_F(Derived, MonospacedFontFromItsDescription)
{
    // QFont::family() returns the requested name, so this holds whether or not Menlo is installed.
    EXPECT_EQ(ovPreferences::getFontMonospaced(0).family(), QStringLiteral("Menlo"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"), 10);
    ovPreferences::setFontMonospaced(mono.toString());
    EXPECT_EQ(stored(QStringLiteral("font.monospaced")).toString(), mono.toString());
    // A positive size replaces the one in the description, 14.5 for 10. With -1 the line numbers
    // below keep the described 10.
    const QFont f = ovPreferences::getFontMonospaced(14.5);
    EXPECT_EQ(f.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 14.5);
    EXPECT_EQ(ovPreferences::getFontLineNumbers(-1).pointSize(), 10);
    ovPreferences::load(QSettings());
    // No line-number font was set in this test; after a load its description is that of the
    // monospaced font.
    EXPECT_EQ(ovPreferences::fontLineNumbers(), mono.toString());
    // Text that is no font description must still yield a font with a family name.
    ovPreferences::setFontMonospaced(QStringLiteral("not,a,font,description,at,all,zz"));
    EXPECT_FALSE(ovPreferences::getFontMonospaced(0).family().isEmpty());
}

TEST_F(Derived, WindowLayoutRoundTrip)
{
    QTemporaryDir dir;
    // Declared after the folder, so the settings object is destroyed first and can still write its
    // file.
    QSettings s(dir.filePath(QStringLiteral("layout.ini")), QSettings::IniFormat);
    QMainWindow window;
    EXPECT_FALSE(ovPreferences::loadLayout(&window, s)); // neither key stored

    auto* dock = new QDockWidget(QStringLiteral("Panel"), &window);
    // QMainWindow saves and restores dock widgets by object name, so both windows need a dock with
    // this same name.
    dock->setObjectName(QStringLiteral("panel"));
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.resize(640, 480);
    ovPreferences::saveLayout(&window, s);
    const QString geometry = s.value(QStringLiteral("__geo_data")).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(geometry).hasMatch());
    EXPECT_FALSE(s.value(QStringLiteral("__state_data")).toString().isEmpty());

    QMainWindow other;
    auto* dock2 = new QDockWidget(QStringLiteral("Panel"), &other);
    dock2->setObjectName(QStringLiteral("panel"));
    // Placed on the opposite side, so finding it on the left after loading proves that the stored
    // state was applied.
    other.addDockWidget(Qt::RightDockWidgetArea, dock2);
    EXPECT_TRUE(ovPreferences::loadLayout(&other, s));
    EXPECT_EQ(other.dockWidgetArea(dock2), Qt::LeftDockWidgetArea);

    s.setValue(QStringLiteral("__state_data"), QStringLiteral("00ff00ff"));
    EXPECT_FALSE(ovPreferences::loadLayout(&other, s)); // a state that does not restore
    // Without a state key the stored geometry is enough for success; a state that is present but
    // unusable makes the call fail.
    s.remove(QStringLiteral("__state_data"));
    EXPECT_TRUE(ovPreferences::loadLayout(&other, s));
}
