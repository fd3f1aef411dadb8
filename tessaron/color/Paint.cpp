// Paint records of COLR version 1: binary form, lengths and keys; reading a table's paint graph
// and flattening it into layered components.
#include "tessaron/color/Paint.h"

#include "tessaron/color/Colr.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <cmath>
#include <iterator>
#include <memory>

namespace ot {

namespace {

// Builds the text keys of the paints by appending the parts from left to right with one space
// between them: "5", "12" and "300" give "5 12 300". The spaces keep neighbouring numbers apart;
// without them 1, 23 and 12, 3 would both end up as "123".
template <typename... A>
std::string joined(A const&... parts)
{
    std::string out;
    ((out += (out.empty() ? "" : " "), out += parts), ...);
    return out;
}

std::string u(uint64_t v)
{
    return std::to_string(v);
}

// Paints with offsets read only from a usable stream: a missing or failed one is code 2.
void needStream(Stream* s)
{
    // This has to run before ownPosition, which turns a position that is not positive into 0 and
    // would let a bad stream yield plausible but wrong child offsets.
    if (!s || !s->in || s->in->fail()) throw Exception(2);
}

} // namespace

// PaintBase

void PaintBase::buildKey()
{
    // The format number opens the key in the derived classes too, so paints of different formats
    // cannot share a key even when their fields agree.
    key = head();
}

bool PaintBase::get(Stream*)
{
    // A class that does not override get counts as unreadable: get_paint turns this false into
    // exception code 61.
    return false;
}

void PaintBase::put(Stream*) const {}

// Must be called before any field is read, because it takes the stream to stand one byte past the
// format byte. With base 1000 and the stream at 1041, the format byte is at 1040 and the result is
// 1041 - 1 - 1000 = 40.
uint32_t PaintBase::ownPosition(Stream* s) const
{
    std::streamoff const p = s->tellg();
    uint64_t const at = p > 0 ? uint64_t(p) : 0;
    uint64_t const b = table ? table->base : 0;
    // A position before the table's first paint byte would wrap around in the unsigned
    // subtraction, so it gives 0 instead.
    return at >= b + 1 ? static_cast<uint32_t>(at - 1 - b) : 0;
}

// Format 1

void PaintColrLayers::buildKey()
{
    key = joined(head(), u(firstLayerIndex), u(numLayers));
}

bool PaintColrLayers::get(Stream* s)
{
    numLayers = s->b();
    firstLayerIndex = s->ul();
    return true;
}

void PaintColrLayers::put(Stream* s) const
{
    s->b(numLayers);
    s->ul(firstLayerIndex);
}

// Formats 2, 3

void PaintSolid::buildKey()
{
    // varIndexBase goes into the key for both formats; get leaves it at its initial 0 for format
    // 2, so it adds nothing that could tell two such paints apart.
    key = joined(head(), color.key(), u(varIndexBase));
}

bool PaintSolid::get(Stream* s)
{
    color.get(s);
    // The odd format carries four more bytes, which is the difference between the lengths 9 and 5.
    if (variable()) varIndexBase = s->ul();
    return true;
}

void PaintSolid::put(Stream* s) const
{
    color.put(s);
    if (variable()) s->ul(varIndexBase);
}

// Formats 4, 5

void PaintLinearGradient::buildKey()
{
    // The key names the colour line by its offset field and not by its stops, so it is meaningful
    // only once that field has its final value.
    key = joined(head(), u(colorLineOffset), x0.key(), y0.key(), x1.key(), y1.key(), x2.key(), y2.key(),
                 u(varIndexBase));
}

// Reads the whole record before asking the table for the colour line, because get_color_line moves
// the stream and does not put it back.
bool PaintLinearGradient::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    // The stored offset counts from this paint's format byte; adding the paint's own position
    // makes it count from the table start. A paint at 40 with a stored offset of 16 refers to a
    // colour line at 56.
    colorLineOffset = s->u24() + pos;
    for (VarShort* v : {&x0, &y0, &x1, &y1, &x2, &y2}) v->get(s);
    if (variable()) varIndexBase = s->ul();
    // The colour line's key is its position, so colorLine and colorLineOffset hold the same number
    // after a read.
    colorLine = table->get_color_line(colorLineOffset, s, variable());
    return true;
}

void PaintLinearGradient::put(Stream* s) const
{
    s->u24(colorLineOffset);
    for (VarShort const* v : {&x0, &y0, &x1, &y1, &x2, &y2}) v->put(s);
    if (variable()) s->ul(varIndexBase);
}

// Formats 6, 7

void PaintRadialGradient::buildKey()
{
    key = joined(head(), u(colorLineOffset), x0.key(), y0.key(), radius0.key(), x1.key(), y1.key(), radius1.key(),
                 u(varIndexBase));
}

// Works as the linear gradient does, but the fields are read one by one: a radius follows each
// centre point, and it has another type than the coordinates, so a single loop over them would not
// fit.
bool PaintRadialGradient::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    colorLineOffset = s->u24() + pos;
    x0.get(s);
    y0.get(s);
    radius0.get(s);
    x1.get(s);
    y1.get(s);
    radius1.get(s);
    if (variable()) varIndexBase = s->ul();
    colorLine = table->get_color_line(colorLineOffset, s, variable());
    return true;
}

void PaintRadialGradient::put(Stream* s) const
{
    s->u24(colorLineOffset);
    x0.put(s);
    y0.put(s);
    radius0.put(s);
    x1.put(s);
    y1.put(s);
    radius1.put(s);
    if (variable()) s->ul(varIndexBase);
}

// Formats 8, 9

void PaintConicalGradient::buildKey()
{
    key = joined(head(), u(colorLineOffset), centerX.key(), centerY.key(), startAngle.key(), endAngle.key(),
                 u(varIndexBase));
}

// The two angles take the place of a second point and the radii. The record is 1 + 3 + 4 + 4 = 12
// bytes, or 16 with the variation index.
bool PaintConicalGradient::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    colorLineOffset = s->u24() + pos;
    centerX.get(s);
    centerY.get(s);
    startAngle.get(s);
    endAngle.get(s);
    if (variable()) varIndexBase = s->ul();
    colorLine = table->get_color_line(colorLineOffset, s, variable());
    return true;
}

void PaintConicalGradient::put(Stream* s) const
{
    s->u24(colorLineOffset);
    centerX.put(s);
    centerY.put(s);
    startAngle.put(s);
    endAngle.put(s);
    if (variable()) s->ul(varIndexBase);
}

// Format 10

void PaintGlyph::buildKey()
{
    key = joined(head(), u(paintOffset), u(glyphID));
}

bool PaintGlyph::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    paintOffset = s->u24() + pos;
    glyphID = s->us();
    // The child comes last: get_paint seeks to the child and reads its whole sub-graph, so a field
    // read after this call would come from the wrong place.
    paint = table->get_paint(paintOffset, s);
    return true;
}

void PaintGlyph::put(Stream* s) const
{
    s->u24(paintOffset);
    s->us(glyphID);
}

// Format 11

void PaintColrGlyph::buildKey()
{
    key = joined(head(), u(glyphID));
}

bool PaintColrGlyph::get(Stream* s)
{
    glyphID = s->us();
    return true;
}

void PaintColrGlyph::put(Stream* s) const
{
    s->us(glyphID);
}

// Formats 12, 13

void PaintTransformed::buildKey()
{
    // The matrix values are not part of the key; transformOffset stands for them, so two paints
    // match only when they point at the same matrix record.
    key = joined(head(), u(paintOffset), u(transformOffset), u(varIndexBase));
}

// The matrix lies outside the paint record, at its own offset. That is why length() is 7 for both
// formats and why this method needs a range check of its own before it seeks.
bool PaintTransformed::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    paintOffset = s->u24() + pos;
    transformOffset = s->u24() + pos;
    // Six four-byte numbers make 24 bytes, and the variable format has a four-byte index after
    // them. The sum is made in 64 bits so that a huge offset cannot wrap around and pass the
    // check.
    if (uint64_t(transformOffset) + (variable() ? 28 : 24) > table->limit) throw Exception(2);
    s->seekg(table->base + transformOffset);
    transform.get(s);
    // The variation index follows the matrix, not the two offsets, so it has to be read here,
    // before the child moves the stream.
    if (variable()) varIndexBase = s->ul();
    paint = table->get_paint(paintOffset, s);
    return true;
}

// Writes just the two offsets. The matrix and its variation index belong to the separate record
// that transformOffset refers to, so whoever writes the table has to write them there.
void PaintTransformed::put(Stream* s) const
{
    s->u24(paintOffset);
    s->u24(transformOffset);
}

// Formats 14, 15

void PaintTranslate::buildKey()
{
    key = joined(head(), u(paintOffset), dx.key(), dy.key(), u(varIndexBase));
}

bool PaintTranslate::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    paintOffset = s->u24() + pos;
    dx.get(s);
    dy.get(s);
    if (variable()) varIndexBase = s->ul();
    paint = table->get_paint(paintOffset, s);
    return true;
}

void PaintTranslate::put(Stream* s) const
{
    s->u24(paintOffset);
    dx.put(s);
    dy.put(s);
    if (variable()) s->ul(varIndexBase);
}

// Formats 16 to 23

uint32_t PaintScale::length() const
{
    // Counts 1 byte of format, 3 of offset, 2 for each stored scale factor, 4 for a centre and 4
    // for a variation index. Format 16 gives 1 + 3 + 4 = 8; format 23, with one factor, a centre
    // and an index, gives 1 + 3 + 2 + 4 + 4 = 14. get_paint checks this length against the table
    // before get runs, so it must match what get reads.
    switch (format) {
    case 16: return 8;
    case 17: return 12;
    case 18: return 12;
    case 19: return 16;
    case 20: return 6;
    case 21: return 10;
    case 22: return 10;
    case 23: return 14;
    default: return 8;
    }
}

void PaintScale::buildKey()
{
    key = joined(head(), u(paintOffset), scaleX.key(), scaleY.key(), centerX.key(), centerY.key(), u(varIndexBase));
}

bool PaintScale::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    paintOffset = s->u24() + pos;
    // A uniform format stores one factor, which is copied to scaleY so that buildKey and decode
    // need not tell the formats apart.
    scaleX.get(s);
    if (uniform())
        scaleY = scaleX;
    else
        scaleY.get(s);
    if (centred()) {
        centerX.get(s);
        centerY.get(s);
    }
    if (variable()) varIndexBase = s->ul();
    paint = table->get_paint(paintOffset, s);
    return true;
}

void PaintScale::put(Stream* s) const
{
    s->u24(paintOffset);
    scaleX.put(s);
    // The mirror of get: a second factor written for a uniform format would shift every field
    // after it.
    if (!uniform()) scaleY.put(s);
    if (centred()) {
        centerX.put(s);
        centerY.put(s);
    }
    if (variable()) s->ul(varIndexBase);
}

// Formats 24 to 27

uint32_t PaintRotate::length() const
{
    // Format, offset and angle take 1 + 3 + 2 = 6 bytes and a centre adds 4, so formats 24 to 27
    // are 6, 10, 10 and 14 bytes long.
    uint32_t n = format >= 26 ? 10 : 6;
    return variable() ? n + 4 : n;
}

void PaintRotate::buildKey()
{
    key = joined(head(), u(paintOffset), angle.key(), centerX.key(), centerY.key(), u(varIndexBase));
}

bool PaintRotate::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    paintOffset = s->u24() + pos;
    angle.get(s);
    // Formats 24 and 25 have no centre; the centre fields then keep their initial values, which
    // decode still uses.
    if (format >= 26) {
        centerX.get(s);
        centerY.get(s);
    }
    if (variable()) varIndexBase = s->ul();
    paint = table->get_paint(paintOffset, s);
    return true;
}

void PaintRotate::put(Stream* s) const
{
    s->u24(paintOffset);
    angle.put(s);
    if (format >= 26) {
        centerX.put(s);
        centerY.put(s);
    }
    if (variable()) s->ul(varIndexBase);
}

// Formats 28 to 31

uint32_t PaintSkew::length() const
{
    // As for the rotation but with two angles: formats 28 to 31 are 8, 12, 12 and 16 bytes long.
    uint32_t n = format >= 30 ? 12 : 8;
    return variable() ? n + 4 : n;
}

void PaintSkew::buildKey()
{
    key = joined(head(), u(paintOffset), xSkewAngle.key(), ySkewAngle.key(), centerX.key(), centerY.key(),
                 u(varIndexBase));
}

bool PaintSkew::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    paintOffset = s->u24() + pos;
    xSkewAngle.get(s);
    ySkewAngle.get(s);
    if (format >= 30) {
        centerX.get(s);
        centerY.get(s);
    }
    if (variable()) varIndexBase = s->ul();
    paint = table->get_paint(paintOffset, s);
    return true;
}

void PaintSkew::put(Stream* s) const
{
    s->u24(paintOffset);
    xSkewAngle.put(s);
    ySkewAngle.put(s);
    if (format >= 30) {
        centerX.put(s);
        centerY.put(s);
    }
    if (variable()) s->ul(varIndexBase);
}

// Format 32

void PaintComposite::buildKey()
{
    key = joined(head(), u(sourcePaintOffset), u(compositeMode), u(backdropPaintOffset));
}

// Both offsets and the mode between them are read before either child, since the first get_paint
// call already moves the stream away from this record.
bool PaintComposite::get(Stream* s)
{
    needStream(s);
    uint32_t const pos = ownPosition(s);
    sourcePaintOffset = s->u24() + pos;
    compositeMode = s->b();
    backdropPaintOffset = s->u24() + pos;
    sourcePaint = table->get_paint(sourcePaintOffset, s);
    backdropPaint = table->get_paint(backdropPaintOffset, s);
    return true;
}

void PaintComposite::put(Stream* s) const
{
    s->u24(sourcePaintOffset);
    s->b(compositeMode);
    s->u24(backdropPaintOffset);
}

// PaintTable

PaintTable::~PaintTable()
{
    // The map owns its paints, so one object must not be stored under two keys, or it would be
    // deleted twice.
    for (auto& p : paints) delete p.second;
}

// Makes an empty paint of the class for a format, or null for 0 and for numbers above 32. The
// caller owns the result until it is stored in paints.
PaintBase* PaintTable::factory(uint8_t format)
{
    PaintBase* p = nullptr;
    if (format == 1)
        p = new PaintColrLayers;
    else if (format <= 3 && format >= 2)
        p = new PaintSolid;
    else if (format <= 5 && format >= 4)
        p = new PaintLinearGradient;
    else if (format <= 7 && format >= 6)
        p = new PaintRadialGradient;
    else if (format <= 9 && format >= 8)
        p = new PaintConicalGradient;
    else if (format == 10)
        p = new PaintGlyph;
    else if (format == 11)
        p = new PaintColrGlyph;
    else if (format <= 13 && format >= 12)
        p = new PaintTransformed;
    else if (format <= 15 && format >= 14)
        p = new PaintTranslate;
    else if (format <= 23 && format >= 16)
        p = new PaintScale;
    else if (format <= 27 && format >= 24)
        p = new PaintRotate;
    else if (format <= 31 && format >= 28)
        p = new PaintSkew;
    else if (format == 32)
        p = new PaintComposite;
    if (!p) return nullptr;
    // The format must be set before length() or get is called: one class serves several formats,
    // and both methods choose the record's layout by it. The table pointer is what get uses to
    // load children and colour lines.
    p->format = format;
    p->table = this;
    return p;
}

// Loads the paint at a position counted from the table start, together with everything below it,
// and returns that position as its key. A paint already loaded is reused, so a shared sub-graph is
// read once. The stream may be left anywhere. A returned key does not prove that a paint exists,
// so users go through lookup and handle null.
uint32_t PaintTable::get_paint(uint32_t key, Stream* s)
{
    if (!s) throw Exception(2);
    if (paints.count(key)) return key;
    // A paint that leads back to itself, or a chain deeper than the limit, is not followed: the
    // key stays without a paint and the branch flattens to nothing.
    if (reading_.count(key) || readDepth_ >= kMaxDepth) {
        // Nothing is stored for the key here, so a branch refused for its depth can still be
        // loaded later when a shorter path reaches it.
        cutOff_ = true;
        return key;
    }
    // The format byte must lie inside the table before it is read; the full length can be checked
    // only once the format is known.
    if (uint64_t(key) + 1 > limit) throw Exception(2);
    s->seekg(base + key);
    uint8_t const format = s->b();
    std::unique_ptr<PaintBase> p(factory(format));
    if (!p) throw Exception(60);
    if (uint64_t(key) + p->length() > limit) throw Exception(2);
    // While its children are read, the key is marked as in progress, which is how a link back to
    // it is noticed. The mark and the depth count are undone on both ways out, so an exception
    // leaves no key blocked for later reads.
    reading_.insert(key);
    ++readDepth_;
    bool ok = false;
    try {
        ok = p->get(s);
    } catch (...) {
        reading_.erase(key);
        --readDepth_;
        throw;
    }
    reading_.erase(key);
    --readDepth_;
    if (!ok) throw Exception(61);
    // Ownership passes to the map here; until then the unique_ptr frees the paint if anything
    // throws.
    if (!paints.count(key)) paints[key] = p.release();
    return key;
}

// Loads the colour line at a position from the table start, once per position, and returns that
// position as its key. The count is read first, so that the size of the whole line can be checked
// before any stop is read.
uint32_t PaintTable::get_color_line(uint32_t key, Stream* s, bool variable)
{
    if (!s) throw Exception(2);
    if (colorLines.count(key)) return key;
    if (uint64_t(key) + 3 > limit) throw Exception(2);
    // The count follows a single leading byte, so this skips that byte; the later seek goes back
    // for the full read.
    s->seekg(base + key + 1);
    unsigned const count = s->us();
    // Three bytes of header and 6 bytes a stop, or 10 in a variable line. A line at 200 with 3
    // stops ends at 200 + 3 + 18 = 221, or at 233 when variable, and must not pass the limit.
    if (uint64_t(key) + 3 + uint64_t(count) * (variable ? 10 : 6) > limit) throw Exception(2);
    s->seekg(base + key);
    ColorLine line;
    line.get(s, variable);
    colorLines[key] = line;
    return key;
}

// Uses find and not the index operator, which would add a null entry for an absent key and make
// get_paint take it for a loaded paint.
PaintBase* PaintTable::lookup(uint32_t key) const
{
    auto it = paints.find(key);
    return it == paints.end() ? nullptr : it->second;
}

namespace {

// Checks that the object's class fits its format number, since decode and decodeFill pick static
// casts by the format alone. The tests run upward and the last line takes the rest, so the caller
// must already have limited the format to 1..32.
bool classMatches(PaintBase const* p)
{
    uint8_t const f = p->format;
    if (f == 1) return dynamic_cast<PaintColrLayers const*>(p);
    if (f <= 3) return dynamic_cast<PaintSolid const*>(p);
    if (f <= 5) return dynamic_cast<PaintLinearGradient const*>(p);
    if (f <= 7) return dynamic_cast<PaintRadialGradient const*>(p);
    if (f <= 9) return dynamic_cast<PaintConicalGradient const*>(p);
    if (f == 10) return dynamic_cast<PaintGlyph const*>(p);
    if (f == 11) return dynamic_cast<PaintColrGlyph const*>(p);
    if (f <= 13) return dynamic_cast<PaintTransformed const*>(p);
    if (f <= 15) return dynamic_cast<PaintTranslate const*>(p);
    if (f <= 23) return dynamic_cast<PaintScale const*>(p);
    if (f <= 27) return dynamic_cast<PaintRotate const*>(p);
    if (f <= 31) return dynamic_cast<PaintSkew const*>(p);
    return dynamic_cast<PaintComposite const*>(p);
}

using Components = std::list<COLRcomponentV1>;

// The last pending component collects glyphs and transforms until a fill or a glyph reference
// completes it; one is created when none is waiting.
COLRcomponentV1& current(Components& pending)
{
    if (pending.empty()) pending.emplace_back();
    return pending.back();
}

// Gives a component without glyphs for a transform to act on. If the last one already has a glyph,
// a new one is opened, so a transform found below a glyph does not move that glyph's outline.
COLRcomponentV1& bareCurrent(Components& pending)
{
    if (pending.empty() || !pending.back().glyphs.empty()) pending.emplace_back();
    return pending.back();
}

// Moves the list node itself, with no copy. The source list must not be empty, as there would be
// no last element to step back to.
void moveLast(Components& from, Components& to)
{
    to.splice(to.end(), from, std::prev(from.end()));
}

void moveAll(bool ok, Components& from, Components& to)
{
    if (ok && !from.empty()) to.splice(to.end(), from);
}

// A transform paint acts on what its child draws, and the transforms around it act after it: the
// accumulated outer transform M becomes X followed by M.
void inner(ts::Matrix& m, ts::Matrix const& x)
{
    // With an outer shift of 10 and a new scale of 2, the point 3 goes to 6 and then to 16; the
    // opposite order would give 26.
    m = x * m;
}

// X about the centre (the centre moved to the origin, X, the centre moved back), then M.
void aroundCentre(ts::Matrix& m, ts::Matrix const& x, double cx, double cy)
{
    // Scaling by 2 about 100 takes 110 to 10, then to 20, then to 120, while 100 itself stays in
    // place.
    inner(m, ts::Matrix(1, 0, 0, 1, -cx, -cy) * x * ts::Matrix(1, 0, 0, 1, cx, cy));
}

} // namespace

// A child that was cut off while reading, or was never loaded, has no paint, and its branch
// reports false.
bool PaintTable::decodeChild(uint32_t child, Components& output, Components& pending)
{
    PaintBase* p = lookup(child);
    return p ? decode(p, output, pending) : false;
}

// Ends a branch: builds the brush, gives it to the last pending component and moves that component
// to the output. The brush member is set even when no component is waiting and the result is
// false; decode's composite case relies on this to learn the backdrop's colour.
bool PaintTable::decodeFill(PaintBase* paint, Components& output, Components& pending)
{
    Affine2x3 gradientTransform;
    if (paint->format <= 3) {
        while (!pending.empty() && pending.back().glyphs.empty()) pending.pop_back();
        // The brush is a member that outlives the call, so it is reset first, or values of an
        // earlier gradient would remain in it.
        brush = ColorBrush();
        brush.kind = ColorBrush::Solid;
        brush.color = static_cast<PaintSolid*>(paint)->color;
    } else {
        // Transforms between the last glyph and the gradient move the gradient, not the outline.
        while (!pending.empty() && pending.back().glyphs.empty()) {
            gradientTransform = pending.back().transform;
            pending.pop_back();
        }
        brush = ColorBrush();
        auto takeLine = [this](uint32_t k) {
            ColorLine const& line = colorLines[k];
            brush.colorLine.extend = line.extend;
            brush.colorLine.colorStops = line.colorStops;
        };
        if (auto* g = dynamic_cast<PaintLinearGradient*>(paint)) {
            brush.kind = ColorBrush::Linear;
            takeLine(g->colorLine);
            brush.x0 = g->x0;
            brush.y0 = g->y0;
            brush.x1 = g->x1;
            brush.y1 = g->y1;
            brush.x2 = g->x2;
            brush.y2 = g->y2;
        } else if (auto* r = dynamic_cast<PaintRadialGradient*>(paint)) {
            brush.kind = ColorBrush::Radial;
            takeLine(r->colorLine);
            brush.x0 = r->x0;
            brush.y0 = r->y0;
            brush.x1 = r->x1;
            brush.y1 = r->y1;
            brush.radius0 = r->radius0;
            brush.radius1 = r->radius1;
        } else if (auto* c = dynamic_cast<PaintConicalGradient*>(paint)) {
            brush.kind = ColorBrush::Sweep;
            takeLine(c->colorLine);
            // A sweep has one centre, which is stored in both points of the brush.
            brush.x0 = c->centerX;
            brush.y0 = c->centerY;
            brush.x1 = c->centerX;
            brush.y1 = c->centerY;
            brush.startAngle = c->startAngle;
            brush.endAngle = c->endAngle;
        }
        brush.transform = gradientTransform;
    }
    // A fill with no glyph around it has no shape to colour and draws nothing.
    if (pending.empty()) return false;
    pending.back().brush = brush;
    moveLast(pending, output);
    return true;
}

// Walks down from a paint, gathering glyphs and transforms in pending, and appends finished
// components to output. True does not promise that something was added: a layer list returns true
// even if none of its layers drew.
bool PaintTable::decode(PaintBase* paint, Components& output, Components& pending)
{
    if (!paint || paint->format < 1 || paint->format > 32 || !classMatches(paint)) return false;
    // A graph that leads back into a paint being flattened, runs deeper than the limit, or makes
    // one glyph visit more paints than the budget is cut off there.
    if (open_.count(paint) || int(open_.size()) >= kMaxDepth || ++visits_ > kMaxVisits) {
        cutOff_ = true;
        return false;
    }
    // Takes the paint out of the open set on every return and on an exception. The set therefore
    // holds just the chain of paints above the current one, and a shared sub-graph may be
    // flattened again from another branch.
    struct Open {
        std::set<PaintBase const*>& set;
        PaintBase const* p;
        ~Open() { set.erase(p); }
    } open{open_, paint};
    open_.insert(paint);

    uint8_t const f = paint->format;
    if (f == 1) {
        auto* layersPaint = static_cast<PaintColrLayers*>(paint);
        for (unsigned i = 0; i < layersPaint->numLayers; ++i) {
            // The sum is made in 64 bits: in 32 bits a first index of 0xFFFFFFFF plus 1 would wrap
            // to 0 and pick the first layer. Indexes past the end of the layer list are skipped.
            uint64_t const at = uint64_t(layersPaint->firstLayerIndex) + i;
            if (at >= layers.size()) continue;
            // Fresh lists for each layer keep one layer's unfinished components out of the next; a
            // layer that fails is dropped and the others still count.
            Components out, pend;
            if (decode(lookup(layers[size_t(at)]), out, pend)) output.splice(output.end(), out);
        }
        return true;
    }
    if (f <= 9) return decodeFill(paint, output, pending);
    if (f == 10) {
        auto* g = static_cast<PaintGlyph*>(paint);
        // The glyph joins the component that holds the transforms met above it, so those apply to
        // its outline.
        current(pending).glyphs.push_back(g->glyphID);
        return decodeChild(g->paint, output, pending);
    }
    if (f == 11) {
        auto* g = static_cast<PaintColrGlyph*>(paint);
        COLRcomponentV1& c = current(pending);
        // The referenced glyph is not expanded here: the component records its number as text with
        // the transform gathered so far, and moves to the output without a fill.
        c.components.emplace_back(std::to_string(g->glyphID), c.transform.mtx());
        moveLast(pending, output);
        return true;
    }
    if (f <= 13) {
        auto* t = static_cast<PaintTransformed*>(paint);
        Affine2x3& a = bareCurrent(pending).transform;
        if (a.isDefault) {
            // The first transform is copied as it was read; only a further one has to be combined
            // through matrices.
            a = t->transform;
        } else {
            ts::Matrix m = a.mtx();
            inner(m, t->transform.mtx());
            a.assign(m);
        }
        return decodeChild(t->paint, output, pending);
    }
    if (f <= 15) {
        auto* t = static_cast<PaintTranslate*>(paint);
        Affine2x3& a = bareCurrent(pending).transform;
        if (a.isDefault) {
            a.dx = VarFixed(TTFixed(double(t->dx.value)));
            a.dy = VarFixed(TTFixed(double(t->dy.value)));
            // Without this the next transform below would take the component for untouched and
            // overwrite the shift instead of combining with it.
            a.isDefault = false;
        } else {
            ts::Matrix m = a.mtx();
            inner(m, ts::Matrix(1, 0, 0, 1, t->dx.value, t->dy.value));
            a.assign(m);
        }
        return decodeChild(t->paint, output, pending);
    }
    if (f <= 31) {
        Affine2x3& a = bareCurrent(pending).transform;
        ts::Matrix m = a.mtx();
        uint32_t child = 0;
        if (f <= 23) {
            auto* p = static_cast<PaintScale*>(paint);
            aroundCentre(m, ts::Matrix(p->scaleX.number(), 0, 0, p->scaleY.number(), 0, 0), p->centerX.value,
                         p->centerY.value);
            child = p->paint;
        } else if (f <= 27) {
            auto* p = static_cast<PaintRotate*>(paint);
            // The angle counts in half turns, so a stored 0.5 has the size of a quarter turn, pi /
            // 2.
            double const t = -p->angle.number() * M_PI;
            double const cx = p->centerX.value;
            double const cy = p->centerY.value;
            double const c = std::cos(t);
            double const s = std::sin(t);
            // The last two terms keep the centre in place. For x, cx * c - cy * s + (cx - cx * c +
            // cy * s) = cx, and y works out likewise.
            inner(m, ts::Matrix(c, s, -s, c, cx - cx * c + cy * s, cy - cx * s - cy * c));
            child = p->paint;
        } else {
            auto* p = static_cast<PaintSkew*>(paint);
            // The same half-turn unit: 0.25 becomes pi / 4, whose tangent is 1.
            double const xa = p->xSkewAngle.number() * M_PI;
            double const ya = p->ySkewAngle.number() * M_PI;
            aroundCentre(m, ts::Matrix(1, std::tan(xa), -std::tan(ya), 1, 0, 0), p->centerX.value,
                         p->centerY.value);
            child = p->paint;
        }
        // The result must be stored before the child is flattened, because the child may combine
        // with this transform or move the component to the output.
        a.assign(m);
        return decodeChild(child, output, pending);
    }
    auto* comp = static_cast<PaintComposite*>(paint);
    Components backdrop, source, pendB, pendS;
    bool const okB = decode(lookup(comp->backdropPaint), backdrop, pendB);
    // Saved before the source is flattened, since the source's fills overwrite the brush member.
    ColorBrush const backdropBrush = brush;
    bool const okS = decode(lookup(comp->sourcePaint), source, pendS);
    // Blending is reduced to which side is kept and in what order. Modes not listed put the
    // backdrop first and the source after it; modes 4 and 10 do the reverse.
    switch (comp->compositeMode) {
    case 0: break;
    case 1:
    case 7: moveAll(okS, source, output); break;
    case 2:
    case 6:
    case 8: moveAll(okB, backdrop, output); break;
    case 4:
    case 10:
        moveAll(okS, source, output);
        moveAll(okB, backdrop, output);
        break;
    case 5:
        // Mode 5 drops the backdrop's own components and keeps the source, with a solid backdrop's
        // alpha multiplied into its brushes. It does not test okB, because a bare solid backdrop
        // reports false yet still leaves its colour in the brush.
        if (backdropBrush.kind == ColorBrush::Solid)
            for (COLRcomponentV1& c : source) c.brush.multiplyAlpha(backdropBrush.color.alpha);
        moveAll(okS, source, output);
        break;
    default:
        moveAll(okB, backdrop, output);
        moveAll(okS, source, output);
        break;
    }
    return true;
}

} // namespace ot
