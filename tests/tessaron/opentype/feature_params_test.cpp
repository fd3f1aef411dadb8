// Feature parameters: binary tables, feature text with escaped name lines, TTX elements, name IDs.
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/sfnt/Exception.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace layouttest;

namespace {

// Checks the parameter blocks of size, stylistic set and character variant features against exact
// bytes and exact text. A block is either parsed from hand-made bytes at offset 0 or filled field
// by field, and then goes through a binary, feature text or XML writer. The blocks store only name
// IDs, so feature text also takes name records keyed by ID to find the strings. Ordering and
// escaping of name lines are tested separately from the blocks.
template <class T> std::unique_ptr<T> read(const std::string& bytes)
{
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    std::unique_ptr<T> p(new T);
    p->getBin(&s, 0);
    return p;
}

std::string bin(const otl::FeatureParams& p)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&out);
    p.dumpBin(&s);
    return out.str();
}

otl::NameRecords names(std::initializer_list<ot::NameTableRecordData> records)
{
    otl::NameRecords m;
    for (const auto& r : records)
        m.emplace(r.nameID, r);
    return m;
}

std::string fea(const otl::FeatureParams& p, const otl::NameRecords* n, bool comments = true)
{
    std::ostringstream out;
    p.dumpFea(out, n, comments);
    return out.str();
}

} // namespace

TEST(FeatureParams, BinaryFormsAndVersionsWrittenAsZero)
{
    auto ss = read<otl::FeatureParams_ss01_ss20>(bytesOf({5, 256}));
    EXPECT_EQ(ss->version, 5);
    EXPECT_EQ(bin(*ss), bytesOf({0, 256}));

    // Seven 16-bit words make 14 bytes, and the last word counts the 24-bit code points that
    // follow: 01 F6 00 is 0x1F600 and 00 00 41 is 0x41. The written form differs only in its first
    // word, so substr(14) can reuse the code points.
    const std::string cvBytes = bytesOf({3, 256, 257, 0, 2, 258, 2}) + std::string("\x01\xF6\x00\x00\x00\x41", 6);
    auto cv = read<otl::FeatureParams_cv01_cv99>(cvBytes);
    EXPECT_EQ(cv->characters, (std::vector<uint32_t>{0x1F600, 0x41}));
    EXPECT_EQ(bin(*cv), bytesOf({0, 256, 257, 0, 2, 258, 2}) + cvBytes.substr(14));
    std::set<uint16_t> ids;
    cv->getUsedNameIDs(ids);
    EXPECT_EQ(ids, (std::set<uint16_t>{256, 257, 258}));

    auto size = read<otl::FeatureParams_size>(bytesOf({100, 1, 300, 80, 120}));
    EXPECT_EQ(bin(*size), bytesOf({100, 1, 300, 80, 120}));
    std::unique_ptr<otl::FeatureParams> copy(otl::FeatureParams::createCopyFeatureParams(size.get()));
    EXPECT_EQ(bin(*copy), bin(*size));

    // A character count past the table's end fails like any short read.
    EXPECT_THROW(read<otl::FeatureParams_cv01_cv99>(bytesOf({0, 0, 0, 0, 0, 0, 40, 1})), ot::Exception);
}

TEST(FeatureParams, KindsByTag)
{
    // Two digits after the prefix are enough: ss77 counts as a stylistic set although the
    // registered tags end at ss20, while cvxx has no digits and gets no kind.
    struct Case {
        const char* tag;
        otl::FeatureParamsType type;
    } cases[] = {{"size", otl::FeatureParamsSize}, {"ss01", otl::FeatureParamsSs}, {"ss77", otl::FeatureParamsSs},
                 {"cv99", otl::FeatureParamsCv},   {"cvxx", otl::FeatureParamsNone}, {"liga", otl::FeatureParamsNone},
                 {"sizz", otl::FeatureParamsNone}};
    for (const Case& c : cases)
        EXPECT_EQ(otl::FeatureParams::typeForTag(c.tag), c.type) << c.tag;
    EXPECT_EQ(otl::FeatureParams::createFeatureParams(otl::FeatureParamsNone), nullptr);
}

TEST(FeatureParams, SizeFeatureText)
{
    otl::FeatureParams_size p;
    // A design size of 0 yields no statement at all.
    EXPECT_EQ(fea(p, nullptr), "");
    p.designSize = 100;
    EXPECT_EQ(fea(p, nullptr), "  parameters 100 0; # Indicate intended design size to be 100 pts.\n");
    p.subfamilyID = 1;
    p.subfamilyNameID = 256;
    p.rangeStart = 80;
    p.rangeEnd = 120;
    // The menu name is looked up by subfamilyNameID 256. Its record is Windows, Unicode, US
    // English (3, 1, 0x409), the default in feature text, so the line carries no platform numbers.
    const otl::NameRecords n = names({{3, 1, 0x409, 256, "Small"}});
    EXPECT_EQ(fea(p, &n), "  parameters 100 # design size(decipoints)\n"
                          "    1 # subfamily identifier\n"
                          "    80 # range start(exclusive, decipoints)\n"
                          "    120; # range end(inclusive, decipoints)\n"
                          "    sizemenuname \"Small\";\n");
    std::ostringstream xml;
    otl::FeatureParams_size zero;
    zero.dumpXML(xml, 2);
    EXPECT_EQ(xml.str(), "  <FeatureParamsSize>\n    <DesignSize value=\"0\"/>\n    <SubfamilyID value=\"0\"/>\n"
                         "    <SubfamilyNameID value=\"0\"/>\n    <RangeStart value=\"0\"/>\n    <RangeEnd value=\"0\"/>\n"
                         "  </FeatureParamsSize>\n");
}

TEST(FeatureParams, StylisticSetAndCharacterVariantText)
{
    otl::FeatureParams_ss01_ss20 ss;
    ss.uiNameID = 256;
    // There are records but none for ID 256, so the whole featureNames block is left out instead
    // of being written empty.
    const otl::NameRecords none = names({{3, 1, 0x409, 300, "x"}});
    EXPECT_EQ(fea(ss, &none), "");
    const otl::NameRecords n = names({{3, 1, 0x409, 256, "Alt"}, {3, 1, 0x409, 258, "Sample"}});
    EXPECT_EQ(fea(ss, &n), "  featureNames {\n    name \"Alt\";\n  };\n\n");

    otl::FeatureParams_cv01_cv99 cv;
    cv.sampleTextNameID = 258;
    EXPECT_EQ(fea(cv, &n), "  cvParameters{\n    SampleTextNameID{\n      name \"Sample\";\n    };\n  };\n");
    std::ostringstream xml;
    cv.format = 3;
    cv.dumpXML(xml, 0);
    EXPECT_NE(xml.str().find("<Format value=\"0\"/>"), std::string::npos);
}

TEST(FeatureParams, NameLinesOrderedAndEscaped)
{
    otl::FeatureParams_ss01_ss20 ss;
    // Entered in reverse, so insertion order would fail. US English Windows comes first without
    // numbers, another Windows language carries all three, 1 0 0 shortens to 1, and platform 0
    // comes last.
    const otl::NameRecords n =
        names({{0, 3, 0, 256, "d"}, {1, 0, 0, 256, "c"}, {3, 1, 0x407, 256, "b"}, {3, 1, 0x409, 256, "a"}});
    std::ostringstream out;
    ss.dumpFeaNameRec(out, "name", 256, &n, 2, true);
    EXPECT_EQ(out.str(), "  name \"a\";\n  name 3 1 0x407 \"b\";\n  name 1 \"c\";\n  name 0 3 0x0 \"d\";\n");

    // Windows text is escaped by UTF-16 unit with four hex digits, other text by UTF-8 byte with
    // two. U+1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose upper bits 0x3D give
    // d83d and lower ten bits 0x200 give de00. The cut-off sequence after ok is dropped.
    struct Case {
        const char* text;
        bool windows;
        const char* out;
        bool comment;
    } cases[] = {{"Caf\xC3\xA9", true, "Caf\\00e9", true},
                 {"\\", true, "\\005c", false},
                 {"a\"b", true, "a\\0022b", false},
                 {"Caf\xC3\xA9", false, "Caf\\c3\\a9", true},
                 {"say \"x\"", false, "say \\22x\\22", true},
                 {"ok\xC3", true, "ok", false},
                 {"\xF0\x9F\x98\x80", true, "\\d83d\\de00", true},
                 {"", true, "", false}};
    for (const Case& c : cases) {
        std::string s;
        EXPECT_EQ(otl::makeOTNameString(c.text, s, c.windows), c.comment) << c.text;
        EXPECT_EQ(s, c.out) << c.text;
    }
    // The replacement contains the search text, so the scan has to resume behind what it inserted,
    // or it would never end.
    std::string loop = "aXa";
    otl::replace_string(loop, "a", "aa");
    EXPECT_EQ(loop, "aaXaa");

    const otl::NameRecords cafe = names({{3, 1, 0x409, 256, "Caf\xC3\xA9"}});
    std::ostringstream commented;
    ss.dumpFeaNameRec(commented, "name", 256, &cafe, 0, true);
    EXPECT_EQ(commented.str(), "name \"Caf\\00e9\"; # \"Caf\xC3\xA9\"\n");
}
