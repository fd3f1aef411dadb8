// New contours made from part of a contour: the runs of segments whose on-curve ends are
// selected, and the piece between two parameters. The source contour stays as it was.
#include "model/contour/ovcontour.h"

#include "model/contour/beziersolver.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstdint>

// Builds new contours from stretches of an existing one, by two routes. The selection route walks
// the nodes once, gathers each unbroken run of selected segments into its own contour, and may
// widen the selection and run itself again. The parameter route either cuts a full clone by
// inserting nodes at both ends and copying what lies between, or computes the end pieces directly
// and copies just the whole nodes, which avoids cloning the contour. Positions come in two scales,
// ex and T: the whole part of an ex value is a node index, and the two must be converted before
// they are mixed.
Q_LOGGING_CATEGORY(lcContourClone, "orvanta.model.contour")

namespace {

unsigned long long storedId(const ovNode& n)
{
    // The id is the address of the node's implementation object, so it identifies the source node
    // only while that object is alive.
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(n.node_impl()));
}

// The comparison is exact, with no tolerance: 2.9999999 counts as lying inside a segment, not on
// node 3.
bool hasFraction(double v) { return v != std::floor(v); }

void smartAnglesOff(const ovContour& c)
{
    for (const ovNode& n : c.nodes())
        n.setSmartAngleEnbl(false, false);
}

// The next node of a type in the mask within three steps, or null.
ovNode nextWithin3(const ovContour& c, int i, unsigned mask)
{
    // Three steps suffice to get from an on-curve node past the two handles of a cubic to its far
    // end.
    int at = i;
    for (int k = 0; k < 3; ++k) {
        ovNode n;
        c.getNext(at, n, ovNode::AnyNodeMask);
        if (n.isNull())
            return ovNode();
        if (n.isType(mask))
            return n;
        at = n.index();
    }
    return ovNode();
}

ovContour fastCloneAt(const ovContour& c, double a, double b, int depth);

} // namespace

ovContour ovContour::cloneMapped(const QTransform& t) const
{
    const ovContour copy = clone();
    if (copy.isValid() && !t.isIdentity())
        copy.applyTransform(t, false);
    return copy;
}

bool ovContour::cloneSelected(QList<ovContour>& out, bool noExpand, bool storeIds) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    ensureComplete();
    c->sync();
    const ContourSelectionRange range = selection();
    // Read the nodes only after ensureComplete() and sync(). The list holds handles to the
    // source's own nodes, so selection changes made through it further down reach the source.
    const QVector<ovNode> list = c->nodes;
    const int count = list.size();
    if (range.state == 3) {
        const ovContour whole = clone();
        if (storeIds)
            for (int i = 0; i < count && i < whole.nodesCount(); ++i)
                whole.at(i).setProperty("_oid", storedId(list[i]));
        out << whole;
        return true;
    }
    if (count == 0)
        return false;

    const int before = out.size();
    ovContour run = createInstance();
    ovNode prev = list[0];
    // Counts the node steps in the current run. An open contour with n nodes has at most n - 1, so
    // reaching n means a closed contour was covered without a gap.
    int covered = 0;
    auto flush = [&] {
        run.first().setInterpolated(false, false);
        run.last().setInterpolated(false, false);
        out << run;
        run = createInstance();
        covered = 0;
    };
    // On a closed contour i runs up to count itself, and i % count then gives node 0, so the
    // closing segment is tested too.
    const int last = c->closed ? count : count - 1;
    for (int i = 1; i <= last; ++i) {
        const ovNode& node = list[i % count];
        if (!node.isOn())
            continue;
        const ovNode a = prev;
        prev = node;
        if (a.isSelected() && node.isSelected()) {
            if (run.nodesCount() == 0)
                run.add(a.cloneStore(storeIds));
            const int j = a.index();
            if (j < i) {
                covered += i - j;
                // Starts after a, which is already in the run as its first node or as the end of
                // the previous segment. Control nodes between the two ends are copied along,
                // whether selected or not.
                for (int k = j + 1; k <= i; ++k)
                    run.add(list[k % count].cloneStore(storeIds));
            }
        } else if (run.nodesCount() > 0) {
            flush();
        }
    }
    // Must be read before the final flush, which sets covered back to zero.
    const int lastCovered = covered;
    if (run.nodesCount() > 0)
        flush();

    if (lastCovered == count && out.size() > before) {
        out.last().setClosed(c->closed, true);
    } else {
        for (int k = before; k < out.size(); ++k) {
            if (out[k].nodesCount() > 0 && out[k].last().isCurve())
                out[k].removeLast();
            smartAnglesOff(out[k]);
        }
    }
    if (out.size() > before) {
        // A run that wrapped past the start of a closed contour comes in two pieces: one run.
        if (out.size() - before >= 2) {
            // Example: six on-curve nodes, closed, with 5, 0 and 1 selected. The walk yields 0-1
            // first and 5-0 last; dropping the head's first node and appending the rest to the
            // tail gives 5-0-1 with node 0 present once.
            const ovContour head = out[before], tail = out.last();
            if (head.nodesCount() > 0 && tail.nodesCount() > 0 &&
                QLineF(head.first().point(), tail.last().point()).length() <= 0.00001) {
                head.removeAt(0);
                tail.append(head);
                out.removeAt(before);
            }
        }
        return true;
    }
    if (noExpand)
        return false;

    // Nothing whole is selected: take the segments on both sides of each selected node.
    QVector<ovNode> picked;
    for (const ovNode& n : list)
        if (n.isSelected() && n.isType(ovNode::On | ovNode::Off))
            picked << n;
    // These flags are set on the source's own nodes, so that the nested call finds segments with
    // both ends selected.
    for (const ovNode& n : picked) {
        for (bool forward : {true, false}) {
            ovNode m;
            if (forward ? n.findNext(m, ovNode::On, 3) : n.findPrev(m, ovNode::On, 3))
                if (!m.isNull())
                    m.setSelected(true);
        }
    }
    // Passing true for noExpand stops the nested call from widening the selection again, which
    // bounds the recursion to one level.
    cloneSelected(out, true, storeIds);
    for (const ovNode& n : list)
        n.setSelected(picked.contains(n));
    selectionChanged();
    for (int k = before; k < out.size(); ++k)
        smartAnglesOff(out[k]);
    return out.size() > before;
}

bool ovContour::cloneSelected(QList<ovContour>& out, const QTransform& t, bool noExpand) const
{
    if (!d())
        return false;
    ensureComplete();
    // Collected apart from out, so that contours the caller already had there are not transformed.
    QList<ovContour> tmp;
    const bool ok = cloneSelected(tmp, noExpand, false);
    if (ok)
        for (const ovContour& k : tmp)
            out << k.cloneMapped(t);
    return ok;
}

ovContour ovContour::cloneMapped(const QTransform& t, double ex0, double ex1) const
{
    if (!d())
        return ovContour();
    ensureComplete();
    const ovContour k = clone();
    const double t0 = convertExToT(ex0), t1 = convertExToT(ex1);
    auto nodeAt = [&k](double t, double ex) {
        // A fractional T splits the clone's segment with a new node; a whole T already lies on a
        // node, which is fetched by its ex index.
        return hasFraction(t) ? k.insertNodeTo(t, false, nullptr) : k.at(static_cast<int>(std::floor(ex)));
    };
    ovNode start, end;
    // The later cut goes first, so the numbering before it stays valid for the other. If both fall
    // in one segment, that segment now ends at the first cut and the other parameter is rescaled:
    // from 2.25 to 2.5, s becomes 2 + 0.25 / 0.5 = 2.5.
    if (t1 > t0) {
        end = nodeAt(t1, ex1);
        double s = t0;
        const double seg = std::floor(t1);
        if (hasFraction(t1) && std::floor(t0) == seg)
            s = seg + (t0 - seg) / (t1 - seg);
        start = nodeAt(s, ex0);
    } else {
        // Here the piece runs through the contour's start, so the start is the later cut and is
        // made first, with the same rescaling for the end.
        start = nodeAt(t0, ex0);
        double e = t1;
        const double seg = std::floor(t0);
        if (hasFraction(t0) && std::floor(t1) == seg)
            e = seg + (t1 - seg) / (t0 - seg);
        end = nodeAt(e, ex1);
    }
    if (start.isNull() || end.isNull())
        return ovContour();
    // Positions are looked up only now, because the second insertion can shift the node found
    // first.
    const int i0 = k.nodes().indexOf(start), i1 = k.nodes().indexOf(end);
    if (i0 < 0 || i1 < 0)
        return ovContour();
    QVector<ovNode> piece;
    const QVector<ovNode>& all = k.nodes();
    // With six nodes, i0 = 4 and i1 = 1 give 4, 5, 0, 1. Equal positions give a full round with
    // that node at both ends.
    if (i0 < i1) {
        piece = all.mid(i0, i1 - i0 + 1);
    } else {
        piece = all.mid(i0);
        piece += all.mid(0, i1 + 1);
    }
    QVector<ovNode> copies;
    for (const ovNode& n : piece)
        copies << n.cloneStore(false);
    return ovContour(copies, false).cloneMapped(t);
}

ovContour ovContour::cloneMappedByT(const QTransform& t, double t0, double t1) const
{
    if (!d())
        return ovContour();
    ensureComplete();
    return cloneMapped(t, convertTtoEx(t0), convertTtoEx(t1));
}

bool ovContour::cloneMappedByIntervalsT(const QTransform& t, const QVector<double>& intervals,
                                        QList<ovContour>& out) const
{
    if (!d())
        return false;
    ensureComplete();
    // Values are taken as start and end pairs; an odd one left over is ignored, and pieces with
    // fewer than two nodes are dropped.
    for (int i = 0; i + 1 < intervals.size(); i += 2) {
        const ovContour piece = cloneMapped(t, convertTtoEx(intervals[i]), convertTtoEx(intervals[i + 1]));
        if (piece.nodesCount() > 1)
            out << piece;
    }
    return !out.isEmpty();
}

ovContour ovContour::fastClone(double a, double b) const { return fastCloneAt(*this, a, b, 0); }

namespace {

ovContour fastCloneAt(const ovContour& c, double a, double b, int depth)
{
    if (depth >= 11) {
        qCWarning(lcContourClone) << "deep clone!";
        return ovContour();
    }
    ContourImpl* impl = c.d();
    if (!impl || a == b)
        return ovContour();
    const int n = c.nodesCount();
    if (n == 0)
        return ovContour();
    double lo = std::min(a, b), hi = std::max(a, b);
    // Shifts by one round at most. With n = 6, the range -1 to 2 becomes 5 to 8, and the modulo
    // below reads nodes 5, 0, 1, 2.
    if (lo < 0) {
        lo += n;
        hi += n;
    } else if (lo >= n) {
        lo -= n;
        hi -= n;
    }
    ovContour result;
    // A range ending exactly on the next node still counts as one segment: 2.3 to 3 does not span,
    // 2.3 to 3.2 does. The nested calls below rely on this to end.
    const bool spans = hi - lo > 1 || (std::floor(lo) != std::floor(hi) && hasFraction(hi));
    if (spans) {
        int start;
        if (hasFraction(lo)) {
            result = fastCloneAt(c, lo, std::ceil(lo), depth + 1);
            if (result.isNull())
                return ovContour();
            const ovNode next = nextWithin3(c, static_cast<int>(std::floor(lo)), ovNode::On | ovNode::Off);
            if (next.isNull())
                return ovContour();
            // Node 0 is numbered n here, so that start does not fall below lo when the range
            // wraps.
            start = next.index() == 0 ? n : next.index();
        } else {
            result = ovContour::createInstance();
            start = static_cast<int>(std::floor(lo));
        }
        int end = static_cast<int>(std::floor(hi));
        if (end < start)
            end = start;
        QVector<ovNode> whole;
        for (int k = start; k <= end; ++k)
            whole << ovNode(impl->nodes[k % n].node_impl()->clone());
        // A single node needs no append, as the leading partial piece already ends there.
        if (whole.size() > 1)
            result.fastAppend(whole);
        // On straight segments, 2.3 to 5.4 is built from 2.3 to 3, then nodes 3 to 5, then this
        // remainder from 5 to 5.4.
        if (hi != end) {
            const ovContour rest = fastCloneAt(c, end, hi, depth + 1);
            if (rest.isNull())
                return ovContour();
            result.fastAppend(rest.nodes());
        }
        // Everything above is built in ascending order, so the direction is turned once, at the
        // end.
        if (a > b)
            result.reverse();
        return result;
    }
    // Within one segment k.
    const int k = static_cast<int>(std::floor(lo));
    const ovNode node = impl->nodes[k % n];
    ovNode next, after, last;
    c.getNext(k % n, next, ovNode::AnyNodeMask);
    if (next.isNull())
        return ovContour();
    if (node.isOn() && next.isOn()) {
        const QLineF line(node.point(), next.point());
        result = ovContour(QVector<QPointF>{line.pointAt(lo - k), line.pointAt(hi - k)}, ovNode::On, false);
    } else if (node.isCurve() || next.isCurve()) {
        c.getNext(next.index(), after, ovNode::AnyNodeMask);
        if (!after.isNull())
            c.getNext(after.index(), last, ovNode::AnyNodeMask);
        // A cubic must read on, handle, handle, on, starting at node k; a range that begins on a
        // handle gives a null contour.
        if (!node.isOn() || !next.isCurve() || after.isNull() || !after.isCurve() || last.isNull() || !last.isOn())
            return ovContour();
        const CurveEx cubic(node.point(), next.point(), after.point(), last.point());
        QPointF p[4];
        int count = 0;
        BezierSolver(&cubic).subSeg(lo - k, hi - k, p, count);
        result = ovContour(QVector<ovNode>{ovNode(p[0], ovNode::On), ovNode(p[1], ovNode::Curve),
                                           ovNode(p[2], ovNode::Curve), ovNode(p[3], ovNode::On)},
                           false);
    } else {
        // A quadratic piece: the tangents at both ends meet at its control point.
        bool ok0 = false, ok1 = false;
        const double t0 = c.convertExToT(lo), t1 = c.convertExToT(hi);
        const QLineF l0 = c.tangentLine(t0, 1, &ok0), l1 = c.tangentLine(t1, 1, &ok1);
        if (!ok0 || !ok1)
            return ovContour();
        QPointF x;
        // The crossing may lie beyond the tangent lines' drawn length, so an unbounded
        // intersection is accepted as well. Parallel tangents have no crossing, and the piece
        // becomes a straight segment.
        if (l0.intersects(l1, &x) != QLineF::NoIntersection)
            result = ovContour(QVector<ovNode>{ovNode(l0.p1(), ovNode::On), ovNode(x, ovNode::Off),
                                               ovNode(l1.p1(), ovNode::On)},
                               false);
        else
            result = ovContour(QVector<QPointF>{l0.p1(), l1.p1()}, ovNode::On, false);
    }
    if (a > b)
        result.reverse();
    return result;
}

} // namespace
