// The outline checks of one contour of a shape: contour structure, nodes and segments, each
// finding handed to the caller as a new audit record.
#include "model/contour/curveex.h"
#include "model/storage/ovgraphics.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"
#include "model/glyph/scrutelparameters.h"
#include "model/glyph/sxbasic.h"

#include "tessaron/pathlib/ContourSimplify.h"
#include "tessaron/support/Strings.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

double manhattan(const QPointF& a, const QPointF& b) { return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()); }

// Doubles as integers in the order of their values.
int64_t ordered(double v)
{
    int64_t i = 0;
    std::memcpy(&i, &v, sizeof i);
    // A set sign bit reads as a negative integer that grows as the double falls, so the negative
    // half is mirrored. -0.0 has the bits of INT64_MIN and becomes 0, the same as +0.0, and
    // neighbouring doubles differ by 1 across zero as well.
    return i < 0 ? INT64_MIN - i : i;
}

// More than 4 units in the last place apart in x or y, or not a number anywhere.
bool differs(const QPointF& a, const QPointF& b)
{
    // Must come before the integer comparison, where two NaNs with the same bits would pass as
    // equal.
    if (std::isnan(a.x()) || std::isnan(a.y()) || std::isnan(b.x()) || std::isnan(b.y()))
        return true;
    auto far = [](double u, double v) {
        const int64_t d = ordered(u) - ordered(v);
        return d > 4 || d < -4;
    };
    return far(a.x(), b.x()) || far(a.y(), b.y());
}

// Signed area spanned by u and v: zero when they are parallel, and the sign flips when they are
// swapped. The inflection test below depends on that order of arguments.
double cross(const QPointF& u, const QPointF& v) { return u.x() * v.y() - u.y() * v.x(); }

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }

// T needs contourRef, index and timeValue. Whether index counts nodes or segments depends on the
// record type, so a new call has to follow the other uses of the same type. The record is a bare
// new that nothing here deletes.
template <class T>
T* make(const ovContour& c, int index, double time = 0.5)
{
    T* r = new T;
    r->contourRef = c;
    r->index = index;
    r->timeValue = time;
    return r;
}

// The cast is unchecked, so id must be one for which the factory builds an SxExtremum or a class
// derived from it. t holds the segment index plus the position inside the segment: 3.25 is a
// quarter of the way through segment 3.
SxExtremum* param(int id, const ovContour& c, const ovShape& shape, double t)
{
    auto* r = static_cast<SxExtremum*>(SxBasic::factory(id));
    r->contourRef = c;
    r->shape = shape;
    r->t = t;
    return r;
}

CurveEx roundedCopy(const CurveEx& s, const QTransform& t, const QTransform& inv)
{
    CurveEx c = s;
    for (int i = 0; i < c.countPoints; ++i)
        c.points[i] = ShapeImpl::roundedPoint(c.points[i], t, inv);
    // The box copied from s belongs to the unrounded points, so it is refreshed once the points
    // have moved.
    c.updateBRect();
    return c;
}

} // namespace

// Rounds where the point ends up after t, then brings it back to the shape's own coordinates. With
// a scale of 2, 10.3 maps to 20.6, rounds to 21 and returns as 10.5. The inverse must belong to t,
// and with the preference off the point comes back untouched.
QPointF ShapeImpl::roundedPoint(const QPointF& p, const QTransform& t, const QTransform& inverse)
{
    if (!ovPreferences::editorRoundCoordinates())
        return p;
    const QPointF m = t.map(p);
    return inverse.map(QPointF(std::round(m.x()), std::round(m.y())));
}

bool ShapeImpl::is_flat(const ts::Curve& curve, double tolerance)
{
    const QPointF p0(curve.q0.x, curve.q0.y), p1(curve.q1.x, curve.q1.y), p2(curve.q2.x, curve.q2.y),
        p3(curve.q3.x, curve.q3.y);
    const QPointF chord = p3 - p0;
    const double l2 = QPointF::dotProduct(chord, chord), l = std::sqrt(l2);
    // Chords shorter than 100 get a proportionally smaller tolerance: at length 50 a tolerance of
    // 2 becomes 1. Otherwise a small but clearly bent curve would pass as flat.
    if (l < 100)
        tolerance = tolerance * l / 100;
    // Perpendicular distance while p projects inside the chord, else the distance to the nearer
    // end. A chord of zero length can't satisfy the first condition, so the division by l is not
    // reached with l at 0.
    auto distance = [&](const QPointF& p) {
        const double proj = QPointF::dotProduct(p - p0, chord);
        if (proj > 0 && proj < l2)
            return std::fabs(cross(chord, p - p0)) / l;
        return std::min(std::hypot(p.x() - p0.x(), p.y() - p0.y()), std::hypot(p.x() - p3.x(), p.y() - p3.y()));
    };
    if (distance(p1) > tolerance || distance(p2) > tolerance)
        return false;
    // Closeness to the chord is not enough: p1 must also project strictly between p0 and p2, and
    // p2 strictly between p1 and p3, so that the control points advance in order. A handle lying
    // on its own end gives a product of 0 and fails.
    const QPointF a = p2 - p0, b = p3 - p1;
    const double s1 = QPointF::dotProduct(p1 - p0, a), s2 = QPointF::dotProduct(p2 - p1, b);
    return s1 > 0 && s1 < QPointF::dotProduct(a, a) && s2 > 0 && s2 < QPointF::dotProduct(b, b);
}

// Reports directions close to an axis but not on it. The vector (2, 80) has a ratio of 40 and is
// reported, while (0, 80) is exactly vertical and stops at the 0.001 limit, which also keeps zero
// out of the divisor.
void ShapeImpl::checkDirection(const QPointF& v, const ovContour& contour, const QVector<bool>& enabled,
                               QList<SxBasic*>& found, int index, double time)
{
    const double ax = std::fabs(v.x()), ay = std::fabs(v.y());
    if (enabled[0] && ax > 0.001 && ay / ax > 30)
        found.append(make<SxVertical>(contour, index, time));
    if (enabled[1] && ay > 0.001 && ax / ay > 30)
        found.append(make<SxHorizontal>(contour, index, time));
}

void ShapeImpl::checkSx(const QList<int>& excluded, QList<SxBasic*>& found, const ovContour& contour,
                        const QTransform& transform, ScrutelParameters* parameters)
{
    // Indexed by check id; ids outside 0 to 28 in the excluded list are skipped because they have
    // no slot.
    QVector<bool> on(29, true);
    for (int id : excluded)
        if (id >= 0 && id < 29)
            on[id] = false;
    if (!contour.isValid())
        return;
    contour.updateIndices();
    const QVector<ovNode> nodes = contour.nodes();
    if (nodes.isEmpty())
        return;
    const QTransform inverse = transform.inverted();
    const double inkTrap = parameters ? parameters->inktrapLength : 3;
    // A nonzero property on the contour mutes the checks for an open contour, a single node and a
    // closed pair of nodes. The check for ends that nearly meet ignores it.
    int ignoreOpen = 0;
    contour.getProperty("ignore_open_tests", ignoreOpen, 0);
    // Under rotation or shear, an axis direction in the shape's coordinates is no longer one in
    // the result, so the direction and extremum checks are left out.
    const bool turned = transform.m12() != 0 || transform.m21() != 0;
    const bool closed = contour.isClosed();
    const ovShape self(ovObject(static_cast<ObjectImpl*>(this)));

    if (!closed && !ignoreOpen && on[24])
        found.append(make<SxOpenContour>(contour, 0));
    if (nodes.size() == 1) {
        if (!ignoreOpen && on[20])
            found.append(make<SxEmptyMove>(contour, 0));
        // Returns even when the finding is muted, since the later checks need neighbours and
        // segments.
        return;
    }
    if (nodes.size() == 2 && closed) {
        if (!ignoreOpen && on[23])
            found.append(make<SxEmptyContour>(contour, 0));
        return;
    }
    if (!closed && on[16] && manhattan(nodes.first().point(), nodes.last().point()) < 0.01)
        found.append(make<SxNotClosed>(contour, 0));

    for (int i = 0; i < nodes.size(); ++i) {
        const ovNode& n = nodes[i];
        if (n.nodeType() == ovNode::On) {
            QPointF g2;
            if (on[15] && n.pointG2(g2)) {
                const double d = std::hypot(g2.x() - n.x(), g2.y() - n.y());
                // Both limits are exclusive: a node within 1 of the computed point counts as
                // placed well enough, and one 10 or more away is not taken as a near miss.
                if (d > 1 && d < 10)
                    found.append(make<SxGenius>(contour, i));
            }
            // Looks for nodes that are nearly smooth without being marked so. An angle of
            // practically zero is left alone, as is a corner of 3.5 or more.
            if (on[10] && !n.isSmooth()) {
                const double a = std::fabs(n.angle());
                if (a > 0.001 && a < 3.5)
                    found.append(make<SxSmooth>(contour, i));
            }
            ovNode next, prev;
            // On-curve neighbours on both sides mean two straight runs meet here. They are
            // compared after rounding, so runs that line up only once rounded are found too.
            if (on[22] && n.getNext(next, ovNode::AnyNodeMask) && n.getPrev(prev, ovNode::AnyNodeMask) &&
                next.nodeType() == ovNode::On && prev.nodeType() == ovNode::On) {
                const QPointF p = roundedPoint(n.point(), transform, inverse);
                const QPointF nx = roundedPoint(next.point(), transform, inverse);
                const QPointF r = roundedPoint(prev.point(), transform, inverse);
                if (tp(p - r).collinear(tp(nx - p)))
                    found.append(make<Sx2Vectors>(contour, i));
            }
        } else if (n.nodeType() == ovNode::Curve && on[11]) {
            // A handle less than 1 from its on-curve node. With rounding on and an identity
            // transform both points have whole coordinates, so this means they coincide.
            ovNode base;
            if (n.getOn(base) && manhattan(roundedPoint(n.point(), transform, inverse),
                                           roundedPoint(base.point(), transform, inverse)) < 1)
                found.append(make<SxZeroCurve>(contour, i));
        }
    }

    const QVector<CurveEx> segments = contour.segments();
    // The last node already sits on the start of the contour, so the straight closing segment has
    // practically no length. The record takes a node index here, not a segment index.
    if (!segments.isEmpty() && on[21] && segments.last().canBeLine() &&
        manhattan(roundedPoint(nodes.last().point(), transform, inverse),
                  roundedPoint(segments.first().first(), transform, inverse)) < 0.1)
        found.append(make<SxClosepath>(contour, nodes.size() - 1));

    const int count = segments.size();
    for (int j = 0; j < count; ++j) {
        const CurveEx c = roundedCopy(segments[j], transform, inverse);
        const double len = c.fastLength();
        // Lengths of practically zero are left to the empty vector and empty curve checks further
        // down.
        if (on[17] && len <= inkTrap && std::fabs(len) > 1e-12) {
            auto* r = make<SxShortSegment>(contour, j);
            if (!closed && j == 0) {
                r->node = c.leftIdx;
                r->side = 2;
            } else if (!closed && j == count - 1) {
                r->node = c.rightIdx;
                r->side = 1;
            } else {
                // Closed contours wrap around, so segment 0 looks back at the last one. After a
                // straight run of at least 10 along an axis, such as (0, 0) to (0, 40), the far
                // node of the short segment is chosen instead of the one shared with that run.
                const CurveEx& before = segments[j == 0 ? count - 1 : j - 1];
                const QPointF d = before.last() - before.first();
                const bool straight = before.countPoints == 2 || before.canBeLine();
                const bool axis = (std::fabs(d.x()) >= 10 && std::fabs(d.y()) < 1) ||
                                  (std::fabs(d.y()) >= 10 && std::fabs(d.x()) < 1);
                if (straight && before.fastLength() >= 10 && axis) {
                    r->node = c.rightIdx;
                    r->side = 1;
                } else {
                    r->node = c.leftIdx;
                    r->side = 2;
                }
            }
            found.append(r);
        }
        if (c.countPoints == 2) {
            if (len < 1) {
                if (on[18])
                    found.append(make<SxEmptyVector>(contour, c.rightIdx));
            } else if (!turned) {
                checkDirection(c.points[1] - c.points[0], contour, on, found, j, 0.5);
            }
            // The remaining checks need handles, so a line is finished here whatever was reported.
            continue;
        }
        if (len < 1) {
            if (on[19])
                found.append(make<SxEmptyCurve>(contour, c.rightIdx));
            continue;
        }
        if (!turned) {
            // The first and last handles give the directions at the two ends; 0.2 and 0.8 place
            // the two findings apart, near the end each belongs to.
            checkDirection(c.points[1] - c.points[0], contour, on, found, j, 0.2);
            checkDirection(c.points[c.countPoints - 1] - c.points[c.countPoints - 2], contour, on, found, j, 0.8);
        }
        if (c.countPoints != 4)
            continue;
        const ts::Curve A = c.toCubic();

        // The segment after j, wrapping to 0 on a closed contour and -1 at the end of an open one.
        // The nextIndex != j test below keeps a contour of one segment from being merged with
        // itself.
        const int nextIndex = j + 1 < count ? j + 1 : (closed ? 0 : -1);
        if (on[12] && nextIndex >= 0 && nextIndex != j && segments[nextIndex].countPoints == 4) {
            ts::Curve merged;
            // A merged curve with extrema inside it is refused. The finding names the node between
            // the two curves and carries the inner control points of the merged one.
            if (pnc_CanKillCurve(A, segments[nextIndex].toCubic(), 2.5, merged) && !merged.hasExtrema(true, true)) {
                auto* r = make<SxMergeCurves>(contour, c.rightIdx);
                r->handle1 = QPointF(merged.q1.x, merged.q1.y);
                r->handle2 = QPointF(merged.q2.x, merged.q2.y);
                found.append(r);
            }
        }
        // The stricter test runs first so that a flat curve isn't reported as almost flat as well.
        // Both branches leave the loop pass even when their check is excluded, which keeps flat
        // curves out of the extremum and inflection checks.
        if (A.flat(0.1)) {
            if (on[8])
                found.append(make<SxFlat>(contour, j));
            continue;
        }
        if (is_flat(A, 2)) {
            if (on[9])
                found.append(make<SxAlmostFlat>(contour, j));
            continue;
        }
        if (on[14]) {
            CurveEx improved = c;
            if (improved.improve(1)) {
                const QPointF h0 = c.points[1] - c.points[0], h1 = improved.points[1] - improved.points[0];
                const double h = std::hypot(h0.x(), h0.y()), hi = std::hypot(h1.x(), h1.y());
                // Compares the first handle before and after improvement against their mean.
                // Lengths 2 and 20 have mean 11 and deviation 9/11, about 0.82, and are reported;
                // 10 and 20 give 5/15 and are not.
                const double m = (h + hi) / 2;
                if (m > 1 && std::fabs(h - m) / m > 0.7) {
                    auto* r = new SxTunni;
                    r->index = j;
                    r->contourRef = contour;
                    found.append(r);
                }
            }
        }
        if ((on[2] || on[3]) && !turned) {
            for (const bool horizontal : {true, false}) {
                double at[4] = {0, 0, 0, 0};
                const int k = A.getExtrema(horizontal, at);
                for (int e = 0; e < k; ++e) {
                    const double w = correctValue(at[e], 1e-5);
                    if (!(w > 0.01 && w < 0.99))
                        continue;
                    const ts::Point p = A.point(w);
                    // The end nearer in parameter. An extremum whose squared distance from it is 3
                    // or less, about 1.7 units, is dropped as belonging to the end point.
                    const ts::Point& end = w < 0.5 ? A.q0 : A.q3;
                    const double d2 = (p.x - end.x) * (p.x - end.x) + (p.y - end.y) * (p.y - end.y);
                    if (d2 <= 3)
                        continue;
                    // Id 3 is for extrema close to an end, w below 0.05 or above 0.95, and id 2
                    // for the rest: 0.03 gives 3 and 0.3 gives 2.
                    const int id = std::fabs(w - 0.5) > 0.45 ? 3 : 2;
                    if (on[id])
                        found.append(param(id, contour, self, j + w));
                }
            }
        }
        const QPointF p0 = c.points[0], p1 = c.points[1], p2 = c.points[2], p3 = c.points[3];
        // Inflections are where the first and second derivatives are parallel, which reduces to
        // E*t^2 - W*t + D = 0. Points (0,0), (10,10), (20,-10), (30,0) give E 0, W -600 and D
        // -300, hence t = 0.5. A clearly positive disc means inflections, about zero a cusp,
        // clearly negative a loop.
        const QPointF a = p3 - 3 * p2 + 3 * p1 - p0, b = p2 - 2 * p1 + p0, c1 = p1 - p0;
        const double E = cross(b, a), W = cross(a, c1), D = cross(c1, b);
        const double disc = W * W - 4 * E * D;
        double roots[2] = {0, 0};
        if (disc > -0.5) {
            const int k = ts::quadraticSeg(roots, E, -W, D);
            if (disc > 0.5) {
                if (k == 2) {
                    if (on[6]) {
                        found.append(param(6, contour, self, j + roots[0]));
                        found.append(param(6, contour, self, j + roots[1]));
                    }
                } else if (k == 1) {
                    const double off = std::fabs(roots[0] - 0.5);
                    // A single inflection in the outer tenth of the segment gets id 7 and one
                    // further in id 13. Within 0.01 of an end it is not reported.
                    if (off > 0.4 && off < 0.49) {
                        if (on[7])
                            found.append(param(7, contour, self, j + roots[0]));
                    } else if (off <= 0.4 && on[13]) {
                        found.append(param(13, contour, self, j + roots[0]));
                    }
                }
            } else if (on[4] && std::fabs(E) > 0.5 && k >= 1 && differs(p0, p1) && differs(p2, p3)) {
                found.append(param(4, contour, self, j + roots[0]));
            }
        } else if (on[5]) {
            // The roots are the two parameters at which the curve passes through the same point.
            // Both must lie on this segment for the loop to close within it, and the finding marks
            // the first.
            const int k = ts::quadraticSeg(roots, E * E, -E * W, W * W - 3 * E * D);
            if (k == 2)
                found.append(param(5, contour, self, j + roots[0]));
        }
    }
}

void ovShape::checkSx(const QList<int>& excluded, QList<SxBasic*>& found, const ovContour& contour,
                      const QTransform& transform, ScrutelParameters* parameters) const
{
    // A handle without an implementation adds nothing to found.
    if (ShapeImpl* s = d())
        s->checkSx(excluded, found, contour, transform, parameters);
}
