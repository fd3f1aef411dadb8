// Smooth nodes: when a node may carry the mark, how its handles are realigned, Hobby handles, and
// the tests that classify nodes as corners, flat nodes, extremes and key nodes.
#include "model/shapes/ovnode.h"

#include "model/contour/ovcontour.h"
#include "model/contour/ovpointutils.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Curve.h"
#include "tessaron/curves/HobbySplines.h"
#include "tessaron/geometry/Point.h"

#include <QLineF>

#include <cmath>
#include <vector>

namespace {

constexpr ovNode::NodeType kHandle = ovNode::NodeType(ovNode::Off | ovNode::Curve);

bool strongRound() { return ovPreferences::editorStrongRound(); }

double len(const QPointF& v) { return std::hypot(v.x(), v.y()); }
// Squared lengths spare the root, so limits compared with it are squares too: 0.25 stands for a
// length of 0.5.
double lenSq(const QPointF& v) { return v.x() * v.x() + v.y() * v.y(); }
double manhattan(const QPointF& a, const QPointF& b) { return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()); }

// The neighbour of any type, or a null node at an open end or without a contour.
ovNode nextOf(const ovNode& n)
{
    ovNode out;
    n.getNext(out, ovNode::AnyNodeMask);
    return out;
}

ovNode prevOf(const ovNode& n)
{
    ovNode out;
    n.getPrev(out, ovNode::AnyNodeMask);
    return out;
}

bool isHandle(const ovNode& n) { return !n.isNull() && n.isType(kHandle); }
bool isSmoothOn(const ovNode& n) { return !n.isNull() && n.isSmooth(); }
bool liveOn(const ovNode& n) { return !n.isNull() && n.isOn() && n.contour_impl(); }

// Clears before it sets, so a bit named in both masks ends up set; bits in neither mask are kept.
void setBits(const ovNode& n, unsigned short set, unsigned short clear)
{
    n.setNodeState(static_cast<unsigned short>((n.nodeState() & ~clear) | set));
}

// Moves a handle, rounded when asked and strong rounding is on, then snapped to whole units.
void placeHandle(const ovNode& h, const QPointF& p, bool round) { h.setXY(p, round); }

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }
QPointF qp(const ts::Point& p) { return QPointF(p.x, p.y); }

} // namespace

// --- placement -----------------------------------------------------------------------------------

bool ConcreteNodeImpl::_calculateNextSmooth(const ovNode& n, const ovNode& h, const QPointF& target, QPointF& out,
                                            bool round)
{
    // Turns the handle onto the ray that runs from the target through the node, keeping its
    // length. With target (-10, 0), node (0, 0) and handle (3, 4), the length 5 puts it at (5, 0).
    QPointF hp = h.point(), np = n.point(), t = target;
    if (round) {
        // Only the local copies are rounded; no node is moved here.
        rPoint(hp);
        rPoint(np);
        rPoint(t);
    }
    const QPointF d = np - t;
    const double dl = len(d);
    // A target that lies on the node gives no direction and would lead to a division by zero.
    if (dl <= 1e-6)
        return false;
    out = np + d * (len(hp - np) / dl);
    if (round)
        rPoint(out);
    // A handle that would land on its own node counts as a failure, so the callers leave it where
    // it is.
    return manhattan(out, np) > 0.0001;
}

bool ConcreteNodeImpl::_calculateSmoothOn(const ovNode& n, bool axisSnap, bool& round, bool& hasNext, bool& hasPrev,
                                          QPointF& nextPos, QPointF& prevPos)
{
    // Computes positions without moving anything. The caller must initialise hasNext and hasPrev,
    // since this return comes before they are set. It must also place the handles with the value
    // round has afterwards, because it may be switched off below.
    if (!liveOn(n))
        return false;
    const ovNode next = nextOf(n), prev = prevOf(n);
    hasNext = isHandle(next);
    hasPrev = isHandle(prev);
    if (!hasNext && !hasPrev)
        return false;
    const QPointF np = n.point();
    // With a single handle, the node on the other side fixes the tangent and only the handle
    // turns.
    if (hasNext && !hasPrev) {
        if (prev.isNull())
            return false;
        const QPointF p = prev.point();
        nextPos = next.point();
        // Already in line: the handle's present position is handed back, which counts as success.
        if (isParallel(p, np, p, nextPos))
            return true;
        return _calculateNextSmooth(n, next, p, nextPos, round);
    }
    if (hasPrev && !hasNext) {
        if (next.isNull())
            return false;
        const QPointF p = next.point();
        prevPos = prev.point();
        if (isParallel(p, np, p, prevPos))
            return true;
        return _calculatePrevSmooth(n, prev, p, prevPos, round);
    }
    // With two handles the tangent takes the direction from the previous handle to the next, and
    // each handle keeps its own length. For handles (-3, 4) and (3, 4) around a node at (0, 0),
    // the direction is (6, 0) and both lengths are 5, which gives (-5, 0) and (5, 0).
    const QPointF d = next.point() - prev.point();
    const double dl = len(d);
    if (dl <= 1e-6)
        return false;
    QPointF vN = d * (len(next.point() - np) / dl);
    QPointF vP = d * (len(prev.point() - np) / dl);
    if (axisSnap) {
        // The angle is folded into 0 to 180, so that 359 becomes 1 and counts as horizontal, as
        // 179 does. Within 1.5 degrees of an axis the small component is dropped from both
        // vectors.
        double a = QLineF(vN, -vP).angle();
        if (a > 180)
            a -= 360;
        a = std::fabs(a);
        if (a < 1.5 || 180 - a < 1.5) {
            vN.setY(0);
            vP.setY(0);
        } else if (std::fabs(90 - a) < 1.5) {
            vN.setX(0);
            vP.setX(0);
        }
    }
    // A node off the grid keeps handles off it too: rounding them would bend the tangent.
    if (round && manhattan(np, _rp(np)) > 0.001)
        round = false;
    nextPos = np + vN;
    prevPos = np - vP;
    if (round) {
        rPoint(nextPos);
        rPoint(prevPos);
    }
    return true;
}

bool ConcreteNodeImpl::_makeSmoothOn(const ovNode& n, bool axisSnap)
{
    bool round = strongRound();
    bool hasNext = false, hasPrev = false;
    QPointF nextPos, prevPos;
    // Both positions are computed before either handle moves, because with two handles each result
    // depends on where the other one was. On failure nothing has moved.
    if (!_calculateSmoothOn(n, axisSnap, round, hasNext, hasPrev, nextPos, prevPos))
        return false;
    if (hasNext)
        placeHandle(nextOf(n), nextPos, round);
    if (hasPrev)
        placeHandle(prevOf(n), prevPos, round);
    return true;
}

bool ConcreteNodeImpl::canBeSmooth(const ovNode& n, bool apply, double minLenSq)
{
    // Without a contour there are no neighbours to judge by, so this returns before fail() can run
    // and the marks stay as they are, even with apply.
    if (n.isNull() || !n.contour_impl())
        return false;
    auto fail = [&]() {
        if (apply)
            setBits(n, 0, ovNode::Smooth | ovNode::G2);
        return false;
    };
    if (!n.isOn())
        return fail();
    const ovNode prev = prevOf(n), next = nextOf(n);
    // Smoothness needs a neighbour on both sides and at least one handle; between two straight
    // lines there is nothing to align.
    if (prev.isNull() || next.isNull() || (prev.isOn() && next.isOn()))
        return fail();
    // Both vectors run along the contour, into the node and out of it, so a straight passage gives
    // them the same direction.
    const QPointF vIn = n.point() - prev.point();
    const QPointF vOut = next.point() - n.point();
    // A neighbour within 0.5 units of the node gives no reliable direction.
    if (lenSq(vIn) <= 0.25 || lenSq(vOut) <= 0.25)
        return fail();
    const double a = n.angle();
    // A node that already has the mark gets the wider limit, so that it does not flicker at the
    // border: an angle of 1.2 passes for a marked node here but not for an unmarked one.
    const double limit = n.hasKind(ovNode::Smooth) ? 1.5 : 1.0;
    if (std::fabs(a) < limit) {
        auto nearlyVertical = [](const QPointF& v) { return std::fabs(v.x()) < 0.1; };
        auto nearlyHorizontal = [](const QPointF& v) { return std::fabs(v.y()) < 0.1; };
        // A line decides: the handle on the other side must follow its axis, if it has one.
        auto lineRule = [&](const QPointF& line, const QPointF& handle) {
            if (nearlyVertical(line) && !nearlyVertical(handle))
                return false;
            if (!nearlyHorizontal(line))
                return true;
            return nearlyHorizontal(handle);
        };
        bool smooth;
        if (prev.isOn()) {
            smooth = lineRule(vIn, vOut);
        } else if (next.isOn()) {
            smooth = lineRule(vOut, vIn);
        } else {
            // Between two handles, a mismatch with the axes matters only when both are longer than
            // 100 units (10000 squared), where a small slant shows as a clear offset. Vectors
            // (0.05, 200) and (0.2, 200) are refused, since only the first is nearly vertical; the
            // same slants on handles 50 units long pass.
            auto almostVertical = [](const QPointF& v) { return std::fabs(v.x()) < 0.01 && std::fabs(v.y()) >= 1; };
            auto almostHorizontal = [](const QPointF& v) { return std::fabs(v.y()) < 0.01 && std::fabs(v.x()) >= 1; };
            if ((almostVertical(vIn) && almostVertical(vOut)) || (almostHorizontal(vIn) && almostHorizontal(vOut)) ||
                !(lenSq(vIn) > 10000 && lenSq(vOut) > 10000))
                smooth = true;
            else if (nearlyVertical(vIn) != nearlyVertical(vOut) || nearlyHorizontal(vIn) != nearlyHorizontal(vOut))
                smooth = false;
            else
                smooth = true;
        }
        if (!smooth)
            return false;
        if (apply)
            setBits(n, ovNode::Smooth, 0);
        return true;
    }
    // A larger angle can still pass under strong rounding, because whole units bend the tangent of
    // short handles. Handles shorter than the minimum are refused, as are vectors that are not
    // collinear.
    if (lenSq(vIn) < minLenSq || lenSq(vOut) < minLenSq || !strongRound() || !tp(vIn).collinear(tp(vOut)))
        return fail();
    bool round = strongRound();
    bool hasNext = false, hasPrev = false;
    QPointF nextPos, prevPos;
    if (!_calculateSmoothOn(n, false, round, hasNext, hasPrev, nextPos, prevPos))
        return fail();
    // The node is smooth if realigning would leave each handle at its rounded place, give or take
    // 0.1 in the sum of both coordinate differences. The handles themselves are not moved.
    bool smooth = true;
    if (hasNext && manhattan(nextPos, _rp(next.point())) > 0.1)
        smooth = false;
    if (hasPrev && manhattan(prevPos, _rp(prev.point())) > 0.1)
        smooth = false;
    if (apply) {
        if (smooth)
            setBits(n, ovNode::Smooth, 0);
        else
            setBits(n, 0, ovNode::Smooth | ovNode::G2);
    }
    return smooth;
}

void ConcreteNodeImpl::_updateSmooth(const ovNode& n, bool extendedNeighbours)
{
    if (n.isNull())
        return;
    const ovNode next = nextOf(n), prev = prevOf(n);
    // After a handle has moved, the smooth node beside it must turn its opposite handle. If that
    // node comes next, the moved handle lies before it, so its next handle is the one to realign,
    // and the other way round for the previous node.
    if (n.isType(kHandle)) {
        if (isSmoothOn(next))
            next.setNextSmooth(n.point());
        if (isSmoothOn(prev))
            prev.setPrevSmooth(n.point());
        return;
    }
    if (!n.isOn())
        return;
    // Moving an on-curve node also turns the straight lines that end in it, so smooth nodes at
    // their far ends may need their handles realigned.
    if (extendedNeighbours) {
        if (isSmoothOn(next))
            _makeSmoothOn(next, false);
        if (isSmoothOn(prev))
            _makeSmoothOn(prev, false);
    }
    if (n.isSmooth())
        _makeSmoothOn(n, false);
}

// --- Hobby ---------------------------------------------------------------------------------------

bool ConcreteNodeImpl::_canBeHobby(const ovNode& n)
{
    if (!liveOn(n))
        return false;
    const ovContour c = n.contour();
    // The end nodes of an open contour have a neighbour on one side only, so no curve can run
    // through them.
    if (!c.isClosed() && (c.isFirst(n) || c.isLast(n)))
        return false;
    const ovNode next = nextOf(n), prev = prevOf(n);
    return (!next.isNull() && next.isCurve()) || (!prev.isNull() && prev.isCurve());
}

bool ConcreteNodeImpl::_setSmoothOn(const ovNode& n)
{
    if (!liveOn(n))
        return false;
    const ovNode next = nextOf(n), prev = prevOf(n);
    const bool hasNext = isHandle(next), hasPrev = isHandle(prev);
    if (!hasNext && !hasPrev)
        return false;
    if (hasNext && hasPrev) {
        // Finds the on-curve node at the far end of a segment. The step limit ends the search on a
        // closed contour that has no other on-curve node near.
        auto walk = [](ovNode from, bool forward) {
            for (int step = 0; step < 5 && !from.isNull(); ++step) {
                from = forward ? nextOf(from) : prevOf(from);
                if (!from.isNull() && from.isOn())
                    return from;
            }
            return ovNode();
        };
        const ovNode p0 = walk(prev, false), p3 = walk(next, true);
        // Without both end nodes no spline can be laid, and the handles stay; true still reports
        // that the node has handles.
        if (p0.isNull() || p3.isNull())
            return true;
        // A direction is given only by a cubic handle next to the end node; otherwise the spline
        // chooses its own (a zero direction counts as not given).
        ts::Point t0, t1;
        const ovNode afterP0 = nextOf(p0), beforeP3 = prevOf(p3);
        if (!afterP0.isNull() && afterP0.isCurve())
            t0 = tp(afterP0.point() - p0.point());
        if (!beforeP3.isNull() && beforeP3.isCurve())
            t1 = tp(p3.point() - beforeP3.point());
        std::vector<ts::Curve> curves;
        ts::hobbySplines({tp(p0.point()), tp(n.point()), tp(p3.point())}, curves, false, t0, t1, false);
        if (curves.size() < 2)
            return true;
        // The spline runs through p0, this node and p3. Its first curve arrives here with q2 and
        // its second leaves with q1, so only the two handles at this node are taken over; those at
        // p0 and p3 keep their places.
        placeHandle(prev, qp(curves[0].q2), true);
        placeHandle(next, qp(curves[1].q1), true);
        prev.changed();
        next.changed();
        return true;
    }
    if (hasPrev) {
        // With one handle no spline is needed: the handle is brought into line with the neighbour
        // opposite, unless it already is.
        if (!next.isNull() && !isParallel(next.point(), n.point(), next.point(), prev.point())) {
            n.setPrevSmooth(next.point());
            n.changed();
        }
    } else if (!prev.isNull() && !isParallel(prev.point(), n.point(), prev.point(), next.point())) {
        n.setNextSmooth(prev.point());
        n.changed();
    }
    return true;
}

// --- ovNode --------------------------------------------------------------------------------------

bool ovNode::setSmooth(bool smooth, bool axisSnap) const
{
    if (!isOn())
        return false;
    if (smooth) {
        if (hasKind(Smooth))
            return false;
        // The mark goes on first and comes off again if the handles cannot be aligned. The result
        // therefore says that the request was acted on, not that the node is smooth now.
        setBits(*this, Smooth, G2);
        if (!ConcreteNodeImpl::_makeSmoothOn(*this, axisSnap))
            setBits(*this, 0, Smooth | G2);
        return true;
    }
    if (!hasKind(Smooth | G2))
        return false;
    // Only the marks go; the handles keep their places.
    setBits(*this, 0, Smooth | G2);
    return true;
}

// The limit is a squared length, so 4.0 asks for handles of at least 2 units in the test for
// larger angles.
bool ovNode::canBeSmooth(bool apply) const { return ConcreteNodeImpl::canBeSmooth(*this, apply, 4.0); }

bool ovNode::canBeSmooth(bool apply, double minLenSq) const
{
    return ConcreteNodeImpl::canBeSmooth(*this, apply, minLenSq);
}

void ovNode::updateSmooth(bool extendedNeighbours) const { ConcreteNodeImpl::_updateSmooth(*this, extendedNeighbours); }

void ovNode::setNextSmooth(const QPointF& base) const
{
    if (isNull())
        return;
    // The mark is set whatever follows, even if the handle is then left alone.
    setBits(*this, Smooth, 0);
    const ovNode h = nextOf(*this);
    // With no handle on this side, the one on the other side, if there is one, is aligned instead.
    if (!isHandle(h)) {
        ConcreteNodeImpl::_makeSmoothOn(*this, false);
        return;
    }
    // A handle already moved in this change cycle was placed on purpose: it is not pulled back.
    if (h.isChanged())
        return;
    QPointF out;
    if (ConcreteNodeImpl::_calculateNextSmooth(*this, h, base, out, strongRound())) {
        placeHandle(h, out, true);
        // Marking the handle as changed is what makes a later call in the same cycle leave it
        // alone.
        h.changed();
    }
}

void ovNode::setPrevSmooth(const QPointF& base) const
{
    if (isNull())
        return;
    setBits(*this, Smooth, 0);
    const ovNode h = prevOf(*this);
    if (!isHandle(h)) {
        ConcreteNodeImpl::_makeSmoothOn(*this, false);
        return;
    }
    if (h.isChanged())
        return;
    QPointF out;
    if (ConcreteNodeImpl::_calculatePrevSmooth(*this, h, base, out, strongRound())) {
        placeHandle(h, out, true);
        h.changed();
    }
}

void ovNode::setNextSmooth() const
{
    // The previous node serves as the base, so the next handle continues the line that arrives
    // from it.
    const ovNode p = prevOf(*this);
    if (!p.isNull())
        setNextSmooth(p.point());
}

void ovNode::setPrevSmooth() const
{
    const ovNode n = nextOf(*this);
    if (!n.isNull())
        setPrevSmooth(n.point());
}

void ovNode::correctSmoothCurve() const
{
    if (!isCurve())
        return;
    const QPointF h = point();
    // Moves this handle, not the one opposite, onto the line from b through the smooth node a,
    // keeping its length. With b (0, 0), a (10, 0) and the handle at (13, 4), the length 5 gives
    // (15, 0). If a and b are within one unit, the direction is too uncertain and nothing moves.
    auto align = [&](const ovNode& a, const ovNode& b) {
        const QPointF ap = a.point(), bp = b.point();
        if (isParallel(bp, ap, bp, h))
            return;
        const double d = len(ap - bp);
        if (d <= 1)
            return;
        setXY(ap + (ap - bp) * (len(h - ap) / d), true);
    };
    // The smooth node before the handle takes precedence; the one after it is looked at only if
    // the first is not smooth.
    const ovNode before = prevOf(*this);
    if (isSmoothOn(before)) {
        const ovNode b = prevOf(before);
        if (!b.isNull())
            align(before, b);
        return;
    }
    const ovNode after = nextOf(*this);
    if (isSmoothOn(after)) {
        const ovNode c = nextOf(after);
        if (!c.isNull())
            align(after, c);
    }
}

bool ovNode::canBeHobby() const { return ConcreteNodeImpl::_canBeHobby(*this); }

bool ovNode::setHobby(bool on) const
{
    if (!isOn() || isHobby() == on)
        return false;
    if (on) {
        if (!canBeHobby())
            return false;
        // A node that is already smooth keeps its handles as they are; only others get new ones
        // from the spline.
        if (!hasKind(Smooth))
            ConcreteNodeImpl::_setSmoothOn(*this);
        setBits(*this, Hobby, 0);
    } else {
        setBits(*this, 0, Hobby);
    }
    // A Hobby node also carries Smooth and gives up G2, whatever marks it had before.
    if (isHobby())
        setBits(*this, Smooth, G2);
    return true;
}

// --- classification ------------------------------------------------------------------------------

bool ovNode::isCorner(double angleLimit) const
{
    return isOn() && !hasKind(Smooth) && std::fabs(angle()) > angleLimit;
}

bool ovNode::isKeyNode() const
{
    QLineF in, out;
    return isOn() && getLines(in, out) && std::fabs(angle()) > 60;
}

bool ovNode::isFlat(bool x) const
{
    if (!isOn())
        return false;
    // An on-curve node without the G2 mark is reported as flat without a look at its handles.
    if (!isG2())
        return true;
    const ovNode prev = prevOf(*this), next = nextOf(*this);
    if (prev.isNull() || next.isNull() || !prev.isCurve() || !next.isCurve())
        return false;
    // For x the previous handle must share the node's x, which means a vertical tangent; otherwise
    // it must share y, a horizontal one.
    const double c = x ? this->x() : y();
    const double p = x ? prev.x() : prev.y();
    return std::fabs(c - p) <= 1e-5;
}

bool ovNode::isKeyNodeDirection(bool x) const
{
    if (!isOn())
        return false;
    if (isExtreme(x, true, 0))
        return true;
    // For a G2 node the tangent alone decides, and the curves on either side are not searched.
    if (isG2())
        return isFlat(x);
    auto hasExtremum = [x](const ovNode& a, const ovNode& b, const ovNode& c, const ovNode& d) {
        const ts::Curve k(tp(a.point()), tp(b.point()), tp(c.point()), tp(d.point()));
        return k.hasExtrema(x, !x);
    };
    // The segments on both sides are tested for an extremum in the asked direction. Each must be a
    // full cubic, with two curve handles and an on-curve node at its far end; lines and shorter
    // segments are passed over.
    const ovNode p2 = prevOf(*this);
    if (!p2.isNull() && p2.isCurve()) {
        const ovNode p1 = prevOf(p2);
        if (!p1.isNull() && p1.isCurve()) {
            const ovNode p0 = prevOf(p1);
            if (!p0.isNull() && p0.isOn() && hasExtremum(p0, p1, p2, *this))
                return true;
        }
    }
    const ovNode n1 = nextOf(*this);
    if (!n1.isNull() && n1.isCurve()) {
        const ovNode n2 = nextOf(n1);
        if (!n2.isNull() && n2.isCurve()) {
            const ovNode n3 = nextOf(n2);
            if (!n3.isNull() && n3.isOn() && hasExtremum(*this, n1, n2, n3))
                return true;
        }
    }
    return false;
}
