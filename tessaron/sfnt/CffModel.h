// The few places where the CFF code touches the font-data model, gathered in one header.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

namespace ot {
// Wraps the font-data model in small inline functions, so that the CFF code can build contours,
// layers, hints and glyphs without touching the model's members itself. Contours are filled node
// by node, finished, then moved into a layer's first shape. Layers and glyphs made here are raw
// pointers that the caller must hand on or give back through deleteLayer and release. The
// functions declared at the end need companion tables or master names and so take the CffImpl.
class CffImpl;
class FontFile;
}  // namespace ot

namespace ot::cffmodel {

// Plain enums that convert to int; appendNode and addHintCommand cast the numbers back to the
// model's types.
enum { NodeMove = ts::Node::Move, NodeOn = ts::Node::On, NodeCurve = ts::Node::Curve };
enum { HintH = ts::HintCommand::hintH, HintV = ts::HintCommand::hintV, HintReplace = ts::HintCommand::replace };

inline void setOpen(ts::Contour& c, bool open) { c.open = open; }
inline int nodeCount(ts::Contour const& c) { return c.count(); }
inline void appendNode(ts::Contour& c, int type, ts::Point const& p)
{
    c.nodes.emplace_back(static_cast<ts::Node::NodeType>(type), p);
}
inline void finishContour(ts::Contour& c)
{
    c.autoSmooth();
    c.autoInterpolated();
}
// Makes a contour usable again, also after moveContourToLayer has emptied it; its name stays.
inline void clearContour(ts::Contour& c)
{
    c.nodes.clear();
    c.open = false;
}
inline void copyContour(ts::Contour& dst, ts::Contour const& src)
{
    dst.name = src.name;
    dst.open = src.open;
    dst.nodes = src.nodes;
}
// All contours gather in the first shape, which is made on demand. The contour passed in is left
// moved-from.
inline void moveContourToLayer(ts::Layer& l, ts::Contour& c)
{
    if (!l.shapes.empty()) {
        l.shapes.front().contours.push_back(std::move(c));
    } else {
        l.shapes.emplace_back();
        l.shapes.back().contours.push_back(std::move(c));
    }
}

inline ts::Layer* bodyLayer(ts::Glyph& g) { return g.tsDataCreate()->bodyLayerStrict(); }
// The caller owns the result. Name and advance width are not taken over from contentOf, just
// shapes and hinting.
inline ts::Layer* newLayer(ts::Layer const* contentOf = nullptr)
{
    ts::Layer* l = new ts::Layer();
    if (contentOf) {
        l->shapes = contentOf->shapes;
        l->hints = contentOf->hints;
        l->hintsProgram = contentOf->hintsProgram;
    }
    return l;
}
inline void deleteLayer(ts::Layer* l) { delete l; }

inline void addHint(ts::Layer& l, double p, double w, bool horizontal)
{
    ts::Hint h;
    h.v = p;
    h.dv = w;
    h.horizontal = horizontal;
    l.hints.push_back(h);
}
inline void reserveHints(ts::Layer& l, int more)
{
    // Grows geometrically: a glyph with many stem operators would otherwise move its hints each time.
    size_t const need = l.hints.size() + static_cast<size_t>(more > 0 ? more : 0);
    // With 8 hints in a capacity of 8 and 2 more to come, need is 10 and 16 are reserved.
    if (need > l.hints.capacity()) l.hints.reserve(std::max(need, 2 * l.hints.capacity()));
}
inline int hintCount(ts::Layer const& l) { return static_cast<int>(l.hints.size()); }
inline bool hintIsHorizontal(ts::Layer const& l, int i) { return l.hints[i].horizontal; }
inline void addHintCommand(ts::Layer& l, int code, int index)
{
    ts::HintCommand c;
    c.code = static_cast<decltype(c.code)>(code);
    c.index = index;
    // No subroutine is tied to the command.
    c.subrIndex = -1;
    l.hintsProgram.push_back(c);
}

// Stores the width as given; clamping negative values is left to the caller.
inline void setOwnWidth(ts::Glyph& g, double w) { g.advanceWidth = w; }
inline void addComponent(ts::Glyph& g, std::string const& name, double dx, double dy)
{
    ts::Matrix m;
    m.xOffset = dx;
    m.yOffset = dy;
    g.components.emplace_back(name, m);
}

inline ts::Glyph* newGlyph() { return new ts::Glyph(); }
// Counterpart of newGlyph; a null pointer is accepted.
inline void release(ts::Glyph* g)
{
    if (g) g->remove();
}
// A tag with the same key is overwritten.
inline void setTag(ts::Glyph& g, std::string const& k, std::string const& v) { g.tags[k] = v; }
inline void setName(ts::Glyph& g, std::string const& n) { g.setName(n); }

// Reading steps that need the model or companion tables (CffModel.cpp).
void loadCompanions(CffImpl& impl, FontFile* file);
bool postName(CffImpl& impl, unsigned glyph, std::string& name);
void setHmtxWidth(CffImpl& impl, ts::Glyph& glyph, unsigned index);
void emptyOutlineLayers(CffImpl& impl, ts::Glyph& glyph);
void singleOutlineLayers(CffImpl& impl, ts::Glyph& glyph);
void transformGlyph(ts::Glyph& glyph, ts::Matrix const& m);
void refreshBodyName(ts::Glyph& glyph);

}  // namespace ot::cffmodel
