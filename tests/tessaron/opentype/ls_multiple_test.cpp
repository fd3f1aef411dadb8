// Multiple and alternate substitution: binary order and limits, the feature driver, checks, glyph
// edits, substitution on a run, generated names and the VOLT conversions.
#include "layout_test_support.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

unsigned id(const std::string& n) { return otl::_names.id(n); }

// Glyph index i is named "ms<i>", so the numbers in the expected word lists below can be read
// straight off the names.
otl::GlyphOrder order(unsigned n) { return numberedOrder("ms", n); }

// Works for both lookup types because each pairs coverage with sequences by position: the n-th
// covered glyph takes the n-th sequence. Both are therefore extended in the same call. An empty
// seq still pushes an empty Coverage, which keeps the two lists equally long.
template <class T> void add(T& s, const std::string& glyph, std::initializer_list<const char*> seq)
{
    s.coverage.addGlyph(id(glyph));
    auto* c = new otl::Coverage(nullptr);
    for (const char* n : seq)
        c->addGlyph(id(n));
    s.sequences.elements.push_back(c);
}

std::string fea(const otl::LsMultiple& s)
{
    std::ostringstream out;
    s.dumpFea(out, nullptr, nullptr, 0);
    return out.str();
}

// Captures ts::eLog for as long as the object lives. The member order matters: text is declared
// first, so its buffer exists when the initializer of old installs it. The destructor puts the old
// buffer back before text is destroyed, so the global log is not left pointing at a dead buffer.
struct Log {
    std::ostringstream text;
    std::streambuf* old;
    Log() : old(ts::eLog.rdbuf(text.rdbuf())) {}
    ~Log() { ts::eLog.rdbuf(old); }
};

} // namespace

TEST(LsMultiple, BinaryOrderAndLimits)
{
    const otl::GlyphOrder o = order(40);
    otl::LsMultiple s(nullptr);
    // The sources are added out of index order (30, 10, 20) so that the write has to sort them and
    // carry each sequence along with its glyph.
    add(s, "ms30", {"ms1", "ms2"});
    add(s, "ms10", {"ms3"});
    add(s, "ms20", {});
    // Six header words take 12 bytes, so the sequences start at 12 (one glyph, 3), 16 (count 0)
    // and 18 (two glyphs, 1 and 2). The coverage follows at 24 as format 1 with 10, 20, 30. The
    // empty sequence of ms20 still gets its own offset and count word.
    EXPECT_EQ(words(write(s, o)), (std::vector<uint16_t>{1, 24, 3, 12, 16, 18, 1, 3, 0, 2, 1, 2, 1, 3, 10, 20, 30}));
    otl::LsMultiple empty(nullptr);
    // Without rules the header is three words long and the coverage at byte 6 is format 2 with
    // zero ranges.
    EXPECT_EQ(words(write(empty, o)), (std::vector<uint16_t>{1, 6, 0, 2, 0}));

    // Reading back gives the sorted order of the binary, not the order of the add calls: ms10 is
    // now first, and the sequence of ms30, added first, is last.
    otl::LsMultiple back(nullptr);
    std::stringstream in(write(s, o), std::ios::in | std::ios::binary);
    ot::Stream st(&in);
    back.getBin(&st, 0, otl::LookupIndexMap(), o);
    ASSERT_EQ(back.sequences.elements.size(), 3u);
    EXPECT_EQ(back.coverage.getGlyph(0), id("ms10"));
    EXPECT_TRUE(back.sequences.elements.back()->glyphs() == (std::list<unsigned>{id("ms1"), id("ms2")}));

    // Parses a hand-made subtable into a throwaway lookup, so that only the exception is left to
    // look at.
    auto read = [&o](const std::vector<uint16_t>& w) {
        otl::LsMultiple m(nullptr);
        std::stringstream b(bytesOf(w), std::ios::in | std::ios::binary);
        ot::Stream x(&b);
        m.getBin(&x, 0, otl::LookupIndexMap(), o);
    };
    // The first table has format 2 where the valid ones above have 1. The second announces two
    // sequences while its coverage at byte 6 lists one glyph, index 5. Each must fail with its own
    // code, so a table refused for the wrong reason is noticed.
    for (auto c : {std::make_pair(std::vector<uint16_t>{2, 6, 0, 1, 0}, 26),
                   std::make_pair(std::vector<uint16_t>{1, 6, 2, 1, 1, 5, 0}, 27)}) {
        try {
            read(c.first);
            ADD_FAILURE();
        } catch (const ot::Exception& e) {
            EXPECT_EQ(e.code, c.second);
        }
    }
    // The coverage at byte 8 is {1, 1, 5} and the sequence offset is 12, which lands on that same
    // 5. It is then read as a count of five glyphs, with only two words left in the 18 bytes.
    EXPECT_THROW(read({1, 8, 1, 12, 1, 1, 5, 0, 9}), ot::Exception) << "a sequence past the data";
}

TEST(LsMultiple, FeatureDriverWritesALongSequenceFirst)
{
    otl::LsMultiple s(nullptr);
    add(s, "a", {"b"});
    add(s, "f_i", {"f", "i"});
    add(s, "c", {"d"});
    // f_i was added second but comes out first, while a and c keep their order behind it.
    // One-glyph sequences are still written, each after a problem line of its own.
    EXPECT_EQ(fea(s), "sub f_i by f i;\n"
                      "### Problems in rule: The only glyph in multiple sequence\nsub a by b;\n"
                      "### Problems in rule: The only glyph in multiple sequence\nsub c by d;\n");
    // Installed only now, so that the exact comparison below sees just the message of the empty
    // lookup. The exception ends inside dumpFea: the caller gets empty text and a log line.
    Log log;
    EXPECT_EQ(fea(otl::LsMultiple(nullptr)), "");
    EXPECT_EQ(log.text.str(), "Layout exception: index is out of range in multiple lookup\n");
    otl::LsAlternate alt(nullptr);
    add(alt, "a", {"a.1", "a.2"});
    add(alt, "a", {"a.3"});
    // For alternates the first rule of a repeated source stays unmarked and only the second is
    // reported. Both rules are printed, not merged.
    EXPECT_EQ(fea(alt), "sub a from [a.1 a.2];\n### Problems in rule: Duplicate multiple substitution source glyph\n"
                        "sub a from [a.3];\n");
    fea(otl::LsAlternate(nullptr));
    // A search instead of a comparison, since the log still holds the message from the multiple
    // lookup above.
    EXPECT_NE(log.text.str().find("index is out of range in alternate lookup"), std::string::npos);
}

TEST(LsMultiple, SubstitutionAndCounts)
{
    otl::LsMultiple m(nullptr);
    add(m, "f_i", {"f", "i", "x"});
    add(m, "e", {});
    otl::LsAlternate a(nullptr);
    add(a, "f_i", {"f", "i", "x"});
    int32_t in = 0, out = 0;
    m.countSubstitutions(in, out);
    EXPECT_EQ(std::make_pair(in, out), std::make_pair(1, 3));
    // in and out still hold 1 and 3 from the call before, so this passes only if the alternate
    // call leaves or sets exactly these values. Adding another 1 and 3 would give 2 and 6.
    a.countSubstitutions(in, out);
    EXPECT_EQ(std::make_pair(in, out), std::make_pair(1, 3));
    std::list<unsigned> result;
    int32_t pos = 0;
    // The return value is the number of glyphs put out, and pos moves past the input that was
    // used: one glyph in, three out.
    EXPECT_EQ(m.doSubstitution({id("f_i")}, result, nullptr, pos), 3);
    EXPECT_EQ(pos, 1);
    result.clear();
    pos = 0;
    // An alternate lookup replaces one glyph by one, here the first of its three choices.
    EXPECT_EQ(a.doSubstitution({id("f_i")}, result, nullptr, pos), 1);
    EXPECT_EQ(result, std::list<unsigned>{id("f")});
    pos = 0;
    EXPECT_EQ(m.doSubstitution({id("e")}, result, nullptr, pos), 0);
    EXPECT_EQ(pos, 1) << "an empty sequence consumes its glyph";
    pos = 0;
    // A glyph outside the coverage returns 0, just as the empty sequence did. Only pos tells them
    // apart: 1 after a deletion, 0 when nothing matched.
    EXPECT_EQ(m.doSubstitution({id("zz")}, result, nullptr, pos), 0);
    EXPECT_EQ(pos, 0);
}

TEST(LsMultiple, GlyphDeletion)
{
    otl::LsMultiple m(nullptr);
    add(m, "da", {"db", "dc"});
    add(m, "dd", {"de"});
    // A multiple rule needs its whole sequence, so losing dc removes da and the sequence together,
    // and the two lists stay paired.
    m.deleteGlyphs(otl::GlyphIDsSet{id("dc")});
    EXPECT_EQ(m.coverage.glyphs(), std::list<unsigned>{id("dd")});
    EXPECT_EQ(m.sequences.elements.size(), 1u);

    otl::LsAlternate a(nullptr);
    add(a, "da", {"db", "dc"});
    add(a, "dd", {"de"});
    a.coverage.groupId = 5;
    a.sequences.elements.front()->groupId = 6;
    // Even when no rule is touched, the group link of a sequence is reset to 0, while that of the
    // coverage survives.
    a.deleteGlyphs(otl::GlyphIDsSet{id("unused")});
    EXPECT_EQ(a.coverage.groupId, 5u);
    EXPECT_EQ(a.sequences.elements.front()->groupId, 0u);
    // de is the only alternate of dd, so the rule goes with it. The deletion of dc below leaves da
    // with db, because an alternate set can shrink without losing its meaning.
    a.deleteGlyphs(otl::GlyphIDsSet{id("de")});
    EXPECT_EQ(a.coverage.glyphs(), std::list<unsigned>{id("da")});
    a.deleteGlyphs(otl::GlyphIDsSet{id("dc")});
    EXPECT_EQ(a.sequences.elements.front()->glyphs(), std::list<unsigned>{id("db")});
}

TEST(LsMultiple, GeneratedNamesCountSequenceGlyphs)
{
    ts::Font font;
    auto glyph = [&font](const std::string& n) {
        ts::Glyph* g = new ts::Glyph(n);
        font.addGlyph(g);
        return g;
    };
    ts::Glyph* ffi = glyph("ffi");
    ts::Glyph* ffisc = glyph("ffi.sc");
    glyph("f");
    ts::Glyph* u12 = glyph("_12");
    ts::Glyph* u13 = glyph("_13");
    ts::Glyph* u14 = glyph("_14");
    ts::Glyph* u15 = glyph("_15");
    font.rebuildMaps();
    otl::LsMultiple m(nullptr);
    m.coverage.set({ffi->nameID, ffisc->nameID});
    // The sequences are pushed in coverage order: the first belongs to ffi, the second to ffi.sc.
    for (auto seq : {std::list<unsigned>{id("f"), u12->nameID, u13->nameID}, std::list<unsigned>{id("f"), u14->nameID, u15->nameID}}) {
        auto* c = new otl::Coverage(nullptr);
        c->set(seq);
        m.sequences.elements.push_back(c);
    }
    std::map<unsigned, unsigned> remap;
    m.generateGlyphNames("ss01", &font, remap);
    // The number is the place in the sequence. f holds place 1 and keeps its name, so the unnamed
    // glyphs get 2 and 3. A suffix of the source follows the number, as in ffi.2sc.ss01 for
    // ffi.sc.
    EXPECT_EQ(u12->name, "ffi.2.ss01");
    EXPECT_EQ(u13->name, "ffi.3.ss01");
    EXPECT_EQ(u14->name, "ffi.2sc.ss01");
    EXPECT_EQ(u15->name, "ffi.3sc.ss01");
    EXPECT_EQ(remap.size(), 4u);
}

TEST(LsMultiple, VoltOneToManyAndAlternates)
{
    const volt::DefaultVoltGlyphNames names;
    volt::VoltGroups groups;
    auto group = [&groups](const std::string& name, std::initializer_list<const char*> glyphs) {
        auto* e = new volt::VoltEnum;
        for (const char* n : glyphs)
            e->items.push_back(new volt::VoltGlyphName(n));
        groups.add(name, e);
    };
    group("two", {"vg1", "vg2"});
    group("three", {"vg1", "vg2", "vg3"});
    // Builds a coverage of single glyphs with an optional group behind them. The group is one
    // item, however many glyphs it has.
    auto coverage = [&groups](std::initializer_list<const char*> glyphs, const char* groupName = nullptr) {
        auto* c = new volt::VoltCoverage;
        for (const char* n : glyphs)
            c->items.push_back(new volt::VoltGlyphName(n));
        if (groupName)
            c->items.push_back(new volt::VoltGroupName(groupName, &groups));
        return c;
    };
    std::list<unsigned> sources;
    std::vector<otl::Coverage*> seqs;
    std::unique_ptr<volt::VoltCoverage> in3(coverage({"va", "vb", "vc"}));
    std::unique_ptr<volt::VoltCoverage> outTwo(coverage({}, "two"));
    // Three sources cannot be paired with a group of two, so the call refuses and leaves sources
    // untouched.
    EXPECT_FALSE(otl::LsMultiple::VOLT_oneToManySubstitution(in3.get(), *outTwo, sources, seqs, names, nullptr));
    EXPECT_TRUE(sources.empty());
    std::unique_ptr<volt::VoltCoverage> outThree(coverage({}, "three"));
    // With equal sizes the members are paired in order: va with vg1, vb with vg2, vc with vg3.
    EXPECT_TRUE(otl::LsMultiple::VOLT_oneToManySubstitution(in3.get(), *outThree, sources, seqs, names, nullptr));
    EXPECT_EQ(sources.size(), 3u);
    ASSERT_EQ(seqs.size(), 3u);
    EXPECT_EQ(seqs[2]->glyphs(), std::list<unsigned>{id("vg3")});
    for (otl::Coverage* c : seqs)
        delete c;
    sources.clear();
    std::unique_ptr<volt::VoltCoverage> in1(coverage({"va"}));
    std::unique_ptr<volt::VoltCoverage> bThenGroup(coverage({"vb"}, "three"));
    // A single source facing a group is repeated for each member. The plain glyph vb stays fixed
    // in front, which gives vb vg1, vb vg2 and vb vg3.
    EXPECT_TRUE(otl::LsMultiple::VOLT_oneToManySubstitution(in1.get(), *bThenGroup, sources, seqs, names, nullptr));
    EXPECT_EQ(sources, (std::list<unsigned>{id("va"), id("va"), id("va")}));
    EXPECT_EQ(seqs[1]->glyphs(), (std::list<unsigned>{id("vb"), id("vg2")}));
    for (otl::Coverage* c : seqs)
        delete c;

    volt::SubstitutionDefinition d;
    // va appears in the first and third mapping. Reading collects both targets into one alternate
    // set, and dumping takes it apart again: two mappings for va and one for vc make three.
    d.mapping.emplace_back(coverage({"va"}), coverage({"vb"}));
    d.mapping.emplace_back(coverage({"vc"}), coverage({"vd"}));
    d.mapping.emplace_back(coverage({"va"}), coverage({"ve"}));
    otl::LsAlternate a(nullptr);
    a.getVOLT(d, names);
    EXPECT_EQ(a.coverage.glyphs(), (std::list<unsigned>{id("va"), id("vc")}));
    EXPECT_EQ(a.sequences.elements.front()->glyphs(), (std::list<unsigned>{id("vb"), id("ve")}));
    volt::SubstitutionDefinition back;
    a.dumpVOLT(back, names);
    EXPECT_EQ(back.mapping.size(), 3u);

    otl::LsMultiple m(nullptr);
    volt::SubstitutionDefinition md;
    // Here the two targets form one sequence, so the dump has to keep them in a single mapping, in
    // order.
    md.mapping.emplace_back(coverage({"va"}), coverage({"vb", "vc"}));
    m.getVOLT(md, names);
    EXPECT_EQ(m.coverage.glyphs(), std::list<unsigned>{id("va")});
    volt::SubstitutionDefinition mback;
    m.dumpVOLT(mback, names);
    ASSERT_EQ(mback.mapping.size(), 1u);
    EXPECT_EQ(mback.mapping.front().second->glyphSet(), (std::list<std::string>{"vb", "vc"}));
}
