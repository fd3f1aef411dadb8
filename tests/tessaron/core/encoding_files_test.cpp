/*
 * Tests the text files that describe encodings: single encoding files, the registry that gathers
 * them from a folder, and the alias and vendor lists beside them. Characters are found through the
 * shared name table Nametable::T, so each test calls loadNames() before it parses anything. Small
 * inputs written in the tests pin down the parsing rules, and the shipped files are then loaded
 * from ORVANTA_DATA_DIR, with two code pages compared against Python's codecs.
 */
#include "tessaron/core/Encoding.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/support/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The static makes the load run once per process, and a table that is already filled is left as it
// is. The function returns void because ASSERT_TRUE requires that.
void loadNames() {
    static bool loaded = [] {
        std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
        return ts::Nametable::T.empty() ? ts::Nametable::T.load(nam) : true;
    }();
    ASSERT_TRUE(loaded);
}

// Returns the encoding even when loading fails; pass ok to learn the result.
ts::Encoding fromText(const std::string& text, bool* ok = nullptr) {
    ts::Encoding e;
    std::istringstream in(text);
    const bool r = e.load(&in);
    if (ok)
        *ok = r;
    return e;
}

TEST(EncodingFile, HeaderEntriesAndDirectives) {
    loadNames();
    bool ok = false;
    // An entry without a code takes the one after the previous entry, so exclam gets 33 after
    // space at 32. The space after the header name is trimmed.
    ts::Encoding e = fromText("%%ORVANTA ENCODING: 1250; Central European \nspace 32\nexclam\nquotedbl 40\n", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.id, 1250);
    EXPECT_EQ(e.name, "Central European");
    EXPECT_EQ(e.getIndex("space"), 32);
    EXPECT_EQ(e.getIndex("exclam"), 33);
    EXPECT_EQ(e.getIndex("quotedbl"), 40);
    EXPECT_EQ(e.unc(40), 0x22u);
    EXPECT_EQ(e.lastIndex(), 40);

    // Codes never step back: B asks for 60 after A at 65 and gets 66. A repeated name keeps its
    // first code, but its number still moves the counter, so B gets 70 in the second case. The
    // third shows comma and semicolon as separators and C-style numbers: 0x41 is 65 and octal 0102
    // is 66.
    struct Case {
        const char* body;
        std::vector<std::pair<const char*, int>> at;
    } cases[] = {
        {"A 65\nB 60\nC\n", {{"A", 65}, {"B", 66}, {"C", 67}}},
        {"A 65\nA 70\nB\n", {{"A", 65}, {"B", 70}}},
        {"  A, 0x41\n% comment\n\nB;0102\n", {{"A", 65}, {"B", 66}}},
    };
    for (const Case& c : cases) {
        ts::Encoding x = fromText(std::string("%%ORVANTA ENCODING: 7;t\n") + c.body);
        for (const auto& a : c.at)
            EXPECT_EQ(x.getIndex(a.first), a.second) << c.body << a.first;
        // The count shows that repeated names, comments and blank lines added no entries.
        EXPECT_EQ(x.indexToNameId.size(), c.at.size()) << c.body;
    }
    fromText("%%ORVANTA ENCODING: 1 no semicolon\nA\n", &ok);
    EXPECT_FALSE(ok);
    // An id that is not a number becomes 0, while a charset with trailing letters, such as 23a,
    // becomes -1.
    EXPECT_EQ(fromText("%%ORVANTA ENCODING: x;n\n").id, 0);
    EXPECT_EQ(fromText("%%ORVANTA ENCODING: 1;n\n%!Windows Charset: 238\n").charset, 238);
    EXPECT_EQ(fromText("%%ORVANTA ENCODING: 1;n\n%!Windows Charset: 23a\n").charset, -1);
    ts::Encoding g = fromText("%%ORVANTA ENCODING: 1;n\n%%GROUP: Win \n%%Source: here\n");
    EXPECT_EQ(g.group, "Win");
    EXPECT_EQ(g.source, "here");
    EXPECT_FALSE(g.hasName(""));
    EXPECT_EQ(g.getName(-1), "");
    // A code with no entry gives 0xFFFFFFFF, not 0.
    EXPECT_EQ(g.unc(5), 0xFFFFFFFFu);
}

// The shipped code pages agree with Python's codecs in both directions.
TEST(EncodingFile, ShippedCodePagesMatchPythonCodecs) {
    loadNames();
    for (const char* page : {"cp1252", "macroman"}) {
        std::ifstream in(std::string(ORVANTA_DATA_DIR) + "/" + page + ".enc");
        ts::Encoding e;
        ASSERT_TRUE(e.load(&in)) << page;
        const std::string codec = std::string(page) == "macroman" ? "mac_roman" : page;
        const std::string cmd = std::string(ORVANTA_PYTHON) + " -c \"\nfor c in range(32,256):\n  try: ch=bytes([c]).decode('" +
                                codec + "')\n  except Exception: continue\n  print(c, ord(ch))\"";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        int code;
        unsigned u;
        int checked = 0;
        while (std::fscanf(p, "%d %u", &code, &u) == 2) {
            // Control characters, DEL and 0x80 to 0x9F, are left out of the comparison.
            if (u == 0x7F || (u >= 0x80 && u < 0xA0))
                continue;
            EXPECT_EQ(e.unc(code), u) << page << " " << code;
            // The way back: the character's name from the table must lead to the same code.
            EXPECT_EQ(e.getIndex(ts::Nametable::T.name(u)), code) << page << " " << u;
            ++checked;
        }
        ::pclose(p);
        // Of the 224 codes tried, over 200 must be compared, so a script that fails to run cannot
        // pass unnoticed.
        EXPECT_GT(checked, 200) << page;
    }
}

TEST(EncodingRegistry, LoadSortAndLookups) {
    loadNames();
    // mkdtemp writes the final name into this array, so it cannot be a string constant.
    char tmpl[] = "/tmp/enc_reg_XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    ts::makedir(dir + "/sub");
    // Each temporary stream closes at the end of its statement, so the file is complete before
    // load() reads it.
    std::ofstream(dir + "/b.enc") << "%%ORVANTA ENCODING: 2;Beta\nA\n";
    std::ofstream(dir + "/sub/a.enc") << "%%ORVANTA ENCODING: 3;Alpha\n%%GROUP:Z\nA\n";
    std::ofstream(dir + "/sub/c.enc") << "%%ORVANTA ENCODING: 4;Gamma\n%%GROUP:Y\nA\n";
    std::ofstream(dir + "/junk.txt") << "nothing";
    ts::Encodings r;
    EXPECT_TRUE(r.load(dir));
    // The second load meets the three known encodings again plus another one named Beta with id 9.
    // Names already present are not added, so the count stays 3 and Beta keeps id 2.
    std::ofstream(dir + "/dup.enc") << "%%ORVANTA ENCODING: 9;Beta\nB\n";
    EXPECT_TRUE(r.load(dir));
    ASSERT_EQ(r.encodings.size(), 3u);
    // Groups come before names: Gamma in Y, then Alpha in Z, then Beta, which has no group. By
    // name alone Alpha would lead.
    r.sort();
    EXPECT_EQ(r.findTable(0)->name, "Gamma");
    EXPECT_EQ(r.findTable(1)->name, "Alpha");
    EXPECT_EQ(r.findTable(2)->name, "Beta");
    EXPECT_EQ(r.findTable(2)->position, 2);
    EXPECT_EQ(r.findTable(-1), nullptr);
    EXPECT_EQ(r.findTable(3), nullptr);
    int place = 0;
    EXPECT_EQ(r.findTable("Alpha", &place)->id, 3);
    EXPECT_EQ(place, 1);
    EXPECT_EQ(r.getNameById(2), "Beta");
    EXPECT_EQ(r.getEncodingIndex("none"), -1);
    EXPECT_FALSE(r.load(dir + "/none"));
    ts::removedirectoryrecursively(dir);
}

TEST(EncodingRegistry, AliasesAndVendors) {
    loadNames();
    ts::Encodings r;
    // Of these lines the comment and "bad", which has no second word, are dropped. Aacute stays
    // twice, with one entry for each spelling.
    std::istringstream a("%%ORVANTA ALIASES\n% c\nAacute A+acute\nAacute A_acute\nf_i f+i\nbad\n");
    EXPECT_TRUE(r.loadAliases(&a));
    std::istringstream again("%%ORVANTA ALIASES\nx y\n");
    EXPECT_FALSE(r.loadAliases(&again));
    ASSERT_EQ(r.aliases.size(), 3u);
    // The second argument is where the search starts, so passing the last hit plus one walks
    // through repeated names: 0, then 1, then -1.
    const int first = r.getAlias("Aacute", 0, false);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(r.getAlias("Aacute", first + 1, false), 1);
    EXPECT_EQ(r.getAlias("Aacute", 2, false), -1);
    EXPECT_EQ(r.getAliasName("f+i"), "f_i");
    std::list<std::string> parts;
    // Both + and _ separate parts, and empty parts are dropped. The list is replaced on each call:
    // the next one gives 3 parts, not 5.
    ts::Encodings::splitAlias("+A++B", parts);
    EXPECT_EQ(parts, (std::list<std::string>{"A", "B"}));
    ts::Encodings::splitAlias("f_f_i", parts);
    EXPECT_EQ(parts.size(), 3u);
    EXPECT_EQ(r.aliasUsers.size(), 4u);  // A, acute, f, i

    // Covers a carriage return after the header, tab and space as separators, a code that is too
    // short, and a repeated code, where the last line wins.
    std::istringstream v("%%ORVANTA OPENTYPE VENDOR CODES\r\nABCD\tSome Foundry  \nXX\nEFGH Other\nABCD Later\n");
    EXPECT_TRUE(r.loadVendors(&v));
    EXPECT_EQ(r.vendors["ABCD"], "Later");
    EXPECT_EQ(r.vendors["EFGH"], "Other");
    EXPECT_EQ(r.vendors.count("XX"), 0u);
    // A fresh registry, because "Later" has replaced this name in the first. Trailing spaces in a
    // vendor name are kept, unlike those in an encoding's name.
    ts::Encodings r2;
    std::istringstream v2("%%ORVANTA OPENTYPE VENDOR CODES\nABCD\tSome Foundry  \n");
    EXPECT_TRUE(r2.loadVendors(&v2));
    EXPECT_EQ(r2.vendors["ABCD"], "Some Foundry  ");
    std::istringstream v3("%%ORVANTA OPENTYPE VENDOR CODES\nQ r\n");
    EXPECT_FALSE(r2.loadVendors(&v3));

    // The shipped files load.
    ts::Encodings shipped;
    std::ifstream af(std::string(ORVANTA_DATA_DIR) + "/alias.dat"), vf(std::string(ORVANTA_DATA_DIR) + "/vendor.dat");
    EXPECT_TRUE(shipped.loadAliases(&af));
    EXPECT_TRUE(shipped.loadVendors(&vf));
    EXPECT_GE(shipped.getAlias("Aacute", 0, false), 0);
    EXPECT_TRUE(shipped.load(ORVANTA_DATA_DIR));
    EXPECT_NE(shipped.findTable("MS Windows 1252 Western"), nullptr);
}

} // namespace
