// A placed element of a layer: shared content put on the layer with a transformation, a stroke
// pen and a fill brush, an opacity, flags and the object that owns it.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/shapes/namednodedata.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/shapes/penparameters.h"
#include "model/shapes/previewstroke.h"

#include "tessaron/core/Appearance.h"
#include "tessaron/geometry/Shape.h"

#include <QBrush>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <memory>

class ovLayer;
class ovSticker;
namespace tracer {
struct Parameters;
}
class SxBasic;
struct ScrutelParameters;

class ShapeImpl : public HistObjectImpl {
public:
    // The contour clipping engine (model/ovclipper.h).
    class ClippHelper;

    explicit ShapeImpl(bool createData = true);
    ShapeImpl(const ovShapeData& data, bool asReference);
    explicit ShapeImpl(const ts::Shape& shape);
    ~ShapeImpl() override;

    int type() const override { return 59; }
    QString tag() const override { return QStringLiteral("shape"); }
    void accept(Visitor* v) override;
    bool update() override;
    void release() override;
    ovObject clone() const override;
    bool isEqual(const ovObject& other) const override;
    void detached() override;
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& reader) override;
    void checkInitHistoryState(unsigned int index) override;
    void createHistoryStateInfo(HistoryStateInfo& state) override;
    bool hasHistoryChanges() const override;

    void setShapeData(const ovShapeData& data);
    void setShapeBuilder(const ovShapeBuilder& b);
    void bindDependencies(int depth);
    void assign(const ts::Shape& s);
    void setAppearance(const ts::Appearance& a);
    void fillTsShapeAttributes(ts::Shape& t) const;
    static void fillTsBrush(ts::Brush& out, const QBrush& b);
    void resetInkBox();
    ShapeDataImpl* content() const { return dataImpl && !dataImpl->isReleased() ? dataImpl : nullptr; }
    // The default pen: no stroke, miter join, flat cap, width 0.
    static QPen defaultPen();
    // A font-data shape made into a shape keeps the pen and brush resetAppearance gives.
    static bool takesDefaultLook(const ts::Shape& shape);
    void resetAppearance();
    // Compose: current x t, baked into the content instead where the content is this shape's
    // alone, unlocked and still unplaced.
    void setTransform(const QTransform& t, bool compose);
    // Matrix x t into the nodes, gradients and pen; the matrix becomes the identity.
    void applyTransform(const QTransform& t, bool roundNodes);
    void transformGradients(const QTransform& t);
    void transformPen(const QTransform& t);
    void assignStyle(const ShapeImpl* other);
    // A brush without paint switches the stroke off; paint on a pen without stroke switches it on.
    void setPenBrush(const QBrush& b);
    // Node widths follow: scaled with "editor.proportional_thickness" above width 10, else shifted.
    void setPenThickness(double width);
    static void initializePen(QPen& p);
    bool isContentLockedAny() const;
    // The stroke drawn as filled outline contours (model/ovstroke.cpp).
    void _update_stroke_path(PreviewStroke mode);
    bool hasStroke() const;
    void removeBackContour();
    bool interpreteSvg(QList<ovShape>& out);
    // The outline checks of one contour (model/shapeaudit.cpp): a new record per finding.
    void checkSx(const QList<int>& excludedTests, QList<SxBasic*>& found, const ovContour& contour,
                 const QTransform& transform, ScrutelParameters* parameters);
    static void checkDirection(const QPointF& vector, const ovContour& contour, const QVector<bool>& enabled,
                               QList<SxBasic*>& found, int index, double time);
    static bool is_flat(const ts::Curve& curve, double tolerance);
    // On whole units of the placed outline when coordinates are rounded.
    static QPointF roundedPoint(const QPointF& p, const QTransform& transform, const QTransform& inverse);
    // The shape itself is not put into the map; its content, parts and contours are.
    ovShape cloneCustom(ShapeCloneInfo flags, QMap<objId, ovObject>& map) const;

    QTransform inkBoxTransform;
    QRectF inkBox;
    bool inkBoxWithStroke = true;
    bool inkBoxSpacingOnly = false;
    // The default handle would make new content: a shape starts without any.
    ovShapeData shapeData{ovObject()};
    int ownerType = 0;
    int ownerCode = 0;
    QTransform transform;
    // The matrix when tools prepared transformation data; the identity after a reset.
    QTransform preparedTransform;
    double opacity = 1.0;
    QPen pen;
    QBrush brush;
    int penIx = -1;
    int brushIx = -1;
    PenParameters penParameters;
    GradientData fillGradient;
    GradientData strokeGradient;
    // The layer or shape data that holds the shape; weak, so an owner never keeps itself alive.
    ovObject owner;
    bool selected = false;
    bool active = false;
    bool excluded = false;
    bool unbindedDependencies = true;
    ShapeDataImpl* dataImpl = nullptr;
    bool horzReflection = false;
    bool vertReflection = false;
    bool contentLocked = false;
    bool service = false;
    bool nonSpacing = false;
    int booleanOperation = 0;
    QPainterPath strokeOutline;
    PreviewStroke strokeQuality = PreviewStrokePrecise;
    // The font-data form the cached stroke outline was made from: the outline is rebuilt once
    // the contours or the pen no longer give the same. Made with the first outline: most shapes
    // never draw a stroke, and a font holds tens of thousands of shapes.
    std::unique_ptr<ts::Shape> strokeSource;

private:
    void init();
    void clearIncludedOwners(ShapeDataImpl* data);
};

class ovShape : public ovObject {
public:
    ovShape() = default;
    explicit ovShape(const ovObject& o) : ovObject(o) {}
    ovShape(const ovShapeData& data, bool asReference);
    explicit ovShape(const ts::Shape& shape);
    explicit ovShape(const QImage& image);
    // Content holding the sticker, which learns the shape that carries it (ovsticker.cpp).
    explicit ovShape(const ovSticker& sticker);
    // New content driven by the builder.
    explicit ovShape(const ovShapeBuilder& builder);
    static ovShape createInstance();
    static ovShape createEmptyInstance();
    static bool isShape(const ovObject& o) { return o.type() == 59; }

    ShapeImpl* d() const { return static_cast<ShapeImpl*>(isLive() && type() == 59 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    ovShapeData shapeData() const;
    void setShapeData(const ovShapeData& data) const;
    void setShapeBuilder(const ovShapeBuilder& b) const;
    ovShapeBuilder shapeBuilder() const;
    void activateBuilder() const;
    void deactivateBuilder() const;
    bool builderFeature(unsigned int f) const;
    bool isSmartAngle() const;
    // False only for plain contour content.
    bool isUniform() const;
    // The colours come from the parts: the appearance setters leave such a shape alone.
    bool isVaricolored() const;
    void needBindDependencies() const;
    void bindDependencies() const;
    void setOwnerShapeData() const;
    void removeOwnerShapeData() const;
    int shapeType() const;
    const QList<ovContour>* contours() const;
    int contoursCount() const;
    bool hasContours() const;
    bool haveData() const;
    bool isEmpty(bool contentOnly) const;

    // A font-data shape of the element: attributes, then content.
    void convertToTsShape(ts::Shape& t, ContourFilter filter, TransferPenSettings settings) const;
    ts::Shape toTsShape() const;
    void convertToTsShapeAttributes(ts::Shape& t) const;
    void assign(const ts::Shape& s) const;
    void setAppearance(const ts::Appearance& a) const;
    // Appends the element's contours, placed, to the font-data shape; an excluded element adds none.
    void copyToTsShape(ts::Shape& t) const;

    QTransform transform() const;
    // Plain replacement, as readers restore a stored matrix.
    void setTransform(const QTransform& t) const;
    void setTransform(const QTransform& t, bool compose) const;
    void applyTransform(const QTransform& t, bool roundNodes) const;
    // Bakes the matrix into the content, then places the content at the origin by a translation
    // to where its ink box started.
    void makeTransform() const;
    QTransform preparedTransform() const;
    bool prepareTransformationData() const;
    void resetTransformationData(bool announce) const;
    void assignStyle(const ovShape& other) const;
    double opacity() const;
    void setOpacity(double o) const;
    QPen pen() const;
    void setPen(const QPen& pen) const;
    QBrush brush(bool fill = true) const;
    void setBrush(const QBrush& brush, bool fill = true) const;
    int penIx() const;
    int brushIx() const;
    void setPenIx(int i) const;
    void setBrushIx(int i) const;
    PenParameters* accessPenParameters() const;
    // The parameters with their width refreshed from the pen (0 without a stroke).
    PenParameters getPenParameters() const;
    void setPenBrush(const QBrush& b) const;
    void setPenColor(const QColor& c) const;
    void setPenThickness(double width) const;
    void setGradientData(const GradientData& data, bool fill, bool applyBrush) const;
    // A visible, painted stroke: solid where there was none, black where the paint was clear.
    void initializePen() const;
    const GradientData* gradientData(bool fill) const;

    // Outline extent in glyph units (y up) under the transformation: tight bounds of the contours,
    // the stroke's reach when it counts, the picture rectangle, or the union of included parts.
    // In metrics mode the stroke counts unless the preference measures metrics without it.
    QRectF inkBox(const QTransform& t, bool metricsMode, bool spacingOnly) const;
    // The node-point extent the layer metrics measure (the box a glyf header stores), with the
    // stroke decided by the caller.
    QRectF inkBox(const QTransform& t, bool withStroke) const;
    // The tight extent with the stroke counted as the caller decides.
    QRectF extentBox(const QTransform& t, bool withStroke, bool spacingOnly) const
    {
        return inkBoxOf(t, withStroke, spacingOnly, 0);
    }
    // The largest distance the stroke reaches on either side of the path.
    double maxThickness() const;
    // The content's control-point box, grown by the stroke's reach unless asked without it.
    QRectF boundingBox(bool noThickness) const;
    QRectF contourRect() const;
    // Signed: follows the contours' direction.
    double area() const;
    // Twice the signed area of the node polygons.
    double getSquare() const;
    void ensurePaths() const;
    // The cached paths as they stand: call ensurePaths first.
    const QPainterPath& closedPath() const;
    const QPainterPath& openedPath() const;
    bool hasPath() const;
    bool contains(const QPointF& p) const;
    bool hasBody() const;

    // Stroke outlines. merge is for the command that turns a stroke into outline contours for
    // good; every caller that produces output asks for the precise quality.
    static bool makeStroke(const ts::Shape& source, ts::Shape& result, PreviewStroke mode,
                           const ts::CapParams* startCap, const ts::CapParams* endCap, bool merge);
    // The cached outline; a precise one also answers a request for a fast one.
    const QPainterPath& strokePath(PreviewStroke mode) const;
    bool hasStroke() const;
    // Some node carries its own positive "thickness", whatever the pen.
    bool hasCustomStroke() const;
    void removeBackContour() const;

    bool isSelected() const;
    void setSelected(bool on) const;
    bool isActive() const;
    void setActive(bool on) const;
    bool isExcluded() const;
    void setExcluded(bool on) const;
    bool isService() const;
    void setService(bool on) const;
    bool isContentLocked() const;
    void setContentLocked(bool on) const;
    bool isNonSpacing() const;
    void setNonSpacing(bool on) const;
    int getBooleanOperation() const;
    bool setBooleanOperation(int op) const;
    bool isUnbindedDependencies() const;
    bool hasAnyNodeSelected() const;
    // Contours of the content. skipHeld ignores a contour the content already holds.
    void addContour(const ovContour& c, bool skipHeld) const;
    void insertContour(const ovContour& c, int index, bool skipHeld) const;
    void addContours(const QList<ovContour>& list, bool skipHeld) const;
    bool removeContour(const ovContour& c) const;
    void removeContours(const QList<ovContour>& list) const;
    void clearContours() const;
    void setContours(const QList<ovContour>& list) const;
    void getContours(QList<ovContour>& out) const;
    bool getSelected(QList<ovContour>& out, int mode) const;
    bool hasSelected(int mode) const;
    int nodesCount() const;
    int nodesCountNoCurve() const;
    bool isAllSelectedData() const;
    void setSelectedAllData(bool on) const;
    bool unselectAllNodes() const;

    ovObject owner() const;
    int ownerType() const;
    int ownerCode() const;
    void setShapeOwner(const ovObject& owner, int code) const;
    void setOwner(const ovObject& owner) const { setShapeOwner(owner, 10); }
    // Moves the outline itself (not the transformation) by the offset.
    void translate(double dx, double dy) const;

    // Included shapes and composites.
    bool isComposite() const;
    bool isComponent() const;
    // A component placed by its anchors rather than by hand (ovcompositeauto.cpp).
    bool isAttached() const;
    // Each skips a shape already included.
    void include(const ovShape& shape, int code) const;
    void include(const QList<ovShape>& list, int code) const;
    // Moves shapes from the layer into this composite, which takes the placement of the first.
    void include(const ovShape& shape, const ovLayer& layer) const;
    void include(const QList<ovShape>& list, const ovLayer& layer) const;
    void includeTo(int index, const ovShape& shape, int code) const;
    void setIncludes(const QList<ovShape>& list, int code) const;
    bool containsInInclude(objId id) const;
    bool containsInInclude(const ovShape& shape) const;
    QList<ovShape> includesList() const;
    int includesCount() const;
    void eject(const ovShape& shape) const;
    // Without copy the new shapes share the parts' content and the list empties.
    void ejectTo(QList<ovShape>& out, bool copy, bool applyTransform) const;
    void replaceInclude(const ovShape& oldShape, const ovShape& newShape) const;
    ovShape cloneTopLevel() const;
    void mergeTopComposite() const;
    void removeFilter() const;
    // The builder goes; the contours it made stay.
    void decomposite() const;
    bool canUngroup() const;
    bool isUngroupDisabled() const;
    bool hasComponents() const;
    bool getActiveComposite(ovShape& out) const;
    bool getActiveIncludeShape(ovShape& out) const;
    bool haveActiveShape() const;
    QRectF getCompositesBounding(const QTransform& t) const;

    ovShape cloneCustom(ShapeCloneInfo flags, QMap<objId, ovObject>& map) const;
    ovShape cloneCustom(ShapeCloneInfo flags) const;

    // Anchors of the content's nodes to guidelines.
    // Binds the node to the guideline (vertical by its angle, else horizontal), lengthens the
    // guideline to the placed node and resets the transformation data.
    void appendAnchor(const ovNode& node, const ovObject& guideline) const;
    void appendAnchor(const ovAnchor& a) const;
    void removeAnchor(const ovAnchor& a) const;
    void clearAnchors() const;
    bool getAnchors(QList<ovAnchor>& out) const;
    QList<ovAnchor> anchors() const;
    bool hasAnchors() const;
    bool getAnchorForObject(const ovObject& o, ovAnchor& out) const;
    bool getAnchorsForObject(QList<ovAnchor>& out, const ovObject& o) const;
    void removeAnchorsForObject(const ovObject& o) const;
    bool hasGlobalAnchoring() const;
    void getTransformationPermissions(bool& horz, bool& vert, bool& rotation) const;
    void updateAnchors() const;
    // Prepared on demand; null without anchors.
    ovLinearInterpolation linearInterpolator() const;
    bool hasLinearInterpolator() const;

    // Cutting and clipping by the shape's outline.
    // Splits the cutter where it crosses the shape: pieces inside and outside, each mapped by t;
    // the inside list ends with a copy of the cutter. False without shape data.
    bool cutContour(const ovContour& cutter, const QTransform& t, QList<ovContour>* inside,
                    QList<ovContour>* outside) const;
    // The parts of the contours inside the closed contours grown (or shrunk) by the tolerance,
    // curves kept; the transformation is not used.
    bool clipContours(const QList<ovContour>& contours, const QTransform& t, QList<ovContour>* result,
                      double tolerance, bool closed) const;

    // Merges the overlapping closed contours (only those with a selected node when asked) and
    // restores start points, orientation, stacked nodes, names and smoothness; the merged
    // contours come first, then the other closed ones, then the open ones. False, and nothing
    // changed, when the merge fails.
    bool removeOverlap(bool selectedOnly) const;

    // Silhouettes: the closed contours filled white on a cleared image, fitted into it (keeping
    // proportions unless stretched); paintedRect grows by what was painted.
    bool render(QImage& image, QRect& paintedRect, bool stretch) const;
    // The share of set pixels in which the renderings differ: 0 alike, 1 disjoint, -1 when they
    // cannot be compared.
    double compareRender(const ovShape& other, int size, bool stretch) const;
    double compareRender(const QImage& rendering, const QRect& paintedRect, bool stretch) const;
    static double compareRenders(const QImage& a, const QImage& b, const QRect& ra, const QRect& rb, bool stretch);

    // Comparison, compatibility, matching across masters and node names.
    // An image or SVG drawing here or in an included shape; bitmapOnly leaves SVG drawings out.
    bool hasImage(bool bitmapOnly) const;
    // Image content and SVG drawings (model/ovsvg.cpp). svgCode, svg and imagePtr need content.
    bool hasSvg() const;
    const QByteArray& svgCode() const;
    QSvgRenderer* svg() const;
    QSvgRenderer* svgPtr() const;
    QImage image() const;
    QImage* imagePtr() const;
    void setImage(const QImage& image) const;
    void setSvg(QByteArray& code) const;
    // The drawing as plain contour shapes; the shape's own placement goes into their nodes.
    bool interpreteSvg(QList<ovShape>& out) const;

    // Splits the shape into the pieces of connected ink its drawing (or its picture) shows, appended
    // to out; each is named by the letter recognised in it when recognition is on. Pictures are
    // traced into outlines with parameters, else cropped (model/opticalsep.cpp).
    bool opticallySeparate(QList<ovShape>& out, const tracer::Parameters* parameters) const;
    // The outline checks of one of the shape's contours placed on the glyph by transform; the
    // caller owns the records appended to found.
    void checkSx(const QList<int>& excludedTests, QList<SxBasic*>& found, const ovContour& contour,
                 const QTransform& transform, ScrutelParameters* parameters) const;
    // Same drawing at the same place, with equal placement, pen, brush, opacity and lock.
    bool compare(const ovShape& other, double tolerance) const;
    bool isCompatible(const ovShape& other, bool strict) const;
    // This shape, then its counterparts by position on the glyph's other master layers.
    bool prepareMatch(QList<ovShape>& list, bool visibleOnly) const;
    void transferNames(const ovShape& other) const;
    void getNamedNodes(QList<NamedNodeData>& list) const;
    void setNamedNodes(const QList<NamedNodeData>& list) const;
    // Relative steps between nodes, "l", "f" or "c" then dx,dy divided by scale and rounded.
    static QString toString(const QList<ovContour>& contours, bool skipFirst, double scale);
    ovNode findNode(const QString& name) const;
    bool findNearestNode(const QPointF& p, ovNode& node, ovNode::NodeType mask, double& distance) const;
    bool getNodeAt(int index, ovNode& node, ovNode::NodeType type) const;
    bool hasNodeId(unsigned long long id) const;
    bool hasNode(const ovNode& node) const;
    bool containsNode(const ovNode& node) const;

private:
    bool hasComponentsAt(int depth) const;
    QRectF inkBoxOf(const QTransform& t, bool withStroke, bool spacingOnly, int depth) const;
};

// Conversions between the two affine forms.
ts::Matrix toTsMatrix(const QTransform& t);
QTransform fromTsMatrix(const ts::Matrix& m);
// Glyph-unit rectangles: an empty font-data box gives the empty rectangle.
QRectF fromTsRect(const ts::Rect& r);
// The union where an empty rectangle (width and height both 0) contributes nothing.
QRectF uniteRects(const QRectF& a, const QRectF& b);
// Font-data paint as Qt paint and back.
QBrush process_ts_brush(const ts::Brush& b);
QPen process_ts_pen(const ts::Brush& pen);

extern template class ObjectListImpl<ovShape>;
