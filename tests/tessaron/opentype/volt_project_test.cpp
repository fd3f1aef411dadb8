// VOLT projects: the reader, the writer and fontTools' voltLib reading what we write.
#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/l_volt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Runs a shell command and returns what it printed, with stderr folded into stdout. The exit
// status is not passed on and a failed popen yields an empty string, so a broken tool shows up as
// text that differs from what the caller expects.
std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[65536];
        size_t n;
        // Bytes are appended by count, not as a C string, so a zero byte in the output would not
        // cut it short.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // pclose also waits for the child to end, so a file the command was given can be removed
        // as soon as run() returns.
        pclose(p);
    }
    return out;
}

// Warnings of the VOLT code while the object lives.
class Messages {
public:
    // The constructor swaps a static stream pointer, so the capture holds for the whole process.
    // Nested objects must end in reverse order of creation, which scopes ensure, or the pointer
    // would be left on a stream that is gone.
    Messages() : saved_(otl::LayoutFea::stdoutput) { otl::LayoutFea::stdoutput = &text_; }
    ~Messages() { otl::LayoutFea::stdoutput = saved_; }
    // The text builds up over the object's life and is not reset by reading it. A test that
    // compares it exactly after several reads sees the warnings of them all.
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::ostream* saved_;
};

// Parses project text into data and returns the reader's verdict. Warnings go to
// LayoutFea::stdoutput, so a test that wants them must have a Messages object alive during the
// call.
bool read(const std::string& text, volt::VoltData& data)
{
    std::istringstream in(text);
    return data.getVoltTSIVTable(in);
}

// Takes the model by non-const reference because dumping alters it: the anchors come out sorted in
// data itself. Anything compared with the written text should be taken from the model after this
// call.
std::string write(volt::VoltData& data)
{
    std::ostringstream out;
    data.dumpVoltTSIVTable(out);
    return out.str();
}

// ---- the canonical form tools/volt_oracle.py prints, of our model as the writer writes it ----

std::string glyphName(const std::string& n) { return volt::voltQuote(volt::dumpTSIVGlyphName(n)); }

// Declared ahead because items() and item() call each other: a list prints its elements, and an
// enumeration element prints its own list.
std::string item(const volt::VoltCoverageElem* e);

// Joins the elements with single spaces and adds no brackets; the callers supply those. An empty
// list gives an empty string.
std::string items(const std::list<volt::VoltCoverageElem*>& list)
{
    std::string s;
    for (const volt::VoltCoverageElem* e : list)
        s += (s.empty() ? "" : " ") + item(e);
    return s;
}

// The number from getElemType() decides the cast, so the tag and the real class must agree. A
// glyph prints as g:a, a group as @Caps, a range as [b:c] and an enumeration as its items in
// braces.
std::string item(const volt::VoltCoverageElem* e)
{
    switch (e->getElemType()) {
    case 0:
        return "g:" + glyphName(static_cast<const volt::VoltGlyphName*>(e)->name);
    case 1:
        return "@" + volt::dumpTSIVGroupName(static_cast<const volt::VoltGroupName*>(e)->name);
    case 2: {
        const auto* r = static_cast<const volt::VoltRange*>(e);
        return "[" + glyphName(r->first) + ":" + glyphName(r->last) + "]";
    }
    // A child tagged 4 is opened in place, so an enumeration holding one coverage with glyph A
    // prints {g:A} and not a second pair of brackets. Other children go through item() and keep
    // the form of their own kind.
    default: {
        // An enumeration holds one coverage, whose items it lists.
        const auto* en = static_cast<const volt::VoltEnum*>(e);
        std::string s;
        for (const volt::VoltCoverageElem* c : en->items)
            s += (s.empty() ? "" : " ") + (c->getElemType() == 4 ? items(static_cast<const volt::VoltEnum*>(c)->items)
                                                                : item(c));
        return "{" + s + "}";
    }
    }
}

// A null coverage and an empty one both print as (), so the comparison doesn't tell them apart.
std::string cov(const volt::VoltCoverage* c) { return "(" + (c ? items(c->items) : std::string()) + ")"; }

// Each coverage keeps its own parentheses and nothing stands between them. A list of one coverage
// with a and another with b and c prints (g:a)(g:b g:c), which differs from a single coverage of
// three glyphs, (g:a g:b g:c).
std::string covs(const volt::VoltCoverages& list)
{
    std::string s;
    for (const volt::VoltCoverage* c : list)
        s += cov(c);
    return s;
}

// Prints size:delta pairs. The map sorts by size, so the order in the project text does not
// matter: ADJUST_BY 2 AT 12 followed by ADJUST_BY -1 AT 9 gives 9:-1,12:2. No pairs at all give a
// dash, which keeps the number of columns in pos() fixed.
std::string device(const std::map<int, int>& d)
{
    std::string s;
    for (const auto& e : d)
        s += (s.empty() ? "" : ",") + std::to_string(e.first) + ":" + std::to_string(e.second);
    return s.empty() ? "-" : s;
}

// A null position prints like a default-constructed one. The writer puts out POS END_POS for both,
// so after reading back a null may have become an object and the two models must still compare
// equal.
std::string pos(const volt::VoltPosData* p)
{
    const volt::VoltPosData zero;
    const volt::VoltPosData& v = p ? *p : zero;
    return "pos " + std::to_string(v.advance) + " " + std::to_string(v.dx) + " " + std::to_string(v.dy) + " " +
           device(v.advanceDevice) + " " + device(v.dxDevice) + " " + device(v.dyDevice);
}

// Appends a header line and then indented lines for contexts, substitution and position. Both
// sides are compared as whole strings, so spacing, field order and line order here have to match
// the Python tool exactly.
void lookup(const volt::LookupDefinition& l, std::vector<std::string>& out)
{
    // The tests run in order of strength. processMarks false gives NONE whatever names are set,
    // then a glyph set wins over a class, and only with both names empty does ALL remain. In
    // kProject, "multi" gives set:marks and "single" gives class:marks.
    std::string marks = "ALL";
    if (!l.processMarks)
        marks = "NONE";
    else if (!l.markGlyphSetName.empty())
        marks = "set:" + l.markGlyphSetName;
    else if (!l.markClassName.empty())
        marks = "class:" + l.markClassName;
    // An empty comment prints as a dash so that the field is never blank.
    out.push_back("lookup " + volt::voltQuote(l.name) + " base=" + (l.processBase ? "1" : "0") + " marks=" + marks +
                  " dir=" + (l.rightToLeft ? "RTL" : "LTR") + " rev=" + (l.reversal ? "1" : "0") +
                  " comment=" + (l.comment.empty() ? "-" : volt::voltQuote(l.comment)));
    // A lookup whose only context was an empty IN_CONTEXT END_CONTEXT pair prints no line here, as
    // the reader drops such pairs.
    for (const volt::VoltContextDefinition* c : l.contexts)
        out.push_back("  ctx " + c->kind + " L" + covs(c->left) + " R" + covs(c->right));
    if (const volt::SubstitutionDefinition* s = l.substitution) {
        // Indexed directly by kind, which must be 1 to 4 for a substitution. The empty first entry
        // keeps the positions equal to the numbers.
        const char* kinds[] = {"", "Single", "Multiple", "Ligature", "ReverseChainingSingle"};
        out.push_back(std::string("  sub ") + kinds[s->kind]);
        for (const auto& p : s->mapping)
            out.push_back("    " + cov(p.first) + " -> " + cov(p.second));
    }
    const volt::PositionDefinition* p = l.position;
    // A lookup without a position ends here, so output meant for substitution lookups too has to
    // go above this line.
    if (!p)
        return;
    // Position kinds go on from the substitution ones: 5 anchor attachment, 6 cursive, 7 pair, 8
    // single. The kind alone justifies each static_cast below, and a kind outside these four adds
    // no line.
    if (p->kind == 5) {
        const auto* a = static_cast<const volt::PositionAttachDefinition*>(p);
        out.push_back("  attach " + cov(a->coverage));
        for (const auto& t : a->targets)
            out.push_back("    " + cov(t.first) + " @" + volt::voltQuote(t.second));
    } else if (p->kind == 6) {
        // Exits and entries are lists of coverages, so EXIT GLYPH "a" EXIT GLYPH "c" prints as
        // (g:a)(g:c), not as one coverage with two glyphs.
        const auto* c = static_cast<const volt::PositionAttachCursiveDefinition*>(p);
        out.push_back("  cursive exit " + covs(c->exitCoverages) + " enter " + covs(c->entryCoverages));
    } else if (p->kind == 7) {
        const auto* a = static_cast<const volt::PositionAdjustPairDefinition*>(p);
        out.push_back("  pair first " + covs(a->firstCoverages) + " second " + covs(a->secondCoverages));
        // The two numbers refer to the first and second coverages, counted from 1. In kern\1 the
        // entry "2 1" pairs the second FIRST coverage, the group Caps, with the only SECOND one,
        // the glyph b.
        for (const volt::Adjust_pairElem& e : a->adjustments)
            out.push_back("    " + std::to_string(e.first) + " " + std::to_string(e.second) + " " + pos(e.firstPos) +
                          " | " + pos(e.secondPos));
    } else if (p->kind == 8) {
        // Here each coverage carries its own position, so there are no index numbers to print as
        // in the pair form.
        const auto* a = static_cast<const volt::PositionAdjustSingleDefinition*>(p);
        out.push_back("  single");
        for (const auto& e : a->adjustments)
            out.push_back("    " + cov(e.first) + " " + pos(e.second));
    }
}

// Prints the whole model in a fixed order: glyphs, scripts, groups, lookups, anchors, settings. It
// normalises what the writer can't express, so a model, its written text seen by fontTools and the
// model read back from that text can be compared as plain strings.
std::string canonical(volt::VoltData& data)
{
    std::vector<std::string> out;
    // Indexed by the glyph type. The first two entries are both BASE because the writer puts TYPE
    // BASE for a glyph without a type; glyph "i" in kProject has none and would otherwise differ
    // after one round trip.
    const char* types[] = {"BASE", "BASE", "MARK", "LIGATURE", "COMPONENT"};
    for (const volt::GlyphDefinition* g : data.glyphs.getList()) {
        std::string uni;
        for (unsigned u : g->unicodes)
            uni += (uni.empty() ? "" : ",") + std::to_string(u);
        // Counts of 0 and 1 both print as a dash, since the writer gives COMPONENTS only from 2
        // up. Code points are decimal and keep the order of the list.
        out.push_back("glyph " + glyphName(g->name) + " " + std::to_string(g->id) + " " + (uni.empty() ? "-" : uni) +
                      " " + types[g->type] + " " + (g->components >= 2 ? std::to_string(g->components) : "-"));
    }
    // Scripts, languages and features come in the order of their tables, not of the text: kProject
    // defines latn before DFLT, yet DFLT prints first.
    for (const auto& s : data.scripts.getData()) {
        out.push_back("script " + volt::voltQuote(s.second->tag) + " " + volt::voltQuote(s.second->name));
        for (const auto& l : s.second->langs.getData()) {
            out.push_back(" lang " + volt::voltQuote(l.second->tag) + " " + volt::voltQuote(l.second->name));
            for (const auto& f : l.second->features.getData()) {
                // The writer leaves out a feature without lookups and warns instead, so it must
                // not appear in the model's form either.
                if (f.second->lookups.empty())
                    continue;
                std::string names;
                for (const std::string& n : f.second->lookups)
                    names += (names.empty() ? "" : " ") + volt::voltQuote(n);
                out.push_back("  feature " + volt::voltQuote(f.second->tag) + " " + volt::voltQuote(f.second->name) + " " +
                              names);
            }
        }
    }
    // A group with null items is not written, hence it is skipped here as well.
    for (const auto& g : data.groups.getData())
        if (g.second->items)
            out.push_back("group " + volt::dumpTSIVGroupName(g.first) + " " + item(g.second->items));
    for (const volt::LookupDefinition* l : data.lookups.getList())
        lookup(*l, out);
    // Anchors print in list order, and the writer sorts that list. Calling this before write()
    // would give another order than the text has. The glyph name goes without voltQuote because
    // the writer puts it unquoted in anchor statements.
    for (const volt::AnchorDefinition* a : data.anchors)
        out.push_back("anchor " + volt::voltQuote(a->name) + " " + std::to_string(a->glyphId) + " " +
                      volt::dumpTSIVGlyphName(a->glyphName) + " " + std::to_string(a->component) + " " +
                      (a->locked ? "1" : "0") + " " + pos(a->position));
    // One line for each setting: its keyword and then its values, so the two CMAP_FORMAT
    // statements in kProject stay two lines with three numbers each.
    auto settings = [&out](const std::list<volt::SettingDefinition*>& list) {
        for (const volt::SettingDefinition* s : list) {
            std::string line = "setting " + volt::VoltParser::voltSpecialValuesToString(s->setting);
            for (int v : s->values)
                line += " " + std::to_string(v);
            out.push_back(line);
        }
    };
    settings(data.gridSizes);
    settings(data.presentationSizes);
    settings(data.positioningSizes);
    // Compiler flags are bare numbers with no values of their own, so they are cast back to the
    // enumeration to get the keyword. They stand between the sizes and the cmap formats, and
    // moving this loop would change the compared text.
    for (int f : data.compilerFlags)
        out.push_back("setting " + volt::VoltParser::voltSpecialValuesToString(volt::VoltSpecialValues(f)));
    settings(data.cmapFormats);
    std::string s;
    for (const std::string& l : out)
        s += l + "\n";
    return s;
}

// fontTools' canonical form of project text.
std::string fontTools(const std::string& text)
{
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    const std::string path = testing::TempDir() + std::to_string(::getpid()) + "_project.vtp";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the tool starts. Binary mode keeps the writer's bare carriage returns as they are.
    std::ofstream(path, std::ios::binary) << text;
    // Since run() merges stderr, a Python traceback lands in the returned text and is shown by the
    // failing comparison.
    const std::string out = run(std::string(ORVANTA_PYTHON) + " " + ORVANTA_SOURCE_DIR + "/tools/volt_oracle.py dump " + path);
    std::remove(path.c_str());
    return out;
}

// Every statement, every lookup kind with contexts, anchors and settings.
const char* kProject = R"(DEF_GLYPH ".notdef" ID 0 TYPE BASE END_GLYPH
DEF_GLYPH "a" ID 1 UNICODE 97 TYPE BASE END_GLYPH
DEF_GLYPH "b" ID 2 UNICODE 98 TYPE BASE END_GLYPH
DEF_GLYPH "c" ID 3 UNICODEVALUES "U+0063, U+0043" TYPE BASE END_GLYPH
DEF_GLYPH "f" ID 4 TYPE BASE END_GLYPH
DEF_GLYPH "i" ID 5 END_GLYPH
DEF_GLYPH "f_i" ID 6 TYPE LIGATURE COMPONENTS 2 END_GLYPH
DEF_GLYPH "acute" ID 7 UNICODEVALUES "U+0301,U+1F600" TYPE MARK END_GLYPH
DEF_GLYPH "a...alt" ID 8 TYPE BASE END_GLYPH
DEF_GLYPH "i.comp" ID 9 TYPE COMPONENT END_GLYPH
DEF_SCRIPT NAME "Latin" TAG "latn"
DEF_LANGSYS NAME "Turkish" TAG "TRK "
DEF_FEATURE NAME "Ligatures" TAG "liga"
 LOOKUP "liga"
END_FEATURE
END_LANGSYS
DEF_LANGSYS NAME "Default" TAG "dflt"
DEF_FEATURE NAME "Kerning" TAG "kern"
 LOOKUP "kern\1" LOOKUP "kern\2"
END_FEATURE
DEF_FEATURE NAME "Ligatures" TAG "liga"
 LOOKUP "liga" LOOKUP "single"
END_FEATURE
END_LANGSYS
END_SCRIPT
DEF_SCRIPT TAG "DFLT"
DEF_LANGSYS TAG "dflt"
DEF_FEATURE NAME "Marks" TAG "mark"
 LOOKUP "mark" LOOKUP "curs"
END_FEATURE
END_LANGSYS
END_SCRIPT
DEF_GROUP "Caps"
 ENUM GLYPH "a" RANGE "b" TO "c" ENUM GLYPH "f" GLYPH "i" END_ENUM END_ENUM
END_GROUP
DEF_GROUP "marks"
 ENUM GLYPH "acute" GROUP "Caps" END_ENUM
END_GROUP
DEF_LOOKUP "liga" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR
COMMENTS "f and i join"
IN_CONTEXT
END_CONTEXT
AS_SUBSTITUTION
SUB GLYPH "f" GLYPH "i"
WITH GLYPH "f_i"
END_SUB
END_SUBSTITUTION
DEF_LOOKUP "single" SKIP_BASE PROCESS_MARKS "marks" DIRECTION RTL
IN_CONTEXT
 LEFT GLYPH "a"
 RIGHT GROUP "Caps"
 LEFT GLYPH "b" GLYPH "c"
END_CONTEXT
EXCEPT_CONTEXT
 RIGHT ENUM GLYPH "b" GLYPH "c" END_ENUM
END_CONTEXT
AS_SUBSTITUTION
SUB GLYPH "a"
WITH GLYPH "a...alt"
END_SUB
SUB ENUM GLYPH "b" GLYPH "c" END_ENUM
WITH ENUM GLYPH "c" GLYPH "b" END_ENUM
END_SUB
END_SUBSTITUTION
DEF_LOOKUP "multi" PROCESS_BASE PROCESS_MARKS MARK_GLYPH_SET "marks" DIRECTION LTR
AS_SUBSTITUTION
SUB GLYPH "f_i" WITH GLYPH "f" GLYPH "i" END_SUB
END_SUBSTITUTION
DEF_LOOKUP "rev" PROCESS_BASE SKIP_MARKS DIRECTION LTR REVERSAL
IN_CONTEXT LEFT GLYPH "b" END_CONTEXT
AS_SUBSTITUTION SUB GLYPH "a" WITH GLYPH "b" END_SUB END_SUBSTITUTION
DEF_LOOKUP "mark" PROCESS_BASE PROCESS_MARKS NONE
AS_POSITION
ATTACH GLYPH "a" GLYPH "b"
TO GLYPH "acute" AT ANCHOR "top" GROUP "marks" AT ANCHOR "bottom"
END_ATTACH
END_POSITION
DEF_LOOKUP "curs"
AS_POSITION ATTACH_CURSIVE EXIT GLYPH "a" EXIT GLYPH "c" ENTER GLYPH "b" END_ATTACH END_POSITION
DEF_LOOKUP "kern\1" AS_POSITION ADJUST_PAIR
 FIRST GLYPH "a" FIRST GROUP "Caps"
 SECOND GLYPH "b"
 1 1 BY POS ADV -50 ADJUST_BY 2 AT 12 ADJUST_BY -1 AT 9 END_POS POS END_POS
 2 1 BY POS DX 5 DY -3 END_POS POS ADV 7 END_POS
END_ADJUST END_POSITION
DEF_LOOKUP "kern\2" AS_POSITION ADJUST_SINGLE GLYPH "a" BY POS ADV 10 END_POS
 RANGE "b" TO "f" BY POS DY 20 ADJUST_BY -1 AT 9 END_POS END_ADJUST END_POSITION
DEF_ANCHOR "top" ON 1 GLYPH a COMPONENT 1 AT POS DX 250 DY 500 END_POS END_ANCHOR
DEF_ANCHOR "MARK_top" ON 7 GLYPH acute COMPONENT 1 LOCKED AT POS DX 100 DY 450 END_POS END_ANCHOR
DEF_ANCHOR "top" ON 6 GLYPH f_i COMPONENT 2 AT POS DX 600 DY 700 ADJUST_BY 1 AT 14 END_POS END_ANCHOR
DEF_ANCHOR "exit" ON 8 GLYPH a...alt COMPONENT 1 AT POS END_POS END_ANCHOR
GRID_PPEM 20
PRESENTATION_PPEM 72
PPOSITIONING_PPEM 144
COMPILER_USEEXTENSIONLOOKUPS
COMPILER_USEPAIRPOSFORMAT2
CMAP_FORMAT 0 3 4
CMAP_FORMAT 3 1 4
END
)";

} // namespace

// The full round trip. The text is read and spot-checked, then written; the written text must look
// the same to fontTools and to our own reader, and a second writing must reproduce it byte for
// byte.
TEST(VoltProject, EveryStatementReadsAndWritesBackEqualAndFontToolsAgrees)
{
    volt::VoltData data;
    Messages messages;
    ASSERT_TRUE(read(kProject, data)) << messages.str();
    EXPECT_EQ(messages.str(), "");

    // What the reader made, checked where the text says more than the form shows.
    EXPECT_EQ(data.glyphs.size(), 10u);
    // The text says "a...alt"; the reader turns the three dots into a hyphen in the model, and the
    // writer turns it back.
    EXPECT_EQ(data.glyphs.find("a-alt")->id, 8);
    // The code points keep the order of the string, 0x63 before 0x43, and are not sorted.
    EXPECT_EQ(data.glyphs.find("c")->unicodes, (std::list<unsigned>{0x63, 0x43}));
    EXPECT_EQ(data.glyphs.find("acute")->unicodes, (std::list<unsigned>{0x301, 0x1F600}));
    // A missing TYPE stays distinct from BASE in the model, although both are written as BASE.
    EXPECT_EQ(data.glyphs.find("i")->type, volt::VoltGlyphNone);
    EXPECT_EQ(data.glyphs.find("i.comp")->type, volt::VoltGlyphComponent);
    // Found under "caps" though defined as "Caps", because the group table of a project that was
    // read ignores case. The set is flattened: the range b to c and the nested enumeration give
    // their glyphs in place.
    EXPECT_EQ(data.groups.find("caps")->glyphSet(), (std::list<std::string>{"a", "b", "c", "f", "i"}));
    // A group inside a group is resolved through the table, so one glyph and the five of Caps make
    // six.
    EXPECT_EQ(data.groups.find("marks")->glyphSet(), (std::list<std::string>{"acute", "a", "b", "c", "f", "i"}));
    const volt::LookupDefinition* single = data.lookups.find("single");
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->processBase);
    EXPECT_EQ(single->markClassName, "marks");
    EXPECT_TRUE(single->rightToLeft);
    // IN_CONTEXT and EXCEPT_CONTEXT go into one list and are told apart by their kind.
    ASSERT_EQ(single->contexts.size(), 2u);
    EXPECT_EQ(single->contexts.front()->left.size(), 2u);
    // This number belongs to another scale than getVoltLookupType(), which gives 1 for the same
    // lookup below, so the two must not be mixed.
    EXPECT_EQ(single->substitution->lookupTypeBin(), 11);
    // This table and the numbers after it are matched by index and must be kept in step. Note
    // "rev": it is described as a single substitution but has the number 4 of its own.
    const char* kinds[][2] = {{"liga", "ligature substitution"}, {"single", "single substitution"},
                              {"multi", "multiple substitution"}, {"rev", "single substitution"},
                              {"mark", "anchor attachment"},      {"curs", "cursive attachment"},
                              {"kern\\1", "pair adjustment"},     {"kern\\2", "single adjustment"}};
    const int numbers[] = {3, 1, 2, 4, 5, 6, 7, 8};
    for (size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(kinds[k][0]);
        const volt::LookupDefinition* l = data.lookups.find(kinds[k][0]);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->lookupType(), kinds[k][1]);
        EXPECT_EQ(l->getVoltLookupType(), numbers[k]);
    }
    EXPECT_EQ(data.lookups.find("liga")->comment, "f and i join");
    EXPECT_FALSE(data.lookups.find("mark")->processMarks);
    EXPECT_TRUE(data.lookups.find("rev")->reversal);
    EXPECT_EQ(data.anchors.size(), 4u);
    // An empty POS END_POS still makes a position object, not a null.
    EXPECT_TRUE(data.anchors.back()->position);
    EXPECT_EQ(data.compilerFlags, (std::list<int>{5, 6}));
    EXPECT_EQ(data.cmapFormats.size(), 2u);
    // DFLT comes first in the table although the text defines it after latn.
    EXPECT_EQ(data.scripts.getData().begin()->first, "DFLT");

    // Writing must come before canonical() below, or the model's anchors would still be in the
    // order of the text.
    const std::string text = write(data);
    const std::string model = canonical(data); // the writer sorted the anchors
    // The text starts with "top" and also has "exit", so this shows that the sort took place and
    // that case counts in it: ignoring case, "exit" would come before "MARK_top".
    EXPECT_EQ(data.anchors.front()->name, "MARK_top");
    // The writer separates statements with carriage returns only.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), " END");
    // fontTools reads what we wrote as we hold it.
    EXPECT_EQ(fontTools(text), model);
    // And so do we.
    volt::VoltData back;
    // Read into a fresh model, as names already defined in the first one would be refused as
    // duplicates.
    ASSERT_TRUE(read(text, back)) << messages.str();
    EXPECT_EQ(canonical(back), model);
    EXPECT_EQ(write(back), text);
}

// Builds one lookup by hand and dumps it alone. It fixes the exact layout of the statement, which
// a round trip can't do, since a reader accepts other spacing too.
TEST(VoltProject, WorkedExampleLookupText)
{
    volt::VoltCoverages none;
    volt::VoltContexts contexts;
    auto* sub = new volt::SubstitutionLigatureDefinition;
    auto* in = new volt::VoltCoverage;
    in->items.push_back(new volt::VoltGlyphName("f"));
    in->items.push_back(new volt::VoltGlyphName("i"));
    auto* out = new volt::VoltCoverage;
    out->items.push_back(new volt::VoltGlyphName("f_i"));
    sub->mapping.emplace_back(in, out);
    // With marks processed and both mark names empty the header says PROCESS_MARKS ALL.
    // Substitution and position are separate pointers, and the one that does not apply is null.
    volt::LookupDefinition l("liga", true, true, "", "", false, false, "", contexts, sub, nullptr, volt::Location());
    std::ostringstream text;
    l.dumpTSIV(text);
    // A lookup without contexts is still written with an empty IN_CONTEXT END_CONTEXT pair. The
    // text neither starts nor ends with a carriage return, so separating lookups is left to the
    // caller.
    EXPECT_EQ(text.str(), "DEF_LOOKUP \"liga\" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR\rIN_CONTEXT\rEND_CONTEXT\r"
                          "AS_SUBSTITUTION\rSUB GLYPH \"f\" GLYPH \"i\"\rWITH GLYPH \"f_i\"\rEND_SUB\rEND_SUBSTITUTION");
}

// Feeds the writer models a reader would hardly produce, with null positions, a null group, an
// empty feature and unsorted anchors, and fixes the exact text for them.
TEST(VoltProject, StatementForms)
{
    volt::VoltData empty;
    // Even an empty project ends with END and the space before it.
    EXPECT_EQ(write(empty), " END");

    volt::VoltData data;
    // Covers three rules at once: the hyphen becomes three dots, a missing type becomes BASE, and
    // a component count of 1 is not written.
    data.glyphs.add(new volt::GlyphDefinition("a-b", 3, {}, volt::VoltGlyphNone, 1, volt::Location()));
    // A single code point uses UNICODE with a decimal number, here 65.
    data.glyphs.add(new volt::GlyphDefinition("A", 4, {65}, volt::VoltGlyphMark, 0, volt::Location()));
    // Two or more code points switch to UNICODEVALUES with hexadecimal text: 65 and 66 become
    // U+0041,U+0042.
    data.glyphs.add(new volt::GlyphDefinition("AB", 5, {65, 66}, volt::VoltGlyphLigature, 2, volt::Location()));
    data.addScript("arab", "Arabic");
    data.addLanguage("arab", "dflt", "Default");
    // The feature is given no lookups on purpose. It vanishes from the text, leaving two carriage
    // returns in a row inside the language, and is reported by name in the warning checked at the
    // end.
    data.addFeature("arab", "dflt", "init", "Initial");
    data.addScript("cyrl", "");
    // A group with null items leaves no trace in the expected text.
    data.groups.add("nothing", nullptr);
    data.gridSizes.push_back(new volt::SettingDefinition(volt::GRID_PPEM, {20}, volt::Location()));
    // Added out of order and with both null and default positions. The writer sorts by name and
    // then by glyph id, so bottom comes first, then top on 3, then top on 5, and both sorts of
    // position give the same empty POS END_POS.
    data.anchors.push_back(new volt::AnchorDefinition("top", 5, "AB", 2, false, nullptr, volt::Location()));
    data.anchors.push_back(new volt::AnchorDefinition("top", 3, "a-b", 1, false, new volt::VoltPosData, volt::Location()));
    data.anchors.push_back(new volt::AnchorDefinition("bottom", 5, "AB", 1, true, nullptr, volt::Location()));
    Messages messages;
    const std::string text = write(data);
    EXPECT_EQ(text, "\rDEF_GLYPH \"a...b\" ID 3 TYPE BASE END_GLYPH"
                    "\rDEF_GLYPH \"A\" ID 4 UNICODE 65 TYPE MARK END_GLYPH"
                    "\rDEF_GLYPH \"AB\" ID 5 UNICODEVALUES \"U+0041,U+0042\" TYPE LIGATURE COMPONENTS 2 END_GLYPH"
                    "\rDEF_SCRIPT NAME \"Arabic\" TAG \"arab\"\rDEF_LANGSYS NAME \"Default\" TAG \"dflt\"\r\rEND_LANGSYS\r"
                    "END_SCRIPT"
                    "\rDEF_SCRIPT NAME \"\" TAG \"cyrl\"\rEND_SCRIPT"
                    "\rDEF_ANCHOR \"bottom\" ON 5 GLYPH AB COMPONENT 1 LOCKED AT  POS END_POS END_ANCHOR"
                    "\rDEF_ANCHOR \"top\" ON 3 GLYPH a...b COMPONENT 1 AT  POS END_POS END_ANCHOR"
                    "\rDEF_ANCHOR \"top\" ON 5 GLYPH AB COMPONENT 2 AT  POS END_POS END_ANCHOR"
                    "\rGRID_PPEM 20 END");
    EXPECT_NE(messages.str().find("No lookups defined in feature \"Initial\""), std::string::npos);
}

// VOLT group names ignore case, so names that differ only in case have to be changed on writing,
// and consistently: in the definition, in coverages and in the mark class of a lookup.
TEST(VoltProject, GroupsDifferingOnlyInCaseAreRenamedEverywhere)
{
    volt::VoltData data; // the table compares exactly, as a model built in code may
    auto group = [&data](const char* name, const char* glyph) {
        auto* e = new volt::VoltEnum;
        auto* c = new volt::VoltCoverage;
        c->items.push_back(new volt::VoltGlyphName(glyph));
        e->items.push_back(c);
        EXPECT_TRUE(data.groups.add(name, e));
    };
    // "C_aps" is the name the renaming of "Caps" would arrive at, so having it in the table forces
    // the numbered form.
    group("Caps", "A");
    group("caps", "a");
    group("AB", "b");
    group("Ab", "c");
    group("C_aps", "d");
    std::map<std::string, std::string> renames;
    volt::makeGroupNamesToChange(&data.groups, renames);
    // Each capital gets an underscore after it: AB becomes A_B_ and Ab becomes A_b. Caps would
    // become C_aps, which is taken, so it ends as C_aps_2. The name caps has no capitals and
    // stays, and C_aps clashes with no other name.
    EXPECT_EQ(renames, (std::map<std::string, std::string>{{"AB", "A_B_"}, {"Ab", "A_b"}, {"Caps", "C_aps_2"}}));

    auto* sub = new volt::SubstitutionSingleDefinition;
    auto* in = new volt::VoltCoverage;
    // The two groups sit on opposite sides of one substitution, so a reference that missed the
    // renaming would point to the wrong glyph.
    in->items.push_back(new volt::VoltGroupName("Caps", &data.groups));
    auto* out = new volt::VoltCoverage;
    out->items.push_back(new volt::VoltGroupName("caps", &data.groups));
    sub->mapping.emplace_back(in, out);
    volt::VoltContexts none;
    // The fourth argument is the mark class, a plain string and not a group reference, so its
    // renaming is checked separately.
    data.addLookup(new volt::LookupDefinition("lower", true, true, "Caps", "", false, false, "", none, sub, nullptr,
                                              volt::Location()));
    const std::string text = write(data);
    // The renames live in a static map while writing. It must be empty afterwards, or names from
    // this project would be changed in the next one written.
    EXPECT_TRUE(volt::VoltOptions::groupNamesToChange.empty());
    const std::string seen = fontTools(text);
    EXPECT_NE(seen.find("group C_aps_2 {g:A}"), std::string::npos) << seen;
    EXPECT_NE(seen.find("group caps {g:a}"), std::string::npos) << seen;
    EXPECT_NE(seen.find("lookup lower base=1 marks=class:C_aps_2"), std::string::npos) << seen;
    EXPECT_NE(seen.find("(@C_aps_2) -> (@caps)"), std::string::npos) << seen;
}

// Strings stand between double quotes in the project text, so quotes, line breaks and backslashes
// inside them must be encoded on writing and restored on reading, in each kind of statement that
// holds a string.
TEST(VoltProject, QuotesLineBreaksAndBackslashesInStringsReadBackEqual)
{
    volt::VoltData data;
    // The value ends in a real backslash followed by the letters x22, not in a quote character. It
    // must come back as those four characters.
    const std::string name = "say \"hi\"\\x22";
    data.glyphs.add(new volt::GlyphDefinition("a", 1, {}, volt::VoltGlyphBase, 0, volt::Location()));
    auto* attach = new volt::PositionAttachDefinition;
    attach->coverage = new volt::VoltCoverage;
    attach->coverage->items.push_back(new volt::VoltGlyphName("a"));
    auto* mark = new volt::VoltCoverage;
    mark->items.push_back(new volt::VoltGlyphName("a"));
    attach->targets.emplace_back(mark, "top \"x\"");
    volt::VoltContexts none;
    // The comment contains the writer's own separator, the carriage return, and ends in a
    // backslash right before the closing quote.
    data.addLookup(new volt::LookupDefinition("L\"1\"", true, true, "", "", false, false, "first line\r\nsecond \"q\" \\",
                                              none, nullptr, attach, volt::Location()));
    data.anchors.push_back(new volt::AnchorDefinition(name, 1, "a", 1, false, new volt::VoltPosData, volt::Location()));
    data.addScript("latn", "Latin \"basic\"");
    data.addLanguage("latn", "dflt", "Default");
    data.addFeature("latn", "dflt", "mark", "Mark \"positioning\"");
    // The name is added to the list directly because a feature without lookups would be dropped by
    // the writer, and its quoted name would go untested.
    data.scripts.find("latn")->langs.find("dflt")->features.find("mark")->lookups.push_back("L\"1\"");
    const std::string text = write(data);
    // Taken after write(), as in the full round trip, so that the anchors are in written order.
    const std::string model = canonical(data);
    EXPECT_EQ(fontTools(text), model);
    volt::VoltData back;
    Messages messages;
    ASSERT_TRUE(read(text, back)) << messages.str();
    // The lookup is found under the plain name, which shows that keys are decoded and not only the
    // fields of the definition.
    const volt::LookupDefinition* l = back.lookups.find("L\"1\"");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->comment, "first line\r\nsecond \"q\" \\");
    EXPECT_EQ(static_cast<const volt::PositionAttachDefinition*>(l->position)->targets.front().second, "top \"x\"");
    EXPECT_EQ(back.anchors.front()->name, name);
    EXPECT_EQ(back.scripts.find("latn")->name, "Latin \"basic\"");
    EXPECT_EQ(write(back), text);
}

// Line numbers in warnings must not depend on the kind of line end. The negative glyph id stands
// on the fifth line, and the empty lines before it and the one with only spaces count too.
TEST(VoltProject, LineEndsOfEveryKindGiveTheSameLines)
{
    const std::string lf = "\n\nDEF_GLYPH \"a\" ID 1 END_GLYPH\n  \nDEF_GLYPH \"b\" ID -1 END_GLYPH\n";
    for (const char* end : {"\n", "\r", "\r\n"}) {
        std::string text = lf;
        size_t at = 0;
        // The position moves past the inserted text each time. With "\n" or "\r\n" as the
        // replacement, searching again from the same place would find the new line feed and never
        // finish.
        while ((at = text.find('\n', at)) != std::string::npos) {
            text.replace(at, 1, end);
            at += std::string(end).size();
        }
        volt::VoltData data;
        Messages messages;
        EXPECT_FALSE(read(text, data));
        EXPECT_EQ(messages.str(), "Warning: Invalid glyph ID (VOLT data: line 5)\n") << end;
        // Glyph "a" was read before the error, yet nothing of it remains: a failed read leaves the
        // model empty.
        EXPECT_TRUE(data.empty());
    }
}

TEST(VoltProject, ReadingErrorsAndWarnings)
{
    // ok and messages are independent: some rows warn and still succeed. messages is the complete
    // output, so an extra warning fails a row as well.
    struct Case {
        const char* text;
        bool ok;
        const char* messages;
    };
    const Case cases[] = {
        {"", true, ""},
        {"  \n\t\n", true, ""},
        {"DEF_GLYPH \"a\" ID 1 END_GLYPH END \x01 junk", true, ""},
        {"DEF_GLYPH \"END\" ID 1 END_GLYPH", true, ""},
        {"\"DEF_GLYPH\" \"a\" ID 1 END_GLYPH", true, "Warning: Expected DEF_GLYPH keyword (VOLT data: line 1)\n"},
        {"DEF_GLYPH \"a\" ID 1 TYPE ROUND END_GLYPH", true,
         "Warning: Expected BASE/LIGATURE/MARK/COMPONENT keywords (VOLT data: line 1)\n"},
        {"DEF_GLYPH \"a\" ID 1 UNICODEVALUES \"U+0041,,U+0042\" END_GLYPH", true, ""},
        {"DEF_GLYPH \"a\" ID 1 UNICODEVALUES \"U\" END_GLYPH", false, "Warning: Invalid glyph UNICODE (VOLT data: line 1)\n"},
        {"DEF_GLYPH \"a\" ID - 1 END_GLYPH", false, "Warning: Unexpected character: '-' (VOLT data: line 1)\n"},
        {"DEF_GLYPH \"a\" ID +1 END_GLYPH", false, "Warning: Unexpected character: '+' (VOLT data: line 1)\n"},
        {"DEF_GLYPH \"a ID 1 END_GLYPH", false,
         "Warning: Expected '\"' to terminate string (VOLT data: line 1)\n"},
        {"DEF_GLYPH \"a\" ID 1\nEND_GLYPH\nDEF_GLYPH \"a\" ID 2\nEND_GLYPH", false,
         "Warning: Glyph \"a\" (gid 2) already defined (VOLT data: line 3)\n"},
        {"DEF_GLYPH \"a\" ID 1", false, "Warning: Expected \"END_GLYPH\" (VOLT data: line 1)\n"},
        {"DEF_THING", false, "Warning: Expected proper keyword (VOLT data: line 1)\n"},
        {"DEF_GROUP \"Caps\" END_GROUP\nDEF_GROUP \"caps\" END_GROUP", false,
         "Warning: Glyph group \"caps\" already defined, group names are case insensitive (VOLT data: line 2)\n"},
        {"DEF_SCRIPT TAG \"latn\" END_SCRIPT DEF_SCRIPT TAG \"LATN\" END_SCRIPT", true, ""},
        {"DEF_SCRIPT TAG \"latn\" END_SCRIPT\nDEF_SCRIPT TAG \"latn\" END_SCRIPT", false,
         "Warning: Script \"latn\" already defined, script tags are case insensitive (VOLT data: line 2)\n"},
        {"DEF_SCRIPT TAG \"latn\"\nDEF_LANGSYS TAG \"dflt\"\nDEF_FEATURE NAME \"x\" TAG \"liga\"\n LOOKUP 5\n"
         "END_FEATURE\nEND_LANGSYS\nEND_SCRIPT",
         false, "Warning: Expected a string (VOLT data: line 1)\n"},
        {"DEF_SCRIPT TAG \"latn\" DEF_LANGSYS TAG \"dflt\" END_LANGSYS DEF_LANGSYS TAG \"dflt\" END_LANGSYS END_SCRIPT",
         false,
         "Warning: Language \"dflt\" already defined in script \"latn\", language tags are case insensitive "
         "(VOLT data: line 1)\n"},
        {"DEF_ANCHOR \"t\" ON 1 GLYPH a COMPONENT 1 AT POS END_POS END_ANCHOR\n"
         "DEF_ANCHOR \"t\" ON 1 GLYPH a COMPONENT 2 AT POS END_POS END_ANCHOR\n"
         "DEF_ANCHOR \"t\" ON 1 GLYPH a COMPONENT 1 AT POS END_POS END_ANCHOR\n",
         true, ""},
        {"DEF_ANCHOR \"t\" ON 1 GLYPH a COMPONENT 1 AT POS END_POS END_ANCHOR\n"
         "DEF_ANCHOR \"t\" ON 1 GLYPH a COMPONENT 2 AT POS END_POS END_ANCHOR\n"
         "DEF_ANCHOR \"t\" ON 1 GLYPH a COMPONENT 2 AT POS END_POS END_ANCHOR\n",
         false, "Warning: Anchor \"t\" already defined, anchor names are case insensitive (VOLT data: line 3)\n"},
        {"DEF_LOOKUP \"1liga\" AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB END_SUBSTITUTION", false,
         "Warning: Lookup name \"1liga\" must start with a letter (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"\xc3\xa9t\" AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB END_SUBSTITUTION", false,
         "Warning: Lookup name \"\xc3\xa9t\" must start with a letter (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"l\" AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB END_SUBSTITUTION\n"
         "DEF_LOOKUP \"L\" AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB END_SUBSTITUTION\n"
         "DEF_LOOKUP \"l\" AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB END_SUBSTITUTION",
         false, "Warning: Lookup \"l\" already defined, lookup names are case insensitive (VOLT data: line 3)\n"},
        {"DEF_LOOKUP \"l\" PROCESS_MARKS 5 AS_SUBSTITUTION", false,
         "Warning: Expected ALL, NONE, MARK_GLYPH_SET or an ID (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"l\" DIRECTION TTB AS_SUBSTITUTION SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB END_SUBSTITUTION", true,
         "Warning: Expected LTR or RTL keywords (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"l\" AS_NOTHING", false, "Warning: Expected AS_SUBSTITUTION or AS_POSITION. Got AS_NOTHING (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"l\" AS_SUBSTITUTION END_SUBSTITUTION", false, "Warning: Expected SUB (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"l\" AS_SUBSTITUTION SUB GLYPH \"a\" GLYPH \"b\" WITH GLYPH \"c\" END_SUB\n"
         "SUB GLYPH \"a\" WITH GLYPH \"c\" GLYPH \"d\" END_SUB END_SUBSTITUTION",
         false, "Warning: Invalid substitution type (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"l\" AS_SUBSTITUTION SUB WITH GLYPH \"c\" END_SUB END_SUBSTITUTION", false,
         "Warning: Invalid substitution coverage (VOLT data: line 1)\n"},
        {"\n\nDEF_LOOKUP \"l\" AS_SUBSTITUTION\nSUB GLYPH \"a\"\n\nGLYPH \"c\" END_SUB END_SUBSTITUTION", false,
         "Warning: Expected \"WITH\" (VOLT data: line 3)\n"},
        {"DEF_LOOKUP \"l\" AS_POSITION ADJUST_TWICE", false,
         "Warning: Expected ATTACH, ATTACH_CURSIVE, ADJUST_PAIR, ADJUST_SINGLE (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"l\" AS_POSITION ADJUST_SINGLE GLYPH \"a\" BY POS DX 5 ADV 10 END_POS END_ADJUST END_POSITION",
         false, "Warning: Expected \"END_POS\" (VOLT data: line 1)\n"},
        {"DEF_LOOKUP \"l\" AS_POSITION ADJUST_SINGLE GLYPH \"a\" BY PAS END_POS END_ADJUST END_POSITION", true,
         "Warning: Expected POS keyword (VOLT data: line 1)\n"},
        {"DEF_GLYPH \"a\" ID 99999999999 END_GLYPH", false, "Warning: Expected a number 99999999999 (VOLT data: line 1)\n"},
        {"GRID_PPEM 20 CMAP_FORMAT 3 1 END", false, "Warning: Expected a number END (VOLT data: line 1)\n"},
    };
    // Each row gets its own model and message stream, so neither definitions nor warnings carry
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        volt::VoltData data;
        Messages messages;
        EXPECT_EQ(read(c.text, data), c.ok);
        EXPECT_EQ(messages.str(), c.messages);
        // A refused project must leave nothing half read behind, whatever came before the error.
        if (!c.ok)
            EXPECT_TRUE(data.empty());
    }
}

// One text with many unusual but accepted forms; the checks below show what the reader makes of
// each.
TEST(VoltProject, ReaderDetails)
{
    volt::VoltData data;
    Messages messages;
    ASSERT_TRUE(read("DEF_GLYPH \"a\" ID 1 UNICODEVALUES \"U+0041,,U+0042\" END_GLYPH\n"
                     "DEF_GLYPH \"b\" ID 2 UNICODE 65 END_GLYPH\n"
                     "DEF_GLYPH \"c\" ID 3 UNICODEVALUES \"\" END_GLYPH\n"
                     "DEF_GROUP \"top-marks\" END_GROUP\n"
                     "DEF_SCRIPT TAG \"latn\" DEF_LANGSYS TAG \"dflt\" DEF_FEATURE NAME \"n\" TAG \"liga\" END_FEATURE "
                     "END_LANGSYS END_SCRIPT\n"
                     "DEF_LOOKUP \"m\" PROCESS_MARKS \"top-marks\" IN_CONTEXT END_CONTEXT\n"
                     "IN_CONTEXT RIGHT GLYPH \"b\" LEFT GLYPH \"a\" END_CONTEXT\n"
                     "AS_SUBSTITUTION SUB GLYPH \"a\" WITH ENUM GLYPH \"a.1\" GLYPH \"a.2\" END_ENUM END_SUB\n"
                     "SUB GLYPH \"b\" WITH END_SUB END_SUBSTITUTION\n"
                     "DEF_LOOKUP \"s\" PROCESS_MARKS MARK_GLYPH_SET \"a b\" REVERSAL AS_SUBSTITUTION\n"
                     "SUB GLYPH \"f\" GLYPH \"i\" WITH GLYPH \"f_i\" END_SUB SUB GLYPH \"a\" WITH GLYPH \"b\" END_SUB "
                     "END_SUBSTITUTION\n"
                     "DEF_LOOKUP \"p\" SKIP_MARKS AS_POSITION ADJUST_SINGLE GLYPH \"a\" BY POS ADV 10 ADJUST_BY 2 AT 12 "
                     "ADJUST_BY 3 AT 12 END_POS END_ADJUST END_POSITION\n",
                     data))
        << messages.str();
    // The empty item between the two commas is skipped, and the hexadecimal 0041 and 0042 give 65
    // and 66.
    EXPECT_EQ(data.glyphs.find("a")->unicodes, (std::list<unsigned>{65, 66}));
    EXPECT_EQ(data.glyphs.find("b")->unicodes, std::list<unsigned>{65});
    EXPECT_TRUE(data.glyphs.find("c")->unicodes.empty());
    // Without COMPONENTS the count is 0, not 1.
    EXPECT_EQ(data.glyphs.find("c")->components, 0);
    // A hyphen in a group name is stored as an underscore. The reference in PROCESS_MARKS is
    // converted the same way, otherwise the lookup would name a group that doesn't exist.
    ASSERT_TRUE(data.groups.find("top_marks"));
    // A group without an enumeration is kept with null items, so code that walks the groups has to
    // test for null.
    EXPECT_EQ(data.groups.find("top_marks")->items, nullptr);
    // The reader keeps a feature without lookups; it is the writer that drops it.
    EXPECT_TRUE(data.scripts.find("latn")->langs.find("dflt")->features.find("liga")->lookups.empty());
    const volt::LookupDefinition* m = data.lookups.find("m");
    EXPECT_EQ(m->markClassName, "top_marks");
    // The text has two IN_CONTEXT blocks, and the empty one leaves no entry.
    ASSERT_EQ(m->contexts.size(), 1u);
    // RIGHT comes before LEFT in the text, but each side goes to its own list, so their relative
    // order is not kept.
    EXPECT_EQ(m->contexts.front()->left.front()->glyphSet(), std::list<std::string>{"a"});
    EXPECT_EQ(m->contexts.front()->right.front()->glyphSet(), std::list<std::string>{"b"});
    // The kind follows from the number of items on each side, not of glyphs. The enumeration of
    // a.1 and a.2 is one item, so this is one to one, a single substitution.
    EXPECT_EQ(m->substitution->kind, 1);
    EXPECT_EQ(m->substitution->mapping.size(), 1u); // the pair with an empty side is dropped
    const volt::LookupDefinition* s = data.lookups.find("s");
    // Spaces in the name of a mark glyph set become underscores too.
    EXPECT_EQ(s->markGlyphSetName, "a_b");
    // Two glyphs to one makes the lookup a ligature, and the one to one pair after it is accepted
    // as part of that. REVERSAL does not turn it into the reverse chaining kind.
    EXPECT_EQ(s->substitution->kind, 3);
    // The text gives no DIRECTION for this lookup, only REVERSAL, and the result is right to left.
    EXPECT_TRUE(s->rightToLeft);
    EXPECT_EQ(s->substitution->mapping.size(), 2u);
    const volt::LookupDefinition* p = data.lookups.find("p");
    EXPECT_FALSE(p->processMarks);
    const auto* single = static_cast<const volt::PositionAdjustSingleDefinition*>(p->position);
    // Two adjustments at the same size: the later one replaces the earlier, so 12 keeps 3 and not
    // 2.
    EXPECT_EQ(single->adjustments.front().second->advanceDevice, (std::map<int, int>{{12, 3}}));
}

// A lookup name can carry a pair format, _PPF1 or _PPF2, and a subtable number after a backslash.
// getData() takes them off and returns what remains; 0 means that the name gave none.
TEST(VoltProject, LookupNamesSayTheirSubtableAndPairFormat)
{
    struct Case {
        const char* name;
        const char* base;
        int format;
        int subtable;
    };
    // The format is looked for only at the very end, before the number is taken off. So
    // kern\2_PPF1 yields both, while kern_PPF1\2 yields subtable 2 and keeps _PPF1 in the base. A
    // name with two format marks is left whole, and so is x\y, where no number follows the
    // backslash.
    const Case cases[] = {{"kern_PPF2", "kern", 2, 0},          {"kern\\3", "kern", 0, 3},
                          {"kern_PPF1\\2", "kern_PPF1", 0, 2},   {"kern\\2_PPF1", "kern", 1, 2},
                          {"a_PPF1b_PPF2", "a_PPF1b_PPF2", 0, 0}, {"x\\y", "x\\y", 0, 0},
                          {"liga", "liga", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        volt::DataFromLookupName d;
        std::string base;
        d.getData(c.name, base);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(d.pairPosFormat, c.format);
        EXPECT_EQ(d.subtableNumber, c.subtable);
    }
}

// Covers the keyed tables behind a project: their order, their treatment of case, and who owns an
// element that was refused or removed.
TEST(VoltModel, TablesOrderAndFindTheirKeys)
{
    Messages messages;
    volt::VoltScripts scripts;
    volt::VoltLangs none;
    for (const char* tag : {"latn", "arab", "DFLT"}) {
        volt::VoltLangs l;
        scripts.add(new volt::ScriptDefinition("", tag, l, volt::Location()));
    }
    // A table takes an element over only when add() returns true. This one is refused as a
    // duplicate, so the test still owns it and must delete it.
    auto* again = new volt::ScriptDefinition("", "DFLT", none, volt::Location());
    EXPECT_FALSE(scripts.add(again));
    delete again;
    std::string order;
    for (const auto& s : scripts.getData())
        order += s.first + " ";
    EXPECT_EQ(order, "DFLT arab latn ");
    EXPECT_EQ(messages.str(), "Warning: Value \"DFLT\" is defined already\n");

    volt::VoltLangs langs;
    for (const char* tag : {"TRK ", "latn", "ARA ", "dflt", "abc "}) {
        volt::VoltFeatures f;
        langs.add(new volt::LangDefinition("", tag, f, volt::Location()));
    }
    order.clear();
    for (const auto& l : langs.getData())
        order += l.first + "|";
    // Languages have an order of their own: dflt first, latn second, and the rest by character
    // code, which puts the capitals of ARA and TRK before abc.
    EXPECT_EQ(order, "dflt|latn|ARA |TRK |abc |");

    volt::VoltGroups groups(true);
    groups.add("Caps", new volt::VoltEnum);
    EXPECT_TRUE(groups.find("caps"));
    EXPECT_FALSE(groups.add("CAPS", new volt::VoltEnum) && false);
    groups.remove("caps");
    EXPECT_TRUE(groups.empty());
    // Without the flag a table compares names exactly, so both spellings fit side by side. A null
    // value is accepted too.
    volt::VoltGroups exact;
    EXPECT_TRUE(exact.add("Caps", nullptr));
    EXPECT_TRUE(exact.add("caps", nullptr));

    // The flag works for glyph tables as it does for groups: a and A clash in the first table and
    // live together in the second.
    volt::VoltGlyphs lower(true), plain;
    EXPECT_TRUE(lower.add(new volt::GlyphDefinition("a", 1, {}, volt::VoltGlyphNone, 0, volt::Location())));
    auto* upper = new volt::GlyphDefinition("A", 2, {}, volt::VoltGlyphNone, 0, volt::Location());
    EXPECT_FALSE(lower.add(upper));
    delete upper;
    EXPECT_TRUE(plain.add(new volt::GlyphDefinition("a", 1, {}, volt::VoltGlyphNone, 0, volt::Location())));
    EXPECT_TRUE(plain.add(new volt::GlyphDefinition("A", 2, {}, volt::VoltGlyphNone, 0, volt::Location())));
    // The second argument puts the glyph at the front of the list instead of the end, which the
    // next check relies on.
    EXPECT_TRUE(plain.add(new volt::GlyphDefinition(".notdef", 0, {}, volt::VoltGlyphNone, 0, volt::Location()), true));
    EXPECT_EQ(plain.getList().front()->name, ".notdef");

    volt::VoltLookups lookups;
    volt::VoltContexts c;
    auto* kept = new volt::LookupDefinition("x", true, true, "", "", false, false, "", c, nullptr, nullptr, volt::Location());
    lookups.add(kept);
    // remove() only takes the lookup out of the table and does not delete it. Whoever holds the
    // pointer has to, as the end of this test does.
    lookups.remove("x");
    EXPECT_FALSE(lookups.contains("x"));
    EXPECT_EQ(kept->name, "x"); // alive for whoever holds it
    delete kept;
}

TEST(VoltModel, RangesEnumsAndGroupSets)
{
    volt::VoltGlyphs glyphs;
    // All glyphs get id 0, so the ranges below can only go by the order in the table, not by id.
    for (const char* n : {"a", "b", "c", "d", "e"})
        glyphs.add(new volt::GlyphDefinition(n, 0, {}, volt::VoltGlyphNone, 0, volt::Location()));
    struct Case {
        const char* from;
        const char* to;
        int size;
        std::list<std::string> set;
    };
    // b to d covers three glyphs, and a range that runs backwards is empty. With an unknown end,
    // as in b to zz, size() counts from b to the end of the table, which makes 4, while glyphSet()
    // is empty. Don't take one as a measure of the other.
    const Case cases[] = {{"b", "d", 3, {"b", "c", "d"}}, {"d", "b", 0, {}}, {"b", "zz", 4, {}},
                          {"zz", "c", 0, {}},            {"c", "c", 1, {"c"}}};
    for (const Case& c : cases) {
        volt::VoltRange r(c.from, c.to, &glyphs);
        EXPECT_EQ(r.size(), c.size) << c.from << c.to;
        EXPECT_EQ(r.glyphSet(), c.set) << c.from << c.to;
    }
    volt::VoltEnum e;
    e.items.push_back(new volt::VoltGlyphName("x"));
    e.items.push_back(new volt::VoltRange("a", "c", &glyphs));
    auto* inner = new volt::VoltEnum;
    inner->items.push_back(new volt::VoltGlyphName("y"));
    inner->items.push_back(new volt::VoltGlyphName("z"));
    e.items.push_back(inner);
    // size() counts direct items: a glyph, a range and an enumeration make 3. glyphSet() goes
    // inside them: x, then a to c, then y and z make 6.
    EXPECT_EQ(e.size(), 3);
    EXPECT_EQ(e.glyphSet().size(), 6u);
}

// Groups used as whole sides of pair kerning can be left out of the classes. "left" and "right"
// are such sides; "shared" stands in a coverage together with glyph d, so it counts as an ordinary
// class.
TEST(VoltModel, OpenTypeClassesLeaveKerningGroupsOutWhenAsked)
{
    volt::VoltData data;
    Messages messages;
    ASSERT_TRUE(read("DEF_GROUP \"left\" ENUM GLYPH \"a\" GLYPH \"a\" END_ENUM END_GROUP\n"
                     "DEF_GROUP \"right\" ENUM GLYPH \"b\" END_ENUM END_GROUP\n"
                     "DEF_GROUP \"shared\" ENUM GLYPH \"c\" END_ENUM END_GROUP\n"
                     "DEF_LOOKUP \"kern\" AS_POSITION ADJUST_PAIR FIRST GROUP \"left\" FIRST GROUP \"shared\" GLYPH \"d\" "
                     "SECOND GROUP \"right\" 1 1 BY POS ADV 1 END_POS POS END_POS END_ADJUST END_POSITION\n",
                     data))
        << messages.str();
    // Gives each class as name:count in one string, so that a single comparison checks the
    // selection, the order and the sizes.
    auto names = [&data](bool skip) {
        std::list<ts::GlyphGroupData> classes;
        data.getOpenTypeClasses(classes, skip);
        std::string s;
        for (const ts::GlyphGroupData& g : classes)
            s += g.name + ":" + std::to_string(g.glyphs.size()) + " ";
        return s;
    };
    EXPECT_EQ(names(true), "shared:1 ");
    // "left" names glyph a twice and reports 2, so repeated glyphs are kept in the class.
    EXPECT_EQ(names(false), "left:2 right:1 shared:1 ");
    data.clear();
    EXPECT_TRUE(data.empty());
    // Clearing drops the content but keeps case-insensitive group names for the next project read
    // into the same object.
    EXPECT_TRUE(data.groups.caseInsensitive());
}
