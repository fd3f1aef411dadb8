// cmap subtables: building from glyph codes, lookups, every format read, formats 4, 6, 12, 14 written,
// with fontTools as the independent reader of what is written and of real fonts.
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/CmapSubtable.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include "tessaron/sfnt/sfnt_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using sfnttest::bytes;
using sfnttest::be16;
using sfnttest::be32;
using sfnttest::codeOf;
using sfnttest::runPython;
using sfnttest::hex;

using Codes = std::vector<std::vector<int64_t>>;
using Map = std::map<uint32_t, uint32_t>;

// Wraps one written subtable into a cmap table, as fontTools needs it.
std::string cmapWith(ot::CmapSubtable& sub) {
    // The table header is 4 bytes and its single encoding record 8, so the subtable starts at 12.
    // Its length is known only from the write position after put, which is why putLength comes
    // last.
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&io);
    s.us(0);
    s.us(1);
    s.us(sub.platformID);
    s.us(sub.encodingID);
    s.ul(12);
    sub.offset = 12;
    sub.put(&s);
    sub.length = static_cast<uint32_t>(s.tellp()) - 12;
    sub.putLength(&s, 0);
    return io.str();
}

// What fontTools reads from a cmap table: "code glyph" lines of the first subtable's mapping, glyph 0 left
// out; format 14 gives "V selector code glyph" with glyph -1 for default sequences.
std::string const kDecompile = R"(
import sys
from fontTools.ttLib import TTFont, newTable
f = TTFont(); f.setGlyphOrder(['g%d' % i for i in range(65536)])
c = newTable('cmap'); c.decompile(bytes.fromhex(open(sys.argv[1]).read()), f)
t = c.tables[0]
print('F', t.format, 0 if t.format == 14 else t.language)
if t.format == 14:
    for sel, lst in sorted(t.uvsDict.items()):
        for uv, name in sorted(lst):
            print('V', sel, uv, -1 if name is None else int(name[1:]))
else:
    for code, name in sorted(t.cmap.items()):
        if name != 'g0':
            print(code, int(name[1:]))
)";

std::string fontToolsView(std::string const& table) {
    char path[] = "/tmp/orvanta_cmaphex_XXXXXX";
    int fd = mkstemp(path);
    std::string h = hex(table);
    // fdopen takes over the descriptor, so fclose both flushes the text and closes it. That must
    // happen before Python opens the file.
    FILE* f = fdopen(fd, "w");
    fputs(h.c_str(), f);
    fclose(f);
    std::string out = runPython(kDecompile, path);
    std::remove(path);
    return out;
}

std::string ourView(ot::CmapSubtable const& sub, std::size_t glyphs = 65536) {
    std::ostringstream o;
    o << "F " << sub.format << " " << sub.language << "\n";
    if (sub.format == 14) {
        for (auto const& vs : sub.variationSelectors) {
            // Default and non-default sequences are stored apart but printed as one list sorted by
            // code. additionalCount excludes the start itself, so {0x4E00, 2} expands to the three
            // codes 0x4E00 to 0x4E02.
            std::vector<std::pair<uint32_t, int>> all;
            for (auto const& r : vs.defaultUVS)
                for (uint32_t i = 0; i <= r.additionalCount; ++i)
                    all.emplace_back(r.startUnicodeValue + i, -1);
            for (auto const& m : vs.nonDefaultUVS)
                all.emplace_back(m.unicodeValue, m.glyphID);
            std::sort(all.begin(), all.end());
            for (auto const& p : all)
                o << "V " << vs.varSelector << " " << p.first << " " << p.second << "\n";
        }
        return o.str();
    }
    // The map sorts by code and keeps the last pair of a repeated code, since mappings may return
    // a code more than once.
    Map m;
    for (auto const& p : sub.mappings(glyphs))
        m[p.first] = p.second;
    for (auto const& p : m)
        o << p.first << " " << p.second << "\n";
    return o.str();
}

// Reads the subtable at subOffset with the end of the table as its limit. The format given to the
// constructor is only a start value, as get replaces it with the one in the data. The default
// offset fits what cmapWith writes and the 12 filler bytes of the handmade tables.
ot::CmapSubtable readBack(std::string const& table, uint32_t subOffset = 12) {
    std::istringstream is(table);
    ot::Stream s(&is);
    ot::CmapSubtable sub(3, 1, 0, 0);
    sub.offset = subOffset;
    sub.limit = static_cast<uint32_t>(table.size());
    sub.get(&s);
    return sub;
}

// The constructor only sets the ids and the format; the mapping comes from build, which takes one
// list of codes per glyph.
ot::CmapSubtable built(uint16_t format, Codes const& codes, bool remap = false) {
    ot::CmapSubtable sub(3, 1, 0, format);
    sub.build(codes, remap);
    return sub;
}

// Turns a code-to-glyph map into the per-glyph code lists that build expects. count must exceed
// the highest glyph in the map, because the index is not checked.
Codes glyphsFor(Map const& m, std::size_t count) {
    Codes codes(count);
    for (auto const& p : m)
        codes[p.second].push_back(p.first);
    return codes;
}

} // namespace

// ---- building ----

TEST(CmapSubtableBuild, ConsecutiveGlyphsGiveOneDeltaSegment) {
    // Codes 0x41 to 0x5A land on glyphs 10 to 35, hence the 36 glyph slots below.
    Map m;
    for (uint32_t i = 0; i < 26; ++i)
        m[0x41 + i] = 10 + i;
    auto sub = built(4, glyphsFor(m, 36));
    // One segment holds the whole run, the other is the closing segment at 0xFFFF.
    ASSERT_EQ(sub.ranges.size(), 2u);
    auto const& a = sub.ranges.front();
    EXPECT_EQ(a.start, 0x41u);
    EXPECT_EQ(a.end, 0x5Au);
    EXPECT_EQ(a.glyph, 10u);
    EXPECT_TRUE(a.glyphs.empty());
    auto const& z = sub.ranges.back();
    EXPECT_EQ(z.start, 0xFFFFu);
    EXPECT_EQ(z.glyph, 0u);

    // The idDelta array starts at 36: 12 bytes of cmap header, 14 of format 4 header, 4 of end
    // codes, 2 of padding and 4 of start codes. Its two entries fill the 4 bytes compared.
    std::string table = cmapWith(sub);
    // idDelta of the run is 10 - 0x41 modulo 65536, of the closing segment 1
    std::string idDeltas = table.substr(12 + 14 + 2 * 2 + 2 + 2 * 2, 4);
    EXPECT_EQ(idDeltas, bytes({0xFF, 0xC9, 0x00, 0x01}));
}

TEST(CmapSubtableBuild, ShortRunsBecomeGlyphArraySegments) {
    struct Case {
        char const* what;
        int run;         // consecutive codes on consecutive glyphs
        bool arrayForm;  // expected form of the first segment
    };
    // These two cases pin the threshold: a run of eight codes is still stored as a glyph array,
    // and from nine on it becomes a delta segment.
    for (Case c : {Case{"eight codes", 8, true}, Case{"nine codes", 9, false}}) {
        Map m;
        for (int i = 0; i < c.run; ++i)
            m[0x100 + i] = 3 + i;
        auto sub = built(4, glyphsFor(m, 20));
        ASSERT_EQ(sub.ranges.size(), 2u) << c.what;
        EXPECT_EQ(!sub.ranges.front().glyphs.empty(), c.arrayForm) << c.what;
        EXPECT_EQ(sub.ranges.front().end, uint32_t(0x100 + c.run - 1)) << c.what;
    }

    // The codes are consecutive but the glyphs 5, 9, 7 are not, so no single delta fits and the
    // segment lists its glyphs.
    auto sub = built(4, glyphsFor({{0x20, 5}, {0x21, 9}, {0x22, 7}}, 10));
    ASSERT_EQ(sub.ranges.size(), 2u);
    EXPECT_EQ(sub.ranges.front().start, 0x20u);
    EXPECT_EQ(sub.ranges.front().end, 0x22u);
    EXPECT_EQ(sub.ranges.front().glyphs, (std::vector<uint16_t>{5, 9, 7}));
}

TEST(CmapSubtableBuild, MappedFFFFNeedsNoClosingSegment) {
    // The segment for the mapped code 0xFFFF itself ends the list, so the count stays at two
    // rather than three.
    auto sub = built(4, glyphsFor({{0x41, 1}, {0xFFFF, 2}}, 3));
    ASSERT_EQ(sub.ranges.size(), 2u);
    EXPECT_EQ(sub.ranges.back().start, 0xFFFFu);
    EXPECT_EQ(sub.ranges.back().glyph, 2u);
}

TEST(CmapSubtableBuild, LaterGlyphWinsAndNegativeCodesAreSkipped) {
    // The position in the outer list is the glyph index. Glyphs 1 and 2 both claim 0x41, and glyph
    // 2 gets it.
    auto sub = built(12, {{}, {0x41, -1}, {0x41, 0x1F600}});
    EXPECT_EQ(sub.value(0x41), 2u);
    EXPECT_EQ(sub.value(0x1F600), 2u);
    EXPECT_TRUE(sub.hasBMP);
    EXPECT_TRUE(sub.hasSupplementary);
    // One range for each of the two isolated codes: format 12 gets no closing segment.
    ASSERT_EQ(sub.ranges.size(), 2u);
}

TEST(CmapSubtableBuild, SymbolCodesAlsoMapTheirCodePageCodes) {
    // U+F041 gives U+0041; U+F080 gives the euro sign; U+F081 has no code page character; U+F042
    // gives nothing because another glyph already has U+0042.
    auto sub = built(4, {{}, {0xF041}, {0xF080}, {0xF081}, {0xF042}, {0x42}}, true);
    EXPECT_EQ(sub.value(0x41), 1u);
    EXPECT_EQ(sub.value(0x20AC), 2u);
    EXPECT_EQ(sub.value(0x81), 0u);
    EXPECT_EQ(sub.value(0x42), 5u);
    EXPECT_EQ(sub.value(0xF042), 4u);

    // The same symbol code without the remap flag maps only itself.
    auto plain = built(4, {{}, {0xF041}}, false);
    EXPECT_EQ(plain.value(0x41), 0u);
}

TEST(CmapSubtableBuild, FormatSixIsLeftForTheCaller) {
    // For format 6, build stores nothing in either place; the other tests fill such a subtable
    // through set.
    auto sub = built(6, {{}, {0x41}});
    EXPECT_TRUE(sub.glyphByCode.empty());
    EXPECT_TRUE(sub.ranges.empty());
}

// ---- lookups ----

TEST(CmapSubtableLookup, SetValueAndNext) {
    // The direct table grows with the codes set: 256 entries for a code below 0x100, then 65536
    // for any other BMP code. Codes past the BMP leave its size alone and are kept separately.
    ot::CmapSubtable sub(1, 0, 0, 6);
    sub.set(0x20, 3);
    EXPECT_EQ(sub.glyphByCode.size(), 256u);
    sub.set(0x1234, 4);
    EXPECT_EQ(sub.glyphByCode.size(), 65536u);
    sub.set(0x20000, 5);
    sub.set(0x20005, 6);
    EXPECT_EQ(sub[0x20], 3u);
    EXPECT_EQ(sub.value(0x1234), 4u);
    EXPECT_EQ(sub.value(0x20000), 5u);
    EXPECT_EQ(sub.value(0x21), 0u);

    // next searches from code onwards, code included, moves it to the first mapped code and
    // returns that code's glyph. To go on, the caller must first step past the code found. A
    // result of 0 means that no mapped code is left.
    uint32_t code = 0;
    EXPECT_EQ(sub.next(code), 3u);
    EXPECT_EQ(code, 0x20u);
    code = 0x21;
    EXPECT_EQ(sub.next(code), 4u);
    EXPECT_EQ(code, 0x1234u);
    code = 0x1235;
    EXPECT_EQ(sub.next(code), 5u);
    EXPECT_EQ(code, 0x20000u);
    code = 0x20001;
    EXPECT_EQ(sub.next(code), 6u);
    EXPECT_EQ(code, 0x20005u);
    code = 0x20006;
    EXPECT_EQ(sub.next(code), 0u);
}

TEST(CmapSubtableLookup, RangesAnswerBeyondTheDirectTable) {
    // The fourth field tells whether glyphs count up along the range. With it 0x10003 gives 100 +
    // 3 = 103; without it every code of the range gives glyph 7.
    ot::CmapSubtable sub(3, 10, 0, 12);
    sub.ranges.push_back({0x10000, 0x10009, 100, true, {}});
    sub.ranges.push_back({0x20000, 0x20009, 7, false, {}});
    EXPECT_EQ(sub.value(0x10003), 103u);
    EXPECT_EQ(sub.value(0x20003), 7u);
    sub.set(0x10004, 104); // already so: nothing stored
    EXPECT_TRUE(sub.extraCodes.empty());
    // A differing glyph is stored as a single code, which takes precedence over the range in
    // value.
    sub.set(0x10004, 9);
    EXPECT_EQ(sub.value(0x10004), 9u);

    // non-sequential ranges (format 13) give the glyphs nothing
    auto pairs = sub.mappings(1000);
    // Ten pairs come from the sequential range and one from the single code set above, so 0x10004
    // occurs twice.
    EXPECT_EQ(pairs.size(), 11u);
}

// ---- writing, read back by fontTools and by us ----

TEST(CmapSubtableWrite, BuiltFormatsReadBackEqualInFontTools) {
    // a mixture of long runs, short runs, gaps and codes beyond the BMP
    Map m;
    // The 95 codes 0x20 to 0x7E take glyphs 1 to 95, one long run that suits a delta segment.
    uint32_t g = 1;
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        m[c] = g++;
    // Skipping a code after each multiple of 7 leaves gaps, and the factor 37 keeps neighbouring
    // codes off neighbouring glyphs. The remainder keeps the glyphs within 1 to 900.
    for (uint32_t c = 0xA0; c < 0x180; c += (c % 7 == 0 ? 2 : 1))
        m[c] = (c * 37) % 900 + 1;
    for (uint32_t c = 0x4E00; c < 0x4F00; ++c)
        m[c] = 1000 + (c & 0xFF);
    m[0xFFFD] = 1500;
    // Only format 12 gets the supplementary codes, as format 4 holds 16-bit codes. The highest
    // glyph is 1600 + 79 = 1679, below the 2000 slots used.
    Map wide = m;
    for (uint32_t c = 0x1F600; c < 0x1F650; ++c)
        wide[c] = 1600 + (c - 0x1F600);

    for (auto fmt : {4, 12}) {
        Map const& want = fmt == 4 ? m : wide;
        auto sub = built(fmt, glyphsFor(want, 2000));
        std::string table = cmapWith(sub);
        std::string ft = fontToolsView(table);
        ASSERT_FALSE(ft.empty()) << "fontTools did not run";
        // This shows that both readers agree on the written bytes. It would not notice a fault in
        // build, hence the second comparison below.
        EXPECT_EQ(ft, ourView(readBack(table))) << "format " << fmt;
        // and it is the mapping that was built
        ot::CmapSubtable expected(3, 1, 0, fmt);
        // Filled through set, so the expected mapping does not pass through build or the writer.
        for (auto const& p : want)
            expected.set(p.first, static_cast<uint16_t>(p.second));
        // Both views open with this line; cutting it off leaves only the mappings to compare.
        std::string head = "F " + std::to_string(fmt) + " 0\n";
        EXPECT_EQ(ft.substr(head.size()), ourView(expected).substr(head.size())) << "format " << fmt;
    }
}

TEST(CmapSubtableWrite, FormatSixWritesTheMappedSpan) {
    ot::CmapSubtable sub(1, 0, 0, 6);
    sub.set(0x41, 5);
    sub.set(0x43, 7);
    std::string table = cmapWith(sub);
    // The span 0x41 to 0x43 has three entries, so the length is 10 + 3 * 2 = 16. The unmapped 0x42
    // in between is written as glyph 0, which fontToolsView then leaves out.
    EXPECT_EQ(table.substr(12), bytes({0, 6, 0, 16, 0, 0, 0, 0x41, 0, 3, 0, 5, 0, 0, 0, 7}));
    EXPECT_EQ(fontToolsView(table), "F 6 0\n65 5\n67 7\n");

    // Nothing was ever set, so only the 10-byte header is written, with first code and count 0.
    ot::CmapSubtable empty(1, 0, 0, 6);
    EXPECT_EQ(cmapWith(empty).substr(12), bytes({0, 6, 0, 10, 0, 0, 0, 0, 0, 0}));

    // a byte table that maps nothing writes all of its 256 entries; a read BMP table that maps nothing
    // writes none, where all would overflow the length
    ot::CmapSubtable bytesOnly(1, 0, 0, 6);
    bytesOnly.glyphByCode.assign(256, 0);
    EXPECT_EQ(cmapWith(bytesOnly).size(), 12u + 10u + 512u);
    auto readEmpty = readBack(cmapWith(empty));
    // Reading gives the full BMP table even for zero entries. Writing all of it would need 10 +
    // 131072 bytes, more than the 16-bit length can hold.
    EXPECT_EQ(readEmpty.glyphByCode.size(), 65536u);
    EXPECT_EQ(cmapWith(readEmpty).substr(12), bytes({0, 6, 0, 10, 0, 0, 0, 0, 0, 0}));
}

TEST(CmapSubtableWrite, FormatFourteenRoundTrips) {
    ot::CmapSubtable sub(0, 5, 0, 14);
    ot::CmapSubtable::VariationSelector a;
    a.varSelector = 0xFE00;
    // Each entry is a start code and the number of further codes, so these cover 0x4E00 to 0x4E02
    // and the single code 0x5000.
    a.defaultUVS = {{0x4E00, 2}, {0x5000, 0}};
    a.nonDefaultUVS = {{0x4E10, 12}};
    ot::CmapSubtable::VariationSelector b;
    b.varSelector = 0xE0100;
    b.nonDefaultUVS = {{0x8FBB, 40}, {0x9F9C, 41}};
    sub.variationSelectors = {a, b};
    std::string table = cmapWith(sub);
    // offsets: records at 10, default table of a at 10 + 22, non-default tables after it
    auto back = readBack(table);
    // Offsets count from the subtable's start. The header and two 11-byte records end at 10 + 22 =
    // 32. The default table of a takes 4 + 2 * 4 = 12 bytes and its non-default table 4 + 5 = 9.
    // Selector b has no default sequences, which is stored as offset 0.
    ASSERT_EQ(back.variationSelectors.size(), 2u);
    EXPECT_EQ(back.variationSelectors[0].defaultUVSOffset, 32u);
    EXPECT_EQ(back.variationSelectors[0].nonDefaultUVSOffset, 32u + 12u);
    EXPECT_EQ(back.variationSelectors[1].defaultUVSOffset, 0u);
    EXPECT_EQ(back.variationSelectors[1].nonDefaultUVSOffset, 32u + 12u + 9u);
    EXPECT_EQ(back.length, table.size() - 12);
    EXPECT_EQ(fontToolsView(table), ourView(back));
}

// ---- formats that are only read ----

TEST(CmapSubtableRead, FormatsMadeByFontTools) {
    // fontTools compiles formats 0, 2 and 13; we read what it made and compare its own reading.
    std::string const script = R"(
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
f = TTFont(); f.setGlyphOrder(['g%d' % i for i in range(300)])
def emit(fmt, cmap, plat=3, enc=1):
    c = newTable('cmap'); c.tableVersion = 0
    s = CmapSubtable.newSubtable(fmt); s.platformID = plat; s.platEncID = enc; s.language = 0
    s.cmap = {k: 'g%d' % v for k, v in cmap.items()}
    c.tables = [s]
    print(c.compile(f).hex())
emit(0, {i: (i * 7) % 256 for i in range(32, 256)}, 1, 0)
emit(2, {**{i: i for i in range(0x20, 0x7F)}, **{0x8140 + i: 130 + i for i in range(60)}, 0x9F40: 299}, 3, 4)
emit(13, {**{i: 5 for i in range(0x1000, 0x1100)}, 0x20000: 7}, 3, 10)
)";
    // The script prints one table per line in hex, in the order of its emit calls.
    std::istringstream lines(runPython(script));
    std::vector<std::string> tables;
    for (std::string h; std::getline(lines, h);) {
        std::string t;
        // Two hex digits make one byte; the bound i + 1 keeps an unpaired last character from
        // being read.
        for (size_t i = 0; i + 1 < h.size(); i += 2)
            t.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
        tables.push_back(t);
    }
    ASSERT_EQ(tables.size(), 3u);
    // Only formats 0 and 2 are compared as text. mappings gives nothing for format 13, so its view
    // would lack the codes that fontTools lists; it is checked through value instead.
    for (size_t i = 0; i < 2; ++i) {
        auto sub = readBack(tables[i]);
        EXPECT_EQ(fontToolsView(tables[i]), ourView(sub, 300)) << "format " << sub.format;
    }
    // format 13 maps whole ranges to one glyph but hands nothing to the glyphs
    auto sub13 = readBack(tables[2]);
    EXPECT_EQ(sub13.format, 13);
    EXPECT_EQ(sub13.value(0x1050), 5u);
    EXPECT_EQ(sub13.value(0x20000), 7u);
    EXPECT_TRUE(sub13.mappings(300).empty());
}

TEST(CmapSubtableRead, FormatsEightAndTen) {
    // Twelve filler bytes take the place of the cmap header, so the subtable lies at readBack's
    // default offset.
    std::string t8(12, '\0');
    be16(t8, 8);
    be16(t8, 0);
    be32(t8, 16 + 8192 + 4 + 12);
    be32(t8, 0);
    // The is32 array stays all zero, yet the group after it still maps its codes.
    t8.append(8192, '\0');
    be32(t8, 1);
    be32(t8, 0x10400);
    be32(t8, 0x10403);
    be32(t8, 20);
    auto sub8 = readBack(t8);
    // The group starts at 0x10400 with glyph 20, so 0x10402 gives 20 + 2 = 22. All four glyphs, 20
    // to 23, lie within the 100 passed to mappings.
    EXPECT_EQ(sub8.value(0x10402), 22u);
    EXPECT_EQ(sub8.mappings(100).size(), 4u);

    std::string t10(12, '\0');
    be16(t10, 10);
    be16(t10, 0);
    be32(t10, 20 + 4);
    be32(t10, 0);
    // The two entries start at 0x10FFF, so the second one belongs to 0x11000.
    be32(t10, 0x10FFF);
    be32(t10, 2);
    be16(t10, 9);
    be16(t10, 11);
    auto sub10 = readBack(t10);
    EXPECT_EQ(sub10.value(0x10FFF), 9u);
    EXPECT_EQ(sub10.value(0x11000), 11u);
}

TEST(CmapSubtableRead, FormatFourDetails) {
    // one glyph-array segment [0x41, 0x42] with idDelta 5 holding 0 and 3, and the closing segment
    std::string t(12, '\0');
    be16(t, 4);
    // The length field is left 0 and the lookups still work: what bounds this read is the limit
    // set by readBack.
    be16(t, 0);
    be16(t, 0);
    be16(t, 4);
    be16(t, 4);
    be16(t, 1);
    be16(t, 0);
    be16(t, 0x42);
    be16(t, 0xFFFF);
    be16(t, 0);
    be16(t, 0x41);
    be16(t, 0xFFFF);
    be16(t, 5);
    be16(t, 1);
    be16(t, 4); // idRangeOffset of segment 0: the glyph array right after the idRangeOffset array
    be16(t, 0);
    be16(t, 0);
    be16(t, 3);
    auto sub = readBack(t);
    EXPECT_EQ(sub.value(0x41), 0u); // a 0 in the glyph array stays 0 whatever the idDelta
    // The array entry 3 plus the idDelta 5 gives 8.
    EXPECT_EQ(sub.value(0x42), 8u);
    // With idDelta 1 the closing segment yields 0xFFFF + 1, which is 0 modulo 65536, so the code
    // counts as unmapped.
    EXPECT_EQ(sub.value(0xFFFF), 0u);
}

TEST(CmapSubtableRead, FormatZeroOfOtherLengthIsEmptyAndUnknownFormatsFail) {
    std::string t(12, '\0');
    be16(t, 0);
    be16(t, 300);
    // The filler is not zero, so if these bytes were taken as glyph ids, codes would map to glyph
    // 5 and the table would not be empty.
    t.append(300, '\x05');
    auto sub = readBack(t);
    EXPECT_TRUE(sub.glyphByCode.empty());
    EXPECT_EQ(sub.length, 300u);

    std::string t3(12, '\0');
    be16(t3, 3);
    be16(t3, 0);
    // An unknown format raises an exception with code 19, unlike the 2 that data running out
    // gives.
    EXPECT_EQ(codeOf([&] { readBack(t3); }), 19);
}

// ---- real fonts against fontTools ----

TEST(CmapSubtableRead, RealFontsAgreeWithFontTools) {
    // The output is a line protocol: one T line with the place of the cmap table and the glyph
    // count, then an S line per encoding record with its subtable offset, then an F line and the
    // mappings of each subtable. All S lines precede the first F line, and the parser below relies
    // on that.
    std::string const script = R"(
import sys, struct
from fontTools.ttLib import TTFont
path = sys.argv[1]
f = TTFont(path, fontNumber=0, lazy=True)
entry = f.reader.tables['cmap']
print('T', entry.offset, entry.length, f['maxp'].numGlyphs)
raw = f.reader['cmap']
for i in range(struct.unpack('>H', raw[2:4])[0]):
    p, e, o = struct.unpack('>HHI', raw[4 + 8 * i: 12 + 8 * i])
    print('S', o)
for t in f['cmap'].tables:
    print('F', t.format, 0 if t.format == 14 else t.language)
    if t.format == 14:
        for sel, lst in sorted(t.uvsDict.items()):
            for uv, name in sorted(lst):
                print('V', sel, uv, -1 if name is None else f.getGlyphID(name))
    else:
        for code, gid in sorted((c, f.getGlyphID(n)) for c, n in t.cmap.items()):
            if gid != 0:
                print(code, gid)
)";
    char const* fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf",
        "/usr/share/fonts/opentype/unifont/unifont_csur.otf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    };
    for (char const* path : fonts) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            // A missing font counts as a failure rather than being skipped, but the remaining
            // fonts are still checked.
            ADD_FAILURE() << "missing test font " << path;
            continue;
        }
        std::string out = runPython(script, path);
        std::istringstream lines(out);
        std::string tag;
        uint32_t tableOffset = 0, tableLength = 0, glyphs = 0;
        lines >> tag >> tableOffset >> tableLength >> glyphs;
        ASSERT_EQ(tag, "T") << path;
        std::vector<uint32_t> offsets;
        std::string line;
        // Consumes the rest of the T line, which the >> reads leave behind; otherwise the loop
        // would begin with an empty line.
        std::getline(lines, line);
        std::vector<std::string> expected;
        while (std::getline(lines, line)) {
            if (line.rfind("S ", 0) == 0) {
                offsets.push_back(std::stoul(line.substr(2)));
                continue;
            }
            // An F line opens a new block and every later line is appended to the last one. A
            // mapping line before the first F would call back() on an empty vector.
            if (line.rfind("F ", 0) == 0)
                expected.emplace_back();
            expected.back() += line + "\n";
        }
        // Offsets and expected texts are paired by position, so their counts must match before the
        // loop indexes both.
        ASSERT_EQ(offsets.size(), expected.size()) << path;
        ot::Stream s(&file);
        for (size_t i = 0; i < offsets.size(); ++i) {
            ot::CmapSubtable sub(0, 0, 0, 0);
            // The stream covers the whole font file, so the offset within the cmap table is made
            // absolute, and so is the limit.
            sub.offset = tableOffset + offsets[i];
            sub.limit = tableOffset + tableLength;
            sub.get(&s);
            // Passing the font's own glyph count makes mappings leave out glyphs that the font
            // does not have.
            EXPECT_EQ(ourView(sub, glyphs), expected[i]) << path << " subtable " << i;
        }
    }
}

// ---- hostile input ----

TEST(CmapSubtableRead, CountsBeyondTheTableFailWithoutReadingOutside) {
    // Each body is a subtable whose header promises more data than follows. All of them must end
    // in the exception code for missing bytes, 2, whichever format's reader meets them.
    struct Case {
        char const* what;
        std::string body;
    };
    std::vector<Case> cases;
    {
        std::string b;
        be16(b, 4);
        be16(b, 24);
        be16(b, 0);
        be16(b, 0xFFFE); // 32767 segments in a few bytes
        be16(b, 0);
        be16(b, 0);
        be16(b, 0);
        cases.push_back({"format 4 segment count", b});
    }
    {
        std::string b;
        be16(b, 12);
        be16(b, 0);
        be32(b, 28);
        be32(b, 0);
        // At 12 bytes a group this comes to 0x300000000 bytes, whose low 32 bits are 0, so a size
        // check in 32-bit arithmetic would let it pass.
        be32(b, 0x40000000); // a billion groups
        be32(b, 0x41);
        be32(b, 0x42);
        be32(b, 1);
        cases.push_back({"format 12 group count", b});
    }
    {
        std::string b;
        be16(b, 14);
        be32(b, 30);
        be32(b, 1);
        b += bytes({0x00, 0xFE, 0x00});
        // The header is 10 bytes and the only record 11, so the default table starts right behind
        // them at 21.
        be32(b, 21);
        be32(b, 0);
        // At 4 bytes a range this product does not fit 32 bits either.
        be32(b, 0x7FFFFFFF); // default table count
        cases.push_back({"format 14 default count", b});
    }
    {
        std::string b;
        be16(b, 6);
        be16(b, 10);
        be16(b, 0);
        be16(b, 0xFFF0);
        be16(b, 0x1000); // entries past U+FFFF and past the table
        cases.push_back({"format 6 entry count", b});
    }
    {
        std::string b;
        be16(b, 10);
        be16(b, 0);
        be32(b, 24);
        be32(b, 0);
        be32(b, 0x20);
        // 0x20 + 0xFFFFFFF0 wraps to 0x10 in 32 bits, so the end code would appear to lie before
        // the start.
        be32(b, 0xFFFFFFF0);
        cases.push_back({"format 10 character count", b});
    }
    {
        std::string b;
        be16(b, 8);
        be16(b, 0);
        be32(b, 100);
        be32(b, 0);
        // The array needs 8192 bytes and only 100 are there.
        b.append(100, '\0'); // is32 array cut short
        cases.push_back({"format 8 is32 array", b});
    }
    for (auto const& c : cases) {
        std::string table = std::string(12, '\0') + c.body;
        EXPECT_EQ(codeOf([&] { readBack(table); }), 2) << c.what;
    }
}

TEST(CmapSubtableRead, GlyphArrayPastTheTableIsUnmapped) {
    // the closing segment points its glyph array far beyond the table, as some old fonts do
    std::string t(12, '\0');
    be16(t, 4);
    be16(t, 0);
    be16(t, 0);
    be16(t, 4);
    be16(t, 4);
    be16(t, 1);
    be16(t, 0);
    be16(t, 0x41);
    be16(t, 0xFFFF);
    be16(t, 0);
    be16(t, 0x41);
    be16(t, 0xFFFF);
    // 0x41 + 0xFFC0 = 0x10001, which is 1 modulo 65536.
    be16(t, 0xFFC0); // 0x41 -> glyph 1
    be16(t, 1);
    be16(t, 0);
    // This points 28672 bytes onwards in a table of only 44. In contrast to the excessive counts
    // above, it raises no exception; the code just reads as glyph 0.
    be16(t, 0x7000);
    auto sub = readBack(t);
    EXPECT_EQ(sub.value(0x41), 1u);
    EXPECT_EQ(sub.value(0xFFFF), 0u);
}

TEST(CmapSubtableRead, OverlappingSegmentsTakeTheLaterOneQuickly) {
    // 2000 segments that all cover the whole BMP: the last one decides every code
    uint16_t const n = 2000;
    std::string t(12, '\0');
    be16(t, 4);
    be16(t, 0);
    be16(t, 0);
    // The field holds twice the segment count, here 4000.
    be16(t, 2 * n);
    be16(t, 0);
    be16(t, 0);
    be16(t, 0);
    for (int i = 0; i < n; ++i)
        be16(t, 0xFFFF);
    be16(t, 0);
    for (int i = 0; i < n; ++i)
        be16(t, 0);
    // Segment i has idDelta i, so the result reveals which segment was used.
    for (int i = 0; i < n; ++i)
        be16(t, i);
    for (int i = 0; i < n; ++i)
        be16(t, 0);
    auto sub = readBack(t);
    // The last segment adds 1999, so 0x10 gives glyph 2015. Expanding every segment in full would
    // take 2000 * 65536, about 131 million steps.
    EXPECT_EQ(sub.value(0x10), uint32_t(0x10 + n - 1));
}

TEST(CmapSubtableApply, HugeGroupsStopAtTheGlyphList) {
    ot::CmapSubtable sub(3, 10, 0, 12);
    // The end is the largest 32-bit value, so a 32-bit loop counter compared with <= could never
    // pass it. mappings has to stop by glyph count instead.
    sub.ranges.push_back({0, 0xFFFFFFFF, 1, true, {}});
    auto pairs = sub.mappings(10);
    // Codes 0 to 8 take glyphs 1 to 9; the next one would be glyph 10, outside a list of 10.
    ASSERT_EQ(pairs.size(), 9u);
    EXPECT_EQ(pairs.back(), std::make_pair(8u, 9u));
}

TEST(CmapSubtableWrite, GlyphArraysBeyondSixteenBitOffsetsBecomeDeltaSegments) {
    // four blocks of 12000 codes whose glyphs come in runs of five in shuffled order: the fourth glyph
    // array would start beyond what idRangeOffset reaches
    Map m;
    // n runs on across the blocks from 0 to 47999. 7919 shares no factor with 9600, so the formula
    // shuffles whole runs of five and uses each glyph from 1 to 48000 once.
    uint32_t n = 0;
    for (uint32_t block : {0x1000u, 0x5000u, 0x9000u, 0xD000u})
        for (uint32_t i = 0; i < 12000; ++i, ++n)
            m[block + i] = ((n / 5) * 7919 % 9600) * 5 + n % 5 + 1;
    auto sub = built(4, glyphsFor(m, 48001));
    // An array of 12000 glyphs takes 24000 bytes, so a fourth would start 72000 bytes in, past a
    // 16-bit offset. Split into runs of five, all 48000 codes make 9600 segments, which segCountX2
    // can still count.
    std::string table = cmapWith(sub);
    auto back = readBack(table);
    // Such a subtable is longer than its 16-bit length field can say, which fontTools relies on; the
    // offsets are checked by reading it back.
    for (auto const& p : m)
        ASSERT_EQ(back.value(p.first), p.second) << std::hex << p.first;

    // with no two neighbouring codes on neighbouring glyphs the delta segments outgrow segCountX2:
    // the subtable cannot be written, and says so
    Map scrambled;
    // Neighbouring codes now lie 7919 glyphs apart, modulo 48000. As segments of one code each,
    // 48000 of them would need a segCountX2 of 96000.
    n = 0;
    for (uint32_t block : {0x1000u, 0x5000u, 0x9000u, 0xD000u})
        for (uint32_t i = 0; i < 12000; ++i, ++n)
            scrambled[block + i] = (n * 7919) % 48000 + 1;
    auto bad = built(4, glyphsFor(scrambled, 48001));
    // The exception with code 6 comes while writing; build itself accepts the mapping.
    EXPECT_EQ(codeOf([&] { cmapWith(bad); }), 6);
}

TEST(CmapSubtableApply, GlyphsGetTheirCodes) {
    // The vector holds raw pointers that the test must release itself, which it does through
    // remove at the end. The null entry stands for a glyph slot without a glyph.
    std::vector<ts::Glyph*> glyphs = {new ts::Glyph("notdef"), new ts::Glyph("a"), nullptr, new ts::Glyph("c")};
    ot::CmapSubtable sub(3, 10, 0, 12);
    sub.set(0x41, 1);
    sub.set(0x42, 0);
    sub.set(0x43, 2);  // an empty slot
    sub.set(0x44, 9);  // beyond the list
    sub.set(0x20001, 3);
    // The range counts up from glyph 0, so 0x10001 goes to glyph 1 and 0x10003 to glyph 3.
    sub.ranges.push_back({0x10000, 0x10003, 0, true, {}}); // glyph 0 is skipped, 2 is empty
    sub.ranges.push_back({0x30000, 0x30005, 1, false, {}}); // constant glyph: nothing handed back
    sub.apply(glyphs);
    EXPECT_TRUE(glyphs[0]->unicodes.empty());
    // Codes set singly come before those from ranges, so the list is not sorted: glyph 3 gets
    // 0x20001 ahead of 0x10003.
    EXPECT_EQ(glyphs[1]->unicodes, (std::vector<unsigned>{0x41, 0x10001}));
    EXPECT_EQ(glyphs[3]->unicodes, (std::vector<unsigned>{0x20001, 0x10003}));
    for (ts::Glyph* g : glyphs)
        if (g)
            g->remove();
}
