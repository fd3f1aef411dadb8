// Single substitution: the format choice, short target lists from malformed fonts, feature text,
// rule checks, deletion and names for unnamed targets.
#include "layout_test_support.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

unsigned id(const std::string& n) { return otl::_names.id(n); }

// Glyph index i is named "ss<i>".
otl::GlyphOrder order(unsigned n) { return numberedOrder("ss", n); }

// The source and target lists are filled separately and may differ in length, which is how a table
// with too few targets is built.
otl::LsSingle byIndex(const otl::GlyphOrder& o, std::initializer_list<int> from, std::initializer_list<int> to)
{
    otl::LsSingle s(nullptr);
    std::list<unsigned> a, b;
    for (int i : from)
        a.push_back(o.glyphIDByIndex(uint16_t(i)));
    for (int i : to)
        b.push_back(o.glyphIDByIndex(uint16_t(i)));
    s.coverage.set(a);
    s.substitutes.set(b);
    return s;
}

// Parses one subtable from 16-bit words. Exceptions from getBin pass through to the caller, which
// the malformed cases rely on.
otl::LsSingle read(const std::vector<uint16_t>& w, const otl::GlyphOrder& o)
{
    std::stringstream in(bytesOf(w), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    otl::LsSingle st(nullptr);
    st.getBin(&s, 0, otl::LookupIndexMap(), o);
    return st;
}

// dumpFea takes its options from the lookups table, so a table is set up just to carry them. The
// last argument, 2, matches the two leading spaces of the expected rules.
std::string fea(const otl::LsSingle& s, bool simplify = false)
{
    otl::LookupsTable table;
    ts::Options::OTExportFeaFile options;
    options.simplify_substitution_rules = simplify;
    table.feaOptions = &options;
    std::ostringstream out;
    s.dumpFea(out, &table, nullptr, 2);
    return out.str();
}

} // namespace

TEST(LsSingle, FormatChoiceAndLayout)
{
    const otl::GlyphOrder o = order(400);
    // In the format field, 0 leaves the choice to the writer and 2 forces a full target list.
    // Targets 15, 25, 35 for 10, 20, 30 share the difference 5, so the free choice is format 1
    // with that delta. Sources 30, 10, 20 with targets 300, 100, 200 have no common difference and
    // need format 2, sorted by source with the targets moved along.
    struct Case {
        otl::LsSingle st;
        uint16_t format;
        std::vector<uint16_t> words;
    } cases[] = {
        {otl::LsSingle(nullptr), 0, {2, 6, 0, 2, 0}},
        {byIndex(o, {10, 20, 30}, {15, 25, 35}), 0, {1, 6, 5, 1, 3, 10, 20, 30}},
        {byIndex(o, {10, 20, 30}, {15, 25, 35}), 2, {2, 12, 3, 15, 25, 35, 1, 3, 10, 20, 30}},
        {byIndex(o, {30, 10, 20}, {300, 100, 200}), 0, {2, 12, 3, 100, 200, 300, 1, 3, 10, 20, 30}},
        {byIndex(o, {10, 20, 30}, {15, 25}), 0, {2, 10, 2, 15, 25, 1, 2, 10, 20}},
        {byIndex(o, {10}, {4}), 0, {1, 6, 0xFFFA, 1, 1, 10}},
    };
    // An empty lookup is written as format 2 with count 0. With three sources and two targets the
    // surplus source is dropped, and format 2 is used although both remaining pairs differ by 5.
    // The step from 10 to 4 is -6, stored as 0xFFFA.
    for (const Case& c : cases) {
        const std::vector<uint16_t> w = words(write(c.st, o, c.format));
        EXPECT_EQ(w, c.words);
    }
    // A negative delta reads back; applied to a low index it wraps modulo 65536.
    const otl::LsSingle back = read({1, 6, 0xFFFA, 1, 1, 10}, o);
    // 10 + 65530 = 65540, and taking off 65536 leaves 4.
    EXPECT_EQ(back.substitutes.getGlyph(0), o.glyphIDByIndex(4));
    otl::GlyphOrder wide = o;
    // Index 65532 has no name in the 400-glyph order, so it is added for the next case, where 2 +
    // 65530 = 65532 stays just inside 16 bits.
    wide.addIndices({"ss65532"}, {65532});
    const otl::LsSingle wrapped = read({1, 6, 0xFFFA, 1, 1, 2}, wide);
    EXPECT_EQ(wrapped.substitutes.getGlyph(0), id("ss65532"));
    EXPECT_THROW(read({3, 6, 0, 1, 0}, o), ot::Exception);
    // The count promises five targets but one word is left, and the coverage offset 8 is already
    // the end of the data.
    EXPECT_THROW(read({2, 8, 5, 1}, o), ot::Exception) << "a count beyond the data";
}

TEST(LsSingle, ShortTargetListStaysInsideAndIsLogged)
{
    const otl::GlyphOrder o = order(40);
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    // One target, 21, for three covered glyphs. The log is given back right after the read, before
    // an assertion can leave the test early.
    otl::LsSingle s = read({2, 8, 1, 21, 1, 3, 10, 11, 12}, o);
    ts::eLog.rdbuf(old);
    EXPECT_NE(log.str().find("Layout parsing warning 0008"), std::string::npos);
    ASSERT_EQ(s.coverage.size(), 3u);
    ASSERT_EQ(s.substitutes.size(), 1u);

    otl::GlyphIDsSet used;
    s.getUsedGlyphs(used);
    // The three sources and the one target that exists: 10, 11, 12 and 21.
    EXPECT_EQ(used.size(), 4u);
    std::list<unsigned> out;
    int32_t pos = 0;
    // Glyph 12 is third in the coverage and has no target. It still counts as replaced, and glyph
    // ID 0 is put out instead of reading past the end of the list.
    EXPECT_EQ(s.doSubstitution({o.glyphIDByIndex(12)}, out, nullptr, pos), 1);
    EXPECT_EQ(out, std::list<unsigned>{0u});
    // Writing keeps only complete pairs, so the coverage shrinks to glyph 10.
    EXPECT_EQ(words(write(s, o)), (std::vector<uint16_t>{2, 8, 1, 21, 1, 1, 10}));
    std::string text = fea(s);
    // The text differs from the binary here: a lone target is written as the replacement of the
    // whole source class, so all three sources appear.
    EXPECT_EQ(text, "  sub [ss10 ss11 ss12] by ss21;\n");
    // Deleting a source beyond the targets removes that rule only.
    s.deleteGlyphs(otl::GlyphIDsSet{o.glyphIDByIndex(12)});
    EXPECT_EQ(s.coverage.size(), 2u);
    EXPECT_EQ(s.substitutes.size(), 1u);
    // 21 is the target of glyph 10, so that pair goes. Glyph 11 never had a target and remains,
    // with the target list now empty.
    s.deleteGlyphs(otl::GlyphIDsSet{o.glyphIDByIndex(21)});
    EXPECT_EQ(s.coverage.glyphs(), std::list<unsigned>{o.glyphIDByIndex(11)});
    EXPECT_TRUE(s.substitutes.empty());
}

TEST(LsSingle, FeatureTextForms)
{
    const otl::GlyphOrder o = order(40);
    otl::LsSingle nine = byIndex(o, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19});
    // Long lists are cut into rules of at most four pairs, here 4 + 4 + 1. The last rule keeps its
    // brackets even for one glyph.
    EXPECT_EQ(fea(nine), "  sub [ss1 ss2 ss3 ss4] by [ss11 ss12 ss13 ss14];\n"
                         "  sub [ss5 ss6 ss7 ss8] by [ss15 ss16 ss17 ss18];\n"
                         "  sub [ss9] by [ss19];\n");
    otl::LsSingle two = byIndex(o, {1, 2}, {11, 12});
    // With simplification on, each pair becomes a rule of its own without brackets.
    EXPECT_EQ(fea(two, true), "  sub ss1 by ss11;\n  sub ss2 by ss12;\n");

    otl::NamedCoverages store;
    // The lookup is given the address of a pointer to the store, so both must outlive it. They are
    // declared first and thus destroyed last.
    otl::NamedCoverages* link = &store;
    otl::LsSingle grouped(&link);
    grouped.coverage.set({id("ss1"), id("ss2")});
    grouped.substitutes.set({id("ss11"), id("ss12")});
    otl::NamedCoverage& cls = store.add("lower", grouped.coverage.glyphs());
    store.settings.value2 = 1;
    cls.usage = 9;
    // This link makes the source side print as @lower. The target side has no group and is still
    // listed glyph by glyph.
    grouped.coverage.groupId = cls.id;
    EXPECT_EQ(fea(grouped), "  sub @lower by [ss11 ss12];\n");
    std::set<unsigned> groups;
    grouped.getUsedGroups(groups);
    EXPECT_EQ(groups, std::set<unsigned>{cls.id});
    // Deleting an unused glyph leaves the class; deleting a used one rebuilds the rules.
    grouped.deleteGlyphs(otl::GlyphIDsSet{id("ss30")});
    EXPECT_EQ(grouped.coverage.groupId, cls.id);
    // ss12 is the target of ss2, so that pair is removed. The coverage then no longer matches the
    // class, and its link has to be cleared, or the text would still name @lower and bring ss2
    // back.
    grouped.deleteGlyphs(otl::GlyphIDsSet{id("ss12")});
    EXPECT_EQ(grouped.coverage.groupId, 0u);
    EXPECT_EQ(grouped.coverage.glyphs(), std::list<unsigned>{id("ss1")});
}

TEST(LsSingle, DuplicateSourcesAreFlaggedAfterTheirFirstRule)
{
    otl::LsSingle s(nullptr);
    s.coverage.set({id("dupa"), id("dupb"), id("dupa"), id("dupa")});
    s.substitutes.set({id("dupx"), id("dupy"), id("dupz"), id("dupw")});
    otl::ProblemsMap problems;
    s.checkRules(problems);
    // Problems are keyed by rule position. dupa stands at 0, 2 and 3, and only the later two are
    // reported. Their targets all differ, so the source alone decides.
    EXPECT_EQ(problems, (otl::ProblemsMap{{2, {otl::DuplicateSingleSubstitutionSource}},
                                          {3, {otl::DuplicateSingleSubstitutionSource}}}));
}

TEST(LsSingle, GeneratedNamesForUnnamedTargets)
{
    ts::Font font;
    auto add = [&font](const std::string& n) {
        ts::Glyph* g = new ts::Glyph(n);
        font.addGlyph(g);
        return g;
    };
    ts::Glyph* a = add("a");
    ts::Glyph* t1 = add("_57");
    ts::Glyph* f = add("f.sc.alt");
    ts::Glyph* t2 = add("_58");
    add("f.smcp");
    ts::Glyph* named = add("b");
    ts::Glyph* t3 = add("custom");
    font.rebuildMaps();
    otl::LsSingle s(nullptr);
    s.coverage.set({a->nameID, f->nameID, named->nameID});
    s.substitutes.set({t1->nameID, t2->nameID, t3->nameID});
    // Renaming changes nameID, so the old IDs are saved first to check the keys of remap.
    const unsigned old1 = t1->nameID, old2 = t2->nameID;
    std::map<unsigned, unsigned> remap;
    s.generateGlyphNames("smcp", &font, remap);
    // A new name is the source name up to its first dot plus the feature: a gives a.smcp, and
    // f.sc.alt loses both suffixes. Only targets named like _57 are renamed; custom stays although
    // its source is b.
    EXPECT_EQ(t1->name, "a.smcp");
    EXPECT_EQ(t2->name, "f_smcp") << "f.smcp is taken";
    EXPECT_EQ(t3->name, "custom");
    EXPECT_EQ(remap, (std::map<unsigned, unsigned>{{old1, id("a.smcp")}, {old2, id("f_smcp")}}));
    // The font must find the glyphs by new name and new ID at once, without another rebuildMaps,
    // and must have forgotten the old name.
    EXPECT_EQ(font.findName("a.smcp"), t1);
    EXPECT_EQ(font.findNameID(id("f_smcp")), t2);
    EXPECT_EQ(font.findName("_57"), nullptr);

    // Every candidate taken: the target keeps its name.
    ts::Glyph* t4 = add("_59");
    font.rebuildMaps();
    otl::LsSingle again(nullptr);
    again.coverage.set({a->nameID});
    again.substitutes.set({t4->nameID});
    // The source a asks for a.smcp again, which t1 has held since the first call.
    again.generateGlyphNames("smcp", &font, remap);
    EXPECT_EQ(t4->name, "_59");
}
