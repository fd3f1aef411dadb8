// Contextual rules and subtables: the lookup acting at an input position, feature text in both
// forms, reading errors and hostile tables, one rule per subtable, format 3 output, edits and VOLT;
// and the feature text of the fixture rules compiled by feaLib shapes in hb-shape as the original.
#include "layout_test_support.h"

#include "tessaron/opentype/BinTablesToVoltDataWriter.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"

#include <gtest/gtest.h>

#include <memory>

using namespace layouttest;

namespace {

unsigned id(const std::string& name) { return otl::_names.id(name); }

std::list<unsigned> ids(std::initializer_list<const char*> names)
{
    std::list<unsigned> out;
    for (const char* n : names)
        out.push_back(id(n));
    return out;
}

// Lookups 5 (single b -> b.alt), 7 (ligature f i -> f_i), 9 (multiple b -> b c) and 3 (GPOS single).
struct Table {
    otl::LookupsTable gsub;
    otl::NamedLookupsMap named;

    Table()
    {
        auto* single = add(5, otl::GSubSingle);
        auto* s = static_cast<otl::LsSingle*>(single->subtables.front());
        s->coverage.set(ids({"b"}));
        s->substitutes.set(ids({"b.alt"}));
        auto* lig = static_cast<otl::LsLigature*>(add(7, otl::GSubLigature)->subtables.front());
        lig->ligatureSequences.elements.push_back(new otl::Coverage(ids({"f", "i"}), nullptr));
        lig->ligatureGlyphs.set(ids({"f_i"}));
        auto* mult = static_cast<otl::LsMultiple*>(add(9, otl::GSubMultiple)->subtables.front());
        mult->coverage.set(ids({"b"}));
        mult->sequences.elements.push_back(new otl::Coverage(ids({"b", "c"}), nullptr));
        named[{otl::GSUB, 9}].feaName = "MULT";
        // Lookup 3 has a name here but no entry in gsub. That is enough for the positioning form,
        // which prints the name alone. Lookups 5 and 7 have no name, so a rule can show them only
        // by writing their result inline.
        named[{otl::GPOS, 3}].feaName = "KERN";
    }

    otl::Lookup* add(int32_t index, otl::LookupType type)
    {
        otl::Lookup* l = gsub.createLookup(index);
        // The table and lookup type must be set before createSubtable, which picks the subtable
        // class from them; the constructor's static casts depend on getting the matching class.
        l->tableType = otl::GSUB;
        l->lookupType = type;
        l->addSubtable(l->createSubtable());
        return l;
    }
};

// Builds a rule from lists in stored order, so backtrack is given nearest glyph first. An empty
// glyph list still makes a position with an empty coverage, which differs from having no position.
// Each record is a sequence index and a lookup index.
otl::Context rule(std::initializer_list<std::list<unsigned>> back, std::initializer_list<std::list<unsigned>> in,
                  std::initializer_list<std::list<unsigned>> ahead, std::list<otl::SubstLookupRecord> records)
{
    otl::Context c(nullptr);
    // The coverages are made by the rule itself, and the rule is then returned and stored in case
    // tables by value, so they have to come along with its copies.
    for (const auto& g : back)
        c.backtrack.elements.push_back(c.createCoverage(g));
    for (const auto& g : in)
        c.input.elements.push_back(c.createCoverage(g));
    for (const auto& g : ahead)
        c.lookahead.elements.push_back(c.createCoverage(g));
    c.records = records;
    return c;
}

std::string fea(const otl::Context& c, otl::TableType t, const Table& table)
{
    std::ostringstream out;
    c.dumpFea(out, t, &table.gsub, &table.named, 0);
    return out.str();
}

} // namespace

TEST(Context, FeatureTextInlineAndNamedLookupForms)
{
    Table t;
    const std::list<unsigned> a = ids({"a"}), b = ids({"b"}), c = ids({"c"}), f = ids({"f"}), i = ids({"i"});
    // With one record whose lookup is a single or ligature substitution, the result is written
    // inline after "by"; the ligature of lookup 7 covers f and i, so both are marked. The multiple
    // substitution is called by name instead, and a rule without records becomes an "ignore"
    // statement.
    const struct {
        otl::Context rule;
        otl::TableType table;
        const char* text;
    } cases[] = {
        {rule({a}, {b}, {c}, {{0, 5}}), otl::GSUB, "sub a b' c by b.alt;\n"},
        {rule({}, {f, i}, {}, {{0, 7}}), otl::GSUB, "sub f' i' by f_i;\n"},
        {rule({a}, {b}, {c}, {{0, 9}}), otl::GSUB, "sub a b' lookup MULT c;\n"},
        {rule({a}, {b}, {c}, {}), otl::GSUB, "ignore sub a b' c;\n"},
        {rule({}, {b}, {}, {{0, 3}}), otl::GPOS, "pos b' lookup KERN;\n"},
        // Backtrack stored nearest first is written farthest first; empty coverages are left out.
        {rule({a, {}, c}, {b}, {{}, a}, {{0, 5}}), otl::GSUB, "sub c a b' a by b.alt;\n"},
        // An empty input coverage stands for what the called lookup accepts.
        {rule({}, {{}}, {c}, {{0, 5}}), otl::GSUB, "sub b' c by b.alt;\n"},
        // Records but no input: " by" and the end.
        {rule({a}, {}, {c}, {{0, 5}}), otl::GSUB, "sub a c by;\n"},
        // A missing lookup: no position is marked and nothing follows " by".
        {rule({}, {b}, {}, {{0, 42}}), otl::GSUB, "sub b by;\n"},
        // Two single substitutions, or one over two positions, need their lookup names.
        {rule({}, {b, b}, {}, {{0, 5}, {1, 5}}), otl::GSUB, "sub b' b';\n"},
        // A single substitution and a ligature in one rule are named, not written as one glyph.
        {rule({}, {b, f, i}, {}, {{0, 5}, {1, 7}}), otl::GSUB, "sub b' f' i';\n"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(fea(k.rule, k.table, t), k.text);
    // Writing a lookup by name marks its entry as referenced, even though the map is passed as
    // const.
    EXPECT_TRUE(t.named.at({otl::GSUB, 9}).referenced);
    EXPECT_TRUE(t.named.at({otl::GPOS, 3}).referenced);
}

TEST(Context, FindLookupCountsSequenceIndicesAsEarlierLookupsLeftThem)
{
    Table t;
    // The ligature lookup acts at position 1 and takes two glyphs, f and i, so it answers for
    // positions 1 and 2. Position 0 comes before it and position 3 is past the input; both give
    // -1.
    const otl::Context lig = rule({}, {ids({"a"}), ids({"f"}), ids({"i"})}, {}, {{1, 7}});
    EXPECT_EQ(lig.findLookup(0, &t.gsub), -1);
    EXPECT_EQ(lig.findLookup(1, &t.gsub), 7);
    EXPECT_EQ(lig.findLookup(2, &t.gsub), 7);
    EXPECT_EQ(lig.findLookup(3, &t.gsub), -1);
    // After a multiple substitution at 0 (one glyph becomes two), sequence index 2 is input position 1.
    const otl::Context mult = rule({}, {ids({"b"}), ids({"b"})}, {}, {{0, 9}, {2, 5}});
    EXPECT_EQ(mult.findLookup(1, &t.gsub), 5);
    EXPECT_EQ(rule({}, {}, {}, {}).findSubstitution(0), -1);
    // The set starts with two members, so that a failed query can be seen to leave it alone:
    // lookup 42 does not exist, and nothing may be added or cleared.
    std::set<unsigned> glyphs{1, 2};
    EXPECT_FALSE(rule({}, {{}}, {}, {{0, 42}}).getDefaultInput(0, glyphs, &t.gsub));
    EXPECT_EQ(glyphs.size(), 2u);
}

TEST(Context, DeletingAGlyphThatEmptiesACoverageEmptiesTheRule)
{
    Table t;
    otl::Context r = rule({ids({"a"})}, {ids({"b", "c"})}, {ids({"f"})}, {{0, 5}});
    // The input coverage still holds b, so the rule stays and keeps its single position.
    r.deleteGlyphs(otl::GlyphIDsSet{id("c")});
    EXPECT_EQ(r.input.elements.size(), 1u);
    // Without f the lookahead can match nothing, so the whole rule can never apply again. It is
    // emptied, records included, rather than kept with the condition dropped, which would make it
    // match more text.
    r.deleteGlyphs(otl::GlyphIDsSet{id("f")});
    EXPECT_TRUE(r.input.elements.empty());
    EXPECT_TRUE(r.records.empty());
    otl::Context e = rule({}, {ids({"b"})}, {}, {{0, 5}, {0, 42}});
    // Only the record whose lookup is in the table stays: 5 is there, 42 is not. Against an empty
    // table even 5 has to go.
    e.deleteEmptyReferences(&t.gsub);
    EXPECT_EQ(e.records, (std::list<otl::SubstLookupRecord>{{0, 5}}));
    otl::LookupsTable none;
    e.deleteEmptyReferences(&none);
    EXPECT_TRUE(e.records.empty());
}

namespace {

const otl::GlyphOrder& order()
{
    static const otl::GlyphOrder o = numberedOrder("cx", 12);
    return o;
}

template <class T> void read(T& st, const std::vector<uint16_t>& w, const otl::LookupIndexMap& map)
{
    std::stringstream in(bytesOf(w), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    st.getBin(&s, 0, map, order());
}

// Gives the code of the ot::Exception that reading threw, or 0 when the subtable was read to its
// end. Other exceptions are not caught and fail the test. The subtable belongs to the caller, so
// its state after a failure can be checked too.
int readError(otl::LookupSubtable& st, const std::vector<uint16_t>& w,
              const otl::LookupIndexMap& map = identityIndexMap())
{
    try {
        std::stringstream in(bytesOf(w), std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        st.getBin(&s, 0, map, order());
    } catch (const ot::Exception& e) {
        return e.code;
    }
    return 0;
}

} // namespace

TEST(LsChainedContext, ReadingFailsWithTheFormatsCodes)
{
    // Format 1, coverage of cx1 cx2 but three rule sets.
    const std::vector<uint16_t> badCount = {1, 12, 3, 0, 0, 0, 1, 2, 1, 2};
    // Format 3: one input coverage, one record calling lookup list index 4.
    const std::vector<uint16_t> f3 = {3, 0, 1, 16, 0, 1, 0, 4, 1, 1, 3};
    otl::LsChainedContext a(nullptr), b(nullptr), c(nullptr), d(nullptr);
    EXPECT_EQ(readError(a, badCount), 27);
    std::vector<uint16_t> f4 = f3;
    f4[0] = 4;
    EXPECT_EQ(readError(b, f4), 26);
    // The index map knows only lookup 0, so the record's 4 cannot be translated. The read fails,
    // and the subtable must not keep a half-read rule.
    EXPECT_EQ(readError(c, f3, otl::LookupIndexMap{{0, 0}}), 21);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(readError(d, f3), 0);
    ASSERT_EQ(d.rules.elements.size(), 1u);
    EXPECT_EQ(d.rules.elements.front()->records, (std::list<otl::SubstLookupRecord>{{0, 4}}));
    // Seven words end inside the record, after its sequence index and before its lookup number, so
    // the reader runs off the end of the data.
    std::vector<uint16_t> cut(f3.begin(), f3.begin() + 7);
    otl::LsChainedContext e(nullptr);
    EXPECT_EQ(readError(e, cut), 2);
}

TEST(LsChainedContext, SharedRuleSetsDoNotExpandWithoutBound)
{
    // Format 1: 4000 coverage glyphs (a format 2 range) share one rule set of 2000 rules that
    // share one rule of 500 backtrack glyphs: refused, not expanded.
    std::vector<uint16_t> w = {1, 0, 4000};
    // Three header words and 4000 offsets put the rule set at byte 8006, and each of those offsets
    // points to it.
    const uint16_t set = uint16_t(6 + 2 * 4000);
    for (int i = 0; i < 4000; ++i)
        w.push_back(set);
    w.push_back(2000); // rule set at `set`
    // Rule offsets count from the start of the rule set: its count word and 2000 offsets take 4002
    // bytes.
    const uint16_t ruleAt = uint16_t(2 + 2 * 2000);
    for (int i = 0; i < 2000; ++i)
        w.push_back(ruleAt);
    w.push_back(500);
    for (int i = 0; i < 500; ++i)
        w.push_back(1);
    // The input count includes the first glyph, which comes from the coverage, so a count of 1 is
    // followed by no glyph ids.
    w.push_back(1); // input count
    w.push_back(0); // lookahead count
    w.push_back(0); // record count
    // The coverage comes last, so its offset is known only now: 6508 words, or 13016 bytes, which
    // still fits 16 bits. Fully expanded, this small table would mean 4000 * 2000 * 500 backtrack
    // entries, four thousand million.
    w[1] = uint16_t(w.size() * 2);
    for (uint16_t v : {2, 1, 0, 3999, 0})
        w.push_back(v);
    // The order has all 4000 glyphs that the range 0 to 3999 names, so the refusal comes from the
    // expansion and not from a glyph outside the font.
    const otl::GlyphOrder big = numberedOrder("cx", 4000);
    otl::LsChainedContext st(nullptr);
    std::stringstream in(bytesOf(w), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    try {
        st.getBin(&s, 0, identityIndexMap(), big);
        ADD_FAILURE() << "no exception";
    } catch (const ot::Exception& e) {
        EXPECT_EQ(e.code, 26);
    }
}

TEST(LsChainedContext, OneRulePerSubtableWrittenAsFormat3)
{
    // Three rules: the lookup splits them into three subtables, in rule order.
    otl::Lookup lookup(0, nullptr);
    lookup.tableType = otl::GSUB;
    lookup.lookupType = otl::GSubChainedContext;
    auto* st = static_cast<otl::LsChainedContext*>(lookup.createSubtable());
    // The three rules differ only in their record, which holds r both as sequence index and as
    // lookup index, so each piece can be told apart after the split.
    for (int r = 0; r < 3; ++r) {
        otl::Context* c = st->addContext();
        c->backtrack.elements.push_back(c->createCoverage(ids({"cx2"})));
        c->backtrack.elements.push_back(c->createCoverage(ids({"cx4", "cx3"})));
        c->input.elements.push_back(c->createCoverage(ids({"cx1"})));
        c->input.elements.push_back(c->createCoverage(ids({"cx1"})));
        c->records.emplace_back(uint16_t(r), r);
    }
    EXPECT_TRUE(write(*st, order()).empty()); // several rules: nothing
    // The lookup takes st over here; the test does not touch or delete it afterwards and works
    // with the pieces in subtables.
    lookup.addSubtable(st);
    ASSERT_EQ(lookup.subtables.size(), 3u);
    int r = 0;
    for (const otl::LookupSubtable* piece : lookup.subtables) {
        const auto* p = static_cast<const otl::LsChainedContext*>(piece);
        ASSERT_EQ(p->rules.elements.size(), 1u);
        EXPECT_EQ(p->rules.elements.front()->records.front().lookupIndex, r++);
    }
    // Backtrack nearest first, each position its own coverage table, lookup numbers translated.
    EXPECT_EQ(words(write(*lookup.subtables.back(), order())),
              (std::vector<uint16_t>{3, 2, 22, 28, 2, 36, 42, 0, 1, 2, 2, 1, 1, 2, 1, 2, 3, 4, 1, 1, 1, 1, 1, 1}));

    // The contextual layout leaves backtrack and lookahead out.
    otl::LsContext ctx(nullptr);
    ctx.addContext();
    *ctx.rules.elements.front() = *static_cast<otl::LsChainedContext*>(lookup.subtables.front())->rules.elements.front();
    // Here the record count stands before the coverage offsets: two inputs, one record, offsets 14
    // and 20, then the record. These seven words make 14 bytes, where the first coverage starts.
    EXPECT_EQ(words(write(ctx, order())), (std::vector<uint16_t>{3, 2, 1, 14, 20, 0, 0, 1, 1, 1, 1, 1, 1}));
    otl::LookupNumberMap none;
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    try {
        // The rule calls lookup 0 and the number map is empty, so there is no number to write. The
        // writer throws the same code 21 that reading gives for an unknown lookup.
        ctx.dumpBin(&s, none, order(), 0);
        ADD_FAILURE() << "no exception";
    } catch (const ot::Exception& e) {
        EXPECT_EQ(e.code, 21);
    }

    std::set<int32_t> used;
    st = static_cast<otl::LsChainedContext*>(lookup.createSubtable());
    st->addContext()->input.elements.push_back(new otl::Coverage(ids({"cx1"}), nullptr));
    st->addContext()->input.elements.push_back(new otl::Coverage(ids({"cx1"}), nullptr));
    st->rules.elements.back()->records.emplace_back(0, 8);
    st->getUsedLookups(used);
    EXPECT_TRUE(used.empty());
    // cx1 is the only input glyph of both rules, so removing it empties both, and the subtable has
    // to report itself empty.
    st->deleteGlyphs(otl::GlyphIDsSet{id("cx1")});
    EXPECT_TRUE(st->empty());
    // This subtable was never added to the lookup, so the test still owns it.
    delete st;
}

TEST(LsChainedContext, VoltContextsBecomeRules)
{
    volt::LookupDefinition def;
    auto* subst = new volt::SubstitutionDefinition;
    auto* in = new volt::VoltCoverage;
    in->items.push_back(new volt::VoltGlyphName("f"));
    in->items.push_back(new volt::VoltGlyphName("i"));
    auto* out = new volt::VoltCoverage;
    out->items.push_back(new volt::VoltGlyphName("f_i"));
    // One mapping pairs a sequence of glyphs with its result, here f i with f_i. The rules made
    // from it get one input coverage for each glyph of the sequence.
    subst->mapping.emplace_back(in, out);
    def.substitution = subst;
    auto coverage = [](const char* g) {
        auto* c = new volt::VoltCoverage;
        c->items.push_back(new volt::VoltGlyphName(g));
        return c;
    };
    volt::VoltCoverages left, right, none1, none2;
    // VOLT lists the left context in reading order, farthest glyph first. The rule stores
    // backtrack nearest first, so b is expected at the front below.
    left.push_back(coverage("a"));
    left.push_back(coverage("b")); // next to the input
    def.contexts.push_back(new volt::VoltContextDefinition("IN_CONTEXT", left, none1, volt::Location()));
    right.push_back(coverage("z"));
    def.contexts.push_back(new volt::VoltContextDefinition("EXCEPT_CONTEXT", none2, right, volt::Location()));
    otl::LsChainedContext st(nullptr);
    // The 12 is the index of the lookup that the made rules call; it comes back in the record of
    // the first rule. The exception becomes a rule without records, which matches and does
    // nothing.
    st.getVOLT(&def, 12, nullptr);
    ASSERT_EQ(st.rules.elements.size(), 2u);
    const otl::Context* first = st.rules.elements.front();
    ASSERT_EQ(first->backtrack.elements.size(), 2u);
    EXPECT_EQ(first->backtrack.elements.front()->glyphs(), ids({"b"}));
    EXPECT_EQ(first->input.elements.size(), 2u);
    EXPECT_EQ(first->records, (std::list<otl::SubstLookupRecord>{{0, 12}}));
    EXPECT_TRUE(st.rules.elements.back()->records.empty());

    // Only an exception: the exception rule, then the rule without context that calls the lookup.
    def.contexts.fullClear();
    volt::VoltCoverages l, r;
    def.contexts.push_back(new volt::VoltContextDefinition("EXCEPT_CONTEXT", l, r, volt::Location()));
    otl::LsChainedContext only(nullptr);
    // Rules are tried in order and the first match ends the search at that position. The exception
    // therefore has to stand before the general rule, or it would never take effect.
    only.getVOLT(&def, 12, nullptr);
    ASSERT_EQ(only.rules.elements.size(), 2u);
    EXPECT_TRUE(only.rules.elements.front()->records.empty());
    EXPECT_EQ(only.rules.elements.back()->records.size(), 1u);

    // And back: an except statement is made even without glyphs on either side.
    volt::VoltContexts contexts;
    // The first call turns the backtrack round again, so a is back at the front of the left side.
    // The third call has neither glyphs nor an exception to state and adds nothing, which leaves
    // two contexts from three calls.
    otl::Context::dumpVOLTContext(first->backtrack, first->lookahead, contexts, nullptr, false);
    otl::Context::dumpVOLTContext(otl::CoveragesList(), otl::CoveragesList(), contexts, nullptr, true);
    otl::Context::dumpVOLTContext(otl::CoveragesList(), otl::CoveragesList(), contexts, nullptr, false);
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts.front()->left.size(), 2u);
    EXPECT_EQ(contexts.front()->left.front()->glyphSet(), std::list<std::string>{"a"});
    EXPECT_EQ(contexts.back()->kind, "EXCEPT_CONTEXT");
    volt::LookupDefinition target;
    target.setContextsList(contexts);
    contexts.clear(); // the definition owns them now
    EXPECT_EQ(target.contexts.size(), 2u);
}

TEST(Context, VoltLookupsOfRulesThatCallOneLookup)
{
    Table t;
    // Adds a contextual lookup, so that one of the cases below can call a lookup that is itself
    // contextual.
    t.add(11, otl::GSubChainedContext);
    volt::VoltAnchorsList anchors;
    volt::VoltLigaturesComponentsList components;
    volt::VoltDataEnginesOut engines{&components, &anchors};
    const volt::DefaultVoltGlyphNames names;
    struct Case {
        const char* what;
        otl::Context rule;
        size_t made;
    };
    // Each case states how many VOLT lookups the rule yields. Only a rule with exactly one record,
    // calling an existing lookup that is not contextual, gives one; otherwise the list stays
    // empty.
    const Case cases[] = {
        {"one call with context", rule({ids({"a"})}, {ids({"b"})}, {ids({"c"})}, {{0, 5}}), 1},
        {"one call without context", rule({}, {ids({"b"})}, {}, {{0, 5}}), 1},
        {"two calls", rule({}, {ids({"b"}), ids({"f"})}, {}, {{0, 5}, {1, 7}}), 0},
        {"a contextual callee", rule({}, {ids({"b"})}, {}, {{0, 11}}), 0},
        {"a missing callee", rule({}, {ids({"b"})}, {}, {{0, 99}}), 0},
        {"an exception", rule({ids({"a"})}, {ids({"b"})}, {}, {}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::list<volt::LookupDefinition*> out;
        c.rule.dumpVOLTLookups("calt", out, &t.gsub, &names, engines);
        ASSERT_EQ(out.size(), c.made);
        for (volt::LookupDefinition* d : out) {
            EXPECT_EQ(d->name, "calt");
            ASSERT_NE(d->substitution, nullptr);
            ASSERT_EQ(d->substitution->mapping.size(), 1u);
            // The made lookup carries the substitution of the called lookup 5, b to b.alt. The
            // rule itself holds only the index, so this shows that the callee was looked up in
            // gsub.
            EXPECT_EQ(d->substitution->mapping.front().second->glyphSet(), std::list<std::string>{"b.alt"});
            // The definitions put into the list belong to the caller, who has to delete them.
            delete d;
        }
    }
    std::list<volt::LookupDefinition*> out;
    // The first case is run again to look at the context itself: backtrack a becomes the left side
    // and lookahead c the right side.
    cases[0].rule.dumpVOLTLookups("calt", out, &t.gsub, &names, engines);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out.front()->contexts.size(), 1u);
    const volt::VoltContextDefinition* context = out.front()->contexts.front();
    EXPECT_EQ(context->kind, "IN_CONTEXT");
    EXPECT_EQ(context->left.front()->glyphSet(), std::list<std::string>{"a"});
    EXPECT_EQ(context->right.front()->glyphSet(), std::list<std::string>{"c"});
    delete out.front();

    // A subtable gives the lookups of its rules in order; the others give nothing.
    otl::LsChainedContext st(nullptr);
    // The subtable's list holds pointers, so it gets copies of its own; the rules in cases stay
    // with the array.
    st.rules.elements.push_back(new otl::Context(cases[0].rule));
    st.rules.elements.push_back(new otl::Context(cases[2].rule));
    st.rules.elements.push_back(new otl::Context(rule({}, {ids({"b"})}, {ids({"d"})}, {{0, 9}})));
    std::list<volt::LookupDefinition*> all;
    int unused = 0;
    st.dumpVOLT("calt", unused, all, &t.gsub, &names, engines);
    // Three rules give two lookups, because the middle one makes two calls. The first comes from
    // the single substitution and the last from lookup 9, where b becomes b c.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.front()->substitution->kind, 1);
    EXPECT_EQ(all.back()->substitution->kind, 2);
    EXPECT_EQ(all.back()->substitution->mapping.front().second->glyphSet(), (std::list<std::string>{"b", "c"}));
    for (volt::LookupDefinition* d : all)
        delete d;
}

TEST(LsChainedContext, FeatureTextCompiledByFeaLibShapesLikeTheOriginal)
{
    const char* cases[] = {"context_f1", "context_f2", "context_f3", "chain_f1", "chain_f2", "chain_f3",
                           "chainpos_f1", "chainpos_f2", "chainpos_f3"};
    const char* texts = " ABC DBC BEF HIEFJK ADBEFG AEBF CGDH IJCG JEKF JKF HBE BCL ABE GB DCB AB BD";
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        const std::string base = fixtureDir() + "/" + name;
        const otl::GlyphOrder fixtureOrder = orderFromFile(base + ".glyphs");
        // Each line names a subtable by tag, lookup, type and offset. All are read from the one
        // binary file that the first entry's tag selects.
        const std::vector<SubtableRef> refs = subtableRefs(base + ".subtables");
        const std::string bytes = readFile(base + "." + refs[0].tag + ".bin");
        const bool gpos = refs[0].tag == "GPOS";
        std::stringstream in(bytes, std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        otl::LookupsTable table;
        otl::NamedLookupsMap named;
        for (const SubtableRef& r : refs) {
            // Several entries may belong to one lookup, so an existing lookup is reused and its
            // subtables are collected in file order.
            auto found = table.lookups.find(r.lookup);
            otl::Lookup* l = found != table.lookups.end() ? found->second : table.createLookup(r.lookup);
            l->tableType = gpos ? otl::GPOS : otl::GSUB;
            // In this enumeration the GSUB types lie 10 above their numbers in the font format, so
            // GSUB type 6 becomes 16, while GPOS types are used as they are. It must be set before
            // createSubtable on the next line.
            l->lookupType = otl::LookupType(gpos ? r.type : r.type + 10);
            otl::LookupSubtable* st = l->createSubtable();
            st->getBin(&s, r.offset, identityIndexMap(), fixtureOrder);
            l->addSubtable(st);
            // This name has to match the one in the lookup blocks written below, since the
            // contextual rules call the lookups by it.
            named[{l->tableType, r.lookup}].feaName = "L" + std::to_string(r.lookup);
        }
        std::ostringstream text;
        const std::string feature = gpos ? "kern" : "test";
        // The lookup of the last entry goes straight into the feature block. The others become
        // named blocks before it, because feature text must define a lookup before it refers to
        // it. The order of the entries in the fixture file therefore matters.
        const int last = refs.back().lookup;
        for (const auto& e : table.lookups)
            if (e.first != last) {
                text << "lookup L" << e.first << " {\n";
                for (const otl::LookupSubtable* st : e.second->subtables)
                    st->dumpFea(text, &table, &named, 4);
                text << "} L" << e.first << ";\n";
            }
        text << "feature " << feature << " {\n";
        for (const otl::LookupSubtable* st : table.get(last)->subtables)
            st->dumpFea(text, &table, &named, 4);
        text << "} " << feature << ";\n";
        // The text is written next to the fixture; the compiled font is expected under the same
        // name with .ttf added, which is what the shaping call opens.
        writeFile(base + ".ctx.fea", text.str());
        int status = -1;
        const std::string built = python("fea " + base + ".ctx.fea", &status);
        ASSERT_EQ(status, 0) << built << text.str();
        // Both features are switched on for both fonts, so one setting serves the substitution and
        // the positioning fixtures alike.
        const std::string features = " kern,test ";
        const std::string ours = python("shape" + features + base + ".ctx.fea.ttf" + texts, &status);
        ASSERT_EQ(status, 0) << ours;
        const std::string theirs = python("shape" + features + base + ".ttf" + texts);
        // The shaped results are compared, not the tables, because the feature text may compile to
        // another subtable format and still act the same.
        EXPECT_EQ(ours, theirs) << text.str();
    }
}
