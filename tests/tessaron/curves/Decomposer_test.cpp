// Graphemes, their comparisons and the decomposition run, on made-up glyphs and on CJK glyphs
// that share radicals.
#include "tessaron/curves/Decomposer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace {

using N = ts::Node;

// Joins the points into one contour: the first becomes a Move node, the rest On nodes. With
// reverse the same outline runs the other way round.
ts::Contour contour(std::vector<ts::Point> const& pts, bool reverse = false)
{
    ts::Contour c;
    std::vector<ts::Point> p = pts;
    // The first point stays in place, so {A, B, C, D} becomes {A, D, C, B} and the start node does
    // not change. Reversing needs at least one point, since begin() + 1 must not pass the end.
    if (reverse) std::reverse(p.begin() + 1, p.end());
    bool first = true;
    for (auto const& q : p) {
        c.nodes.push_back(ts::Node(first ? N::Move : N::On, q));
        first = false;
    }
    return c;
}

ts::Contour square(double x0, double y0, double size, bool reverse = false)
{
    return contour({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}}, reverse);
}

// A letter-o-like ring: an outer square and a counter.
ts::Shape ring(double x, double y)
{
    ts::Shape s;
    // The counter goes in before the outer square, and with the opposite direction. Tests that
    // later find the outer contour at the front therefore check the decomposer's ordering, not the
    // order given here.
    s.contours.push_back(square(x + 20, y + 20, 60, true));
    s.contours.push_back(square(x, y, 100));
    return s;
}

// Style and font go to the package before remove() is called on them. The tests keep using the
// font through p->font, so it has to outlive this function.
std::unique_ptr<ts::Package> newPackage()
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    return p;
}

// The order of calls fixes each glyph's place in the font, and tests rely on it when they index
// result.glyphs. The returned pointer is for further changes to the glyph; no caller deletes it.
ts::Glyph* addGlyph(ts::Font& font, std::string const& name, std::vector<ts::Shape> const& shapes)
{
    auto* g = new ts::Glyph(name);
    font.addGlyph(g);
    for (auto const& s : shapes) g->tsDataCreate()->addShape(s);
    return g;
}

// The values the application runs with.
void configure(DecomposerSettings& lib)
{
    lib.fastCompare = false;
    lib.bboxCheck = true;
    lib.bboxTolerance = 20;
    lib.splineLength = 120;
    lib.nodeTolerance = 2;
    lib.cacheSplines = true;
    lib.splineTolerance = 0.01;
    lib.keepVoidGraphemes = true;
}

} // namespace

TEST(Grapheme, ShapeIntoGraphemes)
{
    Decomposer d;
    // The sampling step is static, so it is shared by all tests in the program. It is lowered here
    // for these small shapes and set back to 120 at the end of the test.
    Decomposer::splineLength = 20;
    // Starts with three entries, so the emptiness check below also shows that the call discards
    // old contents.
    std::vector<PositionedGrapheme> out(3);
    ts::Shape dots;
    dots.contours.push_back(contour({{1, 1}}));
    d.shapeToGraphemes(dots, out);
    EXPECT_TRUE(out.empty());

    // The counter lies inside the outer square, so both contours form one grapheme, placed at the
    // outer square's lower left corner (300, 40).
    d.shapeToGraphemes(ring(300, 40), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].grapheme->contours.size(), 2u);
    EXPECT_EQ(out[0].position.x, 300);
    EXPECT_EQ(out[0].position.y, 40);
    out[0].grapheme->normalize();
    // Coordinates are now relative to the grapheme's own corner: the outer square starts at 300 -
    // 300 = 0 and the counter at 320 - 300 = 20.
    EXPECT_EQ(out[0].grapheme->contours.front().box.left, 0);
    EXPECT_EQ(out[0].grapheme->contours.back().box.left, 20);

    ts::Shape two = ring(0, 0);
    two.contours.push_back(square(500, 0, 50));
    // A shift by 10 in x. Positions are taken after the shape's matrix is applied, so the square
    // drawn at 500 is reported at 510.
    two.matrix = ts::Matrix(1, 0, 0, 1, 10, 0);
    d.shapeToGraphemes(two, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].position.x, 510);
    Decomposer::splineLength = 120;
}

TEST(Grapheme, ContourOrders)
{
    // Equal areas: the smaller first x first; equal x: the lower first node first.
    EXPECT_TRUE(Decomposer::contoursCompareByBBoxSize(square(0, 0, 10), square(5, 0, 10)));
    EXPECT_TRUE(Decomposer::contoursCompareByBBoxSize(square(0, 0, 10), square(0, 5, 10)));
    EXPECT_FALSE(Decomposer::contoursCompareByBBoxSize(square(0, 5, 10), square(0, 0, 10)));
    // Size outranks position: an area of 400 comes before one of 100, although its square lies
    // further right and higher.
    EXPECT_TRUE(Decomposer::contoursCompareByBBoxSize(square(50, 50, 20), square(0, 0, 10)));
    EXPECT_FALSE(Decomposer::contoursCompareByBBoxSize(ts::Contour(), square(0, 0, 10)));
}

TEST(Grapheme, Comparisons)
{
    Decomposer d;
    configure(d.settings);
    Decomposer::splineLength = 20;
    // Builds a grapheme directly, keeping the contours in the order given, so callers list the
    // outer one first. normalize() runs once all contours are in, so that a at the origin and b at
    // (300, 10) can be compared by form alone.
    auto make = [](std::vector<ts::Contour> cs) {
        Grapheme g;
        for (auto const& c : cs) g.contours.emplace_back(c);
        g.normalize();
        return g;
    };
    Grapheme a = make({square(0, 0, 100), square(20, 20, 60, true)});
    Grapheme b = make({square(300, 10, 100), square(320, 30, 60, true)});
    Grapheme c = make({square(0, 0, 100)});
    // The outer square is 40 units larger each way, twice the bboxTolerance of 20, while the
    // number of contours matches. The comparison therefore gets past the count (status 1) and
    // stops at the size (status 2).
    Grapheme big = make({square(0, 0, 140), square(20, 20, 60, true)});
    EXPECT_TRUE(d.compareGraphemes(a, b));
    EXPECT_FALSE(d.compareGraphemes(a, c));
    EXPECT_FALSE(d.compareGraphemes(a, big));
    ComparisonResult same = d.comprehensiveCompare(a, b);
    EXPECT_TRUE(same.equal);
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.splineDifference, 0);
    ComparisonResult count = d.comprehensiveCompare(a, c);
    EXPECT_EQ(count.status, 1);
    EXPECT_EQ(count.message, "number of contours is differrent");
    ComparisonResult size = d.comprehensiveCompare(a, big);
    EXPECT_EQ(size.status, 2);
    EXPECT_FALSE(size.equal);
    EXPECT_NEAR(size.sizeDifference, std::hypot(40, 40), 1e-9);

    // Sample lists of different lengths differ by the extra samples' segments.
    std::vector<PointSpline> s1 = {{0, 0, 0, 0}, {10, 0, 1, 0}};
    std::vector<PointSpline> s2 = {{0, 0, 0, 0}, {10, 0, 0.5, 0}, {10, 5, 1, 0}};
    EXPECT_DOUBLE_EQ(Decomposer::compareSplines(s1, s2, 2, 1, 0), 10);
    // The same lists give 10 above and -1 here, where only the last two arguments differ. The -1
    // is no distance, so a caller has to test for it before using the result.
    EXPECT_EQ(Decomposer::compareSplines(s1, s2, 2, 0.1, 50), -1);
    Decomposer::splineLength = 120;
}

TEST(Decomposer, RepeatedShapesShareOneGrapheme)
{
    auto p = newPackage();
    ts::Font& font = *p->font;
    addGlyph(font, "o", {ring(10, 0)});
    addGlyph(font, "oo", {ring(0, 0), ring(150, 7)});
    addGlyph(font, "dot", {[] {
                 ts::Shape s;
                 s.contours.push_back(contour({{3, 3}}));
                 return s;
             }()});
    ts::Glyph* composite = addGlyph(font, "comp", {ring(0, 0)});
    composite->components.emplace_back();
    addGlyph(font, "square", {[] {
                 ts::Shape s;
                 s.contours.push_back(square(40, 40, 100));
                 return s;
             }()});
    DecomposerLib lib;
    configure(lib);
    DecomposedFont result;
    ASSERT_TRUE(lib.decompose(result, &font));
    // One grapheme is the ring, used three times; the other is the lone square. That square has
    // the same 100-unit box as the ring's outer contour, but the number of contours keeps them
    // apart.
    ASSERT_EQ(result.graphemes.size(), 2u);
    ASSERT_EQ(result.glyphs.size(), 4u); // the glyph with components is left out
    EXPECT_EQ(result.glyphs[0].name, "o");
    ASSERT_EQ(result.glyphs[1].parts.size(), 2u);
    for (auto const& part : result.glyphs[1].parts) {
        EXPECT_EQ(part.index, 0);
        EXPECT_EQ(part.grapheme, result.graphemes[0]);
    }
    EXPECT_EQ(result.glyphs[1].parts[1].position.x, 150);
    EXPECT_EQ(result.glyphs[1].parts[1].position.y, 7);
    EXPECT_TRUE(result.glyphs[2].parts.empty()); // one-node contours only
    EXPECT_EQ(result.glyphs[3].parts[0].index, 1);
    // glyphIndex is the place in the font, not in result.glyphs: "square" is fifth in the font but
    // fourth in the result, because "comp" was skipped.
    EXPECT_EQ(result.glyphs[3].glyphIndex, 4);
    EXPECT_DOUBLE_EQ(result.compression(), 2.0);

    // Cancelled at once: a valid empty result.
    DecomposerLib cancelled;
    configure(cancelled);
    // A callback that returns true stops the run. That is not a failure, so decompose() still
    // returns true; false is what a null font gives.
    cancelled.callback = [](int, int) { return true; };
    DecomposedFont none;
    EXPECT_TRUE(cancelled.decompose(none, &font));
    EXPECT_TRUE(none.glyphs.empty());
    DecomposedFont untouched;
    EXPECT_FALSE(cancelled.decompose(untouched, nullptr));
}

namespace {

// A few CJK glyphs, subset from Noto Sans CJK once per build.
std::string cjkSubset()
{
    std::string out = std::string(ORVANTA_BINARY_DIR) + "/decomposer-cjk.otf";
    std::ifstream probe(out);
    // A readable file at this path is taken as it is. After changing the characters below, delete
    // the old file, or the test goes on with the old glyphs.
    if (probe.good()) return out;
    // The subset is written under a temporary name and renamed only when pyftsubset succeeds. An
    // interrupted or failed run thus leaves nothing that the probe above would accept. The mv is
    // part of the same command, so its failure also ends in the empty string the test asserts
    // against.
    std::string cmd = "pyftsubset /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc --font-number=0 "
                      "--text='江河湖海林森木' --no-hinting --output-file='" + out + ".tmp' >/dev/null 2>&1 && mv '" +
                      out + ".tmp' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return out;
}

struct Outline {
    double area = 0;
    ts::Rect box;
};

void addContour(Outline& o, ts::Contour const& c)
{
    o.area += c.area();
    ts::Rect b = c.boundingBox(ts::Matrix(), true);
    // An empty box means nothing has been added yet, so the first contour's box is taken whole
    // instead of being merged with the default one.
    if (o.box.isEmpty()) {
        o.box = b;
    } else {
        o.box.left = std::min(o.box.left, b.left);
        o.box.bottom = std::min(o.box.bottom, b.bottom);
        o.box.right = std::max(o.box.right, b.right);
        o.box.top = std::max(o.box.top, b.top);
    }
}

} // namespace

TEST(Decomposer, CjkRadicalsAreShared)
{
    std::string path = cjkSubset();
    ASSERT_FALSE(path.empty());
    auto p = newPackage();
    std::ifstream in(path, std::ios::binary);
    ot::Parser parser(*p, &in, 0, 0);
    ASSERT_TRUE(parser.go({}));
    ts::Font& font = *p->font;
    DecomposerLib lib;
    configure(lib);
    DecomposedFont result;
    ASSERT_TRUE(lib.decompose(result, &font));
    // Seven characters were asked for, but the subset may also hold others such as .notdef, hence
    // a lower bound.
    ASSERT_GE(result.glyphs.size(), 7u);

    // Which glyphs use each grapheme.
    std::map<int, std::set<std::string>> users;
    // Names go into a set, so a glyph that places the same grapheme twice still counts as one
    // user.
    for (auto const& g : result.glyphs)
        for (auto const& part : g.parts) users[part.index].insert(g.name);
    int shared = 0;
    for (auto const& u : users)
        if (u.second.size() > 1) ++shared;
    EXPECT_GE(shared, 2) << "graphemes shared between glyphs";
    // Compares graphemes with placements: if nothing were reused, the two numbers would be equal.
    EXPECT_LT(result.graphemes.size(), [&] {
        size_t n = 0;
        for (auto const& g : result.glyphs) n += g.parts.size();
        return n;
    }());

    // Rebuilt from placed graphemes, every glyph draws the outline it had: area and bounds.
    for (auto const& g : result.glyphs) {
        const ts::Glyph* glyph = nullptr;
        // Matches on the glyph's own index and skips null entries in the font's list.
        for (ts::Glyph* candidate : font.glyphs)
            if (candidate && candidate->index == g.glyphIndex) glyph = candidate;
        ASSERT_NE(glyph, nullptr);
        Outline before, after;
        // One-node contours are left out because the decomposer drops them too; counting them
        // could stretch the original's bounds.
        for (auto const& shape : glyph->tsData()->activeLayer()->shapes)
            for (auto const& c : shape.contours)
                if (c.nodes.size() > 1) addContour(before, c.transformed(shape.matrix));
        // Grapheme contours are relative to their placement, so a plain shift by the part's
        // position puts them back.
        for (auto const& part : g.parts)
            for (auto const& c : part.grapheme->contours)
                addContour(after, c.transformed(ts::Matrix(1, 0, 0, 1, part.position.x, part.position.y)));
        // A shared grapheme may come from another glyph with a slightly different drawing, so
        // equality is not expected: 3% of the area, and for each side the same 20 units as
        // bboxTolerance.
        EXPECT_NEAR(after.area, before.area, std::fabs(before.area) * 0.03) << g.name;
        EXPECT_NEAR(after.box.left, before.box.left, 20) << g.name;
        EXPECT_NEAR(after.box.bottom, before.box.bottom, 20) << g.name;
        EXPECT_NEAR(after.box.right, before.box.right, 20) << g.name;
        EXPECT_NEAR(after.box.top, before.box.top, 20) << g.name;
    }
}

namespace {

ts::Shape squares(std::vector<std::pair<ts::Point, double>> const& list)
{
    ts::Shape s;
    for (auto const& q : list) s.contours.push_back(square(q.first.x, q.first.y, q.second));
    return s;
}

} // namespace

TEST(Decomposer, VoidGraphemesAreReplacedByComposites)
{
    auto p = newPackage();
    ts::Font& font = *p->font;
    addGlyph(font, "alone", {squares({{{0, 0}, 70}})});                            // grapheme C, single
    // A void grapheme is one that is never the only part of a glyph. The 100 and 50 squares always
    // appear with others, whereas the 70 square stands alone in the first glyph.
    addGlyph(font, "ab", {squares({{{0, 0}, 100}, {{200, 30}, 50}})});             // A, B void
    // The second square is again offset by (200, 30) from the first: 700 - 500 and 40 - 10. Only
    // this relative arrangement has to match for a composite to be reused.
    addGlyph(font, "ab.alt", {squares({{{500, 10}, 100}, {{700, 40}, 50}})});      // same arrangement
    addGlyph(font, "ba", {squares({{{0, 0}, 100}, {{0, 300}, 50}})});              // other arrangement
    addGlyph(font, "ca", {squares({{{0, 0}, 70}, {{300, 0}, 100}, {{500, 0}, 50}})}); // single + voids
    DecomposerLib lib;
    configure(lib);
    {
        DecomposedFont kept;
        ASSERT_TRUE(lib.decompose(kept, &font));
        EXPECT_EQ(kept.graphemes.size(), 3u);
    }
    lib.keepVoidGraphemes = false;
    DecomposedFont result;
    ASSERT_TRUE(lib.decompose(result, &font));
    ASSERT_EQ(result.glyphs.size(), 5u);
    // No placement refers to a grapheme that never stands alone, and every placement is valid.
    for (auto const& g : result.glyphs)
        for (auto const& part : g.parts) {
            ASSERT_GE(part.index, 0);
            ASSERT_LT(part.index, static_cast<int>(result.graphemes.size()));
            // Dropping voids and adding composites changes the list, so index and pointer are
            // checked against each other to catch one that was not updated.
            EXPECT_EQ(part.grapheme, result.graphemes[static_cast<size_t>(part.index)]);
        }
    auto const& ab = result.glyphs[1];
    auto const& alt = result.glyphs[2];
    auto const& ba = result.glyphs[3];
    ASSERT_EQ(ab.parts.size(), 1u);
    EXPECT_EQ(ab.parts[0].position.x, 0);
    EXPECT_EQ(ab.parts[0].position.y, 0);
    EXPECT_EQ(ab.parts[0].grapheme->contours.size(), 2u);
    ASSERT_EQ(alt.parts.size(), 1u);
    EXPECT_EQ(alt.parts[0].index, ab.parts[0].index); // the first glyph's composite, reused
    EXPECT_EQ(alt.parts[0].position.x, 500);
    EXPECT_EQ(alt.parts[0].position.y, 10);
    ASSERT_EQ(ba.parts.size(), 1u);
    EXPECT_NE(ba.parts[0].index, ab.parts[0].index); // a different arrangement gets its own
    ASSERT_EQ(result.glyphs[4].parts.size(), 1u);
    // The whole glyph is merged, including the 70 square, although that one is not void itself.
    EXPECT_EQ(result.glyphs[4].parts[0].grapheme->contours.size(), 3u);
    // C stays, A and B are gone, three composites came.
    EXPECT_EQ(result.graphemes.size(), 4u);
    EXPECT_EQ(result.glyphs[0].parts[0].index, 0);
    EXPECT_EQ(result.graphemes[0]->glyphIndex, 0);

    // Where every grapheme stands alone nothing changes.
    auto q = newPackage();
    addGlyph(*q->font, "one", {squares({{{0, 0}, 70}})});
    addGlyph(*q->font, "two", {squares({{{10, 0}, 100}})});
    DecomposedFont plain;
    ASSERT_TRUE(lib.decompose(plain, q->font));
    EXPECT_EQ(plain.graphemes.size(), 2u);
    EXPECT_EQ(plain.glyphs[1].parts[0].index, 1);
}

TEST(Decomposer, CombinationsAndSuperposition)
{
    std::vector<int> work(2, 0);
    std::list<std::vector<int>> out;
    // Choosing 2 of 3 values with repetition gives 3 * 4 / 2 = 6 results: 77, 78, 79, 88, 89 and
    // 99. The vector work must already have the length of one combination.
    EXPECT_EQ(Decomposer::combinationWithRepetitions(work, 0, 2, 0, 3, {7, 8, 9}, out), 6);
    EXPECT_EQ(out.front(), (std::vector<int>{7, 7}));
    EXPECT_EQ(out.back(), (std::vector<int>{9, 9}));

    std::vector<LTop> targets = {LTop({0, 0}, 1, 10), LTop({100, 0}, 2, 11), LTop({5, 5}, 1, 12)};
    std::vector<LTop> pattern = {LTop({4, 4}, 1, 0), LTop({99, 0}, 2, 1)};
    std::vector<int> r;
    // The pattern point (4, 4) is nearer to (5, 5) than to (0, 0), squared distances 2 and 32, so
    // it takes id 12. The result follows the order of the pattern, not of the targets.
    ASSERT_TRUE(Decomposer::superposition(targets, pattern, r));
    EXPECT_EQ(r, (std::vector<int>{12, 11})); // the nearest of equal graphemes
    // The shift leaves each pattern point some 150 units from its targets. Having the right
    // grapheme numbers is then not enough for a match.
    Decomposer::moveLTops(pattern, {0, 150});
    EXPECT_FALSE(Decomposer::superposition(targets, pattern, r));
}
