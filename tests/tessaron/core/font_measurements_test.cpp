// Metric values proposed from outlines: real fonts read by the sfnt reader against fontTools' facts
// and the fonts' own values, and the fallbacks.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

using namespace ts;

namespace {

std::unique_ptr<Package> readFont(const std::string& path)
{
    Style* s = new Style;
    Font* f = new Font;
    auto p = std::make_unique<Package>(s, f);
    s->remove();
    f->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*p, &is, 0, 0);
    if (!parser.validate() || !parser.go(ot::Parser::Settings()))
        return nullptr;
    // Outlines measured in layers, as after import.
    for (Glyph* g : p->font->glyphs)
        if (g && !g->tsData() && g->ttData())
            g->setData(g->ttData()->getTessaronData());
    return p;
}

Glyph* outlined(Font* f, const std::string& name, std::vector<Point> pts)
{
    Glyph* g = new Glyph(name);
    Contour c;
    for (size_t i = 0; i < pts.size(); ++i)
        c.addNode(i ? Node::On : Node::Move, pts[i]);
    g->tsDataCreate()->bodyLayerStrict()->addContour(c);
    f->addGlyph(g);
    return g;
}

} // namespace

// Golden facts from fontTools (glyph boxes, the H crossbar, the I stem) and the fonts' own OS/2 and post values.
TEST(FontMeasurements, RealFonts)
{
    struct Case {
        const char* path;
        double ascender, descender, caps, xHeight; // glyph boxes of h, p, H, x
        double ownCaps, ownXHeight, ownItalic;     // OS/2 and post; 0 where the font has none
        double stemV, stemH;
    } cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1556, -426, 1493, 1120, 0, 0, 0, 202, 170},
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 1484, -425, 1409, 1082, 1409, 1082, 0, 191,
         160},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", 1556, -426, 1493, 1120, 0, 0, -11, 0, 0},
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf", 1484, -425, 1409, 1082, 1409, 1082, -12, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto p = readFont(c.path);
        ASSERT_TRUE(p);
        Font* f = p->font;
        const StyleMetrics& m = p->style->metrics;
        EXPECT_NEAR(m.autoAscender(f), c.ascender, 0.5);
        EXPECT_NEAR(m.autoDescender(f), c.descender, 0.5);
        EXPECT_NEAR(m.autoCapsHeight(f), c.caps, 0.5);
        EXPECT_NEAR(m.autoXHeight(f), c.xHeight, 0.5);
        if (c.ownCaps) {
            EXPECT_NEAR(m.autoCapsHeight(f), c.ownCaps, 1);
            EXPECT_NEAR(m.autoXHeight(f), c.ownXHeight, 1);
        }
        EXPECT_NEAR(m.autoLineGap(f), 0.2 * 2048, 1e-9);
        const double angle = f->calculateItalicAngle();
        // Our angle is positive when leaning right; the post table's is negative then.
        EXPECT_NEAR(-angle, c.ownItalic, 1.5); // measured on the brackets, which lean a little less in Liberation
        if (c.stemV) {
            EXPECT_NEAR(f->calculateStemV(angle), c.stemV, 0.5);
            EXPECT_NEAR(f->calculateStemH(), c.stemH, 0.5);
            EXPECT_EQ(f->calculateCaretOffset(angle, 2048, ""), 0);
        } else {
            EXPECT_GT(f->calculateStemV(angle), 150);
            EXPECT_NE(f->calculateCaretOffset(angle, 2048, ""), 0);
        }
    }
}

TEST(FontMeasurements, FallbacksAndSyntheticGlyphs)
{
    Font* f = new Font();
    StyleMetrics m;
    m.descender = -250;
    EXPECT_EQ(m.autoDescender(f), -250);
    EXPECT_EQ(m.autoAscender(nullptr), m.ascender);
    outlined(f, "p", {{0, -210}, {0, 520}, {300, 520}, {300, -210}});
    EXPECT_EQ(m.autoDescender(f), -210);
    Glyph* empty = new Glyph("h");
    f->addGlyph(empty);
    EXPECT_EQ(m.autoAscender(f), 0); // found but nothing to measure

    EXPECT_EQ(f->calculateItalicAngle(), 0);
    EXPECT_EQ(f->calculateCaretOffset(-12, 1000, ""), -53);
    EXPECT_EQ(f->calculateCaretOffset(0, 1000, ""), 0);

    // 300 high; the left edge moves 20 units right between one and two thirds of the height.
    outlined(f, "I", {{0, 0}, {60, 300}, {160, 300}, {100, 0}});
    EXPECT_NEAR(f->calculateItalicAngle(), std::atan2(20, 100) * 57.29577951308232, 1e-9);
    EXPECT_NEAR(f->calculateStemV(0), 100, 1e-9);
    f->remove();
}

TEST(FontMeasurements, SliceLayer)
{
    Layer l;
    Contour c;
    c.addNode(Node::Move, Point(0, 0));
    c.addNode(Node::On, Point(0, 100));
    c.addNode(Node::On, Point(100, 100));
    c.addNode(Node::On, Point(100, 0));
    l.addContour(c);
    double lo = -7, hi = -7;
    EXPECT_FALSE(sliceLayer(l, 101, lo, hi));
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(hi, -7);
    EXPECT_TRUE(sliceLayer(l, 100, lo, hi)); // the box edge counts as inside
    EXPECT_TRUE(sliceLayer(l, 50, lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
}

TEST(FontMeasurements, CurveTension)
{
    Font* f = new Font();
    EXPECT_EQ(f->calculateCurvature(""), 0.6);
    // A circle of four cubic quarters with the usual handle: the tension is that handle ratio.
    const double k = 0.5522847498 * 300;
    Glyph* o = new Glyph("O");
    Contour c;
    c.addNode(Node::Move, Point(0, 300));
    c.addNode(Node::Curve, Point(0, 300 + k));
    c.addNode(Node::Curve, Point(300 - k, 600));
    c.addNode(Node::On, Point(300, 600));
    c.addNode(Node::Curve, Point(300 + k, 600));
    c.addNode(Node::Curve, Point(600, 300 + k));
    c.addNode(Node::On, Point(600, 300));
    c.addNode(Node::Curve, Point(600, 300 - k));
    c.addNode(Node::Curve, Point(300 + k, 0));
    c.addNode(Node::On, Point(300, 0));
    c.addNode(Node::Curve, Point(300 - k, 0));
    c.addNode(Node::Curve, Point(0, 300 - k));
    o->tsDataCreate()->bodyLayerStrict()->addContour(c);
    f->addGlyph(o);
    EXPECT_NEAR(f->calculateCurvature(""), 0.5522847498, 1e-6);
    f->remove();
}

// TrueType outlines: the quarter arcs are runs of quadratic pieces, fitted into one cubic each.
TEST(FontMeasurements, CurveTensionOfRealFonts)
{
    auto liberation = readFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    ASSERT_TRUE(liberation);
    const double t = liberation->font->calculateCurvature("");
    EXPECT_GT(t, 0.45);
    EXPECT_LT(t, 0.75);
    EXPECT_NE(t, 0.6);
    // DejaVu's O lists its counter first, whose nodes never touch the glyph's box: no run starts.
    auto dejavu = readFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(dejavu);
    EXPECT_EQ(dejavu->font->calculateCurvature(""), 0.6);
}
