// The consistency questions asked of compiled lookups (names feature code can hold, glyphs the font
// lacks, rule problems, which lookups use a glyph) and the compiled data written as feature text:
// its report, its named classes and its mark lookups split per subtable, compiled again by feaLib.
#include "tessaron/opentype/FeaChecker.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeaCompiler.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LsSingle.h"
#include "fea_test_support.h"
#include "font_of_names.h"
#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace {

using otl::FeaChecker;

unsigned id(const std::string& name) { return otl::_names.id(name); }

using GlyphFont = layouttest::FontOfNames;

// Reads feature text into data and counts glyphs missing from the font as a failure, though
// readFea reports them separately from its own result. Tests that build lookups this way can then
// rely on the glyphs of their rules being in the font.
bool compile(otl::FeaBinData& data, const std::string& text)
{
    std::stringstream in(text);
    std::list<std::string> missing;
    return data.readFea(in, "none", {}, missing, nullptr) && missing.empty();
}

TEST(FeaChecker, GlyphAndClassNamesFeatureCodeCanHold)
{
    // 255 characters is the longest accepted name, and for a class the '@' counts: '@' plus 254
    // characters passes, '@' plus 255 does not.
    const std::string longest(255, 'a');
    // The name .notdef is accepted as a whole; a longer name beginning with it is not, and neither
    // are the other names here that start with a period. No name in the table passes as both glyph
    // and class.
    const struct {
        std::string name;
        bool glyph;
        bool group;
    } cases[] = {
        {".notdef", true, false},  {"notdef", true, false},       {".notdef.alt", false, false},
        {".null", false, false},   {".", false, false},           {"a.sc", true, false},
        {"_part", true, false},    {"-x", true, false},           {"uni0041", true, false},
        {"", false, false},        {"1a", false, false},          {"a b", false, false},
        {"a+b", false, false},     {"\xc3\xa9", false, false},    {longest, true, false},
        {longest + "a", false, false}, {"@", false, false},       {"@1abc", false, false},
        {"@abc", false, true},     {"@" + longest.substr(1), false, true}, {"@" + longest, false, false},
    };
    for (const auto& c : cases) {
        // The long names share their first 20 characters, so the length is what tells them apart
        // in a failure message.
        SCOPED_TRACE(c.name.substr(0, 20) + " (" + std::to_string(c.name.size()) + ")");
        EXPECT_EQ(FeaChecker::isFeaSyntaxCorrectGlyphName(c.name), c.glyph);
        EXPECT_EQ(FeaChecker::isFeaSyntaxCorrectGroupName(c.name), c.group);
    }
}

TEST(FeaChecker, MissingAndIllNamedGlyphsAreReported)
{
    GlyphFont full({".notdef", "a", "b", "c", "d", "a.sc", "b.sc", "c.sc", "d.sc"});
    otl::FeaBinData data(&full.font, nullptr);
    ASSERT_TRUE(compile(data, "feature smcp { sub a by a.sc; sub b by b.sc; sub c by c.sc; } smcp;\n"
                              "feature kern { pos d c -20; } kern;\n"));
    // The same object goes into each call below. The exact lists expected later show that a call
    // starts with fresh results and does not add to the earlier ones.
    otl::LayoutErrors errors;
    EXPECT_TRUE(data.checkConsistency(errors));
    std::ostringstream clean;
    data.checkConsistency(clean);
    EXPECT_EQ(clean.str(), "");

    // The same lookups seen from a font that lost two glyphs.
    GlyphFont partial({".notdef", "a", "b", "c", "d", "a.sc"});
    // Only the font pointer changes; the lookups stay as compiled. This font has no d.sc either,
    // but no lookup uses that glyph, so b.sc and c.sc alone are reported.
    data.font = &partial.font;
    EXPECT_FALSE(data.checkConsistency(errors));
    EXPECT_EQ(errors.absentGlyphs, (std::vector<std::string>{"b.sc", "c.sc"}));
    EXPECT_TRUE(errors.wrongGlyphNames.empty());
    std::ostringstream report;
    data.checkConsistency(report);
    EXPECT_EQ(report.str(), "Missing glyphs:\nb.sc\nc.sc\n\n");

    // A glyph renamed into a form feature code cannot spell, and glyph 0 used by a lookup.
    data.font = &full.font;
    // The rename touches the lookups and not the font, which still has d. So d+alt counts both as
    // absent and, because of the '+', as wrongly spelled.
    ASSERT_TRUE(data.replaceGlyph("d", "d+alt"));
    otl::Lookup* single = data.gsub.lookupsTable.lookups.begin()->second;
    auto* st = dynamic_cast<otl::LsSingle*>(single->subtables.front());
    ASSERT_NE(st, nullptr);
    // The lists are edited as copies and written back. Sources and substitutes correspond by
    // position, so each list gets one more entry: glyph 0 with a as its substitute. Glyph 0 then
    // shows up as "Undefined glyph" in both error lists.
    std::list<unsigned> in = st->coverage.glyphs(), out = st->substitutes.glyphs();
    in.push_back(0);
    out.push_back(id("a"));
    st->coverage.set(in);
    st->substitutes.set(out);
    EXPECT_FALSE(data.checkConsistency(errors));
    EXPECT_EQ(errors.absentGlyphs, (std::vector<std::string>{"Undefined glyph", "d+alt"}));
    EXPECT_EQ(errors.wrongGlyphNames, (std::vector<std::string>{"Undefined glyph", "d+alt"}));
    std::ostringstream both;
    data.checkConsistency(both);
    EXPECT_EQ(both.str(), "Missing glyphs:\nUndefined glyph\nd+alt\n\n"
                          "[Warning!] Incorrect fea-syntax of glyph name: \nUndefined glyph\nd+alt\n\n");
}

TEST(FeaChecker, RuleProblemsAreKeyedByLookupAndSubtable)
{
    otl::FeaBinData data(nullptr, nullptr);
    otl::Lookup* l = data.gsub.lookupsTable.createLookup(4);
    l->tableType = otl::GSUB;
    l->lookupType = otl::GSubSingle;
    // Subtables 0 and 1 hold the same rules, rp_a to rp_x and rp_b to rp_y; repeating a source in
    // another subtable is no problem. Subtable 2 lists rp_a twice in one coverage with two
    // different substitutes, and that is what gets reported.
    for (int i = 0; i < 3; ++i) {
        auto* st = new otl::LsSingle(l->namedCoverages);
        if (i < 2) {
            st->coverage.set({id("rp_a"), id("rp_b")});
            st->substitutes.set({id("rp_x"), id("rp_y")});
        } else {
            st->coverage.set({id("rp_a"), id("rp_a")});
            st->substitutes.set({id("rp_x"), id("rp_y")});
        }
        l->addSubtable(st);
    }
    otl::LayoutErrors errors;
    EXPECT_FALSE(data.checkConsistency(errors));
    ASSERT_EQ(errors.ruleProblems.size(), 1u);
    const auto& entry = *errors.ruleProblems.begin();
    // The outer key is table and lookup number, the inner one the index of the subtable counted
    // from 0, so the third subtable is 2.
    EXPECT_EQ(entry.first, std::make_pair(int32_t(otl::GSUB), int32_t(4)));
    ASSERT_EQ(entry.second.size(), 1u);
    EXPECT_EQ(entry.second.begin()->first, 2);
    EXPECT_EQ(entry.second.begin()->second, (otl::ProblemsMap{{1, {otl::DuplicateSingleSubstitutionSource}}}));
    // Rule problems alone are not written in the report.
    std::ostringstream report;
    data.checkConsistency(report);
    EXPECT_EQ(report.str(), "");
}

TEST(FeaChecker, LookupsUsingAGlyphInTableThenNumberOrder)
{
    GlyphFont f({".notdef", "a", "b", "c", "a.alt"});
    otl::FeaBinData data(&f.font, nullptr);
    ASSERT_TRUE(compile(data, "lookup k1 { pos a b -10; } k1;\nlookup k2 { pos b c -10; } k2;\n"
                              "lookup k3 { pos c a -10; } k3;\n"
                              "feature kern { lookup k1; lookup k2; lookup k3; } kern;\n"
                              "feature salt { sub a by a.alt; } salt;\n"));
    const FeaChecker checker(&data);
    std::set<std::pair<int32_t, int32_t>> expected;
    for (const auto& e : data.gsub.lookupsTable.lookups)
        expected.insert({otl::GSUB, e.first});
    // The lookups come up in the order k1, k2, k3, so the counter is 1 at k2, whose only pair is b
    // c.
    int n = 0;
    for (const auto& e : data.gpos.lookupsTable.lookups)
        if (n++ != 1) // k2 does not use a
            expected.insert({otl::GPOS, e.first});
    EXPECT_EQ(checker.usedInLookups("a"), expected);
    EXPECT_TRUE(checker.usedInLookups("never_seen_before_glyph").empty());
}

TEST(FeaChecker, IllNamedGlyphsLeaveEveryClass)
{
    ts::FeaClasses classes;
    auto add = [&](const std::string& name, std::list<unsigned> glyphs) {
        ts::FeaClass g(name);
        g.set(glyphs);
        classes.classes.push_back(g);
    };
    add("wc_one", {id("a"), id("a+b")});
    add("wc_two", {id("a+b"), id("b b"), id("c")});
    add("wc_clean", {id("c")});
    std::ostringstream messages;
    // The messages go to a stream held in a static pointer. It must be reset before messages goes
    // out of scope, or later output would be written to a destroyed stream.
    otl::LayoutFea::stdoutput = &messages;
    FeaChecker::deleteWrongFeaGlyphNames(classes, true, "[PREPROCESSING WARNING] ");
    otl::LayoutFea::stdoutput = nullptr;
    auto it = classes.classes.begin();
    // a+b leaves both classes that hold it, and "b b" leaves the second. wc_clean loses nothing
    // and gets no message line.
    EXPECT_EQ(it->glyphs(), (std::list<unsigned>{id("a")}));
    EXPECT_EQ((++it)->glyphs(), (std::list<unsigned>{id("c")}));
    EXPECT_EQ((++it)->glyphs(), (std::list<unsigned>{id("c")}));
    EXPECT_EQ(messages.str(),
              "[PREPROCESSING WARNING] Wrong fea-syntax glyph names were excluded from the class @wc_one: a+b \n"
              "[PREPROCESSING WARNING] Wrong fea-syntax glyph names were excluded from the class @wc_two: a+b , b b \n");
}

int countMatches(const std::string& text, const std::string& pattern)
{
    // The regex has to be a named object, since sregex_iterator keeps a pointer to it while it
    // walks the text.
    const std::regex re(pattern);
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

TEST(FeaBinDataWriteFea, MarkLookupOfSeveralSubtablesIsWrittenAsOneLookupEach)
{
    GlyphFont f({".notdef", "a", "b", "acute", "grave", "dotbelow"});
    otl::FeaBinData data(&f.font, nullptr);
    ASSERT_TRUE(compile(data, "markClass acute <anchor 100 500> @TOP;\nmarkClass grave <anchor 120 500> @TOP2;\n"
                              "markClass dotbelow <anchor 100 0> @BOT;\n"
                              "lookup m1 { pos base a <anchor 200 600> mark @TOP; } m1;\n"
                              "lookup m2 { pos base a <anchor 250 650> mark @TOP2; } m2;\n"
                              "lookup m3 { pos base b <anchor 200 -10> mark @BOT; } m3;\n"
                              "feature mark { lookup m1; lookup m2; lookup m3; } mark;\n"));
    // One lookup holding the three subtables, as binary tables often have it.
    auto& lookups = data.gpos.lookupsTable.lookups;
    ASSERT_EQ(lookups.size(), 3u);
    otl::Lookup* first = lookups.begin()->second;
    std::set<int32_t> others;
    // Moves the subtables of m2 and m3 into m1 without copying them; splice leaves the source
    // lists empty. The emptied lookups are only noted here and deleted after the loop, so the
    // iterator stays valid while the lookups are walked.
    for (auto it = std::next(lookups.begin()); it != lookups.end(); ++it) {
        first->subtables.splice(first->subtables.end(), it->second->subtables);
        others.insert(it->first);
        data.gpos.changeLookupID(it->first, {});
    }
    data.gpos.deleteLookupsFromLookupTable(others);
    // The merged mark lookup is what asks for the redesign; the GSUB side has no lookups and needs
    // none.
    ASSERT_TRUE(data.gpos.needToRedesignForWriteFea());
    EXPECT_FALSE(data.gsub.needToRedesignForWriteFea());

    ts::Options::OTExportFeaFile options;
    std::stringstream text;
    ASSERT_TRUE(data.writeFea(options, text));
    EXPECT_EQ(countMatches(text.str(), "pos base"), 3) << text.str();
    // Writing leaves the data as it was: the text has three rules in separate lookups, yet the
    // table still holds one lookup with three subtables.
    EXPECT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups.begin()->second->subtables.size(), 3u);

    otl::FeaBinData again(&f.font, nullptr);
    ASSERT_TRUE(compile(again, text.str())) << text.str();
    EXPECT_EQ(again.gpos.lookupsTable.lookups.size(), 3u);
    std::set<int32_t> used;
    // It isn't enough that three lookups exist after compiling; each must also be in use, which
    // the size of this set shows.
    again.gpos.getUsedLookups(used);
    EXPECT_EQ(used.size(), 3u);
}

TEST(FeaBinDataWriteFea, LookupsAreNamedAsTheTextWillNameThem)
{
    GlyphFont f({".notdef", "a", "b", "f", "i", "f_i", "a.alt"});
    otl::FeaBinData data(&f.font, nullptr);
    ASSERT_TRUE(compile(data, "lookup inner { sub a by a.alt; } inner;\n"
                              "feature liga { sub f i by f_i; } liga;\n"
                              "feature calt { sub b a' lookup inner; } calt;\n"
                              "feature kern { pos a b -20; } kern;\n"));
    // Names are given first and then collected across both tables. The set drops repeats, so its
    // size equals the lookup count only if every name is unique, GSUB and GPOS taken together.
    data.namingLookups();
    std::set<std::string> names;
    for (const otl::FeaturesData* t : {&data.gsub, &data.gpos})
        for (const auto& e : t->lookupsTable.lookups) {
            EXPECT_FALSE(e.second->name.empty()) << e.first;
            names.insert(e.second->name);
        }
    EXPECT_EQ(names.size(), data.gsub.lookupsTable.lookups.size() + data.gpos.lookupsTable.lookups.size());
    ts::Options::OTExportFeaFile options;
    std::stringstream text;
    ASSERT_TRUE(data.writeFea(options, text));
    // Lookups used once may be written inline; every block the text names carries our name.
    const std::string written = text.str();
    // The brace at the end limits the match to lookup definitions; a reference such as "lookup
    // inner;" is passed over. The first group captures the name.
    const std::regex block("lookup ([A-Za-z0-9_.]+)\\s+(useExtension\\s+)?\\{");
    int blocks = 0;
    for (auto it = std::sregex_iterator(written.begin(), written.end(), block); it != std::sregex_iterator(); ++it, ++blocks)
        EXPECT_TRUE(names.count((*it)[1])) << (*it)[1];
    // Without this, a text with no named block would pass the loop unchecked.
    EXPECT_GT(blocks, 0) << written;
}

TEST(FeaBinDataWriteFea, RealFontKeepsItsShapingThroughNamedClasses)
{
    const char* const path = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    // The sample offers the letters of a ligature (ffi), pairs that are commonly kerned (AV, Ty,
    // WA) and letters with combining accents, to exercise substitution, kerning and mark
    // placement.
    const char* const sample = "office AVATAR Tyrol WAVE Ta é̃ ệ а́";
    const std::string dir = featest::tempPath("fea_bin_write_noto");
    std::string log;
    const std::vector<std::string> names = layouttest::extractFont(path, dir, log);
    ASSERT_FALSE(names.empty()) << log;
    GlyphFont font(names);
    otl::FeaBinData data(&font.font, nullptr);
    const otl::GlyphOrder order(font.font.glyphs);
    // GDEF names the mark filtering sets of the lookup flags.
    layouttest::run(std::string(ORVANTA_PYTHON) +
                    " -c \"import sys; from fontTools.ttLib import TTFont; "
                    "open(sys.argv[2], 'wb').write(TTFont(sys.argv[1]).getTableData('GDEF'))\" " +
                    path + " " + dir + "/GDEF.bin");
    for (const auto& t : {std::make_pair("GDEF", otl::GDEF), std::make_pair("GSUB", otl::GSUB),
                          std::make_pair("GPOS", otl::GPOS)}) {
        std::stringstream in(layouttest::readFile(dir + "/" + t.first + ".bin"), std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        ASSERT_TRUE(data.loadBinaryTable(&s, t.second, order)) << t.first;
    }
    ts::Options::OTExportFeaFile options;
    std::stringstream text;
    ASSERT_TRUE(data.writeFea(options, text));
    // The sets used often enough print once as classes and are referred to by name.
    EXPECT_GT(countMatches(text.str(), "\n@[A-Za-z0-9_.]+ = \\["), 0) << text.str().substr(0, 3000);

    FeaCompiler compiler("");
    std::stringstream sink;
    // A compile error can reach the test as an exception; catching it here lets the failure show
    // the line and the start of the compiler's output.
    try {
        ASSERT_EQ(compiler.compile(0, names, &text, &sink, true, 0), 0);
    } catch (const FeaCompilerException& e) {
        FAIL() << "line " << e.line << "\n" << sink.str().substr(0, 3000);
    }
    EXPECT_TRUE(compiler.missingGlyphs().empty());
    // The compiled tables are put beside the extracted ones for the rebuild command, which makes a
    // full font that ots-sanitize and hb-shape can open.
    layouttest::writeFile(dir + "/GSUB.out", compiler.GSUB());
    layouttest::writeFile(dir + "/GPOS.out", compiler.GPOS());
    const std::string out = dir + "/out.ttf";
    int status = -1;
    const std::string rebuilt = layouttest::py("rebuild " + std::string(path) + " " + out + " " + dir, &status);
    ASSERT_EQ(status, 0) << rebuilt;
    int ots = -1;
    const std::string otsText = layouttest::run("ots-sanitize " + out, &ots);
    EXPECT_EQ(ots, 0) << otsText.substr(0, 2000);
    // Glyph numbers and positions are compared, not names, so the rebuilt font must also keep the
    // glyph order.
    EXPECT_EQ(layouttest::run(std::string("hb-shape --no-glyph-names ") + path + " '" + sample + "'"),
              layouttest::run("hb-shape --no-glyph-names " + out + " '" + sample + "'"));
    // Reached only when no ASSERT stopped the test; after such a stop the files remain in the
    // directory.
    layouttest::run("rm -rf " + dir);
}

} // namespace
