// Glyph metrics per layer, transforms, boxes with components resolved, and composite flattening.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cmath>

namespace ts {

// Measures, moves and flattens glyphs by walking their components, multiplying each component's
// matrix by the one passed down. Metric getters and setters look for a layer through metricsLayer
// and fall back to the glyph's own fields. Boxes run from Glyph::boundingBox through the records
// to TessaronData::boundingBox, which remembers its last result. decompose and fixComposites
// replace the component list, either by outlines merged in appendGlyph or by the flat list from
// appendComponents. This counter is shared by every box walk, so the outermost call has to reset
// it.
int Glyph::_boxLoopControl = 0;

namespace {

// A box of zero width or height still counts, so a straight line is measured.
bool usable(const Rect& r)
{
    return !r.empty && r.left <= r.right && r.bottom <= r.top;
}

void unite(Rect& a, const Rect& b)
{
    if (!usable(b))
        return;
    // An unusable a is replaced, not widened; taking minima with its zero edges would pull the
    // origin into the result.
    if (!usable(a)) {
        a = b;
        return;
    }
    a.left = std::min(a.left, b.left);
    a.bottom = std::min(a.bottom, b.bottom);
    a.right = std::max(a.right, b.right);
    a.top = std::max(a.top, b.top);
}

const Layer* metricsLayer(const Glyph& g, const std::string& layerName)
{
    const TessaronData* record = g.tsData();
    if (!record)
        return nullptr;
    // An empty name stands for the active layer; other names are compared without regard to case,
    // and the first match wins.
    if (layerName.empty())
        return record->activeLayer();
    for (const Layer& l : record->layers)
        if (iequals(l.name, layerName))
            return &l;
    return nullptr;
}

Layer* metricsLayer(Glyph& g, const std::string& layerName)
{
    // The cast only takes back the const added for the lookup, as the glyph passed in is itself
    // mutable.
    return const_cast<Layer*>(metricsLayer(static_cast<const Glyph&>(g), layerName));
}

bool fractional(double v)
{
    // Rounds halves away from zero, so -2.5 becomes -3 and differs by 0.5, while 12.000004 becomes
    // 12 and its difference stays under the tolerance.
    const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    return std::fabs(v - r) > 0.00001;
}

void appendComponents(std::list<Component>& out, const Glyph* glyph, const Matrix& m, const GlyphsR& glyphs,
                      bool& cycle, int& depth)
{
    if (!glyph || cycle)
        return;
    // Entering with depth 15 still expands and 16 stops. This also ends cycles that run through
    // other glyphs, which the comparison with the direct parent below does not notice.
    if (depth++ > 15)
        return;
    for (const Component& c : glyph->components) {
        const Glyph* base = glyphs.find(c.name);
        if (!base)
            continue;
        // A glyph that contains itself has no flat list; the flag unwinds every level and makes
        // fixComposites decompose instead.
        if (base == glyph) {
            cycle = true;
            return;
        }
        if (!base->components.empty()) {
            appendComponents(out, base, c.matrix * m, glyphs, cycle, depth);
            if (cycle)
                return;
        } else {
            Component flat(c);
            // The component's own matrix comes first, then that of the composite around it: an
            // offset of 30 inside a composite placed at 100 ends at 130.
            flat.matrix = c.matrix * m;
            out.push_back(flat);
        }
    }
    --depth;
}

} // namespace

double Glyph::layerAdvanceWidth(const std::string& layerName) const
{
    const Layer* l = metricsLayer(*this, layerName);
    // The layer's value counts only when its flag is set, so a layer without a width of its own
    // answers with the glyph's.
    return l && l->hasAdvanceWidth ? l->advanceWidth : advanceWidth;
}

double Glyph::layerAdvanceHeight(const std::string& layerName) const
{
    const Layer* l = metricsLayer(*this, layerName);
    return l && l->hasAdvanceHeight ? l->advanceHeight : advanceHeight;
}

double Glyph::vsb() const
{
    const Layer* l = metricsLayer(*this, std::string());
    return l && l->hasVsb ? l->vsb : verticalSideBearing;
}

void Glyph::setAdvanceWidth(double w, const std::string& layerName)
{
    if (w < 0)
        w = 0;
    // With a layer present the glyph's own width stays untouched; code that needs both to agree
    // has to set both.
    if (Layer* l = metricsLayer(*this, layerName)) {
        l->advanceWidth = w;
        l->hasAdvanceWidth = true;
    } else {
        advanceWidth = w;
    }
}

void Glyph::setAdvanceHeight(double h, const std::string& layerName)
{
    if (h < 0)
        h = 0;
    if (Layer* l = metricsLayer(*this, layerName)) {
        l->advanceHeight = h;
        l->hasAdvanceHeight = true;
    } else {
        advanceHeight = h;
    }
}

// A bearing may be negative, so unlike the advances it is not clamped.
void Glyph::setVsb(double v)
{
    if (Layer* l = metricsLayer(*this, std::string())) {
        l->vsb = v;
        l->hasVsb = true;
    } else {
        verticalSideBearing = v;
    }
}

void Glyph::setLSB(const GlyphsR& glyphs, double lsb, const Matrix& m)
{
    Layer* l = metricsLayer(*this, std::string());
    if (!l)
        return;
    const Rect box = l->boundingBox(glyphs, m, true, true);
    // With the box starting at 20 and lsb 50, d is 30: the glyph moves right by 30 and a width of
    // 500 becomes 530, which keeps the right bearing.
    const double d = lsb - box.left;
    if (std::fabs(d) < 0.1)
        return;
    // The width is read before the transform so that the sum below does not depend on what the
    // transform does to the layer.
    const double w = l->hasAdvanceWidth ? l->advanceWidth : advanceWidth;
    transform(Matrix(1, 0, 0, 1, d, 0), true);
    // The transform scaled nothing, so the layer is still where it was.
    l->advanceWidth = std::max(0.0, d + w);
    l->hasAdvanceWidth = true;
}

void Glyph::transform(const Matrix& m, bool apply)
{
    if (m.isIdentity())
        return;
    for (Component& c : components) {
        // Only the offset is transformed. The component keeps its own scale and skew, so scaling a
        // composite does not resize the glyphs it refers to.
        const Point offset = Point(c.matrix.xOffset, c.matrix.yOffset).transformed(m);
        c.matrix.xOffset = offset.x;
        c.matrix.yOffset = offset.y;
    }
    for (auto& entry : records)
        if (entry.second)
            entry.second->transform(m, apply);
    // A pure shift has scales of 1 and leaves the advances alone, which is why setLSB corrects the
    // width itself.
    advanceWidth = advanceWidth * m.xScale;
    advanceHeight = advanceHeight * m.yScale;
}

Rect Glyph::boundingBox(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool outlineOnly,
                        bool withNonSpacing) const
{
    _boxLoopControl = 0;
    // Recursion goes through boundingBox_process and not through this method, which would restart
    // the counter at each level and never end on a cycle.
    return boundingBox_process(glyphs, m, prepareExport, outlineOnly, withNonSpacing);
}

Rect Glyph::boundingBox_process(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool outlineOnly,
                                bool withNonSpacing) const
{
    Rect box;
    // Values 0 to 10 pass, so eleven nested levels are measured and a deeper one contributes an
    // empty box.
    if (_boxLoopControl++ > 10)
        return box;
    for (const Component& c : components) {
        if (c.name == name)
            break;
        if (const Glyph* base = glyphs.find(c.name))
            unite(box, base->boundingBox_process(glyphs, c.matrix * m, prepareExport, outlineOnly, withNonSpacing));
    }
    for (const auto& entry : records) {
        GlyphData* r = entry.second;
        if (!r || (outlineOnly && entry.first != dtTessaron))
            continue;
        if (r->hasBody(prepareExport))
            unite(box, r->boundingBox(glyphs, m, prepareExport, withNonSpacing));
    }
    --_boxLoopControl;
    return box;
}

bool Glyph::hasBody(bool prepareExport) const
{
    // Components alone count as a body only outside export; for export some record must have one.
    if (!components.empty() && !prepareExport)
        return true;
    for (const auto& entry : records)
        if (entry.second && entry.second->hasBody(prepareExport))
            return true;
    return false;
}

int Glyph::hasFloatingPoint() const
{
    // Starts with six bits set and only ever clears them. A fractional component offset clears
    // 0x20, giving 0x1F, and a bit survives the layers only if each of their masks has it.
    int mask = 0x3F;
    for (const Component& c : components)
        if (fractional(c.matrix.xOffset) || fractional(c.matrix.yOffset)) {
            mask &= ~0x20;
            break;
        }
    if (const TessaronData* record = tsData())
        for (const Layer& l : record->layers)
            mask &= l.hasFloatingPoint();
    return mask;
}

std::list<Component>::iterator Glyph::findComponent(const std::string& componentName)
{
    return std::find_if(components.begin(), components.end(),
                        [&](const Component& c) { return c.name == componentName; });
}

void Glyph::appendGlyph(TessaronData* target, const Matrix& m, const Glyph* source, const GlyphsR& glyphs,
                        int& depth)
{
    if (!target || !source)
        return;
    const TessaronData* from = source->tsData();
    // At depth 0 the source is the glyph being decomposed, whose outline is already in the target;
    // merging it would double every shape.
    if (from && depth > 0) {
        for (const Layer& sl : from->layers) {
            if (sl.service)
                continue;
            Layer* tl = nullptr;
            // An unnamed layer goes to the target's first layer, a named one to the layer of
            // exactly that name.
            if (sl.name.empty()) {
                if (!target->layers.empty())
                    tl = &target->layers.front();
            } else {
                for (Layer& l : target->layers)
                    if (l.name == sl.name) {
                        tl = &l;
                        break;
                    }
            }
            if (!tl) {
                // A source with a single unmatched layer is merged into the target's last layer,
                // so plain one-layer parts do not scatter over new layers. With several layers, an
                // unmatched one gets a new layer with the same name, matrix and visibility.
                if (from->layers.size() == 1 && !target->layers.empty()) {
                    tl = &target->layers.back();
                } else {
                    Layer fresh(sl.name);
                    fresh.matrix = sl.matrix;
                    fresh.visible = sl.visible;
                    target->layers.push_back(fresh);
                    tl = &target->layers.back();
                }
            }
            for (const Shape& s : sl.shapes) {
                // The shape is copied before its matrix is changed, as the source glyph must stay
                // as it is.
                Shape copy(s);
                copy.matrix = s.matrix * m;
                tl->shapes.push_back(copy);
            }
            for (const Hint& h : sl.hints)
                tl->hints.push_back(h.transformed(m));
        }
    }
    if (depth++ > 15)
        return;
    for (const Component& c : source->components) {
        if (c.name == source->name)
            continue;
        if (const Glyph* base = glyphs.find(c.name))
            appendGlyph(target, c.matrix * m, base, glyphs, depth);
    }
    --depth;
}

bool Glyph::decompose(const GlyphsR& glyphs)
{
    if (components.empty())
        return false;
    TessaronData* record = tsDataCreate();
    int depth = 0;
    appendGlyph(record, Matrix(), this, glyphs, depth);
    // Cleared only now, because appendGlyph walks this very list as its source.
    components.clear();
    // The cached box measured the outline without the components just merged into it.
    record->updated();
    return true;
}

bool Glyph::fixComposites(const GlyphsR& glyphs, bool fixRotation)
{
    if (components.empty())
        return false;
    std::list<Component> flat;
    bool cycle = false;
    int depth = 0;
    appendComponents(flat, this, Matrix(), glyphs, cycle, depth);
    bool rotated = false;
    // With fixRotation, one rotated or skewed component is enough to turn the whole glyph into
    // outlines; otherwise the nested references are replaced by direct ones.
    if (!cycle && fixRotation)
        for (const Component& c : flat)
            if (c.matrix.xyScale != 0 || c.matrix.yxScale != 0)
                rotated = true;
    if (cycle || rotated)
        decompose(glyphs);
    else
        components.swap(flat);
    return true;
}

void Glyph::append(Glyph* source, const std::string& layerName, const Matrix& m)
{
    if (!source || !source->tsData())
        return;
    const Layer* from = metricsLayer(*source, layerName);
    if (!from)
        return;
    TessaronData* record = tsDataCreate();
    Layer* to = nullptr;
    if (layerName.empty()) {
        to = record->bodyLayerStrict();
    } else {
        for (Layer& l : record->layers)
            if (l.name == layerName) {
                to = &l;
                break;
            }
        if (!to) {
            record->layers.push_back(Layer(layerName));
            to = &record->layers.back();
        }
    }
    // The strict body lookup can come back empty, and then nothing is appended.
    if (!to)
        return;
    // Copy first: the source may be this very glyph.
    std::list<Shape> copies(from->shapes);
    for (Shape& s : copies) {
        if (!m.isIdentity())
            s.matrix = s.matrix * m;
        to->shapes.push_back(s);
    }
    record->updated();
}

Glyph* Glyph::findGlyph(const GlyphsR& glyphs, const std::string& glyphName)
{
    return glyphs.find(glyphName);
}

// Returns the first match in list order, skipping null entries, or -1 for an empty or unknown
// name.
int Glyph::findGlyphIndex(const std::vector<Glyph*>& glyphs, const std::string& glyphName)
{
    if (glyphName.empty())
        return -1;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] && glyphs[i]->name == glyphName)
            return int(i);
    return -1;
}

Rect TessaronData::boundingBox(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool withNonSpacing)
{
    // The last box is reused only for the same matrix and flags. The glyph list is not compared,
    // and an empty box is never served, so it is measured again each time.
    if (cachedPrepareExport == prepareExport && cachedNonSpacing == withNonSpacing && !cachedBox.empty &&
        cachedBox.left <= cachedBox.right && cachedBox.bottom <= cachedBox.top && cachedMatrix == m)
        return cachedBox;
    Rect box;
    for (const Layer& l : layers)
        if ((l.visible || l.active) && !l.service)
            unite(box, l.boundingBox(glyphs, m, prepareExport, withNonSpacing));
    cachedBox = box;
    cachedMatrix = m;
    cachedPrepareExport = prepareExport;
    cachedNonSpacing = withNonSpacing;
    return box;
}

void TessaronData::transform(const Matrix& m, bool apply)
{
    if (m.isIdentity())
        return;
    for (Layer& l : layers)
        l.transform(m, apply);
}

} // namespace ts
