// Nearest points, nodes near a point and normal directions of a contour.
#include "model/contour/ovcontour.h"
#include "model/contour/ovcontourview.h"

#include "model/contour/beziersolver.h"
#include "model/contour/ovpointutils.h"

#include <QLineF>

#include <cmath>

namespace {

double distanceOf(const QPointF& a, const QPointF& b) { return QLineF(a, b).length(); }

} // namespace

// Picks the foot of a normal from p whose parameter lies closest to t0, not the foot closest to p;
// the distance the solver reports is ignored. With t0 = 2.1 and feet at 1.9 and 2.5 the
// differences are 0.2 and 0.4, so t becomes 1.9. Without a foot t keeps its old value and the
// result is false.
bool ovContour::findNearestOn(const QPointF& p, double t0, double& t) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    c->checkSegments();
    double best = 1e10;
    bool found = false;
    for (int i = 0; i < c->segments.size(); ++i) {
        const BezierSolver solver(&c->segments[i]);
        double local = 0, dist = 0;
        if (!solver.findNormalExT(p, local, dist, 0.001))
            continue;
        const double candidate = i + local;
        if (std::fabs(t0 - candidate) < best) {
            best = std::fabs(t0 - candidate);
            t = candidate;
            found = true;
        }
    }
    return found;
}

// Returns the first match in list order, which need not be the closest. The limit is inclusive:
// with distance 5 an offset of (3, 4) gives 25 <= 25 and matches. A null node means no match.
ovNode ovContour::find(const QPointF& p, double distance, ovNode::NodeType mask) const
{
    const double limit = distance * distance;
    for (const ovNode& n : nodes()) {
        if (!n.isType(mask))
            continue;
        const QPointF d = n.point() - p;
        if (d.x() * d.x() + d.y() * d.y() <= limit)
            return n;
    }
    return ovNode();
}

// mode 0 takes segment ends and normal feet, 1 horizontal extremes and 2 vertical ones as the
// solver defines them. t and distance are written only on success.
bool ovContour::findNearest(const QPointF& p, double& t, double& distance, int mode) const
{
    ContourImpl* c = d();
    if (!c || nodes().isEmpty() || mode < 0 || mode > 2)
        return false;
    const int n = c->checkSegments();
    // A negative best means that there is no candidate yet. An open contour starts with its two
    // end nodes in every mode, so it finds something; a closed one can end without a candidate in
    // modes 1 and 2.
    double bestT = -1, best = -1;
    if (!c->closed) {
        bestT = 0;
        best = distanceOf(p, c->nodes.first().point());
        const double toLast = distanceOf(p, c->nodes.last().point());
        // On a tie between the two ends the last node wins, unlike in offer, where the earlier
        // candidate stays.
        if (toLast <= best) {
            bestT = n;
            best = toLast;
        }
    }
    auto offer = [&](double candidateT, double d) {
        if (best < 0 || d < best) {
            bestT = candidateT;
            best = d;
        }
    };
    for (int i = 0; i < n; ++i) {
        const CurveEx& seg = c->segments[i];
        const BezierSolver solver(&seg);
        double local = 0, d = 0;
        switch (mode) {
        case 0:
            // Segment i ends at parameter i + 1, so the start of segment 0 is the one end the loop
            // would miss. On a closed contour the same point comes back at n, but the strict
            // comparison keeps 0.
            if (i == 0)
                offer(0, distanceOf(p, seg.first()));
            offer(i + 1, distanceOf(p, seg.last()));
            if (solver.findNormalExT(p, local, d, 0.001))
                offer(i + local, d);
            break;
        case 1:
            if (solver.findHorzExT(p, local, d))
                offer(i + local, d);
            break;
        default:
            if (solver.findVertExT(p, local, d))
                offer(i + local, d);
            break;
        }
    }
    if (best < 0)
        return false;
    t = bestT;
    distance = best;
    return true;
}

double ovContour::tangent(double t, bool* ok) const { return angleAt(derivative(t, ok)); }

double ovContour::normalAt(double t, bool* ok) const { return angleAt(derivative(t, ok)) + M_PI / 2; }

double ovContour::normalAt(double t, const QTransform& transform, bool* ok) const
{
    const QPointF p = calculate(t, ok);
    const double a = angleAt(derivative(t, ok)) + M_PI / 2;
    // Two points a short step apart stand for the direction, so a translation in the transform
    // cancels out in the difference of the mapped points.
    const QPointF q = p + 1e-4 * QPointF(std::cos(a), std::sin(a));
    return angleAt(transform.map(q) - transform.map(p)) - M_PI / 2;
}

QPointF ovContour::normalPoint(double t, double distance, bool* ok) const
{
    if (!d() || d()->isReleased())
        return QPointF();
    const QPointF p = calculate(t, ok);
    const double a = normalAt(t, ok);
    return p + distance * QPointF(std::cos(a), std::sin(a));
}

void ovContour::assignOwner() const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    for (const ovNode& n : c->nodes)
        n.setContour(*this, -1);
    c->updateIndices();
}

QPainterPath ovContour::selectedPath() const
{
    ContourImpl* c = d();
    if (!c)
        return QPainterPath();
    c->updateSelectionPaths();
    return c->selectedPath;
}

QPainterPath ovContour::unselectedPath() const
{
    ContourImpl* c = d();
    if (!c)
        return QPainterPath();
    c->updateSelectionPaths();
    return c->unselectedPath;
}

void ContourImpl::updateSelectionPaths()
{
    // Both path getters share this one refresh. The paths are rebuilt together and only while the
    // flag is set, so whatever changes nodes or selection has to set it again.
    if (!selectionPathsStale)
        return;
    sync();
    checkSegments();
    _update_selection_range();
    selectionPathsStale = false;
    selectedPath = QPainterPath();
    unselectedPath = QPainterPath();
    ovContourView::getPaths(nodes, closed, &selectedPath, &unselectedPath);
}
