// The COLR version 1 builder: records gathered by key, numbered, turned into paints, merged and
// written as a complete table.
#include "tessaron/color/Colr1Processor.h"

#include "tessaron/color/Paint.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace ot {

namespace {

std::string N3(double x)
{
    return ts::__vv(x, 3);
}

std::string N4(double x)
{
    return ts::__vv(x, 4);
}

// The default stream format keeps six significant digits, so 1234.567 is written as 1234.57.
// Trailing zeros are dropped: 10 stays 10.
std::string streamForm(double x)
{
    std::ostringstream os;
    os << x;
    return os.str();
}

double R3(double x)
{
    return std::round(x * 1000.0) / 1000.0;
}

// The negated comparison sends NaN to 0 along with the negative values; above 1 the result stays
// at 255. An alpha of 0.5 gives 128.
int byteOf(double x)
{
    if (!(x >= 0)) return 0;
    if (x > 1) return 255;
    return static_cast<int>(std::round(x * 255.0));
}

int wordOf(double x)
{
    if (!(x >= 0)) return 0;
    if (x > 1) return 65535;
    return static_cast<int>(std::round(x * 65535.0));
}

std::string suffix(size_t n)
{
    return "|" + std::to_string(n);
}

// The fraction is cut towards zero and the low 16 bits are kept, so -1.7 gives -1 and 70000 gives
// 70000 - 65536 = 4464. NaN, infinities and sizes from 9.2e18 on give 0, because casting them to
// 64 bits would be undefined. Callers that need the value intact test it with fitsShort() first.
VarShort low16(double x)
{
    double const t = std::trunc(x);
    int64_t const i = std::isfinite(t) && std::fabs(t) < 9.2e18 ? static_cast<int64_t>(t) : 0;
    return VarShort(static_cast<short>(static_cast<uint16_t>(static_cast<uint64_t>(i) & 0xFFFFu)));
}

// The truncated value is tested because low16() truncates too: 32767.9 still fits, 32768 does not.
// NaN fails both comparisons and so does not fit.
bool fitsShort(double x)
{
    return std::trunc(x) >= -32768 && std::trunc(x) <= 32767;
}

// The 2.14 field holds -2 up to just under 2.
bool fitsF2Dot14(double x)
{
    return x >= -2.0 && x < 2.0 - 1.0 / 16384;
}

// Adds a record to one of the maps and returns the key under which it can be found again; callers
// must keep the returned key, not the one they passed in. Without `unique`, the first record under
// a key stays and later equal ones just share it. With it, the map's size is appended, so that
// equal records remain separate entries: a colour key gets "|0", then "|1" if it is entered again.
// This relies on the map growing and never losing an entry.
template <typename Map, typename Record>
std::string enter(Map& map, std::string key, Record const& r, bool unique)
{
    if (unique) {
        key += suffix(map.size());
        map.insert({key, r});
        return key;
    }
    if (!map.count(key)) map.insert({key, r});
    return key;
}

} // namespace

// Coordinates are rounded to three decimals before they become text, so outlines that differ by
// less than that can share one glyph.
std::string key_node(ts::Node const& n)
{
    return std::to_string(int(n.kind)) + " " + streamForm(R3(n.point.x)) + " " + streamForm(R3(n.point.y));
}

std::string key_contour(ts::Contour const& c)
{
    std::string k = std::to_string(c.nodes.size());
    for (ts::Node const& n : c.nodes) k += key_node(n);
    return k;
}

// The alpha is added behind the colour key as two hex digits, as in "#ffff00000000#80" for half
// transparent red. The colour key itself carries no alpha, because alpha belongs to the paint and
// not to the palette entry.
std::string Color1Processor::Color1::key() const
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%.2x", unsigned(alpha) & 0xFFu);
    return colorKey + buf;
}

// The spread becomes the extend number of the format: 0 pad, 1 repeat, 2 reflect. Building a line
// also enters its stop colours in the palette map of `owner`, which is why the line holds colour
// keys and no colours.
Color1Processor::ColorLine1::ColorLine1(ts::Gradient const& g, Color1Processor* owner, bool unique)
{
    extend = g.spread == ts::Gradient::Reflect ? 2 : g.spread == ts::Gradient::Repeat ? 1 : 0;
    stops.reserve(g.stops.size());
    for (ts::GradientStop const& s : g.stops) {
        GradientStop1 stop;
        stop.offset = s.offset;
        stop.color.colorKey = owner->append_color(s.color, unique);
        stop.color.alpha = byteOf(s.color.a);
        stops.push_back(stop);
    }
}

std::string Color1Processor::ColorLine1::key() const
{
    std::string k = std::to_string(extend);
    for (GradientStop1 const& s : stops) k += " " + s.color.key() + " " + N3(s.offset);
    return k;
}

// Only the fields that the gradient type uses go into the key: radii for type 2, the angle for
// type 3. The matrix is absent, so this key alone does not tell two gradients apart that differ in
// their transform; the constructor appends a number to it.
std::string Color1Processor::Gradient1::key() const
{
    std::string k = colorLineKey + "  " + N3(x0) + " " + N3(y0) + " " + N3(x1) + " " + N3(y1);
    if (type == 2) k += " " + N3(radius0) + " " + N3(radius1);
    if (type == 3) k += " " + N3(angle);
    return k;
}

// The key has four hex digits per channel and leaves the alpha out, and the record is stored
// opaque. Red at full and at half alpha therefore share one palette entry when `unique` is off.
std::string Color1Processor::append_color(ts::Color const& c, bool unique)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "#%.4x%.4x%.4x", wordOf(c.r), wordOf(c.g), wordOf(c.b));
    ColorRecord1 r;
    r.color = ts::Color(c.r, c.g, c.b, 1.0);
    return enter(colorRecordMap, buf, r, unique);
}

std::string Color1Processor::append_line(ts::Gradient const& g, bool unique)
{
    ColorLine1 line(g, this, unique);
    return enter(colorLineMap, line.key(), line, unique);
}

// The placement is taken off the stored outline, and neither it nor the fill enters the key. One
// outline used in three places or three colours thus becomes one glyph, placed by transform
// paints.
std::string Color1Processor::append_shape(ts::Shape const& s, bool unique)
{
    Shape1 r;
    r.shape = s;
    r.shape.matrix = ts::Matrix();
    std::string k = std::to_string(s.contours.size());
    for (ts::Contour const& c : s.contours) k += key_contour(c);
    return enter(shapeMap, k, r, unique);
}

// The result tells storeTransform() what to emit. An empty string means identity and no paint.
// "OK" means a pure translation or a pure scale whose numbers fit into the paint itself, so no
// record is made. Any other string is a key into matrixMap. An offset of 100 gives "OK", one of
// 40000 does not fit 16 bits and gets a record; likewise a scale of 1.5 gives "OK" and a scale of
// 3 a record.
std::string Color1Processor::append_matrix(ts::Matrix const& m, bool unique)
{
    bool const noTurn = m.xyScale == 0 && m.yxScale == 0;
    if (noTurn && m.xScale == 1 && m.yScale == 1) {
        if (m.xOffset == 0 && m.yOffset == 0) return std::string();
        // A translation beyond the 16-bit fields of the translate paint goes as a general transform.
        if (fitsShort(m.xOffset) && fitsShort(m.yOffset)) return "OK";
    } else if (noTurn && m.xOffset == 0 && m.yOffset == 0) {
        // So does a scale the 2.14 fields cannot hold.
        if (fitsF2Dot14(m.xScale) && fitsF2Dot14(m.yScale)) return "OK";
    }
    Matrix1 r;
    r.matrix = m;
    std::string const k = N4(m.xScale) + " " + N4(m.xyScale) + " " + N4(m.yxScale) + " " + N4(m.yScale) + " " +
                          N4(m.xOffset) + " " + N4(m.yOffset);
    return enter(matrixMap, k, r, unique);
}

// Collects records under keys; numbers and paints do not exist before recalc(), because an index
// is known only when the maps are complete.
Color1Processor::Color1Processor(std::list<ts::Glyph*>& glyphs, bool unique)
{
    glyphCount = static_cast<int32_t>(glyphs.size());
    int32_t i = -1;
    for (ts::Glyph* g : glyphs) {
        // Counted before the skips below, so the index is the position in the whole list and null
        // or unexported glyphs leave gaps. A glyph skipped here is missing from glyphIndexMap, and
        // components that name it will paint nothing.
        ++i;
        if (!g) continue;
        auto noExport = g->flags.find("no_export");
        if (noExport != g->flags.end() && noExport->second) continue;
        glyphIndexMap[g->name] = i;
        Master m;
        m.glyphIndex = i;
        ts::TessaronData* data = g->tsData();
        // The components of the active layer take precedence; those of the glyph itself are used
        // when that layer is missing or has none.
        ts::Layer* layer = data ? data->activeLayer() : nullptr;
        std::list<ts::Component> const& comps =
            layer && !layer->components.empty() ? layer->components : g->components;
        // Components are entered before shapes, and layers are painted in element order, so they
        // lie beneath the shapes.
        for (ts::Component const& c : comps) {
            Element e;
            e.isComponent = true;
            e.name = c.name;
            e.matrix = c.matrix;
            e.matrixKey = append_matrix(c.matrix, unique);
            m.elements.push_back(e);
        }
        if (layer && layer->hasColors()) {
            for (ts::Shape const& s : layer->shapes) {
                Element e;
                e.name = append_shape(s, unique);
                e.matrix = s.matrix;
                e.matrixKey = append_matrix(s.matrix, unique);
                ts::Brush const& body = s.body;
                if (body.kind == ts::Brush::Solid) {
                    Color1 c;
                    c.colorKey = append_color(body.solid, unique);
                    c.alpha = byteOf(body.solid.a);
                    // The number makes each entry distinct even when `unique` is off. Equal fills
                    // are brought together later, by compressPaints().
                    e.paintKey = c.key() + suffix(solidMap.size());
                    solidMap.insert({e.paintKey, c});
                    e.kind = ColorBrush::Solid;
                } else if (body.kind == ts::Brush::Gradient && body.gradient.kind >= 1 && body.gradient.kind <= 3) {
                    ts::Gradient const& gr = body.gradient;
                    Gradient1 r;
                    r.type = gr.kind;
                    r.colorLineKey = append_line(gr, unique);
                    r.x0 = gr.start.x;
                    r.y0 = gr.start.y;
                    r.x1 = gr.finish.x;
                    r.y1 = gr.finish.y;
                    r.radius0 = gr.focal_radius;
                    r.radius1 = gr.center_radius;
                    r.angle = gr.angle;
                    r.matrix = gr.matrix;
                    r.matrixKey = append_matrix(gr.matrix, unique);
                    auto& map = gr.kind == 1 ? linearMap : gr.kind == 2 ? radialMap : sweepMap;
                    // As for solid fills, the running number keeps gradients apart that differ
                    // only in their matrix.
                    e.paintKey = r.key() + suffix(map.size());
                    map.insert({e.paintKey, r});
                    // Gradient kinds 1, 2 and 3 become element kinds 2, 3 and 4. A shape with
                    // another fill is still entered, but producesPaint() decides whether it is
                    // drawn.
                    e.kind = gr.kind + 1;
                }
                m.elements.push_back(e);
            }
        }
        // Components alone are enough to make a glyph a colour glyph. A glyph without elements
        // gets no master and is later referred to as a plain outline.
        if (!m.elements.empty()) {
            masters.push_back(m);
            colorGlyphSet.insert(i);
        }
    }
}

Color1Processor::~Color1Processor()
{
    // The paints in the list are owned by the processor. compressPaints() deletes those it drops,
    // so what remains is deleted here exactly once.
    for (PaintBase* p : paintList) delete p;
}

void Color1Processor::appendPaint(PaintBase* p)
{
    // The position a paint takes in this list is its identity while building: parents, layer
    // entries and roots refer to it by that index until put() turns them into byte offsets.
    p->varIndexBase = 0;
    paintList.push_back(p);
}

// buildMaster() counts with this test and then walks the elements with it again. Both must agree,
// or the number of layers announced would differ from the number appended.
bool Color1Processor::producesPaint(Element const& e) const
{
    if (e.isComponent) return glyphIndexMap.count(e.name) != 0;
    return e.kind >= 1 && e.kind <= 4;
}

void Color1Processor::storeTransform(std::string const& matrixKey, ts::Matrix const& m)
{
    if (matrixKey.empty()) return;
    // This paint will land at index size() and its child right behind it, at size() + 1. The
    // caller must therefore append the child next, with nothing in between. If no transform is
    // emitted, the caller's own paint takes the index instead.
    uint32_t const child = static_cast<uint32_t>(paintList.size() + 1);
    if (matrixKey == "OK") {
        if (m.xScale == 1 && m.xyScale == 0 && m.yxScale == 0 && m.yScale == 1) {
            auto* p = new PaintTranslate;
            p->format = 14;
            p->dx = low16(m.xOffset);
            p->dy = low16(m.yOffset);
            p->paint = p->paintOffset = child;
            appendPaint(p);
        } else if (m.xyScale == 0 && m.yxScale == 0 && m.xOffset == 0 && m.yOffset == 0) {
            auto* p = new PaintScale;
            // Format 20 scales both axes alike, format 16 separately. A difference of 1e-5 is
            // below the 2.14 step of about 6e-5.
            p->format = std::fabs(m.xScale - m.yScale) <= 1e-5 ? 20 : 16;
            p->scaleX = f2dot14(m.xScale);
            p->scaleY = f2dot14(m.yScale);
            p->paint = p->paintOffset = child;
            appendPaint(p);
        }
        return;
    }
    auto it = matrixMap.find(matrixKey);
    if (it == matrixMap.end()) return;
    auto* p = new PaintTransformed;
    p->format = 12;
    // For now an index into transformList; put() replaces it by an offset. It is valid only after
    // recalc() has numbered matrixMap.
    p->transformOffset = static_cast<uint32_t>(it->second.index);
    p->paint = p->paintOffset = child;
    appendPaint(p);
}

// Appends the paints of one glyph in an order where each child lies behind its parent. A single
// painted element is the root itself; more of them need a layers paint as root, whose entries are
// a run in layerList.
void Color1Processor::buildMaster(Master& m)
{
    int n = 0;
    for (Element const& e : m.elements)
        if (producesPaint(e)) ++n;
    if (n == 0) return;
    m.rootPaint = static_cast<int32_t>(paintList.size());
    if (n >= 2 && n <= 255) {
        auto* p = new PaintColrLayers;
        p->format = 1;
        p->firstLayerIndex = static_cast<uint32_t>(layerList.size());
        p->numLayers = static_cast<uint8_t>(n);
        appendPaint(p);
    } else if (n >= 256) {
        uint32_t const L = static_cast<uint32_t>(layerList.size());
        // The layer count of a paint is one byte, so 256 or more elements get two levels. For 600
        // elements there are (600 + 254) / 255 = 3 groups. The root covers entries L to L + 2, and
        // the groups start at L + 3, L + 258 and L + 513 with 255, 255 and 90 layers.
        int const groups = (n + 254) / 255;
        auto* root = new PaintColrLayers;
        root->format = 1;
        root->firstLayerIndex = L;
        root->numLayers = static_cast<uint8_t>(std::min(groups, 255));
        appendPaint(root);
        for (int k = 0; k < groups; ++k) {
            // The entries of the groups must precede those of the elements, as the start positions
            // computed here count on it.
            layerList.push_back(static_cast<uint32_t>(paintList.size()));
            auto* p = new PaintColrLayers;
            p->format = 1;
            p->firstLayerIndex = L + uint32_t(groups) + 255u * uint32_t(k);
            p->numLayers = static_cast<uint8_t>(std::min(255, n - 255 * k));
            appendPaint(p);
        }
    }
    for (Element const& e : m.elements) {
        if (!producesPaint(e)) continue;
        // Noted before the transform is emitted, so the layer begins with the transform when there
        // is one.
        if (n >= 2) layerList.push_back(static_cast<uint32_t>(paintList.size()));
        storeTransform(e.matrixKey, e.matrix);
        if (e.isComponent) {
            int32_t const pos = glyphIndexMap.at(e.name);
            if (colorGlyphSet.count(pos)) {
                auto* p = new PaintColrGlyph;
                p->format = 11;
                p->glyphID = static_cast<uint16_t>(pos);
                appendPaint(p);
            } else {
                // A plain outline glyph placed in a colour glyph is drawn in the text colour.
                auto* p = new PaintGlyph;
                p->format = 10;
                p->glyphID = static_cast<uint16_t>(pos);
                p->paint = p->paintOffset = static_cast<uint32_t>(paintList.size() + 1);
                appendPaint(p);
                auto* fill = new PaintSolid;
                fill->format = 2;
                appendPaint(fill);
            }
            continue;
        }
        auto* g = new PaintGlyph;
        g->format = 10;
        // Outlines taken from shapes are numbered behind the existing glyphs, so the font must
        // receive them in the order of shapes(), after the glyphs given to the constructor.
        g->glyphID = static_cast<uint16_t>(shapeMap.at(e.name).index);
        g->paint = g->paintOffset = static_cast<uint32_t>(paintList.size() + 1);
        appendPaint(g);
        if (e.kind == ColorBrush::Solid) {
            Color1 const& c = solidMap.at(e.paintKey);
            auto* p = new PaintSolid;
            p->format = 2;
            p->color.paletteIndex = static_cast<uint16_t>(colorRecordMap.at(c.colorKey).index);
            p->color.alpha = f2dot14(c.alpha / 255.0);
            appendPaint(p);
            continue;
        }
        auto& map = e.kind == ColorBrush::Linear ? linearMap : e.kind == ColorBrush::Radial ? radialMap : sweepMap;
        Gradient1 const& gr = map.at(e.paintKey);
        // This transform stands between the outline and its fill and so moves the gradient without
        // moving the outline. The glyph paint above already points at whichever of the two paints
        // comes next.
        storeTransform(gr.matrixKey, gr.matrix);
        uint32_t const line = static_cast<uint32_t>(colorLineMap.at(gr.colorLineKey).index);
        if (e.kind == ColorBrush::Linear) {
            auto* p = new PaintLinearGradient;
            p->format = 4;
            p->colorLine = p->colorLineOffset = line;
            p->x0 = low16(gr.x0);
            p->y0 = low16(gr.y0);
            p->x1 = low16(gr.x1);
            p->y1 = low16(gr.y1);
            // The third point is the first plus the axis turned by a right angle, which makes the
            // colour bands perpendicular to the axis. From (10, 20) to (110, 50) the axis is (100,
            // 30), and the third point becomes (40, -80).
            p->x2 = low16(gr.x0 + (gr.y1 - gr.y0));
            p->y2 = low16(gr.y0 - (gr.x1 - gr.x0));
            appendPaint(p);
        } else if (e.kind == ColorBrush::Radial) {
            auto* p = new PaintRadialGradient;
            p->format = 6;
            p->colorLine = p->colorLineOffset = line;
            p->x0 = low16(gr.x0);
            p->y0 = low16(gr.y0);
            // The detour through a signed value keeps the bits, so a radius of 40000 survives as
            // 40000.
            p->radius0 = VarUShort(static_cast<unsigned short>(low16(gr.radius0).value));
            p->x1 = low16(gr.x1);
            p->y1 = low16(gr.y1);
            p->radius1 = VarUShort(static_cast<unsigned short>(low16(gr.radius1).value));
            appendPaint(p);
        } else {
            auto* p = new PaintConicalGradient;
            p->format = 8;
            p->colorLine = p->colorLineOffset = line;
            p->centerX = low16(gr.x0);
            p->centerY = low16(gr.y0);
            // Angles of 90 or less give h <= 0 and are brought into the range above 0 up to 360;
            // fmod() keeps the sign, hence the added turn. The fields count in units of 180
            // degrees, so start and end lie 2 apart, one full turn. An angle of 0 gives h = -90,
            // then 270, and the fields -0.5 and 1.5.
            double h = gr.angle - 90;
            if (!std::isfinite(h)) h = 360;
            if (h <= 0) h = std::fmod(h, 360.0);
            if (h <= 0) h += 360;
            p->startAngle = f2dot14(h / 180 - 2);
            p->endAngle = f2dot14(h / 180);
            appendPaint(p);
        }
    }
}

// Numbers the records and builds the paints from them. The order is binding: colour lines look up
// the numbers of the colours, and buildMaster() needs those of colours, transforms, lines and
// outlines. To be called once, between construction and put(), since paints and layer entries are
// appended to what the lists already hold.
void Color1Processor::recalc()
{
    paletteColors.clear();
    int32_t k = 0;
    for (auto it = colorRecordMap.begin(); it != colorRecordMap.end(); ++it, ++k) {
        // The number equals the position in paletteColors, which is filled in the same loop; the
        // other maps below follow the same rule.
        it.value().index = k;
        paletteColors.push_back(it->second.color);
    }
    transformList.clear();
    k = 0;
    for (auto it = matrixMap.begin(); it != matrixMap.end(); ++it, ++k) {
        it.value().index = k;
        transformList.emplace_back(it->second.matrix);
    }
    colorLineList.clear();
    k = 0;
    for (auto it = colorLineMap.begin(); it != colorLineMap.end(); ++it, ++k) {
        it.value().index = k;
        ColorLine line;
        line.extend = static_cast<uint8_t>(it->second.extend);
        for (GradientStop1 const& s : it->second.stops) {
            ColorStop stop;
            stop.stopOffset = f2dot14(s.offset);
            stop.color.paletteIndex = static_cast<uint16_t>(colorRecordMap.at(s.color.colorKey).index);
            stop.color.alpha = f2dot14(s.color.alpha / 255.0);
            line.colorStops.push_back(stop);
        }
        colorLineList.push_back(line);
    }
    outlineShapes.clear();
    k = 0;
    for (auto it = shapeMap.begin(); it != shapeMap.end(); ++it, ++k) {
        // With 200 glyphs in the font the first outline becomes glyph 200, the next 201.
        it.value().index = glyphCount + k;
        ts::Shape s = it->second.shape;
        // Only the outline counts from here on, as the colour comes from the fill paint, so the
        // fill is reset and the pen removed.
        s.body = ts::Shape::defaultBody();
        s.pen = ts::Brush();
        outlineShapes.push_back(s);
    }
    size_t estimate = 0;
    // An element yields at most four paints: transform, glyph, gradient transform and fill. The
    // figure only reserves memory.
    for (Master const& m : masters) estimate += 1 + 4 * m.elements.size();
    paintList.reserve(estimate);
    layerList.reserve(estimate);
    for (Master& m : masters) buildMaster(m);
    // A glyph none of whose layers paints anything gets no record rather than a record without root.
    masters.remove_if([](Master const& m) { return m.rootPaint < 0; });
    // A pass merges paints whose keys are already equal. Two parents become equal only after their
    // children have been merged and renumbered, so each further pass reaches one level higher:
    // first fills, then what stands directly above them.
    for (int pass = 0; pass < 3; ++pass) compressPaints();
}

namespace {

// The child references of a paint as it stands while building: indices into the paint list.
std::vector<uint32_t*> childRefs(PaintBase* p)
{
    // The pointers lead into the paint itself, so writing through them changes it. Paints missing
    // here, such as layers, fills and references to colour glyphs, hold no index into the paint
    // list.
    if (auto* g = dynamic_cast<PaintGlyph*>(p)) return {&g->paintOffset};
    if (auto* t = dynamic_cast<PaintTransformed*>(p)) return {&t->paintOffset};
    if (auto* t = dynamic_cast<PaintTranslate*>(p)) return {&t->paintOffset};
    if (auto* t = dynamic_cast<PaintScale*>(p)) return {&t->paintOffset};
    if (auto* t = dynamic_cast<PaintRotate*>(p)) return {&t->paintOffset};
    if (auto* t = dynamic_cast<PaintSkew*>(p)) return {&t->paintOffset};
    if (auto* c = dynamic_cast<PaintComposite*>(p)) return {&c->sourcePaintOffset, &c->backdropPaintOffset};
    return {};
}

// Brings the second copy of the child index into line with the first. Both are indices at this
// stage; put() later turns only the offset fields into bytes.
void syncKeys(PaintBase* p)
{
    if (auto* g = dynamic_cast<PaintGlyph*>(p)) g->paint = g->paintOffset;
    if (auto* t = dynamic_cast<PaintTransformed*>(p)) t->paint = t->paintOffset;
    if (auto* t = dynamic_cast<PaintTranslate*>(p)) t->paint = t->paintOffset;
    if (auto* t = dynamic_cast<PaintScale*>(p)) t->paint = t->paintOffset;
    if (auto* t = dynamic_cast<PaintRotate*>(p)) t->paint = t->paintOffset;
    if (auto* t = dynamic_cast<PaintSkew*>(p)) t->paint = t->paintOffset;
    if (auto* c = dynamic_cast<PaintComposite*>(p)) {
        c->sourcePaint = c->sourcePaintOffset;
        c->backdropPaint = c->backdropPaintOffset;
    }
}

} // namespace

// Keeps one paint per key, deletes the others and renumbers whatever refers to them.
void Color1Processor::compressPaints()
{
    tsl::ordered_map<std::string, size_t> seen;
    std::vector<int64_t> remap(paintList.size(), -1);
    std::vector<PaintBase*> kept;
    kept.reserve(paintList.size());
    // Going backwards keeps the last of equal paints. A child lies behind its parent, and its
    // survivor lies at the same place or further back, so the order holds and the unsigned offsets
    // in put() cannot become negative.
    for (size_t n = paintList.size(); n-- > 0;) {
        PaintBase* p = paintList[n];
        if (p->key.empty()) p->buildKey();
        auto it = seen.find(p->key);
        if (it == seen.end()) {
            seen.insert({p->key, n});
            remap[n] = static_cast<int64_t>(kept.size());
            kept.push_back(p);
        } else {
            remap[n] = remap[it->second];
            delete p;
        }
    }
    int64_t const t = static_cast<int64_t>(kept.size());
    // `kept` was filled from the end, so its positions are mirrored. For keys x, y, x the
    // survivors are x, y in `kept`; the mirrored map is 1, 0, 1 and the new list y, x.
    for (int64_t& r : remap)
        if (r >= 0) r = t - 1 - r;
    paintList.assign(kept.rbegin(), kept.rend());
    for (PaintBase* p : paintList) {
        std::vector<uint32_t*> refs = childRefs(p);
        if (refs.empty()) continue;
        for (uint32_t* r : refs)
            if (*r < remap.size()) *r = static_cast<uint32_t>(remap[*r]);
        syncKeys(p);
        p->visited = true;
        // The key must be rebuilt after the child index has changed, or the next pass would
        // compare outdated keys. Paints without children keep theirs.
        p->buildKey();
    }
    for (PaintBase* p : paintList) p->visited = false;
    // Layer entries and roots are paint indices as well and have to follow the same renumbering.
    for (uint32_t& e : layerList)
        if (e < remap.size()) e = static_cast<uint32_t>(remap[e]);
    for (Master& m : masters)
        if (m.rootPaint >= 0 && size_t(m.rootPaint) < remap.size()) m.rootPaint = static_cast<int32_t>(remap[m.rootPaint]);
}

// Writes header, base glyph list, layer list, paints, transforms and colour lines, in this order
// and without gaps. Every size is computed beforehand, so no offset has to be patched afterwards.
// The index fields of the paints are overwritten by offsets on the way, so a processor can be
// written only once.
void Color1Processor::put(Stream* s)
{
    if (!s || !s->in || s->in->fail()) throw Exception(2);
    std::vector<uint32_t> P(paintList.size() + 1, 0);
    // Prefix sums of the paint lengths: P[i] is where paint i starts within the paint block, and
    // the last element is the size of the block.
    for (size_t i = 0; i < paintList.size(); ++i) P[i + 1] = P[i] + paintList[i]->length();
    uint32_t const S = P.back();
    uint32_t const A = 24 * static_cast<uint32_t>(transformList.size());
    std::vector<uint32_t> C(colorLineList.size() + 1, 0);
    for (size_t k = 0; k < colorLineList.size(); ++k) C[k + 1] = C[k] + colorLineList[k].length();
    uint32_t const m = static_cast<uint32_t>(masters.size());
    uint32_t const q = static_cast<uint32_t>(layerList.size());
    // The header takes 34 bytes and the glyph list 4 plus 6 per record. With 2 masters and 3 layer
    // entries the layer list starts at 50 and the paints at 50 + 4 + 12 = 66.
    uint32_t const layerListStart = 38 + 6 * m;
    uint32_t const B = layerListStart + (q > 0 ? 4 + 4 * q : 0);
    auto at = [&](uint32_t i) -> uint32_t {
        if (i >= paintList.size()) throw Exception(61);
        return P[i];
    };

    s->us(1);
    s->us(0);
    s->ul(0);
    s->ul(0);
    s->us(0);
    s->ul(34);
    // Without entries the list is left out altogether, and a zero offset says so.
    s->ul(q > 0 ? layerListStart : 0);
    s->ul(0);
    s->ul(0);
    s->ul(0);

    s->ul(m);
    for (Master const& master : masters) {
        if (master.rootPaint < 0) throw Exception(60);
        s->us(static_cast<uint16_t>(master.glyphIndex));
        // Offsets in this list count from its own start at 34. The masters stand in glyph order,
        // as the constructor met them, which gives the ascending IDs the format requires.
        s->ul(B + at(uint32_t(master.rootPaint)) - 34);
    }
    if (q > 0) {
        s->ul(q);
        for (uint32_t e : layerList) s->ul(B + at(e) - layerListStart);
    }
    for (size_t i = 0; i < paintList.size(); ++i) {
        PaintBase* p = paintList[i];
        uint32_t const h = P[i];
        uint8_t const f = p->format;
        // The format byte is written here and the rest by the paint's put(), so length() has to
        // include this byte for the offsets to be right.
        s->b(f);
        auto lineAt = [&](uint32_t k) -> uint32_t {
            if (k >= colorLineList.size()) throw Exception(61);
            // Colour lines follow the paints and the transforms, and the offset counts from the
            // start of the paint. With S = 100, two transforms (A = 48), C[k] = 20 and h = 40 it
            // is 128.
            return S + A + C[k] - h;
        };
        // Layers, solid fills and colour glyph references have no offset to convert; their empty
        // branches keep them from being refused as unknown below.
        if (f == 1 && dynamic_cast<PaintColrLayers*>(p)) {
        } else if ((f == 2 || f == 3) && dynamic_cast<PaintSolid*>(p)) {
        } else if ((f == 4 || f == 5) && dynamic_cast<PaintLinearGradient*>(p)) {
            auto* g = static_cast<PaintLinearGradient*>(p);
            g->colorLineOffset = lineAt(g->colorLineOffset);
        } else if ((f == 6 || f == 7) && dynamic_cast<PaintRadialGradient*>(p)) {
            auto* g = static_cast<PaintRadialGradient*>(p);
            g->colorLineOffset = lineAt(g->colorLineOffset);
        } else if ((f == 8 || f == 9) && dynamic_cast<PaintConicalGradient*>(p)) {
            auto* g = static_cast<PaintConicalGradient*>(p);
            g->colorLineOffset = lineAt(g->colorLineOffset);
        } else if (f == 11 && dynamic_cast<PaintColrGlyph*>(p)) {
        } else if ((f == 12 || f == 13) && dynamic_cast<PaintTransformed*>(p)) {
            auto* t = static_cast<PaintTransformed*>(p);
            if (t->transformOffset >= transformList.size()) throw Exception(61);
            // Child offsets count from the start of this paint, and so does the offset of the
            // transform, which lies behind the paint block.
            t->paintOffset = at(t->paintOffset) - h;
            t->transformOffset = S + 24 * t->transformOffset - h;
        } else if (f == 32 && dynamic_cast<PaintComposite*>(p)) {
            auto* c = static_cast<PaintComposite*>(p);
            c->sourcePaintOffset = at(c->sourcePaintOffset) - h;
            c->backdropPaintOffset = at(c->backdropPaintOffset) - h;
        } else {
            std::vector<uint32_t*> refs = childRefs(p);
            // The format byte must suit the class, since readers derive the layout from the byte
            // alone. On a mismatch the exception leaves the table half written in the stream.
            bool const matches = (f == 10 && dynamic_cast<PaintGlyph*>(p)) ||
                                 ((f == 14 || f == 15) && dynamic_cast<PaintTranslate*>(p)) ||
                                 (f >= 16 && f <= 23 && dynamic_cast<PaintScale*>(p)) ||
                                 (f >= 24 && f <= 27 && dynamic_cast<PaintRotate*>(p)) ||
                                 (f >= 28 && f <= 31 && dynamic_cast<PaintSkew*>(p));
            if (!matches) throw Exception(61);
            for (uint32_t* r : refs) *r = at(*r) - h;
        }
        p->put(s);
    }
    // The transforms must come before the colour lines and take 24 bytes each, as A and the
    // offsets above assume.
    for (Affine2x3 const& t : transformList) t.put(s);
    for (ColorLine const& l : colorLineList) l.put(s);
}

Colr1Processor::Colr1Processor(std::list<ts::Glyph*>& glyphs, bool unique)
    : impl_(new Color1Processor(glyphs, unique))
{
}

Colr1Processor::~Colr1Processor() = default;

void Colr1Processor::recalc()
{
    impl_->recalc();
}

void Colr1Processor::put(Stream* s)
{
    impl_->put(s);
}

std::vector<ts::Shape> const& Colr1Processor::shapes() const
{
    // Empty until recalc() has run. The position in the list, added to the number of glyphs given
    // to the constructor, is the glyph ID the paints use.
    return impl_->outlineShapes;
}

std::vector<ts::Color> const& Colr1Processor::colors() const
{
    // Also filled by recalc(); the position is the palette index written into fills and colour
    // stops.
    return impl_->paletteColors;
}

} // namespace ot
