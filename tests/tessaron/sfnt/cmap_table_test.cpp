// The cmap table: encoding records read from real fonts, the subtables a font gets on export, the OS/2
// range bits filled from the main subtable, the written table checked by fontTools and ots-sanitize.
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/Cmap.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Tag.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Stream.h"

#include "tessaron/sfnt/sfnt_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

using sfnttest::codeOf;
using sfnttest::tempFile;

// The script goes to a temporary file and runs through the shell; args joins the command line as
// it stands, so spaces separate several arguments. Standard error is merged into the result, so a
// Python traceback shows up in the text a failing test compares. The exit status is dropped, and
// an empty string comes back when no temporary file can be made.
std::string runPython(std::string const& script, std::string const& args = {}) {
    // mkstemp overwrites the X's in place, so the name has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/orvanta_cmaptab_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return {};
    FILE* f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    // Closing flushes the script to disk before the interpreter opens it, and it closes fd too,
    // which fdopen took over.
    fclose(f);
    std::string cmd = std::string(ORVANTA_PYTHON) + " " + path + " " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    std::remove(path);
    return out;
}

// Glyphs made for a test and released with it.
struct Glyphs {
    // Glyph i is named "g" plus i, the same names kView gives its glyph order, so an index here, a
    // glyph ID in the table and a number printed by Python all mean the same glyph.
    std::vector<ts::Glyph*> list;
    explicit Glyphs(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            list.push_back(new ts::Glyph("g" + std::to_string(i)));
    }
    ~Glyphs() {
        for (ts::Glyph* g : list)
            g->remove();
    }
    ts::Glyph& operator[](std::size_t i) { return *list[i]; }
};

// The bytes are a bare cmap without a font around it, hence offset 0 and the full size as length.
// The stream ends with this function, so callers work only with what get() has loaded. Exceptions
// from get() pass through, which the fixture test relies on.
ot::tCmap readCmap(std::string const& data) {
    std::istringstream is(data);
    ot::Stream s(&is);
    ot::tCmap t;
    t.offset = 0;
    t.length = static_cast<uint32_t>(data.size());
    t.get(&s);
    return t;
}

// The table is taken by non-const reference because put() changes it: the state becomes
// StateWritten, and the subtable list can come back reordered and with platform-0 twins added.
std::string writeCmap(ot::tCmap& t) {
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&io);
    t.put(&s);
    return io.str();
}

// Gives the subtables in list order as platform/encoding/format, each followed by a space, so
// expected strings end in a space as well. The order matters to the callers: it differs before and
// after writing.
std::string records(ot::tCmap const& t) {
    std::ostringstream o;
    for (auto const* sub : t.subtables)
        o << sub->platformID << "/" << sub->encodingID << "/" << sub->format << " ";
    return o.str();
}

// fontTools' view of a written cmap: per subtable the record and its mapping, and whether bodies are shared.
std::string const kView = R"(
import sys, struct
from fontTools.ttLib import TTFont, newTable
data = open(sys.argv[1], 'rb').read()
f = TTFont(); f.setGlyphOrder(['g%d' % i for i in range(65536)])
c = newTable('cmap'); c.decompile(data, f)
n = struct.unpack('>H', data[2:4])[0]
offsets = [struct.unpack('>I', data[8 + 8 * i: 12 + 8 * i])[0] for i in range(n)]
for t, o in zip(c.tables, offsets):
    if t.format == 14:
        body = sorted((sel, uv, -1 if g is None else int(g[1:])) for sel, l in t.uvsDict.items() for uv, g in l)
    else:
        body = sorted((k, int(v[1:])) for k, v in t.cmap.items() if v != 'g0')
    print(t.platformID, t.platEncID, t.format, offsets.index(o), len(body), hash(tuple(body)) & 0xFFFFFFFF)
)";

// Our written cmap dropped into a copy of a real font and checked by OTS.
std::string const kSanitize = R"(
import sys, subprocess, tempfile, os
from fontTools.ttLib import TTFont, newTable
font = TTFont(sys.argv[2])
order = font.getGlyphOrder()
from fontTools.ttLib.tables.DefaultTable import DefaultTable
c = DefaultTable('cmap'); c.data = open(sys.argv[1], 'rb').read()
font['cmap'] = c
out = tempfile.mktemp(suffix='.ttf')
font.save(out)
r = subprocess.run(['ots-sanitize', out, out + '.ots'], capture_output=True, text=True)
print('rc', r.returncode, r.stdout.strip(), r.stderr.strip())
for p in (out, out + '.ots'):
    if os.path.exists(p): os.remove(p)
)";

} // namespace

TEST(CmapTable, RealFontsListTheirSubtablesAsFontToolsDoes) {
    std::string const script = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], fontNumber=0, lazy=True)
e = f.reader.tables['cmap']
print(e.offset, e.length)
print(' '.join('%d/%d/%d' % (t.platformID, t.platEncID, t.format) for t in f['cmap'].tables) + ' ')
print(f.getGlyphID(f['cmap'].getBestCmap()[0x41]))
)";
    for (char const* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf",
                             "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"}) {
        // The script prints the table's offset and length, then the records in the format of
        // records(), then the glyph of "A". For the collection it looks at font 0, and the offset
        // counts from the start of the whole file, which is why the file stream can be used
        // directly.
        std::istringstream py(runPython(script, path));
        ot::tCmap t;
        py >> t.offset >> t.length;
        std::string line, expected;
        // The extraction above stops before the line end; this call eats it, so that the next one
        // gets the records line and not an empty string.
        std::getline(py, line);
        std::getline(py, expected);
        uint32_t glyphA = 0;
        py >> glyphA;
        std::ifstream file(path, std::ios::binary);
        ot::Stream s(&file);
        t.get(&s);
        EXPECT_EQ(t.state, ot::Table::StateLoaded);
        EXPECT_EQ(records(t), expected) << path;
        ASSERT_NE(t.getSubtable(3, 1, 4, -1), nullptr) << path;
        EXPECT_EQ(t.getSubtable(3, 1, 4, -1)->value(0x41), glyphA) << path;
        // The format is part of the lookup: a 3/1 subtable exists, but in format 4, so asking for
        // format 12 gives null.
        EXPECT_EQ(t.getSubtable(3, 1, 12, -1), nullptr);

        // a copy is deep and starts with both flags clear
        t.symbol = true;
        ot::tCmap copy(t);
        EXPECT_FALSE(copy.symbol);
        ASSERT_EQ(copy.subtables.size(), t.subtables.size());
        EXPECT_NE(copy.subtables[0], t.subtables[0]);
        EXPECT_EQ(copy.subtables[0]->value(0x41), t.subtables[0]->value(0x41));
    }
}

TEST(CmapTable, UnicodeFontGetsEveryWindowsSubtableAndItsTwins) {
    // .notdef, A..Z, a Cyrillic letter, an emoji, and variation sequences on the CJK glyphs
    Glyphs g(40);
    // Glyph 1 gets U+0041 and glyph 26 gets U+005A. Glyph 0 stays without a code, as .notdef.
    for (int i = 0; i < 26; ++i)
        g[1 + i].addUnicode(0x41 + i);
    g[27].addUnicode(0x0451);
    g[28].addUnicode(0x1F600);
    g[29].addUnicode(0x4E00);
    g[30].addUnicode(0x4E01);
    g[29].variations.push_back({0x4E00, 0xFE00, true});
    // Each entry holds the base code, the selector and whether the sequence is the default one.
    // Glyph 31 has no code of its own and is reached only through U+4E00 with U+E0100, so it must
    // end up in the non-default list.
    g[31].variations.push_back({0x4E00, 0xE0100, false});
    g[30].variations.push_back({0x4E01, 0xFE00, true});

    ot::tCmap t;
    ot::tOS2 os2;
    t.recalcFrom(g.list, &os2);
    EXPECT_EQ(t.state, ot::Table::StateRecalculated);
    // Before writing, the list is in the order of building. Format 12 is there because of the
    // emoji, which lies above U+FFFF, and format 14 because of the variations.
    EXPECT_EQ(records(t), "3/1/4 1/0/6 3/10/12 0/5/14 ");

    // ranges from the main subtable: Basic Latin, Cyrillic, CJK, and bit 57 for the emoji
    EXPECT_TRUE(os2.ulUnicodeRange[0]);
    EXPECT_TRUE(os2.ulUnicodeRange[9]);
    EXPECT_TRUE(os2.ulUnicodeRange[59]);
    EXPECT_TRUE(os2.ulUnicodeRange[57]);
    EXPECT_EQ(os2.ulUnicodeRange.count(), 4u);
    EXPECT_TRUE(os2.ulCodePageRange[0]);
    EXPECT_TRUE(os2.ulCodePageRange[2]);
    // The letters give bit 0 and the Cyrillic letter bit 2; two ideographs are not enough to claim
    // a CJK code page.
    EXPECT_EQ(os2.ulCodePageRange.count(), 2u);

    auto const* vs = t.getSubtable(0, 5, 14, -1);
    ASSERT_NE(vs, nullptr);
    ASSERT_EQ(vs->variationSelectors.size(), 2u);
    EXPECT_EQ(vs->variationSelectors[0].varSelector, 0xFE00u);
    ASSERT_EQ(vs->variationSelectors[0].defaultUVS.size(), 1u);
    // U+4E00 and U+4E01 are both default for U+FE00 and adjacent, so they fold into one range: the
    // start plus one additional code.
    EXPECT_EQ(vs->variationSelectors[0].defaultUVS[0].additionalCount, 1u);
    EXPECT_EQ(vs->variationSelectors[1].nonDefaultUVS[0].glyphID, 31);

    std::string data = writeCmap(t);
    EXPECT_EQ(t.state, ot::Table::StateWritten);
    // Writing puts the records in ascending platform and encoding order and adds 0/3 and 0/4 as
    // twins of 3/1 and 3/10.
    EXPECT_EQ(records(t), "0/3/4 0/4/12 0/5/14 1/0/6 3/1/4 3/10/12 ");

    std::string path = tempFile(data);
    std::string view = runPython(kView, path);
    std::istringstream lines(view);
    std::vector<std::vector<long>> rows;
    // Each line becomes one row of numbers in record order: platform, encoding, format, index of
    // the first record with the same offset, number of mappings, hash of the mappings. Equal
    // values in column 3 therefore mean a shared body.
    for (std::string l; std::getline(lines, l);) {
        std::istringstream w(l);
        std::vector<long> v;
        for (long x; w >> x;)
            v.push_back(x);
        rows.push_back(v);
    }
    ASSERT_EQ(rows.size(), 6u) << view;
    // (0,3) shares the body of (3,1), (0,4) that of (3,10)
    EXPECT_EQ(rows[0][3], rows[4][3]);
    EXPECT_EQ(rows[1][3], rows[5][3]);
    EXPECT_EQ(rows[4][4], 29); // A..Z, ё, two ideographs
    EXPECT_EQ(rows[5][4], 30); // and the emoji
    EXPECT_EQ(rows[2][4], 3);  // three variation sequences
    EXPECT_EQ(rows[3][4], 26 + 0); // Mac Roman has the letters, not ё
    EXPECT_EQ(rows[0][5], rows[4][5]);

    // The cmap bytes go into the donor font raw, without fontTools recompiling them, so the
    // sanitizer judges our own output. Its exit code follows "rc" in the printed line.
    std::string ots = runPython(kSanitize, path + " /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    std::remove(path.c_str());
    EXPECT_EQ(ots.substr(0, 4), "rc 0") << ots;

    // read back, every subtable maps as built
    auto back = readCmap(data);
    EXPECT_EQ(records(back), records(t));
    EXPECT_EQ(back.getSubtable(3, 10, 12, -1)->value(0x1F600), 28u);
    EXPECT_EQ(back.getSubtable(0, 3, 4, -1)->value(0x0451), 27u);
    EXPECT_EQ(back.getSubtable(1, 0, 6, -1)->value(0x80), 0u); // no U+00C4 in the font
}

// Unicode range bits set beforehand block the computed ones: bit 3 stays and Basic Latin is not
// added. Bit 57 is recomputed all the same and is cleared here, as no code lies above U+FFFF.
// Code-page bits given beforehand are kept in the same way.
TEST(CmapTable, FontInfoRangesAreKeptExceptBit57) {
    Glyphs g(27);
    for (int i = 0; i < 26; ++i)
        g[1 + i].addUnicode(0x41 + i);
    ot::tOS2 os2;
    os2.ulUnicodeRange[3] = true;
    os2.ulUnicodeRange[57] = true;
    os2.ulCodePageRange[4] = true;
    ot::tCmap t;
    t.recalcFrom(g.list, &os2);
    EXPECT_TRUE(os2.ulUnicodeRange[3]);
    EXPECT_FALSE(os2.ulUnicodeRange[0]);
    EXPECT_FALSE(os2.ulUnicodeRange[57]);
    EXPECT_EQ(os2.ulCodePageRange.count(), 1u);
    EXPECT_TRUE(os2.ulCodePageRange[4]);

    // no code-page bits given: A..Z gives bit 0 alone
    ot::tOS2 plain;
    ot::tCmap t2;
    t2.recalcFrom(g.list, &plain);
    EXPECT_EQ(plain.ulCodePageRange.count(), 1u);
    EXPECT_TRUE(plain.ulCodePageRange[0]);
    // a second preparation adds nothing
    std::string before = records(t2);
    t2.recalcFrom(g.list, &plain);
    EXPECT_EQ(records(t2), before);
}

TEST(CmapTable, SymbolFont) {
    Glyphs g(4);
    g[1].addUnicode(0xF041);
    g[2].addUnicode(0xF0C4);
    g[3].addUnicode(0x1F600);
    ot::tOS2 os2;
    ot::tCmap t;
    // The flag has to be set before recalcFrom, which then builds 3/0 in place of 3/1 as the main
    // subtable.
    t.symbol = true;
    t.recalcFrom(g.list, &os2);
    EXPECT_EQ(records(t), "3/0/4 1/0/6 3/10/12 ");
    EXPECT_EQ(os2.ulCodePageRange.count(), 1u);
    EXPECT_TRUE(os2.ulCodePageRange[31]);
    EXPECT_EQ(os2.ulUnicodeRange.count(), 1u); // only bit 57
    EXPECT_TRUE(os2.ulUnicodeRange[57]);
    auto const* mac = t.getSubtable(1, 0, 6, -1);
    EXPECT_EQ(mac->value(0x41), 1u);
    // The Mac subtable takes the low byte of the private-use code, U+F0C4 giving 0xC4, and does
    // not go through the Mac Roman character set, where 0xC4 is another character.
    EXPECT_EQ(mac->value(0xC4), 2u);
    // Called for its effect on the list; the bytes are not needed.
    writeCmap(t);
    EXPECT_EQ(records(t), "1/0/6 3/0/4 3/10/12 "); // no platform-0 twins for a symbol font
}

TEST(CmapTable, LongDefaultVariationRunsAreCut) {
    Glyphs g(2);
    // U+4E00 to U+51E7 is 1000 codes. The additional count is one byte, so a range covers at most
    // 256 codes: three full ranges start at U+4E00, U+4F00 and U+5000, and the fourth holds the
    // remaining 232, a count of 231.
    for (uint32_t c = 0x4E00; c <= 0x51E7; ++c)
        g[1].variations.push_back({c, 0xFE01, true});
    ot::tCmap t;
    // A null OS/2 table is accepted; there are then no range bits to fill.
    t.recalcFrom(g.list, nullptr);
    auto const* vs = t.getSubtable(0, 5, 14, 0);
    ASSERT_NE(vs, nullptr);
    ASSERT_EQ(vs->variationSelectors.size(), 1u);
    auto const& ranges = vs->variationSelectors[0].defaultUVS;
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[0].additionalCount, 255u);
    EXPECT_EQ(ranges[1].startUnicodeValue, 0x4F00u);
    EXPECT_EQ(ranges[3].additionalCount, 231u);
    // no glyph maps a code: the list holds the empty main subtable and the variation subtable
    t.recalcFrom(g.list, nullptr);
    // Recalculating must replace the variation subtable, not append a second one.
    int count = 0;
    for (auto const* s : t.subtables)
        count += s->format == 14;
    EXPECT_EQ(count, 1);
}

TEST(CmapTable, SubtablesOfReadOnlyFormatsAreNotWritten) {
    ot::tCmap t;
    // The constructor takes the format last, whereas getSubtable takes it third.
    t.subtables.push_back(new ot::CmapSubtable(3, 1, 0, 13));
    t.subtables.push_back(new ot::CmapSubtable(1, 0, 0, 6));
    t.subtables.back()->set(0x41, 3);
    std::string data = writeCmap(t);
    auto back = readCmap(data);
    EXPECT_EQ(records(back), "1/0/6 ");
}

TEST(CmapTable, RegressionFixtures) {
    struct Case {
        char const* file;
        // The error code expected from reading the file; -1 means that no exception is thrown.
        int code;
    };
    Case const cases[] = {
        {"cmap_format4_segcount_overrun.bin", 2},
        {"cmap_format12_groups_overrun.bin", 2},
        {"cmap_subtable_offset_past_table.bin", 2},
        {"cmap_format14_count_overrun.bin", 2},
        {"cmap_format6_entries_overrun.bin", 2},
        {"cmap_format4_length_past_table.bin", -1},
        {"cmap_version1.bin", 8},
        {"cmap_records_too_many.bin", 2},
        {"cmap_format14_offset_past_table.bin", 2},
    };
    for (auto const& c : cases) {
        std::string path = std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/regressions/" + c.file;
        std::ifstream in(path, std::ios::binary);
        // Without this check a missing fixture would be read as empty data and tested as such.
        ASSERT_TRUE(in) << path;
        // The extra parentheses keep the line from being parsed as a function declaration.
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(codeOf([&] { readCmap(data); }), c.code) << c.file;
    }
    // the lying length changes nothing of the mapping
    std::ifstream in(std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/regressions/cmap_format4_length_past_table.bin",
                     std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = readCmap(data);
    EXPECT_EQ(t.subtables[0]->value(0x41), 1u);
    EXPECT_EQ(t.subtables[0]->value(0x5A), 26u);
}

TEST(CmapTable, UnicodeBlockTable) {
    EXPECT_EQ(ot::tCmap::rangesCount(), 168);
    std::string name = "unchanged";
    // The index counts blocks and the result is an OS/2 bit, so the two differ: block 167, the
    // last one, belongs to bit 90.
    EXPECT_EQ(ot::tCmap::rangeInfo(167, name), 90);
    EXPECT_EQ(name, "Private Use (plane 16)");
    // Resetting the name lets the check after both failing calls show that an index out of range
    // leaves it untouched.
    name = "unchanged";
    EXPECT_EQ(ot::tCmap::rangeInfo(168, name), -1);
    EXPECT_EQ(ot::tCmap::rangeInfo(-1, name), -1);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(ot::tCmap::rangeInfo(0, name), 0);
    EXPECT_EQ(name, "Basic Latin");
}

TEST(CmapTable, PreparedFromTheOutlineTableOfItsFile) {
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    ot::FontFile file(&io);
    auto* cmap = new ot::tCmap;
    cmap->tag = ot::Tag("cmap");
    // A table handed over ready-made gets its tag and file by hand here; the other overload of
    // addTable takes a tag and returns the table.
    cmap->file = &file;
    file.addTable(cmap);
    EXPECT_EQ(codeOf([&] { cmap->recalc(); }), 12); // no maxp

    auto* maxp = dynamic_cast<ot::tMaxp*>(file.addTable(ot::Tag("maxp")));
    ASSERT_NE(maxp, nullptr);
    maxp->numGlyphs = 3;
    // The stream behind the file is empty, so the values can only come from this test, and the
    // state marks the table as already computed.
    maxp->state = ot::Table::StateRecalculated;
    auto* glyf = dynamic_cast<ot::tGlyf*>(file.addTable(ot::Tag("glyf")));
    ASSERT_NE(glyf, nullptr);
    glyf->state = ot::Table::StateRecalculated;
    for (int i = 0; i < 2; ++i)
        glyf->glyphs.push_back(new ts::Glyph("g" + std::to_string(i)));
    glyf->glyphs[1]->addUnicode(0x41);
    EXPECT_EQ(codeOf([&] { cmap->recalc(); }), 24); // two glyphs, three in maxp

    glyf->glyphs.push_back(new ts::Glyph("g2"));
    glyf->glyphs[2]->addUnicode(0x0E01);
    auto* os2 = new ot::tOS2;
    os2->tag = ot::Tag("OS/2");
    os2->file = &file;
    file.addTable(os2);
    EXPECT_EQ(codeOf([&] { cmap->recalc(); }), -1);
    // Both codes are below U+10000 and there are no variations, so neither 3/10/12 nor 0/5/14
    // appears.
    EXPECT_EQ(records(*cmap), "3/1/4 1/0/6 ");
    EXPECT_EQ(cmap->getSubtable(3, 1, 4, 0)->value(0x0E01), 2u);
    EXPECT_TRUE(os2->ulUnicodeRange[24]); // Thai
    EXPECT_TRUE(os2->ulCodePageRange[16]);
    EXPECT_TRUE(os2->ulCodePageRange[0]);

    // the OS/2 recalculation takes the same glyphs
    os2->recalc();
    EXPECT_EQ(os2->usFirstCharIndex, 0x41);
    EXPECT_EQ(os2->usLastCharIndex, 0x0E01);
}

// Each font's cmap is loaded, written without recalculation and viewed again by fontTools. The
// view is sorted, so record order does not count, and mappings to glyph 0 are dropped because they
// equal no mapping. A gained, lost or altered subtable changes the text.
TEST(CmapTable, RealFontsWrittenBackReadTheSameInFontTools) {
    std::string const script = R"(
import sys
from fontTools.ttLib import TTFont, newTable
def view(tables, gid):
    for t in sorted(tables, key=lambda t: (t.platformID, t.platEncID, t.language)):
        if t.format == 14:
            body = sorted((s, u, -1 if g is None else gid(g)) for s, l in t.uvsDict.items() for u, g in l)
        else:
            body = sorted((c, gid(g)) for c, g in t.cmap.items() if gid(g) != 0)
        print(t.platformID, t.platEncID, t.format, len(body), hash(tuple(body)) & 0xFFFFFFFF)
f = TTFont(sys.argv[1], fontNumber=0)
if len(sys.argv) > 2:
    c = newTable('cmap'); c.decompile(open(sys.argv[2], 'rb').read(), f)
    view(c.tables, f.getGlyphID)
else:
    e = f.reader.tables['cmap']
    print(e.offset, e.length)
    view(f['cmap'].tables, f.getGlyphID)
)";
    for (char const* path : {"/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"}) {
        std::istringstream py(runPython(script, path));
        ot::tCmap t;
        py >> t.offset >> t.length;
        std::string rest;
        std::getline(py, rest);
        std::string source((std::istreambuf_iterator<char>(py)), std::istreambuf_iterator<char>());
        std::ifstream file(path, std::ios::binary);
        ot::Stream s(&file);
        t.get(&s);
        std::string tmp = tempFile(writeCmap(t));
        // With a second argument the script decodes that file against the font's glyph order and
        // leaves out the offset line, which was already taken off the source view.
        std::string back = runPython(script, std::string(path) + " " + tmp);
        std::remove(tmp.c_str());
        // The hashes come from two Python processes and can still be compared, because they are
        // built from integers, whose hashes are not randomized per process as those of strings
        // are.
        EXPECT_EQ(back, source) << path;
    }
}
