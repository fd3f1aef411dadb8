// Loops of the overlap engine: linking the split segments into loops that touch but never cross,
// nesting, the nonzero and even-odd fill rules, orientation, output and the two-outline passes.
#include <cmath>
#include <cstdio>

#include "tessaron/geometry/OverlapImpl.h"

namespace ts {

namespace {

// Most segments in one loop, and most loops cut from one chain.
constexpr int kMaxLoopWork = 100000;

// Cross product of the two directions, each taken from p0 to p1: positive when s turns
// counter-clockwise from e, zero when they are parallel. The sorting in create_chains rests on
// this sign.
int64_t _dcross(const oSegment* e, const oSegment* s)
{
    // Widened before the subtraction, because the difference of two 32-bit coordinates may not fit
    // in 32 bits.
    int64_t ex = static_cast<int64_t>(e->p1.x) - e->p0.x, ey = static_cast<int64_t>(e->p1.y) - e->p0.y;
    int64_t sx = static_cast<int64_t>(s->p1.x) - s->p0.x, sy = static_cast<int64_t>(s->p1.y) - s->p0.y;
    return ex * sy - ey * sx;
}

// 1 when the segment leaves the vertex in the direction of its contour, 0 when it arrives.
int _dir(const oSegment* s) { return ((s->flags & SEG_REVERSED) ? 1 : 0) ^ ((s->flags & SEG_END) ? 1 : 0); }

// Joins n onto the end of p. The flags are united so that a head or tail mark on n survives for
// set_start_point. n drops out of the ring but stays in the pool, so a caller whose `first` is n
// must move it beforehand.
void _absorb(oSegment* p, oSegment* n)
{
    p->p1 = n->p1;
    p->t1 = n->t1;
    p->flags |= n->flags;
    p->next = n->next;
}

bool _straight(const oSegment* s) { return !(s->flags & (SEG_CURVE | SEG_SPLINE)); }

} // namespace

// ---- chaining ----

void OverlapImpl::create_chains()
{
    if (finished.len < 2)
        return;
    display.clear();
    oArray<oSegment*>& arrivals = pending;
    // Vertices in key order: the segments that start at one come from the sorted list, those that
    // end there from a heap that only holds the segments between their two ends.
    sortByKey(finished);
    // The sweep's heap and its `pending` array are borrowed here, so neither may hold anything
    // still needed when chaining begins.
    oHeap<oSegment>& ends = events;
    ends.clear();
    int32_t next = 1;
    while (next <= finished.len || !ends.empty()) {
        // INT64_MAX stands for an exhausted list, which leaves the choice of the next vertex to
        // the heap of ends.
        int64_t v = next <= finished.len ? finished[next].key : INT64_MAX;
        if (!ends.empty() && ends.peek() < v)
            v = ends.peek();
        // `display` is not cleared here: connect_segs has to drain it at each vertex, which it
        // does when as many segments arrive as leave.
        arrivals.clear();
        for (;;) {
            oSegment* s;
            if (next <= finished.len && finished[next].key == v)
                s = finished[next++].item;
            else if (!ends.empty() && ends.peek() == v)
                s = ends.get();
            else
                break;
            if (s->flags & SEG_START) {
                // The marks are swapped before connect_segs runs, because _dir reads SEG_END to
                // tell which end of the segment lies at this vertex. The segment then waits in the
                // heap until its upper end is reached.
                s->flags = (s->flags & ~SEG_START) | SEG_END;
                ends.put(overlapKey(s->p1), s);
                // Clockwise from the one pointing straight up; equal directions keep their arrival order.
                display.expand();
                int32_t b = display.len;
                while (b > 1 && _dcross(display[b - 1], s) > 0) {
                    display[b] = display[b - 1];
                    --b;
                }
                display[b] = s;
            } else {
                s->flags &= ~SEG_END;
                // Continues the clockwise order; equal directions mirror their order at the other end.
                arrivals.expand();
                int32_t b = arrivals.len;
                while (b > 1) {
                    int64_t c = _dcross(arrivals[b - 1], s);
                    // Coinciding segments that left their lower end as 1, 2, 3 arrive here as 3,
                    // 2, 1. Seen from the far end their sides are swapped, and without the
                    // mirroring the linked paths would cross.
                    if (c < 0 || (c == 0 && s->index < arrivals[b - 1]->index))
                        break;
                    arrivals[b] = arrivals[b - 1];
                    --b;
                }
                arrivals[b] = s;
            }
        }
        // Numbered before the arrivals are appended: the index belongs to the vertex where a
        // segment starts and is read again when it arrives at its other end.
        for (int32_t i = 1; i <= display.len; ++i)
            display[i]->index = i;
        // Departures followed by arrivals make one clockwise turn around the vertex, so neighbours
        // in the list are neighbours in angle.
        for (int32_t i = 1; i <= arrivals.len; ++i)
            display.append(arrivals[i]);
        connect_segs();
    }
    arrivals.clear();
    ends.clear();
    display.release();
    finished.release();
}

// Links each arriving segment to a leaving one beside it. Joining only neighbours, and removing
// them before the next pass, nests the pairs like brackets, so paths touch at the vertex without
// crossing. With directions 1 1 0 0 the first pass joins the middle two, and the second joins the
// outer two, which have become neighbours.
void OverlapImpl::connect_segs()
{
    while (display.len >= 2) {
        if (display.len & 1) {
            std::fputs("an odd display.len\n", stdout);
            --display.len;
        }
        bool paired = false;
        int32_t qi = display.len;
        while (qi >= 2) {
            int32_t pi = qi - 1;
            oSegment* p = display[pi];
            oSegment* q = display[qi];
            // Two segments that both arrive or both leave cannot follow one another, so the scan
            // moves down by one and tries the next pair.
            if (_dir(p) == _dir(q)) {
                qi = pi;
                continue;
            }
            if (_dir(p) == 0)
                p->next = q;
            else
                q->next = p;
            display[pi] = nullptr;
            display[qi] = nullptr;
            paired = true;
            qi = pi - 1;
        }
        int32_t k = 0;
        for (int32_t i = 1; i <= display.len; ++i)
            if (display[i])
                display[++k] = display[i];
        display.len = k;
        // A pass without a pair means that the remaining segments all have the same direction, so
        // another pass would change nothing.
        if (!paired)
            break;
    }
}

// Follows the links into rings and cuts a chain each time it returns to its starting point S. A
// chain S-a-S-b-S thus gives two loops, S-a-S and S-b-S, instead of one that touches itself at S.
void OverlapImpl::create_loops()
{
    // The sweep needs the lower end first, but the walk compares p0 with S and needs the direction
    // of the contour, so the reversed segments are turned back first.
    for (int32_t i = 1; i <= segs.len; ++i)
        if (segs[i]->flags & SEG_REVERSED)
            segs[i]->reverse();
    for (int32_t i = 1; i <= segs.len; ++i) {
        oSegment* item = segs[i];
        if ((item->flags & SEG_USED) || !item->next)
            continue;
        const mPoint S = item->p0;
        oSegment* q = item;
        int loopsHere = 0;
        for (;;) {
            if (++loopsHere > kMaxLoopWork)
                throw OverlapFailure{OVERLAP_TOO_COMPLEX};
            oSegment* cur = q;
            cur->flags |= SEG_USED;
            int walked = 1;
            oSegment* stop = nullptr;
            for (;;) {
                oSegment* n = cur->next;
                // A successor already taken belongs to another loop: the chain is broken there.
                if (!n || n == item || (n->flags & SEG_USED))
                    break;
                if (n->p0 == S) {
                    stop = n;
                    break;
                }
                if (++walked > kMaxLoopWork)
                    throw OverlapFailure{OVERLAP_TOO_COMPLEX};
                cur = n;
                cur->flags |= SEG_USED;
            }
            // Closes the ring even when the chain broke off, since the later walks stop only on
            // reaching `first` again or at their work limit.
            cur->next = q;
            oLoop& l = loops.expand();
            // Array memory comes from realloc or from earlier use, so the entry is reset: parent,
            // wind and flags must start at zero.
            l = oLoop{};
            l.first = q;
            if (!stop)
                break;
            q = stop;
        }
    }
}

// Sums the cross products of successive vertices, which gives twice the signed area: a
// counter-clockwise unit square sums to 2. The sign becomes LOOP_CW, and a sum of zero marks the
// loop flat, which keeps it out of nesting and output.
void OverlapImpl::oLoop::gather_data()
{
    xmin = xmax = first->p0.x;
    ymin = ymax = first->p0.y;
    int64_t sum = 0;
    int count = 0;
    const oSegment* s = first;
    do {
        if (++count > kMaxLoopWork)
            throw OverlapFailure{OVERLAP_TOO_COMPLEX};
        xmin = std::min(xmin, s->p1.x);
        xmax = std::max(xmax, s->p1.x);
        ymin = std::min(ymin, s->p1.y);
        ymax = std::max(ymax, s->p1.y);
        sum += static_cast<int64_t>(s->p0.x) * s->p1.y - static_cast<int64_t>(s->p0.y) * s->p1.x;
        s = s->next;
    } while (s != first);
    area = sum < 0 ? -sum : sum;
    if (sum < 0)
        flags |= LOOP_CW;
    if (sum == 0)
        flags |= LOOP_FLAT;
}

void OverlapImpl::sort_loops()
{
    // Negated areas turn the min-heap into largest first, so an enclosing loop precedes what it
    // holds; find_parents and both colour passes depend on that. The heap keeps pointers into
    // `loops`, which must not grow while `order` is in use.
    oHeap<oLoop> heap;
    for (int32_t i = 1; i <= loops.len; ++i)
        if (!(loops[i].flags & LOOP_FLAT))
            heap.put(-loops[i].area, &loops[i]);
    order.clear();
    while (!heap.empty())
        order.append(heap.get());
}

void OverlapImpl::oLoop::find_inner_point(double& x, double& y) const
{
    // The lowest-left vertex and the two edges that meet there.
    const oSegment* q = first;
    int64_t best = overlapKey(first->p1);
    for (const oSegment* s = first->next; s != first; s = s->next) {
        int64_t k = overlapKey(s->p1);
        if (k < best) {
            best = k;
            q = s;
        }
    }
    const oSegment* n = q->next;
    double h = static_cast<double>(q->p0.y) - q->p1.y;
    // Scales the edge's rise to its height 0.9 units to the right of the vertex. Grid ends are
    // whole numbers, so an edge that is not vertical is at least 1 wide and still present there. A
    // vertical edge keeps its full height.
    if (q->p0.x != q->p1.x)
        h = h * 0.9 / (static_cast<double>(q->p0.x) - q->p1.x);
    double l = static_cast<double>(n->p1.y) - n->p0.y;
    if (n->p1.x != n->p0.x)
        l = l * 0.9 / (static_cast<double>(n->p1.x) - n->p0.x);
    double m = (h + l) / 2;
    double o = m;
    // A whole-number height could fall on a horizontal edge, so it is moved towards l by at most
    // half a unit. For a square with corners (0,0) and (10,10), h is 10 and l is 0; the middle 5
    // becomes 4.5 and the point is (0.9, 4.5).
    if (m == std::floor(m)) {
        if (l > m + 0.5)
            o = m + 0.5;
        else if (m - 0.5 > l)
            o = m - 0.5;
        else
            o = (l + m) / 2;
    }
    x = q->p1.x + 0.9;
    y = q->p1.y + o;
}

// Counts the edges met by a ray going right from the point; an odd count means inside.
int OverlapImpl::oLoop::count_crosses(double x0, double y0) const
{
    int count = 0;
    int walked = 0;
    const oSegment* s = first;
    do {
        if (++walked > kMaxLoopWork)
            throw OverlapFailure{OVERLAP_TOO_COMPLEX};
        // The half-open test counts a vertex lying exactly at y0 once when the outline passes
        // through it, and skips horizontal edges, which would divide by zero below.
        bool a = s->p0.y >= y0, b = s->p1.y >= y0;
        if (a != b) {
            double t = (y0 - s->p0.y) * (static_cast<double>(s->p1.x) - s->p0.x) /
                       (static_cast<double>(s->p1.y) - s->p0.y);
            if (x0 - s->p0.x < t)
                ++count;
        }
        s = s->next;
    } while (s != first);
    return count;
}

void OverlapImpl::find_parents()
{
    for (int32_t i = 2; i <= order.len; ++i) {
        oLoop* L = order[i];
        bool havePoint = false;
        double x0 = 0, y0 = 0;
        // Searching back from the next larger loop makes the first hit the smallest one around L.
        // Boxes may be equal, so coinciding loops nest too, as atm_color expects.
        for (int32_t j = i - 1; j >= 1; --j) {
            oLoop* C = order[j];
            if (!(C->xmin <= L->xmin && C->ymin <= L->ymin && L->xmax <= C->xmax && L->ymax <= C->ymax))
                continue;
            if (!havePoint) {
                L->find_inner_point(x0, y0);
                havePoint = true;
            }
            if (C->count_crosses(x0, y0) & 1) {
                L->parent = C;
                break;
            }
        }
    }
}

// ---- fill rules and orientation ----

void OverlapImpl::oLoop::reverse()
{
    oSegment* prev = first;
    while (prev->next != first)
        prev = prev->next;
    oSegment* before = prev;
    oSegment* s = first;
    do {
        oSegment* n = s->next;
        // The successor was saved above because this link is overwritten. Ending with the old last
        // segment as `first` keeps the loop's starting point: A-B-C becomes C-B-A, beginning where
        // A began.
        s->next = before;
        s->reverse();
        before = s;
        s = n;
    } while (s != first);
    first = prev;
    flags ^= LOOP_CW | LOOP_FLIPPED;
}

void OverlapImpl::oLoop::ps_color()
{
    int a = (flags & LOOP_CW) ? -1 : 1;
    // Needs the parent's winding, hence the call in area order. A counter-clockwise loop inside
    // another gets 2 within 1: both sides are filled, so it is hidden. A clockwise one gets 0 and
    // stays visible as a hole.
    wind = parent ? parent->wind + a : a;
    if (parent && ((wind == 0) == (parent->wind == 0)))
        flags |= LOOP_HIDDEN;
}

void OverlapImpl::oLoop::ps_correct()
{
    // Every loop by what it encloses: filled inside counter-clockwise, empty inside clockwise. Keeping
    // a nested loop's turn relative to its parent instead would leave an island of winding +1 inside
    // a hole of an outline of winding -1 clockwise, and a difference would then drop it.
    bool cw = (flags & LOOP_CW) != 0;
    if (cw == (wind != 0))
        reverse();
}

void OverlapImpl::oLoop::atm_color()
{
    wind = parent ? (parent->wind == 0 ? 1 : 0) : 1;
    // Two coinciding loops cancel.
    if (parent && area == parent->area && !(parent->flags & LOOP_HIDDEN)) {
        // A parent already hidden is not cancelled twice: of three coinciding loops the first two
        // vanish and the third remains, as an odd number should.
        flags |= LOOP_HIDDEN;
        parent->flags |= LOOP_HIDDEN;
    }
}

void OverlapImpl::oLoop::atm_correct()
{
    bool cw = (flags & LOOP_CW) != 0;
    if (cw == (wind != 0))
        reverse();
}

void OverlapImpl::process_glyph(int flags)
{
    // Each step consumes what the one before it left. create_chains releases `finished`, so a
    // further pass needs a new sweep first.
    intersect();
    create_chains();
    create_loops();
    for (int32_t i = 1; i <= loops.len; ++i)
        loops[i].gather_data();
    sort_loops();
    find_parents();
    // Bit 1 selects even-odd instead of nonzero; bit 2 also turns the loops to match their
    // filling. combine sets bit 2 for each outline alone, then passes 0 for the joined sweep so
    // that the windings show which outline covers what.
    if (flags & 1) {
        for (int32_t i = 1; i <= order.len; ++i)
            order[i]->atm_color();
        if (flags & 2)
            for (int32_t i = 1; i <= order.len; ++i)
                order[i]->atm_correct();
    } else {
        for (int32_t i = 1; i <= order.len; ++i)
            order[i]->ps_color();
        if (flags & 2)
            for (int32_t i = 1; i <= order.len; ++i)
                order[i]->ps_correct();
    }
}

// ---- output ----

void OverlapImpl::oLoop::simplify()
{
    // Start where a piece begins, not inside the run of one piece.
    if (first->next != first && first->next->link == first->link) {
        // Merging of pieces stops at `first`, so a run that wraps around it would stay cut in two.
        // With P2 P3 Q P1 the start moves to Q, and P1 P2 P3 can then merge.
        const oLink* piece = first->link;
        oSegment* cur = first;
        while (cur->next != first && cur->next->link == piece && cur->t1 == cur->next->t0)
            cur = cur->next;
        first = cur->next;
    }
    oSegment* p = first;
    do {
        oSegment* n = p->next;
        // Consecutive segments of one piece become one.
        while (n != p && n != first && n->link == p->link && p->t1 == n->t0) {
            _absorb(p, n);
            n = p->next;
        }
        // Straight segments on one line become one, whatever their direction.
        while (n != p && _straight(p) && _straight(n)) {
            int64_t dx = static_cast<int64_t>(p->p1.x) - p->p0.x, dy = static_cast<int64_t>(p->p1.y) - p->p0.y;
            int64_t nx = static_cast<int64_t>(n->p1.x) - n->p0.x, ny = static_cast<int64_t>(n->p1.y) - n->p0.y;
            // Doubling back passes this test too: (0,0)-(10,0) followed by (10,0)-(4,0) becomes
            // (0,0)-(4,0).
            if (ny * dx != nx * dy)
                break;
            // The start itself may be absorbed; left in place, it would point outside the ring and
            // the outer loop would miss its end.
            if (n == first)
                first = n->next;
            _absorb(p, n);
            n = p->next;
        }
        p = n;
    } while (p != first && p->next != p);
}

// Prefers a segment marked as head, then the successor of one marked as tail, and otherwise leaves
// the start where simplify put it.
void OverlapImpl::oLoop::set_start_point()
{
    oSegment* s = first;
    do {
        if (s->flags & SEG_HEAD) {
            first = s;
            return;
        }
        s = s->next;
    } while (s != first);
    do {
        if (s->flags & SEG_TAIL) {
            first = s->next;
            return;
        }
        s = s->next;
    } while (s != first);
}

void OverlapImpl::oLoop::out(oShape& shape) const
{
    shape.contour_begin(false, -1);
    // Grid points go in as they are: a round trip through font units could land one grid unit lower.
    shape.moveTo(first->p0);
    oSegment* s = first;
    do {
        s->link->put_segment(shape, *s);
        s = s->next;
    } while (s != first);
    // The loop ends where it began: a quadratic ending there keeps its implied end.
    shape.off_pending = false;
    shape.contour_end();
}

void VectorLink::put_segment(oShape& shape, oSegment& seg)
{
    shape.settle();
    shape.lineTo(seg.p1);
}

void CurveLink::put_segment(oShape& shape, oSegment& seg)
{
    mPoint q[4];
    Seg(seg.t0, seg.t1, q);
    // The sub-curve moved onto the segment's grid ends without turning its end tangents.
    mPoint q1{q[1].x + seg.p0.x - q[0].x, q[1].y + seg.p0.y - q[0].y};
    // Each control point moves with its own end. If the curve gives a start of (10,10) and a
    // control of (20,30) but the grid start is (11,10), the control becomes (21,30) and the handle
    // is still (10,20).
    mPoint q2{q[2].x + seg.p1.x - q[3].x, q[2].y + seg.p1.y - q[3].y};
    shape.settle();
    shape.curveTo(q1, q2, seg.p1);
}

void SplineLink::put_segment(oShape& shape, oSegment& seg)
{
    mPoint q[3];
    Seg(seg.t0, seg.t1, q);
    // A reversed segment has t0 above t1, so the range is put in order before testing whether the
    // piece was cut.
    double lo = std::min(seg.t0, seg.t1), hi = std::max(seg.t0, seg.t1);
    bool explicitEnd = lo > 0 || explicit_end || hi < 1;
    mPoint m = q[1];
    // The control point mirrored through the end: for m (8,4) and end (10,0) it is (12,-4), and
    // the end is their midpoint.
    mPoint reflected{2 * seg.p1.x - m.x, 2 * seg.p1.y - m.y};
    shape.goSpline(oSpline{seg.p0, m, seg.p1}, explicitEnd, reflected);
}

void OverlapImpl::prepare_output()
{
    // Results are built in `out_pool`, so they outlive the reset_work that the entry points call
    // next.
    reset_results();
    for (int32_t i = 1; i <= order.len; ++i) {
        oLoop* l = order[i];
        l->simplify();
        l->set_start_point();
        l->out((l->flags & LOOP_HIDDEN) ? invisible : contour);
    }
    contour.reversePaths();
    invisible.reversePaths();
    loops.clear();
    order.clear();
    segs.clear();
}

// ---- two outlines ----

void OverlapImpl::queue_loops_into(OverlapImpl& target, bool appendSegs)
{
    for (int32_t i = 1; i <= loops.len; ++i) {
        const oLoop& l = loops[i];
        // Segments of a skipped loop keep SEG_USED, which stops create_loops from taking them up
        // again after the joint sweep.
        if (l.flags & (LOOP_HIDDEN | LOOP_FLAT))
            continue;
        oSegment* s = l.first;
        do {
            // Makes the present direction, after any turning of the loop, the contour direction
            // for the next sweep.
            s->flags &= ~(SEG_USED | SEG_REVERSED);
            if (overlapKey(s->p1) < overlapKey(s->p0))
                s->reverse();
            s->flags = (s->flags | SEG_START) & ~SEG_END;
            target.queue.append(oHeapItem<oSegment>{overlapKey(s->p0), s});
            if (appendSegs)
                target.segs.append(s);
            s = s->next;
        } while (s != l.first);
    }
    loops.clear();
    order.clear();
}

void OverlapImpl::merge_glyphs(OverlapImpl& other)
{
    queue.clear();
    events.clear();
    queue_loops_into(*this, false);
    // The other outline's segments stay in its own pool, so it must not be reset until the joint
    // output is written.
    other.queue_loops_into(*this, true);
    other.segs.clear();
}

} // namespace ts
