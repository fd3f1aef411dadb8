// String and number helpers: the cases the dump writers and readers rely on.
#include "tessaron/support/Strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>

using namespace ts;

TEST(Strings, CaseInsensitiveComparison)
{
    EXPECT_TRUE(iequals(std::string(), std::string()));
    EXPECT_TRUE(iequals(std::string("Bold"), std::string("bOLD")));
    EXPECT_FALSE(iequals(std::string("Bold"), std::string("Bolder")));
    EXPECT_FALSE(iequals(std::string("\xC3\xA9"), std::string("\xC3\x89"))); // é vs É: bytes, not letters
    EXPECT_TRUE(str_equals(std::string("ab"), std::string("AB"), false));
    EXPECT_FALSE(str_equals(std::string("ab"), std::string("AB"), true));

    // A null on either side compares as unequal and is not dereferenced.
    EXPECT_FALSE(iequals(nullptr, "a"));
    EXPECT_FALSE(iequals("a", nullptr));
    EXPECT_TRUE(iequals("", ""));
    // The cap limits the comparison to the first five characters, so the differing X and Y are not
    // reached.
    EXPECT_TRUE(iequals("HelloX", "helloY", 5));
    // A cap of 0 does not mean "compare nothing" here: the strings still count as different. In
    // str_equals below, a length of 0 makes even "abc" and "xyz" equal.
    EXPECT_FALSE(iequals("Hello", "hell", 0));
    EXPECT_TRUE(iequals("abc", "ABC", 10)); // cap above both lengths
    EXPECT_FALSE(str_equals(nullptr, "a", 1, true));
    EXPECT_TRUE(str_equals("abc", "abd", 2, true));
    EXPECT_TRUE(str_equals("abc", "xyz", 0, true));
    EXPECT_FALSE(str_equals("abc", "ABC", 3, true));
    EXPECT_TRUE(str_equals("abc", "ABC", 3, false));

    EXPECT_TRUE(equalBuffers({}, {}));
    EXPECT_TRUE(equalBuffers({'a', 'b'}, {'a', 'b'}));
    EXPECT_FALSE(equalBuffers({'a'}, {'a', 'b'}));
}

TEST(Strings, TrimmingKeepsUtf8Bytes)
{
    const std::string e = "\xC3\xA9"; // é
    // The é puts bytes above 0x7F at both ends of the kept text, where a white space test on a
    // signed char could misjudge them.
    EXPECT_EQ(trimmed(" \t" + e + "x" + e + "\n "), e + "x" + e);
    EXPECT_EQ(trimmed(" \t\r\n "), "");
    EXPECT_EQ(trimmed(""), "");
    EXPECT_EQ(remove_spaces(e + " a\tb " + e), e + "ab" + e);
    // The marker text shows what a call does to its output: a match overwrites it, even with an
    // empty remainder, and a failed match must leave it alone.
    std::string rest = "untouched";
    EXPECT_TRUE(parsePrefix("Name: " + e + " ", "Name:", rest));
    EXPECT_EQ(rest, e);
    EXPECT_TRUE(parsePrefix("Name:", "Name:", rest));
    EXPECT_EQ(rest, "");
    EXPECT_TRUE(parsePrefix("Name:   ", "Name:", rest));
    EXPECT_EQ(rest, "");
    rest = "untouched";
    EXPECT_FALSE(parsePrefix("Nam", "Name:", rest));
    EXPECT_FALSE(parsePrefix("Name:", nullptr, rest));
    EXPECT_EQ(rest, "untouched");

    EXPECT_EQ(str_strip("--a-b--", '-'), "a-b");
    EXPECT_EQ(str_strip("----", '-'), "");
    EXPECT_EQ(str_lstrip("00120", '0'), "120");
    // Only ASCII letters change case; the two bytes of É pass through as they are.
    EXPECT_EQ(stolower("AbC\xC3\x89"), "abc\xC3\x89");
    EXPECT_EQ(stoupper("aBc"), "ABC");
    EXPECT_EQ(__ident(0), "");
    EXPECT_EQ(__ident(3), "   ");
}

TEST(Strings, HyphensAndTitleCase)
{
    EXPECT_EQ(_fix_hyphen("sans-serif"), "sansSerif");
    // Each hyphen is dropped and the letter after it raised, so a trailing or doubled hyphen
    // leaves no trace.
    EXPECT_EQ(_fix_hyphen("a-b-"), "aB");
    EXPECT_EQ(_fix_hyphen("a--b"), "aB");
    // Small words such as "of" and "in" stay lower case except as the first word, "tt" and "ps"
    // become capitals, and runs of blanks shrink to one.
    EXPECT_EQ(capitalize_words("  the ART of   war in tt  "), "The Art of War in TT");
    EXPECT_EQ(capitalize_words("of"), "Of");
    EXPECT_EQ(capitalize_words("ps font for the web"), "PS Font for the Web");
    EXPECT_EQ(capitalize_words("   "), "");
}

TEST(Strings, Split)
{
    struct Case { const char* text; const char* delims; bool skip; std::list<std::string> parts; };
    // Each character of delims separates on its own. A trailing delimiter adds no empty part
    // though a leading one does, and an empty text gives one empty part unless empty parts are
    // skipped.
    const Case cases[] = {
        {"a,b,", ",", false, {"a", "b"}},
        {",a", ",", false, {"", "a"}},
        {",a", ",", true, {"a"}},
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,,b", ",", true, {"a", "b"}},
        {"", ",", false, {""}},
        {"", ",", true, {}},
        {"a,b", "", false, {"a,b"}},
        {"a b;c", " ;", false, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // The old entry must be gone afterwards: str_split replaces the contents of the list and
        // does not append to them.
        std::list<std::string> parts = {"stale"};
        unsigned n = str_split(c.text, parts, c.delims, c.skip);
        EXPECT_EQ(parts, c.parts) << "'" << c.text << "'";
        EXPECT_EQ(n, c.parts.size());
    }
    EXPECT_EQ(str_join({}, ", "), "");
    EXPECT_EQ(str_join({"a", "b", "c"}, ", "), "a, b, c");
}

TEST(Strings, IntegerAndNumberRecognition)
{
    bool ok = true;
    // Recognition is looser than conversion: a lone sign passes _is_integer, yet _string2int
    // reports failure for it.
    EXPECT_TRUE(_is_integer("+"));
    EXPECT_EQ(_string2int("+", &ok), 0);
    EXPECT_FALSE(ok);
    // One above the largest 32-bit int: the result is 0 with the flag cleared, neither wrapped nor
    // clamped.
    EXPECT_EQ(_string2int("2147483648", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(_string2int("-42", &ok), -42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(_string2int("4x", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(_string2int("7"), 7); // null flag
    EXPECT_FALSE(_is_integer(""));
    EXPECT_FALSE(_is_integer("1-"));

    EXPECT_TRUE(_is_integer_hex("0x1F"));
    EXPECT_TRUE(_is_integer_hex("-ff"));
    EXPECT_TRUE(_is_integer_hex("0x"));
    EXPECT_TRUE(_is_integer_hex("+"));
    EXPECT_FALSE(_is_integer_hex("0X1F"));
    EXPECT_FALSE(_is_integer_hex(""));
    EXPECT_EQ(_string2int_hex("0x1F", &ok), 31);
    EXPECT_TRUE(ok);
    EXPECT_EQ(_string2int_hex("-ff", &ok), -255);
    EXPECT_TRUE(ok);
    // Cleared first, so that the check after the call proves the flag was set by it. A bare "0x"
    // converts to 0 successfully, while a bare sign fails.
    ok = false;
    EXPECT_EQ(_string2int_hex("0x", &ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(_string2int_hex("-", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(_string2int_hex("0X1F", &ok), 0);
    EXPECT_FALSE(ok);

    for (const char* yes : {"1e5", ".5", "-3.25E-2", "12", "+7"})
        EXPECT_TRUE(_is_number(yes)) << yes;
    // A decimal point needs a digit after it, though not before it, and an exponent needs digits
    // on both sides.
    for (const char* no : {"1.", "1e", "--1", "", "1,5", "e5"})
        EXPECT_FALSE(_is_number(no)) << no;
}

TEST(Strings, Rounding)
{
    EXPECT_EQ(round_down(2.7), 2);
    EXPECT_EQ(round_down(-2.3), -3);
    // Values within a tiny distance of a whole number snap to it; a plain floor would give 2 here,
    // and a plain ceiling 4 for 3 + 1e-13.
    EXPECT_EQ(round_down(3 - 1e-13), 3);
    EXPECT_EQ(round_up(2.3), 3);
    EXPECT_EQ(round_up(-2.7), -2);
    EXPECT_EQ(round_up(3 + 1e-13), 3);
    EXPECT_EQ(round_down(-2.0), -2);
}

TEST(Strings, QuadraticRoots)
{
    // The nines show that r[0] is written even when the count returned is 0. The arguments are a,
    // b and c of ax² + bx + c, so 0, 2, -1 is the linear case with root 0.5.
    double r[2] = {9, 9};
    EXPECT_EQ(quadratic(r, 0, 0, 0), 0);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(quadratic(r, 0, 2, -1), 1);
    EXPECT_DOUBLE_EQ(r[0], 0.5);
    // A double root is counted once.
    EXPECT_EQ(quadratic(r, 1, -2, 1), 1);
    EXPECT_DOUBLE_EQ(r[0], 1);
    EXPECT_EQ(quadratic(r, 1, 0, 1), 0);

    // quadraticSeg counts only roots from 0 to 1, ends included; here both 0.5 and 1 qualify.
    EXPECT_EQ(quadraticSeg(r, 1, -1.5, 0.5), 2);
    EXPECT_DOUBLE_EQ(r[0], 0.5);
    EXPECT_DOUBLE_EQ(r[1], 1);
    // The roots are 1 and 2. Only the first is counted, but r[1] still holds the rejected one, so
    // callers must go by the count.
    EXPECT_EQ(quadraticSeg(r, 1, -3, 2), 1);
    EXPECT_DOUBLE_EQ(r[0], 1);
    EXPECT_DOUBLE_EQ(r[1], 2);
    EXPECT_EQ(quadraticSeg(r, 1, -5, 6), 0);
    EXPECT_EQ(quadraticSeg(r, 1, 0.5, -0.5), 1); // roots -1 and 0.5: the second moves first
    EXPECT_DOUBLE_EQ(r[0], 0.5);
    EXPECT_EQ(quadraticSeg(r, 0, 1, -2), 0); // single root 2
}

TEST(Strings, NumberText)
{
    EXPECT_EQ(__vv(3.0), "3");
    EXPECT_EQ(__vv(-2.0), "-2");
    EXPECT_EQ(__vv(0.5), "0.5");
    EXPECT_EQ(__vv(1.0 / 3), "0.333333");
    EXPECT_EQ(__vv(1.0 / 3, 2), "0.33");
    EXPECT_EQ(__vv(1.25, 4), "1.25");
    EXPECT_EQ(__vv(1e-13), "0");
    // Too far from 2 to pass as whole, the value becomes 2.000000 at six decimals, and dropping
    // the trailing zeros leaves the point standing.
    EXPECT_EQ(__vv(2.0000001), "2.");
    EXPECT_EQ(__vv(-0.75), "-0.75");
    EXPECT_EQ(__vv(3e9), "3000000000"); // beyond the int range: not wrapped
    // Beyond the int range the result is held at the largest int.
    EXPECT_EQ(round_down(1e20), 2147483647);
    EXPECT_EQ(__vv_plist(12.0), "<integer>12</integer>");
    EXPECT_EQ(__vv_plist(0.5), "<real>0.5</real>");
    EXPECT_EQ(__v("x", 10.0, nullptr), " x=\"10\"");
    EXPECT_EQ(__v("x", 10.0, "%"), " x=\"10%\"");
    EXPECT_EQ(__v("x", 0.25, "pt"), " x=\"0.25pt\"");
    EXPECT_EQ(__i("n", -5), " n=\"-5\"");
    EXPECT_EQ(__b("f", true), " f=\"true\"");
    EXPECT_EQ(__b("f", false), " f=\"false\"");
}

TEST(Strings, Escaping)
{
    EXPECT_EQ(escape_string("plain"), "plain");
    EXPECT_EQ(escape_string(std::string("\x01") + "\xC3\xA9"), "\\u0001\xC3\xA9");
    EXPECT_EQ(escape_string("a\"b\\c\b\t\n\f\r\x7F"), "a\\\"b\\\\c\\b\\t\\n\\f\\r\x7F");
    // Tab and line ends become character references, as an XML parser would otherwise turn them
    // into blanks in an attribute. U+0001 is dropped, since XML 1.0 cannot hold it.
    EXPECT_EQ(__esc("\t\n\r\"&'<>\x01z\xC3\xA9"), "&#x9;&#xA;&#xD;&quot;&amp;&apos;&lt;&gt;z\xC3\xA9");
    EXPECT_EQ(__s("name", "A&B"), " name=\"A&amp;B\"");
}

#include "tessaron/geometry/Point.h"

TEST(Strings, PointVectorsCompareTheirCommonPrefix)
{
    using V = std::vector<Point>;
    // Only the points both vectors have are compared, so an empty vector equals any other; the
    // comparison of std::vector itself would fail on the sizes.
    EXPECT_TRUE(V{} == V({Point(1, 2)}));
    // Coordinates compare with a tolerance: 0.000005 apart is equal, 0.00002 is not.
    EXPECT_TRUE(V({Point(0, 0)}) == V({Point(0.000005, 0)}));
    EXPECT_FALSE(V({Point(0, 0)}) == V({Point(0.00002, 0)}));
    EXPECT_TRUE(V({Point(1, 1)}) == V({Point(1, 1), Point(5, 5)}));
    EXPECT_FALSE(V({Point(1, 1), Point(2, 2)}) == V({Point(1, 1), Point(2, 3)}));
}
