// Brushes: tolerant comparison, blending arithmetic, streaming and opacity.
#include "tessaron/geometry/Brush.h"

#include <algorithm>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Tolerance.h"

namespace ts {

namespace {

// update_kind() must run first: it settles the common kind and may replace the colour of either
// side before the channels are combined. The fields reference, strokeScale, join and miter_limit
// take no part and stay those of the left operand.
void _combine(Brush& me, const Brush& o, double sign)
{
    Color c = me.update_kind(o);
    me.thickness += sign * o.thickness;
    me.proportion += sign * o.proportion;
    me.contrast += sign * o.contrast;
    me.angle += sign * o.angle;
    me.solid.r += sign * c.r;
    me.solid.g += sign * c.g;
    me.solid.b += sign * c.b;
    me.solid.a += sign * c.a;
    if (sign > 0) {
        me.gradient += o.gradient;
        me.cap0 += o.cap0;
        me.cap1 += o.cap1;
    } else {
        me.gradient -= o.gradient;
        me.cap0 -= o.cap0;
        me.cap1 -= o.cap1;
    }
}

} // namespace

const char* Brush::kindName(BrushType k)
{
    switch (k) {
    case Empty:
        return "Empty";
    case Solid:
        return "Solid";
    case Gradient:
        return "Gradient";
    default:
        return "";
    }
}

// The comparisons are exact, so a tiny rounding remainder in proportion, angle or contrast already
// makes the pen complex. A pen without positive thickness is never complex.
bool Brush::isComplexPen() const
{
    if (!(thickness > 0))
        return false;
    if (cap0.isComplex() || cap1.isComplex())
        return true;
    if (proportion != 0.5 || angle != 0)
        return true;
    return contrast != 1;
}

// Ignores pen properties such as thickness and caps. The solid colour must match for gradients
// too.
bool Brush::compareFill(const Brush& o) const
{
    if (kind == Empty && o.kind == Empty)
        return true;
    if (kind != o.kind)
        return false;
    if (solid != o.solid)
        return false;
    return gradient == o.gradient;
}

// Two empty brushes are equal whatever their other fields hold.
bool Brush::operator==(const Brush& o) const
{
    if (kind == Empty && o.kind == Empty)
        return true;
    if (kind != o.kind)
        return false;
    if (solid != o.solid)
        return false;
    return within1e5(thickness, o.thickness) && within1e5(proportion, o.proportion) && reference == o.reference
           && gradient == o.gradient && within1e5(contrast, o.contrast) && within1e5(angle, o.angle)
           && within1e5(strokeScale, o.strokeScale) && cap0 == o.cap0 && cap1 == o.cap1 && join == o.join && within1e5(miter_limit, o.miter_limit);
}

// Gives both operands the larger enum value as their kind, so the order of BrushType decides the
// outcome. An empty side borrows the other's colour: subtracting an empty brush from a solid one
// with red 0.4 computes 0.4 - 0.4 = 0. Returns the colour to use for the other operand.
Color Brush::update_kind(const Brush& o)
{
    const BrushType k = std::max(kind, o.kind);
    Color c = o.solid;
    if (k != Empty) {
        if (kind == Empty)
            solid = o.solid;
        else if (o.kind == Empty)
            c = solid;
    }
    // Set last, because the tests above need the old kind.
    kind = k;
    return c;
}

Brush& Brush::operator+=(const Brush& o)
{
    _combine(*this, o, 1);
    return *this;
}

Brush& Brush::operator-=(const Brush& o)
{
    _combine(*this, o, -1);
    return *this;
}

// Scales every blendable number, including proportion, contrast and angle, so that weighted
// brushes can be added: thickness 2 at 0.25 plus 6 at 0.75 gives 0.5 + 4.5 = 5. An intermediate
// result is therefore not a usable pen by itself.
Brush& Brush::operator*=(double f)
{
    if (f == 1)
        return *this;
    thickness *= f;
    proportion *= f;
    solid.r *= f;
    solid.g *= f;
    solid.b *= f;
    solid.a *= f;
    contrast *= f;
    angle *= f;
    gradient *= f;
    cap0 *= f;
    cap1 *= f;
    return *this;
}

Brush Brush::operator+(const Brush& o) const
{
    Brush b(*this);
    return b += o;
}

Brush Brush::operator-(const Brush& o) const
{
    Brush b(*this);
    return b -= o;
}

Brush Brush::operator*(double f) const
{
    Brush b(*this);
    if (f != 1)
        b *= f;
    return b;
}

void Brush::send(Transfer& t) const
{
    // A receiver that declines the brush gets no brush_end either.
    if (!t.brush_begin(kind))
        return;
    if (kind == Solid) {
        t.color(solid);
        t.brush_thickness(thickness);
    }
    t.brush_end();
}

// Multiplies the present alpha instead of replacing it, so applying 0.5 twice leaves a quarter.
void Brush::setOpacity(double o)
{
    solid.a *= o;
    if (kind == Gradient)
        gradient.setOpacity(o);
}

void Brush::updateGradientMtx()
{
    if (kind == Gradient)
        gradient.updateMtx();
}

// Brushes are paired by index and the result has as many as the left operand. With three on the
// left and two on the right, the third is kept unchanged; surplus ones on the right are ignored.
BrushesMath BrushesMath::operator+(const BrushesMath& o) const
{
    BrushesMath r(*this);
    const size_t n = std::min(brushes.size(), o.brushes.size());
    for (size_t i = 0; i < n; ++i)
        r.brushes[i] += o.brushes[i];
    return r;
}

// Pairs like operator+, so unmatched brushes on the left keep their full values and are not
// differences.
BrushesMath BrushesMath::operator-(const BrushesMath& o) const
{
    BrushesMath r(*this);
    const size_t n = std::min(brushes.size(), o.brushes.size());
    for (size_t i = 0; i < n; ++i)
        r.brushes[i] -= o.brushes[i];
    return r;
}

// Scales each brush of a copy; a factor of 1 returns that copy untouched.
BrushesMath BrushesMath::operator*(double f) const
{
    BrushesMath r(*this);
    if (f == 1)
        return r;
    for (Brush& b : r.brushes)
        b *= f;
    return r;
}

} // namespace ts
