// The Apple kern table reader: format-0 pairs against fontTools, class subtables against their matrices.
#include "tessaron/aat/AATKerningReader.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// Builds binary tables in memory. Numbers are appended high byte first, as sfnt tables store them,
// and each method returns the object so that fields can be chained in file order.
struct Bytes {
    std::string b;
    Bytes& u16(unsigned v) {
        b.push_back(char(v >> 8));
        // The conversion to char keeps just the low eight bits.
        b.push_back(char(v));
        return *this;
    }
    Bytes& u8(unsigned v) {
        b.push_back(char(v));
        return *this;
    }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Bytes& raw(const std::string& s) {
        b += s;
        return *this;
    }
};

// The position is the glyph index used throughout the tests: A is 1, V is 2, T is 3 and o is 4.
const std::vector<std::string> kGlyphs = {".notdef", "A", "V", "T", "o"};

otl::GlyphOrder order() {
    otl::GlyphOrder o;
    std::list<std::string> names(kGlyphs.begin(), kGlyphs.end());
    o.addIndices(names, {0, 1, 2, 3, 4});
    return o;
}

// A pair as the glyph indices of its two groups.
using GroupPair = std::tuple<std::set<int>, std::set<int>, int>;

// Turns a group's glyph IDs back into glyph indices, so expectations do not depend on how IDs are
// assigned. An unknown group gives an empty set.
std::set<int> indices(const ts::Kerning& k, unsigned group, const otl::GlyphOrder& o) {
    std::set<int> out;
    const ts::KerningGlyphGroup* g = k.groups.getGroupConst(group);
    if (g)
        for (unsigned id : g->glyphSet)
            out.insert(o.indexByGlyphID(id));
    return out;
}

// Describes each pair by the contents of its groups, because group IDs and pair order are up to
// the reader. It also checks that both sides of every pair really refer to groups.
std::set<GroupPair> groupPairs(const ts::Kerning& k, const otl::GlyphOrder& o) {
    std::set<GroupPair> out;
    for (const auto& p : k.pairs) {
        EXPECT_EQ(p.first.left.mode, ts::groupMode);
        EXPECT_EQ(p.first.right.mode, ts::groupMode);
        out.insert({indices(k, p.first.left.id, o), indices(k, p.first.right.id, o), int(p.second)});
    }
    return out;
}

struct Read {
    std::vector<ot::AATKernPair> pairs;
    ts::Kerning kerning;
};

// Runs the reader over an in-memory table. Format-0 pairs arrive in `pairs`, class kerning in
// `kerning`.
Read readTable(const std::string& table) {
    std::istringstream in(table);
    ot::Stream s(&in);
    Read r;
    ot::AATKerningReader(&s).read(r.pairs, r.kerning, order(), false);
    return r;
}

std::string table(const std::vector<std::string>& subtables) {
    Bytes t;
    // Apple's header has a 32-bit version and a 32-bit subtable count. The count is taken from the
    // list, so tests that need a wrong one overwrite bytes 4 to 7 afterwards.
    t.u32(0x00010000).u32(uint32_t(subtables.size()));
    for (const std::string& s : subtables)
        t.raw(s);
    return t.b;
}

// Three left classes (A, V, T) by row offsets, three right classes (V, T, o) by a row width of 6.
std::string format2(unsigned coverage, const std::vector<int>& matrix, unsigned arrayAt = 36) {
    Bytes s;
    // The 36 bytes before the matrix are 8 of subtable header, 8 of row width and offsets, and 10
    // for each class table; nine 16-bit values add 18. The length stays 54 even when a test passes
    // a shorter matrix.
    s.u32(36 + 18).u16(coverage).u16(0);
    s.u16(6).u16(16).u16(26).u16(arrayAt);
    // Left values are offsets of whole rows from the subtable start and right values are byte
    // offsets within a row, so their sum locates a value. V and o give 42 + 4 = 46, and (46 - 36)
    // / 2 = 5 is the matrix entry holding -30.
    s.u16(1).u16(3).u16(arrayAt).u16(arrayAt + 6).u16(arrayAt + 12);
    s.u16(2).u16(3).u16(0).u16(2).u16(4);
    for (int v : matrix)
        s.u16(unsigned(v) & 0xFFFF);
    return s.b;
}

// A format-3 subtable of the given values, per-glyph classes and class-by-class kern indices.
std::string format3(const std::vector<int>& values, const std::vector<unsigned>& leftClass,
                    const std::vector<unsigned>& rightClass, unsigned leftCount, unsigned rightCount,
                    const std::vector<unsigned>& kernIndex) {
    Bytes s;
    Bytes body;
    // Glyph count, value count, the two class counts and a zero flags byte. The arrays follow in
    // the fixed order values, left classes, right classes, kern indices.
    body.u16(unsigned(leftClass.size())).u8(unsigned(values.size())).u8(leftCount).u8(rightCount).u8(0);
    for (int v : values)
        body.u16(unsigned(v) & 0xFFFF);
    for (unsigned c : leftClass)
        body.u8(c);
    for (unsigned c : rightClass)
        body.u8(c);
    for (unsigned k : kernIndex)
        body.u8(k);
    // The length counts the 8-byte subtable header as well as the body.
    s.u32(uint32_t(8 + body.b.size())).u16(0x0003).u16(0).raw(body.b);
    return s.b;
}

TEST(AATKerning, Format0PairsEqualFontTools) {
    const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/aat_kern_fixture";
    // The script writes the table and, as text, the left, right and value triples to expect, so
    // the expectation does not come from the reader under test.
    const std::string cmd = "mkdir -p " + dir + " && " + ORVANTA_PYTHON + " " + ORVANTA_TEST_DATA_DIR +
                            "/aat/make_kern.py " + dir + "/kern.bin " + dir + "/kern.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream bin(dir + "/kern.bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    std::ifstream txt(dir + "/kern.txt");
    std::vector<std::tuple<int, int, int>> expected;
    for (int l, r, v; txt >> l >> r >> v;)
        expected.emplace_back(l, r, v);
    // Guards against an empty or unreadable text file, with which the comparison could pass
    // without testing anything.
    ASSERT_EQ(expected.size(), 3u);

    Read r = readTable(bytes);
    std::vector<std::tuple<int, int, int>> got;
    for (const ot::AATKernPair& p : r.pairs)
        got.emplace_back(p.left, p.right, p.value);
    // The vertical subtable's pair is not taken.
    EXPECT_EQ(got, expected);
    // Format 0 holds plain glyph pairs, so no class kerning may appear.
    EXPECT_TRUE(r.kerning.pairs.empty());
}

TEST(AATKerning, Format2ClassesBecomeGroupsAndPairs) {
    // Cross-stream horizontal subtables are read like ordinary ones.
    Read r = readTable(table({format2(0x4002, {0, -50, 10, 0, 0, -30, 20, 0, 0})}));
    // Groups are sorted by side and compared as sets of glyph sets, so neither their order nor
    // their IDs matter.
    std::set<std::set<int>> left, right;
    for (const ts::KerningGlyphGroup& g : r.kerning.groups)
        (g.mode == ts::KernLeft ? left : right).insert(indices(r.kerning, g.nameId, order()));
    EXPECT_EQ(left, (std::set<std::set<int>>{{1}, {2}, {3}}));
    EXPECT_EQ(right, (std::set<std::set<int>>{{2}, {3}, {4}}));
    // Of the nine matrix cells the five zeros give no pair. Entry 1 is row A, column T with -50,
    // and entry 6 is row T, column V with 20.
    EXPECT_EQ(groupPairs(r.kerning, order()), (std::set<GroupPair>{
                                                  {{1}, {3}, -50},
                                                  {{1}, {4}, 10},
                                                  {{2}, {4}, -30},
                                                  {{3}, {2}, 20},
                                              }));
}

TEST(AATKerning, Format2RowsPastTheSubtableMakeNoClasses) {
    std::string sub = format2(0x0002, {0, -50, 10, 0, 0, -30, 20, 0, 0});
    // T's row offset now points 60000 bytes past the array; the largest left value asks for 10000 classes.
    sub[24] = char(0xEA);
    sub[25] = char(0x84);
    Read r = readTable(table({sub}));
    // Three classes a side is the most the glyphs can fill; rows up to 10000 must not turn into
    // empty groups.
    EXPECT_LE(r.kerning.groups.size(), 6u);
    EXPECT_EQ(groupPairs(r.kerning, order()), (std::set<GroupPair>{
                                                  {{1}, {3}, -50},
                                                  {{1}, {4}, 10},
                                                  {{2}, {4}, -30},
                                              }));
}

TEST(AATKerning, Format3MatrixAndMergingOfLaterSubtables) {
    // Left class 0 holds glyphs 0, 3 and 4 and class 1 holds 1 and 2; right class 0 holds 0 and 3
    // and class 1 the rest. A cell is found at left class * 2 + right class, so kern indices 1, 2,
    // 9, 1 give -40, 25, nothing and -40.
    const std::vector<unsigned> leftClass = {0, 1, 1, 0, 0}, rightClass = {0, 1, 1, 0, 1};
    // Kern index 9 lies beyond the three values: no pair.
    const std::string first = format3({0, -40, 25}, leftClass, rightClass, 2, 2, {1, 2, 9, 1});
    // Has the same classes, but 77 in place of 25 and a zero value in the cell that had index 9,
    // which must still give no pair.
    const std::string second = format3({0, -40, 77}, leftClass, rightClass, 2, 2, {1, 2, 0, 1});
    Read one = readTable(table({first}));
    EXPECT_EQ(groupPairs(one.kerning, order()), (std::set<GroupPair>{
                                                    {{0, 3, 4}, {0, 3}, -40},
                                                    {{0, 3, 4}, {1, 2, 4}, 25},
                                                    {{1, 2}, {1, 2, 4}, -40},
                                                }));
    Read two = readTable(table({first, second}));
    // Groups with the same glyphs are reused, not added a second time.
    EXPECT_EQ(two.kerning.groups.size(), one.kerning.groups.size());
    // The later subtable's value wins for the same two groups.
    EXPECT_EQ(groupPairs(two.kerning, order()), (std::set<GroupPair>{
                                                    {{0, 3, 4}, {0, 3}, -40},
                                                    {{0, 3, 4}, {1, 2, 4}, 77},
                                                    {{1, 2}, {1, 2, 4}, -40},
                                                }));
}

TEST(AATKerning, SkippedAndBrokenSubtables) {
    // One class on each side and one value make exactly one pair, so a count of 1 shows that this
    // subtable was read.
    const std::string good = format3({-5}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 1, 1, {0});
    const std::string format1 = Bytes().u32(12).u16(0x0001).u16(0).u32(0xDEADBEEF).b;
    // The low byte of the coverage says format 3 in both this and the next subtable; the high bits
    // 0x8000 and 0x2000 mark vertical and variation kerning. Each has a correct length, so the
    // reader can step over it to the next one.
    const std::string vertical = Bytes().u32(8 + 6).u16(0x8003).u16(0).u16(5).u8(1).u8(1).u8(1).u8(0).b;
    const std::string variation = Bytes().u32(8 + 6).u16(0x2003).u16(0).u16(5).u8(1).u8(1).u8(1).u8(0).b;
    const struct {
        const char* what;
        std::string bytes;
        // The number of class pairs that must come out, including those read before a broken
        // subtable.
        size_t pairs;
    } cases[] = {
        {"no subtables", table({}), 0},
        {"format 1 skipped by its length", table({format1, good}), 1},
        {"vertical and variation skipped", table({vertical, variation, good}), 1},
        {"zero length stops", table({good, Bytes().u32(0).u16(3).u16(0).b, good}), 1},
        {"truncated keeps the earlier", table({good, good.substr(0, 12)}), 1},
        {"count beyond the subtables", table({good}).replace(4, 4, std::string("\xFF\xFF\xFF\xFF", 4)), 1},
        {"format 2 array past the end", table({format2(2, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0xFFF0)}), 0},
        {"format 2 length past the file", table({format2(2, {1}).replace(0, 4, std::string("\x7F\0\0\0", 4))}), 0},
    };
    for (const auto& c : cases) {
        Read r = readTable(c.bytes);
        EXPECT_EQ(r.kerning.pairs.size(), c.pairs) << c.what;
    }
}

} // namespace
