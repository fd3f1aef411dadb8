// Tag display names: the built-in rows, lookups that take the first of repeated rows, and files
// that rename or add entries.
#include "tessaron/opentype/OTTagNamesEngine.h"

#include "tessaron/opentype/LayoutFea.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using otl::OTTagNamesEngine;
using otl::TagType;

OTTagNamesEngine builtIn()
{
    OTTagNamesEngine e;
    e.loadEmbeddedTagNames();
    return e;
}

TEST(TagNames, BuiltInRowsAnswerLookups)
{
    const OTTagNamesEngine e = builtIn();
    ASSERT_EQ(e.names.size(), 859u);
    struct Case {
        const char* tag;
        TagType kind;
        const char* name; // nullptr: no entry
    } cases[] = {
        {"kana", TagType::Script, "Hiragana"},
        {"DFLT", TagType::Script, "Default"},
        {"hani", TagType::Script, "CJK Ideographic"},
        {"bng2", TagType::Script, "Bengali v.2"},
        {"lao", TagType::Script, "Lao"},
        {"latn", TagType::Script, "Latin"},
        {"dflt", TagType::LanguageSystem, "default"},
        {"TRK", TagType::LanguageSystem, "Turkish"},
        {"liga", TagType::Feature, "Standard Ligatures"},
        {"ss07", TagType::Feature, "Stylistic Set 7"},
        {"size", TagType::Feature, "Optical size"},
        {"ccmp", TagType::Feature, "Glyph Composition / Decomposition"},
        {"cv01", TagType::Feature, nullptr},
        {"liga", TagType::Script, nullptr}, // kinds do not mix
    };
    for (const Case& c : cases) {
        std::string name = "untouched";
        const bool found = e.findTagName(ot::Tag(c.tag), c.kind, name);
        EXPECT_EQ(found, c.name != nullptr) << c.tag;
        EXPECT_EQ(name, c.name ? c.name : "untouched") << c.tag;
    }
    // The second "kana" row is there but never found.
    const int first = e.findIndx(ot::Tag("kana"), TagType::Script);
    int second = -1;
    for (size_t i = size_t(first) + 1; i < e.names.size(); ++i)
        if (e.names[i].tag == ot::Tag("kana") && e.names[i].kind == TagType::Script)
            second = int(i);
    ASSERT_GT(second, first);
    EXPECT_EQ(e.names[size_t(second)].name, "Katakana");
    EXPECT_EQ(OTTagNamesEngine().findIndx(ot::Tag("latn"), TagType::Script), -1);
}

// The compiled-in rows must be the generated data file, row for row: a regenerated file without a
// regenerated table would show stale names.
TEST(TagNames, BuiltInRowsEqualTheDataFile)
{
    std::ifstream in(std::string(ORVANTA_DATA_DIR) + "/opentype/tag_names.tsv");
    ASSERT_TRUE(in.good());
    const OTTagNamesEngine e = builtIn();
    std::string line;
    size_t i = 0;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream row(line);
        std::string kind, tag, name;
        std::getline(row, kind, '\t');
        std::getline(row, tag, '\t');
        std::getline(row, name);
        ASSERT_LT(i, e.names.size());
        EXPECT_EQ(int(e.names[i].kind), std::stoi(kind)) << line;
        EXPECT_EQ(e.names[i].tag.text(), tag) << line;
        EXPECT_EQ(e.names[i].name, name) << line;
        ++i;
    }
    EXPECT_EQ(i, e.names.size());
}

TEST(TagNames, FilesRenameAndAdd)
{
    struct Case {
        const char* text;
        size_t added;
        const char* liga;
        const char* xxxx; // nullptr: no entry
    } cases[] = {
        {"\"FEATURE\",\"Ligatures\",\"liga\",\n\"END\",", 0, "Ligatures", nullptr},
        {"\"feature\",\"New\",\"xxxx\",\r\n\"END\",", 1, "Standard Ligatures", "New"},
        // No END: read to the stream's end.
        {"\"FEATURE\",\"L\",\"liga\",\n\"FEATURE\",\"X\",\"xxxx\"", 1, "L", "X"},
        // Reading stops at END; what follows is not read.
        {"\"FEATURE\",\"L\",\"liga\",\"END\",\"FEATURE\",\"X\",\"xxxx\",", 0, "L", nullptr},
        // An unknown kind ends the file.
        {"\"GLYPH\",\"X\",\"xxxx\",", 0, "Standard Ligatures", nullptr},
        {"", 0, "Standard Ligatures", nullptr},
        // Spaces around quotes are not part of a value; an unquoted kind field ends the reading.
        {" \"FEATURE\" , \"L\" ,\"liga\" ,\nFEATURE,\"X\",\"xxxx\",", 0, "L", nullptr},
    };
    for (const Case& c : cases) {
        OTTagNamesEngine e = builtIn();
        std::istringstream in(c.text);
        e.loadTagNames(in);
        EXPECT_EQ(e.names.size(), 859u + c.added) << c.text;
        std::string name;
        EXPECT_TRUE(e.findTagName(ot::Tag("liga"), TagType::Feature, name));
        EXPECT_EQ(name, c.liga) << c.text;
        const bool found = e.findTagName(ot::Tag("xxxx"), TagType::Feature, name);
        EXPECT_EQ(found, c.xxxx != nullptr) << c.text;
        if (c.xxxx) {
            EXPECT_EQ(name, c.xxxx);
            EXPECT_EQ(e.names.back().name, c.xxxx); // appended at the end
        }
    }
}

TEST(TagNames, FieldsAreBoundedAndQuotesEndValues)
{
    OTTagNamesEngine e;
    std::string value = "before";
    std::istringstream in(std::string(300, 'x') + ",\"a\"b\",\"open,");
    e.loadName(in, value); // 255 characters without a quote: value kept
    EXPECT_EQ(value, "before");
    e.loadName(in, value); // the 45 characters left of the long field
    EXPECT_EQ(value, "before");
    e.loadName(in, value);
    EXPECT_EQ(value, "a");
    e.loadName(in, value); // no closing quote: up to the field's end
    EXPECT_EQ(value, "open");
}

TEST(TagNames, LayoutFeaturesFillTheTableOnce)
{
    otl::LayoutFea a(nullptr, nullptr, nullptr, nullptr);
    otl::LayoutFea b(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(otl::_tags.names.size(), 859u);
    std::string name;
    EXPECT_TRUE(otl::_tags.findTagName(ot::Tag("arab"), TagType::Script, name));
    EXPECT_EQ(name, "Arabic");
}

} // namespace
