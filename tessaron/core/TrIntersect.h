// Slices a streamed outline with a horizontal line: the smallest and largest x where it crosses.
#pragma once

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

namespace ts {

class TrIntersect : public Transfer {
public:
    double minimum = 100000;
    double maximum = -100000;
    Point current;
    Point start;
    Matrix transform;
    double height = 0;
    bool open = false;

    bool layer_begin(double, double, const std::string&, bool visible, bool, int) override;
    bool shape_begin(const std::string&, int, bool) override { return true; }
    void matrix(const Matrix& m) override { transform = m; }
    bool contour_begin(bool isOpen, int) override;
    void move(const Point& p, bool) override;
    void line(const Point& p, bool) override;
    void curve(const Point& c1, const Point& c2, const Point& end, bool) override;
    void closepath() override;

    // x where the segment a-b meets y = height; false when it does not.
    static bool intersectY(const Point& a, const Point& b, double y, double& x);

private:
    void test(const Point& to);
};

} // namespace ts
