// TrueType outline export: points, directions, open contours, cubic points, decomposition and lookups.
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace sfnttest;

namespace {

using P = std::pair<int, int>;

// The writer keeps references to the package and the stream, so both are declared before it.
// Glyphs never enter the package's font here: the vector owns them and the writer finds them
// through glyphsByName_ alone, which is enough for the calls that work on one glyph at a time.
struct Fixture {
    ts::Package package{new ts::Style, new ts::Font};
    std::stringstream out;
    ot::Writer writer{package, &out};
    std::vector<std::unique_ptr<ts::Glyph>> glyphs;

    // Style and Font come from plain new, so the creator's hold on each is given up here. They
    // stay usable through the package afterwards.
    Fixture()
    {
        package.style->remove();
        package.font->remove();
    }

    // The returned pointer stays good while more glyphs are added, since the vector may move its
    // unique_ptrs but not the glyphs themselves. A second call with the same name redirects the
    // lookup to the new glyph and leaves the earlier one alive.
    ts::Glyph* glyph(std::string const& name)
    {
        glyphs.emplace_back(new ts::Glyph(name));
        writer.glyphsByName_[name] = glyphs.back().get();
        return glyphs.back().get();
    }
};

// Nodes are stored in the order given, with the Move node first, so an expected point list can be
// read straight off the arguments.
ts::Contour contour(std::vector<std::pair<ts::Node::NodeType, ts::Point>> const& nodes, bool open = false)
{
    ts::Contour c;
    c.open = open;
    for (auto const& n : nodes) c.nodes.push_back(ts::Node(n.first, n.second));
    return c;
}

// Both directions begin at (x0, y0) and differ only in the order of the other three corners. With
// y pointing up, going first to (x1, y0) is counter-clockwise.
ts::Contour square(double x0, double y0, double x1, double y1, bool ccw)
{
    using N = ts::Node;
    if (ccw) return contour({{N::Move, {x0, y0}}, {N::On, {x1, y0}}, {N::On, {x1, y1}}, {N::On, {x0, y1}}});
    return contour({{N::Move, {x0, y0}}, {N::On, {x0, y1}}, {N::On, {x1, y1}}, {N::On, {x1, y0}}});
}

// Each call adds exactly one shape, however many contours it is given. Tests about the relation
// between shapes therefore call it once for each shape.
void addShape(ts::Glyph* g, std::vector<ts::Contour> const& contours)
{
    ts::Shape s;
    for (auto const& c : contours) s.contours.push_back(c);
    g->tsDataCreate()->addShape(s);
}

std::vector<P> points(ts::TrueTypeData const* tt)
{
    std::vector<P> r;
    for (auto const& p : tt->points) r.emplace_back(p.x, p.y);
    return r;
}

// Signed area of one contour of the record (positive: counter-clockwise).
double area(ts::TrueTypeData const* tt, size_t contourIndex)
{
    // Entries of endpoint are inclusive indexes of last points, so a contour begins one after the
    // previous entry. For two squares endpoint is {3, 7} and the second contour covers points 4 to
    // 7.
    size_t start = contourIndex == 0 ? 0 : tt->endpoint[contourIndex - 1] + 1;
    size_t end = tt->endpoint[contourIndex];
    double a = 0;
    for (size_t i = start; i <= end; ++i) {
        auto const& p = tt->points[i];
        // The last point pairs with the first one; without this wrap the closing edge would be
        // missing from the sum.
        auto const& q = tt->points[i == end ? start : i + 1];
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    // The cross products add up to twice the area: a counter-clockwise square of side 100 sums to
    // 20000 and gives 10000. Off-curve points would count as plain corners, which is exact enough
    // for a sign.
    return a / 2;
}

} // namespace

// The two squares always run in opposite directions, so the signs tell three outcomes apart: both
// reversed, only the second turned to match the first, or nothing touched.
TEST(ExportOutlines, DirectionFollowsTheFirstShape)
{
    struct Case {
        bool firstCcw;
        bool correct;
        bool keep;
        int firstSign, secondSign; // expected signs of the two contours' areas
    };
    const Case cases[] = {
        {true, true, false, -1, 1},   // flag set, first counter-clockwise: every shape reversed
        {true, false, false, 1, 1},   // flag clear: the second shape follows the first
        {false, true, false, -1, 1},  // flag set, first clockwise: nothing reversed
        {true, true, true, 1, -1},    // directions kept
    };
    for (const Case& k : cases) {
        Fixture f;
        f.writer.settings().correctDirection = k.correct;
        // keepDirection wins over correctDirection: the last case sets both and expects the
        // squares as drawn.
        f.writer.settings().keepDirection = k.keep;
        ts::Glyph* g = f.glyph("a");
        addShape(g, {square(0, 0, 100, 100, k.firstCcw)});
        addShape(g, {square(200, 0, 300, 100, !k.firstCcw)});
        f.writer.generateTtData(g, false);
        ts::TrueTypeData const* tt = g->ttData();
        ASSERT_EQ(tt->endpoint.size(), 2u);
        EXPECT_EQ(area(tt, 0) > 0 ? 1 : -1, k.firstSign);
        EXPECT_EQ(area(tt, 1) > 0 ? 1 : -1, k.secondSign);
    }
}

// The openContours values tried here are 0 to leave an open contour out, 1 to close it with a
// straight line and 2 to run back along the same points. The doubled contour of three nodes gives
// four points, because the way back repeats only the middle one: the start is reached by the
// implicit closing line.
TEST(ExportOutlines, ClosingPointsAndOpenContours)
{
    using N = ts::Node;
    struct Case {
        char const* what;
        ts::Contour c;
        int openMode;
        // An empty list has two meanings. With openMode 0 no points may come out; with another
        // mode the exact points depend on the curve conversion, so only their properties are
        // checked.
        std::vector<P> expected;
    };
    const Case cases[] = {
        {"closing cubic back to the start",
         contour({{N::Move, {0, 0}}, {N::On, {100, 0}}, {N::Curve, {100, 100}}, {N::Curve, {0, 100}}}), 1,
         {}},
        {"explicit closing node kept",
         contour({{N::Move, {0, 0}}, {N::On, {100, 0}}, {N::On, {100, 100}}, {N::On, {0, 0}}}), 1,
         {{0, 0}, {100, 0}, {100, 100}, {0, 0}}},
        {"open, doubled back", contour({{N::Move, {0, 0}}, {N::On, {100, 0}}, {N::On, {100, 100}}}, true), 2,
         {{0, 0}, {100, 0}, {100, 100}, {100, 0}}},
        {"open, closed by a line", contour({{N::Move, {0, 0}}, {N::On, {100, 0}}, {N::On, {100, 100}}}, true), 1,
         {{0, 0}, {100, 0}, {100, 100}}},
        {"open, left out", contour({{N::Move, {0, 0}}, {N::On, {100, 0}}, {N::On, {100, 100}}}, true), 0, {}},
    };
    for (const Case& k : cases) {
        Fixture f;
        // Keeping the direction lets the expected lists stay in node order.
        f.writer.settings().keepDirection = true;
        f.writer.settings().openContours = k.openMode;
        ts::Glyph* g = f.glyph("a");
        addShape(g, {k.c});
        f.writer.generateTtData(g, false);
        ts::TrueTypeData const* tt = g->ttData();
        auto pts = points(tt);
        if (k.expected.empty() && k.openMode == 0) {
            EXPECT_TRUE(pts.empty()) << k.what;
            EXPECT_EQ(tt->state, ts::TrueTypeData::sEmpty);
            // An empty outline has no last point, and pts.size() - 1 would wrap around in the
            // check of endpoint below.
            continue;
        }
        if (k.expected.empty()) {
            // The converted closing cubic ends on the first point, which is not repeated.
            ASSERT_GE(pts.size(), 4u) << k.what;
            EXPECT_NE(pts.back(), pts.front()) << k.what;
            // Bit 0 marks a point on the curve in glyf data. The last point must be off the curve,
            // so that the final arc runs through it to the first point.
            EXPECT_TRUE(!(tt->points.back().flags & 1)) << k.what;
        } else {
            EXPECT_EQ(pts, k.expected) << k.what;
        }
        ASSERT_EQ(tt->endpoint.size(), 1u) << k.what;
        EXPECT_EQ(tt->endpoint[0], pts.size() - 1) << k.what;
        EXPECT_EQ(tt->state, ts::TrueTypeData::sValid);
    }
}

// The same contour goes out once with quadratic curves (mode 1) and once with its cubic control
// points kept (mode 3).
TEST(ExportOutlines, CubicPointsKeptOrConverted)
{
    using N = ts::Node;
    ts::Contour c = contour({{N::Move, {0, 0}}, {N::Curve, {0, 552}}, {N::Curve, {448, 1000}}, {N::On, {1000, 1000}},
                             {N::On, {1000, 0}}});
    for (int mode : {1, 3}) {
        Fixture f;
        f.writer.settings().curveMode = mode;
        f.writer.settings().keepDirection = true;
        f.writer.settings().tolerance = 0.5;
        ts::Glyph* g = f.glyph("a");
        addShape(g, {c});
        f.writer.generateTtData(g, false);
        auto const& pts = g->ttData()->points;
        if (mode == 3) {
            // Five nodes give five points: nothing is added or dropped when the cubic controls are
            // kept, and they stay at indexes 1 and 2.
            ASSERT_EQ(pts.size(), 5u);
            EXPECT_EQ(pts[1].flags, ts::TrueTypePoint::cubic);
            EXPECT_EQ(pts[2].flags, ts::TrueTypePoint::cubic);
        } else {
            // Three points come from the Move and On nodes, so more than five means that at least
            // three new points replaced the two cubic controls.
            ASSERT_GT(pts.size(), 5u);
            for (auto const& p : pts) EXPECT_EQ(p.flags & ts::TrueTypePoint::cubic, 0);
            EXPECT_EQ(pts.back().flags, ts::TrueTypePoint::onCurve);
        }
        // The extremes lie on the on-curve corners (1000, 1000) and (1000, 0), so the box must be
        // the same in both modes, whatever the conversion does between them.
        EXPECT_EQ(g->ttData()->xMax, 1000);
        EXPECT_EQ(g->ttData()->yMax, 1000);
    }
}

TEST(ExportOutlines, EmptyGlyphAndMetrics)
{
    Fixture f;
    ts::Glyph* g = f.glyph("space");
    g->advanceWidth = 250.5;
    f.writer.generateTtData(g, false);
    ts::TrueTypeData const* tt = g->ttData();
    // A half rounds up: 250.5 becomes 251.
    EXPECT_EQ(tt->advanceWidth, 251);
    EXPECT_EQ(tt->xMin, 0);
    EXPECT_EQ(tt->yMax, 0);
    EXPECT_EQ(tt->leftSideBearing, 0);
    EXPECT_TRUE(tt->points.empty());
    g->advanceWidth = -10;
    f.writer.generateTtData(g, false);
    // A negative width is clamped to zero. The record is generated again for the same glyph, so
    // this also shows that the earlier 251 is overwritten.
    EXPECT_EQ(g->ttData()->advanceWidth, 0);
}

// Moving a component never forces decomposition in these cases, while scaling it does in mode 3
// but not in mode 1. Three things decide regardless of scale: an outline of the glyph's own, mode
// 4, and a matrix that flattens the base to a point.
TEST(ExportOutlines, DecompositionTest)
{
    struct Case {
        int mode;
        ts::Matrix m;
        bool ownOutline;
        bool missingBase;
        bool expected;
    };
    const Case cases[] = {
        {3, ts::Matrix(1, 0, 0, 1, 100, 0), false, false, false},
        {3, ts::Matrix(0.5, 0, 0, 0.5, 0, 0), false, false, true},
        {1, ts::Matrix(0.5, 0, 0, 0.5, 0, 0), false, false, false},
        {3, ts::Matrix(0.5, 0, 0, 0.5, 0, 0), false, true, false},
        {1, ts::Matrix(1, 0, 0, 1, 0, 0), true, false, true},
        {4, ts::Matrix(1, 0, 0, 1, 0, 0), false, false, true},
        {1, ts::Matrix(0, 0, 0, 0, 5, 5), false, false, true}, // collapses the base to a point
    };
    for (const Case& k : cases) {
        Fixture f;
        f.writer.settings().composites = k.mode;
        ts::Glyph* base = f.glyph("base");
        addShape(base, {square(0, 0, 100, 100, false)});
        ts::Glyph* comp = f.glyph("comp");
        // The name "nothere" is not registered with the writer. A scaled component in mode 3 would
        // otherwise have to be decomposed, but with no base to draw from the answer is false.
        comp->components.emplace_back(k.missingBase ? "nothere" : "base", k.m);
        if (k.ownOutline) addShape(comp, {square(0, 0, 10, 10, false)});
        EXPECT_EQ(f.writer.mustDecompose(comp), k.expected) << k.mode;
    }
}

// Transforms are applied from the inside out. The base corner (100, 100) is moved by mid to (150,
// 100), then doubled and raised by top to (300, 210).
TEST(ExportOutlines, FlatteningAppliesTransformsAndStopsCycles)
{
    Fixture f;
    f.writer.settings().keepDirection = true;
    ts::Glyph* base = f.glyph("base");
    addShape(base, {square(0, 0, 100, 100, false)});
    ts::Glyph* mid = f.glyph("mid");
    mid->components.emplace_back("base", ts::Matrix(1, 0, 0, 1, 50, 0));
    ts::Glyph* top = f.glyph("top");
    top->components.emplace_back("mid", ts::Matrix(2, 0, 0, 2, 0, 10));
    // The second argument true asks for flattening; mid below passes false and stays a composite.
    f.writer.generateTtData(top, true);
    ts::TrueTypeData const* tt = top->ttData();
    EXPECT_EQ(tt->state, ts::TrueTypeData::sDecomposed);
    EXPECT_EQ(points(tt), (std::vector<P>{{100, 10}, {100, 210}, {300, 210}, {300, 10}}));
    EXPECT_EQ(tt->xMin, 100);
    EXPECT_EQ(tt->leftSideBearing, 100);

    // A composite kept as such gets the box of its resolved components.
    f.writer.generateTtData(mid, false);
    EXPECT_EQ(mid->ttData()->xMin, 50);
    EXPECT_EQ(mid->ttData()->xMax, 150);
    EXPECT_TRUE(mid->ttData()->points.empty());

    ts::Glyph* a = f.glyph("loopA");
    ts::Glyph* b = f.glyph("loopB");
    a->components.emplace_back("loopB", ts::Matrix(1, 0, 0, 1, 1, 0));
    b->components.emplace_back("loopA", ts::Matrix(1, 0, 0, 1, 1, 0));
    // Each glyph refers to the other, so following components would never end. Both the test for
    // decomposition and the flattening itself must notice this and raise code 29.
    EXPECT_EQ(codeOf([&] { f.writer.mustDecompose(a); }), 29);
    EXPECT_EQ(codeOf([&] { f.writer.generateTtData(a, true); }), 29);
}

// A lookup gives the index of the nearest point if it is close enough, otherwise -1. Points 0 and
// 2 share a position to show that the lower index is returned.
TEST(ExportOutlines, PointLookupsAndHintingMaps)
{
    ts::TrueTypeData tt;
    for (P p : {P{10, 10}, P{20, 20}, P{10, 10}, P{21, 20}}) {
        ts::TrueTypePoint q;
        q.x = int16_t(p.first);
        q.y = int16_t(p.second);
        tt.points.push_back(q);
    }
    EXPECT_EQ(ot::Writer::_find_tth_point({10, 10}, &tt), 0);
    // Point 3 at x = 21 is 0.4 away and point 1 at x = 20 is 0.6 away, so the later but nearer
    // point is chosen.
    EXPECT_EQ(ot::Writer::_find_tth_point({20.6, 20}, &tt), 3);
    EXPECT_EQ(ot::Writer::_find_tth_point({20.5, 20}, &tt), 1); // a tie keeps the earlier point
    EXPECT_EQ(ot::Writer::_find_tth_point({15, 15}, &tt), -1);
    EXPECT_EQ(ot::Writer::_find_tth_point({0, 0}, nullptr), -1);

    ts::Layer layer;
    ts::Shape s;
    // Node positions must go through the shape's matrix before the lookup: the named corner at (0,
    // 10) moves to (10, 10), which is point 0. Untransformed it would match nothing.
    s.matrix = ts::Matrix(1, 0, 0, 1, 10, 0);
    ts::Contour c = square(0, 10, 10, 20, true);
    c.nodes.front().name = "corner";
    s.contours.push_back(c);
    layer.shapes.push_back(s);
    std::map<std::string, int> names{{"stale", 1}};
    std::map<int, int> indexes;
    ot::Writer::_create_ttg_maps(&names, &indexes, &tt, &layer);
    // The stale entry must be gone, so the maps are rebuilt and not added to. The unnamed corner
    // that lands on (20, 20) coincides with point 1, yet it appears in neither map.
    EXPECT_EQ(names, (std::map<std::string, int>{{"corner", 0}}));
    EXPECT_EQ(indexes, (std::map<int, int>{{0, 0}}));
}

// A glyph counts only once it has an outline: an empty list and a glyph with a fresh, unfilled
// record both give true.
TEST(ExportOutlines, NoGlyphsToWrite)
{
    Fixture f;
    EXPECT_TRUE(ot::Writer::_no_glyphs({}));
    ts::Glyph* g = f.glyph("a");
    g->ttDataCreate();
    EXPECT_TRUE(ot::Writer::_no_glyphs({g}));
    addShape(g, {square(0, 0, 10, 10, false)});
    f.writer.generateTtData(g, false);
    EXPECT_FALSE(ot::Writer::_no_glyphs({g}));
}
