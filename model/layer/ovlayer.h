// An application layer of a glyph: its elements, flags, mark, metric expressions and own advances,
// over the font-data layer it was filled from.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/shapes/interlink.h"
#include "model/glyph/ovauditinfo.h"
#include "model/shapes/namednodedata.h"
#include "model/layer/ovcomponent.h"
#include "model/shapes/ovguideline.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/layer/ovtthcommand.h"

#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"

#include <memory>

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTransform>
#include <QVariantMap>

class ovGlyph;
class ovGuideLine;
class ovPackage;
class ovLocation;
class ovShapeInfo;
struct GlyphComponent;

namespace ts {
class ttInterpreter;
}

// Font-data shapes already converted during one export run, by the identity of a shape's content
// and whether the entry is its expanded stroke (true) or its outlines (false).
using TsShapeCache = QMap<QPair<unsigned long long, bool>, ts::Shape>;

// An anchor as the mark positioning sees it: position and attachment side.
struct AnchorData {
    double x = 0;
    double y = 0;
    int appearance = 0;
};

struct LayerPreviewLinks;

struct StoredBlock;

class LayerImpl : public HistObjectImpl, public GuidelinesHostIntf {
public:
    LayerImpl();
    ~LayerImpl() override;
    int type() const override { return 61; }
    QString tag() const override { return QStringLiteral("layer"); }
    void accept(Visitor* v) override;
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& reader) override;
    void checkInitHistoryState(unsigned int index) override;
    void createHistoryStateInfo(HistoryStateInfo& state) override;
    bool hasHistoryChanges() const override;
    void nameChanged() override;
    // Interpolated shapes follow their interpolator, then latch pins snap (ovlayerupdate.cpp).
    bool update() override;

    // Every field a block holds back at its default, so that a block read into a used layer (an
    // undo snapshot) leaves nothing of the later state.
    void resetStoredFields();
    // The wireframe colour of a layer whose block gives none.
    static QColor defaultWireframeColor();
    // The shapes a project file's layer left stored at opening (storedblocks.h), read now; the
    // glyph reads them when it is first used.
    bool hasStoredShapes() const { return storedShapes != nullptr; }
    void readStoredShapes();
    QList<ovShape> takeStoredShapes();
    std::unique_ptr<StoredBlock> storedShapes;
    // The layer's shapes become the given ones: shapes not among them leave, the others are
    // appended in order with the layer as their owner.
    void replaceShapes(const QList<ovShape>& shapes);
    // The name cut before its location part, then before a dot that is not its first character.
    QString base_name() const;
    // Gives the shape's builders (and those of its parts) the font and the layer name they read;
    // a component that does not resolve stops the walk when validate is set.
    void updateComponentPackage(const ovShape& shape, bool validate, int depth = 0);
    // Placing: a shape already on the layer is placed again as a second shape over its content.
    ovShape addShape(const ovShape& shape, bool validate);
    ovShape insertShape(int index, const ovShape& shape);
    bool removeShape(const ovShape& shape, bool recursive, bool releaseIncluded);
    // The shapes' contours mapped through their placement and t, closed ones turned round where
    // the shape's signed area (mirrored placements count negative) times factor is negative;
    // varicoloured and smart-corner composites give their parts' contours.
    static void _prepare_contours(QList<ovContour>& contours, const QList<ovShape>& list, double factor,
                                  const QTransform& t, int depth = 0);
    // The selected or active parts of a composite leave it for one new part holding their
    // contours; else the first nested composite that has such parts.
    bool _compound_in_composite(const ovShape& composite, const QTransform& t, int depth = 0);
    // Selected contours (every contour when none is selected) leave their shapes for shapes of
    // their own beside them on the same owner, placed by identity; each shape keeps its last
    // contour. result: the shapes given, without those left empty.
    bool compoundMakeSelectedToShapes(bool reportFirst, const QList<ovShape>& list, QList<ovShape>& result,
                                      ovShape& firstNew);
    // Anchors keep unique names, the layer as owner and a dependency on each.
    void addAnchor(const ovPinPoint& pin);
    void clearPinpoints();
    // Exact name, letter case counting.
    ovPinPoint findPinPoint(const QString& name) const;
    // Copies the parts the flag word selects into dest (0x100 shapes, 0x200 guidelines, 0x400
    // anchors, 0x800 transform, 0x1000 properties, 0x2000 flattened outline, 0x4000 hinting,
    // 0x8000 images too); ids maps source objects to their copies across calls. A null or
    // released dest gets nothing and a null layer comes back.
    ovLayer copyCustom(ovLayer& dest, unsigned int flags, QMap<unsigned long long, ovObject>& ids);
    ovLayer cloneCustom(unsigned int flags, QMap<unsigned long long, ovObject>& ids);
    // Shapes with content leave, their dependency links dropped.
    void removeContentShapes();
    // A locked expression ("=" and a number) of the metric the code names scales by t's m11.
    void scaleLockedMetrics(int code, const QTransform& t);
    // Fills the layer from a font-data layer, group by group as the options ask; content a group
    // replaces goes first, other groups are left as they were. The cache (may be null) takes each
    // new content's font-data shape under (content id, false).
    void assignTsLayer(const ts::Layer* source, bool doGuides, bool doHints, bool doAnchors, bool doShapes,
                       bool doTTH, bool doComponents, QMap<QPair<unsigned long long, bool>, ts::Shape>* cache);

    // The first shape named so, or its content named so when it has no name of its own; the k-th
    // shape of a name also answers to "name_k".
    ovShape findShape(const QString& name) const;
    void removeShapes(const QList<ovShape>& list, bool recursive, bool releaseIncluded);
    // The contour object is held by a shape of the list, or by their parts at any depth.
    static bool hasContour(const ovContour& contour, const QList<ovShape>& list, int depth = 0);
    // Building from other glyphs (ovlayerbuild.cpp): the layer's content shapes, anchors and
    // guides are replaced by the components' (refused when one names the layer's own glyph),
    // the advance is width or, at 0, the last found base's scaled one, rounded.
    bool setGlyphComponents(const QList<GlyphComponent>& components, double width, const ovPackage& package,
                            bool colorize, bool copyGuides, bool copyHints, bool updateVirtualTags, bool addAnchors);
    // The metric expressions that are more than plain numbers applied again, left side first.
    void refreshMetrics();
    // Whether an anchor expression may travel: none of its names is a guide of the layer.
    static bool check_guides(const QString* expression, const ovLayer& layer);
    // A pin later shapes of the same list may latch onto, in layer coordinates.
    struct InPin {
        unsigned long long ownerShape = 0;
        QString name;
        QPointF pinPosition;
    };
    void interpolateShapes();
    // Each shape's latch pins ("_a") take the first unused pin "a" of an earlier shape of the list
    // and the shape moves by their mean offset; composites latch their parts among themselves.
    void latchShapes(const QList<ovShape>& list, int depth = 0);
    static void _format_shape(const ovShape& shape, QList<InPin>& pins, QList<ovShape>& unplaced);
    // Marks the shape and every composite above it active.
    static bool _set_active_shape(const QList<ovShape>& list, const ovShape& shape, int depth = 0);
    // The first active shape of the list with its placement; deep goes down through active
    // composites, listing each above the shape outermost first.
    bool _find_active_shape(const QList<ovShape>& list, ovShapeInfo& info, const QTransform& t, bool deep,
                            int depth = 0);
    // The nearest node of the type within distance (narrowed), in list order; the parts of a
    // varicoloured composite are searched, a varicoloured component is not. Its place on the
    // layer becomes nearestPoint.
    ovShape findNearestNodeInShapes(const QList<ovShape>& list, const QTransform& t, const QPointF& p, ovNode& node,
                                    ovNode::NodeType type, double& distance, int depth = 0);
    // A guideline end for the layer: one sitting on a node stays on the layer's node of that type
    // within 0.1 of where it was, any other becomes a free node at its place.
    static ovNode update_guideline_node(const ovNode& node, const ovLayer& layer);
    // Pins with coordinate expressions move the shape by the mean of what they ask, per axis.
    void pinShape(const ovShape& shape);
    // Attached components are placed again by their anchors.
    void alignAttachedComponents(const QList<ovShape>& list);

    QList<ovShape> shapes;
    // Pin points, each flagged as an anchor.
    QList<ovObject> anchors;
    // The font-data parts the application does not hold as objects of its own (components,
    // hints, programs, lib, location, and guides added as font data after import; imported guides
    // and carets are on the guideline list): written back unchanged.
    ts::Layer rest;
    ovObject glyph; // weak
    bool visible = true;
    bool locked = false;
    bool service = false;
    bool wireframe = false;
    QColor wireframeColor{0xba, 0xc0, 0x00};
    int mark = 0;
    bool hasAdvanceWidth = false;
    double advanceWidth = 0;
    double advanceHeight = 0;
    bool hasAdvanceHeight = false;
    QString metricsLeft, metricsRight, metricsWidth;
    double opacity = 1.0;
    QString note;
    QString recipe;
    // Set when an automatic build starts; a new recipe or a reset lets the layer build again.
    bool autoBuilt = false;
    // Links of the interpolation shapes by node name, carried across rebuilds.
    QMap<QString, InterLink> interLinks;
    QString virtualSource;
    // The layer an automatic layer is built from; empty for one built from its recipe.
    QString parentLayer;
    bool automatic = false;
    int wireframeColorIndex = -1;
    QVariantMap lib;
    std::unique_ptr<ts::TrueTypeData> ttData;
    // Where the last successful nearest-node search found its node, in layer coordinates.
    QPointF nearestPoint;
    QRectF inkBoxCache;
    QTransform inkBoxTransform;
    bool inkBoxWithStroke = false;
    bool inkBoxValid = false;
    // The master test's answer (-1 unknown, 0 no, 1 yes) with the flag it was found with; both
    // caches are emptied by a rename and by resetMasters only.
    int masterCache = -1;
    bool masterCacheInterpolating = true;
    int instanceCache = -1;
    // The visual TrueType hinting program in the order the user edits it.
    QList<ovTTHCommand> tthProgram;
    // Asked by shape content when it rebuilds its loops; set by the font export.
    bool processLoops = false;
    // The audit's findings since its last run.
    QList<ovAuditInfo> auditInfo;
    // The stem measurements offered to the canvas and the export they were found on; made on
    // first use (previewlinks.cpp).
    std::shared_ptr<LayerPreviewLinks> previewLinkState;
    // A hinting point's position: "lsb" at the origin, "rsb" at the advance, any other name a
    // node of the shapes mapped into the layer.
    bool findNodeExtended(double advance, const QString& name, QPointF& pos) const;
    // Components kept as names and placements for export and scripts.
    QList<ovComponent> components;
    // Counts the pins made on the layer, for their numbers.
    int pinCounter = 0;
    // The layer's guidelines (plain ones, hints and zones), each with the layer as owner; the
    // notifier fires at every change of the list (ovlayerguides.cpp).
    QList<ovObject> guidelines;
    ovObject guidelinesNotifier;
    // A guideline already on the list is not added again.
    void appendGuideline(const ovObject& guideline) override;
    void appendGuidelines(const QList<ovObject>& list) override;
    // Shapes drop their anchors bound to a removed guideline.
    void removeGuideline(const ovObject& guideline) override;
    void clearGuidelines();
    bool hasGuidelineName(const QString& name) const override;
    // Hints first by the hint test, else zones by the zone test, else plain guidelines.
    void _sort_guidelines(QList<ovObject>& plain, QList<ovObject>& hints, QList<ovObject>& zones) const;
    // Font-data guides become plain guidelines in place of the layer's (horizontal and vertical
    // ones through their first point, others through both), carets vertical guidelines "caret.N",
    // stickers sticker shapes; the font-data part keeps none of them.
    void assignTsGuides(const ts::Layer& source);
    // One grey vertical guideline per caret, named "caret.1", "caret.2", ...
    void createCarets(const std::vector<ts::Caret>& carets);
    // Hints (or plain guidelines) of the directions asked for go, and those of neither direction
    // always; whether any went (ovlayerhintlinks.cpp).
    bool removeHints(bool horizontal, bool vertical);
    bool removeGuides(bool horizontal, bool vertical);
    bool _remove_guidelines(bool hints, bool horizontal, bool vertical);
    // One hint guideline per font-data hint (a ghost of width -21 sits 21 below its position with
    // extension 21), its ends on the nodes its references name or count.
    void assignTsHints(const ts::Layer* source);
    bool flip_ghosts(const ovContour& contour, bool selectedOnly);
    // Hints read from a block whose extension says they are ghosts: -20 and -21 always, 21 when no
    // node of the layer lies 21 units above the centre.
    void _mark_ghost_hints();
    // The stored program: tag 186 as lines of the command text when the glyph has a font, else
    // the dictionary form under tag 86. Commands that do not verify are dropped on reading.
    void _write_tth_program(BlockWriter& w);
    void _read_tth_program(BlockReader& r);
    void _read_tth_array(BlockReader& r);
    static bool _read_tth_command(ovTTHCommand& command, BlockReader& r);
    // The dictionary form into a list (emptied first); false when the reader failed.
    static bool _read_tth_dict(BlockReader& r, QList<ovTTHCommand>& program);
};

class ovLayer : public ovObject {
public:
    ovLayer() = default;
    explicit ovLayer(const ovObject& o) : ovObject(o) {}
    static ovLayer createInstance();

    LayerImpl* d() const { return static_cast<LayerImpl*>(isLive() && type() == 61 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    // Static name rules.
    // Position of the first ':' when what follows names at least one axis ("axis=value" items).
    static int hasLocation(const QString& name);
    // The name before its location part; the whole name when the part is all there is.
    static QString nameNoLocation(const QString& name);
    // Cut at the first '#' or '@': what follows tells copies of one layer apart.
    static void trimLayerName(QString& name);
    static QString trimmedLayerName(const QString& name);
    static QString shortName(const QString& name);
    static bool is_backup_layer_name(const QString& name);
    static QColor auto_wireframe_color(int n);
    static QColor maskWireframeColor();
    // Lib dictionaries of layers, glyphs, shapes and packages under the tag "lib"; an empty one
    // writes nothing. The binary form keeps numbers as reals rounded to three decimals.
    static void writeLib(const QMap<QString, QVariant>& lib, BlockWriter& writer);
    static bool readLib(BlockReader& reader, QMap<QString, QVariant>& lib);

    QString nameNoLocation() const { return nameNoLocation(name()); }

    ovGlyph glyph() const;
    void setGlyph(const ovObject& glyph) const;

    bool isVisible() const;
    void setVisible(bool on) const;
    bool isLocked() const;
    void setLocked(bool on) const;
    bool isService() const;
    void setService(bool on) const;
    // Kinds by name, in any case: "mask…", "img…", "body" (never with a "#"), "#instance".
    bool isMaskLayer() const;
    bool isImgLayer() const;
    bool isBodyLayer() const;
    bool isAutoLayer() const;
    bool isVirtualLayer() const;
    bool isNoExport() const;
    bool isMaskService() const { return isMaskLayer() || isService(); }
    bool instanceOK() const;
    void setAutoLayer(bool on) const;
    QString virtualSource() const;
    void setVirtualSource(const QString& source) const;
    // The layer a derived one ("mask.X", "img.X", "bw.X", "X.1") is drawn from; case-sensitive.
    ovLayer rootLayer() const;
    // An automatic layer, made and remade from other layers.
    bool isGenerated() const;
    bool isInstance() const;
    bool isActive() const;
    // The mask layer of the glyph's active layer.
    bool isServiceMA() const;
    bool isServiceInstance() const;
    bool isVisibleA() const;
    // The layer stands for a master: named after one of the font's masters (without "|temp|" and
    // suffix), or, when the preference lets names speak, after style words or with a location part.
    // Backup copies never do.
    bool isMasterLayer(bool interpolating, bool = false) const;
    // The master test on a name: a master of the font ("|temp|" and suffix cut), else, unless a
    // backup copy and when the preference lets names speak, style words or a location part.
    static bool isMasterLayerName(const QString& name, const ovPackage& package, bool interpolating);
    // The position the name describes added to the location: the master's own location, a
    // location part, or style words; a null font accepts every key.
    static void decodeMasterPosition(const ovPackage& package, const QString& name, ovLocation& location, bool anyKey);
    // Empties the location; for a master layer fills it from the full name.
    bool getMasterPosition(ovLocation& location) const;
    // Empties the master and instance caches.
    void resetMasters() const;
    // Drawn as an outline only: its own flag, an instance not being edited, or an inactive master
    // among several when the preference asks for it.
    bool isWireframeInactive() const;
    QColor wireframeColor() const;
    void setWireframeColor(const QColor& c) const;
    void setWireframeColorAuto(int n) const { setWireframeColor(auto_wireframe_color(n)); }
    // The index only: the stored form may keep it instead of the colour.
    void setWireframeColorIx(int i) const;
    int wireframeColorIx() const;
    bool isWireframe() const;
    bool setWireframe(bool on) const;
    double opacity() const;
    void setOpacity(double o) const;
    bool hasNote() const;
    void setNote(const QString& note) const;
    bool hasTTData() const;
    // Some contour or image shape's content is also placed on another ordinary layer.
    bool isComposite() const;
    // The layer's one shape is content named as the glyph and placed elsewhere too: the glyph
    // is used as a component.
    bool isComponent() const;
    // "a+acutecomb" or "f_i" from a layer made only of components; empty otherwise.
    QString autoRecipe(const ovPackage& package) const;
    // The layers an edit of the given kinds applies to: every ordinary layer (and an active mask)
    // when edits match across masters for those kinds, else the active layer.
    static void buildLayersList(unsigned kinds, const ovGlyph& glyph, QList<ovLayer>& list);

    int mark() const;
    bool setMark(double m) const;
    int ownMark() const;

    QString metricsLeft() const;
    QString metricsRight() const;
    QString metricsWidth() const;
    bool setMetricsLeft(const QString& s) const;
    bool setMetricsRight(const QString& s) const;
    bool setMetricsWidth(const QString& s) const;
    bool resetMetricsLeft() const;
    bool resetMetricsRight() const;
    bool resetMetricsWidth() const;
    // "=" followed by a plain number.
    static bool isLockedMetric(const QString& expression);
    // Codes 7 and 23 name the advance width's expression, 9 and 21 the left side-bearing's, 10 and
    // 22 the right one's; other codes hold none. A locked value survives every reset.
    QString getMetricCode(int code) const;
    bool setMetricCode(int code, const QString& s) const;
    bool resetMetricCode(int code) const;
    // Values: 7 the advance, 9 and 10 the side-bearings, 34 the spacing ink width.
    double getMetricValue(int code, double* y, const QTransform& t) const;
    bool setMetricValue(int code, double v, double* y, const QTransform& t) const;
    // Rewrites the code's expression so that it gives the metric's value now: a locked value takes
    // the value, a plain number goes, a formula gets its numeric tail adjusted.
    void updateMetric(int code, double* y, const QTransform& t) const;
    void updateLeftMetric(double* y, const QTransform& t) const;
    void updateRightMetric(double* y, const QTransform& t) const;
    void updateAdvanceWidth(double* y, const QTransform& t) const;
    // Applies the expressions (only locked values with lockedOnly) on the master's slanted outline.
    bool updateSidebearings(bool lockedOnly, bool withMaskAndImage) const;
    // One metric by code (7 advance, 9 left, 10 right); in expression mode the other metric
    // expressions stay satisfied and the mask and image layers follow. A null transformation is
    // the master's slant; without a measurement height, measure asks for the master's line.
    bool setMetricsValue(int code, double value, bool expressionMode, bool measure, QTransform* t,
                         double* measurement) const;
    // What the user typed: an expression, a plain number, or nothing to clear the expression.
    bool setMetricsText(int code, const QString& text, bool measure) const;
    // The measurement line of the layer's master; false without a glyph in a font.
    bool measurementLine(double& y) const;
    // The x of the first vertical guide of the layer with the name.
    bool findVerticalGuideline(const QString& name, double& x) const;
    // Bits of what lies on whole units: 1 nodes, 2 advance, 4 hint guides on halves, 8 guides,
    // 16 pins, 32 shape translations; 63 for everything.
    int isRounded() const;
    // Runs the font audit again, leaving out the checks whose ids are listed: kinks across
    // masters, invalid components, then every shape's contour checks, highest priority first.
    void updateAudit(const QList<int>& excluded) const;
    void clearAudit() const;
    // Valid while the layer lives; the layer must not be null.
    const QList<ovAuditInfo>* getAuditInfo() const;
    bool hasScrutel() const;
    // One of the records has the identity (ovAuditInfo::identity); records without a finding are skipped.
    bool hasAuditInfoId(const unsigned long long& id) const;
    // New side bearings by the method the preferences choose (the white beside a rendering,
    // none, or a share of the em), reported before rounding and set only when asked.
    bool autoSpace(bool apply, double* left, double* right, double* advance, double factor) const;

    // A stem found by autohinting the layer, joining the nodes at its two edges; the canvas keeps
    // its drawing state in the fields after the positions (previewlinks.cpp).
    struct PreviewLink {
        ovNode node0;
        ovNode node1;
        ovShape shape0;
        ovShape shape1;
        bool horizontal = false;
        bool canvasFlag = false;
        double cached0 = 0;
        double cached1 = 0;
        double storedValue = 0;
        QPointF position0;
        QPointF position1;
        bool canvasFlag0 = false;
        bool canvasFlag1 = false;
        bool editable = false;
        double canvasNumber = 0;
        QRectF labelBox;
        int canvasState = 0;
        int canvasIndex = -1;

        // Only with editable coordinates switched on.
        bool hit(const QPointF& p) const;
        QTransform tx0(const ovLayer& layer, bool* found) const;
        QTransform tx1(const ovLayer& layer, bool* found) const;
        // The edges now: y for a horizontal link, else x; the stored position when the shape left.
        double v0(const ovLayer& layer) const;
        double v1(const ovLayer& layer) const;
        double value(const ovLayer& layer) const;
    };
    // Rebuilt only when the exported outline changed since the last time.
    void updatePreviewLinks() const;
    // The layer must not be null.
    const QList<PreviewLink>* previewLinks() const;
    // Moves the stem's edges, and every node on their coordinates, to give it the width.
    bool setPreviewLinkValue(const PreviewLink& link, double value) const;
    bool setPreviewLinkValues(const QList<QPair<PreviewLink, double>>& values) const;

    // The own advance width, or the glyph's when the layer has none.
    double advanceWidth() const;
    bool hasAdvanceWidth() const;
    // Negative and undefined widths store 0; the glyph follows its active layer.
    void setAdvanceWidth(double w) const;
    double advanceHeight() const;
    bool hasAdvanceHeight() const;
    void setAdvanceHeight(double h) const;

    // Stacking order: index 0 is drawn first. Type masks select shapes sharing a bit with them.
    QList<ovShape> shapes() const;
    QList<ovShape>* accessShapes() const;
    QList<ovShape> getShapes(int shapeType) const;
    // With AnyShape every entry counts, also a shape without content.
    int shapesCount(int shapeType = AnyShape) const;
    void getContours(QList<ovContour>& contours) const;
    // Among the contour shapes only.
    int shape2index(const ovShape& shape) const;
    ovShape index2shape(int i) const;
    // A refused shape (no shape data) gives a null shape.
    ovShape addShape(const ovShape& shape, bool validate = true) const;
    ovShape insertShape(int index, const ovShape& shape) const;
    void addShapes(const QList<ovShape>& shapes) const;
    bool removeShape(const ovShape& shape, bool recursive = false, bool releaseIncluded = false) const;
    void removeAllShapes(int shapeType, bool releaseIncluded) const;
    void replaceShape(const ovShape& oldShape, const ovShape& newShape) const;
    // Takes the matching shapes out as they are, owners and links untouched.
    QList<ovShape> takeShapes(int shapeType) const;
    // With releaseIncluded, the parts of a composite used once go first; with recursive, a shape
    // not in the list is looked for inside its composites.
    static bool removeShapeFromList(QList<ovShape>& list, const ovShape& shape, bool recursive, bool releaseIncluded,
                                    int depth = 0);
    bool hasShape(const ovShape& shape) const;
    // Also among the parts of composites, at any depth.
    bool hasShapeId(objId id) const;
    bool hasShapeData(const ovShapeData& data) const;
    bool hasShapeDataId(objId id, bool deep) const;
    bool checkOwners() const;
    void updateComponentsPackage() const;
    // Around a copy of shapes: shared content is remembered by identity and taken up again.
    static void _store_shape_id(const ovShape& shape);
    static void _process_layers_references(const ovShape& shape, bool keepData, int minReferences, bool lockShared);
    bool sendToBack(const ovShape& shape) const;
    bool sendToFront(const ovShape& shape) const;
    bool goUp(const ovShape& shape) const;
    bool goDown(const ovShape& shape) const;
    // In the list the shape is stacked in: the layer's, or its composite's parts.
    bool isBack(const ovShape& shape) const;
    bool isFront(const ovShape& shape) const;
    // The listed shapes first in that order, the others behind them in theirs.
    void reorderShapes(const QList<unsigned long long>& ids) const;
    // Rows above the baseline bottom up, then rows below it top down, each left to right.
    void sortShapes() const;

    // Components (those whose builder resolves), shapes of shared content and multicoloured
    // composites among the given shapes become plain contour shapes of the layer, placed as they
    // were and merged into a shape of the same pen and brush where there is one; node names are
    // kept unique with numbered suffixes; the base layers' anchors not on the layer come along
    // (mark anchors of the first component only) and their hinting commands replace the layer's,
    // renamed with their nodes. Plain shapes are merged the same way. True when anything other
    // than a plain shape was decomposed; the layer stops being automatic.
    bool decompose(const QList<ovShape>& shapes) const;
    void addDecomposedShape(const ovShape& shape, const QTransform& t, const QList<ovShape>& list,
                            QSet<QString>& usedNames, QMap<QString, QString>& renames, int depth = 0) const;
    // The topmost unshared plain contour shape of the layer drawn with the same visible pen and
    // brush, which can take the shape's contours; possibly the shape itself.
    ovShape findMatch(const ovShape& shape, const QList<ovShape>& list) const;
    // Whether a shape of that identity sits on the layer or inside its composites; path gets the
    // composites above it, outermost first.
    bool find_shape(unsigned long long id, QList<unsigned long long>& path, bool skipComponents) const;
    // The placement of a nested shape on the layer by the composites above it.
    QTransform shape2layer(const ovShape& shape, bool skipComponents, bool* found = nullptr) const;
    ovShape findShape(const QString& name) const;

    // The layer an automatic layer is interpolated from; empty when it is built from its recipe.
    QString parentLayer() const;
    void setParentLayer(const QString& name) const;
    QString recipe() const;
    // Both let an automatic layer build again.
    void setRecipe(const QString& recipe) const;
    void killAuto() const;
    // Rebuilds an automatic layer that is not built yet from its recipe (the glyph's name when
    // empty) through the font's glyph generator; false when there is nothing to build or the
    // generation fails (the layer then counts as built).
    bool buildAuto(bool updateVirtualTags) const;
    // The layer must be valid.
    QMap<QString, InterLink>& interLinks() const;
    void updateInterLinks() const {}
    // The base glyph's outline moved sideways by dx: components of this glyph on the same-named
    // layers of the dependent glyphs (every glyph of the font without a map) move back by dx,
    // each moved shape's layer listed, each glyph's font-data id once.
    bool adjustComponentsPosition(double dx, QList<ovObject>& changedLayers, QSet<unsigned int>& changedGlyphIds,
                                  const QMultiMap<unsigned long long, unsigned long long>* dependents = nullptr) const;
    // Builders at any depth get the font; components without a layer name get layerName and
    // their content as destination, rebuilt when asked.
    static void updateLayerComponents(const QString& layerName, const QList<ovShape>& shapes, bool& changed,
                                      const ovPackage& package, bool update);
    // Flags: 1 base guides, 2 base hints, 4 new anchors kept, 8 virtual tags updated after.
    bool setGlyphComponents(const QList<GlyphComponent>& components, double width, const ovPackage& package,
                            bool colorize, unsigned int flags) const;

    // The active shape, with deep the innermost one inside composites.
    bool getActiveShape(ovShape& shape, const QTransform& parent, bool deep) const;
    bool getActiveShape(ovShape& shape, bool deep) const;
    // The active shape, or else the first unlocked shape (or plain composite's part) with
    // contours or a picture.
    bool findActiveShape(ovShape& shape, bool deep) const;
    // Activates the path down to the shape; an automatic layer keeps nothing active.
    void setActiveShape(const ovShape& shape) const;
    void deactivateAllShapes() const;
    bool getActiveComposite(ovShape& shape, bool flag) const;
    bool haveActiveComposite(bool flag) const;
    bool hasComposites() const;
    // The content of the composite that includes the shape directly, at any depth.
    bool getOwnerComposite(const ovShape& shape, ovShapeData& data) const;
    // The composite that includes the shape directly, placed by parent at the top level and by
    // the composites above it deeper down, with those composites as its chain.
    bool getOwnerComposite(const ovShape& shape, const QTransform& parent, ovShapeInfo& info) const;
    // The innermost active shape with its full placement and the composites above it.
    bool getActiveShapeInfo(ovShapeInfo& info) const;
    ovNode findNode(const QString& name, QPointF* position) const;
    // Counted over every contour of every shape; curve nodes only when asked.
    ovNode findNode(int index, ovShape& shape, QPointF* position, bool countCurveNodes) const;
    // Narrows maxd; the found node's layer position becomes the nearest point.
    ovShape findNearestNode(const QPointF& point, ovNode& node, ovNode::NodeType type, double& maxd) const;
    QPointF nearestPoint() const;
    ovNode updateGuidelineNode(const ovNode& node) const;
    void alignAttachedComponents() const;
    // Names go to the other layer's nearest node of the same type within 32 units.
    void transferNames(const ovLayer& layer) const;
    // Same flags, exactly the same opacity, the same name (letter case counting) and shapes equal
    // pairwise within error; a null argument is a bare layer.
    bool compare(const ovLayer& layer, double error) const;
    // The same number of contour shapes, pairwise compatible for interpolation.
    bool isCompatible(const ovLayer& layer, bool strong) const;
    // Flags, opacity and wireframe colour (not its index).
    void assignStyle(const ovLayer& layer) const;
    void setTransform(const QTransform& t) const;
    // Plainly placed shapes with content of their own take t into their contours, others into
    // their transformation; metrics scale, and the layer transformation goes back to the identity.
    void applyTransform(const QTransform& t, bool shapes, bool metrics, bool guides, bool anchors) const;
    void prepareTransformationData() const;
    void resetTransformationData() const;
    bool hasBody() const;
    QTransform transform() const;

    // Extent of the elements and components under the transformation; cached for the last one.
    QRectF inkBox(const QTransform& t, bool withStroke) const;
    QRectF boundingBox() const { return inkBox(QTransform(), true); }
    QRectF contourRect() const { return inkBox(QTransform(), false); }
    void resetInkBox() const;

    // The extent the side-bearings are measured on: the curves themselves under t, without
    // stickers, service shapes and (when asked, unless nothing else is left) non-spacing ones.
    QRectF metricsBox(const QTransform& t, bool skipNonSpacing) const;
    // At a height y, the outermost crossings of the outline there; else (or with none) the
    // metrics box. An empty layer measures 0 on both sides.
    void getSB(double& l, double& r, double* y, const QTransform& t) const;
    double getLSB(double* y, const QTransform& t) const;
    double getRSB(double* y, const QTransform& t) const;
    // Moves the outlines (and guides and anchors when asked) and keeps the right side-bearing; a
    // layer without body refuses, and a change of 0.01 or less is none.
    bool setLSB(double v, bool moveGuidelines, double* y, const QTransform& t) const;
    bool setRSB(double v, double* y, const QTransform& t) const;
    bool setSB(double l, double r, bool moveGuidelines, double* y, const QTransform& t) const;

    // Selection over the shapes in stacking order. Mode 1: some node selected; mode 3: every
    // contour of every shape wholly selected (true for a layer without shapes).
    bool getSelected(QList<ovContour>& contours, int mode) const;
    int countSelectedNodes() const;
    bool haveSelected(int mode = 1) const;
    bool isAllSelected() const;
    void selectAll() const;
    // Content-locked shapes are left as they are; clearing touches only shapes holding a selection.
    void setAllSelected(bool selected) const;
    // Whole shapes of the active shape's kind (contours and images together), within the
    // composite holding the active shape when there is one; never on an automatic layer.
    void setAllShapesSelected(bool selected) const;
    void unselectAllNodes() const;
    void unselectAllShapes() const;
    // Merges the selected contours (or selected, active or, with process_all, all contour shapes)
    // into one new shape in layer coordinates, each oriented against the layer's overall direction.
    bool compoundMakeSelected(bool set_active, bool process_all) const;
    // Splits the selected contours out into shapes of their own, beside their sources.
    bool compoundMakeSelectedToShapes(bool set_active) const;
    bool compoundReleaseSelected() const;
    bool isEditable() const { return isValid() && !isLocked(); }
    int nodesCount() const;

    // Guidelines: the layer's own list (the argument is not used), the host operations and the
    // notifier that fires whenever the list changes.
    QList<ovObject>* guidelines(bool all = false) const;
    void appendGuideline(const ovGuideLine& guideline) const;
    void appendGuidelines(const QList<ovObject>& list) const;
    void removeGuideline(const ovGuideLine& guideline) const;
    void clearGuidelines() const;
    bool hasGuidelineName(const QString& name) const;
    ovObject guidelinesChanged() const;
    GuidelinesHostIntf* guidelinesHost() const;
    // Hint guidelines (ovlayerhintlinks.cpp): whether there are hints or plain guidelines; removal
    // by direction; linked hints freed at their places, or horizontal and vertical hints tied to
    // the on-curve nodes within a unit of their edges (a ghost to its nearest node); top and
    // bottom ghosts of linked horizontal hints swapped (the contour only gates the call).
    bool hasHints() const;
    bool hasGuides() const;
    bool removeHints(bool horizontal, bool vertical) const;
    bool removeGuides(bool horizontal, bool vertical) const;
    bool links2hints() const;
    bool hints2links() const;
    bool flipGhosts(const ovContour& contour, bool selectedOnly) const;
    // PostScript hints made anew for the layer's outline with the font's options (bit 0 to the
    // autohinter); without an outline of its own the layer loses its hints. False on an
    // automatic layer.
    bool autohint(unsigned long flags) const;

    // Anchors: pin points with names unique on the layer.
    QList<ovObject>* anchors() const;
    QList<ovObject>* getAnchors() const { return anchors(); }
    bool hasAnchors() const;
    int countAnchors() const;
    bool hasAnchorId(unsigned long long id) const;
    void addAnchor(const ovPinPoint& pin) const;
    void setAnchors(const QList<ovPinPoint>& pins) const;
    void clearAnchors() const;
    void removeAnchor(const ovPinPoint& pin) const;
    ovPinPoint findAnchor(const QString& name) const;
    // The named anchor's position (p when there is none); id 0 when there is none.
    QPointF findAnchorPosition(const QString& name, const QPointF& p, unsigned long long& id) const;
    // Either set empty or holding "*", or a common tag.
    static bool checkTags(const QSet<QString>& glyphTags, const QSet<QString>& tags);
    // Modifier letters and symbols and combining marks: characters that attach to others.
    static bool is_child(unsigned int c);
    // Default anchor expressions from a font or master lib, by anchor name.
    static void process_default_anchor(const QMap<QString, QVariant>* lib,
                                       QMap<QString, QPair<QString, QString>>& defaults);
    // The layer's anchors by name: marks always, bases while their cloud flag is on. With inherit,
    // a layer without such anchors takes its components' anchors, marks using up the base anchors
    // they attach to.
    void decomposedBaseAnchors(QMap<QString, AnchorData>& anchors, bool inherit) const;
    // Appends the anchors in the layer's order, then inherited ones by name, to a target that
    // holds none.
    void fillTsAnchors(ts::Layer* target, bool inherit) const;
    // Plain guidelines of any list as font-data guides, into a target that holds none: horizontal
    // and vertical ones as 1000-unit guides through their centre, others through their centre
    // and vector points. Hint guidelines are left to fillTsHints.
    static void fillTsGuides(const QList<ovObject>& guidelines, ts::Layer* target);
    // The layer's own guideline list, as above, less its caret guidelines.
    void fillTsGuides(ts::Layer* target) const;
    // The guides the layer writes into font data (as above); what readers of guide positions see.
    std::vector<ts::Guide> tsGuides() const;
    // Caret guidelines (plain vertical ones named "caret.N") as font-data carets, in list order,
    // into a target that holds none.
    void fillTsCarets(ts::Layer* target) const;
    static bool isCaretGuideline(const ovObject& guideline);
    // The target's sticker records replaced by the layer's sticker shapes, scaled to the font's
    // units per em: a pointing sticker by its points, a text sticker by its text and a line
    // through the middle of its text box.
    void fillTsStickers(ts::Layer* target) const;
    // Hint guidelines as font-data hints, each once; with useNodes, tied by index to the target's
    // nodes named like the contour nodes they sit on. A transform without rotation or shear
    // places them.
    void fillTsHints(const QList<ovGuideLine>& hints, ts::Layer* target, bool useNodes,
                     const QTransform& transform) const;
    // Location 0: the glyph's next standard anchor (or an element's next end anchor); 1 to 9 the
    // spots of the ink box; negative the point as given; above 9 the point mapped back by t.
    ovPinPoint createAnchor(const QString& name, const QPointF& p, int location, const QTransform& t) const;

    // For a mask, the layer it masks; else the layer's mask, made (and placed before the layer as
    // a wireframe service layer) when asked.
    ovLayer getMaskLayer(bool create) const;
    ovLayer getImgLayer(bool create) const;

    // The glyph loader's set: shapes always, TrueType commands with the hints, components when
    // the font-data layer's lib asks for them.
    void assignTsLayer(const ts::Layer* layer, bool doGuide, bool doHints, bool doAnchors) const;
    void assignTsLayer(const ts::Layer* layer, bool doGuides, bool doHints, bool doAnchors, bool doShapes,
                       bool doTTH, bool doComponents,
                       QMap<QPair<unsigned long long, bool>, ts::Shape>* cache) const;

    // The hinting program: edited in place through the pointer.
    QList<ovTTHCommand>* tthProgram() const;
    void setTthProgram(const QList<ovTTHCommand>& program) const;
    // The program's lines joined by line breaks; a command that does not verify gives an empty line.
    QString getTthProgram(ts::ttInterpreter* interpreter = nullptr) const;
    // Rebuilds a program from the interpreter's commands, zones and stems by name; false (and an
    // empty list) without an interpreter or commands.
    static bool assignTthProgram(QList<ovTTHCommand>& program, ts::ttInterpreter* interpreter);
    // Compiles the program into the interpreter's commands against the font-data layer's node
    // names. A command whose points do not all resolve is left out and, when asked, listed with
    // its program index and the first missing point name; false only for a missing argument.
    bool getTthCode(ts::Layer* layer, ts::ttInterpreter* interpreter,
                    QList<QPair<int, QString>>* dropped = nullptr) const;
    // The compiled program in the interpreter's packed form; false with a null vector.
    bool getTthData(ts::Layer* layer, std::vector<char>* data, ts::ttInterpreter* interpreter,
                    QList<QPair<int, QString>>* dropped = nullptr) const;
    void tthRemoveCommands(bool vertical, bool others) const;
    void tthRemoveDeltas(bool middle, bool final) const;
    void tthReassignStems(ts::ttInterpreter* interpreter) const;
    // With convertAligns, vertical alignments on a zone become alignments to it.
    void tthReassignZones(ts::ttInterpreter* interpreter, bool convertAligns) const;
    // The maps list every zone or stem that stays, mapped to itself; a missing one is dropped.
    bool tthRenameZones(const QMap<QString, QString>& top, const QMap<QString, QString>& bottom) const;
    bool tthRenameStems(const QMap<QString, QString>& vertical, const QMap<QString, QString>& horizontal) const;
    // Zone references stored as numbers become the zones' names.
    void tthFixZones(ts::ttInterpreter* interpreter) const;
    // The layer's TrueType glyph record, or null; setting one keeps a full copy, null drops it.
    ts::TrueTypeData* ttData() const;
    void setTTData(const ts::TrueTypeData* data) const;
    // The dictionary form of a program (tag 86) replaces the layer's.
    void readTTH(BlockReader& reader) const;
    // Carries this layer's program to the target (ovlayerhintingtransfer.cpp): the outlines are
    // matched point by point, the target's nodes take the names, and zone and stem references
    // follow the target font's names or, failing that, its geometry. False when the layers'
    // shape counts differ or are 0, or when the outlines cannot be made alike.
    bool transferTTH(const ovLayer& target) const;
    static bool transferTTH_program(const ts::Layer& source, ts::Layer& target, const ovPackage& sourceFont,
                                    const ovPackage& targetFont, QList<ovTTHCommand> program,
                                    const ovLayer& layer);
    // The program made anew by the interpreter's autohinter for the interpreter's font; with
    // psAutohint, an outline without hints is PostScript-hinted first. The nodes the program
    // uses are named.
    void tthAutohint(bool psAutohint, ts::ttInterpreter* interpreter) const;

    // Node names: nodes are walked shape by shape (a varicolored shape through its parts), contour
    // by contour. Makes the given layer's names unique; whether any changed.
    bool verifyNodeNames(const ovLayer& layer) const;
    void buildNodeNames(QSet<QString>& names) const;
    // The name, or its first free numbered variant; whether a number was needed.
    bool setNodeName(const ovNode& node, const QString& name) const;
    // The nodes the hinting program uses get names after their first command's kind; all other
    // nodes lose theirs.
    void reassignNodeNames() const;
    void getNamedNodes(QList<NamedNodeData>& list) const;
    // Names and values go back to the nearest node of the same type within 32 units.
    void setNamedNodes(const QList<NamedNodeData>& list) const;
    bool processLoops() const;
    void setProcessLoops(bool on) const;
    // Inside varicolored shapes first, then the shape itself.
    static ovShape findShapeDataId(const QList<ovShape>& shapes, unsigned long long id);
    // Generation, export and variation helpers (ovlayergeneration.cpp).
    // A tag text (tags split at white space, ";" and ",") applies when it, the set, or either's
    // "*" says so, or when they share a tag.
    static bool checkTags(const QSet<QString>& tags, const QString& text);
    // A recipe's "tags", "note" and "noexport"; false when the map has a "noanchors" key.
    bool setGenerateProperties(const QMap<QString, QVariant>& props) const;
    void setComponents(const QList<ovComponent>& components) const;
    void clearComponents() const;
    void addComponent(const ovComponent& component) const;
    bool hasComponents() const;
    int componentsCount() const;
    QList<ovComponent> components() const;
    // Refilled from font data with every group converted; name, lock, visibility, service and
    // wireframe flags and the wireframe colour stay the layer's.
    void assignTsLayerContent(const ts::Layer& layer, bool doComponents) const;
    void cleanEmptyShapes() const;
    void updateAnchors() const;
    // 1, 2, 3 ... on successive calls.
    int counterAnchors() const;
    bool markSet() const;
    // Clears the three metric expressions; whether any was there.
    bool removeMetricsLinks() const;
    // Blended again from the glyph's other master layers at this layer's master position (a
    // layer of a master's name leaves itself out); false with fewer than two masters, without a
    // position, or when the masters' outlines do not match point for point.
    bool reinterpolate() const;

    // Selective copies and clones (flag bits at LayerImpl::copyCustom); the forms without a map
    // use a fresh one.
    void copyCustom(ovLayer& dest, unsigned int flags) const;
    void copyCustom(ovLayer& dest, unsigned int flags, QMap<unsigned long long, ovObject>& ids) const;
    ovLayer cloneCustom(unsigned int flags) const;
    ovLayer cloneCustom(unsigned int flags, QMap<unsigned long long, ovObject>& ids) const;
    // The layer depends on each shape, and each shape binds its own dependencies.
    void bindDependencies() const;

    // Writes the layer into font data as the flag word chooses: 0x1 guides, 0x2 hints, 0x4
    // anchors (0x40 with those inherited from components), 0x8 components instead of outlines
    // (0x400 keeps located references as outlines), 0x10/0x20/0x80 the contour filter, 0x100
    // every stroke expanded, 0x800 directions as they are, 0x1000 engravings as outlines, 0x2000
    // transformations applied to plain outlines. Shapes and components are appended to the
    // target's; a component cycle is cut where it closes, with a warning.
    void fillTsData(ts::Layer* out, unsigned int flags, TsShapeCache* cache = nullptr) const;
    static int getContourFilter(int flags);
    // One element's font-data shapes appended to out, placed by parent.
    static void _append_shape(std::list<ts::Shape>& out, QList<ovGuideLine>* hints, const ovShape& shape,
                              const QTransform& parent, bool nonSpacing, bool expandStrokes, bool applyTransform,
                              ContourFilter filter, TsShapeCache* cache, bool interpolated, bool includeExcluded);
    const ts::Layer* tsRest() const;
    ts::Layer* tsRestEdit() const;

private:
    void moveContent(double dx, bool moveGuidelines) const;
};
