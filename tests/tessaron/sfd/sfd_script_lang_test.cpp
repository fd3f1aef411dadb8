// Feature, script and language lists of SFD lookups, the old script-language index, and the
// keyword, string and UTF-8 helpers of the reader.
#include "sfd_test_support.h"

#include "tessaron/sfd/SfdScriptLang.h"

#include <gtest/gtest.h>

using namespace fontforge_sfd;

namespace {

// Checks queries over the features, scripts and languages of lookups, the table of script-language
// records addressed by index, and small text helpers. Lookups are read from a short header through
// Read, while the index tests fill a bare SplineFont by hand. Tags are packed into 32 bits with
// the first letter highest, so they sort by their letters, capitals before small ones. The feature
// and language queries end their lists with a 0 entry; the list of scripts has none.
uint32_t tag(const char* t)
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

struct Read {
    SfdParserImpl reader;
    SplineFont font;
    explicit Read(const std::string& header)
    {
        reader.setInput("SplineFontDB: 3.2\nFontName: S\n" + header + "BeginChars: 0 0\nEndChars\nEndSplineFont\n");
        reader.SFDRead(font);
    }
};

} // namespace

TEST(SfdScriptLang, FeatureScriptAndLanguageLists)
{
    Read none("");
    // Nothing found still gives the closing 0, not an empty vector.
    EXPECT_EQ(SFFeaturesInScriptLang(&none.font, 0, 0xffffffff, 0), (std::vector<uint32_t>{0}));
    EXPECT_TRUE(SFScriptsInLookups(&none.font).empty());
    // The default language is reported even for a script that no lookup names.
    EXPECT_EQ(SFLangsInScript(&none.font, -1, tag("latn")), (std::vector<uint32_t>{tag("dflt"), 0}));
    // A design size alone brings the size feature; no lookup is needed for it.
    none.font.design_size = 100;
    EXPECT_EQ(SFFeaturesInScriptLang(&none.font, 0, 0xffffffff, 0), (std::vector<uint32_t>{tag("size"), 0}));

    Read r("Lookup: 1 0 0 \"a\" { \"a1\" } ['smcp' ('latn' <'TRK ' 'dflt' > 'cyrl' <'dflt' > ) ]\n"
           "Lookup: 258 0 0 \"b\" { \"b1\" } ['kern' ('latn' <'ROM ' > ) 'smcp' ('grek' <'dflt' > ) ]\n");
    // -1 takes both lookups: dflt and TRK come from the first, ROM from the second. dflt leads
    // although its small letters would sort it last.
    EXPECT_EQ(SFLangsInScript(&r.font, -1, tag("latn")),
              (std::vector<uint32_t>{tag("dflt"), tag("ROM "), tag("TRK "), 0}));
    // With 1 only the second lookup counts, and there latn has just ROM.
    EXPECT_EQ(SFLangsInScript(&r.font, 1, tag("latn")), (std::vector<uint32_t>{tag("ROM "), 0}));
    EXPECT_EQ(SFScriptsInLookups(&r.font), (std::vector<uint32_t>{tag("cyrl"), tag("grek"), tag("latn")}));
    EXPECT_EQ(SFFeaturesInScriptLang(&r.font, 0, tag("latn"), tag("ROM ")), (std::vector<uint32_t>{tag("kern"), 0}));
    // The script value 0xffffffff matches every script. smcp is in both lookups but is listed
    // once, and the order is that of first meeting, as kern would otherwise lead.
    EXPECT_EQ(SFFeaturesInScriptLang(&r.font, 0, 0xffffffff, 0),
              (std::vector<uint32_t>{tag("smcp"), tag("kern"), 0}));

    FeatureScriptLangList fl;
    FListAppendScriptLang(&fl, tag("latn"), tag("dflt"));
    FListAppendScriptLang(&fl, tag("latn"), tag("dflt"));
    for (const char* l : {"DEU ", "TRK ", "ROM ", "MOL "})
        FListAppendScriptLang(&fl, tag("latn"), tag(l));
    FListAppendScriptLang(&fl, tag("cyrl"), tag("dflt"));
    ASSERT_EQ(fl.scripts.size(), 2u);
    EXPECT_EQ(fl.scripts.front().script, tag("cyrl"));
    // The repeated dflt is not added again, so latn has five languages. The first four are held in
    // the record and the fifth, MOL, goes to more_langs. cyrl was added last but stands first, as
    // scripts are kept in tag order.
    EXPECT_EQ(fl.scripts.back().lang_count, 5);
    EXPECT_EQ(fl.scripts.back().more_langs, (std::vector<uint32_t>{tag("MOL ")}));
}

TEST(SfdScriptLang, OldIndexRecords)
{
    SplineFont f;
    f.sfd_version = 1;
    const int a = SFAddScriptLangIndex(&f, 0, 0);
    EXPECT_EQ(SFAddScriptLangIndex(&f, 0, 0), a);
    EXPECT_EQ(f.script_lang_table[size_t(a)][0].script, tag("DFLT"));
    uint32_t scripts[] = {tag("latn"), tag("cyrl")};
    const int b = SFAddScriptIndex(&f, scripts, 2);
    // The call sorts the caller's own array. The same scripts in another order therefore find the
    // same record.
    EXPECT_EQ(scripts[0], tag("cyrl"));
    uint32_t again[] = {tag("cyrl"), tag("latn")};
    EXPECT_EQ(SFAddScriptIndex(&f, again, 2), b);
    EXPECT_EQ(f.script_lang_count, 2);
    // The record with most languages that holds the script wins; an unknown script gets a record.
    EXPECT_EQ(SFFindBiggestScriptLangIndex(&f, tag("latn"), 0), b);
    EXPECT_EQ(SFFindBiggestScriptLangIndex(&f, 0, 0), b);
    const int grek = SFFindBiggestScriptLangIndex(&f, tag("grek"), tag("dflt"));
    // No record holds grek, so a third one is made after indexes 0 and 1.
    EXPECT_EQ(grek, 2);
    FeatureScriptLangList fl = FeaturesFromTagSli(tag("liga"), b, &f);
    ASSERT_EQ(fl.scripts.size(), 2u);
    EXPECT_EQ(fl.scripts.back().script, tag("latn"));
    EXPECT_EQ(fl.scripts.back().lang_count, 1);
    // The "none" index and one beyond the table both give an empty list.
    EXPECT_TRUE(FeaturesFromTagSli(tag("liga"), kNoScriptLangIndex, &f).scripts.empty());
    EXPECT_TRUE(FeaturesFromTagSli(tag("liga"), 99, &f).scripts.empty());

    // A font without a table guesses one from its glyphs.
    SplineFont empty;
    empty.sfd_version = 1;
    SplineChar* sc = SFSplineCharCreate(&empty);
    sc->unicode = 0x410;
    sc->parent_font = &empty;
    empty.glyphs.push_back(sc);
    // The count is kept apart from the vector and must be set along with it.
    empty.glyph_count = 1;
    SFGuessScriptList(&empty);
    ASSERT_EQ(empty.script_lang_count, 1);
    EXPECT_EQ(empty.script_lang_table[0][0].script, tag("cyrl"));
}

TEST(SfdScriptLang, KeywordsStringsAndUtf8)
{
    EXPECT_EQ(strmatch("fontname:", "FontName:"), 0);
    EXPECT_LT(strmatch("a", "b"), 0);
    EXPECT_EQ(strnmatch("KernClass2:", "kernclass", 9), 0);
    // Runs of separators and those at the ends give no empty parts.
    EXPECT_EQ(StringExplode("  a  b ", ' '), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(StringExplode("", ' ').empty());
    EXPECT_EQ(interp_from_encoding(nullptr, 7), 7);
    EXPECT_EQ(interp_from_encoding(FindOrMakeEncoding("UnicodeBmp"), 2), 2);

    // C3 opens a two-byte sequence, but 28 cannot continue it. Only the C3 is used up, so the next
    // call still reads "(".
    const char* text = "\xC3\x28";
    EXPECT_EQ(utf8_ildb(&text), -1);
    EXPECT_EQ(utf8_ildb(&text), '(');
    const char* euro = "\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(utf8_ildb(&euro), 0x20AC);
    EXPECT_EQ(utf8_ildb(&euro), 0x1F600);
    EXPECT_TRUE(utf8_valid("a\xC3\xA9"));
    EXPECT_FALSE(utf8_valid("a\xC3"));
    EXPECT_EQ(utf82u_copy("a\xC3\xA9"), (std::vector<uint32_t>{'a', 0xE9, 0}));
    EXPECT_EQ(latin1_2_utf8_copy("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");

    char buf[8];
    // The flags choose the form: 1 writes zero as two bytes, 8 gives two-byte units, 0x10 UTF-16
    // and 0x20 UTF-32, high byte first. For 0x1F600 in UTF-16, 0xF600 is left after taking off
    // 0x10000; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
    const struct {
        uint32_t ch;
        int flags;
        const char* bytes;
        int length;
    } cases[] = {{0x41, 0, "A", 1},          {0xE9, 0, "\xC3\xA9", 2},        {0x20AC, 0, "\xE2\x82\xAC", 3},
                 {0x1F600, 0, "\xF0\x9F\x98\x80", 4}, {0, 1, "\xC0\x80", 2}, {0x1F600, 0x10, "\xD8\x3D\xDE\x00", 4},
                 {0x41, 0x20, "\0\0\0A", 4}, {0x20AC, 8, "\x20\xAC", 2}};
    for (const auto& c : cases) {
        char* end = utf8_idpb(buf, c.ch, c.flags);
        ASSERT_NE(end, nullptr) << std::hex << c.ch;
        // Some results contain zero bytes, so both strings are built with their length.
        EXPECT_EQ(std::string(buf, size_t(end - buf)), std::string(c.bytes, size_t(c.length))) << std::hex << c.ch;
    }
    // Surrogates and values above 0x10FFFF are refused; flag 2 lifts the upper limit, and two-byte
    // units cannot hold 0x1F600.
    EXPECT_EQ(utf8_idpb(buf, 0xD800, 0), nullptr);
    EXPECT_EQ(utf8_idpb(buf, 0x110000, 0), nullptr);
    EXPECT_NE(utf8_idpb(buf, 0x110000, 2), nullptr);
    EXPECT_EQ(utf8_idpb(buf, 0x1F600, 8), nullptr);
}
