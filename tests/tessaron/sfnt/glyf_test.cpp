// The glyf table: records read as fontTools reads them, flags and composites written back, bad records.
#include "sfnt_test_util.h"
#include <unistd.h>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Loca.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace sfnttest;

namespace {

// Outline facts of every step-th glyph: simple glyphs by points, composites by components.
std::string oracleOutlines(std::string const& path, int step)
{
    // Each line describes one glyph, with fields that ourOutlines must reproduce character for
    // character. Points are moved by d so that xMin lands on the left side bearing. With gvar, or
    // bit 1 of the head flags, a difference under 10 is ignored: xMin 50 and bearing 45 leave the
    // points alone, while bearing 40 gives d = 10 and moves them left by 10.
    return python("from fontTools.ttLib import TTFont\n"
                  "f = TTFont('" + path + "')\n"
                  "g = f['glyf']; mt = f['hmtx'].metrics; order = f.getGlyphOrder()\n"
                  "keep = 'gvar' in f or (f['head'].flags & 2)\n"
                  "for i in range(0, len(order), " + std::to_string(step) + "):\n"
                  "    n = order[i]; gl = g[n]\n"
                  "    out = [str(i), n, str(gl.numberOfContours)]\n"
                  "    if gl.numberOfContours > 0:\n"
                  "        d = gl.xMin - mt[n][1]\n"
                  "        if keep and abs(d) < 10: d = 0\n"
                  "        out.append('end ' + ' '.join(map(str, gl.endPtsOfContours)))\n"
                  "        out.append('pts ' + ' '.join('%d,%d,%d' % (x - d, y, fl & 1) for (x, y), fl in zip(gl.coordinates, gl.flags)))\n"
                  "        out.append('ins %d' % len(gl.program.getBytecode()))\n"
                  "    elif gl.numberOfContours < 0:\n"
                  "        for c in gl.components:\n"
                  "            t = getattr(c, 'transform', [[1, 0], [0, 1]])\n"
                  "            out.append('comp %d %d %d %.4f %.4f %.4f %.4f' % (f.getGlyphID(c.glyphName), c.x, c.y, t[0][0], t[0][1], t[1][0], t[1][1]))\n"
                  "    print(' | '.join(out))\n");
}

// Prints the glyphs as read, in the format of oracleOutlines. It must run before component names
// are resolved: after reading, c.name holds the glyph index in decimal, which is what the Python
// side prints through getGlyphID. The step must be positive, or the loop would not advance.
std::string ourOutlines(ot::tGlyf& glyf, int step)
{
    std::ostringstream o;
    char buf[64];
    for (size_t i = 0; i < glyf.glyphs.size(); i += size_t(step)) {
        ts::Glyph* g = glyf.glyphs[i];
        ts::TrueTypeData* tt = g->ttData();
        // A composite counts as -1, as in the glyf record. An empty glyph gets 0 and so prints
        // just its index, name and count.
        int contours = g->components.empty() ? int(tt->endpoint.size()) : -1;
        o << i << " | " << g->name << " | " << contours;
        if (contours > 0) {
            o << " | end";
            for (auto e : tt->endpoint) o << ' ' << e;
            o << " | pts";
            // Only the on-curve bit is compared, since the other flag bits describe how the
            // coordinates are packed and not the outline.
            for (auto const& p : tt->points) o << ' ' << p.x << ',' << p.y << ',' << (p.flags & 1);
            o << " | ins " << tt->instructions.size();
        } else if (contours < 0) {
            for (auto const& c : g->components) {
                // Offsets are rounded to whole numbers and scales cut to four decimals to give the
                // same text as the Python format. The order xScale, xyScale, yxScale, yScale
                // corresponds to t[0][0], t[0][1], t[1][0], t[1][1].
                std::snprintf(buf, sizeof buf, " | comp %s %d %d %.4f %.4f %.4f %.4f", c.name.c_str(),
                              int(std::lround(c.matrix.xOffset)), int(std::lround(c.matrix.yOffset)), c.matrix.xScale,
                              c.matrix.xyScale, c.matrix.yxScale, c.matrix.yScale);
                o << buf;
            }
        }
        o << '\n';
    }
    return o.str();
}

} // namespace

TEST(Glyf, RealFontOutlinesMatchFontTools)
{
    char const* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    for (char const* path : fonts) {
        // Both sides must use the same step for their lines to pair up; glyphs 0, 37, 74 and so on
        // are sampled.
        int const step = 37;
        std::string expected = oracleOutlines(path, step);
        // Without expected text there would be nothing to compare with, so the test stops here.
        ASSERT_FALSE(expected.empty()) << path;
        std::ifstream is(path, std::ios::binary);
        ot::FontFile f(&is);
        f.loadTableDirectory();
        auto* glyf = dynamic_cast<ot::tGlyf*>(f.getTable(ot::Tag("glyf"), true));
        ASSERT_NE(glyf, nullptr) << path;
        expectSameLines(ourOutlines(*glyf, step), expected, path);
    }
}

namespace {

// Reads a font's glyf, resolves component numbers to names, writes the font again.
std::string rewriteGlyf(std::string const& path)
{
    std::ifstream is(path, std::ios::binary);
    ot::FontFile f(&is);
    f.loadTableDirectory();
    auto* glyf = dynamic_cast<ot::tGlyf*>(f.getTable(ot::Tag("glyf"), true));
    // The empty string reports the failure to the caller, which checks for it before writing a
    // file.
    if (!glyf) return {};
    // Replaces decimal indices by glyph names, "36" becoming the name of glyph 36, because
    // recalculating and writing look components up by name. It can run only once per font:
    // std::stoul throws on a name that doesn't start with a number.
    for (ts::Glyph* g : glyf->glyphs)
        for (auto& c : g->components) c.name = glyf->glyphs[std::stoul(c.name)]->name;
    auto* head = dynamic_cast<ot::tHead*>(f.getTable(ot::Tag("head"), false));
    // Cleared before recalc, so that a matching head box in the result can't simply be the one
    // read from the source font.
    head->xMin = head->yMin = head->xMax = head->yMax = 0;
    glyf->recalc();
    std::stringstream io;
    f.setOutStream(&io);
    f.writeTableDirectory(true);
    return io.str();
}

} // namespace

TEST(Glyf, RewrittenFontReadsBackTheSameInFontTools)
{
    std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    std::string data = rewriteGlyf(path);
    ASSERT_FALSE(data.empty());
    std::string out = testing::TempDir() + std::to_string(::getpid()) + "_glyf_rewrite.ttf";
    writeFile(out, data);
    // storedBox replaces the source's own composite boxes with the union of the component boxes,
    // each moved by its offset and followed down through nested composites. A component box (0, 0,
    // 100, 200) at offset (50, 10) counts as (50, 10, 150, 210). Scales are not applied. Simple
    // glyphs are compared with their stored box.
    std::string verdict = python("from fontTools.ttLib import TTFont\n"
                                 "a = TTFont('" + path + "'); b = TTFont('" + out + "')\n"
                                 "ga, gb = a['glyf'], b['glyf']\n"
                                 "bad = []\n"
                                 "def storedBox(n, dx, dy):\n"
                                 "    g = ga[n]\n"
                                 "    if g.numberOfContours >= 0: return (g.xMin + dx, g.yMin + dy, g.xMax + dx, g.yMax + dy)\n"
                                 "    bs = [storedBox(c.glyphName, dx + c.x, dy + c.y) for c in g.components]\n"
                                 "    return (min(b[0] for b in bs), min(b[1] for b in bs), max(b[2] for b in bs), max(b[3] for b in bs))\n"
                                 "for n in a.getGlyphOrder():\n"
                                 "    x, y = ga[n], gb[n]\n"
                                 "    if x.numberOfContours != y.numberOfContours: bad.append(n); continue\n"
                                 "    if x.numberOfContours > 0:\n"
                                 "        if list(x.coordinates) != list(y.coordinates) or x.endPtsOfContours != y.endPtsOfContours: bad.append(n)\n"
                                 "        elif [f & 1 for f in x.flags] != [f & 1 for f in y.flags]: bad.append(n)\n"
                                 "        elif x.program.getBytecode() != y.program.getBytecode(): bad.append(n)\n"
                                 "    elif x.numberOfContours < 0:\n"
                                 "        if [(c.glyphName, c.x, c.y) for c in x.components] != [(c.glyphName, c.x, c.y) for c in y.components]: bad.append(n)\n"
                                 "    if x.numberOfContours < 0: x.xMin, x.yMin, x.xMax, x.yMax = storedBox(n, 0, 0)\n"
                                 "    if x.numberOfContours and (x.xMin, x.yMin, x.xMax, x.yMax) != (y.xMin, y.yMin, y.xMax, y.yMax): bad.append('box ' + n)\n"
                                 "h, k = a['head'], b['head']\n"
                                 "print(len(bad), bad[:5], (h.xMin, h.yMin, h.xMax, h.yMax) == (k.xMin, k.yMin, k.xMax, k.yMax))\n"
                                 "print(a['maxp'].maxPoints == b['maxp'].maxPoints, a['maxp'].maxComponentDepth == b['maxp'].maxComponentDepth)\n");
    // No differing glyphs, an empty sample list and an equal head box, then equal maxp values. On
    // a mismatch the list shows up to five names, with "box " in front where only the bounding box
    // differs.
    EXPECT_EQ(verdict, "0 [] True\nTrue True\n");
    std::string ots = "ots-sanitize " + out + " " + out + ".ots >/dev/null 2>&1";
    // The tool's output is discarded, so its exit status alone decides; zero means that it
    // accepted the font.
    EXPECT_EQ(std::system(ots.c_str()), 0);
}
