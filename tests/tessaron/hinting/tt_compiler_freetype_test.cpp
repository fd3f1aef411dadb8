// Compiled hinting programs run in FreeType's TrueType interpreter and move the points the way the
// interpreter preview says; the font with the new tables passes ots-sanitize.
#include "hinting_test_helpers.h"

#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

using namespace ts;
using namespace hintingtest;

namespace {

struct Fixture {
    std::string font;
    unsigned long codepoint;
};

// What one hinted font leaves for the comparison: the interpreter with its commands, the path of
// the font file written, and the point indices the checks look at. The indices stay -1 until hintH
// has found the points.
struct Built {
    ttInterpreter in;
    std::string path;
    int barTop = -1;
    int stemLeft = -1, stemRight = -1;
    double capHeight = 0;
    size_t outlinePoints = 0;
};

// Hints an H by hand: stems linked, zone points aligned, the bar interpolated, linked and shifted.
void hintH(Built& b, const FtGlyph& g, int upm)
{
    ttInterpreter& in = b.in;
    std::vector<int> bottom, top, middle;
    // The glyph comes in font units, so the highest point is the cap height and the exact
    // comparisons with 0 and cap below are enough to sort the corners.
    long cap = 0;
    for (const FtPoint& p : g.points)
        cap = std::max(cap, p.y);
    b.capHeight = static_cast<double>(cap);
    for (size_t i = 0; i < g.points.size(); ++i) {
        const FtPoint& p = g.points[i];
        if (!p.on)
            continue;
        if (p.y == 0)
            bottom.push_back(static_cast<int>(i));
        else if (p.y == cap)
            top.push_back(static_cast<int>(i));
        else
            middle.push_back(static_cast<int>(i));
    }
    // The glyph must stand on two stems with two corners each, because the links below pair the
    // corners by position. A failed assertion leaves only this function, which is why build asks
    // for fatal failures after the call.
    ASSERT_EQ(bottom.size(), 4u);
    auto byX = [&](int a, int c) { return g.points[static_cast<size_t>(a)].x < g.points[static_cast<size_t>(c)].x; };
    auto byY = [&](int a, int c) { return g.points[static_cast<size_t>(a)].y < g.points[static_cast<size_t>(c)].y; };
    std::sort(bottom.begin(), bottom.end(), byX);
    std::sort(middle.begin(), middle.end(), byY);
    ASSERT_GE(middle.size(), 2u);
    // With the middle points in ascending order, the first lies on the lower edge of the bar and
    // the last on its upper edge.
    const int barBottom = middle.front();
    b.barTop = middle.back();
    // Sorted by x, the first two baseline corners are the two sides of the left stem and the other
    // two those of the right stem.
    b.stemLeft = bottom[0];
    b.stemRight = bottom[1];
    const double stemWidth =
        static_cast<double>(g.points[static_cast<size_t>(bottom[1])].x - g.points[static_cast<size_t>(bottom[0])].x);
    const double barWidth = static_cast<double>(g.points[static_cast<size_t>(b.barTop)].y -
                                                g.points[static_cast<size_t>(barBottom)].y);

    in.font_begin("test", 1);
    in.font_value(0, upm);
    // One stem per direction and one zone per side are sent, so index 0 in the commands below
    // names the right slot in each list.
    in.stem(barWidth, true, false, "bar", {});
    in.stem(stemWidth, false, false, "stem", {});
    in.zone(0, 15, false, false, false, "base", {});
    in.zone(static_cast<double>(cap), 15, true, false, false, "cap", {});

    sendOutline(in, g);
    // The count leaves out the two phantom points that the interpreter appends to its scaled list,
    // so loops up to it visit outline points alone.
    b.outlinePoints = in.points.size();

    for (int p : bottom)
        in.commands.push_back(new ttCommandAlignBottom(p, 0));
    for (int p : top)
        in.commands.push_back(new ttCommandAlignTop(p, 0));
    in.commands.push_back(new ttCommandDoubleLinkH(bottom[0], bottom[1], 0));
    in.commands.push_back(new ttCommandDoubleLinkH(bottom[2], bottom[3], 0));
    // The lower edge of the bar is placed between baseline and cap points first, since the link
    // that follows measures the upper edge from it.
    in.commands.push_back(new ttCommandInterpolateV(barBottom, bottom[0], top.front(), 0));
    in.commands.push_back(new ttCommandSingleLinkV(barBottom, b.barTop, 0, -1));
    // A delta counts eighths of a pixel, so 8 lifts the upper edge by 64 sixty-fourths from 20 to
    // 26 ppm. A whole pixel keeps the edge on the grid.
    in.commands.push_back(new ttCommandMiddleDeltaV(b.barTop, 8, 20, 26));
    in.sortCommands();
    ASSERT_TRUE(in.problems.empty());
}

void build(Built& b, const Fixture& fx)
{
    const unsigned gid = glyphIndex(fx.font, fx.codepoint);
    // Glyph 0 is the one shown for missing characters, so it means that the font lacks the code
    // point.
    ASSERT_NE(gid, 0u);
    const int upm = unitsPerEm(fx.font);
    const FtGlyph g = loadGlyph(fx.font, gid, 0, 0);
    ASSERT_EQ(g.error, 0);
    hintH(b, g, upm);
    if (::testing::Test::HasFatalFailure())
        return;

    ttCompiler compiler;
    compiler.initTables({}, {}, {}, false, 0, 0, 0, 0, 255);
    // The control tables are made from the interpreter's stems and zones, so hintH has to run
    // first, and the glyph program comes after the tables because it refers to their entries.
    compiler.interpreter = &b.in;
    compiler.makeTables();
    compiler.makeProgram(true);
    std::vector<uint8_t> glyph;
    compiler.program.getOptimizedProgram(glyph);
    b.path = tempPath(".ttf");
    ASSERT_TRUE(installPrograms(fx.font, b.path, compiler, {{gid, glyph}}));

}

class CompiledHinting : public ::testing::TestWithParam<Fixture> {};

} // namespace

TEST_P(CompiledHinting, FreeTypeAgreesWithThePreview)
{
    Built b;
    build(b, GetParam());
    if (HasFatalFailure())
        return;
    const unsigned gid = glyphIndex(b.path, GetParam().codepoint);

    const ProcessResult ots = run({"/usr/bin/ots-sanitize", b.path});
    EXPECT_EQ(ots.status, 0) << ots.out;

    // The range starts at 9, the first size a delta instruction can reach here, and takes in sizes
    // before, inside and after the bar's delta from 20 to 26.
    for (int ppem = 9; ppem <= 48; ++ppem) {
        b.in.interprete(ppem, false);
        const FtGlyph v35 = loadGlyph(b.path, gid, ppem, 35);
        ASSERT_EQ(v35.error, 0) << ppem;
        ASSERT_EQ(v35.points.size(), b.outlinePoints);
        for (size_t i = 0; i < b.outlinePoints; ++i) {
            // One sixty-fourth of a pixel is allowed for differences in how the two interpreters
            // round while scaling and interpolating.
            EXPECT_LE(std::labs(v35.points[i].x - b.in.scaled[i].x), 1) << "ppem " << ppem << " point " << i;
            EXPECT_LE(std::labs(v35.points[i].y - b.in.scaled[i].y), 1) << "ppem " << ppem << " point " << i;
        }
        // The stem is a whole number of pixels, and the cap height lies on the rounded zone.
        const long stem = v35.points[static_cast<size_t>(b.stemRight)].x - v35.points[static_cast<size_t>(b.stemLeft)].x;
        EXPECT_EQ(stem % 64, 0) << ppem;
        EXPECT_GE(stem, 64) << ppem;
        // Scaled to 26.6 first, then rounded to the grid, as both interpreters do.
        const long capPx = (std::lround(b.capHeight * 64 * ppem / b.in.upm) + 32) / 64 * 64;

        const FtGlyph v40 = loadGlyph(b.path, gid, ppem, 40);
        ASSERT_EQ(v40.error, 0) << ppem;
        long top40 = 0, top35 = 0;
        for (size_t i = 0; i < b.outlinePoints; ++i) {
            top40 = std::max(top40, v40.points[i].y);
            top35 = std::max(top35, v35.points[i].y);
            // Version 40 of FreeType's interpreter ignores horizontal hinting in its default mode,
            // so x is not compared. On-curve points all sit on zones or the bar edges and must
            // have whole-pixel heights.
            if (v40.points[i].on) {
                EXPECT_EQ(v40.points[i].y % 64, 0) << "ppem " << ppem << " point " << i;
            }
        }
        // For example, a cap height of 700 in 1000 units at 12 ppem is 537.6, scaled to 538, and
        // (538 + 32) / 64 * 64 gives 512, or 8 pixels.
        EXPECT_EQ(top35, capPx) << ppem;
        EXPECT_EQ(top40, capPx) << ppem;
    }
    std::remove(b.path.c_str());
}

// Both fonts must be installed at these paths, and a glyph put here has to have the plain H shape
// that hintH expects.
INSTANTIATE_TEST_SUITE_P(Fonts, CompiledHinting,
                         ::testing::Values(Fixture{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 'H'},
                                           Fixture{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 'H'}));
