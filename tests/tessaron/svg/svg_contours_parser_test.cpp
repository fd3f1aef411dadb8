// The SVG outline parser: lengths, colours, transforms, path data with arcs, and basic shapes;
// path outlines are checked against fontTools' SVG path reader.
#include "tessaron/svg/SvgContoursParser.h"
#include "tessaron/svg/SvgParserException.h"

#include "tessaron/geometry/Contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Runs f and returns the code of the parser error it throws, or -1 when it throws none. Other
// exceptions pass through and fail the test.
int errorCode(std::function<void()> const& f)
{
    try {
        f();
    } catch (svg::SvgParserException const& e) {
        return e.code;
    }
    return -1;
}

// The nodes of a shape as text: one contour per line, "M x y", "L x y", "Q x y" (off), "C x y".
std::string nodes(ts::Shape const& s)
{
    std::ostringstream os;
    for (ts::Contour const& c : s.contours) {
        os << (c.open ? "open" : "closed");
        for (ts::Node const& n : c.nodes) {
            // Control points are printed as entries of their own, so a cubic shows as C C L and a
            // quadratic as Q L.
            char const* k = n.kind == ts::Node::Move ? "M" : n.kind == ts::Node::On ? "L" : n.kind == ts::Node::Off ? "Q" : "C";
            char buf[64];
            // Six significant digits hide rounding noise, so computed points can be compared as
            // text.
            std::snprintf(buf, sizeof buf, " %s %g %g", k, n.point.x, n.point.y);
            os << buf;
        }
        os << "\n";
    }
    return os.str();
}

std::string path(char const* d)
{
    svg::SvgContoursParser p;
    ts::Shape s;
    // The shape is emptied first, so that the text contains only what parsePath adds.
    s.contours.clear();
    p.parsePath(d, s);
    return nodes(s);
}

// Written out by hand, so that the transform tests check the matrix fields themselves: x gets
// yxScale times y, and y gets xyScale times x.
ts::Point apply(ts::Matrix const& m, ts::Point const& p)
{
    return ts::Point(m.xScale * p.x + m.yxScale * p.y + m.xOffset, m.xyScale * p.x + m.yScale * p.y + m.yOffset);
}

} // namespace

TEST(SvgContoursParser, LengthsTakeUnitsOnlyAtTheEnd)
{
    // Results are in points: 10mm is 10 * 72 / 25.4 = 28.346, and an inch is 72. A pixel counts as
    // one point. The base matters only for percentages, so 50% of 200 is 100.
    struct Case {
        char const* text;
        double base, value;
    } const cases[] = {
        {"10mm", 100, 28.34645669}, {"1in", 100, 72}, {"50%", 200, 100}, {"12pt", 100, 12},
        // "e" belongs to the number, so "2em" reads 2 with the unit "m".
        {"5 px", 100, 5},           {"2em", 100, 2}, {"1.5e2", 100, 150}, {"abc", 100, 0},
        {"3px", 100, 3},
    };
    for (Case const& c : cases) {
        // The start value differs from every expected one, so the 0 for abc has to be written by
        // the call.
        double v = -1;
        svg::SvgContoursParser::parseTime(c.text, v, c.base);
        EXPECT_NEAR(v, c.value, 1e-9) << c.text;
    }
}

TEST(SvgContoursParser, ColoursOfEveryForm)
{
    svg::SvgContoursParser p;
    // Each digit of #abc is doubled, giving aa, bb and cc, or 170, 187 and 204. With eight digits
    // the last six make the colour and the alpha stays 1. Components above 255 are not limited,
    // and 50% gives 127 because the half is cut off. A url reference yields zero in all four
    // components.
    struct Case {
        char const* text;
        ts::Color c;
    } const cases[] = {
        {"#abc", {170 / 255.0, 187 / 255.0, 204 / 255.0, 1}},
        {"#ABCDEF80", {0xCD / 255.0, 0xEF / 255.0, 0x80 / 255.0, 1}},
        {"  rgb(255, 0, 128)", {1, 0, 128 / 255.0, 1}},
        {"rgb(300,0,0)", {300 / 255.0, 0, 0, 1}},
        {"rgb(50%,0,0)", {127 / 255.0, 0, 0, 1}},
        {"hsl(120, 100%, 50%)", {0, 1, 0, 1}},
        {"Red", {1, 0, 0, 1}},
        {"url(#none)", {0, 0, 0, 0}},
    };
    for (Case const& c : cases) {
        ts::Color got = p.parseColor(c.text);
        EXPECT_NEAR(got.r, c.c.r, 1e-6) << c.text;
        EXPECT_NEAR(got.g, c.c.g, 1e-6) << c.text;
        EXPECT_NEAR(got.b, c.c.b, 1e-6) << c.text;
        EXPECT_EQ(got.a, c.c.a) << c.text;
    }
    // Empty text, a wrong number of components, an unknown keyword and an unclosed list all end in
    // the same error code.
    for (char const* bad : {"", "   ", "rgb(1,2)", "rgb(1,2,3,4)", "currentColor", "hsl(1,2"})
        EXPECT_EQ(errorCode([&] { p.parseColor(bad); }), 3) << bad;
}

TEST(SvgContoursParser, TransformListsActLastItemFirst)
{
    svg::SvgContoursParser p;
    // In the first row, scale takes (1, 1) to (2, 2) and translate then moves it to (12, 2); the
    // other order would give (22, 2). Rotating around (10, 10) turns the offset (10, 0) into (0,
    // 10), hence (10, 20). The matrix row gives x = 1 + 3 + 5 and y = 2 + 4 + 6.
    struct Case {
        char const* text;
        ts::Point in, out;
    } const cases[] = {
        {"translate(10) scale(2)", {1, 1}, {12, 2}},
        {"rotate(90 10 10)", {20, 10}, {10, 20}},
        {"skewX(45)", {0, 1}, {1, 1}},
        {"skewY(45)", {1, 0}, {1, 1}},
        {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
        {"scale(2,3),translate(1 1)", {0, 0}, {2, 3}},
        {" translate(5, 6)", {0, 0}, {5, 6}},
    };
    for (Case const& c : cases) {
        ts::Matrix m;
        p.parseTransform(c.text, m);
        ts::Point const r = apply(m, c.in);
        EXPECT_NEAR(r.x, c.out.x, 1e-9) << c.text;
        EXPECT_NEAR(r.y, c.out.y, 1e-9) << c.text;
    }
    ts::Matrix m;
    // The argument counts are checked for each item: rotate takes an angle alone or with a full
    // centre, so two numbers are refused.
    for (char const* bad : {"matrix(1 2 3)", "rotate(1 2)", "translate(1 2 3)", "scale 2"})
        EXPECT_EQ(errorCode([&] { p.parseTransform(bad, m); }), 3) << bad;
}

TEST(SvgContoursParser, PathCommands)
{
    // Smooth commands mirror the previous control point at the current point: after Q10 10 20 0, T
    // uses (30, -10), and after C with its second control at (3, 4) and end (5, 6), S uses (7, 8).
    // After a line there is nothing to mirror, so S starts with the current point itself.
    struct Case {
        char const* d;
        char const* nodes;
    } const cases[] = {
        {"M10 10 20 20 30 10", "open M 10 10 L 20 20 L 30 10\n"},
        {"m10 10 l10 0", "open M 10 10 L 20 10\n"},
        {"M0 0 Q10 10 20 0 T40 0", "open M 0 0 Q 10 10 Q 30 -10 L 40 0\n"},
        {"M0 0 L10 0 L10 10 L0.05 0.05", "closed M 0 0 L 10 0 L 10 10 L 0.05 0.05\n"},
        {"M0 0 L10 0 L10 10 L0.2 0", "open M 0 0 L 10 0 L 10 10 L 0.2 0\n"},
        {"M0 0 H10 V10 h-5 v-5 Z", "closed M 0 0 L 10 0 L 10 10 L 5 10 L 5 5\n"},
        {"M0 0 C1 2 3 4 5 6 S9 10 11 12", "open M 0 0 C 1 2 C 3 4 L 5 6 C 7 8 C 9 10 L 11 12\n"},
        {"M0 0 L10 0 S20 20 30 0", "open M 0 0 L 10 0 C 10 0 C 20 20 L 30 0\n"},
        {"M0 0 10-5 1.2.3", "open M 0 0 L 10 -5 L 1.2 0.3\n"},
        {"M0 0 L5 5 Z m1 1 l1 0", "closed M 0 0 L 5 5\nopen M 1 1 L 2 1\n"},
        {"M0 0 A10 10 0 0 1 0 0", "closed M 0 0\n"},
        {"M0 0 L1 1 X 5 5 L2 2", "open M 0 0 L 1 1 L 2 2\n"},
    };
    // A contour that ends very near its start counts as closed even without Z: 0.05 is near
    // enough, 0.2 is not. Numbers need no separator where a sign or a second decimal point begins
    // the next one, so 1.2.3 reads as 1.2 and 0.3. After Z, a relative move starts from the
    // beginning of the closed contour. An arc to its own start adds no nodes, and an unknown
    // command is skipped together with its numbers.
    for (Case const& c : cases) EXPECT_EQ(path(c.d), c.nodes) << c.d;
}

TEST(SvgContoursParser, ArcsBecomeCubicPiecesOnTheEllipse)
{
    svg::SvgContoursParser p;
    ts::Shape s;
    s.contours.clear();
    p.parsePath("M0 0 A10 10 0 0 1 20 0", s);
    ASSERT_EQ(s.contours.size(), 1u);
    ts::Contour const& c = s.contours.front();
    // The half circle is split into two quarter pieces, so there is one move node and three nodes
    // for each piece.
    ASSERT_EQ(c.nodes.size(), 7u);
    EXPECT_EQ(c.nodes.back().point, ts::Point(20, 0));
    // Every on-curve point and the curve midpoints lie on the circle of radius 10 around (10, 0).
    std::vector<ts::Point> pts;
    for (ts::Node const& n : c.nodes) pts.push_back(n.point);
    for (size_t i = 0; i + 3 < pts.size(); i += 3) {
        // A cubic at its middle parameter is the weighted mean (P0 + 3 P1 + 3 P2 + P3) / 8. The
        // step of three makes the end of one piece the start of the next.
        ts::Point const m = (pts[i] + pts[i + 1] * 3 + pts[i + 2] * 3 + pts[i + 3]) / 8;
        EXPECT_NEAR(std::hypot(m.x - 10, m.y), 10, 1e-3);
        EXPECT_NEAR(std::hypot(pts[i + 3].x - 10, pts[i + 3].y), 10, 1e-9);
    }
    // Sweep 1 in a y-down system goes through negative y... the middle point is (10, -10) or (10, 10).
    EXPECT_NEAR(std::fabs(pts[3].y), 10, 1e-9);
    // The flags are single characters: a10 10 0 1020 20 reads large-arc 1 and sweep 0.
    svg::SvgContoursParser q;
    ts::Shape t;
    t.contours.clear();
    q.parsePath("M0 0 a10 10 0 1020 20", t);
    EXPECT_EQ(t.contours.front().nodes.back().point, ts::Point(20, 20));
    // Radii too small for the end point grow to reach it.
    svg::SvgContoursParser r;
    ts::Shape u;
    u.contours.clear();
    // The end points are 100 apart, so the radius of 1 has to grow to 50.
    r.parsePath("M0 0 A1 1 0 0 1 100 0", u);
    EXPECT_EQ(u.contours.front().nodes.back().point, ts::Point(100, 0));
}

TEST(SvgContoursParser, PathsMatchFontToolsOutlines)
{
    // fontTools' SVG path reader draws the same on-curve points and cubic controls.
    char const* d = "M10 20 L30 40 h5 v-5 C40 40 50 50 60 40 s20 -10 30 0 Q100 0 110 10 L10 20 z";
    // The script prints the points of all pen calls in one line and drops the names of the calls,
    // so only coordinates and their order are compared.
    std::string const script =
        "import sys\nfrom fontTools.svgLib.path import parse_path\nfrom fontTools.pens.recordingPen import RecordingPen\n"
        "p = RecordingPen(); parse_path(sys.argv[1], p)\n"
        "out = []\n"
        "for op, args in p.value:\n"
        "    for a in args: out.append('%g %g' % a)\n"
        "print(' '.join(out))\n";
    // This has to be a writable array, because mkstemp puts the real name in place of the final X
    // characters.
    char path[] = "/tmp/orvanta_svgpath_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    std::fputs(script.c_str(), f);
    // Closing writes out the buffered script and also closes fd; the interpreter must not start
    // before that.
    std::fclose(f);
    // The quotes pass the path data, which contains spaces, as one argument.
    std::string cmd = std::string(ORVANTA_PYTHON) + " " + path + " '" + d + "'";
    std::string expected;
    // If the command cannot run, expected stays empty and the final comparison fails.
    if (FILE* pp = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pp)) > 0) expected.append(buf, n);
        pclose(pp);
    }
    std::remove(path);
    svg::SvgContoursParser p;
    ts::Shape s;
    s.contours.clear();
    p.parsePath(d, s);
    std::string got;
    // The data has a single move command, so the first contour holds the whole outline.
    for (ts::Node const& n : s.contours.front().nodes) {
        // fontTools turns quadratics into their own pen calls with the implied on-curve points
        // left out, as we do: the point lists agree one for one.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%g %g", got.empty() ? "" : " ", n.point.x, n.point.y);
        got += buf;
    }
    // The script's print ends its line with a newline, which is added here too.
    EXPECT_EQ(got + "\n", expected);
}

TEST(SvgContoursParser, BasicShapes)
{
    svg::SvgContoursParser p;
    // Runs one shape parser on an attribute list and returns the outline as text. The list is
    // taken by value so that the closing null can be appended, and a contour without nodes gives
    // empty text.
    auto shape = [&](auto parse, std::vector<char const*> attrs) {
        attrs.push_back(nullptr);
        ts::Contour c;
        // Starting from closed, an "open" in the result can only come from the parser.
        c.open = false;
        parse(attrs.data(), c);
        ts::Shape s;
        s.contours.clear();
        if (!c.nodes.empty()) s.contours.push_back(c);
        return nodes(s);
    };
    auto rect = [&](char const** a, ts::Contour& c) { p.parseRect(a, c); };
    auto line = [&](char const** a, ts::Contour& c) { p.parseLine(a, c); };
    auto polygon = [&](char const** a, ts::Contour& c) { p.parsePoly(a, true, c); };
    auto polyline = [&](char const** a, ts::Contour& c) { p.parsePoly(a, false, c); };
    auto circle = [&](char const** a, ts::Contour& c) { p.parseCircle(a, c); };
    auto ellipse = [&](char const** a, ts::Contour& c) { p.parseEllipse(a, c); };

    EXPECT_EQ(shape(rect, {"x", "1", "y", "2", "width", "10", "height", "5"}),
              "closed M 1 2 L 11 2 L 11 7 L 1 7 L 1 2\n");
    // With no size set on the parser, 50% comes out as 50. The absent x and y count as 0.
    EXPECT_EQ(shape(rect, {"width", "50%", "height", "10"}), "closed M 0 0 L 50 0 L 50 10 L 0 10 L 0 0\n");
    EXPECT_EQ(shape(rect, {"width", "0", "height", "10"}), "");
    EXPECT_EQ(shape(line, {"x1", "1", "y1", "2", "x2", "3", "y2", "4"}), "open M 1 2 L 3 4\n");
    // A polygon repeats its first point at the end, while a polyline with the same points does
    // not.
    EXPECT_EQ(shape(polygon, {"points", "0,0 10,0 10,10"}), "closed M 0 0 L 10 0 L 10 10 L 0 0\n");
    EXPECT_EQ(shape(polyline, {"points", "0,0 10,0 10,10"}), "open M 0 0 L 10 0 L 10 10\n");
    EXPECT_EQ(shape(polygon, {"points", ""}), "");
    EXPECT_EQ(shape(circle, {"cx", "5", "cy", "5", "r", "0"}), "");
    std::string const circ = shape(circle, {"cx", "10", "cy", "20", "r", "5"});
    // The outline starts at the top, at y = 20 - 5. The compared text ends inside the first
    // control's x, which is about 12.76.
    EXPECT_EQ(circ.substr(0, 19), "closed M 10 15 C 12");
    // One start node and four cubic pieces of three nodes make 13, and each node is printed with
    // three spaces.
    EXPECT_EQ(std::count(circ.begin(), circ.end(), ' '), 13 * 3);

    // A missing radius takes the other and both are limited to half the size.
    ts::Contour c;
    char const* rounded[] = {"width", "20", "height", "6", "rx", "5", nullptr};
    p.parseRect(rounded, c);
    // One move, four sides and three nodes for each of the four corners.
    ASSERT_EQ(c.nodes.size(), 17u);
    EXPECT_EQ(c.nodes.front().point, ts::Point(5, 0));
    auto it = c.nodes.begin();
    std::advance(it, 4);
    // The absent ry takes 5 from rx and is then limited to 3, half the height. Node 1 ends the top
    // side at (15, 0), and the corner's two controls lead to node 4 at (20, 3).
    EXPECT_EQ(it->point, ts::Point(20, 3));

    // A negative size is an error, whereas a size of zero above just gives no outline.
    for (auto bad : std::vector<std::vector<char const*>>{{"width", "-1", "height", "5", nullptr}}) {
        ts::Contour k;
        EXPECT_EQ(errorCode([&] { p.parseRect(bad.data(), k); }), 3);
    }
    ts::Contour k;
    char const* negCircle[] = {"r", "-1", nullptr};
    EXPECT_EQ(errorCode([&] { p.parseCircle(negCircle, k); }), 3);
    char const* negEllipse[] = {"rx", "-1", "ry", "2", nullptr};
    EXPECT_EQ(errorCode([&] { p.parseEllipse(negEllipse, k); }), 3);
}

TEST(SvgContoursParser, References)
{
    EXPECT_EQ(svg::SvgContoursParser::parseUrl("url(#grad1)"), "grad1");
    // The function name is matched in any case, and blanks are dropped even inside the identifier.
    EXPECT_EQ(svg::SvgContoursParser::parseUrl("URL( # a b )"), "ab");
    // The closing parenthesis may be absent, but without url( in front the result is empty.
    EXPECT_EQ(svg::SvgContoursParser::parseUrl("url(#open"), "open");
    EXPECT_EQ(svg::SvgContoursParser::parseUrl("#x"), "");
}
