// One side of a normal stroke: the segments of a contour expanded into runs of offset points, their
// corners joined, the ends capped, the loops cut away and the runs turned back into curves.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/CapParams.h"
#include "tessaron/curves/NormalStroke.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Point.h"

namespace ts {

// Counter-clockwise rotation of p about centre.
Point rotate_point(const Point& centre, double angle, const Point& p);
double crossProductZ(const Point& a, const Point& b);
// Positive when c lies left of the line a -> b.
double orientationZ(const Point& a, const Point& b, const Point& c);
// Crossing of the segments a1a2 and b1b2 (of their lines when `lines`); ta and tb are the
// parameters on each.
bool intersect(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point& out, double& ta, double& tb,
               bool lines);
int side_of(const Point& p, const Point& a, const Point& b);

// Turns the streamed contour into one cubic segment per call of processCurve, quadratic runs raised.
class CurveIterator : public Transfer {
public:
    struct WidthPair {
        float width = -1;
        float position = -1;
    };

    WidthPair prevWidth;
    WidthPair curWidth;
    Point quadStart;
    Point current;
    bool offPending = false;

    bool contour_begin(bool, int) override { return true; }
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
    void node_width(float w, float position) override;
    virtual void processCurve(const Curve& c, bool smooth) = 0;

private:
    void emitQuadratic(const Point& end, bool smooth);
};

// Walks one cubic adaptively and reports (source point, offset point, parameter) in parameter order.
class BezierStrokeRenderer {
public:
    using Callback = std::function<void(const Point&, const Point&, double)>;
    Callback callback;

    void process(const Curve& c, const Curve& widthCurve, Callback cb);
    void process(const std::vector<Point>& P, const Curve& widthCurve, int depth, double t0, double t1, double tol);
    static void subdivide(const std::vector<Point>& P, std::vector<Point>& left, std::vector<Point>& right);
    static std::vector<Point> midpoints(const std::vector<Point>& P);
};

class StrokeGenerator : public CurveIterator {
public:
    enum Kind { Polyline = 0, Join = 1, Removed = 4, ZeroWidth = 5 };

    struct StrokePoint {
        Point pos;
        double t = -1;
        double width = -1; // -11 marks a point the clean-up deletes
    };

    struct StrokePart {
        Kind kind = Polyline;
        std::vector<StrokePoint> points;
        Curve curve;
        double pointCount = -1;
        int64_t index = 0;
        double length = 0;
        double startWidth = 0;
        double endWidth = 0;
        int side = 0;
    };

    struct StrokeInterval {
        int firstPart = 0;
        int lastPart = 0;
        double length = 0;
        double startPosition = 0;
        double endPosition = 0;
    };

    struct Intersection {
        double startPosition = -1;
        double endPosition = -1;
        Point point;
        int startInterval = -1;
        int endInterval = -1;
    };

    using Parts = std::vector<StrokePart*>;

    // A round join has round_steps + 1 points.
    static const double round_steps;

    Point startOffset;
    bool hasStartOffset = false;
    Point endOffset;
    bool hasEndOffset = false;
    Contour contour;
    bool side = false;
    NormalStroke::WidthMode widthMode;
    std::vector<StrokePoint> points;
    Point lastSource;
    Point lastOffset;
    int segmentIndex = -1;
    bool newPart = true;
    Point firstSource;
    bool carrySmooth = false;
    bool startPending = true;
    std::list<StrokePart> parts;
    Contour result;
    bool open = true;
    double tolerance = 1.0;
    int positionStride = 100000;
    int loopSpanParts = 5;
    double gapTolerance = 1.0;

    StrokeGenerator(const Contour& c, NormalStroke::WidthMode mode);

    void processCurve(const Curve& c, bool smooth) override;
    void contour_end(bool) override;

    void addStrokePart(std::vector<StrokePoint>& pts, const Curve& c, double startWidth, double endWidth);
    void addPointKind(const Point& p, Kind k);
    void addVector(const Point& a, const Point& b);
    void addCurve(const Curve& c);

    // One pass along the contour: true for the first side. Joins its corners.
    void process(bool firstSide, Parts& out, NormalStroke::JoinType join, double miterLimit);
    void joinBevel(Parts& parts);
    void joinRound(Parts& parts);
    void joinMiter(Parts& parts, double miterLimit);

    // First and last offset point of the pass, for the caps.
    Point passStart() const;
    Point passEnd() const;

    static void addCap(Point a, Point b, StrokeGenerator& g, Parts& parts, const CapParams& cap);
    static void addBump(const Point& a, const Point& b, double shaping, StrokeGenerator& g, Parts& parts);
    static void cutStroke(const CapParams* cap, Parts& first, Parts& last, const Point& node);

    bool prepareIntersectionsTotal(Parts& parts);
    bool create_intervals(const Parts& parts, std::vector<StrokeInterval>& out) const;
    bool find_intersections(const Parts& parts, std::vector<Intersection>& out) const;
    void join_self_loop_interval(Parts& parts, std::vector<Intersection>& intersections,
                                 std::vector<StrokeInterval>& intervals);
    void generateResult(const Parts& parts);

private:
    void onPoint(const Point& p, Point q, double t, double& w0, double& w1, bool smooth, const Curve& c);
    // Calls f(i, previous, next) for every join marker that has polyline neighbours; markers without
    // any are removed.
    template <typename F> void forEachJoin(Parts& parts, F f);
    void assignIntervals(const Parts& parts, std::vector<Intersection>& xs,
                         const std::vector<StrokeInterval>& intervals) const;
    void cut(Parts& parts, Intersection& x, const StrokeInterval& a, const StrokeInterval& b, double endPosition);
    void appendOn(const Point& p, bool skipDuplicate);
};

} // namespace ts
