/*
 * Turns an audit type number into a finding object and works out where each finding's mark sits
 * and which way it points. A finding holds a contour and an index or parameter, and its position
 * is computed afresh from that contour at each call. Most results come in the contour's own
 * coordinates, and glyphLocation() maps them onto the layer; a stem maps its two edges itself.
 * When the contour no longer yields the place, positions and vectors fall back to (0, 0), so
 * validate() must be asked to tell a lost place from a real origin.
 */
#include "model/glyph/sxbasic.h"

#include "model/contour/curveex.h"
#include "model/storage/ovgraphics.h"
#include "model/preferences/ovpreferences.h"

#include <cmath>

namespace {

// Halves go away from zero, as std::round does: (10.5, -10.5) becomes (11, -11). With the
// preference off the point passes through unchanged.
QPointF rounded(const QPointF& p)
{
    return ovPreferences::editorRoundCoordinates() ? QPointF(std::round(p.x()), std::round(p.y())) : p;
}

// Leaves out untouched when it returns false, so callers must test the result before using the
// point.
bool nodePosition(const ovContour& c, int index, QPointF& out)
{
    if (!c.isValid() || !c.validateIndex(index))
        return false;
    out = c.at(index).point();
    return true;
}

// From the previous node to this one: nodes at (10, 0) and (30, 5) give (20, 5). Zero when the
// contour refuses either index.
QPointF nodeVector(const ovContour& c, int index)
{
    QPointF p, q;
    if (!nodePosition(c, index, p) || !nodePosition(c, index - 1, q))
        return QPointF(0, 0);
    return p - q;
}

// The segment with every point mapped and rounded where coordinates are, evaluated at the
// fraction: the mark of a point finding follows the outline as drawn on the layer.
bool mappedPoint(const ovContour& c, int segment, double fraction, const QTransform& t, QPointF& out)
{
    CurveEx s;
    if (!c.isValid() || !c.segment(s, segment))
        return false;
    // Mapping has to come before rounding, because the grid is the layer's: x = 10.4 scaled by 2
    // is 20.8 and rounds to 21, while rounding first would give 20.
    s.applyTransform(t);
    s.round(ovPreferences::editorRoundCoordinates());
    s.updateBRect();
    // Only the segment's points are rounded, not the result: the middle of a line from (0, 0) to
    // (5, 0) stays at 2.5.
    out = s.calc(fraction);
    return true;
}

// The text must hold both %1 and %2. They are replaced in one arg() call, so nothing in the first
// number can be taken for a place marker.
QString stemReport(const char* text, double width, double target)
{
    return QString::fromLatin1(text)
        .arg(_value(width, QStringLiteral("%1"), 1), _value(target, QStringLiteral("%1"), 1));
}

} // namespace

// Each case number equals the id() of the class it makes, so a finding's id() can be fed back
// here; a new type needs both changed together.
SxBasic* SxBasic::factory(int id)
{
    switch (id) {
    case 0: return new SxVertical;
    case 1: return new SxHorizontal;
    case 2: return new SxExtremum;
    case 3: return new SxWeakExtremum;
    case 4: return new SxCusp;
    case 5: return new SxLoop;
    case 6: return new Sx2Inflections;
    case 7: return new SxWeakInflection;
    case 8: return new SxFlat;
    case 9: return new SxAlmostFlat;
    case 10: return new SxSmooth;
    case 11: return new SxZeroCurve;
    case 12: return new SxMergeCurves;
    case 13: return new SxInflection;
    case 14: return new SxTunni;
    case 15: return new SxGenius;
    case 16: return new SxNotClosed;
    case 17: return new SxShortSegment;
    case 18: return new SxEmptyVector;
    case 19: return new SxEmptyCurve;
    case 20: return new SxEmptyMove;
    case 21: return new SxClosepath;
    case 22: return new Sx2Vectors;
    case 23: return new SxEmptyContour;
    case 24: return new SxOpenContour;
    case 25: return new SxStems;
    case 26: return new SxUncommonStem;
    case 27: return new SxMissingComponent;
    case 28: return new SxKink;
    default: return nullptr;
    }
}

QPointF SxBasic::glyphLocation(const QTransform& t) const { return rounded(t.map(location())); }

bool SxVertical::validate() const
{
    // Works on a copy, so the finding's own index stays as it was whatever validateIndex() does
    // with its argument. Only the place is checked, not whether the line is still nearly vertical.
    int i = index;
    return contourRef.isValid() && contourRef.validateIndex(i);
}

QPointF SxVertical::location() const
{
    CurveEx s;
    if (!contourRef.isValid() || !contourRef.segment(s, index))
        return QPointF(0, 0);
    const int n = s.countPoints;
    const QPointF& p0 = s.points[0];
    const QPointF& end = s.points[n - 1];
    // The second handle of a cubic, the only one of a quadratic, the end of a line.
    const QPointF& secondHandle = s.points[n == 4 ? 2 : n == 3 ? 1 : 1];
    const QPointF& firstHandle = n >= 3 ? s.points[1] : p0;
    // The time picks the piece: below 0.5 the first handle, from 0.5 to below 0.7 the whole chord,
    // from 0.7 the second handle. For a cubic (0, 0), (0, 30), (10, 60), (10, 100), time 0.2 gives
    // (0, 15), 0.5 gives (5, 50) and 0.9 gives (10, 80).
    const QPointF a = timeValue < 0.7 ? p0 : secondHandle;
    const QPointF b = timeValue >= 0.5 ? end : firstHandle;
    return (a + b) / 2;
}

QPointF SxVertical::vector() const
{
    bool ok = false;
    // The whole part of a contour parameter is the segment and the fraction the place on it, so
    // index 3 asks for 3.5, the middle of segment 3.
    const QPointF v = contourRef.isValid() ? contourRef.derivative(index + 0.5, &ok) : QPointF();
    return ok ? v : QPointF(0, 0);
}

QPointF SxShortSegment::location() const
{
    CurveEx s;
    if (!contourRef.isValid() || !contourRef.segment(s, index))
        return QPointF(0, 0);
    return s.calc(0.5);
}

QPointF SxShortSegment::glyphLocation(const QTransform& t) const
{
    QPointF p;
    if (mappedPoint(contourRef, index, 0.5, t, p))
        return p;
    return rounded(t.map(location()));
}

QPointF SxSmooth::location() const
{
    QPointF p;
    return nodePosition(contourRef, index, p) ? p : QPointF(0, 0);
}

QPointF SxSmooth::vector() const { return nodeVector(contourRef, index); }

bool SxOpenContour::hasClosepath(QLineF& line) const
{
    if (!contourRef.isValid() || contourRef.isClosed() || contourRef.nodesCount() <= 1)
        return false;
    // Set before the length is tested, so line may be filled although the answer is false. Ends at
    // (0, 0) and (12, 16) are exactly 20 apart and do not count.
    line = QLineF(contourRef.first().point(), contourRef.last().point());
    return line.length() > 20;
}

QPointF SxOpenContour::location() const
{
    QLineF gap;
    if (hasClosepath(gap))
        return gap.center();
    if (contourRef.isValid() && contourRef.nodesCount() > 1) {
        bool ok = false;
        // With the ends close together the mark sits a fifth of the way into the first segment,
        // clear of both end nodes.
        const QPointF p = contourRef.calculate(0.2, &ok);
        return ok ? p : QPointF(0, 0);
    }
    return SxSmooth::location();
}

QPointF SxOpenContour::vector() const
{
    QLineF gap;
    if (hasClosepath(gap)) {
        const QPointF d = gap.p2() - gap.p1();
        if (std::fabs(d.x()) + std::fabs(d.y()) < 0.00001)
            return QPointF(0, 10);
        // Scaled to a length of 10 whatever the gap: (30, 40) has length 50 and gives (6, 8).
        return d / gap.length() * 10;
    }
    if (contourRef.isValid() && contourRef.nodesCount() > 1) {
        bool ok = false;
        const QPointF v = contourRef.derivative(0.2, &ok);
        return ok ? v : QPointF(0, 0);
    }
    return SxSmooth::vector();
}

bool SxExtremum::validate() const
{
    double v = t;
    return contourRef.isValid() && contourRef.validateT(v);
}

QPointF SxExtremum::location() const
{
    bool ok = false;
    const QPointF p = contourRef.isValid() ? contourRef.calculate(t, &ok) : QPointF();
    return ok ? p : QPointF(0, 0);
}

QPointF SxExtremum::vector() const
{
    if (!contourRef.isValid())
        return QPointF(0, 0);
    bool ok = false;
    QPointF v = contourRef.derivative(t, &ok);
    if (!ok)
        return QPointF(0, 0);
    // Negative curvature turns the tangent round, so the direction depends on the bend as well as
    // on the way the contour runs.
    if (contourRef.curvature(t) < 0)
        v = -v;
    return v;
}

QPointF SxExtremum::glyphLocation(const QTransform& transform) const
{
    QPointF p;
    // Splits the parameter for the segment lookup: t = 3.25 is segment 3 at fraction 0.25.
    const double k = std::floor(t);
    if (mappedPoint(contourRef, int(k), t - k, transform, p))
        return p;
    return transform.map(location());
}

bool Sx2Inflections::canBeFixed() const
{
    CurveEx s;
    const double k = std::floor(t);
    if (!contourRef.isValid() || !contourRef.segment(s, k))
        return false;
    const QPointF p = s.calc(t - k);
    auto manhattan = [](const QPointF& a, const QPointF& b) { return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()); };
    // Distances are |dx| + |dy| in the contour's own units, and exactly 2 is refused: a point (1,
    // 1) away from an end fails, one (2, 1) away passes.
    return manhattan(p, s.first()) > 2 && manhattan(p, s.last()) > 2;
}

QPointF SxTunni::location() const
{
    bool ok = false;
    const QPointF p = contourRef.isValid() ? contourRef.calculate(index + 0.5, &ok) : QPointF();
    return ok ? p : QPointF(0, 0);
}

QPointF SxTunni::vector() const
{
    if (!contourRef.isValid())
        return QPointF(0, 0);
    bool ok = false;
    QPointF v = contourRef.derivative(index + 0.5, &ok);
    if (!ok)
        return QPointF(0, 0);
    if (contourRef.curvature(index + 0.5) < 0)
        v = -v;
    return v;
}

QString SxStems::report() const
{
    return stemReport("The width of this stem (%1) is close to other stems (%2). Adjust for perfect consistency.",
                      width, target);
}

QString SxUncommonStem::report() const
{
    return stemReport("The width of this stem (%1) is close to a font stem (%2). Adjust for perfect consistency.",
                      width, target);
}

bool SxStems::valid() const { return contour1.isValid() && contour2.isValid() && node1 >= 0 && node2 >= 0; }

QPointF SxStems::location1() const
{
    QPointF p;
    // A node of -1 means the edge was not set and is turned away before the contour is asked. Each
    // edge goes through its own transform so that location() can average the two.
    return node1 >= 0 && nodePosition(contour1, node1, p) ? transform1.map(p) : QPointF(0, 0);
}

QPointF SxStems::location2() const
{
    QPointF p;
    return node2 >= 0 && nodePosition(contour2, node2, p) ? transform2.map(p) : QPointF(0, 0);
}

QPointF SxStems::location() const
{
    const bool a = contour1.isValid() && node1 >= 0, b = contour2.isValid() && node2 >= 0;
    if (a && b)
        return (location1() + location2()) / 2;
    if (a)
        return location1();
    if (b)
        return location2();
    return QPointF(0, 0);
}

QPointF SxMissingComponent::location() const
{
    // For 1000 units per em a is 150 and b is 50, so u is about 35.4 and the mark sits near
    // (185.4, 114.6), wherever the component itself lies.
    const double a = package.upm() * 150.0 / 1000.0, b = a / 3;
    // b times the unit vector of (b, -b).
    const double u = b / std::sqrt(2.0);
    return b == 0 ? QPointF(a, a) : QPointF(a + u, a - u);
}
