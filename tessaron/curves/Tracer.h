// Bitmap tracing: boundaries between ink and background walked on a lattice, reduced to polygons
// and approximated by lines and quadratic or cubic curves.
#pragma once

#include <list>
#include <memory>

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/geometry/Point.h"

namespace ts {
class Shape;
}

namespace tracer {

struct Parameters {
    int tolerance = 1;       // lattice step and approximation tolerance, pixels; at least 1
    double curveFit = 2;     // largest distance of traced points from a fitted curve
    int straightenAngle = 2; // degrees straightened away between diagonal steps
    int curveDegree = 3;     // 2 quadratic, 3 cubic, other values straight lines
    bool extremes = true;
    bool simplify = false;  // for callers; the tracer does not read it
    int minContourSize = 0; // contours smaller than this both ways are dropped; 0 keeps all
};

struct TracePoint {
    int x = 0;
    int y = 0;
    bool ink = false;
};

struct Record {
    double x = 0;
    double y = 0;
    int kind = 0;
    bool ink = false;
};

using Records = std::list<Record>;
using RecordRef = Records::iterator;

struct Edge {
    RecordRef start, end;
    int kind = 0;
    double length = 0;
    ts::Point startVector;
    ts::Point endVector;
};

using Edges = std::list<Edge>;

class ContourFinder {
public:
    ts::Bitmap marks;
    const ts::Bitmap* image = nullptr;
    int x = 0;
    int y = 0;
    int step = 1;
    bool inside = false;

    bool isInk(int px, int py) const;
    bool visited(int px, int py) const;
    void mark(int px, int py);
    bool findNextContour(int& sx, int& sy);
};

class ContourTracer {
public:
    TracePoint* newest = nullptr;
    TracePoint* middle = nullptr;
    TracePoint* oldest = nullptr;
    int step = 1;
    bool seedColour = false;
    int sameColourCount = 0;
    ContourFinder finder;
    std::list<TracePoint> points;

    bool setSimplex();
    void traceBoundary();
    void polygon();

private:
    TracePoint* addPoint(int px, int py);
};

class ContourApproximatorImpl : public ContourTracer {
public:
    Records output;
    Records records;
    Edges edges;
    int pointCount = 0;
    bool seedIsBackground = false;
    double cornerCosine = 0.1;
    double curveFit = 2;
    double sinStraighten = 0;
    double tolerance = 1;
    bool extremes = true;
    int curveMode = 3;

    void setParam(const Parameters& p);
    void traceImage(const ts::Bitmap& bitmap);
    void preparePoints();
    void curveFitting();

    int checkEdge(RecordRef c, RecordRef n);

private:
    RecordRef prevRec(RecordRef r);
    RecordRef nextRec(RecordRef r);
    Edges::iterator prevEdge(Edges::iterator e);
    Edges::iterator nextEdge(Edges::iterator e);
    void lineParts();
    void cornerPoints();
    void lineEdges();
    void tangent(Edges::iterator e);
    void betweenLines();
    void findExtr();
    void espPoint();
    void cornerCorrection(Edges::iterator e, Edges::iterator e2);
    bool trialCubic(const Edge& e, ts::Point& c1, ts::Point& c2, bool checked) const;
    void makeBezier();
    bool mnk2(Edges::iterator e, Edges::iterator e3, std::list<ts::Point>& controls, RecordRef& worst);
    bool mnk3(Edges::iterator e, Edges::iterator e3, std::list<ts::Point>& controls, RecordRef& worst);
    void onePoint();
    void twoEdges();
    void emit(std::list<Record>& contour);
};

// Owns one engine.
class ContourApproximator {
public:
    ContourApproximator() : impl_(new ContourApproximatorImpl) {}
    void setParam(const Parameters& p) { impl_->setParam(p); }
    void traceImage(const ts::Bitmap& b) { impl_->traceImage(b); }
    const Records& result() const { return impl_->output; }

private:
    std::unique_ptr<ContourApproximatorImpl> impl_;
};

class Tracer : public Parameters {
public:
    // Appends the traced contours of the bitmap to the shape. False for a bitmap whose geometry
    // overflows its buffer.
    bool go(ts::Shape& shape, const ts::Bitmap& bitmap);
    void getContour(const Records& records, ts::Shape& shape) const;
};

} // namespace tracer
