// A contour of shape content: an ordered list of node objects with a closed flag, its caches,
// its owner and a pending transformation.
#pragma once

#include "model/contour/curveex.h"
#include "model/shapes/ovnode.h"
#include "model/object/ovobject.h"
#include "model/shapes/penparameters.h"

#include "tessaron/geometry/Contour.h"

#include <QLineF>
#include <QMap>
#include <QVariant>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <QVector>

#include <atomic>
#include <functional>

class BINWriter;
class BlockReader;
class BlockWriter;
class QPolygonF;
class TriangleInfo;

// The run of selected nodes, from first up to (not including) end; a reader iterating between them
// applies isSelected. state: 0 not computed, 1 some nodes selected, 3 all, 4 none (first and end
// then say nothing: readers check the state before following them).
struct ContourSelectionRange {
    int first = 0;
    int end = 0;
    std::function<bool(const ovNode&)> isSelected;
    int state = 0;
};

class ContourImpl : public ObjectImpl {
public:
    ContourImpl() = default;
    ~ContourImpl() override;

    void accept(Visitor* visitor) override;
    int type() const override { return 47; }
    bool update() override;
    void changed() override;
    void release() override;
    bool isValid() const override { return nodes.size() > 1 || needComplete(); }
    ovObject clone() const override;
    QString tag() const override { return QStringLiteral("contour"); }
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;
    bool isEqual(const ovObject& other) const override;
    void detached() override;

    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& reader) override;

    // --- stored forms of the node list
    // The compact node stream goes under "nodesData"; the names met on the way are collected.
    void _write_nodes_bin(BlockWriter& writer, QMap<int, QString>& names);
    static void _write_node_bin(const ovNode& n, BINWriter& out, QPointF& pos, double& prevX, double& prevY,
                                int& index, QMap<int, QString>& names);
    // One node text per on-curve or off-curve node, with the cubic handles before it.
    void _write_nodes_json(BlockWriter& writer);
    // Decodes a node stream into the list, reusing its node objects. False, with the list left as
    // it was, when the bytes are cut short or ask for more nodes than they can hold.
    bool readNodes(const QByteArray& bytes, QVector<ovNode>& list) const;
    // Decodes into the contour's own list and keeps at most two cubic handles in a row.
    bool readNodes(const QByteArray& bytes);
    void _parse_node_str(const QString& text);
    void readNodeNames(BlockReader& reader);
    void assignNodeNames() const;
    // Decodes pending stored node bytes; on the main thread only, so a worker never changes the
    // contour (it writes the stored bytes as they are instead).
    void ensureComplete() const;
    void complete() const;
    bool needComplete() const { return undecoded.load(std::memory_order_acquire); }
    // Takes a font-data contour as the node bytes a save would make of its nodes, decoded on first
    // use like bytes read from a file: a font opened and saved again makes no node objects. False,
    // with nothing changed, when decoding would not give what takeFontData gives (names, stroke
    // values, fractional positions, G2 nodes, runs of cubic handles other than pairs).
    bool takeFontDataStored(const ts::Contour& source);
    // The node bytes takeFontDataStored keeps, appended to `out`; false, with `out` unchanged, when
    // it would refuse the contour.
    static bool appendFontDataNodes(const ts::Contour& source, std::string& out);

    // Undecoded "nodesData" of a contour read lazily. The bytes and the decision to decode them are
    // guarded by one lock, so that the automatic save can copy them while the main thread decodes.
    QByteArray storedNodes;
    std::atomic<bool> undecoded{false};
    // Names and node numbers read with the block, applied to the nodes by assignNodeNames.
    QMap<int, QString> pendingNames;
    QVariant pendingProperties;
    bool hasPendingData = false;

    // Index rules of the list: a closed contour wraps, an open one takes the index as given.
    bool validateIndex(int& i) const;
    ovNode nodeAt(int i) const;
    // Gives every node this contour and its place as index.
    void updateIndices();
    // Detaches and erases up to count nodes from first and reports a change; no renumbering.
    void removeRange(int first, int count);
    // A deep clone of the node that remembers its index in "_org_index".
    static ovNode _smart_clone(const ovNode& n);
    // A new contour of deep clones of a run of nodes; the run wraps past the end when last < first.
    ovContour fastClone(int first, int last) const;
    // The stroke properties of a new node at t between a and b.
    static void calculateThickness(const ovNode& a, const ovNode& b, const ovNode& out, double t,
                                   const PenParameters* pen);
    // Places the cubic handles among the points along a Hobby spline through them; both vectors
    // are cleared.
    static void _processHobby(QVector<QPointF>& points, QVector<ovNode>& handles, const QPointF& startDir,
                              const QPointF& endDir, bool firstHandle, bool lastHandle);
    void attach(const ovNode& n, int index);
    static void detach(const ovNode& n);
    // Edits of the list drop what is derived from it; reporting the change stays with the caller.
    void clearSegments() { segments.clear(); }
    // Walks the node list into segments for the callback; identifier goes into each segment.
    static void walkSegments(const QVector<ovNode>& nodes, bool closed, int identifier,
                             const std::function<void(const CurveEx&)>& callback);
    // The cached segment count, rebuilding a stale list.
    int checkSegments();
    // Caps the drawn radius of smart corners ("validated_radius") so that neighbouring corners
    // never overlap and no corner outgrows half the contour's box.
    void validateSmartAngles();
    void clearCaches();

    // The font-data form of the nodes, rebuilt from the list on each request. A caller that edits it
    // (tsContourEdit) has its edits taken back into the node objects at the next node access.
    const ts::Contour& fontData() const;
    ts::Contour& fontDataEdit();
    // A fresh font-data copy of the list as it stands; changes nothing.
    ts::Contour toFontData() const;
    // Takes edits of the font-data form back into the node list.
    void sync() const;
    // Edits of the font-data form that sync has not taken back yet.
    bool hasFontDataEdits() const { return m_fontDataEdited; }
    // Replaces the nodes' values by those of a font-data contour; keepSelection also carries the
    // selected mark, which a stored contour never has.
    void takeFontData(const ts::Contour& c, bool round, bool keepSelection);

    QVector<ovNode> nodes;
    bool closed = false;
    QVector<CurveEx> segments;
    // The shape data that holds the contour; not counted.
    ObjectImpl* owner = nullptr;
    QTransform pending;
    QRectF nodeBox;
    double polygonSquare = 0;
    double areaValue = 0;
    bool areaValid = false;
    bool notifyRemoval = false;
    int selectionState = 0;
    int selectionFirst = 0;
    int selectionEnd = 0;
    // Rebuilds the selection range when it is not computed or stale.
    void _update_selection_range();
    // Refills both selection paths when they are stale.
    void updateSelectionPaths();
    bool selectionStale = true;
    bool selectionPathsStale = true;
    QPainterPath wholePath;
    QPainterPath selectedPath;
    QPainterPath unselectedPath;

private:
    mutable ts::Contour m_fontData;
    mutable bool m_fontDataEdited = false;
    // The node objects know no move kind: whether the font data began with one.
    bool m_startsWithMove = false;
};

class ovContour : public ovObject {
public:
    ovContour() = default;
    ovContour(const ovContour& other) = default;
    ovContour(ovContour&& other) noexcept = default;
    ovContour& operator=(const ovContour& other) = default;
    ovContour& operator=(ovContour&& other) noexcept = default;
    explicit ovContour(const ovObject& o) : ovObject(o) {}
    explicit ovContour(unsigned long long id) : ovObject(id) {}
    explicit ovContour(const ts::Contour& c);
    ovContour(const ts::Contour* c, bool round);
    ovContour(const QVector<ovNode>& nodes, bool closed);
    ovContour(const QList<QPointF>& points, ovNode::NodeType type, bool closed);
    ovContour(const QVector<QPointF>& points, ovNode::NodeType type, bool closed);
    explicit ovContour(const QRectF& r);
    explicit ovContour(const QLineF& l);
    ovContour(const QVector<CurveEx>& segments, bool closed);
    explicit ovContour(const CurveEx& segment);

    static int instanceType() { return 47; }
    static ovContour createInstance();

    ContourImpl* d() const { return static_cast<ContourImpl*>(isLive() && type() == 47 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    // The nodes in font-data form. The edit form is taken back into the nodes at the next node
    // access, so the pointer is not to be kept across node operations.
    const ts::Contour* tsContour() const;
    ts::Contour* tsContourEdit() const;

    // --- lazily decoded storage
    void ensureComplete() const;
    bool needComplete() const;
    void complete() const;

    // --- node access
    const QVector<ovNode>& nodes() const;
    int nodesCount() const;
    int nodesCountNoCurve() const;
    bool isComplete() const { return nodesCount() > 1; }
    ovNode at(int i) const;
    ovNode first() const;
    ovNode last() const;
    ovNode prevLast() const;
    bool getNodeAt(int i, ovNode& out, ovNode::NodeType mask) const;
    bool getPoint(int i, QPointF& out, ovNode::NodeType mask) const;
    bool getPrev(int i, ovNode& out, ovNode::NodeType mask) const;
    bool getNext(int i, ovNode& out, ovNode::NodeType mask) const;
    bool getPrev(int i, QPointF& out, ovNode::NodeType mask) const;
    bool getNext(int i, QPointF& out, ovNode::NodeType mask) const;
    bool getPrev(const ovNode& from, ovNode& out, ovNode::NodeType mask) const;
    bool getNext(const ovNode& from, ovNode& out, ovNode::NodeType mask) const;
    bool getFirstPoint(QPointF& out, int k) const;
    bool getLastPoint(QPointF& out, int k) const;
    ovNode setPoint(int i, const QPointF& p) const;
    ovNode setPrev(int i, const QPointF& p) const;
    ovNode setNext(int i, const QPointF& p) const;
    bool validateIndex(int& i) const;
    bool hasNode(const ovNode& n) const;
    bool hasNodeId(unsigned long long id) const;
    ovNode findNode(unsigned long long id) const;
    bool findNode(ovNode& out, const QString& name) const;
    bool isFirst(const ovNode& n) const;
    bool isLast(const ovNode& n) const;
    bool findNearestNode(const QPointF& p, ovNode& out, ovNode::NodeType mask, double& dist) const;
    static bool findNearestNodeInList(const QVector<ovNode>& list, const QPointF& p, ovNode& out,
                                      ovNode::NodeType mask, double& dist);
    bool findNearestNodeOn(const QPointF& p, ovNode& out) const;
    // The box of all node positions, on- and off-curve.
    QRectF boundingBox() const;
    QRectF getSelectedBoundingBox() const;
    // The exact box of the segments under the transformation; all 0 without segments.
    QRectF boundingBox(const QTransform& t) const;
    QRectF inkBox(const QTransform& t) const { return boundingBox(t); }
    void setSegments(const QVector<CurveEx>& segments) const;

    // --- editing the node list
    void add(const ovNode& n) const;
    void add(const QPointF& p) const;
    void insert(int pos, const ovNode& n) const;
    void insert(int pos, const QVector<ovNode>& list) const;
    void append(const QVector<ovNode>& list) const;
    void append(const ovContour& other) const;
    void appendMapped(const QVector<ovNode>& list, const QTransform& t) const;
    // Takes the other's nodes out of it, as append does.
    void appendMapped(const ovContour& other, const QTransform& t) const;
    void appendFront(const ovContour& other) const;
    void fastAppend(const QVector<ovNode>& list) const;
    void setNodes(const QVector<ovNode>& list) const;
    void assign(const QVector<ovNode>& list, bool withSelected) const;
    void assign(const ovContour& other, bool withSelected) const;
    void assign(const ts::Contour* c, bool round) const;
    void replace(const ovNode& oldNode, const ovNode& newNode) const;
    void removeAt(int i) const;
    void removeOne(const ovNode& n) const;
    void removeLast() const;
    void pop_back() const;
    void pop_front() const;
    ovNode takeFirst() const;
    ovNode takeLast() const;
    void clearNodes() const;
    QVector<ovNode> takeNodes() const;
    void reserve(int n) const;
    void updateIndices() const;
    void move(const QPointF& offset) const;
    void doRound() const;
    static void doRoundNodes(const QVector<ovNode>& list);

    // --- structural edits
    // Without an output contour an open contour keeps only the nodes up to the break node.
    bool breakContour(int index) const;
    bool breakContour(const ovNode& n) const;
    bool breakContour(const ovNode& n, ovContour& second) const;
    // a, b: the two nodes that meet at the break.
    bool breakContour(const ovNode& n, ovContour& second, ovNode& a, ovNode& b) const;
    // Breaks and pulls the two new ends apart along their segments.
    bool breakContourExpanded(int index, double gap, ovContour& second) const;
    bool breakContourExpanded(const ovNode& n, double gap, ovContour& second) const;
    void extrapolateFirst(double length) const;
    // Extends the last segment beyond its end along its own curve.
    void extrapolateLast(double length) const;
    // The existing node when one lies within tolerance of the point at t, else insertNodeTo.
    ovNode insertSafeNodeTo(double t, double tolerance, const PenParameters* pen) const;
    // A node at t that leaves the outline as it is; null where none can be made.
    ovNode insertNodeTo(double t, bool useEnds, const PenParameters* pen) const;
    // Removes retracted handles and nodes that change nothing; whether anything changed.
    bool cleanup(double tolerance, bool spareNamed, bool spareMarked) const;
    bool improve() const;
    bool beautify(int) const { return false; }

    // --- runs of nodes
    // Replaces count nodes from first by deep clones of nodes moved by the offset (with moveToFirst:
    // the one that puts the first new node on the old node first); returns the offset used.
    QPointF replaceNodes(int first, int count, const QVector<ovNode>& nodes, bool select, bool moveToFirst,
                         const QPointF& offset) const;
    void removeNodes(int first, int count) const;
    // The nodes strictly between two nodes, wrapping over the start of the list.
    void removeNodesBetween(const ovNode& prev, const ovNode& next) const;
    // Open contours split into this (up to index) and second (from a copy of the node at index);
    // closed ones open at index, second left alone.
    bool breakContour(int index, ovContour& second) const;
    bool containsNode(const ovNode& n) const { return hasNode(n); }
    void clearSmartNodes() const;
    void bindDependencies() const;
    // Appends smart clones of nodes i0..i1; on a closed contour without left the other way round.
    void getSegment(QVector<ovNode>& out, int i0, int i1, bool left) const;
    // Keeps selected smooth nodes smooth after a transformation; before: the node positions then.
    void postTransformation(const QVector<ovNode>& before) const;

    // --- closed flag and direction
    bool isClosed() const;
    void setClosed(bool closed, bool adjustNodes) const;
    void reverse() const;
    ovContour reversed() const;

    // --- selection; mode bits: 1 some node selected, 3 every node selected
    bool hasAnyNodeSelected() const;
    bool isAllNodesSelected() const;
    bool hasSelected(int mode) const;
    bool unselectAll() const;
    bool setSelectedNodes(bool on) const;
    void selectionChanged() const;

    // --- transformation
    QTransform transform() const;
    // Compose: the given matrix followed by the pending one; else it replaces it.
    void setTransform(const QTransform& t, bool compose) const;
    void applyTransform(bool round = false) const;
    void applyTransform(const QTransform& t, bool round) const;

    // --- clones and comparison
    ovContour clone() const;
    bool isCompatible(const ovContour& other, bool strict) const;
    // The same outline within tol, moved: offset receives the move of the boxes' left and upper
    // edges, and every node must lie there.
    bool compare(const ovContour& other, double tol, QPointF& offset) const;

    // --- parameters: T counts segments, ExT counts node indexes
    double paramT0() const { return 0; }
    double paramT1() const;
    double closedT1() const { return paramT1(); }
    bool validateT(double& t) const;
    double validatedT(double t) const;
    bool validateExT(double& exT) const;
    double convertTtoEx(double t) const;
    double convertExToT(double exT) const;
    double normalizeExT(double v) const;
    double getT(const ovNode& n) const;
    double mapParamT(double a, double b, double c) const;
    QVector<CurveEx> segments() const;
    bool segment(CurveEx& out, double t) const;
    void enumerate(const std::function<void(const CurveEx&)>& callback) const;
    // The pieces of segments between two parameters, through the end when t0 > t1.
    void enumerate(double t0, double t1, const std::function<void(const CurveEx&)>& callback) const;
    // The part between two parameters as nodes appended to out: own nodes where a segment is taken
    // whole or a bound falls on a node, new flagless nodes for cut ends and their handles.
    void enumerate(double t0, double t1, QVector<ovNode>& out) const;
    // The parameter at an arc distance (sampled by step) from baseT.
    double indentParamT(double baseT, double indent, double step = 0.1) const;

    // --- measurement through T
    QPointF calculate(double t, bool* ok = nullptr) const;
    QPointF derivative(double t, bool* ok = nullptr) const;
    QPointF secondDerivative(double t, bool* ok = nullptr) const;
    double curvature(double t, bool* ok = nullptr) const;
    QLineF tangentLine(double t, double length, bool* ok = nullptr) const;
    double getLength(int precision = 10) const;
    double getLength(double t0, double t1, int precision) const;
    double distanceBetween(double t0, double t1, double step = 0.1) const;
    void getLengthSquareBRect(double t0, double t1, double& square, double& length, QRectF& brect,
                              int precision) const;
    // The parameter whose point lies at the straight distance |radius|, forward for a positive radius.
    double getBoundedT(double t, double radius) const;
    // Node-index parameters moved by an offset, passing over cubic handles.
    bool getNextT(double baseT, double offset, double& out) const;
    bool getPrevT(double baseT, double offset, double& out) const;
    bool validateSmartR(int nodeIx, double& r, double& maxAvailableR) const;
    // Twice the signed area of the node polygon, handles included.
    double getSquare() const;
    // The cubic segment that ends (before) or starts at an on-curve node; false when the node is
    // no on-curve node, the adjacent node is no cubic handle or a node is missing.
    static bool initCurve(const ovNode& node, bool before, QPointF& p0, QPointF& p1, QPointF& p2, QPointF& p3);
    // The segment before into p0..p3 and, only when that succeeded, the one after into q0..q3.
    static bool initCurves(const ovNode& node, QPointF& p0, QPointF& p1, QPointF& p2, QPointF& p3, QPointF& q0,
                           QPointF& q1, QPointF& q2, QPointF& q3);
    bool isCW() const { return getSquare() > 0; }
    bool isCCW() const { return getSquare() < 0; }

    // --- start point, selection flags, repaint areas and node names
    // The on-curve node nearest to the lower left of the contour's box, the box's width counted
    // as twice its height; -1 for open contours.
    int findStartPoint(const QTransform& t) const;
    bool setStartPoint(int i) const;
    QList<bool> getSelection() const;
    void setSelection(const QList<bool>& flags) const;
    bool getSelectedNodes(QVector<ovNode>& out) const;
    // At a node index the node's flag; between nodes whether both ends of that segment are selected.
    bool isSelected(double t) const;
    // Rebuilt when not computed; see ContourSelectionRange for what each state allows.
    ContourSelectionRange selection() const;
    // The nodes whose drawing can change when the node at index moves.
    QRectF getUpdateRect(double index) const;
    // The nodes changed in the current edit and those whose drawing they change: handles and
    // smooth neighbours along the chains that join them.
    QRectF getChangesRect() const;
    void storeNodeNames(QVector<ovNode>& out) const;
    // Each stored name goes to the nearest node of its type within tolerance.
    void restoreNodeNames(QVector<ovNode>& stored, double tolerance) const;
    void removeNodeNames() const;
    // Ink traps: small loops where the segments around a line cross. orientation: whether the
    // shape's area is positive.
    bool getTriangles(QVector<TriangleInfo>& out, bool orientation) const;
    // Cuts the loop out; the crossing point stays as one new on-curve node.
    void removeTriangle(const TriangleInfo& tri) const;

    // --- partial clones
    ovContour cloneMapped(const QTransform& t) const;
    // Contours of the runs of segments whose on-curve ends are selected; without noExpand a lone
    // selected node first takes the segments on both sides (the selection is put back).
    bool cloneSelected(QList<ovContour>& out, bool noExpand, bool storeIds) const;
    bool cloneSelected(QList<ovContour>& out, const QTransform& t, bool noExpand) const;
    // The piece between two node-index parameters, mapped, as a new open contour.
    ovContour cloneMapped(const QTransform& t, double ex0, double ex1) const;
    ovContour cloneMappedByT(const QTransform& t, double t0, double t1) const;
    // Pairs of segment parameters, each cut out as a piece.
    bool cloneMappedByIntervalsT(const QTransform& t, const QVector<double>& intervals, QList<ovContour>& out) const;
    // The piece between two node-index parameters without inserting nodes here; null where a
    // segment cannot be cut or the piece nests too deep.
    ovContour fastClone(double a, double b) const;

    // --- intersections, containment and curve kinds
    // Crossings of a under ta with b under tb appended: points (transformed) and node-index
    // parameters on each; coinciding on-curve nodes of different objects are added as well.
    static bool getIntersPointsEx(const ovContour& a, const QTransform& ta, const ovContour& b, const QTransform& tb,
                                  QList<QPointF>* points, QList<double>* pa, QList<double>* pb);
    // The crossings alone, with segment parameters (T) on each.
    static bool getIntersPointsT(const ovContour& a, const QTransform& ta, const ovContour& b, const QTransform& tb,
                                 QList<QPointF>* points, QList<double>* pa, QList<double>* pb);
    // sides: +1 where the contour arrives from the left of the line (or on it), -1 from the right.
    static bool getIntersLinePointsTcw(const ovContour& c, const QLineF& line, QList<QPointF>* points,
                                       QList<double>* curveT, QList<double>* lineT, QList<int>* sides);
    bool hasIntersPoints(const ovContour& other) const;
    bool contains(const QPointF& p) const;
    // An outline touching this one from inside still counts as inside.
    bool contains(const ovContour& other) const;
    QPolygonF getPolygonF() const;
    bool isTT() const;
    void convertTTtoCurve() const;
    void toBeziers(double tolerance) const;
    void toSplines(double tolerance, bool shortSplines) const;
    // Replaces the run after from up to to by fitted cubics; false, unchanged, when nothing fits.
    bool convertRangeToCurve(const ovNode& from, const ovNode& to) const;
    bool convertSegmentToCurve(int index) const;
    // Open, its last node on its first: closing it with adjustment drops the repeat.
    static ovContour createCircle(const QPointF& centre, double radius);
    // Nodes at the extremes of the cubic segments; see the callers for the usual arguments.
    void nodesAtExtremes(bool horizontal, bool vertical, bool cleanup, int minLength, bool selectedOnly) const;
    // A segment as tagged values; its parameter range is not stored.
    static void writeCurveEx(const CurveEx& c, BlockWriter& w);
    static bool readCurveEx(CurveEx& c, BlockReader& r);
    static void readCurveExDepricated(CurveEx& c, BlockReader& r);

    // --- continuity upkeep over all nodes
    // Realigns smooth nodes; marks others smooth that can be, or whose angle is below the tolerance.
    void autoSmooth(double tolerance) const;
    void verifySmooth() const;
    void checkSmooth() const;
    void autoG2(double tolerance) const;
    void updateG2(bool force) const;
    void clearServantG2() const;
    void autoServant() const;
    // Places the handles of runs of Hobby nodes (with all: of every on-curve node) on Hobby splines.
    void updateHobby(bool all) const;
    bool hasCorners() const;
    bool hasSmartAngle() const;

    // --- nearest points and normals
    // The foot of a normal from p whose parameter lies nearest to t0.
    bool findNearestOn(const QPointF& p, double t0, double& t) const;
    // The first node of a type in the mask within distance of p.
    ovNode find(const QPointF& p, double distance, ovNode::NodeType mask) const;
    // Mode 0 the nearest point, 1 the nearest crossing of the horizontal through p, 2 of the vertical.
    bool findNearest(const QPointF& p, double& t, double& distance, int mode) const;
    double normalAt(double t, bool* ok = nullptr) const;
    double normalAt(double t, const QTransform& transform, bool* ok = nullptr) const;
    double tangent(double t, bool* ok = nullptr) const;
    QPointF normalPoint(double t, double distance, bool* ok = nullptr) const;
    void assignOwner() const;

    bool notifyContourRemoved() const;
    void setNotifyContourRemoved(bool on) const;

    // Signed area in glyph units: positive counter-clockwise (y up).
    double area() const;
    ObjectImpl* owner() const;
    void setOwner(ObjectImpl* owner) const;
    void convertToTsContour(ts::Contour& out, const QTransform& t, const PenParameters* pen) const;
    QPainterPath path() const;
    // The segments whose two ends are selected, and the others; cached until the selection changes.
    QPainterPath selectedPath() const;
    QPainterPath unselectedPath() const;
    // Refits the outline with fewer segments (plain: simplification only; tolerance 0 escalates);
    // option keeps extremes in x and y.
    void simplify(double tolerance, bool plain, bool option) const;
};

// The contour as a painter path: quadratic runs with implied on-curve midpoints, cubics, closing.
void appendContourPath(QPainterPath& path, const ts::Contour& c, const QTransform& t);
