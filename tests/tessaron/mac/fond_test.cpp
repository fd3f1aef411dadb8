// FOND resources: ufond's family read as showfond reads it, written back and read by showfond
// again, and hand-built families for the rules of names, styles and tables.
#include "tessaron/mac/Exception.h"
#include "tessaron/mac/Fond.h"
#include "tessaron/mac/ResourceFork.h"

#include "mac_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace mactest;

namespace {

// What showfond prints of a family: header numbers, association entries, boxes, plain widths.
struct Shown {
    // Keyed by showfond's own labels, except for the lines without " = ", whose values the parser
    // files under version, first, last, famid and flags.
    std::map<std::string, std::string> field;
    std::vector<std::vector<int>> associations; // size, style, id
    std::vector<std::vector<double>> boxes;     // style, left, bottom, right, top
    std::vector<double> widths;
};

// Runs the showfond tool and parses its text output. The output goes to path + ".txt", so the
// folder of the input must be writable, and path must not contain a single quote, which would end
// the quoting in the command.
Shown showfond(std::string const& path)
{
    std::string const out = path + ".txt";
    EXPECT_EQ(std::system(("showfond '" + path + "' > '" + out + "'").c_str()), 0);
    Shown s;
    std::istringstream is(readFile(out));
    std::string line;
    while (std::getline(is, line)) {
        size_t const eq = line.find(" = ");
        int size, style, id;
        double v;
        // The order of the branches matters. Style and box lines also contain " = ", so they have
        // to be caught before the general branch, which would file them under field.
        if (std::sscanf(line.c_str(), " size=%d style=%d id=%d", &size, &style, &id) == 3) {
            s.associations.push_back({size, style, id});
        } else if (std::sscanf(line.c_str(), "Style = %lf", &v) == 1) {
            s.boxes.push_back({v});
        } else if (line.compare(0, 6, " bb le") == 0 || line.compare(0, 6, " bb bo") == 0 ||
                   line.compare(0, 6, " bb ri") == 0 || line.compare(0, 6, " bb to") == 0) {
            // Adds an edge to the box begun by the latest Style line, so such a line must have
            // come first. A full box then holds five numbers: the style and four edges.
            s.boxes.back().push_back(std::atof(line.c_str() + eq + 3));
        } else if (line.compare(0, 6, "Width ") == 0) {
            // The number follows the last ": " of the line, so an earlier colon in the text does
            // no harm.
            s.widths.push_back(std::atof(line.c_str() + line.rfind(": ") + 2));
        } else if (eq != std::string::npos) {
            s.field[line.substr(0, eq)] = line.substr(eq + 3);
        } else if (line.compare(0, 8, "version=") == 0) {
            // size and style only serve as scratch variables in the next branch; there they hold
            // the first and last character codes.
            s.field["version"] = line.substr(8);
        } else if (std::sscanf(line.c_str(), "first=%d, last=%d", &size, &style) == 2) {
            s.field["first"] = std::to_string(size);
            s.field["last"] = std::to_string(style);
        } else if (line.compare(0, 6, "famid ") == 0 || line.compare(0, 6, "flags ") == 0) {
            // Lines with " = " were taken by an earlier branch, so only those without a space
            // before the equals sign get here. Both labels are five letters long, hence the fixed
            // key length.
            s.field[line.substr(0, 5)] = line.substr(line.find("= ") + 2);
        }
    }
    return s;
}

// A missing key is reported by name and gives NAN, which EXPECT_NEAR does not accept as near to
// anything.
double field(Shown const& s, char const* key)
{
    auto it = s.field.find(key);
    EXPECT_TRUE(it != s.field.end()) << key;
    return it == s.field.end() ? NAN : std::atof(it->second.c_str());
}

// Compares a loaded family with showfond's view of it. The metrics are fixed-point numbers with 12
// fraction bits, so 4096 stands for 1.0 and the values are divided before comparing. A failing
// ASSERT leaves only this helper; the calling test runs on.
void expectAsShown(mac::Fond const& f, Shown const& s)
{
    EXPECT_EQ(f.id, int(field(s, "famid")));
    EXPECT_EQ(f.firstChar, int(field(s, "first")));
    EXPECT_EQ(f.lastChar, int(field(s, "last")));
    EXPECT_NEAR(f.ascent / 4096.0, field(s, "ascent"), 1e-5);
    EXPECT_NEAR(f.descent / 4096.0, field(s, "descent"), 1e-5);
    EXPECT_NEAR(f.leading / 4096.0, field(s, "leading"), 1e-5);
    EXPECT_NEAR(f.maxWidth / 4096.0, field(s, "widmax"), 1e-5);
    EXPECT_EQ(f.version, int(field(s, "version")));
    ASSERT_EQ(f.entries.size(), s.associations.size());
    for (size_t i = 0; i < f.entries.size(); ++i) {
        EXPECT_EQ(f.entries[i].size, s.associations[i][0]);
        EXPECT_EQ(int(uint16_t(f.entries[i].style)), s.associations[i][1]);
        EXPECT_EQ(f.entries[i].resourceId, s.associations[i][2]);
    }
    ASSERT_FALSE(s.boxes.empty());
    for (auto const& b : s.boxes) {
        ASSERT_EQ(b.size(), 5u);
        ts::FlagsMacStyle style;
        style.init(uint16_t(b[0]));
        // ftUnknown matches an entry of whatever type here, as the search is by style alone. The
        // const_cast is needed because findFont is not a const method.
        mac::FontEntry const* e = const_cast<mac::Fond&>(f).findFont(style, mac::FontEntry::ftUnknown);
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->bbox.x / 4096.0, b[1], 1e-5);
        EXPECT_NEAR(e->bbox.y / 4096.0, b[2], 1e-5);
        // The entry keeps origin and size while showfond prints edges, so right and top have to be
        // summed first.
        EXPECT_NEAR((e->bbox.x + e->bbox.width) / 4096.0, b[3], 1e-5);
        EXPECT_NEAR((e->bbox.y + e->bbox.height) / 4096.0, b[4], 1e-5);
    }
    ASSERT_EQ(s.widths.size(), 256u);
    ASSERT_EQ(f.entries[0].widths.size(), 256u);
    for (size_t c = 0; c < 256; ++c) EXPECT_NEAR(f.entries[0].widths[c] / 4096.0, s.widths[c], 1e-5) << c;
}

// Gives null when the fork has no such resource or when it is not a Fond, since dynamic_cast
// passes null through.
mac::Fond* familyOf(mac::ResourceFork& fork)
{
    return dynamic_cast<mac::Fond*>(fork.find("FOND", ""));
}

TEST(Fond, UfondFamilyReadsAsShowfondSaysAndSurvivesSaving)
{
    std::string const bytes = readFile(fixture() + "/ttf.dfont");
    // Declared before the fork and so destroyed after it, because a loaded Fond keeps its stream.
    std::istringstream is(bytes);
    WholeFork fork;
    ASSERT_TRUE(fork.load(&is, true));
    mac::Fond* f = familyOf(fork);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, "Liberation Sans");
    expectAsShown(*f, showfond(fixture() + "/ttf.dfont"));
    // No style-mapping table: the names come from the resource's own name.
    ASSERT_EQ(f->entries.size(), 2u);
    EXPECT_EQ(f->entries[0].fontName, "Liberation Sans");
    EXPECT_EQ(f->entries[1].fontName, "Liberation Sans-Bold");
    EXPECT_EQ(f->entries[1].styleName, "Bold");
    for (mac::FontEntry const& e : f->entries) EXPECT_EQ(e.type, mac::FontEntry::ftTrueType);

    // Written and read back by showfond, and by fondu, which takes the TrueType fonts out again.
    std::stringstream saved;
    ASSERT_TRUE(fork.save(&saved));
    std::string const dir = tempDir("fond_saved");
    writeFile(dir + "saved.dfont", saved.str());
    std::istringstream again(saved.str());
    WholeFork reread;
    ASSERT_TRUE(reread.load(&again, true));
    expectAsShown(*familyOf(reread), showfond(dir + "saved.dfont"));
    // fondu writes the fonts it takes out into the current folder, so the command changes to the
    // temporary one first.
    EXPECT_EQ(std::system(("cd '" + dir + "' && fondu -force saved.dfont >/dev/null 2>&1").c_str()), 0);
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print two whole font files.
    EXPECT_TRUE(readFile(dir + "LiberationSansBold.ttf") == readFile(fixture() + "/Small-Bold.ttf"));
}

// The data of a FOND resource, built field by field.
struct FondBytes {
    // The defaults cover all 256 codes. A test fills only the tables it needs; an empty one adds
    // no bytes and its offset stays zero.
    uint16_t first = 0, last = 255, leading = 0, version = 2;
    std::vector<std::vector<uint16_t>> associations; // size, style, id
    std::string boxes, widths, kerning, styleMap;

    // Lays out a fixed part of 54 bytes followed by the associations, the boxes and the optional
    // tables. The offsets of widths, kerning and style map sit at bytes 16, 20 and 24, the version
    // at 50 and the association count at 52. Tests patch and read these positions directly, so a
    // change to the layout has to be carried over to them.
    std::string build() const
    {
        std::string s;
        put16(s, 0x1000);
        put16(s, 300);
        put16(s, first);
        put16(s, last);
        // Ascent and descent in the 4096 scale: 0x0C00 is 0.75 and -0x0400 is -0.25.
        put16(s, 0x0C00);
        put16(s, uint16_t(-0x0400));
        put16(s, leading);
        put16(s, 0x1000);
        size_t const offsets = s.size();
        s.append(12, '\0');
        s.append(22, '\0'); // extra widths, style property, international information
        put16(s, version);
        // Counts are stored less one, so one association is written as 0 and an empty list wraps
        // to 0xFFFF, which means none.
        put16(s, uint16_t(associations.size() - 1));
        for (auto const& a : associations)
            for (uint16_t v : a) put16(s, v);
        // An offset table with a single entry comes before the boxes. Its offset counts from the
        // table's own start: 2 bytes of count and 4 of offset make 6.
        if (!boxes.empty()) {
            put16(s, 0);
            put32(s, 6);
            s += boxes;
        }
        // The offset has to be taken before the table is appended, as the current size is where
        // the table will start. Four bytes replace four, so nothing behind the slot moves.
        auto table = [&](std::string const& t, size_t at) {
            if (t.empty()) return;
            std::string o;
            put32(o, uint32_t(s.size()));
            s.replace(offsets + at, 4, o);
            s += t;
        };
        table(widths, 0);
        table(kerning, 4);
        table(styleMap, 8);
        return s;
    }
};

// The length goes into a single byte, so the text may have at most 255 bytes.
std::string pascal(std::string const& t)
{
    return std::string(1, char(t.size())) + t;
}

// Style-mapping table: 48 index bytes, the strings, and optionally glyph names.
std::string styleMap(std::vector<std::pair<int, int>> const& index, std::vector<std::string> const& strings,
                     std::string const& glyphNames = "")
{
    // index pairs a style's position among the 48 bytes with a string number counted from 1; {3,
    // 5} lets style 3 use the fifth string. Positions not listed stay 0.
    std::string s;
    put16(s, 0x5D);
    std::string body(48, '\0');
    for (auto const& i : index) body[size_t(i.first)] = char(i.second);
    std::string list;
    put16(list, uint16_t(strings.size()));
    for (std::string const& t : strings) list += pascal(t);
    // Counts from the start of this table: the 58 bytes up to the string list, then the list
    // itself. Zero says that there are no glyph names.
    put32(s, glyphNames.empty() ? 0 : uint32_t(2 + 4 + 4 + 48 + list.size()));
    put32(s, 0);
    return s + body + list + glyphNames;
}

// Loads a family on its own, without a resource fork around it. All calls share one stream, so the
// next call replaces the data under a Fond returned earlier; finish with one before loading
// another.
mac::Fond loaded(std::string const& data)
{
    static std::istringstream is; // the Fond keeps its stream
    is.str(data);
    // str() leaves the state flags as they are, and an earlier load may have run into the end of
    // the data.
    is.clear();
    mac::Fond f;
    f.dataOffset = 0;
    f.length = uint32_t(data.size());
    f.name = "ResourceName";
    EXPECT_TRUE(f.load(&is));
    return f;
}

TEST(Fond, LeadingOfOneEmMeansNone)
{
    // Only the exact value 0x1000 is read as zero; one less and one more come through unchanged.
    for (auto const& c : std::vector<std::pair<uint16_t, int16_t>>{{0x1000, 0}, {0x0FFF, 0x0FFF}, {0x1001, 0x1001}}) {
        FondBytes b;
        b.leading = c.first;
        b.associations = {{0, 0, 400}};
        mac::Fond f = loaded(b.build());
        EXPECT_EQ(f.leading, c.second) << c.first;
    }
}

TEST(Fond, TablesGoToTheFirstEntryOfTheirStyle)
{
    FondBytes b;
    // Three codes, 0x120 to 0x122, so each width subtable has three widths and two further words
    // after its style.
    b.first = 0x0120;
    b.last = 0x0122;
    // Two plain entries of different sizes come before the bold one, so the plain tables could go
    // to either; the checks below want them on the first alone.
    b.associations = {{10, 0, 400}, {12, 0, 401}, {0, 1, 402}};
    put16(b.boxes, 0);
    put16(b.boxes, 0);
    // The edges are left, bottom, right and top. They turn into origin and size: 100 + 10 = 110
    // wide and 200 + 20 = 220 high.
    for (uint16_t v : {uint16_t(-10), uint16_t(-20), uint16_t(100), uint16_t(200)}) put16(b.boxes, v);
    put16(b.widths, 1); // two subtables: plain, then a style no entry has
    put16(b.widths, 0);
    for (uint16_t w : {0x100, 0x200, 0x300, 0x0800, 0x77}) put16(b.widths, w);
    put16(b.widths, 0x40);
    for (uint16_t w : {1, 2, 3, 4, 5}) put16(b.widths, w);
    put16(b.kerning, 0);
    put16(b.kerning, 0);
    put16(b.kerning, 1);
    // The codes count from the first character and are kept modulo 256: 0x120 + 0x10 = 0x130 gives
    // 0x30, and 0x120 + 0x20 gives 0x40.
    b.kerning += std::string("\x10\x20", 2);
    put16(b.kerning, uint16_t(-2048));
    mac::Fond f = loaded(b.build());
    ASSERT_EQ(f.entries.size(), 3u);
    mac::FontEntry const& first = f.entries[0];
    EXPECT_EQ(first.bbox, ts::BBox(-10, -20, 110, 220));
    ASSERT_EQ(first.widths.size(), 256u);
    // Codes above 255 have no place among the 256 widths.
    EXPECT_EQ(first.widths[0x20], 0);
    EXPECT_EQ(first.extraWidth, 0x0800);
    ASSERT_EQ(first.kernPairs.size(), 1u);
    EXPECT_EQ(first.kernPairs[0].first, 0x30);
    EXPECT_EQ(first.kernPairs[0].second, 0x40);
    EXPECT_EQ(first.kernPairs[0].value, -2048);
    EXPECT_TRUE(f.entries[1].widths.empty());
    EXPECT_TRUE(f.entries[1].kernPairs.empty());
    EXPECT_TRUE(f.entries[1].bbox.empty());
    EXPECT_EQ(f.entries[2].fontName, "ResourceName-Bold");

    // Pairs go back relative to the first code.
    std::ostringstream out;
    ASSERT_TRUE(f.save(&out));
    std::string const s = out.str();
    // Byte 20 holds the kerning offset, and 6 skips the subtable count, the style and the pair
    // count. Going back, 0x30 - 0x120 wraps to 0x10 in a byte.
    EXPECT_EQ(s.substr(be32(s, 20) + 6, 2), std::string("\x10\x20", 2));
}

TEST(Fond, StyleMappingMakesTheType1Entries)
{
    struct Case {
        char const* what;
        uint16_t associationsField; // 0xFFFF: none
        std::vector<std::pair<int, int>> index;
        std::vector<std::string> strings;
        std::vector<std::vector<std::string>> expect; // font name, style name, file name, short style
    };
    // Strings count from 1 and the first is the family. An index byte may lead to a string whose
    // bytes are themselves string numbers: for Helvetica, style 3 uses string 5, which holds 2, 3
    // and 4 and so joins "-", "Bold" and "Oblique" to the family name. Two styles that share one
    // string make a single entry with the lower style. Numbers 0 and 7 in the last case name no
    // string and are passed over, as is the index byte 9.
    std::vector<Case> const cases = {
        {"all index bytes zero", 0xFFFF, {}, {"Palatino"}, {{"Palatino", "", "Palat", "0"}}},
        {"Helvetica", 0, {{0, 1}, {3, 5}},
         {"Helvetica", "-", "Bold", "Oblique", std::string("\x02\x03\x04", 3)},
         {{"Helvetica", "", "Helve", "0"}, {"Helvetica-BoldOblique", "BoldOblique", "HelveBolObl", "3"}}},
        {"two codes, one string", 0xFFFF, {{1, 3}, {2, 3}}, {"Fam", "-", std::string("\x02\x04", 2), "Demi"},
         {{"Fam-Demi", "Demi", "FamDem", "1"}}},
        {"composition of a dash only", 0xFFFF, {{1, 3}}, {"Fam", "-", std::string("\x02", 1)},
         {{"Fam-", "", "Fam", "1"}}},
        {"string numbers that name nothing", 0xFFFF, {{1, 3}, {2, 9}},
         {"Fam", "Bold", std::string("\x00\x02\x07", 3)}, {{"Fam-Bold", "Bold", "FamBol", "1"}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FondBytes b;
        b.associations = {{12, 0, 400}};
        b.styleMap = styleMap(c.index, c.strings);
        std::string data = b.build();
        if (c.associationsField == 0xFFFF) {
            // No association entries: the count field says so and the entry's bytes go.
            FondBytes none = b;
            none.associations = {{0, 0, 0}};
            data = none.build();
            // Bytes 52 and 53 are the association count; 0xFFFF means none. The single association
            // behind it, three words long, is then cut out.
            data[52] = data[53] = char(0xFF);
            data.erase(54, 6);
            // The style map has moved up by the six erased bytes, so its offset at byte 24 has to
            // shrink by as much.
            uint32_t const mapAt = be32(data, 24) - 6;
            std::string o;
            put32(o, mapAt);
            data.replace(24, 4, o);
        }
        mac::Fond f = loaded(data);
        std::vector<mac::FontEntry const*> type1;
        for (mac::FontEntry const& e : f.entries)
            if (e.type == mac::FontEntry::ftType1) type1.push_back(&e);
        // The one association, where it was kept, adds an entry that is not Type 1.
        EXPECT_EQ(f.entries.size(), type1.size() + (c.associationsField == 0xFFFF ? 0 : 1));
        ASSERT_EQ(type1.size(), c.expect.size());
        for (size_t i = 0; i < type1.size(); ++i) {
            EXPECT_EQ(type1[i]->fontName, c.expect[i][0]);
            EXPECT_EQ(type1[i]->styleName, c.expect[i][1]);
            EXPECT_EQ(type1[i]->fileName, c.expect[i][2]);
            EXPECT_EQ(std::to_string(type1[i]->style.shortStyle()), c.expect[i][3]);
            EXPECT_EQ(type1[i]->resourceId, 0);
        }
        EXPECT_EQ(f.familyName, c.strings[0]);
    }
}

TEST(Fond, GlyphNamesOfTheStyleMap)
{
    FondBytes b;
    b.associations = {{12, 0, 400}};
    std::string names;
    // Unlike the association count, this one is stored as it is and not less one. Code 0x41 comes
    // twice, and the later name replaces the earlier.
    put16(names, 3);
    names += std::string("\x41", 1) + pascal("Alpha") + std::string("\x42", 1) + pascal("Beta") +
             std::string("\x41", 1) + pascal("Again");
    b.styleMap = styleMap({}, {"Fam"}, names);
    mac::Fond f = loaded(b.build());
    EXPECT_EQ(f.glyphNames, (std::map<int, std::string>{{0x41, "Again"}, {0x42, "Beta"}}));
    // A count that runs past the resource stops at its end.
    std::string cut = b.build();
    // The last name takes 1 + 1 + 5 = 7 bytes, so cutting 6 leaves only its code. The two names
    // before it are still read.
    cut.resize(cut.size() - 6);
    EXPECT_EQ(loaded(cut).glyphNames.size(), 2u);
}

TEST(Fond, ShortFileNames)
{
    // A capital letter starts a new part. The first part gives up to five letters and each later
    // one up to three: Helvetica-BoldOblique becomes Helve, Bol and Obl. Digits, dashes, spaces
    // and the bytes of non-ASCII letters are dropped, so 0123 leaves nothing.
    std::vector<std::pair<char const*, char const*>> const cases = {
        {"Times-Roman", "TimesRom"},   {"abcDef", "abcDef"}, {"Helvetica-BoldOblique", "HelveBolObl"},
        {"0123", ""},                  {"", ""},             {"Futura Condensed-ExtraBold", "FuturConExtBol"},
        {"A\xC3\xA9ro-Bold", "AroBol"}};
    for (auto const& c : cases) {
        // Starts out filled to show that the result replaces the old text, even when the result is
        // empty.
        std::string out = "left over";
        mac::Fond::makeFileName(c.first, out);
        EXPECT_EQ(out, c.second) << c.first;
    }
}

TEST(Fond, SavingNeedsAFontBesideType1)
{
    mac::Fond f;
    mac::FontEntry t1;
    t1.type = mac::FontEntry::ftType1;
    t1.fontName = "Fam-Bold";
    t1.styleName = "Bold";
    t1.style.bold = true;
    f.entries.push_back(t1);
    std::ostringstream out;
    // Caught by hand because the error code has to be checked too, which EXPECT_THROW would not
    // do.
    try {
        f.save(&out);
        ADD_FAILURE() << "no exception";
    } catch (mac::Exception const& e) {
        EXPECT_EQ(e.code, 3012);
    }

    // A bitmap beside two Type 1 fonts whose styles share the name Bold.
    mac::FontEntry bitmap;
    bitmap.type = mac::FontEntry::ftBitmap;
    bitmap.size = 12;
    bitmap.resourceId = 500;
    f.entries.push_back(bitmap);
    mac::FontEntry t1b = t1;
    // The copy keeps the font and style names of t1 and differs only in its flags, so bold has
    // style 1 and bold italic style 3.
    t1b.style.italic = true;
    f.entries.push_back(t1b);
    f.familyName = "Fam";
    std::ostringstream written;
    ASSERT_TRUE(f.save(&written));
    std::string const s = written.str();
    uint32_t const map = be32(s, 24);
    ASSERT_NE(map, 0u);
    // Strings: family, two compositions, "-", "Bold".
    size_t at = map + 10 + 48;
    EXPECT_EQ(be16(s, at), 5);
    // The index bytes for styles 1 and 3 point to strings 2 and 3, one composition for each font
    // although the two are equal.
    EXPECT_EQ(uint8_t(s[map + 10 + 1]), 2);
    EXPECT_EQ(uint8_t(s[map + 10 + 3]), 3);
    std::vector<std::string> strings;
    at += 2;
    for (int i = 0; i < 5; ++i) {
        strings.push_back(s.substr(at + 1, uint8_t(s[at])));
        at += 1 + uint8_t(s[at]);
    }
    // Bytes 4 and 5 are string numbers, "-" and "Bold", which spell Fam-Bold after the family.
    EXPECT_EQ(strings, (std::vector<std::string>{"Fam", "\x04\x05", "\x04\x05", "-", "Bold"}));

    // Read back: the same Type 1 fonts and file names.
    mac::Fond g = loaded(s);
    // The bitmap's association comes first, followed by one Type 1 entry for each of the two index
    // bytes.
    ASSERT_EQ(g.entries.size(), 3u);
    EXPECT_EQ(g.entries[1].fontName, "Fam-Bold");
    EXPECT_EQ(g.entries[2].fontName, "Fam-Bold");
    EXPECT_EQ(g.entries[2].style.shortStyle(), 3);
    EXPECT_EQ(g.entries[2].fileName, "FamBol");

    // Without Type 1 fonts there is no style-mapping table.
    mac::Fond plain;
    plain.entries.push_back(bitmap);
    std::ostringstream p;
    ASSERT_TRUE(plain.save(&p));
    EXPECT_EQ(be32(p.str(), 24), 0u);
    EXPECT_EQ(plain.styleMapOffset, 0u);
}

TEST(Fond, FondDataForAType1Font)
{
    FondBytes b;
    // Both associations are bold, so the family has no plain entry; the last check relies on that.
    b.associations = {{12, 1, 400}, {0, 1, 401}};
    put16(b.kerning, 0);
    put16(b.kerning, 1);
    put16(b.kerning, 1);
    b.kerning += std::string("AV", 2);
    put16(b.kerning, uint16_t(-300));
    b.styleMap = styleMap({{1, 3}}, {"Fam", "-", std::string("\x02\x04", 2), "Bold"});
    mac::Fond f = loaded(b.build());
    // The type has to be given, as the two association entries have the same style.
    mac::FontEntry* t1 = f.findFont(f.entries[0].style, mac::FontEntry::ftType1);
    ASSERT_NE(t1, nullptr);
    mac::FondData d;
    f.fillFondData(d, *t1);
    EXPECT_EQ(d.fontName, "Fam-Bold");
    EXPECT_EQ(d.familyName, "Fam");
    EXPECT_EQ(d.styleName, "Bold");
    EXPECT_EQ(d.fondName, "ResourceName");
    EXPECT_DOUBLE_EQ(d.ascent, 0.75);
    EXPECT_DOUBLE_EQ(d.descent, -0.25);
    EXPECT_TRUE(d.style.bold);
    // The kerning subtable belongs to the bold style, and its pair has to reach the data made for
    // the Type 1 entry of that style.
    ASSERT_EQ(d.kernPairs.size(), 1u);
    EXPECT_EQ(d.kernPairs[0].value, -300);
    EXPECT_EQ(f.findFont(ts::FlagsMacStyle(), mac::FontEntry::ftUnknown), nullptr);
}

TEST(Fond, DumpDescribesEveryEntry)
{
    FondBytes b;
    b.associations = {{12, 0, 400}};
    b.styleMap = styleMap({{1, 3}}, {"Fam", "-", std::string("\x02\x04", 2), "Bold"});
    mac::Fond f = loaded(b.build());
    std::ostringstream o;
    f.dump(o);
    std::string const d = o.str();
    EXPECT_NE(d.find("Fonts count: 2\n"), std::string::npos);
    // The association's type stays unknown in a family loaded by itself; in the fork test above
    // the entries were found to be TrueType.
    EXPECT_NE(d.find("Unknown, size = 12 resource id = 400\n"), std::string::npos);
    EXPECT_NE(d.find("\nFontName: Fam-Bold\n\nStyleName: Bold\nStyle: Bold \nType 1, resource id = 0 FileName: FamBol\n"),
              std::string::npos);
}

TEST(Fond, HostileCountsStopAtTheResourceEnd)
{
    FondBytes b;
    b.associations = {{12, 0, 400}};
    std::string data = b.build();
    // Sets the high byte of the count, which then asks for 0x7F00 + 1 = 32513 entries of six bytes
    // each. The list is dropped as a whole, even the one entry that is there.
    data[52] = char(0x7F); // far more association entries than bytes
    mac::Fond f = loaded(data);
    EXPECT_TRUE(f.entries.empty());
    FondBytes k;
    k.associations = {{12, 0, 400}};
    // Announces 65535 subtables, the first of them with 65535 pairs, while the data ends right
    // after the pair count. Loading still succeeds, with no pairs.
    put16(k.kerning, 0xFFFE);
    put16(k.kerning, 0);
    put16(k.kerning, 0xFFFF);
    mac::Fond g = loaded(k.build());
    EXPECT_TRUE(g.entries[0].kernPairs.empty());
}

} // namespace
