// Contour brushes: a polyline with a width at every point turned into closed outline contours, and
// the renderer that samples streamed contours into points. The fitted forms use the path library's
// point fitter (one thread at a time).
#pragma once

#include <cstdint>
#include <vector>

#include "tessaron/geometry/Transfer.h"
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

// A round pen whose width is its radius. Offsets always lie on the right of the direction of
// travel: the forward walk draws one side, the backward walk the other, and the caps join them.
class ContourBrushRound : public ContourBrush {
public:
    int32_t joinStyle = 0; // outer corners: 0 round, 1 mitre up to 90 degrees, 2 mitre while the sine exceeds 0.5
    bool noStartCap = false;
    bool noEndCap = false;
    std::vector<Point> part; // offset points of the run being gathered, fitted in one go
    double prevWidth = 0, curWidth = 0, nextWidth = 0;
    Point prevPoint, curPoint, nextPoint;
    Point runEnd, segEnd, nextEnd;
    Point prevDir, curDir; // unit directions of the previous and the current offset segment
    Point prevSeg, curSeg; // the previous and the current polyline segment

    ContourBrushRound();
    // The output contour lives in the brush's own shape: a copy would point into the other's.
    ContourBrushRound(const ContourBrushRound&) = delete;
    ContourBrushRound& operator=(const ContourBrushRound&) = delete;

    int process() override;

    void firstStep();
    void step(const Point& c, bool last, double wc);
    void processPart();
    void lastStep();

private:
    void load(size_t a, size_t b);
    void smooth();
    void circle(const Point& p, double w);
    void twoPoints();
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
