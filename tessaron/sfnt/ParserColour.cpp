// Reader step of the COLR table: layered colour glyphs become a coloured layer beside their outline.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/color/Colr.h"
#include "tessaron/color/Cpal.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Exception.h"

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace ot {

namespace {

ts::Layer& workingLayer(ts::TessaronData& d, std::string const& name)
{
    if (ts::Layer* l = d.findLayer(name, true)) return *l;
    d.layers.emplace_back(name);
    ts::Layer& l = d.layers.back();
    l.visible = false;
    return l;
}

// Colour glyphs may paint other colour glyphs, whose shapes then multiply from glyph to glyph; a
// hostile table could make that exponential, so the whole step has a shape budget.
constexpr size_t kShapeBudget = 1u << 20;
thread_local size_t shapesLeft = kShapeBudget;

void appendColoured(ts::Layer& to, ts::Layer const& from, ts::Color const& colour, ts::Matrix const* m)
{
    if (from.shapes.size() > shapesLeft) throw Exception(1);
    shapesLeft -= from.shapes.size();
    // Counted first: appending a layer to itself must not run into its own new shapes.
    size_t n = from.shapes.size();
    for (auto it = from.shapes.begin(); n > 0; ++it, --n) {
        ts::Shape const& s = *it;
        ts::Shape c = m ? s.transformed(*m) : s;
        c.body = ts::Brush(ts::Brush::Solid);
        c.body.solid = colour;
        to.shapes.push_back(std::move(c));
    }
}

// The glyph a component names by its file index, or null.
ts::Glyph* byIndex(std::vector<ts::Glyph*> const& glyphs, std::string const& name)
{
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) return nullptr;
    size_t const n = std::stoul(name);
    return n < glyphs.size() ? glyphs[n] : nullptr;
}

} // namespace

void process_layer_components(ts::Layer& target, std::list<ts::Component> const& components,
                              std::vector<ts::Glyph*> const& glyphs, std::set<uint32_t> const& baseSet,
                              ts::Color const& colour, std::string const& defaultMaster)
{
    std::list<ts::Component> kept;
    for (ts::Component const& c : components) {
        bool const numeric = !c.name.empty() && c.name.size() <= 9
                             && c.name.find_first_not_of("0123456789") == std::string::npos;
        if (!numeric) continue;
        size_t const n = std::stoul(c.name);
        // A colour glyph stays a reference: it is finished on its own.
        if (baseSet.count(uint32_t(n))) {
            kept.push_back(c);
            continue;
        }
        if (n >= glyphs.size()) throw Exception(1);
        ts::TessaronData const* d = glyphs[n] ? glyphs[n]->tsData() : nullptr;
        if (!d) continue;
        ts::Layer const* from = d->findLayer(target.name, true);
        if (!from) from = d->findLayer(defaultMaster, true);
        if (from) appendColoured(target, *from, colour, &c.matrix);
    }
    target.components = std::move(kept);
}

void Parser::colourLayers(FontFile& file)
{
    colrBase_.clear();
    colourLayerOnly_.clear();
    brushes_.clear();
    if (!file.hasTable(Tag("COLR"))) return;
    tColr* colr = colr_of(&file, true);
    if (!colr) return;
    // Masters give each colour glyph one coloured layer per master; that form is not read yet, so
    // such fonts keep their outlines and every glyph.
    if (style && (style->axes.masters.size() >= 2 || !style->axes.axes.empty())) return;

    shapesLeft = kShapeBudget;
    for (auto const& rec : colr->glyphs) colrBase_.insert(rec.first);
    for (auto const& rec : colr->glyphs) {
        if (rec.first >= glyphs_.size()) throw Exception(1);
        ts::Glyph* base = glyphs_[rec.first];
        if (!base) continue;
        ts::TessaronData* work = base->tsDataCreate();
        for (COLRcomponent const& layer : rec.second.components) {
            uint32_t const gi = layer.glyphID;
            if (!colrBase_.count(gi)) colourLayerOnly_.insert(gi);
            ts::Color const colour(layer.color.red / 255.0, layer.color.green / 255.0, layer.color.blue / 255.0,
                                   layer.color.alpha / 255.0);
            if (gi >= glyphs_.size() || !glyphs_[gi]) continue;
            ts::Glyph* g = glyphs_[gi];
            // A glyph painting itself has nothing to add but would grow while it is read.
            if (g == base) continue;
            ts::TessaronData* gd = g->tsData();
            if (!gd) continue;
            ts::Layer const* body = gd->findLayer("Body", true);
            bool const hasContent = (body && (!body->shapes.empty() || !body->components.empty())) || !g->components.empty();
            if (gd->layers.size() > 1 || !hasContent) {
                // Several layers of a layer glyph each colour the base glyph's layer of that name.
                if (gd->layers.size() <= 1) continue;
                for (ts::Layer const& l : gd->layers) {
                    ts::Layer& to = workingLayer(*work, l.name);
                    if (l.hasAdvanceWidth) to.advanceWidth = std::max(0.0, l.advanceWidth);
                    to.hasAdvanceWidth = true;
                    appendColoured(to, l, colour, nullptr);
                    process_layer_components(to, l.components, glyphs_, colrBase_, colour, "Body");
                }
                continue;
            }
            ts::Layer& to = workingLayer(*work, "Color");
            if (body) appendColoured(to, *body, colour, nullptr);
            std::list<ts::Component> const& comps = !g->components.empty() || !body ? g->components : body->components;
            for (ts::Component const& c : comps) {
                ts::Glyph* ref = byIndex(glyphs_, c.name);
                ts::TessaronData const* rd = ref ? ref->tsData() : nullptr;
                ts::Layer const* rb = rd ? rd->findLayer("Body", true) : nullptr;
                if (rb) appendColoured(to, *rb, colour, &c.matrix);
            }
        }
        paintComponents(rec.first, rec.second, *work, cpal_of(&file, true));
        work->updated();
    }
}

void Parser::paintComponents(uint32_t base, COLRglyph const& record, ts::TessaronData& work, tCpal const* cpal)
{
    for (COLRcomponentV1 const& c : record.componentsV1) {
        ts::Layer& to = workingLayer(work, "Color");
        to.components.insert(to.components.end(), c.components.begin(), c.components.end());
        ts::Brush brush;
        c.brush.brush(brush, cpal);
        ts::Shape clip;
        bool clipped = false;
        for (uint32_t gi : c.glyphs) {
            if (!colrBase_.count(gi)) colourLayerOnly_.insert(gi);
            if (gi >= glyphs_.size()) throw Exception(1);
            ts::Glyph* g = glyphs_[gi];
            if (!g) continue;
            ts::TessaronData* gd = g->tsData();
            ts::Layer const* source = gd ? gd->findLayer("Body", true) : nullptr;
            // A composite paint glyph keeps its references; finishing resolves them with this fill.
            std::list<ts::Component> const& comps =
                source && !source->components.empty() ? source->components : g->components;
            if (comps.size() > shapesLeft) throw Exception(1);
            shapesLeft -= comps.size();
            // Copied first: the paint glyph may be the base glyph itself.
            std::list<ts::Component> const moved = comps;
            for (ts::Component const& k : moved) {
                brushes_[std::to_string(base) + " " + std::to_string(to.components.size())] = brush;
                to.components.push_back(k);
            }
            if (!source || source->shapes.empty()) continue;
            // Several glyphs of one component paint where all of them cover.
            if (!clipped) {
                clip = source->shapes.front();
                clipped = true;
            } else {
                clip.clip(source->shapes.front(), 0);
            }
        }
        if (clip.contours.empty()) continue;
        if (shapesLeft == 0) throw Exception(1);
        --shapesLeft;
        ts::Shape painted = clip.transformed(c.transform.mtx());
        painted.body = brush;
        to.shapes.push_back(std::move(painted));
    }
}

void Parser::finishColourGlyph(ts::Glyph* g)
{
    ts::TessaronData* d = g->tsData();
    if (!d) return;
    ts::Layer* body = d->findLayer("Body", true);
    if (ts::Layer* colour = d->findLayer("Color", true)) {
        // References to glyphs drawn only as colour layers become their shapes, in the fill the
        // paint gave them; references to other colour glyphs and plain glyphs stay.
        std::list<ts::Component> kept;
        size_t position = 0;
        for (ts::Component const& c : colour->components) {
            size_t const at = position++;
            ts::Glyph* ref = byIndex(glyphs_, c.name);
            size_t const n = ref ? std::stoul(c.name) : 0;
            if (!ref || !colourLayerOnly_.count(uint32_t(n)) || colrBase_.count(uint32_t(n))) {
                kept.push_back(c);
                continue;
            }
            ts::TessaronData const* rd = ref->tsData();
            ts::Layer const* from = rd ? rd->findLayer("Color", true) : nullptr;
            if (!from && rd) from = rd->findLayer("Body", true);
            if (!from) continue;
            auto brush = brushes_.find(std::to_string(g->index) + " " + std::to_string(at));
            for (ts::Shape const& s : from->shapes) {
                ts::Shape t = s.transformed(c.matrix);
                if (brush != brushes_.end()) t.body = brush->second;
                colour->shapes.push_back(std::move(t));
            }
        }
        colour->components = std::move(kept);
        colour->name = "Body";
        colour->visible = false;
        colour->active = true;
    }
    if (body) {
        body->name = "bw";
        body->visible = false;
        body->active = false;
    }
    d->updated();
}

} // namespace ot
