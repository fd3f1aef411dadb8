/*
 * Repairs audit findings on a glyph's contours, and component references that no longer resolve. A
 * fix() typically turns the index or curve time kept in the finding into nodes or a segment,
 * returns false when they are not there, and otherwise edits the nodes in place and marks the
 * change. Nodes to be deleted are gathered as handles first, because deleting shifts the indexes.
 * Stem findings take another path: morphLayer() walks the shapes of the layer and sends their
 * nodes through the piecewise linear map in morphPoint().
 */
#include "model/glyph/scrutelfixes.h"

#include "model/storage/ovgraphics.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/penparameters.h"
#include "model/preferences/ovpreferences.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/curves/Approx.h"
#include "tessaron/pathlib/ContourSimplify.h"
#include "tessaron/support/Strings.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

// The repairs edit nodes and mark what they change; the audit item that calls them records the
// undo step and runs the audit again, so every index below refers to the outline the finding was
// made on.

namespace {

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }
QPointF qp(const ts::Point& p) { return QPointF(p.x, p.y); }

bool segmentAt(const ovContour& c, int index, CurveEx& out) { return c.isValid() && c.segment(out, index); }

ovNode nodeAt(const ovContour& c, int i)
{
    if (!c.isValid())
        return ovNode();
    return c.at(i);
}

// Removes the nodes by identity, so that the indexes of those still to go stay meaningful however
// the list shifts (and wraps on a closed contour).
void removeNodes(const ovContour& c, const QList<ovNode>& nodes)
{
    for (const ovNode& n : nodes)
        if (!n.isNull())
            c.removeOne(n);
    c.changed();
}

ts::Curve toCurve(const CurveEx& c) { return c.toCubic(); }

// The part of a cubic between two parameters; a part of no length is its end point four times.
ts::Curve part(const ts::Curve& c, double t0, double t1)
{
    if (t0 >= 1)
        return ts::Curve(c.q3, c.q3, c.q3, c.q3);
    if (t1 <= 0)
        return ts::Curve(c.q0, c.q0, c.q0, c.q0);
    return c.seg(std::max(0.0, t0), std::min(1.0, t1));
}

// Straightens a handle that is nearly level with, or nearly above, its node.
void straighten(ts::Point& handle, const ts::Point& node)
{
    // For a node at (100, 50), a handle at (130, 50.6) is 0.6 off level and 30 away, so its y
    // becomes 50. A handle closer than 1 in both directions has no clear direction and is left
    // alone.
    const double dx = std::fabs(handle.x - node.x), dy = std::fabs(handle.y - node.y);
    if (dy < 1 && dx > 1)
        handle.y = node.y;
    else if (dy > 1 && dx < 1)
        handle.x = node.x;
}

bool insertAt(const ovContour& c, const ovShape& shape, double t)
{
    if (!c.isValid())
        return false;
    const PenParameters pen = shape.getPenParameters();
    c.insertNodeTo(t, true, &pen);
    return true;
}

double polygonArea(const QPolygonF& p)
{
    // Shoelace sum, with the modulo supplying the edge from the last point to the first. The unit
    // square sums to 2 and gives 1; the absolute value drops the winding direction, and an empty
    // polygon gives 0.
    double a = 0;
    for (int i = 0; i < p.size(); ++i) {
        const QPointF& u = p[i];
        const QPointF& v = p[(i + 1) % p.size()];
        a += u.x() * v.y() - v.x() * u.y();
    }
    return std::fabs(a) / 2;
}

double polygonLength(const QPolygonF& p)
{
    // Counts the closing edge from the last point back to the first as well.
    double l = 0;
    for (int i = 0; i < p.size(); ++i) {
        const QPointF d = p[(i + 1) % p.size()] - p[i];
        l += std::hypot(d.x(), d.y());
    }
    return l;
}

void appendRendered(QPolygonF& poly, const ts::Curve& c)
{
    ts::Point pts[40];
    const unsigned n = c.render(pts, 40);
    for (unsigned i = 0; i < n; ++i)
        poly << qp(pts[i]);
}

double cross(const ts::Point& u, const ts::Point& v) { return u.x * v.y - u.y * v.x; }

// Aligns the line or handle with the axis: x for a vertical finding, y for a horizontal one.
bool alignDirection(const ovContour& contour, int index, double time, bool vertical)
{
    CurveEx s;
    if (!segmentAt(contour, index, s))
        return false;
    // The node before the end is the start of a line, but the last handle of a curve.
    const ovNode end = nodeAt(contour, s.rightIdx);
    ovNode p = nodeAt(contour, s.rightIdx - 1);
    if (end.isNull() || p.isNull())
        return false;
    auto coord = [vertical](const QPointF& q) { return vertical ? q.x() : q.y(); };
    auto set = [vertical](const ovNode& n, double v) {
        if (vertical)
            n.setX(v, false);
        else
            n.setY(v, false);
    };
    // A line has no handle to turn, so both ends move to their mean: ends at x 100 and 103 have
    // the mean 101.5.
    if (s.countPoints == 2) {
        const double v = correctValue((coord(s.points[0]) + coord(s.points[1])) / 2, 0.00001);
        set(p, v);
        set(end, v);
        end.changed();
        return true;
    }
    // A time in the second half means the finding is at the end of the curve, so the last handle
    // takes the coordinate of the end node. In the first half, the handle next to the start takes
    // that of the start node.
    if (time > 0.5) {
        set(p, coord(s.last()));
    } else if (time < 0.5) {
        // A cubic has its first handle two nodes before the end. With a single handle, the node
        // before the end serves both halves.
        if (s.countPoints == 4)
            p = nodeAt(contour, s.rightIdx - 2);
        if (p.isNull())
            return false;
        set(p, coord(s.points[0]));
    }
    // At exactly one half nothing is aligned, yet the repair counts as done.
    p.changed();
    contour.changed();
    return true;
}

} // namespace

// --- direction, flat and short segments --------------------------------------------------------

bool SxVertical::fix(const ovGlyph&, const ovLayer&) { return alignDirection(contourRef, index, timeValue, true); }

bool SxHorizontal::fix(const ovGlyph&, const ovLayer&) { return alignDirection(contourRef, index, timeValue, false); }

bool SxFlat::fix(const ovGlyph&, const ovLayer&)
{
    CurveEx s;
    if (!segmentAt(contourRef, index, s))
        return false;
    // Dropping the handles between the two end nodes turns the curve into a line. A segment that
    // is a line already passes through unchanged and counts as repaired.
    if (s.countPoints > 2) {
        QList<ovNode> gone;
        for (int k = 1; k < s.countPoints - 1; ++k)
            gone << nodeAt(contourRef, s.rightIdx - k);
        removeNodes(contourRef, gone);
    }
    return true;
}

bool SxShortSegment::fix(const ovGlyph&, const ovLayer&)
{
    const ovNode n = nodeAt(contourRef, node);
    if (n.isNull())
        return false;
    ovNode next, prev;
    QList<ovNode> gone;
    // Bit 2 of side stands for the following segment and bit 1 for the preceding one. A curve
    // loses its two handles together with the node: node 5 with a curve after it takes 6 and 7
    // along, and node 8 stays. If the marked side is a line, the node goes alone.
    if ((side & 2) && n.getNext(next, ovNode::AnyNodeMask) && next.isCurve())
        gone << nodeAt(contourRef, node + 2) << nodeAt(contourRef, node + 1) << n;
    else if ((side & 1) && n.getPrev(prev, ovNode::AnyNodeMask) && prev.isCurve())
        gone << n << nodeAt(contourRef, node - 1) << nodeAt(contourRef, node - 2);
    else
        gone << n;
    removeNodes(contourRef, gone);
    return true;
}

// --- node findings ------------------------------------------------------------------------------

bool SxSmooth::fix(const ovGlyph&, const ovLayer&)
{
    const ovNode n = nodeAt(contourRef, index);
    if (n.isNull())
        return false;
    n.setSmooth(true, false);
    contourRef.changed();
    return true;
}

bool SxZeroCurve::fix(const ovGlyph&, const ovLayer&)
{
    const ovNode h = nodeAt(contourRef, index);
    if (h.isNull())
        return false;
    ovNode before, after;
    const bool hasBefore = h.getPrev(before, ovNode::AnyNodeMask);
    const bool hasAfter = h.getNext(after, ovNode::AnyNodeMask);
    QPointF q;
    ovNode base;
    // The handle moves away from the on-curve node beside it, toward its other neighbour. When
    // both neighbours are on the curve, the one before is taken as the base.
    if (hasBefore && before.isOn() && hasAfter) {
        q = after.point();
        base = before;
    } else if (hasAfter && after.isOn() && hasBefore) {
        q = before.point();
        base = after;
    } else {
        return false;
    }
    const QPointF p = h.point();
    // One tenth of the way is enough to give the handle a direction: from (100, 100) toward (200,
    // 100) it lands on (110, 100).
    h.setXY(p + (q - p) / 10, true);
    h.changed();
    // Comes after the move, so that the on-curve node is updated against the new place of its
    // handle.
    base.updateSmooth(true);
    return true;
}

bool SxGenius::fix(const ovGlyph&, const ovLayer&)
{
    const ovNode n = nodeAt(contourRef, index);
    if (n.isNull())
        return false;
    n.updateG2();
    n.changed();
    contourRef.changed();
    return true;
}

// No change is made for a kink, and false reports that to the caller.
bool SxKink::fix(const ovGlyph&, const ovLayer&) { return false; }

bool SxEmptyCurve::fix(const ovGlyph&, const ovLayer&)
{
    if (!contourRef.isValid())
        return false;
    // Removes the node at index and the two before it, so for a cubic that ends at index the start
    // node remains and leads straight into the next segment.
    removeNodes(contourRef, {nodeAt(contourRef, index), nodeAt(contourRef, index - 1), nodeAt(contourRef, index - 2)});
    return true;
}

bool SxNotClosed::fix(const ovGlyph&, const ovLayer&)
{
    if (!contourRef.isValid())
        return false;
    contourRef.setClosed(true, true);
    return true;
}

bool SxOpenContour::fix(const ovGlyph&, const ovLayer&)
{
    if (!contourRef.isValid())
        return false;
    contourRef.setClosed(true, true);
    return true;
}

bool SxMergeCurves::fix(const ovGlyph&, const ovLayer&)
{
    if (!contourRef.isValid())
        return false;
    const int k = index, c = contourRef.nodesCount();
    // The node at k joins the two curves. Its outer handles take the merged positions, and the
    // joint goes with its inner handles: for k = 3 nodes 1 and 5 are set and 2, 3 and 4 removed,
    // which leaves the cubic 0, 1, 5, 6.
    if (k != 0 && k != c) {
        const ovNode a = nodeAt(contourRef, k - 2), b = nodeAt(contourRef, k + 2);
        if (a.isNull() || b.isNull())
            return false;
        a.setXY(handle1, true);
        b.setXY(handle2, true);
        removeNodes(contourRef, {nodeAt(contourRef, k + 1), nodeAt(contourRef, k), nodeAt(contourRef, k - 1)});
        return true;
    }
    // The joint is the first node, so the curve before it lies at the end of the list. With 12
    // nodes the handles 10 and 11 take the merged positions, nodes 0 to 2 go, and the old node 3
    // becomes the first, so the list does not begin with a handle.
    if (c < 3)
        return false;
    nodeAt(contourRef, c - 2).setXY(handle1, true);
    nodeAt(contourRef, c - 1).setXY(handle2, true);
    removeNodes(contourRef, {nodeAt(contourRef, 2), nodeAt(contourRef, 1), nodeAt(contourRef, 0)});
    return true;
}

bool SxEmptyVector::fix(const ovGlyph&, const ovLayer&)
{
    const ovNode n = nodeAt(contourRef, index);
    if (n.isNull())
        return false;
    removeNodes(contourRef, {n});
    return true;
}

bool SxEmptyContour::fix(const ovGlyph& glyph, const ovLayer& layer)
{
    if (!contourRef.isValid())
        return false;
    // The contour is emptied before it is taken out of its shape. The result tells whether a shape
    // on the layer gave it up.
    contourRef.clearNodes();
    return _remove_contour(glyph, layer, contourRef);
}

bool SxEmptyMove::fix(const ovGlyph& glyph, const ovLayer& layer)
{
    if (!contourRef.isValid())
        return false;
    contourRef.clearNodes();
    return _remove_contour(glyph, layer, contourRef);
}

bool SxTunni::fix(const ovGlyph&, const ovLayer&)
{
    CurveEx s;
    if (!segmentAt(contourRef, index, s))
        return false;
    const ovNode start = nodeAt(contourRef, s.leftIdx);
    ovNode h;
    // The first handle of the segment is needed to balance the curve, so a line is refused here.
    if (start.isNull() || !start.getNext(h, ovNode::AnyNodeMask) || !h.isCurve())
        return false;
    h.improve();
    contourRef.changed();
    return true;
}

// --- findings at a point of a curve ---------------------------------------------------------------

bool SxExtremum::fix(const ovGlyph&, const ovLayer&) { return insertAt(contourRef, shape, t); }

bool SxWeakExtremum::getCurves(CurveEx& a, CurveEx& b) const
{
    if (!contourRef.isValid())
        return false;
    const QVector<CurveEx> segments = contourRef.segments();
    const int n = segments.size();
    // The whole part of t is the segment and the fraction the place on it. The extremum belongs to
    // the nearer end: 3.9 picks segments 3 and 4, 3.1 picks 2 and 3.
    const int i = int(t);
    const double f = t - std::floor(t);
    if (i < 0 || i >= n)
        return false;
    int ia = i, ib = i + 1;
    if (f < 0.5) {
        ia = i - 1;
        ib = i;
    }
    // A closed contour wraps: with 5 segments, 0.1 picks 4 and 0. On an open contour the end has
    // no neighbour, which makes the lookup fail.
    if (ia < 0)
        ia = contourRef.isClosed() ? n - 1 : -1;
    if (ib >= n)
        ib = contourRef.isClosed() ? 0 : -1;
    if (ia < 0 || ib < 0)
        return false;
    a = segments[ia];
    b = segments[ib];
    // The merge in fix() writes two handles on each side of the joint, so both segments have to be
    // cubics.
    return a.countPoints == 4 && b.countPoints == 4;
}

bool SxWeakExtremum::canBeFixed() const
{
    // Uses the same lookup as fix(), so the two agree on which findings can be repaired.
    CurveEx a, b;
    return getCurves(a, b);
}

bool SxWeakExtremum::fix(const ovGlyph&, const ovLayer&)
{
    CurveEx ea, eb;
    if (!getCurves(ea, eb))
        return false;
    const double f = t - std::floor(t);
    const ts::Curve A = toCurve(ea), B = toCurve(eb);
    ts::Curve na, nb;
    // The node between the two curves moves to the extremum: the piece of the curve beyond it
    // joins the other curve.
    if (f >= 0.5) {
        // With t = 3.9, A is cut at 0.9: its last tenth is merged into B, and the rest stays as
        // the first curve. The other branch does the reverse with the head of B.
        nb = pnc_MergeCurves(part(A, f, 1), B);
        na = part(A, 0, f);
    } else {
        na = pnc_MergeCurves(A, part(B, 0, f));
        nb = part(B, f, 1);
    }
    // Levels the two handles that meet at the moved node, so that the node sits exactly on the
    // extremum and not just near it.
    straighten(na.q2, na.q3);
    straighten(nb.q1, nb.q0);
    // The index of the joint. The handles of the first curve are at k - 2 and k - 1, those of the
    // second at k + 1 and k + 2; the far end nodes of both curves are not written.
    const int k = ea.rightIdx;
    const ovContour& c = contourRef;
    const ovNode n0 = nodeAt(c, k), n1 = nodeAt(c, k - 1), n2 = nodeAt(c, k - 2), n3 = nodeAt(c, k + 1),
                 n4 = nodeAt(c, k + 2);
    n0.setXY(qp(na.q3), true);
    n1.setXY(qp(na.q2), true);
    n2.setXY(qp(na.q1), true);
    n3.setXY(qp(nb.q1), true);
    n4.setXY(qp(nb.q2), true);
    for (const ovNode& n : {n0, n1, n2, n3, n4})
        if (!n.isNull())
            n.changed();
    c.changed();
    return true;
}

bool SxWeakInflection::fix(const ovGlyph&, const ovLayer&)
{
    CurveEx s;
    const int i = int(t);
    if (!contourRef.isValid() || i < 0 || !segmentAt(contourRef, i, s))
        return false;
    // The refit below needs a cubic. Other segments get a node at the inflection instead.
    if (s.countPoints != 4)
        return insertAt(contourRef, shape, t);
    // The curve is sampled and one cubic is fitted to the samples, with the end directions of the
    // original, in the hope that the slight inflection disappears.
    const ts::Curve original = toCurve(s);
    ts::Point rendered[40];
    const unsigned count = original.render(rendered, 40);
    ts::ApproxAccurate fitter;
    fitter.start(original.q0);
    for (unsigned k = 0; k < count; ++k)
        fitter.go(rendered[k]);
    ts::Curve fitted = fitter.resolve(original.direction(0), original.direction(1), 4);
    // Rounding comes before the inflection test, so that the test judges the handles that would
    // really be stored.
    if (ovPreferences::editorStrongRound())
        for (ts::Point* p : {&fitted.q0, &fitted.q1, &fitted.q2, &fitted.q3}) {
            p->x = std::round(p->x);
            p->y = std::round(p->y);
        }
    // With these differences the curve is q0 + 3·a1·s + 3·a2·s² + a3·s³. The cross product of its
    // first and second derivatives is then proportional to qa·s² + qb·s + qc, whose roots are the
    // inflections.
    const ts::Point a1 = fitted.q1 - fitted.q0, a2 = fitted.q2 - fitted.q1 * 2 + fitted.q0,
                    a3 = fitted.q3 - fitted.q2 * 3 + fitted.q1 * 3 - fitted.q0;
    const double qa = cross(a2, a3), qb = cross(a1, a3), qc = cross(a1, a2);
    const double disc = qb * qb - 4 * qa * qc;
    double roots[2] = {0, 0};
    // A discriminant of 0.5 or less is treated as having no clear inflection, and the roots are
    // not computed.
    const int k = disc > 0.5 ? ts::quadraticSeg(roots, qa, qb, qc) : 0;
    const ovNode h1 = nodeAt(contourRef, s.leftIdx + 1), h2 = nodeAt(contourRef, s.leftIdx + 2);
    const double off = k == 1 ? std::fabs(roots[0] - 0.5) : 0;
    // The fit is accepted unless its single inflection lies between 0.01 and 0.1 from an end. A
    // root at 0.3 is 0.2 from the middle and passes; one at 0.05 is 0.45 away and goes on to the
    // second attempt. The end nodes are never written.
    if (disc <= 0.5 || k != 1 || off <= 0.4 || off >= 0.49) {
        h1.setXY(qp(fitted.q1), false);
        h2.setXY(qp(fitted.q2), false);
        h1.changed();
        h2.changed();
        contourRef.changed();
        return true;
    }
    // The refit keeps an inflection near an end: balance the original handles instead, when that
    // leaves the curve where it was.
    CurveEx improved = s;
    improved.improve(1.0);
    improved.round(ovPreferences::editorStrongRound());
    const ts::Curve better = toCurve(improved);
    // The original forward and the candidate backward form one closed loop, whose area is the gap
    // between the two curves.
    QPolygonF poly;
    poly << qp(original.q0);
    appendRendered(poly, original);
    ts::Curve back = better;
    back.reverse();
    poly << qp(back.q0);
    appendRendered(poly, back);
    const double length = polygonLength(poly);
    // The loop runs along both curves, so the ratio is about half the mean gap: curves 200 long
    // and 0.6 apart enclose 120 over a length of about 400, which is 0.3 and passes. A zero length
    // would divide by zero.
    if (length > 0 && polygonArea(poly) / length < 0.5) {
        h1.setXY(qp(better.q1), false);
        h2.setXY(qp(better.q2), false);
        h1.changed();
        h2.changed();
        contourRef.changed();
        return true;
    }
    // Nothing has been written by now: the fit and the balanced curve were local copies, so the
    // contour is as it was.
    return false;
}

// --- stems ----------------------------------------------------------------------------------------

bool SxStems::canBeFixed() const { return sameShape && layer.isValid() && !layer.isAutoLayer() && !pairs.empty(); }

bool SxStems::fix(const ovGlyph&, const ovLayer&)
{
    if (!sameShape || !layer.isValid() || pairs.empty())
        return false;
    // Horizontal stems have their edges at y positions, so a horizontal finding moves y and the
    // other kind moves x.
    morphLayer(layer, pairs, !horizontal, true);
    return true;
}

void morphPoint(QPointF& p, const std::vector<MorphPair>& pairs, bool alongX)
{
    if (pairs.empty())
        return;
    const double v = alongX ? p.x() : p.y();
    double w = v;
    // The pairs must be sorted by from, since the first and last serve as the limits. Beyond them
    // the point shifts along with the end pair; between two pairs it is interpolated. With 0 to 0,
    // 100 to 120 and 500 to 500, the value 50 becomes 60, 300 becomes 310 and 600 stays.
    if (v <= pairs.front().from) {
        w = v + pairs.front().to - pairs.front().from;
    } else if (v >= pairs.back().from) {
        w = v + pairs.back().to - pairs.back().from;
    } else {
        for (size_t i = 0; i + 1 < pairs.size(); ++i) {
            const MorphPair& lo = pairs[i];
            const MorphPair& hi = pairs[i + 1];
            if (v >= lo.from && v <= hi.from) {
                const double span = hi.from - lo.from;
                // Two pairs with the same from leave no span to divide by, so the target of the
                // lower one is taken.
                w = span == 0 ? lo.to : lo.to + (v - lo.from) * (hi.to - lo.to) / span;
                break;
            }
        }
    }
    if (alongX)
        p.setX(w);
    else
        p.setY(w);
}

void morphShapes(const QList<ovShape>& shapes, const QTransform& transform, const std::vector<MorphPair>& pairs,
                 bool alongX, QSet<unsigned long long>& done)
{
    for (const ovShape& shape : shapes) {
        // A shape reached twice must be morphed once, or its nodes would shift again. Components
        // are skipped because their outline belongs to the glyph they refer to.
        if (!shape.isValid() || done.contains(shape.identity()) || shape.isComponent())
            continue;
        // QTransform applies the left factor first: the shape's own transform, then those of the
        // composites around it.
        const QTransform t = shape.transform() * transform;
        if (shape.isComposite()) {
            // Marked before descending, so that a composite met again inside itself ends the
            // recursion.
            done.insert(shape.identity());
            morphShapes(shape.includesList(), t, pairs, alongX, done);
            continue;
        }
        const QTransform inverse = t.inverted();
        if (const QList<ovContour>* contours = shape.contours()) {
            for (const ovContour& c : *contours) {
                for (const ovNode& n : c.nodes()) {
                    // The pairs are in layer coordinates while nodes are stored in those of their
                    // shape. In a shape shifted by 100, a node at x 50 is morphed as 150; if that
                    // becomes 160, 60 is stored.
                    QPointF p = t.map(n.point());
                    morphPoint(p, pairs, alongX);
                    n.setXY(inverse.map(p), true);
                }
                c.changed();
            }
        }
        done.insert(shape.identity());
    }
}

void morphLayer(const ovLayer& layer, const std::vector<MorphPair>& pairs, bool alongX, bool allowStrongRound)
{
    if (!layer.isValid() || layer.isAutoLayer())
        return;
    // The rounding setting is shared by the whole application, so it is saved here and put back
    // after the walk. SxStems::fix() passes true and leaves it in force.
    const bool strong = ovPreferences::editorStrongRound();
    if (!allowStrongRound)
        ovPreferences::setEditorStrongRound(false);
    QSet<unsigned long long> done;
    morphShapes(layer.shapes(), QTransform(), pairs, alongX, done);
    ovPreferences::setEditorStrongRound(strong);
}

bool _remove_contour(const ovGlyph& glyph, const ovLayer& layer, const ovContour& contour)
{
    if (!glyph.isValid())
        return false;
    // Without a valid layer the active layer of the glyph is searched. The search stops at the
    // first shape that gives the contour up.
    const ovLayer l = layer.isValid() ? layer : glyph.activeLayer(true);
    if (!l.isValid())
        return false;
    for (const ovShape& shape : l.shapes())
        if (shape.removeContour(contour))
            return true;
    return false;
}

// --- components -----------------------------------------------------------------------------------

ovGlyph SxMissingComponent::replacementGlyph() const
{
    // An invalid shape yields a builder on an empty handle, which the test of c() below turns into
    // an empty result.
    const ovCompositeShapesBuilder builder(shape.isValid() ? ovObject(shape.shapeBuilder()) : ovObject());
    if (!package.isValid() || builder.c() == nullptr)
        return ovGlyph();
    const QString name = builder.glyphName();
    auto code = [](const QString& n) { return ts::Nametable::T.unc(n.toStdString()); };
    uint32_t u = code(name);
    // The search starts at 1 so that a leading dot, as in ".notdef", does not count as the start
    // of a suffix. "a.sc" is looked up whole first and then as "a".
    const int dot = name.indexOf(QLatin1Char('.'), 1);
    if ((u == 0 || u == ts::Nametable::kNoCode) && dot > 0)
        u = code(name.left(dot));
    if (u == 0 || u == ts::Nametable::kNoCode)
        return ovGlyph();
    // The lookup goes by code, so a glyph stored under a different name can stand in for the
    // missing one.
    return package.findUnicode(u);
}

QString SxMissingComponent::report() const
{
    if (!shape.isValid() || !shape.isComponent())
        return QStringLiteral("Invalid component");
    const ovCompositeShapesBuilder builder(shape.shapeBuilder());
    const QString g = builder.glyphName();
    // When the glyph itself is found, it is the layer that is missing, and the message says so.
    if (package.isValid() && package.findName(g, false).isValid())
        return QStringLiteral("This component points to a non-existing layer '%1' in glyph '%2'. Fix will use the "
                              "current layer.")
            .arg(builder.layerName(), g);
    return QStringLiteral("This component points to a non-existing glyph '%1'. Fix will use a suitable glyph or will "
                          "remove it.")
        .arg(g);
}

bool SxMissingComponent::canBeFixed() const
{
    if (!shape.isValid() || !shape.isComponent())
        return false;
    const ovCompositeShapesBuilder builder(shape.shapeBuilder());
    const QString layerName = layer.isValid() ? layer.name() : QString();
    const ovGlyph base = package.isValid() ? package.findName(builder.glyphName(), false) : ovGlyph();
    // The glyph exists, so the repair can do no more than switch the layer name; that helps if the
    // glyph has a layer named like the current one.
    if (base.isValid())
        return base.findLayer(layerName).isValid();
    const ovGlyph other = replacementGlyph();
    return other.isValid() &&
           (other.findLayer(builder.onlyLayerName()).isValid() || other.findLayer(layerName).isValid());
}

bool SxMissingComponent::fix(const ovGlyph&, const ovLayer&)
{
    if (!shape.isValid() || !shape.isComponent())
        return false;
    const ovCompositeShapesBuilder builder(shape.shapeBuilder());
    const QString layerName = layer.isValid() ? layer.name() : QString();
    // Takes the same two cases as canBeFixed(): an existing glyph gets another layer name, a
    // missing glyph gets a replacement.
    if (package.isValid() && package.findName(builder.glyphName(), false).isValid()) {
        builder.setLayerName(layerName);
        return builder.layer().isValid();
    }
    const ovGlyph other = replacementGlyph();
    if (!other.isValid())
        return false;
    builder.setGlyphName(other.name());
    // The layer name already in the reference is tried first with the new glyph; the name of the
    // current layer is used when that does not resolve.
    if (!builder.layer().isValid())
        builder.setLayerName(layerName);
    builder.changed();
    shape.changed();
    // Success means that the reference now leads to a layer, not merely that names were changed.
    return builder.layer().isValid();
}
