/*
 * Exercises the two process-wide registries filled from text files: custom code pages, and named
 * Unicode ranges. Small handwritten inputs fix the line syntax, the refusals, the sort order and
 * the lookups. The shipped data files are then compared with Python: code pages with the codec
 * each one names, ranges with the OS/2 bits fontTools computes for installed fonts. Those
 * comparisons pair output with input purely by order, so a registry must not change between
 * building the arguments and reading the results.
 */
#include "tessaron/support/CustomCodepage.h"
#include <unistd.h>
#include "tessaron/support/CustomRange.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using ts::CustomCodepage;
using ts::CustomCodepages;
using ts::CustomRange;

namespace {

// args goes to the shell unquoted, so it splits at spaces into separate sys.argv entries. Callers
// rely on this to pass lists of codec names or font paths, and no single entry may contain a
// space.
std::string runPython(const std::string& script, const std::string& args = "")
{
    std::string path = testing::TempDir() + std::to_string(::getpid()) + "_custom_codepage_oracle.py";
    {
        // The inner block closes the stream, and so flushes the script, before Python opens it.
        std::ofstream f(path);
        f << script;
    }
    std::string out;
    FILE* p = popen((std::string(ORVANTA_PYTHON) + " " + path + " " + args).c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (!p)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    EXPECT_EQ(pclose(p), 0);
    return out;
}

bool loadText(CustomCodepage& cp, const std::string& text)
{
    std::istringstream in(text);
    return cp.load(&in);
}

// Any folder left by an earlier run is removed first, since stray files in it would change what
// the tree load finds. The name is appended directly because gtest's TempDir() ends with a
// separator.
std::string makeFolder(const std::string& name)
{
    std::string folder = testing::TempDir() + name;
    std::system(("rm -rf '" + folder + "'").c_str());
    mkdir(folder.c_str(), 0775);
    return folder;
}

void writeFile(const std::string& path, const std::string& text)
{
    // Binary mode writes the line ends exactly as given in text.
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// Keeps the process-wide registries empty around each test that fills them.
struct Registries : testing::Test {
    void SetUp() override
    {
        // Tests compare exact sizes and positions in these registries, so entries left by another
        // test would shift the expected indices.
        CustomCodepages::T.clear();
        CustomRange::T.clear();
    }
    void TearDown() override
    {
        CustomCodepages::T.clear();
        CustomRange::T.clear();
    }
};

} // namespace

TEST(CustomCodepage, HeaderAndMappingLines)
{
    CustomCodepage cp;
    // A header alone is a valid file. The name is what follows the semicolon, with the blanks
    // around it cut off.
    EXPECT_TRUE(loadText(cp, "%%ORVANTA CODEPAGE: 1252; Western \n"));
    EXPECT_EQ(cp.name, "Western");
    // Without the semicolon the file is refused, even though a good mapping line follows; the next
    // case lacks the colon after CODEPAGE.
    EXPECT_FALSE(loadText(cp, "%%ORVANTA CODEPAGE: 1252 Western\n0x41 0x41\n"));
    EXPECT_FALSE(loadText(cp, "%%ORVANTA CODEPAGE 1252;Western\n"));
    EXPECT_FALSE(loadText(cp, ""));
    EXPECT_FALSE(cp.load(nullptr));

    ASSERT_TRUE(loadText(cp, "%%ORVANTA CODEPAGE: x;y;Name\r\n"
                             "%%GROUP:  Windows \n"
                             "%%Source: the registry\n"
                             "% a comment 0x42 0x42\n"
                             "\n"
                             "0x41 0x0041 trailing text\n"
                             "66 0x263A\n"
                             "0101 0x00C1\n" // octal 65: overwrites the first line
                             "0x8140 0x3000\n"
                             "0x81FF 0x3001\n"
                             "0x1000000 65\n"
                             "-1 65\n"
                             "  0x43\t0x0043\n"
                             "garbage 1 2\n"
                             "0x44\n"
                             "0x90A0 0x4E00"));
    // The name starts after the first semicolon, so "x;y;Name" keeps its second one. The \r of the
    // line end is not part of it.
    EXPECT_EQ(cp.name, "y;Name");
    EXPECT_EQ(cp.group, "Windows");
    EXPECT_EQ(cp.source, "the registry");
    // Loading leaves the index at -1; CustomCodepages::sort() is what numbers the entries.
    EXPECT_EQ(cp.index, -1);
    // Element 0 is not a code: code c is stored at c + 1, as in the lines below.
    EXPECT_EQ(cp.table[0], 0u);
    EXPECT_EQ(cp.table[0x41 + 1], 0xC1u);
    // The code 66 was written in decimal and is 0x42.
    EXPECT_EQ(cp.table[0x42 + 1], 0x263Au);
    EXPECT_EQ(cp.table[0x43 + 1], 0x43u);
    // A line with a code but no Unicode value maps nothing, and 0 stands for unmapped.
    EXPECT_EQ(cp.table[0x44 + 1], 0u);
    // 0x8140 and 0x81FF share the page of lead byte 0x81, and 0x90A0 opens the second, although
    // its line has no line end. The codes 0x1000000 and -1 are out of range and add no page.
    ASSERT_EQ(cp.pages.size(), 2u);
    EXPECT_EQ(cp.pages[0].page, 0x81);
    EXPECT_EQ(cp.pages[1].page, 0x90);
    const CustomCodepage::Page* p = cp.findPage(0x81);
    ASSERT_NE(p, nullptr);
    // A two-byte code splits into page and position: 0x8140 is entry 0x40 of page 0x81.
    EXPECT_EQ(p->codes[0x40], 0x3000u);
    EXPECT_EQ(p->codes[0xFF], 0x3001u);
    EXPECT_EQ(p->codes[0x41], 0u);
    EXPECT_EQ(cp.findPage(0x10000), nullptr);
    EXPECT_EQ(cp.findPage(0x90)->codes[0xA0], 0x4E00u);

    // a fresh load forgets the earlier one; the copy is deep
    CustomCodepage copy = cp;
    // The part before the semicolon may be empty. Loading into a used object has to reset the
    // table, the pages and the group, while the copy taken before keeps its own page.
    ASSERT_TRUE(loadText(cp, "%%ORVANTA CODEPAGE: ;Other\n"));
    EXPECT_TRUE(cp.pages.empty());
    EXPECT_EQ(cp.group, "");
    EXPECT_EQ(cp.table[0x42 + 1], 0u);
    EXPECT_EQ(copy.findPage(0x81)->codes[0x40], 0x3000u);
}

TEST_F(Registries, FolderTreeLoadsOnlyCodepageFilesAndTheFirstOfAName)
{
    std::string folder = makeFolder("cpg_tree");
    mkdir((folder + "/sub").c_str(), 0775);
    // The extension is matched without regard to case, so .CPG counts and .txt does not. bad.cpg
    // is skipped for its missing header without making the whole load fail.
    writeFile(folder + "/Latin.CPG", "%%ORVANTA CODEPAGE: 1;Latin\n0x41 0x41\n");
    writeFile(folder + "/Latin.txt", "%%ORVANTA CODEPAGE: 1;Latin text\n");
    writeFile(folder + "/bad.cpg", "no header\n");
    writeFile(folder + "/sub/Deep.cpg", "%%ORVANTA CODEPAGE: 1;Deep\n");
    writeFile(folder + "/sub/Twin.cpg", "%%ORVANTA CODEPAGE: 1;Twin\n0x41 0x1\n");
    // The two Twin files map 0x41 differently, but only one may be registered. The test checks the
    // number of entries, not which of the two was kept.
    writeFile(folder + "/Twin.cpg", "%%ORVANTA CODEPAGE: 1;Twin\n0x41 0x2\n");
    EXPECT_TRUE(CustomCodepages::T.load(folder));
    std::set<std::string> names;
    for (const CustomCodepage& cp : CustomCodepages::T)
        names.insert(cp.name);
    EXPECT_EQ(names, (std::set<std::string>{"Latin", "Deep", "Twin"}));
    EXPECT_EQ(CustomCodepages::T.size(), 3u);
    EXPECT_FALSE(CustomCodepages::T.load(folder + "/missing"));
}

TEST_F(Registries, SortOrderAndLookups)
{
    // Entries go straight into the registry without an index, which leaves the numbering to
    // sort().
    auto add = [](const char* name, const char* group) {
        CustomCodepage cp;
        cp.name = name;
        cp.group = group;
        CustomCodepages::T.push_back(cp);
    };
    add("Mac Roman", "");
    add("IBM 850", "");
    add("Arabic", "");
    add("Beta", "Windows");
    add("Alpha", "Windows");
    add("Zulu", "ISO");
    CustomCodepages::T.sort();
    std::vector<std::string> order;
    for (const CustomCodepage& cp : CustomCodepages::T)
        order.push_back(cp.name);
    // Groups come first in alphabetical order, and names are sorted inside each group. "IBM 850"
    // has no group but sorts as if in one called IBM, ahead of ISO and Windows; the other entries
    // without a group come last, by name.
    EXPECT_EQ(order, (std::vector<std::string>{"IBM 850", "Zulu", "Alpha", "Beta", "Arabic", "Mac Roman"}));
    for (size_t i = 0; i < CustomCodepages::T.size(); ++i)
        EXPECT_EQ(CustomCodepages::T[i].index, int(i));
    EXPECT_EQ(CustomCodepages::T[0].group, ""); // the "IBM" group is only an order

    // 77 is a value no lookup here would return, so it shows that a miss leaves the caller's index
    // untouched. The lookup is case-sensitive, and a null index pointer is accepted.
    int index = 77;
    // Comparing addresses shows that the result points into the registry itself, not at a copy.
    EXPECT_EQ(CustomCodepages::T.findCodepage("Alpha", &index), &CustomCodepages::T[2]);
    EXPECT_EQ(index, 2);
    index = 77;
    EXPECT_EQ(CustomCodepages::T.findCodepage("alpha", &index), nullptr);
    EXPECT_EQ(index, 77);
    EXPECT_NE(CustomCodepages::T.findCodepage("Zulu", nullptr), nullptr);
    EXPECT_EQ(CustomCodepages::T.findCodepage(5)->name, "Mac Roman");
    EXPECT_EQ(CustomCodepages::T.findCodepage(6), nullptr);
    EXPECT_EQ(CustomCodepages::T.findCodepage(-1), nullptr);
}

// The shipped definition files load, and each maps its codes as the codec named in its source
// note decodes them.
TEST_F(Registries, ShippedCodepagesAgreeWithPythonsCodecs)
{
    ASSERT_TRUE(CustomCodepages::T.load(std::string(ORVANTA_DATA_DIR) + "/codepage"));
    ASSERT_GE(CustomCodepages::T.size(), 50u);
    // Sorted before the argument list is built: both loops below walk the registry in the same
    // order, and that alone ties an output line to its code page.
    CustomCodepages::T.sort();
    for (const char* name : {"MacOS Roman", "MacOS Japanese (Shift-JIS-based)", "MacOS Chinese Traditional (EUC-TW-based)",
                             "MacOS Korean (EUC-KR-based)", "MacOS Arabic", "MacOS Greek", "MacOS Cyrillic",
                             "MacOS Chinese Simplified (EUC-CN-based)", "MacOS Central Europe"})
        EXPECT_NE(CustomCodepages::T.findCodepage(name, nullptr), nullptr) << name;

    std::string codecs;
    for (const CustomCodepage& cp : CustomCodepages::T) {
        // The codec name runs from the end of this prefix to the next space. If no space follows,
        // find() gives npos and substr() takes the rest of the note.
        const std::string prefix = "Python codec ";
        ASSERT_EQ(cp.source.rfind(prefix, 0), 0u) << cp.name;
        codecs += cp.source.substr(prefix.size(), cp.source.find(' ', prefix.size()) - prefix.size()) + " ";
    }
    // Python tries the 256 single bytes, then lead bytes 0x81 to 0xFF with trail bytes 0x21 to
    // 0xFF. Codes that fail to decode or give more than one character are left out, so for a
    // single-byte codec no two-byte pair is printed. Each pair is decimal: 0x8140 decoded as
    // U+3000 is printed as 33088:12288.
    std::istringstream out(runPython("import sys\n"
                                     "for c in sys.argv[1:]:\n"
                                     "    m = []\n"
                                     "    for code in list(range(256)) + [l * 256 + t for l in range(0x81, 0x100) for t in range(0x21, 0x100)]:\n"
                                     "        b = bytes([code]) if code < 256 else bytes([code >> 8, code & 255])\n"
                                     "        try: s = b.decode(c)\n"
                                     "        except UnicodeDecodeError: continue\n"
                                     "        if len(s) == 1: m.append('%d:%d' % (code, ord(s)))\n"
                                     "    print(' '.join(m))\n",
                                     codecs));
    for (const CustomCodepage& cp : CustomCodepages::T) {
        std::string line;
        ASSERT_TRUE(std::getline(out, line)) << cp.name;
        std::istringstream pairs(line);
        std::string pair;
        size_t multi = 0;
        while (pairs >> pair) {
            unsigned code = unsigned(std::stoul(pair.substr(0, pair.find(':'))));
            unsigned unicode = unsigned(std::stoul(pair.substr(pair.find(':') + 1)));
            // Stays 0 when a two-byte code has no page, so a missing page is reported as a
            // mismatch below.
            unsigned have = 0;
            if (code < 256) {
                have = cp.table[code + 1];
            } else if (const CustomCodepage::Page* p = cp.findPage(int(code >> 8))) {
                have = p->codes[code & 0xFF];
                ++multi;
            }
            if (have != unicode) {
                ADD_FAILURE() << cp.name << " code " << code << ": " << have << " instead of " << unicode;
                // One report per code page is enough. Stopping here also leaves multi short, so
                // the count check after the loop may fail as well.
                break;
            }
        }
        // The check in the other direction: the loop above only sees codes Python decodes, so a
        // page entry the codec does not have shows up as mapped being larger than multi.
        size_t mapped = 0;
        for (const CustomCodepage::Page& p : cp.pages)
            for (unsigned u : p.codes)
                mapped += u != 0;
        EXPECT_EQ(mapped, multi) << cp.name;
    }
}

TEST_F(Registries, RangeFileLines)
{
    std::string path = testing::TempDir() + std::to_string(::getpid()) + "_uranges_test.dat";
    // Each line tries one rule. Entries that come out as headings have a name directly after its
    // comma, while a blank there makes a plain range. Empty fields are skipped and a field after
    // the name is ignored. A reversed range, a single number and a negative start are dropped, but
    // text that is no number reads as 0, so "zz,0x10" covers 0 to 0x10.
    writeFile(path, "%%ORVANTA UNICODE RANGES version 1\n"
                    "% comment\n"
                    "0x0000,0x007F,Basic Latin\n"
                    "0x0000, 0x007F, Basic Latin  \n"
                    "0x0100,0x00FF,Bad\n"
                    "0x0180,0x024F\n"
                    ",,0x0250,,0x02AF,Latin IPA Extensions,ignored\n"
                    "0x0300,0x036F,   \n"
                    "12\n"
                    "-5,3,Negative\n"
                    "zz,0x10,Nothing numeric\n"
                    "0x1D00,0x1D7F,Phonetic\n"
                    "0x1E00,0x1EFF,Latin\n");
    ASSERT_TRUE(CustomRange::loadRanges(path));
    struct Expect {
        const char* name;
        int first, last;
        bool heading;
    };
    const Expect expect[] = {
        {"Basic Latin", 0, 0x7F, true},        {"Basic Latin", 0, 0x7F, false},
        {"Bad", 0x180, 0x24F, false},          // two tokens: the name of the last named line
        {"Latin IPA Extensions", 0x250, 0x2AF, true}, {"", 0x300, 0x36F, false},
        {"Nothing numeric", 0, 0x10, true},    {"Phonetic", 0x1D00, 0x1D7F, true},
        {"Latin", 0x1E00, 0x1EFF, true},
    };
    ASSERT_EQ(CustomRange::T.size(), sizeof expect / sizeof expect[0]);
    for (size_t i = 0; i < CustomRange::T.size(); ++i) {
        EXPECT_EQ(CustomRange::T[i].name, expect[i].name) << i;
        EXPECT_EQ(CustomRange::T[i].first, expect[i].first) << i;
        EXPECT_EQ(CustomRange::T[i].last, expect[i].last) << i;
        EXPECT_EQ(CustomRange::T[i].heading, expect[i].heading) << i;
    }
    // For a heading, findRange() compares the name without its first word: "Latin IPA Extensions"
    // is found as "IPA Extensions" and not by its full name.
    EXPECT_EQ(CustomRange::findRange("IPA Extensions"), 3);
    EXPECT_EQ(CustomRange::findRange("Latin IPA Extensions"), -1);
    EXPECT_EQ(CustomRange::findRange("Basic Latin"), 1); // the heading's compared name is "Latin"
    // Entry 7 is also called "Latin", but the first match wins, and that is the "Basic Latin"
    // heading at 0.
    EXPECT_EQ(CustomRange::findRange("Latin"), 0);
    EXPECT_EQ(CustomRange::findRange("Phonetic"), 6); // a heading without a space keeps its name
    EXPECT_EQ(CustomRange::findRange("Cyrillic"), -1);

    size_t before = CustomRange::T.size();
    // Loading again into the filled registry is refused and must not append anything.
    EXPECT_FALSE(CustomRange::loadRanges(path));
    EXPECT_EQ(CustomRange::T.size(), before);
}

TEST_F(Registries, RangeFileRefusals)
{
    EXPECT_FALSE(CustomRange::loadRanges(testing::TempDir() + std::to_string(::getpid()) + "_no_such_ranges.dat"));
    std::string path = testing::TempDir() + std::to_string(::getpid()) + "_uranges_bad.dat";
    // The first line reads RANGE instead of RANGES, which is enough to refuse the file; the valid
    // range after it must not be registered.
    writeFile(path, "%%ORVANTA UNICODE RANGE\n0x0000,0x007F,Basic Latin\n");
    EXPECT_FALSE(CustomRange::loadRanges(path));
    EXPECT_TRUE(CustomRange::T.empty());
}

// The shipped range file holds one group per OS/2 Unicode-range bit in bit order, so the bits of
// a font follow from its code points; they agree with fontTools' recalcUnicodeRanges.
TEST_F(Registries, UnicodeRangeBitsAgreeWithFontTools)
{
    ASSERT_TRUE(CustomRange::loadRanges(std::string(ORVANTA_DATA_DIR) + "/uranges.dat"));
    // Holds the OS/2 bit for each range, by registry index. A heading starts the next bit and the
    // plain ranges after it share that bit. Counting starts at -1, so the first heading gets bit
    // 0, and a heading added or lost in the file would shift all later bits.
    std::vector<int> bitOf;
    int bit = -1;
    for (const CustomRange& r : CustomRange::T) {
        bit += r.heading ? 1 : 0;
        bitOf.push_back(bit);
    }
    EXPECT_EQ(bit, 122);
    EXPECT_EQ(CustomRange::T[0].name, "Latin Basic Latin");
    EXPECT_EQ(CustomRange::findRange("Basic Latin"), 0);
    EXPECT_EQ(CustomRange::findRange("Cyrillic Supplement"), CustomRange::findRange("Cyrillic") + 1);

    const char* fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansLinearB-Regular.ttf",
        "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/unifont/unifont.otf",
        "/usr/share/fonts/opentype/unifont/unifont_upper.otf",
    };
    std::string args;
    int present = 0;
    for (const char* f : fonts)
        if (std::ifstream(f)) {
            // Only fonts installed on the machine are passed on, and at least three are required
            // so that the comparison cannot pass without any data.
            args += std::string(f) + " ";
            ++present;
        }
    ASSERT_GE(present, 3);
    // Prints three lines per font: its path, the expected bits and the code points of its Unicode
    // cmap tables. fontNumber=0 selects the first font of a .ttc collection.
    std::istringstream out(runPython("import sys\n"
                                     "from fontTools.ttLib import TTFont\n"
                                     "for path in sys.argv[1:]:\n"
                                     "    font = TTFont(path, fontNumber=0, lazy=True)\n"
                                     "    codes = set()\n"
                                     "    for t in font['cmap'].tables:\n"
                                     "        if t.isUnicode(): codes.update(t.cmap.keys())\n"
                                     "    bits = font['OS/2'].recalcUnicodeRanges(font)\n"
                                     "    print(path)\n"
                                     "    print(' '.join(map(str, sorted(bits))))\n"
                                     "    print(' '.join(map(str, sorted(codes))))\n",
                                     args));
    std::string path, bitsLine, codesLine;
    int checked = 0;
    // Reads a font's three lines as one record. If the output ends early the loop stops, and the
    // final count against present catches it.
    while (std::getline(out, path) && std::getline(out, bitsLine) && std::getline(out, codesLine)) {
        std::set<int> expect, have;
        std::istringstream b(bitsLine), c(codesLine);
        int v;
        while (b >> v)
            expect.insert(v);
        long cp;
        size_t codes = 0;
        while (c >> cp) {
            ++codes;
            // Goes on after a hit, so a code point lying in several ranges sets the bit of each.
            for (size_t i = 0; i < CustomRange::T.size(); ++i)
                if (cp >= CustomRange::T[i].first && cp <= CustomRange::T[i].last)
                    have.insert(bitOf[i]);
            if (cp >= 0x10000)
                have.insert(57); // beyond the BMP, as the OS/2 table defines that bit
        }
        // Guards against an empty comparison: with no code points read, two empty sets of bits
        // would agree.
        EXPECT_GT(codes, 50u) << path;
        EXPECT_EQ(have, expect) << path;
        ++checked;
    }
    EXPECT_EQ(checked, present);
}
