// The preferences store: every user setting of the application as a static member with a typed
// default, a setter that persists it in the platform settings store, and one change signal.
//
// The store has no locks: it belongs to the main thread. Work that runs on another thread (an
// auto-save write) takes the values it needs when it is created, see packageWriteSettings().
#pragma once

#include "model/preferences/ovcredentialstore.h"
#include "model/preferences/ovpreferencerecords.h"
#include "model/preferences/ovpreferencesview.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QMainWindow;

// One row of the key table, for the code that handles every key alike.
struct ovPreferenceKey {
    enum Type { Bool, Int, UInt, Double, Color, Point, String, Font, StringList, Titles, IntList };
    enum Rule { Stored, StoredAlways, StoredWhenAsked, NoSetter, ReadOnly };
    const char* key;
    const char* member;
    Type type;
    Rule rule;
    bool loaded;      // read by load
    bool saved;       // written by save
    bool initialised; // reset by init
    void* value;      // the static member
    // The one-key setter; save matters for the stored-when-asked rule only. Null without one.
    void (*set)(const QVariant& value, bool save);
};

// What a package write reads of the preferences, copied on the main thread when the write is made.
struct ovPackageWriteSettings {
    bool sessionYKJ = true;
    bool jsonContours = true;
    bool jsonFormatting = true;
    unsigned workspaceYKJ = 0;
    unsigned workspaceYKC = 3;
    bool saveYKJ = false;
};

class ovPreferences : public QObject {
    Q_OBJECT
public:
    enum RoundMode { RoundNone = 0, RoundAll = 1, RoundOn = 2 };
    enum NiceMode { NiceNone = 0, NiceRobo = 1, NiceGlyphs = 2, NicePdf = 3, NiceUni = 4 };
    enum CoordinatesMode { CoordinanesNone = 0, CoordinatesSelected = 1, CoordinatesAll = 2 };

    static ovPreferences* instance();

    // Whole-store operations.
    static void init();
    static void load(const QSettings& settings);
    static void save(QSettings& settings);
    static void saveView();
    static QMap<QString, QVariant> saveDict();
    static void loadDict(const QMap<QString, QVariant>& map);
    static const std::vector<ovPreferenceKey>& keyTable();

    // Generic setters: unchanged values write and announce nothing.
    static void setBool(const char* key, bool& member, bool value);
    static void setInt(const char* key, int& member, int value);
    static void setUInt(const char* key, unsigned& member, unsigned value);
    static void setDouble(const char* key, double& member, double value);
    static void setColor(const char* key, QColor& member, const QColor& value);
    static void setPoint(const char* key, QPointF& member, const QPointF& value);
    static void setString(const char* key, QString& member, const QString& value);
    static void setFont(const char* key, QFont& member, const QFont& value);
    static void setStringList(const char* key, QStringList& member, const QStringList& value);

    // Setters of several values and of keys with their own steps.
    static void setGridDistances(double x, double y);
    static void setFontTemplate(const QFont& font);
    static void setDsigPassword(const QString& password);
    static void setVariationsInterpretLayerName(bool guess, bool weight, bool width);
    static QList<int> scrutelTests();
    static void setScrutelTest(int test, bool on, bool save);
    // The title of an audit test 0 to 28, empty for a number without a test. The audit checks
    // register their own lookup when they exist; until then the store knows their titles.
    using AuditTitle = QString (*)(int test);
    static void setAuditTitleLookup(AuditTitle lookup);
    static QString auditTitle(int test);

    // The credential storage that keeps the signing password; null keeps it in memory only.
    // The store does not own it.
    static void setCredentialStore(ovCredentialStore* store);
    static ovCredentialStore* credentialStore();

    // Members without a key.
    static void setEditorInterpolate(bool value);
    static void setEditorInterpolateModifier(bool value);
    static void setEditorCurveDrag(bool value);
    static void setEditorToolsLocalized(bool value);
    static void setMeterToolActive(bool value);
    static void setMeterToolDrag(bool value);
    static void setPantographActive(bool value);
    // Process-wide and unlocked: only the main thread changes it, and an operation that must not
    // round switches it for its own span through ovRestoreRound, never by hand.
    static void setEditorStrongRound(bool value);
    static bool editorStrongRound() { return _editorStrongRound; }
    static void setDark(bool dark);

    // Window layout.
    static void saveLayout(QMainWindow* window, QSettings& settings);
    static bool loadLayout(QMainWindow* window, const QSettings& settings);

    // User data paths: empty when the folder cannot be made.
    static QString pathAutoSave();
    static QString pathFileDraftmere();

    // Fonts registered at start-up.
    static bool loadTemplateFont(const QString& path);
    static bool loadWorkFont(const QString& path);
    static bool loadNamecaptionFont(const QString& path, const QString& condensedPath);
    static QFont fontTemplate(bool registered);
    static QString fontLineNumbers();
    static QFont getFontMonospaced(double pointSize);
    static QFont getFontLineNumbers(double pointSize);

    // Rounding of coordinates, metrics and kerning.
    static double _vr_down(double x);
    static double _vr_up(double x);
    static double _vr(double x);
    static double _vk(double x);
    static bool editorRoundCoordinates();

    // Display.
    static QString unicode2text(unsigned code);
    static int niceNameMode();

    // Snapping.
    static unsigned getSnapFlags();
    static unsigned setSnapFlags(unsigned mask);

    // What the measuring guideline tool forces on.
    static bool snapToCentersMeter();
    static bool showPinNameMeter();
    static bool editorShowCurvesMeter();
    static bool editorShowNodeOffsetMeter();
    static int editorShowCoordinatesMeter();

    // Theme.
    static bool darkCanvas();
    static bool darkPreview();
    static bool darkFont();
    static QColor checker1();
    static QColor checker2();
    static int markLightness();
    static int markLightness(bool dark);

    // Tracer scales.
    static double tracer2options_precision(double p);
    static double options2tracer_precision();
    static int options2tracer_smoothness();
    static double tracer2options_smoothness(int s);

    static ovPackageWriteSettings packageWriteSettings();

    // Keyed members, their getters and one-key setters.
#include "model/preferences/ovpreferences_keys.inc"

    static ovPreferences* _instance;
    static QStringList _defaultTexts;
    static ovPreferencesView view;
    static ovPreferencesView viewDraftmere;
    static ovTthView tth_view;
    static ovFeaturesImport featuresImport;
    static ovGuidePreferences guide_metrics;
    static ovGuidePreferences guide_font;
    static ovGuidePreferences guide_glyph;
    static ovGuidePreferences guide_shape;
    static ovGuidePreferences guide_hint;
    static ovGuidePreferences guide_zone;
    static QSet<int> _scrutelTests;

    static QString _dataPathDefault;
    static QString _sourceMetricsSamples;
    static QString _fontNamFileNameDefault;

    static QFont _templateFont;
    static QString _templateFontFamilyName;
    static int _templateFontId;
    static QFont _workFont;
    static QString _workFontFamilyName;
    static int _workFontId;
    static QFont _namecaptionFont;
    static QString _namecaptionFontFamilyName;
    static int _namecaptionFontId;
    static QFont _namecaptioncondensedFont;
    static QString _namecaptioncondensedFontFamilyName;
    static int _namecaptioncondensedFontId;
    static QString _fontMonospacedDefault;
    static QString _fontLineNumbers;

    static bool _isDark;
    static bool _meterToolActive;
    static bool _meterToolDrag;
    static bool _pantographActive;
    static bool _editorStrongRound;
    static bool _editorInterpolate;
    static bool _editorInterpolateModifier;
    static bool _editorCurveDrag;
    static bool _editorToolsLocalized;

signals:
    void preferenceChanged(QString key);

private:
    ovPreferences() = default;
    static void announce(const QString& key);
    static void initKeys();
    static void loadKeys(const QSettings& s);
    static void saveKeys(QSettings& s);
    template <typename T> static void storeAlways(const char* key, T& member, const T& value);

    static void readValue(const QSettings& s, const char* key, bool& member);
    static void readValue(const QSettings& s, const char* key, int& member);
    static void readValue(const QSettings& s, const char* key, unsigned& member);
    static void readValue(const QSettings& s, const char* key, double& member);
    static void readValue(const QSettings& s, const char* key, QColor& member);
    static void readValue(const QSettings& s, const char* key, QPointF& member);
    static void readValue(const QSettings& s, const char* key, QString& member);
    static void readValue(const QSettings& s, const char* key, QFont& member);
    static void readValue(const QSettings& s, const char* key, QStringList& member);
    // An integer where any non-zero value, or the text true, means on.
    static void readNonZero(const QSettings& s, const char* key, bool& member);
    static QVariant encode(const QColor& c);
    static QVariant encode(const QFont& f);
    template <typename T> static QVariant encode(const T& v) { return QVariant::fromValue(v); }
    template <typename T> static void writeValue(QSettings& s, const char* key, const T& v)
    {
        s.setValue(QLatin1String(key), encode(v));
    }

    // Defaults that depend on the environment.
    static QString resourcesFolder();
    static QString userDataFolder();
    static QString desktopFolder();
    // The file's text up to its first NUL byte, as UTF-8; missing when it cannot be opened.
    static QString resourceText(const QString& relative, const QString& missing);
    static QString pairsListText();
    static QStringList defaultSampleTexts();
    static QStringList defaultExcludeTables();
    static QString defaultTthSamples();
    static QString defaultMetricsSamples();
    static QString defaultNewTextBlock();

    static void loadScrutelTests(const QSettings& s);
    static QStringList scrutelTitles();
    static void loadPassword(const QSettings& s);
};
