// Blending incompatible contours and making masters compatible, measured by fontTools' area and
// bounds pens: a blend at a master's end reproduces that master's outline, and the rebuilt
// contours are point-compatible. Real masters come from the instances of a variable font.
#include "tessaron/variation/InterpolateContours.h"

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using N = ts::Node;
using ts::Contour;
using ts::Point;
using ts::Shape;

// The oracle script opens this font, not the code under test. The tests that call masters() need
// it installed at exactly this path.
const char* const kVariableFont = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

// The process id keeps test processes running side by side from overwriting each other's files.
std::string tempPath(const std::string& name)
{
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

std::string oracle()
{
    return std::string(ORVANTA_PYTHON) + " " + ORVANTA_TEST_DATA_DIR + "/variation/outline_oracle.py";
}

// Returns whatever the command printed to standard output, or an empty string if it could not be
// started. The exit status is not passed on, so callers judge success by the number of records
// they can parse.
std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    // pclose waits for the command to end, so measure() can delete the input file as soon as run()
    // returns.
    pclose(p);
    return out;
}

// Writes the text form that masters() also parses: an "outline" line, then "contour" or "open" for
// each contour, then one letter and two coordinates for each node.
void writeOutline(std::ostream& out, const std::vector<const Contour*>& contours)
{
    out << "outline\n";
    for (const Contour* c : contours) {
        out << (c->open ? "open" : "contour") << "\n";
        // The node kind indexes the string directly, so the letters must follow the numeric order
        // of the enum: Move, On, Off, Curve. masters() holds the reverse mapping, and a change to
        // one needs the other.
        for (const N& n : c->nodes)
            out << "mlqc"[n.kind] << " " << n.point.x << " " << n.point.y << "\n";
    }
}

// The pointers refer into s, so the shape must outlive them and keep its contours in place.
std::vector<const Contour*> all(const Shape& s)
{
    std::vector<const Contour*> out;
    for (const Contour& c : s.contours)
        out.push_back(&c);
    return out;
}

// The fields stand in the order in which measure() reads them from the script's output.
struct Measure {
    double area, xmin, ymin, xmax, ymax;
};

// All outlines go through one file and one run of the script, and result i belongs to outlines[i].
// Callers rely on that order when they index blocks of results.
std::vector<Measure> measure(const std::vector<std::vector<const Contour*>>& outlines)
{
    const std::string path = tempPath("outlines.txt");
    {
        // The stream must be closed before the script starts, hence the scope of its own.
        std::ofstream out(path);
        out.precision(17);
        for (const auto& o : outlines)
            writeOutline(out, o);
    }
    std::istringstream in(run(oracle() + " measure " + path));
    std::remove(path.c_str());
    std::vector<Measure> result;
    Measure m;
    while (in >> m.area >> m.xmin >> m.ymin >> m.xmax >> m.ymax)
        result.push_back(m);
    EXPECT_EQ(result.size(), outlines.size());
    return result;
}

void expectSameOutline(const Measure& got, const Measure& want, const std::string& what)
{
    // Area grows with the square of the size, so its tolerance is relative: an area of 10000 may
    // differ by 0.010001. The added constant keeps the tolerance above zero for an outline without
    // area, and fabs keeps it positive for a negative one.
    EXPECT_NEAR(got.area, want.area, 1e-6 * std::fabs(want.area) + 1e-6) << what;
    EXPECT_NEAR(got.xmin, want.xmin, 1e-6) << what;
    EXPECT_NEAR(got.ymin, want.ymin, 1e-6) << what;
    EXPECT_NEAR(got.xmax, want.xmax, 1e-6) << what;
    EXPECT_NEAR(got.ymax, want.ymax, 1e-6) << what;
}

// Glyph outlines at each axis value, one shape per (value, glyph), values outermost.
std::vector<Shape> masters(const std::string& values, const std::vector<std::string>& glyphs)
{
    std::string command = oracle() + " masters " + kVariableFont + " wght " + values;
    for (const std::string& g : glyphs)
        command += " " + g;
    std::istringstream in(run(command));
    std::vector<Shape> shapes;
    std::string kind;
    double x, y;
    while (in >> kind) {
        // Each keyword opens a level, and nodes go to the last contour of the last shape. The
        // input must therefore name an outline before a contour and a contour before any node,
        // since back() on an empty container is undefined.
        if (kind == "outline") {
            shapes.emplace_back();
        } else if (kind == "contour" || kind == "open") {
            shapes.back().contours.emplace_back();
            shapes.back().contours.back().open = kind == "open";
        } else if (in >> x >> y) {
            const N::NodeType t = kind == "m" ? N::Move : kind == "l" ? N::On : kind == "q" ? N::Off : N::Curve;
            shapes.back().contours.back().nodes.push_back(N(t, Point(x, y)));
        }
    }
    return shapes;
}

// The first point becomes the Move node and the rest On nodes. The closing edge is left implicit,
// as the start point is not repeated.
Contour polygon(std::initializer_list<Point> points)
{
    Contour c;
    for (const Point& p : points)
        c.nodes.push_back(N(c.nodes.empty() ? N::Move : N::On, p));
    return c;
}

// Builds four cubic arcs with the usual handle length for a quarter circle. With r = 100 around
// the origin and start quarter 0, the first arc runs from (100, 0) through the handles (100,
// 55.23) and (55.23, 100) to (0, 100).
Contour circle(double r, const Point& centre, int startQuarter)
{
    const double k = 0.5523 * r;
    const Point pts[4] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
    const Point tangents[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    Contour c;
    for (int q = 0; q < 4; ++q) {
        const int a = (startQuarter + q) % 4;
        if (q > 0) {
            // Adding 3 modulo 4 steps back one quarter without going negative: quarter 0 gives 3.
            const int b = (a + 3) % 4;
            c.nodes.push_back(N(N::Curve, centre + pts[b] + tangents[b] * k));
            c.nodes.push_back(N(N::Curve, centre + pts[a] - tangents[a] * k));
        }
        c.nodes.push_back(N(q == 0 ? N::Move : N::On, centre + pts[a]));
    }
    // The last arc contributes its two handles only and closes onto the Move node, so the contour
    // has 1 + 3 * 3 + 2 = 12 nodes.
    const int a = startQuarter % 4, b = (a + 3) % 4;
    c.nodes.push_back(N(N::Curve, centre + pts[b] + tangents[b] * k));
    c.nodes.push_back(N(N::Curve, centre + pts[a] - tangents[a] * k));
    return c;
}

// The contour with the node at `at` (an on-curve one) as its start.
Contour startingAt(const Contour& c, int at)
{
    // Copied into a vector because std::rotate is given begin() + at, which needs random access.
    std::vector<N> nodes(c.nodes.begin(), c.nodes.end());
    std::rotate(nodes.begin(), nodes.begin() + at, nodes.end());
    Contour out = c;
    out.nodes.assign(nodes.begin(), nodes.end());
    // The old start must lose its Move kind before the new front gains it, so that the contour
    // ends up with a single Move node. `at` has to name an on-curve node, since the front is
    // turned into Move whatever it was.
    for (N& n : out.nodes)
        if (n.kind == N::Move)
            n.kind = N::On;
    out.nodes.front().kind = N::Move;
    return out;
}

bool hasOnNodeAt(const Contour& c, const Point& p)
{
    for (const N& n : c.nodes)
        if (n.isOn() && std::fabs(n.point.x - p.x) < 1e-6 && std::fabs(n.point.y - p.y) < 1e-6)
            return true;
    return false;
}

} // namespace

TEST(Prepolation, TwoContoursBlendToEitherEnd)
{
    struct Case {
        const char* what;
        Contour a, b;
    };
    const std::vector<Case> cases = {
        {"square against a square of eight nodes starting elsewhere",
         polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}),
         polygon({{150, 220}, {150, 320}, {100, 320}, {50, 320}, {50, 220}, {50, 120}, {100, 120}, {150, 120}})},
        {"square against a circle", polygon({{0, 0}, {300, 0}, {300, 300}, {0, 300}}), circle(150, {150, 150}, 1)},
        {"circle against a triangle", circle(80, {0, 0}, 0), polygon({{-90, -60}, {90, -60}, {0, 100}})},
    };
    for (const Case& c : cases) {
        // The call overwrites its second contour with the first one, cut to match the blend. Each
        // call therefore gets its own copy of c.b, and the original stays available for
        // comparison.
        Contour atA, atB, cutA = c.b, cutB = c.b;
        ASSERT_TRUE(ts::blend_InterpolateSimpleContours(atA, c.a, cutA, 0, 0)) << c.what;
        ASSERT_TRUE(ts::blend_InterpolateSimpleContours(atB, c.a, cutB, 1, 1)) << c.what;
        // Results 0 and 1 are the original contours, 2 and 3 the blends at either end, and 4 the
        // cut copy, which must still trace c.a.
        const std::vector<Measure> m = measure({{&c.a}, {&c.b}, {&atA}, {&atB}, {&cutB}});
        ASSERT_EQ(m.size(), 5u);
        expectSameOutline(m[2], m[0], std::string(c.what) + ": blend at (0, 0)");
        expectSameOutline(m[3], m[1], std::string(c.what) + ": blend at (1, 1)");
        expectSameOutline(m[4], m[0], std::string(c.what) + ": the cut first contour");
        // The cut copy has the blend's structure, and every node of either contour ends a piece.
        EXPECT_EQ(cutB.isCompatible(atB, true), 2) << c.what;
        EXPECT_FALSE(atB.open);
        for (const N& n : c.a.nodes)
            if (n.isOn())
                EXPECT_TRUE(hasOnNodeAt(atA, n.point)) << c.what << " misses " << n.point.x << "," << n.point.y;
        for (const N& n : c.b.nodes)
            if (n.isOn())
                EXPECT_TRUE(hasOnNodeAt(atB, n.point)) << c.what << " misses " << n.point.x << "," << n.point.y;
        // The blend starts where the first contour does, paired with a node of the second.
        EXPECT_EQ(atA.nodes.front().point, c.a.nodes.front().point) << c.what;
        EXPECT_TRUE(hasOnNodeAt(c.b, atB.nodes.front().point)) << c.what;
    }

    // The square of eight nodes: its corner nearest the first square's start becomes the start,
    // and its mid-edge nodes end pieces the first square gains.
    Contour blended, b = cases[0].b;
    ASSERT_TRUE(ts::blend_InterpolateSimpleContours(blended, cases[0].a, b, 0.5, 0.5));
    // The first square starts at (0, 0), and the nearest corner of the other is (50, 120); halfway
    // between them lies (25, 60).
    EXPECT_EQ(blended.nodes.front().point, Point(25, 60));
    EXPECT_EQ(blended.countNodesOnOff(), b.countNodesOnOff());
}

TEST(Prepolation, TwoContoursRefuseEmptyOrLengthless)
{
    const Contour square = polygon({{0, 0}, {100, 0}, {100, 100}});
    // Two nodes at one point: the contour is not empty, but its length is zero.
    const Contour dot = polygon({{5, 5}, {5, 5}});
    Contour result = square, b = dot;
    // A refusal must leave both outputs as they were, so result still holds the square and b the
    // dot.
    EXPECT_FALSE(ts::blend_InterpolateSimpleContours(result, square, b, 0.5, 0.5));
    EXPECT_TRUE(b.compare(dot, false));
    EXPECT_TRUE(result.compare(square, false));
    Contour none;
    EXPECT_FALSE(ts::blend_InterpolateSimpleContours(result, none, b, 0.5, 0.5));
}

TEST(Prepolation, ShapesFromAVariableFontMatchBack)
{
    const std::vector<std::string> glyphs = {"B", "O", "a", "g", "e", "%", "8", "Q"};
    const std::vector<Shape> shapes = masters("100,900", glyphs);
    ASSERT_EQ(shapes.size(), glyphs.size() * 2);
    for (size_t g = 0; g < glyphs.size(); ++g) {
        // The shapes come back with the axis values outermost: the light masters fill the first
        // eight places, and the heavy master of glyph g follows at g + 8.
        const Shape& light = shapes[g];
        const Shape& heavy = shapes[g + glyphs.size()];
        // The heavy master with its contours reversed in order and started at other nodes.
        Shape shuffled;
        for (const Contour& c : heavy.contours) {
            // Looks for the index of the third on-curve node. If there are fewer than three, `at`
            // runs up to the node count and the contour keeps its start.
            int at = 0, seen = 0;
            for (const N& n : c.nodes) {
                if (n.isOn() && ++seen == 3)
                    break;
                ++at;
            }
            shuffled.contours.push_front(startingAt(c, at < c.count() ? at : 0));
        }
        Shape result;
        // With both factors at 1 the blend should be the heavy master. The call also replaces the
        // contours of `shuffled` with cut versions of the light ones, so that shape is an input
        // before this line and an output after it.
        ASSERT_TRUE(ts::blend_InterpolateContoursPoint(result, light, shuffled, 1, 1)) << glyphs[g];
        ASSERT_EQ(result.contours.size(), heavy.contours.size()) << glyphs[g];
        ASSERT_EQ(shuffled.contours.size(), light.contours.size()) << glyphs[g];

        // Every contour is measured as an outline of its own, in four blocks of n: blend, heavy,
        // cut, light. Measuring whole glyphs would not show contours that came back in the wrong
        // order.
        std::vector<std::vector<const Contour*>> outlines;
        for (const Contour& c : result.contours)
            outlines.push_back({&c});
        for (const Contour& c : heavy.contours)
            outlines.push_back({&c});
        for (const Contour& c : shuffled.contours)
            outlines.push_back({&c});
        for (const Contour& c : light.contours)
            outlines.push_back({&c});
        const std::vector<Measure> m = measure(outlines);
        const size_t n = heavy.contours.size();
        ASSERT_EQ(m.size(), 4 * n);
        auto ib = shuffled.contours.begin();
        auto ir = result.contours.begin();
        for (size_t i = 0; i < n; ++i, ++ib, ++ir) {
            // Contour i of the blend is the heavy master's contour i: the order came back.
            expectSameOutline(m[i], m[n + i], glyphs[g] + " contour " + std::to_string(i));
            expectSameOutline(m[2 * n + i], m[3 * n + i], glyphs[g] + " cut contour " + std::to_string(i));
            EXPECT_EQ(ib->isCompatible(*ir, true), 2) << glyphs[g] << " contour " << i;
        }
    }
}

TEST(Prepolation, NegativeFactorStillRebuildsTheSecondShape)
{
    Shape a, b, result;
    a.contours.push_back(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    b.contours.push_back(circle(50, {50, 50}, 2));
    result.contours.push_back(polygon({{1, 1}, {2, 2}, {3, 1}}));
    // The negative factor suppresses the blend: result loses its old triangle and receives
    // nothing, while b is still rebuilt and the call succeeds.
    EXPECT_TRUE(ts::blend_InterpolateContoursPoint(result, a, b, -1, 0.5));
    EXPECT_EQ(result.contours.size(), 0u);
    ASSERT_EQ(b.contours.size(), 1u);
    const std::vector<Measure> m = measure({all(a), all(b)});
    // The circle had the same bounds as the square, 0 to 100 on both axes, so it is the area that
    // shows the change: about 7854 before, 10000 after.
    expectSameOutline(m[1], m[0], "second shape");

    // Contour counts that differ cannot be paired: both outputs lose their contours.
    Shape two = a;
    two.contours.push_back(polygon({{500, 500}, {510, 500}, {510, 510}}));
    result.contours.push_back(polygon({{1, 1}, {2, 2}, {3, 1}}));
    EXPECT_FALSE(ts::blend_InterpolateContoursPoint(result, a, two, 0.5, 0.5));
    EXPECT_EQ(result.contours.size(), 0u);
    EXPECT_EQ(two.contours.size(), 0u);
}

TEST(Prepolation, ManyContoursByPermission)
{
    const Contour square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // The same corners, one side bulging as a curve: fixable.
    Contour bulge = square;
    {
        // Both handles are inserted before the second node, so they end up in the order written:
        // (0, 0), (30, -20), (70, -20), (100, 0). This relies on insert leaving `it` valid.
        auto it = std::next(bulge.nodes.begin());
        bulge.nodes.insert(it, N(N::Curve, {30, -20}));
        bulge.nodes.insert(it, N(N::Curve, {70, -20}));
    }
    const Contour circ = circle(60, {50, 50}, 3);
    const Contour triangle = polygon({{0, 0}, {120, 0}, {60, 90}});

    struct Case {
        const char* what;
        std::vector<Contour> group;
        // The cases show the levels: 0 changes no incompatible contour, 1 lets fixable differences
        // be repaired, and 2 also allows rebuilding. A higher number does not lift the limit on
        // how many contours can be rebuilt, as the case with four shows.
        int permission;
        int want;
    };
    const std::vector<Case> cases = {
        {"compatible", {square, square}, 0, ts::PrepolationUnchanged},
        {"fixable, not allowed", {square, bulge}, 0, ts::PrepolationFailed},
        {"fixable", {square, bulge}, 1, ts::PrepolationFixed},
        {"incompatible, not allowed", {square, triangle}, 1, ts::PrepolationFailed},
        {"incompatible, rebuilt", {square, triangle}, 2, ts::PrepolationRebuilt},
        {"three rebuilt", {square, triangle, circ}, 2, ts::PrepolationRebuilt},
        {"four never rebuilt", {square, triangle, circ, square}, 5, ts::PrepolationFailed},
        {"shorter than a unit", {square, polygon({{0, 0}, {0.2, 0}, {0.2, 0.2}})}, 2, ts::PrepolationFailed},
        {"empty reference", {Contour(), square}, 2, ts::PrepolationFailed},
    };
    // Taken by value because the call rewrites the contours in place through pointers into
    // c.group; the group must not be resized while refs is in use.
    for (Case c : cases) {
        const std::vector<Contour> before = c.group;
        std::vector<Contour*> refs;
        for (Contour& k : c.group)
            refs.push_back(&k);
        EXPECT_EQ(ts::blend_PrepolateManyContours(refs, c.permission), c.want) << c.what;
        if (c.want == ts::PrepolationFailed || c.want == ts::PrepolationUnchanged)
            continue;
        std::vector<std::vector<const Contour*>> outlines;
        for (const Contour& k : before)
            outlines.push_back({&k});
        for (const Contour& k : c.group)
            outlines.push_back({&k});
        const std::vector<Measure> m = measure(outlines);
        for (size_t k = 0; k < before.size(); ++k) {
            // The originals fill the first half of the results and the processed contours the
            // second, so contour k is compared with its own earlier outline: compatibility must
            // not change the drawing.
            expectSameOutline(m[before.size() + k], m[k], std::string(c.what) + " contour " + std::to_string(k));
            EXPECT_EQ(c.group[k].isCompatible(c.group[0], false), 2) << c.what << " contour " << k;
        }
    }
    EXPECT_EQ(ts::blend_PrepolateManyContours({}, 0), ts::PrepolationUnchanged);
}

TEST(Prepolation, MissingContourBecomesTheReferenceCollapsed)
{
    Contour reference = polygon({{0, 0}, {100, 0}, {100, 40}});
    reference.nodes.push_back(N(N::Off, {50, 80}));
    reference.name = "outer";
    // An empty contour after the first counts as missing and is filled in, even with permission 0.
    // An empty one in first place makes the call fail, as the "empty reference" case shows.
    Contour missing;
    EXPECT_EQ(ts::blend_PrepolateManyContours({&reference, &missing}, 0), ts::PrepolationUnchanged);
    ASSERT_EQ(missing.count(), reference.count());
    EXPECT_EQ(missing.name, "outer");
    auto ir = reference.nodes.begin();
    for (const N& n : missing.nodes) {
        EXPECT_EQ(n.kind, (ir++)->kind);
        // The point is the mean of the on-curve nodes alone: (0 + 100 + 100) / 3 and (0 + 0 + 40)
        // / 3. Counting the off-curve node at (50, 80) as well would give (62.5, 30).
        EXPECT_EQ(n.point, Point(200.0 / 3, 40.0 / 3));
    }
}

TEST(Prepolation, ManyShapesBecomeCompatible)
{
    std::vector<Shape> none;
    // No shapes at all is a failure here, whereas an empty list of contours passes as unchanged.
    EXPECT_EQ(ts::blend_PrepolateManyShapes(none, 2), ts::PrepolationFailed);
    std::vector<Shape> shapes = masters("100,400,900", {"o"});
    ASSERT_EQ(shapes.size(), 3u);
    std::vector<Shape> single{shapes[0]};
    EXPECT_EQ(ts::blend_PrepolateManyShapes(single, 2), ts::PrepolationUnchanged);

    // Real masters are compatible already; the middle one drawn from another start point with an
    // implied on-curve point made explicit (the same outline) is not.
    EXPECT_EQ(ts::blend_PrepolateManyShapes(shapes, 0), ts::PrepolationUnchanged);
    // A reference into shapes, so the edits below alter the middle master itself. startingAt()
    // needs an on-curve node at index 4, which depends on how the font draws this glyph.
    Contour& outer = shapes[1].contours.front();
    outer = startingAt(outer, 4);
    for (auto it = outer.nodes.begin(); std::next(it) != outer.nodes.end(); ++it)
        if (it->kind == N::Off && std::next(it)->kind == N::Off) {
            // Two neighbouring quadratic off-curve points imply an on-curve point halfway between
            // them, so writing it out adds a node without moving the curve: (30, 90) and (90, 90)
            // would give (60, 90). One such node is enough to break compatibility.
            outer.nodes.insert(std::next(it), N(N::On, (it->point + std::next(it)->point) / 2));
            break;
        }
    // Copied before the call, which rewrites the shapes in place, so that each rebuilt master can
    // be measured against its earlier outline.
    const std::vector<Shape> before = shapes;
    EXPECT_EQ(ts::blend_PrepolateManyShapes(shapes, 2), ts::PrepolationRebuilt);
    const std::vector<Measure> m = measure({all(before[0]), all(before[1]), all(before[2]), all(shapes[0]),
                                            all(shapes[1]), all(shapes[2])});
    ASSERT_EQ(m.size(), 6u);
    for (int i = 0; i < 3; ++i)
        expectSameOutline(m[size_t(3 + i)], m[size_t(i)], "master " + std::to_string(i));
    EXPECT_EQ(shapes[1].isCompatible(shapes[0], false), 2);
    EXPECT_EQ(shapes[2].isCompatible(shapes[0], false), 2);
}
