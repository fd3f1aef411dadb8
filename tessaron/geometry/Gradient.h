// Gradients of the paint model: kind, spread, own matrix, colour stops and geometry.
#pragma once

#include <cstdint>
#include <vector>

#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

namespace ts {

struct GradientStop {
    double offset = 0; // 0..1 along the gradient
    Color color;

    GradientStop() = default;
    GradientStop(double o, const Color& c) : offset(o), color(c) {}

    bool operator<(const GradientStop& o) const { return offset < o.offset; }
    GradientStop operator+(const GradientStop& o) const;
    GradientStop operator-(const GradientStop& o) const;
    GradientStop& operator+=(const GradientStop& o);
    GradientStop& operator-=(const GradientStop& o);
    GradientStop operator*(double f) const;
    GradientStop& operator*=(double f);
};

struct Gradient {
    enum Spread : int32_t { Pad = 0, Reflect = 1, Repeat = 2 };

    int32_t kind = 0; // 0 none, 1 linear, 2 radial, 3 conical
    Spread spread = Pad;
    Matrix matrix;
    std::vector<GradientStop> stops;
    Point start;  // linear: start; radial: focal point; conical: centre
    Point finish; // linear: end; radial: centre
    double focal_radius = 0;
    double center_radius = 0;
    double angle = 0; // conical: start angle
    bool userSpace = false;

    // The distance put between stops that share an offset.
    static double POSITION_DELTA;

    // Separates stops that share an offset, for consumers that need strictly increasing offsets.
    static void prepare(std::vector<GradientStop>& stops);
    // Merges stops that prepare separated.
    void restore();

    bool operator==(const Gradient& o) const;
    bool operator!=(const Gradient& o) const { return !(*this == o); }
    Gradient& operator+=(const Gradient& o);
    Gradient& operator-=(const Gradient& o);
    Gradient& operator*=(double f);
    Gradient operator+(const Gradient& o) const;
    Gradient operator-(const Gradient& o) const;
    Gradient operator*(double f) const;

    void setOpacity(double o);
    // Folds the matrix into the geometry where a translation, rotation and even scale allow it.
    void updateMtx();
};

} // namespace ts
