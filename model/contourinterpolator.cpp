// Interpolation of the untouched points of an edited contour between its fixed points.
#include "model/contourinterpolator.h"

#include "model/ovnode.h"

#include <algorithm>
#include <cmath>

namespace {

// Equal within a relative 1e-12; against 0 only 0 itself is equal.
bool relEqual(double p, double q)
{
    return std::fabs(p - q) * 1e12 <= std::min(std::fabs(p), std::fabs(q));
}

// Lets a difference of 1e-12 pass next to 0, so such noise does not count as a move.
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

// Maps the original value o from the old span to the new one; c is the current value and serves to
// pick a side. If 0..100 becomes 10..130, o = 50 gives 10 + 0.5 * 120 = 70. With both ends unmoved
// the result is o, not c.
double interpolateValue(double o, double c, double new1, double new2, double old1, double old2, bool shiftOutside)
{
    const double d1 = new1 - old1, d2 = new2 - old2;
    if (new1 == old1 && new2 == old2)
        return o;
    // Nearly equal old ends would make the division below blow up, so the value is shifted with
    // the end on its side.
    if (std::fabs(old1 - old2) < 0.1)
        return c < old1 ? o + d1 : o + d2;
    // Outside the span the value keeps its distance from the nearer end instead of being
    // stretched. With the same spans, 120 becomes 120 + 30 = 150, where scaling would give 154.
    if (shiftOutside && (c < std::min(old1, old2) || c > std::max(old1, old2))) {
        if (old1 < old2)
            return o + (o > old1 ? d2 : d1);
        return o + (o < old2 ? d2 : d1);
    }
    return new1 + (o - old1) / (old2 - old1) * (new2 - new1);
}

// The point's own x is read as the current value before it is overwritten; its y is left alone.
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
    // With bothAxes the points have to coincide, otherwise nothing may move. Without it each axis
    // is judged alone, and there 0 matches nothing but an exact 0.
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
    // One byte per edited node, zero until prepareAll fills it, so prepareAll has to run before
    // interpolate.
    classification.assign(size_t(std::max(0, count)), 0);
}

void ContourInterpolator::prepareAll()
{
    std::fill(classification.begin(), classification.end(), uint8_t(MovX | MovY));
    for (size_t i = 0; i < permissions.size() && i < classification.size(); ++i) {
        const int p = permissions[i];
        classification[i] = p <= 0 ? 3 : p == 1 ? 6 : p == 2 ? 9 : 12;
    }
}

bool ContourInterpolator::isInterpolated(int i, bool horizontal) const
{
    // A node is interpolated on an axis when it lacks that axis's reference bit, so one node can
    // be fixed in x and free in y.
    return !(classification[size_t(i)] & (horizontal ? RefX : RefY));
}

// Treats the contour as a ring. Nodes before the first reference f and after the last one l lie in
// the same gap, so both runs use the pair l, f. With 6 nodes and references 1 and 4, nodes 2 and 3
// use (1, 4), while 5 and 0 use (4, 1).
QRectF ContourInterpolator::interpolate(bool horizontal)
{
    const int n = int(classification.size());
    int f = 0;
    while (f < n && isInterpolated(f, horizontal))
        ++f;
    // Without a reference node on this axis there is nothing to measure from, so nothing moves.
    if (f == n)
        return QRectF();
    int l = n - 1;
    while (l > f && isInterpolated(l, horizontal))
        --l;
    QRectF area;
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

// Old ends come from the reference contour and new ends from the edited one, read before the loop
// moves anything. Returns the area touched, or an empty rectangle when no node moved.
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
        // The new value is computed from the reference position, so running this again does not
        // add up shifts.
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
                const int j = (k + count) % std::max(1, count);
                if (j != i && edited.at(j).isCurve())
                    edited.at(j).move(offset, false);
            }
        // The old and new positions both count, and so do the nodes found on either side, because
        // the curves reaching them change shape too.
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
    // Nodes are paired by index across the contours and permissions, so a difference in count
    // means no pairing and nothing is changed.
    if (int(permissions.size()) != edited.nodesCount() || reference.nodesCount() != edited.nodesCount())
        return QRectF();
    ContourInterpolator ci(reference, permissions, edited, offOnly);
    ci.shiftOutside = shiftOutside;
    if (mode == InterpolateAll)
        ci.prepareAll();
    else
        return QRectF(); // the other modes classify nothing here
    return ci.interpolate(true) | ci.interpolate(false);
}
