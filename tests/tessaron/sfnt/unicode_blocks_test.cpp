// The Unicode block and code-page tables of the OS/2 range bits, and the automatic range choice of the
// font-info page.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/Cmap.h"
#include "tessaron/sfnt/CodePages.h"
#include "tessaron/sfnt/UnicodeBlocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// Runs the script with the configured interpreter and returns what it prints. If the temporary
// file or the pipe cannot be opened the result is empty, which the caller notices by the number of
// rows it parsed.
std::string runPython(std::string const& script) {
    char path[] = "/tmp/orvanta_blocks_XXXXXX";
    // mkstemp writes the chosen name over the X characters, so path has to be a writable array and
    // not a pointer to a literal.
    int fd = mkstemp(path);
    if (fd < 0)
        return {};
    FILE* f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    // Closing flushes the buffered script to disk; it must happen before the interpreter opens the
    // file.
    fclose(f);
    std::string out;
    if (FILE* p = popen((std::string(ORVANTA_PYTHON) + " " + path).c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    std::remove(path);
    return out;
}

// A font whose glyphs map the given code points, one glyph each.
struct TestFont {
    ts::Font font;
    explicit TestFont(std::vector<unsigned> const& codes) {
        int i = 0;
        for (unsigned u : codes) {
            auto* g = new ts::Glyph("g" + std::to_string(i++));
            g->addUnicode(u);
            font.addGlyph(g);
        }
        // Done once, after the last glyph is added, so that the maps cover the whole font.
        font.rebuildMaps();
    }
};

std::vector<bool> autoRanges(std::vector<unsigned> const& codes, int divisor) {
    TestFont f(codes);
    // The bits start out true, so each false in the result was cleared by the call and is not left
    // over from the initial value.
    std::vector<bool> bits(128, true);
    ot::tCmap::autoRanges(&f.font, bits, divisor);
    return bits;
}

// Returns n consecutive code points; run(0x20, 13) covers 0x20 to 0x2C.
std::vector<unsigned> run(unsigned first, unsigned n) {
    std::vector<unsigned> v;
    for (unsigned i = 0; i < n; ++i)
        v.push_back(first + i);
    return v;
}

} // namespace

TEST(UnicodeBlocks, RowsFollowTheOpenTypeAssignmentAndTheUnicodeBlocks) {
    // fontTools' table of the OpenType range bits gives each block's bit and range
    std::string const script = R"(
from fontTools.ttLib.tables import O_S_2f_2 as o
for bit, blocks in enumerate(o.OS2_UNICODE_RANGES):
    for name, (a, b) in blocks:
        print('%d %d %d %s' % (bit, a, b, name.lower()))
)";
    std::istringstream lines(runPython(script));
    // Keyed by the lower-case name, because the two tables may differ in capital letters.
    std::map<std::string, std::tuple<int, uint32_t, uint32_t>> known;
    for (std::string l; std::getline(lines, l);) {
        std::istringstream w(l);
        int bit;
        uint32_t a, b;
        w >> bit >> a >> b;
        std::string name;
        std::getline(w, name);
        // Reading b stops in front of the space, so the rest of the line begins with it and
        // substr(1) drops it.
        known[name.substr(1)] = {bit, a, b};
    }
    // Stops here if the script gave no usable output, before every block is reported as unknown.
    ASSERT_GT(known.size(), 160u);
    ASSERT_EQ(ot::unicodeBlockCount(), 168u);
    // Holds the last code point of the row before. Each first must be greater, which proves that
    // the rows ascend and do not overlap; row 0 is left out because it has no predecessor.
    uint32_t previous = 0;
    for (std::size_t i = 0; i < ot::unicodeBlockCount(); ++i) {
        auto const& b = ot::unicodeBlock(i);
        std::string name = b.name;
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto it = known.find(name);
        ASSERT_NE(it, known.end()) << b.name;
        EXPECT_EQ(std::get<0>(it->second), b.bit) << b.name;
        EXPECT_EQ(std::get<1>(it->second), b.first) << b.name;
        EXPECT_EQ(std::get<2>(it->second), b.last) << b.name;
        // Bit 57 marks characters outside plane 0 and is no single block, so no row may carry it.
        // The automatic ranges test below covers how it gets set.
        EXPECT_NE(b.bit, 57) << b.name;
        EXPECT_GE(b.count, 1) << b.name;
        // The count is the number of characters the coverage is measured against, so it cannot
        // exceed the size of the block.
        EXPECT_LE(uint32_t(b.count), b.last - b.first + 1) << b.name;
        if (i > 0) {
            EXPECT_GT(b.first, previous) << b.name;
        }
        previous = b.last;
    }
    struct Telling {
        char const* name;
        int count;
    };
    // A spot check of the counts. Hangul Jamo and the CJK ideographs have a count of 1 in spite of
    // their size, so a single character is enough to claim them.
    Telling const telling[] = {{"Basic Latin", 128},  {"Greek and Coptic", 135},
                               {"Arabic", 255},       {"Syriac", 77},
                               {"Hangul Jamo", 1},    {"CJK Unified Ideographs", 1},
                               {"Yi Syllables", 1165}, {"Specials", 5},
                               {"Mathematical Alphanumeric Symbols", 996}};
    for (auto const& t : telling) {
        bool found = false;
        for (std::size_t i = 0; i < ot::unicodeBlockCount(); ++i)
            if (std::string(ot::unicodeBlock(i).name) == t.name) {
                EXPECT_EQ(ot::unicodeBlock(i).count, t.count) << t.name;
                found = true;
            }
        EXPECT_TRUE(found) << t.name;
    }
}

TEST(UnicodeBlocks, CodePageTests) {
    ASSERT_EQ(ot::codePageTestCount(), 12u);
    // U+0E01 is the first Thai letter and bit 16 is the Thai code page. Row 10 names a second code
    // point, while row 3 has 0 there.
    EXPECT_EQ(ot::codePageTest(9).bit, 16);
    EXPECT_EQ(ot::codePageTest(9).first, 0x0E01u);
    EXPECT_EQ(ot::codePageTest(10).second, 0x0131u);
    EXPECT_EQ(ot::codePageTest(3).second, 0u);
}

TEST(UnicodeBlocks, AutomaticRanges) {
    struct Case {
        char const* what;
        std::vector<unsigned> codes;
        int divisor;
        std::vector<int> bits; // every bit set
    };
    // The expectations fit one rule: a bit is set when the mapped characters outnumber count /
    // divisor in whole numbers. For Basic Latin 128 / 10 is 12, so 13 characters set it and 12 do
    // not. For the ideographs 1 / 10 is 0, so one is enough. With divisor 1 even all 128 fall
    // short, and divisor 0 behaves the same instead of dividing by zero.
    std::vector<Case> const cases = {
        {"13 of 128 Basic Latin with divisor 10", run(0x20, 13), 10, {0}},
        {"12 of 128 Basic Latin with divisor 10", run(0x20, 12), 10, {}},
        {"one ideograph", {0x4E00}, 10, {59}},
        {"divisor 1 needs every character and one more", run(0x20, 95), 1, {}},
        {"divisor 0 taken as 1", run(0, 128), 0, {}},
        {"an emoji sets bit 57 alone", {0x1F600}, 10, {57}},
        {"a code point of plane 3 sets nothing", {0x30000}, 10, {}},
        {"one private use character of plane 16", {0x100000}, 10, {90}},
    };
    for (auto const& c : cases) {
        auto bits = autoRanges(c.codes, c.divisor);
        // Collects the numbers of the set bits, so a failure prints a short list and not 128
        // booleans.
        std::vector<int> set;
        for (int i = 0; i < 128; ++i)
            if (bits[i])
                set.push_back(i);
        EXPECT_EQ(set, c.bits) << c.what;
    }
    // A null font is accepted and clears every bit.
    std::vector<bool> bits(128, true);
    ot::tCmap::autoRanges(nullptr, bits, 10);
    EXPECT_EQ(std::count(bits.begin(), bits.end(), true), 0);
}
