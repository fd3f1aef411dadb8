// Structural edits of one contour: breaking (with a gap), extending an open end along its last
// segment, inserting a node without changing the shape, cleanup of superfluous nodes and handles.
#include "model/contour/ovcontour.h"

#include "model/contour/ovpointutils.h"
#include "model/preferences/ovrestoreround.h"
#include "model/shapes/penparameters.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Curve.h"

#include <cmath>

namespace {

// Changes one contour in place: splits it, lengthens its ends, adds nodes on the outline and
// removes superfluous ones. A position is a node index or a parameter t, whose whole part picks
// the segment and whose fraction is the place inside it. Segments are a cache derived from the
// nodes, so moving or inserting nodes is followed by clearSegments(), and insertions also renumber
// with updateIndices(). Both have to happen before segments or indices are used again.
double manhattan(const QPointF& a, const QPointF& b) { return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()); }

ovNode namelessCopy(const ovNode& n)
{
    // clone() gives the copy its own data, so clearing the name leaves the source node's name
    // alone.
    const ovNode k(n.impl()->clone());
    k.setName(QString());
    return k;
}

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }

} // namespace

// --- breaking ------------------------------------------------------------------------------------

bool ovContour::breakContour(int index) const
{
    // The second piece is discarded together with this local contour.
    ovContour dropped;
    return breakContour(index, dropped);
}

bool ovContour::breakContour(const ovNode& n) const { return breakContour(nodes().indexOf(n)); }

bool ovContour::breakContour(const ovNode& n, ovContour& second) const
{
    return breakContour(nodes().indexOf(n), second);
}

bool ovContour::breakContour(const ovNode& n, ovContour& second, ovNode& a, ovNode& b) const
{
    if (!breakContour(nodes().indexOf(n), second))
        return false;
    b = last();
    // b ends this contour and a starts what follows the break. Without a second piece, a is this
    // contour's own first node.
    a = second.isValid() ? second.first() : first();
    return true;
}

bool ovContour::breakContourExpanded(int index, double gap, ovContour& second) const
{
    if (index < 0 || !breakContour(index, second))
        return false;
    // With two pieces the break lies between last() of this contour and first() of second;
    // otherwise both loose ends are taken from this contour.
    if (second.isValid() && second.nodesCount() > 1) {
        for (const ovNode& n : {second.first(), last()}) {
            n.setSelected(false);
            n.setSmartAngleEnbl(false, false);
        }
        if (gap > 0) {
            // extrapolateLast() works on the end of the node list, so second is turned round,
            // extended and turned back.
            second.reverse();
            second.extrapolateLast(gap);
            second.reverse();
        }
    } else {
        for (const ovNode& n : {first(), last()}) {
            n.setSmartAngleEnbl(false, false);
            n.setSelected(false);
        }
        extrapolateFirst(gap);
    }
    // Shared by both cases. With a gap of 0 or less the extrapolations return at once and the
    // break stays without a gap.
    extrapolateLast(gap);
    changed();
    if (second.isValid())
        second.changed();
    return true;
}

bool ovContour::breakContourExpanded(const ovNode& n, double gap, ovContour& second) const
{
    // A null node becomes -1, which the index overload rejects before touching the contour.
    return breakContourExpanded(n.isNull() ? -1 : n.index(), gap, second);
}

// --- extending an end ----------------------------------------------------------------------------

void ovContour::extrapolateFirst(double length) const
{
    if (length <= 0)
        return;
    reverse();
    extrapolateLast(length);
    reverse();
}

// Lengthens the last segment by following its own polynomial past t = 1 up to t = D and storing
// the longer piece in the same nodes. length is a strength, not a distance: on a line of 300
// units, 1 gives D = 1.1 and an end 30 units further on.
void ovContour::extrapolateLast(double length) const
{
    ContourImpl* c = d();
    if (!c || length <= 0)
        return;
    const int n = c->checkSegments();
    if (n == 0)
        return;
    const CurveEx s = c->segments.last();
    const int cnt = s.countPoints;
    // Up to cnt nodes at the end of the list are overwritten below, so that many must exist.
    if (c->nodes.size() < cnt || cnt < 2)
        return;
    QPointF p[4] = {s.points[0], s.points[1], s.points[2], s.points[3]};
    // A handle lying on its end point makes the derivative there zero, so a point of the curve at
    // 0.3 or 0.7 is used as the handle instead.
    if (cnt == 4) {
        if (ovFuzzyEqual(p[1], p[0]))
            p[1] = s.calc(0.3);
        else if (ovFuzzyEqual(p[2], p[3]))
            p[2] = s.calc(0.7);
    }
    // Power form c0 + c1 t + c2 t^2 + c3 t^3 of the segment.
    QPointF k[4];
    // Needed just to measure the length; lines and quadratics are raised to an equal cubic.
    // Quadratic controls at 0, 3, 6 give handles at 2 and 4.
    ts::Curve asCubic;
    switch (cnt) {
    case 2:
        k[0] = p[0];
        k[1] = p[1] - p[0];
        asCubic = ts::Curve(tp(p[0]), tp(p[0] + (p[1] - p[0]) / 3), tp(p[1] - (p[1] - p[0]) / 3), tp(p[1]));
        break;
    case 3:
        k[0] = p[0];
        k[1] = 2 * (p[1] - p[0]);
        k[2] = p[0] - 2 * p[1] + p[2];
        asCubic = ts::Curve(tp(p[0]), tp((p[0] + 2 * p[1]) / 3), tp((2 * p[1] + p[2]) / 3), tp(p[2]));
        break;
    default:
        k[0] = p[0];
        k[1] = 3 * (p[1] - p[0]);
        k[2] = 3 * (p[0] - 2 * p[1] + p[2]);
        k[3] = -p[0] + 3 * p[1] - 3 * p[2] + p[3];
        asCubic = ts::Curve(tp(p[0]), tp(p[1]), tp(p[2]), tp(p[3]));
        break;
    }
    const double len = asCubic.len(10);
    // Written as a negation so that a NaN length stops here as well as zero.
    if (!(len > 0))
        return;
    // The cap is reached once length is len / 75: on 300 units, length 1 gives D = 1.1, and 4 or
    // more gives 1.4.
    const double D = 1 + std::min(0.4, 30 * length / len);
    bool replaced = false;
    if (cnt == 4) {
        // The derivative at t = 1 shows which axis the end mostly runs along. Turning points are
        // sought on that axis, as roots of c1 + 2 c2 t + 3 c3 t^2.
        const QPointF end = k[1] + 2 * k[2] + 3 * k[3];
        const bool useX = std::fabs(end.x()) > std::fabs(end.y());
        const double c1 = useX ? k[1].x() : k[1].y(), c2 = useX ? k[2].x() : k[2].y(), c3 = useX ? k[3].x() : k[3].y();
        QVector<double> roots;
        if (c3 == 0) {
            if (c2 != 0)
                roots << -c1 / (2 * c2);
        } else {
            const double disc = 4 * c2 * c2 - 12 * c3 * c1;
            if (disc == 0) {
                roots << -2 * c2 / (6 * c3);
            } else if (disc > 0) {
                const double r0 = (std::sqrt(disc) - 2 * c2) / (6 * c3);
                double r1 = (-2 * c2 - std::sqrt(disc)) / (6 * c3);
                if (!(r1 > 0 && r1 < 1) && r0 > 0 && r0 < 1)
                    r1 = r0;
                roots << r0 << r1;
            }
        }
        // Only a turning point strictly between the old end and the new one matters. With c1 = 21,
        // c2 = -10 and c3 = 0 the root is 1.05, so D = 1.1 replaces the cubic and D = 1.04 does
        // not.
        for (double r : roots)
            replaced = replaced || (r > 1 && r < D);
        if (replaced) {
            // The segment would turn back inside the extension: a cubic through its start, its
            // middle, its end and the end mirrored through the middle instead.
            const QPointF q0 = p[0], q1 = correctedPoint(calculate(n - 0.5), 1e-5), q2 = p[3], q3 = 2 * p[3] - q1;
            // Solves for the handles of a cubic that passes q1 at t = 1/3 and q2 at t = 2/3. With
            // q0 to q3 at 0, 1, 2, 3, a is 24, b is 30 and the handles fall at 1 and 2.
            const QPointF a = 27 * q1 - 8 * q0 - q3, b = 27 * q2 - q0 - 8 * q3;
            p[0] = q0;
            p[1] = (2 * a - b) / 18;
            p[2] = (2 * b - a) / 18;
            p[3] = q3;
        }
    }
    if (!replaced) {
        // Putting D t in place of t scales the nth coefficient by D^n, so the same curve now
        // reaches at t = 1 the point it had at D. The lines after this turn the power form back
        // into control points.
        k[1] *= D;
        k[2] *= D * D;
        k[3] *= D * D * D;
        p[0] = k[0];
        if (cnt == 2) {
            p[1] = k[0] + k[1];
        } else if (cnt == 3) {
            p[1] = k[0] + k[1] / 2;
            p[2] = k[0] + k[1] + k[2];
        } else {
            p[1] = k[0] + k[1] / 3;
            p[2] = k[0] + 2 * k[1] / 3 + k[2] / 3;
            p[3] = k[0] + k[1] + k[2] + k[3];
        }
    }
    const int size = c->nodes.size();
    if (cnt == 2) {
        c->nodes[size - 2].setXY(p[0], true);
        c->nodes[size - 1].setXY(p[1], true);
    } else if (cnt == 3) {
        // The start of a quadratic is not written: it has not moved, and it may be an implied
        // point without a node of its own.
        c->nodes[size - 2].setXY(p[1], true);
        c->nodes[size - 1].setXY(p[2], true);
    } else {
        for (int i = 0; i < 4; ++i)
            c->nodes[size - 4 + i].setXY(p[i], true);
    }
    c->clearSegments();
}

// --- inserting a node ----------------------------------------------------------------------------

ovNode ovContour::insertSafeNodeTo(double t, double tolerance, const PenParameters* pen) const
{
    ContourImpl* c = d();
    if (!c || nodesCount() == 0)
        return ovNode();
    const double whole = roundHalfAway(static_cast<float>(t));
    const int count = c->nodes.size();
    // The double modulo also brings a negative index into range: with 4 nodes, -1 becomes 3.
    const int k = ((static_cast<int>(convertTtoEx(whole)) % count) + count) % count;
    const ovNode near = c->nodes[k];
    // The caller may thus get a node that was already there, found at the whole parameter nearest
    // to t: 2.9 looks at 3.
    if (QLineF(near.point(), calculate(t)).length() < tolerance)
        return near;
    return insertNodeTo(t, true, pen);
}

ovNode ovContour::insertNodeTo(double t, bool useEnds, const PenParameters* pen) const
{
    // The nodes around t decide the method: open end, whole parameter, line, cubic, then the two
    // quadratic cases. A null result means that nothing was inserted.
    ContourImpl* c = d();
    if (!c || nodesCount() == 0)
        return ovNode();
    if (!c->closed && useEnds) {
        const QPointF p = calculate(t);
        ovNode made;
        // Close to an open end the end node itself is doubled. If both ends lie within 0.1 of the
        // point, both are doubled and the copy of the last one is returned.
        if (QLineF(first().point(), p).length() < 0.1) {
            made = namelessCopy(first());
            insert(0, made);
        }
        if (QLineF(last().point(), p).length() < 0.1) {
            made = namelessCopy(last());
            add(made);
        }
        if (!made.isNull()) {
            c->clearSegments();
            c->updateIndices();
            return made;
        }
    }
    const double ex = convertTtoEx(t);
    int k = static_cast<int>(ex);
    if (!c->validateIndex(k))
        return ovNode();
    const ovNode a = c->nodes[k];
    const double whole = std::trunc(t);
    // A relative test for a whole t: 3.000000000001 passes because about 1 <= 3, while near zero
    // just 0 itself passes, as the right side is then 0.
    if (std::fabs(t - whole) * 1e12 <= std::min(std::fabs(t), std::fabs(whole))) {
        ovNode made = namelessCopy(a);
        if (a.isOff()) {
            // An off-curve node here means that the segment starts at the implied point midway
            // between two off-curve nodes; that point is made a real node.
            ovNode before;
            a.getPrev(before, ovNode::AnyNodeMask);
            if (!before.isOff())
                return ovNode();
            made = ovNode((before.point() + a.point()) / 2, ovNode::On, ovNode::Smooth);
        }
        insert(k, made);
        c->clearSegments();
        c->updateIndices();
        return made;
    }
    const QPointF p = correctedPoint(calculate(t), 1e-4);
    const int segCount = c->checkSegments();
    if (segCount > 0) {
        const CurveEx& s = c->segments[((static_cast<int>(t) % segCount) + segCount) % segCount];
        // Even with a fractional t the point can fall on the segment's start; then the node stored
        // for that start is returned and nothing is added.
        if (manhattan(p, s.first()) <= 0.1)
            return c->nodeAt(s.leftIdx);
    }
    ovNode next;
    a.getNext(next, ovNode::AnyNodeMask);
    if (next.isNull())
        return ovNode();
    const double f = t - whole;
    if (a.isOn() && next.isOn()) {
        const ovNode m(p, ovNode::On);
        m.rp();
        ContourImpl::calculateThickness(a, next, m, f, pen);
        // Selected just when both neighbours are, so both halves of a selected line stay selected.
        m.setSelected(a.isSelected() && next.isSelected());
        insert(k + 1, m);
        c->clearSegments();
        c->updateIndices();
        return m;
    }
    ovNode b, h2;
    // Asks for two distinct handles between a and b; comparing h2 with next rules out a lone
    // handle.
    if (a.isOn() && next.isCurve() && a.findNext(b, ovNode::On, 3) && b.getPrev(h2, ovNode::AnyNodeMask) && h2.isCurve() &&
        h2 != next) {
        const CurveEx seg(a.point(), next.point(), h2.point(), b.point());
        const CurveEx q = seg.copy(0, f), r = seg.copy(f, 1);
        const QPointF q1 = correctedPoint(q.points[1], 1e-4), q2 = correctedPoint(q.points[2], 1e-4);
        const QPointF r1 = correctedPoint(r.points[1], 1e-4), r2 = correctedPoint(r.points[2], 1e-4);
        const QPointF q3 = correctedPoint(q.points[3], 0.001);
        unsigned short kinds = ovNode::Smooth;
        if (a.isSelected() && b.isSelected())
            kinds |= ovNode::Selected;
        const ovNode m(q3, ovNode::On, kinds);
        m.rp();
        // m may have moved since it was built at q3. The handles get the same shift, so the two
        // beside m keep their place relative to it and the join stays smooth.
        const QPointF delta = m.point() - q3;
        ContourImpl::calculateThickness(a, b, m, f, pen);
        next.setXY(q1 + delta, false);
        // Each insertion at k + 2 pushes the earlier ones along, which gives a, next, q2, m, r1,
        // h2, b.
        insert(k + 2, ovNode(r1 + delta, ovNode::Curve));
        insert(k + 2, m);
        insert(k + 2, ovNode(q2 + delta, ovNode::Curve));
        h2.setXY(r2 + delta, false);
        c->clearSegments();
        c->updateIndices();
        return m;
    }
    ovNode o2;
    if (a.isOn() && next.isOff() && next.getNext(o2, ovNode::AnyNodeMask) && o2.isType(ovNode::On | ovNode::Off)) {
        // The tangent at t meets the tangents at the segment's ends in the two new control points.
        const QLineF l0 = tangentLine(t, 1), l1 = tangentLine(std::floor(t) + 1e-5, 1),
                     l2 = tangentLine(std::ceil(t) - 1e-5, 1);
        // angleTo() runs from 0 to 360 degrees, so nearly equal directions lie at both ends of
        // that range. A side with such tangents gets no control point.
        auto parallel = [](double angle) { return angle <= 2 || angle >= 358; };
        const bool par1 = parallel(l0.angleTo(l1)), par2 = parallel(l0.angleTo(l2));
        QPointF x1, x2;
        // Crossings beyond the drawn line pieces count too, and a missing one returns before the
        // contour is touched. For the controls (0,0), (50,100), (100,0) at the middle, the
        // crossings are (25,50) and (75,50).
        if ((!par1 && l0.intersects(l1, &x1) == QLineF::NoIntersection) ||
            (!par2 && l0.intersects(l2, &x2) == QLineF::NoIntersection))
            return ovNode();
        const ovNode m(correctedPoint(l0.p1(), 1e-5), ovNode::On, ovNode::Smooth);
        m.rp();
        replace(next, m);
        // The segment's end was implied between next and o2. With next gone it would shift, so it
        // becomes a real node.
        if (o2.isOff()) {
            const ovNode mid((next.point() + o2.point()) / 2, ovNode::On, ovNode::Smooth);
            insert(k + 2, mid);
        }
        // Inserting from back to front gives a, x1, m, x2, mid, o2, without mid when o2 is on the
        // curve.
        if (!par2)
            insert(k + 2, ovNode(correctedPoint(x2, 1e-5), ovNode::Off));
        if (!par1)
            insert(k + 1, ovNode(x1, ovNode::Off));
        c->clearSegments();
        c->updateIndices();
        m.setNodeState(m.nodeState() | ovNode::Smooth);
        changed();
        return m;
    }
    ovNode o0;
    if (a.isOff() && a.getPrev(o0, ovNode::AnyNodeMask) && o0.isOff() && next.isType(ovNode::On | ovNode::Off)) {
        // The segment starts at the implied on-curve point between o0 and a.
        const QLineF l0 = tangentLine(t, 1), l1 = tangentLine(std::floor(t) + 1e-5, 1),
                     l2 = tangentLine(std::ceil(t) - 1e-5, 1);
        auto parallel = [](double angle) { return angle <= 2 || angle >= 358; };
        const bool par1 = parallel(l0.angleTo(l1)), par2 = parallel(l0.angleTo(l2));
        QPointF x1, x2;
        if ((!par1 && l0.intersects(l1, &x1) == QLineF::NoIntersection) ||
            (!par2 && l0.intersects(l2, &x2) == QLineF::NoIntersection))
            return ovNode();
        // Split through the tangents at every parameter: putting the node beside the handle
        // instead, near the segment's ends, would move the outline by up to half a unit.
        const ovNode m(l0.p1(), ovNode::On, ovNode::Smooth);
        m.rp();
        // Both implied points are computed from these positions, which are taken before a leaves
        // the contour.
        const QPointF ap = a.point(), o0p = o0.point(), o2p = next.point();
        auto made = [](const QPointF& p, ovNode::NodeType type, unsigned short kinds) {
            const ovNode n(p, type, kinds);
            n.rp();
            return n;
        };
        // m takes the place of a at k; the insertions below build o0, midpoint, x1, m, x2,
        // midpoint, next around it.
        replace(a, m);
        if (next.isOff())
            insert(k + 1, made((ap + o2p) / 2, ovNode::On, ovNode::Smooth));
        if (!par2)
            insert(k + 1, made(x2, ovNode::Off, 0));
        if (!par1)
            insert(k, made(x1, ovNode::Off, 0));
        // Needs no test, unlike the end point: o0 and a are both off-curve here, so the start is
        // an implied point.
        insert(k, made((o0p + ap) / 2, ovNode::On, ovNode::Smooth));
        c->clearSegments();
        c->updateIndices();
        m.setNodeState(m.nodeState() | ovNode::Smooth);
        changed();
        return m;
    }
    return ovNode();
}

// --- cleanup and improvement ---------------------------------------------------------------------

bool ovContour::cleanup(double tolerance, bool spareNamed, bool spareMarked) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    // Read before noRound is built; the value decides whether the nodes are rounded at the end.
    const bool wasStrong = ovPreferences::editorStrongRound();
    ovRestoreRound noRound(false);
    c->sync();
    c->update();
    auto spared = [&](const ovNode& n) {
        return (spareNamed && n.hasName()) || (spareMarked && (n.impl()->flags() & 0x08));
    };
    bool changedAny = false;
    // Curves whose handles sit on their nodes are lines.
    {
        const QVector<ovNode> list = c->nodes;
        const int size = list.size();
        // Wraps round on a closed contour and gives a null node beyond the ends of an open one.
        auto at = [&](int i) { return c->closed ? list[((i % size) + size) % size] : (i >= 0 && i < size ? list[i] : ovNode()); };
        QVector<ovNode> kept;
        bool dropped = false;
        for (int i = 0; i < size; ++i) {
            const ovNode& h1 = list[i];
            const ovNode a = at(i - 1), h2 = at(i + 1), b = at(i + 2);
            // i + 1 < size keeps a handle pair that straddles the end of the list out of this
            // pass, since both handles are skipped by moving i forward.
            if (h1.isCurve() && !spared(h1) && a.isOn() && h2.isCurve() && b.isOn() && i + 1 < size &&
                manhattan(h1.point(), a.point()) <= 0.01 && manhattan(h2.point(), b.point()) <= 0.01) {
                ++i;
                dropped = true;
                continue;
            }
            kept << h1;
        }
        if (dropped) {
            setNodes(kept);
            changedAny = true;
        }
    }
    // i stays put after a removal, because the node that followed has slid into its place and must
    // be examined too.
    for (int i = 0; i < c->nodes.size();) {
        const ovNode n = c->nodes[i];
        if (spared(n)) {
            ++i;
            continue;
        }
        ts::Curve merged;
        const int code = n.canBeKilled(&merged, tolerance);
        const int size = c->nodes.size();
        if (code == 1) {
            c->removeRange(i, 1);
            c->updateIndices();
            changedAny = true;
        } else if (code == 4 && i > 0 && i + 2 < size) {
            // Two cubics meeting at n become one: their outer handles take the merged positions,
            // and n goes with the handle on either side. For n at 3, nodes 2 to 4 are removed and
            // 1 and 5 stay.
            c->nodes[i - 2].setXY(QPointF(merged.q1.x, merged.q1.y), false);
            c->nodes[i + 2].setXY(QPointF(merged.q2.x, merged.q2.y), false);
            c->removeRange(i - 1, 3);
            c->updateIndices();
            changedAny = true;
        } else if (code == 4 && i == 0 && c->closed && size > 5) {
            // The same merge across the seam: the cubic into node 0 has its handles at the end of
            // the list. They become the merged pair, and removing nodes 0 to 2 makes the far
            // on-curve node the first one.
            c->nodes[size - 2].setXY(QPointF(merged.q1.x, merged.q1.y), false);
            c->nodes[size - 1].setXY(QPointF(merged.q2.x, merged.q2.y), false);
            c->removeRange(0, 3);
            c->updateIndices();
            changedAny = true;
        } else {
            ++i;
        }
    }
    if (changedAny && c->closed && c->nodes.size() > 2) {
        const ovNode f = c->nodes.first(), l = c->nodes.last();
        // Removals can leave the last node on top of the first one. The closing segment would then
        // have almost no length, so the last node is dropped unless its name is spared.
        if (f.isOn() && l.isOn() && manhattan(f.point(), l.point()) <= 0.1 && !(spareNamed && l.hasName())) {
            c->removeRange(c->nodes.size() - 1, 1);
            c->updateIndices();
        }
        c->clearSegments();
    }
    if (wasStrong)
        doRoundNodes(c->nodes);
    // Sent even when nothing was removed; the return value tells the two cases apart.
    changed();
    return changedAny;
}

bool ovContour::improve() const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    bool any = false;
    // improve() stands before || on purpose: the other way round, the first success would keep the
    // remaining nodes from being improved.
    for (const ovNode& n : nodes())
        any = n.improve() || any;
    if (any)
        c->clearSegments();
    return any;
}
