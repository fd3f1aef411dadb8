// The MATH table compiled from an SFD font: its layout, device tables and coverages, glyph numbering
// over gaps in the SFD's numbering, and the whole table against the one FontForge generates.
#include "sfd_test_support.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/sfd/SfdMath.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace fontforge_sfd;

namespace {

// Wraps header lines and glyphs into a font of 1000 units per em. Both arguments go in as they
// are, so each must end in a newline or be empty. The glyph count stays at 3 even where a test
// passes fewer glyphs.
std::string sfd(const std::string& header, const std::string& glyphs)
{
    return "SplineFontDB: 3.2\nFontName: M\nAscent: 800\nDescent: 200\nLayerCount: 2\n" + header +
           "BeginChars: 256 3\n" + glyphs + "EndChars\nEndSplineFont\n";
}

// The encoding text holds three numbers: the encoding slot, the Unicode value and the glyph's
// number in the SFD. The numbering test below varies the third one.
std::string glyph(const std::string& name, const std::string& encoding, const std::string& body = "")
{
    return "\nStartChar: " + name + "\nEncoding: " + encoding + "\nWidth: 500\n" + body + "EndChar\n";
}

// Reads a big-endian 16-bit value. There is no bounds check, so the tests assert a table's size or
// that it is not empty before they read from it.
unsigned u16(const std::string& b, size_t at) { return (unsigned(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]); }

std::string devBytes(const DeviceTable& d)
{
    std::stringstream out;
    ot::Stream s(&out);
    dumpgposdevicetable(&s, &d);
    return out.str();
}

// The last size follows from the number of corrections: two corrections from size 9 cover 9 to 10.
// It must be worked out before the vector is moved away. At least one correction is needed, or the
// last size would fall below the first.
DeviceTable device(int first, std::vector<int8_t> corrections)
{
    DeviceTable d;
    d.first_ppem = uint16_t(first);
    d.last_ppem = uint16_t(first + int(corrections.size()) - 1);
    d.corrections = std::move(corrections);
    return d;
}

std::string tempFile(const std::string& data)
{
    // mkstemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char path[] = "/tmp/sfd_math_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd >= 0)
        ::close(fd);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it by name. Removing the file is left to the caller.
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

} // namespace

TEST(SfdMath, ConstantsAloneGiveTheSmallestTableAndAGlyphCount)
{
    auto p = sfdtest::readText(sfd("MATH:AxisHeight: 250 {}\nMATH:MinConnectorOverlap: 20\n",
                                   glyph("a", "97 97 0") + glyph("b", "98 98 1")));
    ASSERT_TRUE(p->font->tables.count("MATH"));
    const std::string m = p->font->tables["MATH"];
    // The parts add up from the offsets below: a 10-byte header, 214 bytes of constants up to 224,
    // 8 bytes of glyph information up to 232, and 12 bytes for the variants.
    ASSERT_EQ(m.size(), 244u);
    EXPECT_EQ(u16(m, 0), 1u);
    EXPECT_EQ(u16(m, 4), 10u);
    EXPECT_EQ(u16(m, 6), 224u);
    EXPECT_EQ(u16(m, 8), 232u);
    // AxisHeight is the first constant with a device slot: value at 18, no device table.
    EXPECT_EQ(u16(m, 10 + 8 + 2 * 2), 250u);
    // This is byte 24, right after the value at 22. An offset of zero means that there is no
    // device table.
    EXPECT_EQ(u16(m, 10 + 8 + 2 * 2 + 2), 0u);
    EXPECT_EQ(u16(m, 232), 20u); // MinConnectorOverlap heads MathVariants
    const std::string maxp = p->font->tables["maxp"];
    ASSERT_EQ(maxp.size(), 6u);
    // The first two fields are version 0.5 of maxp, the short form that holds nothing but the
    // glyph count after its version.
    EXPECT_EQ(u16(maxp, 0), 0u);
    EXPECT_EQ(u16(maxp, 2), 0x5000u);
    EXPECT_EQ(u16(maxp, 4), 2u);

    // A device table of a constant follows the constants; its offset counts from MathConstants.
    auto dev = sfdtest::readText(sfd("MATH:AxisHeight: 250 {12-13 1,-1}\nMATH:NoSuchConstant: 7\n", glyph("a", "97 97 0")));
    const std::string d = dev->font->tables["MATH"];
    // The device table adds 8 bytes to the 244 above: three 16-bit fields and one word of
    // corrections. The unknown constant in the header adds nothing and does not stop the others.
    ASSERT_EQ(d.size(), 252u);
    EXPECT_EQ(u16(d, 10 + 8 + 2 * 2), 250u);
    // 214 counted from the constants at byte 10 is byte 224, where the device table is read below.
    EXPECT_EQ(u16(d, 10 + 8 + 2 * 2 + 2), 214u);
    EXPECT_EQ(u16(d, 224), 12u);
    EXPECT_EQ(u16(d, 226), 13u);
    EXPECT_EQ(u16(d, 228), 1u);
    // Format 1 packs two bits for each size from the top of the word: 1 is 01 and -1 is 11, so the
    // word starts 0111 and the unused bits are zero.
    EXPECT_EQ(u16(d, 230), 0x7000u);
    EXPECT_EQ(u16(d, 6), 232u);

    // Without constants there is no table, whatever the glyphs carry.
    auto none = sfdtest::readText(sfd("", glyph("a", "97 97 0", "ItalicCorrection: 30 {}\n")));
    EXPECT_FALSE(none->font->tables.count("MATH"));
    EXPECT_FALSE(none->font->tables.count("maxp"));
}

TEST(SfdMath, DeviceTablesTakeTheSmallestFormat)
{
    // Format 1 has two bits for a correction (-2 to 1), format 2 has four (-8 to 7) and format 3
    // has eight. The extreme value decides for the whole table, so a lone 8 already needs format
    // 3. Corrections fill 16-bit words, so three bytes are padded to four. The tails are built
    // with a length because they contain zero bytes.
    struct Case {
        std::vector<int8_t> corrections;
        int format;
        std::string tail;
    } cases[] = {
        {{-2, 1}, 1, std::string("\x90\x00", 2)},
        {{-8}, 2, std::string("\x80\x00", 2)},
        {{8}, 3, std::string("\x08\x00", 2)},
        {{1, -1, 100}, 3, std::string("\x01\xFF\x64\x00", 4)},
        {{7, -8, 3, 2, 1}, 2, std::string("\x78\x32\x10\x00", 4)},
    };
    for (const Case& c : cases) {
        const DeviceTable d = device(9, c.corrections);
        EXPECT_EQ(devtaboffsetsize(&d), c.format);
        const std::string b = devBytes(d);
        // DevTabLen has to agree with what is really written, since a wrong length would shift the
        // offsets computed from it.
        EXPECT_EQ(int(b.size()), DevTabLen(&d));
        ASSERT_EQ(b.size(), 6 + c.tail.size());
        EXPECT_EQ(u16(b, 0), 9u);
        EXPECT_EQ(u16(b, 4), unsigned(c.format));
        EXPECT_EQ(b.substr(6), c.tail);
    }
    const DeviceTable empty;
    // A table without corrections takes no room and writes no header either, so nothing may point
    // at it.
    EXPECT_EQ(DevTabLen(&empty), 0);
    EXPECT_EQ(devBytes(empty), "");
}

TEST(SfdMath, CoverageRangesFollowRisingIdentifiers)
{
    SplineChar a, b, c, d;
    a.output_glyph_id = 3;
    b.output_glyph_id = 4;
    c.output_glyph_id = 5;
    d.output_glyph_id = 9;
    // The list ends at the null pointer, and its glyphs are in rising order of output_glyph_id,
    // which lets neighbours join into ranges.
    SplineChar* list[] = {&a, &b, &c, &d, nullptr};
    std::stringstream out;
    ot::Stream s(&out);
    dumpcoveragetable(&s, list);
    const std::string v = out.str();
    ASSERT_EQ(v.size(), 16u);
    // Format 2 with two ranges: 3 to 5 and 9 to 9. The third number of a range is the coverage
    // index of its first glyph, 0 and then 3, because three glyphs come before glyph 9. Four bytes
    // of header and two ranges of six make the 16.
    EXPECT_EQ(u16(v, 0), 2u);
    EXPECT_EQ(u16(v, 2), 2u);
    EXPECT_EQ(u16(v, 4), 3u);
    EXPECT_EQ(u16(v, 6), 5u);
    EXPECT_EQ(u16(v, 8), 0u);
    EXPECT_EQ(u16(v, 10), 9u);
    EXPECT_EQ(u16(v, 12), 9u);
    EXPECT_EQ(u16(v, 14), 3u);
}

// The SFD numbers its glyphs 0, 3 and 7; the converted font holds them at positions 0, 1 and 2, the
// identifiers its tables are written with, and the table must name the glyphs the font has. The
// glyph count is the font's.
TEST(SfdMath, GlyphsAreNumberedAsTheConvertedFontHoldsThem)
{
    auto p = sfdtest::readText(sfd("MATH:AxisHeight: 250 {}\n",
                                   glyph("a", "97 97 0") + glyph("b", "98 98 3") +
                                       glyph("c", "99 99 7", "ItalicCorrection: 30 {}\n")));
    ASSERT_EQ(p->font->glyphs.size(), 3u);
    ASSERT_EQ(p->font->glyphs.back(), p->glyph("c"));
    const std::string m = p->font->tables["MATH"];
    ASSERT_FALSE(m.empty());
    const unsigned info = u16(m, 6);
    // Each offset counts from the start of the table that holds it: glyph information from the
    // start of MATH, italics corrections from glyph information, and the coverage from the italics
    // table.
    const unsigned italic = info + u16(m, info);
    ASSERT_NE(u16(m, info), 0u);
    EXPECT_EQ(u16(m, italic + 2), 1u);
    EXPECT_EQ(int16_t(u16(m, italic + 4)), 30);
    const unsigned coverage = italic + u16(m, italic);
    EXPECT_EQ(u16(m, coverage), 2u);
    EXPECT_EQ(u16(m, coverage + 2), 1u);
    // The range starts and ends at 2, the position of "c" in the converted font, and not at 7, its
    // number in the SFD.
    EXPECT_EQ(u16(m, coverage + 4), 2u);
    EXPECT_EQ(u16(m, coverage + 6), 2u);
    EXPECT_EQ(u16(p->font->tables["maxp"], 4), 3u);
}

// A whole math font: the table made from FontForge's SFD equals, through fontTools and glyph names,
// the table FontForge generates from the same SFD.
TEST(SfdMath, TheTableOfAMathFontEqualsFontForges)
{
    const std::string dir = sfdtest::fixtureDir();
    if (dir.empty() || !std::ifstream(dir + "/math.sfd").good())
        GTEST_SKIP() << "no FontForge math fixture";
    auto p = sfdtest::readText(sfdtest::readFile(dir + "/math.sfd"));
    ASSERT_TRUE(p->font->tables.count("MATH"));
    // Raw table data knows glyphs only by number. The names in font order let fontTools turn the
    // numbers into names, so the two fonts may number their glyphs differently and still compare
    // equal.
    std::string order;
    for (const ts::Glyph* g : p->font->glyphs)
        order += g->name + "\n";
    const std::string orderFile = tempFile(order);
    const std::string tableFile = tempFile(p->font->tables["MATH"]);
    // The script flattens each table into a list of facts, such as one glyph's italics correction,
    // and compares them as sets. Byte layout and the order of subtables therefore do not matter.
    // Up to 15 facts found on one side only are printed for each side.
    const std::string result = sfdtest::python(
        "from fontTools.ttLib import TTFont, newTable\n"
        "def dev(d):\n"
        "    return None if d is None else (d.StartSize, d.EndSize, d.DeltaFormat, tuple(d.DeltaValue))\n"
        "def vr(v):\n"
        "    return (v.Value, dev(v.DeviceTable))\n"
        "def bycov(cov, items, f):\n"
        "    return {} if cov is None else {g: f(x) for g, x in zip(cov.glyphs, items)}\n"
        "def kernv(k):\n"
        "    return None if k is None else ([vr(h) for h in k.CorrectionHeight], [vr(x) for x in k.KernValue])\n"
        "def cons(c):\n"
        "    a = c.GlyphAssembly\n"
        "    parts = None if a is None else (vr(a.ItalicsCorrection), [(p.glyph, p.StartConnectorLength,\n"
        "        p.EndConnectorLength, p.FullAdvance, p.PartFlags) for p in a.PartRecords])\n"
        "    return ([(v.VariantGlyph, v.AdvanceMeasurement) for v in c.MathGlyphVariantRecord], parts)\n"
        "def facts(t):\n"
        "    m = t.table\n"
        "    out = []\n"
        "    c = m.MathConstants\n"
        "    for k in sorted(vars(c)):\n"
        "        v = getattr(c, k)\n"
        "        out.append(('const', k, vr(v) if hasattr(v, 'Value') else v))\n"
        "    gi = m.MathGlyphInfo\n"
        "    ic = gi.MathItalicsCorrectionInfo\n"
        "    ta = gi.MathTopAccentAttachment\n"
        "    ki = gi.MathKernInfo\n"
        "    out += sorted(('italic', g, x) for g, x in (bycov(ic.Coverage, ic.ItalicsCorrection, vr) if ic else {}).items())\n"
        "    out += sorted(('accent', g, x) for g, x in (bycov(ta.TopAccentCoverage, ta.TopAccentAttachment, vr) if ta else {}).items())\n"
        "    out += sorted(('extended', g) for g in (gi.ExtendedShapeCoverage.glyphs if gi.ExtendedShapeCoverage else []))\n"
        "    if ki:\n"
        "        for g, r in zip(ki.MathKernCoverage.glyphs, ki.MathKernInfoRecords):\n"
        "            out.append(('kern', g, [kernv(x) for x in (r.TopRightMathKern, r.TopLeftMathKern,\n"
        "                r.BottomRightMathKern, r.BottomLeftMathKern)]))\n"
        "    mv = m.MathVariants\n"
        "    out.append(('overlap', mv.MinConnectorOverlap))\n"
        "    for kind, cov, items in (('v', mv.VertGlyphCoverage, mv.VertGlyphConstruction),\n"
        "                             ('h', mv.HorizGlyphCoverage, mv.HorizGlyphConstruction)):\n"
        "        out += sorted((kind, g, x) for g, x in bycov(cov, items, cons).items())\n"
        "    return sorted(map(repr, out))\n"
        "ref = TTFont('" + dir + "/math.otf')\n"
        "mine = TTFont()\n"
        "mine.setGlyphOrder(open('" + orderFile + "').read().split())\n"
        "t = newTable('MATH')\n"
        "t.decompile(open('" + tableFile + "', 'rb').read(), mine)\n"
        "a, b = facts(ref['MATH']), facts(t)\n"
        "sa, sb = set(a), set(b)\n"
        "print('facts', len(a), 'differing', len(sa ^ sb))\n"
        "for x in sorted(sa - sb)[:15]: print('FontForge', x)\n"
        "for x in sorted(sb - sa)[:15]: print('ours', x)\n");
    std::remove(orderFile.c_str());
    std::remove(tableFile.c_str());
    // Two empty tables would also differ in nothing, so the number of facts must not be zero.
    EXPECT_EQ(result.find("facts 0 "), std::string::npos) << result;
    // The count ends its line and has no leading zeros, so this text matches only a difference of
    // zero. If the script breaks off early the text is absent and the test fails too.
    EXPECT_NE(result.find("differing 0"), std::string::npos) << result;
}
