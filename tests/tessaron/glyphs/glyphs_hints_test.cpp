// The "hints" list of Glyphs layers: stem and ghost hints, TrueType records and node attachments.
#include "glyphs_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/glyphs/GlyphsWriter.h"
#include "tessaron/glyphs/Parser.h"
#include "tessaron/support/Strings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One glyph whose layer is a 100 by 700 box (nodes 0,0 100,0 100,700 0,700) with the hints given.
std::string document(const std::string& hints, int version)
{
    // Both texts describe the same box. Version 3 writes nodes as tuples under "shapes"; the older
    // format writes them as quoted strings under "paths", so a hint's node index means the same
    // point in each.
    const std::string shapes =
        version == 3 ? "shapes = ({closed = 1; nodes = ((0,0,l),(100,0,l),(100,700,l),(0,700,l));});"
                     : "paths = ({closed = 1; nodes = (\"0 0 LINE\", \"100 0 LINE\", \"100 700 LINE\", \"0 700 LINE\");});";
    // The format key is written for version 3 only; a source without it is read as the older
    // format.
    return std::string("{\n") + (version == 3 ? ".formatVersion = 3;\n" : "") +
           "fontMaster = ({id = M; name = Regular;});\nglyphs = ({glyphname = a; layers = ({hints = (" + hints +
           "); layerId = M; " + shapes + " width = 500;});});\nunitsPerEm = 1000;\n}\n";
}

// Returns null both when parsing fails and when it yields no package, so callers assert the
// pointer before using it. The package is moved out because the parser ends with this function.
std::unique_ptr<ts::Package> readText(const std::string& text)
{
    std::istringstream in(text);
    glyphs::Parser p(&in, std::string());
    if (!p.go(ts::Options()) || p.packages().empty())
        return nullptr;
    return std::move(p.packages().front());
}

// Prints direction, position, width and the two point names for each hint. An empty name means
// that end is not tied to a node, so "h 0 21 [1,];" is a hint held by its first point alone.
std::string hintsOf(const ts::Layer& l)
{
    std::string out;
    for (const ts::Hint& h : l.hints)
        out += std::string(h.horizontal ? "h" : "v") + " " + ts::__vv(h.v, 3) + " " + ts::__vv(h.dv, 3) + " [" +
               h.point0.str() + "," + h.point1.str() + "];";
    return out;
}

} // namespace

TEST(GlyphsHints, RecordsBecomeStemAndGhostHints)
{
    // Nodes 1 and 2 lie at y 0 and 700, hence "h 0 700". A target node that doesn't exist, (0,12),
    // leaves a ghost hint of width 21 on the origin. A BottomGhost placed at (100,80) is turned
    // round to start at 180 with width -80, and a width of 30000 becomes 100. The last field tells
    // whether the record ends up in the TrueType program instead.
    struct Case {
        int version;
        const char* hints;
        const char* expected;
        bool program;
    } cases[] = {
        {3, "{horizontal = 1; origin = (0,1); target = (0,2);}", "h 0 700 [1,2];", false},
        {2, "{horizontal = 1; origin = \"{0, 1}\"; target = \"{0, 2}\";}", "h 0 700 [1,2];", false},
        {3, "{horizontal = 1; origin = (0,1); target = (0,12);}", "h 0 21 [1,];", false},
        {3, "{horizontal = 1; type = TopGhost; origin = (0,2);}", "h 700 -20 [2,];", false},
        {3, "{type = TopGhost; origin = (0,2);}", "", false},
        {3, "{type = BottomGhost; place = (100,80);}", "v 180 -80 [,];", false},
        {3, "{place = (10,30000);}", "v 10 100 [,];", false},
        {3, "{horizontal = 1; place = (700,-20); target = down; type = TopGhost;}", "h 700 -20 [,];", false},
        {3, "{horizontal = 1; type = TTStem; origin = (0,1); target = (0,3); stem = -1;}", "", true},
        {3, "{type = Anchor; origin = (0,4);}", "", false},
        {3, "{type = Anchor; origin = (0,3);}", "", true},
        {3, "{type = Align; origin = (0,1); target = (0,2);}", "", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ts::Package> p = readText(document(c.hints, c.version));
        ASSERT_TRUE(p) << c.hints;
        const ts::Layer* l = p->font->findName("a")->findLayer("Regular");
        ASSERT_TRUE(l);
        EXPECT_EQ(hintsOf(*l), c.expected) << c.hints;
        // This tells apart records that give no stem hint: an Anchor on node 3 produces program
        // data, while one on node 4, past the last node of the box, produces nothing.
        EXPECT_EQ(!l->tthData.empty(), c.program) << c.hints;
    }
}

// Labels are counted per kind, not taken from the node index: the cap on node 3 is cap01. The
// fourth record sits on node 1, which already has a label, so it reuses cr01 and no cr03 appears.
TEST(GlyphsHints, AttachmentsNameTheirNodes)
{
    std::unique_ptr<ts::Package> p = readText(
        document("{name = _corner.a; type = Corner; origin = (0,1);}, {name = _corner.b; type = Corner; origin = (0,2);},"
                 "{name = _cap.c; type = Cap; origin = (0,3); scale = (2,1);}, {name = _corner.d; type = Corner; origin = (0,1);}",
                 3));
    ASSERT_TRUE(p);
    const ts::Layer* l = p->font->findName("a")->findLayer("Regular");
    std::vector<std::string> attached, named;
    // A component's parameters pair the kind of attachment with the label of its node, and the
    // same label is stored as the node's name. That shared text is the only link compared here.
    for (const ts::Component& c : l->components)
        for (const auto& a : c.parameters)
            attached.push_back(c.name + ":" + a.first + ":" + a.second);
    for (const ts::Node& n : l->shapes.front().contours.front().nodes)
        named.push_back(n.name.str());
    EXPECT_EQ(attached, (std::vector<std::string>{"_corner.a:corner:cr01", "_corner.b:corner:cr02", "_cap.c:cap:cap01",
                                                  "_corner.d:corner:cr01"}));
    EXPECT_EQ(named, (std::vector<std::string>{"", "cr01", "cr02", "cap01"}));
    // The scale given with the cap must stay on the cap: the corner read after it has none and
    // keeps 1.
    EXPECT_EQ(l->components.back().matrix.xScale, 1);
    EXPECT_EQ(std::next(l->components.begin(), 2)->matrix.xScale, 2);
}

TEST(GlyphsHints, WrittenHintsAndAttachmentsReadBack)
{
    // Hints and corners read from a source are written by the writer and read back the same.
    std::unique_ptr<ts::Package> p = readText(document(
        "{horizontal = 1; origin = (0,1); target = (0,2);}, {horizontal = 1; type = TopGhost; origin = (0,2);},"
        "{place = (10,40);}, {name = _corner.a; type = Corner; origin = (0,3);}",
        3));
    ASSERT_TRUE(p);
    // The text includes point names, so the comparisons below also catch a hint that keeps its
    // position but loses its nodes.
    const std::string before = hintsOf(*p->font->findName("a")->findLayer("Regular"));
    // Hints must survive in both formats, while the corner component is checked only in the newer
    // one.
    for (bool legacy : {false, true}) {
        std::ostringstream out;
        ts::Options options;
        options.exportOptions.legacyFormat = legacy;
        glyphs::GlyphsWriter w(&out, std::string());
        ASSERT_TRUE(w.go(p.get(), &options));
        std::unique_ptr<ts::Package> again = readText(out.str());
        ASSERT_TRUE(again) << out.str();
        const ts::Layer* l = again->font->findName("a")->findLayer("Regular");
        EXPECT_EQ(hintsOf(*l), before) << out.str();
        if (!legacy) {
            ASSERT_EQ(l->components.size(), 1u) << out.str();
            // The corner sits on node 3 but is the first of its kind, so it is cr01 again after
            // the second read.
            EXPECT_EQ(l->components.front().parameters.front().second, "cr01");
        }
    }
}
