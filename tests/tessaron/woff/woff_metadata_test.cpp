// The extended-metadata reader and writer: vocabulary, contexts, inline mark-up, escaping, compression.
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/woff/MetaDataParser.h"
#include "tessaron/woff/MetaDataWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>

namespace {

// Feeds XML strings to the metadata parser and compares the filled records, then writes records
// back out and compares the text. parse() and write() wrap the two directions, so a test can go
// from XML to record to XML and check that nothing changed. logOf() captures what the library
// reports while a call runs, which is how the error codes are observed. The last two tests go
// through the stream interface instead, where the XML leaves the writer compressed.
bool parse(std::string const& xml, woff::WoffMetaData& d)
{
    std::istringstream is(xml);
    woff::MetaDataParser p;
    return p.go(&is, &d);
}

// Serialises the record uncompressed and, on each call, checks that the length reported by the
// writer is the number of bytes it wrote.
std::string write(woff::WoffMetaData const& d)
{
    std::ostringstream os;
    uint32_t length = 0;
    woff::MetaDataWriter().writeMetaDataXML(d, length, os);
    EXPECT_EQ(length, os.str().size());
    return os.str();
}

// What a call writes to the library's error log.
template <class F>
std::string logOf(F f)
{
    std::ostringstream log;
    // Swapping the stream buffer redirects the log without touching the library; the old buffer
    // goes back before the local one is destroyed.
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    f();
    ts::eLog.rdbuf(old);
    return log.str();
}

// The opening that the exact-output tests expect. The version is there even for a default record,
// on which no test sets it.
std::string const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata version=\"1.0\">\n";

} // namespace

TEST(WoffMetaData, EmptyRecordIsThreeLines)
{
    EXPECT_EQ(write(woff::WoffMetaData()), kHead + "</metadata>\n");
}

TEST(WoffMetaData, WritesEveryBlockInOrder)
{
    woff::WoffMetaData d;
    d.uniqueid = "com.example.font.1";
    d.vendorName = "Vendor";
    d.vendorDir = woff::Dir::rtl;
    // A credit with nothing filled in still produces an element, with an empty name attribute; its
    // url, role, dir and class are left out.
    d.credits.emplace_back("", "", "", "", woff::Dir::ltr);
    d.credits.emplace_back("Ann", "http://a", "design", "c1", woff::Dir::rtl);
    woff::Text t;
    t.content = "A description";
    d.descriptionTexts.push_back(t);
    woff::Text empty;
    empty.className = "kept-out";
    d.descriptionTexts.push_back(empty); // no content: not written at all
    d.licenseId = "OFL";
    d.copyrightTexts.push_back(t);
    d.licenseeName = "Licensee";
    d.licenseeDir = woff::Dir::rtl;
    woff::Extension e;
    e.id = "x";
    woff::Name n;
    n.content = "ext name";
    e.names.push_back(n);
    woff::Item item;
    item.id = "i";
    item.names.push_back(n);
    woff::Value v;
    // Names and texts built here carry "en" without setting it, as the expected output shows.
    // Clearing the language is what makes the value element come out without xml:lang.
    v.lang.clear();
    v.content = "val";
    item.values.push_back(v);
    e.items.push_back(item);
    d.extensions.push_back(e);
    // The comparison is byte for byte, so the spacing counts too: the vendor element has two
    // spaces before its slash, the licensee element one. Left-to-right is the unwritten default,
    // and the credit's dir comes before its class although the constructor takes them the other
    // way round.
    EXPECT_EQ(write(d), kHead +
                            "  <uniqueid id=\"com.example.font.1\" />\n"
                            "  <vendor name=\"Vendor\" dir=\"rtl\"  />\n"
                            "  <credits>\n"
                            "  <credit name=\"\" />\n"
                            "  <credit name=\"Ann\" url=\"http://a\" role=\"design\" dir=\"rtl\"  class=\"c1\" />\n"
                            "  </credits>\n"
                            "  <description>\n"
                            "    <text xml:lang=\"en\">A description</text>\n"
                            "  </description>\n"
                            "  <license id=\"OFL\">\n"
                            "  </license>\n"
                            "  <copyright>\n"
                            "    <text xml:lang=\"en\">A description</text>\n"
                            "  </copyright>\n"
                            "  <licensee name=\"Licensee\" dir=\"rtl\" />\n"
                            "  <extension id=\"x\">\n"
                            "    <name xml:lang=\"en\">ext name</name>\n"
                            "    <item id=\"i\">\n"
                            "    <name xml:lang=\"en\">ext name</name>\n"
                            "    <value>val</value>\n"
                            "  </item>\n"
                            "  </extension>\n"
                            "</metadata>\n");
}

TEST(WoffMetaData, InlineMarkupIsKeptAndWrittenBack)
{
    woff::WoffMetaData d;
    ASSERT_TRUE(parse("<metadata version=\"1.0\"><description>"
                      "<text xml:lang=\"fr\">Bonjour <span class=\"em\">monde</span></text>"
                      "</description></metadata>",
                      d));
    ASSERT_EQ(d.descriptionTexts.size(), 1u);
    EXPECT_EQ(d.descriptionTexts[0].lang, "fr");
    // The span is held as literal mark-up inside the content string, not as a separate node, so
    // the writer has to let it through unescaped.
    EXPECT_EQ(d.descriptionTexts[0].content, "Bonjour <span class=\"em\">monde</span>");
    EXPECT_EQ(d.version, "1.0");
    EXPECT_NE(write(d).find("\n    <text xml:lang=\"fr\">Bonjour <span class=\"em\">monde</span></text>\n"),
              std::string::npos);
}

TEST(WoffMetaData, CharactersOutsideMarkupAreEscapedOnWriting)
{
    woff::WoffMetaData d;
    ASSERT_TRUE(parse("<metadata><copyright><text>A &amp; B &lt;c&gt; <div a=\"x&amp;&quot;y\">in</div></text>"
                      "</copyright><vendor name=\"Q &quot;&amp;&lt; Co\"/>"
                      "<extension><name>n&amp;m</name></extension></metadata>",
                      d));
    ASSERT_EQ(d.copyrightTexts.size(), 1u);
    // Entities in plain text are decoded, so "A &amp; B" is held as "A & B", while those inside
    // the div's attribute stay encoded because the tag is kept as source text. This is how the
    // writer can tell a literal "<c>" from real mark-up.
    EXPECT_EQ(d.copyrightTexts[0].content, "A & B <c> <div a=\"x&amp;&quot;y\">in</div>");
    EXPECT_EQ(d.vendorName, "Q \"&< Co");
    std::string const xml = write(d);
    // The text had no xml:lang when read, and none is invented on writing.
    EXPECT_NE(xml.find("<text>A &amp; B &lt;c&gt; <div a=\"x&amp;&quot;y\">in</div></text>"), std::string::npos);
    EXPECT_NE(xml.find("name=\"Q &quot;&amp;&lt; Co\""), std::string::npos);
    EXPECT_NE(xml.find("<name>n&amp;m</name>"), std::string::npos);
    // What is written reads back to the same record.
    woff::WoffMetaData again;
    ASSERT_TRUE(parse(xml, again));
    EXPECT_EQ(write(again), xml);
}

TEST(WoffMetaData, ViolationsGiveTheirCodes)
{
    // Each input breaks one rule of nesting, attribute or value. A known element in the wrong
    // place can give either code: a div directly under metadata gives 0, a credit outside credits
    // gives 1.
    struct Case {
        char const* xml;
        int code; // -1: the XML itself is broken, no code
    } const cases[] = {
        {"<metadata><description><text dir=\"up\">x</text></description></metadata>", 1},
        {"<metadata><div/></metadata>", 0},
        {"<vendor name=\"a\"/>", 0},
        {"<metadata><metadata/></metadata>", 0},
        {"<metadata><credit name=\"a\"/></metadata>", 1},
        {"<metadata><text>x</text></metadata>", 1},
        {"<metadata><vendor nome=\"a\"/></metadata>", 1},
        {"<metadata><unknown/></metadata>", 0},
        {"<metadata><extension><item><value dir=\"x\">v</value></item></extension></metadata>", 1},
        {"<metadata><name>x</name></metadata>", 1},
        {"<metadata><vendor", -1},
    };
    for (auto const& c : cases) {
        woff::WoffMetaData d;
        // The parse result is checked inside the lambda, so one captured call yields both the
        // refusal and the message.
        std::string const said = logOf([&] { EXPECT_FALSE(parse(c.xml, d)) << c.xml; });
        if (c.code < 0)
            EXPECT_EQ(said, "") << c.xml;
        else
            EXPECT_EQ(said, "Error while opening font metadata: " + std::to_string(c.code) + "\n") << c.xml;
    }
}

TEST(WoffMetaData, FailureKeepsWhatWasRead)
{
    woff::WoffMetaData d;
    d.uniqueid = "before";
    logOf([&] {
        // The vendor is valid, the credit fails because it is not inside credits, and the licensee
        // comes after the failure point.
        EXPECT_FALSE(parse("<metadata><vendor name=\"kept\"/><credit name=\"a\"/><licensee name=\"late\"/></metadata>", d));
    });
    // What was read before the failure stays; nothing after it is read.
    EXPECT_EQ(d.uniqueid, "before");
    EXPECT_EQ(d.vendorName, "kept");
    EXPECT_EQ(d.licenseeName, "");
}

TEST(WoffMetaData, ContextsOutliveTheirElements)
{
    woff::WoffMetaData d;
    // The second text stands outside any description and is still accepted, because the closed
    // description remains the current context. The late name follows a closed item in the same
    // way.
    ASSERT_TRUE(parse("<metadata><description><text>one</text></description><text>two</text>"
                      "<extension id=\"e\"><item id=\"a\"><name>n1</name><value>v1</value></item>"
                      "<name>late</name><item id=\"b\"/></extension></metadata>",
                      d));
    ASSERT_EQ(d.descriptionTexts.size(), 2u);
    EXPECT_EQ(d.descriptionTexts[1].content, "two");
    ASSERT_EQ(d.extensions.size(), 1u);
    auto const& e = d.extensions[0];
    EXPECT_EQ(e.id, "e");
    // The extension itself gets no name: by the time "late" arrives, an item has already been
    // seen.
    EXPECT_TRUE(e.names.empty());
    // The item with id "b" is empty in the XML, yet ends up with the name that was read before it.
    ASSERT_EQ(e.items.size(), 2u);
    EXPECT_EQ(e.items[0].names.size(), 1u);
    EXPECT_EQ(e.items[0].values.size(), 1u);
    // The name after the first item goes to the working item, so to the next item.
    ASSERT_EQ(e.items[1].names.size(), 1u);
    EXPECT_EQ(e.items[1].names[0].content, "late");
    EXPECT_EQ(e.items[1].id, "b");
}

TEST(WoffMetaData, CompressedBlockInflatesToTheXml)
{
    woff::WoffMetaData d;
    // Twenty nearly identical credits give the compressor enough repetition for the packed size to
    // be smaller than the XML.
    for (int i = 0; i < 20; ++i) d.credits.emplace_back("Name " + std::to_string(i), "", "role", "", woff::Dir::ltr);
    std::stringstream out;
    ot::Stream s(static_cast<std::iostream*>(&out));
    uint32_t orig = 0;
    woff::MetaDataWriter().writeMetaData(&d, orig, &s);
    std::string const xml = write(d);
    // The reported size is that of the XML before compression, which a reader needs to size its
    // buffer.
    ASSERT_EQ(orig, xml.size());
    std::string const packed = out.str();
    ASSERT_LT(packed.size(), xml.size());
    std::string back(orig, '\0');
    // uncompress takes the capacity here and replaces it with the size produced.
    uLongf got = orig;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&back[0]), &got, reinterpret_cast<Bytef const*>(packed.data()),
                         packed.size()),
              Z_OK);
    EXPECT_EQ(back, xml);
}

TEST(WoffMetaData, NothingWrittenWithoutARecord)
{
    std::stringstream out;
    ot::Stream s(static_cast<std::iostream*>(&out));
    // Starts nonzero so that the check below proves the writer resets it.
    uint32_t orig = 7;
    woff::MetaDataWriter().writeMetaData(nullptr, orig, &s);
    EXPECT_EQ(orig, 0u);
    EXPECT_TRUE(out.str().empty());
}
