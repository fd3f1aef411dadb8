// Small glyphs and readable operator lists for the PostScript outline tests.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/t1/Outline.h"

namespace t1test {

using NodeList = std::vector<std::pair<ts::Node::NodeType, ts::Point>>;

// The list order becomes the drawing order, and the contour counts as closed unless `open` is
// passed, so callers don't repeat the first point at the end.
inline ts::Contour contour(NodeList const& nodes, bool open = false)
{
    ts::Contour c;
    for (auto const& [k, p] : nodes) c.addNode(k, p);
    c.open = open;
    return c;
}

// Owns the glyphs of one test and the name map the conversion resolves components through.
struct Glyphs {
    ts::GlyphsR::NameMap map;
    // Glyphs in the order they were added, kept beside the map because adding a name twice
    // overwrites the map entry; this list still holds the earlier glyph, so the destructor reaches
    // both.
    std::vector<ts::Glyph*> order;

    ~Glyphs()
    {
        for (ts::Glyph* g : order) g->remove();
    }

    ts::Glyph* add(std::string const& name, double width)
    {
        auto* g = new ts::Glyph();
        g->setName(name);
        g->advanceWidth = width;
        g->tsDataCreate();
        map[name] = g;
        order.push_back(g);
        return g;
    }

    // Calls `tsDataCreate()` again instead of relying on `add()`, so it also serves glyphs made
    // elsewhere, such as those of `Made::add`.
    static ts::Layer* layer(ts::Glyph* g) { return g->tsDataCreate()->bodyLayerStrict(); }

    // One call appends one shape holding the given contours, so a second call adds another shape
    // to the same layer.
    static void addShape(ts::Glyph* g, std::initializer_list<ts::Contour> contours)
    {
        ts::Shape s;
        for (auto const& c : contours) s.addContour(c);
        layer(g)->shapes.push_back(s);
    }

    // The result is built from the address of `map`, so this object has to outlive its use.
    ts::GlyphsR set() const { return ts::GlyphsR(&map); }
};

inline ts::Contour square(double x0, double y0, double size)
{
    // Counterclockwise from the lower left corner: `square(10, 0, 100)` visits 10,0, then 110,0,
    // 110,100 and 10,100.
    return contour({{ts::Node::Move, {x0, y0}},
                    {ts::Node::On, {x0 + size, y0}},
                    {ts::Node::On, {x0 + size, y0 + size}},
                    {ts::Node::On, {x0, y0 + size}}});
}

// "hsbw 100 300 | vmoveto 0 | ...": operator names with their arguments.
inline std::string text(std::vector<ps::Operator> const& ops)
{
    // Two-byte escape operators are numbered 1000 plus their second byte: 12 6 is 1006, `seac`.
    auto name = [](int op) -> std::string {
        switch (op) {
        case 0: return "width";
        case 1: return "hstem";
        case 3: return "vstem";
        case 4: return "vmoveto";
        case 5: return "rlineto";
        case 6: return "hlineto";
        case 7: return "vlineto";
        case 8: return "rrcurveto";
        case 9: return "closepath";
        case 10: return "callsubr";
        case 11: return "return";
        case 13: return "hsbw";
        case 14: return "endchar";
        case 21: return "rmoveto";
        case 22: return "hmoveto";
        case 24: return "rcurveline";
        case 25: return "rlinecurve";
        case 26: return "vvcurveto";
        case 27: return "hhcurveto";
        case 30: return "vhcurveto";
        case 31: return "hvcurveto";
        case 1001: return "vstem3";
        case 1002: return "hstem3";
        case 1006: return "seac";
        case 1016: return "callothersubr";
        case 1017: return "pop";
        default: return "op" + std::to_string(op);
        }
    };
    std::ostringstream out;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (i) out << " | ";
        out << name(ops[i].op);
        // Stream formatting keeps six significant digits and drops trailing zeros, so 100.0 reads
        // as 100 and 0.5 as 0.5.
        for (double a : ops[i].args) out << ' ' << a;
    }
    return out.str();
}

}  // namespace t1test
