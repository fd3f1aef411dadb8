// The SFD token and value readers on literal text.
#include "sfd_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

using fontforge_sfd::SfdParserImpl;

namespace {

// Feeds short literal strings to the SFD reader's token functions and checks three things: the
// returned code, the value stored, and the text still unread. Each case starts from a fresh
// reader, so no position or state carries over from one row to the next. For names, integers and
// reals, 1 means a token was read, 0 that the text does not fit, and -1 that the input ended
// first. Checking the unread text matters because the next token is read from exactly that place.
SfdParserImpl reader(const std::string& text)
{
    SfdParserImpl r;
    r.setInput(text);
    return r;
}

// Drains the input up to the negative value that marks its end, so it must be the last call on a
// reader.
std::string rest(SfdParserImpl& r)
{
    std::string s;
    for (int c = r.getc(); c >= 0; c = r.getc())
        s += char(c);
    return s;
}

} // namespace

TEST(SfdValues, NamesStopAtDelimitersAndKeepTheirFirst98Bytes)
{
    // The plain reader skips blanks and line ends before a name, while the protected one returns a
    // line end as a token of its own. A delimiter that starts a token is returned alone, as "["
    // is, but one that follows a name stays unread, as "%" does. A backslash before a line end
    // joins the two lines into one name.
    struct Case {
        const char* input;
        bool protectedName;
        int result;
        const char* name;
        const char* left;
    } cases[] = {
        {"  \n  FontName: value", false, 1, "FontName:", " value"},
        {"[abc", true, 1, "[", "abc"},
        {"\nabc", true, 1, "\n", "abc"},
        {"ab%c", false, 1, "ab", "%c"},
        {"Font\\\nName: x", false, 1, "FontName:", " x"},
        {"   ", false, -1, "", ""},
    };
    for (const Case& c : cases) {
        SfdParserImpl r = reader(c.input);
        char buf[2000];
        const int got = c.protectedName ? r.getprotectedname(buf) : r.getname(buf);
        EXPECT_EQ(got, c.result) << c.input;
        // The buffer is compared only after a successful read; the empty name in the row of blanks
        // is never checked.
        if (got == 1) {
            EXPECT_STREQ(buf, c.name) << c.input;
        }
        EXPECT_EQ(rest(r), c.left) << c.input;
    }
    // A name that is too long is consumed whole: 98 of the 150 letters are kept, 52 are dropped,
    // and the next call starts at "next" rather than in the middle of the name.
    SfdParserImpl r = reader(std::string(150, 'n') + " next");
    char buf[2000];
    ASSERT_EQ(r.getname(buf), 1);
    EXPECT_EQ(std::string(buf), std::string(98, 'n'));
    ASSERT_EQ(r.getname(buf), 1);
    EXPECT_STREQ(buf, "next");
}

TEST(SfdValues, TagsQuotedOrBare)
{
    EXPECT_EQ(reader("'liga'").gettag(), reader("liga").gettag());
    EXPECT_EQ(reader("liga").gettag(), 0x6c696761u);
    // Blanks after a bare tag count as its third and fourth bytes, giving 0x20 twice in the low
    // half.
    EXPECT_EQ(reader("ab  ").gettag(), uint32_t('a') << 24 | uint32_t('b') << 16 | 0x2020u);
    // The closing quote is consumed with the tag, so what remains starts at the blank before 12.
    SfdParserImpl r = reader("  'cvt ' 12");
    EXPECT_EQ(r.gettag(), 0x63767420u);
    EXPECT_EQ(rest(r), " 12");
}

TEST(SfdValues, IntegersHexadecimalsAndReals)
{
    // A lone sign reads as a successful 0. 4294967297 is 2^32 + 1 and wraps to 1 in 32 bits
    // instead of failing.
    struct IntCase {
        const char* input;
        int result;
        int32_t value;
        const char* left;
    } ints[] = {
        {"-", 1, 0, ""}, {"12abc", 1, 12, "abc"}, {"x", 0, 0, "x"}, {"  \n +7 ", 1, 7, " "}, {"", -1, 0, ""},
        {"4294967297", 1, 1, ""},
    };
    for (const IntCase& c : ints) {
        SfdParserImpl r = reader(c.input);
        // The odd start value shows that the reader stores 0 even when it returns 0 or -1.
        int32_t v = -99;
        EXPECT_EQ(r.getint(v), c.result) << c.input;
        EXPECT_EQ(v, c.value) << c.input;
        EXPECT_EQ(rest(r), c.left) << c.input;
    }
    for (const char* text : {"0x1F", "#1F", "1f", "#0X1f"}) {
        SfdParserImpl r = reader(text);
        uint32_t v = 0;
        EXPECT_EQ(r.gethex(v), 1) << text;
        EXPECT_EQ(v, 31u) << text;
    }
    {
        // A prefix without digits after it is refused; the stored value is left unchecked.
        SfdParserImpl r = reader("0x ");
        uint32_t v = 5;
        EXPECT_EQ(r.gethex(v), 0);
    }
    {
        // The dot separates the two numbers. Both exceed the signed 32-bit range only in the
        // second case, 0xdfff0000, which needs the unsigned type.
        SfdParserImpl r = reader("600001ff.dfff0000");
        uint32_t v[2] = {0, 0};
        EXPECT_EQ(r.gethexints(v, 2), 1);
        EXPECT_EQ(v[0], 0x600001ffu);
        EXPECT_EQ(v[1], 0xdfff0000u);
    }
    // A comma serves as a decimal point too. "1.5.3" is refused but still stores the 1.5 read
    // before the second dot, so callers must look at the result and not at the value alone.
    struct RealCase {
        const char* input;
        int result;
        double value;
    } reals[] = {{"1,5", 1, 1.5}, {"-2.25e2", 1, -225}, {"e5", 0, 0}, {"1.5.3", 0, 1.5}, {"", -1, 0}};
    for (const RealCase& c : reals) {
        SfdParserImpl r = reader(c.input);
        double v = -1;
        EXPECT_EQ(r.getreal(v), c.result) << c.input;
        EXPECT_DOUBLE_EQ(v, c.value) << c.input;
    }
}

TEST(SfdValues, RealsReadTheSameUnderACommaLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so skipping here has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    SfdParserImpl a = reader("2.5"), b = reader("2,5");
    double x = 0, y = 0;
    EXPECT_EQ(a.getreal(x), 1);
    EXPECT_EQ(b.getreal(y), 1);
    // The locale belongs to the whole process, so it is put back before the values are compared.
    // The checks above do not end the test on failure, so this line is still reached.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, 2.5);
}

TEST(SfdValues, LinesQuotedLinesAndTheirLimits)
{
    {
        // Only 1998 characters fit the line buffer, but the other 502 and the line end are
        // consumed too, so the next read begins on the next line.
        SfdParserImpl r = reader(std::string(2500, 'x') + "\nnext");
        char buf[2000];
        EXPECT_EQ(r.geteol(buf), 1);
        EXPECT_EQ(std::strlen(buf), 1998u);
        EXPECT_EQ(rest(r), "next");
    }
    {
        // CR and LF together count as one line end, and an empty line gives 0.
        SfdParserImpl r = reader("\r\nnext");
        char buf[2000];
        EXPECT_EQ(r.geteol(buf), 0);
        EXPECT_EQ(rest(r), "next");
    }
    EXPECT_EQ(reader("a\\nb\\\\c\n").getquotedeol(), "a\nb\\c");
    // A lone 0xE9 is not valid UTF-8 and is converted as Latin-1, while the next check shows that
    // valid UTF-8 passes through unchanged.
    EXPECT_EQ(reader("caf\xe9\n").getquotedeol(), "caf\xc3\xa9");
    EXPECT_EQ(reader("caf\xc3\xa9\n").getquotedeol(), "caf\xc3\xa9");
}

TEST(SfdValues, Utf7Strings)
{
    // The opening quote must stand on the current line with nothing but blanks before it, yet a
    // missing closing quote is accepted. "+-" stands for a plain plus sign, and a quotation mark
    // written in encoded form does not end the string.
    struct Case {
        const char* input;
        bool null;
        const char* text;
    } cases[] = {
        {"\"Caf+AOk-\"", false, "Caf\xc3\xa9"},
        {"\"\"", true, ""},
        {"\"a+-b\"", false, "a+b"},
        {"\"open ended", false, "open ended"},
        {"  \n\"x\"", true, ""},
        {"x\"y\"", true, ""},
        {"\"+2D3cAA-\"", true, ""},
        {"\"+ACIA-Fonts+ACIA\"", false, "\"Fonts\""},
        {"\"a\\b\"", false, "a\\b"},
    };
    for (const Case& c : cases) {
        SfdParserImpl r = reader(c.input);
        auto s = r.SFDReadUTF7Str();
        // An empty string comes back as null, the same as a missing one, so the pointer is tested
        // before the text.
        EXPECT_EQ(s == nullptr, c.null) << c.input;
        if (s) {
            EXPECT_EQ(*s, c.text) << c.input;
        }
    }
}

TEST(SfdValues, PickledDataAndAscii85)
{
    auto p = reader(" \"\\\"\"\n").SFDUnPickle(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, "\"");
    // The search for the opening quote stops at the end of the line; the quoted text on the second
    // line is not picked up.
    EXPECT_EQ(reader("no quote\n\"x\"").SFDUnPickle(0), nullptr);
    {
        SfdParserImpl r = reader("z");
        // One group of characters yields four bytes, handed out one per call, so the same state
        // must be passed to each call. A single "z" stands for four zero bytes.
        fontforge_sfd::enc85 st;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.Dec85(&st), 0);
    }
    {
        // Digits count up from "!", so "#" is 2 and the group has the value 2, given highest byte
        // first as 0, 0, 0, 2.
        SfdParserImpl r = reader("!!!!#");
        fontforge_sfd::enc85 st;
        const int want[] = {0, 0, 0, 2};
        for (int w : want)
            EXPECT_EQ(r.Dec85(&st), w);
    }
    {
        // The data of a truncated block reads as zeros and never past the end.
        SfdParserImpl r = reader("!!");
        fontforge_sfd::enc85 st;
        for (int i = 0; i < 12; ++i)
            r.Dec85(&st);
        EXPECT_EQ(r.getc(), -1);
    }
}

TEST(SfdValues, CharacterInput)
{
    {
        SfdParserImpl r = reader("\\\nA");
        EXPECT_EQ(r.nlgetc(), 'A');
    }
    {
        // A backslash is dropped only together with a line end; before another character both are
        // returned.
        SfdParserImpl r = reader("\\n");
        EXPECT_EQ(r.nlgetc(), '\\');
        EXPECT_EQ(r.nlgetc(), 'n');
    }
    {
        // Peeking restores the position whether the word matches, differs or is cut off by the end
        // of input, so the next read still gives "F".
        SfdParserImpl r = reader("Fonx");
        EXPECT_FALSE(r.PeekMatch("Font"));
        EXPECT_EQ(r.getc(), 'F');
    }
    {
        SfdParserImpl r = reader("Font ");
        EXPECT_TRUE(r.PeekMatch("Font"));
        EXPECT_EQ(r.getc(), 'F');
    }
    {
        SfdParserImpl r = reader("Fo");
        EXPECT_FALSE(r.PeekMatch("Font"));
        EXPECT_EQ(r.getc(), 'F');
    }
}

TEST(SfdValues, HeaderLine)
{
    // Accepted versions come back as numbers, and -1 stands for refusal. The keyword is
    // case-sensitive, nothing may follow the number, and the line must be ended, so "3.0" at the
    // end of input fails. In the row with a backslash, the first line end is joined away and the
    // second ends the line.
    struct Case {
        const char* input;
        double version;
    } cases[] = {
        {"SplineFontDB: 3.0\n", 3.0},     {"SplineFontDB: 3.2\r\n", 3.2},   {"SplineFontDB: 3.05\n", -1},
        {"SplineFontDB: 3.3\n", -1},      {"splinefontdb: 3.0\n", -1},      {"SplineFontDB: 3.0 x\n", -1},
        {"SplineFontDB: 3.0\\\n\n", 3.0}, {"SplineFontDB: 1\n", 1},         {"SplineFontDB: 5\n", -1},
        {"SplineFontDB: 3.1\n", 3.1},     {"SplineFontDB: 3.0", -1},        {"", -1},
    };
    for (const Case& c : cases) {
        SfdParserImpl r = reader(c.input);
        EXPECT_EQ(r.SFDStartsCorrectly(), c.version) << c.input;
    }
}
