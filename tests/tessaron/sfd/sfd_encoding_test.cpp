// Encodings named by SFD files, their slot tables, the maps of a font's glyphs and the glyph orders
// of multiple-master sets.
#include "sfd_test_support.h"

#include "tessaron/sfd/Encoding.h"
#include "tessaron/sfd/MMSet.h"
#include "tessaron/sfd/SfdRecords.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace fontforge_sfd;

namespace {

// The font takes over the glyph and releases it, so callers only borrow the returned pointer. The
// index is read before the push, when glyph_count is still the position the glyph will get.
SplineChar* addGlyph(SplineFont& f, const char* name, int unicode)
{
    SplineChar* sc = SFSplineCharCreate(&f);
    sc->name = name;
    sc->unicode = unicode;
    sc->parent_font = &f;
    sc->glyph_index = f.glyph_count;
    f.glyphs.push_back(sc);
    f.glyph_count = f.glyph_max = int32_t(f.glyphs.size());
    return sc;
}

const char* encName(const char* name)
{
    const Encoding* e = FindOrMakeEncoding(name);
    return e ? e->enc_name.c_str() : "(null)";
}

} // namespace

TEST(SfdEncoding, NamesAndAliasesFindOnlyTheBuiltIns)
{
    // Lookup ignores case and knows aliases, yet names of real encodings that are not built in,
    // such as koi8r, give null rather than a nearest match.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"UNICODE", "UnicodeBmp"},       {"iso10646-1", "UnicodeBmp"},  {"ucs4", "UnicodeFull"},
        {"Unicode4", "UnicodeFull"},     {"Adobe", "AdobeStandard"},    {"AdobeStandardEncoding", "AdobeStandard"},
        {"custom", "Custom"},            {"symbol", "Symbol"},          {"tex-base-encoding", "TeX-Base-Encoding"},
        {"Original", "Original"},        {"iso8859-1", "(null)"},       {"isolatin1", "(null)"},
        {"iso_8859_1", "(null)"},        {"koi8r", "(null)"},           {"", "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(encName(c.name), c.expected) << c.name;
    // Counted after the failed lookups above, so the total also shows that an unknown name adds no
    // entry to the list.
    int count = 0;
    for (const Encoding* e = enclist(); e; e = e->next)
        ++count;
    EXPECT_EQ(count, 7);
    EXPECT_EQ(CustomEncoding(), FindOrMakeEncoding("Custom"));
}

TEST(SfdEncoding, SlotsAndUnicodeValues)
{
    const Encoding* bmp = FindOrMakeEncoding("UnicodeBmp");
    const Encoding* full = FindOrMakeEncoding("UnicodeFull");
    const Encoding* tex = FindOrMakeEncoding("TeX-Base-Encoding");
    const Encoding* custom = CustomEncoding();
    EXPECT_EQ(EncFromUni(0x41, bmp), 0x41);
    // U+FFFF is the last value of the BMP table, so 0x10000 is the first without a slot; in the
    // full table that is 0x110000.
    EXPECT_EQ(EncFromUni(0x10000, bmp), -1);
    EXPECT_EQ(EncFromUni(0x10FFFF, full), 0x10FFFF);
    EXPECT_EQ(EncFromUni(0x110000, full), -1);
    EXPECT_EQ(EncFromUni(0x2212, tex), 12);
    EXPECT_EQ(EncFromUni(0x41, custom), -1);
    EXPECT_EQ(EncFromUni(-1, bmp), -1);
    EXPECT_EQ(EncFromUni(0x41, FindOrMakeEncoding("AdobeStandard")), -1);
    EXPECT_EQ(UniFromEnc(96, tex), 0x2018);
    EXPECT_EQ(UniFromEnc(256, tex), -1);
    EXPECT_EQ(UniFromEnc(-1, bmp), -1);
    EXPECT_EQ(UniFromEnc(5, custom), -1);
    EXPECT_EQ(UniFromEnc(0xAC00, bmp), 0xAC00);
    EXPECT_EQ(UniFromEnc(0, nullptr), -1);
}

TEST(SfdEncoding, SymbolAndTexTablesMatchFontForge)
{
    if (sfdtest::fixtureDir().empty())
        GTEST_SKIP() << "FontForge's Python module is missing";
    // FontForge gives a glyph made at a slot of the encoding that slot's Unicode value.
    const std::string out = sfdtest::python(
        "import fontforge\n"
        "for enc in ('Symbol', 'TeX-Base-Encoding'):\n"
        "    f = fontforge.font()\n"
        "    f.encoding = enc\n"
        "    print(enc, ' '.join(str(f.createMappedChar(s).unicode) for s in range(256)))\n");
    std::istringstream lines(out);
    std::string line;
    int compared = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        const Encoding* e = FindOrMakeEncoding(name);
        // Python may print other lines among the results; only those that begin with one of the
        // two names are compared.
        if (!e || (name != "Symbol" && name != "TeX-Base-Encoding"))
            continue;
        for (int s = 0; s < 256; ++s) {
            // A line that ends early leaves u at -2, which is no slot's value, so the missing slot
            // fails instead of matching the -1 of an empty one.
            int u = -2;
            in >> u;
            EXPECT_EQ(UniFromEnc(s, e), u) << name << " slot " << s;
        }
        ++compared;
    }
    // Without this check a script that printed nothing would pass, having compared nothing.
    EXPECT_EQ(compared, 2) << out;
}

TEST(SfdEncoding, MapPlacesUnencodedGlyphsAfterTheSlots)
{
    SplineFont f;
    addGlyph(f, "A", 0x41);
    addGlyph(f, "x", -1);
    addGlyph(f, "B", 0x42);
    auto map = EncMapFromEncoding(&f, FindOrMakeEncoding("UnicodeBmp"));
    ASSERT_TRUE(map);
    // The BMP table fills 0 to 65535, so x, the one glyph without a Unicode value, goes to 65536
    // and the count becomes 65537. map leads from slot to glyph index and backmap the other way.
    EXPECT_EQ(map->enc_count, 65537);
    EXPECT_EQ(map->map[0x41], 0);
    EXPECT_EQ(map->map[0x42], 2);
    EXPECT_EQ(map->map[65536], 1);
    EXPECT_EQ(map->backmap, (std::vector<int32_t>{0x41, 65536, 0x42}));

    // A table without Unicode values leaves every glyph among the extra slots, in glyph order.
    auto adobe = EncMapFromEncoding(&f, FindOrMakeEncoding("AdobeStandard"));
    // 256 slots and three extra ones make 259. Original has no slots of its own, so its map below
    // is just the glyph order.
    EXPECT_EQ(adobe->enc_count, 259);
    EXPECT_EQ(std::vector<int32_t>(adobe->map.begin() + 256, adobe->map.end()), (std::vector<int32_t>{0, 1, 2}));
    auto original = EncMapFromEncoding(&f, FindOrMakeEncoding("Original"));
    EXPECT_EQ(original->map, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FALSE(EncMapFromEncoding(&f, nullptr));
}

TEST(SfdEncoding, AlternateValuesTakeTheirSlotsAndTheBackMapTheLowest)
{
    SplineFont f;
    SplineChar* a = addGlyph(f, "A", 0x41);
    altuni grave;
    grave.unicode = 0xC0;
    a->alt_unicodes.push_back(grave);
    altuni variant;
    variant.unicode = 0x42;
    // An alternate with a variation selector stands for a sequence of two characters, not for
    // U+0042 alone, so slot 0x42 stays empty at -1.
    variant.variation_selector = 0xFE00;
    a->alt_unicodes.push_back(variant);
    auto map = EncMapFromEncoding(&f, FindOrMakeEncoding("UnicodeBmp"));
    EXPECT_EQ(map->map[0x41], 0);
    EXPECT_EQ(map->map[0xC0], 0);
    EXPECT_EQ(map->map[0x42], -1);
    // A sits in 0x41 and 0xC0; the back map holds one slot for each glyph and takes the smaller.
    EXPECT_EQ(map->backmap[0], 0x41);
    // The TeX table: U+2212 sits in slot 12.
    SplineFont g;
    addGlyph(g, "minus", 0x2212);
    EXPECT_EQ(EncMapFromEncoding(&g, FindOrMakeEncoding("TeX-Base-Encoding"))->backmap[0], 12);
}

TEST(SfdEncoding, SlotNamesPlaceAndRenameGlyphs)
{
    // The glyphs have no Unicode value, so only the slot names can place them. The map is larger
    // than the encoding: three slots grow to 256.
    Encoding named;
    named.enc_name = "named";
    named.char_cnt = 3;
    named.slot_names = {"", "alpha", "beta"};
    SplineFont f;
    addGlyph(f, "alpha", -1);
    SplineChar* second = addGlyph(f, "beta", -1);
    auto map = EncMapFromEncoding(&f, &named);
    EXPECT_EQ(map->map[1], 0);
    EXPECT_EQ(map->map[2], 1);
    EXPECT_EQ(map->enc_count, 256);
    EXPECT_EQ(second->name, "beta");
}

TEST(SfdEncoding, MatchingGlyphOrdersFillsOrLeavesGaps)
{
    SplineFont base, sf;
    addGlyph(base, "A", 0x41);
    addGlyph(base, "B", 0x42);
    addGlyph(base, "C", 0x43);
    addGlyph(sf, "C", 0x43);
    addGlyph(sf, "extra", -1);
    addGlyph(sf, "A", 0x41);
    SplineChar* c = sf.glyphs[0];
    SplineChar* extra = sf.glyphs[1];
    // With 0 the result follows base and leaves a null where sf lacks a glyph: A, null for B, C,
    // then extra behind the three base slots, so three glyphs make four entries.
    SFMatchGlyphs(&sf, &base, 0);
    ASSERT_EQ(sf.glyph_count, 4);
    EXPECT_EQ(sf.glyphs[0]->name, "A");
    EXPECT_EQ(sf.glyphs[1], nullptr);
    EXPECT_EQ(sf.glyphs[2], c);
    EXPECT_EQ(sf.glyphs[3], extra);
    EXPECT_EQ(c->glyph_index, 2);
    EXPECT_EQ(extra->glyph_index, 3);

    // With 1 the gap is filled by a new glyph that belongs to sf and takes its name and Unicode
    // value from the B in base.
    SFMatchGlyphs(&sf, &base, 1);
    ASSERT_NE(sf.glyphs[1], nullptr);
    EXPECT_EQ(sf.glyphs[1]->name, "B");
    EXPECT_EQ(sf.glyphs[1]->unicode, 0x42);
    EXPECT_TRUE(sf.glyphs[1]->width_set);
    EXPECT_EQ(sf.glyphs[1]->parent_font, &sf);
}

TEST(SfdEncoding, BaseListingOneGlyphTwiceKeepsItOnce)
{
    // Under ASan a glyph placed in two slots would be released twice with the font.
    SplineFont base, sf;
    addGlyph(base, "A", 0x41);
    addGlyph(base, "A", 0x41);
    addGlyph(sf, "A", 0x41);
    SFMatchGlyphs(&sf, &base, 0);
    EXPECT_NE(sf.glyphs[0], nullptr);
    EXPECT_EQ(sf.glyphs[1], nullptr);
}

TEST(SfdEncoding, MastersShareOneGlyphOrder)
{
    MMSet mm;
    mm.instances.push_back(std::make_unique<SplineFont>());
    mm.instances.push_back(std::make_unique<SplineFont>());
    SplineFont& m0 = *mm.instances[0];
    SplineFont& m1 = *mm.instances[1];
    addGlyph(m0, "A", 0x41);
    addGlyph(m0, "B", 0x42);
    addGlyph(m1, "B", 0x42);
    addGlyph(m1, "C", 0x43);
    addGlyph(mm.normal, "C", 0x43);
    // The order grows font by font: A and B from the first master, then C from the second. Each
    // font gets new glyphs for those it lacks, A and B in mm.normal for example, so one index
    // means the same glyph across the set.
    MMMatchGlyphs(&mm);
    for (SplineFont* f : {&m0, &m1, &mm.normal}) {
        ASSERT_EQ(f->glyph_count, 3);
        EXPECT_EQ(f->glyphs[0]->name, "A");
        EXPECT_EQ(f->glyphs[1]->name, "B");
        EXPECT_EQ(f->glyphs[2]->name, "C");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f->glyphs[size_t(i)]->glyph_index, i);
    }
}
