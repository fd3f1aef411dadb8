// Gradients: stop preparation, tolerant equality, blending arithmetic and matrix folding.
#include "tessaron/geometry/Gradient.h"

#include <algorithm>
#include <cmath>

#include "tessaron/geometry/Tolerance.h"

namespace ts {

// Separates and re-merges colour stops, compares gradients within a tolerance, adds, subtracts and
// scales them field by field, and folds a gradient's matrix into its points and radii. Gradient
// sums and differences go through one signed helper, so a blend can be written as a + (b - a) * t.
// POSITION_DELTA is shared and writable: prepare puts this gap between stops and restore
// recognises pairs by it, so it must not change between the two calls.
double Gradient::POSITION_DELTA = 0.001;

namespace {

void _addColor(Color& c, const Color& o, double sign)
{
    c.r += sign * o.r;
    c.g += sign * o.g;
    c.b += sign * o.b;
    c.a += sign * o.a;
}

void _addMatrix(Matrix& m, const Matrix& o, double sign)
{
    m.xScale += sign * o.xScale;
    m.xyScale += sign * o.xyScale;
    m.yxScale += sign * o.yxScale;
    m.yScale += sign * o.yScale;
    m.xOffset += sign * o.xOffset;
    m.yOffset += sign * o.yOffset;
}

// Kind, spread and userSpace stay those of g. Stops are paired by index, and only when both lists
// have the same length; otherwise g keeps its own stops while the points, matrix, angle and radii
// still change. Offsets 0.2 and 0.6 blended a quarter of the way give 0.2 + 0.4 * 0.25 = 0.3.
void _combine(Gradient& g, const Gradient& o, double sign)
{
    g.start += o.start * sign;
    g.finish += o.finish * sign;
    _addMatrix(g.matrix, o.matrix, sign);
    g.angle += sign * o.angle;
    g.focal_radius += sign * o.focal_radius;
    g.center_radius += sign * o.center_radius;
    if (g.stops.size() == o.stops.size()) {
        for (size_t i = 0; i < g.stops.size(); ++i) {
            g.stops[i].offset += sign * o.stops[i].offset;
            _addColor(g.stops[i].color, o.stops[i].color, sign);
        }
    }
}

bool _near(const Point& a, const Point& b)
{
    return within1e5(a.x, b.x) && within1e5(a.y, b.y);
}

} // namespace

GradientStop GradientStop::operator+(const GradientStop& o) const
{
    GradientStop s(*this);
    return s += o;
}

GradientStop GradientStop::operator-(const GradientStop& o) const
{
    GradientStop s(*this);
    return s -= o;
}

GradientStop& GradientStop::operator+=(const GradientStop& o)
{
    offset += o.offset;
    _addColor(color, o.color, 1);
    return *this;
}

GradientStop& GradientStop::operator-=(const GradientStop& o)
{
    offset -= o.offset;
    _addColor(color, o.color, -1);
    return *this;
}

GradientStop GradientStop::operator*(double f) const
{
    GradientStop s(*this);
    return s *= f;
}

// Nothing is clamped, because a scaled difference of two stops may rightly hold negative values.
GradientStop& GradientStop::operator*=(double f)
{
    offset *= f;
    color.r *= f;
    color.g *= f;
    color.b *= f;
    color.a *= f;
    return *this;
}

void Gradient::prepare(std::vector<GradientStop>& stops)
{
    std::sort(stops.begin(), stops.end());
    for (size_t i = 1; i < stops.size(); ++i) {
        // Both offsets are copied before either is written, since the branches below work from the
        // old pair.
        const double prev = stops[i - 1].offset, cur = stops[i].offset;
        if (std::fabs(cur - prev) > 1e-5)
            continue;
        // A pair at the start can only spread to the right: 0 and 0 become 0 and 0.001.
        if (std::fabs(prev) <= 1e-5) {
            stops[i - 1].offset = 0;
            stops[i].offset = POSITION_DELTA;
        } else if (std::fabs(cur - 1) <= 1e-5) {
            // At the end the room is on the left: 1 and 1 become 0.999 and 1.
            stops[i].offset = 1;
            stops[i - 1].offset = 1 - POSITION_DELTA;
        } else {
            // Elsewhere the pair spreads evenly about its middle: 0.5 and 0.5 become 0.4995 and
            // 0.5005.
            stops[i - 1].offset = (cur + prev - POSITION_DELTA) / 2;
            stops[i].offset = stops[i - 1].offset + POSITION_DELTA;
        }
    }
}

void Gradient::restore()
{
    if (stops.size() < 2)
        return;
    std::sort(stops.begin(), stops.end());
    for (size_t i = 1; i < stops.size(); ++i) {
        const double prev = stops[i - 1].offset, cur = stops[i].offset;
        if (std::fabs(cur - prev - POSITION_DELTA) > 1e-5)
            continue;
        double merged;
        // Mirrors the three cases of prepare: a pair at the start returns to 0, one at the end to
        // 1, and 0.4995 with 0.5005 to their mean, 0.5.
        if (std::fabs(prev) <= 1e-5)
            merged = 0;
        else if (std::fabs(cur - 1) <= 1e-5)
            merged = 1;
        else
            merged = (cur + prev) / 2;
        stops[i - 1].offset = stops[i].offset = merged;
    }
}

bool Gradient::operator==(const Gradient& o) const
{
    if (kind != o.kind)
        return false;
    // Without a gradient the other fields have no meaning, so leftover stops or points don't make
    // two such values differ.
    if (kind == 0)
        return true;
    if (userSpace != o.userSpace || matrix != o.matrix)
        return false;
    if (stops.size() != o.stops.size())
        return false;
    for (size_t i = 0; i < stops.size(); ++i) {
        if (!within1e5(stops[i].offset, o.stops[i].offset))
            return false;
        if (!(stops[i].color == o.stops[i].color))
            return false;
    }
    if (!_near(start, o.start))
        return false;
    switch (kind) {
    case 3:
        return within1e5(angle, o.angle);
    case 2:
        return within1e5(focal_radius, o.focal_radius);
    case 1:
        return _near(finish, o.finish);
    default:
        return true;
    }
}

Gradient& Gradient::operator+=(const Gradient& o)
{
    _combine(*this, o, 1);
    return *this;
}

Gradient& Gradient::operator-=(const Gradient& o)
{
    _combine(*this, o, -1);
    return *this;
}

Gradient& Gradient::operator*=(double f)
{
    start *= f;
    finish *= f;
    matrix.scale(f);
    angle *= f;
    focal_radius *= f;
    center_radius *= f;
    for (GradientStop& s : stops)
        s *= f;
    return *this;
}

Gradient Gradient::operator+(const Gradient& o) const
{
    Gradient g(*this);
    return g += o;
}

Gradient Gradient::operator-(const Gradient& o) const
{
    Gradient g(*this);
    return g -= o;
}

Gradient Gradient::operator*(double f) const
{
    Gradient g(*this);
    return g *= f;
}

// Multiplies the alpha already there, so calls add up: 0.5 applied twice leaves a quarter of the
// original.
void Gradient::setOpacity(double o)
{
    for (GradientStop& s : stops)
        s.color.a *= o;
}

void Gradient::updateMtx()
{
    if (matrix.isIdentity())
        return;
    const bool translation = matrix.xScale == 1 && matrix.xyScale == 0 && matrix.yxScale == 0 && matrix.yScale == 1;
    if (!translation) {
        Point scale, offset;
        double rotation = 0, shear = 0;
        // When the matrix can't be split into parts, or has shear, it stays in place and the
        // geometry is left untouched.
        if (!matrix.interprete(scale, offset, rotation, shear) || std::fabs(shear) > 1e-5)
            return;
        // A radius is a single number, so scales such as 2 and 3, which turn circles into
        // ellipses, can't be folded in. Signs are ignored because a mirrored circle is still a
        // circle.
        if (kind == 2 && std::fabs(std::fabs(scale.x) - std::fabs(scale.y)) > 1e-5)
            return;
    }
    switch (kind) {
    case 1:
        start.transform(matrix);
        finish.transform(matrix);
        break;
    case 2: {
        // Each radius is measured between two transformed points, which cancels the offset: radius
        // 10 under scale 2 and any shift becomes 20.
        const Point origin = Point(0, 0).transformed(matrix);
        focal_radius = (Point(0, focal_radius).transformed(matrix) - origin).len();
        center_radius = (Point(0, center_radius).transformed(matrix) - origin).len();
        start.transform(matrix);
        finish.transform(matrix);
        break;
    }
    case 3:
        start.transform(matrix);
        break;
    default:
        break;
    }
    // The geometry now carries the transform, so keeping the matrix would apply it twice.
    matrix = Matrix();
}

} // namespace ts
