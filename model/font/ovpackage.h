// The application font over one font-data package: what the undo history keeps per font (its
// history stack, the records of its steps, the glyphs that have history) and the background save
// that must stop before the history touches the font's objects. The font's masters, kerning,
// features and guidelines come with the font object model; until then their containers are empty.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/font/ovcustomtable.h"
#include "model/variations/ovlocation.h"


#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QTransform>
#include <QVariant>

#include "tessaron/core/Options.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ts {
class FeaClasses;
class GlyphGroup;
class Kerning;
struct KerningObjectPair;
using KerningIDPairs = std::map<KerningObjectPair, double>;
class Glyph;
class Package;
class ttInterpreter;
struct ClassesToFeaData;
} // namespace ts
namespace otl {
class LayoutFea;
} // namespace otl

class ovAxis;
class ovPinPoint;
struct AccentInfo;
class ovGlyph;
class ovInstance;
class ovLayer;
class ovShape;
class ovShapeData;
class ovStem;
class ovZone;
class ovPackage;
class GuidelinesHostIntf;
class ProgressNotifier;
struct DesignRule;
struct FontMetrics;
class QColor;
struct GlyphComponent;
class StorageInfo;
struct HistoryStorage;
struct ovLayerAttributes;

// A background writer of the font. The history asks it to stop and waits a bounded time; it never
// spins the event loop meanwhile, so no other edit can run inside a half-done history step.
class ovQuickSave {
public:
    virtual ~ovQuickSave() = default;
    virtual bool isRunning() const = 0;
    // Sets the flag the writer polls between objects.
    virtual void requestStop() = 0;
    // Joins the writer; false when it still runs after the time.
    virtual bool waitStopped(int milliseconds) = 0;
};

// The reader of the program's project files into a font object, registered by the package
// storage; while none is registered no project file reads.
class ovPackageFileReader {
public:
    virtual ~ovPackageFileReader() = default;
    // False with the reason when the file did not read.
    virtual bool go(ovPackage& font, const QString& path, StorageInfo* info, QString* reason) = 0;
};

// How a new master is made: the six switches of addMaster, in their stored order.
struct AddMasterOptions {
    bool createGlyphs = false;
    bool createMissingGlyphs = false;
    bool blankLayers = false;
    bool duplicateMaster = false;
    bool copyKerning = false;
    bool copyMetrics = false;
};

struct SmartCornerParameters {
    double cornerTension = 0.67;
    double inktrapLen = 2;
};

class ovPackage : public ovObject {
public:
    ovPackage() = default;
    explicit ovPackage(const ovObject& o) : ovObject(o) {}
    // The one font object of a font-data package, made and initialised on first use.
    explicit ovPackage(ts::Package* package);
    // The same, giving the package an identifier first when it has none; main thread only.
    static ovPackage create(ts::Package* package);
    // The font object of a package when one exists, without making one.
    static ovPackage existing(ts::Package* package);
    // A font object without font data until tsPackage() is asked for.
    static ovPackage createInstance();
    static bool hasInstaceFor(ts::Package* package);

    bool isValid() const;
    unsigned int tsId() const;
    // The font data, made (and registered) on first use.
    ts::Package* tsPackage() const;
    ts::Package* getTsPackage() const;
    // Replaces the font data and takes the masters from it again.
    void setTsPackage(ts::Package* package) const;
    int counterGuides() const;
    int counterAnchors() const;
    // The mask layer of the current master.
    ovLayer mask() const;
    void setMask(const ovLayer& layer) const;

    // Reads a compact binary (storage kind 2) or JSON (5) project file into the font; false with
    // the reason for any other kind, a missing, short or unreadable file, or a failing reader.
    static bool readFromFile(ovPackage& font, const QString& path, bool reset, StorageInfo* info,
                             ProgressNotifier* progress, QString* reason = nullptr);
    static void setFileReader(ovPackageFileReader* reader);
    static ovPackageFileReader* fileReader();

    // Glyph management and lookup (packageglyphs.cpp).
    void addGlyph(ts::Glyph* glyph) const;
    void addGlyph(const ovGlyph& glyph) const;
    // Takes the glyph out of the font's list; the glyph itself lives on (an undo may want it).
    bool deleteGlyph(ts::Glyph* glyph) const;
    bool deleteGlyph(const ovGlyph& glyph) const;
    // A glyph that bears the name already is renamed to a free name (rename) or removed.
    bool renameGlyph(ts::Glyph* glyph, const QString& name, bool rename, bool renameReferences,
                     QList<ovObject>* changed) const;
    void renameComponents(const QString& oldName, const QString& newName, QList<ovObject>* changed) const;
    bool replaceGlyph(ts::Glyph* target, ts::Glyph* replacement, bool rename) const;
    ovGlyph findNameId(unsigned int id) const;
    ovGlyph findUnicode(unsigned int code) const;
    ovGlyph findName(const QString& name, bool relaxed) const;
    ovGlyph findSmartName(const QString& name, bool relaxed) const;
    bool hasSmartName(const QString& name, bool relaxed) const;
    int glyphsCount() const;
    int layersCount() const;
    int referencesCount(unsigned long long shapeDataId) const;
    // Makes the application glyph of every font-data glyph.
    void ensureQuenariData() const;
    // Family, then upright before italic, then width and weight classes.
    bool operator<(const ovPackage& other) const;
    void setCurrentSearch(const QByteArray& text) const;
    const QByteArray& getCurrentSearch() const;
    // Font-level glyph services (packageglyphservices.cpp). The names a metric expression may
    // use: the six metric names (horizontal), named guidelines of the direction, the current
    // master's variables; each once, in no order.
    QStringList getCompleterStrings(bool vertical, bool horizontal) const;
    // The style's sample text (name 19), else the preview text of the preferences.
    QString sampleString() const;
    void activateGlyph(const ovGlyph& glyph) const;
    void clearActiveGlyphs() const;
    // The font data of "o" and "O", which automatic kerning compares every pair with, made current.
    void prepareAutokerningGlyphs() const;
    // The pair's kerning measured on the master's layers (empty: the active ones), rounded; 0
    // within 5 units, and 0 when it cannot be measured. The active layers stay as they were.
    double autoKern(const ovGlyph& left, const ovGlyph& right, const QString& master) const;
    // Adds to offset what moves the mark's first latch onto the base anchor of its class (base
    // anchors by ascending name); relative to the base's advance unless fromOrigin. False, and
    // offset (0, 0), when nothing matches.
    bool getMarkOffset(QPointF& offset, const ovGlyph& base, const ovGlyph& mark, bool fromOrigin,
                       const QString& layerName) const;

    // Name helpers and custom tables (packagenames.cpp).
    // A glyph name the font does not have: the name's base with the first free ".N".
    static std::string _findNewName(ts::Package* package, const std::string& name);
    // The wanted name itself when it is free and not forced, else _findNewName; the name as it
    // is without font data.
    static std::string findNewName(ts::Package* package, const std::string& name, bool force);
    // Always a derived free name, even for a free wanted one; "" on an empty handle.
    QString findNewName(const QString& name) const;
    // The one character a glyph name's base stands for, followed by its suffix, when printable.
    static QString getShortName(const QString& glyphName);
    static QString getSmartNameStatic(const QString& name);
    // The first smart name, preferred naming mode first, that the font has; else the first made.
    QString getSmartName(const QString& name) const;
    bool hasName(const QString& name, bool relaxed) const;
    QList<ovCustomTable>* tables() const;
    int findTable(const QString& tag) const;

    // Font-wide values and names (ovpackagevalues.cpp): the current master's unless named.
    QString tfn() const;
    void set_tfn(const QString& s) const;
    QString master() const;
    QStringList masterNames(bool withInstance) const;
    bool setCurrentMaster(const QString& name) const;
    QString tsn() const;
    void set_tsn(const QString& s) const;
    QString psn() const;
    void set_psn(const QString& s) const;
    QString sgn() const;
    void set_sgn(const QString& s) const;
    QString ffn() const;
    void set_ffn(const QString& s) const;
    QString weight() const;
    void set_weight(const QString& s) const;
    QString width() const;
    void set_width(const QString& s) const;
    QString slope() const;
    void set_slope(const QString& s) const;
    QString other() const;
    void set_other(const QString& s) const;
    QString note() const;
    void set_note(const QString& s) const;
    int versionMajor() const;
    void set_versionMajor(int v) const;
    int versionMinor() const;
    void set_versionMinor(int v) const;
    bool bold() const;
    void set_bold(bool on) const;
    bool italic() const;
    void set_italic(bool on) const;
    bool monospaced() const;
    void set_monospaced(bool on) const;
    // 0 regular, 1 italic, 2 bold, 3 bold italic.
    int styleCode() const;
    int mark() const;
    void set_mark(int m) const;
    int color_flag() const;
    void set_color_flag(int f) const;
    int interpolationFlags() const;
    bool set_interpolationFlags(int flags) const;
    bool interpolationSortContours() const { return interpolationFlags() & 1; }
    bool interpolationCheckGeometry() const { return interpolationFlags() & 2; }
    bool interpolationExtrapolate() const { return interpolationFlags() & 4; }
    bool interpolationMutatorMath() const { return interpolationFlags() & 8; }
    bool processLoops() const;
    void setProcessLoops(bool on) const;
    int roundCoordinates_value() const;
    bool roundCoordinates() const;
    bool setRoundCoordinates(bool on) const;
    double ascender_value() const;
    double descender_value() const;
    double lineGap_value() const;
    double xHeight_value() const;
    double capsHeight_value() const;
    double italicAngle_value() const;
    double underlinePosition_value() const;
    double underlineThickness_value() const;
    double caretOffset_value() const;
    double curveTension_value() const;
    double cornerTension_value() const;
    void set_ascender_value(double v, bool update = false) const;
    void set_descender_value(double v, bool update = false) const;
    void set_xHeight_value(double v, bool update = false) const;
    void set_capsHeight_value(double v, bool update = false) const;
    void set_measurement_value(double v, bool update = false) const;
    void set_ascender_locked(bool on) const;
    void set_descender_locked(bool on) const;
    void set_xHeight_locked(bool on) const;
    void set_capsHeight_locked(bool on) const;
    void set_measurement_locked(bool on) const;
    double set_weight_value(double v) const;
    double set_width_value(double v) const;
    double set_italicAngle_value(double v) const;
    double set_lineGap_value(double v) const;
    double set_safeTop_value(double v) const;
    double set_safeBottom_value(double v) const;
    double set_underlinePosition_value(double v) const;
    double set_underlineThickness_value(double v) const;
    double set_caretOffset_value(double v) const;
    double set_curveTension_value(double v) const;
    double weight_value(const QString& name = QString()) const;
    double width_value(const QString& name = QString()) const;
    double inktrapLen_value(const QString& name = QString()) const;
    double measurement_value(const QString& name = QString()) const;
    // The master's italic shear x' = x + y tan(angle) - caret offset: the named master, the
    // current one for an empty name, the default master when none has the name; the identity
    // upright or without masters (packageslant.cpp).
    QTransform slantTransform(const QString& master = QString()) const;
    // Whether measuring follows the italic angle ("editor.use_italic_angle"); false for an empty
    // handle. The master name is not consulted: the preference is the application's.
    bool useItalicAngle(const QString& master = QString()) const;
    // slantTransform of a layer or master name while the italic angle is in use, else the identity.
    QTransform getSlantTransform(const QString& name = QString()) const;
    // Pasted artwork's rectangle scaled and moved into the em by "editor.paste_artwork" (1 as it is
    // at the origin, 2 the em on the descender, 3 ascender to descender, 4 caps height on the
    // base line, 5 caps height to descender), mirrored in place first when flip
    // (packageartwork.cpp).
    QTransform artworkTransform(const QRectF& rect, bool flip) const;
    // The source's masters (guidelines, masks and variables cloned), axes, instances, custom
    // tables, lib and settings; the glyphs are the caller's to copy (packagecopy.cpp).
    void assignData(const ovPackage& source) const;
    // A lib of UTF-8 string pairs as dictionary 217; entries with an empty value are left out.
    static void writeLib(const std::map<std::string, std::string>& lib, BlockWriter& w);
    // True when the dictionary was read to its end; an unknown entry stops it with false.
    static bool readLib(BlockReader& r, std::map<std::string, std::string>& lib);
    double upm() const;
    // The current master's TrueType zones, stems and metrics into a hinting interpreter, which
    // is reset first; the name maps find every stem and zone (packageinititr.cpp).
    void initItr(ts::ttInterpreter* interpreter) const;
    // After initItr: the name maps find only the stems and zones whose tags meet the glyph's
    // own and virtual tags, each by its place in the master's list.
    void initItrGlyph(ts::ttInterpreter* interpreter, const ovGlyph& glyph) const;

    // Every master's zone or stem lists at once (packagezonelists.cpp). HintingPS picks the
    // PostScript lists, any other value the TrueType ones.
    enum HintingDataType { HintingPS = 0, HintingTT = 1 };
    using ZonesPair = QPair<QString, QList<ovZone>>;
    using StemsPair = QPair<QString, QList<ovStem>>;
    // One pair per master, in master order; the current master stays.
    void fillZones(int type, QList<ZonesPair>& top, QList<ZonesPair>& bottom) const;
    void fillStems(int type, QList<StemsPair>& horizontal, QList<StemsPair>& vertical) const;
    // Every master's lists of the type emptied, then each pair's list given to the master it
    // names (the later of two pairs wins); the current master stays.
    void loadZones(int type, const QList<ZonesPair>& top, const QList<ZonesPair>& bottom) const;
    void loadStems(int type, const QList<StemsPair>& horizontal, const QList<StemsPair>& vertical) const;
    // Two lists in the clipboard's compact block; an empty list has no entry.
    void writeZonesToArray(const QList<ovZone>& first, const QList<ovZone>& second, QByteArray& bytes) const;
    void writeStemsToArray(const QList<ovStem>& first, const QList<ovStem>& second, QByteArray& bytes) const;
    // False for bytes that are not such a block or hold another entry; the lists keep what was
    // read until then, and a list without an entry keeps its content.
    bool readZonesFromArray(QList<ovZone>& first, QList<ovZone>& second, const QByteArray& bytes) const;
    bool readStemsFromArray(QList<ovStem>& first, QList<ovStem>& second, const QByteArray& bytes) const;
    // The references in every glyph's active hinting commands renamed; true when a layer changed.
    bool tthRenameZones(const QMap<QString, QString>& top, const QMap<QString, QString>& bottom) const;
    bool tthRenameStems(const QMap<QString, QString>& horizontal, const QMap<QString, QString>& vertical) const;
    // Each glyph's active layer autohinted for TrueType with one interpreter prepared by initItr
    // and narrowed by initItrGlyph per glyph; the flag goes to the layer's autohinting.
    void autohintGlyphs(const QList<ovGlyph>& glyphs, bool flag) const;
    QString elidedName() const;
    void set_elidedName(const QString& s) const;
    // The margin above the ascender and below the descender: line gap, else a quarter em.
    double safeTop_value() const;
    double safeBottom_value() const;
    std::vector<unsigned int> panose() const;
    void set_panose(const std::vector<unsigned int>& v) const;
    QString panose_string() const;
    void set_panose_string(const QString& s) const;
    static std::vector<unsigned int> panose_decode(const QString& text);
    static QString panose_encode(const std::vector<unsigned int>& values);
    // The current master's names, flags and metrics with the font's coding, dates and values into
    // the font data (packagefontinfo.cpp); nothing without masters.
    void store_font_info(ts::Package* target) const;
    // The same into the font's own data, then every application glyph's outline data.
    void prepareTessaronData(bool withHinting) const;
    // target[key] from the source's value as a number, or the key removed when the source lacks it.
    static void _set_dict_value(const char* key, const QMap<QString, QVariant>& source,
                                std::map<std::string, double>& target);
    QString title_name(bool withMaster) const;
    bool has_measure(int id) const;
    double measure(int id) const;
    double set_measure(int id, double value) const;
    void remove_measure(int id) const;
    // Whether a height lies on one of the current master's metric lines.
    bool is_red(double y, bool skip) const;
    QMap<QString, QVariant>* getPackageLib() const;
    QMap<QString, QVariant>* getMasterLib(const QString& name = QString()) const;
    // The file the font is saved to; made from the font data's path or full name when empty.
    QString fileName() const;
    void setFileName(const QString& name) const;

    // Master management (packagemasterlist.cpp). A master name that matches none selects the
    // current master where a name is taken.
    bool hasMaster(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    void setMaster(const QString& name, bool notify) const;
    QStringList masters(bool withoutInstance) const;
    // The master's first horizontal or vertical guideline of that name, else its variable of
    // that name, else the font's own named property; false for an unknown master.
    bool getMasterProperty(const QString& master, const QString& key, ovObject& out) const;
    int mastersCount() const;
    QString defaultMaster() const;
    void setDefaultMaster(const QString& name) const;
    QString addMaster(const QString& name, const ovPackage& source, const QString& sourceLayer,
                      const AddMasterOptions& options, const ovLocation* location,
                      QList<ovObject>* changed) const;
    void removeMaster(const QString& name, QList<ovObject>& changed, bool withLayers) const;
    QString renameMaster(const QString& oldName, const QString& newName) const;
    bool reorderMasters(const QList<QString>& names) const;
    void clearMasters(bool keepLayers) const;
    void resetPackage() const;
    ovLocation* location(const QString& master = QString()) const;
    void setLocation(const ovLocation& location, const QString& master = QString()) const;
    bool can_interpolate(const QString& master = QString()) const;
    void set_interpolate(bool on, const QString& master = QString()) const;
    QMap<QString, QVariant>* other_data() const;
    SmartCornerParameters smartCornerParameters() const;
    void setSmartCornerParameters(const SmartCornerParameters& p) const;
    // Stem width limits from the current master's other data, scaled to the units per em.
    void setAutohintingOptions(ts::Options::T1Autohint& options) const;
    void filterLocation(ovLocation& location) const;
    bool hasWeightAxis() const;
    bool hasWidthAxis() const;
    QMap<QString, QVariant>* master_lib(const QString& master = QString()) const;
    void setMasterLib(const QMap<QString, QVariant>& lib) const;

    // Design axes and named instances (packageaxes.cpp). The pointers need a font object.
    QList<ovAxis>* axes() const;
    // Also empties the design rules.
    void setAxes(const QList<ovAxis>& axes) const;
    QList<ovInstance>* instances() const;
    void addInstance(const ovInstance& instance) const;
    void setInstances(const QList<ovInstance>& instances) const;
    void clearInstances() const;
    // Glyph recipes (packagerecipes.cpp): construction recipes begin with "=", everything else is
    // the legacy language of names joined by "_", accents attached by "+" and parts split by "&".
    bool generateGlyph(ts::Glyph* glyph, QList<GlyphComponent>& components, double& advance, bool reference,
                       const QString& recipe, const QString& layerName, const FontMetrics& metrics, bool rtl,
                       QStringList& missing, QMap<QString, QVariant>& properties) const;
    bool collectGenerateDependences(ts::Glyph* glyph, QList<GlyphComponent>& components, bool reference,
                                    const QString& recipe, const QString& layerName, const FontMetrics& metrics,
                                    QStringList& missing) const;
    // The default legacy recipe of a glyph name; unicode 0 or 0xFFFFFFFF takes the name's value.
    QString prepareRecipe(const QString& name, unsigned unicode, bool decompose) const;
    static QString getSmartNameString(const std::string& name);
    // The kerning of a glyph pair at the current location, interpolated over the masters' kerning
    // and cached per pair until the location or the kerning changes (packagekerninginterpolation.cpp).
    double getInterpolatedKerningValue(unsigned left, unsigned right) const;
    void clearKerningCache() const;
    // The pointer needs a font object; setting the location empties the kerning cache.
    ovLocation* getCurrentLocation() const;
    void setCurrentLocation(const ovLocation& location) const;
    // The pointers need a font object (packageflags.cpp).
    QList<DesignRule>* rules() const;
    void dropRules() const;
    QList<ovPackage>* variationPackages() const;
    void setVariationPackages(const QList<ovPackage>& packages) const;
    QMap<QString, QColor>* masterColors() const;
    // The pointer needs a font object; setting copies the whole record.
    ovLayerAttributes* getInstanceAttributes() const;
    void setInstanceAttributes(const ovLayerAttributes& attributes) const;
    // The current master's variables named "stroke.<name>" into the map under <name>; whether the
    // map gained an entry (a replaced one does not count).
    bool getThicknessMap(QMap<QString, double>& map) const;
    // Whether a font-wide step lies between the current history index and the index, both
    // included.
    bool hasPackageHistoryStorages(unsigned int index) const;
    // Indexes of the first axis whose name (short name) matches, -1 when none; the members also
    // answer -1 for a null or released font.
    static int findAxisIndex(const QList<ovAxis>& axes, const QString& name, Qt::CaseSensitivity cs);
    static int findAxisShortIndex(const QList<ovAxis>& axes, const QString& shortName, Qt::CaseSensitivity cs);
    int findAxisIndex(const QString& name, Qt::CaseSensitivity cs) const;
    int findAxisShortIndex(const QString& shortName, Qt::CaseSensitivity cs) const;
    bool findAxis(ovAxis& out, const QString& name, Qt::CaseSensitivity cs) const;
    // The short name compared without case.
    bool findAxisShort(ovAxis& out, const QString& shortName) const;
    bool hasAxis(const QString& name, Qt::CaseSensitivity cs) const;

    // Axis queries and naming (packageaxisqueries.cpp).
    bool hasAxisTag(const QString& tag) const;
    // An axis of the short name (any case), else "wd" or "wt" for a font that varies in width or weight.
    bool hasAxisShort(const QString& shortName) const;
    // Replaces the axis of the same name, or adds it.
    void setAxis(const ovAxis& axis) const;
    // The name the axis got, unique among the font's axes.
    QString addAxis(const ovAxis& axis) const;
    bool prepareAxes(QList<ovAxis>& axes, const QList<ovPackage>& packages, const QStringList& glyphs) const;
    QString getAxisShortName(const QString& text) const;
    QString getAxisName(const QString& text) const;
    // The value in design coordinates of the font's weight ("wt") or width ("wd") axis; the value
    // itself without such an axis. mapWidth reads the value as a width class first.
    double getDesignWeight(double v) const;
    double getDesignWidth(double v, bool mapWidth) const;
    double getPackageDesignWeight(const QString& master) const;
    double getPackageDesignWidth(const QString& master) const;
    // Proposed names made unique against every axis (variable of the current master) except the
    // one at the index being renamed; -1 compares with all.
    QString checkAxisName(const QString& name, int renamed = -1) const;
    QString checkVariableName(const QString& name, int renamed = -1) const;
    // Registers the axis keys again; with a limit of 0 or more, a one-master font of at most that
    // many glyphs (0: any number) has its "Body" layers renamed after the master.
    void updateAxesMap(int glyphLimit) const;
    bool isKey() const;
    void setIsKey(bool on) const;

    // The script identifiers the font supports; the reference needs a font object.
    QSet<int>& supportedScripts() const;
    void setSupportedScripts(const QSet<int>& scripts) const;

    // Record blocks (packagerecords.cpp). Readers of arrays stop at the first record that does
    // not read.
    static bool readAxes(BlockReader& r, QList<ovAxis>& axes);
    static void writeAxes(BlockWriter& w, const QList<ovAxis>& axes);
    static bool readInstances(BlockReader& r, QList<ovInstance>& instances);
    static void writeInstances(BlockWriter& w, const QList<ovInstance>& instances);
    // "#instance" is never written; the writer's flag 0x100 writes the current master alone.
    void writeMasters(BlockWriter& w) const;
    // Empties the masters, then reads the dictionary holding the "masters" array.
    bool readMasters(BlockReader& r) const;
    // The feature code block: a "features" dictionary, or in JSON an "openTypeFeatures" array
    // only when there is feature text. Reading clears the old text first.
    void writeFeatures(BlockWriter& w) const;
    bool readFeatures(BlockReader& r) const;
    // One master's kerning as a "kerning" dictionary, with the writer's storage context.
    void writeKerningInfo(BlockWriter& w, const ts::Kerning* kerning) const;
    bool readKerningInfo(BlockReader& r, ts::Kerning* kerning) const;
    // Kerning pairs and classes for the clipboard (packagekernclipboard.cpp). The pair block names
    // every side as text; the values of the pair map given, the marks from the kerning.
    void writeKerningPairs(ts::Kerning* kerning, ts::KerningIDPairs* pairs, QByteArray& bytes) const;
    // Values go into the pair map when one is given, else into the kerning; marks into the
    // kerning. Pairs read before a fault stay.
    bool readKerningPairs(ts::Kerning* kerning, ts::KerningIDPairs* pairs, QByteArray& bytes) const;
    // The JSON pair dictionary for a JSON writer, else the pair array.
    void writeKerningPairs(BlockWriter& w, const ts::Kerning* kerning, const ts::KerningIDPairs* pairs,
                           StorageInfo* storage) const;
    bool readKerningPairsList(BlockReader& r, ts::Kerning* kerning, ts::KerningIDPairs* pairs) const;
    // The current master's kerning groups or the feature classes of the name ids, skipping ids
    // neither has; nothing is written for no ids. The block holds name ids of this process and
    // says so: another process's block is refused by the reader.
    void writeClassesArray(const QList<unsigned int>& ids, QByteArray& bytes) const;
    // The groups read are appended; the caller owns them.
    bool readClassesArray(QList<ts::GlyphGroup*>& groups, QByteArray& bytes) const;

    // Metrics links (packagemetriclinks.cpp): side-bearing and width expressions naming the glyph
    // each glyph follows, from optically equal classes and from the user's key glyphs.
    struct MetricsLinksOptions {
        bool linkOptical = true;
        QString keysLeft;
        QString keysRight;
        bool useScript = false;
        int toleranceKeys = 10;
        int flagLeft = 0;
        int flagRight = 0;
        bool compareOptically = true;
        // Filled by the call: the keys of each side that found no glyph or no Unicode value.
        QStringList* keysNotFound = nullptr;
    };
    bool buildMetricsLinks(const QList<ts::Glyph*>& glyphs, const MetricsLinksOptions& options) const;
    // Completes every glyph whose data was read lazily.
    void completeData(bool flag) const;
    // By glyph identity: uses maps a glyph to each glyph it places as a component (inside groups
    // too), usedBy the reverse; no entry twice.
    void collectComponentDependences(QMultiMap<quint64, quint64>& uses, QMultiMap<quint64, quint64>& usedBy) const;

    // Composite update and layer renames (packagecomposites.cpp).
    // Rebuilds composite layers, each after the layers it draws from; false for a null font or a
    // component cycle.
    bool updateComposites(const QString& layerName, bool allLayers, const QSet<unsigned int>& glyphIds,
                          QSet<unsigned int>& changed, bool interpolate) const;
    // A master at the location blended from this font's masters, renamed to `name` when one is
    // given; false when none was made.
    bool interpolateMaster(const ovLocation& location, const QString& name) const;
    // A new font blended from this font at the location, coordinates rounded when asked; null
    // when none could be made. The caller owns its font data.
    ovPackage interpolateInstance(const ovLocation& location, bool round) const;
    // The master's new name, or "" when no master bore the old name.
    QString renameLayer(const QString& oldName, const QString& newName) const;
    // The map's values become the names the masters really got.
    bool renameLayers(QMap<QString, QString>& names) const;
    void rename_components_glyphs(const QString& oldName, const QString& newName, const QSet<QString>& glyphNames) const;
    void rename_components_glyphs(const QMap<QString, QString>& names, const QSet<QString>& glyphNames) const;
    // The glyph whose layer of that name (the active one for an empty name) is the content alone,
    // drawn elsewhere as a component; its placement in t. A null glyph when none.
    ovGlyph isComponent(const ovShapeData& data, QTransform& t, const QString& layerName) const;
    // The glyph name as a link in messages.
    static QString _glyph_name_to_url(const QString& glyphName);
    // Transformations of shared shape content moved into the content (packageshapetransforms.cpp):
    // the objects touched join `changes`; true when it is not empty afterwards.
    bool optimizeShapeTransformations(QSet<ovObject>& changes) const;
    bool compressShapeTransformations(QSet<ovObject>& changes) const;
    // The element placed into the glyph of that name, made when `create` asks or the name is free
    // (packageplaceshape.cpp): scale mode 0 by `scale`, 1 cap height, 2 x-height, 3 ascender,
    // 4 descender to x-height. A new glyph is not added to the font; `create` tells whether one was
    // made. A null glyph on refusal.
    ovGlyph placeShape(const QList<ovGlyph>& pending, const ovShape& element, bool copy, const QString& name,
                       int scaleMode, bool& create, double scale, double baseOffset) const;

    // Shape content as a font-wide pool (packageshapenames.cpp). A filter beginning with "." finds
    // names holding it, any other names beginning with it; the identifiers are of shape contents.
    int getShapes(QSet<unsigned long long>& ids, const QString& filter, const QString& layerName) const;
    int getShapes(QSet<unsigned long long>& ids, const QString& filter, const QString& layerName,
                  const ovGlyph& glyph) const;
    void buildShapeDataNames(QSet<QString>& names, unsigned long long exclude, const QString& layerName) const;
    void buildShapeDataNames(QSet<QString>& names, unsigned long long exclude, const QString& layerName,
                             const ovGlyph& glyph) const;
    QString makeShapeDataName(const QString& name, unsigned long long id, const QString& layerName) const;
    QString makeShapeDataName(const QString& name, unsigned long long id, const QString& layerName,
                              const ovGlyph& glyph) const;
    // Less-than on glyph identities: encoded glyphs by smallest code point, then shorter names.
    static bool compareRootGlyphs(unsigned long long a, unsigned long long b);
    // The glyph whose active layer is the content alone (its shape unlocked), else the first that
    // draws it anywhere; a null glyph when none.
    ovGlyph findShapeRoot(const ovShapeData& data) const;
    // A reference to content equal to the shape's (up to a translation) found elsewhere in the font.
    bool replaceShapeWithReference(const ovShape& shape, ovShape& result, bool process, const QString& layerName) const;
    void updateShapeDataOwners() const;
    // Automatic layers rebuilt from their recipes in dependency order (packageautolayers.cpp): of
    // one layer name or all; with watched glyphs, only when one of them takes part. False for a
    // cycle, which rebuilds nothing.
    bool updateAutoLayers(const QString& layerName, bool allLayers, const QSet<unsigned int>& glyphIds,
                          QSet<unsigned int>& rebuilt, bool build) const;
    // The units per em relabelled, or with scale the whole font scaled to it (packageupm.cpp);
    // false when a size below 1 refuses the scaling.
    bool setUpm(int upm, bool scale) const;
    // Elements and components turned into each other (packageelements.cpp): a shape whose content
    // another glyph's layer of this layer's name holds alone becomes a component of that glyph, a
    // component drawing one contour element a reference to it (several: a group of them).
    bool shape2component(const ovLayer& layer, const QList<ovShape>& shapes) const;
    bool component2shape(const ovLayer& layer, const QList<ovShape>& shapes) const;
    // The glyph added as a component to every layer of the target named as one of its own.
    bool addComponentGlyph(ovGlyph& target, const ovGlyph& component, bool createLayers,
                           QList<ovShape>* added = nullptr) const;
    // Components of the glyphs named moved left by their amounts in every glyph's layer.
    bool adjustComponentsPosition(const QMap<QString, double>& shifts, const QString& layerName,
                                  QList<ovObject>& changedGlyphs, QSet<unsigned int>& changedIds) const;
    // Every metric expression of the font evaluated again, each after the metrics it reads
    // (packagemetriclinksdependences.cpp); the changed glyphs are added to both containers.
    bool updateMetricsDependences(int unused, QSet<unsigned int>& changedIds, QList<ovObject>& changedGlyphs) const;
    // The anchors index rebuilt (all layers or the active ones), and the layers that attach at a
    // pin of the layer with the offsets that make the anchors meet (packageaccentscontainer.cpp).
    void updateAccents(bool allLayers) const;
    bool getAccentsInfo(const ovLayer& layer, const ovPinPoint& pin, QList<AccentInfo>& out, bool cursive) const;
    // Glyph tags across the font (packagetags.cpp): tag to the sorted names of the glyphs that carry
    // it, added to the map; written back adding or replacing; classes of type 2 (stored tags) and
    // 3 (virtual tags) for feature code.
    void tagsCollect(QMap<QString, QStringList>& map, bool withTags, bool withVirtualTags) const;
    void tagsSet(const QMap<QString, QStringList>& map, bool replace) const;
    void tagsReset() const;
    void getTagsClasses(bool fromTags, bool fromVirtualTags, ts::FeaClasses& classes) const;
    // Feature classes and ${name} parameters of feature code (packagefeatureclasses.cpp).
    static int featuresFromBin(ts::Package* package, std::list<std::string>& tags);
    static void getFeaClassesFromClassesPanel(ts::Package* package, ts::ClassesToFeaData& data);
    static void build_parameters_map(QMap<QString, double>& parameters, const ovPackage& font);
    // The first placeholder without a value (or without its "}") ends the replacing with a message.
    static void store_parameters_feature(std::string& text, const QMap<QString, double>& parameters);
    static void store_parameters_features(otl::LayoutFea& fea, const QMap<QString, double>& parameters);
    static void updateFeatures(ts::Package* package);
    // The layer name new content of the font goes into.
    QString getLayerName() const;
    QString projectPackageName() const;
    void updateShapeReferenceCount() const;
    void updateShapeReferenceCount(const QList<ovGlyph>& glyphs) const;
    void setKeepShapeData(bool on) const;
    bool getKeepShapeData() const;

    ovObject historyStack() const;
    void setHistoryStack(const ovObject& stack) const;
    QMap<unsigned int, HistoryStorage>* historyStorages() const;
    std::set<unsigned int>* historyGlyphs() const;
    // The application glyph of the font-data glyph with the identifier, made when missing.
    ovGlyph findTsId(unsigned int id) const;
    // The application glyphs of this font that exist now.
    QList<ovGlyph> applicationGlyphs() const;

    // The undo-tracked containers of the font (packagecontainers.cpp).
    // The kerning container is the current master's, made on first request.
    ovObject kerningContainer() const;
    ovObject featuresContainer() const;
    ovObject mastersContainer() const;
    ovObject commandsContainer() const;
    QList<ovObject> kerningContainers() const;
    // Font guidelines (packageguidelines.cpp): the current master's, after every master's metric
    // lines were refreshed; empty for an empty handle.
    QList<ovObject> allGuidelines() const;
    // The current master's guidelines (appending adds one), metric lines refreshed first when
    // asked; an empty list of no font for an empty handle.
    QList<ovObject>& guidelines(bool refresh) const;
    // The host of the current master's guidelines (packageguidelineshost.cpp); null for an empty
    // handle.
    GuidelinesHostIntf* guidelinesHost() const;
    // The metric lines of every master follow the masters' values and locks again.
    void updateFontMetrics() const;
    // The current master's PostScript zones from its zone guidelines; into the lists given; and
    // the zones given as the current master's zone guidelines instead of the ones it has.
    void updateZonesFromGuidelines() const;
    void updateZonesFromGuidelines(QList<ovZone>& top, QList<ovZone>& bottom) const;
    void convertZonesToGuidelines(const QList<ovZone>& top, const QList<ovZone>& bottom) const;

    bool liveMetrics() const;
    bool liveAutoLayers() const;
    void setLiveMetrics(bool on) const;
    void setLiveAutoLayers(bool on) const;
    bool isClosing() const;
    void setClosing(bool on) const;

    // Font-wide flags and window texts (packageflags.cpp). The save word is set by the package
    // writer, possibly on the save thread, and read without a lock; the export flag is taken and
    // given back under the font's mutex, never while a save runs.
    bool saveInProgress() const;
    void setSaveInProgress(bool on) const;
    bool exportInProgress() const;
    // False on an empty handle, while a save runs, or when the flag is asked for and already taken.
    bool setExportInProgress(bool on) const;
    bool isQuickSaveStarted() const;
    void setQuickSaveStarted(bool on) const;
    bool liveExpressions() const;
    void setLiveExpressions(bool on) const;
    bool isCompleteExpressions() const;
    void setCompleteExpressions(bool on) const;
    QString currentExportProfile() const;
    void setCurrentExportProfile(const QString& name) const;
    QString glyphTextLeft() const;
    QString glyphTextRight() const;
    void setGlyphTextLeft(const QString& text) const;
    void setGlyphTextRight(const QString& text) const;
    // Whether the identity is one of the font's application glyphs; the set is built on demand.
    bool hasGlyph(const unsigned long long& id) const;
    // Empties the glyph-identity set; whether it held anything.
    bool resetGlyphsSet() const;
    // The first font marked as the key font, else the first whose current master is of regular
    // weight and normal width, else 0; -1 for no fonts.
    static int keyPackageIndex(const QList<ovPackage>& fonts);

    void setQuickSave(ovQuickSave* save) const;
    // True when no background save runs (any more); false when it still runs after 10 seconds,
    // and for an empty handle.
    bool breakQuickSave() const;

    // Hinting data into font data (packagehintingdata.cpp).
    // The current master's hinting parameters, gasp ranges, stems and zones into the target's
    // hinting record; the PostScript zones from the zone guidelines or from the master's lists.
    void store_hinting_data(ts::Package* target, bool zonesFromGuidelines) const;
    // Stems whose sizes for a pixel count lie close together get one common size in their
    // per-size programs; an entry stays only where it differs from the stem's own size.
    void optimizeStemData(QList<ovStem>& first, QList<ovStem>& second) const;
    void resetStemData(QList<ovStem>& first, QList<ovStem>& second) const;

    // Master values by index (packagemetricvalues.cpp): 1 to 13 fields of the current master
    // (ascender, descender, line gap, x-height, caps height, measurement, weight, width, underline
    // position and thickness, curve tension, italic angle, caret offset), 14 to 28 named other values.
    static QString getOtherName(int index);
    // The name's entry of the first map, else of the second, as a number.
    static bool getOtherValue(double& out, const QString& name, const QMap<QString, QVariant>& first,
                              const QMap<QString, QVariant>& second);
    // The current master's entry, else the default master's, else the computed default.
    bool getOtherValue(double& out, int index) const;
    // False, with out untouched, outside 14 to 28.
    bool getDefaultValue(double& out, int index) const;
    // 0 outside 1 to 28.
    double getMetricsValue(int index) const;
    void setMetricsValue(double value, int index) const;
};

// One stem of the size harmonisation: its size for a pixel count, its index in its list, and 1
// for the first list, 0 for the second.
struct StemSizeItem {
    short size;
    unsigned short index;
    unsigned char first;
};
// Orders by size, ascending.
int comparestemdata(const StemSizeItem& a, const StemSizeItem& b);

// Checks the components of a layer's shapes: messages for references that cannot be drawn,
// references to a mask pointed at its base (and listed for decomposing), and the glyphs tied to
// a watched glyph added to the working set.
// Whether the font data or one of the pending glyphs has a glyph of exactly that name.
bool _has_name(const QString& name, ts::Package* package, const QList<ovGlyph>& pending);
// The name, else its base (without a numeric ".N") with the first free ".N".
QString _check_shape_data_name(const QSet<QString>& taken, const QString& name);
// Components among the shapes (inside varicoloured shapes too) turned into what they draw, the
// transformation t applied after each shape's own.
bool _components2shape(const QList<ovShape>& shapes, const QTransform& t);
// A composite is empty as soon as one of its parts is.
bool _empty_content(const ovShape& shape);
bool _parameter_value(const QMap<QString, double>& parameters, const QString& name, double& value);

void _process_components(const ovPackage& font, const ovGlyph& glyph, const ovLayer& layer,
                         const QSet<unsigned int>& ids, QSet<unsigned int>& workingIds,
                         const QList<ovShape>& shapes, QList<ovShape>& toDecompose, QStringList& messages);
// The layers the components draw from, and "glyph" or "glyph:layer" for those that are missing.
void storeComponents(const ovPackage& font, const QString& glyphName, const QString& layerName,
                     QSet<QString>& missing, const QList<ovShape>& shapes, QSet<unsigned long long>& layerIds);
// Component layer references follow a layer rename; the dot and hash suffixes stay.
void _rename_components(const QList<ovShape>& shapes, const QString& oldName, const QString& newName,
                        const QSet<QString>& glyphNames);
void _rename_components(const QList<ovShape>& shapes, const QMap<QString, QString>& names,
                        const QSet<QString>& glyphNames);

// A name no variable but the one at skip bears: the name, else its base (without a numeric ".N") with
// the first free ".N".
QString _check_variable_name(const QList<ovObject>& variables, int skip, const QString& name);

// Orders fonts by the weight of their current masters, then by full name; empty handles last.
struct PackageWeightSortHelper {
    bool operator()(const ovPackage& a, const ovPackage& b) const;
};
