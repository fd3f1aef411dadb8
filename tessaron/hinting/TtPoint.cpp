// 26.6 points of visual TrueType hinting.
#include "tessaron/hinting/TtPoint.h"

#include <cmath>
#include <cstdlib>

namespace ts {

namespace {

// Rounds, measures and interpolates coordinates in which 64 units make one pixel. The public
// rounding functions overwrite their argument, so the distance helpers reach them through wrappers
// that take a copy, and measuring leaves both points where they are. The H methods pass x and the
// V methods pass y to the same helpers. Interpolation starts from the unhinted coordinate of own,
// uses the point's current value to choose a case, and replaces that one coordinate without
// setting a touched flag.
int32_t roundHalfAway(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

int roundedLeft(int v) { return _roundLeft(v); }
int roundedRight(int v) { return _roundRight(v); }
int rounded(int v) { return _round(v); }

int black(int a, int b)
{
    // The span is widened to the outer pixel edges before dividing. From 70 to 200 this gives (256
    // - 64) / 64 = 3, where white gives (192 - 128) / 64 = 1 and gray gives (192 - 64) / 64 = 2.
    return (a < b ? roundedRight(b) - roundedLeft(a) : roundedLeft(b) - roundedRight(a)) / 64;
}

int white(int a, int b)
{
    return (a < b ? roundedLeft(b) - roundedRight(a) : roundedRight(b) - roundedLeft(a)) / 64;
}

int gray(int a, int b) { return (rounded(b) - rounded(a)) / 64; }

// One coordinate of the untouched-point interpolation; c is the current value.
int interpolateAxis(int c, int o, int r1, int r2, double o1d, double o2d)
{
    const long long o1 = static_cast<long long>(o1d);
    const long long o2 = static_cast<long long>(o2d);
    // Coinciding references leave no span to divide by, so the point is just shifted along with
    // one of them.
    if (o1 == o2)
        return static_cast<int>(c < o1 ? o + (r1 - o1) : o + (r2 - o1));
    // The current value c decides whether the point lies between the references, but the result is
    // computed from o. With o1 = 0, o2 = 640, r1 = 64, r2 = 640 and o = 320 it is 64 + 576 * 320 /
    // 640 = 352.
    if ((c >= o1 && c <= o2) || (c >= o2 && c <= o1))
        return roundHalfAway(r1 + double(r2 - r1) * double(o - o1) / double(o2 - o1));
    if (o2 > o1)
        return static_cast<int>(o <= o1 ? o + (r1 - o1) : o + (r2 - o2));
    return static_cast<int>(o < o2 ? o + (r2 - o2) : o + (r1 - o1));
}

int strongAxis(int c, int o, int r1, int r2, double o1d, double o2d)
{
    const long long o1 = static_cast<long long>(o1d);
    const long long o2 = static_cast<long long>(o2d);
    if (r1 == o1 && r2 == o2)
        return o;
    if (o1 == o2)
        return static_cast<int>(c < o1 ? o + (r1 - o1) : o + (r2 - o1));
    // There is no range test, so a point beyond the references is extrapolated along the same line
    // instead of shifted.
    return roundHalfAway(r1 + double(r2 - r1) * double(o - o1) / double(o2 - o1));
}

} // namespace

int _round(int& v)
{
    const long long w = v;
    // The wider type keeps w + 32 from overflowing near the int limits. Negative values are
    // mirrored, so -32 gives -64 and -31 gives 0.
    v = static_cast<int>(w >= 0 ? ((w + 32) / 64) * 64 : -(((32 - w) / 64) * 64));
    return v;
}

int _roundLeft(int& v)
{
    v = (v / 64) * 64;
    return v;
}

int _roundRight(int& v)
{
    const long long w = v;
    v = static_cast<int>(w >= 0 ? ((w + 63) / 64) * 64 : -(((63 - w) / 64) * 64));
    return v;
}

int _roundCenter(int& v)
{
    // Taking one off negative values sends exact pixel edges away from zero on both sides: 64
    // becomes 96 and -64 becomes -96.
    const long long w = v >= 0 ? v : static_cast<long long>(v) - 1;
    v = static_cast<int>((w & ~63LL) + 32);
    return v;
}

int _roundDouble(int& v)
{
    const long long w = v;
    v = static_cast<int>(w >= 0 ? ((w + 16) / 32) * 32 : -(((16 - w) / 32) * 32));
    return v;
}

int _roundMode(int& v, int mode)
{
    switch (mode) {
    case 1: return _roundLeft(v);
    case 2: return _roundRight(v);
    case 3: return _roundCenter(v);
    case 4: return _roundDouble(v);
    default: return _round(v);
    }
}

ttPoint::ttPoint(const Point& p, bool on) : ttPoint(p, on, false) {}

ttPoint::ttPoint(const Point& p, bool on, bool start)
    : x(roundHalfAway(p.x * 64.0)), y(roundHalfAway(p.y * 64.0)), onCurve(on), contourStart(start)
{
}

Point ttPoint::getFloat() const { return Point(x / 64.0, y / 64.0); }

Point ttPoint::getInt() const { return Point(std::lround(x / 64.0), std::lround(y / 64.0)); }

void ttPoint::scaleDown(double upm, double ppm)
{
    x = roundHalfAway(ppm * x / upm);
    y = roundHalfAway(ppm * y / upm);
}

int ttPoint::blackDistanceH(const ttPoint& o) const { return black(x, o.x); }
int ttPoint::whiteDistanceH(const ttPoint& o) const { return white(x, o.x); }
int ttPoint::grayDistanceH(const ttPoint& o) const { return gray(x, o.x); }
int ttPoint::blackDistanceV(const ttPoint& o) const { return black(y, o.y); }
int ttPoint::whiteDistanceV(const ttPoint& o) const { return white(y, o.y); }
int ttPoint::grayDistanceV(const ttPoint& o) const { return gray(y, o.y); }

void ttPoint::interpolateH(const ttPoint& own, const ttPoint& r1, const ttPoint& r2, const Point& o1, const Point& o2)
{
    x = interpolateAxis(x, own.x, r1.x, r2.x, o1.x, o2.x);
}

void ttPoint::interpolateV(const ttPoint& own, const ttPoint& r1, const ttPoint& r2, const Point& o1, const Point& o2)
{
    y = interpolateAxis(y, own.y, r1.y, r2.y, o1.y, o2.y);
}

void ttPoint::strongInterpolateH(const ttPoint& own, const ttPoint& r1, const ttPoint& r2, const Point& o1,
                                 const Point& o2)
{
    x = strongAxis(x, own.x, r1.x, r2.x, o1.x, o2.x);
}

void ttPoint::strongInterpolateV(const ttPoint& own, const ttPoint& r1, const ttPoint& r2, const Point& o1,
                                 const Point& o2)
{
    y = strongAxis(y, own.y, r1.y, r2.y, o1.y, o2.y);
}

} // namespace ts
