// Style records: defaults, names, flags, codings, option defaults, the XML dump and streaming.
#include "tessaron/core/GaspRecord.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Transfer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ts;

TEST(Style, NewStyleDefaults)
{
    Style s;
    EXPECT_EQ(s.refCount(), 1);
    EXPECT_DOUBLE_EQ(s.metrics.upm, 1000);
    EXPECT_DOUBLE_EQ(s.metrics.ascender, 750);
    EXPECT_DOUBLE_EQ(s.metrics.descender, -250);
    EXPECT_DOUBLE_EQ(s.metrics.lineGap, 100);
    EXPECT_DOUBLE_EQ(s.metrics.safeTop, 750);
    EXPECT_DOUBLE_EQ(s.metrics.safeBottom, 250);
    EXPECT_DOUBLE_EQ(s.metrics.capsHeight, 700);
    EXPECT_DOUBLE_EQ(s.metrics.xHeight, 500);
    EXPECT_DOUBLE_EQ(s.metrics.width, 5);
    EXPECT_DOUBLE_EQ(s.metrics.weight, 400);
    EXPECT_DOUBLE_EQ(s.metrics.underlinePosition, -100);
    EXPECT_DOUBLE_EQ(s.metrics.underlineThickness, 50);
    EXPECT_EQ(s.names.version, "Version 1.000");
    // The word 0x0004 is bit 2, which corresponds to embedding level 2.
    EXPECT_EQ(s.flags.embedding.fsType(), 0x0004);
    EXPECT_EQ(static_cast<unsigned short>(s.flags.fsSelection), 0x0080);
    // One entry for each bit of the OS/2 table's range fields: four 32-bit words for Unicode and
    // two for code pages.
    EXPECT_EQ(s.coding.unicodeRanges.size(), 128u);
    EXPECT_EQ(s.coding.codepageRanges.size(), 64u);
    EXPECT_EQ(s.pclt.data[0], 1);
    EXPECT_EQ(s.pclt.data[55], 0);

    s.metrics.dict["subscript_x_size"] = 650;
    s.metrics.italicAngle = -10;
    // Lengths are multiplied by 2048 / 1000, so the ascender becomes 750 * 2.048 = 1536, and the
    // entry in dict is scaled as well. Width class, weight, angle and curve tension are not
    // lengths and must stay unchanged.
    s.metrics.setUPM(2048);
    EXPECT_DOUBLE_EQ(s.metrics.ascender, 1536);
    EXPECT_DOUBLE_EQ(s.metrics.dict["subscript_x_size"], 650 * 2.048);
    EXPECT_DOUBLE_EQ(s.metrics.width, 5);
    EXPECT_DOUBLE_EQ(s.metrics.weight, 400);
    EXPECT_DOUBLE_EQ(s.metrics.italicAngle, -10);
    EXPECT_DOUBLE_EQ(s.metrics.curveTension, 0.6);
}

TEST(Style, ExportOptionDefaults)
{
    Style s;
    const Options::OTExport& ot = s.options.otExport;
    EXPECT_TRUE(ot.writeKernFeature);
    EXPECT_TRUE(ot.writeKernTable);
    EXPECT_TRUE(ot.writeGDEF);
    // The CFF sub-options are on although CFF output itself is off, so they take effect unchanged
    // once it is switched on.
    EXPECT_FALSE(ot.cff);
    EXPECT_TRUE(ot.cff_adobe);
    EXPECT_TRUE(ot.cff_compress);
    EXPECT_EQ(ot.headBBoxSavings, 64);
    EXPECT_EQ(ot.autohintGlyphs, 1);
    EXPECT_EQ(ot.ttfautohint.hinting_range_min, 8);
    EXPECT_EQ(ot.ttfautohint.hinting_range_max, 50);
    EXPECT_EQ(ot.ttfautohint.hinting_limit, 200);
    EXPECT_TRUE(ot.ttfautohint.gdi_cleartype_strong_stem_width);
    EXPECT_EQ(ot.ttfautohint.default_script, "latn");
    EXPECT_EQ(ot.ttfautohint.fallback_script, "none");
    EXPECT_EQ(ot.feaFileOptions.value0, 8);
    EXPECT_EQ(s.options.fitAscender, 1000);
    EXPECT_EQ(s.options.fitDescender, -400);
    EXPECT_EQ(s.options.autoMetrics.left, 30);
    EXPECT_EQ(s.options.autoMetrics.close, 10);
    EXPECT_TRUE(s.options.t1Autohint.useAdobeAutohinter);
    EXPECT_DOUBLE_EQ(s.options.t1Autohint.ratio, 2.0);
    EXPECT_EQ(s.options.t1Autohint.zones, chKeep);
    EXPECT_EQ(s.options.ttAutohint.treshold, 7);
    EXPECT_EQ(s.options.t1Export.encoding, 2);
    EXPECT_EQ(s.options.expandKerning.count, 2048);
    EXPECT_EQ(s.options.optimize.align, 2);
    EXPECT_TRUE(s.options.detectInterpolation);
    EXPECT_FALSE(s.options.detectG2);

    // One value of each kind is changed first: a point, a field of a sub-record and a plain
    // number. Only the plain number goes back to its default.
    s.options.placePaste = Point(5, 5);
    s.options.ttAutohint.treshold = 3;
    s.options.fitAscender = 9;
    s.options.init();
    EXPECT_EQ(s.options.fitAscender, 1000);
    EXPECT_EQ(s.options.placePaste, Point(5, 5)); // init leaves the points and sub-records alone
    EXPECT_EQ(s.options.ttAutohint.treshold, 3);
}

TEST(Style, NamesRecord)
{
    Style::Names n;
    n.versionMajor = 2;
    n.versionMinor = 5;
    // The minor number is padded to three digits, so 5 becomes 005, while a longer one such as
    // 1234 is not cut.
    EXPECT_EQ(n.calculateVersion(), "Version 2.005");
    n.versionMinor = 1234;
    EXPECT_EQ(n.calculateVersion(), "Version 2.1234");
    n.tfn = "Sans";
    n.sgn = "Sans Bold";
    // Copies the fields into the dictionary under their long keys: tfn becomes pref_family and sgn
    // becomes family. Empty fields are entered too, so the presence of a key does not mean that
    // the name is set.
    n.syncDict();
    EXPECT_EQ(n.dict.at("pref_family"), "Sans");
    EXPECT_EQ(n.dict.at("family"), "Sans Bold");
    ASSERT_EQ(n.dict.count("pref_subfamily"), 1u);
    EXPECT_EQ(n.dict.at("pref_subfamily"), "");
    // Number 16 is the typographic family of the OpenType name table, the same value as
    // pref_family. A name that is not set, an empty key and an unknown key all give an empty
    // string.
    EXPECT_EQ(n.getName(16u), "Sans");
    EXPECT_EQ(n.getName(23u), "");
    EXPECT_EQ(n.getName(""), "");
    EXPECT_EQ(n.getName("missing"), "");
    n.records.emplace(300, ot::NameTableRecordData(3, 1, 0x409, 300, "raw"));
    n.init();
    EXPECT_TRUE(n.dict.empty());
    EXPECT_EQ(n.records.size(), 1u); // raw records survive init

    Style s;
    s.names.tfn = "Sans";
    s.names.tsn = "Regular";
    // Without a full name the result is the family plus the style name. Only the exact word
    // Regular is left out, so the lowercase spelling further down is appended.
    EXPECT_EQ(s.getFontName(), "Sans");
    s.names.tsn = "Bold";
    EXPECT_EQ(s.getFontName(), "Sans Bold");
    s.names.tsn = "regular";
    EXPECT_EQ(s.getFontName(), "Sans regular");
    s.names.ffn = "Full";
    // A full name takes precedence over the combination. Once it and the family are both empty the
    // result is empty, although the style name is still set.
    EXPECT_EQ(s.getFontName(), "Full");
    s.names.ffn.clear();
    s.names.tfn.clear();
    EXPECT_EQ(s.getFontName(), "");
}

TEST(Style, FlagRecords)
{
    FlagsHead h;
    h.init(0xFFFF);
    // Bits 6, 14 and 15 are not kept, which turns 0xFFFF into 0x3FBF.
    EXPECT_EQ(static_cast<unsigned short>(h), 0x3FBF);
    // Sets bits 0 and 4 only. The flag for bit 1 was on after the previous call, so its being off
    // shows that init also clears.
    h.init(0x0011);
    EXPECT_TRUE(h.baselineAtZero);
    EXPECT_TRUE(h.instructionsAlterAdvance);
    EXPECT_FALSE(h.lsbAtZero);

    struct E { int level; bool noSub; bool bitmap; unsigned short word; };
    // The level selects the bit, 1 shifted left by the level. No subsetting adds 0x0100 and bitmap
    // only adds 0x0200, so level 3 without subsetting is 0x0008 + 0x0100 = 0x0108. Levels outside
    // 1 to 3 set no bit.
    const E cases[] = {{3, true, false, 0x0108}, {0, false, false, 0}, {1, false, true, 0x0202}, {7, false, false, 0}};
    for (const E& c : cases) {
        Embedding e;
        e.level = c.level;
        e.noSubsetting = c.noSub;
        e.bitmapOnly = c.bitmap;
        EXPECT_EQ(e.fsType(), c.word) << c.level;
    }
    Embedding e;
    // Splits into 0x0200, 0x0100 and 0x0008, the reverse of the table above.
    e.setFsType(0x0308);
    EXPECT_EQ(e.level, 3);
    EXPECT_TRUE(e.noSubsetting);
    EXPECT_TRUE(e.bitmapOnly);
    e.setFsType(0x0010); // none of bits 1 to 3: level stays
    EXPECT_EQ(e.level, 3);
    e.setFsType(0x0006); // lowest bit wins
    EXPECT_EQ(e.level, 1);

    FlagsMacStyle m;
    // Both opposites are set on purpose: the short form then writes only condensed, bit 4.
    m.condensed = true;
    m.extended = true;
    EXPECT_EQ(m.shortStyle(), 0x10);
    FlagsMacStyle u;
    u.underline = true;
    // The short form has no bit for underline, whereas the full word keeps it as 0x04.
    EXPECT_EQ(u.shortStyle(), 0);
    EXPECT_EQ(static_cast<unsigned short>(u), 0x04);
    FlagsMacStyle r;
    // In the short form 0x2B sets bits 0, 1, 3 and 5: bold, italic, shadow and extended. The
    // positions differ from the full word because underline is missing.
    r.shortInit(0x2B);
    EXPECT_TRUE(r.bold && r.italic && r.shadow && r.extended);
    EXPECT_FALSE(r.outline || r.condensed || r.underline);
    std::ostringstream d;
    r.dump(d);
    // A space follows each word, including the last one.
    EXPECT_EQ(d.str(), "Bold Italic Shadow Extended ");
    EXPECT_TRUE(u < r);
    FlagsMacStyle r2;
    r2.init(static_cast<unsigned short>(r));
    EXPECT_TRUE(r2 == r);

    GaspRecord g;
    g.set(0x000A);
    EXPECT_EQ(g.rangeGaspBehavior(), 0x000A);

    Style::Flags f;
    f.bold = true;
    f.named["x"] = true;
    f.head.lsbAtZero = true;
    f.xuid = {1, 2};
    f.init();
    EXPECT_FALSE(f.bold);
    EXPECT_TRUE(f.named.empty());
    EXPECT_TRUE(f.head.lsbAtZero); // head flags and xuid survive init
    EXPECT_EQ(f.xuid.size(), 2u);
}

TEST(Style, XmlDumpWritesOnlyWhatIsSet)
{
    Style s;
    std::ostringstream empty;
    s.xml(empty);
    // The names and metrics elements are written even when they have nothing to show. Values still
    // at their default, such as the version and weight 400, are left out, and so is an empty
    // values list.
    EXPECT_EQ(empty.str(), "<style>\n<names>\n</names>\n<metrics upm=\"1000\">\n</metrics>\n</style>\n");

    s.name = "A&B";
    s.names.tfn = "Sans";
    s.names.weight = "Bold";
    s.names.dict["vendor_code"] = "ORV";
    s.metrics.weight = 700;
    s.values["year"] = 2024;
    std::ostringstream out;
    s.xml(out);
    // The ampersand in the name must be escaped, and weight appears because 700 differs from the
    // default. The dictionary is nested inside the names element.
    EXPECT_EQ(out.str(), "<style name=\"A&amp;B\">\n"
                         "<names tfn=\"Sans\" weight=\"Bold\">\n<dict>\n  <key>vendor_code</key>\n  <string>ORV</string>\n</dict>\n</names>\n"
                         "<metrics upm=\"1000\" weight=\"700\">\n</metrics>\n"
                         "<values>\n  <key>year</key>\n  <integer>2024</integer>\n</values>\n"
                         "</style>\n");
    int v = 0;
    EXPECT_TRUE(s.findValue("year", v));
    EXPECT_EQ(v, 2024);
    v = -1;
    EXPECT_FALSE(s.findValue("month", v));
    // A failed lookup must not touch the output variable.
    EXPECT_EQ(v, -1);
}

namespace {
// Turns each call into one line of text, so that a whole transfer can be compared as a list, order
// included. The two switches supply the answers that make send stop early: accept for style_begin
// and takeWhole for style_object.
struct StyleRecorder : Transfer {
    bool accept = true;
    bool takeWhole = false;
    std::vector<std::string> events;
    bool style_begin(const std::string& name) override
    {
        events.push_back("begin " + name);
        return accept;
    }
    bool style_object(const Style&) override
    {
        events.push_back("object");
        return takeWhole;
    }
    void font_name(int id, const std::string& v) override { events.push_back("name " + std::to_string(id) + " " + v); }
    void font_name(const std::string& k, const std::string& v) override { events.push_back("dict " + k + " " + v); }
    void font_name(const std::string& k, const std::string& v, int lang) override
    {
        events.push_back("local " + k + " " + v + " " + std::to_string(lang));
    }
    // Metric values are ignored, which keeps the expected list independent of the default metrics.
    void font_value(int, double) override {}
    void font_flag(int id, bool v) override { events.push_back("flag " + std::to_string(id) + (v ? " 1" : " 0")); }
    void font_flag(const std::string& k, bool) override { events.push_back("flag " + k); }
    void font_embedding(int type, bool, bool) override { events.push_back("embedding " + std::to_string(type)); }
    void encoding_entry(int code, const std::string& g) override
    {
        events.push_back("enc " + std::to_string(code) + " " + g);
    }
    void font_data(const std::vector<char>& d) override { events.push_back("data " + std::to_string(d.size())); }
    void style_end() override { events.push_back("end"); }
};
} // namespace

TEST(Style, Streaming)
{
    Style s;
    s.name = "S";
    s.names.tfn = "Sans";
    s.names.width = "Condensed";
    s.names.weight = "Bold";
    s.names.slope = "Italic";
    s.names.dict["copyright"] = "c";
    s.names.localized.emplace("family", NameRecord{0x407, "", "Sans DE"});
    s.flags.embedding.level = 3;
    s.flags.embedding.noSubsetting = true;
    s.flags.named["symbol"] = true;
    s.coding.encoding[66] = "B";
    s.coding.encoding[65] = "A";
    s.rawData = {1, 2, 3};

    StyleRecorder r;
    EXPECT_TRUE(s.send(r));
    // The order is fixed by send, not by assignment: weight goes out before width, and code 65
    // before 66 although it was stored later. Empty names are skipped, but flags 0 to 2 are sent
    // even when false. The language 0x407 appears as 1031, and the embedding word 0x0108 as 264.
    EXPECT_EQ(r.events, (std::vector<std::string>{
                            "begin S", "object", "name 0 Sans", "name 10 Bold", "name 9 Condensed", "name 11 Italic",
                            "dict copyright c", "local family Sans DE 1031", "flag 0 0", "flag 1 0", "flag 2 0",
                            "embedding 264", "flag symbol", "enc 65 A", "enc 66 B", "data 3", "end"}));

    StyleRecorder refuse;
    refuse.accept = false;
    // A receiver that refuses at the beginning gets no further calls, not even style_end, and send
    // returns false.
    EXPECT_FALSE(s.send(refuse));
    EXPECT_EQ(refuse.events, std::vector<std::string>{"begin S"});

    StyleRecorder whole;
    whole.takeWhole = true;
    // When the receiver takes the whole object the single parts are skipped, but style_end still
    // follows and the transfer counts as successful.
    EXPECT_TRUE(s.send(whole));
    EXPECT_EQ(whole.events, (std::vector<std::string>{"begin S", "object", "end"}));
}

TEST(Style, CopiesAreDeepAndCounted)
{
    Style* s = new Style;
    s->names.tfn = "Sans";
    s->masterMetrics.resize(2);
    s->values["a"] = 1;
    // The clone is the same object with one more reference, not a copy, so it needs a remove of
    // its own.
    Style* c = static_cast<Style*>(s->clone());
    EXPECT_EQ(c, s);
    EXPECT_EQ(s->refCount(), 2);
    // The copy constructor makes a separate object that starts its own count at 1 instead of
    // taking over the 2.
    Style copy(*s);
    EXPECT_EQ(copy.refCount(), 1);
    EXPECT_EQ(copy.names.tfn, "Sans");
    // Assigning a style to itself must not lose its contents.
    copy = copy;
    EXPECT_EQ(copy.masterMetrics.size(), 2u);
    // Clearing the master metrics of the copy leaves the two entries of the source in place, which
    // shows that the list is not shared.
    copy.resetMM();
    EXPECT_TRUE(copy.masterMetrics.empty());
    EXPECT_EQ(s->masterMetrics.size(), 2u);
    // Two calls balance the new and the clone. The pointer must not be used after the second.
    s->remove();
    EXPECT_EQ(s->refCount(), 1);
    s->remove();
}
