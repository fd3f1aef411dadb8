// Glyphs 3 shape lists: paths with their paint, shared shapes, colours and gradients.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/glyphs/GlyphsWriter.h"
#include "tessaron/glyphs/Parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// A square from (100,0) to (300,200), 200 units a side. It holds the node list alone, so callers
// put the closed flag and any attributes before it in the same dictionary.
const char* const kBox = "nodes = ((100,0,l),(300,0,l),(300,200,l),(100,200,l));";

// Wraps the shapes in the smallest Glyphs 3 source that the tests need: one master M named Regular
// and one glyph "a". The text goes in as it is, so the caller writes the braces and the commas
// between shapes. Null means that parsing failed or gave no package.
std::unique_ptr<ts::Package> readShapes(const std::string& shapes)
{
    const std::string text = "{\n.formatVersion = 3;\nfontMaster = ({id = M; name = Regular;});\n"
                             "glyphs = ({glyphname = a; layers = ({layerId = M; shapes = (" +
                             shapes + "); width = 500;});});\nunitsPerEm = 1000;\n}\n";
    std::istringstream in(text);
    glyphs::Parser p(&in, std::string());
    if (!p.go(ts::Options()) || p.packages().empty())
        return nullptr;
    // The parser is local, so the package is moved out of it before it is destroyed.
    return std::move(p.packages().front());
}

// Neither lookup is checked for null, so the caller asserts the package first. The reference
// points into the package and is good for as long as the package lives.
const ts::Layer& layerOf(const ts::Package& p) { return *p.font->findName("a")->findLayer("Regular"); }

// One step of an 8-bit colour is 1/255, about 0.0039, so this tolerance still tells neighbouring
// colour values apart.
bool near(double a, double b) { return std::fabs(a - b) < 1e-4; }

} // namespace

// Three paths give two shapes: the two plain ones become contours of one filled shape, and the
// path with a stroke width gets a shape of its own with a pen and an empty body.
TEST(GlyphsShapes, PathsThatPaintAlikeShareAShape)
{
    const std::string plain = std::string("{closed = 1; ") + kBox + "}";
    std::unique_ptr<ts::Package> p =
        readShapes(plain + "," + plain + ",{attr = {strokeWidth = 20;}; closed = 1; " + kBox + "}");
    ASSERT_TRUE(p);
    const ts::Layer& l = layerOf(*p);
    ASSERT_EQ(l.shapes.size(), 2u);
    const ts::Shape& filled = l.shapes.front();
    EXPECT_EQ(filled.contours.size(), 2u);
    EXPECT_EQ(filled.body.kind, ts::Brush::Solid);
    EXPECT_TRUE(filled.pen.isEmptyPen());
    const ts::Shape& stroked = l.shapes.back();
    EXPECT_EQ(stroked.pen.kind, ts::Brush::Solid);
    EXPECT_EQ(stroked.pen.thickness, 20);
    EXPECT_EQ(stroked.pen.contrast, 1);
    EXPECT_EQ(stroked.body.kind, ts::Brush::Empty);
}

TEST(GlyphsShapes, AttributesGiveTheBrushes)
{
    // Each row gives an attribute text and the brushes it must lead to. The ratio is stroke height
    // over width, so 10 over 20 gives 0.5, while a height alone leaves width 0 and ratio 1. A list
    // of one number is a grey with alpha 0, and a second number sets the alpha. A quoted colour is
    // read with four numbers; with three the body stays solid black.
    struct Case {
        const char* attr;
        int bodyKind;
        // The source counts from 0 to 255 and the brush from 0 to 1, so 128 is expected as
        // 128/255, about 0.502.
        double r, g, b, a; // body colour
        double width, ratio;
    } cases[] = {
        {"strokeWidth = 20; strokeHeight = 10;", ts::Brush::Empty, 0, 0, 0, 1, 20, 0.5},
        {"strokeHeight = 10;", ts::Brush::Empty, 0, 0, 0, 1, 0, 1},
        {"fill = 0;", ts::Brush::Empty, 0, 0, 0, 1, 0, 1},
        {"fillColor = (255,0,0,128);", ts::Brush::Solid, 1, 0, 0, 128 / 255.0, 0, 1},
        {"fillColor = (128);", ts::Brush::Solid, 128 / 255.0, 128 / 255.0, 128 / 255.0, 0, 0, 1},
        {"fillColor = (128,255);", ts::Brush::Solid, 128 / 255.0, 128 / 255.0, 128 / 255.0, 1, 0, 1},
        {"fillColor = \"255,0,0,255\";", ts::Brush::Solid, 1, 0, 0, 1, 0, 1},
        {"fillColor = \"255,0,0\";", ts::Brush::Solid, 0, 0, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ts::Package> p = readShapes(std::string("{attr = {") + c.attr + "}; closed = 1; " + kBox + "}");
        ASSERT_TRUE(p) << c.attr;
        const ts::Shape& s = layerOf(*p).shapes.front();
        EXPECT_EQ(s.body.kind, c.bodyKind) << c.attr;
        EXPECT_TRUE(near(s.body.solid.r, c.r) && near(s.body.solid.g, c.g) && near(s.body.solid.b, c.b) &&
                    near(s.body.solid.a, c.a))
            << c.attr << ": " << s.body.solid.r << " " << s.body.solid.g << " " << s.body.solid.b << " "
            << s.body.solid.a;
        EXPECT_TRUE(near(s.pen.thickness, c.width) && near(s.pen.contrast, c.ratio)) << c.attr;
    }
}

// The box spans x 100 to 300 and y 0 to 200. The start (0,0.5) is therefore 100 + 0 * 200 = 100
// and 0 + 0.5 * 200 = 100, and the end (1,0.5) is (300,100).
TEST(GlyphsShapes, GradientsAreFractionsOfTheBox)
{
    std::unique_ptr<ts::Package> p = readShapes(
        std::string("{attr = {gradient = {colors = (((255,0,0,255),0),((0,0,255,255),1)); start = (0,0.5); end = "
                    "(1,0.5);};}; closed = 1; ") +
        kBox + "}");
    ASSERT_TRUE(p);
    const ts::Shape& s = layerOf(*p).shapes.front();
    ASSERT_EQ(s.body.kind, ts::Brush::Gradient);
    const ts::Gradient& g = s.body.gradient;
    EXPECT_EQ(g.kind, 1);
    ASSERT_EQ(g.stops.size(), 2u);
    EXPECT_TRUE(near(g.start.x, 100) && near(g.start.y, 100)) << g.start.x << "," << g.start.y;
    EXPECT_TRUE(near(g.finish.x, 300) && near(g.finish.y, 100));
    EXPECT_TRUE(near(g.stops[1].color.b, 1) && near(g.stops[1].offset, 1));

    // Written back, the gradient is a fraction of the box again and reads the same.
    std::ostringstream out;
    ts::Options options;
    glyphs::GlyphsWriter w(&out, std::string());
    ASSERT_TRUE(w.go(p.get(), &options));
    std::istringstream in(out.str());
    glyphs::Parser again(&in, std::string());
    ASSERT_TRUE(again.go(ts::Options()));
    // The reference points into a package that the second parser still owns, so that parser has to
    // outlive the checks below.
    const ts::Shape& t = layerOf(*again.packages().front()).shapes.front();
    ASSERT_EQ(t.body.kind, ts::Brush::Gradient) << out.str();
    EXPECT_TRUE(near(t.body.gradient.start.x, 100) && near(t.body.gradient.start.y, 100)) << out.str();
    EXPECT_TRUE(near(t.body.gradient.finish.x, 300) && near(t.body.gradient.finish.y, 100));
}

// Two locked paths that paint alike share one locked shape, and the open stroked path makes the
// second. The entry with a ref becomes a component named "b" and adds no shape, although it
// carries nodes too.
TEST(GlyphsShapes, LockedPathsAndCapsAndReferences)
{
    std::unique_ptr<ts::Package> p = readShapes(
        std::string("{locked = 1; closed = 1; ") + kBox + "},{locked = 1; closed = 1; " + kBox +
        "},{attr = {strokeWidth = 10; lineCapStart = 4; lineCapEnd = 2;}; closed = 0; nodes = ((0,0,l),(0,100,l),(50,100,l));},"
        "{ref = b; nodes = ((0,0,l));}");
    ASSERT_TRUE(p);
    const ts::Layer& l = layerOf(*p);
    ASSERT_EQ(l.shapes.size(), 2u);
    EXPECT_TRUE(l.shapes.front().locked);
    EXPECT_EQ(l.shapes.front().contours.size(), 2u);
    const ts::Brush& pen = l.shapes.back().pen;
    // The two ends are read separately: start value 4 gives a horizontal cap, end value 2 a round
    // one with offset -1.
    EXPECT_EQ(pen.cap0.kind, ts::CapParams::Horizontal);
    EXPECT_EQ(pen.cap1.kind, ts::CapParams::Round);
    EXPECT_EQ(pen.cap1.offset, -1);
    ASSERT_EQ(l.components.size(), 1u);
    EXPECT_EQ(l.components.front().name, "b");
}
