// Colours: equality, text form and the colour-model conversions over sRGB.
#include "tessaron/geometry/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Tolerance.h"

namespace ts {

namespace {

// Channels are not clamped elsewhere, so the range is cut here: converting a negative double to
// unsigned is undefined, and a value above 65535 would need more than four digits.
unsigned _channel16(double c)
{
    if (c < 0)
        return 0;
    if (c > 1)
        return 65535;
    return static_cast<unsigned>(roundHalfAway(c * 65535));
}

// The straight line replaces the cube root near 0, where the root's slope grows without bound.
// Both branches give about 0.2069 at the threshold, so the curve has no visible step.
double _labF(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

// Inverts _labF. Testing the cube rather than f lets the same threshold pick the matching branch.
double _labInverse(double f)
{
    const double f3 = f * f * f;
    return f3 > 0.008856 ? f3 : (f - 16.0 / 116.0) / 7.787;
}

double _linearised(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

float _gamma(float v)
{
    return v > 0.0031308f ? static_cast<float>(1.055 * std::pow(v, 1 / 2.4) - 0.055) : static_cast<float>(12.92 * v);
}

// HSV hue in degrees, -1 when undefined.
double _hsvHue(double r, double g, double b)
{
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    // Greys have no hue, and the test also keeps delta from being a zero divisor below.
    if (mx == 0 || delta == 0)
        return -1;
    double h;
    if (r == mx)
        h = (g - b) / delta;
    else if (g == mx)
        h = 2 + (b - r) / delta;
    else
        h = 4 + (r - g) / delta;
    h *= 60;
    // With red largest and blue above green the angle is negative: (1, 0, 0.5) gives -0.5, then
    // -30, then 330.
    if (h < 0)
        h += 360;
    return h;
}

} // namespace

bool Color::operator==(const Color& o) const
{
    if (a == 0 && o.a == 0)
        return true;
    return within1e5(r, o.r) && within1e5(g, o.g) && within1e5(b, o.b) && within1e5(a, o.a);
}

std::string Color::toString() const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%.4x%.4x%.4x%.4x", _channel16(r), _channel16(g), _channel16(b), _channel16(a));
    return buf;
}

void Color::fromString(const std::string& s)
{
    if (s.size() != 17 || s[0] != '#')
        return;
    unsigned v[4];
    // Parsing into v first means that a failed read leaves all four channels as they were.
    if (std::sscanf(s.c_str() + 1, "%4x%4x%4x%4x", &v[0], &v[1], &v[2], &v[3]) != 4)
        return;
    r = v[0] / 65535.0;
    g = v[1] / 65535.0;
    b = v[2] / 65535.0;
    a = v[3] / 65535.0;
}

void Color::send(Transfer& t) const
{
    t.color(*this);
}

// Gives one channel from the position t on the hue circle: it rises from p to q in the first
// sixth, stays at q up to one half, falls back to p at two thirds and stays there.
double hue_2_RGB(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    if (3 * t < 2)
        return p + (q - p) * (2.0 / 3.0 - t) * 6;
    return p;
}

void Color::setHue(double h, double s, double l, double alpha)
{
    // Alpha is stored before the early returns so that greys and black get it too.
    a = alpha;
    if (std::fabs(s) <= 1e-5) {
        r = g = b = l;
        return;
    }
    if (std::fabs(l) <= 1e-5) {
        r = g = b = 0;
        return;
    }
    // q is the highest and p the lowest channel. For h = 0, s = 1, l = 0.5 they are 1 and 0, and
    // the three channels come out as pure red.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    // One range correction only: t < 0 gains 1, otherwise t > 1 loses 1.
    auto channel = [p, q](double t) {
        if (t < 0)
            t += 1;
        else if (t > 1)
            t -= 1;
        if (6 * t < 1)
            return p + (q - p) * 6 * t;
        if (2 * t < 1)
            return q;
        if (3 * t < 2)
            return p + (q - p) * (2.0 / 3.0 - t) * 6;
        return p;
    };
    r = channel(h + 1.0 / 3.0);
    g = channel(h);
    b = channel(h - 1.0 / 3.0);
}

void Color::getHSL(double& h, double& s, double& l, double& alpha) const
{
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    alpha = a;
    const double delta = mx - mn;
    // Near-greys stop here, before the divisions by delta. The hue is in degrees, so it must be
    // divided by 360 before it is passed to setHue.
    if (delta <= 1e-5) {
        h = -1;
        s = 0;
        return;
    }
    s = l < 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
    if (std::fabs(r - mx) <= 1e-5)
        h = (g - b) / delta;
    else if (std::fabs(g - mx) <= 1e-5)
        h = 2 + (b - r) / delta;
    else
        h = 4 + (r - g) / delta;
    h *= 60;
    if (h < 0)
        h += 360;
}

double Color::hue() const
{
    return _hsvHue(r, g, b) / 360.0;
}

double Color::saturation() const
{
    const double mx = std::max({r, g, b});
    if (mx == 0)
        return 0;
    return (mx - std::min({r, g, b})) / mx;
}

double Color::lighness() const
{
    return std::max({r, g, b});
}

void RGBtoHSV(double r, double g, double b, double* h, double* s, double* v)
{
    const double mx = std::max({r, g, b});
    if (v)
        *v = mx;
    if (s)
        *s = mx == 0 ? 0 : (mx - std::min({r, g, b})) / mx;
    if (h)
        *h = _hsvHue(r, g, b);
}

void Color::xyz(double& X, double& Y, double& Z) const
{
    const double R = _linearised(r) * 100, G = _linearised(g) * 100, B = _linearised(b) * 100;
    X = 0.4124 * R + 0.3576 * G + 0.1805 * B;
    Y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
    Z = 0.0193 * R + 0.1192 * G + 0.9505 * B;
}

void Color::lab(double& L, double& A, double& B) const
{
    double X, Y, Z;
    xyz(X, Y, Z);
    // Dividing by the white point brings white to about 1 in all three terms, hence L = 100 with A
    // and B near 0.
    const double fx = _labF(X / 95.047), fy = _labF(Y / 100.0), fz = _labF(Z / 108.883);
    L = 116 * fy - 16;
    A = 500 * (fx - fy);
    B = 200 * (fy - fz);
}

void Color::fromLab(double L, double A, double B, double alpha)
{
    // L depends on fy alone, so fy is solved first and the other two follow from their distance to
    // it.
    const double fy = (L + 16) / 116;
    const double fx = A / 500 + fy;
    const double fz = fy - B / 200;
    const float X = static_cast<float>(_labInverse(fx) * 95.047) / 100.0f;
    const float Y = static_cast<float>(_labInverse(fy) * 100.0) / 100.0f;
    const float Z = static_cast<float>(_labInverse(fz) * 108.883) / 100.0f;
    const float R = static_cast<float>(3.2406 * X - 1.5372 * Y - 0.4986 * Z);
    const float G = static_cast<float>(-0.9689 * X + 1.8758 * Y + 0.0415 * Z);
    const float Bl = static_cast<float>(0.0557 * X - 0.204 * Y + 1.057 * Z);
    // Lab values outside the sRGB range give channels below 0 or above 1, which are kept. The
    // float steps make a round trip through lab approximate.
    r = _gamma(R);
    g = _gamma(G);
    b = _gamma(Bl);
    a = alpha;
}

} // namespace ts
