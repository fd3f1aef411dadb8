// The kerning that the OpenType reader takes from real fonts goes through a master's kerning block
// and back unchanged, and for Liberation Sans still equals fontTools' reading of the GPOS pairs.
#include "model/package_blocks_helpers.h"
#include "model/opened_font.h"

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/sfnt/Parser.h"

#include <QFile>

#include <algorithm>
#include <fstream>
#include <memory>

using namespace blocktest;
using modeltest::OpenedFont;
using modeltest::decompilingSettings;
using modeltest::openFont;

namespace {

// Kerning is read from installed fonts, written as a master's kerning block and read back. The
// result is compared either with the kerning that went in or with text lines that a Python script
// makes from the same font file with fontTools. For that comparison glyphPairLines and
// classPairLines must print exactly the format of their script, with glyph indices in place of
// names, so a change to one side needs the same change on the other. The glyph class's static data
// is set up before a font is opened, and a font that is not installed skips its test.
bool open(const char* path, OpenedFont& out)
{
    ot::Parser::Settings s = decompilingSettings();
    // Both switches are set on top of the shared settings, since the tests below need the font's
    // kerning filled and assert that it holds enough pairs.
    s.readKerningFromFeature = true;
    s.readKerningFromTable = true;
    return openFont(path, out, s);
}

// Sorted "left right value" lines of glyph indices of the kerning's glyph pairs.
std::string glyphPairLines(ts::Font& font, const ts::Kerning& k)
{
    // Maps a glyph's name id to its position in the font. The script numbers glyphs by the file's
    // glyph order, so the lines agree only while font.glyphs keeps that order.
    std::map<unsigned, int> index;
    int i = 0;
    for (ts::Glyph* g : font.glyphs)
        index[g->nameID] = i++;
    std::vector<ts::KerningIDPair> pairs;
    k.getGlyphPairs(pairs);
    std::vector<std::string> lines;
    // Both ids are looked up before use because operator[] would add an unknown id with index 0,
    // and the pair would then be printed as one of the first glyph.
    for (const auto& p : pairs)
        if (index.count(p.left) && index.count(p.right))
            lines.push_back(std::to_string(index[p.left]) + " " + std::to_string(index[p.right]) + " " +
                            std::to_string(int(p.value)));
    // Sorted as text, as the script does: "10 2 -5" comes before "9 2 -5". Sorting by number on
    // one side only would make equal pairs compare as different.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// fontTools: the first value of each glyph pair of the kern feature's format 1 subtables; the
// kerning keeps right-to-left pairs (a right-to-left lookup, or a value that also moves the glyph)
// swapped.
std::string fontToolsFormat1Pairs(const char* path)
{
    // A lookup can be listed by several kern features, so seen makes each count once. setdefault
    // keeps the first value of a pair: with -20 first and -30 in a later subtable, -20 stays. A
    // first value of 0 also blocks later ones, and zero pairs are left out only at the end. A
    // right-to-left pair (5, 7) is stored as (7, 5).
    const char* script = "import sys\n"
                         "from fontTools.ttLib import TTFont\n"
                         "f = TTFont(sys.argv[1]); order = {n: i for i, n in enumerate(f.getGlyphOrder())}\n"
                         "g = f['GPOS'].table; seen = set(); pairs = {}\n"
                         "for fr in g.FeatureList.FeatureRecord:\n"
                         "    if fr.FeatureTag != 'kern': continue\n"
                         "    for i in fr.Feature.LookupListIndex:\n"
                         "        if i in seen: continue\n"
                         "        seen.add(i)\n"
                         "        for s in g.LookupList.Lookup[i].SubTable:\n"
                         "            if s.Format != 1: continue\n"
                         "            for l, ps in zip(s.Coverage.glyphs, s.PairSet):\n"
                         "                for r in ps.PairValueRecord:\n"
                         "                    v = getattr(r.Value1, 'XAdvance', 0) if r.Value1 else 0\n"
                         "                    key = (order[l], order[r.SecondGlyph])\n"
                         "                    if (g.LookupList.Lookup[i].LookupFlag & 1) or getattr(r.Value1, 'XPlacement', 0):\n"
                         "                        key = key[::-1]\n"
                         "                    pairs.setdefault(key, v)\n"
                         "lines = sorted('%d %d %d' % (l, r, v) for (l, r), v in pairs.items() if v)\n"
                         "print(''.join(x + '\\n' for x in lines), end='')\n";
    QProcess py;
    // With -c the script itself is not in sys.argv[1]; the font's path is. The arguments go to the
    // process as a list, without a shell, so the script's quotes and line breaks need no escaping.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), QString::fromUtf8(path)});
    // Waits at most two minutes. If Python or fontTools cannot run, the output is empty, and the
    // line count that the caller asserts stops the test before anything is compared.
    py.waitForFinished(120000);
    return py.readAllStandardOutput().toStdString();
}

// Keeps glyph ids as they are, because the kerning written and the one read use the same name
// table. Keying by name leaves the order of the groups out of the comparison.
std::map<std::string, std::pair<int, std::set<unsigned>>> groupsOf(const ts::Kerning& k)
{
    std::map<std::string, std::pair<int, std::set<unsigned>>> out;
    for (const ts::KerningGlyphGroup& g : k.groups)
        out[g.name()] = {int(g.mode), g.glyphSet};
    return out;
}

// Through the block in all three forms; the kerning read equals the one written.
void expectKerningSurvives(OpenedFont& f, const ts::Kerning& k)
{
    // Name indexes, text names and JSON, in this order.
    for (int mode : {2, 3, 5}) {
        SCOPED_TRACE(mode);
        StorageInfo storage(mode);
        // The name table the package writer collects before a save.
        for (const ts::Glyph* g : f.package->font->glyphs)
            storage.appendName(QString::fromStdString(g->name));
        // Group names go into the table too: a pair's side can be a group, and with name indexes
        // it can only be written as a position in this table.
        for (const ts::KerningGlyphGroup& g : k.groups)
            storage.appendName(QString::fromStdString(g.name()));
        const QByteArray bytes =
            mode == 5 ? writeJson([&](BlockWriter& w) { f.impl->writeKerningInfo(w, &k, w.storage()); })
                      : writeBinary([&](BlockWriter& w) { f.impl->writeKerningInfo(w, &k, &storage); }, mode, &storage);
        // A new object for each form, so pairs left from an earlier form cannot hide a loss.
        ts::Kerning back;
        const auto body = [&](BlockReader& r) {
            int tag = 0;
            if (!r.readTag(tag) || tag != 9 || !r.dictOpen())
                return false;
            const bool ok = f.impl->readKerningInfo(r, &back);
            r.dictClose();
            return ok;
        };
        // ASSERT_TRUE leaves only this function, not the test that called it, so code placed after
        // a call would still run following a failed read.
        ASSERT_TRUE(mode == 5 ? readJson(bytes, body) : readBinary(bytes, body, mode, &storage));
        EXPECT_EQ(groupsOf(back), groupsOf(k));
        EXPECT_EQ(back.pairs, k.pairs);
        // Only the first five messages are printed, since a large font could otherwise fill the
        // log with one line for each pair.
        EXPECT_EQ(f.impl->droppedKerningPairs, 0) << f.impl->loadMessages.mid(0, 5).join("\n").toStdString();
    }
}

class KerningFonts : public ::testing::TestWithParam<const char*> {
protected:
    // Run for each font of the suite, before the test body opens the font.
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(KerningFonts, KerningSurvivesTheBlock)
{
    if (!QFile::exists(QString::fromUtf8(GetParam())))
        GTEST_SKIP() << GetParam() << " missing";
    OpenedFont f;
    ASSERT_TRUE(open(GetParam(), f));
    const ts::Kerning k = f.package->font->kerning;
    // Without this check a font whose kerning was not read would pass, because an empty kerning
    // survives the block trivially.
    ASSERT_GT(k.pairs.size(), 100u) << "the reader found no kerning";
    expectKerningSurvives(f, k);
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, KerningFonts,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));

// Checks the values against an independent reader, which the round trip cannot do: a pair misread
// from the font would still survive writing and reading unchanged.
TEST(KerningFontsOracle, LiberationPairsEqualFontToolsAfterTheBlock)
{
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    // This is a plain TEST without the fixture above, so it has to set up the static data itself
    // before opening the font.
    ovGlyph::initStaticData();
    OpenedFont f;
    ASSERT_TRUE(open(path, f));
    const std::string expected = fontToolsFormat1Pairs(path);
    // One line is one pair. The bound guards against an empty or cut script output being taken as
    // the expected result.
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 500);
    PackageMaster& m = f.impl->currentMaster();
    const QByteArray bin = writeBinary([&](BlockWriter& w) {
        // Text names are used here, so the writer's own storage is enough and no name table has to
        // be passed to the read.
        f.impl->writeKerningInfo(w, &f.package->font->kerning, w.storage());
    }, 3);
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) {
        int tag = 0;
        if (!r.readTag(tag) || tag != 9 || !r.dictOpen())
            return false;
        // Reads into the current master's kerning, separate from the font's kerning that was
        // written, so the comparison below looks at what came out of the block.
        const bool ok = f.impl->readKerningInfo(r, &m.kerning);
        r.dictClose();
        return ok;
    }, 3));
    // The font serves only to turn name ids into glyph indices; the pairs come from the master.
    EXPECT_EQ(glyphPairLines(*f.package->font, m.kerning), expected);
    ovGlyph::destroyStaticData();
}

} // namespace

namespace {

// "left glyph indices | right glyph indices | value", sorted, for each non-zero pair: a group side
// lists its glyphs.
std::string classPairLines(ts::Font& font, const ts::Kerning& k)
{
    std::map<unsigned, int> index;
    int i = 0;
    for (ts::Glyph* g : font.glyphs)
        index[g->nameID] = i++;
    // A pair stores a group side as the id of the group's name, so groups are looked up by that
    // id. The pointers refer into k.groups, which stays unchanged while this function runs.
    std::map<unsigned, const ts::KerningGlyphGroup*> groups;
    for (const ts::KerningGlyphGroup& g : k.groups)
        groups[otl::_names.id(g.name())] = &g;
    // Gives a side as its glyph indices joined by commas. A glyph and a group holding only that
    // glyph print the same, which matches the script, where both are lists of one. A group that is
    // not found gives an empty text.
    const auto side = [&](const ts::KerningObject& o) {
        std::vector<int> ids;
        if (o.mode == ts::groupMode) {
            auto it = groups.find(o.id);
            if (it != groups.end())
                for (unsigned id : it->second->glyphSet)
                    if (index.count(id))
                        ids.push_back(index[id]);
        } else if (index.count(o.id)) {
            ids.push_back(index[o.id]);
        }
        // Sorted as numbers before joining, as the script's key does: glyphs 10 and 9 give "9,10".
        // The finished lines are then sorted as text.
        std::sort(ids.begin(), ids.end());
        std::string s;
        for (int id : ids)
            s += (s.empty() ? "" : ",") + std::to_string(id);
        return s;
    };
    std::vector<std::string> lines;
    for (const auto& p : k.pairs) {
        // Tested after the cut to a whole number, so 0.5 counts as zero too. The script leaves out
        // zero pairs as well.
        if (int(p.second) == 0)
            continue;
        lines.push_back(side(p.first.left) + " | " + side(p.first.right) + " | " + std::to_string(int(p.second)));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// fontTools: each non-zero pair of the kern feature, the first of equal sides winning: format 1
// glyph pairs, and format 2 class pairs whose first class holds the covered glyphs of its class
// (class 0: the covered glyphs of no class). A class of one glyph is that glyph.
std::string fontToolsFormat2Pairs(const char* path)
{
    // Say a subtable covers A, B and C, and its first class definition puts only A in class 1.
    // Then first[1] is A and first[0] is B and C, the covered glyphs with no class. The second
    // side has no coverage to fill its class 0, so that column is skipped. A class without glyphs
    // is skipped as well. Since setdefault works on the joined glyph lists, an earlier subtable
    // wins over a later one with the same sides.
    const char* script = "import sys\n"
                         "from fontTools.ttLib import TTFont\n"
                         "f = TTFont(sys.argv[1]); order = {n: i for i, n in enumerate(f.getGlyphOrder())}\n"
                         "g = f['GPOS'].table; seen = set(); pairs = {}\n"
                         "key = lambda ids: ','.join(map(str, sorted(ids)))\n"
                         "for fr in g.FeatureList.FeatureRecord:\n"
                         "    if fr.FeatureTag != 'kern': continue\n"
                         "    for i in fr.Feature.LookupListIndex:\n"
                         "        if i in seen: continue\n"
                         "        seen.add(i)\n"
                         "        if g.LookupList.Lookup[i].LookupType != 2: continue\n"
                         "        for s in g.LookupList.Lookup[i].SubTable:\n"
                         "            if s.Format == 1:\n"
                         "                for l, ps in zip(s.Coverage.glyphs, s.PairSet):\n"
                         "                    for r in ps.PairValueRecord:\n"
                         "                        v = getattr(r.Value1, 'XAdvance', 0) if r.Value1 else 0\n"
                         "                        pairs.setdefault((key([order[l]]), key([order[r.SecondGlyph]])), v)\n"
                         "                continue\n"
                         "            cov = s.Coverage.glyphs; c1 = s.ClassDef1.classDefs; c2 = s.ClassDef2.classDefs\n"
                         "            first = {}\n"
                         "            for n in cov: first.setdefault(c1.get(n, 0), []).append(order[n])\n"
                         "            second = {}\n"
                         "            for n, c in c2.items(): second.setdefault(c, []).append(order[n])\n"
                         "            for a, rec in enumerate(s.Class1Record):\n"
                         "                for b, r in enumerate(rec.Class2Record):\n"
                         "                    v = getattr(r.Value1, 'XAdvance', 0) if r.Value1 else 0\n"
                         "                    if b == 0 or a not in first or b not in second: continue\n"
                         "                    pairs.setdefault((key(first[a]), key(second[b])), v)\n"
                         "lines = ['%s | %s | %d' % (l, r, v) for (l, r), v in pairs.items() if v]\n"
                         "print(''.join(x + '\\n' for x in sorted(lines)), end='')\n";
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), QString::fromUtf8(path)});
    py.waitForFinished(120000);
    return py.readAllStandardOutput().toStdString();
}

class KerningClassFonts : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ovGlyph::initStaticData(); }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_P(KerningClassFonts, PairsAndClassPairsAfterTheBlockEqualFontTools)
{
    const char* path = GetParam();
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    OpenedFont f;
    ASSERT_TRUE(open(path, f));
    const std::string expected = fontToolsFormat2Pairs(path);
    // Also catches a script that printed nothing, as an empty expectation would say nothing about
    // the font.
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 50) << "the font has class kerning";
    PackageMaster& m = f.impl->currentMaster();
    // This test uses name indexes, so the table has to hold all glyph and group names before the
    // write, and the same table must be passed to the read for the positions to mean the same
    // names.
    StorageInfo storage(2);
    for (const ts::Glyph* g : f.package->font->glyphs)
        storage.appendName(QString::fromStdString(g->name));
    for (const ts::KerningGlyphGroup& g : f.package->font->kerning.groups)
        storage.appendName(QString::fromStdString(g.name()));
    const QByteArray bin = writeBinary([&](BlockWriter& w) {
        f.impl->writeKerningInfo(w, &f.package->font->kerning, &storage);
    }, 2, &storage);
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) {
        int tag = 0;
        if (!r.readTag(tag) || tag != 9 || !r.dictOpen())
            return false;
        const bool ok = f.impl->readKerningInfo(r, &m.kerning);
        r.dictClose();
        return ok;
    }, 2, &storage));
    // Groups are compared by the glyphs they hold, because the names the font reader gave them
    // have no counterpart in fontTools' output.
    EXPECT_EQ(classPairLines(*f.package->font, m.kerning), expected);
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, KerningClassFonts,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));

} // namespace
