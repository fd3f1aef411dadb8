// Records of the overlap engine: grid points, the straight, cubic and quadratic pieces of its
// outlines, the receiver that builds outlines of pieces, and the segments of the sweep.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/OverlapMemory.h"
#include "tessaron/geometry/Point.h"

namespace ts {

class OverlapImpl;
class oShape;
struct oSegment;

// The engine works on a grid of hundredths of a unit.
struct mPoint {
    int32_t x;
    int32_t y;
    bool operator==(const mPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const mPoint& o) const { return !(*this == o); }
};

// A vertex of a flattened curve with the sample step at which it appeared.
struct rPoint {
    int32_t x;
    int32_t y;
    int32_t step;
};

// Largest grid coordinate that the sweep accepts (about 20,971.51 units).
constexpr int32_t kOverlapGridLimit = 0x1FFFFF;

// Font units to grid: truncation toward zero. Values beyond the 32-bit range (and NaN) saturate;
// they lie far outside the grid limit, so any piece that keeps them fails when it is rendered.
inline int32_t overlapGrid(double v)
{
    double w = v * 100.0;
    if (!(w > -2147483648.0))
        return INT32_MIN;
    if (w >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(w);
}

inline mPoint overlapGrid(const Point& p) { return mPoint{overlapGrid(p.x), overlapGrid(p.y)}; }

inline Point overlapUnits(const mPoint& p) { return Point(p.x / 100.0, p.y / 100.0); }

// Rounding onto the grid: halves round down.
inline double overlapRound(double w) { return std::ceil(w - 0.5); }

// Sweep order: by x, then by y.
inline int64_t overlapKey(const mPoint& p)
{
    return static_cast<int64_t>(p.x) * 4294967296LL + (static_cast<int64_t>(p.y) + 2147483648LL);
}

struct oVector {
    mPoint p0;
    mPoint p1;
};

struct oCurve {
    mPoint p0;
    mPoint c1;
    mPoint c2;
    mPoint p3;

    // Flattens the cubic whose control points are p0 + d0 and p3 + d1; writes at most 60 vertices.
    // Bit i - 1 of keep keeps the sample at step i; the end point is always kept.
    int Render(rPoint* out, Point d0, Point d1, unsigned limit, uint64_t keep = ~uint64_t(0)) const;
    // The number of steps Render samples; 0 when it answers the end point alone or nothing.
    int Steps(Point d0, Point d1, unsigned limit) const;
    // The sub-curve between two parameters on the grid (runs backwards when a > b).
    void Seg(double a, double b, mPoint q[4]) const;
};

// Samples of a curve piece at most, and the legs of a cubic as Render takes them.
constexpr unsigned kOverlapSteps = 60;

inline void overlapLegs(const oCurve& c, Point& d0, Point& d1)
{
    d0 = Point(static_cast<double>(c.c1.x) - c.p0.x, static_cast<double>(c.c1.y) - c.p0.y);
    d1 = Point(static_cast<double>(c.c2.x) - c.p3.x, static_cast<double>(c.c2.y) - c.p3.y);
}

struct oSpline {
    mPoint p0;
    mPoint c;
    mPoint p2;

    // The sub-curve between two parameters on the grid: start, control, end.
    void Seg(double a, double b, mPoint q[3]) const;
};

class OverlapObj {
public:
    virtual ~OverlapObj() = default;
};

// One piece of a path; pieces are pool records and are never destroyed one by one.
class oLink : public OverlapObj {
public:
    oLink* next = nullptr;
    // The flattening steps sampled (see oCurve::Render); set before the segments are made.
    uint64_t keep = ~uint64_t(0);

    // The cubic whose flattening gives this piece's segments; false for a straight piece.
    virtual bool cubic(oCurve&) const { return false; }

    virtual mPoint* spt() = 0;
    virtual mPoint* ept() = 0;
    virtual void play(Transfer& t) = 0;
    virtual void render(int role, OverlapImpl& engine) = 0;
    virtual void put_segment(oShape& shape, oSegment& seg) = 0;
};

class VectorLink : public oLink, public oVector {
public:
    VectorLink(const mPoint& a, const mPoint& b) : oVector{a, b} {}
    mPoint* spt() override { return &p0; }
    mPoint* ept() override { return &p1; }
    void play(Transfer& t) override;
    void render(int role, OverlapImpl& engine) override;
    void put_segment(oShape& shape, oSegment& seg) override;
};

class CurveLink : public oLink, public oCurve {
public:
    CurveLink(const mPoint& a, const mPoint& b, const mPoint& c, const mPoint& d) : oCurve{a, b, c, d} {}
    bool cubic(oCurve& c) const override;
    mPoint* spt() override { return &p0; }
    mPoint* ept() override { return &p3; }
    void play(Transfer& t) override;
    void render(int role, OverlapImpl& engine) override;
    void put_segment(oShape& shape, oSegment& seg) override;
};

class SplineLink : public oLink, public oSpline {
public:
    // False while the end is the implied midpoint between this control point and the next one.
    bool explicit_end;

    SplineLink(const mPoint& a, const mPoint& b, const mPoint& c, bool e) : oSpline{a, b, c}, explicit_end(e) {}
    bool cubic(oCurve& c) const override;
    mPoint* spt() override { return &p0; }
    mPoint* ept() override { return &p2; }
    void play(Transfer& t) override;
    void render(int role, OverlapImpl& engine) override;
    void put_segment(oShape& shape, oSegment& seg) override;
};

struct oPath {
    oPath* next;
    oLink* links;
};

// Receives outline events, moves them onto the grid and keeps them as paths of pieces.
class oShape : public Transfer {
public:
    oPath* paths = nullptr;
    MemPool* pool;
    mPoint start{0, 0};
    bool off_pending = false;
    mPoint off_point{0, 0};
    // The newest piece of the current path when it is a quadratic, else null.
    SplineLink* last_spline = nullptr;

    explicit oShape(MemPool* p) : pool(p) {}

    bool shape_begin(const std::string& name, int count, bool picture) override;
    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
    void shape_end() override;
    using Transfer::contour_end;
    void contour_end();

    // The same events on grid points, for results that are on the grid already.
    void moveTo(const mPoint& p);
    void lineTo(const mPoint& p);
    void curveTo(const mPoint& c1, const mPoint& c2, const mPoint& p);

    void goPoint(const mPoint& p);
    void goSpline(const oSpline& s, bool explicitEnd, const mPoint& next);
    mPoint currentPoint() const;

    // Plays the paths into a receiver.
    void get(Transfer& t) const;

    // Forgets every path (their memory belongs to the pool).
    void reset()
    {
        paths = nullptr;
        off_pending = false;
        last_spline = nullptr;
    }
    // The waiting point of an implied quadratic end is dropped and that end becomes an on-curve
    // point, for when the piece that follows is no quadratic.
    void settle();
    // Puts the path list into the order in which the paths were begun.
    void reversePaths();
};

enum : uint8_t {
    SEG_START = 0x01,
    SEG_END = 0x02,
    SEG_HEAD = 0x04,
    SEG_TAIL = 0x08,
    SEG_CURVE = 0x10,
    SEG_REVERSED = 0x20,
    SEG_USED = 0x40,
    SEG_SPLINE = 0x80,
};

// One straight segment of the flattened outline.
struct oSegment {
    mPoint p0;
    mPoint p1;
    double t0;
    double t1;
    oLink* link;
    oSegment* next;
    int32_t index;
    uint8_t flags;

    void reverse()
    {
        std::swap(p0, p1);
        std::swap(t0, t1);
        uint8_t f = flags & ~(SEG_START | SEG_END | SEG_HEAD | SEG_TAIL);
        if (flags & SEG_START)
            f |= SEG_END;
        if (flags & SEG_END)
            f |= SEG_START;
        if (flags & SEG_HEAD)
            f |= SEG_TAIL;
        if (flags & SEG_TAIL)
            f |= SEG_HEAD;
        flags = f ^ SEG_REVERSED;
    }
};

} // namespace ts
