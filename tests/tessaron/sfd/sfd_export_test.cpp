// An SFD font written by our own writer has what fontTools reads from the font FontForge makes of it
// (FontForge adds .null and nonmarkingreturn to the TrueType fonts it generates; they are left out).
#include "sfd_test_support.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/io/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// name is the stem of the fixture's files, flavour the extension of the generated font, and cff
// picks the outline format our writer uses to match it.
struct Case {
    const char* name;
    const char* flavour;
    bool cff;
};

} // namespace

TEST(SfdExport, WrittenFontsMatchTheFontsFontForgeGenerates)
{
    const std::string dir = sfdtest::fixtureDir();
    if (dir.empty())
        GTEST_SKIP() << "FontForge could not make the fixtures";
    const Case cases[] = {{"dejavu", "ttf", false}, {"liberation", "ttf", false}, {"noto", "ttf", false},
                          {"inter", "otf", true},   {"cantarell", "otf", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io::Parser parser(dir + "/" + c.name + ".sfd");
        ts::Options options;
        ASSERT_TRUE(parser.go(&options, true));
        ASSERT_EQ(parser.packages.size(), 1u);
        // As on every import, the font gets its .notdef and the special glyphs first before it is written.
        ts::Package* p = parser.packages[0];
        p->font->fixOrdering(p->style->metrics.upm, true, ts::Font::sortNone, false);
        std::stringstream out;
        ot::Writer writer(*p, &out);
        ot::Writer::Settings s;
        s.cff = c.cff;
        // The script pairs glyphs by name, so our font must carry its glyph names; fontTools would
        // otherwise make up names that match nothing.
        s.glyphNames = 1;
        ASSERT_TRUE(writer.go(s, false));
        const std::string ours = dir + "/" + c.name + ".ours." + c.flavour;
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // Python opens it.
        std::ofstream(ours, std::ios::binary) << out.str();
        const std::string theirs = dir + "/" + c.name + "." + c.flavour;
        // The outlines need not match point by point. Bounds may differ by 1 unit a side and the
        // area by 0.2 percent plus 2, so an area of 100000 may be off by 202; absolute areas leave
        // the contour direction out. Glyphs missing from our font, or empty in just one of the
        // two, are listed as bad, while extra glyphs in ours are allowed.
        const std::string verdict = sfdtest::python(
            "from fontTools.ttLib import TTFont\n"
            "from fontTools.pens.boundsPen import BoundsPen\n"
            "from fontTools.pens.areaPen import AreaPen\n"
            "a = TTFont('" + theirs + "'); b = TTFont('" + ours + "')\n"
            "print('upm', a['head'].unitsPerEm == b['head'].unitsPerEm)\n"
            "added = ('.notdef', '.null', 'nonmarkingreturn')\n"
            "ca = {u: n for u, n in a.getBestCmap().items() if n not in added}\n"
            "cb = {u: n for u, n in b.getBestCmap().items() if n in set(ca.values())}\n"
            "print('cmap', ca == cb)\n"
            "names = [n for n in a.getGlyphOrder() if n not in added]\n"
            "print('glyphs', set(names) <= set(b.getGlyphOrder()))\n"
            "print('advances', [n for n in names if n in b['hmtx'].metrics and a['hmtx'][n][0] != b['hmtx'][n][0]])\n"
            "ga, gb = a.getGlyphSet(), b.getGlyphSet()\n"
            "bad = []\n"
            "for n in names:\n"
            "    if n not in gb: bad.append(n); continue\n"
            "    pa, pb = BoundsPen(ga), BoundsPen(gb)\n"
            "    ga[n].draw(pa); gb[n].draw(pb)\n"
            "    if (pa.bounds is None) != (pb.bounds is None): bad.append(n); continue\n"
            "    if pa.bounds and max(abs(x - y) for x, y in zip(pa.bounds, pb.bounds)) > 1.0: bad.append(n); continue\n"
            "    aa, ab = AreaPen(ga), AreaPen(gb)\n"
            "    ga[n].draw(aa); gb[n].draw(ab)\n"
            "    if abs(abs(aa.value) - abs(ab.value)) > 0.002 * abs(aa.value) + 2: bad.append(n)\n"
            "print('outlines', bad)\n");
        // Comparing the whole output in one go also catches a Python error, and a failure prints
        // the names of the glyphs that differ.
        EXPECT_EQ(verdict, "upm True\ncmap True\nglyphs True\nadvances []\noutlines []\n");
    }
}
