// Reader step of the COLR table: layered colour glyphs become a coloured layer beside their outline,
// one per master in a variable font, where the outlines move to "bw." layers.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/color/Colr.h"
#include "tessaron/color/Cpal.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/core/Axes.h"
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Gvar.h"

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace ot {

namespace {

// Finds the layer or appends a hidden one, so repeated calls with one name collect their shapes in
// the same layer.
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
// Counts down from 1048576 and is set back by colourLayers for each font. Being thread_local,
// parsers on different threads don't use up each other's budget.
thread_local size_t shapesLeft = kShapeBudget;

// The test comes before the subtraction because the counter is unsigned and would wrap to a huge
// budget.
void spend(size_t n)
{
    if (n > shapesLeft) throw Exception(1);
    shapesLeft -= n;
}

// A null colour keeps the shapes' own fills.
void appendColoured(ts::Layer& to, ts::Layer const& from, ts::Color const* colour, ts::Matrix const* m)
{
    // Charged before the copying starts, so a layer over the budget throws without having grown
    // the target.
    spend(from.shapes.size());
    // Counted first: appending a layer to itself must not run into its own new shapes.
    size_t n = from.shapes.size();
    for (auto it = from.shapes.begin(); n > 0; ++it, --n) {
        ts::Shape const& s = *it;
        // Works on a copy, so the source layer keeps its own geometry and fill when the colour is
        // set below.
        ts::Shape c = m ? s.transformed(*m) : s;
        if (colour) {
            c.body = ts::Brush(ts::Brush::Solid);
            c.body.solid = *colour;
        }
        to.shapes.push_back(std::move(c));
    }
}

void appendColoured(ts::Layer& to, ts::Layer const& from, ts::Color const& colour, ts::Matrix const* m)
{
    appendColoured(to, from, &colour, m);
}

// The file index a component names, or -1.
long indexOf(std::string const& name)
{
    // At most nine digits, so the largest value, 999999999, fits a 32-bit long and stoul can't
    // throw out of range. "12" gives 12; "a12" and an empty name give -1.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) return -1;
    return static_cast<long>(std::stoul(name));
}

// The glyph a component names by its file index, or null.
ts::Glyph* byIndex(std::vector<ts::Glyph*> const& glyphs, std::string const& name)
{
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    long const n = indexOf(name);
    return n >= 0 && static_cast<size_t>(n) < glyphs.size() ? glyphs[size_t(n)] : nullptr;
}

// Names the layers that hold plain outlines. colourLayers passes over them when it fills in the
// masters a layer glyph lacks, so they don't pick up layer colours there.
bool isOutlineKeeper(std::string const& name)
{
    return name == "bw" || name == "SVG" || name.compare(0, 3, "bw.") == 0;
}

} // namespace

// Gives back the layer it was handed, else one interpolated at the named master's position, else
// the glyph's default layer, which may be null. The result can point at scratch, so scratch must
// live as long as the result is used.
ts::Layer* get_missing_layer(ts::Layer* layer, std::string const& name, ts::Glyph* glyph, int index,
                             ts::Axes const& axes, tGvar* gvar, tFvar* fvar, ts::Layer& scratch)
{
    if (layer || !glyph) return layer;
    int const m = axes.findMasterName(name);
    if (m >= 0 && gvar && fvar && glyph->ttData()) {
        auto tuples = gvar->tuples.find(static_cast<uint32_t>(index));
        if (tuples != gvar->tuples.end()) {
            // Cleared first so that shapes from an earlier use don't mix with the interpolated
            // ones.
            scratch = ts::Layer();
            // The same position the master layers of the whole font are interpolated at.
            if (tGvar::interpolate_tuples(scratch, glyph, glyph->ttData(), static_cast<int>(fvar->axes.axes.size()),
                                          tuples->second,
                                          ts::DesignPosition(axes.masters[size_t(m)].normalizedPosition)))
                return &scratch;
        }
    }
    return glyph->findLayer(axes.defaultLayerName);
}

// Flattens references into coloured shapes of target. A reference whose name isn't a file index,
// or whose glyph has no data, is dropped; an index past the glyph list throws.
void process_layer_components(ts::Layer& target, std::list<ts::Component> const& components,
                              std::vector<ts::Glyph*> const& glyphs, std::set<uint32_t> const& baseSet,
                              ts::Color const& colour, std::string const& defaultMaster)
{
    std::list<ts::Component> kept;
    for (ts::Component const& c : components) {
        long const n = indexOf(c.name);
        if (n < 0) continue;
        // A colour glyph stays a reference: it is finished on its own.
        if (baseSet.count(uint32_t(n))) {
            kept.push_back(c);
            continue;
        }
        if (size_t(n) >= glyphs.size()) throw Exception(1);
        ts::TessaronData const* d = glyphs[size_t(n)] ? glyphs[size_t(n)]->tsData() : nullptr;
        if (!d) continue;
        // The same master is tried first, then the default one, so a part without a layer for this
        // master still shows up in its default form.
        ts::Layer const* from = d->findLayer(target.name, true);
        if (!from) from = d->findLayer(defaultMaster, true);
        if (from) appendColoured(target, *from, colour, &c.matrix);
    }
    target.components = std::move(kept);
}

// Picks the outline a paint clips to. For the base glyph it reads the snapshot in baseLayers,
// because the live layers have already been renamed and may hold coloured shapes. The result may
// point into that snapshot or into scratch.
ts::Layer const* Parser::ColourSpace::sourceLayer(ts::Glyph* g, uint32_t index, std::string const& name,
                                                  ts::Layer& scratch) const
{
    if (!variable) {
        // The snapshot alone decides for the base glyph: without a "Body" in it there is no
        // source, even if the glyph has other layers by now.
        if (g == base && baseLayers) {
            for (ts::Layer const& l : *baseLayers)
                if (l.name == "Body") return &l;
            return nullptr;
        }
        ts::TessaronData const* d = g->tsData();
        return d ? d->findLayer("Body", true) : nullptr;
    }
    // The base glyph's own outlines are those it had before its layers became the working list.
    if (g == base && baseLayers) {
        for (ts::Layer const& l : *baseLayers)
            if (l.name == name) return &l;
        for (ts::Layer const& l : *baseLayers)
            if (l.name == axes->defaultLayerName) return &l;
        return nullptr;
    }
    return get_missing_layer(g->findLayer(name), name, g, static_cast<int>(index), *axes, gvar, fvar, scratch);
}

// For each COLR record it saves the base glyph's outlines, adds the flat colour layers, then the
// paints of componentsV1, all into the same working layers. References between outline layers are
// resolved in one pass at the end. finishColourGlyph later relies on the three members cleared
// here.
void Parser::colourLayers(FontFile& file)
{
    colrBase_.clear();
    colourLayerOnly_.clear();
    brushes_.clear();
    if (!file.hasTable(Tag("COLR"))) return;
    tColr* colr = colr_of(&file, true);
    if (!colr) return;

    ColourSpace space;
    // Two masters or a single axis are enough. This choice decides the layer names throughout:
    // master names for a variable font, "Color" for a static one.
    space.variable = style && (style->axes.masters.size() >= 2 || !style->axes.axes.empty());
    if (space.variable) {
        space.axes = &style->axes;
        for (ts::Master const& m : style->axes.masters) space.names.push_back(m.name);
        if (file.hasTable(Tag("gvar"))) {
            space.gvar = dynamic_cast<tGvar*>(file.getTable(Tag("gvar"), false));
            // A table that failed to load counts as absent; get_missing_layer then uses the
            // default layer instead of interpolating.
            if (space.gvar && space.gvar->state != Table::StateLoaded) space.gvar = nullptr;
        }
        if (file.hasTable(Tag("fvar"))) {
            space.fvar = dynamic_cast<tFvar*>(file.getTable(Tag("fvar"), false));
            if (space.fvar && space.fvar->state != Table::StateLoaded) space.fvar = nullptr;
        }
    } else {
        space.names.push_back("Color");
    }
    std::string const defaultMaster = space.variable ? style->axes.defaultLayerName : std::string("Body");

    // The budget covers the whole table, not one glyph, and must be full again before the first
    // spend.
    shapesLeft = kShapeBudget;
    // The full set is needed before the main loop: a record may use a glyph whose own record comes
    // later, and that glyph must not land in colourLayerOnly_.
    for (auto const& rec : colr->glyphs) colrBase_.insert(rec.first);
    for (auto const& rec : colr->glyphs) {
        // An index past the glyph list fails the font, while an empty slot is passed over.
        if (rec.first >= glyphs_.size()) throw Exception(1);
        ts::Glyph* base = glyphs_[rec.first];
        if (!base) continue;
        ts::TessaronData* work = base->tsDataCreate();
        // A variable font's colour glyph keeps its own outlines as "bw." layers beside the coloured
        // master layers; "x:Bold" becomes "bw.:Bold".
        ts::TessaronData::Layers const original = work->layers;
        // The space points at the local copy of the layers, which dies with this loop pass; that
        // is why both pointers are set back to null at its end.
        space.base = base;
        space.baseLayers = &original;
        if (space.variable) {
            ts::TessaronData::Layers working;
            // "Bold" becomes "bw.Bold", which frees the name "Bold" for the coloured layer that
            // workingLayer creates later. "bw" and "SVG" are copied under their own names.
            for (ts::Layer const& l : original) {
                working.push_back(l);
                if (l.name == "bw" || l.name == "SVG") continue;
                std::string const name = l.name.size() > 1 && l.name[1] == ':' ? l.name.substr(1) : l.name;
                working.back().name = "bw." + name;
            }
            spend(working.size());
            work->layers = std::move(working);
        }
        // Shapes are appended in record order, so a later component lies over an earlier one.
        for (COLRcomponent const& layer : rec.second.components) {
            uint32_t const gi = layer.glyphID;
            // Marks a glyph that serves as a colour layer without being a colour glyph itself;
            // finishColourGlyph replaces references to such glyphs by their shapes.
            if (!colrBase_.count(gi)) colourLayerOnly_.insert(gi);
            // Bytes become fractions: 255 gives 1.0 and 51 gives 0.2.
            ts::Color const colour(layer.color.red / 255.0, layer.color.green / 255.0, layer.color.blue / 255.0,
                                   layer.color.alpha / 255.0);
            if (gi >= glyphs_.size() || !glyphs_[gi]) continue;
            ts::Glyph* g = glyphs_[gi];
            // A glyph painting itself has nothing to add but would grow while it is read.
            if (g == base) continue;
            ts::TessaronData* gd = g->tsData();
            // Called before the null test on gd, because the reference is removed from the base
            // glyph even when the layer glyph has no data.
            ownComponent(base, g, gi, *work, space);
            if (!gd) continue;
            ts::Layer const* body = gd->findLayer("Body", true);
            // Keeps an empty layer glyph, such as a space, from creating a "Color" layer on the
            // static path below.
            bool const hasContent = (body && (!body->shapes.empty() || !body->components.empty())) || !g->components.empty();
            if (space.variable || gd->layers.size() > 1) {
                // Several layers of a layer glyph each colour the base glyph's layer of that name.
                for (ts::Layer const& l : gd->layers) {
                    ts::Layer& to = workingLayer(*work, l.name);
                    // A width is taken over only where the layer has one, and a negative one
                    // becomes 0.
                    if (l.hasAdvanceWidth) to.advanceWidth = std::max(0.0, l.advanceWidth);
                    to.hasAdvanceWidth = true;
                    appendColoured(to, l, colour, nullptr);
                    process_layer_components(to, l.components, glyphs_, colrBase_, colour, defaultMaster);
                }
                // A static font has no masters to fill in, so the layers copied above are all it
                // needs.
                if (!space.variable) continue;
                // Masters the layer glyph has no layer of (it does not vary, or the master is one of
                // a few glyphs) are interpolated for it, or take its default outline.
                ts::Layer const* fallback = gd->findLayer(defaultMaster, false);
                // Creates the master layers that are still missing, so that the next loop finds a
                // target for each master. That loop adds shapes to layers but no new layers.
                for (std::string const& name : space.names) {
                    if (work->findLayer(name, false)) continue;
                    spend(1);
                    ts::Layer& to = workingLayer(*work, name);
                    to.advanceWidth = fallback && fallback->hasAdvanceWidth ? fallback->advanceWidth : 0;
                    to.hasAdvanceWidth = true;
                }
                for (ts::Layer& to : work->layers) {
                    // Layers the glyph has itself were coloured above; taking them again would
                    // paint the same shapes twice.
                    if (isOutlineKeeper(to.name) || gd->findLayer(to.name, false)) continue;
                    // Declared inside the loop because from may point at it, and each master needs
                    // its own interpolation.
                    ts::Layer scratch;
                    ts::Layer const* from = get_missing_layer(nullptr, to.name, g, static_cast<int>(gi),
                                                              style->axes, space.gvar, space.fvar, scratch);
                    if (!from) continue;
                    appendColoured(to, *from, colour, nullptr);
                    process_layer_components(to, from->components, glyphs_, colrBase_, colour, defaultMaster);
                }
                continue;
            }
            if (!hasContent) continue;
            ts::Layer& to = workingLayer(*work, "Color");
            if (body) appendColoured(to, *body, colour, nullptr);
            // The glyph's own reference list wins. The one in its "Body" layer is used only when
            // the first is empty, so references kept in both places aren't drawn twice.
            std::list<ts::Component> const& comps = !g->components.empty() || !body ? g->components : body->components;
            for (ts::Component const& c : comps) {
                ts::Glyph* ref = byIndex(glyphs_, c.name);
                ts::TessaronData const* rd = ref ? ref->tsData() : nullptr;
                ts::Layer const* rb = rd ? rd->findLayer("Body", true) : nullptr;
                // Goes one level deep: the shapes of the referenced glyph are placed by the
                // component's matrix, but its own references are not followed.
                if (rb) appendColoured(to, *rb, colour, &c.matrix);
            }
        }
        paintComponents(rec.first, rec.second, *work, cpal_of(&file, true), space);
        space.base = nullptr;
        space.baseLayers = nullptr;
        work->updated();
    }
    // Has to wait for the last record, since it looks for "bw." layers on other colour glyphs as
    // well.
    resolveOutlineLayers(space);
}

// Moves a layer glyph's outline into the base glyph when the base refers to it by file index or by
// name, then removes that reference. Without such a reference nothing changes.
void Parser::ownComponent(ts::Glyph* base, ts::Glyph* g, uint32_t gi, ts::TessaronData& work,
                          ColourSpace const& space)
{
    // A base glyph built of its own layer glyphs: their outlines become the base glyph's, and the
    // coloured layers alone keep the glyphs apart.
    std::string const number = std::to_string(gi);
    auto names = [&](ts::Component const& c) { return c.name == number || c.name == g->name; };
    auto own = std::find_if(base->components.begin(), base->components.end(), names);
    if (own == base->components.end()) return;
    ts::TessaronData const* gd = g->tsData();
    if (space.variable && gd) {
        for (ts::Layer const& l : gd->layers) {
            if (l.name == "bw" || l.name == "SVG") continue;
            // The base glyph's placement is the default. If the outline layer of this master has
            // its own reference, that matrix is used instead, since placement can differ between
            // masters, and the reference is erased so the part isn't drawn twice.
            ts::Matrix matrix = own->matrix;
            ts::Layer* to = work.findLayer("bw." + l.name, false);
            if (to) {
                auto ref = std::find_if(to->components.begin(), to->components.end(), names);
                if (ref != to->components.end()) {
                    matrix = ref->matrix;
                    to->components.erase(ref);
                }
            } else {
                // The base glyph had no outline at this master, so a hidden service layer is made
                // to hold the part.
                work.layers.emplace_back("bw." + l.name);
                to = &work.layers.back();
                to->service = true;
                to->visible = false;
            }
            appendColoured(*to, l, nullptr, &matrix);
        }
    } else if (gd) {
        ts::Layer const* from = gd->findLayer("Body", true);
        ts::Layer* to = work.findLayer("Body", true);
        if (from && to && !from->shapes.empty()) {
            spend(1);
            to->shapes.push_back(from->shapes.front());
        }
    }
    // Erased last, because the loop above still reads the matrix through this iterator.
    base->components.erase(own);
}

// Two passes: the first turns references inside the colour glyphs' "bw." layers into shapes, the
// second redirects plain glyphs that use colour glyphs. The second needs the "bw." names that
// colourLayers gave.
void Parser::resolveOutlineLayers(ColourSpace const& space)
{
    // The outline layers of colour glyphs draw what their references drew, at the same master.
    for (uint32_t b : colrBase_) {
        ts::Glyph* g = b < glyphs_.size() ? glyphs_[b] : nullptr;
        ts::TessaronData* d = g ? g->tsData() : nullptr;
        if (!d) continue;
        for (ts::Layer& l : d->layers) {
            if (l.name.compare(0, 3, "bw.") != 0) continue;
            // "bw.Bold" gives "Bold", the name under which the referenced plain glyph still holds
            // its outline.
            std::string const master = l.name.substr(3);
            std::list<ts::Component> kept;
            for (ts::Component const& c : l.components) {
                long const n = indexOf(c.name);
                ts::Glyph* ref = byIndex(glyphs_, c.name);
                // A null ref covers names that aren't an index, so n is never -1 when it is cast.
                // References to other colour glyphs stay, as those glyphs have outline layers of
                // their own.
                if (!ref || colrBase_.count(uint32_t(n))) {
                    kept.push_back(c);
                    continue;
                }
                ts::Layer scratch;
                ts::Layer const* from =
                    space.variable ? get_missing_layer(ref->findLayer(master), master, ref, static_cast<int>(n),
                                                       *space.axes, space.gvar, space.fvar, scratch)
                                   : ref->findLayer(master);
                // The null colour keeps the outline's own fill. Where no layer is found the
                // reference disappears.
                if (from && ref != g) appendColoured(l, *from, nullptr, &c.matrix);
            }
            l.components = std::move(kept);
        }
        d->updated();
    }
    // A glyph using a colour glyph shows the outline layer of that glyph's master under its name.
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        if (!glyphs_[i] || colrBase_.count(uint32_t(i))) continue;
        ts::TessaronData* d = glyphs_[i]->tsData();
        if (!d) continue;
        for (ts::Layer& l : d->layers) {
            for (ts::Component const& c : l.components) {
                long const n = indexOf(c.name);
                if (n < 0 || !colrBase_.count(uint32_t(n))) continue;
                ts::Glyph* ref = byIndex(glyphs_, c.name);
                ts::TessaronData const* rd = ref ? ref->tsData() : nullptr;
                // If a layer "Bold" refers to a colour glyph that has "bw.Bold", the layer itself
                // takes that name. One match is enough, and the break prevents a second prefix
                // when several components qualify.
                if (rd && rd->findLayer("bw." + l.name, false)) {
                    l.name = "bw." + l.name;
                    break;
                }
            }
        }
    }
}

// Turns each paint into one filled shape per layer name, plus references for composite parts. The
// brush is made once from the palette and shared by all the names; outlines are fetched per name
// because masters differ.
void Parser::paintComponents(uint32_t base, COLRglyph const& record, ts::TessaronData& work, tCpal const* cpal,
                             ColourSpace const& space)
{
    for (COLRcomponentV1 const& c : record.componentsV1) {
        ts::Brush brush;
        c.brush.brush(brush, cpal);
        for (std::string const& name : space.names) {
            ts::Layer& to = workingLayer(work, name);
            spend(c.components.size());
            // These references come first and take up positions in the list; the brush keys below
            // count them too.
            to.components.insert(to.components.end(), c.components.begin(), c.components.end());
            ts::Shape clip;
            bool clipped = false;
            for (uint32_t gi : c.glyphs) {
                // Recorded before the range test and even for an empty slot. Glyphs that are
                // themselves colour glyphs stay out of the set.
                if (!colrBase_.count(gi)) colourLayerOnly_.insert(gi);
                if (gi >= glyphs_.size()) throw Exception(1);
                ts::Glyph* g = glyphs_[gi];
                if (!g) continue;
                // One per glyph, as source may point at it until the clip has been taken.
                ts::Layer scratch;
                ts::Layer const* source = space.sourceLayer(g, gi, name, scratch);
                // A composite paint glyph keeps its references; finishing resolves them with this fill.
                std::list<ts::Component> const& comps =
                    source && !source->components.empty() ? source->components : g->components;
                spend(comps.size());
                // Copied first: the paint glyph may be the base glyph itself.
                std::list<ts::Component> const moved = comps;
                for (ts::Component const& k : moved) {
                    // The key is the base index and the position the reference is about to take:
                    // base 12 with three components so far gives "12 3". finishColourGlyph builds
                    // the same key, so nothing may insert or reorder components between the two
                    // steps.
                    brushes_[std::to_string(base) + " " + std::to_string(to.components.size())] = brush;
                    to.components.push_back(k);
                }
                // A glyph without shapes puts no limit on the clip; it is left out rather than
                // making the area empty.
                if (!source || source->shapes.empty()) continue;
                // Several glyphs of one component paint where all of them cover.
                if (!clipped) {
                    clip = source->shapes.front();
                    clipped = true;
                } else {
                    clip.clip(source->shapes.front(), 0);
                }
            }
            // Reached with no contours when no glyph gave an outline or the clipping left nothing;
            // the paint then adds no shape.
            if (clip.contours.empty()) continue;
            spend(1);
            // The paint's transform is applied once, after the glyphs have been combined in their
            // own coordinates.
            ts::Shape painted = clip.transformed(c.transform.mtx());
            painted.body = brush;
            to.shapes.push_back(std::move(painted));
        }
    }
}
// Turns the working layers into the final ones: "Color" becomes "Body" and the former "Body"
// becomes "bw". It needs brushes_, colrBase_ and colourLayerOnly_ as colourLayers left them.
void Parser::finishColourGlyph(ts::Glyph* g)
{
    ts::TessaronData* d = g->tsData();
    if (!d) return;
    // Looked up before "Color" is renamed; afterwards two layers would answer to "Body" and the
    // coloured one could be hidden as "bw".
    ts::Layer* body = d->findLayer("Body", true);
    if (ts::Layer* colour = d->findLayer("Color", true)) {
        // References to glyphs drawn only as colour layers become their shapes, in the fill the
        // paint gave them; references to other colour glyphs and plain glyphs stay.
        std::list<ts::Component> kept;
        size_t position = 0;
        for (ts::Component const& c : colour->components) {
            // Counts each component, kept or not, since the brush keys use positions in the
            // unfiltered list.
            size_t const at = position++;
            ts::Glyph* ref = byIndex(glyphs_, c.name);
            // A non-null ref means the name was all digits and in range, so stoul can't throw
            // here.
            size_t const n = ref ? std::stoul(c.name) : 0;
            if (!ref || !colourLayerOnly_.count(uint32_t(n)) || colrBase_.count(uint32_t(n))) {
                kept.push_back(c);
                continue;
            }
            ts::TessaronData const* rd = ref->tsData();
            ts::Layer const* from = rd ? rd->findLayer("Color", true) : nullptr;
            // Falls back to the plain outline when the part has no coloured layer; with neither,
            // the reference is dropped.
            if (!from && rd) from = rd->findLayer("Body", true);
            if (!from) continue;
            auto brush = brushes_.find(std::to_string(g->index) + " " + std::to_string(at));
            for (ts::Shape const& s : from->shapes) {
                ts::Shape t = s.transformed(c.matrix);
                // A component without a recorded brush keeps the fills of the shapes it refers to.
                if (brush != brushes_.end()) t.body = brush->second;
                colour->shapes.push_back(std::move(t));
            }
        }
        // Replaced only after the loop, which is still walking the old list.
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
