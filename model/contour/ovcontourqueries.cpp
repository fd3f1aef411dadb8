// Questions a contour answers about another contour, a line or a point, and the conversions that
// rebuild its node list from geometry: curve kinds, fitted runs and the circle.
#include "model/contour/ovcontour.h"

#include "model/contour/curveintersect.h"
#include "model/contour/ovpointutils.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/curves/ToCurve.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Works on copies, so the transform does not touch the contour's own segments.
QVector<CurveEx> mappedSegments(const ovContour& c, const QTransform& t)
{
    QVector<CurveEx> out;
    c.enumerate([&](const CurveEx& s) {
        CurveEx m = s;
        if (!t.isIdentity())
            m.applyTransform(t);
        out.append(m);
    });
    return out;
}

// Every segment of a against every segment of b; the parameters are node-index parameters.
void cutContours(const ovContour& a, const QTransform& ta, const ovContour& b, const QTransform& tb,
                 QList<QPointF>* points, QList<double>* pa, QList<double>* pb)
{
    const QVector<CurveEx> sa = mappedSegments(a, ta);
    const QVector<CurveEx> sb = mappedSegments(b, tb);
    // exCutCurves receives the segment of b first, so pb goes ahead of pa. Swapping only one of
    // the two pairs would hand the parameters back under the wrong contour.
    for (const CurveEx& x : sa)
        for (const CurveEx& y : sb)
            exCutCurves(y, x, points, pb, pa, true);
}

// Equal within the relative 1e-12 of the smaller value, or 1e-12 where one is 0.
bool sameCoordinate(double u, double v)
{
    // For u and v near 1000 the allowed difference is about 1e-9. Values of opposite sign differ
    // by more than the smaller of them and do not match.
    if (u != 0 && v != 0)
        return std::fabs(u - v) * 1e12 <= std::min(std::fabs(u), std::fabs(v));
    return std::fabs(u - v) <= 1e-12;
}

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }
QPointF qp(const ts::Point& p) { return QPointF(p.x, p.y); }

bool hasType(const ovContour& c, ovNode::NodeType type)
{
    // Compares the whole type for equality, while isTT tests the Off bits with a mask.
    for (const ovNode& n : c.nodes())
        if (n.nodeType() == type)
            return true;
    return false;
}

} // namespace

// --- intersections --------------------------------------------------------------------------------

bool ovContour::getIntersPointsEx(const ovContour& a, const QTransform& ta, const ovContour& b, const QTransform& tb,
                                  QList<QPointF>* points, QList<double>* pa, QList<double>* pb)
{
    // The output lists are appended to, so the result compares the size with the one on entry: it
    // tells whether this call found something, not whether the list holds anything.
    if (!points || !a.isValid() || !b.isValid())
        return false;
    const int before = points->size();
    cutContours(a, ta, b, tb, points, pa, pb);
    a.ensureComplete();
    b.ensureComplete();
    const QVector<ovNode>& na = a.nodes();
    const QVector<ovNode>& nb = b.nodes();
    // Nodes that coincide meet there even where the cutters report an end only once or not at all.
    for (int i = 0; i < na.size(); ++i) {
        if (!na[i].isOn())
            continue;
        const QPointF p = na[i].point();
        for (int j = 0; j < nb.size(); ++j) {
            // Skipping equal nodes keeps a contour that is compared with itself from reporting
            // each of its own on-curve nodes as a meeting.
            if (!nb[j].isOn() || nb[j] == na[i])
                continue;
            const QPointF q = nb[j].point();
            if (!sameCoordinate(p.x(), q.x()) || !sameCoordinate(p.y(), q.y()))
                continue;
            // Not checked against what cutContours has added, so one meeting place can be in the
            // list twice. The node indices i and j serve directly as node-index parameters.
            points->append(ta.map(p));
            if (pa)
                pa->append(i);
            if (pb)
                pb->append(j);
        }
    }
    return points->size() > before;
}

// Unlike getIntersPointsEx this hands out converted parameters and has no extra pass for
// coinciding nodes. The two scales differ because handles count as nodes: in createCircle the
// second on-curve node has index 3.
bool ovContour::getIntersPointsT(const ovContour& a, const QTransform& ta, const ovContour& b, const QTransform& tb,
                                 QList<QPointF>* points, QList<double>* pa, QList<double>* pb)
{
    if (!points || !a.isValid() || !b.isValid())
        return false;
    const int before = points->size();
    // Collected apart from pa and pb, since the caller's lists may already hold converted values
    // that must not be converted again.
    QList<double> ea, eb;
    cutContours(a, ta, b, tb, points, &ea, &eb);
    if (pa)
        for (double v : ea)
            pa->append(a.convertExToT(v));
    if (pb)
        for (double v : eb)
            pb->append(b.convertExToT(v));
    return points->size() > before;
}

// Turns the line into a contour so that cutContours can do the work. Every output list is
// optional. curveT gets converted parameters, while lineT gets the line's parameter just as the
// cutter reports it.
bool ovContour::getIntersLinePointsTcw(const ovContour& c, const QLineF& line, QList<QPointF>* points,
                                       QList<double>* curveT, QList<double>* lineT, QList<int>* sides)
{
    if (!c.isValid())
        return false;
    const ovContour l(line);
    QList<QPointF> found;
    QList<double> ec, el;
    cutContours(c, QTransform(), l, QTransform(), &found, &ec, &el);
    // The three lists are read with one index, so the loop stops at the shortest of them.
    const int n = std::min(found.size(), std::min(ec.size(), el.size()));
    for (int k = 0; k < n; ++k) {
        const double t = c.convertExToT(ec[k]);
        if (curveT)
            curveT->append(t);
        if (lineT)
            lineT->append(el[k]);
        if (sides) {
            // Which side of the line the contour comes from just before the crossing.
            const QPointF p = c.calculate(t - 0.0001);
            // Cross product of the line's direction with the vector from its start to p. For a
            // line from (0, 0) to (10, 0), p = (5, 2) gives 10 * 2 - 0 * 5 = 20 and side 1, while
            // (5, -2) gives -20 and side -1. A point exactly on the line counts as 1.
            const double s = (line.x2() - line.x1()) * (p.y() - line.y1()) - (line.y2() - line.y1()) * (p.x() - line.x1());
            sides->append(s >= 0 ? 1 : -1);
        }
    }
    if (points)
        points->append(found);
    return !found.isEmpty();
}

// The points are thrown away, but the list is needed because getIntersPointsT rejects a null one.
bool ovContour::hasIntersPoints(const ovContour& other) const
{
    QList<QPointF> points;
    return isValid() && other.isValid() &&
           getIntersPointsT(*this, QTransform(), other, QTransform(), &points, nullptr, nullptr);
}

// --- containment ------------------------------------------------------------------------------------

bool ovContour::contains(const QPointF& p) const { return isValid() && path().contains(p); }

bool ovContour::contains(const ovContour& other) const
{
    if (!isValid() || !other.isValid())
        return false;
    const QPainterPath mine = path();
    QPainterPath theirs = other.path();
    // Shrunk by 0.1 on every side, so that an outline touching this one from inside counts.
    const QRectF r = theirs.boundingRect();
    // A box from (0, 0) to (100, 50) becomes (0.1, 0.1) to (99.9, 49.9), and the outline is mapped
    // along with it.
    const QRectF s = r.adjusted(0.1, 0.1, -0.1, -0.1);
    QPolygonF from, to;
    from << r.topLeft() << r.topRight() << r.bottomRight() << r.bottomLeft();
    to << s.topLeft() << s.topRight() << s.bottomRight() << s.bottomLeft();
    QTransform m;
    // Where no mapping between the two boxes can be built, the outline is tested at its full size.
    if (QTransform::quadToQuad(from, to, m))
        theirs = m.map(theirs);
    return mine.contains(theirs);
}

// Handles become vertices as well, so this is the control polygon and not a flattened outline.
QPolygonF ovContour::getPolygonF() const
{
    QPolygonF out;
    for (const ovNode& n : nodes())
        out << n.point();
    return out;
}

// --- curve kinds ------------------------------------------------------------------------------------

bool ovContour::isTT() const
{
    for (const ovNode& n : nodes())
        if (n.nodeType() & ovNode::Off)
            return true;
    return false;
}

// Unlike toBeziers this runs whatever the node types are, with a fixed tolerance and without
// rounding preference, and carries no node names over.
void ovContour::convertTTtoCurve() const
{
    ContourImpl* c = d();
    if (!c)
        return;
    ts::Contour k;
    convertToTsContour(k, QTransform(), nullptr);
    k.toCurves(5, false);
    assign(&k, false);
    c->clearSegments();
}

void ovContour::toBeziers(double tolerance) const
{
    // Without an Off node there is nothing to convert, and the node list stays as it is.
    if (!d() || !hasType(*this, ovNode::Off))
        return;
    QVector<ovNode> names;
    // Names have to be saved before assign, which rebuilds the nodes from k.
    storeNodeNames(names);
    ts::Contour k;
    convertToTsContour(k, QTransform(), nullptr);
    k.filterOnPoints();
    k.toCurves(tolerance, ovPreferences::editorStrongRound());
    assign(&k, false);
    // Names return by position: one stored at (100, 200) reaches a node at (100.05, 200) but not
    // one at (100.2, 200).
    restoreNodeNames(names, 0.1);
}

void ovContour::toSplines(double tolerance, bool shortSplines) const
{
    // The counterpart of toBeziers: it acts only when the contour has a Curve node.
    if (!d() || !hasType(*this, ovNode::Curve))
        return;
    QVector<ovNode> names;
    storeNodeNames(names);
    ts::Contour k;
    convertToTsContour(k, QTransform(), nullptr);
    k.toShortSplines(tolerance, shortSplines, ovPreferences::editorStrongRound());
    assign(&k, false);
    restoreNodeNames(names, 0.1);
}

// --- fitted runs ------------------------------------------------------------------------------------

namespace {

// Collects what the fitter makes of a run: cubics as they are, straight pieces as cubics with
// their handles on the chord.
class ToCurveList : public ts::ToCurve {
public:
    std::vector<ts::Curve> curves;
    // End of what has been collected so far. A straight piece arrives as its end point alone and
    // takes its start from here, so start and both yields have to keep it up to date.
    ts::Point last;

    void yield(const ts::Curve& c) override
    {
        curves.push_back(c);
        last = c.q3;
    }
    void yield(const ts::Point& p) override
    {
        curves.push_back(ts::Curve(last, p));
        last = p;
    }
    void start(const ts::Point& p) override
    {
        ToCurve::start(p);
        last = p;
    }
};

} // namespace

// Runs the nodes after from, up to and including to, through the fitter and puts the resulting
// cubics in place of the nodes between. On a closed contour the run may pass the start of the
// list, and from may equal to, which takes the whole outline.
bool ovContour::convertRangeToCurve(const ovNode& from, const ovNode& to) const
{
    ContourImpl* c = d();
    if (!c || from.isNull() || to.isNull() || !hasNode(from) || !hasNode(to))
        return false;
    c->sync();
    ToCurveList fit;
    fit.init();
    fit.tolerance = ovPreferences::convertPostScriptPrecision();
    fit.start(tp(from.point()));
    const int count = c->nodes.size();
    int i = from.index();
    for (int step = 0; step < count; ++step) {
        ++i;
        if (i >= count) {
            if (!c->closed)
                break;
            i = 0;
        }
        const ovNode& n = c->nodes[i];
        fit.go(tp(n.point()), n.isOn(), true);
        if (n == to)
            break;
    }
    // Checked before anything is removed, so a run that yields no curve leaves the contour
    // unchanged.
    if (fit.curves.empty())
        return false;
    const int at = from.index();
    removeNodesBetween(from, to);
    QVector<ovNode> made;
    for (const ts::Curve& k : fit.curves) {
        made << ovNode(qp(k.q1), ovNode::Curve) << ovNode(qp(k.q2), ovNode::Curve)
             << ovNode(qp(k.q3), ovNode::On, ovNode::Smooth);
    }
    // The last point is the node to, which is still in the contour. Two curves therefore insert
    // five nodes, not six.
    made.removeLast();
    // If the run wrapped, nodes before from may be gone and its index is smaller. With 12 nodes,
    // from 9 and to 3, seven remain and from is the last at 6: min(9, 6) + 1 = 7 appends. Without
    // a wrap, from 3 and to 6 insert at 4.
    insert(std::min(at, nodesCount() - 1) + 1, made);
    c->clearSegments();
    changed();
    return true;
}

// index may name a handle: the search goes back to the on-curve node that starts the segment, then
// on to the next one. In createCircle index 4 leads to nodes 3 and 6.
bool ovContour::convertSegmentToCurve(int index) const
{
    ContourImpl* c = d();
    if (!c || !validateIndex(index))
        return false;
    c->sync();
    const int count = c->nodes.size();
    ovNode from = c->nodes[index];
    // Bounded by the node count, so a contour without on-curve nodes ends in false instead of
    // circling.
    for (int k = 0; !from.isOn(); ++k) {
        if (k >= count || !getPrev(from.index(), from, ovNode::AnyNodeMask) || from.isNull())
            return false;
    }
    ovNode to;
    int j = from.index();
    for (int k = 0; k < count; ++k) {
        ovNode n;
        getNext(j, n, ovNode::AnyNodeMask);
        if (n.isNull())
            return false;
        j = n.index();
        if (n.isOn()) {
            to = n;
            break;
        }
    }
    if (to.isNull())
        return false;
    return convertRangeToCurve(from, to);
}

// --- the circle ---------------------------------------------------------------------------------------

ovContour ovContour::createCircle(const QPointF& centre, double r)
{
    // Distance of the handles from the axes through the centre. For r = 100 around (0, 0) the
    // first quarter runs from (-100, 0) over (-100, -55.197) and (-55.197, -100) to (0, -100). The
    // thirteenth point repeats the first, so the last quarter has its own end node.
    const double k = 0.55197 * r;
    const double cx = centre.x(), cy = centre.y();
    const struct {
        double x, y;
        bool on;
    } points[] = {
        {cx - r, cy, true},      {cx - r, cy - k, false}, {cx - k, cy - r, false}, {cx, cy - r, true},
        {cx + k, cy - r, false}, {cx + r, cy - k, false}, {cx + r, cy, true},      {cx + r, cy + k, false},
        {cx + k, cy + r, false}, {cx, cy + r, true},      {cx - k, cy + r, false}, {cx - r, cy + k, false},
        {cx - r, cy, true},
    };
    QVector<ovNode> list;
    for (const auto& p : points)
        list << (p.on ? ovNode(p.x, p.y, ovNode::On, ovNode::Smooth) : ovNode(p.x, p.y, ovNode::Curve));
    return ovContour(list, false);
}
