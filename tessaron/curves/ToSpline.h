// Cubic to quadratic conversion: cubic curves as TrueType runs of quadratic points within a tolerance,
// also one curve of every master at once with the same point structure in each.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/core/Filter.h"
#include "tessaron/geometry/Point.h"

#include <vector>

namespace ts {

class ToSpline {
public:
    bool round = false;     // every point computed or received in a curve is rounded half away from zero
    bool longRuns = true;   // false: an explicit on-curve point after every two quadratic segments
    Point lastPoint;
    double tolerance = 2.0; // compared with squared distances
    // 0 automatic; 1 one segment (two where the tangents are parallel); 2 two; 3 three; else two
    // by the N-segment construction.
    int mode = 0;

    explicit ToSpline(int m = 0) : mode(m) {}
    virtual ~ToSpline() = default;

    // Every output point in order; on marks on-curve points. The last flag is always false here.
    virtual void yield(const Point& p, bool on, bool cubic) = 0;
    virtual void start(const Point& p);
    virtual void go(const Point& p);
    // The cubic from its own start point c.q0.
    virtual void go(const Curve& c);
    virtual void finish() {}
    // One point per master.
    virtual void yieldMM(const std::vector<Point>& points, bool on, bool cubic) = 0;

    // One cubic per master, converted with one structure for all.
    void goMM(const std::vector<Curve>& curves);

    bool in_delta(const Curve& c, double t0, double t1, const Point& a, const Point& b, const Point& e) const;
    bool to_one_seg(const Curve& c);
    bool to_two_segs(const Curve& c);
    bool to_N_segs(const Curve& c, int n);
    bool check_one_seg(const Curve& c, Point* out) const;
    bool check_two_segs(const Curve& c, Point* out) const;
    bool check_N_segs(const Curve& c, int n, Point* out) const;

private:
    Point rounded(const Point& p) const;
    // The halves of the cubic split at 0.5 whose first (second) handle has collapsed.
    void goStartCollapsed(const Curve& c);
    void goEndCollapsed(const Curve& c);
    bool onePoint(const Curve& c, Point& out) const;

    int depth_ = 0; // nesting of halvings at collapsed handles
};

// Writes the quadratic spline into a transfer receiver: lines for on-curve, off events for off-curve points.
class MakeSplinesTransfer : public ToSpline {
public:
    Transfer* target;

    explicit MakeSplinesTransfer(Transfer* t, int m = 0) : ToSpline(m), target(t) {}
    void yield(const Point& p, bool on, bool cubic) override;
    void yieldMM(const std::vector<Point>& points, bool on, bool cubic) override;
};

// Passes a stream on with its cubic curves replaced by quadratic splines.
class ContourSplines : public Filter {
public:
    MakeSplinesTransfer splines;
    Point current;

    explicit ContourSplines(Transfer* nextReceiver) : Filter(nextReceiver), splines(nextReceiver) {}

    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
};

} // namespace ts
