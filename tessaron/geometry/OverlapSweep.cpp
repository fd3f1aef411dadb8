// Segments of the overlap engine and the plane sweep that splits them at every crossing.
// Order and crossing decisions use exact 64-bit products of grid coordinates.
#include <algorithm>
#include <cmath>

#include "tessaron/geometry/OverlapImpl.h"

namespace ts {

namespace {

// Event points of one sweep; a sweep that needs more is refused rather than left half done.
constexpr int kMaxEventPoints = 65536;
// Sweeps over one outline at most.
constexpr int kMaxPasses = 8;

// _checkRange holds coordinates below 2^21 in size, so differences stay below 2^22 and products
// below 2^44, well inside 64 bits.
int64_t _cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

int _sign(int64_t v) { return (v > 0) - (v < 0); }

void _checkRange(const mPoint* pts, int n)
{
    for (int i = 0; i < n; ++i) {
        if (pts[i].x > kOverlapGridLimit || pts[i].x < -kOverlapGridLimit || pts[i].y > kOverlapGridLimit ||
            pts[i].y < -kOverlapGridLimit)
            throw OverlapFailure{OVERLAP_TOO_COMPLEX};
    }
}

// Segments of a flattened cubic, with their parameters on it.
void _renderCubic(const oCurve& c, uint8_t kind, int role, oLink* link, OverlapImpl& engine)
{
    rPoint out[60];
    Point d0, d1;
    overlapLegs(c, d0, d1);
    int m = c.Render(out, d0, d1, kOverlapSteps, link->keep);
    if (m <= 0)
        return;
    // Dividing by the last step written makes the parameters run from 0 to exactly 1: steps 3, 7
    // and 10 give the stretches 0 to 0.3, 0.3 to 0.7 and 0.7 to 1.
    double sm = out[m - 1].step;
    mPoint prev = c.p0;
    int prevStep = 0;
    for (int i = 0; i < m; ++i) {
        mPoint p{out[i].x, out[i].y};
        uint8_t flags = kind;
        if (i == 0 && (role & 1))
            flags |= SEG_HEAD;
        if (i == m - 1 && (role & 2))
            flags |= SEG_TAIL;
        engine.add_segment(prev, p, prevStep / sm, out[i].step / sm, link, flags);
        prev = p;
        prevStep = out[i].step;
    }
}

} // namespace

// ---- segment creation ----

void OverlapImpl::add_segment(const mPoint& a, const mPoint& b, double t0, double t1, oLink* link, uint8_t flags)
{
    oSegment* s = pool.make<oSegment>();
    s->p0 = a;
    s->p1 = b;
    s->t0 = t0;
    s->t1 = t1;
    s->link = link;
    s->next = nullptr;
    s->index = 0;
    s->flags = flags;
    // A segment runs from its lower key to its higher one, so (5, 3) to (2, 9) is stored from (2,
    // 9). reverse() exchanges the parameters and marks too, and SEG_REVERSED remembers the
    // outline's direction.
    if (overlapKey(s->p1) < overlapKey(s->p0))
        s->reverse();
    // Set after the reversal, which would otherwise turn this mark into SEG_END.
    s->flags |= SEG_START;
    queue.append(oHeapItem<oSegment>{overlapKey(s->p0), s});
    segs.append(s);
}

void OverlapImpl::create_segs()
{
    plan_flattening(nullptr);
    render_segs();
}

void OverlapImpl::render_segs()
{
    queue.clear();
    events.clear();
    for (oPath* path = source.paths; path; path = path->next) {
        for (oLink* l = path->links; l; l = l->next) {
            // Bit 1 marks the first piece of the path and bit 2 the last; a lone piece gets 3.
            int role = (l == path->links ? 1 : 0) | (l->next ? 0 : 2);
            l->render(role, *this);
        }
    }
}

void VectorLink::render(int role, OverlapImpl& engine)
{
    _checkRange(&p0, 1);
    _checkRange(&p1, 1);
    uint8_t flags = 0;
    if (role & 1)
        flags |= SEG_HEAD;
    if (role & 2)
        flags |= SEG_TAIL;
    // Without a curve flag split_seg leaves the parameters alone, so the parts of a straight piece
    // keep 0 and 1.
    engine.add_segment(p0, p1, 0.0, 1.0, this, flags);
}

bool CurveLink::cubic(oCurve& c) const
{
    c = *this;
    return true;
}

void CurveLink::render(int role, OverlapImpl& engine)
{
    const mPoint pts[4] = {p0, c1, c2, p3};
    // The controls are checked too: a curve stays within the hull of its control points, so its
    // samples are then in range as well.
    _checkRange(pts, 4);
    _renderCubic(*this, SEG_CURVE, role, this, engine);
}

bool SplineLink::cubic(oCurve& out) const
{
    // The quadratic raised to a cubic; the thirds truncate toward zero.
    auto third = [](int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + 2 * b) / 3); };
    out = oCurve{p0, mPoint{third(p0.x, c.x), third(p0.y, c.y)}, mPoint{third(p2.x, c.x), third(p2.y, c.y)}, p2};
    return true;
}

void SplineLink::render(int role, OverlapImpl& engine)
{
    const mPoint pts[3] = {p0, c, p2};
    _checkRange(pts, 3);
    oCurve raised;
    cubic(raised);
    // The segments point to the quadratic itself, not to the raised cubic, which exists just for
    // this call.
    _renderCubic(raised, SEG_SPLINE, role, this, engine);
}

// ---- the sweep ----

void OverlapImpl::intersect()
{
    split_count = 0;
    // With 1000 segments the limit is 4,256,000 splits, counted over all passes together.
    split_limit = 4000000 + 256 * static_cast<int64_t>(segs.len);
    sweep_once();
    // A split point rounded onto the grid moves its segment a little; behind the sweep line that
    // can make a crossing with a segment already finished, which one pass cannot see. Passes over
    // the pass's own result repeat until one splits nothing: then every decision was exact.
    for (int pass = 1; pass < kMaxPasses && split_count > 0; ++pass) {
        int64_t before = split_count;
        queue.clear();
        events.clear();
        for (int32_t i = 1; i <= finished.len; ++i) {
            oSegment* s = finished[i].item;
            // The segments start afresh: SEG_START marks them as waiting, and without SEG_END the
            // next pass queues a new end event.
            s->flags = (s->flags | SEG_START) & ~SEG_END;
            queue.append(oHeapItem<oSegment>{overlapKey(s->p0), s});
        }
        finished.clear();
        sweep_once();
        if (split_count == before)
            break;
    }
    // The working lists are let go here, while finished stays as the result.
    pending.release();
    queue.release();
    events.release();
    display.release();
}

void OverlapImpl::sweep_once()
{
    display.clear();
    finished.clear();
    pending.clear();
    sweep_key = INT64_MIN;
    sortByKey(queue);
    int32_t next = 1;
    int points = 0;
    while (next <= queue.len || !events.empty()) {
        if (++points > kMaxEventPoints)
            throw OverlapFailure{OVERLAP_TOO_COMPLEX};
        pending.clear();
        // Starts come from the sorted queue, ends and later starts from the event heap; the
        // smaller key is next. INT64_MAX stands in for an exhausted queue.
        sweep_key = next <= queue.len ? queue[next].key : INT64_MAX;
        if (!events.empty() && events.peek() < sweep_key)
            sweep_key = events.peek();
        bool anyEnd = false;
        // Everything at this point is gathered before the display changes, so that segments ending
        // here are gone before those starting here are placed.
        for (;;) {
            oSegment* s;
            if (next <= queue.len && queue[next].key == sweep_key)
                s = queue[next++].item;
            else if (!events.empty() && events.peek() == sweep_key)
                s = events.get();
            else
                break;
            if (s->flags & SEG_START) {
                s->flags &= ~SEG_START;
                // SEG_END tells that an end event is already queued, which keeps a segment from
                // getting a second one.
                if (!(s->flags & SEG_END)) {
                    s->flags |= SEG_END;
                    events.put(overlapKey(s->p1), s);
                }
                pending.append(s);
            } else {
                anyEnd = true;
            }
        }
        if (anyEnd) {
            // Ended segments are found by their present end point, not by the event taken, because
            // splits can change a segment after its event was queued.
            for (int32_t i = 1; i <= display.len; ++i) {
                oSegment* s = display[i];
                if (s && overlapKey(s->p1) == sweep_key) {
                    s->flags |= SEG_START;
                    finished.append(oHeapItem<oSegment>{overlapKey(s->p0), s});
                    display[i] = nullptr;
                }
            }
            remove_gaps();
        }
        // The length is read afresh each time, since check_intersect may append pairs to pending
        // during this loop or in remove_gaps above.
        for (int32_t i = 1; i <= pending.len; ++i)
            insert_display(pending[i]);
    }
}

// Works like an insertion sort from the far end: neighbours move up one slot until q fits. Going
// rightwards, greater y comes first: for e from (0, 0) to (10, 0) and q starting at (5, 3) the
// cross product is 30, so e moves up. The display must hold no gaps here, as the neighbours are
// read without a null test.
void OverlapImpl::insert_display(oSegment* q)
{
    display.expand();
    int32_t b = display.len;
    bool r = false;
    for (;;) {
        if (b == 1) {
            display[1] = q;
            break;
        }
        oSegment* e = display[b - 1];
        int64_t dx = static_cast<int64_t>(e->p1.x) - e->p0.x, dy = static_cast<int64_t>(e->p1.y) - e->p0.y;
        int u = _sign(_cross(dx, dy, static_cast<int64_t>(q->p0.x) - e->p0.x, static_cast<int64_t>(q->p0.y) - e->p0.y));
        // q starts on the line of e, as when both leave the same point, so its far end decides the
        // order.
        if (u == 0)
            u = _sign(
                _cross(dx, dy, static_cast<int64_t>(q->p1.x) - e->p0.x, static_cast<int64_t>(q->p1.y) - e->p0.y));
        if (u <= 0) {
            display[b] = q;
            r = check_intersect(b - 1);
            break;
        }
        display[b] = e;
        --b;
    }
    // The slot holds q, or the piece of q that stayed there after a split.
    if (display[b] && b < display.len)
        r |= check_intersect(b);
    if (r)
        remove_gaps();
}

// Tests the neighbours in slots i and i + 1 and cuts them where they meet. True means that both
// slots were emptied and the caller has to close the gap; after false the slots hold the pieces
// that stay.
bool OverlapImpl::check_intersect(int i)
{
    oSegment* s1 = display[i];
    oSegment* s2 = display[i + 1];
    if (!s1 || !s2)
        return false;
    // A cut point must lie in both bounding boxes: boxes that do not meet cannot give one.
    if (std::max(s1->p0.x, s1->p1.x) < std::min(s2->p0.x, s2->p1.x) ||
        std::max(s2->p0.x, s2->p1.x) < std::min(s1->p0.x, s1->p1.x) ||
        std::max(s1->p0.y, s1->p1.y) < std::min(s2->p0.y, s2->p1.y) ||
        std::max(s2->p0.y, s2->p1.y) < std::min(s1->p0.y, s1->p1.y))
        return false;
    int64_t d1x = static_cast<int64_t>(s1->p1.x) - s1->p0.x, d1y = static_cast<int64_t>(s1->p1.y) - s1->p0.y;
    int64_t d2x = static_cast<int64_t>(s2->p1.x) - s2->p0.x, d2y = static_cast<int64_t>(s2->p1.y) - s2->p0.y;
    int64_t D = d2y * d1x - d2x * d1y;
    if (D == 0) {
        int64_t off = (static_cast<int64_t>(s1->p0.x) - s2->p0.x) * d1y - (static_cast<int64_t>(s1->p0.y) - s2->p0.y) * d1x;
        if (off != 0)
            return false;
        // Collinear: cut both to their common stretch, if they share one.
        int64_t lo = std::max(overlapKey(s1->p0), overlapKey(s2->p0));
        int64_t hi = std::min(overlapKey(s1->p1), overlapKey(s2->p1));
        if (lo >= hi)
            return false;
        // Starts are evened out before ends. With s1 from 0 to 10, s2 from 4 to 14 and the sweep
        // at 4, s1 is cut at 4 and its front part is finished; s2 is then cut at 10 and its rest
        // waits. Both slots end up with 4 to 10.
        if (overlapKey(s1->p0) < overlapKey(s2->p0))
            s1 = split_seg(s1, s2->p0);
        if (overlapKey(s2->p0) < overlapKey(s1->p0))
            s2 = split_seg(s2, s1->p0);
        if (overlapKey(s2->p1) < overlapKey(s1->p1))
            s1 = split_seg(s1, s2->p1);
        if (overlapKey(s1->p1) < overlapKey(s2->p1))
            s2 = split_seg(s2, s1->p1);
        display[i] = s1;
        display[i + 1] = s2;
        return false;
    }

    // Lines that are not parallel and share an end meet only there: the two just touch.
    if (s1->p0 == s2->p0 || s1->p0 == s2->p1 || s1->p1 == s2->p0 || s1->p1 == s2->p1)
        return false;
    double c1 = static_cast<double>(d1y * s1->p0.x - d1x * s1->p0.y);
    double c2 = static_cast<double>(d2y * s2->p0.x - d2x * s2->p0.y);
    double dd = static_cast<double>(D);
    // Cramer's rule on the two line equations. For (0, 0) to (10, 10) and (0, 8) to (8, 0), D is
    // -160, c1 is 0 and c2 is -64, which gives X = 0.4 * 10 = 4 and Y = 4.
    double X = (c2 / dd) * d1x - (c1 / dd) * d2x;
    double Y = (c2 / dd) * d1y - (c1 / dd) * d2y;
    double rx = overlapRound(X), ry = overlapRound(Y);
    auto inBox = [&](const oSegment* s) {
        double x0 = std::min(s->p0.x, s->p1.x), x1 = std::max(s->p0.x, s->p1.x);
        double y0 = std::min(s->p0.y, s->p1.y), y1 = std::max(s->p0.y, s->p1.y);
        return rx >= x0 && rx <= x1 && ry >= y0 && ry <= y1;
    };
    // The lines run on past their segments, so the rounded point counts just when it lies in both
    // boxes, edges included.
    if (!inBox(s1) || !inBox(s2))
        return false;
    mPoint P{static_cast<int32_t>(rx), static_cast<int32_t>(ry)};
    bool endOf1 = P == s1->p0 || P == s1->p1;
    // If the point is an end of one segment, just the other is cut, as where one outline ends
    // against the side of another.
    if (!endOf1)
        s1 = split_seg(s1, P);
    if (P == s2->p0 || P == s2->p1) {
        if (endOf1)
            return false; // they only touch
    } else {
        s2 = split_seg(s2, P);
    }
    int64_t ex = static_cast<int64_t>(s2->p1.x) - s2->p0.x, ey = static_cast<int64_t>(s2->p1.y) - s2->p0.y;
    int64_t A = (static_cast<int64_t>(s1->p0.y) - s2->p0.y) * ex - (static_cast<int64_t>(s1->p0.x) - s2->p0.x) * ey;
    if (A == 0)
        A = (static_cast<int64_t>(s1->p1.y) - s2->p0.y) * ex - (static_cast<int64_t>(s1->p1.x) - s2->p0.x) * ey;
    // A is positive while s1 still belongs before s2 in the order that insert_display uses; if s1
    // starts on the line of s2, its far end decided above.
    if (A < 0) {
        // After the crossing the two have changed places: both go round again.
        pending.append(s1);
        pending.append(s2);
        display[i] = nullptr;
        display[i + 1] = nullptr;
        return true;
    }
    display[i] = s1;
    display[i + 1] = s2;
    return false;
}

// Cuts s at p: the new record n takes the front part and s keeps the rest. The part returned is
// the one that belongs in the display now, so callers must put it in place of s.
oSegment* OverlapImpl::split_seg(oSegment* s, const mPoint& p)
{
    if (++split_count > split_limit)
        throw OverlapFailure{OVERLAP_TOO_COMPLEX};
    oSegment* n = pool.make<oSegment>(*s);
    segs.append(n);
    mPoint a = s->p0, b = s->p1;
    n->p1 = p;
    // The new end at p has no event yet and is not the tail of the path; s keeps SEG_END, because
    // the event for its old end still holds.
    n->flags &= ~(SEG_END | SEG_TAIL);
    s->p0 = p;
    s->flags &= ~SEG_HEAD;
    if (s->flags & (SEG_CURVE | SEG_SPLINE)) {
        int64_t vx = static_cast<int64_t>(b.x) - a.x, vy = static_cast<int64_t>(b.y) - a.y;
        int64_t wx = static_cast<int64_t>(p.x) - a.x, wy = static_cast<int64_t>(p.y) - a.y;
        // The cut is projected onto the old segment, since rounding may have moved it aside. From
        // (0, 0) to (10, 0) with p at (4, 1), f is 0.4, and parameters 0.2 and 0.7 give 0.4.
        double f = static_cast<double>(wx * vx + wy * vy) / static_cast<double>(vx * vx + vy * vy);
        double t = (1 - f) * s->t0 + f * s->t1;
        n->t1 = t;
        s->t0 = t;
    }
    // A rounded cut can upset the key order: (0, 10) to (1, 0) cut at (0, 5) leaves a front part
    // whose end sorts before its start, and a rest from (1, 5) to (1, 0) with the same trouble.
    if (overlapKey(p) < overlapKey(n->p0))
        n->reverse();
    if (overlapKey(p) > overlapKey(s->p1))
        s->reverse();
    // If the front part ends ahead of the sweep it stays in the display, and the rest waits for a
    // start event; otherwise it is finished and the rest takes its slot.
    if (overlapKey(n->p1) > sweep_key) {
        n->flags |= SEG_END;
        events.put(overlapKey(n->p1), n);
        if (!(s->flags & SEG_START)) {
            s->flags |= SEG_START;
            events.put(overlapKey(s->p0), s);
        }
        return n;
    }
    n->flags |= SEG_START;
    finished.append(oHeapItem<oSegment>{overlapKey(n->p0), n});
    if (!(s->flags & SEG_END)) {
        s->flags |= SEG_END;
        events.put(overlapKey(s->p1), s);
    }
    return s;
}

void OverlapImpl::remove_gaps()
{
    int32_t len = display.len;
    int32_t c = 1;
    while (c <= len && display[c])
        ++c;
    // Slots below c stay filled. Each segment moved down gets a new neighbour, so the pair is
    // tested at once; if both are taken out, c steps back to the lower of the two free slots.
    for (int32_t j = c + 1; j <= len; ++j) {
        if (!display[j])
            continue;
        display[c] = display[j];
        display[j] = nullptr;
        if (c >= 2 && check_intersect(c - 1))
            --c;
        else
            ++c;
    }
    display.len = c - 1;
}

} // namespace ts
