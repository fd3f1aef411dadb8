// Ligature substitution: longer ligatures ahead of those they extend, feature text, checks, glyph
// edits, glyph runs, generated names and name shortening.
#include "layout_test_support.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

unsigned id(const std::string& n) { return otl::_names.id(n); }


// Appends a rule, so the order of calls is the order in which the subtable stores its rules.
void rule(otl::LsLigature& s, std::initializer_list<const char*> input, const char* ligature)
{
    std::list<unsigned> seq;
    for (const char* n : input)
        seq.push_back(id(n));
    s.addLigature(seq, id(ligature));
}

// The rules of the single LigatureSet as written, by their input names.
std::vector<std::string> writtenOrder(const otl::LsLigature& s)
{
    otl::GlyphOrder o;
    // Only these names have an index. A rule passed to writtenOrder has to use them and start with
    // f, so that its rules share one LigatureSet and their order can be compared.
    o.addIndices({"f", "i", "l", "f_f", "f_i", "f_l", "f_f_i", "f_f_l"}, {1, 2, 3, 4, 5, 6, 7, 8});
    otl::LsLigature back(nullptr);
    std::stringstream in(write(s, o), std::ios::in | std::ios::binary);
    ot::Stream st(&in);
    back.getBin(&st, 0, otl::LookupIndexMap(), o);
    std::vector<std::string> out;
    // Reading keeps the order of the file, so the sequences show how the writer arranged them
    // rather than how they were added.
    for (const otl::Coverage* seq : back.ligatureSequences.elements) {
        std::string t;
        for (unsigned g : seq->glyphs())
            t += (t.empty() ? "" : " ") + nm(g);
        out.push_back(t);
    }
    return out;
}

std::string fea(const otl::LsLigature& s)
{
    std::ostringstream out;
    s.dumpFea(out, nullptr, nullptr, 0);
    return out.str();
}

} // namespace

TEST(LsLigature, LongerLigaturesPrecedeThoseTheyExtend)
{
    otl::LsLigature a(nullptr);
    rule(a, {"f", "f"}, "f_f");
    rule(a, {"f", "f", "i"}, "f_f_i");
    // A shaping engine applies the first rule of a set that matches. With f f in front, f f i
    // could never be reached.
    EXPECT_EQ(writtenOrder(a), (std::vector<std::string>{"f f i", "f f"}));
    otl::LsLigature b(nullptr);
    rule(b, {"f", "i"}, "f_i");
    rule(b, {"f", "f", "i"}, "f_f_i");
    rule(b, {"f", "f"}, "f_f");
    // This is not a sort by length: f i stays ahead of the longer f f i, because neither begins
    // with the other and their order cannot change the result. Only f f has to follow f f i.
    EXPECT_EQ(writtenOrder(b), (std::vector<std::string>{"f i", "f f i", "f f"}));
    otl::LsLigature c(nullptr);
    rule(c, {"f", "f"}, "f_f");
    rule(c, {"f", "i"}, "f_i");
    rule(c, {"f", "l"}, "f_l");
    rule(c, {"f", "f", "i"}, "f_f_i");
    rule(c, {"f", "f", "l"}, "f_f_l");
    // A sequence of one glyph begins every other rule of the set, so it has to come last.
    rule(c, {"f"}, "f_l");
    EXPECT_EQ(writtenOrder(c), (std::vector<std::string>{"f f i", "f f l", "f f", "f i", "f l", "f"}));
    otl::Liga x, y;
    x.components = {1, 2};
    y.components = {1};
    // True means that the first argument goes in front: 1 2 extends 1. The reverse call has to be
    // false for the comparison to give a usable order.
    EXPECT_TRUE(otl::compareLigatures(x, y));
    EXPECT_FALSE(otl::compareLigatures(y, x));
}

TEST(LsLigature, ChecksFeatureTextAndRuns)
{
    otl::LsLigature s(nullptr);
    rule(s, {"a"}, "x");
    rule(s, {"b", "c"}, "y");
    rule(s, {"b", "c"}, "z");
    // Rules with a problem come after the good one, even though a was added first, and each has
    // its message on a comment line above. For a repeated sequence the first rule counts as good
    // and the later one as the duplicate.
    EXPECT_EQ(fea(s), "sub b c by y;\n### Problems in rule: The only glyph in ligature sequence\nsub a by x;\n"
                      "### Problems in rule: Duplicate ligature substitution source sequence\nsub b c by z;\n");
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    EXPECT_EQ(fea(otl::LsLigature(nullptr)), "");
    ts::eLog.rdbuf(old);
    EXPECT_EQ(log.str(), "Layout exception: empty source coverage in ligature lookup\n");

    otl::LsLigature r(nullptr);
    rule(r, {"f", "f"}, "f_f");
    rule(r, {"f", "f", "i"}, "f_f_i");
    std::list<unsigned> out;
    int32_t pos = 0;
    // Substitution follows the stored order and not the written one: f f was added first and
    // matches before f f i. The position moves past the two glyphs used, leaving i unread.
    EXPECT_EQ(r.doSubstitution({id("f"), id("f"), id("i")}, out, nullptr, pos), 1);
    EXPECT_EQ(out, std::list<unsigned>{id("f_f")});
    EXPECT_EQ(pos, 2);
    // The assignment inside the call resets the position and still passes the variable itself. A
    // single f is too short for either rule, so nothing is replaced.
    EXPECT_EQ(r.doSubstitution({id("f")}, out, nullptr, pos = 0), 0);
    int32_t in = 0, n = 0;
    r.countSubstitutions(in, n);
    EXPECT_EQ(std::make_pair(in, n), std::make_pair(2, 1));

    // Stands for a link to a named group. Deleting i removes the f f i rule and with it a ligature
    // glyph, after which the list no longer equals the group and the link has to be cleared.
    r.ligatureGlyphs.groupId = 3;
    r.deleteGlyphs(otl::GlyphIDsSet{id("i")});
    EXPECT_EQ(r.ligatureSequences.elements.size(), 1u);
    EXPECT_EQ(r.ligatureGlyphs.groupId, 0u);
    // A rule also goes when its result is deleted, not just when one of its input glyphs is.
    r.deleteGlyphs(otl::GlyphIDsSet{id("f_f")});
    EXPECT_TRUE(r.empty());
}

TEST(LsLigature, ExtraLigatureSetsAreIgnoredAndLogged)
{
    otl::GlyphOrder o;
    o.addIndices({"f", "i", "f_i"}, {1, 2, 3});
    // Two LigatureSets for a coverage of one glyph.
    const std::string bytes = bytesOf({1, 24, 2, 10, 10, 1, 4, 3, 2, 2, 0, 0, 1, 1, 1});
    otl::LsLigature s(nullptr);
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream st(&in);
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    s.getBin(&st, 0, otl::LookupIndexMap(), o);
    ts::eLog.rdbuf(old);
    EXPECT_EQ(s.ligatureSequences.elements.size(), 1u);
    EXPECT_EQ(s.ligatureGlyphs.glyphs(), std::list<unsigned>{id("f_i")});
    EXPECT_NE(log.str().find("Layout parsing warning 0010"), std::string::npos);
    otl::LsLigature bad(nullptr);
    std::stringstream in2(bytesOf({2, 6, 0}), std::ios::in | std::ios::binary);
    ot::Stream st2(&in2);
    EXPECT_THROW(bad.getBin(&st2, 0, otl::LookupIndexMap(), o), ot::Exception);
}

TEST(LsLigature, GeneratedNamesAndShortening)
{
    ts::Font font;
    // Returns the glyph so that its name can be read again after the font has renamed it.
    auto glyph = [&font](const std::string& n) {
        ts::Glyph* g = new ts::Glyph(n);
        font.addGlyph(g);
        return g;
    };
    glyph("f");
    glyph("i");
    ts::Glyph* lig = glyph("_20");
    ts::Glyph* taken = glyph("_21");
    glyph("f_i");
    // Runs once all five glyphs are in the font and before names are generated, since f_i has to
    // be recognised as taken.
    font.rebuildMaps();
    otl::LsLigature s(nullptr);
    rule(s, {"f", "f", "i"}, "_20");
    rule(s, {"f", "i"}, "_21");
    std::map<unsigned, unsigned> remap;
    // Builds a name by joining the input names with underscores, so _20 becomes f_f_i. The font
    // already has f_i, so _21 keeps its name and remap gets a single entry.
    s.generateGlyphNames("liga", &font, remap);
    EXPECT_EQ(lig->name, "f_f_i");
    EXPECT_EQ(taken->name, "_21") << "f_i is taken";
    EXPECT_EQ(remap.size(), 1u);

    // Each part between separators is cut to five characters, while the suffix from the dot on
    // stays whole. In .notdef everything is suffix, and a__b has no part long enough to cut.
    for (auto c : {std::make_pair("a__b", "a__b"), std::make_pair(".notdef", ".notdef"),
                   std::make_pair("longername", "longe"), std::make_pair("abcdefgh-ijklmnop.alt", "abcde-ijklm.alt")}) {
        std::string n = c.first;
        otl::shorten_name(n);
        EXPECT_EQ(n, c.second) << c.first;
    }
    // The code is written in capital hexadecimal with at least four digits: 0x915 is padded to
    // 0915, while 0x1F600 keeps its five. A name that stands for no character comes back
    // unchanged.
    EXPECT_EQ(otl::unc_name(0x915u), "u0915");
    EXPECT_EQ(otl::unc_name(0x1F600u), "u1F600");
    EXPECT_EQ(otl::unc_name(std::string("nonameatall")), "nonameatall");
}
