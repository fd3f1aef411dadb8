// Compiled layout written as VOLT projects: fontTools' voltLib reads every project we write, and the
// project compiled again gives the layout it came from, for test projects and for Debian's fonts.
#include "volt_test_support.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/BinTablesToVoltDataWriter.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/LsChainedContext.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <memory>

namespace {

using namespace volttest;

// A font of named glyphs with the GDEF class and carets each needs; the test owns the glyphs.
struct TestFont {
    // Holds bare pointers to the glyphs, which belong to the vector below.
    ts::Font font;
    std::vector<std::unique_ptr<ts::Glyph>> owned;

    // Each caret splits a ligature once more, so one caret stands for two components in the
    // exported glyph table. The returned reference stays valid when more glyphs are added, since
    // the vector moves only the pointers.
    ts::Glyph& add(const std::string& name, std::vector<unsigned> unicodes = {}, int cls = 0, size_t carets = 0)
    {
        owned.emplace_back(new ts::Glyph());
        ts::Glyph& g = *owned.back();
        g.setName(name);
        g.unicodes = std::move(unicodes);
        g.otGlyphClass = cls;
        g.carets.resize(carets);
        font.glyphs.push_back(&g);
        return g;
    }
    // The body runs before the members are destroyed, so the font no longer points at any glyph
    // when the vector frees them.
    ~TestFont() { font.glyphs.clear(); }
};

// The test glyphs, with the classes their VOLT definitions give them.
void addTestGlyphs(TestFont& f)
{
    // Only f_i is a ligature (class 2) and it gets one caret; the two accents are marks (class 3)
    // and the rest are bases (class 1).
    for (const std::string& n : kGlyphs)
        f.add(n, {}, n == "f_i" ? 2 : (n == "acute" || n == "grave") ? 3 : 1, n == "f_i" ? 1 : 0);
}

// Each name is followed by a space, the last one too, which is why the expected strings end in a
// space.
std::string names(const volt::VoltLookups& lookups)
{
    std::string s;
    for (const volt::LookupDefinition* d : lookups.getList())
        s += d->name + " ";
    return s;
}

// Looks only under script latn and language dflt. If the script, language or feature is absent the
// result is empty, so a comparison fails instead of reading through a null pointer.
std::string lookupsOf(const volt::VoltData& data, const std::string& feature)
{
    const volt::ScriptDefinition* s = data.scripts.find("latn");
    const volt::LangDefinition* l = s ? s->langs.find("dflt") : nullptr;
    const volt::FeatureDefinition* f = l ? l->features.find(feature) : nullptr;
    std::string out;
    if (f)
        for (const std::string& n : f->lookups)
            out += n + " ";
    return out;
}

// One line per context rule, with the glyphs before and after the position on either side of the
// bar and EXCEPT in front of an exception.
std::string contextLines(const volt::LookupDefinition& d)
{
    std::vector<std::string> lines;
    d.contexts.dumpTextUI(lines);
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// Writes the text and has voltLib parse it; its canonical dump, empty when voltLib failed.
std::string parsedByVoltLib(const std::string& text, const std::string& dir)
{
    writeFile(dir + "/project.vtp", text);
    int status = -1;
    const std::string dump = oracle("dump " + dir + "/project.vtp", &status);
    // This must be an EXPECT, as a gtest ASSERT cannot be used in a function that returns a value.
    // The caller gets an empty string and goes on.
    EXPECT_EQ(status, 0) << dump.substr(0, 3000);
    return status == 0 ? dump : std::string();
}

} // namespace

TEST(VoltExport, GlyphTableLeadsWithTheSpecialGlyphsAndTakesTheGdefClasses)
{
    TestFont f;
    f.add("a", {0x61}, 0);
    f.add(".notdef");
    f.add("space", {0x20}, 1);
    f.add("acute", {0x301}, 3);
    f.add("nbspace", {0x20}); // a second space stays in place
    f.add("f_i", {}, 2, 1);
    f.add("part", {}, 4);
    f.add("CR", {0x0D});
    f.add("NULL", {0x00});
    otl::VOLT_TSIV_Data holder(&f.font, nullptr);
    volt::VoltData data;
    holder.makeVoltData(data, &f.font);

    std::string order;
    for (const volt::GlyphDefinition* g : data.glyphs.getList())
        order += std::to_string(g->id) + ":" + g->name + ":" + std::to_string(int(g->type)) + ":" +
                 std::to_string(g->components) + " ";
    // Each entry reads id:name:type:components. The four special glyphs move to the front and the
    // others keep the font's order. The types are not the GDEF numbers: a mark goes from 3 to 2
    // and a ligature from 2 to 3, a component stays 4, and a glyph without a class gets 1 like a
    // base. The one caret of f_i gives 2 components.
    EXPECT_EQ(order, "0:.notdef:1:1 1:NULL:1:1 2:CR:1:1 3:space:1:1 4:a:1:1 5:acute:2:1 6:nbspace:1:1 7:f_i:3:2 "
                     "8:part:4:1 ");
    EXPECT_EQ(data.glyphs.find("acute")->unicodes, std::list<unsigned>{0x301});

    // Every export carries the same settings.
    ASSERT_EQ(data.gridSizes.size(), 1u);
    EXPECT_EQ(data.gridSizes.front()->values, std::list<int>{20});
    EXPECT_EQ(data.presentationSizes.front()->values, std::list<int>{72});
    EXPECT_EQ(data.positioningSizes.front()->values, std::list<int>{144});
    ASSERT_EQ(data.cmapFormats.size(), 2u);
    EXPECT_EQ(data.cmapFormats.front()->values, (std::list<int>{1, 0, 0}));
    EXPECT_EQ(data.cmapFormats.back()->values, (std::list<int>{3, 1, 4}));
    EXPECT_EQ(data.compilerFlags, (std::list<int>{volt::COMPILER_USEEXTENSIONLOOKUPS, volt::COMPILER_USEPAIRPOSFORMAT2}));

    // Without a font there is nothing to write.
    std::ostringstream none;
    holder.dumpVoltTSIVTable(none, nullptr);
    EXPECT_EQ(none.str(), "");
}

TEST(VoltExport, ProjectWrittenBackCompilesToTheSameLayout)
{
    TestFont f;
    addTestGlyphs(f);
    const otl::GlyphOrder o = order();
    otl::VOLT_TSIV_Data first(&f.font, nullptr);
    {
        // The project text starts with the glyph definitions, since the lookups after them refer
        // to those glyphs by name.
        std::istringstream in(glyphDefinitions() + kLookups);
        ASSERT_TRUE(first.loadVoltTSIVTable(in, &o));
    }
    volt::VoltData data;
    first.makeVoltData(data, &f.font);
    // The kerning lookup of a glyph-pair and a class-pair subtable splits by format; the nested
    // lookup of the contextual one is carried inside it, and "missing" made nothing.
    EXPECT_EQ(names(data.lookups), "liga smcp alts decomp calt rev kern\\1_PPF1 kern\\2_PPF2 single mark marklig "
                                   "mkmk curs ");
    // The feature names both halves of the split lookup in place of the original, in the same
    // order and ahead of "single".
    EXPECT_EQ(lookupsOf(data, "kern"), "kern\\1_PPF1 kern\\2_PPF2 single ");
    EXPECT_EQ(lookupsOf(data, "ccmp"), "decomp ");
    const volt::LookupDefinition* calt = data.lookups.find("calt");
    ASSERT_NE(calt, nullptr);
    ASSERT_NE(calt->substitution, nullptr);
    // The exception comes first. Rules are told apart by the side of the bar: c and e are required
    // on the left and right, d on the right in the second rule and so on as the text shows.
    EXPECT_EQ(contextLines(*calt), "EXCEPTx  | \nc  | d \n | e \n");
    EXPECT_EQ(data.lookups.find("liga")->markClassName, "marks");
    EXPECT_EQ(data.lookups.find("smcp")->markGlyphSetName, "accents");
    EXPECT_TRUE(data.lookups.find("rev")->reversal);
    const volt::LookupDefinition* single = data.lookups.find("single");
    EXPECT_TRUE(single->rightToLeft);
    EXPECT_FALSE(single->processMarks);
    EXPECT_EQ(data.glyphs.find("f_i")->components, 2);

    std::ostringstream text;
    first.dumpVoltTSIVTable(text, &f.font);
    const std::string dir = tempDir("volt_export_roundtrip");
    const std::string parsed = parsedByVoltLib(text.str(), dir);
    EXPECT_NE(parsed.find("lookup kern\\2_PPF2"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("setting COMPILER_USEPAIRPOSFORMAT2"), std::string::npos) << parsed;

    otl::VOLT_TSIV_Data second(&f.font, nullptr);
    {
        std::istringstream in(text.str());
        // Created before the load so that it collects what the reader reports; the project we
        // wrote must load without a single message.
        Messages messages;
        ASSERT_TRUE(second.loadVoltTSIVTable(in, &o));
        EXPECT_EQ(messages.str(), "");
    }
    const std::string before = layoutOf(first, dir);
    std::string ots;
    // Starts at -1 so that a check that never sets it counts as a failure.
    int otsStatus = -1;
    const std::string after = layoutOf(second, dir, &ots, &otsStatus);
    EXPECT_EQ(after, before);
    // Two layouts that both lost their contextual rules would still be equal, so the presence of
    // one is checked separately.
    EXPECT_NE(after.find("context"), std::string::npos);
    EXPECT_EQ(otsStatus, 0) << ots;
    run("rm -rf " + dir);
}

TEST(VoltExport, ContextualLookupsSplitByTheLookupsTheyCall)
{
    TestFont f;
    addTestGlyphs(f);
    const otl::GlyphOrder o = order();
    otl::VOLT_TSIV_Data holder(&f.font, nullptr);
    // In this raw string "calt\1" holds one backslash; the expected names below are ordinary
    // literals and need it doubled. The two parts share the name before the backslash and load as
    // a single contextual lookup.
    std::istringstream in(glyphDefinitions() + R"(DEF_SCRIPT NAME "Latin" TAG "latn"
DEF_LANGSYS NAME "Default" TAG "dflt"
DEF_FEATURE NAME "Contextual" TAG "calt" LOOKUP "calt\1" LOOKUP "calt\2" END_FEATURE
END_LANGSYS
END_SCRIPT
DEF_LOOKUP "calt\1" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR
EXCEPT_CONTEXT LEFT GLYPH "x" END_CONTEXT
IN_CONTEXT LEFT GLYPH "c" END_CONTEXT
IN_CONTEXT LEFT GLYPH "d" END_CONTEXT
AS_SUBSTITUTION SUB GLYPH "a" WITH GLYPH "a.alt" END_SUB END_SUBSTITUTION
DEF_LOOKUP "calt\2" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR
EXCEPT_CONTEXT RIGHT GLYPH "y" END_CONTEXT
IN_CONTEXT RIGHT GLYPH "e" END_CONTEXT
AS_SUBSTITUTION SUB GLYPH "b" WITH GLYPH "b.sc" END_SUB END_SUBSTITUTION
END
)");
    ASSERT_TRUE(holder.loadVoltTSIVTable(in, &o));
    ASSERT_EQ(holder.binData.gsub.lookupsTable.lookups.size(), 3u); // calt and two nested lookups
    volt::VoltData data;
    holder.makeVoltData(data, &f.font);
    // The rules of the merged lookup call two different nested lookups, so the export has to
    // separate them again. Here that gives back the two parts of the source.
    EXPECT_EQ(names(data.lookups), "calt\\1 calt\\2 ");
    EXPECT_EQ(lookupsOf(data, "calt"), "calt\\1 calt\\2 ");
    // Each keeps its own rules; an exception goes where its glyphs are those the lookup takes.
    EXPECT_EQ(contextLines(*data.lookups.find("calt\\1")), "EXCEPTx  | \nc  | \nd  | \n");
    EXPECT_EQ(contextLines(*data.lookups.find("calt\\2")), "EXCEPT | y \n | e \n");

    std::ostringstream text;
    holder.dumpVoltTSIVTable(text, &f.font);
    const std::string dir = tempDir("volt_export_contexts");
    parsedByVoltLib(text.str(), dir);
    otl::VOLT_TSIV_Data again(&f.font, nullptr);
    std::istringstream back(text.str());
    ASSERT_TRUE(again.loadVoltTSIVTable(back, &o));
    // The comparison is made on the compiled layout and not on the project text, so only a change
    // in what the lookups do makes it fail.
    EXPECT_EQ(layoutOf(again, dir), layoutOf(holder, dir));
    run("rm -rf " + dir);
}

TEST(VoltExport, RulesVoltCannotCarryAndLookupsNoFeatureUses)
{
    TestFont f;
    addTestGlyphs(f);
    otl::VOLT_TSIV_Data holder(&f.font, nullptr);
    // The first rule calls one lookup on a and the third calls another on c, which VOLT can
    // express. The second calls both in a single rule, and that is the complex case.
    std::istringstream fea(R"(languagesystem latn dflt;
lookup one { sub a by a.alt; } one;
lookup two { sub c by d; } two;
lookup unused { sub e by f; } unused;
feature calt {
  sub x a' lookup one;
  sub a' lookup one c' lookup two;
  sub y c' lookup two e;
} calt;
)");
    std::list<std::string> missing;
    otl::FeaBinData compiled(&f.font, nullptr);
    ASSERT_TRUE(compiled.readFea(fea, "none", {}, missing, nullptr));
    ASSERT_TRUE(missing.empty());
    // The contextual lookup is found by its type because its index is needed for the generated
    // name; -1 means that none was found.
    int32_t context = -1;
    for (const auto& l : compiled.gsub.lookupsTable.lookups)
        if (l.second->lookupType == otl::GSubChainedContext)
            context = l.first;
    ASSERT_NE(context, -1);
    holder.fromBinData(compiled);
    // Without their names the lookups force the export to make up its own, here GSUB_ and the
    // index in the table.
    for (auto& l : holder.binData.gsub.lookupsTable.lookups)
        l.second->name.clear();

    volt::VoltData data;
    holder.makeVoltData(data, &f.font);
    // Unnamed lookups take their feature-file names; those only a context calls are carried inside it.
    const std::string base = "GSUB_" + std::to_string(context);
    // One part per kind of call: part 1 calls "one", part 2 calls "two", and part 3 holds the rule
    // that calls both. "unused" is in no feature and does not appear.
    EXPECT_EQ(names(data.lookups), base + "\\1 " + base + "\\2 " + base + "\\3 ");
    // The generated name is also stored in the holder's own lookup, not just in the exported data.
    EXPECT_EQ(holder.binData.gsub.lookupsTable.get(context)->name, base);
    const volt::LookupDefinition* complex = data.lookups.find(base + "\\3");
    ASSERT_NE(complex, nullptr);
    ASSERT_NE(complex->complexContext, nullptr);
    // A complex part carries its rule with the lookups it calls instead of a substitution, so code
    // that reads the data must check which of the two is set.
    EXPECT_EQ(complex->substitution, nullptr);
    EXPECT_EQ(complex->complexContext->lookups.size(), 2u);
    EXPECT_EQ(complex->complexContext->kind, otl::GSubChainedContext);
    EXPECT_EQ(contextLines(*data.lookups.find(base + "\\1")), "x  | \n");

    // The writer leaves the complex one out and says so; voltLib reads the rest.
    Messages messages;
    // The collector above is in place before the text is written, because the notice about the
    // skipped lookup comes from this step.
    std::ostringstream text;
    holder.dumpVoltTSIVTable(text, &f.font);
    EXPECT_NE(messages.str().find("Lookup \"" + base + "\\3\" was not exported because of complex context data"),
              std::string::npos)
        << messages.str();
    const std::string dir = tempDir("volt_export_complex");
    const std::string parsed = parsedByVoltLib(text.str(), dir);
    EXPECT_EQ(parsed.find("lookup " + base + "\\3"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("lookup " + base + "\\2"), std::string::npos) << parsed;
    run("rm -rf " + dir);
}

TEST(VoltExport, ProjectsWeWriteReadAgain)
{
    // Found by the fuzzer: a cursive attachment whose one entry anchor went missing was written
    // without ENTER, which neither voltLib nor our reader accepts.
    // And a mark attached by a glyph the project does not define gave an anchor without a glyph name.
    for (const char* fixture : {"volt_cursive_without_entry.vtp", "volt_anchor_on_unknown_glyph.vtp"}) {
        SCOPED_TRACE(fixture);
        TestFont f;
        addTestGlyphs(f);
        const otl::GlyphOrder o = order();
        otl::VOLT_TSIV_Data holder(&f.font, nullptr);
        std::istringstream in(readText(std::string(ORVANTA_TEST_DATA_DIR) + "/opentype/regressions/" + fixture));
        ASSERT_TRUE(holder.loadVoltTSIVTable(in, &o));
        volt::VoltData data;
        holder.makeVoltData(data, &f.font);
        // Makes sure that something was loaded; with no lookups at all the checks that follow
        // would say little.
        EXPECT_FALSE(data.lookups.empty());
        for (const volt::AnchorDefinition* a : data.anchors)
            EXPECT_FALSE(a->glyphName.empty()) << a->name;
        std::ostringstream text;
        holder.dumpVoltTSIVTable(text, &f.font);
        std::istringstream back(text.str());
        volt::VoltData again;
        // This only parses the text into definitions and does not compile them, which is enough to
        // show that the syntax is accepted.
        EXPECT_TRUE(again.getVoltTSIVTable(back));
    }
}

namespace {

struct RealFont {
    // Also used as part of the temporary directory's name, so it has to be usable in a path.
    const char* name;
    const char* path;
};

std::string fontLayout(const std::string& path) { return oracle("voltlayout " + path); }

// VOLT has no form for a rule that calls several lookups, or one over other glyphs than it takes:
// the reference leaves those rules out, and the lookups left with no rule that calls anything.
int dropComplexRules(otl::FeaturesData& table)
{
    // Goes up once for each subtable removed, and the total is printed at the end of the test for
    // each font.
    int dropped = 0;
    std::set<int32_t> emptied;
    for (auto& e : table.lookupsTable.lookups) {
        otl::Lookup* l = e.second;
        // Lookups of other types call nothing, so they are passed over before the cast below and
        // never land in the emptied set.
        if (l->lookupType != otl::GSubChainedContext && l->lookupType != otl::GSubContext &&
            l->lookupType != otl::GPosChainedContext && l->lookupType != otl::GPosContext)
            continue;
        bool calls = false;
        for (auto it = l->subtables.begin(); it != l->subtables.end();) {
            auto* c = dynamic_cast<otl::LsChainedContext*>(*it);
            bool complex = false;
            for (const otl::Context* rule : c->rules.elements) {
                complex = complex || volt::isComplexContext(*rule, &table.lookupsTable);
                // A rule without records calls no lookup; it only stops later rules from matching.
                // A lookup left with nothing but such rules has no effect and can be dropped.
                calls = calls || (!rule->records.empty() && !volt::isComplexContext(*rule, &table.lookupsTable));
            }
            if (complex) {
                ++dropped;
                // The list holds bare pointers, so the subtable is deleted before its entry is
                // erased, and erase supplies the iterator for the next round.
                delete *it;
                it = l->subtables.erase(it);
            } else
                ++it;
        }
        if (!calls)
            emptied.insert(e.first);
    }
    for (auto& s : table.scripts)
        for (auto& lang : s.second.languages)
            for (auto& f : lang.second.features) {
                auto& v = f.second.lookups;
                // Only the references from the features go. The lookup keeps its place in the
                // table, so the indices by which other rules and features name lookups remain
                // valid.
                v.erase(std::remove_if(v.begin(), v.end(), [&](int32_t i) { return emptied.count(i) != 0; }), v.end());
            }
    return dropped;
}

// Mark attachments of real fonts do not survive VOLT: its anchors are one per glyph and name across
// all lookups, its lookup kind follows the glyph types, and it cannot ignore ligatures. Both sides
// leave them out; the test project shows that they convert where VOLT can hold them.
void dropMarkAttachments(otl::FeaturesData& table)
{
    // The indices are gathered first, since the features refer to lookups by index and do not know
    // their types.
    std::set<int32_t> marks;
    for (const auto& e : table.lookupsTable.lookups)
        if (e.second->lookupType == otl::GPosMarkToBase || e.second->lookupType == otl::GPosMarkToLigature ||
            e.second->lookupType == otl::GPosMarkToMark)
            marks.insert(e.first);
    for (auto& s : table.scripts)
        for (auto& lang : s.second.languages)
            for (auto& f : lang.second.features) {
                auto& v = f.second.lookups;
                v.erase(std::remove_if(v.begin(), v.end(), [&](int32_t i) { return marks.count(i) != 0; }), v.end());
            }
}

// A feature applies each lookup once, as VOLT lists it once.
void dropRepeatedLookups(otl::FeaturesData& table)
{
    for (auto& s : table.scripts)
        for (auto& lang : s.second.languages)
            for (auto& f : lang.second.features) {
                std::vector<int32_t> once;
                for (int32_t i : f.second.lookups)
                    if (std::find(once.begin(), once.end(), i) == once.end())
                        once.push_back(i);
                // The first occurrence stays and the order is kept, so 3 5 3 becomes 3 5. Order
                // matters because it is part of what the layouts are compared on.
                f.second.lookups = once;
            }
}

void writeTables(otl::FeaBinData& data, const otl::GlyphOrder& o, const std::string& dir)
{
    for (otl::TableType type : {otl::GSUB, otl::GPOS, otl::GDEF}) {
        std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream s(&out);
        // GDEF has its own writer and is skipped when empty, while the other two tables go through
        // the shared one.
        const bool written = type == otl::GDEF ? !data.gdef->empty() && data.gdef->writeBinaryTable(&s, o)
                                               : data.writeBinaryTable(&s, type, o, true);
        const std::string path = dir + "/" + (type == otl::GSUB ? "GSUB" : type == otl::GPOS ? "GPOS" : "GDEF") + ".out";
        // The directory is used twice, first for our tables and then for the reference. A table
        // not written the second time would otherwise leave the earlier file behind, to be
        // mistaken for part of the reference.
        run("rm -f " + path);
        if (written)
            writeFile(path, out.str());
    }
}

} // namespace

TEST(VoltExport, DebianFontsTurnedIntoVoltCompileToTheirOwnLayout)
{
    const RealFont fonts[] = {
        {"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"noto", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
    };
    for (const RealFont& rf : fonts) {
        SCOPED_TRACE(rf.name);
        const std::string dir = tempDir(std::string("volt_export_") + rf.name);
        int status = -1;
        const std::string extracted = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR +
                                              "/tools/layout_table_oracle.py extract " + rf.path + " " + dir,
                                          &status);
        // An ASSERT leaves the whole test, so a font that is not installed or cannot be read also
        // keeps the fonts after it from being tried, and the temporary directory stays.
        ASSERT_EQ(status, 0) << extracted;
        // Takes the raw GDEF bytes straight from the font file, and writes no file when the font
        // has no such table.
        run(std::string(ORVANTA_PYTHON) + " -c \"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
            "open(sys.argv[2], 'wb').write(f.getTableData('GDEF')) if 'GDEF' in f else None\" " + rf.path + " " + dir +
            "/GDEF.bin");
        std::list<std::string> glyphNames;
        {
            std::istringstream lines(readText(dir + "/glyphs"));
            for (std::string l; std::getline(lines, l);)
                if (!l.empty())
                    glyphNames.push_back(l);
        }
        std::vector<uint16_t> indices;
        // A glyph's place in the list is its index in the font, so the names must stay in the
        // order in which they were extracted.
        for (size_t i = 0; i < glyphNames.size(); ++i)
            indices.push_back(uint16_t(i));
        otl::GlyphOrder o;
        o.addIndices(glyphNames, indices);

        otl::FeaBinData data(nullptr, nullptr);
        for (const char* tag : {"GDEF", "GSUB", "GPOS"}) {
            const std::string bytes = readText(dir + "/" + tag + ".bin");
            // An empty read means that the font has no such table, which is allowed.
            if (bytes.empty())
                continue;
            std::stringstream in(bytes, std::ios::in | std::ios::binary);
            ot::Stream s(&in);
            const otl::TableType type = std::string(tag) == "GSUB" ? otl::GSUB : std::string(tag) == "GPOS" ? otl::GPOS : otl::GDEF;
            ASSERT_TRUE(data.loadBinaryTable(&s, type, o)) << tag;
        }
        std::map<unsigned, int> classes;
        // Turns the four GDEF classes around into a map from glyph id to class. A glyph found in
        // none of them gets 0 when the test font is built below.
        for (uint16_t c = 1; c <= 4; ++c)
            for (unsigned id : data.gdef->glyphClassDef.getClassGlyphs(c))
                classes[id] = c;
        TestFont f;
        for (const std::string& n : glyphNames) {
            auto c = classes.find(otl::_names.id(n));
            f.add(n, {}, c == classes.end() ? 0 : c->second);
        }

        otl::VOLT_TSIV_Data holder(&f.font, nullptr);
        // The export is made from the complete layout; the rules VOLT cannot carry are taken out
        // of data only later, once the text has been written.
        holder.fromBinData(data);
        std::ostringstream text;
        {
            Messages messages;
            holder.dumpVoltTSIVTable(text, &f.font);
        }
        ASSERT_FALSE(text.str().empty());
        // The returned dump is not needed here, as the helper itself reports a failure when
        // voltLib rejects the project.
        parsedByVoltLib(text.str(), dir);

        otl::VOLT_TSIV_Data again(&f.font, nullptr);
        std::istringstream back(text.str());
        {
            Messages messages;
            // No glyph order is passed, unlike in the tests above, so the project has to load from
            // its own text alone.
            ASSERT_TRUE(again.loadVoltTSIVTable(back));
        }
        // Complex rules need no removal on this side, because the writer already left them out of
        // the text.
        dropMarkAttachments(again.binData.gpos);
        writeTables(again.binData, o, dir);
        std::string rebuilt = oracle("rebuild " + std::string(rf.path) + " " + dir + "/ours.ttf " + dir, &status);
        ASSERT_EQ(status, 0) << rebuilt;
        // The reference: the font's own layout as we read it, less what VOLT cannot carry.
        const int dropped = dropComplexRules(data.gsub) + dropComplexRules(data.gpos);
        dropMarkAttachments(data.gpos);
        dropRepeatedLookups(data.gsub);
        dropRepeatedLookups(data.gpos);
        // Replaces the tables of the first rebuild, which is why ours.ttf has to be finished
        // before this point.
        writeTables(data, o, dir);
        rebuilt = oracle("rebuild " + std::string(rf.path) + " " + dir + "/reference.ttf " + dir, &status);
        ASSERT_EQ(status, 0) << rebuilt;
        const std::string before = fontLayout(dir + "/reference.ttf");
        const std::string after = fontLayout(dir + "/ours.ttf");
        writeFile(dir + "/before.txt", before);
        writeFile(dir + "/after.txt", after);
        // The streamed part is evaluated only when the comparison fails, so diff does not run for
        // equal layouts. It needs the two files written just above.
        EXPECT_EQ(after, before) << run("diff " + dir + "/before.txt " + dir + "/after.txt | cut -c1-300 | head -40");
        EXPECT_NE(after.find("'context'"), std::string::npos);
        std::cout << rf.name << ": " << dropped << " rules without a VOLT form left out\n";
        int ots = -1;
        const std::string otsText = run("ots-sanitize " + dir + "/ours.ttf", &ots);
        EXPECT_EQ(ots, 0) << otsText.substr(0, 2000);
        // Reached even when an EXPECT above failed, so the directory is removed then too and the
        // message holds what is left of the diff.
        run("rm -rf " + dir);
    }
}
