// A layer's shapes written as Illustrator-style EPS: a fixed header and prolog, one compound path
// per shape with its colours, a fixed trailer; the dialect the EPS reader reads back.
#pragma once

#include <ostream>
#include <string>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/curves/ConvertoToCurvesFilter.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

namespace ts {

class Layer;

// Writes the path lines of one shape.
class EpsTransfer : public Transfer {
public:
    EpsTransfer(std::ostream* out, const Matrix* exportMatrix) : out(out), exportMatrix(exportMatrix) { reset(); }

    // Flags and transform for the next shape.
    void reset();

    void matrix(const Matrix& m) override;
    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
    void contour_end(bool closingCurve) override;
    // The shape's contours are wanted; its other events are not written.
    bool shape_begin(const std::string&, int, bool) override { return true; }

    std::ostream* out;
    const Matrix* exportMatrix;
    Matrix current;
    bool open = false;
    Point currentPoint, startPoint;
    bool stroked = false;
    bool filled = true;

private:
    std::string xy(const Point& p) const;
};

// Runs of quadratic off-curve points become cubic curves; everything else passes unchanged.
class ToBeziers : public ConvertoToCurvesFilter {
public:
    explicit ToBeziers(Transfer* next) : ConvertoToCurvesFilter(next, 5, false) {}
    // The receiver is told the real node count.
    bool contour_begin(bool open, int count) override { return next && next->contour_begin(open, count); }
};

// Writes the layer's shapes under the matrix; false without writing for a missing stream, layer
// or matrix or a stream in error, else whether the stream is still good.
bool white_eps(std::ostream* out, const Layer* layer, const Matrix* matrix, const std::string& name);

} // namespace ts
