// CFF tables written by the own writer from glyphs read out of real fonts: checked by OTS, read
// back by fontTools (outlines, charstring widths, names) and loaded by FreeType.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sstream>
#include <unistd.h>

#include "cff_test_util.h"
#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/CffDict.h"
#include "tessaron/sfnt/CffT2.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/t1/Engine.h"

namespace {

// Our dump and fontTools' agree on everything but the closing line back to the start point, which
// a charstring may or may not spell out.
std::string withoutClosingLines(std::string const& text)
{
    // The start point is kept as the text after "M ", and the check runs when Z arrives, while the
    // last stored line is still the one before it. After "M 0.000 0.000", a final "L 0.000 0.000"
    // is dropped; a closing curve stays, because its line begins with C.
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line, start;
    std::string out;
    while (std::getline(in, line)) {
        if (line.rfind("M ", 0) == 0) start = line.substr(2);
        if (line == "Z" && !lines.empty() && lines.back() == "L " + start) lines.pop_back();
        lines.push_back(line);
    }
    for (auto const& l : lines) out += l + "\n";
    return out;
}

std::string wrapIntoFont(std::string const& original, std::string const& cffBytes, std::string const& outPath)
{
    std::string cffPath = outPath + ".cff";
    sfnttest::writeFile(cffPath, cffBytes);
    return sfnttest::python("from fontTools.ttLib import TTFont, newTable\n"
                            "f = TTFont('" + original + "')\n"
                            "t = newTable('CFF ')\n"
                            "t.decompile(open('" + cffPath + "', 'rb').read(), f)\n"
                            "f['CFF '] = t\n"
                            "f.save('" + outPath + "')\n"
                            "print('ok')\n");
}

// The result of one write. Each pointer in `glyphs` has had a clone() taken for it, and the tests
// match that with a remove() at their end.
struct Written {
    std::string bytes;
    std::vector<ts::Glyph*> glyphs;
};

// Fills a fresh table with the names, flags, metrics, hinting and glyphs of the loaded one and
// serialises it. The charstrings are thus made from the glyph objects and not copied from the
// source table.
Written writeFromFont(cfftest::OpenFont& font)
{
    ot::tCff w;
    w.file = font.file.get();
    w.names = font.cff->names;
    w.flags = font.cff->flags;
    w.metrics = font.cff->metrics;
    w.hinting = font.cff->hinting;
    for (ts::Glyph* g : font.cff->glyphs) {
        // The same glyph object is now listed by two tables, so a clone() is taken for the second
        // one.
        g->clone();
        w.glyphs.push_back(g);
    }
    w.setAdobe(false);
    // recalc() has to come before put(): it settles the glyph list, the SIDs and the default and
    // nominal widths that the written table depends on.
    w.recalc();
    std::ostringstream os;
    ot::Stream s(static_cast<std::ostream*>(&os));
    w.put(&s);
    Written r;
    r.bytes = os.str();
    for (ts::Glyph* g : w.glyphs) {
        // `w` goes away when this function returns, so the glyphs handed to the caller get a
        // clone() of their own.
        g->clone();
        r.glyphs.push_back(g);
    }
    return r;
}

class CffWritesRealFonts : public testing::TestWithParam<std::string> {};

TEST_P(CffWritesRealFonts, OtsFontToolsAndFreeTypeAccept)
{
    std::string const path = GetParam();
    cfftest::OpenFont font(path);
    ASSERT_NE(font.cff, nullptr);
    Written w = writeFromFont(font);
    ASSERT_FALSE(w.bytes.empty());
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's files.
    std::string out = std::string(testing::TempDir()) + "cff_written_" + std::to_string(::getpid()) + ".otf";
    ASSERT_EQ(wrapIntoFont(path, w.bytes, out), "ok\n");

    // The sanitised font is thrown away; only the exit status and the messages matter. Sending
    // stderr to the pipe puts those messages into the failure text.
    std::string ots = std::string("ots-sanitize ") + out + " /dev/null 2>&1";
    FILE* p = popen(ots.c_str(), "r");
    std::string otsText;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) otsText.append(buf, n);
    // pclose gives the wait status of the command, which is 0 only when it ran and exited with 0.
    int rc = pclose(p);
    EXPECT_EQ(rc, 0) << otsText;

    std::string ours;
    for (unsigned i = 0; i < w.glyphs.size(); ++i) ours += cfftest::dump(*w.glyphs[i], i);
    std::string theirs = cfftest::fontToolsDump(out, "--cffwidth");
    EXPECT_EQ(withoutClosingLines(ours), withoutClosingLines(theirs));

    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, out.c_str(), 0, &face), 0);
    EXPECT_EQ(face->num_glyphs, static_cast<long>(w.glyphs.size()));
    int failures = 0;
    // Glyphs are loaded in font units, so no size has to be set on the face first. Failures are
    // counted, so that a broken font gives one failed check and not one per glyph.
    for (long g = 0; g < face->num_glyphs; ++g)
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) ++failures;
    EXPECT_EQ(failures, 0);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    for (ts::Glyph* g : w.glyphs) g->remove();
    std::remove(out.c_str());
    std::remove((out + ".cff").c_str());
}

INSTANTIATE_TEST_SUITE_P(Fonts, CffWritesRealFonts,
                         testing::Values("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                                         "/usr/share/fonts/opentype/inter/Inter-Italic.otf"));

TEST(CffWrite, StemHintsReachTheCharstrings)
{
    std::string const path = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    cfftest::OpenFont font(path);
    ASSERT_NE(font.cff, nullptr);
    Written w = writeFromFont(font);
    std::string out = std::string(testing::TempDir()) + "cff_hints_" + std::to_string(::getpid()) + ".otf";
    ASSERT_EQ(wrapIntoFont(path, w.bytes, out), "ok\n");
    // fontTools decompiles every charstring; glyphs with stems in the source keep stems.
    std::string script = std::string(ORVANTA_PYTHON) +
                         " -c \"import sys\nfrom fontTools.ttLib import TTFont\n"
                         "f = TTFont(sys.argv[1]); cs = f['CFF '].cff.topDictIndex[0].CharStrings\n"
                         "n = 0\nfor name in cs.keys():\n    c = cs[name]; c.decompile()\n"
                         "    n += any(op in ('hstem', 'vstem') for op in c.program)\n"
                         "print(n > len(cs.keys()) // 2)\" " + out;
    FILE* p = popen(script.c_str(), "r");
    char buf[64] = {};
    std::string got;
    while (std::fgets(buf, sizeof buf, p)) got += buf;
    pclose(p);
    // A script that raises an error prints nothing to stdout, so `got` is then empty and the check
    // fails.
    EXPECT_EQ(got, "True\n");
    for (ts::Glyph* g : w.glyphs) g->remove();
    std::remove(out.c_str());
    std::remove((out + ".cff").c_str());
}

TEST(CffWrite, DefaultAndNominalWidths)
{
    cfftest::OpenFont font("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf");
    ASSERT_NE(font.cff, nullptr);
    ot::tCff w;
    w.file = font.file.get();
    for (int i = 0; i < 102; ++i) {
        auto* g = new ts::Glyph();
        g->setName(i == 0 ? ".notdef" : "g" + std::to_string(i));
        // Glyphs 0 to 99 are 500 wide and the last two 600, which makes 500 the clear choice for
        // the default width.
        g->advanceWidth = i < 100 ? 500 : 600;
        w.glyphs.push_back(g);
    }
    w.setAdobe(false);
    w.recalc();
    EXPECT_EQ(w.impl->defaultWidthX, 500);
    // Charstrings store a width as its difference from the nominal width. 607 is 500 + 107, so a
    // width of 600 is stored as -7, well inside the range -107 to 107 that fits a one-byte
    // operand. Glyphs of the default width need no width operand at all.
    EXPECT_EQ(w.impl->nominalWidthX, 607);
    // Names that are not standard strings get SIDs from 391 in glyph order.
    EXPECT_EQ(w.impl->sids[1], 391);
    // Glyph 0 is .notdef, a standard string, so glyph 1 gets 391 and glyph 101 gets 391 + 100.
    EXPECT_EQ(w.impl->sids[101], 491);
}

TEST(CffWrite, NotdefIsAddedAndCounted)
{
    cfftest::OpenFont font("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf");
    ot::tCff w;
    w.file = font.file.get();
    w.metrics.upm = 1000;
    // No .notdef is given, so recalc() has to put one in front and move these three to positions 1
    // to 3.
    for (std::string name : {"a", "b", "c"}) {
        auto* g = new ts::Glyph();
        g->setName(name);
        w.glyphs.push_back(g);
    }
    w.setAdobe(false);
    w.recalc();
    ASSERT_EQ(w.glyphs.size(), 4u);
    EXPECT_EQ(w.glyphs[0]->name, ".notdef");
    EXPECT_EQ(w.glyphs[0]->advanceWidth, 500);
    // The writer was given the source font's file object, so recalc() changes the glyph count in
    // that font's maxp in memory; the font on disk is not touched.
    auto* maxp = static_cast<ot::tMaxp*>(font.file->getTable(ot::Tag("maxp"), false));
    EXPECT_EQ(maxp->numGlyphs, 4);
    // The names a, b and c are standard strings with fixed SIDs, so none of them takes a number
    // from 391 on. Entry 0 belongs to .notdef and is skipped.
    EXPECT_EQ((std::vector<uint16_t>(w.impl->sids.begin() + 1, w.impl->sids.end())),
              (std::vector<uint16_t>{66, 67, 68}));
    std::ostringstream os;
    ot::Stream s(static_cast<std::ostream*>(&os));
    w.put(&s);
    // Read back through our reader: the same names.
    std::istringstream is(os.str());
    ot::Stream in(static_cast<std::istream*>(&is));
    ot::tCff back;
    back.offset = 0;
    // There is no table directory here, so offset and length are set by hand to cover the whole
    // stream.
    back.length = static_cast<uint32_t>(os.str().size());
    back.get(&in);
    ASSERT_EQ(back.glyphs.size(), 4u);
    EXPECT_EQ(back.glyphs[3]->name, "c");
}

}  // namespace

namespace {

// Runs a charstring made by the engine back through the interpreter.
std::vector<ts::Node> reread(std::vector<char> const& bytes)
{
    // The interpreter draws into a scratch glyph. The nodes of all contours are copied into one
    // flat list before that glyph is removed; a Move node marks where each contour begins.
    auto* g = new ts::Glyph();
    ot::CffDict d;
    d.assign(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<uint32_t>(bytes.size()), 515);
    ot::CffT2 t2(&d, g, nullptr, nullptr, false);
    t2.go();
    std::vector<ts::Node> nodes;
    for (auto const& s : g->tsDataCreate()->bodyLayerStrict()->shapes)
        for (auto const& c : s.contours) nodes.insert(nodes.end(), c.nodes.begin(), c.nodes.end());
    g->remove();
    return nodes;
}

TEST(CffEngine, QuadraticContoursBecomeCubics)
{
    auto* g = new ts::Glyph();
    g->setName("q");
    ts::Contour c;
    // A quadratic segment becomes a cubic whose control points lie two thirds of the way from each
    // end to the quadratic one. From (0,0) and (300,300) towards (300,0) that gives (200,0) and
    // (300,100).
    c.addNode(ts::Node::On, ts::Point(0, 0));
    c.addNode(ts::Node::Off, ts::Point(300, 0));
    c.addNode(ts::Node::On, ts::Point(300, 300));
    // Only off-curve points: a circle-like contour whose on-curve points are the midpoints.
    ts::Contour offs;
    for (auto p : {ts::Point(600, 0), ts::Point(900, 0), ts::Point(900, 300), ts::Point(600, 300)})
        offs.addNode(ts::Node::Off, p);
    ts::Shape shape(c);
    shape.addContour(offs);
    g->tsDataCreate()->bodyLayerStrict()->shapes.push_back(shape);
    ps::Engine e;
    e.outline.setOptions(true, true, true, true, false);
    e.outline.setRounding(ps::Charstring::fractions);
    e.process(g, ts::GlyphsR());
    e.render();
    ASSERT_EQ(e.charstrings.size(), 1u);
    auto nodes = reread(e.charstrings[0]->bytes);
    // The first contour gives a move and one curve of three nodes, with no closing line. The
    // second gives a move and four curves, 1 + 4 * 3 = 13 nodes.
    ASSERT_EQ(nodes.size(), 4u + 13u);
    EXPECT_EQ(nodes[1].kind, ts::Node::Curve);
    EXPECT_EQ(nodes[1].point, ts::Point(200, 0));
    EXPECT_EQ(nodes[2].point, ts::Point(300, 100));
    EXPECT_EQ(nodes[3].point, ts::Point(300, 300));
    // The second contour starts midway between its first two points.
    EXPECT_EQ(nodes[4].kind, ts::Node::Move);
    EXPECT_EQ(nodes[4].point, ts::Point(750, 0));
    // The last curve comes back to the start point, so the contour is closed without an extra
    // line.
    EXPECT_EQ(nodes.back().point, ts::Point(750, 0));
    EXPECT_FALSE(e.fontBox.isEmpty());
    EXPECT_EQ(e.fontBox.right, 900);
    g->remove();
}

}  // namespace
