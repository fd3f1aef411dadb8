// Fonts opened with their layout turned into feature text and written again: the writer compiles
// that text, so the written GSUB and GPOS come from our own text and compiler. HarfBuzz shapes
// with and without optional features as on the original, fontTools finds the same substitutions
// per feature, and OTS accepts the font.
#include "sfnt_test_util.h"

#include "../fresh_package.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace sfnttest;

namespace {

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

// Per feature (tag without its spaces), the single substitutions of its lookups, the first
// lookup's mapping winning, and its alternate sets in their order: the lists whose order and
// repeats the feature text must keep. A set of one alternate counts as a single substitution,
// which is how a compiler may write it.
char const* const kSubstitutions =
    "import sys\nfrom fontTools.ttLib import TTFont\n"
    "f = TTFont(sys.argv[1]); g = f['GSUB'].table; out = {}\n"
    "for fr in g.FeatureList.FeatureRecord:\n"
    "    m = out.setdefault(fr.FeatureTag.strip(), {})\n"
    "    for i in fr.Feature.LookupListIndex:\n"
    "        l = g.LookupList.Lookup[i]\n"
    "        for s in l.SubTable:\n"
    "            if l.LookupType == 7: s = s.ExtSubTable\n"
    "            if getattr(s, 'mapping', None):\n"
    "                for a, b in s.mapping.items(): m.setdefault(('s', a), b)\n"
    "            if getattr(s, 'alternates', None):\n"
    "                for a, b in s.alternates.items():\n"
    "                    if len(b) == 1: m.setdefault(('s', a), b[0])\n"
    "                    else: m.setdefault(('a', a), tuple(b))\n"
    "for t in sorted(out):\n"
    "    for k in sorted(out[t]): print(t, k[0], k[1], out[t][k])\n";

struct Case {
    char const* path;
    char const* sample;
    std::vector<char const*> features; // hb-shape --features lists, besides the defaults
};

} // namespace

TEST(ExportDecompiledLayout, FeatureTextCompilesToTheSameShaping)
{
    Case const cases[] = {
        // A feature tag with a leading space (" RQD"), Arabic joining forms, marks and kerning.
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Ψυχή Съешь ﬁne AVA ffi مرحبا ẫ", {"+dlig,+salt", "+hlig"}},
        // A class named after the mark feature, which a position rule would read as the keyword.
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "façade ẫ ǘ Ψ́", {}},
        // Single substitutions whose targets repeat (B and b both to b.sc), alternate sets.
        {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "Office Ωμέγα Жук 1/2 fish 0123",
         {"+smcp,+c2sc", "+onum,+frac", "+salt", "+aalt", "+sups,+zero"}},
        // Conjuncts, reph and i-matra selection through contexts calling contexts; a mark glyph
        // in one mark class of two attachment lookups.
        {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", "किसी हिन्दी र्क क्षत्रिय द्वारा श्री ँ",
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        if (!std::ifstream(c.path)) {
            ADD_FAILURE() << "missing " << c.path << " (scripts/install-deps.sh installs it)";
            continue;
        }
        testpkg::FreshPackage p;
        {
            ot::Parser::Settings s;
            s.featuresDecompile = true;
            std::ifstream is(c.path, std::ios::binary);
            ot::Parser parser(*p.package, &is, 0, 0);
            ASSERT_TRUE(parser.validate() && parser.go(s));
        }
        otl::LayoutFea* fea = p.font().getLayoutFea();
        ASSERT_TRUE(fea && fea->hasFeaText());
        // feaLib compiles the feature file the layout writes, against the original's glyphs.
        std::string const feaFile =
            testing::TempDir() + std::to_string(::getpid()) + "_decompiled_" + std::to_string(&c - cases) + ".fea";
        {
            std::ofstream fea_out(feaFile);
            ASSERT_TRUE(fea->writeFea(ts::Options::OTExportFeaFile(), fea_out));
        }
        EXPECT_EQ(runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                            "from fontTools.feaLib.builder import addOpenTypeFeatures\n"
                            "f = TTFont(sys.argv[1])\n"
                            "for t in ('GSUB', 'GPOS', 'GDEF'):\n"
                            "    if t in f: del f[t]\n"
                            "try:\n"
                            "    addOpenTypeFeatures(f, sys.argv[2]); print('compiled')\n"
                            "except Exception as e: print(str(e)[:400])\n",
                            std::string(c.path) + " " + feaFile),
                  "compiled\n");
        // Our compiler takes the text as it stands.
        {
            otl::LayoutFea work(*fea);
            otl::FeaErrorDescription d;
            EXPECT_TRUE(work.compileFeaText("font", &d, false, false))
                << d.blockName << " line " << d.line << ": " << d.message;
        }

        ot::Writer::Settings settings;
        settings.glyphNames = 1;
        std::stringstream out;
        ot::Writer w(*p.package, &out);
        ASSERT_TRUE(w.go(settings, true));
        std::string const file =
            testing::TempDir() + std::to_string(::getpid()) + "_decompiled_" + std::to_string(&c - cases) + ".ttf";
        writeFile(file, out.str());

        std::string const ots = "ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1";
        EXPECT_EQ(std::system(ots.c_str()), 0);
        std::string const expected = runPython(kSubstitutions, c.path);
        ASSERT_GT(expected.size(), 400u); // the oracle ran and found substitutions
        expectSameLines(runPython(kSubstitutions, file), expected, "substitutions");

        std::vector<std::string> runs = {""};
        for (char const* f : c.features) runs.push_back(std::string(" --features=") + f);
        for (std::string const& run : runs) {
            std::string const cmd = "hb-shape --no-glyph-names" + run + " ";
            EXPECT_EQ(shell(cmd + file + " '" + c.sample + "'"), shell(cmd + c.path + " '" + c.sample + "'")) << run;
        }
    }
}

// Class-based context rules whose called lookup is itself contextual (Noto Sans Devanagari's
// i-matra selection) can only name that lookup: spelled out inline they lost both the marked
// glyph and its replacement, and feaLib refused the text.
TEST(ExportDecompiledLayout, ContextCallingContextNamesItsLookup)
{
    char const* const path = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
    if (!std::ifstream(path)) {
        ADD_FAILURE() << "missing " << path << " (scripts/install-deps.sh installs it)";
        return;
    }
    testpkg::FreshPackage p;
    {
        ot::Parser::Settings s;
        s.featuresDecompile = true;
        std::ifstream is(path, std::ios::binary);
        ot::Parser parser(*p.package, &is, 0, 0);
        ASSERT_TRUE(parser.validate() && parser.go(s));
    }
    otl::LayoutFea* fea = p.font().getLayoutFea();
    ASSERT_TRUE(fea && fea->hasFeaText());
    std::string const feaFile = testing::TempDir() + std::to_string(::getpid()) + "_decompiled_deva.fea";
    std::string text;
    {
        std::ostringstream os;
        ASSERT_TRUE(fea->writeFea(ts::Options::OTExportFeaFile(), os));
        text = os.str();
        std::ofstream(feaFile) << text;
    }
    EXPECT_EQ(text.find(" by;"), std::string::npos);
    EXPECT_NE(text.find("sub ivowelsign00deva' lookup "), std::string::npos);
    EXPECT_EQ(runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                        "from fontTools.feaLib.builder import addOpenTypeFeatures\n"
                        "f = TTFont(sys.argv[1])\n"
                        "for t in ('GSUB', 'GPOS', 'GDEF'):\n"
                        "    if t in f: del f[t]\n"
                        "try:\n"
                        "    addOpenTypeFeatures(f, sys.argv[2]); print('compiled')\n"
                        "except Exception as e: print(str(e)[:400])\n",
                        std::string(path) + " " + feaFile),
              "compiled\n");
}
