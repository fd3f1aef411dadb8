// Layout and export-choice tables of written fonts: stored binary layout passed through, feature
// code compiled with its name records and context, generated optical bounds, custom, hinting and
// style-attribute tables; read back by fontTools, checked by OTS, shaped by HarfBuzz.
#include "read_package.h"
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace sfnttest;

namespace {

// The tests that use this font rely on its glyphs A, B, acute and Aacute, the last a composite.
std::string const kTiny = std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf";
std::string const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The raw bytes of one table of a font file, empty when it has none.
std::string tableBytes(std::string const& path, std::string const& tag)
{
    // The script goes through f.reader, which gives the bytes as they lie in the file; fontTools
    // would otherwise parse the table. They travel as hex digits because standard output is read
    // back as text. The tag is pasted between quotes into the script, so it must not contain one
    // itself.
    return runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                     "f = TTFont(sys.argv[1])\n"
                     "t = '" + tag + "'\n"
                     "sys.stdout.write(f.reader[t].hex() if t in f.reader.keys() else '')\n",
                     path);
}

// Turns pairs of hex digits back into bytes, so "b001" gives 0xB0 0x01. An empty string gives an
// empty result, a last digit without a partner is dropped, and std::stoi throws on a pair that
// does not begin with a hex digit.
std::string unhex(std::string const& h)
{
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// Exports the package into a temporary file and returns its path. The file name depends on the
// process and on the given name, so a loop that passes the same name again replaces its earlier
// file and has to read it before the next round.
std::string written(ts::Package& p, ot::Writer::Settings const& s, std::string const& name)
{
    std::stringstream out;
    ot::Writer w(p, &out);
    // The ASSERT macros can't be used in a function that returns a value. A failed export is
    // reported here, and the file is still written with whatever came out.
    EXPECT_TRUE(w.go(s, true));
    std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    writeFile(file, out.str());
    return file;
}

// True when OTS accepts the font, judged by the exit status alone. OTS puts its own copy beside
// the input with .ots appended.
bool otsPasses(std::string const& file)
{
    std::string const cmd = "ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Returns what the command prints on standard output, or an empty string when it can't be started.
// The exit status is not passed on, so callers judge by the text. The command runs through the
// shell, which is why texts given to it are quoted.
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

// Gives the font new feature code through its layout object. A second call on the same font
// replaces the first text, which the last test of this file uses.
void setFeatureCode(ts::Font& font, std::string const& code)
{
    std::istringstream in(code);
    font.getLayoutFea()->setFeaText(in, false, true);
}

} // namespace

TEST(ExportLayout, GlyphCharactersAndScripts)
{
    // Each row gives a glyph's name and perhaps a character of its own, then the character that
    // glyph_unicode should find and whether check_script accepts the script of that glyph. The
    // rows accept Latin, Greek, Cyrillic and Common; Hebrew, Arabic and glyphs without a character
    // are refused.
    struct Case {
        char const* name;
        uint32_t unicode; // given to the glyph, or 0xFFFFFFFF
        uint32_t expected;
        bool commonBound;
    } const cases[] = {
        {"a.sc", 0xFFFFFFFF, 'a', true},       // name before the dot
        {"f_i", 0xFFFFFFFF, 'f', true},        // first part of a ligature name
        {"f_i.alt", 0xFFFFFFFF, 'f', true},
        {"x", 0x05D0, 0x05D0, false},          // its own value wins over the name; Hebrew
        {"uni0416", 0xFFFFFFFF, 0x0416, true}, // Cyrillic
        {"alpha", 0xFFFFFFFF, 0x03B1, true},   // Greek
        {"period", 0xFFFFFFFF, '.', true},     // Common
        {".notdef", 0xFFFFFFFF, 0xFFFFFFFF, false},
        {"zzqx", 0xFFFFFFFF, 0xFFFFFFFF, false},
        {"uni0627", 0xFFFFFFFF, 0x0627, false}, // Arabic
    };
    for (Case const& c : cases) {
        ts::Glyph g(c.name);
        // The value 0xFFFFFFFF stands for "no character" on both sides of the table, so it must
        // not be added to the glyph as if it were one.
        if (c.unicode != 0xFFFFFFFF) g.addUnicode(c.unicode);
        EXPECT_EQ(ot::glyph_unicode(&g), c.expected) << c.name;
        EXPECT_EQ(ot::check_script(ot::glyph_script(&g)), c.commonBound) << c.name;
    }
    // A null glyph is allowed and counts as a glyph without a character.
    EXPECT_EQ(ot::glyph_unicode(nullptr), 0xFFFFFFFFu);
    EXPECT_FALSE(ot::check_script(-1));
}

TEST(ExportLayout, StoredBinaryTablesGoOutUnchangedAndShapeTheSame)
{
    auto p = readPackage(kDejaVu);
    ts::Font& font = *p->font;
    // The layout tables go into the font as raw bytes taken from the file itself, so that the
    // output can be compared with the same source byte for byte.
    for (char const* tag : {"GSUB", "GPOS", "GDEF"}) font.tables[tag] = unhex(tableBytes(kDejaVu, tag));
    auto const before = font.tables;
    size_t const glyphCount = font.glyphs.size();
    ot::Writer::Settings s;
    s.glyphNames = 1;
    std::string const file = written(*p, s, "stored_layout.ttf");
    EXPECT_EQ(font.tables, before); // the font's own tables come back after the build
    // Glyphs added or left out for the export must not show in the font afterwards.
    EXPECT_EQ(font.glyphs.size(), glyphCount);
    for (char const* tag : {"GSUB", "GPOS", "GDEF"}) EXPECT_EQ(tableBytes(file, tag), tableBytes(kDejaVu, tag)) << tag;
    EXPECT_TRUE(otsPasses(file));
    // The texts cover ligatures and kerning in Latin, then Greek, Cyrillic and accented letters.
    // They stand between single quotes in the command, so a new text must not contain that
    // character.
    for (char const* text : {"Efficient AVATAR Tô", "Καλημέρα κόσμε", "Съешь же ещё", "áéíóú"}) {
        // Without names hb-shape prints glyph indexes. Equal output therefore also needs the
        // written font to keep the glyph order of the source.
        std::string const cmd = std::string("hb-shape --no-glyph-names ");
        EXPECT_EQ(shell(cmd + file + " '" + text + "'"), shell(cmd + kDejaVu + " '" + text + "'")) << text;
    }
}

TEST(ExportLayout, FullLayoutOffAndIgnoredFeaturesLeaveTablesOut)
{
    auto p = readPackage(kTiny);
    setFeatureCode(*p->font, "feature liga { sub A B by Aacute; } liga;\nfeature kern { pos A B -50; } kern;\n");
    // Source 2 compiles the feature code and source 3 ignores it. The code holds one substitution
    // and one positioning rule, so it could fill both GSUB and GPOS; without the full layout GSUB
    // is left out.
    struct Case {
        int source;
        bool full;
        char const* tables;
    } const cases[] = {
        {2, true, "GPOS GSUB"}, // no glyph classes asked for: feature code makes no GDEF
        {2, false, "GPOS"},
        {3, true, ""},
    };
    for (Case const& c : cases) {
        ot::Writer::Settings s;
        s.featureSource = c.source;
        s.fullLayout = c.full;
        // With these three modes at 3 no generated kerning, mark or optical bounds feature joins
        // in, so the tables found come from the feature code alone. The empty result for source 3
        // depends on that.
        s.kernFeatureMode = 3;
        s.markFeatureMode = 3;
        s.opticalBoundsMode = 3;
        std::string const file = written(*p, s, "layout_modes.ttf");
        std::string const got = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                          "f = TTFont(sys.argv[1])\n"
                                          "print(' '.join(t for t in sorted(f.keys()) if t in ('GSUB','GPOS','GDEF')))\n",
                                          file);
        // The script sorts the tags, so GPOS comes before GSUB. With no layout table it prints
        // just the newline.
        EXPECT_EQ(got, std::string(c.tables) + "\n") << c.source << " " << c.full;
    }
}

TEST(ExportLayout, FeatureCodeCompilesWithItsNamesAndContext)
{
    auto p = readPackage(kTiny);
    // The liga and kern rules look at two glyphs each and ss01 at one, which is where the expected
    // usMaxContext of 2 comes from.
    setFeatureCode(*p->font, "feature liga { sub A B by Aacute; } liga;\n"
                             "feature ss01 { featureNames { name \"Accented A\"; }; sub A by Aacute; } ss01;\n"
                             "feature kern { pos A B -50; } kern;\n");
    ot::Writer::Settings s;
    s.featureSource = 2;
    s.glyphNames = 1;
    std::string const file = written(*p, s, "compiled_layout.ttf");
    EXPECT_TRUE(otsPasses(file));
    // Name IDs below 256 are reserved, so a feature's own name has to be given 256 or more. The
    // script uses the position of liga in the feature list as its lookup index. That works while
    // each feature has a single lookup and the lookups follow the same order; a feature added here
    // could break it.
    std::string const got = runPython(
        "import sys\nfrom fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1])\n"
        "gsub = f['GSUB'].table\n"
        "print(sorted({r.FeatureTag for r in gsub.FeatureList.FeatureRecord}))\n"
        "ss = [r.Feature for r in gsub.FeatureList.FeatureRecord if r.FeatureTag == 'ss01'][0]\n"
        "nid = ss.FeatureParams.UINameID\n"
        "print(nid >= 256, f['name'].getDebugName(nid))\n"
        "print(f['OS/2'].usMaxContext)\n"
        "lig = gsub.LookupList.Lookup[[r.FeatureTag for r in gsub.FeatureList.FeatureRecord].index('liga')]\n"
        "print({k: [(l.Component, l.LigGlyph) for l in v] for k, v in lig.SubTable[0].ligatures.items()})\n"
        "gpos = f['GPOS'].table\n"
        "pp = gpos.LookupList.Lookup[0].SubTable[0]\n"
        "print(pp.Coverage.glyphs, pp.PairSet[0].PairValueRecord[0].SecondGlyph, pp.PairSet[0].PairValueRecord[0].Value1.XAdvance)\n",
        file);
    EXPECT_EQ(got, "['liga', 'ss01']\nTrue Accented A\n2\n{'A': [(['B'], 'Aacute')]}\n['A'] B -50\n") << got;
}

TEST(ExportLayout, BrokenKernFeatureIsDroppedAndTheRestCompiles)
{
    auto p = readPackage(kTiny);
    // The value in the kern rule opens with "<" and is not closed, so this feature can't be
    // compiled while liga can.
    setFeatureCode(*p->font, "feature liga { sub A B by Aacute; } liga;\nfeature kern { pos A B <-50; } kern;\n");
    ot::Writer::Settings s;
    s.featureSource = 2;
    // The message about the second attempt goes to standard error, so capturing has to start
    // before the export and end right after it.
    testing::internal::CaptureStderr();
    std::string const file = written(*p, s, "broken_kern.ttf");
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Features compilation failed. Trying without the [kern] feature"), std::string::npos) << log;
    std::string const got = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                      "f = TTFont(sys.argv[1])\n"
                                      "tags = lambda t: sorted({r.FeatureTag for r in f[t].table.FeatureList.FeatureRecord}) if t in f else None\n"
                                      "print(tags('GSUB'), tags('GPOS'))\n",
                                      file);
    // The helper prints None for a missing table and [] for a table without features. GPOS is
    // therefore still written, but with no features in it.
    EXPECT_EQ(got, "['liga'] []\n");
}

TEST(ExportLayout, OpticalBoundsBecomeLfbdAndRtbd)
{
    auto p = readPackage(kTiny);
    // A value for the whole style. It applies to glyphs without a bound of their own, here on the
    // left side only.
    p->style->metrics.dict["OpticalLeft"] = 20;
    ts::Glyph* a = p->font->findName("A");
    ASSERT_TRUE(a && a->tsData() && a->tsData()->bodyLayer());
    ts::Glyph* b = p->font->findName("B");
    ASSERT_TRUE(b && b->tsData() && b->tsData()->bodyLayer());
    b->tsData()->bodyLayer()->opticalLeft = 15;
    b->tsData()->bodyLayer()->opticalRight = 7;
    ot::Writer::Settings s;
    s.glyphNames = 1;
    // The feature code is ignored, so what GPOS holds comes from the generated features.
    s.featureSource = 3;
    std::string const file = written(*p, s, "optical.ttf");
    EXPECT_TRUE(otsPasses(file));
    // A and acute (Latin and Common, with outlines of their own) share the class line; B has its
    // own values; the composite Aacute has no outline of its own and takes no bound.
    std::string const got = runPython(
        "import sys\nfrom fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1])\n"
        "g = f['GPOS'].table\n"
        "out = {}; seen_by = {}\n"
        "for r in g.FeatureList.FeatureRecord:\n"
        "    for i in r.Feature.LookupListIndex:\n"
        "        seen = seen_by.setdefault(r.FeatureTag, set()); fresh = i not in seen; seen.add(i)\n"
        "        if not fresh: continue\n"
        "        for st in g.LookupList.Lookup[i].SubTable:\n"
        "            vals = [st.Value] * len(st.Coverage.glyphs) if st.Format == 1 else st.Value\n"
        "            for n, v in zip(st.Coverage.glyphs, vals):\n"
        "                out.setdefault(r.FeatureTag, []).append((n, getattr(v, 'XPlacement', 0), getattr(v, 'XAdvance', 0)))\n"
        "for k in sorted(out): print(k, sorted(out[k]))\n",
        file);
    // The style's 20 comes out as -20, while B's own 15 and 7 keep their sign. A left bound
    // changes placement and advance together; a right bound changes the advance alone. No right
    // value is set for the style, so rtbd lists B alone. Several feature records may point to one
    // lookup, so the script counts a lookup once per tag.
    EXPECT_EQ(got, "lfbd [('A', -20, -20), ('B', 15, 15), ('acute', -20, -20)]\nrtbd [('B', 0, 7)]\n") << got;
}

TEST(ExportTables, CustomTablesFollowTheOutlineFlavour)
{
    auto p = readPackage(kTiny);
    ts::Font& font = *p->font;
    // Tables for both flavours are given at once, and each export has to pick the ones that fit
    // its outlines. The two fillers differ in their byte, so the output shows which one was
    // written.
    font.tables2["glyf"] = std::string(16, '\x01');
    font.tables2["CFF "] = std::string(16, '\x02');
    // The explicit length is needed because the data begins with zero bytes; a plain literal would
    // end at the first one.
    font.tables2["LTSH"] = std::string("\0\0\0\x06\x01\x01\x01\x01\x01\x01", 10);
    // The key is longer than a tag. The table goes out under its first four characters, zzzz.
    font.tables2["zzzz.note"] = "hello!";
    std::string head = unhex(tableBytes(kTiny, "head"));
    // The unitsPerEm field lies at byte 18 of head, high byte first: 0x0400 is 1024. The rest of
    // the table is the font's real one, so fontTools can still parse it.
    head[18] = 0x04; // unitsPerEm 1024
    head[19] = 0x00;
    font.tables2["head"] = head;

    std::string const tt = written(*p, {}, "custom.ttf");
    std::string const got = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                      "f = TTFont(sys.argv[1])\n"
                                      "print(sorted(t for t in f.reader.keys() if t in ('CFF ','LTSH','zzzz','glyf')))\n"
                                      "print(f['head'].unitsPerEm, f.reader['zzzz'])\n",
                                      tt);
    EXPECT_EQ(got, "['LTSH', 'glyf', 'zzzz']\n1024 b'hello!'\n");
    // A custom table takes the place of the one the build made, unless the flavour excludes its tag.
    EXPECT_EQ(tableBytes(tt, "glyf"), hex(font.tables2["glyf"]));

    // The same font again with PostScript outlines: now the custom CFF table is taken, while glyf
    // and LTSH, which belong to TrueType outlines, stay out.
    ot::Writer::Settings cff;
    cff.cff = true;
    std::string const otf = written(*p, cff, "custom.otf");
    std::string const kinds = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                        "f = TTFont(sys.argv[1])\n"
                                        "print(sorted(t for t in f.reader.keys() if t in ('CFF ','LTSH','zzzz','glyf')))\n",
                                        otf);
    EXPECT_EQ(kinds, "['CFF ', 'zzzz']\n");
    EXPECT_EQ(tableBytes(otf, "CFF "), hex(font.tables2["CFF "]));
}

TEST(ExportTables, HintingProgramsAndGasp)
{
    auto p = readPackage(kTiny);
    ts::FontHinting& h = p->font->hinting;
    h.fpgm = {char(0xB0), 0x00, 0x2C}; // PUSHB[0] 0, FDEF ... kept as bytes
    h.prep = {char(0xB0), 0x01};
    // Control values are 16-bit numbers with the high byte first, so these four bytes are the 16
    // and 32 of the first case.
    h.cvt = {0x00, 0x10, 0x00, 0x20};
    // These limits belong to the imported programs. They reach maxp together with them, and both
    // read 0 when the programs are left out.
    h.maxp.maxFunctionDefs = 3;
    h.maxp.maxStackElements = 40;
    // The first two rows differ in the imported programs alone, and gasp is there in both. The
    // last row shows that with hinting off the request for imported programs has no effect. In the
    // default gasp ranges 10 is smoothing without grid fitting, 5 is grid fitting without
    // smoothing, and 15 is both.
    struct Case {
        bool hinting;
        bool imported;
        char const* expected;
    } const cases[] = {
        {true, true, "gasp [(8, 10), (14, 5), (65535, 15)] cvt [16, 32] prep b0 01 fpgm b0 00 2c 3 40\n"},
        {true, false, "gasp [(8, 10), (14, 5), (65535, 15)] cvt None prep None fpgm None 0 0\n"},
        {false, true, "gasp None cvt None prep None fpgm None 0 0\n"},
    };
    for (Case const& c : cases) {
        ot::Writer::Settings s;
        s.hinting = c.hinting;
        s.writeImportedHinting = c.imported;
        s.compileVisualHinting = false; // the imported programs alone, nothing compiled
        std::string const file = written(*p, s, "hinting.ttf");
        std::string const got = runPython(
            "import sys\nfrom fontTools.ttLib import TTFont\n"
            "f = TTFont(sys.argv[1])\n"
            "g = sorted(f['gasp'].gaspRange.items()) if 'gasp' in f else None\n"
            "c = list(f['cvt '].values) if 'cvt ' in f else None\n"
            "r = lambda t: f.reader[t].hex(' ') if t in f.reader.keys() else None\n"
            "print('gasp', g, 'cvt', c, 'prep', r('prep'), 'fpgm', r('fpgm'), f['maxp'].maxFunctionDefs, f['maxp'].maxStackElements)\n",
            file);
        EXPECT_EQ(got, c.expected) << c.hinting << c.imported;
    }
    // One range of the font's own takes the place of the three default ones. Its limit 0xFFFF
    // makes it cover all sizes, and 0x000F is the 15 that fontTools reports.
    h.gasp.resize(1);
    h.gasp[0].set(0x000F);
    h.gasp[0].rangeMaxPPEM = 0xFFFF;
    std::string const own = written(*p, {}, "gasp.ttf");
    EXPECT_EQ(runPython("import sys\nfrom fontTools.ttLib import TTFont\nprint(TTFont(sys.argv[1])['gasp'].gaspRange)\n", own),
              "{65535: 15}\n");
}

// Glyphs without instructions of their own get compiled ones: Cantarell's PostScript-hinted
// outlines written as TrueType. FreeType runs the programs at many sizes; the hinted tops and
// bottoms of "H" sit on whole pixels.
TEST(ExportTables, TrueTypeInstructionsCompiledForGlyphsWithoutTheirOwn)
{
    std::string const path = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    struct Case {
        bool compile;
        char const* expected; // fontTools: programs present; H instructed; "I" (flagged) instructed
    } const cases[] = {
        {true, "fpgm True prep True cvt True H True I False\n"},
        {false, "fpgm False prep False cvt False H False I False\n"},
    };
    // The font is read again for each case, so the flag on "I" and whatever the export does start
    // from the same state.
    for (Case const& c : cases) {
        auto p = readPackage(path);
        for (ts::Glyph* g : p->font->glyphs)
            if (g->name == "I") g->flags["no_autohinting"] = true;
        ot::Writer::Settings s;
        s.glyphNames = 1;
        s.compileVisualHinting = c.compile;
        // The export is done here and not through written(), because FreeType needs the bytes in
        // memory as well as OTS and fontTools need the file.
        std::stringstream out;
        ot::Writer w(*p, &out);
        ASSERT_TRUE(w.go(s, true));
        std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_instructed.ttf";
        writeFile(file, out.str());
        EXPECT_TRUE(otsPasses(file));
        EXPECT_EQ(runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                            "f = TTFont(sys.argv[1]); g = f['glyf']\n"
                            "has = lambda n: hasattr(g[n], 'program') and len(g[n].program.getBytecode()) > 0\n"
                            "print('fpgm', 'fpgm' in f, 'prep', 'prep' in f, 'cvt', 'cvt ' in f, 'H', has('H'), 'I', has('I'))\n",
                            file),
                  c.expected);
        // FreeType reads from this string for as long as the face is open, so it is kept in a
        // variable that outlives the face.
        std::string const data = out.str();
        FT_Library lib;
        ASSERT_EQ(FT_Init_FreeType(&lib), 0);
        FT_Face face;
        ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<FT_Byte const*>(data.data()), FT_Long(data.size()), 0, &face), 0);
        FT_UInt const h = FT_Get_Char_Index(face, 'H');
        // Index 0 means that the character map has no entry for "H"; the measurements below would
        // then be those of .notdef.
        ASSERT_NE(h, 0u);
        int failures = 0, offGrid = 0;
        for (int ppem = 9; ppem <= 40; ++ppem) {
            ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)), 0);
            // FT_LOAD_NO_AUTOHINT keeps FreeType's own hinter out, so the result depends on the
            // programs in the font. The failures are summed over all glyphs at all 32 sizes.
            for (FT_Long i = 0; i < face->num_glyphs; ++i)
                if (FT_Load_Glyph(face, FT_UInt(i), FT_LOAD_NO_AUTOHINT)) ++failures;
            ASSERT_EQ(FT_Load_Glyph(face, h, FT_LOAD_NO_AUTOHINT), 0);
            FT_Outline const& o = face->glyph->outline;
            // Both start from the first point and not from 0, so an outline that lies wholly above
            // or below the baseline would still give its true limits.
            FT_Pos top = o.points[0].y, bottom = o.points[0].y;
            for (int k = 0; k < o.n_points; ++k) {
                top = std::max(top, o.points[k].y);
                bottom = std::min(bottom, o.points[k].y);
            }
            // Scaled outlines are measured in 64ths of a pixel, so a whole pixel leaves no
            // remainder: 640 is exactly 10 pixels, while 650 leaves 10. One edge off the grid is
            // enough to count the size.
            if (top % 64 || bottom % 64) ++offGrid;
        }
        EXPECT_EQ(failures, 0);
        // Unhinted, the same edges fall between pixels at some sizes.
        if (c.compile)
            EXPECT_EQ(offGrid, 0);
        else
            EXPECT_GT(offGrid, 0);
        // Released at the end of each case, the face before its library, and while the string with
        // the font data still exists.
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
}

// The visual hinter's side: stem widths gathered from the glyphs' hints become the control
// values, and the head flags say that instructions change the advances by size. The stem and
// the bar of "H", measured by fontTools on the source outline, are among the control values
// (within 5 %: the widths are the font's most frequent ones, not H's own).
TEST(ExportTables, VisualHinterFindsTheFontsStems)
{
    std::string const path = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    // The two lowest x values of "H" are the sides of its left stem. Its y values are the
    // baseline, the bottom and the top of the bar, and the top of the letter. With y values of 0,
    // 330, 410 and 700, say, the bar would measure 410 - 330 = 80.
    std::string const measured = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                           "from fontTools.pens.recordingPen import RecordingPen\n"
                                           "f = TTFont(sys.argv[1]); gs = f.getGlyphSet(); p = RecordingPen()\n"
                                           "gs[f.getBestCmap()[ord('H')]].draw(p)\n"
                                           "pts = [a[-1] for op, a in p.value if a]\n"
                                           "xs = sorted({round(x) for x, y in pts}); ys = sorted({round(y) for x, y in pts})\n"
                                           "print(xs[1] - xs[0], ys[2] - ys[1])\n",
                                           path);
    ASSERT_FALSE(measured.empty());
    for (int hinter : {1, 0}) {
        auto p = readPackage(path);
        // With the stored stem lists emptied and both directions set to automatic further down,
        // the widths have to come from the glyphs' hints and not from values read with the font.
        p->font->hinting.stemsH.clear();
        p->font->hinting.stemsV.clear();
        p->font->hinting.t1stemsH.clear();
        p->font->hinting.t1stemsV.clear();
        ot::Writer::Settings s;
        s.ttHinter = hinter;
        s.t1Autohint.hStems = ts::chAuto;
        s.t1Autohint.vStems = ts::chAuto;
        std::string const file = written(*p, s, "visual_hinter" + std::to_string(hinter) + ".ttf");
        EXPECT_TRUE(otsPasses(file));
        // The two measured widths are appended to the file name and arrive as further arguments of
        // the script. A width of 80 accepts control values from 76 to 84. The mask 0x18 selects
        // bits 3 and 4 of the head flags, and both have to be set.
        std::string const got = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                          "f = TTFont(sys.argv[1]); ws = [int(w) for w in sys.argv[2:]]\n"
                                          "c = list(f['cvt '].values) if 'cvt ' in f else []\n"
                                          "print(f['head'].flags & 0x18 == 0x18, [any(abs(v - w) <= w / 20 for v in c) for w in ws])\n",
                                          file + " " + measured);
        EXPECT_EQ(got, hinter == 1 ? "True [True, True]\n" : "False [False, False]\n") << hinter << " " << measured;
    }
}

TEST(ExportTables, ColourTablesOnlyWithColourGlyphs)
{
    auto p = readPackage(kTiny);
    ot::Writer::Settings s;
    // The colour format is asked for, but the font has no colour glyphs, so the request alone must
    // not create the two tables.
    s.colorFormats[1] = true;
    std::string const file = written(*p, s, "nocolour.ttf");
    std::string const got = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                      "f = TTFont(sys.argv[1])\nprint('COLR' in f, 'CPAL' in f)\n",
                                      file);
    EXPECT_EQ(got, "False False\n");
}

TEST(ExportTables, CffGlyphsWithoutHintsAreAutohinted)
{
    auto p = readPackage(kTiny); // TrueType outlines: no PostScript hints of their own
    std::string const stems = "import sys\nfrom fontTools.ttLib import TTFont\n"
                              "f = TTFont(sys.argv[1])\n"
                              "cs = f['CFF '].cff.topDictIndex[0].CharStrings\n"
                              "n = 0\n"
                              "for g in ('A', 'B'):\n"
                              "    c = cs[g]; c.decompile()\n"
                              "    n += sum(1 for t in c.program if isinstance(t, str) and 'stem' in t)\n"
                              "print(n > 0)\n";
    // The second export uses the same package after an autohinted one, so finding no stems in it
    // also shows that the first left no hints behind in the font.
    for (int mode : {1, 0}) {
        ot::Writer::Settings s;
        s.cff = true;
        s.autohintMode = mode;
        std::string const file = written(*p, s, "autohint.otf");
        EXPECT_TRUE(otsPasses(file));
        EXPECT_EQ(runPython(stems, file), mode ? "True\n" : "False\n") << mode;
    }
}

TEST(ExportTables, StyleAttributesOfTheDesignAxes)
{
    auto p = readPackage(kTiny);
    ot::Writer::Settings s;
    std::string const none = written(*p, s, "nostat.ttf");
    // The font has no design axes, so there is nothing for a STAT table to describe.
    EXPECT_EQ(runPython("import sys\nfrom fontTools.ttLib import TTFont\nprint('STAT' in TTFont(sys.argv[1]))\n", none),
              "False\n");
}

TEST(ExportTables, VariableFontKeepsItsAxesInStyleAttributes)
{
    std::string const path = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
    auto p = readPackage(path);
    // Without axes read from the source the comparison would say nothing about the writer.
    ASSERT_FALSE(p->style->axes.axes.empty());
    std::string const file = written(*p, {}, "stat.ttf");
    EXPECT_TRUE(otsPasses(file));
    // The script prefers fvar and falls back to STAT. The source has fvar; a file exported without
    // it is judged by its style attributes, so the same tags have to turn up in either table.
    std::string const script = "import sys\nfrom fontTools.ttLib import TTFont\n"
                               "f = TTFont(sys.argv[1])\n"
                               "print(sorted(a.axisTag for a in f['fvar'].axes) if 'fvar' in f else\n"
                               "      sorted(a.AxisTag for a in f['STAT'].table.DesignAxisRecord.Axis))\n";
    EXPECT_EQ(runPython(script, file), runPython(script, path));
}

TEST(ExportTables, VariationDataWithoutFvarIsLeftOut)
{
    // Inter variable with a feature variation added by fontTools: its GDEF holds an item
    // variation store, its GSUB feature variations. The font goes out at its default location
    // (no fvar), so both are cut, the delta tables stored with it are dropped, and what is left
    // is byte for byte the stored tables with the two offsets cleared.
    std::string const source = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
    std::string const path = testing::TempDir() + std::to_string(::getpid()) + "_featvar.ttf";
    // For the upper half of the weight range A is replaced by B, which gives GSUB its feature
    // variations. The source and the target path are passed as two arguments in one string.
    runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
              "from fontTools.varLib.featureVars import addFeatureVariations\n"
              "f = TTFont(sys.argv[1])\n"
              "addFeatureVariations(f, [([{'wght': (0.5, 1.0)}], {'uni0041': 'uni0042'})])\n"
              "f.save(sys.argv[2])\n",
              source + " " + path);
    auto p = readPackage(path);
    ts::Font& font = *p->font;
    for (char const* tag : {"GSUB", "GPOS", "GDEF"}) font.tables[tag] = unhex(tableBytes(path, tag));
    // Put among the custom tables, which an export otherwise passes through. Both hold deltas for
    // axes that only fvar would define.
    for (char const* tag : {"gvar", "HVAR"}) font.tables2[tag] = unhex(tableBytes(path, tag));
    ot::Writer::Settings s;
    s.glyphNames = 1;
    std::string const file = written(*p, s, "novar.ttf");
    EXPECT_TRUE(otsPasses(file));
    EXPECT_EQ(runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                        "f = TTFont(sys.argv[1])\n"
                        "print(sorted(t for t in ('fvar', 'gvar', 'HVAR', 'avar', 'MVAR') if t in f))\n"
                        "print(f['GDEF'].table.VarStore, f['GSUB'].table.FeatureVariations)\n",
                        file),
              "[]\nNone None\n");
    struct Cleared {
        // Offset 14 in GDEF is the 32-bit link to the item variation store, and offset 10 in GSUB
        // the one to the feature variations.
        char const* tag;
        size_t at; // where the cleared offset lies; 0: the table is unchanged
    } const cases[] = {{"GDEF", 14}, {"GSUB", 10}, {"GPOS", 0}};
    for (Cleared const& c : cases) {
        // Taken from the font after the export, which relies on the writer putting the stored
        // tables back as they were.
        std::string expected = font.tables[c.tag];
        ASSERT_GT(expected.size(), c.at + 4) << c.tag;
        if (c.at) {
            // The stored offset has to be set to begin with, or clearing it would prove nothing.
            EXPECT_NE(expected.substr(c.at, 4), std::string(4, '\0')) << c.tag;
            expected.replace(c.at, 4, std::string(4, '\0'));
        }
        EXPECT_EQ(tableBytes(file, c.tag), hex(expected)) << c.tag;
    }
    // At the default location the variation data changes nothing: kerning through the device
    // records and the substitutions shape as in the variable font.
    for (char const* text : {"AVATAR Tx", "Ὀδυσσεύς", "Съешь"}) {
        // The reference is the untouched source and not the file with the added substitution,
        // which is not active at the default weight.
        std::string const cmd = "hb-shape --no-glyph-names ";
        EXPECT_EQ(shell(cmd + file + " '" + text + "'"), shell(cmd + source + " '" + text + "'")) << text;
    }
}

TEST(ExportTables, SbixPicturesGiveOutlinelessGlyphsTheirCorners)
{
    // B loses its outline and gets a picture reaching past the font's box; A keeps its outline
    // beside a small picture. Pixels are 10 units (100 ppem in 1000 units).
    struct Picture {
        char const* glyph;
        bool dropOutline;
        int w, h;
        double x, top;
    } const pictures[] = {{"B", true, 70, 40, -30, 1200}, {"A", false, 5, 5, 100, 500}};
    for (bool sbix : {true, false}) {
        // Read anew in each round, because the pictures and the removed outline change the font
        // itself.
        auto p = readPackage(kTiny);
        for (Picture const& pic : pictures) {
            auto it = p->font->findGlyph(std::string(pic.glyph));
            ASSERT_TRUE(it != p->font->glyphs.end());
            ts::Glyph* g = *it;
            ts::Layer* layer = g->tsData()->activeLayer();
            if (pic.dropOutline) {
                // The outline exists twice, as shapes and as a TrueType record. Both have to go,
                // or B would still be written with its old points.
                layer->shapes.clear();
                if (ts::TrueTypeData* tt = g->ttData()) tt->init(true); // the outline read with the font
            }
            ts::Shape shape;
            shape.picture.create(pic.w, pic.h, 32);
            // At 32 bits a pixel takes four bytes, so a row of B's picture is filled with 280
            // bytes.
            for (int y = 0; y < pic.h; ++y) std::fill(shape.picture.row(uint32_t(y)), shape.picture.row(uint32_t(y)) + pic.w * 4, 0x7f);
            // The rows of a picture run downwards while font units run upwards, hence the negative
            // scale. B's 70 by 40 pixels reach from x = -30 to 670 and from y = 1200 down to 800.
            shape.matrix = ts::Matrix(10, 0, 0, -10, pic.x, pic.top);
            layer->shapes.push_back(shape);
        }
        ot::Writer::Settings s;
        s.glyphNames = 1;
        s.colorFormats[0] = sbix;
        std::string const file = written(*p, s, sbix ? "sbix_corners.ttf" : "no_sbix.ttf");
        EXPECT_TRUE(otsPasses(file));
        std::string const got =
            runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                      "f = TTFont(sys.argv[1]); g = f['glyf']\n"
                      "print('sbix' in f, list(g['B'].coordinates) if g['B'].numberOfContours else [], "
                      "g['B'].endPtsOfContours if g['B'].numberOfContours else [])\n"
                      "print(g['A'].numberOfContours, f['hmtx']['B'], f['hmtx']['A'])\n"
                      "h = f['head']; v = f['hhea']\n"
                      "print(h.xMin, h.yMax, h.xMax, v.minLeftSideBearing, v.xMaxExtent)\n",
                      file);
        // B gets two contours of one point each, at the lower left and the upper right corner of
        // its picture, which is enough to give it a box. The head limits and the smallest side
        // bearing follow from that: -30 + 700 gives the extent of 670. A keeps its single contour
        // and its bearing of 0. Without sbix B stays empty, and only that line is compared.
        if (sbix)
            EXPECT_EQ(got, "True [(-30, 800), (670, 1200)] [0, 1]\n1 (600, -30) (600, 0)\n-30 1200 670 -30 670\n");
        else
            EXPECT_EQ(got.substr(0, got.find('\n')), "False [] []");
    }
}

TEST(ExportTables, LegacyKernTableFromTheKerning)
{
    auto p = readPackage(kTiny);
    ts::Font& font = *p->font;
    // Kerning pairs refer to glyphs by nameID. The result of findName is used without a test, so
    // the name has to exist in the font.
    auto id = [&](char const* n) { return font.findName(n)->nameID; };
    font.kerning.pairs[ts::KerningObjectPair(ts::KerningObject(ts::glyphMode, id("A")),
                                             ts::KerningObject(ts::glyphMode, id("B")))] = -50;
    font.kerning.pairs[ts::KerningObjectPair(ts::KerningObject(ts::glyphMode, id("B")),
                                             ts::KerningObject(ts::glyphMode, id("A")))] = 30;
    // The pairs were changed directly, so flattened kerning from before must not be used for the
    // export.
    font.kerning.flatCache.clear();
    std::string const script = "import sys\nfrom fontTools.ttLib import TTFont\n"
                               "f = TTFont(sys.argv[1])\n"
                               "print(sorted(f['kern'].kernTables[0].kernTable.items()) if 'kern' in f else None)\n";
    struct Case {
        bool cff;
        bool table;
        char const* expected;
    } const cases[] = {
        {false, true, "[(('A', 'B'), -50), (('B', 'A'), 30)]\n"},
        {false, false, "None\n"},
        {true, true, "None\n"}, // PostScript outlines kern through GPOS only
    };
    for (Case const& c : cases) {
        ot::Writer::Settings s;
        s.glyphNames = 1;
        s.cff = c.cff;
        s.legacyKernTable = c.table;
        // Keeps the generated kern feature out, so the values can only be found in the old kern
        // table.
        s.kernFeatureMode = 3;
        std::string const file = written(*p, s, "legacy_kern.ttf");
        EXPECT_TRUE(otsPasses(file));
        EXPECT_EQ(runPython(script, file), c.expected) << c.cff << c.table;
    }
}

TEST(ExportLayout, KerningBecomesAGeneratedKernFeature)
{
    auto p = readPackage(kTiny);
    ts::Font& font = *p->font;
    auto id = [&](char const* n) { return font.findName(n)->nameID; };
    font.kerning.pairs[ts::KerningObjectPair(ts::KerningObject(ts::glyphMode, id("A")),
                                             ts::KerningObject(ts::glyphMode, id("B")))] = -50;
    // As the pair was added behind the kerning's back, its flattened form has to be worked out
    // again.
    font.kerning.flatCache.clear();
    // The kern mode keeps its default here, and that is what lets the feature be generated from
    // the pair. Glyph names are written because the check below looks for "A" in HarfBuzz's
    // output.
    ot::Writer::Settings s;
    s.glyphNames = 1;
    std::string const file = written(*p, s, "kern_feature.ttf");
    EXPECT_TRUE(otsPasses(file));
    // HarfBuzz applies the generated feature: B moves 50 units left of where it stood.
    std::string const plain = shell("hb-shape --features=-kern " + file + " AB");
    std::string const kerned = shell("hb-shape " + file + " AB");
    EXPECT_NE(plain, kerned);
    // The text "A=0+" is A from the first character with an advance and no offset: the kerning has
    // to change A's advance rather than shift the glyph.
    EXPECT_NE(kerned.find("A=0+"), std::string::npos) << kerned;
    std::string const got = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                      "f = TTFont(sys.argv[1])\n"
                                      "print(sorted({r.FeatureTag for r in f['GPOS'].table.FeatureList.FeatureRecord}))\n",
                                      file);
    EXPECT_EQ(got, "['kern']\n");
}

TEST(ExportLayout, AnExistingKernFeatureLeavesTheStoredTablesInPlace)
{
    auto p = readPackage(kTiny);
    setFeatureCode(*p->font, "feature kern { pos A B -70; } kern;\n");
    ot::Writer::Settings compile;
    compile.featureSource = 2;
    // A first export compiles the -70 rule, and its GPOS bytes are read back to serve as the
    // stored table.
    std::string const stored = unhex(tableBytes(written(*p, compile, "kern70.ttf"), "GPOS"));
    ASSERT_FALSE(stored.empty());
    // The feature code now says -50, the stored table -70: exporting the stored features keeps -70.
    setFeatureCode(*p->font, "feature kern { pos A B -50; } kern;\n");
    p->font->tables["GPOS"] = stored;
    // With default settings the stored table wins over both the feature code and a newly generated
    // feature. Either of those would give other bytes than the -70 table.
    std::string const file = written(*p, {}, "kern_stored.ttf");
    EXPECT_EQ(tableBytes(file, "GPOS"), hex(stored));
}
