// Curvature continuity at a node (G2), the smart-sharp tension of corners, and the handle length
// rules (harmonise, super-harmonise, equalise, balance, improve, collapse).
#include "model/shapes/ovnode.h"

#include "model/contour/curveex.h"
#include "model/contour/ovcontour.h"
#include "model/contour/ovpointutils.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Curve.h"

#include <QLineF>
#include <QTransform>

#include <cmath>

namespace {

bool strongRound() { return ovPreferences::editorStrongRound(); }

double len(const QPointF& v) { return std::hypot(v.x(), v.y()); }
double dot(const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); }
double manhattan(const QPointF& a, const QPointF& b) { return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()); }
// A zero vector comes back as a zero vector instead of dividing by zero, so a handle placed with
// this direction lands on its node.
QPointF unit(const QPointF& v)
{
    const double l = len(v);
    return l > 0 ? v / l : QPointF();
}

// Ignores the node type, so the result may be a handle, and is null past the end of an open
// contour; callers test for null through cubicHandle or onCurve.
ovNode nextOf(const ovNode& n)
{
    ovNode out;
    n.getNext(out, ovNode::AnyNodeMask);
    return out;
}

ovNode prevOf(const ovNode& n)
{
    ovNode out;
    n.getPrev(out, ovNode::AnyNodeMask);
    return out;
}

// Curve nodes are the control points of cubics. Quadratic control points are Off nodes and fail
// this test, so the code built on it skips quadratic segments.
bool cubicHandle(const ovNode& n) { return !n.isNull() && n.isCurve(); }
bool onCurve(const ovNode& n) { return !n.isNull() && n.isOn(); }

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }
QPointF qp(const ts::Point& p) { return QPointF(p.x, p.y); }

// Clearing happens before setting, so a bit present in both masks ends up set.
void setBits(const ovNode& n, unsigned short set, unsigned short clear)
{
    n.setNodeState(static_cast<unsigned short>((n.nodeState() & ~clear) | set));
}

// A node without a valid contour counts as an open end too, which makes the smoothness operations
// below refuse it. A closed contour has no open ends.
bool isOpenEnd(const ovNode& n)
{
    const ovContour c = n.contour();
    return !c.isValid() || (!c.isClosed() && (c.isFirst(n) || c.isLast(n)));
}

// On-curve, smooth, inside the run, between two cubic segments.
bool twoSided(const ovNode& n, ts::Curve& p, ts::Curve& q)
{
    // On success p ends at the node and q starts there, so p.q3 and q.q0 are the same point, p.q2
    // is the incoming handle and q.q1 the outgoing one.
    if (!n.isOn() || isOpenEnd(n) || !n.isSmooth())
        return false;
    if (!cubicHandle(prevOf(n)) || !cubicHandle(nextOf(n)))
        return false;
    return n.curvePrev(&p, QTransform()) && n.curveNext(&q, QTransform());
}

void placeAndMark(const ovNode& h, const QPointF& p)
{
    h.setXY(p, true);
    h.changed();
}

} // namespace

// The sign carries meaning. A point beside or beyond the start gives its perpendicular distance,
// while a point level with or behind the start gives minus its distance to the start. For the line
// (0,0)-(10,0), the point (3,4) gives 4 and (-3,4) gives -5. A zero-length line has a zero dot
// product and takes the first return, so the division below is not reached with a zero length.
double distanceToVector(const QPointF& p, const QLineF& line)
{
    const QPointF s = line.p1(), e = line.p2();
    if (dot(p - s, e - s) <= 0)
        return -len(p - s);
    const QPointF d = e - s;
    return std::fabs((p.x() - s.x()) * d.y() - (p.y() - s.y()) * d.x()) / len(d);
}

// Finds the apex where the two handle lines meet, takes each handle as a fraction of its distance
// to the apex, and averages the two. With both ends 10 from the apex and handles of 4 and 8, the
// fractions 0.4 and 0.8 average to 0.6, so a and b are both 6. They are lengths measured from q0
// and q3, not points.
bool ConcreteNodeImpl::tunni_values(const ts::Curve& c, double& a, double& b)
{
    QPointF t;
    if (!_intersect_lines(QLineF(qp(c.q0), qp(c.q1)), QLineF(qp(c.q3), qp(c.q2)), &t))
        return false;
    const double dA = len(t - qp(c.q0)), dB = len(t - qp(c.q3));
    // An apex on top of an end leaves nothing to divide by.
    if (dA <= 1e-5 || dB <= 1e-5)
        return false;
    const double r = (len(qp(c.q1 - c.q0)) / dA + len(qp(c.q2 - c.q3)) / dB) / 2;
    a = dA * r;
    b = dB * r;
    return true;
}

// --- segments ------------------------------------------------------------------------------------

bool ovNode::curvePrev(ts::Curve* curve, const QTransform& t) const
{
    // Walks back three nodes and requires handle, handle, on-curve. The points are then stored in
    // contour order, so this node becomes q3. On failure *curve keeps its old value.
    if (!curve || !isOn())
        return false;
    const ovNode p2 = prevOf(*this);
    if (!cubicHandle(p2))
        return false;
    const ovNode p1 = prevOf(p2);
    if (!cubicHandle(p1))
        return false;
    const ovNode p0 = prevOf(p1);
    if (!onCurve(p0))
        return false;
    *curve = ts::Curve(tp(t.map(p0.point())), tp(t.map(p1.point())), tp(t.map(p2.point())), tp(t.map(point())));
    return true;
}

bool ovNode::curveNext(ts::Curve* curve, const QTransform& t) const
{
    if (!curve || !isOn())
        return false;
    const ovNode q1 = nextOf(*this);
    if (!cubicHandle(q1))
        return false;
    const ovNode q2 = nextOf(q1);
    if (!cubicHandle(q2))
        return false;
    const ovNode q3 = nextOf(q2);
    if (!onCurve(q3))
        return false;
    *curve = ts::Curve(tp(t.map(point())), tp(t.map(q1.point())), tp(t.map(q2.point())), tp(t.map(q3.point())));
    return true;
}

// --- G2 ------------------------------------------------------------------------------------------

bool ovNode::pointG2(QPointF& out) const
{
    // Keeps the four surrounding control points a, b, c, d fixed and looks for the place on the
    // line b-c where a node would have equal curvature on both sides. Nothing is moved here; isG2
    // compares with the result and updateG2 applies it.
    if (!isOn() || !isSmooth() || isOpenEnd(*this))
        return false;
    const QPointF n = point();
    // The far end of a quadratic: the implied on-curve point between two off points.
    auto quadEnd = [](const ovNode& q, const ovNode& beyond, QPointF& s) {
        if (beyond.isNull())
            return false;
        if (beyond.isOff())
            s = (beyond.point() + q.point()) / 2;
        else if (beyond.isOn())
            s = beyond.point();
        else
            return false;
        return true;
    };
    QPointF a, b, c, d;
    const ovNode prev = prevOf(*this);
    if (!prev.isNull() && prev.isOff()) {
        QPointF s;
        if (!quadEnd(prev, prevOf(prev), s))
            return false;
        // Raises the quadratic to a cubic, whose handles lie two thirds of the way from each end
        // to the control point. For an end (0,0), control (3,3) and node (6,0), a is (2,2) and b
        // is (4,2).
        a = (s + 2 * prev.point()) / 3;
        b = (n + 2 * prev.point()) / 3;
    } else {
        const ovNode far = cubicHandle(prev) ? prevOf(prev) : ovNode();
        if (!cubicHandle(far))
            return false;
        b = prev.point();
        a = far.point();
    }
    const ovNode next = nextOf(*this);
    if (!next.isNull() && next.isOff()) {
        QPointF e;
        if (!quadEnd(next, nextOf(next), e))
            return false;
        c = (n + 2 * next.point()) / 3;
        d = (e + 2 * next.point()) / 3;
    } else {
        const ovNode far = cubicHandle(next) ? nextOf(next) : ovNode();
        if (!cubicHandle(far))
            return false;
        c = next.point();
        d = far.point();
    }
    const double a1 = angleAt(a, b), a2 = angleAt(b, c), a3 = angleAt(c, d);
    const double k = len(b - a), m = len(c - b), l = len(d - c);
    // Very short legs have no dependable direction, and m is a divisor below.
    if (k < 0.1 || m < 0.1 || l < 0.1)
        return false;
    // The height of d over the line b-c; h1 is the same for a. When d lies almost on that line the
    // outgoing curvature vanishes and the ratio h1/h2 has no use.
    const double h2 = std::sin(a3 - a2) * l;
    if (std::fabs(h2) < 0.001)
        return false;
    const double h1 = std::sin(a2 - a1) * k;
    // End curvature is proportional to height over squared handle length, so the distances to b
    // and c must relate as the square root of h1/h2. With h1 = 4, h2 = 1 and m = 9, f is 3: the
    // node sits 3 from c and 6 from b, and 4/36 equals 1/9. The absolute value lets an inflection
    // get a position as well.
    const double f = m / (std::sqrt(std::fabs(h1 / h2)) + 1);
    out = correctedPoint(c + f * (b - c) / m, 1e-5);
    return true;
}

// Judges the geometry and does not read the G2 bit.
bool ovNode::isG2(double tolerance) const
{
    QPointF p;
    return pointG2(p) && len(p - point()) < tolerance;
}

// Each kind of node gets its own treatment: a handle loses the G2 bit, a corner or open end has
// its handles set by setSmartSharp, and a smooth node is moved to the pointG2 position while its
// handles stay. The G2 bit of a smooth node is not consulted, so that choice belongs to the
// caller.
bool ovNode::updateG2() const
{
    if (isNull())
        return false;
    if (!isOn()) {
        setBits(*this, 0, G2);
        return false;
    }
    if (!isSmooth() || isOpenEnd(*this))
        return setSmartSharp(0.6);
    QPointF p;
    if (!pointG2(p))
        return false;
    if (strongRound())
        rPoint(p);
    node_impl()->setPoint(p);
    return true;
}

bool ovNode::setG2(bool on) const
{
    if (isNull())
        return false;
    if (!isOn()) {
        if (hasKind(G2))
            setBits(*this, 0, G2);
        return false;
    }
    if (isG2() == on)
        return false;
    // Setting G2 drops Hobby in the same write, while clearing it leaves Hobby as it is. No point
    // moves here.
    if (on)
        setBits(*this, G2, Hobby);
    else
        setBits(*this, 0, G2);
    return true;
}

// Each side is treated separately, so a corner between a line and a cubic still gets its one
// handle adjusted. A tension of zero or less falls back to 0.6. The result tells whether a near
// handle changed place.
bool ovNode::setSmartSharp(double tension) const
{
    const double r = tension > 0 ? tension : 0.6;
    if (!isOn())
        return false;
    const ovNode h = prevOf(*this), k = nextOf(*this);
    const bool in = cubicHandle(h), out = cubicHandle(k);
    if (!in && !out)
        return false;
    const QPointF n = point();
    bool moved = false;
    // The handle next to the node goes r of the way towards the apex of the far handle's line;
    // the far handle itself keeps its place.
    auto side = [&](const ovNode& end, const ovNode& farHandle, const ovNode& nearHandle) {
        const QPointF e0 = end.point(), f = farHandle.point();
        // A far handle this short gives no direction to aim along, so the side is left as it is.
        if (manhattan(e0, f) < 0.1)
            return;
        const double l = len(f - e0);
        // Places the apex so that the far handle already covers r of the way to it. A handle of 30
        // with r = 0.6 puts the apex at 50, and 0.6 of 50 gives 30 again when the far handle is
        // rewritten below.
        const QPointF apex = e0 + (f - e0) / l * (l / r);
        auto dirOf = [](const QPointF& from, const QPointF& to) {
            return manhattan(from, to) < 1e-5 ? QPointF(0, 1) : unit(to - from);
        };
        const QPointF u1 = dirOf(e0, f), u2 = dirOf(n, apex);
        const QPointF before = nearHandle.point();
        nearHandle.setXY(n + u2 * (dot(apex - n, u2) * r), true);
        farHandle.setXY(e0 + u1 * (dot(apex - e0, u1) * r), true);
        nearHandle.changed();
        if (nearHandle.point() != before)
            moved = true;
    };
    if (in) {
        ovNode p0;
        // The search is limited to three steps: two handles and then the on-curve end of the
        // cubic.
        if (findPrev(p0, On, 3)) {
            const ovNode h1 = nextOf(p0);
            if (!h1.isNull())
                side(p0, h1, h);
        }
    }
    if (out) {
        ovNode p3;
        if (findNext(p3, On, 3)) {
            const ovNode h2 = prevOf(p3);
            if (!h2.isNull())
                side(p3, h2, k);
        }
    }
    if (moved)
        changed();
    return moved;
}

// --- handle lengths ------------------------------------------------------------------------------

bool ovNode::canHarmonizeHandles() const { return isOn() && !isOpenEnd(*this) && isSmooth(); }

// Looser than the operation: it does not look at the neighbours, so balanceHandles can still
// return false when a side is not cubic or its handle lines have no usable apex.
bool ovNode::canBalanceHandles() const { return canHarmonizeHandles(); }

// Changes the lengths of the two handles until the end curvatures agree. The node and the handle
// directions stay; superHarmonizeHandles may also turn the handles.
bool ovNode::harmonizeHandles() const
{
    ts::Curve p, q;
    if (!twoSided(*this, p, q))
        return false;
    const QPointF p1 = qp(p.q1), p2 = qp(p.q2), p3 = qp(p.q3), q0 = qp(q.q0), q1 = qp(q.q1), q2 = qp(q.q2);
    const double l1 = len(p3 - p2), l2 = len(q1 - q0);
    // Both distances are measured from the node along its own handle, so a far control point lying
    // behind the node gives a negative value.
    const double d1 = distanceToVector(p1, QLineF(p3, p2)), d2 = distanceToVector(q2, QLineF(q0, q1));
    auto differ = [](const QPointF& a, const QPointF& b) {
        return std::fabs(a.x() - b.x()) > 1e-5 || std::fabs(a.y() - b.y()) > 1e-5;
    };
    double u = 0, w = 0;
    // With a far control point almost on the tangent, 1/d in the other branch would blow up. Here
    // both sides are given the geometric mean s of their curvature terms instead, so d1/u^2 =
    // d2/w^2 = s, and the total length is not held.
    if (std::fabs(d1) <= 1e-5 || std::fabs(d2) <= 1e-5) {
        const double a = differ(p2, p3) ? d1 / (l1 * l1) : 0;
        const double b = differ(q1, q0) ? d2 / (l2 * l2) : 0;
        if (!(a > 0 && b > 0))
            return false;
        const double s = std::sqrt(a * b);
        u = std::sqrt(d1 / s);
        w = std::sqrt(d2 / s);
    } else {
        // Equal end curvatures d1/u^2 = d2/(L-u)^2 with the total length L kept.
        const double total = l1 + l2;
        // The condition (L-u)^2/d2 = u^2/d1 written as a quadratic in u. With d1 = 1, d2 = 4 and L
        // = 9 the roots are 3 and -9; u = 3 leaves w = 6, and 1/9 equals 4/36. Equal distances
        // remove the square term and give u = L/2.
        const double c2 = 1 / d1 - 1 / d2, c1 = 2 * total / d2, c0 = -total * total / d2;
        double r1 = 0, r2 = 0;
        const int roots = quadrat_solve(c0, c1, c2, r1, r2);
        if (roots == 0)
            return false;
        if (roots == 1) {
            if (r1 < 0)
                return false;
            u = r1;
            w = total - u;
        } else if (r1 >= 0 || r2 >= 0) {
            u = r1 >= 0 ? r1 : r2;
            w = total - u;
        } else {
            // Two negative roots give no usable length, so the present lengths are kept.
            u = l1;
            w = l2;
        }
    }
    placeAndMark(prevOf(*this), p3 - unit(p3 - p2) * u);
    placeAndMark(nextOf(*this), q0 + unit(q1 - q0) * w);
    return true;
}

namespace {

// The node at the origin, the outgoing direction along +x, the outgoing curve's end above.
struct Frame {
    QPointF origin;
    double c = 1, s = 0;
    bool mirror = false;

    // Moves the node to the origin and rotates before mirroring. With c = 0 and s = 1, a point 5
    // above the origin maps to (5,0).
    QPointF in(const QPointF& p) const
    {
        const QPointF d = p - origin;
        const QPointF r(d.x() * c + d.y() * s, -d.x() * s + d.y() * c);
        return mirror ? QPointF(r.x(), -r.y()) : r;
    }
    // The exact inverse of in(), so the mirror has to be undone before the rotation.
    QPointF out(const QPointF& p) const
    {
        const QPointF m = mirror ? QPointF(p.x(), -p.y()) : p;
        return origin + QPointF(m.x() * c - m.y() * s, m.x() * s + m.y() * c);
    }
};

// Computes without moving anything. The frame must arrive with mirror still false, because its
// value is decided from an unmirrored reading of the curve's end.
bool superHarmonic(const ovNode& n, ts::Curve& p, ts::Curve& q, Frame& f, double& xIn, double& xOut)
{
    if (!twoSided(n, p, q))
        return false;
    const ts::Point dir = q.direction(0);
    const double a = std::atan2(dir.y, dir.x);
    f.origin = qp(q.q0);
    f.c = std::cos(a);
    f.s = std::sin(a);
    f.mirror = f.in(qp(q.q3)).y() < 0;
    const double ay = f.in(qp(p.q0)).y();
    const QPointF p1 = f.in(qp(p.q1)), q2 = f.in(qp(q.q2));
    const double by = f.in(qp(q.q3)).y();
    const double E = p1.x(), G = p1.y(), D = q2.x(), F = q2.y();
    const double dn = ay * F + by * G + 18 * G * F;
    // The square root below needs G and F on the same side of the tangent, and a denominator near
    // zero gives no finite position.
    if (std::fabs(dn) <= 1e-12 || G * F < 0)
        return false;
    const double s = std::sqrt(G * F);
    // The two results satisfy G/xIn^2 = F/xOut^2, so the end curvatures match. With E = -5, D = 5
    // and G, F, ay and by all 1, dn is 20 and the handles land at -3 and 3.
    xIn = (E * F - s * D) * G * 6 / dn;
    xOut = (G * D - s * E) * F * 6 / dn;
    return true;
}

} // namespace

// Runs the whole computation, so it fails in the same cases as superHarmonizeHandles.
bool ovNode::canSuperHarmonizeHandles() const
{
    ts::Curve p, q;
    Frame f;
    double xIn = 0, xOut = 0;
    return superHarmonic(*this, p, q, f, xIn, xOut);
}

bool ovNode::superHarmonizeHandles() const
{
    ts::Curve p, q;
    Frame f;
    double xIn = 0, xOut = 0;
    if (!superHarmonic(*this, p, q, f, xIn, xOut))
        return false;
    // A y of zero puts both handles on the tangent of the outgoing curve, so an incoming handle
    // slightly off that line is turned onto it.
    placeAndMark(prevOf(*this), f.out(QPointF(xIn, 0)));
    placeAndMark(nextOf(*this), f.out(QPointF(xOut, 0)));
    return true;
}

// Gives both handles their mean length along one shared direction, from the incoming handle to the
// outgoing one: lengths 20 and 40 both become 30.
bool ovNode::equalizeHandles() const
{
    ts::Curve p, q;
    if (!twoSided(*this, p, q))
        return false;
    const QPointF p2 = qp(p.q2), p3 = qp(p.q3), q0 = qp(q.q0), q1 = qp(q.q1);
    const double m = (len(p3 - p2) + len(q1 - q0)) / 2;
    if (std::fabs(m) <= 1e-5)
        return false;
    const QPointF dir = unit(q1 - p2);
    placeAndMark(prevOf(*this), p3 - dir * m);
    placeAndMark(nextOf(*this), q0 + dir * m);
    return true;
}

bool ovNode::balanceHandles() const
{
    ts::Curve p, q;
    if (!twoSided(*this, p, q))
        return false;
    const QPointF dir = unit(qp(q.q1) - qp(p.q2));
    double a = 0, lenIn = 0, lenOut = 0, b = 0;
    // The node is the end of p but the start of q, hence the swapped argument order. The lengths
    // for the far handles are discarded, as those handles stay. Both calls come before any move,
    // so a failure on either side changes nothing.
    if (!ConcreteNodeImpl::tunni_values(p, a, lenIn) || !ConcreteNodeImpl::tunni_values(q, lenOut, b))
        return false;
    placeAndMark(prevOf(*this), qp(p.q3) - dir * lenIn);
    placeAndMark(nextOf(*this), qp(q.q0) + dir * lenOut);
    return true;
}

// --- improve -------------------------------------------------------------------------------------

namespace {

// The cubic segment a handle belongs to: its nodes in order, or false.
bool segmentOf(const ovNode& h, ovNode nodes[4])
{
    if (!cubicHandle(h))
        return false;
    const ovNode next = nextOf(h);
    // When the next node is a handle too, h is the first of the pair; otherwise it has to be the
    // second.
    if (cubicHandle(next)) {
        nodes[0] = prevOf(h);
        nodes[1] = h;
        nodes[2] = next;
        nodes[3] = nextOf(next);
    } else {
        const ovNode prev = prevOf(h);
        if (!cubicHandle(prev))
            return false;
        nodes[0] = prevOf(prev);
        nodes[1] = prev;
        nodes[2] = h;
        nodes[3] = next;
    }
    if (!onCurve(nodes[0]) || !onCurve(nodes[3]))
        return false;
    if (manhattan(nodes[0].point(), nodes[1].point()) < 1 || manhattan(nodes[2].point(), nodes[3].point()) < 1)
        return false;
    const ts::Curve c(tp(nodes[0].point()), tp(nodes[1].point()), tp(nodes[2].point()), tp(nodes[3].point()));
    return c.isConvex(nullptr);
}

} // namespace

// Checks the shape of the segment alone; improve can still return false when CurveEx finds no
// better curve.
bool ovNode::canImprove() const
{
    ovNode nodes[4];
    return segmentOf(*this, nodes);
}

bool ovNode::improve() const
{
    ovNode nodes[4];
    if (!segmentOf(*this, nodes))
        return false;
    CurveEx c(nodes[0].point(), nodes[1].point(), nodes[2].point(), nodes[3].point());
    c.updateBRect();
    if (!c.improve(1.0))
        return false;
    // A result of two points holds just the handles; otherwise the ends are included and the
    // handles sit at 1 and 2.
    const QPointF first = c.countPoints == 2 ? c.points[0] : c.points[1];
    const QPointF second = c.countPoints == 2 ? c.points[1] : c.points[2];
    const bool thisFirst = nodes[1] == *this;
    const ovNode other = thisFirst ? nodes[2] : nodes[1];
    QPointF mine = thisFirst ? first : second;
    if (strongRound())
        rPoint(mine);
    node_impl()->setPoint(mine);
    other.setXY(thisFirst ? second : first, true);
    // Both handles have their new places before either smooth correction runs, and the change
    // notices come last.
    correctSmoothCurve();
    other.correctSmoothCurve();
    other.changed();
    changed();
    return true;
}

// --- collapse ------------------------------------------------------------------------------------

bool ovNode::canCollapse() const
{
    const QPointF here = point();
    for (const ovNode& h : {nextOf(*this), prevOf(*this)})
        if (!h.isNull() && h.isType(Off | Curve) && !ovFuzzyEqual(h.point(), here))
            return true;
    return false;
}

// Puts the cubic handles onto the node and makes it a corner. G2 goes before the handles move and
// Smooth after, then checkVectors drops the handles of a segment that has become flat.
bool ovNode::collapseHandles() const
{
    if (!isOn())
        return false;
    setBits(*this, 0, G2);
    const QPointF here = point();
    for (const ovNode& h : {prevOf(*this), nextOf(*this)})
        if (cubicHandle(h))
            h.setXY(here, true);
    setBits(*this, 0, Smooth | G2);
    checkVectors();
    if (ContourImpl* c = contour_impl())
        ovContour(ovObject(c)).changed();
    return true;
}

// Looks at the cubic on each side of the node and turns a flat one into a line by removing its
// handles. The second test reads the neighbours afresh, so it sees the list as the first removal
// left it.
bool ovNode::checkVectors() const
{
    ContourImpl* impl = contour_impl();
    if (!impl)
        return false;
    const ovContour c{ovObject(impl)};
    bool removed = false;
    ts::Curve k;
    // Removes the two handles of a flat segment, the later one in the list first.
    auto dropPair = [&](const ovNode& a, const ovNode& b) {
        const int ia = c.nodes().indexOf(a), ib = c.nodes().indexOf(b);
        if (ia < 0 || ib < 0)
            return;
        c.removeAt(std::max(ia, ib));
        c.removeAt(std::min(ia, ib));
        removed = true;
    };
    if (curveNext(&k, QTransform()) && k.flat(0.1)) {
        const ovNode h1 = nextOf(*this);
        dropPair(h1, nextOf(h1));
    }
    if (curvePrev(&k, QTransform()) && k.flat(0.1)) {
        const ovNode h2 = prevOf(*this);
        dropPair(prevOf(h2), h2);
    }
    return removed;
}
