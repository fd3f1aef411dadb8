// Contour-wide passes that keep the continuity marks of the nodes in step with the geometry:
// smoothness, curvature continuity, servant off-curve points and Hobby-spline handles.
#include "model/contour/ovcontour.h"

#include <cmath>

namespace {

// Brings the marks stored on a contour's nodes into line with its geometry, and feeds those marked
// as Hobby nodes to the spline solver. The passes walk a copy of the node list but write through
// the node handles, so changes reach the contour although the methods are const. Smoothness and G2
// are judged one node at a time, while the Hobby pass gathers neighbouring nodes into runs. Marks
// go through setKind, which writes the state back just when a bit really changes.
void setKind(const ovNode& n, unsigned short kind, bool on)
{
    const unsigned short s = n.nodeState();
    const unsigned short want = on ? (s | kind) : (s & ~kind);
    if (want != s)
        n.setNodeState(want);
}

ovNode prevOf(const ovNode& n)
{
    ovNode out;
    // The return value is dropped; callers test the returned node with isNull() instead.
    n.getPrev(out, ovNode::AnyNodeMask);
    return out;
}

ovNode nextOf(const ovNode& n)
{
    ovNode out;
    n.getNext(out, ovNode::AnyNodeMask);
    return out;
}

} // namespace

void ovContour::autoSmooth(double tolerance) const
{
    if (!d())
        return;
    const QVector<ovNode> list = nodes();
    for (const ovNode& n : list) {
        if (!n.isOn())
            continue;
        if (n.isSmooth()) {
            n.updateSmooth(true);
            continue;
        }
        // When canBeSmooth() answers true the angle is not looked at; otherwise a tolerance of 5
        // accepts angles of 3 or -3 and leaves 0 and 5 alone.
        if (n.canBeSmooth(true))
            continue;
        const double a = n.angle();
        if (a != 0 && std::fabs(a) < tolerance)
            n.setSmooth(true, false);
    }
}

void ovContour::verifySmooth() const
{
    if (!d())
        return;
    const QVector<ovNode> list = nodes();
    for (const ovNode& n : list)
        if (!n.canBeSmooth(false))
            n.setSmooth(false, false);
}

void ovContour::checkSmooth() const
{
    if (!d())
        return;
    const QVector<ovNode> list = nodes();
    // The answer is dropped, so whatever this pass achieves happens inside canBeSmooth();
    // verifySmooth() acts on the answer itself.
    for (const ovNode& n : list)
        n.canBeSmooth(true);
}

void ovContour::autoG2(double tolerance) const
{
    if (!d())
        return;
    const QVector<ovNode> list = nodes();
    // Works both ways: a node that no longer meets the tolerance loses the mark.
    for (const ovNode& n : list)
        setKind(n, ovNode::G2, n.isG2(tolerance));
}

void ovContour::updateG2(bool force) const
{
    if (!d())
        return;
    const QVector<ovNode> list = nodes();
    // Without force, a node lacking the mark is skipped before updateG2() runs on it.
    for (const ovNode& n : list)
        if ((force || n.isG2()) && n.updateG2())
            changed();
}

void ovContour::clearServantG2() const
{
    if (!d())
        return;
    for (const ovNode& n : nodes())
        setKind(n, ovNode::G2 | ovNode::InterpolatedX | ovNode::InterpolatedY, false);
}

void ovContour::autoServant() const
{
    if (!d())
        return;
    ts::Contour k;
    // The servant marks are worked out on a ts::Contour built with an identity transform, and come
    // back through assign().
    convertToTsContour(k, QTransform(), nullptr);
    k.autoInterpolated();
    assign(&k, false);
}

bool ovContour::hasCorners() const
{
    for (const ovNode& n : nodes())
        if (n.isCorner(10))
            return true;
    return false;
}

bool ovContour::hasSmartAngle() const
{
    for (const ovNode& n : nodes())
        if (n.isSmartAngle())
            return true;
    return false;
}

// Collects runs of Hobby nodes, or of on-curve nodes in general when all is set. The anchor is the
// last on-curve node passed, points and handles gather the run's cubics, and startDir is the
// direction in which it begins. A straight segment or an unmarked node ends the run.
void ovContour::updateHobby(bool all) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    const QVector<ovNode> list = c->nodes;
    if (list.isEmpty())
        return;
    ovNode anchor = list.first();
    bool running = false;
    QVector<QPointF> points;
    QVector<ovNode> handles;
    QPointF startDir, endDir;
    bool setFirst = false;
    int counter = 0;

    auto process = [&](const QPointF& end, bool setLast) {
        ContourImpl::_processHobby(points, handles, startDir, end, setFirst, setLast);
        running = false;
    };
    // The segment into an on-curve node is a cubic when a cubic handle stands before it.
    auto curveInto = [](const ovNode& n, ovNode& h1, ovNode& h2) {
        h2 = prevOf(n);
        if (h2.isNull() || !h2.isCurve())
            return false;
        h1 = prevOf(h2);
        return !h1.isNull() && h1.isCurve();
    };
    // A run begins at the node, coming from the anchor (steps with and without a handle there).
    auto begin = [&](const ovNode& n) {
        const ovNode out = nextOf(anchor);
        ovNode h1, h2;
        // A straight step in gives the run just n and the line's direction; a cubic step also
        // brings in the anchor and both handles.
        if (out.isNull() || !out.isCurve() || !curveInto(n, h1, h2)) {
            startDir = n.point() - anchor.point();
            setFirst = true;
        } else {
            points << anchor.point();
            startDir = out.point() - anchor.point();
            // A handle almost on the anchor is treated like a missing one: an offset of (0.3, 0.4)
            // sums to 0.7, below 1, so setFirst becomes true.
            setFirst = std::fabs(startDir.x()) + std::fabs(startDir.y()) < 1;
            handles << h1 << h2;
        }
        points << n.point();
        running = true;
        // Moves last, because the directions above are measured from the old anchor.
        anchor = n;
    };

    for (int i = 0; i < list.size(); ++i, ++counter) {
        const ovNode& n = list[i];
        if (!n.isOn())
            continue;
        // Comes before takes is computed, so a node that loses its mark here ends the run unless
        // all is set.
        if (n.isHobby() && !n.canBeHobby())
            setKind(n, ovNode::Hobby, false);
        const bool takes = n.isHobby() || all;
        ovNode h1, h2;
        const bool curve = curveInto(n, h1, h2);
        if (!takes) {
            if (running) {
                // A cubic into the unmarked node still belongs to the run; a line stays outside
                // and lends only its direction.
                if (curve) {
                    endDir = n.point() - h2.point();
                    handles << h1 << h2;
                    points << n.point();
                } else {
                    endDir = n.point() - anchor.point();
                }
                process(endDir, !curve);
            }
            anchor = n;
            continue;
        }
        if (running) {
            if (!curve) {
                const QPointF dir = n.point() - anchor.point();
                process(dir, true);
                startDir = dir;
                setFirst = true;
                // process() has just reset the flag, and the node at the far end of the line opens
                // the next run at once.
                running = true;
            } else {
                handles << h1 << h2;
            }
            points << n.point();
            anchor = n;
            continue;
        }
        if (counter != 0) {
            begin(n);
            continue;
        }
        // The very first node of the list.
        if (!c->closed) {
            setFirst = true;
            anchor = n;
            continue;
        }
        ovNode prevOn;
        // On a closed contour the step into the first node comes from the last on-curve node, so a
        // run can start across the seam.
        if (!n.findPrev(prevOn, ovNode::On, list.size()) || prevOn.isNull()) {
            setFirst = false;
            anchor = n;
            continue;
        }
        anchor = prevOn;
        begin(n);
    }

    if (!running)
        return;
    if (!c->closed) {
        process(QPointF(), true);
        return;
    }
    const ovNode& lastNode = list.last();
    endDir = list.first().point() - lastNode.point();
    // A trailing handle means the closing segment is a cubic whose handles are the last two
    // entries; the run is then carried to the first node.
    if (lastNode.isCurve() && list.size() >= 2) {
        handles << list[list.size() - 2] << lastNode;
        points << list.first().point();
    }
    process(endDir, lastNode.isOn());
}
