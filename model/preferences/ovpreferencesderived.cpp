// Values derived from preferences and tool flags: rounding, code-point and glyph-name display,
// snap flags, measuring overrides, theme colours, the fonts registered at start-up, the user data
// folders and main-window layouts.
#include "model/preferences/ovpreferences.h"

#include "model/storage/ovgraphics.h"
#include "tessaron/support/Strings.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMainWindow>
#include <QStandardPaths>

#include <cmath>

// Each registered font is kept as a font, a family name and an id that registerFont() fills
// together. The id is -1 before registration and also after a failed one, so a test for a negative
// id covers both cases.
QFont ovPreferences::_templateFont;
QString ovPreferences::_templateFontFamilyName;
int ovPreferences::_templateFontId = -1;
QFont ovPreferences::_workFont;
QString ovPreferences::_workFontFamilyName;
int ovPreferences::_workFontId = -1;
QFont ovPreferences::_namecaptionFont;
QString ovPreferences::_namecaptionFontFamilyName;
int ovPreferences::_namecaptionFontId = -1;
QFont ovPreferences::_namecaptioncondensedFont;
QString ovPreferences::_namecaptioncondensedFontFamilyName;
int ovPreferences::_namecaptioncondensedFontId = -1;
QString ovPreferences::_fontMonospacedDefault = QStringLiteral("Menlo");
QString ovPreferences::_fontLineNumbers;

bool ovPreferences::_isDark = false;
bool ovPreferences::_meterToolActive = false;
bool ovPreferences::_meterToolDrag = false;
bool ovPreferences::_pantographActive = false;
// Starts on, so _vr() and _vk() give whole numbers whatever the rounding preferences say, until
// setEditorStrongRound(false) is called.
bool ovPreferences::_editorStrongRound = true;

// --- Window layout ------------------------------------------------------------------------------

void ovPreferences::saveLayout(QMainWindow* window, QSettings& settings)
{
    // Both byte arrays are stored as hexadecimal text, which loadLayout() decodes again. The 0
    // passed to saveState() is a layout version: restoreState() refuses a state saved under a
    // different number, so the two must change together.
    settings.setValue(QStringLiteral("__geo_data"), QString::fromLatin1(window->saveGeometry().toHex()));
    settings.setValue(QStringLiteral("__state_data"), QString::fromLatin1(window->saveState(0).toHex()));
}

bool ovPreferences::loadLayout(QMainWindow* window, const QSettings& settings)
{
    const QByteArray geometry =
        QByteArray::fromHex(settings.value(QStringLiteral("__geo_data")).toString().toLatin1());
    const QByteArray state = QByteArray::fromHex(settings.value(QStringLiteral("__state_data")).toString().toLatin1());
    // A missing key decodes to an empty array. With neither part stored, the window is left
    // untouched and the caller gets false, the same result as a failed restore.
    if (geometry.isEmpty() && state.isEmpty())
        return false;
    bool ok = true;
    if (!geometry.isEmpty())
        ok = window->restoreGeometry(geometry) && ok;
    // The restore call stands to the left of && so that it runs even when the geometry was
    // refused; swapping the operands would skip the state after a failed geometry.
    if (!state.isEmpty())
        ok = window->restoreState(state, 0) && ok;
    return ok;
}

// --- User data paths ----------------------------------------------------------------------------

static bool makeFolder(const QString& path)
{
    // An existing folder is accepted at once; otherwise mkpath() also creates the missing parents.
    return QFileInfo(path).isDir() || QDir(QStringLiteral("/")).mkpath(path);
}

QString ovPreferences::pathAutoSave()
{
    const QString folder = userDataFolder() + QStringLiteral("/Autosave");
    return makeFolder(folder) ? folder : QString();
}

QString ovPreferences::pathFileDraftmere()
{
    const QString folder = userDataFolder();
    if (!makeFolder(folder))
        return QString();
    // Only the folder is created here. The file itself may not exist yet, so a reader has to allow
    // for that.
    return QDir(folder).absoluteFilePath(QStringLiteral("draftmere.ykc"));
}

// --- Fonts registered at start-up -----------------------------------------------------------

// Registers one font file; on failure the family name is cleared and the font takes the fallback.
static bool registerFont(const QString& path, int& id, QString& family, QFont& font, const QFont& fallback)
{
    id = QFontDatabase::addApplicationFont(path);
    // Qt reports a font file it cannot load as id -1, and that value stays in the caller's id as
    // the mark of failure.
    if (id < 0) {
        family.clear();
        font = fallback;
        return false;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    family = families.isEmpty() ? QString() : families.first();
    font = QFont(family);
    return true;
}

bool ovPreferences::loadTemplateFont(const QString& path)
{
    // The fallback is the template preference as it stands at this moment; a later change of the
    // preference does not reach _templateFont.
    return registerFont(path, _templateFontId, _templateFontFamilyName, _templateFont, _fontTemplate);
}

bool ovPreferences::loadWorkFont(const QString& path)
{
    return registerFont(path, _workFontId, _workFontFamilyName, _workFont, QFont());
}

bool ovPreferences::loadNamecaptionFont(const QString& path, const QString& condensedPath)
{
    // Both files are registered before the results are combined, so a failure of the first does
    // not keep the condensed font from loading.
    const bool a =
        registerFont(path, _namecaptionFontId, _namecaptionFontFamilyName, _namecaptionFont, _fontCaption);
    const bool b = registerFont(condensedPath, _namecaptioncondensedFontId, _namecaptioncondensedFontFamilyName,
                                _namecaptioncondensedFont, _fontCaption);
    return a && b;
}

QFont ovPreferences::fontTemplate(bool registered)
{
    if (!registered || _templateFontId < 0)
        return _fontTemplate;
    const QString family = _fontTemplate.family();
    // The registered font stands in only when the preference names no family or just the
    // application's default one. A family the user picked deliberately wins.
    if (family.isEmpty() || family == QFont().family())
        return _templateFont;
    return _fontTemplate;
}

QString ovPreferences::fontLineNumbers()
{
    return _fontMonospaced;
}

QFont ovPreferences::getFontMonospaced(double pointSize)
{
    QFont font(_fontMonospacedDefault);
    // The preference is parsed into a separate font, so text that cannot be parsed leaves the
    // default family in place.
    QFont parsed;
    if (parsed.fromString(_fontMonospaced))
        font = parsed;
    // Zero or a negative size means "keep the size the font already has"; Qt does not accept such
    // point sizes.
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    return font;
}

QFont ovPreferences::getFontLineNumbers(double pointSize)
{
    return getFontMonospaced(pointSize);
}

// --- Rounding -----------------------------------------------------------------------------------

static bool roundCoordinatesInForce()
{
    // One setting is enough to turn rounding on for _vr(), _vr_up() and _vr_down(). The metrics
    // setting counts here, while the kerning one matters only to _vk().
    return ovPreferences::_editorStrongRound || ovPreferences::_editorRoundCoordinates != 0 ||
           ovPreferences::_editorRoundMetrics;
}

static double snapped(double x)
{
    return correctValue(x, 1e-5);
}

double ovPreferences::_vr_down(double x)
{
    return roundCoordinatesInForce() ? double(ts::round_down(x)) : snapped(x);
}

double ovPreferences::_vr_up(double x)
{
    return roundCoordinatesInForce() ? double(ts::round_up(x)) : snapped(x);
}

double ovPreferences::_vr(double x)
{
    if (!roundCoordinatesInForce())
        return snapped(x);
    // Halves move away from zero on both sides: 2.5 becomes floor(3.0) = 3 and -2.5 becomes
    // ceil(-3.0) = -3. Outlines mirrored around zero therefore stay symmetrical.
    return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

double ovPreferences::_vk(double x)
{
    // Kerning has its own switch in place of the metrics one, so rounding metrics alone leaves
    // kerning fractional.
    const bool k = _editorStrongRound || _editorRoundCoordinates != 0 || _editorRoundKerning;
    return k ? std::round(x) : snapped(x);
}

bool ovPreferences::editorRoundCoordinates()
{
    return _editorStrongRound || _editorRoundCoordinates != 0;
}

void ovPreferences::setEditorStrongRound(bool value)
{
    _editorStrongRound = value;
}

// --- Display --------------------------------------------------------------------------------------

QString ovPreferences::unicode2text(unsigned code)
{
    // Padding only lengthens: 0x41 gives "0041", while 0x1F600 keeps its five digits as "1f600".
    QString text = QString::number(code, 16).rightJustified(4, QLatin1Char('0'));
    return _fontUnicodeUppercase ? text.toUpper() : text;
}

int ovPreferences::niceNameMode()
{
    // NiceUni splits by letter case: 4 for uppercase, 5 for lowercase. The 5 has no name in
    // NiceMode, so callers must handle it as a plain number.
    if (_fontNewNames == NiceUni)
        return _fontUnicodeUppercase ? 4 : 5;
    return _fontNewNames;
}

// --- Snapping -------------------------------------------------------------------------------------

namespace {
// The position in this array is the bit number in the snap mask, so reordering or inserting
// entries changes the meaning of masks callers hold. _snapToCenters is not part of the mask.
bool* const kSnapMembers[] = {
    &ovPreferences::_snapToGuidelines, &ovPreferences::_snapToFontGuidelines, &ovPreferences::_snapToHints,
    &ovPreferences::_snapToMask,       &ovPreferences::_snapToOutline,        &ovPreferences::_snapToGrid,
    &ovPreferences::_snapToFontMetrics, &ovPreferences::_snapToMaskGlobal,    &ovPreferences::_snapToMetrics,
    &ovPreferences::_snapToPinPoints,  &ovPreferences::_snapToZones,
};
}

unsigned ovPreferences::getSnapFlags()
{
    // With only guidelines (bit 0) and the grid (bit 5) on, the result is 1 + 32 = 33.
    unsigned mask = 0;
    for (unsigned bit = 0; bit < sizeof kSnapMembers / sizeof kSnapMembers[0]; ++bit)
        if (*kSnapMembers[bit])
            mask |= 1u << bit;
    return mask;
}

// Replaces all the listed flags at once and returns the old mask, so a caller can restore it by
// passing it back. The members are written directly: nothing is persisted or announced. Bits
// beyond the array are ignored.
unsigned ovPreferences::setSnapFlags(unsigned mask)
{
    const unsigned previous = getSnapFlags();
    for (unsigned bit = 0; bit < sizeof kSnapMembers / sizeof kSnapMembers[0]; ++bit)
        *kSnapMembers[bit] = (mask >> bit) & 1u;
    return previous;
}

// --- Measuring-tool state -------------------------------------------------------------------------

void ovPreferences::setMeterToolActive(bool value) { _meterToolActive = value; }
void ovPreferences::setMeterToolDrag(bool value) { _meterToolDrag = value; }
void ovPreferences::setPantographActive(bool value) { _pantographActive = value; }

bool ovPreferences::snapToCentersMeter()
{
    // A drag alone is enough to force centres on, unlike the overrides below, which look only at
    // the active flag.
    return (_meterToolActive || _meterToolDrag) ? true : _snapToCenters;
}

bool ovPreferences::showPinNameMeter() { return _showPinName || _meterToolActive; }
bool ovPreferences::editorShowCurvesMeter() { return _meterToolActive || _editorShowCurves; }
bool ovPreferences::editorShowNodeOffsetMeter() { return _meterToolActive || _editorShowNodeOffset; }

int ovPreferences::editorShowCoordinatesMeter()
{
    // The drag flag has no effect on coordinates unless the tool is active.
    if (!_meterToolActive)
        return _editorShowCoordinates;
    if (_meterToolDrag)
        return CoordinatesSelected;
    // The alternative view keeps its mode bits eight places higher, so the outline mode is shifted
    // to match.
    const int lane = _viewAlternative ? (ovPreferencesView::ViewModeOutline << 8) : ovPreferencesView::ViewModeOutline;
    return view.show(ovPreferencesView::ViewCoordinates, lane, true) ? _editorShowCoordinates : CoordinatesSelected;
}

// --- Theme ----------------------------------------------------------------------------------------

void ovPreferences::setDark(bool dark) { _isDark = dark; }
bool ovPreferences::darkCanvas() { return _isDark && _generalDarkGlyph; }
// The preview follows the glyph setting as well as its own: turning off dark glyphs also turns off
// the dark preview.
bool ovPreferences::darkPreview() { return _generalDarkGlyph && _editorDarkPreview && _isDark; }
bool ovPreferences::darkFont() { return _isDark && _generalDarkFont; }
QColor ovPreferences::checker1() { return _isDark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xfa, 0xfa, 0xfa); }
QColor ovPreferences::checker2() { return _isDark ? QColor(0x32, 0x33, 0x34) : QColor(0xf4, 0xf4, 0xf4); }
int ovPreferences::markLightness() { return _isDark ? 63 : 195; }

int ovPreferences::markLightness(bool dark)
{
    // The bright-mark preference overrides the theme, giving 128 for dark and light alike.
    if (_fontMarkBright)
        return 128;
    return dark ? 63 : 192;
}

// --- Tracer scales ----------------------------------------------------------------------------------

double ovPreferences::tracer2options_precision(double p) { return 100 - 10 * p; }
// Reverses tracer2options_precision(), whose scale runs backwards: a tracer value of 3 is stored
// as 70, and (100 - 70) / 10 gives 3 again.
double ovPreferences::options2tracer_precision() { return (100 - _operationsTracePrecision) / 10; }
double ovPreferences::tracer2options_smoothness(int s) { return 10.0 * s; }
// Adding 0.5 before the cast rounds to the nearest step instead of cutting off: a stored 30 gives
// 3.5, cut to 3.
int ovPreferences::options2tracer_smoothness() { return int(_operationsTraceSmoothness / 10 + 0.5); }
