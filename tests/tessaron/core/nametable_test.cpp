// Glyph-name table: loading, names to code points and back, readable, alternative and unique names.
#include "tessaron/core/Nametable.h"
#include "tessaron/core/TextDirection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>

using namespace ts;

namespace {

// The answer for a name that stands for no code point. It is compared as an unsigned 32-bit value.
const uint32_t kNone = Nametable::kNoCode;

// Loads the text into the process-wide table and empties it again at the end of the test. The
// first lookup of a process loads the standard table; SetUp lets that happen and empties it, so
// each test starts from an empty table whatever ran before.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override { (void)Nametable::T.empty(); Nametable::T.init(); }
    // The wildcard switch is static as well, so it is reset here; otherwise the test that raises
    // it would change later ones.
    void TearDown() override { Nametable::T.init(); Nametable::ignore_wildcards = false; }
    // Replaces the content of the shared table with the given text and returns what load reports.
    // Tests that expect success wrap it in ASSERT_TRUE, since the later lookups mean nothing
    // without the records.
    bool use(const std::string& text)
    {
        std::istringstream in(text);
        return Nametable::T.load(in);
    }
    // A constant view of the same shared table, so lookups through it see what use() has just
    // loaded.
    const Nametable& t = Nametable::T;
};

// Codes may be decimal or hexadecimal, and text after the name is ignored. The marks '>', '<' and
// '!' introduce further names for a code; they can be looked up but do not become its production
// name. The lines with a negative code or without a name add no record. Two plain names for 0x100
// and a record for code 0 are there for the edge cases below.
const char* kSmallTable =
    "%%ORVANTA NAMETABLE 1.0 (test)\n"
    "% comment line\n"
    "65 A\n"
    "0x41 >Alpha\n"
    "0x41 !Aa\n"
    "0x42 B  trailing words are ignored\n"
    "0x66 f\n"
    "0x69 i\n"
    "0x78 x\n"
    "0xC5 Aring\n"
    "0xE9 eacute\n"
    "0x3F question\n"
    "0x26 ampersand\n"
    "0x31 one\n"
    "0x5D0 alef\n"
    "-5 foo\n"
    "123\n"
    "0x58 X\n"
    "0x58 >Y\n"
    "0x58 <Z\n"
    "0x100 Amacron\n"
    "0x100 Amacron2\n"
    "0x1F600 grinning\n"
    "0 zero\n";

} // namespace

TEST_F(TableTest, HeaderDecidesTheLoad)
{
    EXPECT_TRUE(use("%%ORVANTA NAMETABLE\n"));
    // Text after the fixed start of the header does not matter.
    EXPECT_TRUE(use("%%ORVANTA NAMETABLE v2 2024-01-01\n65 A\n"));
    EXPECT_EQ(t.unc("A"), 0x41u);
    // A wrong header rejects the load and also empties the table, so the "A" loaded just before is
    // no longer found.
    EXPECT_FALSE(use("%%ORVANTA NAMES\n65 A\n"));
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.unc("A"), kNone);
    std::istringstream bad;
    // A stream that has already failed is refused without a look at its content.
    bad.setstate(std::ios::failbit);
    EXPECT_FALSE(Nametable::T.load(bad));
}

TEST_F(TableTest, EmptyTableResolvesNothing)
{
    // With an empty table even algorithmic names do not resolve, although the way back from code
    // to name still builds "uni0041". One unrelated record is enough to turn the resolving on, as
    // the last step shows.
    EXPECT_EQ(t.unc("uni0041"), kNone);
    EXPECT_EQ(t.unc("u1F600"), kNone);
    EXPECT_EQ(t.name(0x41), "uni0041");
    EXPECT_EQ(name2unicode("uni0041", true), kNone);
    use("%%ORVANTA NAMETABLE\n0x20 space\n");
    EXPECT_EQ(t.unc("uni0041"), 0x41u);
}

TEST_F(TableTest, NamesToCodePoints)
{
    ASSERT_TRUE(use(kSmallTable));
    struct Case { const char* name; uint32_t code; };
    // The algorithmic forms accepted are "uni" with four hex digits and "u" with five or six, in
    // either letter case. "uni00410042" names two characters and so has no single code. "foo"
    // fails because its line carried a negative code.
    const Case cases[] = {
        {"A", 0x41}, {"Alpha", 0x41}, {"Aa", 0x41}, {"B", 0x42}, {"foo", kNone}, {"", kNone},
        {"uni00E9", 0xE9}, {"uni00e9", 0xE9}, {"u1F600", 0x1F600}, {"u1f600", 0x1F600}, {"uFFFFFF", 0xFFFFFF},
        {"uni00410042", kNone}, {"u41", kNone}, {"uni004", kNone}, {"uniXYZW", kNone}, {"u12345678", kNone},
        {"Amacron2", 0x100}, {"zero", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.unc(c.name), c.code) << c.name;
}

TEST_F(TableTest, CodePointsToNames)
{
    ASSERT_TRUE(use(kSmallTable));
    EXPECT_EQ(t.name(0x41), "A");         // secondary names are never production names
    EXPECT_EQ(t.name(0x58), "X");
    EXPECT_EQ(t.name(0x100), "Amacron2"); // last production name in byte order wins
    EXPECT_EQ(t.name(0x1F600), "grinning");
    EXPECT_EQ(t.name(0x1F601), "u1F601");
    EXPECT_EQ(t.name(0xEA), "uni00EA");
    // Code 0 is treated as having no record in this direction: its name is built by rule although
    // "zero" finds 0 the other way. For the same reason index 0 can mean "not found".
    EXPECT_EQ(t.name(0), "uni0000");
    EXPECT_EQ(t.name(kNone), "uFFFFFFFF");
    EXPECT_EQ(t.uniName(0xab, false), "uni00ab");
    EXPECT_EQ(t.uniName(0x1abcd, true), "u1ABCD");
    EXPECT_EQ(t.getIndex(0), 0);
    EXPECT_EQ(t.getIndex(0x43), 0);
    EXPECT_GT(t.getIndex(0x41), 0);

    std::list<std::string> names;
    // The list holds the names of the code in byte order, followed by the algorithmic one. A code
    // without a record still yields that last name, while code 0 yields none.
    EXPECT_EQ(t.getNames(0x41, names), 4u);
    EXPECT_EQ(names, (std::list<std::string>{"A", "Aa", "Alpha", "uni0041"}));
    EXPECT_EQ(t.getNames(0x43, names), 1u);
    EXPECT_EQ(names.front(), "uni0043");
    EXPECT_EQ(t.getNames(0, names), 0u);

    // Two names match if they lead to the same code or if the texts are equal. The second rule
    // lets the unknown "foo" match itself, though it has no code.
    EXPECT_TRUE(t.easyCompare("A", "uni0041"));
    EXPECT_TRUE(t.easyCompare("Alpha", "Aa"));
    EXPECT_TRUE(t.easyCompare("foo", "foo"));
    EXPECT_FALSE(t.easyCompare("foo", "bar"));
    EXPECT_FALSE(t.easyCompare("A", "B"));
}

TEST_F(TableTest, LongLineStopsReadingButKeepsRecords)
{
    // The 3000-character name ends the reading. The records before it stay and the load still
    // succeeds, but "C" on the next line is never reached.
    std::string text = "%%ORVANTA NAMETABLE\n65 A\n66 " + std::string(3000, 'b') + "\n67 C\n";
    EXPECT_TRUE(use(text));
    EXPECT_EQ(t.unc("A"), 0x41u);
    EXPECT_EQ(t.unc("C"), kNone);
}

TEST(Nametable, AlgorithmicFormAndUtf8)
{
    // This checks the form of a name and not whether it gives a code: "uni00410042" and "uniA"
    // pass here. A suffix, too few digits after "u" or a character that is not a hex digit fails.
    for (const char* yes : {"uni0041", "uni00410042", "uniA", "u1F600"})
        EXPECT_TRUE(Nametable::isUncName(yes)) << yes;
    for (const char* no : {"uni0041.alt", "u41", "uniX", "A", ""})
        EXPECT_FALSE(Nametable::isUncName(no)) << no;
    // Earlier content is replaced on success. A broken sequence, here a lone lead byte, empties
    // the list, whereas an empty string or a null pointer returns 0 and leaves the list as it was.
    std::vector<uint32_t> out = {7};
    EXPECT_EQ(Nametable::ufo32("\xC3\xA9", out), 1u);
    EXPECT_EQ(out, std::vector<uint32_t>{0xE9});
    EXPECT_EQ(Nametable::ufo32("a", out), 1u);
    EXPECT_EQ(out, std::vector<uint32_t>{0x61});
    EXPECT_EQ(Nametable::ufo32("\xE9", out), 0u);
    EXPECT_TRUE(out.empty());
    out = {7};
    EXPECT_EQ(Nametable::ufo32("", out), 0u);
    EXPECT_EQ(out, std::vector<uint32_t>{7});
    EXPECT_EQ(Nametable::ufo32(nullptr, out), 0u);
}

TEST_F(TableTest, NiceNamesByMode)
{
    ASSERT_TRUE(use(kSmallTable));
    // Mode 2 prefers the '<' name, mode 1 the '>' name, and mode 0 the production name; an unknown
    // mode such as 99 acts like 0.
    EXPECT_EQ(t.getNiceName(0x58, 2, false), "Z");
    EXPECT_EQ(t.getNiceName(0x58, 1, false), "Y");
    EXPECT_EQ(t.getNiceName(0x58, 0, false), "X");
    EXPECT_EQ(t.getNiceName(0x58, 99, false), "X");
    EXPECT_EQ(t.getNiceName(0x41, 2, false), "Alpha"); // no '<' name: the '>' one
    // In mode 1 the last argument decides what happens for a code without a record: true builds a
    // uni name, false gives an empty string. Modes 4 and 5 build the uni form with upper-case or
    // lower-case digits even where the table has a name.
    EXPECT_EQ(t.getNiceName(0x43, 1, true), "uni0043");
    EXPECT_EQ(t.getNiceName(0x43, 1, false), "");
    EXPECT_EQ(t.getNiceName(0x43, 3, false), "uni0043");
    EXPECT_EQ(t.getNiceName(0xE9, 4, false), "uni00E9");
    EXPECT_EQ(t.getNiceName(0xE9, 5, false), "uni00e9");
    EXPECT_EQ(t.getNiceName(0, 3, true), "");

    EXPECT_EQ(t.niceName("uni00410042", kNone, 0, true), "uni00410042");
    // A uni name with several codes is taken apart and the pieces are joined with underscores. The
    // piece without a '>' name falls back to its production name, which is why mode 1 gives
    // "Alpha_B".
    EXPECT_EQ(t.niceName("uni00410042", kNone, 3, true), "A_B");
    EXPECT_EQ(t.niceName("uni00410042", kNone, 1, true), "Alpha_B");
    EXPECT_EQ(t.niceName("uni0041.sc", kNone, 3, true), "A.sc");
    EXPECT_EQ(t.niceName("f_i.alt", kNone, 1, true), "f_i.alt");
    EXPECT_EQ(t.niceName("A", kNone, 4, true), "uni0041");
    // In the uni modes the parts of a ligature are put into one name, and the suffix is carried
    // over.
    EXPECT_EQ(t.niceName("A_B.ss01", kNone, 4, true), "uni00410042.ss01");
    // A code passed by the caller takes precedence over the name: "A.sc" with 0x42 becomes "B",
    // and the suffix is gone too.
    EXPECT_EQ(t.niceName("A.sc", 0x42, 3, true), "B");
    EXPECT_EQ(t.niceName("", 0xE9, 0, true), "eacute");
    EXPECT_EQ(t.niceName("", kNone, 1, true), "");
    // A name that cannot be resolved is returned unchanged.
    EXPECT_EQ(t.niceName("qqq", kNone, 1, false), "qqq");

    // One hundred parts of one letter and 99 underscores make 199 characters, which still fits.
    std::string many, manyA;
    for (int i = 0; i < 100; ++i) {
        many += (i ? "_" : "") + std::string("uni0041");
        manyA += (i ? "_A" : "A");
    }
    EXPECT_EQ(t.niceName(many, kNone, 3, true), manyA); // 199 characters: still joined
    // With 130 parts the joined name would have 130 + 129 = 259 characters, so the input is
    // returned instead.
    std::string longer;
    for (int i = 0; i < 130; ++i)
        longer += (i ? "_" : "") + std::string("uni0041");
    EXPECT_EQ(t.niceName(longer, kNone, 3, true), longer); // "A_A..." of 259 characters falls back
    // The uni form is still built for the same input. Eleven characters are enough to tell,
    // because the unchanged input would have an underscore after "uni0041".
    EXPECT_EQ(t.niceName(longer, kNone, 4, true).substr(0, 11), "uni00410041");
}

TEST_F(TableTest, SmartNames)
{
    ASSERT_TRUE(use(kSmallTable));
    EXPECT_EQ(t.smartName("", 1), "");
    // A typed character is replaced by the name of its glyph, with any suffix kept.
    EXPECT_EQ(t.smartName("\xC3\xA9", 1), "eacute");
    EXPECT_EQ(t.smartName("\xC3\xA9.sc", 1), "eacute.sc");
    // A digit alone becomes "one", but "a_1" is left as it is. In contrast, the parts of "&_&_&"
    // are converted one by one.
    EXPECT_EQ(t.smartName("1", 1), "one");
    EXPECT_EQ(t.smartName("a_1", 1), "a_1");
    EXPECT_EQ(t.smartName("?", 1), "question");
    EXPECT_EQ(t.smartName("&_&_&", 1), "ampersand_ampersand_ampersand");
    EXPECT_EQ(t.smartName("a__b", 1), "a__b");
    EXPECT_EQ(t.smartName("abc", 1), "abc");
    // With the switch on, '?' and '*' stay as typed, so they can serve as search patterns.
    Nametable::ignore_wildcards = true;
    EXPECT_EQ(t.smartName("?", 1), "?");
    EXPECT_EQ(t.smartName("*", 1), "*");
}

TEST_F(TableTest, AlternativeNames)
{
    ASSERT_TRUE(use(kSmallTable));
    std::list<std::string> out;
    // The suffix starts with a value to show that it is cleared when the name has none.
    std::string suffix = "x";
    EXPECT_EQ(t.getAlternativeNames("B", out, &suffix), 1u);
    EXPECT_EQ(out, std::list<std::string>{"uni0042"});
    EXPECT_EQ(suffix, "");
    // The base name comes first, followed by both spellings of the uni form. They differ because
    // 00C5 contains a letter; 0042 above has none and gives one spelling. The suffix is returned
    // separately and not attached to the names.
    EXPECT_EQ(t.getAlternativeNames("Aring.sc", out, &suffix), 3u);
    EXPECT_EQ(out, (std::list<std::string>{"Aring", "uni00C5", "uni00c5"}));
    EXPECT_EQ(suffix, ".sc");
    EXPECT_EQ(t.getAlternativeNames("uni0041", out), 4u);
    EXPECT_EQ(out, (std::list<std::string>{"A", "Aa", "Alpha", "uni0041"}));
    // An unknown name gives 0 and clears the list left by the previous call.
    EXPECT_EQ(t.getAlternativeNames("nothing", out), 0u);
    EXPECT_TRUE(out.empty());
}

TEST(Nametable, UniqueNamesAndUnderscores)
{
    // The counter is both input and output. A.1 and A.2 are taken, so the answer is A.3 and the
    // counter moves on to 4.
    std::map<std::string, int> taken = {{"A", 0}, {"A.1", 0}, {"A.2", 0}, {"B.7", 0}, {"C.sc", 0}};
    int counter = 1;
    EXPECT_EQ(Nametable::makeUniqueName(taken, "A", counter), "A.3");
    EXPECT_EQ(counter, 4);
    counter = 1;
    // A numeric suffix is replaced: the taken "B.7" becomes "B.1". A suffix like ".sc" belongs to
    // the name, so the number goes behind it.
    EXPECT_EQ(Nametable::makeUniqueName(taken, "B.7", counter), "B.1");
    counter = 1;
    EXPECT_EQ(Nametable::makeUniqueName(taken, "C.sc", counter), "C.sc.1");
    counter = 1;
    // A free name is returned as it is and the counter does not move.
    EXPECT_EQ(Nametable::makeUniqueName(taken, "D", counter), "D");
    EXPECT_EQ(counter, 1);

    // An underscore that directly follows a separator belongs to the next part, so "a__b" gives
    // "a" and "_b". Leading underscores do not split. A trailing one leaves an empty last part in
    // "ab_", but the two-character "a_" stays whole.
    struct Case { const char* text; std::list<std::string> parts; };
    const Case cases[] = {
        {"a_b_c", {"a", "b", "c"}}, {"a__b", {"a", "_b"}}, {"ab_", {"ab", ""}}, {"__a", {"__a"}},
        {"", {}}, {"a_", {"a_"}}, {"abc", {"abc"}}, {"a__", {"a", "_"}},
    };
    for (const Case& c : cases) {
        std::list<std::string> parts;
        EXPECT_EQ(underscore_split(c.text, parts), c.parts.size()) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    EXPECT_EQ(append_appendix("A", ".sc"), "A.sc");
    // A name that already has a suffix does not receive a second one.
    EXPECT_EQ(append_appendix("A.alt", ".sc"), "A.alt");
}

TEST(Nametable, RememberedCountersGiveTheNamesOfACounterFromOne)
{
    // A run of requests where each answer is taken before the next: duplicates of one stem, of
    // numbered forms of it, names taken in between that fill numbers ahead, and other stems.
    const std::vector<std::string> requests = {
        "A", "A", "A.1", "B", "A", "A.7", "A", "A", "B", "B.2", "A", "A.x", "A.x", "C", "A"};
    // The key is the number of the request before which the name is taken. A.5 is inserted before
    // request 6, which must therefore give A.6; request 7 then steps over A.7, handed out at
    // request 5, and gives A.8.
    const std::map<size_t, std::string> takenBefore = {{3, "A.3"}, {6, "A.5"}, {9, "B.1"}, {10, "A.8"}};
    std::unordered_map<std::string, int> fromOne{{"A", 0}, {"B", 0}}, remembered = fromOne;
    // This map lives through the whole run and stores where the search for a stem continues, while
    // the reference search starts from 1 for every request. Both must agree, so a remembered
    // counter still has to check for names taken in the meantime.
    std::unordered_map<std::string, int> nextFree;
    for (size_t i = 0; i < requests.size(); ++i) {
        auto extra = takenBefore.find(i);
        if (extra != takenBefore.end()) {
            fromOne[extra->second] = 0;
            remembered[extra->second] = 0;
        }
        int counter = 1;
        const std::string want = Nametable::makeUniqueName(fromOne, requests[i], counter);
        const std::string got = Nametable::makeUniqueName(remembered, requests[i], nextFree);
        EXPECT_EQ(got, want) << i << " " << requests[i];
        // The answers go into separate maps, so a wrong one does not alter the reference search.
        fromOne[want] = 0;
        remembered[got] = 0;
    }
}

TEST_F(TableTest, NameToUnicodeDecomposition)
{
    ASSERT_TRUE(use(kSmallTable));
    std::list<uint32_t> codes;
    EXPECT_EQ(name2unicode("A", false, &codes), 0x41u);
    EXPECT_EQ(codes, std::list<uint32_t>{0x41});
    // Without the second argument the name must resolve as a whole; with it, the suffix is removed
    // and the parts are tried.
    EXPECT_EQ(name2unicode("A.sc", false), kNone);
    EXPECT_EQ(name2unicode("A.sc", true), 0x41u);
    codes.clear();
    // The returned value is the first code, while the list receives the codes of all parts. The
    // caller clears the list before the call.
    EXPECT_EQ(name2unicode("f_i", true, &codes), 0x66u);
    EXPECT_EQ(codes, (std::list<uint32_t>{0x66, 0x69}));
    EXPECT_EQ(name2unicode("f_i", true), 0x66u);
    codes.clear();
    // A uni name with several codes yields just the first, in the list as well; it is not split
    // like "f_i".
    EXPECT_EQ(name2unicode("uni00410042", true, &codes), 0x41u);
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_EQ(name2unicode("u1F600", false), 0x1F600u);
    // The ending "small" is removed and the rest looked up again, which finds A but not "Xyz".
    EXPECT_EQ(name2unicode("Asmall", true), 0x41u);
    EXPECT_EQ(name2unicode("Xyzsmall", true), kNone);
    EXPECT_EQ(name2unicode("xsmall_B", true), 0x78u);
    // There is no "q" in the small table, so this part is passed over and the answer comes from B.
    EXPECT_EQ(name2unicode("qsmall_B", true), 0x42u);
    EXPECT_EQ(name2unicode("___", true), kNone);
    EXPECT_EQ(name2unicode("", true), kNone);
    EXPECT_EQ(name2unicode("uniFFFF", true), 0xFFFFu); // U+FFFF counts as no code point
    EXPECT_EQ(name2unicode(".notdef", true), kNone);
}

TEST_F(TableTest, TextDirection)
{
    // A block does not settle the direction by itself: the comma 0x060C in the Arabic range counts
    // as left to right, as does the combining mark 0x0301. Values that are no character have no
    // direction.
    struct Case { uint32_t code; TextDirection dir; };
    const Case cases[] = {
        {0x05D0, tdRightToLeft}, {0x0627, tdRightToLeft}, {0x0041, tdLeftToRight}, {0x060C, tdLeftToRight},
        {0x10C80, tdLeftToRight}, {0x1E900, tdRightToLeft}, {0x0710, tdRightToLeft}, {0x10D00, tdRightToLeft},
        {0xFFFF, tdNone}, {kNone, tdNone}, {0x0301, tdLeftToRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get_direction(c.code), c.dir) << std::hex << c.code;
    // The direction of a name depends on resolving it first, and an empty table resolves nothing.
    EXPECT_EQ(get_direction_name("uni05D0"), tdNone); // no table loaded yet
    use("%%ORVANTA NAMETABLE\n0x20 space\n");
    EXPECT_EQ(get_direction_name("uni05D0"), tdRightToLeft);
    // For a name with several parts the first one decides: 0041 is left to right, whatever
    // follows.
    EXPECT_EQ(get_direction_name("uni0041_uni05D0"), tdLeftToRight);
    EXPECT_EQ(get_direction_name("nothing"), tdNone);
}

// The shipped table against fontTools' AGLFN: every production name maps both ways.
TEST_F(TableTest, StandardTableAgreesWithAglfn)
{
    std::ifstream in(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
    ASSERT_TRUE(in.good());
    ASSERT_TRUE(Nametable::T.load(in));
    // The command prints one code and one name per line, the format the loop below reads.
    const std::string cmd = std::string(ORVANTA_PYTHON) +
                            " -c \"from fontTools import agl\nfor u, n in sorted(agl.UV2AGL.items()): print(u, n)\"";
    // The deleter is pclose, so the pipe is closed and the child waited for even if an assertion
    // leaves the test early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    unsigned code = 0;
    char name[256];
    int checked = 0;
    // The width 255 leaves room for the terminating zero in the buffer. Reading ends at the first
    // line without both fields.
    while (std::fscanf(pipe.get(), "%u %255s", &code, name) == 2) {
        if (code >= 0xE000 && code <= 0xF8FF)
            continue; // private use is left out of the table
        EXPECT_EQ(t.name(code), name) << code;
        EXPECT_EQ(t.unc(name), code) << name;
        ++checked;
    }
    // If the command fails it prints no pairs and the loop checks nothing, so a minimum count
    // keeps the test from passing that way.
    EXPECT_GT(checked, 500);
    EXPECT_EQ(t.name(0x410), "uni0410");
    EXPECT_EQ(t.getNiceName(0x410, 1, true), "Acyrillic");
    EXPECT_EQ(t.getNiceName(0x410, 2, true), "afii10017");
    // In the shipped table a code has one production name at most: a second one would lose against
    // the later name and fail here.
    for (const NametableRecord& r : t.allRecords()) {
        if (!r.secondary) {
            EXPECT_EQ(t.name(r.code), r.name);
        }
    }
}

// A program that links the library and never loads the table itself (no start-up of the
// application) still names glyphs with the standard table. Runs in a fresh process, where the
// table has not been touched yet.
TEST(NametableStandard, LoadsItselfOnFirstUseFromTheDataFolder)
{
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // a table that earlier tests have already loaded or emptied.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, 0 for success and 1 for a wrong answer, because
    // failed expectations inside it would not reach the parent.
    EXPECT_EXIT(
        {
            const bool ok = Nametable::T.unc("Aacute") == 0xC1u && Nametable::T.name(0xE9) == "eacute" &&
                            !Nametable::T.empty();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NametableStandard, MissingFileLeavesTheTableEmpty)
{
    // A table of its own keeps the shared one out of this test. The failed attempts leave it empty
    // and usable, so the later load succeeds.
    Nametable table;
    EXPECT_FALSE(table.loadStandard(""));
    EXPECT_FALSE(table.loadStandard("/nonexistent-folder"));
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(table.loadStandard(ORVANTA_DATA_DIR));
    EXPECT_EQ(table.unc("Aacute"), 0xC1u);
}

// With no table there is nothing to convert a name to: a named glyph keeps its name in the
// conversion modes, and only the explicit uniXXXX modes rename it.
TEST(NametableStandard, AnEmptyTableKeepsGlyphNames)
{
    const Nametable empty;
    // Modes 4 and 5 work from the code passed in and not from the name, so the ".sc" is not
    // carried over.
    struct Case { int mode; const char* expected; } cases[] = {
        {0, "Aacute.sc"}, {1, "Aacute.sc"}, {2, "Aacute.sc"}, {3, "Aacute.sc"}, {4, "uni00C1"}, {5, "uni00c1"}};
    for (const Case& c : cases)
        EXPECT_EQ(empty.niceName("Aacute.sc", 0xC1, c.mode, false), c.expected) << c.mode;
    // With neither a name nor a table, the code is all there is to build a name from.
    EXPECT_EQ(empty.niceName("", 0xC1, 3, false), "uni00C1");
}
