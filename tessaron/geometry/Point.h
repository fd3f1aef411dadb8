// A point or vector of an outline, in font units with y growing upwards.
#pragma once

#include <ostream>

namespace ts {

struct Matrix;

struct Point {
    double x = 0;
    double y = 0;

    Point() = default;
    Point(double px, double py) : x(px), y(py) {}

    // Within 4 units in the last place per coordinate; a NaN coordinate is never equal.
    bool operator==(const Point& o) const;
    bool operator!=(const Point& o) const { return !(*this == o); }

    Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
    Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
    Point operator-() const { return Point(-x, -y); }
    Point operator*(double f) const { return Point(x * f, y * f); }
    Point operator/(double f) const { return Point(x / f, y / f); }
    Point& operator+=(const Point& o) { x += o.x; y += o.y; return *this; }
    Point& operator-=(const Point& o) { x -= o.x; y -= o.y; return *this; }
    Point& operator*=(double f) { x *= f; y *= f; return *this; }
    Point& operator/=(double f) { x /= f; y /= f; return *this; }

    double len() const;
    Point direction() const;
    double atan2() const;
    static Point from_angle(double a);
    int rx() const;
    int ry() const;
    Point doubleScale(double sx, double sy) const { return Point(x * sx, y * sy); }
    Point angleDiff(const Point& p) const;
    Point angleSum(const Point& p) const;
    bool collinear(const Point& p) const;

    void transform(const Matrix& m);
    Point transformed(const Matrix& m) const;

    // Signed area of a closed polygon of n vertices stored as n + 1 points; positive counter-clockwise.
    static double area_polygon(int n, const Point* pts);

    void xml(std::ostream& out) const;
};

inline Point operator*(double f, const Point& p) { return p * f; }

} // namespace ts
