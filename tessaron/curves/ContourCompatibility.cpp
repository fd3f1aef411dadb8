// Contour compatibility for interpolation: equality, ordering, compatibility answers, start-point
// matching, curve matching and the blend constructor.
#include <climits>
#include <cmath>
#include <iterator>
#include <vector>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Vector.h"
#include "tessaron/curves/Approx.h"
#include "tessaron/curves/ToCurve.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Tolerance.h"

namespace ts {

namespace {

using Iter = Contour::Nodes::iterator;

// Tells how well two contours agree and edits them so that they can be blended node by node.
// isCompatible checks structure first and, when deep, start point and corner directions too.
// fixCurves can move the start point, then walks the contours in step and turns quadratic runs and
// straight segments into cubics where the other side has one. The blend constructor needs that
// agreement, since it pairs nodes by their place in the list. The walks keep iterators while they
// edit, so the node container must leave them valid when other nodes are inserted or erased.
bool _near(const Point& a, const Point& b)
{
    return within1e5(a.x, b.x) && within1e5(a.y, b.y);
}

double _sq(const Point& p)
{
    return p.x * p.x + p.y * p.y;
}

bool _nonNegative(double v)
{
    return v >= 0;
}

// The handle ratio pair of a cubic: each handle's length over the doubled quick length.
void _ratios(const Curve& c, double& r1, double& r2)
{
    const double l = 2 * c.quickLen();
    // A cubic of no length gets zero ratios, which later put the inserted controls on the ends of
    // the segment.
    if (l == 0) {
        r1 = r2 = 0;
        return;
    }
    r1 = (c.q1 - c.q0).len() / l;
    r2 = (c.q3 - c.q2).len() / l;
}

// One cubic for a quadratic run from s over the off-curve points to e: the merged conversion when
// it gives a single cubic, else the least-squares cubic through the pieces it gave.
Curve _runCubic(const Point& s, const std::vector<Point>& offs, const Point& e)
{
    struct Pieces : ToCurve {
        std::vector<Curve> out;
        Pieces()
        {
            init();
            forced = true;
        }
        void yield(const Curve& c) override { out.push_back(c); }
        void yield(const Point&) override {}
    } conv;
    conv.start(s);
    for (const Point& p : offs)
        conv.go(p, false, true);
    conv.go(e, true, true);
    if (conv.out.size() == 1)
        return conv.out.front();
    // Several pieces are fed in order, each starting where the last ended, and become one cubic.
    ApproxAccurate fit;
    fit.start(s);
    for (const Curve& c : conv.out)
        fit.go(c);
    // The first and last off-curve points fix the directions of the two handles, so the cubic
    // leaves and arrives along the tangents of the run. offs must not be empty.
    return fit.resolve(offs.front() - s, offs.back() - e, 20);
}

Node _control(const Point& p)
{
    return Node(Node::Curve, p, false);
}

// Walking state of one contour in curve matching.
struct Walk {
    Contour* contour;
    Iter cur;
    Iter prev;
    bool wrapped = false; // the walk has passed the last node
    bool wrapStep = false; // cur was reached by passing the last node in this step

    explicit Walk(Contour& c) : contour(&c), cur(c.nodes.begin()), prev(c.nodes.begin()) {}

    // Moves cur on by k nodes; false when an open contour runs past its last node.
    bool moveOn(int k)
    {
        for (int i = 0; i < k; ++i) {
            ++cur;
            if (cur == contour->nodes.end()) {
                // On false, cur is left at end() and must not be read, so callers stop the whole
                // walk.
                if (contour->open)
                    return false;
                cur = contour->nodes.begin();
                // wrapped stays set for the rest of the walk and ends it, while wrapStep is
                // cleared by the next advance and only tells where new nodes go.
                wrapped = wrapStep = true;
            }
        }
        return true;
    }

    // The cubic whose first handle is cur: prev, cur, the node after it and the one after that
    // (the first node when the list ends there).
    Curve cubic() const
    {
        auto c2 = std::next(cur);
        if (c2 == contour->nodes.end())
            c2 = contour->nodes.begin();
        auto e = std::next(c2);
        if (e == contour->nodes.end())
            e = contour->nodes.begin();
        return Curve(prev->point, cur->point, c2->point, e->point);
    }

    // Two control nodes on the straight segment prev to cur at the given handle ratios.
    void insertControls(double r1, double r2)
    {
        const Point s = prev->point, e = cur->point, d = e - s;
        // After a wrap cur is the first node, and inserting before it would put the controls at
        // the front of the list instead of behind the last node, where the closing segment lies.
        if (wrapStep) {
            contour->nodes.push_back(_control(s + d * r1));
            contour->nodes.push_back(_control(e - d * r2));
        } else {
            // Both go in before cur, so the first control ends up ahead of the second and cur
            // stays the end of the segment.
            contour->nodes.insert(cur, _control(s + d * r1));
            contour->nodes.insert(cur, _control(e - d * r2));
        }
    }

    // Turns the quadratic run starting at cur into one cubic; cur becomes the run's end node.
    void convertRun()
    {
        Contour::Nodes& nodes = contour->nodes;
        const Point start = prev->point;
        std::vector<Point> offs;
        Iter it = cur;
        while (it != nodes.end() && it->isCurveOff()) {
            offs.push_back(it->point);
            // erase returns the node after the removed one, so the loop ends on the run's end node
            // or at the end of the list.
            it = nodes.erase(it);
        }
        const bool reachedEnd = it == nodes.end();
        // A run that reaches the end of the list closes on the first node.
        Iter end = reachedEnd ? nodes.begin() : it;
        const Point e = end->point;
        Point c1, c2;
        if (offs.size() == 1) {
            // One off point: the exact cubic of the quadratic segment.
            c1 = (start + offs[0] * 2) / 3;
            c2 = (offs[0] * 2 + e) / 3;
        } else {
            const Curve c = _runCubic(start, offs, e);
            c1 = c.q1;
            c2 = c.q2;
        }
        if (reachedEnd) {
            nodes.push_back(_control(c1));
            nodes.push_back(_control(c2));
            cur = nodes.begin();
            // The flags are set by hand, since cur goes to the first node without passing through
            // moveOn.
            wrapped = wrapStep = true;
        } else {
            nodes.insert(end, _control(c1));
            nodes.insert(end, _control(c2));
            cur = end;
        }
    }

    // prev := cur, cur := the next node; false when an open contour passes its last node.
    bool advance()
    {
        prev = cur;
        wrapStep = false;
        return moveOn(1);
    }
};

double _area3(const Contour& c)
{
    const double a = c.area() * 1000;
    return roundHalfAway(a) / 1000;
}

} // namespace

bool Contour::compare(const Contour& o, bool ignoreOpen) const
{
    if ((!ignoreOpen && open != o.open) || nodes.size() != o.nodes.size())
        return false;
    auto ib = o.nodes.begin();
    // ib needs no end test because the sizes were found equal above.
    for (auto ia = nodes.begin(); ia != nodes.end(); ++ia, ++ib) {
        if (ia->kind != ib->kind || !_near(ia->point, ib->point) || !within1e5(ia->thickness, ib->thickness)
            || !within1e5(ia->proportion, ib->proportion))
            return false;
    }
    return true;
}

bool Contour::operator<(const Contour& o) const
{
    // An open contour sorts before a closed one, and among the rest the one with fewer nodes comes
    // first.
    if (open != o.open)
        return open;
    if (nodes.size() != o.nodes.size())
        return nodes.size() < o.nodes.size();
    auto ib = o.nodes.begin();
    for (auto ia = nodes.begin(); ia != nodes.end(); ++ia, ++ib)
        if (*ia < *ib)
            return true;
    return false;
}

bool _node_angle(const Contour& c, Contour::Nodes::const_iterator n, double& sine, double& cosine, double& prevSq,
                 double& nextSq)
{
    if (n == c.nodes.end())
        return false;
    const bool first = n == c.nodes.begin();
    // The first and last nodes of an open contour lack a neighbour on one side, so they have no
    // corner to measure.
    if (first && c.open)
        return false;
    const auto prev = first ? std::prev(c.nodes.end()) : std::prev(n);
    auto next = std::next(n);
    if (next == c.nodes.end()) {
        if (c.open)
            return false;
        next = c.nodes.begin();
    }
    prevSq = _sq(prev->point - n->point);
    nextSq = _sq(next->point - n->point);
    // A neighbour closer than 6 units gives too short a side for a dependable direction. A contour
    // of one node also ends here, being its own neighbour at distance 0.
    if (prevSq < 36 || nextSq < 36)
        return false;
    const Point u = (next->point - n->point).direction();
    const Point v = (n->point - prev->point).direction();
    // With unit directions, the nodes (0, 0), (10, 0), (10, 10) give sine -1 and cosine 0: a left
    // turn is negative, and going straight on gives cosine 1.
    sine = u.x * v.y - v.x * u.y;
    cosine = u.x * v.x + u.y * v.y;
    return true;
}

int _next_index(const std::vector<PointU>& polygon, int i)
{
    // Vertices with a negative u are passed over and so are not offered as start points; -1 ends
    // the search.
    for (size_t j = static_cast<size_t>(i) + 1; j < polygon.size(); ++j)
        if (polygon[j].u >= 0)
            return static_cast<int>(j);
    return -1;
}

double _compare_cost2(const std::vector<PointU>& a, const std::vector<PointU>& b, int start, const Point& cornerA,
                      const Point& cornerB)
{
    if (a.size() != b.size())
        return -1;
    const size_t n = a.size();
    double cost = 0;
    for (size_t j = 0; j < n; ++j) {
        // Vertex j of a is paired with vertex start + j of b, going round past the end.
        const PointU& pb = b[(static_cast<size_t>(start) + j) % n];
        const Point da = a[j].point() - cornerA, db = pb.point() - cornerB;
        // Measuring from each polygon's own corner takes position out, so a shape and its shifted
        // copy cost 0.
        cost += _sq(da - db);
    }
    return cost;
}

int _optimize_startpoints(const std::vector<PointU>& a, const std::vector<PointU>& b)
{
    auto corner = [](const std::vector<PointU>& p) {
        if (p.empty())
            return Point();
        // The corner takes the least x and the least y separately, so it need not be a vertex.
        Point c = p.front().point();
        for (const PointU& v : p) {
            c.x = std::fmin(c.x, v.x);
            c.y = std::fmin(c.y, v.y);
        }
        return c;
    };
    const Point ca = corner(a), cb = corner(b);
    // The answer is -1 for polygons of different size and 0 when there is nothing to turn or the
    // present start is best; only a positive one asks for a change.
    if (a.size() != b.size())
        return -1;
    if (b.empty())
        return 0;
    int best = 0;
    // The best cost is kept as a 32-bit integer, as the answers of this test always were.
    auto truncated = [](double c) -> double {
        // Costs too large for an int, and NaN, are held at INT_MAX, because converting them would
        // be undefined.
        if (!(c < static_cast<double>(INT_MAX)))
            return static_cast<double>(INT_MAX);
        return static_cast<double>(static_cast<int>(c));
    };
    double bestCost = truncated(_compare_cost2(a, b, 0, ca, cb));
    for (int i = _next_index(b, 0); i >= 0; i = _next_index(b, i)) {
        const double cost = _compare_cost2(a, b, i, ca, cb);
        // The full cost is compared with a truncated best: after 5.7 the bar is 5, so a later 5.2
        // does not win. On equal costs the earlier start stays.
        if (cost < bestCost) {
            best = i;
            bestCost = truncated(cost);
        }
    }
    return best;
}

int Contour::isCompatible(const Contour& o, bool deep) const
{
    if (open != o.open)
        return 0;
    const int na = countNodesOnOff(), nb = o.countNodesOnOff();
    if (na != nb)
        return 0;
    if (na == 0)
        return 2;
    // 2 means that the node kinds match one by one, 1 that they differ in a way that leaves the
    // nodes between the curve controls alike, and 0 that the contours do not fit.
    int result = 2;
    if (count() != o.count()) {
        result = 1;
    } else {
        auto ib = o.nodes.begin();
        for (auto ia = nodes.begin(); ia != nodes.end(); ++ia, ++ib)
            if (ia->kind != ib->kind) {
                result = 1;
                break;
            }
    }
    {
        auto ia = nodes.begin();
        auto ib = o.nodes.begin();
        while (true) {
            // Curve controls are skipped on both sides, so a line against a curve still passes,
            // while the remaining nodes must have the same kinds in the same order.
            while (ia != nodes.end() && ia->isCurveOff())
                ++ia;
            while (ib != o.nodes.end() && ib->isCurveOff())
                ++ib;
            if (ia == nodes.end() || ib == o.nodes.end())
                break;
            if (ia->kind != ib->kind)
                return 0;
            ++ia;
            ++ib;
        }
    }
    if (!deep)
        return result;

    // The direction may have to be turned for the test, and o must stay as it is, so a copy is
    // used.
    Contour other(o);
    // Areas of opposite sign mean opposite directions. An area that rounds to zero at three
    // decimals gives a zero product and turns nothing.
    if (_area3(*this) * _area3(o) < 0)
        other.reverse();
    std::vector<PointU> pa, pb;
    buildPolygon(pa, -1);
    other.buildPolygon(pb, -1);
    // A result of -1 or 0 lets the corner tests go on; only a better start elsewhere lowers the
    // answer to 1.
    if (!open && _optimize_startpoints(pa, pb) > 0)
        return 1;

    auto ia = nodes.cbegin();
    auto ib = other.nodes.cbegin();
    while (true) {
        while (ia != nodes.cend() && !ia->isOn())
            ++ia;
        while (ib != other.nodes.cend() && !ib->isOn())
            ++ib;
        if (ia == nodes.cend() || ib == other.nodes.cend())
            break;
        double sA, cA, pA, nA, sB, cB, pB, nB;
        // The pair is judged only when both corners can be measured; otherwise the values may be
        // unset and must not be read.
        if (_node_angle(*this, ia, sA, cA, pA, nA) && _node_angle(other, ib, sB, cB, pB, nB)) {
            // Clear turns to opposite sides do not fit, for example sines -0.5 and 0.5 with
            // cosines near 0.87. Pairs that both nearly double back, with cosines of -0.8 or less,
            // are let through.
            if (std::fabs(sA) > 0.2 && std::fabs(sB) > 0.2 && _nonNegative(sA) != _nonNegative(sB)
                && (cA > -0.8 || cB > -0.8))
                return 0;
            // For slight sines, one corner running nearly straight on while the other nearly
            // doubles back is a mismatch. It counts only if, in each contour, both sides are at
            // least 8 units long or both are shorter.
            if (_nonNegative(nA - 64) == _nonNegative(pA - 64) && _nonNegative(pB - 64) == _nonNegative(nB - 64)
                && std::fabs(sA) > 0.1 && std::fabs(sA) < 0.4 && std::fabs(sB) > 0.1 && std::fabs(sB) < 0.4
                && _nonNegative(cA) != _nonNegative(cB))
                return 0;
        }
        ++ia;
        ++ib;
    }
    return result;
}

Contour::Nodes::iterator _index_to_node(Contour& c, int k)
{
    int i = 0;
    for (auto it = c.nodes.begin(); it != c.nodes.end(); ++it) {
        if (!it->isOn())
            continue;
        // k is a polygon index used as a count of on-curve nodes from 0, so the polygon must have
        // one vertex for each of them in the same order.
        if (i == k)
            return it;
        ++i;
    }
    return c.nodes.end();
}

void _advance(std::vector<Contour::Nodes::iterator>& nodes, int k)
{
    const int n = static_cast<int>(nodes.size()) - k;
    for (int i = 0; i < n; ++i)
        ++nodes[static_cast<size_t>(i)];
}

void Contour::fixCurves(Contour& o, bool matchStart, bool convert)
{
    if (nodes.empty() || o.nodes.empty())
        return;
    // The start point is moved before any conversion, since the walk pairs segments from the first
    // node on. Only o is turned; an open contour has a fixed start.
    if (!open && !o.open && matchStart) {
        std::vector<PointU> pa, pb;
        buildPolygon(pa, -1);
        o.buildPolygon(pb, -1);
        const int k = _optimize_startpoints(pa, pb);
        if (k > 0)
            o.setStartPoint(_index_to_node(o, k), false);
    }
    if (!convert)
        return;
    Walk a(*this), b(o);
    while (true) {
        // Read before the branches, which may wrap a walk themselves. A walk that was already
        // wrapped is on its closing segment, so this is the last round.
        const bool lastStep = a.wrapped || b.wrapped;
        const Node::NodeType ka = a.cur->kind, kb = b.cur->kind;
        bool going = true;
        if (ka == Node::Off && kb == Node::Curve) {
            // convertRun stops on the run's end node, and two steps take b from its first handle
            // to its own end node, so both walks stand at the end of the same segment again.
            a.convertRun();
            going = b.moveOn(2);
        } else if (ka == Node::Curve && kb == Node::Off) {
            b.convertRun();
            going = a.moveOn(2);
        } else if (ka == Node::Curve && (kb == Node::Move || kb == Node::On)) {
            double r1, r2;
            // The ratios must be read while a still stands on the first handle, before moveOn
            // takes it away.
            _ratios(a.cubic(), r1, r2);
            b.insertControls(r1, r2);
            going = a.moveOn(2);
        } else if ((ka == Node::Move || ka == Node::On) && kb == Node::Curve) {
            double r1, r2;
            _ratios(b.cubic(), r1, r2);
            a.insertControls(r1, r2);
            going = b.moveOn(2);
        }
        if (!going || lastStep)
            return;
        if (!a.advance() || !b.advance())
            return;
    }
}

void Contour::fixCurves(const std::vector<Contours::iterator>& contours)
{
    const size_t n = contours.size();
    if (n < 2)
        return;
    // Every contour is checked before the first edit, because a walk reads its first node at once.
    for (const auto& c : contours)
        if (c->nodes.empty())
            return;
    std::vector<Walk> walks;
    walks.reserve(n);
    for (const auto& c : contours)
        walks.emplace_back(*c);
    // The references are taken once the vector is filled, so no growth can leave them dangling.
    Walk& ref = walks.front();
    Walk& probe = walks.back();
    // Moves every walk but the last, and stops at the first one that runs out.
    auto othersOn = [&](int k) {
        for (size_t i = 0; i + 1 < n; ++i)
            if (!walks[i].moveOn(k))
                return false;
        return true;
    };
    while (true) {
        bool lastStep = false;
        for (const Walk& w : walks)
            lastStep = lastStep || w.wrapped;
        // Only the first and last contours choose the branch. Those between are expected to have
        // the first one's structure, and just the quadratic branch looks at their kinds.
        const Node::NodeType kr = ref.cur->kind, kp = probe.cur->kind;
        bool going = true;
        if (kr == Node::Curve && kp == Node::Off) {
            probe.convertRun();
            going = othersOn(2);
        } else if (kr == Node::Curve && (kp == Node::Move || kp == Node::On)) {
            double r1, r2;
            _ratios(ref.cubic(), r1, r2);
            probe.insertControls(r1, r2);
            going = othersOn(2);
        } else if (kr == Node::Off && kp == Node::Curve) {
            going = probe.moveOn(2);
            // The contours between may hold either form here, so each is converted or stepped
            // according to its own node.
            for (size_t i = 0; going && i + 1 < n; ++i) {
                if (walks[i].cur->kind == Node::Off)
                    walks[i].convertRun();
                else if (walks[i].cur->kind == Node::Curve)
                    going = walks[i].moveOn(2);
            }
        } else if ((kr == Node::Move || kr == Node::On) && kp == Node::Curve) {
            double r1, r2;
            _ratios(probe.cubic(), r1, r2);
            going = probe.moveOn(2);
            // The last contour's handle ratios go to all the others, so their new controls sit at
            // the same shares of their straight segments.
            for (size_t i = 0; i + 1 < n; ++i)
                walks[i].insertControls(r1, r2);
        }
        if (!going || lastStep)
            return;
        for (Walk& w : walks)
            if (!w.advance())
                return;
    }
}

double _angle(const Vector& p, const Vector& q, double lengthP, double lengthQ, double t)
{
    // A segment of no length has no direction of its own, so the other one's angle is used instead
    // of a blend with 0.
    if (lengthP == 0 && lengthQ == 0)
        return 0;
    if (lengthQ == 0)
        return p.angle();
    if (lengthP == 0)
        return q.angle();
    double a = p.angle(), b = q.angle();
    // Takes the shorter way round: 350 and 10 degrees become -10 and 10, so halfway is 0 and not
    // 180. The result may be negative.
    if (std::fabs(a - b) > M_PI) {
        if (a > M_PI)
            a -= 2 * M_PI;
        else
            b -= 2 * M_PI;
    }
    return a + (b - a) * t;
}

Point _blendVectors(const Vector& inA, const Vector& outA, const Vector& inB, const Vector& outB, double tx,
                    double ty, int mode)
{
    const Point P = inA.q0, A = inA.q1, N = outA.q1;
    const Point Q = inB.q0, B = inB.q1, Mb = outB.q1;
    const Point linear(A.x + (B.x - A.x) * tx, A.y + (B.y - A.y) * ty);
    if (mode == 1) {
        const Point spanA = N - P, spanB = Mb - Q;
        // The ratio only makes sense when the node lies on the line through its neighbours in the
        // first contour, and both neighbour spans must have length, since they are divisors.
        if (!(A - P).collinear(N - A) || spanA.len() == 0 || spanB.len() == 0)
            return linear;
        double rA = (A - P).len() / spanA.len();
        // A node lying behind its previous neighbour gets a negative ratio, which keeps it outside
        // the span after blending.
        if ((A - P).x * spanA.x + (A - P).y * spanA.y < 0)
            rA = -rA;
        double rB = (B - Q).len() / spanB.len();
        if ((B - Q).x * spanB.x + (B - Q).y * spanB.y < 0)
            rB = -rB;
        // A node at 0.25 of its span in one contour and 0.75 in the other lands at tx = 0.5
        // halfway along the blended span, so it stays in line with its neighbours.
        const double r = rA + (rB - rA) * tx;
        const Point P1(P.x + (Q.x - P.x) * tx, P.y + (Q.y - P.y) * ty);
        const Point N1(N.x + (Mb.x - N.x) * tx, N.y + (Mb.y - N.y) * ty);
        return P1 + (N1 - P1) * r;
    }
    // Blends midpoint, length and angle separately, so a turning side keeps its length instead of
    // shrinking as it would if its end points were blended. Only tx is used in this mode.
    auto interpolated = [tx](const Vector& a, const Vector& b, double& length) {
        const double la = (a.q1 - a.q0).len(), lb = (b.q1 - b.q0).len();
        length = la + (lb - la) * tx;
        const Point ca = a.center(), cb = b.center();
        const Point centre = ca + (cb - ca) * tx;
        return Vector(centre, length, _angle(a, b, la, lb, tx));
    };
    double lin = 0, lout = 0;
    const Vector vin = interpolated(inA, inB, lin);
    const Vector vout = interpolated(outA, outB, lout);
    const Point fallback = A + (B - A) * tx;
    if (lin == 0 || lout == 0)
        return fallback;
    double diff = std::fabs(vin.angle() - vout.angle());
    // Folds the difference to the smaller angle: directions 6.2 and 0.05 differ by about 0.13, not
    // 6.15.
    diff = std::fmin(diff, 2 * M_PI - diff);
    // Nearly equal directions would meet far away or nowhere, so the plain blend of the node is
    // used. Opposite parallel sides pass this test and are turned down by intersect.
    if (!(diff >= 0.03490658503988659))
        return fallback;
    Point x;
    if (!vin.intersect(x, vout))
        return fallback;
    // The blended node is where the lines through its two blended sides meet.
    return x;
}

Contour::Contour(const Contour& a, const Contour& b, double tx, double ty, int mode)
{
    init();
    open = a.open;
    // The loops step through b without an end test of its own, so unequal counts must leave before
    // them, with no nodes added.
    if (a.count() != b.count() || a.nodes.empty())
        return;
    if (mode == 0) {
        auto ib = b.nodes.begin();
        for (auto ia = a.nodes.begin(); ia != a.nodes.end(); ++ia, ++ib) {
            const Point p(ia->point.x + (ib->point.x - ia->point.x) * tx,
                          ia->point.y + (ib->point.y - ia->point.y) * ty);
            // Only kind and point are carried over in this mode, whereas the other modes start
            // from a full copy of the first contour's node.
            nodes.emplace_back(ia->kind, p, false);
        }
        return;
    }
    // When the last node repeats the first in both contours, the neighbour across the seam would
    // be the same point and give a side of no length.
    const bool repeats = a.nodes.size() > 1 && a.nodes.back().point == a.nodes.front().point
                         && b.nodes.back().point == b.nodes.front().point;
    auto ib = b.nodes.begin();
    for (auto ia = a.nodes.begin(); ia != a.nodes.end(); ++ia, ++ib) {
        auto pa = ia, pb = ib;
        if (ia == a.nodes.begin()) {
            pa = std::prev(a.nodes.end());
            pb = std::prev(b.nodes.end());
            if (repeats) {
                // With nodes 0 to 4 and node 4 on node 0, the node before 0 is 3 and, further
                // down, the node after 4 is 1.
                pa = std::prev(pa);
                pb = std::prev(pb);
            }
        } else {
            --pa;
            --pb;
        }
        auto na = std::next(ia), nb = std::next(ib);
        if (na == a.nodes.end()) {
            na = a.nodes.begin();
            nb = b.nodes.begin();
            if (repeats) {
                ++na;
                ++nb;
            }
        }
        Node n(*ia);
        n.point = _blendVectors(Vector(pa->point, ia->point), Vector(ia->point, na->point),
                                Vector(pb->point, ib->point), Vector(ib->point, nb->point), tx, ty, mode);
        nodes.push_back(std::move(n));
    }
}

} // namespace ts
