// Interpolation of the untouched points of an edited contour between its fixed points.
#include "model/contour/contourinterpolator.h"

#include "model/shapes/ovnode.h"

#include "tessaron/geometry/Curve.h"

#include <algorithm>
#include <cmath>

namespace {

// Equal within a relative 1e-12; against 0 only 0 itself is equal.
bool relEqual(double p, double q)
{
    return std::fabs(p - q) * 1e12 <= std::min(std::fabs(p), std::fabs(q));
}

// Zero gets an absolute tolerance, because relEqual accepts nothing but 0 itself against 0: 0 and
// 1e-13 count as the same value here.
bool sameValue(double p, double q)
{
    if (p == 0 || q == 0)
        return std::fabs(p - q) <= 1e-12;
    return relEqual(p, q);
}

double axis(const QPointF& p, bool horizontal)
{
    return horizontal ? p.x() : p.y();
}

} // namespace

// Maps the original coordinate o along the straight line that takes old1 to new1 and old2 to new2.
// With the references going from 0 to 10 and from 100 to 130, o = 50 gives 10 + 50 / 100 * 120 =
// 70. The current value c does not enter the result; it serves to choose a branch.
double interpolateValue(double o, double c, double new1, double new2, double old1, double old2, bool shiftOutside)
{
    const double d1 = new1 - old1, d2 = new2 - old2;
    // With both references unmoved the point goes back to o, not to c, so a point displaced
    // earlier returns to its original place.
    if (new1 == old1 && new2 == old2)
        return o;
    // Nearly coincident references would make the division below blow up, so the point takes the
    // plain shift of one of them. This also serves a contour with a single fixed point, which
    // interpolate passes as both references, so that d1 equals d2.
    if (std::fabs(old1 - old2) < 0.1)
        return c < old1 ? o + d1 : o + d2;
    // Beyond the references the line would extrapolate and stretch; a shift keeps the distance to
    // the nearer one. For 0 to 10 and 100 to 130, a point at 120 becomes 120 + 30 = 150, where the
    // line would give 154.
    if (shiftOutside && (c < std::min(old1, old2) || c > std::max(old1, old2))) {
        if (old1 < old2)
            return o + (o > old1 ? d2 : d1);
        return o + (o < old2 ? d2 : d1);
    }
    return new1 + (o - old1) / (old2 - old1) * (new2 - new1);
}

void interpolatePointH(QPointF& point, const QPointF& original, const QPointF& new1, const QPointF& new2,
                       const QPointF& old1, const QPointF& old2, bool shiftOutside)
{
    point.setX(interpolateValue(original.x(), point.x(), new1.x(), new2.x(), old1.x(), old2.x(), shiftOutside));
}

void interpolatePointV(QPointF& point, const QPointF& original, const QPointF& new1, const QPointF& new2,
                       const QPointF& old1, const QPointF& old2, bool shiftOutside)
{
    point.setY(interpolateValue(original.y(), point.y(), new1.y(), new2.y(), old1.y(), old2.y(), shiftOutside));
}

NodePermission preparePermission(const QPointF& a, const QPointF& b, bool bothAxes)
{
    // In this mode the axes are all or nothing: (10, 20) against (10, 25) gives NoMove, though the
    // separate test below would give MoveX.
    if (bothAxes)
        return std::fabs(b.y() - a.y()) + std::fabs(b.x() - a.x()) <= 1e-12 ? MoveXY : NoMove;
    int p = 0;
    if (relEqual(a.x(), b.x()))
        p |= MoveX;
    if (relEqual(a.y(), b.y()))
        p |= MoveY;
    return NodePermission(p);
}

ContourInterpolator::ContourInterpolator(const ovContour& ref, const std::vector<NodePermission>& perms,
                                         const ovContour& edit, bool off)
    : permissions(perms), edited(edit), reference(ref), offOnly(off), count(edit.nodesCount())
{
    // Zero means neither fixed nor movable. A prepare step has to run before interpolate, which
    // finds no reference among zeros and returns an empty area.
    classification.assign(size_t(std::max(0, count)), 0);
}

void ContourInterpolator::prepareAll()
{
    std::fill(classification.begin(), classification.end(), uint8_t(MovX | MovY));
    for (size_t i = 0; i < permissions.size() && i < classification.size(); ++i) {
        const int p = permissions[i];
        // NoMove becomes RefX | RefY (3), MoveX becomes RefY | MovX (6), MoveY becomes RefX | MovY
        // (9) and MoveXY becomes MovX | MovY (12): an axis that may not move acts as a reference
        // for its neighbours.
        classification[i] = p <= 0 ? 3 : p == 1 ? 6 : p == 2 ? 9 : 12;
    }
}

uint8_t ContourInterpolator::getFlag(int i, const ovNode* point)
{
    if (i < 0 || count <= 0)
        return 0;
    ovNode n;
    if (point) {
        n = *point;
    } else {
        // The index wraps so that prepareExplicit can ask for i + 1 at the last point and get the
        // first: with count 8, 8 becomes 0.
        i %= count;
        n = edited.at(i);
    }
    if (!n.isOn() || size_t(i) >= permissions.size())
        return 0;
    if (n.isSelected() || permissions[size_t(i)] == NoMove)
        return RefX | RefY;
    uint8_t f = 0;
    if (n.isInterpolatedX()) {
        f |= MovX;
        markedX[i] = n.x();
    } else {
        f |= RefX;
    }
    if (n.isInterpolatedY()) {
        f |= MovY;
        markedY[i] = n.y();
    } else {
        f |= RefY;
    }
    return f;
}

void ContourInterpolator::prepareExplicit()
{
    if (int(permissions.size()) != count || int(classification.size()) != count)
        return;
    unsigned short prevType = ovNode::On;
    uint8_t f = 0;
    for (int i = 0; i < count; ++i) {
        const ovNode n = edited.at(i);
        uint8_t& b = classification[size_t(i)];
        if (n.isSelected()) {
            b = RefX | RefY;
            continue;
        }
        if (offOnly && !n.isOff()) {
            b = RefX | RefY;
            continue;
        }
        const bool movable = permissions[size_t(i)] != NoMove;
        if (n.isOn()) {
            f = getFlag(i, &n);
            if (f != 0) {
                const uint8_t moves = f & (MovX | MovY);
                // The quadratic points around the node go with it; a closed contour of such points
                // is walked once.
                ovNode at = n, next;
                // Walks forward over the run of Off points and ORs the node's moves into each. A
                // run between two marked nodes collects the moves of both, from the first node's
                // forward walk and the second node's backward walk.
                for (int steps = 0; steps < count && at.getNext(next, ovNode::Off); ++steps) {
                    const int j = next.index();
                    if (j < 0 || j >= count)
                        break;
                    classification[size_t(j)] = movable ? (classification[size_t(j)] | moves) : (RefX | RefY);
                    at = next;
                }
                at = n;
                for (int steps = 0; steps < count && at.getPrev(next, ovNode::Off); ++steps) {
                    const int j = next.index();
                    if (j < 0 || j >= count)
                        break;
                    classification[size_t(j)] = permissions[size_t(j)] != NoMove ? (classification[size_t(j)] | moves)
                                                                                 : (RefX | RefY);
                    at = next;
                }
            }
            b = movable ? f : (f & (RefX | RefY));
        } else if (n.isCurve()) {
            // A control point that does not directly follow an on-curve node belongs to the node
            // after it. In On, Curve, Curve, On the first Curve uses the flags of node 0 and the
            // second those of node 3.
            if (prevType != ovNode::On)
                f = getFlag(i + 1);
            b = movable ? (f & (MovX | MovY)) : 0;
        } else {
            b = movable ? (b & (MovX | MovY)) : 0;
        }
        prevType = n.nodeType();
    }
    // Marked points outside the span of the references stay where they are.
    for (bool horizontal : {true, false}) {
        const uint8_t ref = horizontal ? RefX : RefY, mov = horizontal ? MovX : MovY;
        bool any = false;
        double lo = 0, hi = 0;
        for (int i = 0; i < count; ++i) {
            if (!(classification[size_t(i)] & ref))
                continue;
            // The span is measured on the edited positions, where the moved references now are.
            // With references at x 0 and 100, a mark at 130 loses MovX and gains RefX, while one
            // at 60 stays free.
            const double v = axis(edited.at(i).point(), horizontal);
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
        for (const auto& m : horizontal ? markedX : markedY) {
            if (any && m.second >= lo && m.second <= hi)
                continue;
            if (!any)
                continue;
            uint8_t& b = classification[size_t(m.first)];
            b = uint8_t((b & ~mov) | ref);
        }
    }
}

bool ContourInterpolator::is_flat(const ovNode& point, bool horizontal) const
{
    if (!point.isOn())
        return false;
    if (!point.isG2())
        return true;
    QPointF prev, next;
    if (!point.getPrev(prev, ovNode::Curve) || !point.getNext(next, ovNode::Curve))
        return false;
    // Equal x means a vertical tangent, so a call with horizontal set asks about a vertical one.
    // The previous handle alone is compared, though both have to exist.
    return std::fabs(axis(point.point(), horizontal) - axis(prev, horizontal)) <= 1e-5;
}

bool ContourInterpolator::isExtreme(int i, bool horizontal)
{
    const ovNode n = reference.at(i);
    if (!n.isOn())
        return false;
    if (n.isExtreme(horizontal, true, 0) || std::fabs(n.angle()) > 60)
        return true;
    const uint8_t ref = horizontal ? RefX : RefY;
    const int last = count - 1;
    bool extreme = false;
    QPointF p0, p1, p2, p3;
    auto hasExtremum = [&] {
        const ts::Curve c(ts::Point(p0.x(), p0.y()), ts::Point(p1.x(), p1.y()), ts::Point(p2.x(), p2.y()),
                          ts::Point(p3.x(), p3.y()));
        return c.hasExtrema(horizontal, !horizontal);
    };
    if (ovContour::initCurve(n, true, p0, p1, p2, p3) && hasExtremum()) {
        const int j = i == 0 ? last : i - 1;
        if (j >= 0 && j < int(classification.size()))
            classification[size_t(j)] |= ref;
        extreme = true;
    }
    if (ovContour::initCurve(n, false, p0, p1, p2, p3) && hasExtremum()) {
        const int j = i == last ? 0 : i + 1;
        if (j < int(classification.size()))
            classification[size_t(j)] |= ref;
        extreme = true;
    }
    return extreme;
}

void ContourInterpolator::prepareImplicit()
{
    if (count == 0 || reference.nodesCount() != count || int(classification.size()) != count)
        return;
    const bool closed = edited.isClosed();
    auto neighbour = [&](int i, int step) {
        const int j = i + step;
        if (j >= 0 && j < count)
            return j;
        return closed ? (j + count) % count : -1;
    };
    for (int i = 0; i < count; ++i) {
        const ovNode n = edited.at(i);
        uint8_t& b = classification[size_t(i)];
        const bool movable = size_t(i) < permissions.size() && permissions[size_t(i)] != NoMove;
        if (n.isSelected() || (offOnly && !n.isOff())) {
            b = RefX | RefY;
        } else if (!offOnly && n.isOn() && n.isSmooth() && n.isG2()) {
            // h stands for equal y, a horizontal tangent, and v for equal x. A G2 node with h
            // alone gets 14, that is RefY with both move bits: it slides along x and holds its y.
            // A slanted tangent has neither and is held on both axes.
            const bool h = is_flat(n, false);
            const bool v = is_flat(n, true);
            const uint8_t f = uint8_t((MovX | MovY) | (h ? 0 : RefX) | (v ? 0 : RefY));
            b = f;
            for (int step : {1, -1}) {
                const int j = neighbour(i, step);
                if (j >= 0 && edited.at(j).isCurve())
                    classification[size_t(j)] = f;
            }
        } else if (movable) {
            if (n.isOn() && (n.isInterpolatedX() || n.isInterpolatedY())) {
                b |= (n.isInterpolatedX() ? MovX : 0) | (n.isInterpolatedY() ? MovY : 0);
            } else {
                b |= isExtreme(i, true) ? RefX : MovX;
                b |= isExtreme(i, false) ? RefY : MovY;
            }
        } else {
            b = RefX | RefY;
            if (n.isCurve())
                for (int step : {1, -1}) {
                    // Moving a node in interpolateRange drags the adjacent handles along, so a
                    // fixed handle also needs its node fixed.
                    const int j = neighbour(i, step);
                    if (j >= 0 && edited.at(j).isOn())
                        classification[size_t(j)] = RefX | RefY;
                }
        }
    }
    // The outermost on-curve points hold the outline in place.
    int maxX = -1, minX = -1, maxY = -1, minY = -1;
    for (int i = 0; i < count; ++i) {
        const ovNode r = reference.at(i);
        if (!r.isOn())
            continue;
        const QPointF p = r.point();
        if (maxX < 0 || p.x() > reference.at(maxX).x())
            maxX = i;
        if (minX < 0 || p.x() < reference.at(minX).x())
            minX = i;
        if (maxY < 0 || p.y() > reference.at(maxY).y())
            maxY = i;
        if (minY < 0 || p.y() < reference.at(minY).y())
            minY = i;
    }
    // The outermost point is looked up in the reference contour but its tangent in the edited one.
    // A G2 node passes when its tangent is level at the extreme; an on-curve node that is not G2
    // passes at once.
    for (int i : {maxY, minY})
        if (i >= 0 && is_flat(edited.at(i), false))
            classification[size_t(i)] |= RefY;
    for (int i : {maxX, minX})
        if (i >= 0 && is_flat(edited.at(i), true))
            classification[size_t(i)] |= RefX;
    if (!closed) {
        // An open contour has no neighbour to wrap to, so its ends become references and each run
        // of free points lies between two of them.
        classification.front() = RefX | RefY;
        classification.back() = RefX | RefY;
    }
}

bool ContourInterpolator::isInterpolated(int i, bool horizontal) const
{
    // Decided by the reference bit alone: a point with both RefX and MovX is fixed on x, and one
    // with no bits is part of a run, though interpolateRange will not move it.
    return !(classification[size_t(i)] & (horizontal ? RefX : RefY));
}

QRectF ContourInterpolator::interpolate(bool horizontal)
{
    const int n = int(classification.size());
    int f = 0;
    while (f < n && isInterpolated(f, horizontal))
        ++f;
    if (f == n)
        return QRectF();
    int l = n - 1;
    while (l > f && isInterpolated(l, horizontal))
        --l;
    QRectF area;
    // The points before the first reference and after the last one form one stretch across the
    // start of the contour, so both take l and f. With references 2 and 5 among 8 points, 6, 7, 0
    // and 1 lie between 5 and 2.
    if (f != 0)
        area |= interpolateRange(horizontal, 0, f - 1, l, f);
    if (l < n - 1)
        area |= interpolateRange(horizontal, l + 1, n - 1, l, f);
    int a = f;
    for (int i = f + 1; i <= l; ++i) {
        if (isInterpolated(i, horizontal))
            continue;
        if (i > a + 1)
            area |= interpolateRange(horizontal, a + 1, i - 1, a, i);
        a = i;
    }
    return area;
}

QRectF ContourInterpolator::interpolateRange(bool horizontal, int first, int last, int ref1, int ref2)
{
    const double R1 = axis(reference.at(ref1).point(), horizontal), R2 = axis(reference.at(ref2).point(), horizontal);
    const double E1 = axis(edited.at(ref1).point(), horizontal), E2 = axis(edited.at(ref2).point(), horizontal);
    const uint8_t bit = horizontal ? MovX : MovY;
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto grow = [&](const QPointF& p) {
        x0 = any ? std::min(x0, p.x()) : p.x();
        y0 = any ? std::min(y0, p.y()) : p.y();
        x1 = any ? std::max(x1, p.x()) : p.x();
        y1 = any ? std::max(y1, p.y()) : p.y();
        any = true;
    };
    for (int i = first; i <= last; ++i) {
        if (size_t(i) >= permissions.size() || permissions[size_t(i)] == NoMove || !(classification[size_t(i)] & bit))
            continue;
        const ovNode node = edited.at(i);
        const QPointF cur = node.point();
        QPointF next = cur;
        const double o = axis(reference.at(i).point(), horizontal);
        // The target is computed from the reference contour, so displacements do not add up when a
        // point has already been moved.
        const double v = interpolateValue(o, axis(cur, horizontal), E1, E2, R1, R2,
                                          shiftOutside);
        if (horizontal)
            next.setX(v);
        else
            next.setY(v);
        if (sameValue(next.x(), cur.x()) && sameValue(next.y(), cur.y()))
            continue;
        const QPointF offset = next - cur;
        node.move(offset, false);
        // The control points of an on-curve point go with it.
        if (node.isOn())
            for (int k : {i - 1, i + 1}) {
                // Wraps at both ends: with 8 points, k = -1 becomes 7 and k = 8 becomes 0. A
                // handle with a move bit of its own that comes later in the run still lands on its
                // own interpolated place, since that is absolute and this shift is not added to
                // it.
                const int j = (k + count) % std::max(1, count);
                if (j != i && edited.at(j).isCurve())
                    edited.at(j).move(offset, false);
            }
        grow(cur);
        grow(next);
        QPointF around;
        if (node.findPrev(around, ovNode::NodeType(3), 3))
            grow(around);
        if (node.findNext(around, ovNode::NodeType(3), 3))
            grow(around);
    }
    return any ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF();
}

QRectF interpolateContour(const ovContour& reference, const std::vector<NodePermission>& permissions,
                          const ovContour& edited, bool offOnly, InterpolatePermission mode, bool shiftOutside)
{
    if (int(permissions.size()) != edited.nodesCount() || reference.nodesCount() != edited.nodesCount())
        return QRectF();
    ContourInterpolator ci(reference, permissions, edited, offOnly);
    ci.shiftOutside = shiftOutside;
    switch (mode) {
    case InterpolateExplicit: ci.prepareExplicit(); break;
    case InterpolateImplicit: ci.prepareImplicit(); break;
    case InterpolateAll: ci.prepareAll(); break;
    default: break;
    }
    // Each pass offsets one axis, so neither disturbs the coordinates the other interpolates from.
    return ci.interpolate(true) | ci.interpolate(false);
}
