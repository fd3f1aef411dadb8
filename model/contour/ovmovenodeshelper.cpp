// The handle rules of a node drag.
#include "model/contour/ovmovenodeshelper.h"

#include "model/contour/ovpointutils.h"

#include "model/contour/ovcontour.h"
#include "model/contour/curveex.h"

#include <QLineF>
#include <QTransform>

#include <cmath>
#include <cstdint>

// Works on x and y separately: a handle's distance from its own end is scaled by new span over old
// span. With p0 at 0 and the end going from 100 to 120, h1 at 30 becomes 30 / 100 * 120 = 36 and
// h2 at 70 becomes 120 - 36 = 84. Both outputs are set before the first return, so callers may use
// them even when nothing was scaled.
void ovMoveNodesHelper::interpolatedNudge(QPointF& out1, QPointF& out2, const QPointF& p0, bool interpolatedX,
                                          bool interpolatedY, const QPointF& h1, const QPointF& h2, const QPointF& p1,
                                          const QPointF& delta)
{
    out1 = h1;
    out2 = h2;
    if (std::fabs(delta.x()) + std::fabs(delta.y()) < 0.1)
        return;
    const QPointF before = p1 - delta;
    auto axis = [&](double p0a, bool interpolated, double h1a, double h2a, double p1a, double beforeA, double da,
                    double& o1, double& o2) {
        // s is the old span and n the new one. When s is 0 there is no ratio to keep, so both
        // handles take the coordinate of their own end.
        const double s = beforeA - p0a;
        double n = p1a - p0a;
        // A new span of 0 would flatten both offsets to 0. Using 1 keeps their proportions: a
        // handle at 30 of 100 ends up 0.3 from p0.
        if (n == 0)
            n = 1;
        // On this axis the near handle travels rigidly with the moved end while the far one stays,
        // so the handle lengths survive.
        if (interpolated) {
            o1 = h1a;
            o2 = h2a + da;
            return;
        }
        o1 = p0a + (s == 0 ? 0 : (h1a - p0a) / s * n);
        o2 = p1a + (s == 0 ? 0 : (h2a - beforeA) / s * n);
    };
    double x1, x2, y1, y2;
    axis(p0.x(), interpolatedX, h1.x(), h2.x(), p1.x(), before.x(), delta.x(), x1, x2);
    axis(p0.y(), interpolatedY, h1.y(), h2.y(), p1.y(), before.y(), delta.y(), y1, y2);
    out1 = QPointF(x1, y1);
    out2 = QPointF(x2, y2);
}

// Leaves out1 and out2 untouched when a node is null, unlike the point version, so the caller has
// to preset them.
void ovMoveNodesHelper::interpolatedNudge(QPointF& out1, QPointF& out2, const ovNode& far, const ovNode& h1,
                                          const ovNode& h2, const ovNode& moved, const QPointF& delta)
{
    if (far.isNull() || h1.isNull() || h2.isNull() || moved.isNull())
        return;
    interpolatedNudge(out1, out2, far.point(), far.hasKind(ovNode::InterpolatedX), far.hasKind(ovNode::InterpolatedY),
                      h1.point(), h2.point(), moved.point(), delta);
}

void ovMoveNodesHelper::processAlternative(const ovNode& h, const ovNode& n, const ovNode& o)
{
    if (h.isNull() || n.isNull() || o.isNull())
        return;
    // The G2 state goes before the target is known, so it is cleared even when a return below
    // leaves o where it is.
    n.setNodeState(n.nodeState() & ~ovNode::G2);
    QPointF target;
    // A point reflection through n: with n at (10, 10) and h at (13, 14), o goes to (7, 6). This
    // replaces o's own length with that of h.
    if (n.isSmooth()) {
        target = 2 * n.point() - h.point();
    } else {
        // A handle closer than half a unit gives no dependable direction, so o is not turned by
        // it.
        if (QLineF(n.point(), h.point()).length() < 0.5)
            return;
        // setAngle turns the line about n and keeps its length. With n at the origin, h at (3, 0)
        // and o at (0, 10), o lands at (-10, 0).
        QLineF toO(n.point(), o.point());
        toO.setAngle(QLineF(n.point(), h.point()).angle() - 180);
        target = toO.p2();
    }
    // Skips the write and the change notice when o is already in place.
    if (ovFuzzyEqual(target, o.point()))
        return;
    o.setXY(target, true);
    o.changed();
}

namespace {

unsigned long long keyOf(const ovNode& n) { return ovMoveNodesHelper::nodeKey(n); }

bool isHandle(const ovNode& n) { return !n.isNull() && (n.isOff() || n.isCurve()); }

// A null n gives back a default node, so calls can be nested, as in prevOf(prevOf(n)), without a
// check between them.
ovNode prevOf(const ovNode& n)
{
    ovNode out;
    if (!n.isNull())
        n.getPrev(out, ovNode::AnyNodeMask);
    return out;
}

ovNode nextOf(const ovNode& n)
{
    ovNode out;
    if (!n.isNull())
        n.getNext(out, ovNode::AnyNodeMask);
    return out;
}

double len(const QPointF& v) { return std::hypot(v.x(), v.y()); }

// A zero vector comes back as zero instead of dividing by 0, which lets the projections below fall
// back to their base point.
QPointF unit(const QPointF& v)
{
    const double l = len(v);
    return l > 0 ? v / l : QPointF();
}

double dot(const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); }

void moveTo(const ovNode& n, const QPointF& p)
{
    n.setXY(p, true);
    n.changed();
}

// The length of the handle named by the property, when the node keeps it.
bool propertyLength(const ovNode& o, const char* name, double& out)
{
    // On false, out keeps its value; moveNodes presets it to -1 and reads that as "no length".
    QPointF v;
    if (!o.hasProperty(name) || !o.getProperty(name, v))
        return false;
    out = len(v);
    return true;
}

// A missing map and a missing entry both give false and leave out alone. Use this rather than
// storedOr where the difference from a real (0, 0) matters.
bool storedAt(const QMap<unsigned long long, QPointF>* stored, const ovNode& n, QPointF& out)
{
    if (!stored)
        return false;
    auto it = stored->constFind(keyOf(n));
    if (it == stored->constEnd())
        return false;
    out = it.value();
    return true;
}

QPointF storedOr(const QMap<unsigned long long, QPointF>* stored, const ovNode& n)
{
    QPointF p;
    storedAt(stored, n, p);
    return p;
}

// The G2 partner length: the kept handle of O, else the distance of the drag-start positions of
// Q and O, else -1.
double partnerLength(const ovNode& o, const ovNode& q, const char* bcp,
                     const QMap<unsigned long long, QPointF>* stored)
{
    double l;
    if (propertyLength(o, bcp, l))
        return l;
    QPointF qs;
    if (!storedAt(stored, q, qs))
        return -1;
    return len(qs - storedOr(stored, o));
}

// One side of a handle: O its on-curve neighbour there, Q the node on O's far side, bcp the
// property holding O's handle on Q's side.
struct Side {
    ovNode o;
    ovNode q;
    const char* bcp;
};

// Fails when the neighbour is missing, is off-curve or is n itself. The output is then only partly
// filled, bcp included, so test the result before reading it. When the walk past O comes back to n
// on a tiny contour, Q is made null so that n is not treated as its own partner.
bool sideOf(const ovNode& n, bool previous, Side& out)
{
    out.o = previous ? prevOf(n) : nextOf(n);
    if (out.o.isNull() || !out.o.isOn() || out.o == n)
        return false;
    out.q = previous ? prevOf(out.o) : nextOf(out.o);
    if (out.q == n)
        out.q = ovNode();
    out.bcp = previous ? "bcp1" : "bcp0";
    return true;
}

} // namespace

unsigned long long ovMoveNodesHelper::nodeKey(const ovNode& n)
{
    // The key is the address of the node's implementation, so separate ovNode objects on one
    // implementation share it. It means something only while that implementation lives.
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(n.node_impl()));
}

// Runs in passes. First the listed nodes move, each with its position worked out in p, while
// neighbouring handles may follow. Then the segments around moved on-curve nodes are adjusted by
// interpolation or by curvature, and last the opposite handles are mirrored in alternative mode.
// The passes share the moved set: a node entered there is not shifted again by the offset, and
// later passes use it to tell fixed ends from moved ones.
void ovMoveNodesHelper::moveNodes(const QList<ovNodeInfo>& nodes, const QPointF& offset,
                                  QSet<unsigned long long>& moved, const QMap<unsigned long long, QPointF>* stored,
                                  bool alternative, bool interpolate, bool keepCurvature, bool,
                                  const QList<ovContourInfo>& contours)
{
    // An empty list does not count as "only on-curve", and a node that is not live counts as not
    // on-curve.
    bool onlyOn = !nodes.isEmpty();
    bool someOn = false;
    for (const ovNodeInfo& info : nodes) {
        const bool on = info.node().isLive() && info.node().isOn();
        onlyOn = onlyOn && on;
        someOn = someOn || on;
    }

    auto inMoved = [&](const ovNode& n) { return moved.contains(keyOf(n)); };
    auto join = [&](const ovNode& n) { moved.insert(keyOf(n)); };
    // Holds the listed nodes this call moves, without the handles that follow them, so the
    // mirroring pass does not start from followers.
    QList<ovNode> movedNow;

    for (const ovContourInfo& ci : contours) {
        for (const ovNodeInfo& info : nodes) {
            const ovNode& n = info.node();
            // Both the contour and its owner have to match, since the transform used below belongs
            // to that pairing.
            if (n.isNull() || info.contour().contour() != ci.contour() || info.owner() != ci.owner())
                continue;
            // Catches nodes done earlier in the step, including a listed handle that has already
            // followed its on-curve node; without this it would be shifted twice.
            if (inMoved(n))
                continue;
            join(n);
            movedNow.append(n);
            const QTransform& t = info.transform();
            const QPointF before = n.point();
            // The offset is in canvas units, so the point is mapped out, shifted and mapped back.
            // Under a scale of 2, x = 100 becomes 200, then 210 with an offset of 10, and returns
            // as 105.
            QPointF p = t.inverted().map(t.map(before) + offset);

            if (n.isOn()) {
                if (alternative && onlyOn && n.isSmooth() && !n.isG2()) {
                    // The node slides along its own tangent, between handles that stay.
                    const ovNode prev = prevOf(n), next = nextOf(n);
                    const bool hasP = isHandle(prev), hasN = isHandle(next);
                    if (hasP || hasN) {
                        // A missing handle is replaced by the node itself, so the direction comes
                        // from the one handle present. With neither, p stays the plain offset
                        // position.
                        const QPointF hp = hasP ? prev.point() : before;
                        const QPointF hn = hasN ? next.point() : before;
                        const QPointF u = unit(hn - hp);
                        // Projects the drag onto the handle line. With handles at (0, 0) and (30,
                        // 0) and the node at (10, 0), a drag to (14, 6) ends at (14, 0).
                        // Coinciding handles give a zero u and the node stays.
                        p = before + dot(p - before, u) * u;
                        // These properties are offsets from the node, so they go stale when the
                        // node slides between fixed handles. They are refreshed only if the node
                        // already keeps one of them.
                        if (n.hasProperty("bcp0") || n.hasProperty("bcp1")) {
                            if (hasN)
                                n.setProperty("bcp1", hn - p);
                            if (hasP)
                                n.setProperty("bcp0", hp - p);
                        }
                    }
                } else if (!alternative && n.isSmooth()) {
                    // A curve meeting a line: its handle stays on the line's extension.
                    auto follow = [&](const ovNode& h, const ovNode& m) {
                        // The result tells whether the handle-and-line pattern fits, not whether
                        // the handle moved. True stops the second try with the sides swapped.
                        if (!h.isCurve() || m.isNull() || !m.isOn() || m.isSelected())
                            return false;
                        if (!inMoved(h)) {
                            // Takes the handle length before the node moves and reuses it beyond
                            // the new position. With the line starting at (0, 0), the node going
                            // from (20, 0) to (0, 20) and the handle at (30, 0), the handle ends
                            // at (0, 30).
                            const double g = len(h.point() - before);
                            const QPointF v = p - m.point();
                            // A line shorter than one unit has no usable direction, so the handle
                            // keeps its place.
                            if (len(v) >= 1) {
                                moveTo(h, p + unit(v) * g);
                                join(h);
                            }
                        }
                        return true;
                    };
                    if (!follow(prevOf(n), nextOf(n)))
                        follow(nextOf(n), prevOf(n));
                }
            } else {
                Side sides[2];
                const bool has[2] = {sideOf(n, true, sides[0]), sideOf(n, false, sides[1])};
                // The G2 partner on the far side of a G2 node follows the dragged handle.
                if (stored) {
                    for (int k = 0; k < 2; ++k) {
                        const Side& s = sides[k];
                        if (!has[k] || !s.o.isSmooth() || !s.o.isG2() || s.o.isSelected() || !isHandle(s.q) ||
                            s.q.isSelected())
                            continue;
                        // This block runs only with drag-start positions, since both the fallback
                        // length and the position of O come from them.
                        const double l = partnerLength(s.o, s.q, s.bcp, stored);
                        const QPointF os = storedOr(stored, s.o);
                        if (alternative) {
                            // The direction is taken from where the handle stood before this step,
                            // not from p. Within one unit of O it is too unstable to use.
                            if (l > 0 && len(before - os) >= 1) {
                                moveTo(s.q, os - unit(before - os) * l);
                                join(s.q);
                            }
                        } else {
                            // No position is written here: the partner is reported as changed and
                            // entered in the moved set, which keeps the later passes from
                            // mirroring onto it.
                            s.q.changed();
                            join(s.q);
                        }
                    }
                }
                // A smooth neighbour whose other handle moves as well keeps this one on its line.
                bool both = false;
                for (int k = 0; k < 2 && !both; ++k) {
                    const Side& s = sides[k];
                    if (!has[k] || !s.o.isSmooth() || s.o.isSelected() || !isHandle(s.q) || !s.q.isSelected())
                        continue;
                    // The first side that fits decides p, and the line rule below is then skipped,
                    // so the two constraints cannot overwrite each other.
                    both = true;
                    double l = -1;
                    if (stored)
                        l = partnerLength(s.o, s.q, s.bcp, stored);
                    else
                        propertyLength(s.o, s.bcp, l);
                    const QPointF o = s.o.point();
                    // A handle sitting almost on O has no direction of its own, so the line
                    // through O and the opposite handle is used.
                    const QPointF u = len(before - o) < 1 ? unit(o - s.q.point()) : unit(before - o);
                    // A known length fixes the distance and leaves only the direction; otherwise
                    // the drag is projected. With O at (0, 0), u = (1, 0) and p at (13, 5), the
                    // result is (10, 0) for l = 10 and (13, 0) for l = -1.
                    p = l >= 0 ? o + l * u : o + dot(p - o, u) * u;
                }
                // A smooth neighbour next to a line keeps this handle on the line's extension.
                for (int k = 0; k < 2 && !both; ++k) {
                    const Side& s = sides[k];
                    if (!has[k] || !s.o.isSmooth() || s.q.isNull() || !s.q.isOn())
                        continue;
                    double l = -1;
                    // With drag-start positions l stays -1, so the handle slides freely along the
                    // extension instead of keeping a stored length.
                    if (!stored)
                        propertyLength(s.o, s.bcp, l);
                    // When the handle is selected together with O or Q, the plain offset stands,
                    // so parts dragged together are not bent against each other.
                    if (!(n.isSelected() && (s.o.isSelected() || s.q.isSelected()))) {
                        const QPointF o = s.o.point();
                        const QPointF u = len(s.q.point() - o) < 1 ? unit(before - o) : unit(o - s.q.point());
                        p = l >= 0 ? o + l * u : o + dot(p - o, u) * u;
                    }
                    // The first matching side ends the search even if the selection test left p
                    // alone.
                    break;
                }
            }
            // The branches above only adjust p; the node itself is written once, here, so they can
            // still compare against its old position.
            moveTo(n, p);
        }
    }

    // Nodes listed here that are in the moved set, this call's or an earlier one's.
    QList<ovNodeInfo> movedOn;
    for (const ovNodeInfo& info : nodes)
        if (!info.node().isNull() && info.node().isOn() && inMoved(info.node()))
            movedOn.append(info);

    if (interpolate) {
        for (const ovNodeInfo& info : movedOn) {
            const ovNode& n = info.node();
            for (bool before : {true, false}) {
                const ovNode h2 = before ? prevOf(n) : nextOf(n);
                const ovNode h1 = before ? prevOf(h2) : nextOf(h2);
                const ovNode p0 = before ? prevOf(h1) : nextOf(h1);
                // Needs two curve handles and a far on-curve end that stays. If that end moved
                // too, there would be no fixed point to scale from.
                if (!h2.isCurve() || !h1.isCurve() || p0.isNull() || !p0.isOn() || p0 == n || inMoved(p0))
                    continue;
                QPointF delta;
                // With stored positions the whole drag is applied to the starting handles, so
                // rounding does not add up over the steps. Otherwise just this step's offset is
                // applied to the current ones.
                if (stored) {
                    delta = n.point() - storedOr(stored, n);
                } else {
                    const QTransform inv = info.transform().inverted();
                    // Subtracting the mapped origin removes the translation. For scale 2 and shift
                    // 50, an offset of 10 maps to -20 and 0 maps to -25, which gives 5.
                    delta = inv.map(offset) - inv.map(QPointF());
                }
                const QPointF a = stored ? storedOr(stored, h1) : h1.point();
                const QPointF b = stored ? storedOr(stored, h2) : h2.point();
                const QPointF far = stored ? storedOr(stored, p0) : p0.point();
                QPointF o1, o2;
                interpolatedNudge(o1, o2, far, p0.hasKind(ovNode::InterpolatedX), p0.hasKind(ovNode::InterpolatedY),
                                  a, b, n.point(), delta);
                moveTo(h1, o1);
                moveTo(h2, o2);
                join(h1);
                join(h2);
            }
        }
    } else if (keepCurvature) {
        for (const ovNodeInfo& info : movedOn) {
            const ovNode& n = info.node();
            const ovNode h2 = prevOf(n), h1 = prevOf(h2), p0 = prevOf(h1);
            const ovNode h3 = nextOf(n), h4 = nextOf(h3), p2 = nextOf(h4);
            QPointF q[8];
            if (!ovContour::initCurves(n, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]))
                continue;
            // Both far ends have to stay put, because the curves on the two sides are adjusted
            // together.
            if (inMoved(p0) || inMoved(p2))
                continue;
            const ovNode handles[4] = {h1, h2, h3, h4};
            if (n.isSmooth()) {
                CurveEx a(q[0], q[1], q[2], q[3]);
                CurveEx b(q[4], q[5], q[6], q[7]);
                a.smoothCurvature(b, true);
                // Only the inner control points are written back, so the on-curve ends keep their
                // positions.
                const QPointF out[4] = {a.points[1], a.points[2], b.points[1], b.points[2]};
                for (int k = 0; k < 4; ++k)
                    handles[k].setXY(out[k], true);
            } else if (stored) {
                // The handles return to their drag-start places before setSmartSharp runs, so one
                // step does not build on the result of the last.
                for (const ovNode& h : handles)
                    h.setXY(storedOr(stored, h), false);
                n.setSmartSharp(0.6);
            }
            for (const ovNode& h : handles) {
                h.changed();
                join(h);
            }
        }
    }

    if (alternative && !someOn) {
        for (const ovNode& h : movedNow) {
            if (!isHandle(h))
                continue;
            const ovNode prev = prevOf(h);
            // A handle belongs to the on-curve node beside it, and the previous side is tried
            // first. If that node moved as well, nothing is mirrored across it.
            if (!prev.isNull() && prev.isOn() && !inMoved(prev)) {
                const ovNode q = prevOf(prev);
                // An opposite handle already in the moved set, such as a G2 partner placed above,
                // keeps its position.
                if (q.isCurve() && !inMoved(q))
                    processAlternative(h, prev, q);
                continue;
            }
            const ovNode next = nextOf(h);
            if (!next.isNull() && next.isOn() && !inMoved(next)) {
                const ovNode q = nextOf(next);
                if (q.isCurve() && !inMoved(q))
                    processAlternative(h, next, q);
            }
        }
    }
}

void ovMoveNodesHelper::collectChanges(const QList<ovContourInfo>& contours, bool wholeShape)
{
    for (const ovContourInfo& ci : contours) {
        ci.contour().changed();
        // The rectangle starts from the stored one and only grows here, so several steps can add
        // up before a repaint. Nothing in this method clears it.
        const ovShapeData& data = ci.shapeData();
        QRectF r;
        if (data.hasProperty("rect_to_update"))
            data.getProperty("rect_to_update", r);
        if (wholeShape)
            r = r.united(data.boundingBox().normalized().adjusted(-25, -25, 25, 25));
        else
            r = r.united(ci.contour().getChangesRect());
        data.setProperty("rect_to_update", r);
    }
}
