// Calligraphic strokes: an elliptical nib swept along a polyline of points whose sizes may vary, and
// the outline of the swept area as polygons or fitted curves.
#pragma once

#include <vector>

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Point.h"

namespace ts {

class Shape;

// Flags of Stroke::translate and Stroke::getResult.
enum StrokeFlags : unsigned {
    SquareStartCap = 0x1,
    SquareEndCap = 0x2,
    FitCurves = 0x4,
    TwoPointCorners = 0x8,
    SplitSides = 0x10,
    NoFarCap = 0x20,
    FirstSideOnly = 0x100,
    SecondSideOnly = 0x200,
};

// A point of a stroke with its size factor, or of a traced outline with its kind: 0 smooth,
// 1 corner, 2 last point of a contour piece.
struct StrokePoint {
    Point pos;
    double value = 1;

    StrokePoint() = default;
    StrokePoint(const Point& p, double v) : pos(p), value(v) {}
};

// The nib: 144 points around an ellipse, indices cyclic.
class StrokeBrush {
public:
    std::vector<Point> outline;

    StrokeBrush() = default;
    StrokeBrush(double radius, double ratio, double angle) { init(radius, ratio, angle); }

    // The axis of length radius lies along (sin a, cos a), a in degrees; the other is radius × ratio.
    void init(double radius, double ratio, double angle);
    size_t prevPoint(size_t i) const { return i == 0 ? outline.size() - 1 : i - 1; }
    size_t nextPoint(size_t i) const { return i + 1 == outline.size() ? 0 : i + 1; }
    Point getPoint(double s, size_t i) const { return outline[i] * s; }
    // How far outline point i scaled by s lies to the right of the travel from p0 to p1.
    double getDistance(double s, const Point& p0, const Point& p1, size_t i) const;
    // The support point for the travel from p0 to p1, climbing from `start`.
    size_t findPoint(double s, const Point& p0, const Point& p1, size_t start, double& offset) const;
    void appendSegment(double s, const Point& centre, size_t from, size_t to, std::vector<StrokePoint>& out,
                       unsigned flags) const;
};

class Stroke {
public:
    std::vector<StrokePoint> points;
    double extraA = 16;
    double extraB = 24;
    double innerCornerSine = 0.3;
    double outerCornerSine = 0.7;
    double startCapFactor = 0;
    double endCapFactor = 0;

    Stroke() = default;
    explicit Stroke(const Contour& c);
    explicit Stroke(const std::vector<StrokePoint>& p) : points(p) {}

    void initConstants();
    void assignPoints(const std::vector<Point>& p, bool closed);
    // Sizes along the stroke's length, interpolated by a cubic spline.
    void assignSizeTable(const std::vector<double>& sizes);
    // Densifies, fits and resamples the points; sizes become 1.
    void makeSmooth(double);
    double getLength() const;
    double getSize(size_t i) const { return points[i].value; }
    static double getTableValue(const std::vector<double>& table, double t);
    static int getGraphValue(const std::vector<Point>& graph, int x);

    static bool checkIntersection(const std::vector<StrokePoint>& out, size_t a, size_t b, Point& x);
    // Whether the loop X, out[i] ... out[j] turns negatively.
    static bool checkTriangle(const std::vector<StrokePoint>& out, size_t i, size_t j, const Point& x);
    static size_t removeTriangle(std::vector<StrokePoint>& out, size_t i, size_t j, const Point& x);
    static void removeIntersections(std::vector<StrokePoint>& out, size_t first, size_t last, bool orientation);

    void translate(const StrokeBrush& brush, std::vector<StrokePoint>& out, unsigned flags) const;
    void getBody(Contour& c) const;
    void getResult(Shape& shape, const StrokeBrush& brush, double, unsigned flags) const;

private:
    void traceSide(const StrokeBrush& brush, std::vector<StrokePoint>& out, unsigned flags, bool forward,
                   size_t& last) const;
};

} // namespace ts
