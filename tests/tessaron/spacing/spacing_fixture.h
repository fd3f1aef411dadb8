// Glyphs made for the spacing and kerning tests, and fonts loaded from Debian packages.
#pragma once

#include "tessaron/raster/Raster.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace spacing_fixture {

using N = ts::Node;
using ts::Raster;

// The nodes go up the left side, across the top and down the right, clockwise when x0 < x1 and y0
// < y1. The bottom edge is not stored: it is the closing edge back to the Move node.
inline ts::Contour rect(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.nodes.push_back(N(N::Move, {x0, y0}));
    c.nodes.push_back(N(N::On, {x0, y1}));
    c.nodes.push_back(N(N::On, {x1, y1}));
    c.nodes.push_back(N(N::On, {x1, y0}));
    return c;
}

inline ts::Contour triangle(double x0, double x1, double top)
{
    ts::Contour c;
    c.nodes.push_back(N(N::Move, {x0, 0}));
    // The apex sits halfway between the feet: triangle(0, 500, 640) puts it at (250, 640).
    c.nodes.push_back(N(N::On, {(x0 + x1) / 2, top}));
    c.nodes.push_back(N(N::On, {x1, 0}));
    return c;
}

// Hand-made glyphs at 1000 units per em, x-height 500 and cap height 700.
struct Handmade {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    // Must stay declared after style and font, because members are initialised in declaration
    // order and the package is built from both pointers.
    ts::Package package{style, font};
    Handmade()
    {
        style->metrics.upm = 1000;
        style->metrics.xHeight = 500;
        style->metrics.capsHeight = 700;
        style->metrics.ascender = 800;
        style->metrics.descender = -200;
        // Called only once the package has been built from both pointers. add() goes on using
        // font, so the objects have to outlive this call.
        style->remove();
        font->remove();
    }
    ts::Glyph* add(const std::string& name, std::initializer_list<ts::Contour> contours, double advance,
                   std::vector<unsigned> unicodes = {})
    {
        ts::Glyph* g = new ts::Glyph;
        g->name = name;
        g->unicodes = unicodes;
        ts::TessaronData* d = g->tsDataCreate();
        ts::Shape s;
        for (const ts::Contour& c : contours)
            s.contours.push_back(c);
        // Even an empty contour list adds one shape, so a test can push contours into
        // shapes.front() afterwards.
        d->addShape(s);
        d->activeLayer()->advanceWidth = advance;
        g->advanceWidth = advance;
        font->addGlyph(g);
        return g;
    }
};

struct Loaded {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    std::unique_ptr<ts::Package> package;
    explicit Loaded(const std::string& path)
    {
        package.reset(new ts::Package(style, font));
        style->remove();
        font->remove();
        std::ifstream file(path, std::ios::binary);
        std::stringstream in;
        in << file.rdbuf();
        ot::Parser parser(*package, &in, 0, 0);
        // EXPECT_TRUE does not end the constructor, so after a failed parse the test body still
        // runs, with the path in the failure message.
        EXPECT_TRUE(parser.go({})) << path;
    }
    const ts::Glyph* glyph(const char* name) const { return font->findName(name, false); }
};

inline ts::Options::AutokerningOptions kerningOptions()
{
    ts::Options::AutokerningOptions o;
    o.init();
    return o;
}

} // namespace spacing_fixture
