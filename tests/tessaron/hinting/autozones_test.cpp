// Alignment zones measured on the reference glyphs of small made-up fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/hinting/Autozones.h"

namespace {

struct Box {
    std::string name;
    double bottom, top;
};

std::unique_ptr<ts::Package> makeFont(const std::vector<Box>& boxes)
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    for (const Box& b : boxes) {
        auto* g = new ts::Glyph(b.name);
        f->addGlyph(g);
        ts::Shape shape;
        ts::Contour c;
        c.open = false;
        for (ts::Point pt : {ts::Point(0, b.bottom), ts::Point(100, b.bottom), ts::Point(100, b.top), ts::Point(0, b.top)})
            c.nodes.push_back(ts::Node(c.nodes.empty() ? ts::Node::Move : ts::Node::On, pt));
        shape.contours.push_back(c);
        g->tsDataCreate()->addShape(shape);
    }
    return p;
}

std::string describe(const std::vector<ts::Zone>& zones)
{
    std::string out;
    for (const ts::Zone& z : zones)
        out += z.name + (z.top ? " top " : " bottom ") + std::to_string(static_cast<int>(z.position)) + " " +
               std::to_string(static_cast<int>(z.width)) + "; ";
    return out;
}

std::string zonesOf(const std::vector<Box>& boxes)
{
    auto p = makeFont(boxes);
    ts::Autozones a(p->font, 1000, "");
    a.run();
    return describe(a.zones);
}

TEST(Autozones, ReferenceGlyphCases)
{
    struct Case {
        std::vector<Box> glyphs;
        std::string zones;
    } cases[] = {
        {{}, "base bottom 0 0; "},
        {{{"x", 0, 500}, {"o", -10, 512}}, "base bottom 0 0; xhgt top 500 12; "},
        // "e" rises 40 % above the flat height and drops the overshoot "c" found.
        {{{"x", 0, 500}, {"c", 0, 510}, {"e", 0, 700}}, "base bottom 0 0; xhgt top 500 0; "},
        {{{"H", 0, 700}, {"O", -12, 712}}, "base bottom 0 12; caps top 700 12; "},
        // Base overshoots beyond 30 units at 1000 units per em are not overshoots.
        {{{"O", -40, 700}, {"U", -30, 700}}, "base bottom 0 30; "},
        // A descender only counts below the base zone.
        {{{"O", -12, 700}, {"p", -12, 500}, {"g", -20, 500}}, "base bottom 0 12; "},
        {{{"O", -12, 700}, {"p", -200, 500}, {"g", -210, 500}}, "base bottom 0 12; dsc bottom -200 10; "},
        // Small caps need an overshoot of their own.
        {{{"x.small", 0, 560}, {"o.sc", 0, 560}}, "base bottom 0 0; "},
        {{{"x.small", 0, 560}, {"o.sc", 0, 570}}, "base bottom 0 0; sc top 560 10; "},
        // A zone too close to an earlier one is skipped, not merged.
        {{{"x", 0, 700}, {"o", 0, 702}, {"H", 0, 701}, {"O", 0, 710}}, "base bottom 0 0; xhgt top 700 2; "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zonesOf(c.glyphs), c.zones);
}

TEST(Autozones, MeasuresTheNamedLayer)
{
    auto p = makeFont({{"H", 0, 700}, {"O", 0, 712}});
    ts::Autozones a(p->font, 1000, "missing");
    a.run();
    EXPECT_EQ(describe(a.zones), "base bottom 0 0; ");
    EXPECT_TRUE(a.get_bbox(nullptr).empty);
}

} // namespace
