// SFD lookups written as feature text: the frame, the lookup bodies and the contextual rules, and
// fonts whose feature text shapes as the font FontForge generates from the same SFD.
#include "sfd_test_support.h"

#include "tessaron/io/Parser.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfd/SfdAssignLookups.h"
#include "tessaron/sfd/SfdDumpFea.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace fontforge_sfd;

namespace {

// One glyph record in SFD form: the Encoding line takes the slot, the Unicode value and the glyph
// index, and the first two are the same here. extra is pasted in before EndChar, so it has to be
// whole lines that end in a newline.
std::string glyph(const char* name, int unicode, int index, const std::string& extra = "")
{
    return std::string("StartChar: ") + name + "\nEncoding: " + std::to_string(unicode) + " " +
           std::to_string(unicode) + " " + std::to_string(index) + "\nWidth: 500\n" + extra + "EndChar\n";
}

// The feature text of an SFD font made of the header lines and the glyphs.
std::string featureText(const std::string& header, const std::string& glyphs = "", int count = 0)
{
    // The text takes the full path, through the reader into a SplineFont and out through the
    // writer, so the tests cover both. header is followed at once by BeginChars and must end in a
    // newline; count is the number of records in glyphs.
    SfdParserImpl reader;
    SplineFont font;
    reader.setInput("SplineFontDB: 3.2\nFontName: F\nAscent: 800\nDescent: 200\n" + header +
                    "BeginChars: 65536 " + std::to_string(count) + "\n" + glyphs + "EndChars\nEndSplineFont\n");
    reader.SFDRead(font);
    std::stringstream out;
    SfdDumpFeaImpl writer;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a string cannot do.
    EXPECT_TRUE(writer.go(&out, &font));
    return out.str();
}

// The text between the first line starting with `from` and the next line starting with `to`.
std::string block(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t a = text.find(from);
    if (a == std::string::npos)
        return "(no " + from + ")";
    // The search starts behind from, so an end mark that also occurs inside from is not taken. The
    // end mark itself is left out of the result, and without one the text runs to its end.
    const size_t b = text.find(to, a + from.size());
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

const char* const kAB = "Lookup: 1 0 0 \"one\" { \"one-1\" } ['smcp' ('latn' <'dflt' > ) ]\n";

std::string abGlyphs(const std::string& aExtra = "", const std::string& bExtra = "")
{
    return glyph("a", 97, 0, aExtra) + glyph("b", 98, 1, bExtra) + glyph("x", 120, 2) + glyph("y", 121, 3);
}

} // namespace

TEST(SfdFeatureText, EmptyFontsAndTheSizeFeature)
{
    EXPECT_EQ(featureText(""), "\n");
    EXPECT_EQ(featureText("DesignSize: 100\n"), "\n\nfeature size {\n  parameters 10.0 0 0 0;\n} size;\n");
    // Sizes are stored in tenths of a point: 120 gives 12.0 and 80-140 gives 8.0 14.0. The
    // language id 1033 is written in hex as 0x409. With no range, as above, the other three
    // parameters are 0.
    EXPECT_EQ(featureText("DesignSize: 120 80-140 3 1033 \"Text\"\n"),
              "\n\nfeature size {\n  parameters 12.0 3 8.0 14.0;\n  sizemenuname 3 1 0x409 \"Text\";\n} size;\n");
    SfdDumpFeaImpl writer;
    std::stringstream out;
    EXPECT_FALSE(writer.go(&out, nullptr));
    SplineFont font;
    EXPECT_FALSE(writer.go(nullptr, &font));
}

TEST(SfdFeatureText, LanguageSystemsAndFeatureBlocks)
{
    // Two GSUB lookups share smcp/latn; the TRK-only record still lists every latn language; the
    // capitalised script record collapses into the lower-case one met first.
    const std::string text = featureText(
        "Lookup: 1 0 0 \"one\" { \"one-1\" } ['smcp' ('latn' <'dflt' 'TRK ' > ) ]\n"
        "Lookup: 1 0 0 \"two\" { \"two-1\" } ['smcp' ('latn' <'TRK ' > 'DFLT' <'dflt' > ) ]\n"
        "Lookup: 258 0 0 \"kern\" { \"kern-1\" } ['smcp' ('latn' <'dflt' > ) 'kern' ('LATN' <'DFLT' > ) ]\n");
    EXPECT_EQ(block(text, "languagesystem", "\nlookup"),
              "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem latn TRK ;\n\n");
    // smcp holds lookups of both tables, so each latn language appears twice, first with its GSUB
    // lookups and then with kern from GPOS. exclude_dflt drops the lookups inherited from dflt,
    // which is why the TRK entries name theirs again.
    EXPECT_EQ(block(text, "\nfeature smcp", "} smcp;"),
              "\nfeature smcp {\n"
              "\n script DFLT;\n     language dflt ;\n      lookup two;\n"
              "\n script latn;\n     language dflt ;\n      lookup one;\n      lookup two;\n"
              "     language dflt ;\n      lookup kern;\n"
              "     language TRK  exclude_dflt;\n      lookup one;\n      lookup two;\n"
              "     language TRK  exclude_dflt;\n      lookup kern;\n");
    // GPOS blocks come before GSUB blocks.
    EXPECT_LT(text.find("\nlookup kern {"), text.find("\nlookup one {"));
}

TEST(SfdFeatureText, NamesGlyphListsAndMarkClasses)
{
    // Twelve names of 14 or 15 characters make the ligature rule long enough to be wrapped, here
    // after every fourth name.
    std::string names;
    for (int i = 0; i < 12; ++i)
        names += " longglyphname" + std::to_string(i);
    // A lookup flag keeps its bits in the low byte and the mark class in the high one: 264 is 256
    // + 8, class 1 with IgnoreMarks, and 768 is 3 * 256, class 3 without bits. The count of 3
    // includes class 0, so only classes 1 and 2 are listed.
    const std::string text = featureText(
        "MarkAttachClasses: 3\n\"top marks\" 3 a b\n\"unused\" 1 x\n"
        "Lookup: 4 264 0 \"1st-liga.alt\" { \"l\" } ['liga' ('latn' <'dflt' > ) ]\n"
        "Lookup: 1 32 0 \"flags\" { \"f\" } ['liga' ('latn' <'dflt' > ) ]\n"
        "Lookup: 1 8 0 \"marks\" { \"m\" } ['liga' ('latn' <'dflt' > ) ]\n"
        "Lookup: 1 768 0 \"toohigh\" { \"t\" } ['liga' ('latn' <'dflt' > ) ]\n",
        glyph("a", 97, 0, "Ligature2: \"l\"" + names + "\n") + glyph("b", 98, 1), 2);
    EXPECT_EQ(block(text, "# GDEF", "\n\n"), "# GDEF Mark Attachment Classes\n@top_marks=[\\a \\b ];");
    // Names are cut down to what feature text allows: 1st-liga.alt loses its leading digit and the
    // hyphen, and the space in top marks becomes an underscore.
    EXPECT_EQ(block(text, "\nlookup stliga.alt {", "} stliga.alt;"),
              "\nlookup stliga.alt {\n  lookupflag IgnoreMarks MarkAttachmentType @top_marks;\n"
              "    sub \\longglyphname0 \\longglyphname1 \\longglyphname2 \\longglyphname3 \n"
              "\t\\longglyphname4 \\longglyphname5 \\longglyphname6 \\longglyphname7 \n"
              "\t\\longglyphname8 \\longglyphname9 \\longglyphname10 \\longglyphname11  by \\a;\n");
    EXPECT_NE(text.find("lookup flags {\n  lookupflag 32;\n"), std::string::npos);
    EXPECT_NE(text.find("lookup marks {\n  lookupflag IgnoreMarks;\n"), std::string::npos);
    // Mark class 3 is past the count: neither defined nor named.
    EXPECT_NE(text.find("lookup toohigh {\n  lookupflag;\n"), std::string::npos);

    // A lookup with no rules still gets its block, and a flag of 0 is spelt out.
    const std::string zero = featureText("Lookup: 1 0 0 \"z\" { \"z1\" } ['liga' ('latn' <'dflt' > ) ]\n");
    EXPECT_NE(zero.find("lookup z {\n  lookupflag 0;\n} z;\n"), std::string::npos);
}

TEST(SfdFeatureText, SubstitutionAndPositioningBodies)
{
    // Types from 257 up are GPOS lookups, 256 plus the OpenType type: 257 is single and 258 pair
    // positioning. A glyph's record names a subtable, not a lookup, so "s" is what ties
    // Substitution2 to the lookup called single.
    const std::string text = featureText(
        "Lookup: 1 0 0 \"single\" { \"s\" } ['smcp' ('latn' <'dflt' > ) ]\n"
        "Lookup: 2 0 0 \"multiple\" { \"m\" } ['ccmp' ('latn' <'dflt' > ) ]\n"
        "Lookup: 3 0 0 \"alternate\" { \"a\" } ['salt' ('latn' <'dflt' > ) ]\n"
        "Lookup: 257 0 0 \"single-pos\" { \"p\" } ['cpsp' ('latn' <'dflt' > ) ]\n"
        "Lookup: 258 0 0 \"pairs\" { \"k\" } ['kern' ('latn' <'dflt' > ) ]\n",
        glyph("a", 97, 0,
              "Substitution2: \"s\" x\nMultipleSubs2: \"m\" x y\nAlternateSubs2: \"a\" x y\n"
              "Position2: \"p\" dx=1 dy=2 dh=3 dv=4\nPairPos2: \"k\" b dx=0 dy=0 dh=-20 dv=0 dx=0 dy=0 dh=0 dv=0\n"
              "Kerns2: 1 -80 \"k\" 3 -5 \"k\" {12-12 -1}\n") +
            glyph("b", 98, 1) + glyph("x", 120, 2) + glyph("y", 121, 3),
        4);
    EXPECT_NE(text.find("lookup single {\n  lookupflag 0;\n    sub \\a by \\x ;\n} single;"), std::string::npos);
    EXPECT_NE(text.find("    sub \\a by \\x \\y ;\n"), std::string::npos);
    EXPECT_NE(text.find("    sub \\a from [\\x \\y ];\n"), std::string::npos);
    // dx, dy, dh and dv become the four numbers of a value record in the same order: x and y
    // placement, then x and y advance.
    EXPECT_NE(text.find("    pos \\a <1 2 3 4>;\n"), std::string::npos);
    EXPECT_NE(text.find("    pos \\a \\b  <0 0 -20 0>;\n"), std::string::npos);
    // Kerns2 names its second glyph by index, so 1 -80 is the pair a b with -80, written in the
    // short form.
    EXPECT_NE(text.find("    pos \\a \\b -80;\n"), std::string::npos);
    // A device table has no short form. The kern of -5 becomes the x advance of a full record,
    // with -1 at 12 pixels per em in the third of its four device places, and the second glyph
    // gets a record of zeros.
    EXPECT_NE(text.find("    pos \\a  < 0 0 -5 0 <device NULL> <device NULL> <device 12 -1> <device NULL>> \\y "
                        "< 0 0 0 0 >;\n"),
              std::string::npos)
        << text;
}

TEST(SfdFeatureText, KerningClassesAndPreferredKerning)
{
    // 2 3 counts the first and second classes, each with an unlisted class 0, so one first list
    // and two second lists follow. The six offsets run row by row: -30 is at index 4, which is 1 *
    // 3 + 1, so it belongs to first class 1 with second class 1. The number before a list is its
    // length in characters, so 3 x y is two glyphs.
    const std::string table = "KernClass2: 2 3 \"kc\"\n 1 a\n 1 b\n 3 x y\n 0 {} 0 {} 0 {} 0 {} -30 {} 0 {}\n";
    const std::string head = "Lookup: 258 0 0 \"kern\" { \"pairs\" \"kc\" } ['kern' ('latn' <'dflt' > ) ]\n";
    const std::string glyphs = abGlyphs("Kerns2: 1 -80 \"pairs\"\n");
    const std::string text = featureText(head + table, glyphs, 4);
    // Only the cell that is not 0 makes a rule: second class 2 is defined but no pos line uses it.
    // The glyph pairs come in the first subtable, so a b takes -80 from its pair and not -30 from
    // the classes.
    EXPECT_EQ(block(text, "\nlookup kern {", "} kern;"),
              "\nlookup kern {\n  lookupflag 0;\n    pos \\a \\b -80;\n  subtable;\n"
              "    @kc1_first_1 = [\\a ];\n    @kc1_second_1 = [\\b ];\n    @kc1_second_2 = [\\x \\y ];\n"
              "    pos @kc1_first_1 @kc1_second_1 -30;\n");
    // Preferred kerning 1 holds back glyph pairs and the class table without flags asking for it.
    const std::string held = featureText(head + "PreferredKerning: 1\n" + table, glyphs, 4);
    EXPECT_EQ(block(held, "\nlookup kern {", "} kern;"), "\nlookup kern {\n  lookupflag 0;\n  subtable;\n");
    KernClassElem kc;
    SplineFont sf;
    sf.preferred_kerning = 1;
    // With preferred_kerning 1, flags 4 and 6 let a class table through and 0 does not; with
    // preferred_kerning 0, an unflagged table is written and one marked 2 is held back.
    EXPECT_TRUE(kernclass_for_feature_file(&sf, &kc, 4));
    EXPECT_TRUE(kernclass_for_feature_file(&sf, &kc, 6));
    EXPECT_FALSE(kernclass_for_feature_file(&sf, &kc, 0));
    sf.preferred_kerning = 0;
    EXPECT_TRUE(kernclass_for_feature_file(&sf, &kc, 0));
    EXPECT_FALSE(kernclass_for_feature_file(&sf, &kc, 2));
}

TEST(SfdFeatureText, AnchorsOfEveryAttachmentType)
{
    // 260, 261 and 259 are 256 plus the GPOS types mark-to-base, mark-to-ligature and cursive.
    // AnchorClass2 lists pairs of a class and its subtable, which is how each point of a glyph
    // finds its lookup.
    const std::string head =
        "Lookup: 260 0 0 \"mark\" { \"mark-1\" } ['mark' ('latn' <'dflt' > ) ]\n"
        "Lookup: 261 0 0 \"liga\" { \"liga-1\" } ['mark' ('latn' <'dflt' > ) ]\n"
        "Lookup: 259 0 0 \"curs\" { \"curs-1\" } ['curs' ('latn' <'dflt' > ) ]\n"
        "AnchorClass2: \"top\" \"mark-1\" \"lig\" \"liga-1\" \"join\" \"curs-1\"\n";
    const std::string glyphs =
        glyph("a", 97, 0, "AnchorPoint: \"top\" 249.5 600 basechar 0\nAnchorPoint: \"join\" 0 0 entry 0\n") +
        glyph("b", 98, 1, "AnchorPoint: \"top\" 249.5 600 basechar 0\nAnchorPoint: \"join\" 500 10 exit 0\n") +
        glyph("m1", 0x301, 2, "AnchorPoint: \"top\" 250 600 mark 0\nAnchorPoint: \"lig\" 250 600 mark 0\n") +
        glyph("m2", 0x302, 3, "AnchorPoint: \"top\" 250 600 mark 0\n") +
        glyph("m3", 0x303, 4, "AnchorPoint: \"top\" 250 600 mark 0\n") +
        glyph("fi", 0xfb01, 5, "AnchorPoint: \"lig\" 300 700 baselig 1\n");
    const std::string text = featureText(head, glyphs, 6);
    // Marks at one place share one statement; the bases' 249.5 is written as 250 (halves to even).
    EXPECT_EQ(block(text, "\nlookup mark {", "} mark;"),
              "\nlookup mark {\n  lookupflag 0;\n  markClass [\\m1 \\m2 \\m3 ] <anchor 250 600> @top;\n"
              "  pos base [\\a \\b ] <anchor 250 600> mark @top;\n");
    // baselig 1 is the second component of fi, counted from 0. The first has to be written with a
    // null anchor, because components are told apart only by their order.
    EXPECT_EQ(block(text, "\nlookup liga {", "} liga;"),
              "\nlookup liga {\n  lookupflag 0;\n  markClass [\\m1 ] <anchor 250 600> @lig;\n"
              "  pos ligature \\fi <anchor NULL>\n    ligComponent\n      <anchor 300 700> mark @lig ;\n");
    // A cursive rule gives the entry anchor first and the exit anchor second; a has just an entry
    // and b just an exit, so the other place is null.
    EXPECT_EQ(block(text, "\nlookup curs {", "} curs;"),
              "\nlookup curs {\n  lookupflag 0;\n    pos cursive \\a <anchor 0 0> <anchor NULL>;\n"
              "    pos cursive \\b <anchor NULL> <anchor 500 10>;\n");
}

TEST(SfdFeatureText, ValueRecordsAnchorsAndDevices)
{
    SfdDumpFeaImpl writer;
    SplineFont sf;
    std::stringstream out;
    // This call ties the writer to out, which the dump calls below write to without being given a
    // stream. out must stay alive until the last of them.
    writer.go(&out, &sf);
    auto text = [&](auto&& write) {
        out.str("");
        write();
        return out.str();
    };
    DeviceTable dt;
    dt.first_ppem = 10;
    dt.last_ppem = 12;
    // One correction for each size from first_ppem to last_ppem: 1 at 10, 0 at 11 and -2 at 12.
    // Zeros are left out, so 11 is missing from the text.
    dt.corrections = {1, 0, -2};
    EXPECT_EQ(text([&] { writer.dumpdevice(&dt); }), "<device 10 1,12 -2>");
    EXPECT_EQ(text([&] { writer.dumpdevice(nullptr); }), "<device NULL>");
    DeviceTable zeros;
    zeros.first_ppem = 9;
    zeros.last_ppem = 9;
    zeros.corrections = {0};
    EXPECT_EQ(text([&] { writer.dumpdevice(&zeros); }), "<device NULL>");
    AnchorPoint ap;
    ap.position = {-3.5, 10.2};
    ap.has_tt_point = true;
    ap.tt_point = 7;
    // -3.5 goes to -4, its even neighbour; below, 250.5 and 249.5 both go to 250 for the same
    // reason.
    EXPECT_EQ(text([&] { writer.dump_anchorpoint(&ap); }), "<anchor -4 10 contourpoint 7>");
    ap.position = {250.5, 249.5};
    EXPECT_EQ(text([&] { writer.dump_anchorpoint(&ap); }), "<anchor 250 250 contourpoint 7>");
    ap.position = {-3.5, 10.2};
    // In feature text an anchor has either a contour point or device tables, so the point is
    // switched off to get the device form. Both device places are written even though only y has
    // one.
    ap.has_tt_point = false;
    ap.y_device = dt;
    EXPECT_EQ(text([&] { writer.dump_anchorpoint(&ap); }), "<anchor -4 10 <device NULL> <device 10 1,12 -2>>");
    PSTValues v;
    v.x_advance = -5;
    v.value_devices = std::make_unique<ValDevTab>();
    v.value_devices->x_advance_adjust = dt;
    EXPECT_EQ(text([&] { writer.dump_valuerecord(&v); }),
              "<0 0 -5 0 <device NULL> <device NULL> <device 10 1,12 -2> <device NULL>>");
    // In names a space turns into an underscore; the hyphen and both bytes of the accented letter
    // are dropped.
    EXPECT_EQ(text([&] { writer.dump_ascii("top mark\xC3\xA9-1.x_"); }), "top_mark1.x_");
    // The quote, the backslash, 7f and the accented letter are each escaped as a backslash and
    // four hex digits of the code point; the two UTF-8 bytes C3 A9 are one character, 00e9.
    EXPECT_EQ(text([&] { writer.UniOut("A\"\\\x7f\xC3\xA9"); }), "A\\0022\\005c\\007f\\00e9");
}

TEST(SfdFeatureText, ContextualRulesOfEveryFormat)
{
    // "three" (a to y) is called once, by a rule of one glyph, and so is spelt out there; "two" is
    // called twice and "one" by a rule marking two glyphs: both get blocks before the rules.
    const std::string head =
        "Lookup: 1 0 0 \"one\" { \"one-1\" } [ ]\n"
        "Lookup: 1 0 0 \"two\" { \"two-1\" } [ ]\n"
        "Lookup: 1 0 0 \"three\" { \"three-1\" } [ ]\n"
        "Lookup: 6 0 0 \"chain\" { \"chain-1\" } ['calt' ('latn' <'dflt' > ) ]\n"
        "Lookup: 6 0 0 \"classes\" { \"classes-1\" } ['calt' ('latn' <'dflt' > ) ]\n"
        "Lookup: 6 0 0 \"covers\" { \"covers-1\" } ['calt' ('latn' <'dflt' > ) ]\n"
        "Lookup: 8 0 0 \"reverse\" { \"reverse-1\" } ['calt' ('latn' <'dflt' > ) ]\n"
        "ChainSub2: glyph \"chain-1\" 0 0 0 3\n"
        " String: 3 a b\n BString: 3 y x\n FString: 0 \n 1\n  SeqLookup: 1 \"one\"\n"
        " String: 1 a\n BString: 0 \n FString: 0 \n 1\n  SeqLookup: 0 \"two\"\n"
        " String: 1 b\n BString: 0 \n FString: 0 \n 0\n"
        "EndFPST\n"
        "ChainSub2: class \"classes-1\" 3 2 0 2\n"
        "  Class: 1 a\n  Class: 1 b\n  BClass: 1 x\n"
        " 1 1 0\n  ClsList: 2\n  BClsList: 1\n  FClsList:\n 0\n"
        " 2 0 0\n  ClsList: 0 1\n  BClsList:\n  FClsList:\n 1\n  SeqLookup: 1 \"two\"\n"
        "EndFPST\n"
        "ChainSub2: coverage \"covers-1\" 0 0 0 1\n"
        " 1 1 1\n  Coverage: 1 a\n  BCoverage: 1 x\n  FCoverage: 1 y\n 1\n  SeqLookup: 0 \"three\"\n"
        "EndFPST\n"
        "ChainSub2: revcoverage \"reverse-1\" 0 0 0 2\n"
        " 1 0 0\n  Coverage: 3 a b\n  Replace: 3 x y\n"
        " 1 0 0\n  Coverage: 1 a\n  Replace: 1 x\n"
        "EndFPST\n";
    const std::string glyphs =
        glyph("a", 97, 0, "Substitution2: \"one-1\" x\nSubstitution2: \"two-1\" y\nSubstitution2: \"three-1\" y\n") +
        glyph("b", 98, 1, "Substitution2: \"one-1\" y\n") + glyph("x", 120, 2) + glyph("y", 121, 3);
    // SeqLookup counts from 0 within the matched glyphs: in the string a b position 1 is b, so the
    // call of lookup one follows b in the text. The rule for b alone calls nothing and therefore
    // becomes an ignore rule.
    const std::string text = featureText(head, glyphs, 4);
    EXPECT_EQ(block(text, "\nlookup two {", "} two;"), "\nlookup two {\n  lookupflag 0;\n    sub \\a by \\y ;\n");
    EXPECT_LT(text.find("\nlookup two {"), text.find("\nlookup chain {"));
    // The backtrack is stored closest glyph first; position 0 has no lookup.
    EXPECT_EQ(block(text, "\nlookup chain {", "} chain;"),
              "\nlookup chain {\n  lookupflag 0;\n"
              "    sub \\x \\y  \\a' \\b' lookup one  ;\n"
              "    sub \\a' lookup two  ;\n"
              "    ignore sub \\b' ;\n");
    // Class 0 has no list but a rule uses it: it is every glyph of no other class.
    EXPECT_EQ(block(text, "\nlookup classes {", "} classes;"),
              "\nlookup classes {\n  lookupflag 0;\n"
              "    @cc4_match_0 = [\\x \\y ];\n    @cc4_match_1 = [\\a ];\n    @cc4_match_2 = [\\b ];\n"
              "    @cc4_back_1 = [\\x ];\n"
              "    ignore sub @cc4_back_1 @cc4_match_2' ;\n"
              "    sub @cc4_match_1' lookup two ;\n");
    // Lookup three turns a into y, so the covered set of a is followed by the set of y in place of
    // a lookup call.
    EXPECT_EQ(block(text, "\nlookup covers {", "} covers;"),
              "\nlookup covers {\n  lookupflag 0;\n"
              "    sub [\\x ] [\\a ]' [\\y ]  by [\\y ];\n");
    // Coverage and Replace are matched by position, a to x and b to y; a single replacement is
    // written as a plain glyph instead of a set.
    EXPECT_EQ(block(text, "\nlookup reverse {", "} reverse;"),
              "\nlookup reverse {\n  lookupflag 0;\n"
              "    reversesub [\\a \\b ]'  by [\\x \\y ];\n"
              "    reversesub [\\a ]'  by \\x ;\n");
    EXPECT_EQ(block(text, "\nlookup one {", "} one;"),
              "\nlookup one {\n  lookupflag 0;\n    sub \\a by \\x ;\n    sub \\b by \\y ;\n");
    EXPECT_EQ(text.find("lookup three {"), std::string::npos);
}

TEST(SfdFeatureText, ClassZeroIsEveryOtherGlyph)
{
    // The class count of 2 includes class 0, so one Class line follows, holding a. SeqLookup 1
    // puts lookup one on the second place, class 0, where only b has an entry in it.
    const std::string head =
        "Lookup: 1 0 0 \"one\" { \"one-1\" } [ ]\n"
        "Lookup: 5 0 0 \"ctx\" { \"ctx-1\" } ['calt' ('latn' <'dflt' > ) ]\n"
        "ContextSub2: class \"ctx-1\" 2 0 0 1\n  Class: 1 a\n"
        " 2 0 0\n  ClsList: 1 0\n  BClsList:\n  FClsList:\n 1\n  SeqLookup: 1 \"one\"\n"
        "EndFPST\n";
    const std::string glyphs = glyph("a", 97, 0) + glyph("b", 98, 1, "Substitution2: \"one-1\" y\n") +
                               glyph("x", 120, 2) + glyph("y", 121, 3);
    const std::string text = featureText(head, glyphs, 4);
    EXPECT_EQ(block(text, "\nlookup ctx {", "} ctx;"),
              "\nlookup ctx {\n  lookupflag 0;\n"
              "    @cc1_match_0 = [\\b \\x \\y ];\n    @cc1_match_1 = [\\a ];\n"
              "    sub @cc1_match_1' @cc1_match_0' lookup one ;\n");
}

TEST(SfdFeatureText, NestedLookupsThatCannotBeSpeltOut)
{
    SplineFont sf;
    FPST_Elem glyphs, classes;
    glyphs.format = pst_glyphs;
    classes.format = pst_class;
    OTLookup l;
    // True means the lookup cannot be spelt out inside the rule. Multiple, alternate and chaining
    // lookups cannot in either form, nor can 260 and 263; pair and cursive positioning, 258 and
    // 259, fail only in class rules, and single substitution in neither.
    const struct {
        int type;
        bool inGlyphRule, inClassRule;
    } cases[] = {{1, false, false}, {2, true, true},   {3, true, true},   {6, true, true},
                 {258, false, true}, {259, false, true}, {260, true, true}, {263, true, true}};
    for (const auto& c : cases) {
        l.lookup_type = c.type;
        EXPECT_EQ(fea_bad_contextual_nestedlookup(&sf, &glyphs, &l), c.inGlyphRule) << c.type;
        EXPECT_EQ(fea_bad_contextual_nestedlookup(&sf, &classes, &l), c.inClassRule) << c.type;
    }
    // Ligatures and single positionings: fine in glyph rules; in class rules only when one value
    // (one ligature) stands for all.
    l.lookup_type = 4;
    EXPECT_FALSE(fea_bad_contextual_nestedlookup(&sf, &glyphs, &l));
    EXPECT_TRUE(fea_bad_contextual_nestedlookup(&sf, &classes, &l));
}

namespace {

// source is an installed font, and texts holds test strings split at the bar. They are pasted into
// a Python literal in single quotes, so a string must not hold such a quote.
struct ShapeCase {
    const char* name;
    const char* source;
    const char* flavour;
    const char* texts;
};

} // namespace

TEST(SfdFeatureText, FontsShapeAsFontForgeGeneratesThem)
{
    const std::string dir = sfdtest::fixtureDir();
    if (dir.empty())
        GTEST_SKIP() << "FontForge could not make the fixtures";
    const ShapeCase cases[] = {
        {"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "ttf",
         "AVATAR To. office fluffy|Ta\xCC\x81\xCC\x88 n\xCC\x83o\xCC\x82|\xD0\x91\xD1\x83\xD0\xBA\xD0\xB2\xD0\xB0"},
        {"noto", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "ttf",
         "AVATAR To. office fluffy|Ta\xCC\x81\xCC\x88 n\xCC\x83o\xCC\x82|1/2 H2O"},
        {"arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "ttf",
         "\xD8\xA8\xD8\xB3\xD9\x85 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87|\xD9\x83\xD9\x8E\xD8\xAA\xD9\x8E\xD8\xA8\xD9\x8E"
         "|\xD9\x84\xD8\xA7 \xD8\xB9\xD9\x8E\xD8\xB1\xD9\x8E\xD8\xA8\xD9\x90\xD9\x8A\xD9\x91"},
        {"inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf", "otf",
         "AVATAR To. office fluffy|Ta\xCC\x81\xCC\x88 n\xCC\x83o\xCC\x82|->  1/2 12:30"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sfd = dir + "/fea-" + c.name + ".sfd";
        const std::string theirs = dir + "/fea-" + c.name + ".ff." + c.flavour;
        // FontForge runs only if its font is not in the fixture directory yet. That font is
        // written last, so finding it implies that the SFD was saved before. After a change of
        // source the old file has to go first, or the old font is compared.
        if (!std::ifstream(theirs).good()) {
            // FontForge saves the whole font as SFD, then generates a font from that SFD.
            const std::string made = sfdtest::python("import fontforge\n"
                                                     "f = fontforge.open('" + std::string(c.source) + "')\n"
                                                     "f.save('" + sfd + "')\n"
                                                     "f.close()\n"
                                                     "f = fontforge.open('" + sfd + "')\n"
                                                     "f.generate('" + theirs + "')\n");
            ASSERT_TRUE(std::ifstream(theirs).good()) << made;
        }
        io::Parser parser(sfd);
        ts::Options options;
        ASSERT_TRUE(parser.go(&options, true));
        ASSERT_EQ(parser.packages.size(), 1u);
        ts::Package* p = parser.packages[0];
        const otl::LayoutFea* fea = p->font->getLayoutFeaConst();
        ASSERT_NE(fea, nullptr);
        std::ostringstream text;
        // The text goes to a file for the syntax check alone; the shaping uses the tables that the
        // writer below makes from the package.
        fea->writeFea(ts::Options::OTExportFeaFile(), text);
        const std::string feaPath = dir + "/fea-" + c.name + ".fea";
        std::ofstream(feaPath) << text.str();
        p->font->fixOrdering(p->style->metrics.upm, true, ts::Font::sortNone, false);
        std::stringstream out;
        ot::Writer writer(*p, &out);
        ot::Writer::Settings s;
        s.cff = std::string(c.flavour) == "otf";
        s.glyphNames = 1;
        ASSERT_TRUE(writer.go(s, false));
        const std::string ours = dir + "/fea-" + c.name + ".ours." + c.flavour;
        std::ofstream(ours, std::ios::binary) << out.str();
        // feaLib must parse the text, with FontForge's glyph names to tell a hyphen in a name from
        // a range, and hb-shape must give the same glyphs, advances and offsets for both fonts.
        // Its output names the glyphs, hence glyphNames above, so a different glyph order does not
        // count as a difference.
        const std::string verdict = sfdtest::python(
            "import subprocess\n"
            "from fontTools.ttLib import TTFont\n"
            "from fontTools.feaLib.parser import Parser\n"
            "names = TTFont('" + theirs + "').getGlyphOrder()\n"
            "try:\n"
            "    Parser('" + feaPath + "', glyphNames=names).parse()\n"
            "    print('parsed')\n"
            "except Exception as e:\n"
            "    print('feaLib:', e)\n"
            "t = TTFont('" + ours + "')\n"
            "print('tables', 'GSUB' in t, 'GPOS' in t)\n"
            "def shape(font, text):\n"
            "    return subprocess.run(['hb-shape', font, text], capture_output=True, text=True).stdout\n"
            "for text in '" + std::string(c.texts) + "'.split('|'):\n"
            "    a, b = shape('" + theirs + "', text), shape('" + ours + "', text)\n"
            "    if a != b: print('differs', text, a.strip(), b.strip())\n");
        EXPECT_EQ(verdict, "parsed\ntables True True\n");
    }
}

TEST(SfdFeatureText, FormsFeatureTextCompilersAccept)
{
    // A mark lookup of two subtables is two blocks, the last subtable first; bases share a
    // statement only when all their points agree; aalt names its lookups without scripts; a rule
    // calling a lookup with features whose block comes later calls a copy written before it.
    const std::string head =
        "Lookup: 6 0 0 \"ctx\" { \"ctx-1\" } ['calt' ('latn' <'dflt' > ) ]\n"
        "Lookup: 1 0 0 \"alts\" { \"alts-1\" } ['aalt' ('latn' <'dflt' > ) 'salt' ('latn' <'dflt' > ) ]\n"
        "Lookup: 260 0 0 \"mark\" { \"m-1\" \"m-2\" } ['mark' ('latn' <'dflt' > ) ]\n"
        "AnchorClass2: \"top\" \"m-1\" \"bottom\" \"m-1\" \"any\" \"m-2\"\n"
        "ChainSub2: glyph \"ctx-1\" 0 0 0 1\n"
        " String: 3 a b\n BString: 0 \n FString: 0 \n 1\n  SeqLookup: 1 \"alts\"\n"
        "EndFPST\n";
    // a and b agree in top and any but not in bottom, 250 against 300, which is what splits them
    // into two statements in mark_0. b also has the entry in alts that the rule's call at position
    // 1 needs.
    const std::string glyphs =
        glyph("a", 97, 0,
              "AnchorPoint: \"top\" 250 600 basechar 0\nAnchorPoint: \"bottom\" 250 0 basechar 0\n"
              "AnchorPoint: \"any\" 250 600 basechar 0\n") +
        glyph("b", 98, 1,
              "AnchorPoint: \"top\" 250 600 basechar 0\nAnchorPoint: \"bottom\" 300 0 basechar 0\n"
              "Substitution2: \"alts-1\" x\n") +
        glyph("m", 0x301, 2, "AnchorPoint: \"top\" 0 500 mark 0\nAnchorPoint: \"any\" 0 500 mark 0\n") +
        glyph("x", 120, 3);
    const std::string text = featureText(head, glyphs, 4);
    // Within a lookup the first subtable that applies wins, but of two separate lookups the later
    // one overrides the attachment. Written in reverse, the first subtable keeps its precedence.
    EXPECT_LT(text.find("\nlookup mark_1 {"), text.find("\nlookup mark_0 {"));
    EXPECT_EQ(block(text, "\nlookup mark_0 {", "} mark_0;"),
              "\nlookup mark_0 {\n  lookupflag 0;\n  markClass [\\m ] <anchor 0 500> @top;\n"
              "  pos base [\\a ] <anchor 250 600> mark @top\n\t<anchor 250 0> mark @bottom;\n"
              "  pos base [\\b ] <anchor 250 600> mark @top\n\t<anchor 300 0> mark @bottom;\n");
    EXPECT_EQ(block(text, "\nfeature mark", "} mark;"),
              "\nfeature mark {\n\n script latn;\n     language dflt ;\n      lookup mark_1;\n      lookup mark_0;\n");
    EXPECT_EQ(block(text, "\nfeature aalt", "} aalt;"), "\nfeature aalt {\n      lookup alts;\n");
    // A lookup must be defined before a rule names it, but moving alts itself ahead of ctx would
    // change the order in which the lookups are applied. A copy under another name avoids that.
    EXPECT_LT(text.find("\nlookup alts_nested {"), text.find("\nlookup ctx {"));
    EXPECT_LT(text.find("\nlookup ctx {"), text.find("\nlookup alts {"));
    EXPECT_NE(text.find("    sub \\a' \\b' lookup alts_nested  ;\n"), std::string::npos) << text;
}

TEST(SfdOldLookups, LookupsMatchWhatFontForgeMakesOfOldFiles)
{
    if (sfdtest::fixtureDir().empty())
        GTEST_SKIP() << "FontForge's Python module is missing";
    // Old files carry tags, script-language indexes and flags; FontForge groups them into the
    // lookups it reports. Script names are compared without their translation context.
    const std::string sfd = std::string(ORVANTA_TEST_DATA_DIR) + "/sfd/old-lookups.sfd";
    // One line for each lookup: name, features and number of subtables, split by tabs. A feature
    // reads like smcp:latn=dflt, with a bar between features, a semicolon between scripts and a
    // comma between languages. The loop below builds the same form, so the two must change
    // together.
    const std::string out = sfdtest::python(
        "import fontforge\n"
        "f = fontforge.open('" + sfd + "')\n"
        "for name in f.gsub_lookups + f.gpos_lookups:\n"
        "    kind, flags, feats = f.getLookupInfo(name)\n"
        "    fs = '|'.join(t + ':' + ';'.join(s + '=' + ','.join(l) for s, l in sl) for t, sl in feats)\n"
        "    print('%s\\t%s\\t%d' % (name, fs, len(f.getLookupSubtables(name))))\n");
    std::vector<std::string> theirs;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find('\t') != std::string::npos)
            theirs.push_back(line);
    // A failed script must not pass as a short list; with more than eight lookups the file was
    // really read.
    ASSERT_GT(theirs.size(), 8u) << out;

    SfdParserImpl reader;
    SplineFont font;
    reader.setInput(sfdtest::readFile(sfd));
    reader.SFDRead(font);
    std::vector<std::string> ours;
    // GSUB comes before GPOS, as in the script: the lists are compared in order, so the order of
    // the lookups is tested too.
    for (const auto* list : {&font.gsub_lookups, &font.gpos_lookups})
        for (const OTLookup& l : *list) {
            std::string name = l.lookup_name;
            for (size_t p; (p = name.find("Script|")) != std::string::npos;)
                name.erase(p, 7);
            std::string fs;
            for (const FeatureScriptLangList& f : l.features) {
                // A tag holds four characters, the first in the top byte: 0x6c696761 is liga.
                fs += (fs.empty() ? "" : "|") + std::string{char(f.feature_tag >> 24), char(f.feature_tag >> 16),
                                                            char(f.feature_tag >> 8), char(f.feature_tag)} + ":";
                bool firstScript = true;
                for (const scriptlanglist& s : f.scripts) {
                    fs += (firstScript ? "" : ";") + std::string{char(s.script >> 24), char(s.script >> 16),
                                                                 char(s.script >> 8), char(s.script)} + "=";
                    firstScript = false;
                    for (int k = 0; k < s.lang_count; ++k) {
                        const uint32_t t = s.lang(k);
                        fs += (k ? "," : "") + std::string{char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
                    }
                }
            }
            ours.push_back(name + "\t" + fs + "\t" + std::to_string(l.subtables.size()));
        }
    EXPECT_EQ(ours, theirs);
    // Every record left with a subtable; the rule kept only the entry whose tag names a lookup.
    for (SplineChar* sc : font.glyphs)
        if (sc) {
            // A ligature caret belongs to no lookup, so it alone may lack a subtable.
            for (const PST& p : sc->pst_list)
                EXPECT_TRUE(p.subtable != nullptr || p.kind == pst_lcaret) << sc->name;
            for (const KernPair& kp : sc->kern_pairs)
                EXPECT_NE(kp.subtable, nullptr) << sc->name;
        }
    ASSERT_EQ(font.contextual_lookups.size(), 1u);
    const fpst_rule& rule = font.contextual_lookups.front().rules.at(0);
    ASSERT_EQ(rule.lookups.size(), 1u);
    ASSERT_NE(rule.lookups[0].lookup, nullptr);
    EXPECT_EQ(rule.lookups[0].lookup->lookup_type, 1);
    // Without features the lookup is reached only through the rule; with them it would also act on
    // text by itself.
    EXPECT_TRUE(rule.lookups[0].lookup->features.empty());
    // The anchor class with base and ligature points was split; the mark belongs to both.
    std::vector<std::string> classes;
    for (const AnchorClass& ac : font.anchor_classes)
        classes.push_back(ac.class_name + ":" + std::to_string(ac.class_type));
    EXPECT_EQ(classes, (std::vector<std::string>{"Top:0", "Ligature Top:3", "Cursive:2"}));
}

TEST(SfdOldLookups, OrderAndNames)
{
    // A given order ranks tags by position: liga is 0 and ccmp 1, the reverse of the default
    // ranking, and a tag it lacks gets the length of the list, 2.
    table_ordering_elem order;
    order.table_tag = 0x47535542;
    order.feature_tags = {0x6c696761 /* liga */, 0x63636d70 /* ccmp */};
    EXPECT_LT(TTFFeatureIndex(0x63636d70, nullptr), TTFFeatureIndex(0x6c696761, nullptr));
    EXPECT_GT(TTFFeatureIndex(0x63636d70, &order), TTFFeatureIndex(0x6c696761, &order));
    EXPECT_EQ(TTFFeatureIndex(0x7a7a7a7a, &order), 2);
    // Without an order an unknown tag gets 1002, and vert comes even after that at 1012, so
    // unknown features go in front of it.
    EXPECT_EQ(TTFFeatureIndex(0x7a7a7a7a, nullptr), 1002);
    EXPECT_EQ(TTFFeatureIndex(0x76657274 /* vert */, nullptr), 1012);

    // Builds a lookup with one feature, each script holding the language dflt, and returns a copy
    // of the name made for it, since the lookup dies with the call.
    auto named = [](int type, uint32_t feature, std::vector<uint32_t> scripts, int index) {
        OTLookup l;
        l.lookup_type = type;
        l.lookup_index = index;
        FeatureScriptLangList f;
        f.feature_tag = feature;
        for (uint32_t s : scripts) {
            scriptlanglist sl;
            sl.script = s;
            sl.lang_count = 1;
            sl.langs[0] = 0x64666c74;
            f.scripts.push_back(sl);
        }
        l.features.push_back(f);
        NameOTLookup(&l, nullptr);
        return l.lookup_name;
    };
    const uint32_t smcp = 0x736d6370, latn = 0x6c61746e, cyrl = 0x6379726c;
    // The name is put together from the feature, the script and the index. In these cases a script
    // is named only if it is the only one: latn and cyrl together leave that part out.
    EXPECT_EQ(named(1, smcp, {latn}, 2), "'smcp' Lowercase to Small Capitals in Script|Latin lookup 2");
    EXPECT_EQ(named(1, smcp, {latn, cyrl}, 2), "'smcp' Lowercase to Small Capitals lookup 2");
    // A feature without a known name gives way to the name of the lookup type.
    EXPECT_EQ(named(1, 0x7a7a7a7a, {latn}, 0), "Single Substitution in Script|Latin lookup 0");
    // The digits of cv07 go into its name, and a script without a name appears as its quoted tag.
    EXPECT_EQ(named(258, 0x63763037 /* cv07 */, {0x7a7a7a7a}, 1), "'cv07' Character Variants 07 in 'zzzz' lookup 1");
    EXPECT_EQ(named(4, 0x73733131 /* ss11 */, {}, 3), "'ss11' Style Set 11 lookup 3");
    EXPECT_EQ(named(0x1f4, 0x7a7a7a7a, {}, 3), "State Machine lookup 3");
}
