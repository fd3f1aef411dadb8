// Glyphs of real fonts, with their own instructions removed, are autohinted from their stem hints,
// compiled and run in FreeType: no interpreter error, zone points on the rounded zone, linked stems
// whole pixels, the preview agreeing with the v35 outline, and ots-sanitize accepts the font.
#include "hinting_test_helpers.h"

#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace ts;
using namespace hintingtest;

namespace {

// Starts inside out, so the first point added sets all four sides. A box that received no points
// keeps x0 greater than x1.
struct Box {
    long x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    void add(const FtPoint& p)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

// Gives one box per contour, in contour order. Off-curve points count too, so a box encloses the
// control points and not just the drawn curve.
std::vector<Box> contourBoxes(const FtGlyph& g)
{
    std::vector<Box> boxes;
    size_t start = 0;
    // contourEnds holds the index of each contour's last point, inclusive, so the next contour
    // starts at end + 1.
    for (int end : g.contourEnds) {
        Box b;
        for (size_t i = start; i <= static_cast<size_t>(end); ++i)
            b.add(g.points[i]);
        boxes.push_back(b);
        start = static_cast<size_t>(end) + 1;
    }
    return boxes;
}

// Stem hints the way a PostScript autohinter would give them for these simple shapes.
void sendHints(ttInterpreter& in, const FtGlyph& g)
{
    const std::vector<Box> boxes = contourBoxes(g);
    if (boxes.size() == 2) { // a bowl: outer and inner contour
        // Fonts may store the two contours in either order, so the outer one is recognised by its
        // smaller left edge. The next line compares addresses to take whichever box is left.
        const Box& o = boxes[0].x0 < boxes[1].x0 ? boxes[0] : boxes[1];
        const Box& i = &o == &boxes[0] ? boxes[1] : boxes[0];
        in.hint(static_cast<double>(o.y0), static_cast<double>(i.y0 - o.y0), true);
        in.hint(static_cast<double>(i.y1), static_cast<double>(o.y1 - i.y1), true);
        in.hint(static_cast<double>(o.x0), static_cast<double>(i.x0 - o.x0), false);
        in.hint(static_cast<double>(i.x1), static_cast<double>(o.x1 - i.x1), false);
        return;
    }
    // Other shapes are read from their on-curve points: x positions on the baseline give the
    // vertical stems, heights strictly between baseline and top give a bar.
    std::vector<long> bottom;
    std::vector<long> middle;
    long top = 0;
    // The top must be final before the second loop, which uses it to keep points at the top out of
    // middle.
    for (const FtPoint& p : g.points)
        top = std::max(top, p.y);
    for (const FtPoint& p : g.points)
        if (p.on && p.y == 0)
            bottom.push_back(p.x);
        else if (p.on && p.y > 0 && p.y < top)
            middle.push_back(p.y);
    std::sort(bottom.begin(), bottom.end());
    // After sorting, neighbours pair up as the left and right edge of a stem: corners 10, 30, 70,
    // 90 give stems 10 to 30 and 70 to 90. An odd corner at the end is ignored.
    for (size_t k = 0; k + 1 < bottom.size(); k += 2)
        in.hint(static_cast<double>(bottom[k]), static_cast<double>(bottom[k + 1] - bottom[k]), false);
    // Ghost hints for the two outer edges: width -20 marks the top itself, and 21 with -21 marks
    // 0.
    in.hint(static_cast<double>(top), -20, true);
    in.hint(21, -21, true);
    if (bottom.size() == 4 && middle.size() >= 2) { // the bar of an H
        std::sort(middle.begin(), middle.end());
        in.hint(static_cast<double>(middle.front()), static_cast<double>(middle.back() - middle.front()), true);
    }
}

// Expected position in 1/64 pixel, rounded to a whole pixel. For 1493 units at 12 ppem and 2048
// units per em: 559.875 becomes 560, (560 + 32) / 64 is 9, so the result is 576. The sign is put
// back last, so negative positions round symmetrically.
long gridded(double units, int ppem, double upm)
{
    const long scaled = std::lround(std::fabs(units) * 64 * ppem / upm);
    const long px = (scaled + 32) / 64 * 64;
    return units < 0 ? -px : px;
}

struct FontCase {
    const char* path;
};

class AutohintedFont : public ::testing::TestWithParam<FontCase> {};

} // namespace

// Zones and stem widths are measured from the font's own glyphs, so the same test works for each
// font without a table of metrics.
TEST_P(AutohintedFont, RunsInFreeType)
{
    const std::string font = GetParam().path;
    const double upm = unitsPerEm(font);
    ASSERT_GT(upm, 0);
    const unsigned long chars[] = {'H', 'I', 'O', 'n', 'o'};
    std::map<unsigned long, FtGlyph> outlines;
    for (unsigned long ch : chars) {
        // Size 0 loads the outline unscaled; the coordinates are used below as font units.
        outlines[ch] = loadGlyph(font, glyphIndex(font, ch), 0, 0);
        ASSERT_EQ(outlines[ch].error, 0) << ch;
    }
    const Box H = contourBoxes(outlines['H'])[0];
    const std::vector<Box> O = contourBoxes(outlines['O']);
    const std::vector<Box> o = contourBoxes(outlines['o']);
    // Either contour of the O may be the outer one, so both are examined here and for the tops
    // below.
    const long overshootLow = std::min(O[0].y0, O[1].y0);
    const long capTop = std::max(O[0].y1, O[1].y1);
    const long xTop = std::max({o[0].y1, o[1].y1, contourBoxes(outlines['n'])[0].y1});
    // Half the amount by which n rises above o is taken off the top of n. If o is at least as
    // high, xTop is its top, the difference is 0 and the top of n is used as it is.
    const long xHeight = contourBoxes(outlines['n'])[0].y1 - (xTop - std::max(o[0].y1, o[1].y1)) / 2;
    long stemWidth = 0, barWidth = 0;
    {
        std::vector<long> xs;
        for (const FtPoint& p : outlines['H'].points)
            if (p.on && p.y == 0)
                xs.push_back(p.x);
        std::sort(xs.begin(), xs.end());
        // The two leftmost baseline corners of the H are the edges of its left stem, so at least
        // two such points are needed.
        stemWidth = xs[1] - xs[0];
        std::vector<long> ys;
        for (const FtPoint& p : outlines['H'].points)
            if (p.on && p.y > 0 && p.y < H.y1)
                ys.push_back(p.y);
        std::sort(ys.begin(), ys.end());
        barWidth = ys.back() - ys.front();
    }

    ttInterpreter in;
    in.font_begin("f", 1);
    in.font_value(0, upm);
    in.stem(static_cast<double>(barWidth), true, false, "bar", {});
    in.stem(static_cast<double>(stemWidth), false, false, "stem", {});
    // Each zone reaches 2 units past the measured overshoot, so the round extremes fall inside it
    // and not on its limit.
    in.zone(0, static_cast<double>(-overshootLow + 2), false, false, false, "base", {});
    in.zone(static_cast<double>(H.y1), static_cast<double>(capTop - H.y1 + 2), true, false, false, "cap", {});
    in.zone(static_cast<double>(xHeight), static_cast<double>(xTop - xHeight + 2), true, false, false, "x", {});
    // These names must match the stems registered above.
    in.glyphHstems = {{"bar", 0}};
    in.glyphVstems = {{"stem", 0}};
    in.setFontPPM(12);

    ttCompiler compiler;
    compiler.initTables({}, {}, {}, false, 0, 0, 0, 0, 255);
    // The compiler works on the interpreter it points to, so each makeProgram below compiles the
    // commands that in holds at that moment. in is declared first and outlives the compiler.
    compiler.interpreter = &in;
    compiler.makeTables();

    Options::TTAutohint options;
    std::map<unsigned, std::vector<uint8_t>> programs;
    // in is reused for each character, so its commands are cloned here for the checks after the
    // loop.
    std::map<unsigned long, std::vector<std::unique_ptr<ttCommand>>> kept;
    std::map<unsigned long, ttInterpreter> previews;
    for (unsigned long ch : chars) {
        // The outline goes first because the hints refer to its points, and generate needs both.
        sendOutline(in, outlines[ch]);
        sendHints(in, outlines[ch]);
        in.generate(options);
        EXPECT_FALSE(in.commands.empty()) << static_cast<char>(ch);
        compiler.makeProgram(true);
        // Programs are keyed by glyph index for installation, while kept and previews are keyed by
        // character.
        compiler.program.getOptimizedProgram(programs[glyphIndex(font, ch)]);
        for (const ttCommand* c : in.commands)
            kept[ch].emplace_back(c->clone());
        previews[ch] = in;
    }
    const std::string out = tempPath(".ttf");
    // Fatal on failure, since the checks below all load glyphs from this file.
    ASSERT_TRUE(installPrograms(font, out, compiler, programs));
    const ProcessResult ots = run({"/usr/bin/ots-sanitize", out});
    EXPECT_EQ(ots.status, 0) << ots.out;

    for (unsigned long ch : chars) {
        const auto& commands = kept[ch];
        const FtGlyph& g = outlines[ch];
        for (int version : {35, 40}) {
            for (int ppem = 9; ppem <= 48; ++ppem) {
                const FtGlyph h = loadGlyph(out, glyphIndex(out, ch), ppem, version);
                ASSERT_EQ(h.error, 0) << static_cast<char>(ch) << " v" << version << " ppem " << ppem;
                ASSERT_EQ(h.points.size(), g.points.size());
                // The editor's preview shows what FreeType's v35 interpreter does, within 1/64 pixel.
                if (version == 35) {
                    ttInterpreter& preview = previews[ch];
                    preview.interprete(ppem, false);
                    // Runs over the outline points only, which leaves out any extra points the
                    // preview holds after them.
                    for (size_t i = 0; i < g.points.size(); ++i) {
                        EXPECT_LE(std::labs(h.points[i].x - preview.scaled[i].x), 1)
                            << static_cast<char>(ch) << " ppem " << ppem << " point " << i;
                        EXPECT_LE(std::labs(h.points[i].y - preview.scaled[i].y), 1)
                            << static_cast<char>(ch) << " ppem " << ppem << " point " << i;
                    }
                }
                for (size_t k = 0; k < commands.size(); ++k) {
                    const ttCommand& c = *commands[k];
                    // Codes 1 and 2 align a point, parameter 0, to a top or bottom zone, parameter
                    // 1. Its y must equal the rounded zone position exactly.
                    if (c.code == 1 || c.code == 2) {
                        const Zone& z = (c.code == 1 ? in.topZones : in.bottomZones)[static_cast<size_t>(c.param(1))];
                        EXPECT_EQ(h.points[static_cast<size_t>(c.param(0))].y, gridded(z.position, ppem, upm))
                            << static_cast<char>(ch) << " v" << version << " ppem " << ppem << " point " << c.param(0);
                    }
                    // Codes 5 and 6 always count as whole-pixel links; 3 and 4 do so only when
                    // parameter 2 is not -1, otherwise their distance need not be a whole number
                    // of pixels.
                    const bool wholeLink = c.code == 5 || c.code == 6 ||
                                           ((c.code == 3 || c.code == 4) && c.param(2) != -1);
                    // x moves are not applied by the v40 interpreter's compatibility mode.
                    if (!wholeLink || (version == 40 && c.isHorizontal()))
                        continue;
                    const int p1 = c.param(0), p2 = c.param(1);
                    // Commands may name phantom points, numbered after the outline points. The
                    // loaded glyph has no entry for them, so such links cannot be measured.
                    if (p1 >= static_cast<int>(g.points.size()) || p2 >= static_cast<int>(g.points.size()))
                        continue;
                    // A link is checked only if nothing else in its direction could alter the
                    // distance: no delta, no other command on p2, and none on p1 afterwards. An
                    // earlier command on p1 is fine for codes 3 and 4, which start from a point
                    // already placed; for 5 and 6 it rules the check out as well.
                    bool disturbed = false;
                    for (size_t j = 0; j < commands.size(); ++j) {
                        const ttCommand& o = *commands[j];
                        if (j == k || o.isHorizontal() != c.isHorizontal())
                            continue;
                        if (o.isTouchedPoint(p2) || o.isDelta() ||
                            ((j > k || c.code == 5 || c.code == 6) && o.isTouchedPoint(p1)))
                            disturbed = true;
                    }
                    if (disturbed)
                        continue;
                    const FtPoint& a = h.points[static_cast<size_t>(p1)];
                    const FtPoint& b = h.points[static_cast<size_t>(p2)];
                    const long d = c.isHorizontal() ? b.x - a.x : b.y - a.y;
                    // The remainder is 0 for negative multiples of 64 too, so the order of the two
                    // points does not matter.
                    EXPECT_EQ(d % 64, 0) << static_cast<char>(ch) << " v" << version << " ppem " << ppem
                                         << " command " << c.code << " " << p1 << "-" << p2;
                }
            }
        }
    }
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fonts, AutohintedFont,
                         ::testing::Values(FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                                           FontCase{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"}));
