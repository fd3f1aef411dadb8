// The overlap engine behind ts::Overlap: receives one outline onto the grid, splits it at every
// crossing with a plane sweep, relinks the pieces into loops that no longer cross, classifies them
// by a fill rule and writes the visible and the invisible loops as outlines.
#pragma once

#include <cstdint>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/OverlapMemory.h"
#include "tessaron/geometry/OverlapRecords.h"

namespace ts {

enum : uint8_t {
    LOOP_FLAT = 0x01,
    LOOP_CW = 0x02,
    LOOP_FLIPPED = 0x04,
    LOOP_HIDDEN = 0x08,
};

class OverlapImpl : public Transfer {
public:
    // One closed loop: the cyclic `next` list of segments from `first`.
    struct oLoop {
        oSegment* first;
        oLoop* parent;
        int64_t area; // twice the absolute area, in square grid units
        int32_t xmin, ymin, xmax, ymax;
        int32_t wind;
        uint8_t flags;

        void gather_data();
        void find_inner_point(double& x, double& y) const;
        int count_crosses(double x, double y) const;
        void reverse();
        void ps_color();
        void atm_color();
        void ps_correct();
        void atm_correct();
        void simplify();
        void set_start_point();
        void out(oShape& shape) const;
    };

    bool shape_done = false;
    bool contour_open = false;
    int64_t sweep_key = INT64_MIN;
    MemPool pool;
    MemPool out_pool;
    oShape source;
    oShape contour;
    oShape invisible;
    oArray<oSegment*> display;
    oArray<oSegment*> pending;
    oArray<oSegment*> segs;
    oArray<oLoop> loops;
    oArray<oLoop*> order;
    // The sweep's event queue: every start known before the sweep waits in `queue`, put in key
    // order once; `events` holds what the sweep itself schedules (ends and the starts of cut pieces),
    // so that it only ever holds about as many entries as the sweep line crosses.
    oArray<oHeapItem<oSegment>> queue;
    oHeap<oSegment> events;
    // Final segments keyed by their lower end; create_chains puts them in key order.
    oArray<oHeapItem<oSegment>> finished;

    OverlapImpl();
    ~OverlapImpl() override;
    OverlapImpl(const OverlapImpl&) = delete;
    OverlapImpl& operator=(const OverlapImpl&) = delete;

    // Receiving.
    bool shape_begin(const std::string& name, int count, bool picture) override;
    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
    void shape_end() override;
    using Transfer::contour_end;
    void contour_end();

    // Entry points: 0 on success, else a code of OverlapCode.
    int overlap(int flags);
    int addGlyph(OverlapImpl& other, int flags);
    int subtractGlyph(OverlapImpl& other, int flags);

    // Segments and sweep.
    // Plans the flattening of this outline alone, then makes its segments.
    void create_segs();
    // Chooses the samples of every curve piece of this outline and of `also`, when given: a stretch
    // of curve that nothing else comes near is flattened coarsely (see OverlapFlatten.cpp).
    void plan_flattening(oShape* also);
    // Makes the segments with the samples planned.
    void render_segs();
    // Queues one segment made by a piece: lower end first, start event, entry in `segs`.
    void add_segment(const mPoint& a, const mPoint& b, double t0, double t1, oLink* link, uint8_t flags);
    void intersect();
    void sweep_once();
    void insert_display(oSegment* q);
    bool check_intersect(int i);
    oSegment* split_seg(oSegment* s, const mPoint& p);
    void remove_gaps();

    // Loops, fill rules and output.
    void create_chains();
    void connect_segs();
    void create_loops();
    void sort_loops();
    void find_parents();
    void process_glyph(int flags);
    void prepare_output();
    void merge_glyphs(OverlapImpl& other);

    // Closes the input when it arrived without a shape around it.
    void finish_input();
    // Ends the life of the input and of everything built from it.
    void reset_work();
    // Empties both results.
    void reset_results();

private:
    int combine(OverlapImpl& other, int flags, bool subtract);
    void queue_loops_into(OverlapImpl& target, bool appendSegs);

    // Splits made by one sweep; a sweep that keeps splitting past a bound fails instead of hanging.
    int64_t split_count = 0;
    int64_t split_limit = 4000000;
};

} // namespace ts
