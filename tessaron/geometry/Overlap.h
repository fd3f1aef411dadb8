// Overlap removal, union and difference of closed outlines on a grid of hundredths of a unit.
// Stream one shape in (shape_begin, contours, shape_end, as ts::Shape::send does), then call
// overlap(), or stream a second shape into a second Overlap and call addGlyph or subtractGlyph on
// the first; read the results with getContour and getInvisible as often as wanted.
#pragma once

#include <string>
#include <vector>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/OverlapMemory.h"

namespace ts {

class OverlapImpl;

class Overlap : public Transfer {
public:
    OverlapImpl* impl;

    Overlap();
    ~Overlap() override;
    Overlap(const Overlap&) = delete;
    Overlap& operator=(const Overlap&) = delete;

    // Discards every input and result held.
    bool shape_begin(const std::string& name, int count, bool picture) override;
    // Open contours are refused: the sender skips them.
    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
    void contour_end(bool) override;
    void shape_end() override;

    // flags bit 0: even-odd fill instead of nonzero winding; bit 1: outer loops counter-clockwise.
    // Each answers 0 on success, else an OverlapCode; it consumes the input of every Overlap involved.
    int overlap(int flags);
    // Unites the outline streamed into other with this one; the result stays in this object.
    int addGlyph(Overlap& other, int flags);
    // This outline minus the one streamed into other.
    int subtractGlyph(Overlap& other, int flags);

    // The boundaries of the filled area.
    void getContour(Transfer& t) const;
    // The boundaries inside it (after addGlyph: the boundary of the part both outlines cover).
    void getInvisible(Transfer& t) const;
};

// A list of doubles that accumulates blended values.
class DoublesMath : public std::vector<double> {
public:
    using std::vector<double>::vector;
    // Adds factor times other[i] to entry i when both lists have the same, non-zero length.
    DoublesMath& append(const std::vector<double>& other, double factor);
};

} // namespace ts
