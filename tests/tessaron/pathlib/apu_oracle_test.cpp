// Area operations on real glyph outlines, compared with the Clipper polygon library on flattened copies.
#include "tessaron/pathlib/ApuBoolean.h"
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuIntersect.h"
#include "tessaron/pathlib/ApuSimple.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the area operations against an independent polygon library. Glyph outlines read from text
// files, or shapes built in the tests, go into an ApuCPath. Its flattened copy goes to Clipper for
// the expected area, while the path itself goes to the operation under test. The result is
// flattened in the same way and the two areas are compared; many results are also sampled for
// winding, because a matching area alone wouldn't reveal overlaps that cancel out.
struct Seg {
    char kind; // M, L, C (quadratics are raised to cubics when read)
    // M and L use the first two numbers; C uses all six, two handles and then the end point.
    double p[6];
};
using Contour = std::vector<Seg>;
struct Glyph {
    std::string label;
    std::vector<Contour> contours;
};

// Reads one command per line, chosen by its first word; lines with another word are skipped. A
// glyph line must come before the first M, and an M before the first drawing command, because each
// adds to the last entry. A file that can't be opened gives an empty list, not an error.
std::vector<Glyph> readGlyphs(const std::string& file) {
    std::ifstream in(std::string(ORVANTA_TEST_DATA_DIR) + "/pathlib/" + file);
    std::vector<Glyph> out;
    std::string line;
    // The current point is carried from line to line because a quadratic needs its start to be
    // raised to a cubic.
    double cx = 0, cy = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string k;
        ls >> k;
        if (k == "glyph") {
            out.emplace_back();
            ls >> out.back().label;
        } else if (k == "M") {
            Seg s{'M', {}};
            ls >> s.p[0] >> s.p[1];
            out.back().contours.push_back({s});
            cx = s.p[0];
            cy = s.p[1];
        } else if (k == "L") {
            Seg s{'L', {}};
            ls >> s.p[0] >> s.p[1];
            out.back().contours.back().push_back(s);
            cx = s.p[0];
            cy = s.p[1];
        } else if (k == "Q") {
            double qx, qy, x, y;
            ls >> qx >> qy >> x >> y;
            // Each handle lies two thirds of the way from its end point to the quadratic's control
            // point. In one coordinate, with start 0, control 3 and end 6, the handles are 2 and
            // 4.
            Seg s{'C',
                  {cx + 2 * (qx - cx) / 3, cy + 2 * (qy - cy) / 3, x + 2 * (qx - x) / 3, y + 2 * (qy - y) / 3,
                   x, y}};
            out.back().contours.back().push_back(s);
            cx = x;
            cy = y;
        } else if (k == "C") {
            Seg s{'C', {}};
            for (double& v : s.p)
                ls >> v;
            out.back().contours.back().push_back(s);
            cx = s.p[4];
            cy = s.p[5];
        }
    }
    return out;
}

// Scales first and shifts afterwards, so the shift is in final units: with scale 0.9 and dx 60.5,
// x = 100 becomes 150.5. An empty initialiser leaves the glyph as it is.
struct Placement {
    double dx = 0, dy = 0, scale = 1;
    double x(double v) const { return v * scale + dx; }
    double y(double v) const { return v * scale + dy; }
};

// Adds to whatever p already holds, which lets a glyph and its shifted copy share one path. Every
// contour is closed here, since the glyph data has no closing command.
void addGlyph(ApuCPath* p, const Glyph& g, const Placement& m) {
    for (const Contour& c : g.contours) {
        for (const Seg& s : c) {
            if (s.kind == 'M')
                ApuMoveTo(p, m.x(s.p[0]), m.y(s.p[1]));
            else if (s.kind == 'L')
                ApuLineTo(p, m.x(s.p[0]), m.y(s.p[1]));
            else
                ApuCurveTo(p, m.x(s.p[0]), m.y(s.p[1]), m.x(s.p[2]), m.y(s.p[3]), m.x(s.p[4]), m.y(s.p[5]));
        }
        ApuClosePath(p);
    }
}

constexpr double kScale = 1000; // Clipper works on integers

// Rounds to the nearest thousandth. A plain cast would cut towards zero and push negative and
// positive coordinates in different directions.
ClipperLib::IntPoint ip(double x, double y) {
    return ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(x * kScale)),
                                static_cast<ClipperLib::cInt>(std::llround(y * kScale)));
}

void flattenCubic(ClipperLib::Path& out, const ApuPoint c[4]) {
    // Fine enough that the sag of the chords stays far below the tolerance of the comparisons.
    for (int i = 1; i <= 256; ++i) {
        // Starts at 1/256 because the caller has already stored the start point; the last step has
        // t = 1 and lands on the end.
        const double t = i / 256.0, u = 1 - t;
        out.push_back(
            ip(u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x,
               u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y));
    }
}

ClipperLib::Paths flatten(const ApuCPath* p) {
    ClipperLib::Paths out;
    for (const ApuSimplePath* s = p->paths; s; s = s->next) {
        ClipperLib::Path poly;
        poly.push_back(ip(s->first->end.x, s->first->end.y));
        // Walks in pairs, as a curve's start is held by the record before it. Lines take the same
        // route as curves, so inputs and results are treated alike.
        for (const ApuCurve *pr = s->first, *r = pr->next; r; pr = r, r = r->next) {
            const ApuPoint c[4] = {pr->end, r->c1, r->c2, r->end};
            flattenCubic(poly, c);
        }
        out.push_back(poly);
    }
    return out;
}

double clipperArea(const ClipperLib::Paths& ps) {
    double a = 0;
    for (const auto& p : ps)
        a += ClipperLib::Area(p);
    // Holes have the opposite sign and are subtracted in the sum, before the sign of the total is
    // dropped. Areas grow with the square of the scale, hence the division by a million.
    return std::fabs(a) / (kScale * kScale);
}

// Fills both operands by the non-zero rule, whatever winding the path was given. For a difference,
// subj is the part that is kept and clip the part removed. An empty clip with a union resolves the
// overlaps within subj alone.
double clipperOp(ClipperLib::ClipType op, const ClipperLib::Paths& subj, const ClipperLib::Paths& clip) {
    ClipperLib::Clipper c;
    c.AddPaths(subj, ClipperLib::ptSubject, true);
    if (!clip.empty()) c.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths sol;
    c.Execute(op, sol, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return clipperArea(sol);
}

// Signed area of the result's flattened copy: positive for the library's clockwise outer contours.
double libraryArea(const ApuCPath* p) {
    double a = 0;
    for (const auto& poly : flatten(p))
        a += ClipperLib::Area(poly);
    // Clipper counts counter-clockwise as positive, the opposite of the library. The sign is kept
    // instead of taking the absolute value, so a result turned inside out comes out negative and
    // fails.
    return -a / (kScale * kScale);
}

// A clean result covers each point at most once: winding 0 or 1 everywhere.
void expectWindingZeroOrOne(const ApuCPath* r, const std::string& what) {
    const ApuRect& b = r->bbox;
    if (!r->paths) return;
    int bad = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            // The uneven offsets keep the samples away from the edges of the box and from round
            // positions, where a point would often lie on an outline and have no clear winding.
            const double x = b.xMin + (b.xMax - b.xMin) * (i + 0.37) / 40;
            const double y = b.yMin + (b.yMax - b.yMin) * (j + 0.61) / 40;
            const int w = ApuWindingCPath(r, x, y);
            // Overlapping outlines show up as 2 and an outline that runs the wrong way as a
            // negative number. Misses are counted so that a bad result gives one message instead
            // of up to 1600.
            if (w != 0 && w != 1) ++bad;
        }
    EXPECT_EQ(bad, 0) << what;
}

void expectNear(double got, double want, const std::string& what) {
    // A relative part for curves and rounding, plus a fixed part for small areas: 100000 may be
    // off by 22, and 100 by 2.02.
    EXPECT_NEAR(got, want, 2e-4 * std::fabs(want) + 2.0) << what;
}

// A status left by an earlier test would make the next operation return null, so it's read off on
// both sides, and the stored paths are freed.
struct Oracle : ::testing::Test {
    void SetUp() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
    void TearDown() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
};

} // namespace

// The glyph loops below would pass without testing anything if a file were missing, and the test
// of the other file indexes two glyphs directly. This test makes such a loss visible.
TEST_F(Oracle, FixturesAreThere) {
    EXPECT_GE(readGlyphs("latin_glyphs.txt").size(), 30u);
    EXPECT_EQ(readGlyphs("cjk_glyphs.txt").size(), 2u);
}

TEST_F(Oracle, OverlapRemovalOfAGlyphOverItsShiftedCopy) {
    // Pure vertical and horizontal shifts make stems and bars of the two copies run along each other.
    const Placement shifts[] = {{37.3, 21.7, 1}, {0, 50, 1}, {100, 0, 1}, {0.5, 0.25, 1}};
    for (const Placement& m : shifts)
        for (const Glyph& g : readGlyphs("latin_glyphs.txt")) {
            ApuCPath* p = ApuNewCPath();
            addGlyph(p, g, {});
            // Both copies go into one path, so this tests the removal of overlap inside a single
            // operand. The copy runs the same way as the glyph, and shared areas reach winding 2.
            addGlyph(p, g, m);
            const double want = clipperOp(ClipperLib::ctUnion, flatten(p), {});
            ApuCPath* r = ApuCleanPath(p, 0);
            const std::string what =
                g.label + " shifted " + std::to_string(m.dx) + "," + std::to_string(m.dy);
            ASSERT_NE(r, nullptr) << what << " status " << ApuCheckStatus();
            // Reads the global itself: a result that isn't null must also have left no status
            // behind.
            EXPECT_EQ(apuErrorStatus, 0u) << what;
            expectNear(libraryArea(r), want, what);
            expectWindingZeroOrOne(r, what);
            for (const ApuSimplePath* s = r->paths; s; s = s->next) {
                // Outer outlines and holes are both allowed; what is ruled out is an outline with
                // no direction, such as one that encloses nothing.
                EXPECT_NE(ApuSimplePathClockwise(s), 1) << what;
                EXPECT_TRUE(ApuIsSimple(s)) << what;
            }
            ApuFreeAll();
        }
}

TEST_F(Oracle, BooleanOperationsOfTwoGlyphs) {
    const auto gl = readGlyphs("latin_glyphs.txt");
    struct Op {
        const char* name;
        int code; // 2 intersection, 3 union, 4 xor, 5 subtraction (b minus a)
        ClipperLib::ClipType clip;
    } ops[] = {{"union", 3, ClipperLib::ctUnion},
               {"intersection", 2, ClipperLib::ctIntersection},
               {"xor", 4, ClipperLib::ctXor},
               {"subtract", 5, ClipperLib::ctDifference}};
    // Takes the glyphs in separate pairs; with an odd number the last one is left out.
    for (size_t i = 0; i + 1 < gl.size(); i += 2) {
        const Glyph& ga = gl[i];
        const Glyph& gb = gl[i + 1];
        for (const Op& op : ops) {
            ApuCPath* a = ApuNewCPath();
            addGlyph(a, ga, {});
            ApuCPath* b = ApuNewCPath();
            addGlyph(b, gb, {60.5, -30.25, 0.9});
            // ApuSubtractArea takes its first argument away from its second, while Clipper removes
            // clip from subj, so the operands change places for this one operation.
            const double want = op.code == 5 ? clipperOp(op.clip, flatten(b), flatten(a))
                                             : clipperOp(op.clip, flatten(a), flatten(b));
            ApuCPath* r = op.code == 5 ? ApuSubtractArea(a, b, 0) : DoBool(a, b, op.code, 0);
            const std::string what = ga.label + " " + op.name + " " + gb.label;
            ASSERT_NE(r, nullptr) << what << " status " << ApuCheckStatus();
            expectNear(libraryArea(r), want, what);
            expectWindingZeroOrOne(r, what);
            ApuFreeAll();
        }
    }
}

TEST_F(Oracle, CjkUnion) {
    const auto gl = readGlyphs("cjk_glyphs.txt");
    ApuCPath* a = ApuNewCPath();
    addGlyph(a, gl[0], {});
    ApuCPath* b = ApuNewCPath();
    addGlyph(b, gl[1], {13.1, 7.9, 1});
    const double want = clipperOp(ClipperLib::ctUnion, flatten(a), flatten(b));
    // The glyphs are two operands here, unlike the shifted copies above, which overlap within one
    // path.
    ApuCPath* r = ApuUnionArea(a, b, 0);
    ASSERT_NE(r, nullptr) << ApuCheckStatus();
    expectNear(libraryArea(r), want, "cjk union");
    expectWindingZeroOrOne(r, "cjk union");
}

TEST_F(Oracle, DegenerateInputs) {
    // Expected areas follow from the non-zero rule: coincident squares give 100, the same squares
    // in opposite directions cancel to 0, and the collinear overlap gives 150. The partly shared
    // edge gives 100 + 16 = 116. The spike runs up to (5,20) and back without enclosing anything,
    // which leaves 100.
    struct Case {
        const char* name;
        std::vector<std::vector<double>> polys; // x0 y0 x1 y1 ... clockwise or not
    } cases[] = {
        {"coincident", {{0, 0, 0, 10, 10, 10, 10, 0}, {0, 0, 0, 10, 10, 10, 10, 0}}},
        {"coincident opposite", {{0, 0, 0, 10, 10, 10, 10, 0}, {0, 0, 10, 0, 10, 10, 0, 10}}},
        {"touch at a point", {{0, 0, 0, 10, 10, 10, 10, 0}, {10, 10, 10, 20, 20, 20, 20, 10}}},
        {"zero-area sliver", {{0, 0, 0, 10, 10, 10, 10, 0}, {20, 0, 30, 0, 40, 0}}},
        {"collinear overlap", {{0, 0, 0, 10, 10, 10, 10, 0}, {5, 0, 5, 10, 15, 10, 15, 0}}},
        {"edge overlap part", {{0, 0, 0, 10, 10, 10, 10, 0}, {10, 3, 10, 7, 14, 7, 14, 3}}},
        {"nested same", {{0, 0, 0, 10, 10, 10, 10, 0}, {2, 2, 2, 8, 8, 8, 8, 2}}},
        {"star", {{0, 0, 5, 15, 10, 0, -3, 10, 13, 10}}},
        {"spike", {{0, 0, 0, 10, 5, 10, 5, 20, 5, 10, 10, 10, 10, 0}}},
    };
    for (const auto& c : cases) {
        ApuCPath* p = ApuNewCPath();
        for (const auto& poly : c.polys) {
            ApuMoveTo(p, poly[0], poly[1]);
            for (size_t i = 2; i + 1 < poly.size(); i += 2)
                ApuLineTo(p, poly[i], poly[i + 1]);
            ApuClosePath(p);
        }
        const double want = clipperOp(ClipperLib::ctUnion, flatten(p), {});
        ApuCPath* r = ApuCleanPath(p, 0);
        const uint64_t st = ApuCheckStatus();
        if (!r) {
            // Null is allowed for these shapes, but it must come with a status that says why.
            EXPECT_NE(st, 0u) << c.name << ": a null result without a status";
            continue;
        }
        expectNear(libraryArea(r), want, c.name);
        expectWindingZeroOrOne(r, c.name);
        ApuFreeAll();
    }
}

TEST_F(Oracle, TangentCurves) {
    // Two circles touching at one point, and a circle inside another touching it.
    const double k = 0.5522847498;
    auto circle = [&](ApuCPath* p, double cx, double cy, double r) {
        ApuMoveTo(p, cx - r, cy);
        ApuCurveTo(p, cx - r, cy + k * r, cx - k * r, cy + r, cx, cy + r);
        ApuCurveTo(p, cx + k * r, cy + r, cx + r, cy + k * r, cx + r, cy);
        ApuCurveTo(p, cx + r, cy - k * r, cx + k * r, cy - r, cx, cy - r);
        ApuCurveTo(p, cx - k * r, cy - r, cx - r, cy - k * r, cx - r, cy);
    };
    // Both circles touch the first at (100,0), one from the inside and one from the outside.
    // Curves that share a tangent there have no clean crossing to find, and the inner circle must
    // add nothing to the area.
    for (double inner : {0.0, 1.0}) {
        ApuCPath* p = ApuNewCPath();
        circle(p, 0, 0, 100);
        if (inner > 0)
            circle(p, 50, 0, 50);
        else
            circle(p, 200, 0, 100);
        const double want = clipperOp(ClipperLib::ctUnion, flatten(p), {});
        ApuCPath* r = ApuCleanPath(p, 0);
        ASSERT_NE(r, nullptr) << ApuCheckStatus();
        expectNear(libraryArea(r), want, inner > 0 ? "inner tangent" : "outer tangent");
        ApuFreeAll();
    }
}

TEST_F(Oracle, AThousandSmallContours) {
    ApuCPath* p = ApuNewCPath();
    for (int i = 0; i < 1000; ++i) {
        // Forty squares to a row and 25 rows; a pitch of 12 leaves gaps of 2, so none of them
        // touch.
        const double x = (i % 40) * 12.0, y = (i / 40) * 12.0;
        ApuMoveTo(p, x, y);
        ApuLineTo(p, x, y + 10);
        ApuLineTo(p, x + 10, y + 10);
        ApuLineTo(p, x + 10, y);
        ApuClosePath(p);
    }
    ApuCPath* r = ApuCleanPath(p, 0);
    ASSERT_NE(r, nullptr) << ApuCheckStatus();
    // A thousand separate squares of 100 each make 100000. The count shows that none was lost or
    // joined to a neighbour.
    EXPECT_EQ(r->pathCount, 1000);
    expectNear(libraryArea(r), 100000, "thousand");
}

TEST_F(Oracle, RandomPolygons) {
    // Integer vertices on a small grid give shared vertices, collinear edges and crossings at vertices.
    unsigned seed = 12345;
    const auto rnd = [&seed](int n) {
        // A generator of its own, with unsigned arithmetic that wraps by definition, avoids the
        // library-dependent results of the standard distributions. The high bits are used because
        // the low bits of such a generator repeat after a short cycle.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    int failures = 0, nulls = 0;
    for (int trial = 0; trial < 600; ++trial) {
        // Odd trials use the small grid, where shared points are frequent; even trials use the
        // large one, where most crossings fall between grid points.
        const int grid = trial % 2 ? 8 : 100;
        ApuCPath* p[2];
        for (auto& q : p) {
            q = ApuNewCPath();
            const int n = 3 + rnd(7);
            ApuMoveTo(q, rnd(grid), rnd(grid));
            for (int i = 1; i < n; ++i)
                ApuLineTo(q, rnd(grid), rnd(grid));
            ApuClosePath(q);
        }
        // Runs through the codes 2 to 5, so op - 2 is the index into the table of Clipper
        // operations below. That table must stay in the order of the codes.
        const int op = 2 + trial % 4;
        static const ClipperLib::ClipType clip[] = {ClipperLib::ctIntersection, ClipperLib::ctUnion,
                                                    ClipperLib::ctXor, ClipperLib::ctDifference};
        const double want = op == 5 ? clipperOp(clip[op - 2], flatten(p[1]), flatten(p[0]))
                                    : clipperOp(clip[op - 2], flatten(p[0]), flatten(p[1]));
        ApuCPath* r = op == 5 ? ApuSubtractArea(p[0], p[1], 0) : DoBool(p[0], p[1], op, 0);
        // Read straight after the operation, which also keeps a status from reaching the next
        // trial and turning its result into null.
        const uint64_t st = ApuCheckStatus();
        if (!r) {
            // Inputs that clean to nothing give null without a status; anything else must say why.
            if (st == 0 && want > 0.01) {
                ++nulls;
                ADD_FAILURE() << "null result, trial " << trial << " op " << op << " want " << want;
            }
            // The skipped trials must free their paths as well, since the call at the end of the
            // loop isn't reached.
            ApuFreeAll();
            continue;
        }
        // The limit below is tighter than that of expectNear: an area of 100 may be off by 0.07.
        const double got = libraryArea(r);
        // Crossing points are rounded to thousandths, which moves the area of long slivers by some
        // hundredths.
        if (std::fabs(got - want) > 2e-4 * std::fabs(want) + 0.05) {
            ++failures;
            ADD_FAILURE() << "trial " << trial << " op " << op << " got " << got << " want " << want;
        }
        ApuFreeAll();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(nulls, 0);
}

TEST_F(Oracle, RandomSelfCrossingPolygonsCleaned) {
    unsigned seed = 777;
    const auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int trial = 0; trial < 400; ++trial) {
        const int grid = trial % 2 ? 10 : 1000;
        ApuCPath* p = ApuNewCPath();
        // Between 4 and 12 corners in random order, so the outline usually crosses itself several
        // times.
        const int n = 4 + rnd(9);
        ApuMoveTo(p, rnd(grid), rnd(grid));
        for (int i = 1; i < n; ++i)
            ApuLineTo(p, rnd(grid), rnd(grid));
        ApuClosePath(p);
        // Every third trial uses the even-odd rule, under which areas covered twice are left out.
        const bool evenOdd = trial % 3 == 0;
        ApuSetWinding(p, evenOdd ? 0 : 1);
        ClipperLib::Clipper c;
        c.AddPaths(flatten(p), ClipperLib::ptSubject, true);
        ClipperLib::Paths sol;
        // Clipper must fill by the same rule as the path. That is why it's called directly here:
        // clipperOp is fixed to non-zero.
        const auto fill = evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
        c.Execute(ClipperLib::ctUnion, sol, fill, fill);
        const double want = clipperArea(sol);
        ApuCPath* r = ApuCleanPath(p, 0);
        const uint64_t st = ApuCheckStatus();
        if (!r) {
            EXPECT_TRUE(st != 0 || want < 0.01) << "trial " << trial;
        } else {
            // Rounded crossing points shift the area in proportion to the length of the edges, so
            // the fixed part grows with the grid: 0.05 for grid 10 and 5 for grid 1000.
            const double scale = grid / 10.0;
            EXPECT_NEAR(libraryArea(r), want, 2e-4 * want + 0.05 * scale) << "trial " << trial;
            // Holds for even-odd input too: in the cleaned result the holes run against their
            // outlines, so the winding inside them comes to 0.
            expectWindingZeroOrOne(r, "trial " + std::to_string(trial));
        }
        ApuFreeAll();
    }
}
