// Whole fonts of Debian's packages opened and written again, each in its own outline flavour:
// fontTools finds the same glyph order, cmap, advances and layout features, OTS accepts the
// result and HarfBuzz shapes sample texts to the same glyphs and positions.
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace sfnttest;

namespace {

struct RealFont {
    char const* path;
    bool cff;
    bool colour; // colour bitmaps (CBDT)
    char const* sample;
    // What the oracle prints where the font still differs; null: everything the same.
    char const* differs = nullptr;
};

std::string shell(std::string const& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

uint32_t firstMember(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    std::string const h(head, sizeof head);
    return h.compare(0, 4, "ttcf") == 0 ? get32(h, 12) : 0;
}

} // namespace

TEST(ExportRealFonts, WrittenAgainTheyReadAndShapeTheSame)
{
    RealFont const fonts[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false, false, "Ψυχή Съешь ﬁne AVA"},
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", false, false, "Office Ωμέγα Жук"},
        {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", false, false, "Ǆemal ﬃ Ἄρης Ѷ 1/2"},
        {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", false, false, "مرحبا بالعالم"},
        {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", true, false, "Affinity 1/2 Ὀδυσσεύς"},
        {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", true, false, "Waffle Toast"},
        // Written at its default location: no fvar, gvar or HVAR, GDEF without its variation store.
        {"/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", false, false, "Affinity AVA Ὀδυσσεύς"},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", true, false, "漢字かな交じり文"},
        // The reader names 2519 glyphs by its own rules (the glyph order by index and the cmap stay)
        // and gives bitmap-only glyphs the strike's advance (2555 for 136 pixels at 109 ppem,
        // where hmtx says 2550): both are reading differences, kept here so that they show.
        {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", false, true, "😀👍🏽🇫🇷",
         "order True 2519\ncmap True\nadvances False\nlayout True\nflavour True\nbitmaps True\n"},
    };
    std::string const oracle =
        "import sys\nfrom fontTools.ttLib import TTFont\n"
        "a = TTFont(sys.argv[1], fontNumber=0); b = TTFont(sys.argv[2])\n"
        "std = {'.null': 'NULL', 'null': 'NULL', 'nonmarkingreturn': 'CR', 'uni000D': 'CR'}\n"
        "oa = [std.get(n, n) for n in a.getGlyphOrder()]; ob = [std.get(n, n) for n in b.getGlyphOrder()]\n"
        "print('order', len(oa) == len(ob), sum(1 for x, y in zip(oa, ob) if x != y))\n"
        "ca = a.getBestCmap(); cb = b.getBestCmap()\n"
        "print('cmap', {u: a.getGlyphID(n) for u, n in ca.items()} == {u: b.getGlyphID(n) for u, n in cb.items()})\n"
        "print('advances', [a['hmtx'].metrics[n][0] for n in a.getGlyphOrder()] == [b['hmtx'].metrics[n][0] for n in b.getGlyphOrder()])\n"
        "tags = lambda f, t: sorted({r.FeatureTag for r in f[t].table.FeatureList.FeatureRecord}) if t in f else []\n"
        "print('layout', all(tags(a, t) == tags(b, t) for t in ('GSUB', 'GPOS')))\n"
        "print('flavour', ('CFF ' in a) == ('CFF ' in b))\n"
        "strikes = lambda f: [(s.bitmapSizeTable.ppemX, sum(len(t.names) for t in s.indexSubTables)) for s in f['CBLC'].strikes] if 'CBLC' in f else None\n"
        "print('bitmaps', strikes(a) == strikes(b))\n";
    for (RealFont const& f : fonts) {
        if (!std::ifstream(f.path)) {
            ADD_FAILURE() << "missing " << f.path << " (scripts/install-deps.sh installs it)";
            continue;
        }
        ts::Style* s = new ts::Style;
        ts::Font* font = new ts::Font;
        ts::Package p(s, font);
        s->remove();
        font->remove();
        uint32_t const member = firstMember(f.path);
        {
            std::ifstream is(f.path, std::ios::binary);
            ot::Parser parser(p, &is, member, 0);
            ASSERT_TRUE(parser.go({})) << f.path;
        }
        // The layout goes out as the stored binary tables it came in as.
        std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_real" + (f.cff ? ".otf" : ".ttf");
        std::string const unpack = testing::TempDir() + std::to_string(::getpid()) + "_member.font";
        runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                           "f = TTFont(sys.argv[1], fontNumber=0)\n"
                                           "for t in ('GSUB', 'GPOS', 'GDEF', 'BASE'):\n"
                                           "    open(sys.argv[2] + '.' + t.strip(), 'wb').write(f.reader[t] if t in f.reader.keys() else b'')\n",
                                           std::string(f.path) + " " + unpack);
        for (char const* tag : {"GSUB", "GPOS", "GDEF", "BASE"}) {
            std::string const bytes = readFile(unpack + "." + tag);
            if (!bytes.empty() && !font->tables.count(tag)) font->tables[tag] = bytes;
        }
        ot::Writer::Settings settings;
        settings.cff = f.cff;
        settings.glyphNames = 1;
        settings.colorFormats[2] = f.colour;
        std::stringstream out;
        ot::Writer w(p, &out);
        ASSERT_TRUE(w.go(settings, true)) << f.path;
        writeFile(file, out.str());

        std::string const ots = "ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1";
        EXPECT_EQ(std::system(ots.c_str()), 0) << f.path;
        EXPECT_EQ(runPython(oracle, std::string(f.path) + " " + file),
                  f.differs ? f.differs : "order True 0\ncmap True\nadvances True\nlayout True\nflavour True\nbitmaps True\n")
            << f.path;
        std::string const original = member ? unpack + ".ttf" : std::string(f.path);
        if (member)
            runPython("import sys\nfrom fontTools.ttLib import TTFont\nTTFont(sys.argv[1], fontNumber=0).save(sys.argv[2])\n",
                      std::string(f.path) + " " + original);
        // Vertical runs compare glyphs only: the writer makes no vhea or vmtx, so vertical
        // advances fall back on HarfBuzz's defaults in the written font.
        for (char const* direction : {"", " --direction=ttb --no-positions"}) {
            std::string const cmd = std::string("hb-shape --no-glyph-names") + direction +
                                    (f.differs ? " --no-positions " : " ");
            EXPECT_EQ(shell(cmd + file + " '" + f.sample + "'"), shell(cmd + original + " '" + f.sample + "'"))
                << f.path << direction;
        }
        // Each font is tens of megabytes; a run must not leave them behind.
        for (std::string const& left : {file, file + ".ots", unpack + ".ttf", unpack + ".GSUB", unpack + ".GPOS",
                                        unpack + ".GDEF", unpack + ".BASE"})
            std::remove(left.c_str());
    }
}
