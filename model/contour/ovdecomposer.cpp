// Judging and rejoining loose contour ends, and cutting the outline of a junction at its corner
// nodes into overlapping closed contours.
#include "model/contour/ovdecomposer.h"

#include "model/contour/ovcontourinfo.h"
#include "model/shapes/ovnodeinfo.h"
#include "model/contour/ovpointutils.h"
#include "model/shapes/ovshapedata.h"

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuPath.h"
#include "tessaron/pathlib/ApuSimplify.h"
#include "tessaron/pathlib/BuildApuPath.h"
#include "tessaron/pathlib/ContourSimplify.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Parameters below this magnitude make two direction lines parallel.
constexpr double kParallel = 1e-12;
// Nodes this close (sum of the coordinate differences) continue each other.
constexpr double kCoincide = 0.001;

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }
QPointF qp(const ts::Point& p) { return QPointF(p.x, p.y); }

QPointF unit(const QPointF& v)
{
    const double l = std::hypot(v.x(), v.y());
    // A zero vector stays zero instead of being divided by its length.
    return l > 0 ? v / l : QPointF();
}

double length(const QPointF& v) { return std::hypot(v.x(), v.y()); }

// Node moves do not reach the contour's cached segments and areas.
void refresh(const ovContour& c)
{
    if (ContourImpl* d = c.d()) {
        d->clearSegments();
        d->clearCaches();
    }
}

bool isFirstOf(const ovNode& n, const ovContour& c) { return !n.isNull() && c.first() == n; }
bool isLastOf(const ovNode& n, const ovContour& c) { return !n.isNull() && c.last() == n; }

// The parameters ta, tb at which the infinite lines pa + ta*ua and pb + tb*ub meet; false when
// they are parallel.
bool intersectT(const QLineF& a, const QLineF& b, double& ta, double& tb)
{
    const QPointF ua = a.p2() - a.p1(), ub = b.p2() - b.p1();
    // The determinant is the cross product of the two directions. For a from (0,0) to (1,0) and b
    // from (3,-2) to (3,-1) it is -1, d is (3,-2), and so ta = 3 and tb = 2, which both give the
    // point (3,0).
    const double det = ub.x() * ua.y() - ua.x() * ub.y();
    if (std::fabs(det) <= kParallel)
        return false;
    const QPointF d = b.p1() - a.p1();
    ta = (ub.x() * d.y() - d.x() * ub.y()) / det;
    tb = (ua.x() * d.y() - ua.y() * d.x()) / det;
    return true;
}

bool lineCrossing(const QLineF& a, const QLineF& b, QPointF& at)
{
    // Crossings beyond the ends of the lines count too; only parallel lines fail.
    return a.intersects(b, &at) != QLineF::NoIntersection;
}

// The node at the same place in a fresh copy of its contour, so that a join can still read the
// outline as it was.
ovNode copyNode(const ovNode& n)
{
    const ovContour c = n.contour();
    if (!c.isValid())
        return ovNode();
    const ovContour copy = c.clone();
    return copy.at(c.nodes().indexOf(n));
}

// A piece of contour k between two parameters, with its node at one end dropped when it
// repeats the node it continues.
ovContour pieceOf(const ovContour& k, double t0, double t1, const ovNode& joinsFirst, const ovNode& joinsLast)
{
    const ovContour piece = k.cloneMappedByT(QTransform(), t0, t1);
    // The joined contour already holds this point, so keeping it would leave two nodes in one
    // place. The node count is tested again for the other end because this removal may have
    // emptied the piece.
    if (!joinsFirst.isNull() && piece.nodesCount() > 0 && piece.first().compare(joinsFirst, kCoincide, QPointF()))
        piece.removeOne(piece.first());
    if (!joinsLast.isNull() && piece.nodesCount() > 0 && piece.last().compare(joinsLast, kCoincide, QPointF()))
        piece.removeOne(piece.last());
    piece.updateIndices();
    return piece;
}

// The end nodes an overlap join takes away where they only continue the straight line of their
// neighbours. L ends the run, F starts the one that follows it.
void dropCollinearEnds(const ovNode& L, const ovNode& F)
{
    ovNode P, N;
    if (!L.getPrev(P, ovNode::On) || !F.getNext(N, ovNode::On))
        return;
    const QPointF l = L.point(), f = F.point();
    // Both ends go when both lie near the line from P to N: with P (0,0), L (10,1), F (20,-1) and
    // N (30,0) each is 1 away from it. Otherwise at most one goes, tested against the end that
    // would remain.
    if (ovDecomposer::_is_point_on_line(l, P.point(), N.point()) &&
        ovDecomposer::_is_point_on_line(f, P.point(), N.point())) {
        L.contour().removeOne(L);
        F.contour().removeOne(F);
    } else if (ovDecomposer::_is_point_on_line(l, P.point(), f)) {
        L.contour().removeOne(L);
    } else if (ovDecomposer::_is_point_on_line(f, N.point(), l)) {
        F.contour().removeOne(F);
    }
}

void appendUnique(QList<ovContour>& list, const ovContour& c)
{
    // Only validity is tested here. When both joins return the same contour it is listed twice,
    // until expandTwo filters the list by identity.
    if (c.isValid())
        list.append(c);
}

double angleProperty(const ovNode& n)
{
    double v = 0;
    n.getProperty("angle", v, 0);
    return v;
}

} // namespace

QLineF getDirection(const ovNode& n)
{
    const ovContour c = n.contour();
    if (!c.isValid())
        return QLineF();
    // The direction runs from a point slightly inside the contour to the node: just after a first
    // node, just before any other one. For an end node it therefore points out of the contour, and
    // positive parameters on the line lie ahead of the end. The node's index must be current.
    const double t = n.index() == 0 ? 0.001 : c.convertExToT(n.index()) - 0.001;
    const QLineF line(c.calculate(t), n.point());
    // A line of no length has no direction and is returned as it is.
    return line.length() > 0 ? line.unitVector() : line;
}

// Both nodes need their "angle" property set beforehand, as sortAround does.
bool _compare_indexes(ovNode& a, ovNode& b) { return angleProperty(a) < angleProperty(b); }

// --- judging two ends ----------------------------------------------------------------------------

bool ovDecomposer::getJointType(const ovNode& a, const ovNode& b, JointType& type) const
{
    // Both lines have unit length, so ta and tb are distances from the points just inside the two
    // ends, positive ahead of them and negative behind.
    const QLineF la = getDirection(a), lb = getDirection(b);
    double ta = 0, tb = 0;
    if (intersectT(la, lb, ta, tb)) {
        // A crossing this close to where either line starts gives no usable join.
        if (std::fabs(ta) < 0.1 || std::fabs(tb) < 0.1) {
            type = JointNone;
            return false;
        }
        if ((ta >= 0) == (tb >= 0)) {
            const double D = QLineF(a.point(), b.point()).length();
            // With equal signs the crossing lies ahead of both ends or behind both. Behind, or
            // farther away than 1.5 times the gap D, it cannot serve as a corner and the ends are
            // bridged directly: for D = 10, ta = 16 gives a cut-off.
            if (ta < 0 || tb < 0 || std::fabs(ta) > 1.5 * D || std::fabs(tb) > 1.5 * D) {
                type = JointCutOff;
                return true;
            }
            const double ratio = ta / tb;
            // One arm more than five times as long as the other is refused: ta = 2 and tb = 12
            // give about 0.17.
            if (ratio < 0.2 || ratio > 5) {
                type = JointNone;
                return false;
            }
            QPointF x;
            if (!lineCrossing(la, lb, x))
                return false;
            const double da = QLineF(a.point(), x).length(), db = QLineF(b.point(), x).length();
            // A crossing that falls outside a valid shape would add area as a corner, so it
            // becomes a cut-off.
            const bool outside = shape.isValid() && !shape.contains(x);
            type = D < (da + db) / 6 || outside ? JointCutOff : JointCorner;
            return true;
        }
    } else {
        const QPointF ua = la.p2() - la.p1(), ub = lb.p2() - lb.p1();
        // Parallel ends that point the same way are bridged directly. Those that point at each
        // other, or past each other, go on to the angle test, where 180 degrees makes them an
        // overlap.
        if (ovFuzzyEqual(ua, ub)) {
            type = JointCutOff;
            return true;
        }
    }
    // Reached when the crossing is ahead of one end and behind the other, or when parallel ends
    // point in opposite directions. An angle of 175 is 5 away from 180 and gives an overlap; 90
    // gives no join.
    const double alpha = la.angleTo(lb);
    if (std::fabs(alpha) < 10 || std::fabs(alpha - 180) < 10) {
        type = JointOverlap;
        return true;
    }
    type = JointNone;
    return false;
}

ovContour ovDecomposer::mergeNodes(const ovNode& a, const ovNode& b, const ovNode& otherA, const ovNode& otherB,
                                   JointType type, double extension) const
{
    // The joins edit the contours of a and b in place. Only the cut-off join reads otherA and
    // otherB, and JointNone yields an empty contour, which appendUnique leaves out.
    switch (type) {
    case JointOverlap:
        return _join_overlap(a, b, extension);
    case JointCutOff:
        return _join_cut_off(a, b, otherA, otherB, extension);
    case JointCorner:
        return _join_corner(a, b, extension);
    default:
        return ovContour();
    }
}

bool ovDecomposer::_is_point_on_line(const QPointF& point, const QPointF& from, const QPointF& to)
{
    const QPointF v = to - from, w = point - from;
    const double dot = v.x() * w.x() + v.y() * w.y();
    const double len2 = v.x() * v.x() + v.y() * v.y();
    // The projection must fall strictly between the ends, so the ends themselves fail. Equal from
    // and to give len2 = 0 and fail here too, before the division below. From (0,0) to (10,0), the
    // point (5,2) passes with distance 2, while (5,3) and (0,2) fail.
    if (!(dot > 0 && dot < len2))
        return false;
    const double cross = v.x() * w.y() - v.y() * w.x();
    return std::fabs(cross) / std::sqrt(len2) < 3;
}

// --- the three joins -----------------------------------------------------------------------------

ovContour ovDecomposer::_join_overlap(const ovNode& a, const ovNode& b, double extension) const
{
    const ovContour ca = a.contour(), cb = b.contour();
    if (!ca.isValid() || !cb.isValid())
        return ovContour();
    if (ca == cb) {
        // Fewer than three nodes cannot enclose an area, so such a contour is only lengthened at
        // both ends and stays open.
        if (ca.nodesCount() < 3) {
            ca.extrapolateFirst(extension);
            ca.extrapolateLast(extension);
        } else {
            dropCollinearEnds(ca.last(), ca.first());
            ca.setClosed(true, true);
        }
    } else {
        // The runs are turned so that a ends the first and b starts the second; the append then
        // connects exactly these two ends.
        if (isFirstOf(a, ca))
            ca.reverse();
        if (isLastOf(b, cb))
            cb.reverse();
        ca.updateIndices();
        cb.updateIndices();
        // This has to come before the append, while the last and first nodes are still the ones at
        // the seam.
        dropCollinearEnds(ca.last(), cb.first());
        ca.append(cb);
    }
    ca.updateIndices();
    return ca;
}

ovContour ovDecomposer::_join_cut_off(const ovNode& a, const ovNode& b, const ovNode& otherA, const ovNode& otherB,
                                      double extension) const
{
    const ovContour ca = a.contour(), cb = b.contour();
    if (!ca.isValid() || !cb.isValid())
        return ovContour();
    // These clones may be reversed below without changing the copies that the caller also hands to
    // the other join.
    const ovContour k3 = otherA.contour().isValid() ? otherA.contour().clone() : ovContour();
    const ovContour k4 = otherB.contour().isValid() ? otherB.contour().clone() : ovContour();
    const QTransform identity;

    if (ca != cb) {
        // The outline copy is turned along with its run, so that k3 continues from the end of ca
        // and k4 leads up to the start of cb.
        if (!isLastOf(a, ca)) {
            ca.reverse();
            k3.reverse();
        }
        if (!isFirstOf(b, cb)) {
            cb.reverse();
            k4.reverse();
        }
        ca.updateIndices();
        cb.updateIndices();
        // With no extension the ends are connected where they are.
        if (extension > 0) {
            if (!followOutline) {
                ca.extrapolateLast(extension);
                cb.extrapolateFirst(extension);
            } else {
                // The extended clones only serve to find the gap line between the lengthened ends;
                // ca and cb are still unchanged at this point.
                const ovContour e1 = ca.clone(), e2 = cb.clone();
                e1.extrapolateLast(extension);
                e2.extrapolateFirst(extension);
                const ovContour gap(QLineF(e1.last().point(), e2.first().point()));
                QList<QPointF> points;
                QList<double> onK3, onK4, onGap;
                bool continued = false;
                if (k3.isValid() && ovContour::getIntersPointsT(k3, identity, gap, identity, &points, &onK3, &onGap) &&
                    !onK3.isEmpty()) {
                    const double t = onK3.first();
                    // The old outline is followed from its start up to the gap line, but only when
                    // the hit is in its first half. With paramT1 = 8, a hit at 3 appends the piece
                    // from 0 to 3, while a hit at 5 is ignored and ca is extended straight.
                    if (t < k3.paramT1() / 2) {
                        ca.append(pieceOf(k3, 0, t, ca.last(), ovNode()));
                        continued = true;
                    }
                }
                if (!continued)
                    ca.extrapolateLast(extension);
                points.clear();
                onGap.clear();
                continued = false;
                if (k4.isValid() && ovContour::getIntersPointsT(k4, identity, gap, identity, &points, &onK4, &onGap) &&
                    !onK4.isEmpty()) {
                    const double t = onK4.first();
                    // The mirror case for the start of cb: the piece runs from the hit to the end
                    // of k4, so the hit must be in the second half.
                    if (t > k4.paramT1() / 2) {
                        cb.appendFront(pieceOf(k4, t, k4.paramT1(), ovNode(), cb.first()));
                        continued = true;
                    }
                }
                if (!continued)
                    cb.extrapolateFirst(extension);
            }
        }
        // The marks let decomposite4x find the connected ends for its second pass. They are set
        // before the append, after which ca.last() would be the far end of cb.
        ca.last().setSelected(true);
        cb.first().setSelected(true);
        ca.append(cb);
    } else {
        const ovContour c = ca;
        if (extension > 0) {
            if (!followOutline) {
                c.extrapolateFirst(extension);
                c.extrapolateLast(extension);
            } else {
                // One common direction makes the halves of k3 and k4 comparable with the two ends
                // of c: early parameters continue its last node, late ones lead to its first.
                for (const ovContour& k : {c, k3, k4})
                    if (k.isValid() && !k.isCW())
                        k.reverse();
                c.updateIndices();
                const ovContour e = c.clone();
                e.extrapolateFirst(extension);
                e.extrapolateLast(extension);
                const ovContour gap(QLineF(e.last().point(), e.first().point()));
                bool firstDone = false, lastDone = false;
                QList<QPointF> points;
                QList<double> onK, onGap;
                if (k3.isValid() && ovContour::getIntersPointsT(k3, identity, gap, identity, &points, &onK, &onGap) &&
                    !onK.isEmpty()) {
                    std::sort(onK.begin(), onK.end());
                    const double t = onK.last();
                    // The greatest hit on k3 decides which end it serves. With paramT1 = 8, a hit
                    // at 3 appends the piece from 0 to 3 to the end of c, while a hit at 6 puts
                    // the piece from 6 to 8 before its start.
                    if (t <= k3.paramT1() / 2) {
                        c.append(pieceOf(k3, 0, t, c.last(), ovNode()));
                        lastDone = true;
                    } else {
                        c.appendFront(pieceOf(k3, t, k3.paramT1(), ovNode(), c.first()));
                        firstDone = true;
                    }
                }
                points.clear();
                onK.clear();
                onGap.clear();
                if (k4.isValid() && ovContour::getIntersPointsT(k4, identity, gap, identity, &points, &onK, &onGap) &&
                    !onK.isEmpty()) {
                    std::sort(onK.begin(), onK.end());
                    const double t = onK.first();
                    // Here the smallest hit counts, and k4 may only serve the end that k3 has not.
                    // If k3 has extended the end and k4 is hit in its first half too, the start
                    // gets the straight extension below.
                    if (t >= k4.paramT1() / 2 && !firstDone) {
                        c.appendFront(pieceOf(k4, t, k4.paramT1(), ovNode(), c.first()));
                        firstDone = true;
                    } else if (t < k4.paramT1() / 2 && !lastDone) {
                        c.append(pieceOf(k4, 0, t, c.last(), ovNode()));
                        lastDone = true;
                    }
                }
                if (!firstDone)
                    c.extrapolateFirst(extension);
                if (!lastDone)
                    c.extrapolateLast(extension);
            }
        }
        c.first().setSelected(true);
        c.last().setSelected(true);
        // Two nodes enclose nothing, so such a contour stays open.
        if (c.nodesCount() > 2)
            c.setClosed(true, true);
    }
    ca.updateIndices();
    return ca;
}

ovContour ovDecomposer::_join_corner(const ovNode& a, const ovNode& b, double extension) const
{
    const ovContour ca = a.contour(), cb = b.contour();
    if (!ca.isValid() || !cb.isValid())
        return ovContour();
    // When both ends are on one contour, this reversal also makes b its first node, so the test on
    // b below does not turn it back.
    if (isFirstOf(a, ca)) {
        ca.reverse();
        ca.updateIndices();
    }
    if (isLastOf(b, cb)) {
        cb.reverse();
        cb.updateIndices();
    }
    const bool same = ca == cb;
    // The directions are read after the reversals and index updates, because getDirection picks
    // its side of the node by index.
    const QLineF da = getDirection(a), db = getDirection(b);
    const double alpha = da.angleTo(db);

    auto finish = [&] {
        // Nodes may have been moved directly, so the cached segments are dropped before the
        // contour is closed or joined.
        refresh(ca);
        ca.updateIndices();
        if (same) {
            ca.setClosed(true, true);
        } else {
            ca.append(cb);
            ca.updateIndices();
        }
    };

    ovNode h1, h2, on1, k1, k2, on2;
    // The rounded join needs a cubic on each side, with two handles and an on-curve node beyond
    // them, and an angle within 30 degrees of 0 or 180: 160 qualifies, 90 does not. If one of
    // these is lacking, the straight corner at the end of the method is used.
    const bool rounded = (std::fabs(alpha) < 30 || std::fabs(180 - alpha) < 30) && a.getPrev(h1, ovNode::Curve) &&
                         h1.getPrev(h2, ovNode::Curve) && h2.getPrev(on1, ovNode::On) && b.getNext(k1, ovNode::Curve) &&
                         k1.getNext(k2, ovNode::Curve) && k2.getNext(on2, ovNode::On);
    if (rounded) {
        const ts::Curve A(tp(on1.point()), tp(h2.point()), tp(h1.point()), tp(a.point()));
        const ts::Curve B(tp(b.point()), tp(k1.point()), tp(k2.point()), tp(on2.point()));
        // The last tenth of the curve into a and the first tenth of the curve out of b are cut
        // off. The existing nodes take on the shortened curves, and one new curve M replaces the
        // two tenths and the gap.
        const ts::Curve A1 = A.seg(0, 0.9), A2 = A.seg(0.9, 1), B1 = B.seg(0, 0.1), B2 = B.seg(0.1, 1);
        h2.setXY(qp(A1.q1), false);
        h1.setXY(qp(A1.q2), false);
        a.setXY(qp(A1.q3), false);
        b.setXY(qp(B2.q0), false);
        k1.setXY(qp(B2.q1), false);
        k2.setXY(qp(B2.q2), false);
        refresh(ca);
        refresh(cb);
        ts::Curve M = A2;
        ts::mergeCurve(M, B1);
        const double l1 = (M.q1 - M.q0).len(), l2 = (M.q2 - M.q1).len(), l3 = (M.q3 - M.q2).len();
        // Both handles of M get the mean length of its three control polygon sides and keep their
        // directions. Sides of 2, 4 and 6 give 4, so the first handle grows from 2 to 4 and the
        // second shrinks from 6 to 4. A handle of length 0 has no direction and is left alone.
        const double m = (l1 + l2 + l3) / 3;
        if (l1 != 0)
            M.q1 = M.q0 + (M.q1 - M.q0) * (m / l1);
        if (l3 != 0)
            M.q2 = M.q3 + (M.q2 - M.q3) * (m / l3);
        // These are the tangents at the outer nodes, kept because the simplification below may
        // turn them.
        const QPointF uA = unit(h2.point() - on1.point()), uB = unit(k2.point() - on2.point());

        // The run is built from new nodes, so the simplification works on a copy: shortened curve,
        // M, shortened curve, ten nodes in all.
        QVector<ovNode> run;
        for (const ovNode& n : {on1, h2, h1, a})
            run << ovNode(n.point(), n.nodeType());
        run << ovNode(qp(M.q1), ovNode::Curve) << ovNode(qp(M.q2), ovNode::Curve);
        for (const ovNode& n : {b, k1, k2, on2})
            run << ovNode(n.point(), n.nodeType());
        const ovShape temporary = ovShape::createInstance();
        temporary.clearContours();
        temporary.addContour(ovContour(run, false), false);
        ts::Shape data;
        temporary.copyToTsShape(data);
        ApuFreeAll();
        ApuCheckStatus();
        // If either call returns null, data still holds the run as it was copied, and that is what
        // gets assigned. Each path returned here has to be freed here.
        if (ApuCPath* path = pnc_Shape2Path(data, true, false, -1, -1)) {
            if (ApuCPath* simple = ApuSimplifyPath(path, true, true, false)) {
                pnc_Path2Shape(data, simple, false);
                ApuFreeCPath(simple);
            }
            ApuFreeCPath(path);
        }
        temporary.assign(data);

        const QList<ovContour>* refitted = temporary.contours();
        // The refitted run can only replace the old nodes if it came back as a single contour.
        if (refitted && refitted->size() == 1) {
            QVector<ovNode> list = refitted->front().nodes();
            if (list.size() > 3) {
                const ovNode& first = list.first();
                const ovNode& second = list[1];
                // The handle keeps its length but is turned back to the old tangent, so the curve
                // outside the run still meets it smoothly. With uA = (1,0), an offset of (3,4)
                // becomes (5,0).
                if (!second.isOn())
                    second.setXY(first.point() + uA * length(second.point() - first.point()), true);
                const ovNode& last = list.last();
                const ovNode& beforeLast = list[list.size() - 2];
                if (!beforeLast.isOn())
                    beforeLast.setXY(last.point() + uB * length(beforeLast.point() - last.point()), true);
            }
            // The first and last nodes repeat on1 and on2, which stay in their contours, so only
            // what lies between them is inserted.
            list.removeFirst();
            if (!list.isEmpty())
                list.removeLast();
            // Each node is removed through its own contour, because b, k1 and k2 may belong to cb.
            // After that on2 starts the following run, and the new nodes behind on1 lead up to it.
            for (const ovNode& n : {h2, h1, a, b, k1, k2})
                n.contour().removeOne(n);
            ca.updateIndices();
            cb.updateIndices();
            QVector<ovNode> fresh;
            for (const ovNode& n : list)
                fresh << ovNode(n.point(), n.nodeType());
            ca.insert(ca.nodes().indexOf(on1) + 1, fresh);
        } else {
            ca.updateIndices();
            const int at = ca.nodes().indexOf(a) + 1;
            // Without a usable refit, the two handles of M go in after a and form a cubic from a
            // to b once finish has connected the runs.
            ca.insert(at, QVector<ovNode>{ovNode(qp(M.q1), ovNode::Curve), ovNode(qp(M.q2), ovNode::Curve)});
        }
        finish();
        return ca;
    }

    const ovNode L = ca.last();
    ovNode P;
    QPointF x;
    // A sharp corner needs an on-curve node right before the last one and two lines that cross.
    // Otherwise the end is only extended and the runs are connected as they are.
    if (!L.getPrev(P, ovNode::AnyNodeMask) || !P.isOn() || !lineCrossing(getDirection(L), getDirection(cb.first()), x)) {
        ca.extrapolateLast(extension);
        finish();
        return ca;
    }
    ca.removeOne(L);
    ca.add(ovNode(x, ovNode::On));
    ca.updateIndices();
    // On a single contour the first node moves to the corner as well, so that the ends coincide on
    // closing. With two contours, the first node of cb stays and is reached from x along its own
    // direction.
    if (same)
        ca.first().setXY(x, true);
    finish();
    return ca;
}

// --- cutting and rejoining -----------------------------------------------------------------------

bool ovDecomposer::_break_two_nodes(const ovNode& a, const ovNode& b, ovNode& a1, ovNode& a2, ovNode& b1, ovNode& b2,
                                    QList<ovContour>& pieces) const
{
    if (!a.isLive() || !b.isLive())
        return false;
    const ovContour ca = a.contour(), cb = b.contour();
    if (!ca.isValid() || !cb.isValid())
        return false;
    if (ca != cb) {
        auto cut = [&](const ovContour& c, const ovNode& n, ovNode& e1, ovNode& e2) {
            // This is read before the break, which opens a closed contour into one run with the
            // cut at both its ends. An open contour is split in two instead, and the cut lies
            // between the end of the first part and the start of the second.
            const bool closed = c.isClosed();
            ovContour second;
            if (!c.breakContour(c.nodes().indexOf(n), second))
                return false;
            if (closed) {
                e1 = c.first();
                e2 = c.last();
            } else {
                e1 = c.last();
                e2 = second.isValid() ? second.first() : ovNode();
                if (second.isValid())
                    pieces << second;
            }
            return !e1.isNull() && !e2.isNull();
        };
        return cut(ca, a, a1, a2) && cut(cb, b, b1, b2);
    }
    const ovContour c = ca;
    ovContour second;
    if (!c.breakContour(c.nodes().indexOf(a), second))
        return false;
    // The ends at a are recorded before the cut at b, which may shorten this same run and give it
    // another last node.
    a1 = c.last();
    if (second.isValid()) {
        a2 = second.first();
        pieces << second;
    } else {
        a2 = c.first();
    }
    // If the contour was open, b can be in either part. The cut at b has to leave a further piece,
    // since otherwise there are not four separate ends.
    ovContour holder = c.hasNode(b) ? c : (second.isValid() && second.hasNode(b) ? second : ovContour());
    if (!holder.isValid())
        return false;
    ovContour rest;
    if (!holder.breakContour(holder.nodes().indexOf(b), rest) || !rest.isValid())
        return false;
    pieces << rest;
    b1 = holder.last();
    b2 = rest.first();
    return !a1.isNull() && !a2.isNull() && !b1.isNull() && !b2.isNull();
}

bool ovDecomposer::decomposite(const QList<QPair<ovNode, ovNode>>& pairs, QList<ovContour>& result,
                               double extension) const
{
    if (pairs.size() != 2)
        return false;
    const ovNode P = pairs[0].first, Q = pairs[0].second, R = pairs[1].first, S = pairs[1].second;
    // P and Q are the two sides of the first cut, R and S those of the second. All pairings are
    // judged before any join, because a join changes the contours from which the directions are
    // read.
    JointType tPR = JointNone, tQS = JointNone, tPS = JointNone, tQR = JointNone;
    const bool PR = getJointType(P, R, tPR);
    const bool QS = getJointType(Q, S, tQS);
    const bool PS = getJointType(P, S, tPS);
    const bool QR = getJointType(Q, R, tQR);
    // The copies keep the outline as it is before the joins, for the cut-off join to follow.
    const ovNode P2 = copyNode(P), Q2 = copyNode(Q), R2 = copyNode(R), S2 = copyNode(S);

    auto joins = [&](const ovNode& a, const ovNode& b, const ovNode& oa, const ovNode& ob, JointType ta,
                     const ovNode& c, const ovNode& d, const ovNode& oc, const ovNode& od, JointType tc) {
        // The second join works on what the first has left, so its two ends may by now be on one
        // contour, which it then closes.
        appendUnique(result, mergeNodes(a, b, oa, ob, ta, extension));
        appendUnique(result, mergeNodes(c, d, oc, od, tc, extension));
        return true;
    };
    // A pairing with two judged joins comes first, P with S and Q with R before P with R and Q
    // with S. If just one join is judged possible, its partner is made as an overlap: with only QR
    // found, P and S are overlapped.
    if (PS && QR)
        return joins(P, S, Q2, R2, tPS, Q, R, P2, S2, tQR);
    if (PR && QS)
        return joins(P, R, Q2, S2, tPR, Q, S, P2, R2, tQS);
    if (PS)
        return joins(P, S, Q2, R2, tPS, Q, R, P2, S2, JointOverlap);
    if (QR)
        return joins(P, S, Q2, R2, JointOverlap, Q, R, P2, S2, tQR);
    if (PR)
        return joins(P, R, Q2, S2, tPR, Q, S, P2, R2, JointOverlap);
    if (QS)
        return joins(P, R, Q2, S2, JointOverlap, Q, S, P2, R2, tQS);
    return false;
}

bool ovDecomposer::expandTwo(const ovNodeInfo& a, const ovNodeInfo& b, QList<ovContour>& result,
                             double extension) const
{
    return expandTwo(a.node(), b.node(), result, extension);
}

bool ovDecomposer::expandTwo(const ovNode& a, const ovNode& b, QList<ovContour>& result, double extension) const
{
    ovNode a1, a2, b1, b2;
    QList<ovContour> pieces;
    if (!_break_two_nodes(a, b, a1, a2, b1, b2, pieces))
        return false;
    const bool done = decomposite({qMakePair(a1, a2), qMakePair(b1, b2)}, result, extension);
    if (done) {
        QList<ovContour> unique;
        QSet<objId> seen;
        for (const ovContour& c : result) {
            // The filter covers the whole list, including contours that earlier calls added to it.
            if (seen.contains(c.identity()))
                continue;
            seen.insert(c.identity());
            // The area decides the direction, so stale caches must go first. A contour with
            // negative area is reversed, which gives the results one common orientation.
            refresh(c);
            if (c.getSquare() < 0) {
                c.reverse();
                c.updateIndices();
            }
            unique << c;
        }
        result = unique;
    }
    return done;
}

bool ovDecomposer::allIsClosed(const QList<ovContour>& contours)
{
    // An empty list counts as closed.
    return std::all_of(contours.begin(), contours.end(), [](const ovContour& c) { return c.isClosed(); });
}

// --- junctions and crossings ---------------------------------------------------------------------

bool ovDecomposer::decomposite4x(const QList<ovNodeInfo>& nodes, QList<ovContour>& result)
{
    if (nodes.isEmpty())
        return false;
    const ovObject owner = nodes.first().owner();
    const ovShape S = ovShape::isShape(owner) ? ovShape(owner) : ovShape();
    bool positive = false;
    QList<ovContour> backup;
    QList<NamedNodeData> names;
    if (S.isValid()) {
        positive = S.getSquare() > 0;
        // These clones of the uncut outline are compared with the four-node results at the end.
        if (const QList<ovContour>* list = S.contours())
            for (const ovContour& c : *list)
                backup << c.clone();
        S.getNamedNodes(names);
    }

    QList<ovNode> candidates;
    QSet<objId> deselected;
    for (const ovNodeInfo& info : nodes) {
        const ovNode n = info.node();
        const ovContour c = n.contour();
        // Each contour is cleared once, so that old selections are not taken for the ends marked
        // by the first pass.
        if (c.isValid() && !deselected.contains(c.identity())) {
            deselected.insert(c.identity());
            c.unselectAll();
        }
        if (n.isNull() || (S.isValid() && !S.hasNode(n)) || !n.isOn() || n.isSmooth())
            continue;
        if (S.isValid()) {
            const double theta = n.angle();
            // A corner stays if it is nearly straight or turns with the sign of the shape's area:
            // for a positive area 90 stays and -90 is dropped, for a negative one the reverse.
            if (!(std::fabs(theta) < 1 || (theta <= 0) != positive))
                continue;
        }
        candidates << n;
    }

    if (candidates.size() == 2)
        return expandTwo(candidates[0], candidates[1], result, 0.5);
    if (candidates.size() != 4)
        return false;

    // This second copy is put back if the first pass does not leave four marked ends.
    QList<ovContour> backup2;
    if (S.isValid())
        if (const QList<ovContour>* list = S.contours())
            for (const ovContour& c : *list)
                backup2 << c.clone();
    QPointF centre;
    for (const ovNode& n : candidates)
        centre += n.point();
    centre /= candidates.size();
    // The ends that the first pass marks are ordered around the same centre as the corners.
    auto sortAround = [&centre](QList<ovNode>& list) {
        // The angle runs counter-clockwise from 0 to below 360 and is stored on the node, where
        // the comparison reads it. A node to the right of the centre gets 0, one straight above it
        // 90.
        for (const ovNode& n : list)
            n.setProperty("angle", QLineF(centre, n.point()).angle());
        std::sort(list.begin(), list.end(), [](ovNode a, ovNode b) { return _compare_indexes(a, b); });
    };
    sortAround(candidates);
    const ovNode c0 = candidates[0], c1 = candidates[1], c2 = candidates[2], c3 = candidates[3];
    const ts::Curve quad(tp(c0.point()), tp(c1.point()), tp(c2.point()), tp(c3.point()));
    // The sorted corners must form a convex quadrilateral. Nothing has been cut yet, so nothing
    // needs restoring here.
    if (!quad.isConvex(nullptr))
        return false;

    const ovContour k0 = c0.contour(), k1 = c1.contour(), k2 = c2.contour();
    // Neighbouring corners are cut in pairs. If c0 and c1 share a contour that c2 is not on, the
    // pairs shift by one, so that c1 is cut together with a corner of another contour. The
    // extension of 0 leaves the lengthening to the second pass.
    if (k0 != k1 || (k0 == k1 && k1 == k2)) {
        expandTwo(c0, c1, result, 0);
        expandTwo(c2, c3, result, 0);
    } else {
        expandTwo(c1, c2, result, 0);
        expandTwo(c3, c0, result, 0);
    }

    QList<ovNode> ends;
    for (const ovContour& c : result) {
        QVector<ovNode> selected;
        c.getSelectedNodes(selected);
        for (const ovNode& n : selected)
            ends << n;
    }
    // In this file only _join_cut_off selects nodes, so the number of marked ends depends on the
    // joins the first pass chose.
    if (ends.size() != 4) {
        if (S.isValid())
            S.shapeData().assignContours(backup2);
        return false;
    }
    sortAround(ends);
    const ovNode e0 = ends[0], e1 = ends[1], e2 = ends[2], e3 = ends[3];
    // The second pass extends the ends straight instead of along the old outline. The flag is a
    // member and outlives this call, so it is set back after the joins.
    followOutline = false;
    if (e0.contour() == e1.contour() && e1.contour() == e3.contour()) {
        // With these three ends on one contour, e0 is paired with whichever of e1 and e3 is
        // farther away by index: with indices 0, 5 and 1 for e0, e1 and e3, it goes with e1.
        if (std::abs(e0.index() - e3.index()) <= std::abs(e0.index() - e1.index())) {
            expandTwo(e0, e1, result, 0.5);
            expandTwo(e3, e2, result, 0.5);
        } else {
            expandTwo(e0, e3, result, 0.5);
            expandTwo(e1, e2, result, 0.5);
        }
    } else if (e0.contour() == e1.contour()) {
        expandTwo(e0, e3, result, 0.5);
        expandTwo(e1, e2, result, 0.5);
    } else {
        expandTwo(e0, e1, result, 0.5);
        expandTwo(e3, e2, result, 0.5);
    }
    followOutline = true;

    // The loop removes contours from result, so it runs over a copy.
    const QList<ovContour> snapshot = result;
    for (const ovContour& c : snapshot) {
        const int count = c.nodesCount();
        if (count < 3) {
            result.removeAll(c);
            continue;
        }
        // A piece with four nodes stays only if the middle of one of its sides is within 0.1 of
        // the uncut outline. Otherwise it has no side in common with the shape and is dropped.
        if (count == 4) {
            bool touches = false;
            for (int i = 0; i < 4 && !touches; ++i) {
                const QPointF mid = (c.at(i).point() + c.at((i + 1) % 4).point()) / 2;
                for (const ovContour& k : backup) {
                    double t = 0, distance = 1;
                    if (k.findNearest(mid, t, distance, 0) && distance <= 0.1) {
                        touches = true;
                        break;
                    }
                }
            }
            if (!touches) {
                result.removeAll(c);
                continue;
            }
        }
        c.unselectAll();
        c.checkSmooth();
    }
    // The cuts and joins have replaced nodes, so the names read at the start are set again.
    if (S.isValid())
        S.setNamedNodes(names);
    return true;
}
