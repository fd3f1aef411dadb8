// Curves rebuilt from an Ikarus character's digitised points: tangents from a spline through each
// run of curve points, each piece sampled as a pair of circular arcs, cubics fitted to the samples
// between the arcs' horizontal and vertical extremes.
#include "tessaron/ik/IkarusParser.h"

#include "tessaron/geometry/Curve.h"
#include "tessaron/curves/FitCurve.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <algorithm>
#include <cmath>

namespace ik {

namespace {

// Turns the parser's list of typed points into contours of lines and cubics. The points are first
// linked with their neighbours, then tangents are solved for runs of curve points, and then
// convert walks the list again, adding straight points directly and passing runs on to be sampled
// and fitted. Samples and their extreme markers collect in two parallel member lists that are
// refilled for each run. The steps depend on this order, since the tangents need the chords and
// the arcs need the tangents.
double cross(const ts::Point& a, const ts::Point& b) { return a.x * b.y - a.y * b.x; }
double dot(const ts::Point& a, const ts::Point& b) { return a.x * b.x + a.y * b.y; }
ts::Point perp(const ts::Point& v) { return ts::Point(-v.y, v.x); }
int sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
bool near(const ts::Point& a, const ts::Point& b, double d)
{
    return std::fabs(a.x - b.x) <= d && std::fabs(a.y - b.y) <= d;
}

// Outside these radii (file units) an arc pair is less faithful than the chord.
constexpr double MinRadius = 10;
constexpr double MaxRadius = 50000;

} // namespace

// Tests whether tangents v and w lie on opposite sides of chord u, as one bend without an
// inflection requires. Zero means no arc: same side, almost parallel to the chord, or too steep
// against it. For unit vectors a and b receive cosine and sine. With u = (1, 0), v = (0.8, 0.6)
// and w = (0.8, -0.6) the result is -1, a clockwise bend.
int Draik(const ts::Point& u, const ts::Point& v, const ts::Point& w, ts::Point& a, ts::Point& b)
{
    const double cv = cross(u, v);
    const double cw = cross(u, w);
    if (cv * cw > 0)
        return 0;
    a.y = std::fabs(cv);
    b.y = std::fabs(cw);
    if (a.y < 0.0015 || b.y < 0.0015)
        return 0;
    a.x = dot(u, v);
    b.x = dot(u, w);
    if (a.x < 0.1 || b.x < 0.1)
        return 0;
    return cv > 0 ? -1 : 1;
}

int Ausgl(int, double, double, double, double, ts::Point&) { return 0; }

void IkarusParser::calculateVectors()
{
    const int n = int(points.size());
    // Points start out linked to themselves, so prev and next are valid indexes even for a contour
    // of one point.
    for (int i = 0; i < n; ++i)
        points[size_t(i)].prev = points[size_t(i)].next = i;
    int s = 0;
    ts::Point S(0, 0);
    for (int i = 0; i < n; ++i) {
        IkPoint& p = points[size_t(i)];
        ts::Point next;
        if (i != n - 1 && !(points[size_t(i) + 1].type & IkPoint::Start)) {
            p.next = i + 1;
            points[size_t(i) + 1].prev = i;
            next = points[size_t(i) + 1].position();
        } else if (p.type & IkPoint::Start) {
            p.next = p.prev = i;
            next = ts::Point(0, 0);
        } else if (i > s && near(p.position(), S, 0.00001)) {
            // The last point repeats the start: the contour closes onto the point after it.
            points[size_t(s)].prev = i - 1;
            p.next = s + 1;
            next = points[size_t(s) + 1].position();
        } else {
            points[size_t(s)].prev = i;
            p.next = s;
            next = S;
        }
        // The start is recorded for the later points of the contour, whose last one links back to
        // it.
        if (p.type & IkPoint::Start) {
            s = i;
            S = p.position();
        }
        // Chord and direction belong to the piece that leaves this point; the arriving piece is
        // found through prev.
        p.chord = (p.position() - next).len();
        p.dir = (next - p.position()).direction();
    }
}

void IkarusParser::interpolate()
{
    const int n = int(points.size());
    int a = -1;
    for (int i = 0; i < n; ++i) {
        IkPoint& p = points[size_t(i)];
        // This default is the direction of the arriving piece. Points inside a run get their
        // solved tangent afterwards, when the run is complete.
        p.tangent = points[size_t(p.prev)].dir;
        if (p.type & IkPoint::Start) {
            if (a >= 0)
                interpolateCurve(a, i - 1);
            a = -1;
        } else if (p.type & IkPoint::Curve) {
            // A run begins one point before its first curve point, because that point supplies the
            // start of the first piece. With a corner at 1, curve points at 2 and 3 and a corner
            // at 4, the run is 1 to 4.
            if (a < 0)
                a = std::max(0, i - 1);
        } else if (a >= 0) {
            interpolateCurve(a, i);
            a = -1;
        }
    }
    if (a >= 0)
        interpolateCurve(a, n - 1);
}

// Solves a cubic spline's tridiagonal system for the tangents from s to e. The forward pass stores
// each row's factor in coefficient and its reduced right side in tangent, and the backward pass
// then replaces the latter with the final unit tangent.
void IkarusParser::interpolateCurve(int s, int e)
{
    if (e <= s || e >= int(points.size()) || s < 0)
        return;
    auto P = [&](int i) -> IkPoint& { return points[size_t(i)]; };
    int first = s;
    if (P(s).type & IkPoint::Tangent) {
        P(s).tangent = P(P(s).prev).dir;
        P(s).coefficient = 0;
        first = s + 1;
    } else {
        // A free start, with no curvature at the end of the spline: the first tangent plus half
        // the second equals 1.5 times the chord direction. A tangent point instead fixes its
        // direction, and its zero coefficient uncouples it from the next row.
        P(s).tangent = P(s).dir * 1.5;
        P(s).coefficient = 0.5;
    }
    // Very short chords count as length 1, which keeps coinciding points from causing a division
    // by zero.
    auto weight = [&](int i) { return P(i).chord > 0.1 ? 1.0 / P(i).chord : 1.0; };
    auto right = [&](int i) { return P(i).dir * (3 * weight(i)); };

    int k = e;
    bool tangentEnd = false;
    for (int i = s + 1; i < e; ++i) {
        const int j = i - 1;
        // Weights are positive and coefficients do not exceed one half, so this divisor stays
        // above zero.
        const double D = 2 * (weight(j) + weight(i)) - weight(j) * P(j).coefficient;
        P(i).coefficient = weight(i) / D;
        P(i).tangent = (right(j) + right(i) - P(j).tangent * weight(j)) / D;
        // The fixed end tangent is a known value, so its share moves to the right side of the last
        // inner row and the backward pass starts there. A run of one piece does not enter this
        // loop and gets the free end below.
        if (i == e - 1 && (P(e).type & IkPoint::Tangent)) {
            P(e).tangent = P(e).dir;
            P(i).tangent -= P(e).tangent * P(i).coefficient;
            k = i;
            tangentEnd = true;
            break;
        }
    }
    if (!tangentEnd)
        P(e).tangent = (P(e - 1).dir * 3 - P(e - 1).tangent) / (2 - P(e - 1).coefficient);

    // h carries the solved vector at full length, which the row before needs. Subtracting the
    // stored unit tangent instead would give wrong results.
    ts::Point h = P(k).tangent;
    P(k).tangent = h.direction();
    for (int m = k - 1; m >= first; --m) {
        P(m).tangent -= h * P(m).coefficient;
        h = P(m).tangent;
        P(m).tangent = h.direction();
    }

    IkPoint& end = P(e);
    IkPoint& after = P(end.next);
    if (end.type & IkPoint::Curve) {
        // A run that ends on a curve point closes smoothly: when the next point is within 3 file
        // units, both take the averaged direction.
        if (near(after.position(), end.position(), 3))
            after.tangent = end.tangent = (after.tangent + end.tangent).direction();
    } else if (end.type & IkPoint::Tangent) {
        const bool lastOfContour = e == int(points.size()) - 1 || (P(e + 1).type & IkPoint::Start);
        if (lastOfContour && near(P(s).position(), end.position(), 3))
            end.tangent = after.tangent;
    }
    end.endTangent = end.tangent;
}

ts::Point IkarusParser::arrivingTangent(int i, int last) const
{
    const IkPoint& p = points[size_t(i)];
    // A corner or tangent point at the run's end may already carry the next run's start tangent.
    return i == last && !(p.type & IkPoint::Curve) ? p.endTangent : p.tangent;
}

int IkarusParser::pieceSense(int i, int last) const
{
    ts::Point a, b;
    const IkPoint& from = points[size_t(i) - 1];
    return Draik(from.dir, from.tangent, arrivingTangent(i, last), a, b);
}

void IkarusParser::renderCurve(int a, int b)
{
    for (int i = a + 1; i <= b; ++i) {
        const int sense = pieceSense(i, b);
        const IkPoint& from = points[size_t(i) - 1];
        const IkPoint& to = points[size_t(i)];
        // An arc piece also needs a bend in the piece after it, unless it is the run's last.
        // Otherwise the chord is used.
        const bool arc = sense != 0 && (i == b || pieceSense(i + 1, b) != 0);
        if (!arc) {
            rendered.push_back(to.position());
            markers.push_back(0);
            continue;
        }
        const ts::Point u = from.dir;
        const ts::Point Ts = from.tangent;
        const ts::Point Te = arrivingTangent(i, b);
        const double cos0 = dot(u, Ts), cos1 = dot(u, Te);
        const double sin0 = std::fabs(cross(u, Ts)), sin1 = std::fabs(cross(u, Te));
        // M is the second radius over the first, chosen so that both arcs reach the same height
        // above the chord; R1 then makes their widths add up to it. Draik has ruled out a cosine
        // of 1, so the divisor is not zero. Note that R2 belongs to the arc at the start. For a
        // chord of 120 with cosines 0.8 and sines 0.6, M is 1 and both radii are 100.
        const double M = (1 - cos1) / (1 - cos0);
        double R1 = from.chord / (M * sin0 + sin1);
        double R2 = M * R1;
        // Written as a negated condition so that a radius that is not a number also falls back to
        // the chord.
        if (!(R1 >= MinRadius && R2 >= MinRadius && R1 <= MaxRadius && R2 <= MaxRadius)) {
            rendered.push_back(to.position());
            markers.push_back(0);
            continue;
        }
        R1 *= sense;
        R2 *= sense;
        const ts::Point P0 = from.position(), P1 = to.position();
        // The signed radius puts the centre on the inner side of the bend. For the chord of 120
        // from (0, 0) along x, turning clockwise, both centres are (60, -80) and the arcs meet at
        // (60, 20), where the tangent is parallel to the chord.
        const ts::Point C1 = P0 + perp(Ts) * R2;
        const ts::Point J = C1 - perp(u) * R2;
        const ts::Point C2 = P1 + perp(Te) * R1;
        renderArc(P0, J, P1, C1, C2, R2, R1);
    }
}

void IkarusParser::renderArc(const ts::Point& start, const ts::Point& junction, const ts::Point& end,
                             const ts::Point& c1, const ts::Point& c2, double r1, double r2)
{
    auto arc = [this](const ts::Point& A, const ts::Point& B, const ts::Point& C, double R) {
        const double r = std::fabs(R);
        // Halving the chord and pushing its middle out to the radius finds the arc's midpoint, and
        // doing it again gives four pieces. The arc turns less than a quarter circle, so that
        // middle cannot fall on the centre.
        const ts::Point Q2 = C + ((A + B) * 0.5 - C).direction() * r;
        const ts::Point Q1 = C + ((A + Q2) * 0.5 - C).direction() * r;
        const ts::Point Q3 = C + ((Q2 + B) * 0.5 - C).direction() * r;
        addPoint(A, Q1, C, R);
        addPoint(Q1, Q2, C, R);
        addPoint(Q2, Q3, C, R);
        addPoint(Q3, B, C, R);
    };
    arc(start, junction, c1, r1);
    arc(junction, end, c2, r2);
}

bool IkarusParser::isExtremum(const ts::Point& F, const ts::Point& T, const ts::Point& C, double R, ts::Point& point,
                              int16_t& marker)
{
    const int sx0 = sign(F.x - C.x), sx1 = sign(T.x - C.x);
    const int sy0 = sign(F.y - C.y), sy1 = sign(T.y - C.y);
    marker = 0;
    // Crossing the centre's height on one side means passing the leftmost or rightmost point. The
    // marker's sign tells the direction of travel, 1 for up and -1 for down; the next case uses 2
    // for right and -2 for left.
    if (sx0 == sx1 && sy0 != sy1) {
        if (F.y == C.y)
            return false;
        // The piece ends exactly on the extreme, so the marker goes to its end point and no extra
        // point is made. A piece that starts there reports nothing, which avoids marking it twice.
        if (T.y == C.y) {
            marker = int16_t(-sy0);
            return false;
        }
        point = ts::Point(C.x + std::fabs(R) * sx0, C.y);
        marker = int16_t(sy1);
        return true;
    }
    if (sx0 != sx1 && sy0 == sy1) {
        if (F.x == C.x)
            return false;
        if (T.x == C.x) {
            marker = int16_t(-2 * sx0);
            return false;
        }
        point = ts::Point(C.x, C.y + std::fabs(R) * sy0);
        marker = int16_t(2 * sx1);
        return true;
    }
    return false;
}

void IkarusParser::addPoint(const ts::Point& from, const ts::Point& to, const ts::Point& centre, double radius)
{
    ts::Point extreme;
    int16_t marker = 0;
    if (isExtremum(from, to, centre, radius, extreme, marker)) {
        rendered.push_back(extreme);
        markers.push_back(marker);
        // The inserted extreme has taken the marker, so the end point gets none. Both lists grow
        // together and must keep equal length.
        marker = 0;
    }
    rendered.push_back(to);
    markers.push_back(marker);
}

void IkarusParser::convertCurve(int a, int b, ts::Contour& contour)
{
    if (b <= a)
        return;
    rendered.clear();
    markers.clear();
    rendered.push_back(points[size_t(a)].position());
    markers.push_back(0);
    renderCurve(a, b);
    // Scaling waits until here because the radius limits apply to file units.
    for (ts::Point& p : rendered)
        p *= scale;

    const IkPoint& end = points[size_t(b)];
    ts::Point t1 = points[size_t(a)].tangent;
    // The fit takes its end tangent pointing back into the curve, hence the minus sign.
    const ts::Point t2 = (end.type & IkPoint::Curve) ? -end.tangent : -end.endTangent;
    ts::Point q = t2;
    int l = 0;
    std::vector<ts::Curve> fitted;
    const int count = int(rendered.size());
    for (int i = 0; i < count; ++i) {
        if (i == count - 1) {
            ts::FitCubic(rendered.data(), l, i, t1, t2, 3.5, fitted, false);
            break;
        }
        if (markers[size_t(i)] == 0)
            continue;
        // Back along the direction of travel at the extreme.
        switch (markers[size_t(i)]) {
        case -2: q = ts::Point(1, 0); break;
        case -1: q = ts::Point(0, 1); break;
        case 1: q = ts::Point(0, -1); break;
        case 2: q = ts::Point(-1, 0); break;
        default: break;
        }
        // An extreme splits the run only at least six samples after the last split and with six
        // left, itself included. Of 20 samples, index 14 can split and 15 cannot; skipped ones
        // stay inside the current span.
        if (i - l >= 6 && count - i >= 6) {
            ts::FitCubic(rendered.data(), l, i, t1, q, 3.5, fitted, false);
            l = i;
            t1 = -q;
        }
    }
    // The run's first point is not added, as the contour already ends on it.
    for (const ts::Curve& c : fitted) {
        contour.addNode(ts::Node::Curve, c.q1);
        contour.addNode(ts::Node::Curve, c.q2);
        contour.addNode(ts::Node::On, c.q3);
    }
}

int IkarusParser::convert(ts::Shape& shape)
{
    calculateVectors();
    interpolate();
    const int n = int(points.size());
    int a = -1;
    ts::Contour working;
    for (int i = 0; i < n; ++i) {
        const IkPoint& p = points[size_t(i)];
        const bool smooth = (p.type & IkPoint::Tangent) != 0;
        if (p.type & IkPoint::Start) {
            // A pending run must be finished before its contour is handed over and a new one
            // begun.
            if (a >= 0)
                convertCurve(a, i - 1, working);
            a = -1;
            if (!working.empty()) {
                shape.addContour(working);
                working = ts::Contour();
            }
            working.addNode(ts::Node::Move, p.position() * scale, smooth);
        } else if (p.type & IkPoint::Curve) {
            if (a < 0)
                a = std::max(0, i - 1);
        } else if (a >= 0) {
            convertCurve(a, i, working);
            a = -1;
        } else {
            working.addNode(ts::Node::On, p.position() * scale, smooth);
        }
    }
    // A contour that ends on a curve point has no later point to close its run, so the last one is
    // finished here.
    if (a >= 0)
        convertCurve(a, n - 1, working);
    if (!working.empty())
        shape.addContour(working);

    for (ts::Contour& c : shape.contours) {
        if (c.count() < 3) {
            c.open = true;
        } else {
            const ts::Node& last = c.nodes.back();
            const ts::Point d = last.point - c.nodes.front().point;
            // A contour whose last on-curve node misses the first one's position is left open.
            if (last.isOn() && (std::fabs(d.x) > 0.00001 || std::fabs(d.y) > 0.00001))
                c.open = true;
        }
        c.checkClosepath(true);
        c.autoSmooth();
        c.autoInterpolated();
    }
    return int(shape.contours.size());
}

} // namespace ik
