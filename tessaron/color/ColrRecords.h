// Value records of the COLR table: variable numbers, 2x3 transforms, colour references, colour
// stops and lines, and the brush that stands for one fill of a version 1 paint graph.
#pragma once

#include "tessaron/color/Cpal.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Gradient.h"
#include "tessaron/sfnt/Fixed.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace ts {
struct Brush;
struct Matrix;
} // namespace ts

namespace ot {

class Stream;
class tCpal;

// A value that may vary; the variation index is carried, never read, written, compared or keyed.
template <typename T>
struct Variable {
    T value{};
    uint32_t varIndex = 0xFFFFFFFFu;

    Variable() = default;
    explicit Variable(T v) : value(v) {}

    bool get(Stream* s);
    void put(Stream* s) const;
    std::string key() const;
    bool operator==(Variable const& o) const { return raw() == o.raw(); }
    bool operator!=(Variable const& o) const { return !(*this == o); }
    bool operator<(Variable const& o) const { return raw() < o.raw(); }
    // The value as a signed integer of its width, the form comparisons use.
    int64_t raw() const
    {
        if constexpr (std::is_same_v<T, TTFixed>)
            return static_cast<int32_t>(value.value);
        else if constexpr (std::is_same_v<T, F2_14>)
            return value.value;
        else
            return value;
    }
    double number() const
    {
        if constexpr (std::is_same_v<T, TTFixed>)
            return static_cast<int32_t>(value.value) / 65536.0;
        else if constexpr (std::is_same_v<T, F2_14>)
            return value.value / 16384.0;
        else
            return value;
    }
};

#define OT_VARIABLE_SPECIALISE(T)                \
    template <>                                  \
    bool Variable<T>::get(Stream* s);            \
    template <>                                  \
    void Variable<T>::put(Stream* s) const;      \
    template <>                                  \
    std::string Variable<T>::key() const;
OT_VARIABLE_SPECIALISE(short)
OT_VARIABLE_SPECIALISE(unsigned short)
OT_VARIABLE_SPECIALISE(TTFixed)
OT_VARIABLE_SPECIALISE(F2_14)
#undef OT_VARIABLE_SPECIALISE

using VarFixed = Variable<TTFixed>;
using VarF2Dot14 = Variable<F2_14>;
using VarShort = Variable<short>;
using VarUShort = Variable<unsigned short>;

inline VarF2Dot14 f2dot14(double x)
{
    return VarF2Dot14(F2_14(x));
}

// The six numbers map a point to (xx x + xy y + dx, yx x + yy y + dy).
struct Affine2x3 {
    VarFixed xx{TTFixed(1.0)};
    VarFixed yx{TTFixed(0.0)};
    VarFixed xy{TTFixed(0.0)};
    VarFixed yy{TTFixed(1.0)};
    VarFixed dx{TTFixed(0.0)};
    VarFixed dy{TTFixed(0.0)};
    bool isDefault = true;

    Affine2x3() = default;
    explicit Affine2x3(ts::Matrix const& m);
    void assign(ts::Matrix const& m);
    ts::Matrix mtx() const;
    bool get(Stream* s);
    void put(Stream* s) const;
    bool operator==(Affine2x3 const& o) const;
    bool operator<(Affine2x3 const& o) const;
};

// A palette entry with an alpha of its own; entry 0xFFFF is the text colour, taken as black.
struct ColorIndex {
    uint16_t paletteIndex = 0xFFFF;
    VarF2Dot14 alpha = f2dot14(1.0);

    bool get(Stream* s);
    void put(Stream* s) const;
    bool operator==(ColorIndex const& o) const { return paletteIndex == o.paletteIndex && alpha == o.alpha; }
    bool operator<(ColorIndex const& o) const;
    std::string key() const;
    // The colour from palette 0; transparent black when it cannot be resolved.
    ts::Color color(tCpal const* cpal) const;
};

struct ColorStop {
    VarF2Dot14 stopOffset;
    double readOffset = 0; // the offset as read, before clamping
    ColorIndex color;

    ColorStop() = default;
    // The stop colour's own alpha travels in its palette entry: the stop's alpha is 1.
    ColorStop(ts::GradientStop const& stop, ColorSet& colors);
    bool get(Stream* s, bool variable);
    void put(Stream* s) const;
    bool operator==(ColorStop const& o) const { return stopOffset == o.stopOffset && color == o.color; }
    bool operator<(ColorStop const& o) const;
};

struct ColorLine {
    uint8_t extend = 0; // 0 pad, 1 repeat, 2 reflect
    std::vector<ColorStop> colorStops;

    bool get(Stream* s, bool variable);
    void put(Stream* s) const;
    uint32_t length() const { return 3 + 6 * static_cast<uint32_t>(colorStops.size()); }
    bool operator==(ColorLine const& o) const;
    bool operator<(ColorLine const& o) const;
};

// Fills the colour line from the gradient's stops and spread, entering the stop colours in the set.
void _convert_gradient_line(ColorLine& line, ts::Gradient const& g, ColorSet& colors);

// One fill: the union of the version 1 fill paints.
struct ColorBrush {
    enum Kind : int32_t { None = 0, Solid = 1, Linear = 2, Radial = 3, Sweep = 4 };

    int32_t kind = None;
    ColorIndex color;
    ColorLine colorLine;
    VarShort x0, y0, x1, y1, x2, y2;
    VarUShort radius0, radius1;
    VarF2Dot14 startAngle, endAngle; // half turns
    Affine2x3 transform;
    uint32_t varIndexBase = 0xFFFFFFFFu;

    ColorBrush() = default;
    ColorBrush(ts::Brush const& b, ColorSet& colors);

    // Fills a freshly made library brush; always true.
    bool brush(ts::Brush& out, tCpal const* cpal) const;
    void multiplyAlpha(VarF2Dot14 a);
    void multiplyColor(ColorBrush const& other);
    bool operator==(ColorBrush const& o) const;
    bool operator<(ColorBrush const& o) const;
};

} // namespace ot
