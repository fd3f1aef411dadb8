// The application glyph over one font-data glyph: the registry of instances, the lazy import of
// layers, the write-back, layer lists, the active layer, boxes, side-bearings and advances.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/object/ovhandles.h"
#include "model/layer/ovlayer.h"
#include "model/variations/ovlocation.h"
#include "model/storage/storedblocks.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QBrush>
#include <QPainterPath>
#include <QPair>
#include <QPen>
#include <QRectF>
#include <QSet>
#include <QTransform>
#include <QVariant>

#include <memory>
#include <set>
#include <string>

namespace ts {
class Font;
class Glyph;
class Package;
struct Matrix;
struct Rect;
class TessaronData;
} // namespace ts

class ovStem;
class GlyphDeltas;
class MasterGlyph;

class GlyphImpl : public HistObjectImpl {
public:
    GlyphImpl(const QString& name, unsigned int id);
    // A glyph about to be read: its time comes from the block, or is taken when the block has none.
    GlyphImpl(const QString& name, unsigned int id, const QDateTime& modified);
    ~GlyphImpl() override;
    int type() const override { return 62; }
    // Sends the visitor through each layer that is not released; the glyph itself is not visited.
    void accept(Visitor* v) override;
    // Empties the caches; once imported, marks the font-data glyph's object-model record
    // modified and notes the glyph among the updated ones.
    bool update() override;
    // Layers released, registry entry and font-data reference dropped, identity zeroed.
    void release() override;
    ovObject clone() const override;
    QString tag() const override { return QStringLiteral("glyph"); }
    void detached() override;

    static ovObject instanceOf(ts::Glyph* glyph, ts::Package* package);
    void assignTsGlyphNoBody(ts::Glyph* glyph, ts::Package* package, unsigned int id);
    void completeImport();
    // On the saving thread, before a save hands the glyph to another thread: false when even its
    // import must stay on the saving thread (components and programs look up other glyphs and the
    // font). Formats the glyph's time for the other thread.
    bool prepareWriteApart();
    // On the other thread: imports the glyph if it was not yet, and answers whether its block may
    // be encoded there; the others are written on the saving thread, in order.
    bool importApart();
    // Whether the block reads only the glyph's own objects and needs nothing of the main thread.
    bool writableApart() const;
    void assignTessaronData(ts::TessaronData* record, bool doGuide, bool doHints, bool doAnchors);
    ts::Glyph* getTsGlyph(bool withData, unsigned int flags);
    void fillTsData(ts::TessaronData* record, unsigned int flags);
    // One caret guideline per font-data caret on the layer (glyphcarets.cpp).
    static void createCarets(const ovLayer& layer, const std::vector<ts::Caret>& carets);
    // The font-data glyph's ligature carets from the carets of a filled record: those of its active
    // layer, else of the first layer with any; a ligature without caret guidelines has none.
    void storeTsCarets(const ts::TessaronData& record);
    void checkTsActiveLayer();
    void bindDependencies();
    void storeTsName();
    // The note under "note" in the font-data glyph's text values; an empty note removes the key.
    void storeTsNote();

    // Completion and copies (glyphcompletion.cpp).
    void completeData(bool createData, bool updateComposites);
    void ensureComplete(bool updateComposites);
    ovLayer ensureActiveLayer();
    QString layerName() const;
    ovObject cloneCustom(unsigned int flags, QMap<unsigned long long, ovObject>& map);
    bool placeShapes(const QPen& pen, const QBrush& brush, const QList<unsigned long long>& ids, QPointF* point,
                     bool keepPlace);

    // Layers.
    int findLayerIndex(const QString& name, Qt::CaseSensitivity cs);
    QString checkLayerName(const ovLayer& except, const QString& name) const;
    bool hasLayerNameExcept(const ovLayer& except, const QString& name) const;
    void addLayer(const ovLayer& layer, bool back, bool replace, bool makeActive);
    void removeLayer(const ovLayer& layer);
    void removeLayers();
    ovLayer activeLayerChosen();
    ovLayer updateActiveLayer(bool set);
    bool setActiveLayer(const ovLayer& layer, bool transfer);
    QList<ovLayer> buildLayersList(bool all);

    // Metrics.
    double advanceWidthFor(const QString& layerName) const;
    void setAdvanceWidth(double w);
    void setAdvanceHeight(double h);
    QRectF getInkBox(const QTransform& t, bool flag);
    // The font-data glyph's Unicode values, or those its name gives when none is stored.
    bool unicodes(QVector<unsigned int>& out, bool withNames, bool nameOption, bool decompose) const;
    bool haveSelected(int mode);
    void storeTsTags();
    bool prepareVirtualTags(std::set<QString>& out, bool useStoredLayers);
    bool setMark(int value, bool allLayers, bool activeOnly);

    // Undo history of the glyph's tree (ovglyphhistory.cpp).
    void checkInitHistoryState(unsigned int index) override;
    using HistObjectImpl::createHistoryState;
    void createHistoryState(unsigned int index, unsigned long long glyphId, bool flag) override;
    bool hasHistoryChanges() const override;
    void clearHistory() override;
    // The glyph's block (glyphblocks.cpp): project files, snapshots and clipboard texts.
    void writeDataBlock(BlockWriter& writer) override;
    void _write_ov_data_block(BlockWriter& writer) const;
    // What follows the layers in the glyph's block, with the derived tags the block carries.
    void _write_glyph_tail(BlockWriter& writer, int layersWritten, const std::set<QString>& derivedTags) const;
    // A glyph not yet imported whose font data the compact save writes as its import would
    // write it, without making its layers (model/storage/fontdataglyphencoder.h).
    bool _font_data_writable() const;
    bool _write_font_data_block(BlockWriter& writer);
    bool readDataBlock(BlockReader& reader) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& reader) override;
    void processReadLayer(BlockReader& reader);
    // Layer metric codes against the glyph-level texts, as a read leaves them.
    void _apply_glyph_metric_codes(const QString* glyphLevel[3]);
    // A stored list of layers read into the glyph's list, as the glyph's read reads it.
    void readLayerList(const StoredBlock& block);
    void _append_layer(const ovLayer& layer, bool history);
    // Binding to the font-data glyph and the layer-name rules (glyphblocks.cpp).
    void _ensure_ts_data();
    QString _check_layer_name(const QList<ovLayer>& list, const QString& name) const;
    static bool _has_layer_name(const QList<ovLayer>& list, const QString& name);
    bool _has_layer_name(const ovLayer& layer, const QString& name) const;
    static bool _checkUnicodes(const QVector<unsigned int>& a, const QVector<unsigned int>& b);
    bool hasBodyLayers() const;
    // Named selections as node positions per layer, for the glyph lib (glyphselections.cpp).
    bool _store_selections(QVariant& out) const;
    bool _restore_selections(const QVariant& snapshot);
    // The leaf shapes of the list, components and varicoloured shapes walked into (glyphvisible.cpp).
    void visibleShapesList(const QList<ovShape>& shapes, QList<ovShape>& out, const QTransform& t) const;
    // Finds any object of the tree recorded past its first two history indexes.
    class ChangesDetector : public Visitor {
    public:
        ChangesDetector() : Visitor(1) {}
        void visit(ovObject* object) override;
        bool changed = false;
    };
    void appendHistoryState(unsigned int index);
    bool historyStackCanBeUndoing(unsigned int from, unsigned int to) const;
    void historyStackSetIx(unsigned int from, unsigned int to);
    void historyStackClearAbove(unsigned int index);
    // Moves the tree to the target, coming from the neighbouring recorded index left.
    void _history_step(unsigned int target, unsigned int left);
    void _collect_history_state_objects(unsigned int index);
    class CheckAboveHistoryStates;
    class ClearAboveHistoryStates;

    // The layers of a glyph read from a project file while one of them keeps its shapes stored
    // (LayerImpl::storedShapes), or while its whole list stays stored: the glyph holds no layers
    // until first used, as a glyph still to be imported holds none, and completeImport brings
    // them back with their shapes read.
    struct StoredLayers {
        QList<ovLayer> layers;
        ovLayer active;
        // The whole list. Reading it later does to the layers what the glyph's read and the
        // load did to them then: the active layer its facts chose, the glyph's mark on layers
        // without one, and the mask sorts asked for meanwhile.
        std::unique_ptr<StoredBlock> list;
        QVector<StoredLayerFacts> facts;
        int activeIndex = -1;
        int mark = 0;
        int maskSorts = 0;
    };
    std::unique_ptr<StoredLayers> storedLayers;
    bool hasStoredLayers() const { return storedLayers != nullptr; }
    const QList<ovLayer>& layersRead() const { return storedLayers ? storedLayers->layers : layers; }
    // The facts of a whole list still stored, else null.
    const QVector<StoredLayerFacts>* storedLayerFacts() const
    {
        return storedLayers && storedLayers->list ? &storedLayers->facts : nullptr;
    }
    void setStoredLayersAside();
    void readStoredLayers();
    // Shapes left stored by the layers just read, read now.
    void readStoredShapes();

    ts::Glyph* tsGlyph = nullptr;   // one reference held while linked
    ts::Package* tsPackage = nullptr;
    unsigned int tsGlyphId = 0;
    bool needImport = false;
    bool needData = false;
    bool unboundDependencies = false;
    double advanceWidth = 0;
    double advanceHeight = 0;
    int mark = 0;
    QMap<QString, QVariant> lib;
    // The font-data glyph's dictionary values that read as one property-list value become typed
    // lib values and leave the dictionary; the others, the note and the metric expressions stay.
    void _lib_from_info();
    // The lib's values into the font-data glyph's dictionary as property-list texts, in place of
    // the entries there that read as values.
    void _lib_to_info();
    QString glyphMetricsWidth, glyphMetricsLeft, glyphMetricsRight;
    QMap<QString, int> layerIndex;
    QList<ovLayer> layers;
    QList<ovLayer> editLayers;
    ovLayer activeLayer;
    std::set<QString> tags;
    std::set<QString> virtualTags;
    QString note;
    QRectF lastBoundingBox;
    QTransform inkBoxTransform;
    QRectF inkBox;
    bool inkBoxAllLayers = false;
    QDateTime lastModified;
    // The text of lastModified, made on the saving thread for a block encoded on another thread.
    QString apartStamp;
    bool horzReflection = false;
    bool vertReflection = false;
    QPainterPath previewPath;
    // The glyph's interpolated instance: its state and design location.
    int instanceState = 0;
    ovLocation instanceLocation;
    // The interpolation data of the masters; an instance that was only discarded is made again
    // from it (glyphinterpolation.cpp).
    std::shared_ptr<GlyphDeltas> mmiDeltas;
    QList<QPair<QString, QList<unsigned long long>>> selections;
    // The indexes recorded for the glyph, the one it shows, and its history objects per index;
    // the lists hold objects removed since, so that a step back can restore them.
    unsigned int historyStackState = 0;
    QList<unsigned int> historyStack;
    QMap<unsigned int, QList<ovObject>> historyStateObjects;

    // The PostScript stems of a master (the current one for an empty name) whose tags meet the
    // glyph's stored and virtual tags, appended to the lists (glyphstems.cpp).
    void prepare_stems(const QString& master, QList<ovStem>& hStems, QList<ovStem>& vStems);
    // Every layer, and the advances where the transformation keeps the axes (glyphtransform.cpp).
    void applyTransform(const QTransform& t, bool shapes, bool metrics, bool guides, bool anchors);
};

class ovGlyph : public ovObject {
public:
    ovGlyph() = default;
    explicit ovGlyph(const ovObject& o) : ovObject(o) {}
    explicit ovGlyph(GlyphImpl* impl) : ovObject(impl) {}
    ovGlyph(ts::Glyph* glyph, ts::Package* package) : ovObject(GlyphImpl::instanceOf(glyph, package)) {}

    GlyphImpl* d() const { return static_cast<GlyphImpl*>(isLive() && type() == 62 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    // The registry of instances by font-data glyph identifier; main thread only.
    static void initStaticData();
    static void destroyStaticData();
    static ovGlyph createInstance();
    static ovGlyph createInstance(ts::Glyph* glyph, ts::Package* package);
    static bool hasInstance(ts::Glyph* glyph);
    static bool hasInstance(const unsigned int& id);
    // The registered application glyph of a font-data glyph identifier, or an empty handle.
    static ovGlyph instance(unsigned int id);
    // Registers the glyph under a font-data glyph identifier, replacing an earlier entry.
    static void registerInstance(unsigned int id, const ovObject& glyph);
    static QList<ovGlyph> instancesOf(ts::Package* package);
    // Drops the entry of an identifier whose font-data glyph is gone, when it holds no live glyph.
    static void forgetInstance(unsigned int id);
    // Entries of the registry, empty ones (of released glyphs) included.
    static int instanceCount();
    static bool hasImportedInstance(ts::Glyph* glyph);
    static bool hasCompleteInstance(ts::Glyph* glyph);
    static bool linkInstances(const ovGlyph& glyph, ts::Glyph* tsGlyph);
    static ts::TessaronData* ensureTsData(ts::Glyph* glyph);
    static void syncName(ts::Glyph* glyph);
    // The font-data glyph ids changed since the hub last announced them.
    static void updateTsGlyph(unsigned int id);
    static QList<unsigned int> updatedTsGlyphs();
    static QSet<unsigned int>& updatedTsGlyphsSet();
    static void clearUpdateTsGlyphs();

    bool init(ts::Glyph* glyph, ts::Package* package, bool existingOnly);
    void setTsGlyph(ts::Glyph* glyph) const;
    ts::Glyph* tsGlyph(bool withData = true, unsigned int flags = 7) const;
    ts::Glyph* tsGlyphPtr() const;
    unsigned int tsGlyphId() const;
    ts::Package* tsPackage() const;
    void setTsPackage(ts::Package* package) const;
    unsigned int tsPackageId() const;
    bool needCompleteImport() const;
    void completeImport() const;
    bool needCompleteData() const;
    void assignTessaronData(ts::TessaronData* record, bool doGuide = true, bool doHints = true,
                            bool doAnchors = true) const;
    void fillTsData(ts::TessaronData* record, unsigned int flags) const;
    void syncName() const;
    void releaseTsGlyph() const;
    void releaseLayers() const;
    QList<QPair<QString, QList<unsigned long long>>>* selections() const;

    // Layers.
    QList<ovLayer>* layers(bool complete) const;
    ovLayer findLayer(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    ovLayer findLayerCreate(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    ovLayer getLayerByName(const QString& name, bool create) const;
    ovLayer findLayerNoLocation(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    ovLayer bodyLayer() const;
    ovLayer findSketchLayer(const QString& name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool hasLayerName(const QString& name) const;
    bool hasLayerNameCs(const QString& name, Qt::CaseSensitivity cs) const;
    bool hasLayer(const ovLayer& layer) const;
    bool hasLayerId(const unsigned long long& id) const;
    bool hasShape(const ovShape& shape) const;
    bool hasShapeId(const unsigned long long& id) const;
    int nonMaskLayersCount() const;
    void addLayer(const ovLayer& layer, bool back, bool replace, bool makeActive) const;
    void addLayers(const QList<ovLayer>& layers) const;
    void setLayers(const QList<ovLayer>& layers) const;
    void removeLayer(const ovLayer& layer) const;
    void removeLayers() const;
    bool renameLayer(const QString& from, const QString& to, bool force) const;
    void clearLayersMap() const;
    ovLayer activeLayer(bool complete = true) const;
    ovLayer updateActiveLayer(bool set) const;
    bool setActiveLayer(const ovLayer& layer, bool transfer) const;
    void transferSelection(const ovLayer& from, const ovLayer& to) const;

    // Master layers together: counted (no import first), their decoded masters forgotten, and
    // the active layer's metrics copied to the other layers of its kind (master or not).
    int countMasters(bool masters) const;
    void resetMasters() const;
    bool copyMetrics2Masters(QList<ovObject>& changed, bool left, bool right) const;
    // Converting every master's curves in step through the variation engine: the masters usable
    // together (0 with an automatic master or incompatible masters), one new layer per converted
    // master, and their contours written back into the layers of the same names.
    static int prepareMasterGlyph(MasterGlyph* masterGlyph, const ovGlyph& glyph);
    static bool prepareMasterGlyphLayers(MasterGlyph* masterGlyph, QList<ovLayer>& layers);
    static bool storeMasterGlyphLayers(const ovGlyph& glyph, const QList<ovLayer>& newLayers);
    bool masters2TT(double precision) const;
    bool masters2PS(double precision) const;

    // The interpolated instance (glyphinterpolation.cpp). States: 0 none wanted, 1 to rebuild
    // from the masters, 2 the "#instance" layer shows the stored location, 3 the deltas are kept
    // and the instance is made again from them at the next location.
    int hasMMI() const;
    void setMMI(int state) const;
    void killMMI() const;
    void killInstance() const;
    int removeInstance(bool notify) const;
    bool removeMMI(bool notify) const;
    GlyphDeltas& deltas() const;
    bool buildPlaceholder(const QList<ovPackage>& fonts) const;
    void killAuto() const;
    bool buildAuto(QMap<QPair<unsigned long long, bool>, ts::Shape>* cache, bool updateTags) const;
    bool isAutoLayer() const;
    bool isVirtualLayer() const;
    bool isGenerated() const;
    bool isComponent() const;
    // Every component's base glyph has exactly the glyph's master layers.
    bool isCompatibleComponents() const;
    int buildMMI(const ovLocation& location, const QList<ovPackage>& fonts, int mode) const;
    double interpolatedAdvanceWidth(const ovLocation& location, bool* ok) const;
    // A new layer blended at the location from the glyph's own font, not added to the glyph.
    ovLayer interpolateInstance(const ovLocation& location, bool flag) const;
    static int _append_mmi(GlyphImpl* glyph, const ts::Layer& layer);
    void prepare_stems(const QString& master, QList<ovStem>& hStems, QList<ovStem>& vStems) const;

    // Whole-glyph transformation and appending (glyphtransform.cpp). The advances follow a
    // transformation without rotation or skew; a mirrored width is raised to 0.
    void applyTransform(const QTransform& t, bool shapes, bool metrics, bool guides, bool anchors) const;
    void prepareTransformationData() const;
    void resetTransformationData() const;
    bool horzReflection() const;
    bool vertReflection() const;
    void setReflected(bool horizontal, bool vertical) const;
    // Copies of the source's layers, transformed; a positive colour index fills their elements
    // with a hue of its own, keeping the old colour in "shape_brush_color".
    bool appendGlyph(const ovGlyph& source, const QTransform& t, int colourIndex) const;
    // The font data's callbacks: a glyph's box under a matrix (empty when the layer is missing),
    // and one glyph appended into another's layer as elements sharing its content.
    static void bboxCallback(ts::Rect* rect, ts::Font* font, ts::Glyph* glyph, const ts::Matrix* matrix,
                             const std::string& layerName);
    static bool glyphAppend(ts::Package* package, ts::Glyph* destination, ts::Glyph* source, const ts::Matrix* matrix,
                            int colourIndex, unsigned int flags, const std::string& layerName);

    // The characters the glyph stands for in the template font, with the scale and vertical shift
    // (in ems) of small capitals, numerators and the like (glyphtemplate.cpp).
    QString getTemplateString(double& scale, double& shift) const;
    static QString getTemplateStringStatic(unsigned int code, const QString& name, double& scale, double& shift);
    // Adds the locked half-transparent layer "Bubble" around the active layer's outline.
    bool convertToBubble(double margin) const;

    // Companion order.
    static int findRootLayer(const QList<ovLayer>& list, const QString& name);
    static ovLayer getParentLayer(const QList<ovLayer>& list, const ovLayer& layer);
    void sortMaskLayers(bool full, bool keepActive) const;

    // Boxes, advances and side-bearings.
    QRectF contourRect() const;
    QRectF bodyRect() const;
    QRectF boundingBox() const;
    QRectF inkBox(const QTransform& t, bool flag) const;
    QRectF glyphRect() const;
    void resetInkBox() const;
    double advanceWidth(const QString& layerName = QString()) const;
    void setAdvanceWidth(double w) const;
    void setAdvanceHeight(double h) const;
    double glyphAdvanceWidth() const;
    double glyphAdvanceHeight() const;
    double setGlyphAdvanceWidth(double w) const;
    double setGlyphAdvanceHeight(double h) const;
    QPointF rightMetric() const;
    void setRightMetric(const QPointF& p) const;
    QPointF leftMetric() const { return QPointF(0, 0); }
    void getSB(double& l, double& r, double* out, const QTransform& t) const;
    double getLSB(double* out, const QTransform& t) const;
    double getRSB(double* out, const QTransform& t) const;
    bool setSB(double l, double r, bool moveGuidelines, bool allLayers, double* out, const QTransform& t) const;
    bool setLSB(double v, bool moveGuidelines, bool allLayers, double* out, const QTransform& t) const;
    bool setRSB(double v, bool allLayers, double* out, const QTransform& t) const;

    // Metric expressions of the glyph itself, and of the active layer when there is one.
    QString glyphMetricsLeft() const;
    QString glyphMetricsRight() const;
    QString glyphMetricsWidth() const;
    void setGlyphMetricsLeft(const QString& s) const;
    void setGlyphMetricsRight(const QString& s) const;
    void setGlyphMetricsWidth(const QString& s) const;
    QString metricsLeft() const { return getMetricCode(9); }
    QString metricsRight() const { return getMetricCode(10); }
    QString metricsWidth() const { return getMetricCode(7); }
    bool setMetricsLeft(const QString& s) const { return setMetricCode(9, s); }
    bool setMetricsRight(const QString& s) const { return setMetricCode(10, s); }
    bool setMetricsWidth(const QString& s) const { return setMetricCode(7, s); }
    bool resetMetricsLeft() const { return resetMetricCode(9); }
    bool resetMetricsRight() const { return resetMetricCode(10); }
    bool resetMetricsWidth() const { return resetMetricCode(7); }
    QString getMetricCode(int code) const;
    bool setMetricCode(int code, const QString& s) const;
    bool resetMetricCode(int code) const;
    double getMetricValue(int code) const;

    // Selection and marks; SelectionMode 1 any node selected, 3 all contours selected.
    bool haveSelected(int mode) const;
    void setAllShapesSelected(bool on) const;
    void unselectAllNodes() const;
    int nodesCount() const;
    bool hasBody() const;
    bool hasAnchors() const;
    int mark() const;
    void setMark(int value, bool allLayers, bool activeOnly) const;
    int glyphMark() const;
    void setGlyphMark(int value) const;

    // Stored tags are saved with the glyph; virtual tags are derived and never saved.
    void setTags(const std::set<QString>& tags) const;
    void setTags(const QStringList& tags) const;
    void setTag(const QString& tag, bool on) const;
    const std::set<QString>* tags() const;
    void setVirtualTag(const QString& tag, bool on) const;
    bool hasVirtualTags() const;
    bool virtualTags(QSet<QString>& out) const;
    void geometryTags(QSet<QString>& out) const;
    void updateVirtualTags(bool onlyIfEmpty) const;

    // Identity and attached data (glyphidentity.cpp).
    bool unicodes(QVector<unsigned int>& out, bool withNames, bool nameOption) const;
    const std::vector<unsigned int>& unicodes() const;
    // The first stored value, or all bits set.
    unsigned int unicode() const;
    // The application glyph's values when there is one, else the stored ones, then the name's.
    static bool getUnicodes(ts::Glyph* glyph, QVector<unsigned int>& out);
    QString glyphName() const;
    unsigned int nameId() const;
    unsigned int kerning(bool left) const;
    unsigned int kerningLeft() const { return kerning(true); }
    unsigned int kerningRight() const { return kerning(false); }
    void setKerning(bool left, unsigned int id) const;
    void setKerningLeft(unsigned int id) const { setKerning(true, id); }
    void setKerningRight(unsigned int id) const { setKerning(false, id); }
    int otGlyphClass() const;
    void setOtGlyphClass(int c) const;
    int otLigaturesCount() const;
    void setOtLigaturesCount(int n) const;
    int otMarkClass() const;
    void setOtMarkClass(int c) const;
    QString note() const;
    void setNote(const QString& text) const;
    bool isNoExport() const;
    void setNoExport(bool on) const;
    QDateTime lastModified() const;
    void setLastModified(const QDateTime& t) const;
    QMap<QString, QVariant>& lib() const;
    QMap<QString, QVariant>& getLib() const { return lib(); }
    void setLib(const QMap<QString, QVariant>& lib) const;
    bool hasTTData() const;
    bool hasTTH() const;
    bool hasTsData() const;
    // The font audit's results of the active layer; nothing without one.
    bool updateAudit(const QList<int>& tests) const;
    void clearAudit() const;
    QList<ovObject> getAuditInfo() const;
    bool hasScrutel() const;
    bool hasAuditInfoId(const unsigned long long& id) const;
    bool findVerticalGuideline(const QString& name, double& x) const;
    // The font's measurement line of the current master, when the glyph belongs to a font.
    bool measurementLine(double& y) const;
    void clearInkBox() const;

    // Dependencies, copies and completion (glyphcompletion.cpp).
    void visibleData(QSet<unsigned long long>& ids) const;
    // Whether a draws b: through a component naming it or content both show.
    static bool is_dependent(ts::Glyph* a, ts::Glyph* b, QSet<unsigned long long>* bData);
    // 0x10000 layers, 0x20000 advances and glyph metric expressions, 0x40000 stored tags;
    // 0xFFFFDFFF a complete copy.
    ovGlyph cloneCustom(unsigned int flags, QMap<unsigned long long, ovObject>& map) const;
    void resetShapeDataName() const;
    QString newLayerName() const;
    QString getLayerName(const ovLayer& layer, const QString& proposed) const;
    ovLayer ensureActiveLayer() const;
    ovLayer ensureMaskLayer() const;
    void acceptMaster(Visitor* v, const QString& name) const;
    // Optical side-bearings for the active layer, measured on the font-data glyph rendered at
    // 500 pixels per em; false when there is no font-data glyph, no font or nothing measured.
    bool autoMetrics() const;
    void filterEmptyShapes() const;
    bool placeShapes(const QPen& pen, const QBrush& brush, const QList<unsigned long long>& ids, QPointF* point,
                     bool keepPlace) const;
    void setPreviewPath(const QPainterPath& path) const;
    void clearPreviewPath() const;
    QPainterPath previewPath() const;
    void ensureComplete(bool updateComposites) const;
    void completeData(bool createData, bool updateComposites) const;

    // Classification: stored tags first, then name suffixes, Unicode properties, the base name.
    static bool isSmallCaps(const QString& name);
    bool isSmallCaps() const;
    bool isLowercase() const;
    bool isUppercase() const;
    bool isFigure() const;
    bool isMark() const;
    bool isBase() const;

    // Per-glyph history; the key that history states carry for the glyph is its identity.
    unsigned long long glyphKey() const { return isValid() ? identity() : 0; }
    QList<unsigned int> historyStack(bool = false) const;
    void appendHistoryState(unsigned int index) const;
    void updateHistoryStack() const {}
    unsigned int historyStackState() const;
    void historyStackSetIx(unsigned int from, unsigned int to) const;
    void historyStackClearAbove(unsigned int index) const;
    bool historyStackCanBeUndoing(unsigned int from, unsigned int to) const;
    QList<ovObject> historyStateObjects(unsigned int index) const;
    bool isUnbindedDependecies() const;
    // Whether the glyph or an object below it has been edited since it was first recorded.
    bool hasChanges() const;
    void bindDependencies() const;
};

// Private-use code points.
bool _pua(unsigned int cp);
// The glyph's first usable code point, or -1.
int _unicode(ts::Glyph* glyph);
bool _checkCapsHeightSuffix(const QString& part);
