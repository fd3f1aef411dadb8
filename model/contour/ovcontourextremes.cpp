// Nodes added where the segments of a contour reach their extremes in x or y, so that exported
// outlines carry on-curve points at their extrema, with the tidy-up of nodes they make redundant.
#include "model/contour/ovcontour.h"

#include "model/contour/beziersolver.h"

#include "tessaron/pathlib/ContourSimplify.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QPointF qp(const ts::Point& p) { return QPointF(p.x, p.y); }

ts::Curve curveOf(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    return ts::Curve(ts::Point(a.x(), a.y()), ts::Point(b.x(), b.y()), ts::Point(c.x(), c.y()), ts::Point(d.x(), d.y()));
}

// A split point this close to a segment's end would make a segment too short to keep.
bool near(const ts::Point& e, const ts::Point& r)
{
    const double dx = e.x - r.x, dy = e.y - r.y;
    return dx * dx + dy * dy < 4 || std::fabs(dx) < 2 || std::fabs(dy) < 2;
}

ovNode smoothOn(const QPointF& p) { return ovNode(p, ovNode::On, ovNode::Smooth); }

} // namespace

void ovContour::nodesAtExtremes(bool horizontal, bool vertical, bool cleanup, int minLength, bool selectedOnly) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    const int count = c->nodes.size();
    if (count < 3)
        return;
    QVector<ovNode> names;
    storeNodeNames(names);
    QVector<ovNode> out;
    out.reserve(2 * count);
    QVector<ovNode> added;
    c->updateIndices();
    const QVector<ovNode> list = c->nodes;
    const bool closed = c->closed;

    bool hasPrev = false;
    ts::Curve prev;
    QPointF p0, p1, p2, p3;
    if (closed && initCurve(list[0], true, p0, p1, p2, p3)) {
        prev = curveOf(p0, p1, p2, p3);
        hasPrev = true;
    }

    const int last = closed ? count : count - 1;
    for (int i = 0; i <= last; ++i) {
        const ovNode& n = list[i % count];
        // The closing visit only completes the segment that arrives at node 0.
        if (i == count && !n.isOn())
            break;
        if (n.isOff()) {
            ovNode a, b;
            const bool hasA = n.getPrev(a, ovNode::AnyNodeMask) && !a.isNull() && a.isType(ovNode::On | ovNode::Off);
            const bool hasB = n.getNext(b, ovNode::AnyNodeMask) && !b.isNull() && b.isType(ovNode::On | ovNode::Off);
            if (!hasA || !hasB) {
                out << n;
                continue;
            }
            const QPointF s = a.isOn() ? a.point() : (a.point() + n.point()) / 2;
            const QPointF e = b.isOn() ? b.point() : (b.point() + n.point()) / 2;
            const CurveEx arc(s, n.point(), e);
            const BezierSolver solver(&arc);
            double ts[6];
            const int k = solver.calcExtremum(ts, nullptr);
            if (k < 3) {
                out << n;
                continue;
            }
            for (int j = 0; j + 1 < k; ++j) {
                QPointF piece[4];
                int pc = 0;
                solver.subSeg(ts[j], ts[j + 1], piece, pc);
                out << ovNode(piece[1], ovNode::Off);
                if (ts[j + 1] != 1)
                    out << smoothOn(piece[2]);
            }
            continue;
        }
        if (!n.isOn())
            continue; // cubic handles go out with the node that ends their segment
        if (i == 0) {
            out << n;
            continue;
        }
        if (!initCurve(n, true, p0, p1, p2, p3)) {
            out << n;
            hasPrev = false;
            continue;
        }
        ovNode h2, h1, start;
        n.getPrev(h2, ovNode::AnyNodeMask);
        h2.getPrev(h1, ovNode::AnyNodeMask);
        h1.getPrev(start, ovNode::AnyNodeMask);
        const ts::Curve curve = curveOf(p0, p1, p2, p3);
        auto copyAll = [&] {
            out << h1 << h2 << n;
            prev = curve;
            hasPrev = true;
        };
        const bool anySelected = n.isSelected() || h1.isSelected() || h2.isSelected() || start.isSelected();
        if ((selectedOnly && !anySelected) || curve.quickLen() < minLength) {
            copyAll();
            continue;
        }
        std::vector<double> values;
        double buf[2];
        for (bool axis : {true, false}) {
            if (axis ? !horizontal : !vertical)
                continue;
            const int m = curve.getExtrema(axis, buf);
            for (int j = 0; j < m; ++j)
                if (buf[j] > 0.01 && buf[j] < 0.99)
                    values.push_back(buf[j]);
        }
        std::vector<double> kept;
        ts::Point r = curve.q0;
        for (double v : values) {
            const ts::Point e = curve.point(v);
            ts::Curve merged;
            if (near(e, r) && !(hasPrev && pnc_CanKillCurve(prev, curve.seg(0, v), 1.5, merged)))
                continue;
            kept.push_back(v);
            r = e;
        }
        if (!kept.empty() && near(curve.point(kept.back()), curve.q3)) {
            QPointF n0, n1, n2, n3;
            ts::Curve merged;
            const bool hasNext = initCurve(n, false, n0, n1, n2, n3);
            if (!(hasNext && pnc_CanKillCurve(curve.seg(kept.back(), 1), curveOf(n0, n1, n2, n3), 1.5, merged)))
                kept.pop_back();
        }
        if (kept.empty()) {
            copyAll();
            continue;
        }
        std::sort(kept.begin(), kept.end());
        // An x and a y extreme at one parameter (a cusp) split once.
        kept.erase(std::unique(kept.begin(), kept.end(), [](double x, double y) { return std::fabs(x - y) < 1e-9; }),
                   kept.end());
        kept.push_back(1);
        double from = 0;
        for (size_t j = 0; j < kept.size(); ++j) {
            const ts::Curve piece = curve.seg(from, kept[j]);
            out << ovNode(qp(piece.q1), ovNode::Curve) << ovNode(qp(piece.q2), ovNode::Curve);
            if (j + 1 < kept.size()) {
                const ovNode on = smoothOn(qp(piece.q3));
                out << on;
                added << on;
            } else {
                out << n;
                prev = piece;
                hasPrev = true;
            }
            from = kept[j];
        }
    }

    if (closed && out.size() > 1 && out.last().isOn()) {
        const QPointF dd = out.last().point() - out.first().point();
        if (std::fabs(dd.x()) + std::fabs(dd.y()) < 0.1) {
            if (!added.isEmpty() && added.last() == out.last())
                added.removeLast();
            out.removeLast();
        }
    }

    // Copied nodes keep their objects, identities and properties.
    QVector<int> addedAt;
    for (const ovNode& a : added)
        addedAt << out.indexOf(a);
    setNodes(out);
    c->closed = closed;

    if (cleanup) {
        QVector<bool> isAdded(c->nodes.size(), false);
        for (int k : addedAt)
            if (k >= 0 && k < isAdded.size())
                isAdded[k] = true;
        for (int i = 0; i < c->nodes.size(); ++i) {
            const int size = c->nodes.size();
            auto at = [&](int k) -> int {
                if (closed)
                    return ((k % size) + size) % size;
                return (k >= 0 && k < size) ? k : -1;
            };
            const ovNode& n = c->nodes[i];
            if (!n.isOn() || isAdded[i] || n.isExtreme(true, false, 0) || n.isExtreme(false, false, 0))
                continue;
            const int a1 = at(i + 1), a2 = at(i + 2), a3 = at(i + 3), b1 = at(i - 1), b2 = at(i - 2), b3 = at(i - 3);
            if (a1 < 0 || a2 < 0 || a3 < 0 || b1 < 0 || b2 < 0 || b3 < 0)
                continue;
            const QVector<ovNode>& l = c->nodes;
            if (!l[a1].isCurve() || !l[a2].isCurve() || !l[a3].isOn() || !l[b1].isCurve() || !l[b2].isCurve() ||
                !l[b3].isOn())
                continue;
            if (!isAdded[a3] && !isAdded[b3])
                continue;
            const ts::Curve before = curveOf(l[b3].point(), l[b2].point(), l[b1].point(), n.point());
            const ts::Curve after = curveOf(n.point(), l[a1].point(), l[a2].point(), l[a3].point());
            ts::Curve merged;
            if (!pnc_CanKillCurve(before, after, 1.5, merged) || merged.hasExtrema(true, true))
                continue;
            l[b2].setXY(qp(merged.q1), true);
            l[b1].setXY(qp(merged.q2), true);
            const ovNode resume = l[a3];
            QVector<int> gone{i, a1, a2};
            std::sort(gone.begin(), gone.end(), std::greater<int>());
            for (int k : gone) {
                ContourImpl::detach(c->nodes[k]);
                c->nodes.removeAt(k);
                isAdded.removeAt(k);
            }
            c->updateIndices();
            // The visit goes on after the removed handles; past the end of the list it is over.
            const int next = c->nodes.indexOf(resume);
            if (next < i)
                break;
            i = next - 1;
        }
    }
    c->clearSegments();
    c->updateIndices();
    restoreNodeNames(names, 0.1);
    changed();
}
