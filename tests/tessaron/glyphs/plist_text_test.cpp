// The property-list text of Glyphs sources read into node trees.
#include "tessaron/glyphs/GlyphsParser.h"
#include "tessaron/ufo/PListObj.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the whole document through the reader and gives the root's tree.
std::string tree(const std::string& document, bool* ok = nullptr)
{
    // The parser gets a pointer to this stream, so the stream is declared first and outlives it.
    std::istringstream in(document);
    glyphs::GlyphsParser p(&in, "");
    const bool good = p.go(ts::Options());
    if (ok)
        *ok = good;
    return good ? p.rootDump() : std::string();
}

} // namespace

TEST(GlyphsPlistText, ValuesAreClassifiedByTheirText)
{
    // The expected text reads key:type:text, with 1 for text, 2 for a whole number, 3 for a
    // fraction, 8 for a list and 9 for a dictionary. Quotes do not change the type, so "1" is type
    // 2 just like 1. A list's scalars carry type 1 and repeat their text as the key, while a
    // container inside a list repeats the list's key. What follows an unquoted value up to the
    // semicolon is skipped, so after x} the entry b = 2 is lost.
    struct Case {
        const char* document;
        const char* expected;
    } cases[] = {
        {"{a = 1; b = \"1\"; c = 1.5; d = -; e = 1e3; f = abc;}",
         "a:2:1;b:2:1;c:3:1.5;d:2:-;e:3:1e3;f:1:abc;"},
        {"{l = (1, 2.5, x);}", "l:8:l[1:1:1;2.5:1:2.5;x:1:x;];"},
        {"{l = (1, 2, );}", "l:8:l[1:1:1;2:1:2;:1:;];"},
        {"{l = (1, 2,);}", "l:8:l[1:1:1;2:1:2;];"},
        {"{\"Axis Location\" = 5;}", "Axis Location:2:5;"},
        {"{a = x y; b = 2;}", "a:1:x;b:2:2;"},
        {"{a = x} b = 2; c = 3;}", "a:1:x};c:2:3;"},
        {"{a = \"A\\101\\x41\\tB\";}", "a:1:AAA\tB;"},
        {"{a = \"\\q\\U2019\";}", "a:2:2019;"},
        {"{a = \"\\0789\";}", "a:1:\a;"},
        {"{d = {x = 1;}; l = ({y = 2;}, (3));}", "d:9:d[x:2:1;];l:8:l[l:9:l[y:2:2;];l:8:l[3:1:3;];];"},
        {"{a = caf\xc3\xa9;}", "a:1:caf;"},
        {"{a = \"caf\xc3\xa9\";}", "a:1:caf\xc3\xa9;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree(c.document), c.expected) << c.document;
}

TEST(GlyphsPlistText, DocumentsThatAreNoDictionaryAreRefusedWithTheLine)
{
    for (const char* document : {"", "(a, b)", "\"a\"", "\xef\xbb\xbf{}", "\n\n{a = \"open"}) {
        std::istringstream in(document);
        glyphs::GlyphsParser p(&in, "");
        EXPECT_FALSE(p.go(ts::Options())) << document;
        EXPECT_FALSE(p.lastError().empty()) << document;
        EXPECT_TRUE(p.packages().empty());
    }
    std::istringstream in("{\na = 1;\nb = \"never closed");
    glyphs::GlyphsParser p(&in, "");
    EXPECT_FALSE(p.go(ts::Options()));
    // rfind from position 0 can match only at the start, so the message has to begin with the line
    // number.
    EXPECT_EQ(p.lastError().rfind("line 3:", 0), 0u) << p.lastError();
}

TEST(GlyphsPlistText, DeepNestingIsRefusedInsteadOfExhaustingTheStack)
{
    std::string document = "{a = ";
    for (int i = 0; i < 100000; ++i)
        document += "(";
    std::istringstream in(document);
    glyphs::GlyphsParser p(&in, "");
    EXPECT_FALSE(p.go(ts::Options()));
    // Checking for this word keeps an error about an unclosed list from passing as the depth
    // limit.
    EXPECT_NE(p.lastError().find("nests"), std::string::npos);
}

TEST(GlyphsPlistText, XmlFormGivesTheSameTreeWithKeysInOrder)
{
    const char* xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\"><dict><key>b</key><integer>2</integer><key>a</key>"
                      "<array><string>x</string><dict><key>k</key><true/></dict></array></dict></plist>\n";
    // The document gives b before a, but the tree lists a first. An integer element stays type 1
    // here, and the dictionary inside the array has an empty key.
    EXPECT_EQ(tree(xml), "a:8:a[x:1:x;:9:[k:1:true;];];b:1:2;");
    bool ok = true;
    // A refused document and an empty tree both give an empty string, so ok tells them apart. It
    // starts true so that false must come from the reader.
    EXPECT_EQ(tree("<plist version=\"1.0\"><dict/></plist>", &ok), "");
    EXPECT_FALSE(ok);
}
