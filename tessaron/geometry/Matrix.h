// A 2D affine transform of outlines: x' = xScale*x + yxScale*y + xOffset, y' = xyScale*x + yScale*y + yOffset.
#pragma once

#include <ostream>

namespace ts {

struct Point;
class Transfer;

struct Matrix {
    double xScale = 1;
    double xyScale = 0;
    double yxScale = 0;
    double yScale = 1;
    double xOffset = 0;
    double yOffset = 0;

    Matrix() = default;
    Matrix(double a, double b, double c, double d, double e, double f)
        : xScale(a), xyScale(b), yxScale(c), yScale(d), xOffset(e), yOffset(f) {}

    // Exact test of all six values; a NaN is not identity.
    bool isIdentity() const
    {
        return xScale == 1 && xyScale == 0 && yxScale == 0 && yScale == 1 && xOffset == 0 && yOffset == 0;
    }

    // Within 4 units in the last place per value; a NaN is never equal.
    bool operator==(const Matrix& m) const;
    bool operator!=(const Matrix& m) const { return !(*this == m); }

    // The transform that applies this first and then m.
    Matrix operator*(const Matrix& m) const;
    Matrix& operator*=(const Matrix& m);

    void scale(double s);
    void slant(double angle);
    double slant() const;
    double determinant() const;
    bool invertible() const;
    bool invert();
    Matrix inverted() const;

    // Decomposition into scale, offset, rotation (radians, counter-clockwise) and shear.
    bool interprete(Point& scale, Point& offset, double& angle, double& shear) const;

    void send(Transfer& t) const;
    void xml(std::ostream& out) const;
};

} // namespace ts
