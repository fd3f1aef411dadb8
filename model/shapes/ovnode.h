// One point of a contour: position, place in the list, flag word and a weak link to its contour.
#pragma once

#include "model/object/ovobject.h"

#include <QLineF>
#include <QPointF>
#include <QSet>
#include <QString>

class CurveEx;
class ovContour;
class ovNode;
class ovPropertyDouble;
class QTransform;
namespace ts {
struct Curve;
}
class ContourImpl;

// The plain record of a node; copies of it carry no identity.
struct NodeData {
    double x = 0;
    double y = 0;
    short index = 0;
    unsigned short state = 1;

    QPointF point() const { return QPointF(x, y); }
    void setPoint(const QPointF& p)
    {
        x = p.x();
        y = p.y();
    }
    // Rounds to whole units while strong rounding is on.
    void rp();
};

class NodeImpl : public ObjectImpl, public NodeData {
public:
    int type() const override { return 21; }
    QString tag() const override { return QStringLiteral("node"); }
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& reader) override;
    bool readDataBlock(BlockReader& reader) override;

    virtual void beforeMoveHook() {}
    virtual void afterMoveHook() {}
    virtual void move(const QPointF& offset, bool round);
    virtual double smartAngleR() const { return 0; }
    virtual void setSmartAngleR(double) {}
    virtual bool setSmartAngleEnbl(bool, bool) { return false; }
    virtual bool isSmartAngle() const { return false; }
};

class ConcreteNodeImpl : public NodeImpl {
public:
    ConcreteNodeImpl() = default;
    ~ConcreteNodeImpl() override;

    bool update() override;
    void changed() override;
    void release() override;
    bool isValid() const override { return true; }
    void remove() override;
    ovObject clone() const override;
    QString tag() const override { return QStringLiteral("node"); }
    bool isEqual(const ovObject& other) const override;

    double smartAngleR() const override;
    void setSmartAngleR(double r) override;
    bool setSmartAngleEnbl(bool on, bool force) override;
    bool isSmartAngle() const override;
    // The radius object ("radius"), null when missing; the node depends on it.
    ovPropertyDouble getSmartAngleProp() const;
    ovObject propSmartAngleR() const;
    void setPropSmartAngleR(const ovObject& o);
    // A new radius object replacing the old one, marked changed and made a dependency.
    ovPropertyDouble newSmartAngleProp(double r);

    // The contour as a live implementation, or null when unlinked, gone or released.
    ContourImpl* liveContour() const;
    void setContourLink(const ovObject& contour);

    // Weak: a node never keeps its contour alive.
    ovObject contourLink;

    // Smoothness: where the handles of an on-curve node go so that they lie on one line through
    // it. round is cleared when the node itself is off the grid (its handles are then kept off too).
    static bool _calculateSmoothOn(const ovNode& n, bool axisSnap, bool& round, bool& hasNext, bool& hasPrev,
                                   QPointF& nextPos, QPointF& prevPos);
    static bool _makeSmoothOn(const ovNode& n, bool axisSnap);
    // The handle h of n, kept at its length, pointing away from the target.
    static bool _calculateNextSmooth(const ovNode& n, const ovNode& h, const QPointF& target, QPointF& out,
                                     bool round);
    static bool _calculatePrevSmooth(const ovNode& n, const ovNode& h, const QPointF& target, QPointF& out,
                                     bool round)
    {
        return _calculateNextSmooth(n, h, target, out, round);
    }
    static void _updateSmooth(const ovNode& n, bool extendedNeighbours);
    // Hobby placement of the handles of n from a spline through its on-curve neighbours.
    static bool _setSmoothOn(const ovNode& n);
    static bool _canBeHobby(const ovNode& n);
    // minLenSq: the least squared length of both sides for a bent node.
    static bool canBeSmooth(const ovNode& n, bool apply, double minLenSq);

    // Conversions of the segment that ends at n.
    static bool convertToCurve(const ovNode& n, bool smooth, double tension);
    static bool convertToLine(const ovNode& n);
    // With strong rounding on, rounds the node and moves its handles by the same step.
    void rp_smart();
    // A handle already on whole units stays; any other goes to whole units after the step delta.
    static void do_smart_round(const ovNode& handle, const QPointF& delta);

    // Tunni's handle lengths of a cubic: a for the handle at its start, b for the one at its end.
    static bool tunni_values(const ts::Curve& c, double& a, double& b);
};

// The distance of p from the infinite line, negative (minus the distance to the start) when p lies
// behind the line's start.
double distanceToVector(const QPointF& p, const QLineF& line);

class ovNode : public ovObject {
public:
    // Single bits, so that a set of types is a mask: 3 on- or off-curve, 6 any handle.
    enum NodeType : unsigned short { NoType = 0, On = 1, Off = 2, Curve = 4, AnyNodeMask = 7 };
    enum NodeKind : unsigned short {
        None = 0,
        Smooth = 0x0008,
        First = 0x0010,
        Selected = 0x0020,
        Preview = 0x0040,
        ReadyToEdit = 0x0080,
        InterpolatedX = 0x0100,
        InterpolatedY = 0x0200,
        HotSpot = 0x0800,
        G2 = 0x1000,
        Hobby = 0x2000,
        SmartAngle = 0x4000,
        ExtraLast = 0x4000,
        SCV = 0x8000,
        SmartMask = 0x3000,
        SmoothMask = 0x3008,
        KindMask = 0xFFFF
    };

    ovNode() = default;
    explicit ovNode(NodeImpl* impl) : ovObject(impl) {}
    ovNode(const ovNode& other) = default;
    ovNode(ovNode&& other) noexcept = default;
    ovNode& operator=(const ovNode& other) = default;
    ovNode& operator=(ovNode&& other) noexcept = default;
    explicit ovNode(const ovObject& other) : ovObject(other) {}
    ovNode(const QPointF& p, NodeType type, unsigned int state = 0);
    ovNode(double x, double y, NodeType type, unsigned int state = 0);

    static int instanceType() { return 21; }
    static ovNode createInstance();
    static QString typeToStr(int type);
    static NodeType strToType(const QString& text);

    // Null also when released.
    bool isNull() const;
    NodeImpl* node_impl() const;

    NodeType nodeType() const;
    bool isOn() const { return nodeType() == On; }
    bool isOff() const { return nodeType() == Off; }
    bool isCurve() const { return nodeType() == Curve; }
    bool isType(unsigned mask) const { return (nodeType() & mask) != 0; }
    // Writes bits 0 to 6, so smooth, first, selected and preview go with the old type.
    void setNodeType(NodeType type) const;
    unsigned short nodeState() const;
    void setNodeState(unsigned short state) const;
    void setNodeState(unsigned short type, unsigned short kinds) const;
    bool hasKind(unsigned short kind) const { return (nodeState() & kind) != 0; }

    int index() const;
    void setIndex(int index) const;
    void setContour(const ovObject& contour, int index) const;
    ovContour contour() const;
    ContourImpl* contour_impl() const;

    bool isSmooth() const { return isOn() && hasKind(Smooth); }
    bool isInterpolatedX() const { return isOn() && hasKind(InterpolatedX); }
    bool isInterpolatedY() const { return isOn() && hasKind(InterpolatedY); }
    bool isSmartAngle() const;
    bool isSelected() const { return hasKind(Selected); }
    bool isPreview() const { return hasKind(Preview); }
    bool isG2() const { return hasKind(G2); }
    bool isHobby() const { return hasKind(Hobby); }
    bool isSCV() const { return hasKind(SCV); }
    bool isExtraLast() const { return index() < 0 && hasKind(ExtraLast); }

    bool setSelected(bool on) const;
    void setPreview(bool on) const;
    bool setInterpolatedX(bool on) const;
    bool setInterpolatedY(bool on) const;
    bool setInterpolated(bool x, bool y) const;
    bool setSCV(bool on) const;
    void setExtraLast(bool on) const;
    void assign(const ovNode& other, bool withSelected) const;

    double smartAngleR() const;
    void setSmartAngleR(double r) const;
    bool setSmartAngleEnbl(bool on, bool force) const;
    // The radius as its parameter object, which may carry an expression; setting one enables
    // the smart angle.
    ovObject propSmartAngleR() const;
    void setPropSmartAngleR(const ovObject& o) const;

    QPointF point() const;
    double x() const { return point().x(); }
    double y() const { return point().y(); }
    void setXY(const QPointF& p, bool round) const;
    void setXY(double x, double y, bool round) const { setXY(QPointF(x, y), round); }
    void setX(double x, bool round) const;
    void setY(double y, bool round) const;
    void move(const QPointF& offset, bool round) const;
    void beforeMove() const;
    void afterMove() const;
    void rp() const;
    double distanceTo(const ovNode& other) const;
    double distanceTo(const QPointF& p) const;
    double angleTo(const QPointF& p) const;

    bool getNext(ovNode& out, NodeType mask) const;
    bool getPrev(ovNode& out, NodeType mask) const;
    bool getNext(QPointF& out, NodeType mask) const;
    bool getPrev(QPointF& out, NodeType mask) const;
    bool findNext(ovNode& out, NodeType mask, int count) const;
    bool findPrev(ovNode& out, NodeType mask, int count) const;
    bool findNext(QPointF& out, NodeType mask, int count) const;
    bool findPrev(QPointF& out, NodeType mask, int count) const;
    bool getOn(ovNode& out) const;
    bool isFirst() const;
    bool isLast() const;
    bool getLines(QLineF& in, QLineF& out) const;
    double angle() const;
    bool isInternal(bool clockwise) const;
    // Whether the node's x (or y) is not exceeded by both neighbours on one side; open is the
    // answer at a contour's end, limit the least sum of distances to the neighbours (0: none).
    bool isExtreme(bool x, bool open, double limit) const;

    // Smoothness and Hobby mode.
    bool setSmooth(bool smooth, bool axisSnap) const;
    bool canBeSmooth(bool apply) const;
    bool canBeSmooth(bool apply, double minLenSq) const;
    void updateSmooth(bool extendedNeighbours) const;
    void setNextSmooth(const QPointF& base) const;
    void setPrevSmooth(const QPointF& base) const;
    void setNextSmooth() const;
    void setPrevSmooth() const;
    void correctSmoothCurve() const;
    bool setHobby(bool on) const;
    bool canBeHobby() const;
    // Classification for tools, audits and scripts.
    bool isCorner(double angleLimit) const;
    bool isFlat(bool x) const;
    bool isKeyNode() const;
    bool isKeyNodeDirection(bool x) const;

    // Curvature continuity and handle balancing around an on-curve node of a cubic outline.
    bool curvePrev(ts::Curve* curve, const QTransform& t) const;
    bool curveNext(ts::Curve* curve, const QTransform& t) const;
    bool pointG2(QPointF& out) const;
    bool isG2(double tolerance) const;
    bool updateG2() const;
    bool setG2(bool on) const;
    bool setSmartSharp(double tension) const;
    bool harmonizeHandles() const;
    bool canHarmonizeHandles() const;
    bool superHarmonizeHandles() const;
    bool canSuperHarmonizeHandles() const;
    bool equalizeHandles() const;
    bool balanceHandles() const;
    bool canBalanceHandles() const;
    bool improve() const;
    bool canImprove() const;
    bool collapseHandles() const;
    bool canCollapse() const;
    bool checkVectors() const;

    // Conversions, moves with handles, copies and handle offsets kept across a small move.
    bool convertToCurve(bool smooth, double tension) const;
    bool convertToCurves() const;
    bool convertToLine() const;
    // 0: the node must stay; 1: it can go as it is; 4: its two cubics can become merged.
    int canBeKilled(ts::Curve* merged, double tolerance) const;
    bool makeStart() const;
    // moved: the nodes already moved in one drag, so that none moves twice.
    void smartMove(const QPointF& offset) const;
    void smartMove(const QPointF& offset, QSet<unsigned long long>& moved) const;
    void smartSetXY(const QPointF& target) const;
    // Maps the node only; its handles are nodes of their own and follow the rounding step.
    void applyTransform(const QTransform& t) const;
    ovNode cloneMapped(const QTransform& t) const;
    ovNode cloneStore(bool withId) const;
    void copyThickness(const ovNode& other) const;
    void storeCoordinates() const;
    void storeTestParameters() const;
    void restoreCoordinates() const;
    void clearStored() const;
    bool compare(const ovNode& other, double tolerance, const QPointF& offset) const;
    bool isSelectedAlone() const;
    // The segment that ends at the node.
    bool segment(CurveEx& out) const;

private:
    ConcreteNodeImpl* concrete() const;
    // Where looking backwards starts: an extra-last node stands after the contour's end.
    int prevStart(const ContourImpl* c) const;
};

Q_DECLARE_METATYPE(ovNode)
