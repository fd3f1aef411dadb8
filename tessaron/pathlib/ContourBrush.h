// Contour brushes: a polyline with a width at every point turned into closed outline contours, and
// the renderer that samples streamed contours into points. The fitted forms use the path library's
// point fitter (one thread at a time).
#pragma once

#include <vector>

#include "tessaron/core/Transfer.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/Shape.h"

namespace ts {

// Renders streamed contours into a list of points, one contour at a time.
class TrRender : public Transfer {
public:
    std::vector<Point>* points = nullptr;
    int resolution = 10; // steps per curve

    TrRender(std::vector<Point>* target, int res) : points(target), resolution(res) {}

    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
    void closepath() override;

private:
    Point first_;
};

class ContourBrush {
public:
    bool plain = false;
    Shape shape;
    std::vector<Point> points;
    std::vector<Point> values; // x the arc length along the polyline, y the width there
    Contour* contour = nullptr;

    ContourBrush() { points.reserve(4000); }
    virtual ~ContourBrush() = default;

    virtual void startContour(const Point& p, double width);
    virtual void go(const Point& p, double width);
    // Builds the outline into shape: 0 when there was nothing to draw, else 1.
    virtual int process() = 0;

    void addNode(Node::NodeType kind, const Point& p);
    static double getValue(const std::vector<Point>& values, double s);
    static void renderContour(std::vector<Point>& points, const Contour& contour, int resolution);
};

// A flat pen held at a fixed angle; the width is the half-length of the pen.
class ContourBrushFlat : public ContourBrush {
public:
    Point pen;

    explicit ContourBrushFlat(double angleDegrees);
    int process() override;

private:
    void addContour(Shape& out, size_t i, size_t j, bool side);
    void makePoints(const Point& p, Point& a, Point& b, double w, bool flip) const;
};

} // namespace ts
