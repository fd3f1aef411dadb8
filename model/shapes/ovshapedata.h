// The shareable content of placed shapes: contours, an image or SVG drawing, a sticker, or the
// shapes a builder includes, with the set of shapes that use it.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/object/objectlistimpl.h"
#include "model/shapes/ovanchor.h"
#include "model/contour/ovcontour.h"
#include "model/contour/ovlinearinterpolation.h"
#include "model/shapes/ovpinpoint.h"

#include "tessaron/geometry/Shape.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QRectF>
#include <QSet>

#include <memory>
#include <set>
#include <vector>

class QSvgRenderer;

class ovShape;
class ovLayer;
class ovShapeData;

enum ShapeType : int { ShapeUndefined = 0, ShapeContours = 1, ShapeImage = 2, ShapeSticker = 4, AnyShape = 255 };

// Bits of the contour writer: 1 ink-trap loops cut except flipped ones, 2 every loop cut, 4 the
// included shapes of a composite instead of its own contours.
typedef int ContourFilter;
typedef int TransferPenSettings;

// Which parts a custom clone takes along; the bits from 8 up belong to layers and glyphs.
typedef unsigned int ShapeCloneInfo;
enum : unsigned int {
    cloneContours = 1,
    cloneAnchors = 2,
    cloneComposite = 4,
    cloneShapeGuidelines = 8,
    cloneShapePinPoints = 16,
    cloneShapeTransform = 32,
    cloneWithoutName = 64,
    cloneAll = 0xffffffffu & ~0x2000u
};

// Bit sets over a contour's selection: every bit of the mode set in the contour's range.
enum SelectionMode : int { AnyNodeSelected = 1, AllContourSelected = 3 };

enum SortContoursChoice : int {
    SortArrange = 0,
    SortFirstNodeY = 1,
    SortFirstNodeX = 2,
    SortFirstNodeDistance = 3,
    SortCenterY = 4,
    SortCenterX = 5,
    SortCenterDistance = 6,
    SortAreaMoreThan = 7,
    SortAreaLessThan = 8
};

// One closed contour while directions are fixed: probes (start and middle of every segment),
// its current direction and the one asked, inverted once for every contour around it.
struct sort_contour_record {
    std::vector<QPointF> points;
    ovContour contour;
    bool isPositive = false;
    bool wantPositive = false;
};

// Twice the signed area of the contour's node polygon, off-curve nodes included.
double contourSquare(const ovContour& c);
// The outer contour's outline holds the inner one's, shrunk by 0.1 units on every side.
bool contourContains(const ovContour& outer, const ovContour& inner);

// An object without state of its own whose change marks announce something to listeners.
class NotifierImpl : public ObjectImpl {
public:
    int type() const override { return 3; }
};

class ShapeDataImpl : public HistObjectImpl, public GuidelinesHostIntf {
public:
    ShapeDataImpl();
    explicit ShapeDataImpl(const QImage& image);
    explicit ShapeDataImpl(const QByteArray& svg);
    explicit ShapeDataImpl(const ts::Shape& shape);
    ~ShapeDataImpl() override;

    int type() const override { return 60; }
    QString tag() const override { return QStringLiteral("shape_data"); }
    void accept(Visitor* v) override;
    bool update() override;
    bool getProperty(const char* name, ovObject& out) const override;
    using ObjectImpl::getProperty;
    void release() override;
    ovObject clone() const override;
    bool isEqual(const ovObject& other) const override;
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& reader) override;
    void checkInitHistoryState(unsigned int index) override;
    void createHistoryStateInfo(HistoryStateInfo& state) override;
    bool hasHistoryChanges() const override;

    bool isEmpty(bool contentOnly) const;
    bool isComposite() const;
    bool hasLiveBuilder() const { return builder.isLive(); }
    int builderType() const { return builder.isLive() ? builder.type() : 0; }

    // Guideline host.
    void clearGuidelines();
    void appendGuideline(const ovObject& g) override;
    void appendGuidelines(const QList<ovObject>& list) override;
    void removeGuideline(const ovObject& g) override;
    bool hasGuidelineName(const QString& name) const override;

    void clearContours();
    void addContour(const ovContour& c);
    void assignContours(const ts::Shape& s);
    // Index below 0 or past the end appends. Reports a change.
    void insertContour(const ovContour& c, int index);
    bool removeContour(const ovContour& c);
    void addContours(const QList<ovContour>& list);
    void addClones(const QList<ovContour>& list);
    // Keeps the complete contours only; reports nothing.
    void assignContours(const QList<ovContour>& list);
    // Replaces the contours, reusing the mapped ones (incoming identity to own contour) and then
    // the left-over ones; new pairs go into the map.
    void assignContours(const QList<ovContour>& list, QMap<objId, ovContour>& map);
    // how: 0 to the first position, 1 to the last, 2 one later, 3 one earlier.
    bool moveContour(const ovContour& c, int how);
    // Largest first, directions alternating with nesting; true when some direction changed.
    static bool arrangeContours(QList<ovContour>& list);
    static bool sortContours(QList<ovContour>& list, int choice);
    bool setDirection(bool positive);
    void fillTsContours(ts::Shape& t, ContourFilter filter, const PenParameters* pen, const QTransform& tx) const;
    // Adds the layers that place this content, also through composites that include it.
    void layers(QSet<ovLayer>& out, int depth = 0) const;
    void resetCaches();
    QList<ovShape>& includesList();
    const QList<ovShape>& includesList() const;
    // Takes a read shape into the includes with the owner code; refuses one whose content holds
    // this data, which would make a cycle.
    bool includeRead(const ovShape& shape, int code);
    bool includesData(const ShapeDataImpl* data, int depth) const;
    // Refused: no live shape, the shape over this very content, or one whose parts fail the same
    // test at any depth.
    bool canInclude(const ovShape& shape, int depth) const;
    // Index below 0 appends (owner code + 3), else inserts there (code + 4).
    bool include(const ovShape& shape, int code, int index);
    // Shapes whose identity is listed lose their owner record (code 1) before the list empties.
    void clearIncludesList(const std::set<objId>& ids);
    bool ejectOne(const ovShape& shape);
    // how: 0 to the back, 1 to the front, 2 one up, 3 one down.
    bool moveInclude(const ovShape& shape, int how);
    // A single included shape dissolves into this content; returns its matrix followed by t.
    QTransform mergeTopComposite(const QTransform& t);
    ovShapeData cloneCustom(ShapeCloneInfo flags, QMap<objId, ovObject>& map) const;
    // Binds the builder to this content: dependencies both ways, destination, watched changes.
    void activateBuilder();
    void deactivateBuilder(bool keepIncludes);
    // Lets go of every included shape, clearing the owners that point here.
    void clearIncludes();
    void bindDependencies(int depth);
    // The builder keeps the parts' own appearance: the content stands for its included shapes.
    bool isIncludedContent() const;
    // Derived geometry, computed on first demand; a box with width and height 0 is stale.
    const QRectF& ensureBoundingBox(int depth);
    const QRectF& ensureContourRect();
    void ensurePaths();
    double area(int depth) const;
    double square(int depth) const;
    // Maps every node by t; contours of fewer than two nodes go.
    void applyTransform(const QTransform& t, bool roundNodes);
    bool applyTransformToShapes();
    bool prepareTransformationData(int depth = 0);
    void resetTransformationData(bool announce, int depth = 0);

    // Anchors, one per code, in code order; pins in list order.
    void addAnchor(const ovAnchor& a);
    void removeAnchor(const ovAnchor& a);
    // Forgets the anchors that bind the object without telling them.
    void _remove_anchor_for(const ovObject& o);
    void clearAnchors();
    bool getAnchors(QList<ovAnchor>& out) const;
    virtual bool getAnchorFor(const ovObject& o, ovAnchor& out) const;
    bool hasGlobalAnchoring(int depth = 0) const;
    void getTransformationPermissions(bool& horz, bool& vert, bool& rotation, int depth = 0) const;
    void addPinPoint(const ovPinPoint& pin);
    void removePinPoint(const ovPinPoint& pin);
    bool hasPinPointId(objId id) const;
    int findPinPoint(const QString& name) const;
    // Anchors read from a block bound to the contours and guidelines read with them.
    void resolveReadAnchors(const QList<ovObject>& read);

    int shapeType = ShapeContours;
    QList<ovContour> contours;
    QImage image;
    bool dataLocked = false;
    QByteArray svgCode;
    QRectF svgViewBox;
    ovObject sticker;
    // Included shapes of a composite, in stacking order, held by a list object that depends on
    // each of them, so that a change of a part reaches the content through it.
    ovObjectsList<ovShape> includes;
    ovObject builder;
    // The identities of the shapes that use the data, ascending.
    std::set<objId> ownersIdSet;
    QList<ovObject> guidelines;
    QMap<objId, ovObject> anchors;
    QList<ovObject> pinPoints;
    ovObject guidelinesNotifier;
    // Built over the anchors while transformation data is prepared.
    ovObject linearInterpolation;
    QRectF boundingBox;
    QRectF contourRect;
    int referenceCount = 0;
    bool pathsValid = false;
    QPainterPath closedPath;
    QPainterPath openedPath;
    QString note;
    bool builderActive = false;
    // SVG storage (model/ovsvg.cpp). Returns the view box's top as a whole number, 0 when none.
    int setSvg(QByteArray& code, bool minify);
    // The renderer of svgCode, loaded again whenever svgCode changed since.
    QSvgRenderer* svgRenderer();
    std::shared_ptr<QSvgRenderer> svg;
    QByteArray svgLoaded;

private:
    void initDefaults();
    void takeContour(const ovContour& c);
    void dropContour(const ovContour& c);
    bool isEqualContours(const ShapeDataImpl* o) const;
};

class ovShapeData : public ovObject {
public:
    ovShapeData();
    explicit ovShapeData(const ovObject& o) : ovObject(o) {}
    explicit ovShapeData(ShapeDataImpl* impl) : ovObject(impl) {}
    explicit ovShapeData(const ts::Shape& shape);
    static bool isShapeData(const ovObject& o) { return o.type() == 60; }

    ShapeDataImpl* shapeData() const { return static_cast<ShapeDataImpl*>(type() == 60 ? impl() : nullptr); }
    ShapeDataImpl* live() const { return isLive() ? shapeData() : nullptr; }
    int shapeType() const;
    // The shared, always-empty list for a handle without live content.
    const QList<ovContour>* contours() const;
    QList<ovContour>* contoursEdit() const;
    QImage image() const;
    void setImage(const QImage& image) const;
    QByteArray svgCode() const;
    int setSvg(QByteArray& code, bool minify) const;
    bool isDataLocked() const;
    void setDataLocked(bool on) const;
    QString note() const;
    bool hasNote() const { return !note().isEmpty(); }
    void setNote(const QString& note) const;
    int referenceCount() const;
    void setReferenceCount(int n) const;
    int nodesCount() const;
    bool isEmpty(bool contentOnly) const;
    bool isComposite() const;
    void appendOwner(const ovObject& shape) const;
    void removeOwner(const ovObject& shape) const;
    void resetOwners() const;
    const std::set<objId>* owners_id_set() const;
    // The live shapes among the owners, ascending by identity.
    QList<ovShape> owners() const;
    void layers(QSet<ovLayer>& out) const;
    bool clearGuidelines() const;
    void addContour(const ovContour& c) const;
    void assignContours(const ts::Shape& s) const;
    void insertContour(const ovContour& c, int index) const;
    void removeContour(const ovContour& c) const;
    void addContours(const QList<ovContour>& list) const;
    void clearContours() const;
    void assignContours(const QList<ovContour>& list) const;
    void assignContours(const QList<ovContour>& list, QMap<objId, ovContour>& map) const;
    // The first position is the back of the stack, the last the front.
    bool isFront(const ovContour& c) const;
    bool isBack(const ovContour& c) const;
    bool sendToBack(const ovContour& c) const;
    bool sendToFront(const ovContour& c) const;
    bool goUp(const ovContour& c) const;
    bool goDown(const ovContour& c) const;
    bool arrangeContours() const;
    bool sortContours(int choice) const;
    // Outermost closed contours positive (counter-clockwise) when asked, alternating inwards.
    bool setDirection(bool positive) const;
    void convertToTsShape(ts::Shape& t, ContourFilter filter, const PenParameters* pen) const;
    void bindDependencies() const;
    // Control-point box of the content under the contours' pending transformations.
    QRectF boundingBox() const;
    QRectF contourRect() const;
    void applyTransform(const QTransform& t, bool roundNodes) const;
    // Moves the matrices of the shapes that use the content into the content where they agree.
    bool applyTransformToShapes() const;

    // Included shapes: list order is stacking order, the first at the back.
    bool include(const ovShape& shape, int code) const;
    void include(const QList<ovShape>& list, int code) const;
    void setIncludes(const QList<ovShape>& list, int code) const;
    bool containsInInclude(objId id) const;
    bool containsInInclude(const ovShape& shape) const;
    QList<ovShape> includesList() const;
    QList<ovShape> takeIncludesList() const;
    void clearIncludesList() const;
    bool ejectOne(const ovShape& shape) const;
    void replaceInclude(const ovShape& oldShape, const ovShape& newShape) const;
    bool sendToBack(const ovShape& s) const;
    bool sendToFront(const ovShape& s) const;
    bool goUp(const ovShape& s) const;
    bool goDown(const ovShape& s) const;
    QTransform mergeTopComposite(const QTransform& t) const;
    bool isComponent() const;
    QString componentGlyph() const;
    QString componentLayer() const;
    void setComponentGlyph(const QString& name) const;
    void setComponentLayer(const QString& name) const;
    ovShapeData cloneCustom(ShapeCloneInfo flags, QMap<objId, ovObject>& map) const;

    void addAnchor(const ovAnchor& a) const;
    void removeAnchor(const ovAnchor& a) const;
    void _remove_anchor_for(const ovObject& o) const;
    void clearAnchors() const;
    bool getAnchors(QList<ovAnchor>& out) const;
    QList<ovAnchor> anchors() const;
    bool getAnchorFor(const ovObject& o, ovAnchor& out) const;
    bool hasGlobalAnchoring() const;
    // Narrows the three flags the caller set.
    void getTransformationPermissions(bool& horz, bool& vert, bool& rotation) const;
    void addPinPoint(const ovPinPoint& pin) const;
    void removePinPoint(const ovPinPoint& pin) const;
    bool hasPinPointId(objId id) const;
    int findPinPoint(const QString& name) const;
    QList<ovPinPoint> pinPoints() const;
    QList<ovGuideLine> guidelines() const;
    void appendGuideline(const ovGuideLine& g) const;
    GuidelinesHostIntf* guidelinesHost() const;
    bool prepareTransformationData() const;
    void resetTransformationData(bool announce) const;
    ovLinearInterpolation linearInterpolator() const;
    // Same kind, builder, parts, contours and box size within tolerance; the contents may lie
    // apart only when shift is given, which then receives the offset of the other's top left.
    bool compare(const ovShapeData& other, double tolerance, QPointF* shift = nullptr) const;
    QString toString(bool skipFirst, double scale) const;
    // The point is in content coordinates; node and distance narrow with each contour.
    bool findNearestNode(const QPointF& p, ovNode& node, ovNode::NodeType mask, double& distance) const;
    // A node for a guideline of the given content: a node at the same place and of the same type.
    static ovNode update_guideline_node(const ovNode& node, const ovShapeData& data, const QPointF& point);
};

// Value equality of two handles: without an implementation on the other side they are equal
// exactly when this side has none either.
bool isEqualObjects(const ovObject& a, const ovObject& b);
