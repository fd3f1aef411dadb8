// Test outlines for the overlap engine: literal contours, fixture glyphs, streaming into a receiver,
// recording a receiver's output, and independent checks (FreeType coverage, crossings, areas).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Point.h"

namespace ovt {

// kind: 'l' on-curve, 'o' quadratic off-curve, 'c' cubic control point.
struct Node {
    double x;
    double y;
    char kind;
};
using Contour = std::vector<Node>;
using Outline = std::vector<Contour>;

struct Glyph {
    std::string name;
    Outline outline;
};

// Reads a fixture written by tools/overlap_fixtures.py.
std::vector<Glyph> readGlyphs(const std::string& path);

// Polygon (all on-curve) from x, y pairs.
Contour poly(std::initializer_list<double> xy);
Contour rect(double x0, double y0, double x1, double y1); // counter-clockwise
Contour reversed(const Contour& c);
// Circle of four cubics, counter-clockwise.
Contour circle(double cx, double cy, double r);
// Every quadratic turned into the same curve as a cubic.
Outline toCubic(const Outline& o);
Outline translated(const Outline& o, double dx, double dy);

// Streams shape_begin, the contours, shape_end.
void send(const Outline& o, ts::Transfer& t, bool withShape = true);

// Builds contours from events the way a node-building receiver does.
class Recorder : public ts::Transfer {
public:
    Outline outline;
    int shapes = 0;
    bool contour_begin(bool open, int count) override;
    bool shape_begin(const std::string&, int, bool) override;
    void move(const ts::Point& p, bool) override;
    void line(const ts::Point& p, bool) override;
    void off(const ts::Point& p, bool) override;
    void curve(const ts::Point& a, const ts::Point& b, const ts::Point& c, bool) override;
    void contour_end(bool) override;
};

// Polyline of a contour with every curve cut into `steps` pieces (closing point not repeated).
std::vector<ts::Point> flatten(const Contour& c, int steps = 16);
double signedArea(const Contour& c);
double signedArea(const Outline& o);
int nodeCount(const Outline& o);

struct Box {
    double x0, y0, x1, y1;
};
Box bounds(const Outline& o);

// 8-bit coverage by FreeType's rasteriser, box mapped onto size x size pixels.
std::vector<uint8_t> coverage(const Outline& o, const Box& box, int size, bool evenOdd = false);
// Pixels that are fully in one mask and fully out in the other, away from any edge pixel.
int coreDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int size);

// Proper crossings between edges of the flattened outline (touching does not count). Ends within
// `depth` units of the other edge's line count as touching: the engine finds crossings on flattened
// curves, so where a curve and a line almost touch, the exact curve may pass the line by a hair.
int crossings(const Outline& o, int steps = 16, double depth = 0.02);

// For every contour: +1 or -1 by orientation, times -1 for each other contour that encloses it.
// A well-formed result with outer contours counter-clockwise gives +1 for every contour.
std::vector<int> nestedOrientation(const Outline& o);

// The contours whose area is at least minArea square units: where two curves run almost on top of
// each other, loops far below a unit can come out with curves that cross their neighbours by a hair.
Outline withoutSpecks(const Outline& o, double minArea = 1.0);

std::string dump(const Outline& o);

} // namespace ovt
