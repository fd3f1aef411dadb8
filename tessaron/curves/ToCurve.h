// Quadratic and polyline to cubic conversion: a stream of TrueType on- and off-curve points becomes
// cubic curves, as many quadratic pieces merged into one cubic as the tolerance allows.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Point.h"

#include <vector>

namespace ts {

class Transfer;

class ToCurve {
public:
    // Squared distance; the tolerance `init` gives.
    static double defaultTolerance;

    Point startPoint;
    std::vector<Point> startPointsMM;
    double tolerance = defaultTolerance;
    bool round = false;  // integer rounding, used by the transfer subclass
    bool forced = false; // two-piece and equal-distribution fits taken untested; lines become cubics
    // The current run: index 0 its on-curve start, then its off-curve points.
    std::vector<Point> pts;
    // The current run of every master: per run index, one point per master.
    std::vector<std::vector<Point>> ptss;
    int count = 0;

    virtual ~ToCurve() = default;

    virtual void yield(const Curve& c) = 0;
    // The end of a straight line.
    virtual void yield(const Point& p) = 0;
    virtual void start(const Point& p);
    // Closes the contour through pending off-curve points back to the start point.
    virtual void finish();
    // Restarts the run at p; the start point stays.
    virtual void drop(const Point& p);
    virtual void yieldMM(const std::vector<Curve>&) {}
    virtual void yieldMM(const std::vector<Point>&) {}
    virtual void startMM(const std::vector<Point>& points);

    void init();
    void go(const Point& p, bool on, bool emitLine);
    void goMM(const std::vector<Point>& points, bool on, bool emitLine);

    // The quadratic (a, b, e) lies within tolerance of the piece of c between t0 and t1.
    bool in_epsilon(const Curve& c, double t0, double t1, const Point& a, const Point& b, const Point& e) const;
    // c scaled by scale fits every quadratic piece of the current run (of master i).
    bool in_epsilon(const Curve& c, double scale) const;
    bool in_epsilon_index(int i, const Curve& c, double scale) const;

    bool try_two();
    bool try_eqdist();
    void try_approx();
    bool try_twoMM();
    bool try_eqdistMM();
    void try_approxMM();
    bool try_eqdist_index(int i, Curve& c) const;

protected:
    ToCurve() = default;

private:
    void resize_pts();
    void resize_ptss(size_t masters);
    void append(const Point& p);
    void appendMM(const std::vector<Point>& p);
    void convert(bool emitLine);
    void convertMM(bool emitLine);
    std::vector<Point> masterRun(int i) const;

    Point end_;                  // end of the run being converted
    std::vector<Point> endsMM_;  // the same per master
    bool multi_ = false;         // the run is fed per master
};

// Writes the converted outline into a transfer receiver as lines and cubic curves.
class MakeCurvesTransfer : public ToCurve {
public:
    Transfer* target;

    explicit MakeCurvesTransfer(Transfer* t) : target(t) { init(); }
    void yield(const Curve& c) override;
    void yield(const Point& p) override;
};

} // namespace ts
