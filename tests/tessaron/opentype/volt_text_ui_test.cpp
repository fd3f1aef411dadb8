// The one-line text form of VOLT rules and contexts: lines read into coverages and written back.
#include "tessaron/opentype/l_volt.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Joins the items without enclosing braces. Each item writes its own trailing space, which is why
// the expected strings in these tests end in one.
std::string form(const volt::VoltEnum& e)
{
    std::ostringstream s;
    for (const volt::VoltCoverageElem* i : e.items)
        i->dumpTextUI(s);
    return s.str();
}

// The stream overload writes only the first mapping, even when the definition holds several; the
// overload taking a vector gives one line for each mapping.
std::string rule(const volt::SubstitutionDefinition& d)
{
    std::ostringstream s;
    d.dumpTextUI(s);
    return s.str();
}

std::string context(const volt::VoltContextDefinition& c)
{
    std::ostringstream s;
    c.dumpTextUI(s);
    return s.str();
}

// The caller owns the result. Both sides start empty, and the tests fill them through setTextUI.
volt::VoltContextDefinition* emptyContext()
{
    volt::VoltCoverages a, b;
    return new volt::VoltContextDefinition("IN_CONTEXT", a, b, volt::Location());
}

} // namespace

TEST(VoltTextUi, CoverageLines)
{
    // This project has no groups, yet "@caps" is accepted below: parsing does not require a group
    // name to exist.
    const volt::VoltData data;
    struct Case {
        const char* text;
        bool ok;
        const char* written; // or the error
        int items;
    };
    // Both group spellings, <caps> and @caps, are written back as @caps, and ranges always get
    // spaces around the dash. The count covers top-level items only, so "{ a { b c } } d" has two.
    // A rejected line leaves the target with no items, even when valid names came before the
    // error, as in "a }".
    const Case cases[] = {
        {"a b @caps", true, "a b @caps ", 3},
        {"  <  caps  > ", true, "@caps ", 1},
        {"@caps", true, "@caps ", 1},
        {"<two words>", false, "Syntax error: The only one group name should be inside <> brackets", 0},
        {"[a - c]", true, "[a - c] ", 1},
        {"[a-c]", true, "[a - c] ", 1},
        {"[ac]", false, "Syntax error: '-' symbol is expected in glyph range \"[]\"", 0},
        {"[a-b-c]", false, "Syntax error: [glyph_name_start - glyph_name_end] is expected", 0},
        {"{ a { b c } } d", true, "{ a { b c } } d ", 2},
        {"a }", false, "Syntax error: } symbol is unexpected", 0},
        {"a]", false, "Syntax error: ] symbol is unexpected", 0},
        {"{ a b", false, "Syntax error: } symbol is expected", 0},
        {"[a - b", false, "Syntax error: ] symbol is expected", 0},
        {"<caps", false, "Syntax error: > symbol is expected", 0},
        {"", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        volt::VoltCoverage target;
        std::string error;
        EXPECT_EQ(otl::TextUiParser::parseCoverageTextUI(c.text, target, data, error), c.ok);
        // One column serves both outcomes: the rewritten text when the line parses, the error
        // message when it does not.
        EXPECT_EQ(c.ok ? form(target) : error, c.written);
        EXPECT_EQ(int(target.items.size()), c.items);
    }
    // Group items resolve against the project's groups.
    volt::VoltData project;
    auto* e = new volt::VoltEnum;
    e->items.push_back(new volt::VoltGlyphName("x"));
    project.addGlyphGroup("caps", e);
    volt::VoltCoverage target;
    std::string error;
    ASSERT_TRUE(otl::TextUiParser::parseCoverageTextUI("a <caps>", target, project, error));
    // Passing the project lets the group be expanded: <caps> contributes its only member, x, after
    // the plain glyph a.
    EXPECT_EQ(target.glyphSet(), (std::list<std::string>{"a", "x"}));
}

TEST(VoltTextUi, SubstitutionRules)
{
    const volt::VoltData data;
    volt::SubstitutionDefinition d;
    std::string errors;
    EXPECT_FALSE(d.setTextUI({"a b @caps -> c", "a -> b -> c", "x\t->\ty", "f ->", "p -> }"}, data, errors));
    EXPECT_EQ(errors, "2 : Syntax error: Only one \"->\" expected\n"
                      "5 : Right part parsing error: Syntax error: } symbol is unexpected\n");
    ASSERT_EQ(d.mapping.size(), 3u);
    // The double space is the left side's trailing space followed by the one that leads the arrow.
    EXPECT_EQ(rule(d), "a b @caps  -> c ");
    std::vector<std::string> lines;
    d.dumpTextUI(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a b @caps  -> c ", "x  -> y ", "f  -> "}));
    EXPECT_TRUE(d.mapping.back().second->items.empty());

    std::string error;
    // Replacing needs an existing index, so 3 is out of range for three mappings. Inserting also
    // accepts the size itself: 3 appends below, while 5 fails against the four mappings then
    // present.
    EXPECT_FALSE(d.replaceSubTextUI("a -> b", 3, data, error));
    EXPECT_EQ(error, "Wrong position");
    EXPECT_FALSE(d.replaceSubTextUI("a b", 0, data, error));
    EXPECT_EQ(error, "Syntax error: \"->\" is expected");
    // Neither failed replacement changed the first rule.
    EXPECT_EQ(rule(d), "a b @caps  -> c ");
    EXPECT_TRUE(d.replaceSubTextUI("q -> r", 0, data, error));
    EXPECT_TRUE(d.insertSubTextUI("s -> t", 3, data, error));
    EXPECT_FALSE(d.insertSubTextUI("s -> t", 5, data, error));
    EXPECT_FALSE(d.insertSubTextUI("s -> t", -1, data, error));
    EXPECT_EQ(error, "Wrong position");
    lines.clear();
    d.dumpTextUI(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"q  -> r ", "x  -> y ", "f  -> ", "s  -> t "}));
    // An empty list of lines succeeds and clears the earlier mappings.
    EXPECT_TRUE(d.setTextUI({}, data, errors));
    EXPECT_TRUE(d.mapping.empty());
}

TEST(VoltTextUi, ContextLines)
{
    const volt::VoltData data;
    std::unique_ptr<volt::VoltContextDefinition> c(emptyContext());
    std::string error;
    ASSERT_TRUE(c->setTextUI("EXCEPT a b | c", data, error));
    EXPECT_EQ(c->kind, "EXCEPT_CONTEXT");
    EXPECT_EQ(context(*c), "EXCEPTa b  | c ");
    // The written form reads back to the same context.
    std::unique_ptr<volt::VoltContextDefinition> again(emptyContext());
    // The written form has no space after the keyword, so the parser must accept "EXCEPTa" as
    // EXCEPT followed by a.
    ASSERT_TRUE(again->setTextUI(context(*c), data, error));
    EXPECT_EQ(context(*again), context(*c));

    // The lines break different rules: the keyword last, the keyword inside a word, two bars, and
    // no bar. Each must leave the earlier context as it was.
    for (const char* bad : {"a | EXCEPT", "aEXCEPTb | c", "a | b | c", "a b"}) {
        SCOPED_TRACE(bad);
        error.clear();
        EXPECT_FALSE(c->setTextUI(bad, data, error));
        EXPECT_EQ(context(*c), "EXCEPTa b  | c ");
    }
    error.clear();
    c->setTextUI("a | EXCEPT", data, error);
    EXPECT_EQ(error, "\"EXCEPT\" keyword must be the first on the line");

    // Without the keyword the kind goes back to IN_CONTEXT, so nothing carries over from the
    // previous line. A blank side yields an empty list, not a list holding an empty coverage.
    ASSERT_TRUE(c->setTextUI(" | z", data, error));
    EXPECT_EQ(c->kind, "IN_CONTEXT");
    EXPECT_TRUE(c->left.empty());
    EXPECT_EQ(c->right.size(), 1u);

    // Two left coverages write as one run and read back as one coverage.
    volt::VoltCoverages left, right;
    for (const char* g : {"p", "q"}) {
        auto* cov = new volt::VoltCoverage;
        cov->items.push_back(new volt::VoltGlyphName(g));
        left.push_back(cov);
    }
    volt::VoltContextDefinition two("IN_CONTEXT", left, right, volt::Location());
    // The text has no mark between coverages, so the boundary between p and q is lost: two
    // coverages of one glyph return as one coverage of two.
    EXPECT_EQ(context(two), "p q  | ");
    ASSERT_TRUE(c->setTextUI(context(two), data, error));
    ASSERT_EQ(c->left.size(), 1u);
    EXPECT_EQ(c->left.front()->items.size(), 2u);

    volt::VoltContexts list;
    std::string errors;
    // As with substitutions, the bad second line is reported and the other two are kept. An
    // exception may have an empty left side.
    EXPECT_FALSE(list.setTextUI({"a | b", "a b", "EXCEPT | c"}, data, errors));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(errors, "2 : Syntax error: \"|\" is expected\n");
    // Position 2 equals the size, so this appends and makes three contexts. That puts 4 beyond the
    // end for inserting and 3 beyond the last index for replacing.
    EXPECT_TRUE(list.insertSubTextUI("x | y", 2, data, error));
    EXPECT_FALSE(list.insertSubTextUI("x | y", 4, data, error));
    EXPECT_EQ(error, "Wrong position");
    EXPECT_FALSE(list.replaceSubTextUI("x | y", 3, data, error));
    EXPECT_TRUE(list.replaceSubTextUI("EXCEPT m |", 0, data, error));
    std::vector<std::string> lines;
    list.dumpTextUI(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"EXCEPTm  | ", "EXCEPT | c ", "x  | y "}));
}

TEST(VoltTextUi, LookupSummaries)
{
    volt::VoltData data;
    std::istringstream in("DEF_LOOKUP \"k\" IN_CONTEXT LEFT GLYPH \"l\" END_CONTEXT AS_POSITION ADJUST_PAIR "
                          "FIRST GLYPH \"a\" FIRST GLYPH \"b\" SECOND GROUP \"g\" 1 1 BY POS END_POS POS END_POS "
                          "END_ADJUST END_POSITION\n"
                          "DEF_LOOKUP \"m\" AS_POSITION ATTACH GLYPH \"a\" GLYPH \"b\" TO GLYPH \"m\" AT ANCHOR \"t\" "
                          "END_ATTACH END_POSITION\n"
                          "DEF_LOOKUP \"s\" AS_POSITION ADJUST_SINGLE GLYPH \"a\" BY POS ADV 1 END_POS END_ADJUST "
                          "END_POSITION\n"
                          "DEF_LOOKUP \"r\" AS_SUBSTITUTION SUB RANGE \"a\" TO \"c\" WITH GLYPH \"z\" END_SUB "
                          "END_SUBSTITUTION\n");
    ASSERT_TRUE(data.getVoltTSIVTable(in));
    // The lookup found is dereferenced directly, so the name must be one defined in the text
    // above.
    auto summary = [&data](const char* name) {
        std::ostringstream s;
        data.lookups.find(name)->dumpTextUI(s);
        return s.str();
    };
    // A pair summary shows the first FIRST coverage, a quote, then the second side; b is left out.
    // The context follows the # sign.
    EXPECT_EQ(summary("k"), "a ' @g  # l  | ");
    // An attachment is shortened likewise to its first base and the mark; glyph b and the anchor
    // name do not appear.
    EXPECT_EQ(summary("m"), "a ' m ");
    // A single adjustment shows only its glyph, without the advance of 1.
    EXPECT_EQ(summary("s"), "a ");
    // A substitution lookup uses the same arrow form as its rules, with the range kept as a range.
    EXPECT_EQ(summary("r"), "[a - c]  -> z ");
}
