/*
 * Builds, measures, cuts and reshapes one contour segment held as two, three or four points;
 * countPoints alone decides whether the points are read as a line, a quadratic or a cubic.
 * Constructors, split and fresh rebuild the padded box brect, while the methods that edit a
 * segment in place (transforming, rounding, improve, smoothCurvature) change the points only, so
 * updateBRect has to follow before brect is used to reject pairs. Directions, cubic sub-ranges and
 * extrema go through toCubic into ts::Curve and come back as points or parameters.
 */
#include "model/contour/curveex.h"

#include "model/contour/overlapex.h"

#include "model/contour/ovpointutils.h"

#include "tessaron/curves/HobbySplines.h"
#include "tessaron/geometry/Contour.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }
QPointF qp(const ts::Point& p) { return QPointF(p.x, p.y); }
double cross(const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); }
double dot(const QPointF& a, const QPointF& b) { return a.x() * b.x() + a.y() * b.y(); }
double len(const QPointF& a) { return std::hypot(a.x(), a.y()); }
double manhattan(const QPointF& a) { return std::fabs(a.x()) + std::fabs(a.y()); }
QPointF unit(const QPointF& v)
{
    const double l = len(v);
    return l > 0 ? v / l : QPointF();
}
QPointF lerp(const QPointF& a, const QPointF& b, double t) { return a + t * (b - a); }

// The intersection of the infinite lines a-b and c-d; false for (nearly) parallel lines.
bool intersectLines(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, QPointF& out)
{
    // Solves a + u * r = c + v * s for u by crossing both sides with s. With a = (0,0), b = (2,0),
    // c = (1,-1), d = (1,1), den is 4 and the numerator 2, so u = 0.5 and out = (1,0).
    const QPointF r = b - a, s = d - c;
    const double den = cross(r, s);
    // The cross product grows with both lengths, so the limit depends on the size of the input as
    // well as on the angle; out is left untouched on failure.
    if (std::fabs(den) < 1e-9)
        return false;
    out = a + r * (cross(c - a, s) / den);
    return true;
}

// The lines a-b and c-d are one straight line; a zero-length side passes.
bool isEquivalent(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    if (a == b || c == d)
        return true;
    // Parallel directions are not enough, since two parallel lines can lie apart; c and d must
    // also lie on the line through a and b.
    if (std::fabs(cross(b - a, d - c)) >= 1e-9)
        return false;
    auto onLine = [&](const QPointF& p) { return std::fabs(cross(b - a, p - a)) < 1e-9; };
    return onLine(c) && onLine(d);
}

double signedAngle(const QLineF& from, const QLineF& to)
{
    // angleTo gives 0 to 360 degrees; folding the upper half down gives a sign that tells the side
    // of the turn, so 350 becomes -10.
    const double a = from.angleTo(to);
    return a > 180 ? a - 360 : a;
}

} // namespace

CurveEx::CurveEx(const ts::Curve& c) : leftIdx(-1), rightIdx(-1)
{
    // d1, d2 and d3 are the differences of the control points up to the third order. If each pair
    // of them is nearly parallel, the curve has no bend worth keeping, and only its two ends are
    // stored.
    const QPointF q0 = qp(c.q0), q1 = qp(c.q1), q2 = qp(c.q2), q3 = qp(c.q3);
    const QPointF d1 = q1 - q0, d2 = q2 - 2 * q1 + q0, d3 = q3 - 3 * q2 + 3 * q1 - q0;
    // Absolute on purpose: a tiny cubic counts as straight however bent it looks when magnified.
    if (std::fabs(cross(d2, d3)) < 0.1 && std::fabs(cross(d1, d2)) < 0.1 && std::fabs(cross(d3, d1)) < 0.1) {
        countPoints = 2;
        points[0] = q0;
        points[1] = q3;
    } else {
        countPoints = 4;
        points[0] = q0;
        points[1] = q1;
        points[2] = q2;
        points[3] = q3;
    }
    // The box depends on countPoints, so it can only be built once the kind has been chosen.
    updateBRect();
}

CurveEx::CurveEx(const QPointF& a, const QPointF& b) : countPoints(2)
{
    points[0] = a;
    points[1] = b;
    updateBRect();
}

CurveEx::CurveEx(const QPointF& a, const QPointF& b, const QPointF& c) : countPoints(3)
{
    points[0] = a;
    points[1] = b;
    points[2] = c;
    updateBRect();
}

CurveEx::CurveEx(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d) : countPoints(4)
{
    points[0] = a;
    points[1] = b;
    points[2] = c;
    points[3] = d;
    updateBRect();
}

CurveEx CurveEx::fresh(int count, const QPointF* p) const
{
    // Starts from a default segment, so only contourIx carries over: the node indices, paramT and
    // the range return to their defaults. A count of 0 gives an invalid segment with an empty box.
    CurveEx out;
    out.countPoints = count;
    for (int i = 0; i < count && i < 4; ++i)
        out.points[i] = p[i];
    out.contourIx = contourIx;
    out.updateBRect();
    return out;
}

QPointF CurveEx::calc(double t) const
{
    const QPointF* p = points;
    switch (countPoints) {
    case 4: {
        // De Casteljau's scheme: three rounds of interpolation narrow four points to one. A t
        // outside 0 to 1 extends the curve past its ends instead of being clamped.
        const QPointF a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
        const QPointF d = lerp(a, b, t), e = lerp(b, c, t);
        return lerp(d, e, t);
    }
    case 3: return (1 - t) * (1 - t) * p[0] + 2 * t * (1 - t) * p[1] + t * t * p[2];
    case 2: return p[0] + t * (p[1] - p[0]);
    default: return p[0];
    }
}

void CurveEx::getABCD(QPointF& a, QPointF& b, QPointF& c, QPointF& d) const
{
    // Power form a*t^3 + b*t^2 + c*t + d. All four points are read whatever countPoints says, so
    // the result describes the segment only when it is a cubic.
    const QPointF* p = points;
    a = -p[0] + 3 * p[1] - 3 * p[2] + p[3];
    b = 3 * (p[0] - 2 * p[1] + p[2]);
    c = 3 * (p[1] - p[0]);
    d = p[0];
}

ts::Curve CurveEx::toCubic() const
{
    const QPointF* p = points;
    switch (countPoints) {
    case 4: return ts::Curve(tp(p[0]), tp(p[1]), tp(p[2]), tp(p[3]));
    // Raising the degree keeps both shape and parameter: each handle sits two thirds of the way
    // from its end to the control point. (0,0), (3,3), (6,0) gets the handles (2,2) and (4,2).
    case 3: return ts::Curve(tp(p[0]), tp((p[0] + 2 * p[1]) / 3), tp((2 * p[1] + p[2]) / 3), tp(p[2]));
    // Handles at the thirds make the cubic run evenly, so a t on it marks the same point as the
    // same t on the line.
    case 2: return ts::Curve(tp(p[0]), tp(p[0] + (p[1] - p[0]) / 3), tp(p[1] - (p[1] - p[0]) / 3), tp(p[1]));
    default: return ts::Curve();
    }
}

QPointF CurveEx::direction(double t) const { return isValid() ? qp(toCubic().direction(t)) : QPointF(); }

double CurveEx::fastLength() const
{
    if (countPoints < 2)
        return 0;
    if (countPoints == 2)
        return len(points[1] - points[0]);
    return fastLength(0, 1);
}

double CurveEx::fastLength(double a, double b) const
{
    if (countPoints < 2)
        return 0;
    if (countPoints == 2)
        return len(calc(b) - calc(a));
    // Four chords stand in for the curve, so the result is never longer than the true arc; it
    // serves comparisons better than exact measuring.
    const double f = (b - a) / 4;
    double sum = 0;
    QPointF prev = calc(a);
    for (int i = 1; i <= 4; ++i) {
        // The last step uses b itself, so rounding in a + 4 * f cannot move the end of the range.
        const QPointF p = calc(i == 4 ? b : a + i * f);
        sum += len(p - prev);
        prev = p;
    }
    return sum;
}

double lengthCurve(const CurveEx& c, int precision)
{
    // A line is exact at once, so precision is not even looked at here; for curves it sets the
    // parameter step to 1 / precision, and zero or less gives a length of 0.
    if (c.countPoints == 2)
        return std::hypot(c.points[1].x() - c.points[0].x(), c.points[1].y() - c.points[0].y());
    if (precision <= 0 || !c.isValid())
        return 0;
    const double step = 1.0 / precision;
    double sum = 0;
    QPointF prev = c.calc(0);
    for (double t = step; t <= 1; t += step) {
        const QPointF p = c.calc(t);
        sum += std::hypot(p.x() - prev.x(), p.y() - prev.y());
        prev = p;
    }
    return sum;
}

double CurveEx::area() const
{
    if (countPoints < 3 || countPoints > 4)
        return 0;
    // The segment becomes a closed contour whose closing edge is its own chord, so the area is
    // what lies between curve and chord; a line encloses nothing.
    ts::Contour c;
    c.open = false;
    c.addNode(ts::Node::Move, tp(points[0]));
    // The node kind tells the contour how to read the handles: Curve nodes for a cubic, an Off
    // node for a quadratic. The end point follows as an On node in both cases.
    for (int i = 1; i < countPoints - 1; ++i)
        c.addNode(countPoints == 4 ? ts::Node::Curve : ts::Node::Off, tp(points[i]));
    c.addNode(ts::Node::On, tp(points[countPoints - 1]));
    return c.area();
}

bool CurveEx::split(CurveEx& first, CurveEx& second) const
{
    const QPointF* p = points;
    // The halves are built in local arrays and copied out last, so first or second may be this
    // very segment.
    QPointF a[4], b[4];
    switch (countPoints) {
    case 2: {
        const QPointF m = (p[0] + p[1]) / 2;
        a[0] = p[0], a[1] = m;
        b[0] = m, b[1] = p[1];
        break;
    }
    case 3: {
        const QPointF A = (p[0] + p[1]) / 2, B = (p[1] + p[2]) / 2, M = (A + B) / 2;
        a[0] = p[0], a[1] = A, a[2] = M;
        b[0] = M, b[1] = B, b[2] = p[2];
        break;
    }
    case 4: {
        // Repeated midpoints cut the cubic at t = 0.5. (0,0), (0,4), (4,4), (4,0) gives A = (0,2),
        // H = (2,4), C = (4,2), then B = (1,3), D = (3,3) and the shared point M = (2,3).
        const QPointF A = (p[0] + p[1]) / 2, H = (p[1] + p[2]) / 2, C = (p[2] + p[3]) / 2;
        const QPointF B = (A + H) / 2, D = (H + C) / 2, M = (B + D) / 2;
        a[0] = p[0], a[1] = A, a[2] = B, a[3] = M;
        b[0] = M, b[1] = D, b[2] = C, b[3] = p[3];
        break;
    }
    default: return false;
    }
    for (CurveEx* out : {&first, &second}) {
        const QPointF* src = out == &first ? a : b;
        out->countPoints = countPoints;
        for (int i = 0; i < 4; ++i)
            out->points[i] = i < countPoints ? src[i] : QPointF();
        // Both halves keep the node indices of the whole, so a parameter found on a half can still
        // be offset by the same leftIdx. contourIx, paramT and the range of the outputs are not
        // written.
        out->leftIdx = leftIdx;
        out->rightIdx = rightIdx;
        out->updateBRect();
    }
    return true;
}

CurveEx CurveEx::copy(double t0, double t1) const
{
    // The full range returns the stored points exactly, without the rounding a recomputation would
    // bring; the swapped range below does the same through reversed.
    if (std::fabs(t0) <= 1e-12 && std::fabs(1 - t1) <= 1e-12)
        return fresh(countPoints, points);
    if (std::fabs(1 - t0) <= 1e-12 && std::fabs(t1) <= 1e-12)
        return reversed();
    QPointF p[4];
    switch (countPoints) {
    case 2:
        p[0] = calc(t0);
        p[1] = calc(t1);
        break;
    case 3: {
        // Blossoms of the quadratic: its piece from t0 to t1 has the control point B(t0, t1).
        auto blossom = [&](double u, double v) {
            // From 0.5 to 1 the weights of B(t0, t1) are 0, 0.5 and 0.5, which is the midpoint of
            // points[1] and points[2], the same control point that split gives its second half.
            return (1 - u) * (1 - v) * points[0] + ((1 - u) * v + u * (1 - v)) * points[1] + u * v * points[2];
        };
        p[0] = blossom(t0, t0);
        p[1] = blossom(t0, t1);
        p[2] = blossom(t1, t1);
        break;
    }
    case 4: {
        const ts::Curve s = toCubic().seg(t0, t1);
        p[0] = qp(s.q0), p[1] = qp(s.q1), p[2] = qp(s.q2), p[3] = qp(s.q3);
        break;
    }
    default: return fresh(0, p);
    }
    return fresh(countPoints, p);
}

CurveEx CurveEx::reversed() const
{
    // An invalid segment comes back with all its fields, while a valid one passes through fresh
    // and loses its node indices, paramT and range.
    if (!isValid())
        return *this;
    QPointF p[4];
    for (int i = 0; i < countPoints; ++i)
        p[i] = points[countPoints - 1 - i];
    return fresh(countPoints, p);
}

void CurveEx::updateBRect()
{
    if (!isValid()) {
        brect = QRectF(0, 0, 0, 0);
        return;
    }
    // A Bezier curve stays inside the hull of its control points, so this box holds the curve but
    // may be larger than it.
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (int i = 1; i < countPoints; ++i) {
        x0 = std::min(x0, points[i].x());
        x1 = std::max(x1, points[i].x());
        y0 = std::min(y0, points[i].y());
        y1 = std::max(y1, points[i].y());
    }
    // The padding gives even a horizontal or vertical line a box with width and height;
    // QRectF::intersects reports no overlap for a rectangle without extent.
    brect = QRectF(x0 - 0.01, y0 - 0.01, x1 - x0 + 0.02, y1 - y0 + 0.02);
}

void CurveEx::updateBoundingBox(ts::Rect* rect, const QTransform& t) const
{
    if (!rect || countPoints < 2 || countPoints > 4)
        return;
    // The points are mapped before extrema are sought, because a rotation moves the places where
    // the curve runs level or upright.
    QPointF m[4];
    for (int i = 0; i < countPoints; ++i)
        m[i] = t.map(points[i]);
    if (countPoints == 2) {
        *rect |= tp(m[0]);
        *rect |= tp(m[1]);
        return;
    }
    ts::Curve c = countPoints == 4 ? ts::Curve(tp(m[0]), tp(m[1]), tp(m[2]), tp(m[3]))
                                   : ts::Curve(tp(m[0]), tp((m[0] + 2 * m[1]) / 3), tp((2 * m[1] + m[2]) / 3), tp(m[2]));
    const double lx = std::min(c.q0.x, c.q3.x), hx = std::max(c.q0.x, c.q3.x);
    const double ly = std::min(c.q0.y, c.q3.y), hy = std::max(c.q0.y, c.q3.y);
    auto inside = [&](const ts::Point& p) { return p.x >= lx && p.x <= hx && p.y >= ly && p.y <= hy; };
    // With both handles inside the box of the ends, the curve cannot leave that box, so the search
    // for extrema is skipped.
    if (!(inside(c.q1) && inside(c.q2))) {
        for (bool h : {false, true}) {
            double ts_[2] = {0, 0};
            const int n = c.getExtrema(h, ts_);
            for (int i = 0; i < n; ++i)
                if (ts_[i] > 0 && ts_[i] < 1)
                    *rect |= c.point(ts_[i]);
        }
    }
    *rect |= c.q0;
    *rect |= c.q3;
}

void CurveEx::applyTransform(const QTransform& t)
{
    for (int i = 0; i < countPoints && i < 4; ++i)
        points[i] = t.map(points[i]);
}

void CurveEx::round(bool doIt)
{
    if (!doIt)
        return;
    for (int i = 0; i < countPoints && i < 4; ++i)
        rPoint(points[i]);
}

void CurveEx::roundCurve(bool doIt, const QTransform& t)
{
    if (!doIt)
        return;
    // Points are rounded in the space t maps to and then carried back, so they sit on the grid of
    // that space rather than on that of the segment's own coordinates.
    const QTransform inverse = t.inverted();
    for (int i = 0; i < countPoints && i < 4; ++i)
        points[i] = inverse.map(_rp(t.map(points[i])));
}

void CurveEx::append2path(QPainterPath& path, bool reversed) const
{
    // The path's current position must already be at the starting end, first() or, when reversed,
    // last(): only the remaining points are appended.
    const QPointF* p = points;
    switch (countPoints) {
    case 2: path.lineTo(reversed ? p[0] : p[1]); break;
    case 3: reversed ? path.quadTo(p[1], p[0]) : path.quadTo(p[1], p[2]); break;
    case 4: reversed ? path.cubicTo(p[2], p[1], p[0]) : path.cubicTo(p[1], p[2], p[3]); break;
    default: break;
    }
}

void CurveEx::getPoints(QList<QPointF>& out) const
{
    if (!isValid())
        return;
    const int n = countPoints;
    // Always four points: a line doubles its ends (p0, p0, p1, p1) and a quadratic doubles its
    // control point (p0, p1, p1, p2). The latter is not the raised cubic of toCubic.
    out << points[0] << (n > 2 ? points[1] : points[0]) << (n < 3 ? points[1] : points[n - 2]) << points[n - 1];
}

bool CurveEx::mayBeSelfIntersected() const
{
    if (countPoints != 4)
        return false;
    QPointF x;
    // Compares only the two handle legs, a cheap hint that the cubic may loop and not a test of
    // the curve itself.
    return QLineF(points[0], points[1]).intersects(QLineF(points[2], points[3]), &x) == QLineF::BoundedIntersection;
}

bool CurveEx::smooth(const CurveEx& prev) const
{
    if (!isValid() || !prev.isValid() || !ovFuzzyEqual(prev.last(), first()))
        return false;
    const int n = prev.countPoints;
    // Looks at the leg arriving at the joint and the leg leaving it; a leg of zero length counts
    // as smooth.
    return isEquivalent(prev.points[n - 2], prev.points[n - 1], points[0], points[1]);
}

bool CurveEx::extremum(const CurveEx& prev) const
{
    if (countPoints < 3 || countPoints > 4 || prev.countPoints < 3 || prev.countPoints > 4)
        return false;
    if (!ovFuzzyEqual(prev.last(), first()))
        return false;
    const QPointF in = prev.last() - prev.points[prev.countPoints - 2];
    const QPointF out = points[1] - points[0];
    auto sameWay = [&](double s0, double s1, double p0, double p1) { return (s1 > s0 && p1 > p0) || (s1 <= s0 && p0 >= p1); };
    if (in.x() == 0 && out.x() == 0)
        return sameWay(first().x(), last().x(), prev.first().x(), prev.last().x());
    if (in.y() == 0 && out.y() == 0)
        return sameWay(first().y(), last().y(), prev.first().y(), prev.last().y());
    return false;
}

double CurveEx::getNearestExtremum(double t, bool withInflections) const
{
    if (countPoints != 4)
        return -1;
    const ts::Curve c = toCubic();
    std::vector<double> found;
    // Two slots are enough for each axis: the derivative of a cubic is quadratic and has at most
    // two roots.
    double r[2];
    for (bool h : {true, false}) {
        const int n = c.getExtrema(h, r);
        found.insert(found.end(), r, r + n);
    }
    if (withInflections) {
        const int n = c.getInflection(r);
        found.insert(found.end(), r, r + n);
    }
    double best = -1, bestDist = 0;
    for (double p : found) {
        // Extrema next to an end are passed over, as cutting there would leave a sliver. For t =
        // 0.5 and candidates 0.005, 0.3 and 0.6, the result is 0.6; with no candidate left it is
        // -1.
        if (!(p > 0.01 && p < 0.99))
            continue;
        const double d = std::fabs(p - t);
        if (best < 0 || d < bestDist) {
            best = p;
            bestDist = d;
        }
    }
    return best;
}

bool CurveEx::improve(double curvature)
{
    if (countPoints != 4)
        return false;
    const QPointF* p = points;
    const QLineF chord(p[0], p[3]);
    // Both angles are measured from the chord, to the leaving leg and to the arriving leg. A plain
    // arch such as (0,0), (1,1), (3,1), (4,0) gives two angles of 45 degrees with opposite signs.
    const double a1 = signedAngle(chord, QLineF(p[0], p[1]));
    const double a2 = signedAngle(chord, QLineF(p[2], p[3]));
    // Steeper legs would meet far away or behind the ends, so such curves keep their handles.
    if (!(std::fabs(a1) < 80 && std::fabs(a2) < 80))
        return false;
    // Equal signs mean an S-shaped cubic, whose handles lie on different sides of the chord and
    // share no apex.
    if (!((a1 <= 0 && 0 <= a2) || (a2 <= 0 && 0 <= a1)))
        return false;
    QPointF x;
    if (!intersectLines(p[0], p[1], p[3], p[2], x))
        return false;
    const double l0 = len(x - p[0]), l3 = len(x - p[3]);
    if (l0 == 0 || l3 == 0)
        return false;
    // Averages how far each handle reaches towards the apex x and gives both that share. Between
    // (0,0) and (4,0), handles (0.5,0.5) and (2.5,1.5) with apex (2,2) reach 0.25 and 0.75; at
    // curvature 1 both become 0.5, giving (1,1) and (3,1).
    const double r = curvature * (len(p[1] - p[0]) / l0 + len(p[2] - p[3]) / l3) / 2;
    points[1] = p[0] + r * (x - p[0]);
    points[2] = p[3] + r * (x - p[3]);
    return true;
}

void CurveEx::smoothCurvature(CurveEx& next, bool complete)
{
    if (!isValid() || !next.isValid())
        return;
    // Taken as copies, since the handles are overwritten further down while these three points are
    // still needed.
    const QPointF P = first(), J = last(), B = next.last();
    const double D = 2 * cross(J - P, B - J);
    QPointF T;
    if (std::fabs(D) >= 0.001) {
        // The tangent at J of the circle through the three points.
        const double a2 = dot(P, P), b2 = dot(J, J), c2 = dot(B, B);
        const double dd = 2 * (P.x() * (J.y() - B.y()) + J.x() * (B.y() - P.y()) + B.x() * (P.y() - J.y()));
        // Z is the centre of the circle through P, J and B, and s turns the perpendicular to its
        // radius into the direction of travel. P = (0,0), J = (1,1), B = (2,0) gives Z = (1,0), s
        // = 1 and T = (1,0).
        const QPointF Z((a2 * (J.y() - B.y()) + b2 * (B.y() - P.y()) + c2 * (P.y() - J.y())) / dd,
                        (a2 * (B.x() - J.x()) + b2 * (P.x() - B.x()) + c2 * (J.x() - P.x())) / dd);
        const double s = cross(B - P, J - P) >= 0 ? 1 : -1;
        T = unit(QPointF(s * (J.y() - Z.y()), -s * (J.x() - Z.x())));
    } else {
        // The points are nearly in line and the circle would be huge, so T runs along P-B. With J
        // between the ends the dot product is negative, which flips P - B to point from P towards
        // B.
        T = unit(dot(J - B, J - P) * (P - B));
    }
    const int n = countPoints, m = next.countPoints;
    QPointF& firstHandle = points[n == 2 ? 0 : 1];
    QPointF& lastHandle = points[n == 2 ? 1 : n - 2];
    QPointF& nextFirst = next.points[m == 2 ? 0 : 1];
    QPointF& nextLast = next.points[m == 2 ? 1 : m - 2];
    const QPointF d0 = unit(points[1] - points[0]);
    const QPointF nextLastVector = next.last() - next.points[m - 2];
    const QPointF d2 = unit(nextLastVector);
    // The spline needs a usable direction at B; a very short last leg gives none worth following,
    // and the fixed handle lengths below take over.
    if (manhattan(nextLastVector) > 0.5) {
        std::vector<ts::Curve> curves;
        ts::hobbySplinesDirections({tp(P), tp(J), tp(B)}, curves, false, {tp(d0), tp(T), tp(d2)});
        if (curves.size() == 2) {
            // Only the two handles around J change by default; complete also moves the outer ones
            // next to P and B.
            nextFirst = qp(curves[1].q1);
            lastHandle = qp(curves[0].q2);
            if (complete) {
                firstHandle = qp(curves[0].q1);
                nextLast = qp(curves[1].q2);
            }
            return;
        }
    }
    // Fallback without the spline: handles of about a third of each chord along T. With L1 = 10, J
    // = (10,0) and T = (1,0), the arriving handle lands at (6.7,0).
    const double L1 = len(J - P), L2 = len(B - J);
    lastHandle = J - 0.33 * L1 * T;
    nextFirst = J + 0.3 * L2 * T;
    if (complete) {
        firstHandle = P + 0.33 * L1 * d0;
        nextLast = B - 0.3 * L2 * d2;
    }
}

bool CurveEx::containOnLine(const CurveEx& other) const
{
    if (countPoints != 2 && other.countPoints != 2)
        return false;
    const QPointF a = points[0], b = points[1];
    if (a == b)
        return false;
    auto eq = [&](const QPointF& p) {
        // The cross product of b - a and p - a: zero on the line, otherwise the distance from it
        // times the length of a-b.
        return (a.y() - b.y()) * p.x() + (b.x() - a.x()) * p.y() + (a.x() * b.y() - a.y() * b.x());
    };
    const QPointF o0 = other.points[0], o1 = other.points[1];
    if (std::fabs(eq(o0)) > 1e-9 || std::fabs(eq(o1)) > 1e-9)
        return false;
    const double l2 = dot(b - a, b - a);
    if (l2 <= 1e-12)
        return true;
    // Positions of the other segment's ends along a-b as fractions. From (0,0) to (10,0), ends at
    // x = 2 and x = 8 give 0.2 and 0.8, both within the segment; either order passes.
    const double f0 = dot(o0 - a, b - a) / l2, f1 = dot(o1 - a, b - a) / l2;
    return f0 >= 0 && f0 <= 1 && f1 >= 0 && f1 <= 1;
}

bool CurveEx::operator==(const CurveEx& other) const
{
    // An invalid segment equals nothing, not even itself. Node indices, contour and range take no
    // part in the comparison.
    if (countPoints != other.countPoints || !isValid())
        return false;
    for (int i = countPoints - 1; i >= 0; --i)
        if (manhattan(points[i] - other.points[i]) > 1e-12)
            return false;
    return true;
}

QPointF divisionRecta(const QPointF& a, const QPointF& b, double t) { return a + t * (b - a); }

bool CurveEx::isCloseTo(const CurveEx& other) const
{
    // The kinds must match first, so a line and a cubic that trace the same path are not close.
    if (countPoints != other.countPoints)
        return false;
    const int code = OverlapEx(0.1).process(*this, other);
    return code == OverlapEx::Coincident || code == OverlapEx::FirstAlongSecond || code == OverlapEx::SecondAlongFirst;
}
