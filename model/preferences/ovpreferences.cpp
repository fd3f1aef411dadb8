// The preferences store: generic setters, write rules, init, load and save of the whole store,
// import and export as a key-value map, the audit test set and the signing password.
#include "model/preferences/ovpreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

ovPreferences* ovPreferences::_instance = nullptr;
QStringList ovPreferences::_defaultTexts;
ovPreferencesView ovPreferences::view;
ovPreferencesView ovPreferences::viewDraftmere;
ovTthView ovPreferences::tth_view;
ovFeaturesImport ovPreferences::featuresImport;
ovGuidePreferences ovPreferences::guide_metrics;
ovGuidePreferences ovPreferences::guide_font;
ovGuidePreferences ovPreferences::guide_glyph;
ovGuidePreferences ovPreferences::guide_shape;
ovGuidePreferences ovPreferences::guide_hint;
ovGuidePreferences ovPreferences::guide_zone;
// Numbers of the audit tests that are switched on. A set has no fixed order, so lists made from it
// may come in any order.
QSet<int> ovPreferences::_scrutelTests;
// This and the two fields below get their values in init, before load reads stored values over the
// fields they are copied from.
QString ovPreferences::_dataPathDefault;
QString ovPreferences::_sourceMetricsSamples;
QString ovPreferences::_fontNamFileNameDefault;

// The three switches that start as false are never written to settings by their setters, and init
// turns them off again.
bool ovPreferences::_editorInterpolate = false;
bool ovPreferences::_editorInterpolateModifier = false;
bool ovPreferences::_editorCurveDrag = false;
bool ovPreferences::_editorToolsLocalized = true;

namespace {

// One name with three uses: the account in the credential storage, the key of a plain entry in the
// settings store, and the key announced on a change.
const char kPasswordKey[] = "dsig.password";

// The position is the test number, 0 for "Not vertical" up to 28 for "Kink in variation".
// Inserting or reordering entries would shift the defaults in init and the numbers read by
// loadScrutelTests, so the order must stay.
const char* const kAuditTitles[] = {
    "Not vertical", "Not horizontal", "Extremum", "Weak extremum", "Cusp", "Loop", "Two inflections",
    "Weak inflection", "Flat curve", "Nearly flat curve", "Nearly smooth", "Zero-length handles",
    "Remove node", "Inflection", "Unbalanced", "Curvature", "Nearly closed contour", "Short segment",
    "Empty line", "Empty curve", "Orphan node", "Closepath", "Collinear lines", "Empty contour",
    "Open contour", "Irregular stem", "Uncommon stem", "Invalid component", "Kink in variation",
};

QString builtinAuditTitle(int test)
{
    // A number outside the table gives an empty title, which the callers take as "no such test"
    // and skip.
    if (test < 0 || test >= int(sizeof kAuditTitles / sizeof kAuditTitles[0]))
        return QString();
    return QString::fromLatin1(kAuditTitles[test]);
}

// Never null, because setAuditTitleLookup puts the built-in function back when given null.
// auditTitle can therefore call it unchecked.
ovPreferences::AuditTitle gAuditTitle = builtinAuditTitle;
// Null when the program was built without a credential storage, so each use tests it first.
ovCredentialStore* gCredentials = ovCredentialStore::platform();

// Relative closeness for points: a coordinate pair counts as unchanged within 1e-12 of the smaller
// magnitude, or within 1e-12 absolutely when one of them is 0.
bool sameCoordinate(double a, double b)
{
    // A relative test against 0 would accept only an exact match, hence the absolute limit here.
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    // For 1000 and a difference of 1e-10 the left side is 100, not above 1000, so they count as
    // equal. A difference of 1e-8 gives 10000 and counts as a change. A NaN fails the comparison
    // and is a change as well.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace

ovPreferences* ovPreferences::instance()
{
    // Created on first use. As announce goes through here, the first announced change also creates
    // the object.
    if (!_instance)
        _instance = new ovPreferences;
    return _instance;
}

void ovPreferences::announce(const QString& key)
{
    // The signal carries only the key, so listeners fetch the new value themselves. An empty key,
    // sent by loadDict, means that any value may have changed.
    emit instance()->preferenceChanged(key);
}

// --- Generic setters ------------------------------------------------------------------------

template <typename T> static void commit(const char* key, T& member, const T& value, const QVariant& stored)
{
    {
        // The settings object lives only in this block, so the value has been handed over before
        // the member changes and before the caller announces it.
        QSettings settings;
        settings.setValue(QLatin1String(key), stored);
    }
    // Set before the caller announces the key, so that a listener that reads the preference sees
    // the new value.
    member = value;
}

// The pattern of the typed setters: an equal value returns early with no write and no signal. This
// also ends the loop when a listener sets the same value again.
void ovPreferences::setBool(const char* key, bool& member, bool value)
{
    if (value == member)
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

void ovPreferences::setInt(const char* key, int& member, int value)
{
    if (value == member)
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

void ovPreferences::setUInt(const char* key, unsigned& member, unsigned value)
{
    if (value == member)
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

void ovPreferences::setDouble(const char* key, double& member, double value)
{
    if (value == member) // a NaN never equals, so it is a change every time
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

void ovPreferences::setColor(const char* key, QColor& member, const QColor& value)
{
    if (value == member)
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

// Both coordinates must be close for the call to be ignored. The comparison is with the last
// accepted point, so many tiny moves add up until one of them counts as a change.
void ovPreferences::setPoint(const char* key, QPointF& member, const QPointF& value)
{
    if (sameCoordinate(value.x(), member.x()) && sameCoordinate(value.y(), member.y()))
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

void ovPreferences::setString(const char* key, QString& member, const QString& value)
{
    if (value == member)
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

void ovPreferences::setFont(const char* key, QFont& member, const QFont& value)
{
    if (value == member)
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

void ovPreferences::setStringList(const char* key, QStringList& member, const QStringList& value)
{
    if (value == member)
        return;
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

// For values that must be written and announced even when equal to the present one; there is no
// early return here.
template <typename T> void ovPreferences::storeAlways(const char* key, T& member, const T& value)
{
    commit(key, member, value, encode(value));
    announce(QLatin1String(key));
}

// The template body is visible only in this source file, so each type used from elsewhere needs
// its own line here, or linking fails.
template void ovPreferences::storeAlways<double>(const char*, double&, const double&);
template void ovPreferences::storeAlways<QStringList>(const char*, QStringList&, const QStringList&);

// --- Value encodings ------------------------------------------------------------------------

QVariant ovPreferences::encode(const QColor& c)
{
    // HexArgb keeps the alpha value, which the default name() drops. Opaque red becomes
    // "#ffff0000", and the colour reader parses the same form.
    return c.name(QColor::HexArgb);
}

QVariant ovPreferences::encode(const QFont& f)
{
    // The text form is what QFont::fromString accepts, so the font reader can restore it.
    return f.toString();
}

// As in the other readers, the member's present value is the default. A missing key therefore
// keeps what init or an earlier load has set.
void ovPreferences::readValue(const QSettings& s, const char* key, bool& member)
{
    member = s.value(QLatin1String(key), member).toBool();
}

// Accepts a switch stored as a number or as a word. "2" converts to 2 and is on; "false" is not a
// number, so toBool decides and gives off.
void ovPreferences::readNonZero(const QSettings& s, const char* key, bool& member)
{
    const QVariant v = s.value(QLatin1String(key), int(member));
    bool ok = false;
    const int n = v.toInt(&ok);
    member = ok ? n != 0 : v.toBool();
}

void ovPreferences::readValue(const QSettings& s, const char* key, int& member)
{
    // Only a missing key keeps the member: text that is not a number converts to 0. The same holds
    // for the unsigned and double readers.
    member = s.value(QLatin1String(key), member).toInt();
}

void ovPreferences::readValue(const QSettings& s, const char* key, unsigned& member)
{
    member = s.value(QLatin1String(key), member).toUInt();
}

void ovPreferences::readValue(const QSettings& s, const char* key, double& member)
{
    member = s.value(QLatin1String(key), member).toDouble();
}

void ovPreferences::readValue(const QSettings& s, const char* key, QColor& member)
{
    const QColor c(s.value(QLatin1String(key), member.name(QColor::HexArgb)).toString());
    // Text that names no colour leaves the member as it was.
    if (c.isValid())
        member = c;
}

void ovPreferences::readValue(const QSettings& s, const char* key, QPointF& member)
{
    const QVariant v = s.value(QLatin1String(key), member);
    // Property lists have no point type: an imported one carries the point as two numbers.
    const QVariantList pair = v.type() == QVariant::List ? v.toList() : QVariantList();
    bool okX = false, okY = false;
    const QPointF p = pair.size() == 2 ? QPointF(pair[0].toDouble(&okX), pair[1].toDouble(&okY)) : QPointF();
    // The pair counts only if it has exactly two entries and both are numbers: a list of 10 and 20
    // gives the point (10, 20). Everything else goes to toPointF, which yields (0, 0) for a value
    // it cannot convert.
    member = okX && okY ? p : v.toPointF();
}

void ovPreferences::readValue(const QSettings& s, const char* key, QString& member)
{
    member = s.value(QLatin1String(key), member).toString();
}

void ovPreferences::readValue(const QSettings& s, const char* key, QFont& member)
{
    // Parsed into a scratch font first, so a text that fails to parse cannot leave the member half
    // changed.
    QFont f;
    if (f.fromString(s.value(QLatin1String(key), member.toString()).toString()))
        member = f;
}

void ovPreferences::readValue(const QSettings& s, const char* key, QStringList& member)
{
    // toStringList also turns a single string into a list of one, the form in which a text-based
    // store may return a one-entry list.
    member = s.value(QLatin1String(key), member).toStringList();
}

// --- Setters with their own steps ------------------------------------------------------------

void ovPreferences::setGridDistances(double x, double y)
{
    {
        // Both distances are written together and followed by one signal, so no listener sees a
        // new x with an old y.
        QSettings settings;
        settings.setValue(QStringLiteral("grid.distance_x"), x);
        settings.setValue(QStringLiteral("grid.distance_y"), y);
    }
    _gridDistanceX = x;
    _gridDistanceY = y;
    // The announced key names the pair; the stored entries are "grid.distance_x" and
    // "grid.distance_y". There is no test for equal values, so each call signals.
    announce(QStringLiteral("grid.distance"));
}

void ovPreferences::setFontTemplate(const QFont& font)
{
    setFont("font.template", _fontTemplate, font);
    // The font in use follows the template only while the id is negative. With another id it stays
    // as it is, and load applies the same rule.
    if (_templateFontId < 0)
        _templateFont = font;
}

void ovPreferences::setVariationsInterpretLayerName(bool guess, bool weight, bool width)
{
    // Three switches packed in one number: guess is 0x80, weight 1 and width 2. Guess and width
    // without weight give 0x82, that is 130. A reader of the setting must test the same bits.
    const unsigned value = (guess ? 0x80u : 0u) + (weight ? 1u : 0u) + (width ? 2u : 0u);
    setUInt("variations.interpret_layer_name", _variationsInterpretLayerName, value);
}

// Holds for this run only: nothing is stored, and init switches it off. It signals even when the
// value is unchanged.
void ovPreferences::setEditorInterpolate(bool value)
{
    _editorInterpolate = value;
    announce(QStringLiteral("editor.interpolate"));
}

void ovPreferences::setEditorInterpolateModifier(bool value)
{
    _editorInterpolateModifier = value;
    announce(QStringLiteral("editor.interpolate_modifier"));
}

void ovPreferences::setEditorCurveDrag(bool value)
{
    // Set silently: no key is announced, so code that depends on the switch has to read it when
    // needed.
    _editorCurveDrag = value;
}

void ovPreferences::setEditorToolsLocalized(bool)
{
    // The tool names always follow the interface language; the switch is kept for the scripts
    // that still call it.
}

// --- Signing password -------------------------------------------------------------------------
// The password lives in the credential storage only. Without one it is kept in memory for the
// run and nothing is written anywhere.

void ovPreferences::setCredentialStore(ovCredentialStore* store)
{
    // Only the pointer is kept, so the store must outlive its use here. Null means memory only. A
    // password already loaded is not moved to the new store.
    gCredentials = store;
}

ovCredentialStore* ovPreferences::credentialStore()
{
    return gCredentials;
}

static void keepPassword(const QString& password)
{
    if (!gCredentials)
        return;
    // An empty password deletes the entry instead of storing an empty one. Failures are not
    // reported to the caller, who holds the password in memory either way.
    if (password.isEmpty())
        gCredentials->remove(QLatin1String(kPasswordKey));
    else
        gCredentials->write(QLatin1String(kPasswordKey), password);
}

void ovPreferences::setDsigPassword(const QString& password)
{
    // An unchanged password does not reach the credential storage, which may be slow since its
    // calls can be synchronous.
    if (password == _dsigPassword)
        return;
    keepPassword(password);
    _dsigPassword = password;
    // Listeners get the key name, not the password.
    announce(QLatin1String(kPasswordKey));
}

void ovPreferences::loadPassword(const QSettings& s)
{
    const QString key = QLatin1String(kPasswordKey);
    if (s.contains(key)) {
        // A value that an older version left in plain text: it leaves the settings store only
        // once the credential storage has taken it, so that it is never lost.
        const QString plain = s.value(key).toString();
        // Used at once, whether or not the credential storage accepts it, so signing works in this
        // run too.
        _dsigPassword = plain;
        if (gCredentials && gCredentials->write(key, plain)) {
            // A separate object is needed because s is const and cannot remove the key.
            QSettings settings;
            settings.remove(key);
        }
        // A plain entry wins: the credential storage is not asked for its own value, which the
        // write above has replaced if it succeeded.
        return;
    }
    if (gCredentials) {
        // No answer leaves the password in memory as it was.
        if (const auto stored = gCredentials->read(key))
            _dsigPassword = *stored;
    }
}

// --- Audit tests ------------------------------------------------------------------------------

void ovPreferences::setAuditTitleLookup(AuditTitle lookup)
{
    // The lookup also decides which titles are saved and recognised. Titles saved under one lookup
    // are found again only if the lookup active at loading returns the same texts.
    gAuditTitle = lookup ? lookup : builtinAuditTitle;
}

QString ovPreferences::auditTitle(int test)
{
    return gAuditTitle(test);
}

QList<int> ovPreferences::scrutelTests()
{
    return _scrutelTests.values();
}

// Tests are saved by title, so one without a title in the current lookup is left out and will not
// come back after a reload.
QStringList ovPreferences::scrutelTitles()
{
    QStringList titles;
    for (int test : _scrutelTests) {
        const QString title = auditTitle(test);
        if (!title.isEmpty())
            titles << title;
    }
    return titles;
}

void ovPreferences::setScrutelTest(int test, bool on, bool save)
{
    // A negative number changes no test, yet a call with save set still writes the list. Several
    // tests can thus be switched with save off and stored by the last call.
    if (test >= 0) {
        if (on)
            _scrutelTests.insert(test);
        else
            _scrutelTests.remove(test);
    }
    if (save) {
        QSettings settings;
        settings.setValue(QStringLiteral("scrutel.tests_titles"), scrutelTitles());
    }
}

void ovPreferences::loadScrutelTests(const QSettings& s)
{
    // The defaults are taken from the present set, so they must be collected before it is cleared.
    // After init they are "14", "24" and "26" in some order.
    QStringList defaults;
    for (int test : _scrutelTests)
        defaults << QString::number(test);
    _scrutelTests.clear();
    // The titles entry decides alone if it exists, even when it is empty: then no test is on, and
    // neither the numbers nor the defaults are used.
    if (s.contains(QStringLiteral("scrutel.tests_titles"))) {
        QMap<QString, int> byTitle;
        // The bound matches the last index of kAuditTitles; a test added there needs a higher
        // bound here to be found by title.
        for (int test = 0; test <= 28; ++test) {
            const QString title = auditTitle(test);
            if (!title.isEmpty())
                byTitle.insert(title, test);
        }
        for (const QString& title : s.value(QStringLiteral("scrutel.tests_titles")).toStringList()) {
            // A title that the current lookup does not produce is dropped without notice.
            const auto it = byTitle.constFind(title);
            if (it != byTitle.constEnd())
                _scrutelTests.insert(*it);
        }
        return;
    }
    const QVariant numbers = s.value(QStringLiteral("scrutel.tests"), defaults);
    // A single number may come back as a plain value instead of a list, and is then wrapped into a
    // list of one.
    const bool list = numbers.type() == QVariant::List || numbers.type() == QVariant::StringList;
    for (const QString& number : list ? numbers.toStringList() : QStringList{numbers.toString()}) {
        bool ok = false;
        // Spaces are trimmed and entries that are not numbers are skipped: " 24 " switches on test
        // 24, "x" nothing.
        const int test = number.trimmed().toInt(&ok);
        if (ok)
            _scrutelTests.insert(test);
    }
}

// --- Whole store --------------------------------------------------------------------------------

void ovPreferences::init()
{
    // Everything set in this method is a starting value. load calls it first, so each reader finds
    // a default in its member and nothing from an earlier load remains in these fields.
    _defaultTexts = defaultSampleTexts();
    view.init();
    viewDraftmere.init();
    tth_view.init();
    featuresImport.init();

    auto guidePen = [](const QColor& color, Qt::PenStyle style) {
        QPen pen(QBrush(color), 1.0, style, Qt::SquareCap, Qt::BevelJoin);
        return pen;
    };
    // The first argument becomes part of the settings key, here "guide.metrics.opacity". Renaming
    // a guide would lose its saved opacity.
    guide_metrics.init(QStringLiteral("metrics"), guidePen(QColor(0x35, 0x36, 0x27), Qt::DashLine),
                       QColor(116, 120, 72), 0.3);
    guide_font.init(QStringLiteral("font"), guidePen(QColor(0x64, 0x00, 0xc8), Qt::DashLine),
                    QColor(0x38, 0x11, 0xf0), 0.5);
    guide_glyph.init(QStringLiteral("glyph"), guidePen(QColor(0xa7, 0x00, 0x00), Qt::DashLine),
                     QColor(0xf0, 0x21, 0x00), 0.5);
    // The shape guide is stored under "element", so its key is "guide.element.opacity".
    guide_shape.init(QStringLiteral("element"), guidePen(QColor(0x00, 0x64, 0xc8), Qt::DashLine),
                     QColor(0x26, 0x81, 0xff), 0.8);
    guide_hint.init(QStringLiteral("hint"), guidePen(QColor(0x00, 0xac, 0x00), Qt::DashLine),
                    QColor(0x00, 0xac, 0x00), 0.5);
    guide_zone.init(QStringLiteral("zone"), guidePen(QColor(0x46, 0x5f, 0x7d), Qt::SolidLine),
                    QColor(80, 80, 130), 0.2);

    initKeys();
    // Copied after initKeys and before any stored value is read, so these three keep the starting
    // values even when load changes the originals.
    _dataPathDefault = _dataPath;
    _sourceMetricsSamples = _metricsSamples;
    _fontNamFileNameDefault = _fontNamFileName;
    _fontLineNumbers = _fontMonospaced;

    // Tool states do not carry over: as load runs init, importing or reloading preferences also
    // ends an active tool.
    _meterToolActive = false;
    _meterToolDrag = false;
    _pantographActive = false;
    _editorStrongRound = true;
    _editorInterpolate = false;
    _editorInterpolateModifier = false;
    _editorCurveDrag = false;

    // "Unbalanced", "Open contour" and "Uncommon stem" in the built-in table. loadScrutelTests
    // falls back on this set.
    _scrutelTests = {14, 24, 26};
}

void ovPreferences::load(const QSettings& s)
{
    // Must come first: the readers below use the present members as defaults. Nothing is announced
    // here; loadDict does that itself once it has finished.
    init();
    tth_view.load(s);
    featuresImport.load(s);
    for (ovGuidePreferences* g : {&guide_metrics, &guide_font, &guide_glyph, &guide_shape, &guide_hint, &guide_zone})
        g->load(s);
    view.load(s.value(QStringLiteral("view")).toString());
    viewDraftmere.load(s.value(QStringLiteral("view.draftmere")).toString());

    loadKeys(s);
    loadPassword(s);
    // Repeated from init, because loadKeys may have read another monospaced font.
    _fontLineNumbers = _fontMonospaced;

    // A stored folder may have been deleted or lie on a drive that is not connected, so the
    // desktop takes its place in memory.
    if (!QFileInfo(_exportSaveFolder).isDir())
        _exportSaveFolder = desktopFolder();
    // Runs after loadKeys, so that it copies the stored template rather than the one from init.
    if (_templateFontId < 0)
        _templateFont = _fontTemplate;
    loadScrutelTests(s);
    // Mode 0 is the fallback when the destination is not an existing folder. The folder text
    // itself is kept.
    if (!QFileInfo(_exportDestinationFolder).isDir())
        _exportDestinationMode = 0;
}

void ovPreferences::save(QSettings& s)
{
    saveView();
    tth_view.store(&s);
    featuresImport.store(&s);
    for (ovGuidePreferences* g : {&guide_metrics, &guide_font, &guide_glyph, &guide_shape, &guide_hint, &guide_zone})
        g->store(&s);
    saveKeys(s);
    // The same entry that setScrutelTest writes and loadScrutelTests prefers over the numbers.
    s.setValue(QStringLiteral("scrutel.tests_titles"), scrutelTitles());
}

void ovPreferences::saveView()
{
    {
        QSettings settings;
        // The whole view travels as the one text that store() returns, and load hands it back to
        // view.load.
        settings.setValue(QStringLiteral("view"), view.store());
    }
    {
        QSettings settings;
        settings.setValue(QStringLiteral("view.draftmere"), viewDraftmere.store());
    }
}

QMap<QString, QVariant> ovPreferences::saveDict()
{
    QSettings settings;
    // Saving first puts the present values into the store, so the map also holds preferences that
    // were still at their defaults.
    save(settings);
    settings.sync();
    QMap<QString, QVariant> map;
    // Every key found in the store is exported, not just those known here.
    for (const QString& key : settings.allKeys()) {
        // An old plain password that no credential storage has taken yet stays out of exports.
        if (key == QLatin1String(kPasswordKey))
            continue;
        map.insert(key, settings.value(key));
    }
    return map;
}

void ovPreferences::loadDict(const QMap<QString, QVariant>& map)
{
    // The password is set aside until load is done, because load calls loadPassword, which could
    // replace it with the one in the credential storage.
    bool hasPassword = false;
    QString password;
    {
        QSettings settings;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (it.key() == QLatin1String(kPasswordKey)) {
                // An imported file may still carry a password: it goes where passwords go.
                hasPassword = true;
                password = it.value().toString();
                // Skipping the entry keeps the plain text out of the settings store.
                continue;
            }
            // Entries are merged: a key that is absent from the map keeps its stored value.
            settings.setValue(it.key(), it.value());
        }
        // Reads through the object just written to, so the imported values are seen at once.
        load(settings);
    }
    if (hasPassword) {
        // An empty password in the map removes the stored one.
        keepPassword(password);
        _dsigPassword = password;
    }
    // One signal with an empty key stands for the whole import, in place of one for each entry.
    announce(QString());
}

ovPackageWriteSettings ovPreferences::packageWriteSettings()
{
    // A copy of the present export options, so a change made during a write does not affect it.
    ovPackageWriteSettings w;
    w.sessionYKJ = _exportSessionYKJ;
    w.jsonContours = _exportJsonContours;
    w.jsonFormatting = _exportJsonFormatting;
    w.workspaceYKJ = _exportSaveWorkspaceYKJ;
    w.workspaceYKC = _exportSaveWorkspaceYKC;
    w.saveYKJ = _exportSaveYKJ;
    return w;
}

// --- Defaults that depend on the environment ----------------------------------------------------

QString ovPreferences::resourcesFolder()
{
    // Looks beside the program's own folder: /opt/app/bin leads to /opt/app/Resources.
    // canonicalFilePath resolves links and returns an empty string if the folder does not exist.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    return QFileInfo(dir.filePath(QStringLiteral("Resources"))).canonicalFilePath();
}

QString ovPreferences::userDataFolder()
{
    // Only builds the path; the folder is not created here. The generic location has no
    // application part, so it is added by hand.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvanta/") +
           QStringLiteral("Orvanta 8");
}

QString ovPreferences::desktopFolder()
{
    // Unlike writableLocation, locate returns only a folder that exists, and an empty string
    // otherwise.
    return QStandardPaths::locate(QStandardPaths::DesktopLocation, QString(), QStandardPaths::LocateDirectory);
}

QString ovPreferences::resourceText(const QString& relative, const QString& missing)
{
    // The parts are simply joined, so relative has to begin with a slash, as in "/pairs_list.txt".
    QFile file(resourcesFolder() + relative);
    if (!file.open(QIODevice::ReadOnly))
        return missing;
    QByteArray bytes = file.readAll();
    // The text ends at the first zero byte, if there is one: "ab", a zero byte and "cd" give "ab".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

QString ovPreferences::pairsListText()
{
    return resourceText(QStringLiteral("/pairs_list.txt"), QString());
}

QStringList ovPreferences::defaultExcludeTables()
{
    // Table tags are exactly four characters and case-sensitive. The trailing space in "CFF ",
    // "cvt " and "SVG " belongs to the tag; trimmed, it would no longer match.
    return {QStringLiteral("bdat"), QStringLiteral("bhed"), QStringLiteral("bloc"), QStringLiteral("CBDT"),
            QStringLiteral("CBLC"), QStringLiteral("CFF "), QStringLiteral("CFF2"), QStringLiteral("cmap"),
            QStringLiteral("COLR"), QStringLiteral("cvar"), QStringLiteral("cvt "), QStringLiteral("DSIG"),
            QStringLiteral("EBDT"), QStringLiteral("EBLC"), QStringLiteral("EBSC"), QStringLiteral("FFTM"),
            QStringLiteral("fpgm"), QStringLiteral("GDEF"), QStringLiteral("glyf"), QStringLiteral("GPOS"),
            QStringLiteral("GSUB"), QStringLiteral("gvar"), QStringLiteral("head"), QStringLiteral("hdmx"),
            QStringLiteral("hhea"), QStringLiteral("hmtx"), QStringLiteral("kern"), QStringLiteral("loca"),
            QStringLiteral("LTSH"), QStringLiteral("maxp"), QStringLiteral("name"), QStringLiteral("OS/2"),
            QStringLiteral("post"), QStringLiteral("prep"), QStringLiteral("sbix"), QStringLiteral("SVG "),
            QStringLiteral("TTFA"), QStringLiteral("VDMX"), QStringLiteral("vmtx"), QStringLiteral("VORG")};
}

static QString linesEnded(std::initializer_list<const char*> lines)
{
    QString out;
    // Each line gets a line feed, the last one too: "a" and "b" give "a\nb\n". Text added to the
    // end thus starts on its own line.
    for (const char* l : lines)
        out += QString::fromUtf8(l) + QLatin1Char('\n');
    return out;
}

QString ovPreferences::defaultTthSamples()
{
    return linesEnded({"H@Ox@o", "The quick brown fox", "AS AGREES RUNAS", "ABCabc123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                       "hamburgevons", "HAMBURGEVONS", "SHE VERSE ASHORE", "GORGEOUS NAME", "HAHHAAOHAOOAO",
                       "HBHHBOHBOOBO", "HCHHCOHCOOCO", "HVxehg5", "ABCDEFGH", "IJKLMNOPQ", "RSTUVWXY",
                       "abcdefghijklm", "nopqrstuvwxyz", "1234567890"});
}

QString ovPreferences::defaultMetricsSamples()
{
    // init also keeps a copy of the starting samples in _sourceMetricsSamples, separate from the
    // ones in use.
    return linesEnded({"HBHHBOHBOOBO", "the quick brown fox jumps over the lazy dog", "ABCabc123", "hamburgevons",
                       "HAMBURGEVONS", "SHE VERSE ASHORE", "AS AGREES RUNAS", "GORGEOUS NAME", "HAHHAAOHAOOAO",
                       "HCHHCOHCOOCO", "HVxehg5", "ABCDEFGH", "IJKLMNOPQ", "RSTUVWXY", "abcdefghijklm",
                       "nopqrstuvwxyz", "1234567890"});
}

QString ovPreferences::defaultNewTextBlock()
{
    // Four lines with three line feeds: unlike the sample lists, this text does not end in one.
    return QStringLiteral("BEDHIJKLMNPRTU\nAVWXYZCDGOQS\nbdfhijklmnrt\npqaceosuvxyz");
}
