// The name table: records read from real fonts as fontTools reads them, written tables read back by
// fontTools, the platform encodings, the lookups and damaged tables.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/CustomCodepage.h"

#include "tessaron/sfnt/sfnt_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

using sfnttest::bytes;
using sfnttest::be16;
using sfnttest::codeOf;
using sfnttest::runPython;
using sfnttest::hex;
using sfnttest::tempFile;

// One line per record: platform encoding language nameID and the UTF-8 text in hex.
std::string const kRecords = R"(
import sys, logging; logging.disable(logging.CRITICAL)
from fontTools.ttLib import TTFont, newTable
src = sys.argv[1]
if src.endswith('.bin'):
    t = newTable('name'); t.decompile(open(src, 'rb').read(), TTFont())
else:
    t = TTFont(src, fontNumber=0)['name']
for r in t.names:
    print(r.platformID, r.platEncID, r.langID, r.nameID, r.toUnicode().encode('utf-8').hex())
)";

std::string ourRecords(ot::tName const& t) {
    std::ostringstream o;
    for (auto const& r : t.names)
        o << r.platformID << " " << r.encodingID << " " << r.languageID << " " << r.nameID << " " << hex(r.text)
          << "\n";
    return o.str();
}

ot::tName readName(std::string const& data) {
    std::istringstream is(data);
    ot::Stream s(&is);
    ot::tName t;
    t.offset = 0;
    t.length = static_cast<uint32_t>(data.size());
    t.get(&s);
    return t;
}

std::string writeName(ot::tName& t) {
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&io);
    t.put(&s);
    return io.str();
}

// A name table with the given records (platform, encoding, language, id, stored bytes).
struct RawRecord {
    int platform, encoding, language, id;
    std::string stored;
};

std::string nameTable(std::vector<RawRecord> const& records) {
    std::string head, storage;
    be16(head, 0);
    be16(head, static_cast<uint32_t>(records.size()));
    be16(head, static_cast<uint32_t>(6 + 12 * records.size()));
    for (auto const& r : records) {
        be16(head, r.platform);
        be16(head, r.encoding);
        be16(head, r.language);
        be16(head, r.id);
        be16(head, static_cast<uint32_t>(r.stored.size()));
        be16(head, static_cast<uint32_t>(storage.size()));
        storage += r.stored;
    }
    return head + storage;
}

} // namespace

TEST(NameTable, RealFontsReadAsFontToolsReadsThemAndWriteBackEqual) {
    std::string const tableOf = R"(
import sys, logging; logging.disable(logging.CRITICAL)
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], fontNumber=0, lazy=True)
print(f.reader.tables['name'].offset, f.reader.tables['name'].length)
)";
    char const* fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
    };
    for (char const* path : fonts) {
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path;
        std::istringstream where(runPython(tableOf, path));
        ot::tName t;
        where >> t.offset >> t.length;
        ASSERT_GT(t.length, 0u) << path;
        ot::Stream s(&file);
        t.get(&s);
        std::string expected = runPython(kRecords, path);
        EXPECT_EQ(ourRecords(t), expected) << path;

        // written back, fontTools reads the same records (in the table's sorted order)
        std::string written = writeName(t);
        std::string file2 = tempFile(written) + ".bin";
        std::rename(file2.substr(0, file2.size() - 4).c_str(), file2.c_str());
        std::string back = runPython(kRecords, file2);
        std::remove(file2.c_str());
        EXPECT_EQ(back, ourRecords(t)) << path;
        std::multiset<std::string> a, b;
        std::istringstream ea(expected), eb(back);
        for (std::string l; std::getline(ea, l);)
            a.insert(l);
        for (std::string l; std::getline(eb, l);)
            b.insert(l);
        EXPECT_EQ(a, b) << path;
    }
}

TEST(NameTable, WindowsAndMacintoshEncodings) {
    auto t = readName(nameTable({{3, 1, 0x409, 1, bytes({0x00, 0x41, 0x00, 0x62})},
                                 {1, 0, 0, 1, bytes({0x8E})},
                                 {1, 17, 0, 2, bytes({0x8E, 0x41})},
                                 {7, 0, 0, 3, bytes({0x00, 0x7A})}}));
    ASSERT_EQ(t.names.size(), 4u);
    EXPECT_EQ(t.names[0].text, "Ab");
    EXPECT_EQ(t.names[1].text, "\xC3\xA9");       // é from Mac OS Roman
    EXPECT_EQ(t.names[2].text, "\xC3\xA9" "A");   // encoding 17 has no code page of its own
    EXPECT_EQ(t.names[3].platformID, 4);          // platforms above 4 are held as 4
    EXPECT_EQ(t.names[3].text, "z");

    std::string out = writeName(t);
    // sorted: (1,0,0,1) (1,17,0,2) (3,1,0x409,1) (4,0,0,3); strings in that order
    std::string storage = out.substr(6 + 12 * 4);
    EXPECT_EQ(storage, bytes({0x8E, 0x8E, 0x41, 0x00, 0x41, 0x00, 0x62, 0x00, 0x7A}));
    EXPECT_EQ(out.substr(6 + 36, 2), bytes({0x00, 0x04}));
}

TEST(NameTable, MacintoshCharactersOutsideTheCodePage) {
    struct Case {
        char const* what;
        char const* text;
        std::string stored;
    };
    Case const cases[] = {
        {"a macron falls back to its base letter", "\xC4\x81", bytes({0x61})},
        {"a CJK character is dropped", "\xE4\xB8\x80", ""},
        {"a supplementary character is dropped", "x\xF0\x9F\x98\x80y", bytes({0x78, 0x79})},
        {"the euro sign", "\xE2\x82\xAC", bytes({0xDB})},
    };
    for (auto const& c : cases) {
        ot::NameRecord r(1, 0, 0, 1, c.text);
        r.fill();
        EXPECT_EQ(std::string(r.data.begin(), r.data.end()), c.stored) << c.what;
    }
    ot::tName t;
    t.addName(1, 1, 0, 0, "\xE4\xB8\x80");
    std::string out = writeName(t);
    EXPECT_EQ(out.substr(6 + 8, 2), bytes({0, 0})); // length 0
}

TEST(NameTable, Utf16EncodingOfTexts) {
    std::vector<uint8_t> out;
    ot::getUtf16Data(out, "A\xF0\x9F\x98\x80", true);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}));
    // a first byte that does not start UTF-8 makes every byte one character
    ot::getUtf16Data(out, "\xE9t\xE9", true);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0xE9, 0x00, 0x74, 0x00, 0xE9}));
    // valid UTF-8 with a stray byte later is encoded up to that byte
    ot::getUtf16Data(out, "ab\xFF" "cd", true);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x61, 0x00, 0x62}));
    ot::getUtf16Data(out, "", true);
    EXPECT_TRUE(out.empty());

    // UTF-16 to UTF-8: a pair becomes one character, an odd byte is ignored, a lone high surrogate at the
    // end is dropped
    uint8_t units[] = {0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41, 0xD8, 0x00, 0x7F};
    EXPECT_EQ(ot::tName::getUtf8String(units, sizeof units, true), "\xF0\x9F\x98\x80" "A");
}

TEST(NameTable, WritingSortsAndGivesEveryRecordItsOwnString) {
    ot::tName t;
    t.addName(1, 3, 1, 0x409, "Same");
    t.addName(1, 1, 0, 0, "Same");
    t.addName(ot::NameTableRecordData(0, 3, 0, 1, "Same"));
    t.addName(ot::NameTableRecordData(0, 3, 0, 1, "Same"));
    std::string out = writeName(t);
    EXPECT_EQ(out.substr(0, 6), bytes({0, 0, 0, 4, 0, 6 + 48}));
    ASSERT_EQ(t.names.size(), 4u);
    EXPECT_EQ(t.names[0].platformID, 0);
    EXPECT_EQ(t.names[2].platformID, 1);
    EXPECT_EQ(t.names[3].platformID, 3);
    uint32_t const offsets[] = {0, 8, 16, 20};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(t.names[i].offset, offsets[i]) << i;
    EXPECT_EQ(out.size(), 6u + 48u + 8 + 8 + 4 + 8);
}

TEST(NameTable, LanguageTagRecords) {
    // format 1 with two language tags, written and read back, and read by fontTools
    ot::tName t;
    t.addName(1, 3, 1, 0x8001, "Fam");
    t.langTags.resize(2);
    t.langTags[0].languageID = 0x8000;
    t.langTags[0].text = "en";
    t.langTags[1].languageID = 0x8001;
    t.langTags[1].text = "de-CH";
    std::string out = writeName(t);
    EXPECT_EQ(out.substr(0, 6), bytes({0, 1, 0, 1, 0, 8 + 12 + 8}));

    auto back = readName(out);
    ASSERT_EQ(back.langTags.size(), 2u);
    EXPECT_EQ(back.langTags[1].text, "de-CH");
    EXPECT_EQ(back.langTags[1].languageID, 0x8001);
    EXPECT_EQ(writeName(back), out); // the tags stay UTF-16 big-endian

    std::string path = tempFile(out);
    std::string fromFontTools = runPython(R"(
import sys, logging; logging.disable(logging.CRITICAL)
from fontTools.ttLib import TTFont, newTable
t = newTable('name'); t.decompile(open(sys.argv[1], 'rb').read(), TTFont())
print(t.names[0].toUnicode(), t.names[0].langID)
)", path);
    std::remove(path.c_str());
    EXPECT_EQ(fromFontTools, "Fam 32769\n");
}

TEST(NameTable, DamagedStorage) {
    // the second string runs past the storage: it and the third keep empty texts
    std::string data = nameTable({{3, 1, 0x409, 1, bytes({0, 0x41})},
                                  {3, 1, 0x409, 2, bytes({0, 0x42})},
                                  {3, 1, 0x409, 3, bytes({0, 0x43})}});
    data[6 + 12 + 11] = 0x40; // offset of the second record
    auto t = readName(data);
    ASSERT_EQ(t.names.size(), 3u);
    EXPECT_EQ(t.names[0].text, "A");
    EXPECT_EQ(t.names[1].text, "");
    EXPECT_EQ(t.names[2].text, "");

    // a table cut inside its records fails with the stream's code, also inside the last record's last field
    EXPECT_EQ(codeOf([&] { readName(data.substr(0, 20)); }), 2);
    EXPECT_EQ(codeOf([&] { readName(data.substr(0, 6 + 36 - 1)); }), 2);
    // a storage offset beyond the table reads nothing that is not there
    std::string far = data;
    far[5] = char(0xF0);
    int code = codeOf([&] {
        auto t2 = readName(far);
        for (auto const& r : t2.names)
            EXPECT_TRUE(r.text.empty());
    });
    EXPECT_TRUE(code == -1 || code == 2) << code;
}

TEST(NameTable, RegressionFixtures) {
    struct Case {
        char const* file;
        int code;        // expected exception, -1 for none
        size_t records;  // records read when there is none
    };
    Case const cases[] = {
        {"name_record_offset_past_storage.bin", -1, 3},
        {"name_count_past_table.bin", 2, 0},
        {"name_langtag_past_storage.bin", -1, 1},
    };
    for (auto const& c : cases) {
        std::string path = std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/regressions/" + c.file;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int code = codeOf([&] {
            auto t = readName(data);
            EXPECT_EQ(t.names.size(), c.records) << c.file;
        });
        EXPECT_EQ(code, c.code) << c.file;
    }
}

TEST(NameTable, Lookups) {
    ot::tName t;
    t.addName(4, 1, 0, 0, "MacFull");
    t.addName(4, 3, 1, 0x407, "GermanFull");
    t.addName(4, 3, 1, 0x409, "EnglishFull");
    t.addName(1, 3, 1, 0x407, "Familie");
    t.addName(2, 3, 1, 0x409, "Regular");
    t.addName(ot::NameTableRecordData(3, 1, 0x409, 256, "Regular"));

    EXPECT_EQ(t.getName(3, 1, -1, 4)->text, "GermanFull");
    EXPECT_EQ(t.getName(-1, -1, -1, 4)->text, "MacFull");
    EXPECT_EQ(t.getName(3, 0, -1, 4), nullptr);

    EXPECT_EQ(t.getEnglishName(1, false, false, false), "");
    EXPECT_EQ(t.getEnglishName(1, false, true, false), "Familie");
    EXPECT_EQ(t.getEnglishName(4, true, false, false), "MacFull");
    EXPECT_EQ(t.getEnglishName(4, false, false, false), "EnglishFull");

    ot::tName m;
    m.addName(1, 3, 1, 0x409, "Win");
    m.addName(1, 1, 0, 5, "Mac5");
    EXPECT_EQ(m.getEnglishName(1, true, false, true), "Mac5");
    EXPECT_EQ(ot::tName().getEnglishName(1, true, true, true), "");

    EXPECT_EQ(t.getNameID("Regular", false), 2u);
    EXPECT_EQ(t.getNameID("Regular", true), 256u);
    EXPECT_EQ(t.getNameID("regular", false), 0xFFFFFFFFu);

    struct Criteria {
        char const* text;
        char const* found;
    };
    Criteria const criteria[] = {
        {"4.3.1.*", "GermanFull"}, {"4", ""},           {"4.3", "MacFull"},     {"4.3.1", "GermanFull"},
        {"4.3.1.1033", "EnglishFull"}, {" 4. 3.1. 1033", "EnglishFull"}, {"4.1.0.0", "MacFull"},
        {"4.3.0.*", ""},           {"2.3.*.1033", "Regular"},
    };
    for (auto const& c : criteria)
        EXPECT_EQ(t.getNameShort(c.text), c.found) << c.text;

    ot::tName only;
    only.addName(4, 1, 0, 0, "Mac");
    EXPECT_EQ(only.getNameLong("4.3.1.1033,4.1.0.0"), "Mac");
    EXPECT_EQ(only.getNameLong("4.3.1.1033,5.1.0.0"), "");
}

TEST(NameTable, AddingNames) {
    ot::tName t;
    t.addName(2, "Bold", false, true, true);
    ASSERT_EQ(t.names.size(), 2u);
    EXPECT_EQ(t.names[0].platformID, 1);
    EXPECT_EQ(t.names[1].platformID, 3);
    EXPECT_EQ(t.names[1].encodingID, 1);
    EXPECT_EQ(t.names[1].languageID, 0x409);
    t.addName(2, "Heavy", false, true, true);
    ASSERT_EQ(t.names.size(), 2u);
    EXPECT_EQ(t.names[0].text, "Heavy");
    EXPECT_EQ(t.names[1].text, "Heavy");
    t.addName(2, "", false, true, true);
    EXPECT_EQ(t.names[0].text, "Heavy");
    t.addName(3, "Sym", true, false, true);
    EXPECT_EQ(t.names.back().encodingID, 0);
    // a negative platform replaces the first match on any platform
    t.addName(2, -1, 0, 0, "AnyPlatform");
    EXPECT_EQ(t.names[0].text, "AnyPlatform");
}

TEST(NameTable, MacintoshCodePagesFromTheDefinitionFiles) {
    // Without the definition files every Macintosh record falls back to the built-in Mac OS Roman.
    bool const loaded = !ts::CustomCodepages::T.empty();
    if (!loaded) {
        ot::NameRecord before(1, 7, 0, 1);
        before.length = 1;
        uint8_t const b = 0x80;
        before.load(&b);
        EXPECT_EQ(before.text, "\xC3\x84"); // Ä in Mac OS Roman
        ASSERT_TRUE(ts::CustomCodepages::T.load(std::string(ORVANTA_DATA_DIR) + "/codepage"));
        ts::CustomCodepages::T.sort();
    }
    struct Case {
        uint16_t encoding;
        uint8_t byte;
        char const* text;
    };
    Case const cases[] = {
        {7, 0x80, "\xD0\x90"},  // MacOS Cyrillic: А
        {6, 0x80, "\xC3\x84"},  // MacOS Greek: Ä
        {0, 0x8E, "\xC3\xA9"},  // MacOS Roman: é
        {17, 0x8E, "\xC3\xA9"}, // no code page of its own: Roman
    };
    for (auto const& c : cases) {
        ot::NameRecord r(1, c.encoding, 0, 1);
        r.length = 1;
        r.load(&c.byte);
        EXPECT_EQ(r.text, c.text) << c.encoding;
        r.fill();
        EXPECT_EQ(r.data, std::vector<uint8_t>{c.byte}) << c.encoding;
    }
    if (!loaded)
        ts::CustomCodepages::T.clear();
}
