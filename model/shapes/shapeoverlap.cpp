// Overlap removal of a shape: the closed contours merged by the font-data library, then what the
// merge loses put back: start points, orientation, stacked nodes, node names and smoothness.
#include "model/shapes/shapeoverlap.h"

#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include <cmath>

namespace {

// The distance is the sum of both offsets: nodes 0.01 apart in x and 0.01 in y are 0.02 apart
// here.
double manhattan(const QPointF& a, const QPointF& b) { return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()); }

int onCurveCount(const ovContour& c)
{
    int n = 0;
    for (const ovNode& node : c.nodes())
        if (node.isOn())
            ++n;
    return n;
}

// Every node that can be smooth becomes smooth.
void checkSmooth(const ovContour& c)
{
    for (const ovNode& n : c.nodes())
        if (n.isOn())
            n.canBeSmooth(true);
}

// Through the font-data library; an empty list succeeds and leaves the result alone.
bool mergeContours(const QList<ovContour>& contours, QList<ovContour>& result)
{
    if (contours.isEmpty())
        return true;
    const ovShape temp = ovShape::createInstance();
    temp.clearContours();
    // Invalid or incomplete contours are dropped here and so are missing from the merged result.
    for (const ovContour& c : contours)
        if (c.isValid() && c.isComplete())
            temp.addContour(c, false);
    ts::Shape t;
    temp.d()->fillTsShapeAttributes(t);
    temp.d()->content()->fillTsContours(t, 0, nullptr, QTransform());
    // Any return value but zero is a failure; result is then left as it was.
    if (t.removeOverlap(true, 4) != 0)
        return false;
    temp.d()->assign(t);
    result = *temp.contours();
    return true;
}

} // namespace

// From each on-curve node c the run grows while the nodes right after it are on-curve and close to
// c itself, not to their predecessor, so a slow drift ends the run. An off-curve node ends it too.
// Groups hold at least two nodes, in contour order.
bool collectDuplicates(const ovContour& contour, QList<QList<ovNode> >& groups, double tolerance)
{
    const QVector<ovNode>& nodes = contour.nodes();
    const int n = nodes.size();
    const bool closed = contour.isClosed();
    int c = 0;
    while (c < n) {
        if (!nodes.at(c).isOn()) {
            ++c;
            continue;
        }
        // On a closed contour the run may pass the end of the list and go on at node 0 through the
        // modulo, but it stops short of the full circle: with n = 5 at most three nodes form a
        // group.
        const int end = closed ? c + n - 2 : n;
        QList<ovNode> group;
        int i = 1;
        for (; c + i < end; ++i) {
            const ovNode& m = nodes.at((c + i) % n);
            if (!m.isOn() || manhattan(m.point(), nodes.at(c).point()) > tolerance)
                break;
            if (group.isEmpty())
                group.append(nodes.at(c));
            group.append(m);
        }
        if (group.isEmpty()) {
            ++c;
            continue;
        }
        groups.append(group);
        // Here i is the offset of the first node outside the run, so no member of the run starts a
        // group of its own.
        c += i;
    }
    return !groups.isEmpty();
}

// After a removal k stays, because another node has moved into its place or node 0 has a new
// follower to test. Each pass either advances k or shortens the contour, so the loop ends.
void removeCoincidentOnCurve(const ovContour& contour, double tolerance)
{
    int k = 0;
    while (k < contour.nodesCount() && onCurveCount(contour) > 1) {
        const ovNode node = contour.at(k);
        ovNode next;
        if (!node.isOn() || !node.getNext(next, ovNode::On) || next == node ||
            manhattan(next.point(), node.point()) > tolerance) {
            ++k;
            continue;
        }
        // The first node stays, so that the start point does not move: its coincident follower goes.
        contour.removeOne(k == 0 ? next : node);
        contour.updateIndices();
    }
}

bool ovShape::removeOverlap(bool selectedOnly) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return false;
    // Strong rounding is off during the merge and set back before the failure return, so both
    // outcomes restore the preference. If it was on, the merged contours are rounded further down.
    const bool strong = ovPreferences::editorStrongRound();
    ovPreferences::setEditorStrongRound(false);

    QList<ovContour> open, aside, work;
    QList<QList<ovNode> > groups;
    for (const ovContour& c : data->contours) {
        if (!c.isClosed()) {
            open.append(c);
        } else if (!selectedOnly || c.hasSelected(1)) {
            work.append(c.clone());
            // Stacked nodes are recorded before the merge, while they still exist.
            collectDuplicates(c, groups, 0.02);
        } else {
            aside.append(c);
        }
    }
    QList<ovContour> result;
    const bool ok = mergeContours(work, result);
    QList<QPointF> starts;
    for (const ovContour& c : work)
        if (c.nodesCount() > 1 && c.at(0).isType(ovNode::On))
            starts.append(c.at(0).point());
    if (ok && !work.isEmpty() && !result.isEmpty()) {
        double before = 0, after = 0;
        for (const ovContour& c : work)
            before += c.area();
        for (const ovContour& c : result)
            after += c.area();
        // The signs of the summed areas are compared: with -500 before and 480 after, each merged
        // contour is reversed.
        if ((before >= 0) != (after >= 0))
            for (const ovContour& c : result)
                c.reverse();
    }
    ovPreferences::setEditorStrongRound(strong);
    if (!ok)
        return false;

    QList<NamedNodeData> named;
    // Names are read while the shape still has its old contours and given back once the new ones
    // are in.
    getNamedNodes(named);
    for (const ovContour& c : result) {
        if (strong) {
            c.doRound();
            removeCoincidentOnCurve(c, 0.01);
        }
        bool placed = false;
        for (int i = 0; i < starts.size(); ++i) {
            ovNode found;
            if (!c.findNearestNodeOn(starts.at(i), found) || found.distanceTo(starts.at(i)) > 0.1)
                continue;
            if (found.index() > 0)
                c.setStartPoint(found.index());
            // A start point is used up by the first contour with an on-curve node within 0.1 of
            // it, so two contours cannot claim the same one.
            starts.removeAt(i);
            placed = true;
            break;
        }
        if (!placed) {
            const int i = c.findStartPoint(QTransform());
            if (i > 0)
                c.setStartPoint(i);
        }
        checkSmooth(c);
    }

    // The old contours go only now, after the merge has succeeded; a failed one returned earlier
    // with the shape's contours still in place.
    data->clearContours();
    for (const ovContour& c : result) {
        for (int g = 0; g < groups.size(); ++g) {
            const QList<ovNode>& group = groups.at(g);
            if (group.isEmpty())
                continue;
            double dist = 0.02;
            ovNode found;
            if (!c.findNearestNode(group.front().point(), found, group.front().nodeType(), dist))
                continue;
            const int i = found.index();
            // The group's first node is the one found, so the rest are inserted behind it, last
            // one first. With A, B, C and A found at 4, C goes to 5, then B goes to 5 and pushes C
            // to 6.
            for (int j = group.size() - 1; j >= 1; --j) {
                const ovNode& n = group.at(j);
                c.insert(i + 1, ovNode(n.point(), n.nodeType(), n.nodeState() & ~ovNode::Selected));
            }
            c.updateIndices();
            // An emptied group is skipped for the remaining contours, so its nodes are put back
            // once.
            groups[g].clear();
        }
    }
    data->addContours(result);
    for (const QList<ovContour>* list : {&aside, &open})
        for (const ovContour& c : *list)
            if (c.isValid() && !data->contours.contains(c))
                data->addContour(c);
    setNamedNodes(named);
    s->changed();
    return true;
}
