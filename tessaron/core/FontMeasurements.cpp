// Metric values proposed from the outlines of well-known glyphs: heights, italic angle, stems, caret offset.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/StyleMetrics.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrIntersect.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"

#include <vector>

#include <cmath>

namespace ts {

namespace {

// Proposes metrics by measuring a few glyphs. Heights come from the bounding box of the first
// glyph found in a list of candidates; italic angle and stem widths come from cutting the first
// shape of a glyph's active layer with horizontal lines and reading the outermost crossings. The
// caret offset instead centres a slanted box on the advance width. A missing glyph leaves a height
// at its current value, while the angle and stem measurements answer 0.
bool valid(const Rect& r)
{
    return !r.empty && r.left <= r.right && r.bottom <= r.top;
}

// Halves move away from zero on both sides, 2.5 to 3 and -2.5 to -3, so mirrored values round
// alike.
double roundHalfAway(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// The order of names is the order of preference.
Glyph* firstOf(Font* font, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (Glyph* g = font->findName(n))
            return g;
    return nullptr;
}

Rect glyphBox(Font* font, const Glyph* g, bool outlineOnly)
{
    const GlyphsR view(&font->glyphs);
    return g->boundingBox(view, Matrix(), true, outlineOnly, false);
}

// A layer returned from here has at least one shape, which is what lets callers take
// shapes.front() unchecked.
const Layer* activeWithShapes(const Glyph* g)
{
    const TessaronData* d = g ? g->tsData() : nullptr;
    const Layer* l = d ? d->activeLayer() : nullptr;
    return l && !l->shapes.empty() ? l : nullptr;
}

// Crossings of one shape with the line at y.
bool sliceShape(const Shape& s, double y, double& xMin, double& xMax)
{
    // The shape is copied into a temporary layer so that it alone is sent to the intersector,
    // without the rest of its glyph.
    Layer l;
    l.shapes.push_back(s);
    TrIntersect t;
    t.height = y;
    l.send(t);
    // A minimum above the maximum means that nothing was crossed; xMin and xMax are then left
    // unset.
    if (t.minimum > t.maximum)
        return false;
    xMin = t.minimum;
    xMax = t.maximum;
    return true;
}

double height(Font* font, std::initializer_list<const char*> names, double current, bool top)
{
    if (!font)
        return current;
    Glyph* g = firstOf(font, names);
    if (!g)
        return current;
    const Rect r = glyphBox(font, g, false);
    // A glyph that exists but has no usable box gives 0, unlike a missing glyph, which keeps the
    // current value.
    if (!valid(r))
        return 0;
    return top ? r.top : r.bottom;
}

} // namespace

bool sliceLayer(const Layer& layer, const double& y, double& xMin, double& xMax)
{
    const Rect box = layer.boundingBox(GlyphsR(), Matrix(), true, false);
    // Heights outside the box can't cross the outline, so they are refused before any
    // intersecting; the box edges themselves are still tried.
    if (!valid(box) || y < box.bottom || y > box.top)
        return false;
    TrIntersect t;
    t.height = y;
    layer.send(t);
    if (t.minimum > t.maximum)
        return false;
    xMin = t.minimum;
    xMax = t.maximum;
    return true;
}

double StyleMetrics::autoAscender(Font* font) const
{
    return height(font, {"h", "b"}, ascender, true);
}

double StyleMetrics::autoDescender(Font* font) const
{
    return height(font, {"p", "q"}, descender, false);
}

double StyleMetrics::autoCapsHeight(Font* font) const
{
    return height(font, {"H", "I"}, capsHeight, true);
}

double StyleMetrics::autoXHeight(Font* font) const
{
    return height(font, {"x", "y"}, xHeight, true);
}

double StyleMetrics::autoLineGap(Font*) const
{
    // A fifth of the em, so 1000 units give 200.
    const double gap = 0.2 * upm;
    return gap < 0 ? 0 : gap;
}

double Font::calculateItalicAngle()
{
    Glyph* g = firstOf(this, {"bracketleft", "bracketright", "I"});
    if (!g)
        return 0;
    const Rect box = glyphBox(this, g, true);
    if (!valid(box))
        return 0;
    const Layer* l = activeWithShapes(g);
    if (!l)
        return 0;
    // Cuts at one and two thirds of the height stay clear of the ends of the glyph, and lie
    // exactly h apart.
    const double h = (box.top - box.bottom) / 3;
    double x1, x2, ignored;
    if (!sliceShape(l->shapes.front(), box.bottom + h, x1, ignored) ||
        !sliceShape(l->shapes.front(), box.bottom + 2 * h, x2, ignored))
        return 0;
    // Compares the leftmost crossings of the two cuts. With h = 300 and a shift of 50 to the right
    // the result is about 9.46 degrees, positive for a right lean.
    return std::atan2(x2 - x1, h) * 57.29577951308232;
}

double Font::calculateStemV(double italicAngle)
{
    Glyph* g = findName("I");
    if (!g)
        return 0;
    const Rect box = glyphBox(this, g, true);
    if (!valid(box))
        return 0;
    const Layer* l = activeWithShapes(g);
    if (!l)
        return 0;
    double lo, hi;
    if (!sliceShape(l->shapes.front(), (box.bottom + box.top) / 2, lo, hi))
        return 0;
    // A level cut through a slanted stem is wider than the stem, and the cosine corrects for it:
    // 100 units at 12 degrees give about 97.8. The sign of the angle makes no difference.
    return (hi - lo) * std::cos(italicAngle * 0.017453292519943295);
}

double Font::calculateStemH()
{
    const Layer* l = activeWithShapes(findName("H"));
    if (!l)
        return 0;
    Shape turned = l->shapes.front();
    turned.applyTransform();
    // A quarter turn makes the crossbar upright, so the same horizontal cut through the middle
    // measures its thickness. The work is done on a copy, leaving the glyph unturned.
    turned.transform(Matrix(0, -1, 1, 0, 0, 0));
    turned.applyTransform();
    const Rect box = turned.boundingBox(Matrix(), true);
    if (!valid(box))
        return 0;
    double lo, hi;
    if (!sliceShape(turned, (box.bottom + box.top) / 2, lo, hi))
        return 0;
    return hi - lo;
}

double Font::calculateCaretOffset(double italicAngle, double upm, const std::string& layerName)
{
    if (italicAngle == 0)
        return 0;
    const double t = std::tan(italicAngle * 0.017453292519943295);
    Glyph* g = firstOf(this, {"O", "o"});
    const TessaronData* d = g ? g->tsData() : nullptr;
    const Layer* l = nullptr;
    if (d) {
        if (!layerName.empty())
            l = d->findLayer(layerName, false);
        // An empty or unknown layer name falls back to the active layer.
        if (!l)
            l = d->activeLayer();
    }
    // With nothing to measure, a quarter of the em is slanted instead: 12 degrees at 1000 units
    // give about 53.
    if (!l)
        return roundHalfAway(t * upm * 0.25);
    const Rect box = l->boundingBox(GlyphsR(), Matrix(1, 0, t, 1, 0, 0), true, false);
    // A layer was found only if g was, so g can be used here when the layer has no advance of its
    // own.
    const double advance = l->hasAdvanceWidth ? l->advanceWidth : g->layerAdvanceWidth(std::string());
    if (valid(box))
        return roundHalfAway(((box.left + box.right) - advance) / 2);
    return roundHalfAway(-advance / 2);
}

} // namespace ts
