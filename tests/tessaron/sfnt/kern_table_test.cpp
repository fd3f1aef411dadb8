// The kern table: subtables read into kerning (also when their counts and lengths lie), written as
// format 0 subtables, and both sides checked against fontTools on the same bytes.
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Kern.h"
#include "tessaron/sfnt/LayoutGlyphOrder.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace sfnttest;

namespace {

using PairMap = std::map<std::pair<int, int>, int>;

// A font of `count` glyphs named k0, k1, ..., the first `encoded` of them with a Unicode value.
struct KernFont {
    // Allocated here and released by the destructor through font->remove(). The glyph pointers
    // also go to addGlyph, and this struct never deletes them itself.
    ts::Font* font = new ts::Font;
    std::vector<ts::Glyph*> glyphs;
    std::unique_ptr<ot::LayoutGlyphOrder> order;

    // A glyph's position in `glyphs` is the glyph index the tests use. The same vector builds the
    // LayoutGlyphOrder, so k3 is index 3 in the tables as well. `encoded` matters when writing,
    // since the default options leave out pairs with an unencoded glyph.
    explicit KernFont(int count, int encoded = 0)
    {
        for (int i = 0; i < count; ++i) {
            auto* g = new ts::Glyph();
            g->setName("k" + std::to_string(i));
            // Values start in the Unicode private use area and differ for each glyph: with
            // `encoded` = 5, k0 to k4 get 0xE000 to 0xE004 and k5 gets none.
            if (i < encoded)
                g->unicodes.push_back(0xE000 + unsigned(i));
            font->addGlyph(g);
            glyphs.push_back(g);
        }
        font->rebuildMaps();
        order = std::make_unique<ot::LayoutGlyphOrder>(glyphs, font);
    }
    ~KernFont() { font->remove(); }

    // Kerning is keyed by name ID while kern tables hold glyph indices. id() goes from index to
    // name ID, and index() goes back through the glyph order.
    unsigned id(int index) const { return glyphs[size_t(index)]->nameID; }
    int index(unsigned id) const { return order->order.indexByGlyphID(id); }

    // The kerning's glyph pairs by glyph index.
    PairMap pairs() const
    {
        std::vector<ts::KerningIDPair> out;
        font->kerning.getGlyphPairs(out);
        PairMap m;
        // The int conversion drops any fraction, so this view suits kerning that came from a table
        // or was set to whole numbers. Rounding has to be checked on the written bytes instead.
        for (auto const& p : out)
            m[{index(p.left), index(p.right)}] = int(p.value);
        return m;
    }
};

// Builds one subtable with the short 14-byte header. A negative `statedPairs` or `statedLength`
// means the true figure is used; any other value is written as given while the pairs stay the
// same, so header and content can disagree. The coverage word has the format in its high byte, so
// 0x0100 makes a format 1 subtable.
std::string subtable0(std::vector<std::array<int, 3>> const& pairs, int coverage = 1, int statedPairs = -1,
                      int statedLength = -1)
{
    std::string s;
    be16(s, 0);
    // The true length is the header plus six bytes per pair: two pairs give 14 + 6 * 2 = 26.
    be16(s, uint16_t(statedLength >= 0 ? statedLength : int(14 + 6 * pairs.size())));
    be16(s, uint16_t(coverage));
    be16(s, uint16_t(statedPairs >= 0 ? statedPairs : int(pairs.size())));
    // The three binary search fields stay zero, so any pairs the reader returns were found without
    // their help.
    be16(s, 0);
    be16(s, 0);
    be16(s, 0);
    for (auto const& p : pairs) {
        be16(s, uint16_t(p[0]));
        be16(s, uint16_t(p[1]));
        // Going through int16_t keeps negative values in two's complement: -30 is stored as
        // 0xFFE2.
        be16(s, uint16_t(int16_t(p[2])));
    }
    return s;
}

// Puts the four-byte version 0 header before the subtables. `statedCount` works like the stated
// figures of subtable0: negative means the real number, anything else is written unchecked.
std::string kernTable(std::vector<std::string> const& subtables, int statedCount = -1)
{
    std::string t;
    be16(t, 0);
    be16(t, uint16_t(statedCount >= 0 ? statedCount : int(subtables.size())));
    for (auto const& s : subtables) t += s;
    return t;
}

// Reads `table` as the kern table of a small sfnt, followed by a table whose bytes look like pairs
// of glyph 1 and 2: a reader running past the kern table picks them up.
PairMap readKern(KernFont& kf, std::string const& table, std::string* log = nullptr)
{
    // Forty records of six bytes give 240 bytes. A stray read that starts on a record yields the
    // pair (1, 2) with the value 0x7777, which the caller can look for in the result.
    std::string bait;
    for (int i = 0; i < 40; ++i) {
        be16(bait, 1);
        be16(bait, 2);
        be16(bait, 0x7777);
    }
    std::string data = makeSfnt({{"head", headTable()}, {"kern", table}, {"zzzz", bait}});
    std::istringstream is(data);
    ot::FontFile file(&is);
    file.loadTableDirectory();
    // Passing false fetches the table without loading it. init has to hand over the font and glyph
    // order first, and loadTheTable then does the reading.
    auto* kern = dynamic_cast<ot::tKern*>(file.getTable(ot::Tag("kern"), false));
    EXPECT_NE(kern, nullptr);
    if (!kern) return {};
    kern->init(kf.font, kf.order.get());
    // Only the load runs under the capture, so `log` holds what reading the table reported and
    // nothing from the conversion to kerning below.
    testing::internal::CaptureStderr();
    file.loadTheTable(kern, true);
    std::string const err = testing::internal::GetCapturedStderr();
    if (log) *log = err;
    // This holds for the malformed tables too: wrong counts and lengths are reported, but the
    // table still ends up loaded with whatever could be read.
    EXPECT_EQ(kern->state, ot::Table::StateLoaded);
    kern->getFontKerning(kf.order->order, kf.font->kerning);
    return kf.pairs();
}

// Runs the writer in the order it needs: init, options, prepare, then put. Null options select the
// defaults, under which only pairs of encoded glyphs are written. `options` is kept as a pointer,
// so it has to live until put returns.
std::string writeKern(KernFont& kf, ot::tKern::Options const* options)
{
    ot::tKern kern;
    kern.init(kf.font, kf.order.get());
    kern.exportOptions = options;
    std::stringstream ss;
    ot::Stream s(&ss);
    kern.prepare();
    kern.put(&s);
    EXPECT_EQ(kern.state, ot::Table::StateWritten);
    return ss.str();
}

// Stored as it is: the kerning's own setters round, and the writer's rounding is under test.
void setPair(KernFont& kf, int l, int r, double v)
{
    kf.font->kerning.pairs[ts::KerningObjectPair(ts::KerningObject(ts::glyphMode, kf.id(l)),
                                                 ts::KerningObject(ts::glyphMode, kf.id(r)))] = v;
    // The pair map was changed directly, so the flattened copy is emptied by hand. Tests that add
    // pairs after an earlier write or read depend on the new pairs being seen.
    kf.font->kerning.flatCache.clear();
}

// fontTools' view of kern table bytes, for a font whose glyphs are k0 ... kN: one "l r v" line per
// pair of every subtable, in subtable order.
std::string fontToolsPairs(std::string const& table, int glyphCount)
{
    // The bytes travel through a temporary file that the script opens as its first argument; it is
    // removed once the script has finished.
    std::string path = tempFile(table);
    // Sorting compares the numbers behind the k, not the names, so k10 comes after k9 and the
    // output has the glyph index order of the writer. The first line gives the subtable count,
    // which callers check or skip.
    std::string out = runPython("import sys\n"
                                "from fontTools.ttLib import TTFont, newTable\n"
                                "f = TTFont()\n"
                                "f.setGlyphOrder(['k%d' % i for i in range(" + std::to_string(glyphCount) + ")])\n"
                                "t = newTable('kern')\n"
                                "t.decompile(open(sys.argv[1], 'rb').read(), f)\n"
                                "print('tables', len(t.kernTables))\n"
                                "for s in t.kernTables:\n"
                                "    for (l, r), v in sorted(s.kernTable.items(), key=lambda e: (int(e[0][0][1:]), int(e[0][1][1:]))):\n"
                                "        print(l[1:], r[1:], v)\n",
                                path);
    std::remove(path.c_str());
    return out;
}

} // namespace

// Each row is a table and the pairs left after all its subtables were applied in order. The
// two-byte row is shorter than the four-byte header. In the last row glyph 9 lies outside a font
// with indices 0 to 5, so only that pair goes and its neighbour stays.
TEST(KernTable, ReadsFormat0SubtablesIntoKerning)
{
    struct Case {
        char const* what;
        std::string table;
        PairMap expected;
    } const cases[] = {
        {"two bytes", std::string("\0\0", 2), {}},
        {"no subtables", kernTable({}), {}},
        {"cross-stream flags do not matter", kernTable({subtable0({{1, 2, -30}}, 0x0005)}), {{{1, 2}, -30}}},
        {"format 1 skipped by its length",
         kernTable({subtable0({{1, 2, -30}}, 0x0100), subtable0({{3, 4, 12}})}),
         {{{3, 4}, 12}}},
        {"a later pair replaces an earlier one",
         kernTable({subtable0({{1, 2, -50}, {2, 3, 7}}), subtable0({{1, 2, -40}})}),
         {{{1, 2}, -40}, {{2, 3}, 7}}},
        {"a later zero takes the pair out", kernTable({subtable0({{1, 2, -50}}), subtable0({{1, 2, 0}})}), {}},
        {"a glyph index beyond the font is dropped", kernTable({subtable0({{1, 9, -50}, {3, 1, 5}})}),
         {{{3, 1}, 5}}},
    };
    for (auto const& c : cases) {
        // The kerning is stored in the font, so each row needs a new one or pairs of the previous
        // row would show up in its result.
        KernFont kf(6);
        EXPECT_EQ(readKern(kf, c.table), c.expected) << c.what;
    }
}

// Here the table header is eight bytes instead of four and the subtable header starts with a
// 32-bit length. Reading it with the version 0 layout would take the fields from the wrong places.
TEST(KernTable, Version1TablesUseLongSubtableHeaders)
{
    std::string t;
    be32(t, 0x00010001); // version 1 with a non-zero second half: not an Apple table
    be32(t, 1);
    // Eight bytes of subtable header, eight for the pair count and search fields, and six for the
    // single pair make 22.
    be32(t, 8 + 8 + 6);
    be16(t, 0x0001);
    be16(t, 0);
    be16(t, 1);
    be16(t, 0);
    be16(t, 0);
    be16(t, 0);
    be16(t, 4);
    be16(t, 5);
    be16(t, uint16_t(-25));
    KernFont kf(6);
    EXPECT_EQ(readKern(kf, t), (PairMap{{{4, 5}, -25}}));
}

// Pairs are limited by the bytes present, not by the stated count. With 3 pairs stated in a
// subtable of 26 bytes, (26 - 14) / 6 = 2 are read and the next subtable is still found. A length
// of 900 or 0 gives no usable next position, so the pairs of that subtable are kept and reading
// ends there.
TEST(KernTable, CountsAndLengthsThatLieReadWhatIsSoundAndReportTheRest)
{
    struct Case {
        char const* what;
        std::string table;
        PairMap expected;
        char const* logged; // empty: nothing reported
    } const cases[] = {
        {"more pairs stated than the table holds",
         kernTable({subtable0({{1, 3, -10}, {2, 3, -20}}, 1, 500, 14 + 6 * 500)}),
         {{{1, 3}, -10}, {{2, 3}, -20}},
         "states 500 pairs, 2 fit"},
        {"a single subtable longer than its 16-bit length says",
         kernTable({subtable0({{1, 3, -10}, {2, 3, -20}, {3, 4, 8}}, 1, -1, 14)}),
         {{{1, 3}, -10}, {{2, 3}, -20}, {{3, 4}, 8}},
         ""},
        {"a first subtable whose pairs run into the second",
         kernTable({subtable0({{1, 3, -10}, {2, 3, -20}}, 1, 3, -1), subtable0({{4, 5, 9}})}),
         {{{1, 3}, -10}, {{2, 3}, -20}, {{4, 5}, 9}},
         "states 3 pairs, 2 fit"},
        {"a length pointing past the table",
         kernTable({subtable0({{1, 3, -10}}, 1, -1, 900), subtable0({{4, 5, 9}})}),
         {{{1, 3}, -10}},
         "does not lead to the next subtable"},
        {"a length of zero does not read the same subtable again",
         kernTable({subtable0({{1, 3, -10}}, 1, -1, 0), subtable0({{4, 5, 9}})}),
         {{{1, 3}, -10}},
         "does not lead to the next subtable"},
        {"more subtables stated than there are",
         kernTable({subtable0({{1, 3, -10}})}, 40),
         {{{1, 3}, -10}},
         "does not fit in the table"},
        {"a subtable cut inside its header", kernTable({subtable0({{1, 3, -10}}).substr(0, 4)}, 1), {},
         "does not fit in the table"},
    };
    for (auto const& c : cases) {
        KernFont kf(6);
        std::string log;
        PairMap got = readKern(kf, c.table, &log);
        EXPECT_EQ(got, c.expected) << c.what;
        // No row stores the pair (1, 2), so finding it means the reader went on into the table
        // behind kern.
        EXPECT_EQ(got.count({1, 2}), 0u) << c.what << ": read past the table";
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
        else
            EXPECT_EQ(log, "") << c.what;
    }
}

TEST(KernTable, RealFontsReadAsFontToolsReadsThem)
{
    // DejaVu Sans ExtraLight spreads its pairs over four subtables; Liberation has one.
    for (char const* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}) {
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path;
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream is(data);
        ot::FontFile file(&is);
        file.loadTableDirectory();
        // maxp comes first because its glyph count sizes the KernFont, and with it the glyph order
        // the kern table is read against.
        auto* maxp = dynamic_cast<ot::tMaxp*>(file.getTable(ot::Tag("maxp"), true));
        ASSERT_NE(maxp, nullptr);
        auto* kern = dynamic_cast<ot::tKern*>(file.getTable(ot::Tag("kern"), false));
        ASSERT_NE(kern, nullptr);
        // Offset and length come from the table directory, so the slice is available before kern
        // is loaded and fontTools gets exactly the bytes our reader sees.
        std::string const bytes = data.substr(kern->offset, kern->length);
        KernFont kf(maxp->numGlyphs);
        kern->init(kf.font, kf.order.get());
        file.loadTheTable(kern, true);
        std::ostringstream ours;
        for (auto const& v : kern->values) ours << v.left << ' ' << v.right << ' ' << v.value << '\n';
        // fontTools keeps each subtable as a map: compare the pairs as sets per table.
        std::string const oracle = fontToolsPairs(bytes, maxp->numGlyphs);
        // Anything else at the start means the script did not run through, and the comparison
        // below would only hide its message.
        ASSERT_EQ(oracle.rfind("tables ", 0), 0u) << oracle;
        // Multisets ignore the order but still count repeats, so a pair that occurs in two
        // subtables has to appear twice on both sides.
        std::multiset<std::string> a, b;
        // Skips the "tables N" line of the oracle, which has no counterpart in our list.
        std::istringstream ia(ours.str()), ib(oracle.substr(oracle.find('\n') + 1));
        for (std::string l; std::getline(ia, l);) a.insert(l);
        for (std::string l; std::getline(ib, l);) b.insert(l);
        EXPECT_EQ(a.size(), b.size()) << path;
        EXPECT_TRUE(a == b) << path;
        kern->getFontKerning(kf.order->order, kf.font->kerning);
        // Guards the last step: the raw values could match while the conversion to kerning lost
        // most of them.
        EXPECT_GT(kf.pairs().size(), 900u) << path;
    }
}

TEST(KernTable, WritesHeaderFieldsOfOneAndFivePairs)
{
    // All eight glyphs are encoded because the null options used below write encoded pairs only.
    KernFont kf(8, 8);
    setPair(kf, 1, 2, -40);
    std::string one = writeKern(kf, nullptr);
    ASSERT_EQ(one.size(), 4u + 14 + 6);
    EXPECT_EQ(get16(one, 0), 0);  // version
    EXPECT_EQ(get16(one, 2), 1);  // nTables
    EXPECT_EQ(get16(one, 6), 20); // length
    EXPECT_EQ(get16(one, 8), 1);  // coverage
    EXPECT_EQ(get16(one, 10), 1); // nPairs
    // The search range is six times the largest power of two that is not above the pair count. One
    // pair gives 6 * 1 = 6, with selector 0 and shift 6 - 6 = 0.
    EXPECT_EQ(get16(one, 12), 6);
    EXPECT_EQ(get16(one, 14), 0);
    EXPECT_EQ(get16(one, 16), 0);
    EXPECT_EQ(get16(one, 18), 1);
    EXPECT_EQ(get16(one, 20), 2);
    EXPECT_EQ(int16_t(get16(one, 22)), -40);

    // Adds the pairs (1, 3) to (1, 6), which makes five with the one already set.
    for (int r = 3; r < 7; ++r) setPair(kf, 1, r, 10 * r);
    std::string five = writeKern(kf, nullptr);
    ASSERT_EQ(five.size(), 4u + 14 + 30);
    EXPECT_EQ(get16(five, 10), 5);
    // For five pairs the largest power of two is 4, so the range is 6 * 4 = 24, the selector is 2
    // and the shift is 30 - 24 = 6.
    EXPECT_EQ(get16(five, 12), 24);
    EXPECT_EQ(get16(five, 14), 2);
    EXPECT_EQ(get16(five, 16), 6);
}

TEST(KernTable, WrittenValuesRoundHalfAwayFromZeroAndFilterAsAsked)
{
    KernFont kf(6, 5); // k5 has no Unicode value
    setPair(kf, 1, 2, -12.5);
    setPair(kf, 1, 3, 12.5);
    // Rounds to 0 but is still written: a pair is dropped for a tiny stored value, not for a zero
    // after rounding.
    setPair(kf, 1, 4, 0.4);
    setPair(kf, 2, 3, 0.000005);
    setPair(kf, 2, 5, -70);
    // Too large for the signed 16-bit field, so it is expected to stop at 32767 and not wrap to a
    // negative number.
    setPair(kf, 3, 4, 40000);
    // Encoded pairs only: the tiny value and the pair of the unencoded glyph go.
    EXPECT_EQ(fontToolsPairs(writeKern(kf, nullptr), 6), "tables 1\n1 2 -13\n1 3 13\n1 4 0\n3 4 32767\n");
    ot::tKern::Options all;
    // Turning the filter off brings back both missing pairs, including the tiny one, which now
    // appears with the value 0.
    all.ttKernTableEncodedOnly = false;
    EXPECT_EQ(fontToolsPairs(writeKern(kf, &all), 6),
              "tables 1\n1 2 -13\n1 3 13\n1 4 0\n2 3 0\n2 5 -70\n3 4 32767\n");
}

TEST(KernTable, ManyPairsSplitIntoSubtablesOrCutToOne)
{
    // 25000 pairs of 170 encoded glyphs.
    KernFont kf(170, 170);
    int made = 0;
    // Fills 147 complete rows (24990 pairs) and ten pairs of the next one. The values run from 1
    // to 500 without following the glyph order, so picking the largest differs from picking the
    // first.
    for (int l = 0; l < 170 && made < 25000; ++l)
        for (int r = 0; r < 170 && made < 25000; ++r, ++made) setPair(kf, l, r, 1 + (l * 7 + r * 13) % 500);
    ASSERT_EQ(kf.pairs().size(), 25000u);
    // A subtable can hold 10920 pairs at most: 14 + 6 * 10920 = 65534 fits its 16-bit length and
    // one more pair would not. Maximums of 0, -5 and 20000 therefore all act like 10920, which
    // splits 25000 into 10920, 10920 and 3160.
    struct Case {
        int maximum;
        bool onlyOne;
        std::vector<int> counts;
    } const cases[] = {
        {10920, false, {10920, 10920, 3160}},
        {0, false, {10920, 10920, 3160}},
        {20000, false, {10920, 10920, 3160}},
        {-5, false, {10920, 10920, 3160}},
        {10000, false, {10000, 10000, 5000}},
        {10920, true, {10920}},
    };
    for (auto const& c : cases) {
        ot::tKern::Options o;
        o.ttKernTableMax = c.maximum;
        o.kerningOptions.saveTheOnlySubtableInKernTable = c.onlyOne;
        std::string t = writeKern(kf, &o);
        ASSERT_EQ(get16(t, 2), c.counts.size()) << c.maximum;
        size_t at = 4;
        // These live outside the subtable loop, so the order is also checked from the last pair of
        // one subtable to the first of the next. 1000 lies above every value made here.
        int lastLeft = -1, lastRight = -1, smallestKept = 1000;
        for (int n : c.counts) {
            EXPECT_EQ(get16(t, at + 2), 14 + 6 * n);
            EXPECT_EQ(get16(t, at + 6), n);
            for (int i = 0; i < n; ++i) {
                size_t p = at + 14 + 6 * size_t(i);
                int l = get16(t, p), r = get16(t, p + 2);
                EXPECT_TRUE(l > lastLeft || (l == lastLeft && r > lastRight)) << "pairs in glyph index order";
                lastLeft = l;
                lastRight = r;
                smallestKept = std::min(smallestKept, int(int16_t(get16(t, p + 4))));
            }
            at += 14 + 6 * size_t(n);
        }
        // The stated sizes account for the whole table, with nothing left after the last subtable.
        EXPECT_EQ(at, t.size());
        if (c.onlyOne) {
            // Cutting in glyph order instead would keep the pair (0, 0), whose value is 1.
            EXPECT_GT(smallestKept, 50) << "the largest values are kept";
        }
    }
    // fontTools finds the same pairs in the split table.
    std::string oracle = fontToolsPairs(writeKern(kf, nullptr), 170);
    EXPECT_EQ(oracle.substr(0, 9), "tables 3\n");
    // One line for each of the 25000 pairs and one for the subtable count.
    EXPECT_EQ(std::count(oracle.begin(), oracle.end(), '\n'), 25001);
}

TEST(KernTable, WithoutAFontWritesAnEmptyTableAndPassesReadBytesThrough)
{
    // Without init there is no kerning to write, and what remains is the header: version 0 and
    // zero subtables.
    ot::tKern bare;
    std::stringstream ss;
    ot::Stream s(&ss);
    bare.prepare();
    bare.put(&s);
    EXPECT_EQ(hex(ss.str()), "00000000");

    // Read with no font to convert into (a file reopened to be signed), the table goes out unchanged.
    std::string const table = kernTable({subtable0({{1, 3, -10}})});
    std::string data = makeSfnt({{"head", headTable()}, {"kern", table}});
    std::istringstream is(data);
    ot::FontFile file(&is);
    file.loadTableDirectory();
    // Passing true loads the table at once, before any init, so it never receives a font. put then
    // follows without prepare.
    auto* kern = dynamic_cast<ot::tKern*>(file.getTable(ot::Tag("kern"), true));
    ASSERT_NE(kern, nullptr);
    std::stringstream out;
    ot::Stream o(&out);
    kern->put(&o);
    EXPECT_EQ(hex(out.str()), hex(table));
}

TEST(KernTable, WrittenTablesReadBackTheSameKerning)
{
    KernFont kf(40, 40);
    // Sets 13 * 8 = 104 pairs from -107 to 106. A multiple of three plus one is never zero, which
    // matters because the reader removes pairs with a zero value.
    for (int l = 1; l < 40; l += 3)
        for (int r = 2; r < 40; r += 5) setPair(kf, l, r, (l - r) * 3 + 1);
    PairMap const before = kf.pairs();
    std::string t = writeKern(kf, nullptr);
    // A second font with the same glyph order, so that whatever it holds can only have come from
    // the written bytes.
    KernFont back(40, 40);
    EXPECT_EQ(readKern(back, t), before);
}
