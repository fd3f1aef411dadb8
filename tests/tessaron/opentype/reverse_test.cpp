// Reverse chaining single substitution: binary layout, rsub text, glyph edits and VOLT; the rules'
// text compiled by feaLib shapes in hb-shape as the original fixture.
#include "layout_test_support.h"

#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Takes reverse chaining substitutions through their forms: binary subtable, feature text, VOLT
// definitions and glyph edits. The helpers build a rule from glyph lists, and the tests write it
// out, read it back or edit it, then compare words, text or glyphs. Input and substitutes pair by
// position, so whatever reorders or shortens one list has to do the same to the other. The last
// test sends fixture subtables through feature text and feaLib and compares the shaping.
unsigned id(const std::string& name) { return otl::_names.id(name); }

std::list<unsigned> ids(std::initializer_list<const char*> names)
{
    std::list<unsigned> out;
    for (const char* n : names)
        out.push_back(id(n));
    return out;
}

// Built once and shared. The expected words below rely on rvN having the glyph index N.
const otl::GlyphOrder& order()
{
    static const otl::GlyphOrder o = numberedOrder("rv", 30);
    return o;
}

// The backtrack lists are given from the input outwards, nearest glyph first, and the substitutes
// in the order of the input glyphs.
otl::LsReverseChainedContext make(std::initializer_list<std::list<unsigned>> back, const std::list<unsigned>& in,
                                  std::initializer_list<std::list<unsigned>> ahead, const std::list<unsigned>& subs)
{
    otl::LsReverseChainedContext st(nullptr);
    for (const auto& g : back)
        st.backtrack.elements.push_back(new otl::Coverage(g, nullptr));
    for (const auto& g : ahead)
        st.lookahead.elements.push_back(new otl::Coverage(g, nullptr));
    st.input.set(in);
    st.substitutes.set(subs);
    return st;
}

std::string fea(const otl::LsReverseChainedContext& st)
{
    std::ostringstream out;
    // The last argument is the indent, which gives the two spaces at the start of the expected
    // lines.
    st.dumpFea(out, nullptr, nullptr, 2);
    return out.str();
}

} // namespace

TEST(LsReverseChainedContext, WritesSubstitutesInInputGlyphOrder)
{
    // Input stored rv20, rv10 with substitutes rv21, rv11; backtrack rv1 then [rv2 rv3].
    const otl::LsReverseChainedContext st =
        make({ids({"rv1"}), ids({"rv3", "rv2"})}, ids({"rv20", "rv10"}), {}, ids({"rv21", "rv11"}));
    // Offsets count bytes from the start of the subtable. The nine header words put the input
    // coverage at 18, its four words put the first backtrack coverage at 26, and that one's three
    // words put the second at 32. Coverage glyphs have to ascend, so the input becomes 10, 20 and
    // the substitutes move along to 11, 21; left as given, rv10 would turn into rv21.
    const std::vector<uint16_t> expected = {1, 18, 2, 26, 32, 0, 2, 11, 21, // header, substitutes
                                            1, 2, 10, 20,                   // input coverage
                                            1, 1, 1, 1, 2, 2, 3};           // backtrack coverages
    EXPECT_EQ(words(write(st, order())), expected);
    otl::LsReverseChainedContext back(nullptr);
    std::stringstream in(bytesOf(expected), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    back.getBin(&s, 0, otl::LookupIndexMap(), order());
    // Reading gives the sorted order and not the one the rule was made with. Writing it once more
    // has to yield the same words.
    EXPECT_EQ(back.input.glyphs(), ids({"rv10", "rv20"}));
    EXPECT_EQ(back.substitutes.glyphs(), ids({"rv11", "rv21"}));
    EXPECT_EQ(back.backtrack.elements.size(), 2u);
    EXPECT_EQ(words(write(back, order())), expected);

    std::vector<uint16_t> f2 = expected;
    // The first word is the format. The loader knows 1 for this kind of subtable and has to throw
    // on 2 instead of reading on.
    f2[0] = 2;
    otl::LsReverseChainedContext bad(nullptr);
    std::stringstream in2(bytesOf(f2), std::ios::in | std::ios::binary);
    ot::Stream s2(&in2);
    EXPECT_THROW(bad.getBin(&s2, 0, otl::LookupIndexMap(), order()), ot::Exception);
}

TEST(LsReverseChainedContext, FeatureText)
{
    // Text runs in reading order, so the backtrack comes out reversed: x is nearest to the input
    // and w stands before it.
    EXPECT_EQ(fea(make({ids({"x"}), ids({"w"})}, ids({"a", "b"}), {ids({"y"})}, ids({"a.alt", "b.alt"}))),
              "  rsub w x [a b]' y by [a.alt b.alt];\n");
    // The inner braces are one backtrack coverage without glyphs, printed as []. Without
    // substitutes the rule prints as an ignore rule and counts as empty, although it has an input
    // glyph.
    const otl::LsReverseChainedContext ignore = make({{}}, ids({"a"}), {}, {});
    EXPECT_EQ(fea(ignore), "  ignore rsub [] a';\n");
    EXPECT_TRUE(ignore.empty());
    // A rule without input prints nothing, even if it has substitutes.
    EXPECT_EQ(fea(make({}, {}, {}, ids({"a"}))), "");
}

TEST(LsReverseChainedContext, GlyphEdits)
{
    otl::LsReverseChainedContext st = make({ids({"x", "w"})}, ids({"a", "b", "c"}), {ids({"y"})}, ids({"a1", "b1", "c1"}));
    // Deleting an input glyph takes the substitute at the same position along, so a and c still
    // pair with a1 and c1.
    st.deleteGlyphs(otl::GlyphIDsSet{id("b")});
    EXPECT_EQ(st.input.glyphs(), ids({"a", "c"}));
    EXPECT_EQ(st.substitutes.glyphs(), ids({"a1", "c1"}));
    // Replacement does not reach the substitutes: a1 occurs nowhere else in the rule, so the
    // answer is false and the list stays as it was.
    EXPECT_FALSE(st.replaceGlyph(id("a1"), id("z")));
    EXPECT_EQ(st.substitutes.glyphs(), ids({"a1", "c1"}));
    EXPECT_TRUE(st.replaceGlyph(id("w"), id("z")));
    // The lookahead coverage consists of y alone. Once it is empty the context can match nothing,
    // so the whole rule is cleared and not just that coverage.
    st.deleteGlyphs(otl::GlyphIDsSet{id("y")});
    EXPECT_TRUE(st.input.empty());
    EXPECT_TRUE(st.backtrack.elements.empty());
    EXPECT_TRUE(st.substitutes.empty());
}

TEST(LsReverseChainedContext, VoltBothWays)
{
    const otl::LsReverseChainedContext st = make({ids({"x"})}, ids({"a", "b", "c"}), {}, ids({"a1", "b1", "c1"}));
    volt::VoltContexts contexts;
    volt::SubstitutionDefinition def;
    volt::DefaultVoltGlyphNames names;
    st.dumpVOLT(contexts, &def, &names);
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts.front()->kind, "IN_CONTEXT");
    // VOLT gets one mapping entry for each input glyph, three here, the last being c to c1.
    ASSERT_EQ(def.mapping.size(), 3u);
    EXPECT_EQ(def.mapping.back().second->glyphSet(), std::list<std::string>{"c1"});

    otl::LsReverseChainedContext none(nullptr);
    volt::VoltContexts empty;
    // Without a context nothing is read, even though def still holds the three mappings from the
    // dump.
    none.getVOLT(empty, &def, &names);
    EXPECT_TRUE(none.input.empty());
    // Two contexts, each with one left coverage: two backtrack coverages.
    auto coverage = [](const char* g) {
        auto* c = new volt::VoltCoverage;
        c->items.push_back(new volt::VoltGlyphName(g));
        return c;
    };
    volt::VoltCoverages l1, l2, r1, r2;
    l1.push_back(coverage("p"));
    l2.push_back(coverage("q"));
    contexts.push_back(new volt::VoltContextDefinition("IN_CONTEXT", l1, r1, volt::Location()));
    contexts.push_back(new volt::VoltContextDefinition("EXCEPT_CONTEXT", l2, r2, volt::Location()));
    otl::LsReverseChainedContext back(nullptr);
    back.getVOLT(contexts, &def, &names);
    // The dumped context is still in the list, so x joins p and q. The EXCEPT_CONTEXT entry adds
    // its coverage like the others.
    EXPECT_EQ(back.backtrack.elements.size(), 3u);
    EXPECT_EQ(back.input.glyphs(), ids({"a", "b", "c"}));
    EXPECT_EQ(back.substitutes.glyphs(), ids({"a1", "b1", "c1"}));
}

TEST(LsReverseChainedContext, FeatureTextCompiledByFeaLibShapesLikeTheOriginal)
{
    const std::string base = fixtureDir() + "/reverse_f1";
    const otl::GlyphOrder fixtureOrder = orderFromFile(base + ".glyphs");
    const std::string bytes = readFile(base + ".GSUB.bin");
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    std::ostringstream text;
    text << "feature test {\n";
    // The subtables share one stream and are found by their offsets; their rules are written one
    // after another into a single feature block.
    for (const SubtableRef& r : subtableRefs(base + ".subtables")) {
        otl::LsReverseChainedContext st(nullptr);
        st.getBin(&s, r.offset, otl::LookupIndexMap(), fixtureOrder);
        st.dumpFea(text, nullptr, nullptr, 4);
    }
    text << "} test;\n";
    writeFile(base + ".ours.fea", text.str());
    int status = -1;
    // This step also leaves the compiled font next to the text, which the shape command below
    // opens as .ours.fea.ttf.
    const std::string built = python("fea " + base + ".ours.fea", &status);
    ASSERT_EQ(status, 0) << built << text.str();
    EXPECT_EQ(built, readFile(base + ".expected"));
    // The leading space separates the first text from the font path when the command is put
    // together.
    const std::string texts = " ABD ACD GI HI KLMO KLNO KLO ABDGIKLMO";
    const std::string ours = python("shape test " + base + ".ours.fea.ttf" + texts, &status);
    ASSERT_EQ(status, 0) << ours;
    // Both fonts shape the same texts and the results are compared, not the tables, so feaLib is
    // free to lay out the binary in its own way.
    EXPECT_EQ(ours, python("shape test " + base + ".ttf" + texts));
}
