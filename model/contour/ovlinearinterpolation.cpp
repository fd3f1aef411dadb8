// The interpolator over nodes anchored to guidelines.
#include "model/contour/ovlinearinterpolation.h"

#include <QSet>

namespace {

// Scratch properties that carry results between passes while the nodes keep their old coordinates.
// A missing property means that no pass has placed the node on that axis.
constexpr const char* kNewX = "__new_x";
constexpr const char* kNewY = "__new_y";

// The anchor's lines: the line of its guideline in each direction, or the one through its pin
// (an anchor with neither has none in that direction).
bool virtualLine(const ovNodeToGuidelineCoordsAnchor& a, bool horizontal, QLineF& line)
{
    const ovGuideLine g = horizontal ? a.horzGuideline() : a.vertGuideline();
    if (!g.isValid() && !a.hasLivePin())
        return false;
    line = horizontal ? a.virtualHorzLine() : a.virtualVertLine();
    return true;
}

// Proportional placement along one axis: b and d are the old positions of the two lines at the
// point, r and h the new ones, p the point's coordinate.
double between(double b, double r, double d, double h, double p)
{
    // Outside both lines the point moves with the nearer one: with b 10, r 12 and d 30, a point at
    // 5 goes to 7.
    if (p < b && p < d)
        return b < d ? r + p - b : h + p - d;
    if (b < p && d < p)
        return d < b ? r + p - b : h + p - d;
    // Between the lines the share of the gap is kept: b 10, r 20, d 30, h 40 takes 15 to 25. The
    // test also prevents a division by zero when both old lines coincide.
    if (d != b)
        return r + (h - r) * (p - b) / (d - b);
    return r + p - b;
}

void clearResults(const QVector<ovNode>& nodes)
{
    for (const ovNode& n : nodes) {
        n.removeProperty(kNewX);
        n.removeProperty(kNewY);
    }
}

} // namespace

double horzIntersection(const QLineF& l, const QPointF& p)
{
    if (l.y2() - l.y1() == 0)
        return p.x();
    // For a line from (0, 0) to (10, 20) and a point at y 5 this gives 2.5.
    return l.x1() + (p.y() - l.y1()) * (l.x2() - l.x1()) / (l.y2() - l.y1());
}

double vertIntersection(const QLineF& l, const QPointF& p)
{
    if (l.x2() - l.x1() == 0)
        return p.y();
    return l.y1() + (p.x() - l.x1()) * (l.y2() - l.y1()) / (l.x2() - l.x1());
}

QPointF interolateBetweenVertLines(const QLineF& l1, const QLineF& l2, const QLineF& l3, const QLineF& l4,
                                   const QPointF& p)
{
    // All four lines are measured at the point's own y, so slanted lines give each point its own
    // pair of old and new positions.
    return QPointF(between(horzIntersection(l1, p), horzIntersection(l2, p), horzIntersection(l3, p),
                           horzIntersection(l4, p), p.x()),
                   p.y());
}

QPointF interolateBetweenHorzLines(const QLineF& l1, const QLineF& l2, const QLineF& l3, const QLineF& l4,
                                   const QPointF& p)
{
    return QPointF(p.x(), between(vertIntersection(l1, p), vertIntersection(l2, p), vertIntersection(l3, p),
                                  vertIntersection(l4, p), p.y()));
}

void LinearInterpolationImpl::release()
{
    ObjectImpl::release();
    anchors.clear();
    snapshots.clear();
    contours.clear();
    horzAnchors.clear();
    vertAnchors.clear();
    guidelines.clear();
    anchorByNode.clear();
}

void LinearInterpolationImpl::prepare()
{
    // Only the two direction lists are rebuilt from nothing. Known contours stay listed, and their
    // snapshots are refreshed below.
    horzAnchors.clear();
    vertAnchors.clear();
    for (const ovAnchor& a : anchors) {
        if (!a.isLive() || a.type() != 187 || !a.isValid())
            continue;
        const ovNodeToGuidelineCoordsAnchor na(a);
        const ovNode node = na.node();
        const ovContour c = na.contour();
        if (!node.isLive() || !c.isLive())
            continue;
        // With several anchors on one node the last one wins, here and in the initial lines.
        anchorByNode.insert(node.identity(), a);
        // A contour met for the first time is cloned; a known one has its current nodes copied
        // into the existing snapshot. Either way the snapshot belongs to the same moment as the
        // initial lines stored below, and interpolation relies on that pairing.
        if (!contours.contains(c)) {
            contours.append(c);
            snapshots.insert(c.identity(), c.clone());
        } else if (snapshots.value(c.identity()).isLive()) {
            snapshots.value(c.identity()).assign(c, false);
        }
        // A guideline gives its node a line in its own direction; a pin gives it both, through
        // the pin, and has no guideline to bring up to date.
        QLineF line;
        if (virtualLine(na, true, line)) {
            if (na.horzGuideline().isValid() && !guidelines.contains(na.horzGuideline()))
                guidelines.append(na.horzGuideline());
            initialHorzLines.insert(node.identity(), line);
            horzAnchors.append(a);
        }
        if (virtualLine(na, false, line)) {
            if (na.vertGuideline().isValid() && !guidelines.contains(na.vertGuideline()))
                guidelines.append(na.vertGuideline());
            initialVertLines.insert(node.identity(), line);
            vertAnchors.append(a);
        }
    }
}

bool LinearInterpolationImpl::nodesForInterpolation(const QVector<ovNode>& nodes, QVector<ovNode>& run, int& index,
                                                    const QSet<objId>& anchored)
{
    run.clear();
    if (index < 0 || index >= nodes.size())
        return false;
    // With nodes 0 to 5 and anchors on 1 and 4, index 0 gives the run 1, 2, 3, 4 and sets index to
    // 4. The next call gives 4, 5, 0, 1 and sets index to 1.
    int first = index;
    while (first < nodes.size() && !anchored.contains(nodes.at(first).identity()))
        ++first;
    if (first == nodes.size())
        return false;
    run.append(nodes.at(first));
    // A single anchored node gives the run once round the whole list, back to itself.
    for (int step = 1; step <= nodes.size(); ++step) {
        const int i = (first + step) % nodes.size();
        run.append(nodes.at(i));
        if (anchored.contains(nodes.at(i).identity())) {
            index = i;
            break;
        }
    }
    return !run.isEmpty();
}

void LinearInterpolationImpl::interpolateNodes(const QVector<ovNode>& nodes, int mode)
{
    const bool inX = mode == 2;
    QSet<objId> anchored;
    for (const ovAnchor& a : inX ? vertAnchors : horzAnchors)
        anchored.insert(ovNodeToGuidelineCoordsAnchor(a).node().identity());
    QSet<objId> endedAt;
    QVector<ovNode> run;
    int index = 0;
    while (nodesForInterpolation(nodes, run, index, anchored)) {
        const objId last = run.last().identity();
        // Runs wrap round the list without end, so an end node seen before means that the whole
        // circuit is done.
        if (endedAt.contains(last))
            break;
        endedAt.insert(last);
        // With a single anchored node both ends are the same anchor. The old lines then coincide,
        // as do the new ones, and every node simply follows: a vertical line going from x 10 to 15
        // takes a node at 40 to 45.
        const ovNodeToGuidelineCoordsAnchor a(anchorByNode.value(run.first().identity()));
        const ovNodeToGuidelineCoordsAnchor b(anchorByNode.value(last));
        // Skipping is enough to go on, as index has already moved to the end of this run.
        if (!a.isLive() || !b.isLive())
            continue;
        auto shift = [](const ovNode& n) {
            double nx = 0, ny = 0;
            const bool hx = n.getProperty(kNewX, nx, 0), hy = n.getProperty(kNewY, ny, 0);
            // Old position minus new one, or 0 on an axis that no pass has worked out yet.
            return QPointF(hx ? n.x() - nx : 0, hy ? n.y() - ny : 0);
        };
        const QPointF sa = shift(run.first()), sb = shift(run.last());
        QLineF newA, newB;
        virtualLine(a, !inX, newA);
        virtualLine(b, !inX, newB);
        const QHash<objId, QLineF>& initial = inX ? initialVertLines : initialHorzLines;
        const QLineF oldA = initial.value(run.first().identity()), oldB = initial.value(last);
        // Nodes are still at their old coordinates, so the new line is moved back by the anchor's
        // travel on the other axis. If the anchor goes from y 100 to 120, the line shifts by -20,
        // and reading it at 100 gives what the real line has at 120.
        if (inX) {
            newA.translate(0, sa.y());
            newB.translate(0, sb.y());
        } else {
            newA.translate(sa.x(), 0);
            newB.translate(sb.x(), 0);
        }
        // The run includes both anchored ends. A node that ends one run and starts the next is
        // written twice, and the later value stays.
        for (const ovNode& n : run) {
            if (inX)
                n.setProperty(kNewX, interolateBetweenVertLines(oldA, newA, oldB, newB, n.point()).x());
            else
                n.setProperty(kNewY, interolateBetweenHorzLines(oldA, newA, oldB, newB, n.point()).y());
        }
    }
}

void LinearInterpolationImpl::updateSmooth(const QVector<ovNode>& nodes)
{
    for (const ovNode& n : nodes)
        if (n.isSmooth())
            n.updateSmooth(false);
}

void LinearInterpolationImpl::interpolate()
{
    if (!enabled)
        return;
    // Must come before the contours, whose passes read the new lines from these guidelines.
    for (const ovGuideLine& g : guidelines)
        if (g.isLive())
            g.impl()->update();
    for (const ovContour& c : contours) {
        const ovContour snapshot = snapshots.value(c.identity());
        if (!c.isLive() || !snapshot.isLive())
            continue;
        // Puts the nodes back where they stood when the initial lines were recorded, so old lines
        // and old points match.
        c.assign(snapshot.nodes(), false);
        const QVector<ovNode> nodes = c.nodes();
        clearResults(nodes);
        // x and y depend on each other when lines slant. The first pass knows no new y, the second
        // uses the new x, and the third redoes x with the new y. For exactly vertical and
        // horizontal lines the third pass repeats the first.
        interpolateNodes(nodes, 2);
        interpolateNodes(nodes, 1);
        interpolateNodes(nodes, 2);
        // Coordinates change only after all the passes, because each pass measures from the old
        // ones. An axis without a result keeps its snapshot value.
        for (const ovNode& n : nodes) {
            double v = 0;
            if (n.getProperty(kNewX, v, 0))
                n.setX(v, true);
            if (n.getProperty(kNewY, v, 0))
                n.setY(v, true);
        }
        clearResults(nodes);
        updateSmooth(nodes);
        c.setNodes(nodes);
    }
}

ovLinearInterpolation::ovLinearInterpolation(const QList<ovAnchor>& list) : ovObject(new LinearInterpolationImpl)
{
    d()->anchors = list;
    d()->prepare();
}

void ovLinearInterpolation::interpolate() const
{
    if (LinearInterpolationImpl* li = d())
        li->interpolate();
}

void ovLinearInterpolation::setEnabled(bool on) const
{
    LinearInterpolationImpl* li = d();
    if (!li || li->enabled == on)
        return;
    li->enabled = on;
    // Switching back on takes the current outlines and lines as the new starting point, so changes
    // made while it was off are kept. Repeating the same setting returns earlier and leaves the
    // snapshots alone.
    if (on)
        li->prepare();
}

void ovLinearInterpolation::setAnchors(const QList<ovAnchor>& list) const
{
    LinearInterpolationImpl* li = d();
    if (!li)
        return;
    if (li->anchors != list)
        li->anchors = list;
    // Emptying both makes prepare() clone afresh and drops contours that no longer have an anchor.
    // This happens even when the list is unchanged, so the call also sets a new starting point.
    li->contours.clear();
    li->snapshots.clear();
    li->prepare();
}

void ovLinearInterpolation::clearAnchors() const
{
    if (LinearInterpolationImpl* li = d())
        li->anchors.clear();
}

int ovLinearInterpolation::anchorsCount() const
{
    const LinearInterpolationImpl* li = d();
    // Counts the list as it was given, including entries that prepare() passes over.
    return li ? li->anchors.size() : 0;
}
