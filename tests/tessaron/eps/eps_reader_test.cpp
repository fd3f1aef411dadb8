// EPS artwork read into layers: header checks, tokens, path and colour operators, painting into
// shapes and the merging of paths that share their colours.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tessaron/eps/EpsReader.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

namespace {

const char* kHead = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n%%EndProlog\n";

bool read(const std::string& script, ts::Layer& layer, const char* head = kHead)
{
    std::istringstream in(std::string(head) + script);
    return ts::read_eps(&in, &layer);
}

// "M 0 0 | O 100 0 ..." for the contour, with " open" when open.
std::string text(const ts::Contour& c)
{
    std::ostringstream out;
    const char* sep = "";
    for (const ts::Node& n : c.nodes) {
        out << sep << "MOFC"[n.kind] << (n.smooth ? "s " : " ") << n.point.x << " " << n.point.y;
        sep = " | ";
    }
    if (c.open)
        out << " open";
    return out.str();
}

TEST(EpsReader, Header)
{
    struct Case {
        std::string text;
        bool ok;
    } const cases[] = {
        {std::string(60, ' ') + "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 1 1\n", true},
        {std::string(61, ' ') + "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 1 1\n", false},
        {"%!PS-Bdobe-3.0\n%%BoundingBox: 0 0 1 1\n", false},
        {"%!PS-adobe-3.0\n%%BoundingBox: 0 0 1 1.5\n", true}, // the comment's case does not matter
        {"%!PS-Adobe-3.0\n%%BoundingBox: (atend)\n", false},
        {"%!PS-Adobe-3.0\n%%BoundingBox: 0 0 1\n", false},
        {"%!PS-Adobe-3.0\n", false},
        {"", false},
        // No prolog end: the script is read from after the box.
        {"%!PS-Adobe-3.0\n%%BoundingBox: 0 0 1 1\n0 0 m 1 0 l 1 1 l f\n", true},
    };
    for (const Case& c : cases) {
        ts::Layer layer;
        std::istringstream in(c.text);
        EXPECT_EQ(ts::read_eps(&in, &layer), c.ok) << c.text;
    }
    ts::Layer layer;
    std::istringstream in("%!PS-Adobe-3.0\n%%BoundingBox: 0 0 1 1\n0 0 m 1 0 l 1 1 l f\n");
    ASSERT_TRUE(ts::read_eps(&in, &layer));
    EXPECT_EQ(layer.shapes.size(), 1u);
    EXPECT_FALSE(ts::read_eps(nullptr, &layer));
    EXPECT_FALSE(ts::read_eps(&in, nullptr));
}

TEST(EpsReader, Tokens)
{
    struct Case {
        const char* text;
        int kind;
        const char* token;
        int value;
    } const cases[] = {
        {"8#777", ts::ipsstream::Integer, "8#777", 511},
        {"010", ts::ipsstream::Integer, "010", 8},
        {"08", ts::ipsstream::Integer, "08", 0},
        {"-12", ts::ipsstream::Integer, "-12", -12},
        {"16#FF", ts::ipsstream::ExecutableName, "16#FF", 0},
        {"27#1", ts::ipsstream::End, "27#1", 0},
        {"2.5e1", ts::ipsstream::Real, "2.5e1", 25},
        {"-.5", ts::ipsstream::Real, "-.5", 0},
        {"+5", ts::ipsstream::ExecutableName, "+5", 0},
        {"e5", ts::ipsstream::ExecutableName, "e5", 0},
        {"/moveto", ts::ipsstream::LiteralName, "moveto", 0},
        {"(a(b)c)", ts::ipsstream::String, "a(b)c", 0},
        {"(a\nb)", ts::ipsstream::String, "a\\nb", 0},
        {"<4a 6Bzz>", ts::ipsstream::HexString, "4a6B", 0},
        {"%%BoundingBox: 1", ts::ipsstream::StructuringComment, "BoundingBox:", 0},
        {"% note\nx", ts::ipsstream::Comment, " note", 0},
        {"[", ts::ipsstream::ArrayBegin, "", 0},
        {">", ts::ipsstream::ArrayEnd, "", 0},
        {"{", ts::ipsstream::ProcBegin, "", 0},
        {"}", ts::ipsstream::ProcEnd, "", 0},
        {"  \x80\xff", ts::ipsstream::End, "", 0},
        {"ab{", ts::ipsstream::ExecutableName, "ab", 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        ts::ipsstream ps(in.rdbuf());
        std::string token;
        EXPECT_EQ(ps.readpstoken(token), c.kind) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
        if (c.kind == ts::ipsstream::Integer || c.kind == ts::ipsstream::Real)
            EXPECT_EQ(ps.ivalue, c.value) << c.text;
    }
    // A single "%" on its line is an empty comment and leaves the next line alone.
    std::istringstream in("%\n5 m");
    ts::ipsstream ps(in.rdbuf());
    std::string token;
    EXPECT_EQ(ps.readpstoken(token), ts::ipsstream::Comment);
    EXPECT_EQ(token, "");
    EXPECT_EQ(ps.readpstoken(token), ts::ipsstream::Integer);
    EXPECT_EQ(ps.ivalue, 5);
}

TEST(EpsReader, FilledPath)
{
    ts::Layer layer;
    ASSERT_TRUE(read("0 0 m 100 0 l 100 100 l f\n", layer));
    ASSERT_EQ(layer.shapes.size(), 1u);
    const ts::Shape& s = layer.shapes.front();
    ASSERT_EQ(s.contours.size(), 1u);
    // The closing line back to (0, 0) is appended and then dropped again as a repeat of the start.
    EXPECT_EQ(text(s.contours.front()), "M 0 0 | Os 100 0 | Os 100 100");
    EXPECT_EQ(s.body.kind, ts::Brush::Solid);
    EXPECT_EQ(s.body.solid, ts::Color(0, 0, 0, 1));
    EXPECT_EQ(s.pen.kind, ts::Brush::Empty);
    EXPECT_TRUE(s.matrix.isIdentity());
}

TEST(EpsReader, PathOperators)
{
    ts::Layer layer;
    ASSERT_TRUE(read("0 0 m 10 0 L 10 10 20 10 20 0 c 30 10 30 0 v 40 10 40 0 y 50 0 50 10 60 10 C "
                     "70 10 70 0 V 80 10 80 0 Y N\n",
                     layer));
    ASSERT_EQ(layer.shapes.size(), 1u);
    EXPECT_EQ(text(layer.shapes.front().contours.front()),
              "M 0 0 | O 10 0 | C 10 10 | C 20 10 | Os 20 0 | C 20 0 | C 30 10 | Os 30 0 | C 40 10 | C 40 0 | "
              "Os 40 0 | C 50 0 | C 50 10 | O 60 10 | C 60 10 | C 70 10 | O 70 0 | C 80 10 | C 80 0 | O 80 0 open");
}

TEST(EpsReader, ShapesByColour)
{
    {
        ts::Layer layer;
        ASSERT_TRUE(read("0 0 m 10 0 l 10 10 l f 20 0 m 30 0 l 30 10 l f\n", layer));
        ASSERT_EQ(layer.shapes.size(), 1u);
        EXPECT_EQ(layer.shapes.front().contours.size(), 2u);
    }
    {
        ts::Layer layer;
        ASSERT_TRUE(read("0 0 m 10 0 l 10 10 l f 0.5 g 20 0 m 30 0 l 30 10 l f\n", layer));
        ASSERT_EQ(layer.shapes.size(), 2u);
        EXPECT_EQ(layer.shapes.back().body.solid, ts::Color(0.5, 0.5, 0.5, 1));
        // c m y k: (1 - c)(1 - k) and so on.
        ts::Layer cmyk;
        ASSERT_TRUE(read("0.5 0 1 0.5 k 0 0 m 10 0 l 10 10 l f\n", cmyk));
        EXPECT_EQ(cmyk.shapes.front().body.solid, ts::Color(0.25, 0.5, 0, 1));
        ts::Layer xa;
        ASSERT_TRUE(read("9 9 9 9 0.1 0.2 0.3 Xa 0 0 m 10 0 l 10 10 l f\n", xa));
        EXPECT_EQ(xa.shapes.front().body.solid, ts::Color(0.1, 0.2, 0.3, 1));
        ts::Layer xk;
        ASSERT_TRUE(read("0 0 0 0 0.1 0.2 0.3 9 9 Xk 0 0 m 10 0 l 10 10 l f\n", xk));
        EXPECT_EQ(xk.shapes.front().body.solid, ts::Color(0.1, 0.2, 0.3, 1));
    }
}

TEST(EpsReader, CompoundPathsKeepTheirShape)
{
    ts::Layer layer;
    // The stroked path joins the filled one's shape as it is, and has its brushes.
    ASSERT_TRUE(read("*u 0 0 m 10 0 l 10 10 l f 2 2 scale 20 0 m 30 0 l S *U\n", layer));
    ASSERT_EQ(layer.shapes.size(), 1u);
    const ts::Shape& s = layer.shapes.front();
    ASSERT_EQ(s.contours.size(), 2u);
    EXPECT_FALSE(s.contours.front().open);
    EXPECT_EQ(text(s.contours.back()), "M 20 0 | Os 30 0 open");
    EXPECT_EQ(s.pen.kind, ts::Brush::Empty);
    // Outside a compound path it is merged into the shape under its own scale.
    ts::Layer apart;
    ASSERT_TRUE(read("0 0 m 10 0 l 10 10 l f 2 2 scale 20 0 m 30 0 l S\n", apart));
    ASSERT_EQ(apart.shapes.size(), 1u);
    EXPECT_EQ(text(apart.shapes.front().contours.back()), "M 40 0 | Os 60 0 open");
    // A colour change inside the compound path starts a shape of its own.
    ts::Layer changed;
    ASSERT_TRUE(read("*u 0 0 m 10 0 l 10 10 l f 0.5 G 20 0 m 30 0 l S *U\n", changed));
    EXPECT_EQ(changed.shapes.size(), 2u);
}

TEST(EpsReader, Strokes)
{
    {
        ts::Layer layer;
        ASSERT_TRUE(read("0.5 G 2 w 0 0 m 10 0 l S\n", layer));
        ASSERT_EQ(layer.shapes.size(), 1u);
        const ts::Shape& s = layer.shapes.front();
        EXPECT_TRUE(s.contours.front().open);
        EXPECT_EQ(s.pen.kind, ts::Brush::Solid);
        EXPECT_EQ(s.pen.solid, ts::Color(0.5, 0.5, 0.5, 1));
        EXPECT_EQ(s.pen.thickness, 2);
    }
    {
        ts::Layer layer;
        ASSERT_TRUE(read("2 w 0 0 m 10 0 l S\n", layer));
        EXPECT_EQ(layer.shapes.front().pen.kind, ts::Brush::Solid);
        EXPECT_EQ(layer.shapes.front().pen.solid, ts::Color(0, 0, 0, 1));
    }
    {
        ts::Layer layer;
        ASSERT_TRUE(read("0 w 0 0 m 10 0 l S\n", layer));
        EXPECT_EQ(layer.shapes.front().pen.kind, ts::Brush::Empty);
    }
}

TEST(EpsReader, MissingOperandsFail)
{
    for (const char* script : {"5 /m\n", "1 2 3 c\n", "0.5 0.5 0.5 k\n", "g\n", "1 2 Xa\n", "1 2 3 4 5 6 7 8 XK\n"}) {
        ts::Layer layer;
        EXPECT_FALSE(read(script, layer)) << script;
    }
    // Shapes painted before the fault stay.
    ts::Layer layer;
    EXPECT_FALSE(read("0 0 m 10 0 l 10 10 l f 1 l\n", layer));
    EXPECT_EQ(layer.shapes.size(), 1u);
    // A skip to a missing setup end fails.
    ts::Layer setup;
    EXPECT_FALSE(read("%%BeginSetup\n0 0 m\n", setup));
}

TEST(EpsReader, StackHoldsFiveHundredNumbers)
{
    std::string script;
    for (int i = 0; i < 498; ++i)
        script += "0 ";
    script += "1 2 3 m 10 0 l 10 10 l f\n"; // the 3 finds the stack full
    ts::Layer layer;
    ASSERT_TRUE(read(script, layer));
    ASSERT_EQ(layer.shapes.size(), 1u);
    EXPECT_EQ(layer.shapes.front().contours.front().nodes.front().point, ts::Point(1, 2));
}

TEST(EpsReader, SubsetFontsAndTrailersEndTheScript)
{
    ts::Layer layer;
    ASSERT_TRUE(read("0 0 m 10 0 l 10 10 l f\n%ADOBeginSubsetFont: x\n0 0 m 1 2 3 c\n", layer));
    EXPECT_EQ(layer.shapes.size(), 1u);
    ts::Layer trailer;
    ASSERT_TRUE(read("0 0 m 10 0 l 10 10 l f\n%%Trailer\n0.5 g 0 0 m 1 0 l 1 1 l f\n", trailer));
    EXPECT_EQ(trailer.shapes.size(), 1u);
    // Setup sections are passed over.
    ts::Layer setup;
    ASSERT_TRUE(read("%%BeginSetup\n1 2 3 c\n%%EndSetup\n0 0 m 10 0 l 10 10 l f\n", setup));
    EXPECT_EQ(setup.shapes.size(), 1u);
}

// A path painted under another scale, with the same colours, joins the last shape in that
// shape's own coordinates: its points land where the new transform puts them.
TEST(EpsReader, MergedPathsKeepTheirPlace)
{
    ts::Layer layer;
    ASSERT_TRUE(read("0 0 m 10 0 l 10 10 l f 2 2 scale 5 5 translate 0 0 m 10 0 l 10 10 l f\n", layer));
    ASSERT_EQ(layer.shapes.size(), 1u);
    const ts::Shape& s = layer.shapes.front();
    EXPECT_TRUE(s.matrix.isIdentity());
    ASSERT_EQ(s.contours.size(), 2u);
    // Scale 2 and translation (5 x 2, 5 x 2): (10, 0) is placed at (30, 10).
    EXPECT_EQ(text(s.contours.back()), "M 10 10 | Os 30 10 | Os 30 30");
    // A mirrored scale makes the merged contour run the other way, as its area turns.
    ts::Layer mirrored;
    ASSERT_TRUE(read("0 0 m 10 0 l 10 10 l f 1 -1 scale 0 0 m 10 0 l 10 10 l f\n", mirrored));
    ASSERT_EQ(mirrored.shapes.front().contours.size(), 2u);
    const ts::Contour& back = mirrored.shapes.front().contours.back();
    EXPECT_GT(ts::Shape(mirrored.shapes.front().contours.front()).area() * ts::Shape(back).area(), 0);
}

} // namespace
