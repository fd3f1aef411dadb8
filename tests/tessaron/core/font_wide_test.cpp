// Font-wide averages, box, scaling, content summary, hinting tables, streaming and the XML dump.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ts;

namespace {

// Builds a glyph with one rectangle in its body layer and no advance width set. The caller owns
// the reference until a font takes the glyph.
Glyph* outlined(const std::string& name, double l, double b, double r, double t)
{
    Glyph* g = new Glyph(name);
    Contour c;
    c.addNode(Node::Move, Point(l, b));
    c.addNode(Node::On, Point(l, t));
    c.addNode(Node::On, Point(r, t));
    c.addNode(Node::On, Point(r, b));
    g->tsDataCreate()->bodyLayerStrict()->addContour(c);
    return g;
}

// Records the calls in the order they arrive as one string, so a single comparison checks both
// content and sequence.
struct Events : Transfer {
    std::ostringstream log;
    bool refuse = false;
    bool font_begin(const std::string& n, int count) override
    {
        log << "F(" << n << "," << count << ")";
        return !refuse;
    }
    void binary_table(const std::string& tag, const std::string&) override { log << "T" << tag; }
    void pair(const std::string& l, const std::string& r, double v) override { log << "P" << l << r << v; }
    bool glyph_begin(const std::string& n, int) override
    {
        log << "G" << n;
        // Declining the glyph keeps its outline out of the log; the sender still goes on to the
        // next glyph.
        return false;
    }
    void font_end() override { log << "E"; }
};

} // namespace

TEST(FontWide, AveragesBoxAndScale)
{
    Font* f = new Font();
    // An empty font must give 0 here and not divide by its glyph count.
    EXPECT_EQ(f->averageWidth(), 0);
    EXPECT_TRUE(f->boundingBox(Matrix()).isEmpty());
    Glyph* a = outlined("a", 100, -10, 400, 500);
    a->advanceWidth = 500;
    Glyph* space = new Glyph("space");
    space->advanceWidth = 700;
    f->addGlyph(space); // nothing to draw: must not pull the box to the origin
    f->addGlyph(a);
    f->addGlyph(outlined("b", 50, 20, 300, 700));
    // (500 + 700 + 0) / 3 = 400: b, whose width was not set, adds nothing but still counts.
    EXPECT_DOUBLE_EQ(f->averageWidth(), 400);
    Rect r = f->boundingBox(Matrix());
    // The box joins both outlines: left 50 and top 700 come from b, bottom -10 and right 400 from
    // a.
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom, -10);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.top, 700);

    // Factors 1 and 0 both leave the font alone; applying 0 would collapse widths and outlines for
    // good.
    f->scale(1);
    f->scale(0);
    EXPECT_EQ(a->advanceWidth, 500);
    f->kerning.setKerningValue("a", "b", -20, true);
    f->scale(2);
    EXPECT_EQ(a->advanceWidth, 1000);
    // Drops the box remembered from the measurement above, so the scaled outline is measured
    // afresh: 400 * 2 = 800.
    a->tsData()->updated();
    EXPECT_EQ(a->boundingBox(GlyphsR(&f->glyphs), Matrix(), true, false, false).right, 800);
    EXPECT_EQ(f->kerning.pairs.begin()->second, -40);
    f->remove();
}

TEST(FontWide, HintingTablesAndContent)
{
    Font* f = new Font();
    f->tables["cvt"] = "x";
    f->tables["cvt "] = "y";
    f->tables["fpgm"] = "z";
    Glyph* g = new Glyph("a");
    g->ttDataCreate()->instructions = {1, 2};
    f->addGlyph(g);
    f->dropHintingTables();
    EXPECT_EQ(f->tables.count("cvt"), 0u);
    EXPECT_EQ(f->tables.count("cvt "), 1u);
    EXPECT_EQ(f->tables.count("fpgm"), 0u);
    // Glyph programs go together with fpgm, because they may call functions that are defined
    // there.
    EXPECT_TRUE(g->ttData()->instructions.empty());
    bool p = false, c = false, gr = false, s = false;
    EXPECT_FALSE(f->getContentInfo(p, c, gr, s));
    f->remove();
}

TEST(FontWide, StreamAndXml)
{
    Font* f = new Font();
    f->name = "Test";
    f->tables["DSIG"] = "d";
    f->addGlyph(new Glyph("A"));
    f->addGlyph(new Glyph("a"));
    f->addGlyph(new Glyph("a.b"));
    f->addGlyph(new Glyph("a-b"));
    f->kerning.setKerningValue("A", "a", -5, true);
    Events e;
    EXPECT_TRUE(f->send(e));
    // The order is fixed: name and glyph count, tables, kerning pairs, glyphs in list order, then
    // the end.
    EXPECT_EQ(e.log.str(), "F(Test,4)TDSIGPAa-5GAGaGa.bGa-bE");
    Events no;
    no.refuse = true;
    EXPECT_FALSE(f->send(no));
    // After a refusal nothing more is sent, not even font_end.
    EXPECT_EQ(no.log.str(), "F(Test,4)");

    std::unordered_map<std::string, Glyph*> files;
    std::ostringstream x;
    f->xml(x, files);
    EXPECT_EQ(files.size(), 4u);
    const std::string s = x.str();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(s.rfind("<font name=\"Test\">\n", 0), 0u);
    // A and a would collide where file names ignore case, so the capital gets an underscore.
    EXPECT_NE(s.find("<key>A</key>\n  <string>a_.xml</string>"), std::string::npos);
    EXPECT_NE(s.find("<key>a</key>\n  <string>a.xml</string>"), std::string::npos);
    // One reference is the font's and one belongs to the files map, whose holder must release it,
    // as the loop below does.
    EXPECT_EQ(f->glyphs.front()->refCount(), 2);
    f->xml(x, files); // the second dump releases the first one's references
    EXPECT_EQ(f->glyphs.front()->refCount(), 2);
    for (auto& entry : files)
        entry.second->remove();

    Font* empty = new Font();
    std::unordered_map<std::string, Glyph*> kept{{"x", nullptr}};
    std::ostringstream y;
    empty->xml(y, kept);
    // A font without glyphs leaves the map as it was passed in, null entry included, and writes no
    // glyphs section.
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(y.str().find("glyphs"), std::string::npos);
    empty->remove();
    f->remove();
}
