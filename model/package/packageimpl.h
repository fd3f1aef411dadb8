// The private object behind every handle of one font, and the registry that gives each
// font-data package exactly one of them.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/object/historystorage.h"
#include "model/package/kerningrecord.h"
#include "model/variations/ovaxis.h"
#include "model/variations/ovinstance.h"
#include "model/layer/ovlayerattributes.h"
#include "model/variations/ovlocation.h"
#include "model/font/ovpackage.h"
#include "model/designspace/designrule.h"
#include "model/layer/glyphcomponent.h"
#include "model/package/packagemaster.h"

#include "tessaron/core/RangeValueTemplate.h"
#include "tessaron/raster/StatBitmap.h"

#include <QList>
#include <QColor>
#include <QMutex>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTransform>

#include <atomic>
#include <map>
#include <memory>
#include <set>

class BlockWriter;
class QElapsedTimer;
class ovGlyph;
class PackageAccentsContainer;
class BlockReader;
class ovGuideLine;
class GlyphImpl;
class LayerImpl;
class GuidelinesHostIntf;
namespace ts {
struct FontHinting;
struct StyleNames;
class Font;
}

class PackageImpl : public HistObjectImpl {
public:
    static constexpr int kType = 66;

    explicit PackageImpl(ts::Package* package);
    ~PackageImpl() override;
    int type() const override { return kType; }
    void release() override;

    // The private object of a font-data package, made on first use (not yet initialised); null
    // for a null package or one without an identifier.
    static PackageImpl* instanceAt(ts::Package* package);
    // The registered private object of an identifier, or null: the registry keeps run-unique
    // object identities, so an entry whose object died names nothing.
    static PackageImpl* registered(unsigned int id);
    static void enter(unsigned int id, PackageImpl* impl);
    static void leave(unsigned int id, const PackageImpl* impl);

    void init();

    // Named objects of a master: "Master:.:name" addresses another master than the current one;
    // metric guidelines (snap kinds 0x2000, 0x4000) first, then the master's variables.
    using HistObjectImpl::getProperty;
    bool getProperty(const char* name, ovObject& value) const override;
    bool getProperty(const char* name, QPointF& value) const override;
    bool getProperty(const char* name, double& value, double def) const override;
    void getProperties(QList<ovObject>& list) override;
    // Guidelines and mask of the master (every master for an empty name), then every glyph's
    // layer of it; a stopped walk ends at once.
    void accept(Visitor* v) override;
    void acceptMaster(Visitor* v, const QString& master);

    // The package block (packageblock.cpp): the top-level entries of the project formats.
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;
    // The older layout (package2015block.cpp): the glyph list and the font-level guidelines.
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r) override;
    // A font object made by a reader gets font data of its own.
    void ensureFontData();
    // The storage's names table filled with every name that name indexes may stand for.
    void collectNames(StorageInfo* storage) const;
    void writeIndexes(BlockWriter& w, StorageInfo* storage) const;
    void writeNames(BlockWriter& w, StorageInfo* storage) const;
    void writeMeta(BlockWriter& w) const;
    void writeSettings(BlockWriter& w) const;
    // Whether the notifier asked to stop; reports progress at most every 100 ms.
    bool writeDataBlock_stopped(BlockWriter& w, int done, int total, QElapsedTimer& clock);
    bool readSettings(BlockReader& r);
    void _read_meta(BlockReader& r);
    void _read_indexed_2016_2(BlockReader& r, bool array);
    bool _read_indexed_entry(BlockReader& r, int tag);
    bool _append_readed_glyph(const ovGlyph& glyph, int& count, ts::Font* font, bool complete);
    bool checkProgress(BlockReader& r, bool shown, qint64 elapsedMs) const;
    void _accept_guideline_tag(QList<ovObject>& list, int tag, BlockReader& r);
    bool _read_guidelines_2016_2(BlockReader& r, QList<ovObject>& list);
    // Empties what a package block fills: glyph list, feature data, axes, instances, tables, lib,
    // masters (objects released, unless a snapshot only drops them).
    void clearForRead(bool snapshot);
    bool noDesignSpace = false;
    // Glyphs read are completed later by the caller.
    bool deferCompletion = false;
    int lastProgress = -1;
    int unexpectedTags = 0;
    // After a successful read (packageloadnormalise.cpp).
    // A restored undo snapshot (snapshot) keeps its feature text as it was written.
    void normaliseAfterLoad(bool hadMasters, bool snapshot = false);
    // The counts are of the glyphs in the font's list: those with a name, and their values.
    // The report lines, one per duplicated name.
    QStringList _resolve_duplicate_names(size_t named);
    void _name_unnamed_glyphs();
    void _resolve_duplicate_unicodes(size_t values);
    // The first wireframe colour met for each layer name of the glyph, in layer order.
    void collectLayerColors(GlyphImpl* glyph);
    // Whether the composite passes have anything to do in the layer or glyph: a shape with a
    // builder or included shapes. A glyph still to be imported from font data may have some.
    static bool layerNeedsComponentWork(const LayerImpl* layer);
    static bool glyphNeedsComponentWork(GlyphImpl* glyph);
    // ovPackage::updateComposites of a load, over all layers, given the glyphs (in font order)
    // that need component work: the others have nothing to check or rebuild.
    void updateLoadedComposites(const QList<ovGlyph>& glyphs);
    // Wireframe colour per layer name, collected on load.
    QMap<QString, QColor> layerColors;
    // The output-panel text of the last load that renamed glyphs.
    QString duplicateNameReport;
    // Left by a read for the normalisation after it: package-level guidelines of older files and
    // the current master the file named.
    QList<ovObject> pendingGuidelines;
    QString pendingCurrentMaster;

    // Undo (packagehistory.cpp): a snapshot is the package block with every glyph referred to by
    // its identity; clearing takes the containers, guidelines, glyphs and every history-capable
    // part along and leaves a fresh history stack.
    using HistObjectImpl::createHistoryState;
    void checkInitHistoryState(unsigned int index) override;
    void createHistoryState(unsigned int index, unsigned long long glyphId, bool withData) override;
    bool hasHistoryChanges() const override;
    void clearHistory() override;
    class ClearHistory : public Visitor {
    public:
        ClearHistory() : Visitor(1) {}
        void visit(ovObject* object) override;
    };
    // The font-level guidelines: the current master's list, owned by the font, watched through
    // one notifier that depends on each guideline appended here.
    void appendGuideline(const ovGuideLine& g);
    void removeGuideline(const ovGuideLine& g);
    void clearGuidelines();
    QList<ovObject>& guidelines(bool update) { return guidelines_master(update, QString()); }
    // The named master's list (exact name), else the current master's.
    QList<ovObject>& guidelines_master(bool update, const QString& master);
    ovObject guidelinesChanged();
    bool hasGuidelineName(const QString& name);
    ovObject guidelinesNotifier;
    // Made on first request by ovPackage::guidelinesHost.
    std::shared_ptr<GuidelinesHostIntf> guidelinesHostAdapter;

    // The undo-tracked containers (packagecontainers.cpp).
    void createContainers();
    // The kerning container of a master name, made on first request.
    ovObject kerningContainer(const QString& master);
    void releaseContainers();
    ovObject featuresContainer;
    ovObject mastersContainer;
    ovObject commandsContainer;
    QMap<QString, ovObject> kerningContainers;

    // Process-wide tables: measurement code to name, and the accepted other-value names.
    static const QMap<int, QString>& _measure_keys();
    static const QSet<QString>& _other_keys();

    // Master naming: the wanted name, else it followed by 1, 2, ... ("|temp|" ignored).
    QString makeMasterName(const QString& wanted) const;
    // Default other values: an existing entry is never changed.
    static void _set_other_data(QMap<QString, QVariant>& map, const QString& key, double value, bool round);
    static void _set_other_data(QMap<QString, QVariant>& map, const QString& key, bool value);
    // A measurement, or the sum (b > 0) or difference (b < 0) of two, equals the value.
    static bool check_value(const QMap<int, double>& measures, int a, int b, double value);
    // Adds to the glyph a copy of the source layer (only its attributes with blank) as the layer of
    // the named master: invisible, with the source's advance width and location part, its builders
    // working for target and its component, skin and text references naming the master's layer.
    // One id map for all copies of an operation keeps shared content shared. False without
    // touching the glyph when the name is taken or an input is null or released.
    static bool _copy_layer(const ovPackage& target, ovGlyph& glyph, const ovLayer& source, const QString& name,
                            bool blank, QMap<unsigned long long, ovObject>& copies);

    // The master block and the master list (packagemasterblock.cpp).
    void writePackageMaster(const PackageMaster& m, BlockWriter& w);
    bool readPackageMaster(PackageMaster& m, BlockReader& r);
    void writeOtherData(const PackageMaster& m, BlockWriter& w);
    bool readOtherData(BlockReader& r, PackageMaster& m);
    bool readOther(BlockReader& r, QMap<QString, QVariant>& other);
    void writeMeasure(const QMap<int, double>& measures, BlockWriter& w);
    bool readMeasure(BlockReader& r, QMap<int, double>& measures);
    void _read_mask_layer(PackageMaster& m, BlockReader& r);
    bool _accept_masters_tag(int tag, BlockReader& r, QString& pendingName);
    bool readPackageMasters_2016_2_ykc(BlockReader& r);
    bool readPackageMasters_2016_2_json(BlockReader& r);
    bool readPackageMasters_2016_1(BlockReader& r);
    // The "masters" array; a master named "#instance" is never written.
    void writePackageMasters(BlockWriter& w, bool currentOnly);
    // Empties the masters, then reads the array (tag 1020) or the older dictionary.
    bool readPackageMasters(BlockReader& r, int tag);
    static void writeLocation(const QMap<QString, double>& location, BlockWriter& w);
    static bool readLocation(BlockReader& r, QMap<QString, double>& location);

    // Hinting (packagehintingblock.cpp).
    void writeHinting(BlockWriter& w);
    bool readHinting(BlockReader& r);
    void writeHintingParameters(const ovHintingParameters& p, BlockWriter& w) const;
    static bool readHintingParameters(BlockReader& r, ovHintingParameters& p);
    bool readZonesData(BlockReader& r, QList<ovZone>& first, QList<ovZone>& second, bool side);
    bool readStemsData(BlockReader& r, QList<ovStem>& first, QList<ovStem>& second, int side);
    bool readStems_json(BlockReader& r, QList<ovStem>& first, QList<ovStem>& second, bool side);
    bool readZonesStems(PackageMaster& m, BlockReader& r);
    bool readZonesStemsTag(PackageMaster& m, BlockReader& r);
    bool acceptZonesStemsTag(int tag, BlockReader& r);
    void clearZonesStems();
    static void readBuffer(BlockReader& r, std::vector<char>& out);
    void _convert_zones_to_guidelines(PackageMaster& m, const QList<ovZone>& top, const QList<ovZone>& bottom);
    void _zone2guide(const ovZone& zone, const ovGuideLine& g, bool top);
    void _update_zones_from_guidelines(const PackageMaster& m, QList<ovZone>& top, QList<ovZone>& bottom) const;

    // Zone and stem names across masters (packagezonenames.cpp). The master's lists made from a
    // font-data hinting record; with fallback, empty TrueType lists take the PostScript ones.
    void _update_stems(const ts::FontHinting& r, PackageMaster& m, bool fallback);
    void _update_zones_from_zones(const ts::FontHinting& r, PackageMaster& m, bool fallback);
    // Unnamed zones get the letter and a count, then every name is made unique within the list.
    void _assign_zone_names(QList<ovZone>& list, const QString& letter);
    // The name, or its base with the first free ".N", among the list's zones other than this one.
    static QString _check_zone_name(const QList<ovZone>& list, const ovZone& zone, const QString& name);
    // The lists of one zone kind of every master, the reference first, brought into the same
    // order with the same names; zones no group takes stay at the end.
    void _match_zone_names(const QList<QList<ovZone>*>& lists);
    // The first stem named the text (or, relaxed, holding it), else of the width the text reads as.
    static int findStem(const QList<ovStem>& list, const QString& text, bool relaxed);

    // Kerning (packagekerningblock.cpp).
    void writeKerningInfo(BlockWriter& w, const ts::Kerning* kerning, StorageInfo* storage) const;
    bool readKerningInfo(BlockReader& r, ts::Kerning* kerning);
    void writeKerningPairs(BlockWriter& w, const ts::Kerning* kerning, const ts::KerningIDPairs* pairs,
                           StorageInfo* storage) const;
    static void writeKerningPairsData(BlockWriter& w, const ts::Kerning* kerning, const ts::KerningIDPairs* pairs,
                                      StorageInfo* storage);
    bool readKerningGroups_2016_2(BlockReader& r, ts::Kerning* kerning);
    bool readKerningGroup_2016_2(BlockReader& r, ts::Kerning* kerning);
    bool readKerningGroupContent(BlockReader& r, ts::Kerning* kerning);
    bool readKerningGroupsData(BlockReader& r, ts::Kerning* kerning);
    bool readKerningPairs_2016_2(BlockReader& r, ts::Kerning* kerning, ts::KerningIDPairs* detached);
    void read_kerning_pair(BlockReader& r, ts::Kerning* kerning, ts::KerningIDPairs* detached);
    bool readKerningPairsList(BlockReader& r, ts::Kerning* kerning, ts::KerningIDPairs* detached);

    // Design space (packagedesignspaceblock.cpp). Readers answer false on a record cut short,
    // with the reason in the reader's error list.
    void writeAxis(const ovAxis& axis, BlockWriter& w, bool tagged);
    void writeAxisMap(const ovAxis& axis, BlockWriter& w);
    void writeAxisInstance(const ovAxisInstance& a, BlockWriter& w);
    void writeInstance(BlockWriter& w, const ovInstance& instance, bool tagged = false);
    static void writeLocation(const ovLocation& location, BlockWriter& w);
    static bool readLocation(BlockReader& r, ovLocation& location);
    bool readAxis(BlockReader& r, ovAxis& axis);
    bool readAxisMap(BlockReader& r, ovAxis& axis);
    bool readAxisMapNew(BlockReader& r, ovAxis& axis);
    bool readAxisInstances(BlockReader& r, ovAxis& axis);
    bool readAxisInstance(BlockReader& r, ovAxisInstance& a);
    bool readInstance(BlockReader& r, ovInstance& instance);
    bool readParameters(BlockReader& r, QList<ovAxis>& axes);

    // OpenType classes (packageclassesblock.cpp): the "classes" array and the older dictionary.
    void writeGroups(BlockWriter& w, StorageInfo* storage) const;
    bool readClasses_2016_2(BlockReader& r);
    bool readClass_2016_2(BlockReader& r, ts::Font* font);
    bool readClassContent(BlockReader& r, ts::Font* font);
    bool readClasses_2016_1(BlockReader& r);

    // Feature code (packagefeaturesblock.cpp).
    void writeFeaturesFea(BlockWriter& w) const;
    bool readFeaturesFea(BlockReader& r);
    void readFeaturesBinTtx(BlockReader& r);
    // The "features" dictionary (binary) or the "openTypeFeatures" array (JSON).
    void writeFeatures(BlockWriter& w) const;
    // The entries of an open "features" dictionary; the old text is cleared first.
    bool readFeatures(BlockReader& r);
    // The "openTypeFeatures" array, tag already read: prefix and feature blocks.
    bool readOpenTypeFeatures(BlockReader& r);
    // Every text block ends in exactly one line feed; a layout without text gets the text of its
    // compiled form.
    void truncateFeatures();
    static std::string endInOneLineFeed(const std::string& text);

    // Custom tables (packagecustomtablesblock.cpp).
    void writeCustomTables(BlockWriter& w);
    void writeCustomTable(const ovCustomTable& t, BlockWriter& w);
    bool readCustomTables(BlockReader& r);
    bool readCustomTable(ovCustomTable& t, BlockReader& r);
    void _append_extra_table(QList<ovCustomTable>& list, const QString& tag) const;
    // The enabled tables compiled into the target's custom-table map; the tags of the tables
    // left out (no interpreter, or a failed compile) are returned and reported.
    QStringList store_tables(ts::Package* target);
    static QString macStyleText(bool bold, bool italic);

    // Font info (packageinfoblock.cpp): naming, legal, version, ranges and embedding of the style.
    void writeInfo(BlockWriter& w);
    bool readInfo(BlockReader& r);
    void _append_dict(BlockWriter& w, int tag, const ts::StyleNames& names, const char* key) const;
    void _append_string(BlockWriter& w, int tag, const std::string& utf8) const;

    // What reading dropped, for the user: records that could not be resolved.
    void loadMessage(const QString& text);
    QStringList loadMessages;
    int droppedKerningPairs = 0;
    int droppedKerningGroups = 0;
    int droppedClasses = 0;
    // Masters from the font data's master records, names, metrics and flags.
    void _update_masters();
    void _update_default_master();
    // Each master's six metric lines sit at its values with its locks (packageguidelines.cpp).
    void _update_guidelines();
    void _get_master_names(QList<QString>& names, bool& fromRecords);
    // Renames a font-data glyph (its component references too when asked); its Unicode value
    // follows the new name when the name has one (packageglyphs.cpp).
    void setGlyphName(ts::Glyph* glyph, const QString& name, bool renameComponents);
    // The application content of another font (packagecopy.cpp); the current master follows
    // the source's by name.
    void _assign_content(const PackageImpl& source);
    PackageMaster* findMaster(const QString& name);
    // The record of the current master; a font without masters gets one named "Regular".
    PackageMaster& currentMaster();
    int mastersCount(bool withInstance) const;

    // Master management (packagemasterlist.cpp).
    // "|temp|" before the name is stripped first, always case-sensitively.
    int findMasterIndex(const QString& name, Qt::CaseSensitivity cs) const;
    // The name itself when free (or equal to the exception), else with the first free number.
    QString masterName(const QString& name, const QString& exception) const;
    void setKeyLayer(const QString& name, bool notify);
    QString addMaster(const QString& name, const ovPackage& source, const QString& sourceLayer,
                      const AddMasterOptions& options, const ovLocation* location,
                      QList<ovObject>* changed);
    // The source font's glyph layers (its master sourceLayer, else the active ones) copied into
    // this font's glyphs as layers of the new master, missing glyphs made when asked.
    void _add_master_glyphs(PackageImpl& source, const QString& sourceLayer, const QString& newName,
                            const AddMasterOptions& options, QList<ovObject>* changed);
    void removeMaster(const QString& name, QList<ovObject>& changed, bool withLayers);
    // The name the master now bears, or "" when none is named old or nothing changed.
    QString renameMaster(const QString& oldName, const QString& newName);
    bool reorderMasters(const QList<QString>& names);
    void resetPackage();
    void filterLocation(ovLocation& location) const;
    bool hasWeightAxis() const;
    bool hasWidthAxis() const;

    // Design axes (packageaxes.cpp): the name made unique among the axes ("%1.%2"), then appended.
    QString addAxis(const ovAxis& axis);
    // Axis queries (packageaxisqueries.cpp).
    bool hasAxisShort(const QString& shortName) const;
    void setAxis(const ovAxis& axis);
    QString getAxisName(const QString& text) const;
    void _fix_the_only_layer(int glyphLimit);
    static void _rename_body_layer(const QList<ovShape>& shapes, const QString& master);
    // Registers the axes' short keys: the font object's axes, then (fromFontData) the font data's.
    void _update_axes(bool fromFontData);
    // Both texts lower-cased; an empty key is the name's first two letters, a taken one another
    // pair of the name's letters.
    void _add_axis(const QString& name, const QString& shortKey);
    // Axes and named instances from the font data's design space (packagemasters.cpp).
    void _update_axes_from_font_data();
    void _update_instances_from_font_data();

    QString fileName;
    ts::Package* package = nullptr;
    bool ownsPackage = false;
    QSet<unsigned long long> glyphIds;
    QString elidedName;
    int interpolationFlags = 0;
    int roundCoordinates = 0;
    int colorFlag = 0;
    double cornerTension = 0.67;
    double inktrapLen = 2;
    QString currentMasterName;
    QList<PackageMaster> masters;
    PackageMaster* currentMasterCache = nullptr;
    QString defaultMasterName;
    QMap<QString, QVariant> lib;
    QList<ovAxis> axes;
    QList<ovInstance> instances;
    // Axis short keys: key to lower-cased name and lower-cased name to key.
    QMap<QString, QString> axisShortToName;
    QMap<QString, QString> axisNameToShort;
    // Short keys (lower-cased) whose font-data values are user values, turned to design values.
    QSet<QString> mappedAxisKeys;
    // Interpolated kerning (packagekerninginterpolation.cpp): the current location, the values
    // found for it by left glyph, and the master names of the last look-up.
    ovLocation currentLocation;
    ts::FlatKerningMap kerningCache;
    // Design rules cached for the current location (emptied with the kerning cache), the fonts a
    // variation preview interpolates (packageflags.cpp).
    QList<DesignRule> rulesCache;
    QList<ovPackage> variationPackageList;
    QList<QString> kerningMasterNames;
    double getInterpolatedKerningValue(unsigned left, unsigned right);
    // Comment cut off, a lone name taken as a reference, aliases applied, split at "&"; true when
    // it already answered with one component (packagerecipes.cpp).
    bool prepare_legacy_recipes(ts::Glyph* glyph, QList<GlyphComponent>& components, bool reference, QString& recipe,
                                QStringList& parts, QString& comment);
    void update_ranges(QMap<QString, ts::RangeValueTemplate<double>>& ranges) const;
    static bool edge_location(const ovLocation& location, const QMap<QString, ts::RangeValueTemplate<double>>& ranges);
    // The script identifiers the font supports, for the feature lists of the glyph window.
    QSet<int> supportedScripts;
    QList<ovCustomTable> customTables;
    QByteArray currentSearch;
    bool completeOnVisit = true;
    bool keyFont = false;
    int guidelineCounter = 0;
    int anchorCounter = 0;
    bool initialised = false;

    // What the undo history keeps per font.
    ovObject historyStack;
    QMap<unsigned int, HistoryStorage> historyStorages;
    std::set<unsigned int> historyGlyphs;
    bool liveMetrics = false;
    bool liveAutoLayers = false;
    bool closing = false;
    ovQuickSave* quickSave = nullptr;
    // Font-wide flags (packageflags.cpp): the save word belongs to the package writer and the
    // quick-save word to the automatic save, both read from the main thread without a lock; the
    // export flag lives under the mutex.
    std::atomic<int> saveInProgress{0};
    std::atomic<int> quickSaveStarted{0};
    QMutex mutex;
    bool exportInProgress = false;
    bool liveExpressions = true;
    bool expressionsUpdated = false;
    QString currentExportProfile;
    QString glyphTextLeft;
    QString glyphTextRight;
    // What instance layers are given when they are made.
    ovLayerAttributes instanceAttributes;

    // Shape transformation optimisation (packageshapetransforms.cpp): the order in which users of
    // one content are taken as its reference, the glyphs of a shape, a shape and its parts.
    static bool compareShapeTransforms(unsigned long long a, unsigned long long b);
    static void _append_changes(const QMultiMap<unsigned long long, unsigned long long>& owners, const ovShape& shape,
                                QSet<unsigned long long>& changed);
    static void compress_shape(const ovShape& shape, QMultiMap<unsigned long long, unsigned long long>& users);

    // Named shape contents of shapes and their parts (packageshapenames.cpp); the count counts
    // every match, the set each content once.
    static int getShapesHandler(QSet<unsigned long long>& ids, const QString& filter, const QList<ovShape>& shapes);
    static int getShapeDataHandler(QSet<unsigned long long>& ids, const QString& filter, const ovShapeData& data);
    // Every content's owner set emptied, then filled again from the glyphs' layers.
    void updateShapeDataOwners();
    QString projectPackageName() const;
    bool keepShapeData = false;
    bool setUpm(int upm, bool scale);

    // Which of the glyphs using one content counts as the glyph it is a component of comes first
    // (packagecandidates.cpp): unlocked content, then the smaller offset, then the name.
    static bool compareCandidates(const ovGlyph& a, const ovGlyph& b);

    // Key glyphs of metrics links (packagemetriclinkskeys.cpp). Identities are of glyph objects.
    struct KeyGlyph {
        unsigned long long glyph = 0;
        // The key as typed, not the glyph name it stands for.
        QString key;
        int category = 0;
        int script = -1;
        double lsb = 0, rsb = 0;
        // The comparison band in raster pixels, and the side profiles inside it (optical only).
        double top = 0, bottom = 0;
        ts::StatBitmap profile;
    };
    struct KeyLink {
        int keyIndex = 0;
        double delta = 0;
        double difference = 0;
        // Smaller optical difference, then smaller absolute delta, then the earlier key.
        bool operator<(const KeyLink& other) const;
    };
    struct MetricsReference {
        QString keyName;
        unsigned long long keyGlyph = 0;
        double delta = 0;
    };
    // The keys that find no glyph go to notFound, key glyphs without a Unicode value to dropped.
    void keys2glyphs(const QString& text, QList<ovGlyph>& glyphs, QList<QString>& keys,
                     QStringList* notFound = nullptr);
    bool get_key_ids(QList<KeyGlyph>& out, const QList<ovGlyph>& glyphs, const QList<QString>& keys,
                     const QTransform& transform, bool optical, double resolution, QStringList* dropped = nullptr);
    double prepare_compare_lines(ts::Glyph* glyph, double& top, double& bottom, double resolution);
    // Metrics links (packagemetriclinks.cpp).
    bool buildMetricsLinks(const QList<ts::Glyph*>& glyphs, const ovPackage::MetricsLinksOptions& options);

    // Clipboard classes (packagekernclipboard.cpp): one "class" dictionary as a new group, null
    // for a record without a name id or glyph array, or with an entry it does not know.
    static ts::GlyphGroup* _readGlyphGroup(BlockReader& r);
    // Which process wrote a clipboard block: fixed for this run, never repeated by another.
    static QString clipboardOrigin();

    // The anchors index of the font's glyph layers (packageaccentscontainer.cpp), made by the
    // first rebuild.
    std::shared_ptr<PackageAccentsContainer> accents;

private:
    // Font-data identifier to the identity of its private object; main thread only.
    static std::map<unsigned int, unsigned long long>& _packages_impl();
};

PackageImpl* packageImplOf(const ovPackage& p);
