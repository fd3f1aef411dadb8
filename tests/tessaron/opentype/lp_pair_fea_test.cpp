// Pair subtables as feature text: the two rule forms, forced subtable breaks of long glyph-pair
// lists, class pairs on small classes first and the comment lines of unusable class pairs.
#include "layout_test_support.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

unsigned id(const std::string& n) { return otl::_names.id(n); }

// Sets the advance alone; a value like this prints as a bare number, while one with a placement
// prints all four fields in angle brackets.
otl::GPosValue adv(int x)
{
    otl::GPosValue v;
    v.xAdvance = int16_t(x);
    return v;
}

std::string fea(const otl::LpPair& p, int indent = 0)
{
    std::ostringstream out;
    p.dumpFea(out, nullptr, nullptr, indent);
    return out.str();
}

// Counts occurrences by searching on from one character after each hit.
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(LpPairFea, GlyphPairRulesWithAndWithoutRightValues)
{
    otl::LpPair p(nullptr, 1);
    p.format1->pairs.emplace_back(id("fA"), id("fB"), adv(-50), otl::GPosValue());
    otl::GPosValue placed;
    placed.xPlacement = 10;
    p.format1->pairs.emplace_back(id("fA"), id("fC"), placed, otl::GPosValue());
    // With no right value in the whole subtable the short form is used, a single value after both
    // glyphs.
    EXPECT_EQ(fea(p, 2), "  pos fA fB -50;\n  pos fA fC <10 0 0 0>;\n");
    // One right value is enough to switch all rules to the long form, including the two already
    // there, and empty values then print as 0.
    p.format1->pairs.emplace_back(id("fC"), id("fA"), otl::GPosValue(), adv(7));
    EXPECT_EQ(fea(p), "pos fA -50 fB 0;\npos fA <10 0 0 0> fC 0;\npos fC 0 fA 7;\n");
    otl::LpPair none(nullptr);
    EXPECT_EQ(fea(none), "");
}

TEST(LpPairFea, ForcedBreaksNeverSplitTheRulesOfOneFirstGlyph)
{
    const unsigned A = id("brA"), B = id("brB"), C = id("brC"), X = id("brX");
    // Builds one subtable from runs of a first glyph and a number of pairs. The pairs of a run are
    // identical, since only the number and the first glyph matter here.
    auto build = [&](std::vector<std::pair<unsigned, int>> runs) {
        otl::LpPair p(nullptr, 1);
        for (const auto& r : runs)
            for (int i = 0; i < r.second; ++i)
                p.format1->pairs.emplace_back(r.first, X, adv(-1), otl::GPosValue());
        return fea(p);
    };
    // Even 15001 pairs give no break as long as no other first glyph follows.
    EXPECT_EQ(count(build({{A, 15001}}), " subtable;\n"), 0u);
    const std::string ab = build({{A, 15001}, {B, 3}});
    EXPECT_EQ(count(ab, " subtable;\n"), 1u);
    // The break line is 11 characters long, so this checks that the first brB rule comes right
    // after it. The next check shows that the last brA rule ends right before it.
    EXPECT_EQ(ab.find(" subtable;\n") + 11, ab.find("pos brB"));
    EXPECT_EQ(ab.rfind("pos brA", ab.find(" subtable;\n")) + std::string("pos brA brX -1;\n").size(),
              ab.find(" subtable;\n"));
    // At exactly 15000 pairs of A the next first glyph is held: the break waits for a third one.
    EXPECT_EQ(count(build({{A, 15000}, {B, 4}}), " subtable;\n"), 0u);
    const std::string abc = build({{A, 15000}, {B, 4}, {C, 1}});
    EXPECT_EQ(count(abc, " subtable;\n"), 1u);
    // The four brB rules stay with brA and the break falls before brC, so the first part ends up
    // with 15004 pairs.
    EXPECT_LT(abc.rfind("pos brB"), abc.find(" subtable;\n"));
    EXPECT_EQ(abc.find(" subtable;\n") + 11, abc.find("pos brC"));
}

TEST(LpPairFea, ClassPairsSmallClassesFirstAndCommentLines)
{
    otl::LpPair p(nullptr, 2);
    auto& f = *p.format2;
    f.classesLeft.setClassGlyphs(1, {id("c1"), id("c2"), id("c3")});
    f.classesLeft.setClassGlyphs(2, {id("c4")});
    f.classesRight.setClassGlyphs(1, {id("c5"), id("c6")});
    f.classesRight.setClassGlyphs(2, {id("c7")});
    f.pairs.emplace_back(1, 1, adv(-5), otl::GPosValue()); // 5 glyphs
    f.pairs.emplace_back(2, 2, adv(-2), otl::GPosValue()); // 2 glyphs
    f.pairs.emplace_back(2, 1, adv(-3), otl::GPosValue()); // 3 glyphs
    // The pairs were added with 5, 2 and 3 glyphs in their two classes and come out as 2, 3 and 5.
    // A class of one glyph is written without brackets.
    EXPECT_EQ(fea(p, 1), " pos c4 c7 -2;\n pos c4 [c5 c6] -3;\n pos [c1 c2 c3] [c5 c6] -5;\n");

    otl::LpPair odd(nullptr, 2);
    auto& g = *odd.format2;
    g.classesLeft.setClassGlyphs(1, {id("c1")});
    // Class 2 on the left and class 3 on the right exist but are empty, which is a different case
    // from right class 0, which is not there at all.
    g.classesLeft.classes[2] = new otl::GlyphIDsArr;
    g.classesRight.setClassGlyphs(1, {id("c5")});
    g.classesRight.classes[3] = new otl::GlyphIDsArr;
    g.pairs.emplace_back(1, 1, otl::GPosValue(), otl::GPosValue()); // empty left value: nothing
    g.pairs.emplace_back(1, 0, adv(-1), otl::GPosValue());         // right class 0 absent
    g.pairs.emplace_back(2, 1, adv(-1), otl::GPosValue());
    g.pairs.emplace_back(1, 3, adv(-1), otl::GPosValue());
    // Four pairs give three lines: the pair with the empty left value is skipped silently, the
    // others each leave a comment in place of a rule.
    EXPECT_EQ(fea(odd), "# incorrect class index\n# first class is empty\n# second class is empty\n");

    // With right values every pair is written, an absent class as its placeholder.
    g.pairs.emplace_back(1, 1, otl::GPosValue(), adv(4));
    const std::string withRight = fea(odd);
    EXPECT_NE(withRight.find("pos c1 -1 /bad-class-0/ 0;\n"), std::string::npos);
    EXPECT_NE(withRight.find("pos c1 0 c5 4;\n"), std::string::npos);
}
