// The feature compiler: glyph ids by position, missing glyphs, errors with their lines, the
// include search, parse-only classes, the name table and the message routing. Compiled bytes are
// read back by fontTools.
#include "tessaron/opentype/FeaCompiler.h"

#include "tessaron/core/Glyph.h"
#include "fea_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

namespace {

using featest::dumpTable;
using featest::tempPath;
using featest::writeFile;

// Holds what one compile returned together with the text it wrote to its message stream, so a test
// can check both once the streams are gone.
struct Compiled {
    int result = 0;
    std::string messages;
};

// Runs the text through c with streams of its own. The tables stay in c, so the caller reads them
// from there afterwards. An exception from compile passes straight through and the messages are
// lost with it, which is why the tests that expect an error call compile themselves and keep their
// own sink.
Compiled compileText(FeaCompiler& c, const std::vector<std::string>& names, const std::string& text,
                     bool makeTables = true, int lineOffset = 0)
{
    std::stringstream fea(text), sink;
    Compiled r;
    r.result = c.compile(0, names, &fea, &sink, makeTables, lineOffset);
    r.messages = sink.str();
    return r;
}

// Counts by restarting the search one character after the start of the last hit, so overlapping
// hits count too: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// The smcp feature names a.sc twice and f.sc once, so the test also shows that a repeated missing
// name gives one list entry and one warning.
TEST(FeaCompiler, GlyphIdsArePositionsAndMissingNamesFollowTheSource)
{
    const std::vector<std::string> names = {".notdef", "a", "f", "i", "f_i"};
    FeaCompiler c("font");
    const Compiled r = compileText(c, names,
                                   "languagesystem DFLT dflt;\n"
                                   "feature liga { sub f i by f_i; } liga;\n"
                                   "feature smcp { sub a by a.sc; sub f by f.sc; sub a by a.sc; } smcp;\n");
    ASSERT_EQ(r.result, 0);
    // Comparing lists checks the order as well: a.sc is used first in the source and has to come
    // first, since the ids 5 and 6 are handed out in that order.
    EXPECT_EQ(c.missingGlyphs(), (std::list<std::string>{"a.sc", "f.sc"}));
    EXPECT_EQ(count(r.messages, "[W] Missing glyph: a.sc\n"), 1u) << r.messages;
    EXPECT_EQ(count(r.messages, "[W] Missing glyph: f.sc\n"), 1u) << r.messages;
    ASSERT_FALSE(c.GSUB().empty());
    EXPECT_TRUE(c.GPOS().empty());
    // The missing names take ids 5 and 6: fontTools reads them under those names.
    std::vector<std::string> order = names;
    order.push_back("a.sc");
    order.push_back("f.sc");
    const std::string xml = dumpTable("GSUB", c.GSUB(), order);
    // fontTools lists a ligature under its first glyph, so f is not part of this line and the
    // components are just the remaining i.
    EXPECT_NE(xml.find("<Ligature components=\"i\" glyph=\"f_i\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Substitution in=\"a\" out=\"a.sc\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Substitution in=\"f\" out=\"f.sc\"/>"), std::string::npos) << xml;
    // The ligature reads two glyphs, f and i, while the single substitutions read one, so the
    // longest context is 2.
    EXPECT_EQ(c.maxContext(), 2);
}

// Reading from left to right, the first rule brings in c, b and a, and the second rule adds no new
// name. With no given glyphs in front of them they take the ids 0, 1 and 2.
TEST(FeaCompiler, AnEmptyGlyphSourceMakesEveryNameMissingInOrderOfFirstUse)
{
    FeaCompiler c("");
    const Compiled r = compileText(c, {}, "feature liga { sub c b by a; sub b by c; } liga;\n");
    ASSERT_EQ(r.result, 0) << r.messages;
    EXPECT_EQ(c.missingGlyphs(), (std::list<std::string>{"c", "b", "a"}));
    EXPECT_EQ(count(r.messages, "[W] Missing glyph: "), 3u) << r.messages;
    // The glyph order handed to fontTools is the missing list itself. In another order the same
    // ids would be read under the wrong names and the ligature line would not match.
    const std::string xml = dumpTable("GSUB", c.GSUB(), {"c", "b", "a"});
    EXPECT_NE(xml.find("<Ligature components=\"b\" glyph=\"a\"/>"), std::string::npos) << xml;
}

TEST(FeaCompiler, NoGlyphSourceCompilesNothing)
{
    FeaCompiler c("font");
    std::stringstream fea("feature liga { sub f i by f_i; } liga;\n");
    // The cast selects the overload that takes glyph objects. A null list gives -1, unlike an
    // empty list of names, which compiles with all names missing. The message stream is null here
    // too.
    EXPECT_EQ(c.compile(0, static_cast<const std::vector<ts::Glyph*>*>(nullptr), &fea, nullptr, true, 0), -1);
    EXPECT_TRUE(c.GSUB().empty());
}

// The font calls its glyphs a and a.alt, while the source writes uni0061 and uni0061.alt.
// Hexadecimal 61 is the code point of "a", so both have to resolve by name, with the suffix kept;
// the test sets no code points on the glyphs.
TEST(FeaCompiler, GlyphObjectsAndAlternativeNamesResolve)
{
    ts::Glyph a, aalt, b;
    a.name = "a";
    aalt.name = "a.alt";
    b.name = "b";
    const std::vector<ts::Glyph*> glyphs = {&a, &aalt, &b};
    FeaCompiler c("font");
    std::stringstream fea("feature salt { sub uni0061 by uni0061.alt; } salt;\n"), sink;
    ASSERT_EQ(c.compile(0, &glyphs, &fea, &sink, true, 0), 0);
    EXPECT_TRUE(c.missingGlyphs().empty()) << sink.str();
    EXPECT_EQ(sink.str().find("Missing glyph"), std::string::npos);
    const std::string xml = dumpTable("GSUB", c.GSUB(), {"a", "a.alt", "b"});
    EXPECT_NE(xml.find("<Substitution in=\"a\" out=\"a.alt\"/>"), std::string::npos) << xml;
}

// One source text with a single mistake, and the line at which that mistake must be reported.
struct BrokenCase {
    const char* what;
    const char* text;
    // How many lines at the start of the text were put there by a generator and must not be
    // counted in reported lines.
    int lineOffset;
    int expectedLine;
};

TEST(FeaCompiler, ErrorsGiveTheLineAfterTheOffset)
{
    const BrokenCase cases[] = {
        {"missing semicolon", "feature liga {\n  sub f i by f_i\n} liga;\n", 0, 3},
        {"unknown lookup", "feature liga {\n  lookup NOPE;\n} liga;\n", 0, 2},
        {"unknown class", "\n\nfeature liga { sub @X by f_i; } liga;\n", 0, 3},
        {"first user line behind three generated lines", "#1\n#2\n#3\nfeature liga { sub f i by ; } liga;\n", 3, 1},
        {"inside the generated lines", "feature liga { sub f by ; } liga;\n#2\n#3\n", 3, 0},
    };
    for (const BrokenCase& k : cases) {
        FeaCompiler c("/x/font.ufo");
        std::stringstream fea(k.text), sink;
        try {
            c.compile(0, std::vector<std::string>{"f", "i", "f_i"}, &fea, &sink, true, k.lineOffset);
            // Reached when compile returns normally. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << k.what << ": no error";
        } catch (const FeaCompilerException& e) {
            EXPECT_EQ(e.code, 1) << k.what;
            EXPECT_EQ(e.line, k.expectedLine) << k.what << "\n" << sink.str();
            // The exception carries just the code and the line; the wording of the error goes to
            // the message stream, which is checked below.
            EXPECT_TRUE(e.message.empty()) << k.what;
            // The main text comes from a stream and has no file name of its own, so it is reported
            // as "features".
            EXPECT_EQ(c.fatalFileName(), "features") << k.what;
            EXPECT_NE(sink.str().find("[F] Fatal error in font \"/x/font.ufo\" in file \"features\" at line " +
                                      std::to_string(k.expectedLine) + "\n"),
                      std::string::npos)
                << k.what << "\n" << sink.str();
            EXPECT_NE(sink.str().find("[E] "), std::string::npos) << k.what;
        }
    }
}

// Builds three folders: root, where the font lies; configured, which a test may pass as an include
// folder; and outside, which is never passed to a compiler. The link in root points to a file in
// outside.
class FeaIncludes : public testing::Test {
protected:
    // These paths end in a slash, so file names can be appended directly.
    std::string root, outside, configured;

    void SetUp() override
    {
        root = tempPath("fea_font/");
        outside = tempPath("fea_outside/");
        configured = tempPath("fea_configured/");
        // mkdir creates one level at a time, so configured has to come before its subfolder deep.
        for (const std::string& d : {root, outside, configured, configured + "deep/"})
            ::mkdir(d.c_str(), 0700);
        writeFile(root + "sub.fea", "feature liga { sub f i by f_i; } liga;\n");
        writeFile(configured + "deep/a.fea", "include(b.fea);\n");
        writeFile(configured + "deep/b.fea", "feature liga { sub f i by f_i; } liga;\n");
        // This is valid feature code on purpose: if it were ever included, the compile would
        // succeed and the test that expects a refusal would fail.
        writeFile(outside + "secret.fea", "feature liga { sub f i by f_i; } liga;\n");
        ::symlink((outside + "secret.fea").c_str(), (root + "link.fea").c_str());
    }

    void TearDown() override
    {
        // The files go first because rmdir removes empty folders only. Removing link.fea deletes
        // the link itself, not its target.
        for (const std::string& f : {root + "sub.fea", root + "link.fea", configured + "deep/a.fea",
                                     configured + "deep/b.fea", outside + "secret.fea"})
            std::remove(f.c_str());
        // The subfolder deep has to go before configured, which is not empty until then.
        for (const std::string& d : {configured + "deep/", root, outside, configured})
            ::rmdir(d.c_str());
    }
};

TEST_F(FeaIncludes, FilesAreFoundUnderTheFontFolderAndTheIncludeFolders)
{
    // No font.ufo is ever created; the folder part of the path is what the search uses.
    FeaCompiler c(root + "font.ufo", {configured});
    EXPECT_EQ(c.findFeatInclFile("sub.fea"), root + "sub.fea");
    EXPECT_EQ(c.findFeatInclFile("deep/a.fea"), configured + "deep/a.fea");
    // A file included from deep/ finds b.fea beside it.
    const Compiled r = compileText(c, {"f", "i", "f_i"}, "include(deep/a.fea);\n");
    ASSERT_EQ(r.result, 0) << r.messages;
    EXPECT_FALSE(c.GSUB().empty());
    // b.fea lies directly in neither the font folder nor the include folder, so this lookup relies
    // on the compile above having entered deep/.
    EXPECT_EQ(c.findFeatInclFile("b.fea"), configured + "deep/b.fea");
}

TEST_F(FeaIncludes, AbsoluteNamesParentStepsLinksOutAndTheWorkingFolderAreRefused)
{
    FeaCompiler c(root + "font.ufo", {configured});
    EXPECT_EQ(c.findFeatInclFile(outside + "secret.fea"), "");
    // The rfind skips the trailing slash and finds the one before the folder name, so for process
    // 41 the name becomes "../41_fea_outside/secret.fea". Seen from the font folder that file
    // exists, so the parent step is what gets it refused.
    EXPECT_EQ(c.findFeatInclFile("../" + outside.substr(outside.rfind('/', outside.size() - 2) + 1) + "secret.fea"), "");
    // From the include folder this path leads to sub.fea in the font folder, an allowed place. It
    // is refused all the same, so parent steps are not accepted even when they end up inside.
    EXPECT_EQ(c.findFeatInclFile("deep/../../" + root.substr(root.rfind('/', root.size() - 2) + 1) + "sub.fea"), "");
    // The name is plain and the link lies in the font folder; it is the target outside that rules
    // it out.
    EXPECT_EQ(c.findFeatInclFile("link.fea"), "");
    EXPECT_EQ(c.findFeatInclFile(""), "");

    const std::string here = std::to_string(::getpid()) + "_in_working_folder.fea";
    writeFile(here, "feature liga { sub f i by f_i; } liga;\n");
    // With neither a font path nor include folders, the working folder would be the one place left
    // where the name could be found.
    FeaCompiler noFolder("");
    EXPECT_EQ(noFolder.findFeatInclFile(here), "");
    std::remove(here.c_str());
}

TEST_F(FeaIncludes, ARefusedIncludeIsFatalAtItsLineWithABoundedMessage)
{
    const std::string longName(300, 'n');
    const std::string texts[] = {"\ninclude(" + outside + "secret.fea);\n", "\ninclude(" + longName + ".fea);\n"};
    for (const std::string& text : texts) {
        FeaCompiler c(root + "font.ufo");
        std::stringstream fea(text), sink;
        try {
            c.compile(0, std::vector<std::string>{"f", "i", "f_i"}, &fea, &sink, true, 0);
            ADD_FAILURE() << "no error";
        } catch (const FeaCompilerException& e) {
            EXPECT_EQ(e.code, 1);
            EXPECT_EQ(e.line, 2);
        }
        const std::string out = sink.str();
        EXPECT_NE(out.find("[F] feature file "), std::string::npos) << out;
        // The secret's text never reaches the messages.
        EXPECT_EQ(out.find("sub f i"), std::string::npos);
        std::istringstream lines(out);
        std::string line;
        // The compared start is 17 characters long. The limit allows 4 for "[F] " and 135 for the
        // message itself, so the 300-character name cannot appear in full.
        while (std::getline(lines, line))
            if (line.compare(0, 17, "[F] feature file ") == 0)
                EXPECT_LE(line.size(), 4u + 135u) << line;
    }
}

// makeTables is false here. The substitution in lookup L would otherwise need a GSUB table, yet
// all four tables must stay empty while the classes are still collected, including the one defined
// inside the lookup.
TEST(FeaCompiler, ParseOnlyFillsTheNamedClassesAndNoTable)
{
    FeaCompiler c("");
    const Compiled r = compileText(c, {"a", "b", "c"},
                                   "@AB = [a b];\n@C = [c x];\n"
                                   "lookup L { @IN = [b c]; sub @IN by a; } L;\n",
                                   false);
    ASSERT_EQ(r.result, 0) << r.messages;
    EXPECT_TRUE(c.GSUB().empty());
    EXPECT_TRUE(c.GPOS().empty());
    EXPECT_TRUE(c.GDEF().empty());
    EXPECT_TRUE(c.NAME().empty());
    std::map<std::string, std::list<int>> classes;
    // The list already holds an id, which shows that getNamedGlyphClasses appends: 9 stays in
    // front of 0 and 1, the positions of a and b.
    classes["AB"] = {9};
    c.getNamedGlyphClasses(classes);
    EXPECT_EQ(classes["AB"], (std::list<int>{9, 0, 1}));
    EXPECT_EQ(classes["C"], (std::list<int>{2, 3})); // x is missing: id 3
    EXPECT_EQ(classes["IN"], (std::list<int>{1, 2}));
}

TEST(FeaCompiler, NameTableGdefAndContextLength)
{
    FeaCompiler c("");
    const Compiled r = compileText(c, {"a", "b", "c", "acute"},
                                   "table name { nameid 256 \"Alternates\"; } name;\n"
                                   "table GDEF { GlyphClassDef [a b c], , [acute], ; } GDEF;\n"
                                   "feature calt { sub a' b c by b; } calt;\n"
                                   "feature kern { pos a b -20; } kern;\n");
    ASSERT_EQ(r.result, 0) << r.messages;
    EXPECT_FALSE(c.GDEF().empty());
    ASSERT_FALSE(c.NAME().empty());
    EXPECT_NE(dumpTable("name", c.NAME(), {"a", "b", "c", "acute"}).find("Alternates"), std::string::npos);
    // The calt rule reads the marked a and the two glyphs after it, which makes 3; the kerning
    // pair reads 2.
    EXPECT_EQ(c.maxContext(), 3);
}

TEST(FeaCompiler, ErrorsAndFatalMessagesAlsoReachTheErrorLog)
{
    FeaCompiler c("");
    std::stringstream sink, log;
    // From here on, text sent to std::cerr lands in log. The old buffer has to be put back before
    // log goes out of scope.
    std::streambuf* old = std::cerr.rdbuf(log.rdbuf());
    std::stringstream fea("feature liga { sub a by b; } liga;\n");
    c.compile(0, std::vector<std::string>{"a"}, &fea, &sink, true, 0); // b missing: a warning only
    c.messageFunction("a note", 0);
    c.messageFunction("broken", 2);
    std::cerr.rdbuf(old);
    EXPECT_NE(sink.str().find("[W] Missing glyph: b\n"), std::string::npos);
    EXPECT_NE(sink.str().find("[N] a note\n"), std::string::npos);
    EXPECT_NE(sink.str().find("[E] broken\n"), std::string::npos);
    // The exact comparison also shows what stays out: neither the warning nor the note is copied
    // to the error log.
    EXPECT_EQ(log.str(), "FEA compiler error: [E] broken\n");
}

} // namespace
