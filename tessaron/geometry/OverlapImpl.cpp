// The overlap engine: receiving its input, its entry points and the lifetime of its work data.
#include "tessaron/geometry/OverlapImpl.h"

namespace ts {

OverlapImpl::OverlapImpl() : source(&pool), contour(&out_pool), invisible(&out_pool) {}

OverlapImpl::~OverlapImpl()
{
    reset_work();
    reset_results();
    display.release();
    pending.release();
    segs.release();
    loops.release();
    order.release();
    queue.release();
    events.release();
    finished.release();
}

void OverlapImpl::reset_work()
{
    source.reset();
    display.clear();
    pending.clear();
    segs.clear();
    loops.clear();
    order.clear();
    queue.clear();
    events.clear();
    finished.clear();
    pool.empty();
    contour_open = false;
}

void OverlapImpl::reset_results()
{
    contour.reset();
    invisible.reset();
    out_pool.empty();
}

// ---- receiving ----

bool OverlapImpl::shape_begin(const std::string&, int, bool)
{
    reset_work();
    reset_results();
    shape_done = false;
    contour_open = false;
    return true;
}

bool OverlapImpl::contour_begin(bool open, int) { return !open; }

void OverlapImpl::move(const Point& p, bool smooth)
{
    if (shape_done)
        return;
    // A contour left open by its sender is closed before the next one begins; an unclosed path
    // would leave loose ends in the sweep.
    if (contour_open)
        source.contour_end();
    source.move(p, smooth);
    contour_open = true;
}

void OverlapImpl::line(const Point& p, bool smooth)
{
    if (!shape_done && contour_open)
        source.line(p, smooth);
}

void OverlapImpl::off(const Point& p, bool smooth)
{
    if (!shape_done && contour_open)
        source.off(p, smooth);
}

void OverlapImpl::curve(const Point& c1, const Point& c2, const Point& p, bool smooth)
{
    if (!shape_done && contour_open)
        source.curve(c1, c2, p, smooth);
}

void OverlapImpl::contour_end()
{
    if (shape_done || !contour_open)
        return;
    source.contour_end();
    contour_open = false;
}

void OverlapImpl::shape_end()
{
    if (shape_done)
        return;
    if (contour_open) {
        source.contour_end();
        contour_open = false;
    }
    source.shape_end();
    shape_done = true;
}

// ---- entry points ----

void OverlapImpl::finish_input()
{
    // Input streamed contour by contour, without a shape around it, is taken as it stands.
    if (shape_done)
        return;
    if (contour_open) {
        source.contour_end();
        contour_open = false;
    }
    source.shape_end();
}

int OverlapImpl::overlap(int flags)
{
    try {
        finish_input();
        create_segs();
        process_glyph(flags);
        prepare_output();
        reset_work();
        return OVERLAP_OK;
    } catch (const OverlapFailure& f) {
        reset_work();
        reset_results();
        return f.code;
    }
}

int OverlapImpl::addGlyph(OverlapImpl& other, int flags)
{
    // An outline united with itself is the outline without its overlaps.
    if (&other == this)
        return overlap(flags);
    return combine(other, flags, false);
}

int OverlapImpl::subtractGlyph(OverlapImpl& other, int flags)
{
    // An outline minus itself leaves nothing.
    if (&other == this) {
        reset_work();
        reset_results();
        return OVERLAP_OK;
    }
    return combine(other, flags, true);
}

int OverlapImpl::combine(OverlapImpl& other, int flags, bool subtract)
{
    try {
        finish_input();
        other.finish_input();
        // The two outlines meet in the last sweep: the samples are planned for both together.
        plan_flattening(&other.source);
        render_segs();
        other.render_segs();
        process_glyph(flags | 2);
        other.process_glyph(flags | 2);
        if (subtract) {
            for (int32_t i = 1; i <= other.loops.len; ++i)
                other.loops[i].reverse();
        }
        merge_glyphs(other);
        process_glyph(0);
        if (subtract) {
            // Regions of the other outline alone have winding -1: their boundaries go.
            for (int32_t i = 1; i <= order.len; ++i) {
                oLoop* l = order[i];
                if (l->wind < 1 && (!l->parent || l->parent->wind < 1))
                    l->flags |= LOOP_HIDDEN;
            }
        }
        prepare_output();
        reset_work();
        other.reset_work();
        return OVERLAP_OK;
    } catch (const OverlapFailure& f) {
        reset_work();
        other.reset_work();
        reset_results();
        return f.code;
    }
}

} // namespace ts
