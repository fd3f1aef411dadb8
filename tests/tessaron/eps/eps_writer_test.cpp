// EPS artwork written from layers: the fixed document, colours, strokes, transforms and cubic
// conversion; the text read back by the reader, and rendered by Ghostscript.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tessaron/eps/EpsReader.h"
#include "tessaron/eps/EpsWriter.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

namespace {

// Builds small layers in memory, exports them with white_eps and checks the resulting text, first
// as exact strings and then by two independent routes. The helpers go from points to contour to
// shape to EPS text, and body cuts out the drawing lines so that a test need not repeat the fixed
// setup and trailer. Later tests feed the text back through read_eps and compare contours, or let
// Ghostscript paint it and compare pixels with the geometry. The tests share no state, and the
// Ghostscript one needs a gs program that the shell can find.
ts::Contour polygon(std::initializer_list<ts::Point> points, bool open = false)
{
    ts::Contour c;
    bool first = true;
    for (const ts::Point& p : points) {
        // The first point becomes the Move node that starts the contour and the rest become On
        // nodes, so the sides are straight lines.
        c.nodes.push_back(ts::Node(first ? ts::Node::Move : ts::Node::On, p));
        first = false;
    }
    c.open = open;
    return c;
}

// Gives the contour a solid fill, opaque black unless told otherwise, and no stroke. Tests that
// want a stroke set the pen's width and colour afterwards.
ts::Shape shapeOf(const ts::Contour& c, ts::Color fill = ts::Color(0, 0, 0, 1))
{
    ts::Shape s(c);
    s.body.kind = ts::Brush::Solid;
    s.body.solid = fill;
    s.pen.kind = ts::Brush::Empty;
    s.pen.thickness = 0;
    return s;
}

// The export matrix defaults to ts::Matrix(), under which the coordinates come out unchanged. A
// failed export is reported here, but the text is still returned, so the caller's own checks run
// as well.
std::string write(const ts::Layer& layer, const ts::Matrix& m = ts::Matrix())
{
    std::ostringstream out;
    EXPECT_TRUE(ts::white_eps(&out, &layer, &m, "unused"));
    return out.str();
}

// The lines between the setup and the trailer.
std::string body(const std::string& eps)
{
    size_t a = eps.find("0 A 0 O\n");
    size_t b = eps.find("%%PageTrailer\n");
    if (a == std::string::npos || b == std::string::npos)
        return "";
    // Skips the marker itself, which is 8 characters long with its newline; change both together.
    a += 8;
    return eps.substr(a, b - a);
}

TEST(EpsWriter, DocumentAroundASquare)
{
    ts::Layer layer;
    layer.shapes.push_back(shapeOf(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}})));
    // Only the last node is smooth, which is why the expected text ends its sides with a
    // lower-case l while the corner nodes before it get a capital L.
    layer.shapes.back().contours.front().nodes.back().smooth = true;
    const std::string eps = write(layer);
    const std::string head = "%!PS-Adobe-3.0\n%%Creator: Orvanta Tessaron EPS Export Module\n%%CreationDate: ";
    EXPECT_EQ(eps.compare(0, head.size(), head), 0) << eps;
    // The creation date changes from run to run, so only its shape is matched: weekday, month, a
    // day padded with a space, time and year. The bounding box must follow on the very next line.
    EXPECT_TRUE(std::regex_search(eps, std::regex("\n%%CreationDate: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                                  "\\d\\d:\\d\\d:\\d\\d \\d{4}\n%%BoundingBox: 0 0 100 100\n")))
        << eps;
    EXPECT_EQ(body(eps), "*u\n0 g\n0 0 m\n100 0 L\n100 100 L\n0 100 l\nf\n*U\n");
    EXPECT_NE(eps.find("%%EndProlog\n%%BeginSetup\n"), std::string::npos);
    const std::string tail = "%%PageTrailer\ngsave annotatepage grestore showpage\n%%Trailer\n"
                             "Adobe_Illustrator_AI3 /terminate get exec\nAdobe_pattern_AI3 /terminate get exec\n"
                             "Adobe_customcolor /terminate get exec\nAdobe_cshow /terminate get exec\n"
                             "Adobe_cmykcolor /terminate get exec\nAdobe_packedarray /terminate get exec\n%%EOF\n";
    // Guards the subtraction below, which would wrap round to a huge offset if the text were
    // shorter than the tail.
    ASSERT_GE(eps.size(), tail.size());
    EXPECT_EQ(eps.substr(eps.size() - tail.size()), tail);
}

TEST(EpsWriter, Paint)
{
    struct Case {
        const char* name;
        ts::Color fill;
        double strokeWidth;
        ts::Color stroke;
        bool open;
        // A bar separates the two parts because the path lines come between them in the output.
        // For red, the text before the bar is the k line and the text after it is f.
        const char* lines; // the paint lines, then the contour's operator
    } const cases[] = {
        {"red", {1, 0, 0, 1}, 0, {}, false, "0.0000 1.0000 1.0000 0.0000 k\n|f"},
        {"grey", {0.5, 0.5, 0.5, 1}, 0, {}, false, "0.0000 0.0000 0.0000 0.5000 k\n|f"},
        {"clear fill", {1, 0, 0, 0}, 0, {}, false, "|n"},
        {"clear fill, stroked", {1, 0, 0, 0}, 2, {0, 0, 0, 1}, false, "2.0000 w\n0 G\n|s"},
        {"filled and stroked", {0, 0, 0, 1}, 1.5, {0, 0, 1, 1}, false, "0 g\n1.5000 w\n1.0000 1.0000 0.0000 0.0000 K\n|b"},
        {"open", {0, 0, 0, 1}, 2, {0, 0, 0, 1}, true, "0 g\n2.0000 w\n0 G\n|S"},
        {"clear stroke", {0, 0, 0, 1}, 2, {0, 0, 0, 0}, false, "0 g\n|f"},
    };
    for (const Case& c : cases) {
        ts::Layer layer;
        ts::Shape s = shapeOf(polygon({{0, 0}, {10, 0}, {10, 10}}, c.open), c.fill);
        // The pen's kind stays Empty from shapeOf, so the stroked cases pin down that width and
        // alpha decide whether a stroke is written.
        s.pen.thickness = c.strokeWidth;
        s.pen.solid = c.stroke;
        layer.shapes.push_back(s);
        const std::string b = body(write(layer));
        const std::string expect = c.lines;
        const std::string paint = expect.substr(0, expect.find('|'));
        const std::string op = expect.substr(expect.find('|') + 1);
        EXPECT_EQ(b, "*u\n" + paint + "0 0 m\n10 0 L\n10 10 L\n" + op + "\n*U\n") << c.name;
    }
}

TEST(EpsWriter, Transforms)
{
    ts::Layer layer;
    layer.shapes.push_back(shapeOf(polygon({{5, 5}, {6, 5}, {6, 6}})));
    // Doubles and then shifts by 10 in x, so (5, 5) becomes (20, 10). The second shape keeps its
    // default matrix and shows that the first one's does not carry over.
    layer.shapes.back().matrix = ts::Matrix(2, 0, 0, 2, 10, 0);
    layer.shapes.push_back(shapeOf(polygon({{5, 5}, {6, 5}, {6, 6}})));
    EXPECT_EQ(body(write(layer)), "*u\n0 g\n20 10 m\n22 10 L\n22 12 L\nf\n*U\n*u\n0 g\n5 5 m\n6 5 L\n6 6 L\nf\n*U\n");
    // The export matrix applies after the shape's own.
    EXPECT_EQ(body(write(layer, ts::Matrix(1, 0, 0, 1, 0.5, -1.25))),
              "*u\n0 g\n20.5 8.75 m\n22.5 8.75 L\n22.5 10.75 L\nf\n*U\n*u\n0 g\n5.5 3.75 m\n6.5 3.75 L\n6.5 4.75 L\nf\n*U\n");
}

TEST(EpsWriter, QuadraticPointsBecomeCubics)
{
    ts::Contour c;
    c.nodes.push_back(ts::Node(ts::Node::Move, {0, 0}));
    c.nodes.push_back(ts::Node(ts::Node::Off, {50, 100}));
    c.nodes.push_back(ts::Node(ts::Node::On, {100, 0}));
    ts::Layer layer;
    layer.shapes.push_back(shapeOf(c));
    const std::string b = body(write(layer));
    // Each cubic control point lies two thirds of the way from an end point to the quadratic one:
    // from (0, 0) towards (50, 100) gives (33.3333, 66.6667), and from (100, 0) gives (66.6667,
    // 66.6667).
    EXPECT_EQ(b, "*u\n0 g\n0 0 m\n33.3333 66.6667 66.6667 66.6667 100 0 C\nf\n*U\n");
}

TEST(EpsWriter, PicturesAndBadArguments)
{
    ts::Layer layer;
    layer.shapes.push_back(shapeOf(polygon({{0, 0}, {10, 0}, {10, 10}})));
    // A shape with svg data counts as a picture, so its outline is not written even though the
    // contour is there.
    layer.shapes.back().svg = {'<', 's', '/', '>'};
    EXPECT_EQ(body(write(layer)), "");
    std::ostringstream out;
    ts::Matrix m;
    EXPECT_FALSE(ts::white_eps(nullptr, &layer, &m, ""));
    EXPECT_FALSE(ts::white_eps(&out, nullptr, &m, ""));
    EXPECT_FALSE(ts::white_eps(&out, &layer, nullptr, ""));
    // A refused call must not leave part of a document in the stream. This is checked while the
    // stream is still good, before the next step marks it bad.
    EXPECT_TRUE(out.str().empty());
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(ts::white_eps(&out, &layer, &m, ""));
}

// What the writer writes, the reader reads back: the same contours, colours and strokes.
TEST(EpsWriter, ReadBack)
{
    ts::Layer layer;
    ts::Shape red = shapeOf(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}), ts::Color(1, 0, 0, 1));
    // The hole runs clockwise while the outer square runs counter-clockwise. Comparing the nodes
    // in order therefore also checks that reading back keeps each contour's direction.
    red.contours.push_back(polygon({{25, 25}, {25, 75}, {75, 75}, {75, 25}}));
    layer.shapes.push_back(red);
    ts::Contour curve;
    curve.nodes.push_back(ts::Node(ts::Node::Move, {200, 0}));
    curve.nodes.push_back(ts::Node(ts::Node::Curve, {200, 50}));
    curve.nodes.push_back(ts::Node(ts::Node::Curve, {250, 100}));
    curve.nodes.push_back(ts::Node(ts::Node::On, {300, 100}, true));
    ts::Shape stroked = shapeOf(curve, ts::Color(0, 0, 0, 0));
    stroked.contours.front().open = true;
    // The reader is expected to report a Solid pen for a stroked shape and an Empty one for the
    // unstroked red square, both checked below.
    stroked.pen.kind = ts::Brush::Solid;
    stroked.pen.thickness = 3;
    stroked.pen.solid = ts::Color(0, 0, 0, 1);
    layer.shapes.push_back(stroked);

    std::istringstream in(write(layer));
    ts::Layer back;
    ASSERT_TRUE(ts::read_eps(&in, &back));
    ASSERT_EQ(back.shapes.size(), 2u);
    const ts::Shape& a = back.shapes.front();
    EXPECT_EQ(a.body.solid, ts::Color(1, 0, 0, 1));
    EXPECT_EQ(a.pen.kind, ts::Brush::Empty);
    ASSERT_EQ(a.contours.size(), 2u);
    auto same = [](const ts::Contour& x, const ts::Contour& y) {
        // Equal sizes must be settled first, since the loop moves j along without testing for the
        // end. The smooth flag is not compared.
        if (x.nodes.size() != y.nodes.size() || x.open != y.open)
            return false;
        auto j = y.nodes.begin();
        for (const ts::Node& n : x.nodes) {
            if (n.kind != j->kind || !(n.point == j->point))
                return false;
            ++j;
        }
        return true;
    };
    EXPECT_TRUE(same(a.contours.front(), red.contours.front()));
    EXPECT_TRUE(same(a.contours.back(), red.contours.back()));
    const ts::Shape& b = back.shapes.back();
    EXPECT_EQ(b.pen.kind, ts::Brush::Solid);
    EXPECT_EQ(b.pen.thickness, 3);
    ASSERT_EQ(b.contours.size(), 1u);
    EXPECT_TRUE(same(b.contours.front(), stroked.contours.front()));
}

// Ghostscript, given the few Illustrator operators the text uses (written here after the
// PostScript manual, not taken from any procset), paints the same pixels as the
// outline covers: a square with a square hole and a disc drawn with quadratic points.
TEST(EpsWriter, GhostscriptRendersTheOutline)
{
    const double cx = 140, cy = 60, r = 40;
    ts::Layer layer;
    ts::Shape frame = shapeOf(polygon({{10, 100}, {90, 100}, {90, 180}, {10, 180}}));
    // Wound against the outer square, so under PostScript's nonzero rule the two windings cancel
    // to 0 and the hole stays white.
    frame.contours.push_back(polygon({{30, 120}, {30, 160}, {70, 160}, {70, 120}}));
    layer.shapes.push_back(frame);
    ts::Contour disc;
    // The tangents at both ends of a 45-degree arc meet at this radius, about 43.3 for r = 40. The
    // middle of each quadratic then lies at about 40.13, well inside the 1.5 margin used when
    // pixels are compared.
    const double d = r / std::cos(M_PI / 8); // the off-curve points of eight 45-degree arcs
    disc.nodes.push_back(ts::Node(ts::Node::Move, {cx + r, cy}));
    for (int i = 0; i < 8; ++i) {
        const double a = (i + 0.5) * M_PI / 4, b = (i + 1) * M_PI / 4;
        disc.nodes.push_back(ts::Node(ts::Node::Off, {cx + d * std::cos(a), cy + d * std::sin(a)}));
        // The eighth arc ends where the Move node stands, so no On node is added; the closing
        // segment runs from the last off-curve point to the start.
        if (i < 7)
            disc.nodes.push_back(ts::Node(ts::Node::On, {cx + r * std::cos(b), cy + r * std::sin(b)}));
    }
    layer.shapes.push_back(shapeOf(disc));

    // The process id keeps test processes that run at the same time from overwriting each other's
    // files.
    const std::string dir = testing::TempDir() + std::to_string(::getpid()) + "_";
    const std::string eps = dir + "art.eps", procs = dir + "procs.ps", pbm = dir + "art.pbm";
    {
        // The inner block closes the stream, so the whole file is written out before gs opens it.
        std::ofstream out(eps);
        ts::Matrix m;
        ASSERT_TRUE(ts::white_eps(&out, &layer, &m, ""));
    }
    {
        // Defines just the operators that two unstroked, gray-filled shapes need. A colour that is
        // not a gray, or a stroke, would use k, K or w, which have no definition here.
        std::ofstream out(procs);
        for (const char* d : {"Adobe_packedarray", "Adobe_cmykcolor", "Adobe_cshow", "Adobe_customcolor",
                              "Adobe_pattern_AI3", "Adobe_Illustrator_AI3"})
            out << "/" << d << " 2 dict dup begin /initialize {} def /terminate {} def end def\n";
        // Inside a compound path the contours gather into one path that "*U" fills.
        out << "/A {pop} def /O {pop} def /annotatepage {} def /compound false def\n"
               "/*u {/compound true def} def /*U {/compound false def fill} def\n"
               "/m {moveto} def /l {lineto} def /L {lineto} def /c {curveto} def /C {curveto} def\n"
               "/f {closepath compound not {fill} if} def /g {setgray} def\n";
    }
    // At 72 dpi one pixel is one PostScript unit, so pixel and artwork coordinates match without
    // scaling. The procs file has to come first, because the EPS uses its definitions.
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pbmraw -r72 -g200x200 -sOutputFile=" + pbm +
                                " " + procs + " " + eps + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(pbm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic;
    // The header may carry comment lines.
    auto number = [&in] {
        while (in >> std::ws && in.peek() == '#')
            in.ignore(1 << 20, '\n');
        int v = 0;
        in >> v;
        return v;
    };
    w = number();
    h = number();
    // Exactly one whitespace byte parts the header from the pixels. Skipping more could swallow
    // pixel bytes that happen to look like whitespace.
    in.get();
    ASSERT_EQ(magic, "P4");
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 200);
    // Rows are padded to whole bytes: 200 pixels take 25 bytes, 5000 for the page.
    std::vector<unsigned char> bits(size_t((w + 7) / 8) * size_t(h));
    in.read(reinterpret_cast<char*>(bits.data()), std::streamsize(bits.size()));
    ASSERT_TRUE(in);
    int compared = 0, wrong = 0, ink = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // The leftmost pixel is the highest bit of its byte, and a set bit means black in this
            // format.
            const bool black = bits[size_t(row) * size_t((w + 7) / 8) + size_t(col / 8)] & (0x80 >> (col % 8));
            // Samples at pixel centres and turns y over, as the bitmap starts at the top: row 0 is
            // y = 199.5.
            const double x = col + 0.5, y = h - row - 0.5;
            // Inside the frame but outside its hole, or inside the disc; pixels near an edge
            // are left out.
            const double toFrame = std::min({x - 10, 90 - x, y - 100, 180 - y});
            const double toHole = std::min({x - 30, 70 - x, y - 120, 160 - y});
            const double toDisc = r - std::hypot(x - cx, y - cy);
            if (std::fabs(toFrame) < 1.5 || std::fabs(toHole) < 1.5 || std::fabs(toDisc) < 1.5)
                continue;
            const bool inside = (toFrame > 0 && toHole < 0) || toDisc > 0;
            ++compared;
            ink += inside;
            wrong += inside != black;
        }
    // Shows that enough covered pixels were compared for zero errors to mean something. The full
    // areas are 4800 for the frame and about 5027 for the disc, less the skipped edges.
    EXPECT_GT(ink, 8000);
    EXPECT_EQ(wrong, 0) << "of " << compared;
    for (const std::string& f : {eps, procs, pbm})
        std::remove(f.c_str());
}

} // namespace
