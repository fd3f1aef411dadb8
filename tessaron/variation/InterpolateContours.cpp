// Prepolation: contours cut into corresponding pieces along a path through their samples.
#include "tessaron/variation/InterpolateContours.h"

#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/variation/ContourOrder.h"
#include "tessaron/variation/PathFinder.h"
#include "tessaron/variation/PathFinderMulti.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// The two axes are blended on their own: a factor of 0 keeps a's coordinate, 1 gives b's, and
// values outside that range extrapolate.
Point blendPoint(const Point& a, const Point& b, double fx, double fy)
{
    return a + (b - a).doubleScale(fx, fy);
}

// A curve with all four points in one place. It stands in for a contour that waits on a node while
// another one moves, so that the piece counts stay equal.
Curve pointPiece(const Point& p)
{
    return Curve(p, p, p, p);
}

// The part of a curve from t to its end; nothing but its end once t reaches 1.
Curve restOf(const Curve& c, double t)
{
    // A cut that already sits on the end node leaves no curve to split, so the end point is
    // returned as a piece without length.
    return t >= 1 ? pointPiece(c.q3) : c.seg(t, 1);
}

// Only the first piece's q0 is written; later pieces begin at the previous q3, so the list has to
// be connected. Each piece adds three nodes, even a straight one: 5 pieces give 1 + 3 * 5 = 16
// nodes. Equal piece counts therefore mean equal node structures.
void writePieces(Contour& c, const std::vector<Curve>& pieces)
{
    c.clear();
    if (pieces.empty())
        return;
    c.nodes.push_back(Node(Node::Move, pieces.front().q0));
    for (const Curve& p : pieces) {
        c.nodes.push_back(Node(Node::Curve, p.q1));
        c.nodes.push_back(Node(Node::Curve, p.q2));
        c.nodes.push_back(Node(Node::On, p.q3));
    }
}

} // namespace

Curve blend_InterpolateCurve(const Curve& a, const Curve& b, double fx, double fy)
{
    return Curve(blendPoint(a.q0, b.q0, fx, fy), blendPoint(a.q1, b.q1, fx, fy), blendPoint(a.q2, b.q2, fx, fy),
                 blendPoint(a.q3, b.q3, fx, fy));
}

// Samples both contours, finds the cheapest match between the samples, and cuts both wherever
// either one reaches a node. The cut pieces of a and their blends are collected first; result and
// b are written only at the end, so the early exits leave them as they were.
bool blend_InterpolateSimpleContours(Contour& result, const Contour& a, Contour& b, double fx, double fy)
{
    if (a.empty() || b.empty())
        return false;
    const double lengthA = a.length(), lengthB = b.length();
    if (lengthA == 0 || lengthB == 0)
        return false;
    // Both steps divide by the first contour's node count, so both get about as many samples.
    auto stepOf = [&](double length) {
        // With 10 nodes in a and lengths of 600 and 900 the steps are 20 and 30, which gives about
        // 30 samples on each contour. The step never drops below 1.
        const int s = int(roundHalfAway(length / (3.0 * a.count())));
        return s < 2 ? 1 : s;
    };
    BlendPathFinder f;
    f.init_data(a, b, stepOf(lengthA), stepOf(lengthB));

    int bestShift = 0;
    double bestCost = 0;
    std::vector<CellIndex> path;
    bool first = true;
    // Every node of the second contour is tried as its starting point, with a full path search for
    // each. The path is copied along with the best cost because f is reused for the next
    // candidate; on equal costs the earlier candidate stays.
    for (int candidate : f.nodes2) {
        f.shift = candidate;
        const double cost = f.find();
        if (first || cost < bestCost) {
            first = false;
            bestCost = cost;
            bestShift = candidate;
            path = f.path;
        }
    }
    // The path was found with the shift applied, so the samples have to be rotated by the same
    // amount before its y indices can address them directly.
    BlendPathFinder::rotate_contour(f.splines2, bestShift);
    if (path.empty())
        return false;

    const std::vector<PointSpline>& SA = f.splines1;
    const std::vector<PointSpline>& SB = f.splines2;
    const std::vector<Curve>& CA = f.curves1;
    const std::vector<Curve>& CB = f.curves2;
    std::vector<Curve> piecesA, blended;
    auto emit = [&](const Curve& pa, const Curve& pb) {
        piecesA.push_back(pa);
        blended.push_back(blend_InterpolateCurve(pa, pb, fx, fy));
    };
    // u and v are the curves whose end node was reached last, ta and tb how far the current curves
    // have been used up. A node sample on curve u or v means that the contour is still waiting
    // there.
    int u = SA[0].curve, v = SB[0].curve;
    double ta = 0, tb = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const PointSpline& sa = SA[size_t(path[i].x)];
        const PointSpline& sb = SB[size_t(path[i].y)];
        const int ca = sa.curve, cb = sb.curve;
        const bool nodeA = sa.t == 1.0, nodeB = sb.t == 1.0;
        // Only b reaches a new node, so a is cut in mid-curve. If a stands at t = 0.4, its part
        // from 0 to 0.4 is matched with the rest of b's curve, and a's next piece starts at 0.4.
        // The next branch is the mirror case. When neither contour is at a new node nothing is
        // emitted, and the stretch goes into a later piece.
        if (!nodeA && nodeB && cb != v) {
            emit(CA[size_t(ca)].seg(ta, sa.t), restOf(CB[size_t(cb)], tb));
            v = cb;
            ta = sa.t;
            tb = 0;
        } else if (nodeA && ca != u && !nodeB) {
            emit(restOf(CA[size_t(ca)], ta), CB[size_t(cb)].seg(tb, sb.t));
            u = ca;
            tb = sb.t;
            ta = 0;
        } else if (nodeA && nodeB) {
            emit(ca == u ? pointPiece(CA[size_t(ca)].q3) : restOf(CA[size_t(ca)], ta),
                 cb == v ? pointPiece(CB[size_t(cb)].q3) : restOf(CB[size_t(cb)], tb));
            u = ca;
            v = cb;
            ta = tb = 0;
        }
    }
    {
        // Closes whatever the loop left open. It also guarantees at least one pair, which the
        // front() calls below rely on; if both contours had already arrived, the pair is two
        // points and is dropped when the nodes are written.
        const int ca = SA[size_t(path.back().x)].curve, cb = SB[size_t(path.back().y)].curve;
        emit(ca == u ? pointPiece(CA[size_t(ca)].q3) : restOf(CA[size_t(ca)], ta),
             cb == v ? pointPiece(CB[size_t(cb)].q3) : restOf(CB[size_t(cb)], tb));
    }

    result.clear();
    b.clear();
    result.nodes.push_back(Node(Node::Move, blended.front().q0));
    b.nodes.push_back(Node(Node::Move, piecesA.front().q0));
    for (size_t i = 0; i < blended.size(); ++i) {
        const Curve& r = blended[i];
        const Curve& p = piecesA[i];
        // A line is written only when both pieces are flat, since a line in one contour and a
        // curve in the other would break the common structure. For the same reason a piece is
        // skipped only when it is closed up in both.
        if (r.flat(0.1) && p.flat(0.1)) {
            if (r.q0 == r.q3 && p.q0 == p.q3)
                continue;
            result.nodes.push_back(Node(Node::On, r.q3));
            b.nodes.push_back(Node(Node::On, p.q3));
            continue;
        }
        for (const auto& pair : {std::make_pair(&result, &r), std::make_pair(&b, &p)}) {
            pair.first->nodes.push_back(Node(Node::Curve, pair.second->q1));
            pair.first->nodes.push_back(Node(Node::Curve, pair.second->q2));
            pair.first->nodes.push_back(Node(Node::On, pair.second->q3));
        }
    }
    return true;
}

bool blend_InterpolateContoursPoint(Shape& result, const Shape& a, Shape& b, double fx, double fy)
{
    ContourCopies listA, listB;
    const bool paired = blend_SortContours(listA, listB, a, b);
    result.contours.clear();
    b.contours.clear();
    // The pairs are copies, so clearing b's contours above loses nothing. The blend runs for a
    // negative fx too, because it is also what cuts listB[i] into the shared structure.
    if (paired) {
        for (size_t i = 0; i < listA.size() && i < listB.size(); ++i) {
            Contour fresh;
            const bool blended = blend_InterpolateSimpleContours(fresh, *listA[i], *listB[i], fx, fy);
            if (fx >= 0 && blended)
                result.contours.push_back(std::move(fresh));
            b.contours.push_back(*listB[i]);
        }
    }
    // checkClosepaths works on layers, so both shapes go in as copies, one per layer, and are
    // taken back only when it returns true.
    TessaronData::Layers layers(2);
    layers.front().shapes.push_back(result);
    layers.back().shapes.push_back(b);
    if (TessaronData::checkClosepaths(layers)) {
        result = layers.front().shapes.front();
        b = layers.back().shapes.front();
    }
    return paired;
}

// Tries the mildest means first: compatible contours stay, fixable ones go through fixCurves, and
// the first one that is neither ends the loop and sends the whole group to the rebuild below.
// Contours are changed in place, so a failure can leave earlier ones already altered.
int blend_PrepolateManyContours(const std::vector<Contour*>& contours, int permission)
{
    if (contours.empty())
        return PrepolationUnchanged;
    Contour* reference = contours.front();
    if (!reference || reference->empty())
        return PrepolationFailed;

    int result = PrepolationUnchanged;
    bool rebuild = false;
    bool haveCentre = false;
    Point centre;
    for (size_t k = 1; k < contours.size() && !rebuild; ++k) {
        Contour* c = contours[k];
        if (!c || c == reference)
            continue;
        if (!c->empty()) {
            switch (c->isCompatible(*reference, true)) {
            case 2:
                break;
            case 1:
                if (permission < 1)
                    return PrepolationFailed;
                reference->fixCurves(*c, true, true);
                result = PrepolationFixed;
                break;
            default:
                rebuild = true;
                break;
            }
            continue;
        }
        // A master without this contour gets the reference collapsed to a point.
        if (!haveCentre) {
            // The mean of the reference's on-curve points, computed once and reused for further
            // empty masters. On nodes at (0,0), (100,0), (100,100) and (0,100) give (50,50).
            // Without any on node there is no centre, and the division would be by zero.
            int count = 0;
            for (const Node& n : reference->nodes)
                if (n.isOn()) {
                    centre += n.point;
                    ++count;
                }
            if (count == 0)
                return PrepolationFailed;
            centre = centre / count;
            haveCentre = true;
        }
        *c = *reference;
        // Nodes are copied before being moved, so count and types match the reference and only the
        // positions collapse.
        for (Node& n : c->nodes)
            n.point = centre;
    }
    if (!rebuild)
        return result;

    const size_t n = contours.size();
    if (permission < 2 || n > 3)
        return PrepolationFailed;
    std::vector<const Contour*> group;
    std::vector<double> lengths;
    for (const Contour* c : contours) {
        if (!c || c->empty())
            return PrepolationFailed;
        const double length = c->length();
        // Written as a negation so that NaN is refused as well. It also keeps the divisions by
        // lengths[0] below valid.
        if (!(length >= 1))
            return PrepolationFailed;
        group.push_back(c);
        lengths.push_back(length);
    }
    const double s0 = lengths[0] / reference->count() / 3;
    std::vector<double> steps;
    // Steps grow with length: lengths 600 and 900 with s0 = 20 give 20 and 30, so all contours get
    // a similar number of samples.
    for (double length : lengths)
        steps.push_back(s0 * length / lengths[0]);

    BlendPathFinderMulti f(static_cast<int>(n));
    if (!f.init_data(group, steps))
        return PrepolationFailed;
    // Start points are settled before the path search, by comparing each candidate node with the
    // first sample of contour 0 alone. Contour 0 is the fixed point and is not rotated.
    for (size_t k = 1; k < n; ++k) {
        int best = 0;
        double bestCost = 0;
        bool first = true;
        for (int candidate : f.nodes[k]) {
            const double cost = f.get_cost_single(0, 0, int(k), candidate);
            if (first || cost < bestCost) {
                first = false;
                bestCost = cost;
                best = candidate;
            }
        }
        BlendPathFinderMulti::rotate_contour(f.splines[k], best);
    }
    f.find();
    if (f.path.empty())
        return PrepolationFailed;

    for (size_t k = 0; k < n; ++k) {
        const std::vector<PointSpline>& S = f.splines[k];
        const std::vector<Curve>& C = f.curves[k];
        std::vector<Curve> pieces;
        double t = 0;
        int previous = f.path.front()[k];
        // Every path step adds exactly one piece to each contour, and one more follows after the
        // loop. All contours thus end with path.size() pieces, whatever their own curves were.
        for (size_t i = 1; i < f.path.size(); ++i) {
            const int s = f.path[i][k];
            const PointSpline& q = S[size_t(s)];
            const Curve& curve = C[size_t(q.curve)];
            if (q.t != 1.0) {
                pieces.push_back(curve.seg(t, q.t));
                t = q.t;
            } else {
                // A contour that waits on a node while others move contributes points there.
                pieces.push_back(s == previous ? pointPiece(curve.q3) : restOf(curve, t));
                t = 0;
            }
            previous = s;
        }
        const PointSpline& last = S[size_t(f.path.back()[k])];
        const Curve& curve = C[size_t(last.curve)];
        // Runs to the end of the curve when the path stops in mid-curve; at a node a point keeps
        // the count equal.
        pieces.push_back(last.t == 1.0 ? pointPiece(curve.q3) : restOf(curve, t));
        writePieces(*contours[k], pieces);
    }
    return PrepolationRebuilt;
}

int blend_PrepolateManyShapes(std::vector<Shape>& shapes, int permission)
{
    if (shapes.empty())
        return PrepolationFailed;
    if (shapes.size() == 1)
        return PrepolationUnchanged;
    std::vector<ContourCopies> order;
    const int count = blend_SortManyContours(order, shapes);
    if (count == 0)
        return PrepolationUnchanged;
    // The contours live on as copies in order, which are worked on and put back group by group.
    // After a failure the shapes hold only the groups finished before it.
    for (Shape& s : shapes)
        s.contours.clear();
    int result = PrepolationUnchanged;
    for (int i = 0; i < count; ++i) {
        std::vector<Contour*> group;
        // A shape with fewer contours than the others contributes a null, which keeps the group's
        // indices in step with the shapes.
        for (ContourCopies& copies : order)
            group.push_back(size_t(i) < copies.size() ? copies[size_t(i)].get() : nullptr);
        const int r = blend_PrepolateManyContours(group, permission);
        if (r == PrepolationFailed)
            return PrepolationFailed;
        for (size_t s = 0; s < shapes.size(); ++s)
            if (group[s])
                shapes[s].contours.push_back(*group[s]);
        result = std::max(result, r);
    }
    return result;
}

} // namespace ts
