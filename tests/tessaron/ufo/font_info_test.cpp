/*
 * Checks how the keys of a UFO's font info dictionary become values of a style and a font. Each
 * test puts a plist together from small strings, parses it into a document and passes the first
 * child of the dict to UfoFontInfo, which fills the two objects it was given. All but the last
 * test use one helper that clears the derived fields first, so that the values found afterwards
 * come from the keys or from the correction at the end of the read. The last one builds these
 * parts itself to catch an exception.
 */
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/ufo/PListParser.h"
#include "tessaron/ufo/UfoFontInfo.h"
#include "tessaron/ufo/UfoParserException.h"

#include <gtest/gtest.h>

namespace {

// The document lives only in the constructor. Tests look at style and font, which stay valid for
// as long as the Read does.
struct Read {
    ts::Style style;
    ts::Font font;
    // `body` is the content of the top dict.
    explicit Read(const std::string& body)
    {
        ufo::PListDocument doc;
        ufo::PListParser p;
        const std::string text = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
        // gtest's ASSERT macros cannot be used in a constructor, so a parse error is recorded with
        // EXPECT.
        EXPECT_TRUE(p.go(text, &doc)) << p.lastError();
        ufo::UfoFontInfo info(&font, &style);
        // As the font reader does: the classes, version and selection flags are derived.
        style.metrics.weight = 0;
        // Clearing has to happen before readDocument: a zero is what gets filled in, for instance
        // with weight 700 from the name Bold, or 400 and width 5 when no key tells.
        style.metrics.width = 0;
        style.names.version.clear();
        style.flags.fsSelection.init(0);
        info.readDocument(doc.first_node("plist")->first_node("dict")->first_node());
    }
};

// The value goes in as it is, so it must be a complete XML element with its text already escaped.
std::string key(const std::string& k, const std::string& value) { return "<key>" + k + "</key>" + value; }
std::string ints(std::initializer_list<int> v)
{
    std::string s = "<array>";
    for (int i : v)
        s += "<integer>" + std::to_string(i) + "</integer>";
    return s + "</array>";
}

TEST(UfoFontInfoRead, PreferredFamilyMovesTheFamilyToTheStyleMapName)
{
    Read a(key("familyName", "<string>A</string>") + key("openTypeNamePreferredFamilyName", "<string>P</string>"));
    EXPECT_EQ(a.style.names.tfn, "P");
    EXPECT_EQ(a.style.names.sgn, "A");
    // The same keys in reverse order: a later familyName must not overwrite the preferred family.
    Read b(key("openTypeNamePreferredFamilyName", "<string>P</string>") + key("familyName", "<string>A</string>"));
    EXPECT_EQ(b.style.names.tfn, "P");
}

TEST(UfoFontInfoRead, StyleMapStyleNames)
{
    // Neither case nor the space matters on input, and the stored name has one fixed spelling:
    // BOLD ITALIC and bolditalic both become Bold Italic.
    struct Case {
        const char* text;
        const char* name;
        bool bold, italic;
    } cases[] = {{"BOLD ITALIC", "Bold Italic", true, true}, {"bolditalic", "Bold Italic", true, true},
                 {"italic", "Italic", false, true},          {"Bold", "Bold", true, false},
                 {"regular", "Regular", false, false}};
    for (const Case& c : cases) {
        Read r(key("styleMapStyleName", std::string("<string>") + c.text + "</string>"));
        EXPECT_EQ(r.style.names.sln, c.name) << c.text;
        EXPECT_EQ(r.style.flags.bold, c.bold) << c.text;
        EXPECT_EQ(r.style.flags.italic, c.italic) << c.text;
    }
}

TEST(UfoFontInfoRead, EmbeddingLevelFromFsType)
{
    // The highest level wins wherever it stands: {1, 2} gives 2 and {3, 1} gives 3. Bit 8 is no
    // level; it sets noSubsetting and leaves the level at 0.
    struct Case {
        std::string value;
        int level;
        bool noSubsetting;
    } cases[] = {{"<array/>", 0, false},   {ints({1}), 1, false},   {ints({1, 2}), 2, false},
                 {ints({3, 1}), 3, false}, {ints({8}), 0, true}};
    for (const Case& c : cases) {
        Read r(key("openTypeOS2Type", c.value));
        EXPECT_EQ(r.style.flags.embedding.level, c.level) << c.value;
        EXPECT_EQ(r.style.flags.embedding.noSubsetting, c.noSubsetting) << c.value;
    }
}

TEST(UfoFontInfoRead, ArraysOfNumbers)
{
    Read r(key("postscriptBlueValues", "<array><integer>-15</integer><integer>0</integer><integer>500</integer>"
                                       "<integer>515</integer><integer>700</integer></array>") +
           key("openTypeOS2Selection", ints({0, 5, 6})) + key("openTypeOS2FamilyClass", ints({8, 1})) +
           key("openTypeOS2Panose", ints({2, 11, 6, 3, 3, 8, 4, 2, 2, 4})) +
           key("openTypeOS2UnicodeRanges", ints({0, 1, 127, 128})));
    const auto& zones = r.font.hinting.t1zones;
    // Blue values are read in pairs, so the fifth number, 700, has no partner and makes no zone.
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_FALSE(zones[0].top);
    // The pair -15, 0 is a bottom zone, whose position is its upper edge, with width 15. The pair
    // 500, 515 is a top zone, placed at its lower edge.
    EXPECT_EQ(zones[0].position, 0);
    EXPECT_EQ(zones[0].width, 15);
    EXPECT_TRUE(zones[1].top);
    EXPECT_EQ(zones[1].position, 500);
    EXPECT_EQ(zones[1].width, 15);
    // Bits 0, 5 and 6 are the italic, bold and regular bits of OpenType and are not taken over
    // from this list.
    EXPECT_EQ(unsigned(r.style.flags.fsSelection), 0u);
    // Class and subclass are packed into one number: 8 * 256 + 1 = 2049.
    EXPECT_EQ(r.style.values["ibm_family_class"], 2049);
    EXPECT_EQ(r.style.names.dict["panose"], "2 11 6 3 3 8 4 2 2 4");
    // Indexes run from 0 to 127, so 128 in the list is dropped and the array does not grow.
    ASSERT_EQ(r.style.coding.unicodeRanges.size(), 128u);
    EXPECT_TRUE(r.style.coding.unicodeRanges[127]);
    EXPECT_TRUE(r.style.coding.unicodeRanges[1]);

    // A panose needs all ten numbers, so nine leave no entry at all. The family class 15 is
    // likewise refused instead of being stored.
    Read nine(key("openTypeOS2Panose", ints({2, 11, 6, 3, 3, 8, 4, 2, 2})) + key("openTypeOS2FamilyClass", ints({15, 2})));
    EXPECT_EQ(nine.style.names.dict.count("panose"), 0u);
    EXPECT_EQ(nine.style.values.count("ibm_family_class"), 0u);
}

TEST(UfoFontInfoRead, GaspRecordsAndNameRecords)
{
    Read r(key("openTypeGaspRangeRecords",
               "<array><dict><key>rangeMaxPPEM</key><integer>8</integer><key>rangeGaspBehavior</key>"
               "<array><integer>0</integer><integer>1</integer><string>x</string><integer>3</integer></array></dict>"
               "<dict><key>rangeGaspBehavior</key><array><integer>1</integer></array></dict></array>") +
           key("openTypeNameRecords",
               "<array><dict><key>nameID</key><integer>1</integer><key>platformID</key><integer>3</integer>"
               "<key>encodingID</key><integer>1</integer><key>languageID</key><integer>1031</integer>"
               "<key>string</key><string>Familie</string></dict>"
               "<dict><key>nameID</key><integer>1</integer><key>string</key><string>Dropped</string></dict>"
               "<dict><key>nameID</key><integer>256</integer><key>platformID</key><integer>1</integer>"
               "<key>string</key><string>Extra</string></dict></array>"));
    // The second record has no rangeMaxPPEM and is dropped.
    ASSERT_EQ(r.font.hinting.gasp.size(), 1u);
    const ts::GaspRecord& g = r.font.hinting.gasp[0];
    EXPECT_EQ(g.rangeMaxPPEM, 8);
    EXPECT_TRUE(g.GRIDFIT);
    EXPECT_TRUE(g.DOGRAY);
    // Behaviours 0 and 1 stand before the string x and are taken. The 3 after it is not, which
    // shows that the list ends at the first element that is no integer.
    EXPECT_FALSE(g.SYMMETRIC_SMOOTHING);
    // The record called Dropped has no platformID and is skipped, otherwise there would be two
    // entries.
    ASSERT_EQ(r.style.names.localized.count("family"), 1u);
    EXPECT_EQ(r.style.names.localized.find("family")->second.name, "Familie");
    EXPECT_EQ(r.style.names.localized.find("family")->second.languageID, 1031);
    // ID 256 has no localized field of its own, so it goes to the general records. It is kept
    // without encoding or language because its platform is given.
    ASSERT_EQ(r.style.names.records.count(256), 1u);
    EXPECT_EQ(r.style.names.records.find(256)->second.text, "Extra");
    EXPECT_EQ(r.style.names.localized.size(), 1u);
}

TEST(UfoFontInfoRead, CorrectionFillsMetricsVersionAndClasses)
{
    Read r(key("ascender", "<integer>800</integer>") + key("versionMajor", "<integer>2</integer>") +
           key("versionMinor", "<integer>7</integer>") + key("postscriptWeightName", "<string>Bold</string>") +
           key("openTypeHeadCreated", "<string>2020/01/31 12:30:05</string>"));
    EXPECT_EQ(r.style.metrics.ascender, 800);
    // Only the ascender was in the input; descender, x-height and caps height are filled in with
    // defaults.
    EXPECT_EQ(r.style.metrics.descender, -250);
    EXPECT_EQ(r.style.metrics.xHeight, 500);
    EXPECT_EQ(r.style.metrics.capsHeight, 700);
    // The minor version is padded to three digits, so 7 becomes 007.
    EXPECT_EQ(r.style.names.version, "Version 2.007");
    EXPECT_EQ(r.style.metrics.weight, 700);
    EXPECT_EQ(r.style.metrics.width, 5);
    // The date is stored as a tm, where years count from 1900 and months from 0: 2020 is 120 and
    // January is 0.
    EXPECT_EQ(r.font.created.tm_year, 120);
    EXPECT_EQ(r.font.created.tm_mon, 0);
    EXPECT_EQ(r.font.created.tm_mday, 31);
    EXPECT_EQ(r.font.created.tm_hour, 12);
    EXPECT_EQ(r.font.created.tm_min, 30);
    EXPECT_EQ(r.font.created.tm_sec, 5);

    Read plain(key("familyName", "<string>F</string>"));
    EXPECT_EQ(plain.style.metrics.weight, 400);
    EXPECT_FALSE(plain.style.names.weight.empty());
}

TEST(UfoFontInfoRead, GuidelinesKeepPositionAndDirection)
{
    Read r(key("guidelines", "<array><string>odd</string>"
                             "<dict><key>y</key><integer>500</integer><key>name</key><string>x-height</string>"
                             "<key>color</key><string>1,0,0,1</string></dict>"
                             "<dict><key>x</key><integer>10</integer><key>y</key><integer>20</integer>"
                             "<key>angle</key><integer>90</integer></dict></array>"));
    const auto& g = r.font.master.guides;
    // The stray string still yields a guide, so the two real ones are found at indexes 1 and 2.
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].p0.x, 0);
    EXPECT_EQ(g[0].p0.y, 0);
    // p1 lies 100 units from p0 along the guide. With neither x nor y the guide is vertical
    // through the origin, and with y alone it is horizontal.
    EXPECT_NEAR(g[0].p1.x, 0, 1e-9);
    EXPECT_NEAR(g[0].p1.y, 100, 1e-9);
    EXPECT_EQ(g[1].name, "x-height");
    EXPECT_EQ(g[1].p0.y, 500);
    EXPECT_NEAR(g[1].p1.x, 100, 1e-9);
    EXPECT_EQ(g[1].color, ts::Color(1, 0, 0, 1));
    EXPECT_NEAR(g[2].p1.x, 10, 1e-9);
    // At 90 degrees p1 is (10 + 100 * cos 90, 20 + 100 * sin 90) = (10, 120). The tolerance is
    // needed because the cosine does not come out as exactly zero in floating point.
    EXPECT_NEAR(g[2].p1.y, 120, 1e-9);
}

// The second string stands where the next key should be. Read is not used because an exception
// from its constructor would leave no object to inspect.
TEST(UfoFontInfoRead, AnElementWhereAKeyBelongsIsReported)
{
    ts::Style style;
    ts::Font font;
    ufo::PListDocument doc;
    ufo::PListParser p;
    ASSERT_TRUE(p.go("<plist><dict><key>familyName</key><string>A</string><string>B</string></dict></plist>", &doc));
    ufo::UfoFontInfo info(&font, &style);
    try {
        info.readDocument(doc.first_node("plist")->first_node("dict")->first_node());
        FAIL() << "no exception";
    } catch (const ufo::UfoParserException& e) {
        EXPECT_EQ(e.code, 1);
        EXPECT_NE(e.where.find("fontinfo.plist"), std::string::npos);
    }
    // Keys handled before the error keep their effect: the read is not rolled back, so a caller
    // that catches the exception has a partly filled style.
    EXPECT_EQ(style.names.tfn, "A");
}

} // namespace
