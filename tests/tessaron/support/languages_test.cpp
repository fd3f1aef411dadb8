/*
 * Checks the language tables, the lookups over them and the text joined from them. Script counts
 * are compared with sums taken from the installed Unicode data file, and that test skips itself
 * when the file is absent or of another version. The table test pins sort order and row form; the
 * lookup and map tests then expect particular rows and lines. The tests share no state of their
 * own, so their order does not matter.
 */
#include "tessaron/support/Languages.h"

#include <gtest/gtest.h>
#include <unicode/uscript.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Counts per script name of the code points U+0001 to U+2FA1E in the Unicode data file.
std::map<std::string, int> countsFromScriptsTxt(std::ifstream& in)
{
    std::map<std::string, int> counts;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line, so comment and data
        // lines take the same path.
        line = line.substr(0, line.find('#'));
        size_t semi = line.find(';');
        if (semi == std::string::npos)
            continue;
        std::string range = line.substr(0, semi);
        std::istringstream names(line.substr(semi + 1));
        std::string name;
        names >> name;
        // stoul stops at the first character that is no hex digit, so "0041..005A" gives 0x41
        // here; a single code point keeps last equal to first.
        unsigned long first = std::stoul(range, nullptr, 16), last = first;
        size_t dots = range.find("..");
        if (dots != std::string::npos)
            last = std::stoul(range.substr(dots + 2), nullptr, 16);
        // U+0000 is left out: the range 0000..001F counts 31 code points, not 32.
        if (first < 1)
            first = 1;
        if (last > 0x2FA1E)
            last = 0x2FA1E;
        // A range wholly above the limit now ends below its start and must not add a negative
        // count.
        if (last >= first)
            counts[name] += int(last - first + 1);
    }
    return counts;
}

} // namespace

TEST(Languages, ScriptCountsAgreeWithTheUnicodeScriptsFile)
{
    std::ifstream in("/usr/share/unicode/Scripts.txt");
    if (!in)
        GTEST_SKIP() << "the Unicode data files are not installed";
    std::string header;
    std::getline(in, header);
    if (header.find("15.0.0") == std::string::npos)
        GTEST_SKIP() << "Scripts.txt is not of the Unicode version that ICU 72 carries: " << header;
    std::map<std::string, int> counts = countsFromScriptsTxt(in);
    const struct {
        int script;
        const char* name;
    } scripts[] = {{USCRIPT_LATIN, "Latin"},   {USCRIPT_GREEK, "Greek"},         {USCRIPT_HAN, "Han"},
                   {USCRIPT_COMMON, "Common"}, {USCRIPT_ARABIC, "Arabic"},       {USCRIPT_CYRILLIC, "Cyrillic"},
                   {USCRIPT_INHERITED, "Inherited"}, {USCRIPT_TANGUT, "Tangut"}};
    for (const auto& s : scripts)
        EXPECT_EQ(ts::script_codes_count(s.script), counts[s.name]) << s.name;
    EXPECT_EQ(ts::script_codes_count(-5), 0);
    EXPECT_EQ(ts::script_codes_count(100000), 0);
}

TEST(Languages, TablesAreOrderedAndWellFormed)
{
    ASSERT_GT(ts::languagesCount, 400);
    ASSERT_GT(ts::languageScriptCount, 800);
    EXPECT_STREQ(ts::languages[0].a, "Abaza");
    EXPECT_STREQ(ts::languages[0].b, "ABA");
    EXPECT_STREQ(ts::languages[0].c, "abq");
    for (int i = 0; i < ts::languagesCount; ++i) {
        size_t n = std::strlen(ts::languages[i].b);
        EXPECT_TRUE(n >= 2 && n <= 4 && ts::languages[i].b[n - 1] != ' ') << ts::languages[i].b;
        // Strictly less, so no tag occurs twice; the codes of language_script below may repeat, as
        // one language can have several scripts.
        if (i) {
            EXPECT_LT(std::strcmp(ts::languages[i - 1].b, ts::languages[i].b), 0) << ts::languages[i].b;
        }
    }
    for (int i = 1; i < ts::languageScriptCount; ++i)
        EXPECT_LE(std::strcmp(ts::language_script[i - 1].a, ts::language_script[i].a), 0) << ts::language_script[i].a;
    const ts::LanguageRow& last = ts::language_script[ts::languageScriptCount - 1];
    EXPECT_STREQ(last.a, "zza");
    EXPECT_STREQ(last.c, "Latn");
}

TEST(Languages, Lookups)
{
    // The lookup gives the first of the rows sharing a code, so the further scripts of "en" follow
    // at +1 and +2.
    int en = ts::_find_language_code("en");
    ASSERT_GE(en, 0);
    EXPECT_STREQ(ts::language_script[en].c, "Latn");
    EXPECT_STREQ(ts::language_script[en + 1].c, "Dsrt");
    EXPECT_STREQ(ts::language_script[en + 2].c, "Shaw");
    int zh = ts::_find_language_code("zh");
    ASSERT_GE(zh, 0);
    EXPECT_STREQ(ts::language_script[zh].c, "Hans");
    EXPECT_STREQ(ts::language_script[zh + 1].c, "Hant");
    EXPECT_EQ(ts::_find_language_code("EN"), -1);
    EXPECT_EQ(ts::_find_language_code("e"), -1);
    EXPECT_EQ(ts::_find_language_code(nullptr), -1);
    // Names match in any letter case but only as a whole, and give the same first row as the code
    // does.
    EXPECT_EQ(ts::_find_language_name("ENGLISH"), en);
    EXPECT_EQ(ts::_find_language_name("Englis"), -1);
    EXPECT_STREQ(ts::language_script[ts::_find_language_code("ab")].b, "Abkhazian");
}

TEST(Languages, MapJoinsTagsToScripts)
{
    std::string map = ts::create_map();
    EXPECT_EQ(map.rfind("{\"Abaza\",\"ABA\",\"Cyrl\"},\n", 0), 0u);
    // joined through the first of the codes that the script table holds
    EXPECT_NE(map.find("{\"Russian\",\"RUS\",\"Cyrl\"},\n"), std::string::npos);
    EXPECT_NE(map.find("{\"Greek\",\"ELL\",\"Grek\"},\n"), std::string::npos);
    // the transcription tags have no code and no language of that name: no line
    EXPECT_EQ(map.find("\"IPPH\""), std::string::npos);
    int lines = 0;
    for (char c : map)
        lines += c == '\n';
    // Languages that find no script give no line, hence bounds here and not an exact count.
    EXPECT_GT(lines, 300);
    EXPECT_LE(lines, ts::languagesCount);
}
