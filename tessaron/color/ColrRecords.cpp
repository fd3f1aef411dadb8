// Value records of the COLR table: binary form, order, keys and conversion to library paints.
#include "tessaron/color/ColrRecords.h"

#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"

#include <cmath>

namespace ot {

// short and unsigned short
template <>
bool Variable<short>::get(Stream* s)
{
    value = s->s();
    return true;
}
template <>
void Variable<short>::put(Stream* s) const
{
    s->s(value);
}
template <>
std::string Variable<short>::key() const
{
    return std::to_string(value);
}

template <>
bool Variable<unsigned short>::get(Stream* s)
{
    value = s->us();
    return true;
}
template <>
void Variable<unsigned short>::put(Stream* s) const
{
    s->us(value);
}
template <>
std::string Variable<unsigned short>::key() const
{
    return std::to_string(value);
}

// 16.16
template <>
bool Variable<TTFixed>::get(Stream* s)
{
    // The bits are kept unsigned and number() makes them signed again: 0xFFFF0000 reads as -65536
    // / 65536 = -1.0.
    value.value = static_cast<uint32_t>(s->l());
    return true;
}
template <>
void Variable<TTFixed>::put(Stream* s) const
{
    s->l(static_cast<int32_t>(value.value));
}
template <>
std::string Variable<TTFixed>::key() const
{
    return ts::__vv(number(), 4);
}

// 2.14
template <>
bool Variable<F2_14>::get(Stream* s)
{
    value.value = s->s();
    return true;
}
template <>
void Variable<F2_14>::put(Stream* s) const
{
    s->s(value.value);
}
template <>
std::string Variable<F2_14>::key() const
{
    return ts::__vv(number(), 4);
}

namespace {


// Truncated toward zero and kept as its low 16 bits, the way the 16-bit fields take coordinates.
VarShort word(double x)
{
    // Out-of-range coordinates wrap instead of saturating: -3.7 becomes -3, 40000 becomes -25536
    // and 65541 becomes 5.
    double const t = std::trunc(x);
    // Converting a double beyond the int64_t range is undefined behaviour, so NaN, infinities and
    // magnitudes from 9.2e18 up, just below 2^63, give 0 instead.
    int64_t const i = std::isfinite(t) && std::fabs(t) < 9.2e18 ? static_cast<int64_t>(t) : 0;
    return VarShort(static_cast<short>(static_cast<uint16_t>(static_cast<uint64_t>(i) & 0xFFFFu)));
}

// Reinterprets the 16 bits from word() as unsigned, so 40000, which word() holds as -25536, comes
// out as 40000 again.
VarUShort uword(double x)
{
    return VarUShort(static_cast<unsigned short>(word(x).value));
}

} // namespace

// Affine2x3

Affine2x3::Affine2x3(ts::Matrix const& m)
{
    assign(m);
}

void Affine2x3::assign(ts::Matrix const& m)
{
    xx.value = TTFixed(m.xScale);
    // The middle pair changes its naming here: xyScale is what x adds to the new y, which this
    // record calls yx. Swapping the two lines would turn rotations the other way.
    yx.value = TTFixed(m.xyScale);
    xy.value = TTFixed(m.yxScale);
    yy.value = TTFixed(m.yScale);
    dx.value = TTFixed(m.xOffset);
    dy.value = TTFixed(m.yOffset);
    // Cleared even when the matrix is the identity: the flag tells whether a transform was given,
    // not whether it has an effect. Comparisons ignore it.
    isDefault = false;
}

ts::Matrix Affine2x3::mtx() const
{
    return ts::Matrix(xx.number(), yx.number(), xy.number(), yy.number(), dx.number(), dy.number());
}

bool Affine2x3::get(Stream* s)
{
    xx.get(s);
    yx.get(s);
    xy.get(s);
    yy.get(s);
    dx.get(s);
    dy.get(s);
    isDefault = false;
    return true;
}

// Writes six 32-bit numbers, 24 bytes, in the order get() reads them.
void Affine2x3::put(Stream* s) const
{
    xx.put(s);
    yx.put(s);
    xy.put(s);
    yy.put(s);
    dx.put(s);
    dy.put(s);
}

bool Affine2x3::operator==(Affine2x3 const& o) const
{
    return xx == o.xx && yx == o.yx && xy == o.xy && yy == o.yy && dx == o.dx && dy == o.dy;
}

// The first differing number decides, compared as signed 16.16, so -1.0 sorts before 0. Two
// transforms are unordered exactly when operator== holds, which sorted containers rely on.
bool Affine2x3::operator<(Affine2x3 const& o) const
{
    VarFixed const* a[] = {&xx, &yx, &xy, &yy, &dx, &dy};
    VarFixed const* b[] = {&o.xx, &o.yx, &o.xy, &o.yy, &o.dx, &o.dy};
    for (int i = 0; i < 6; ++i)
        if (!(*a[i] == *b[i])) return *a[i] < *b[i];
    return false;
}

// ColorIndex

bool ColorIndex::get(Stream* s)
{
    paletteIndex = s->us();
    alpha.get(s);
    return true;
}

void ColorIndex::put(Stream* s) const
{
    s->us(paletteIndex);
    alpha.put(s);
}

bool ColorIndex::operator<(ColorIndex const& o) const
{
    if (paletteIndex != o.paletteIndex) return paletteIndex < o.paletteIndex;
    return alpha < o.alpha;
}

std::string ColorIndex::key() const
{
    // The space keeps the two numbers apart; without it, index 1 and index 12 could run into the
    // alpha digits and give equal keys.
    return std::to_string(paletteIndex) + " " + alpha.key();
}

ts::Color ColorIndex::color(tCpal const* cpal) const
{
    if (!cpal || cpal->palettes.empty()) return ts::Color(0, 0, 0, 0);
    // Must come before the range test, which would otherwise turn the text colour into transparent
    // black in a palette of ordinary size.
    if (paletteIndex == 0xFFFF) return ts::Color(0, 0, 0, 1);
    std::vector<COLRcolor> const& p = cpal->palettes.front();
    if (paletteIndex >= p.size()) return ts::Color(0, 0, 0, 0);
    COLRcolor const& c = p[paletteIndex];
    // The reference's alpha scales that of the palette entry: 0.5 on an entry with alpha 128 gives
    // about 0.25.
    return ts::Color(c.red / 255.0, c.green / 255.0, c.blue / 255.0, alpha.number() * c.alpha / 255.0);
}

// ColorStop

ColorStop::ColorStop(ts::GradientStop const& stop, ColorSet& colors)
{
    stopOffset = f2dot14(stop.offset);
    // The index only has meaning for the set that gave it out, so the stops and solid fills of one
    // table must share one ColorSet.
    color.paletteIndex = static_cast<uint16_t>(_append_color(stop.color, colors));
    color.alpha = f2dot14(1.0);
    readOffset = 0;
}

bool ColorStop::get(Stream* s, bool variable)
{
    stopOffset.get(s);
    color.get(s);
    // The variable form has four more bytes per stop. They are dropped, but must be consumed or
    // the next stop would be read from the wrong position.
    if (variable) s->ul();
    // Taken before the clamp below: a stored 0x5000 leaves 1.25 here while stopOffset becomes
    // 0x4000, which is 1.0.
    readOffset = stopOffset.number();
    if (stopOffset.value.value > 0x4000) stopOffset.value.value = 0x4000;
    if (stopOffset.value.value < 0) stopOffset.value.value = 0;
    return true;
}

void ColorStop::put(Stream* s) const
{
    stopOffset.put(s);
    color.put(s);
}

bool ColorStop::operator<(ColorStop const& o) const
{
    // readOffset takes no part, here or in operator==, so stops read at 1.25 and at 1.0 with the
    // same colour count as equal.
    if (stopOffset != o.stopOffset) return stopOffset < o.stopOffset;
    return color < o.color;
}

// ColorLine

bool ColorLine::get(Stream* s, bool variable)
{
    extend = s->b();
    unsigned const n = s->us();
    // Stops are added after those already present, so the line should be empty when a record is
    // read into it. The count is 16 bits wide, which bounds the reservation.
    colorStops.reserve(colorStops.size() + n);
    for (unsigned i = 0; i < n; ++i) {
        ColorStop stop;
        stop.get(s, variable);
        colorStops.push_back(stop);
    }
    return true;
}

// Writes 3 bytes and then 6 per stop, the size length() reports: two stops take 15 bytes. The
// count field is 16 bits wide, so the number of stops must fit it.
void ColorLine::put(Stream* s) const
{
    s->b(extend);
    s->us(static_cast<uint16_t>(colorStops.size()));
    for (ColorStop const& c : colorStops) c.put(s);
}

bool ColorLine::operator==(ColorLine const& o) const
{
    return colorStops == o.colorStops && extend == o.extend;
}

bool ColorLine::operator<(ColorLine const& o) const
{
    // The shorter line sorts first whatever its colours. This also makes the index in the loop
    // below valid for both lines.
    if (colorStops.size() != o.colorStops.size()) return colorStops.size() < o.colorStops.size();
    for (size_t i = 0; i < colorStops.size(); ++i)
        if (!(colorStops[i] == o.colorStops[i])) return colorStops[i] < o.colorStops[i];
    return extend < o.extend;
}

void _convert_gradient_line(ColorLine& line, ts::Gradient const& g, ColorSet& colors)
{
    // Clearing first lets a line be filled again. Colours entered in the set by an earlier filling
    // stay there and keep their indices.
    line.colorStops.clear();
    line.colorStops.reserve(g.stops.size());
    for (ts::GradientStop const& s : g.stops) line.colorStops.emplace_back(s, colors);
    // The file's numbers are given case by case, so they do not depend on the order of the
    // library's enumerators. ColorBrush::brush() applies the inverse mapping.
    switch (g.spread) {
    case ts::Gradient::Pad: line.extend = 0; break;
    case ts::Gradient::Reflect: line.extend = 2; break;
    case ts::Gradient::Repeat: line.extend = 1; break;
    }
}

// ColorBrush

ColorBrush::ColorBrush(ts::Brush const& b, ColorSet& colors)
{
    if (b.kind == ts::Brush::Solid) {
        kind = Solid;
        color.paletteIndex = static_cast<uint16_t>(_append_color(b.solid, colors));
        color.alpha = f2dot14(1.0);
        return;
    }
    // A brush that is neither solid nor a gradient leaves kind at None and enters no colour in the
    // set.
    if (b.kind != ts::Brush::Gradient) return;
    ts::Gradient const& g = b.gradient;
    _convert_gradient_line(colorLine, g, colors);
    switch (g.kind) {
    case 1:
        kind = Linear;
        x0 = word(g.start.x);
        y0 = word(g.start.y);
        x1 = word(g.finish.x);
        y1 = word(g.finish.y);
        // The gradient vector turned a quarter turn clockwise keeps the bands perpendicular to it.
        x2 = word(g.start.x + (g.finish.y - g.start.y));
        // For a vector from (0, 0) to (100, 0) the third point is (0, -100).
        y2 = word(g.start.y - (g.finish.x - g.start.x));
        break;
    case 2:
        kind = Radial;
        x0 = word(g.start.x);
        y0 = word(g.start.y);
        x1 = word(g.finish.x);
        y1 = word(g.finish.y);
        radius0 = uword(g.focal_radius);
        radius1 = uword(g.center_radius);
        break;
    case 3: {
        kind = Sweep;
        x0 = word(g.start.x);
        y0 = word(g.start.y);
        double h = g.angle - 90;
        // The remainder is what repeated additions of 360 would reach, without a loop as long as
        // the angle is large.
        if (!std::isfinite(h)) h = 360;
        if (h <= 0) h = std::fmod(h, 360.0);
        // An angle of -300 gives h = -390, the remainder makes it -30 and this step 330.
        if (h <= 0) h += 360;
        // The two angles lie 2 half turns apart, one full sweep. An angle of 180 gives h = 90, so
        // the sweep runs from -1.5 to 0.5.
        startAngle = f2dot14(h / 180 - 2);
        endAngle = f2dot14(h / 180);
        break;
    }
    default: break;
    }
}

bool ColorBrush::brush(ts::Brush& out, tCpal const* cpal) const
{
    out.gradient.matrix = transform.mtx();
    // Stops are appended without clearing, so a brush that already had some would keep them in
    // front of these.
    for (ColorStop const& s : colorLine.colorStops)
        out.gradient.stops.emplace_back(s.stopOffset.number(), s.color.color(cpal));
    // An extend byte other than 1 or 2, possible in a record that was read, counts as Pad.
    out.gradient.spread = colorLine.extend == 1 ? ts::Gradient::Repeat
                          : colorLine.extend == 2 ? ts::Gradient::Reflect
                                                  : ts::Gradient::Pad;
    ts::Point const p0(x0.value, y0.value);
    ts::Point const p1(x1.value, y1.value);
    switch (kind) {
    case Solid:
        out.kind = ts::Brush::Solid;
        out.solid = color.color(cpal);
        break;
    case Linear: {
        out.kind = ts::Brush::Gradient;
        out.gradient.kind = 1;
        ts::Point const p2(x2.value, y2.value);
        // The library gradient has no third point, so the start is moved along the band direction
        // until the vector stands square to the bands. With p0 (0, 0), p1 (100, 50) and p2 (0,
        // -100), u is (0, -1), along is -50 and the start becomes (0, 50), level with the finish.
        ts::Point const u = (p2 - p0).direction();
        ts::Point const d = p1 - p0;
        double const along = d.x * u.x + d.y * u.y;
        out.gradient.start = p0 + u * along;
        out.gradient.finish = p1;
        break;
    }
    case Radial:
        out.kind = ts::Brush::Gradient;
        out.gradient.kind = 2;
        out.gradient.start = p0;
        out.gradient.finish = p1;
        out.gradient.focal_radius = radius0.value;
        out.gradient.center_radius = radius1.value;
        break;
    case Sweep: {
        out.kind = ts::Brush::Gradient;
        out.gradient.kind = 3;
        out.gradient.start = p0;
        // Undoes the shift by 90 degrees from the constructor. The result may differ from the
        // original angle by a full turn: 180 was stored as -1.5 and returns as -180, the same
        // direction.
        double a = startAngle.number() * 180 + 90;
        if (a > 360) a -= 360;
        out.gradient.angle = a;
        break;
    }
    default: break;
    }
    return true;
}

// A gradient has no alpha of its own, so the factor goes into each stop, while a solid takes it in
// its colour. Half on half gives 0x1000, a quarter. Other kinds are left alone.
void ColorBrush::multiplyAlpha(VarF2Dot14 a)
{
    if (a.value.value == 0x4000) return;
    double const f = a.number();
    if (kind >= Linear && kind <= Sweep) {
        for (ColorStop& s : colorLine.colorStops) s.color.alpha.value = F2_14(s.color.alpha.number() * f);
    } else if (kind == Solid) {
        color.alpha.value = F2_14(color.alpha.number() * f);
    }
}

void ColorBrush::multiplyColor(ColorBrush const& other)
{
    // Only the other brush's alpha counts; its palette entry is ignored, and a brush that is not
    // solid changes nothing.
    if (other.kind == Solid) multiplyAlpha(other.color.alpha);
}

bool ColorBrush::operator==(ColorBrush const& o) const
{
    if (kind != o.kind || !(transform == o.transform)) return false;
    // Only the fields the kind uses are compared, so values left in the others cannot make equal
    // fills differ. A field added here must be added to operator< as well, or the two disagree.
    switch (kind) {
    case Solid: return color == o.color;
    case Linear:
        return colorLine == o.colorLine && x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 &&
               y2 == o.y2;
    case Radial:
        return colorLine == o.colorLine && x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 &&
               radius0 == o.radius0 && radius1 == o.radius1;
    case Sweep:
        return colorLine == o.colorLine && x0 == o.x0 && y0 == o.y0 && startAngle == o.startAngle &&
               endAngle == o.endAngle;
    default: return true;
    }
}

namespace {

// Lexicographic order over a run of values of one kind; 0 when all are equal.
template <typename V>
int compareRun(std::initializer_list<std::pair<V const*, V const*>> pairs)
{
    // Earlier pairs outweigh later ones: (1, 9) sorts before (2, 0).
    for (auto const& p : pairs)
        if (!(*p.first == *p.second)) return *p.first < *p.second ? -1 : 1;
    return 0;
}

} // namespace

bool ColorBrush::operator<(ColorBrush const& o) const
{
    if (kind != o.kind) return kind < o.kind;
    if (!(transform == o.transform)) return transform < o.transform;
    if (kind == Solid) return color < o.color;
    // The remaining kinds have nothing more to compare, which matches operator== returning true
    // for them.
    if (kind < Linear || kind > Sweep) return false;
    if (!(colorLine == o.colorLine)) return colorLine < o.colorLine;
    int c = compareRun<VarShort>({{&x0, &o.x0}, {&y0, &o.y0}});
    if (c) return c < 0;
    if (kind == Linear) return compareRun<VarShort>({{&x1, &o.x1}, {&y1, &o.y1}, {&x2, &o.x2}, {&y2, &o.y2}}) < 0;
    if (kind == Radial) {
        c = compareRun<VarShort>({{&x1, &o.x1}, {&y1, &o.y1}});
        if (c) return c < 0;
        return compareRun<VarUShort>({{&radius0, &o.radius0}, {&radius1, &o.radius1}}) < 0;
    }
    return compareRun<VarF2Dot14>({{&startAngle, &o.startAngle}, {&endAngle, &o.endAngle}}) < 0;
}

} // namespace ot
