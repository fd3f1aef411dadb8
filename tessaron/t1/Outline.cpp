// Conversion of one glyph into PostScript operators: components gathered, quadratic splines raised
// to cubics, the shortest Type 1 or Type 2 operator forms chosen, accents kept as seac in Type 1.
#include "tessaron/t1/Outline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tessaron/core/BuiltinEncodings.h"
#include "tessaron/geometry/Curve.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/t1/OutlineImpl.h"

namespace ps {

namespace {

// Component chains deeper than this are taken as a cycle.
constexpr int kMaxComponentDepth = 16;

// Turns a glyph's contours into relative path elements, and those into charstring operators.
// Outline holds the settings and hands a glyph to PsOutline::go, which settles the width, then
// either writes a seac or lets decompose walk the glyph and its components. psCurves rounds the
// points and appends elements, while curX and curY hold the pen position that the next delta is
// taken from. Stems and path are written only once the path is complete. Options, matrix and
// widths must be set before assign, and render reads its operators.
ts::Point apply(ts::Matrix const& m, ts::Point const& p)
{
    return {m.xScale * p.x + m.yxScale * p.y + m.xOffset, m.xyScale * p.x + m.yScale * p.y + m.yOffset};
}

// Every component of a glyph: the layer's own, then those the glyph holds itself.
std::vector<ts::Component const*> componentsOf(ts::Glyph const* glyph, ts::Layer const* layer)
{
    std::vector<ts::Component const*> out;
    if (layer)
        for (auto const& c : layer->components) out.push_back(&c);
    for (auto const& c : glyph->components) out.push_back(&c);
    return out;
}

// Walks the nodes of one closed contour and appends path elements to the outline.
class psCurves {
public:
    psCurves(PsOutline* o, ts::Matrix const& m) : outline(o), matrix(m) {}

    void node(ts::Node::NodeType kind, ts::Point const& modelPoint, bool countNode = true)
    {
        if (countNode) {
            auto& starts = outline->nodeStarts;
            if (starts.size() == starts.capacity()) starts.reserve(starts.capacity() + starts.capacity() / 2 + 16);
            // Notes the index of the next element, so that hint replacement can find it from a
            // node number. The Off and On nodes of one spline share an index, as nothing is
            // appended before the On node.
            starts.push_back(static_cast<int32_t>(outline->items.size()));
        }
        ts::Point p = apply(matrix, modelPoint);
        switch (kind) {
        case ts::Node::Move: {
            finish();
            start = p;
            fitPoint = p;
            Item it;
            it.move = true;
            // The delta runs from the rounded pen position, which stays at the last drawn point of
            // the previous contour, since a straight closing side adds no element.
            it.d1x = r(p.x) - outline->curX;
            it.d1y = r(p.y) - outline->curY;
            outline->addItem(it);
            pending = 0;
            quads.clear();
            open = true;
            break;
        }
        case ts::Node::On:
            if (pending == 2) {
                curve(c1, c2, p);
                quads.clear();
            } else if (!quads.empty()) {
                flushQuads(p);
            } else {
                line(p);
            }
            fitPoint = p;
            pending = 0;
            break;
        case ts::Node::Off:
            quads.push_back(p);
            pending = 0;
            break;
        case ts::Node::Curve:
            if (pending == 0) {
                c1 = p;
                pending = 1;
            } else {
                c2 = p;
                pending = 2;
            }
            break;
        }
    }

    // Closes the contour back to its start point.
    void finish()
    {
        if (!open) return;
        if (pending == 2)
            curve(c1, c2, start);
        else if (!quads.empty())
            flushQuads(start);
        pending = 0;
        quads.clear();
        open = false;
    }

private:
    double r(double v) const { return outline->rounded(v); }

    void line(ts::Point const& p)
    {
        Item it;
        it.d1x = r(p.x) - outline->curX;
        it.d1y = r(p.y) - outline->curY;
        outline->addItem(it);
    }

    void curve(ts::Point const& a, ts::Point const& b, ts::Point const& e)
    {
        Item it;
        it.curve = true;
        // Each absolute point is rounded before the differences are taken, so errors do not add
        // up. With whole-number rounding, x values 10.4 and 20.8 become 10 and 21 and give a delta
        // of 11, where rounding the difference itself would give 10.
        double ax = r(a.x), ay = r(a.y), bx = r(b.x), by = r(b.y);
        it.d1x = ax - outline->curX;
        it.d1y = ay - outline->curY;
        it.d2x = bx - ax;
        it.d2y = by - ay;
        it.d3x = r(e.x) - bx;
        it.d3y = r(e.y) - by;
        outline->addItem(it);
    }

    // The queued quadratic spline as cubics, with on-curve points implied between off-curve ones.
    void flushQuads(ts::Point const& end)
    {
        ts::Point from = fitPoint;
        for (size_t i = 0; i < quads.size(); ++i) {
            ts::Point const& q = quads[i];
            // Two neighbouring off-curve points imply an on-curve point halfway: (0,100) and
            // (100,100) give (50,100). The last arc ends at the real end point.
            ts::Point to = i + 1 < quads.size() ? ts::Point((q.x + quads[i + 1].x) / 2, (q.y + quads[i + 1].y) / 2) : end;
            // A cubic of the same shape has its control points two thirds of the way from each end
            // to the quadratic one. From (0,0) through (30,60) to (60,0) they are (20,40) and
            // (40,40).
            ts::Point a(from.x + 2.0 / 3.0 * (q.x - from.x), from.y + 2.0 / 3.0 * (q.y - from.y));
            ts::Point b(to.x + 2.0 / 3.0 * (q.x - to.x), to.y + 2.0 / 3.0 * (q.y - to.y));
            // Type 1 glyphs keep raised arcs that are straight within 0.1 unit as lines: shorter
            // charstrings, the same shape.
            if (!outline->cffMode && ts::Curve(from, a, b, to).flat(0.1))
                line(to);
            else
                curve(a, b, to);
            from = to;
        }
        quads.clear();
    }

    PsOutline* outline;
    ts::Matrix matrix;
    ts::Point start, fitPoint, c1, c2;
    int pending = 0;
    std::vector<ts::Point> quads;
    bool open = false;
};

}  // namespace

ts::Layer const* outlineLayer(ts::Glyph const* glyph, bool bwLayer)
{
    if (!glyph) return nullptr;
    // blackLayer is not const, though it changes nothing.
    auto* data = const_cast<ts::TessaronData*>(glyph->tsData());
    return data ? data->blackLayer(bwLayer) : nullptr;
}

// Kinds 0 to 2 are moves, 3 to 5 lines and 6 to 14 curves. A curve with d1y 0 and only d3x 0 at
// its end starts horizontal and ends vertical, so it is 8. The result is stored for startArgs, so
// call this after the last change to the deltas.
int Item::getType()
{
    if (move)
        kind = d1x == 0 ? 0 : d1y == 0 ? 1 : 2;
    else if (!curve)
        kind = d1y == 0 && d1x != 0 ? 3 : d1x == 0 ? 4 : 5;
    else if (d1y == 0)
        kind = d3y == 0 ? 6 : d3x == 0 ? 8 : 10;
    else if (d1x == 0)
        kind = d3x == 0 ? 7 : d3y == 0 ? 9 : 11;
    else
        kind = d3x == 0 ? 12 : d3y == 0 ? 13 : 14;
    return kind;
}

double PsOutline::rounded(double v) const
{
    if (roundingMode == Charstring::roundAll) return roundHalfAway(v);
    // Type 2 keeps fractions as 16.16 numbers: points on that grid make every delta exact, so
    // a long contour does not drift.
    if (cffMode && v != std::floor(v)) return roundHalfAway(v * 65536.0) / 65536.0;
    return v;
}

// Clears what belongs to one glyph and keeps the settings and boxCache, which serve the following
// glyphs. The pen must return to 0, as the first move is measured from it.
void PsOutline::reset()
{
    items.clear();
    items.reserve(256);
    operators.clear();
    hstems.clear();
    vstems.clear();
    groups.clear();
    replacementCalls.clear();
    nodeStarts.clear();
    nodeStarts.reserve(2048);
    curX = curY = 0;
    baseName.clear();
    accent = nullptr;
    baseGlyph = accentGlyph = nullptr;
    baseCode = accentCode = -1;
}

void PsOutline::addItem(Item const& item)
{
    if (items.size() == items.capacity()) items.reserve(items.capacity() + items.capacity() / 4 + 1);
    items.push_back(item);
    curX += item.d1x;
    curY += item.d1y;
    if (item.curve) {
        curX += item.d2x + item.d3x;
        curY += item.d2y + item.d3y;
    }
}

ts::Rect PsOutline::getBoundingBox(ts::Glyph const* glyph, ts::GlyphsR const& glyphs)
{
    if (!glyph) return {};
    auto it = boxCache.find(glyph->id);
    if (it != boxCache.end()) return it->second;
    ts::Layer const* layer = outlineLayer(glyph, bwLayer);
    if (!layer) return {};
    ts::Rect box = layer->boundingBox(glyphs, matrix, true, false);
    // Components the glyph holds itself are not seen by the layer's measure.
    for (ts::Component const& c : glyph->components) {
        ts::Glyph const* g = glyphs.find(c.name);
        ts::Layer const* l = outlineLayer(g, bwLayer);
        if (l) box |= l->boundingBox(glyphs, c.matrix * matrix, true, false);
    }
    boxCache[glyph->id] = box;
    return box;
}

// On success this also fills the accent, glyph and code fields that go needs for seac; on failure
// they stay as they were.
bool PsOutline::canSeac(ts::Glyph const* glyph, ts::GlyphsR const& glyphs)
{
    if (cid || decomposeAll || cffMode) return false;
    ts::Layer const* layer = outlineLayer(glyph, bwLayer);
    auto comps = componentsOf(glyph, layer);
    if (comps.size() != 2) return false;
    if (layer)
        for (auto const& s : layer->shapes)
            if (!s.contours.empty()) return false;
    ts::Component const& base = *comps[0];
    ts::Component const& acc = *comps[1];
    // The operator carries an offset for the accent and nothing for the base, so the base must lie
    // untransformed and the accent may only be shifted.
    if (!base.matrix.isIdentity()) return false;
    ts::Matrix const& am = acc.matrix;
    if (am.xScale != 1 || am.xyScale != 0 || am.yxScale != 0 || am.yScale != 1) return false;
    int bc = ts::StandardEncoding::T.code(base.name);
    int ac = ts::StandardEncoding::T.code(acc.name);
    if (bc < 0 || ac < 0) return false;
    ts::Glyph const* bg = glyphs.find(base.name);
    ts::Glyph const* ag = glyphs.find(acc.name);
    if (!bg || !ag) return false;
    if (!componentsOf(bg, outlineLayer(bg, bwLayer)).empty()) return false;
    if (!componentsOf(ag, outlineLayer(ag, bwLayer)).empty()) return false;
    baseName = base.name;
    accent = &acc;
    baseGlyph = bg;
    accentGlyph = ag;
    baseCode = bc;
    accentCode = ac;
    return true;
}

// The glyph's own drawing comes first, then its components in depth-first order. A component that
// refers to itself is appended at depths 0 to 16 and then stops. A name that is not found is
// skipped.
void PsOutline::decompose(ts::Glyph const* glyph, ts::GlyphsR const& glyphs, ts::Matrix const& m, bool shapes,
                          bool withHints, int depth)
{
    if (!glyph || depth > kMaxComponentDepth) return;
    appendGlyph(glyph, glyphs, m, shapes, withHints);
    for (ts::Component const* c : componentsOf(glyph, outlineLayer(glyph, bwLayer))) {
        ts::Glyph const* g = glyphs.find(c->name);
        if (g) decompose(g, glyphs, c->matrix * m, shapes, withHints, depth + 1);
    }
}

void PsOutline::appendGlyph(ts::Glyph const* glyph, ts::GlyphsR const& glyphs, ts::Matrix const& m, bool shapes,
                            bool withHints)
{
    (void)glyphs;
    ts::Layer const* layer = outlineLayer(glyph, bwLayer);
    if (!layer) return;
    ts::Matrix lm = layer->matrix * m;
    if (shapes)
        for (ts::Shape const& s : layer->shapes) appendShape(s, lm);
    // Hints have to follow the shapes, because collectHints looks up node numbers in nodeStarts,
    // which the shapes fill.
    if (withHints && hints) collectHints(*layer, lm);
}

void PsOutline::appendShape(ts::Shape const& shape, ts::Matrix const& m)
{
    if (shape.contours.empty()) return;
    ts::Matrix sm = shape.matrix * m;
    // The sign of the whole shape's area decides, and its contours are turned together, so they
    // keep their directions relative to each other.
    bool flip = reverse && shape.area() < 0;
    for (ts::Contour const& c : shape.contours) {
        if (c.open || c.nodes.empty()) continue;
        if (flip) {
            ts::Contour copy = c;
            copy.reverse();
            walkContour(copy, sm);
        } else {
            walkContour(c, sm);
        }
    }
}

void PsOutline::walkContour(ts::Contour const& contour, ts::Matrix const& m)
{
    psCurves walk(this, m);
    auto const& nodes = contour.nodes;
    auto firstOn = std::find_if(nodes.begin(), nodes.end(), [](ts::Node const& n) { return n.isOn(); });
    if (firstOn == nodes.end()) {
        // Only off-curve points: a TrueType contour whose on-curve points all lie midway.
        auto second = std::next(nodes.begin());
        if (second == nodes.end()) return;
        ts::Node const& a = nodes.front();
        ts::Point mid((a.point.x + second->point.x) / 2, (a.point.y + second->point.y) / 2);
        // Off nodes at (0,0), (100,0), (100,100) and (0,100) start the path at (50,0) and give
        // four arcs. The implied start is not counted, as no stored node matches it.
        walk.node(ts::Node::Move, mid, false);
        for (auto it = second; it != nodes.end(); ++it) walk.node(it->kind, it->point);
        walk.node(a.kind, a.point);
        walk.finish();
        return;
    }
    // A contour that begins with off-curve points starts at its first on-curve node instead,
    // so that those points stay part of the closing segment.
    walk.node(ts::Node::Move, firstOn->point);
    for (auto it = std::next(firstOn); it != nodes.end(); ++it) walk.node(it->kind == ts::Node::Move ? ts::Node::On : it->kind, it->point);
    for (auto it = nodes.begin(); it != firstOn; ++it) walk.node(it->kind, it->point);
    walk.finish();
}

void PsOutline::go(ts::Glyph* glyph, ts::GlyphsR const& glyphs)
{
    ts::Layer const* layer = outlineLayer(glyph, bwLayer);
    double width = layer && layer->hasAdvanceWidth ? layer->advanceWidth : glyph->layerAdvanceWidth("");
    width *= matrix.xScale;
    // CFF widths land in hmtx as integers, and the Private DICT widths were chosen from those.
    if (cffMode) width = roundHalfAway(std::max(0.0, width));
    bool widthPending = false;
    // Type 2 leaves out a width equal to the default and otherwise writes its difference from the
    // nominal width. With default 500 and nominal 600, a width of 620 is written as 20.
    if (cffMode && width != defaultWidth) {
        Operator w(0);
        w.put(width - nominalWidth);
        operators.push_back(w);
        widthPending = true;
    }
    if (canSeac(glyph, glyphs)) {
        if (cffMode) {
            Operator e(14);
            e.put(accent->matrix.xOffset * matrix.xScale);
            e.put(accent->matrix.yOffset * matrix.yScale);
            e.put(baseCode);
            e.put(accentCode);
            operators.push_back(e);
            return;
        }
        glyphBox = getBoundingBox(glyph, glyphs);
        double sbx = glyphBox.isEmpty() ? 0 : glyphBox.left;
        ts::Rect abox = getBoundingBox(accentGlyph, glyphs);
        double asb = abox.isEmpty() ? 0 : abox.left;
        Operator h(13);
        h.put(sbx);
        h.put(width);
        operators.push_back(h);
        Operator s(1006);
        s.put(asb);
        // Readers place the accent at sbx - asb plus this number, so both bearings are worked in.
        // With an identity matrix, offset 120, sbx 30 and asb 50 give 140, and 30 - 50 + 140 is
        // 120 again.
        s.put((accent->matrix.xOffset - sbx + asb) * matrix.xScale);
        s.put(accent->matrix.yOffset * matrix.yScale);
        s.put(baseCode);
        s.put(accentCode);
        operators.push_back(s);
        return;
    }
    decompose(glyph, glyphs, matrix, true, true);
    glyphBox = getBoundingBox(glyph, glyphs);
    // The autohinter is asked only when the layers brought no stems. It must run before the first
    // move is shifted by the side bearing, as it adds up the deltas from 0.
    if (hints && autohint && hstems.empty() && vstems.empty() && !items.empty()) runAutohinter();
    double sb = cffMode || glyphBox.isEmpty() ? 0 : glyphBox.left;
    sbX = sb;
    sbY = 0;
    // The rounded bearing goes into both the operator and the first move, which must agree: with
    // left edge 30.4 and a first point at x 100, 30 is written and the move is 70.
    if (roundingMode == Charstring::roundAll) sb = roundHalfAway(sb);
    sortHints();
    operators.reserve(operators.size() + items.size() + 4);
    if (!cffMode) {
        Operator h(13);
        h.put(sb);
        h.put(width);
        operators.push_back(h);
        // With hint replacement the other hint sets come in plain stems: no stem3 beside them.
        bool replaced = std::any_of(replacementCalls.begin(), replacementCalls.end(),
                                    [](auto const& c) { return c.second >= 0; });
        if (hints) type1Stems(sb, !replaced);
    } else if (hints) {
        type2Stems(widthPending);
    }
    if (items.empty()) {
        operators.emplace_back(14);
        return;
    }
    ts::Replacement group;
    group.count = static_cast<int32_t>(items.size());
    groups.push_back(group);
    // hsbw has already set the current point to the side bearing, so the first move starts there.
    // This must precede getType: a first point at (30,0) with bearing 30 becomes a vertical move.
    if (!cffMode) items.front().d1x -= sb;
    if (cffMode)
        type2Path();
    else
        type1Path();
    operators.emplace_back(14);
}

namespace {

void addArgs(Operator& op, Item const& e, std::initializer_list<double> args)
{
    (void)e;
    for (double a : args) op.put(a);
}

// Arguments of an element that starts its own operator.
void startArgs(Operator& op, Item const& e)
{
    // Reads the kind that getType stored, so getType must have run. Zero deltas are left out,
    // except for kinds 10 and 11, which start a plain rrcurveto and need all six numbers.
    switch (e.kind) {
    case 0: addArgs(op, e, {e.d1y}); break;
    case 1: addArgs(op, e, {e.d1x}); break;
    case 2: addArgs(op, e, {e.d1x, e.d1y}); break;
    case 3: addArgs(op, e, {e.d1x}); break;
    case 4: addArgs(op, e, {e.d1y}); break;
    case 5: addArgs(op, e, {e.d1x, e.d1y}); break;
    case 6: addArgs(op, e, {e.d1x, e.d2x, e.d2y, e.d3x}); break;
    case 7: addArgs(op, e, {e.d1y, e.d2x, e.d2y, e.d3y}); break;
    case 8: addArgs(op, e, {e.d1x, e.d2x, e.d2y, e.d3y}); break;
    case 9: addArgs(op, e, {e.d1y, e.d2x, e.d2y, e.d3x}); break;
    case 12: addArgs(op, e, {e.d1x, e.d1y, e.d2x, e.d2y, e.d3y}); break;
    // The extra number goes first: hhcurveto takes the stray dy1 before dx1, which is why y
    // precedes x here.
    case 13: addArgs(op, e, {e.d1y, e.d1x, e.d2x, e.d2y, e.d3x}); break;
    default: addArgs(op, e, {e.d1x, e.d1y, e.d2x, e.d2y, e.d3x, e.d3y}); break;
    }
}

// Indexed by kind, with Type 2 operator codes. Type 1 uses only the entries for moves and lines, 0
// to 5, as its curves are written as 8 whatever their kind.
constexpr int kOpOfKind[15] = {4, 22, 21, 6, 7, 5, 27, 26, 31, 30, 8, 8, 26, 27, 8};

}  // namespace

void PsOutline::type1Path()
{
    for (size_t i = 0; i < items.size(); ++i) {
        Item& e = items[i];
        int k = e.getType();
        auto call = replacementCalls.find(static_cast<int>(i));
        bool hasCall = call != replacementCalls.end() && call->second >= 0;
        if (hasCall) {
            // The standard hint replacement sequence: the subroutine number goes through
            // OtherSubrs entry 3, is popped back and then called. It stands before the element
            // from which the new stems hold.
            Operator o(1016);
            o.put(call->second);
            o.put(1);
            o.put(3);
            operators.push_back(o);
            operators.emplace_back(1017);
            operators.emplace_back(10);
        }
        // A move does not close a Type 1 contour, so closepath is written before each later move
        // and once more after the last element.
        if (e.move && i > 0) operators.emplace_back(9);
        Operator op(e.curve ? 8 : kOpOfKind[k]);
        if (e.curve)
            addArgs(op, e, {e.d1x, e.d1y, e.d2x, e.d2y, e.d3x, e.d3y});
        else
            startArgs(op, e);
        operators.push_back(std::move(op));
    }
    operators.emplace_back(9);
}

// Adds each element to the last operator where the format allows it. previous is kept because the
// alternating operators depend on how the last element ended, which lastOp alone does not tell.
// Lines (10,0), (0,20), (-10,0) become one hlineto with 10 20 -10.
void PsOutline::type2Path()
{
    int previous = -1;
    for (Item& e : items) {
        int k = e.getType();
        Operator* last = operators.empty() ? nullptr : &operators.back();
        int lastOp = last ? last->op : -1;
        std::vector<double> extra;
        int becomes = lastOp;
        bool join = false;
        switch (k) {
        case 3: join = previous == 4; extra = {e.d1x}; break;
        case 4: join = previous == 3; extra = {e.d1y}; break;
        case 5:
            join = lastOp == 5 || lastOp == 8;
            // rcurveline takes exactly one line, at its end. No case joins 24, so a further line
            // starts anew.
            if (lastOp == 8) becomes = 24;
            extra = {e.d1x, e.d1y};
            break;
        case 6: join = lastOp == 27; extra = {e.d1x, e.d2x, e.d2y, e.d3x}; break;
        case 7: join = lastOp == 26; extra = {e.d1y, e.d2x, e.d2y, e.d3y}; break;
        case 8: join = previous == 9; extra = {e.d1x, e.d2x, e.d2y, e.d3y}; break;
        case 9: join = previous == 8; extra = {e.d1y, e.d2x, e.d2y, e.d3x}; break;
        // The last curve of an alternating chain may end in a slanted direction, with the odd
        // delta as a fifth number. Its kind is no longer 8 or 9, so the chain ends there.
        case 10: join = previous == 9; extra = {e.d1x, e.d2x, e.d2y, e.d3y, e.d3x}; break;
        case 11: join = previous == 8; extra = {e.d1y, e.d2x, e.d2y, e.d3x, e.d3y}; break;
        case 14:
            join = lastOp == 8 || lastOp == 5;
            if (lastOp == 5) becomes = 25;
            extra = {e.d1x, e.d1y, e.d2x, e.d2y, e.d3x, e.d3y};
            break;
        default: break;
        }
        // A joined operator stays within the Type 2 argument stack.
        if (join && last && last->args.size() + extra.size() <= 47) {
            // An rrcurveto with 42 numbers would reach 48 with a further curve, so one operator
            // holds at most seven.
            last->op = becomes;
            for (double a : extra) last->put(a);
        } else {
            Operator op(kOpOfKind[k]);
            startArgs(op, e);
            operators.push_back(std::move(op));
        }
        previous = k;
    }
}

// The handle.

Outline::Outline() : impl(new PsOutline) {}
Outline::~Outline() { delete impl; }
void Outline::setAutohint(ts::AutohintGlyph* a) { impl->autohint = a; }
void Outline::setCID(bool b) { impl->cid = b; }
void Outline::setReverse(bool b) { impl->reverse = b; }
void Outline::setOptions(bool cff, bool flex, bool decompose, bool hints, bool bwLayer)
{
    impl->cffMode = cff;
    impl->flex = flex;
    impl->decomposeAll = decompose;
    impl->hints = hints;
    impl->bwLayer = bwLayer;
}
void Outline::setMatrix(ts::Matrix const& m) { impl->matrix = m; }
void Outline::setWidths(double d, double n)
{
    impl->defaultWidth = d;
    impl->nominalWidth = n;
}
void Outline::setBias(uint16_t b) { impl->bias = b; }
Charstring::NumberRounding Outline::rounding() const { return impl->roundingMode; }
void Outline::setRounding(Charstring::NumberRounding r) { impl->roundingMode = r; }
bool Outline::cff() const { return impl->cffMode; }

void Outline::assign(ts::Glyph* glyph, ts::GlyphsR const& glyphs)
{
    impl->reset();
    if (glyph) impl->go(glyph, glyphs);
}

void Outline::render(Charstring& cs) const
{
    for (Operator const& op : impl->operators) op.render(cs);
}

ts::Rect Outline::boundingBox() const { return impl->glyphBox; }
ts::Rect Outline::getBoundingBox(ts::Glyph* glyph, ts::GlyphsR const& glyphs)
{
    return impl->getBoundingBox(glyph, glyphs);
}

std::vector<Operator> const& Outline::operators() const { return impl->operators; }

// Each operator is a two-byte argument count, a two-byte code and eight bytes per argument, so an
// rmoveto with two numbers takes 20 bytes. memcpy is used because the numbers can fall off
// eight-byte boundaries.
void Outline::getOperators(std::vector<char>& image) const
{
    size_t size = 0;
    for (Operator const& op : impl->operators) size += 4 + 8 * op.args.size();
    image.assign(size, 0);
    char* p = image.data();
    for (Operator const& op : impl->operators) {
        uint16_t n = static_cast<uint16_t>(op.args.size());
        uint16_t code = static_cast<uint16_t>(op.op & 0xFFFF);
        std::memcpy(p, &n, 2);
        std::memcpy(p + 2, &code, 2);
        p += 4;
        if (n) std::memcpy(p, op.args.data(), 8u * n);
        p += 8u * n;
    }
}

// Replaces the operators only; items and stems stay as they were. Reading stops at a record cut
// short, and the operators before it are kept.
void Outline::setOperators(std::vector<char> const& image)
{
    impl->operators.clear();
    size_t pos = 0;
    while (pos + 4 <= image.size()) {
        uint16_t n, code;
        std::memcpy(&n, image.data() + pos, 2);
        std::memcpy(&code, image.data() + pos + 2, 2);
        pos += 4;
        if (pos + 8u * n > image.size()) break;
        Operator op(code);
        op.args.resize(n);
        if (n) std::memcpy(op.args.data(), image.data() + pos, 8u * n);
        pos += 8u * n;
        impl->operators.push_back(std::move(op));
    }
}

}  // namespace ps
