// Glyph preparation of a Type 1 write: the writer's own copies, with accents kept as seac where
// the format allows, other composites decomposed, contours closed and directed, hints rounded.
#include <cmath>

#include "tessaron/core/BuiltinEncodings.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/curves/TracedShape.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/t1/Convert2Curves.h"
#include "tessaron/t1/Rounding.h"
#include "tessaron/t1/T1Writer.h"

namespace t1 {

namespace {

using ps::roundHalfAway;

// An open contour as a closed path that runs along it and back.
void retrace(ts::Contour& c)
{
    std::vector<ts::Node> nodes(c.nodes.begin(), c.nodes.end());
    for (size_t i = nodes.size(); i-- > 2;) {
        ts::Node back = nodes[i];
        if (back.kind == ts::Node::Move) back.kind = ts::Node::On;
        c.nodes.push_back(back);
    }
    c.open = false;
}

// Appends the outlines and hints of the glyph's components, at every depth, to the layer. The
// components of a base glyph may sit in its layer or in the glyph itself.
void appendComponents(ts::Layer& target, ts::Glyph const* glyph, ts::Layer const* layer, ts::Matrix const& m,
                      ts::GlyphsR const& glyphs, bool bwLayer, int depth)
{
    if (depth > 16) return;
    std::vector<ts::Component const*> list;
    if (layer)
        for (auto const& c : layer->components) list.push_back(&c);
    for (auto const& c : glyph->components) list.push_back(&c);
    for (ts::Component const* c : list) {
        ts::Glyph const* base = glyphs.find(c->name);
        if (!base || base == glyph) continue;
        auto* data = const_cast<ts::TessaronData*>(base->tsData());
        ts::Layer const* bl = data ? data->blackLayer(bwLayer) : nullptr;
        ts::Matrix cm = c->matrix * m;
        if (bl) {
            ts::Matrix lm = bl->matrix * cm;
            for (ts::Shape const& s : bl->shapes) {
                ts::Shape copy(s);
                copy.matrix = s.matrix * lm;
                target.shapes.push_back(copy);
            }
            for (ts::Hint const& h : bl->hints) target.hints.push_back(h.transformed(lm));
        }
        appendComponents(target, base, bl, cm, glyphs, bwLayer, depth + 1);
    }
}

}  // namespace

bool T1Writer::canSeac(ts::Glyph const* glyph, ts::GlyphsR const& glyphs) const
{
    if (!glyph || runOptions->decompose) return false;
    if (glyph->components.size() != 2 || glyph->hasBody(true)) return false;
    ts::Component const& base = glyph->components.front();
    ts::Component const& accent = glyph->components.back();
    if (!base.matrix.isIdentity()) return false;
    ts::Matrix const& m = accent.matrix;
    if (m.xScale != 1 || m.yScale != 1 || m.xyScale != 0 || m.yxScale != 0) return false;
    if (ts::StandardEncoding::T.code(base.name) < 0 || ts::StandardEncoding::T.code(accent.name) < 0) return false;
    for (ts::Component const* c : {&base, &accent}) {
        ts::Glyph const* g = glyphs.find(c->name);
        if (!g || !g->components.empty()) return false;
        ts::TessaronData const* d = g->tsData();
        ts::Layer const* l = d ? d->activeLayer() : nullptr;
        if (l && !l->components.empty()) return false;
    }
    return true;
}

bool T1Writer::prepareGlyphs()
{
    ts::Options::T1Export const& o = *runOptions;
    ts::GlyphsR::NameMap byName;
    for (ts::Glyph* g : font->glyphs)
        if (g && !g->name.empty()) byName.emplace(g->name, g);
    ts::GlyphsR set(&byName);
    size_t const n = font->glyphs.size();
    size_t i = 0;
    for (ts::Glyph* g : font->glyphs) {
        if (progress && i % 100 == 0 && progress(0, static_cast<int>(i * 100 / std::max<size_t>(n, 1)))) return false;
        ++i;
        if (!g) {
            glyphCopies.push_back(nullptr);
            continue;
        }
        auto* copy = new ts::Glyph();
        copy->copyFrom(*g, true);
        glyphCopies.push_back(copy);
        ts::TessaronData* data = copy->tsData();
        ts::Layer* layer = data ? data->blackLayer(o.useBwLayer) : nullptr;
        if (!layer && data && !data->layers.empty()) {
            layer = &data->layers.front();
            layer->name = "Body";
        }
        if (layer && !layer->components.empty()) {
            copy->components.assign(layer->components.begin(), layer->components.end());
            layer->components.clear();
        }
        if (!copy->components.empty() && !canSeac(copy, set)) {
            if (!layer) {
                layer = copy->tsDataCreate()->bodyLayerStrict();
                data = copy->tsData();
            }
            appendComponents(*layer, copy, nullptr, ts::Matrix(), set, o.useBwLayer, 0);
            copy->components.clear();
        }
        if (!layer) continue;
        if (o.roundCoordinates)
            for (ts::Hint& h : layer->hints) {
                bool ghost = h.ghost();
                h.v = roundHalfAway(h.v);
                if (!ghost) h.dv = roundHalfAway(h.dv);
            }
        bool changed = !o.hintReplacement;
        ts::Shape target;
        {
            Convert2Curves converter(&target, o.roundCoordinates != 0);
            for (ts::Shape const& original : layer->shapes) {
                ts::Shape const* shape = prepareTracedShape(original, false, true, false);
                if (!shape) continue;
                double const area = shape->area();
                bool const mirrored = shape->matrix.xScale * shape->matrix.yScale < 0;
                bool const reverse = mirrored ? area >= 0 : area < 0;
                ts::Matrix const matrix = shape->matrix;
                for (ts::Contour const& source : shape->contours) {
                    if (source.open && o.openContours == 0) {
                        changed = true;
                        continue;
                    }
                    ts::Contour c = source;
                    if (c.open) {
                        if (o.openContours == 2) retrace(c);
                    } else if (reverse && o.fixDirection) {
                        c.reverse();
                        changed = true;
                    }
                    bool first = true;
                    for (ts::Node node : c.nodes) {
                        if (first) node.kind = ts::Node::Move;
                        first = false;
                        converter.node(node, matrix);
                    }
                    converter.finish();
                }
            }
        }
        layer->shapes.clear();
        layer->shapes.push_back(target);
        if (changed) layer->hintsProgram.clear();
        collectStems(copy, layer);
    }
    ts::GlyphsR::Vector copies(glyphCopies.begin(), glyphCopies.end());
    ts::GlyphsR(&copies).getStats(avgNodes, avgContours, maxNodes, maxContours);
    // The directions are fixed here; the converter must not turn them a second time.
    outline.setReverse(false);
    return true;
}

}  // namespace t1
