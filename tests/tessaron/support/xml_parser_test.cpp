/*
 * Feeds XML documents to a parser whose handlers write a log, then compares the log and the
 * returned success flag. Text is gathered until the next event of another kind, because expat may
 * deliver one run of text in several calls. The later tests cover the writing side, with tags,
 * trimming and escapes, and the transfer of collected font metrics into a style. A parser can be
 * run directly with go, while parse needs init before it.
 */
#include "tessaron/core/Style.h"
#include "tessaron/core/FontStyleMetrics.h"
#include "tessaron/support/XmlParser.h"
#include "tessaron/support/XmlText.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Records every event as text so that a test can compare the whole sequence.
class Recorder : public xml::XmlParser {
public:
    // Start and end tags appear as in XML but with unquoted attribute values; text stands in [ ],
    // entity references in { } and processing instructions between question marks.
    std::string log;
    // Name of the element whose start tag ends the parse.
    std::string stopAt;

    void startElement(const char* name, const char** attributes) override
    {
        // Pending text belongs before the tag, so it is written out first.
        flushText();
        log += "<" + std::string(name);
        // Names and values alternate up to a null pointer, hence the step of two.
        for (const char** a = attributes; *a; a += 2)
            log += " " + std::string(a[0]) + "=" + a[1];
        log += ">";
        // The stop comes after the tag has been logged. XML_FALSE makes it final, so the parse
        // cannot be resumed.
        if (stopAt == name)
            XML_StopParser(parser(), XML_FALSE);
    }
    void endElement(const char* name) override
    {
        flushText();
        log += "</" + std::string(name) + ">";
    }
    // The text has no terminating null, so only the length tells where it ends.
    void contentData(const char* text, int length) override { text_.append(text, size_t(length)); }
    void defaultHandler(const char* text, int length) override
    {
        // This handler also receives markup that has no handler of its own, such as the document
        // type; only references are kept.
        if (length > 0 && text[0] == '&') {
            flushText();
            log += "{" + std::string(text, size_t(length)) + "}";
        }
    }
    void processingInstruction(const char* target, const char* data) override
    {
        flushText();
        log += "?" + std::string(target) + " " + data + "?";
    }

private:
    // Text still pending when a parse fails stays out of the log, since only a later event brings
    // it here.
    void flushText()
    {
        if (!text_.empty())
            log += "[" + text_ + "]";
        text_.clear();
    }
    std::string text_;
};

struct ParseCase {
    const char* name;
    std::string document;
    bool ok;
    const char* events; // prefix of the log that must have been produced
};

} // namespace

TEST(XmlParser, DocumentsParseOrFailThroughTheCallbacks)
{
    // The character references A and B and the two named entities join into the single run [AB>'].
    // The Latin-1 byte E9 reaches the handler as UTF-8, C3 A9. In the unclosed tag case, the end
    // tag of a does not match the open b, so no end event is logged.
    const ParseCase cases[] = {
        {"entities", "<a x=\"&lt;&amp;&quot;\">&#x41;&#66;&gt;&apos;</a>", true, "<a x=<&\">[AB>']</a>"},
        // the default handler is installed without entity expansion: internal entities reach it whole
        {"internal entity", "<!DOCTYPE a [<!ENTITY e \"ee\">]><a>&e;</a>", true, "<a>{&e;}</a>"},
        {"cdata", "<a><![CDATA[<b>&amp;</b>]]></a>", true, "<a>[<b>&amp;</b>]</a>"},
        {"processing instruction", "<?xml version=\"1.0\"?><?pi data?><a/>", true, "?pi data?<a></a>"},
        {"latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", true, "<a>[\xC3\xA9]</a>"},
        {"unclosed tag", "<a><b></a>", false, "<a><b>"},
        {"missing end tag", "<a><b></b>", false, "<a><b></b>"},
        {"undefined entity", "<a>&nope;</a>", false, "<a>"},
        {"invalid utf-8", "<a>\xC3\x28</a>", false, "<a>"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"X-NOPE\"?><a/>", false, ""},
        {"empty", "", false, ""},
        {"junk after root", "<a/><b/>", false, "<a></a>"},
    };
    for (const ParseCase& c : cases) {
        Recorder r;
        std::istringstream in(c.document);
        EXPECT_EQ(r.go(&in), c.ok) << c.name;
        // A failed document is held only to the prefix, because the log may contain more before
        // the error. A successful one must match in full.
        EXPECT_EQ(r.log.substr(0, std::string(c.events).size()), c.events) << c.name << ": " << r.log;
        if (c.ok) {
            EXPECT_EQ(r.log, c.events) << c.name;
        }
    }
}

TEST(XmlParser, HandlerStopEndsWithSuccess)
{
    Recorder r;
    r.stopAt = "b";
    // The document is cut off inside its last tag and would fail if read to the end, so the
    // success can only come from the stop.
    std::istringstream in("<a><b/><c/></a");
    EXPECT_TRUE(r.go(&in));
    EXPECT_EQ(r.log, "<a><b></b>"); // the empty element's end comes with its start; <c> never does
}

TEST(XmlParser, ChunkBoundaries)
{
    // A document of exactly 49152 bytes: the last call has no bytes and the final flag.
    std::string head = "<a>", tail = "</a>";
    std::string doc = head + std::string(49152 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(doc.size(), 49152u);
    Recorder r;
    std::istringstream in(doc);
    EXPECT_TRUE(r.go(&in));
    // The two tags take 3 and 4 bytes, which leaves 49145 characters that must join into one run.
    EXPECT_EQ(r.log, "<a>[" + std::string(49152 - 7, 'x') + "]</a>");

    // An element name split across two chunks.
    std::string big = "<root>" + std::string(49152 - 6 - 2, ' ') + "<element/></root>";
    // The root tag and the spaces fill 49150 bytes, so the first chunk ends after "<e" and the
    // next one begins with "lement".
    Recorder r2;
    std::istringstream in2(big);
    EXPECT_TRUE(r2.go(&in2));
    // The long run of spaces is logged as text before the element, so only the end is searched
    // for.
    EXPECT_NE(r2.log.find("<element></element></root>"), std::string::npos);
}

TEST(XmlParser, ReusableAndNullSafe)
{
    Recorder r;
    EXPECT_FALSE(r.go(nullptr));
    std::istringstream bad("<a>");
    EXPECT_FALSE(r.go(&bad));
    // The failed document has already logged its start tag, which would otherwise precede the new
    // events.
    r.log.clear();
    std::istringstream good("<a/>");
    EXPECT_TRUE(r.go(&good));
    EXPECT_EQ(r.log, "<a></a>");
    // parse without init has no parser to feed
    xml::XmlParser plain;
    std::istringstream more("<a/>");
    EXPECT_FALSE(plain.parse(&more));
    plain.init();
    std::istringstream again("<a/>");
    EXPECT_TRUE(plain.parse(&again));
    EXPECT_TRUE(plain.validate());
}

TEST(XmlText, Tags)
{
    std::ostringstream out;
    // The attribute list has the same layout as in the handlers: alternating names and values,
    // then null. A null list writes no attributes.
    const char* attributes[] = {"name", "a", "format", "2", nullptr};
    xml::putStartTag("glyph", attributes, &out);
    xml::putEndTag("glyph", &out);
    xml::putStartTag("x", nullptr, &out);
    EXPECT_EQ(out.str(), "<glyph name=\"a\" format=\"2\"></glyph><x>");
}

TEST(XmlText, TrimAndCodePoints)
{
    std::string s = "\tx\r\n";
    xml::trimString(s);
    // A carriage return is not trimmed, so trimming from the end stops there.
    EXPECT_EQ(s, "x\r");
    s = " \t\n ";
    xml::trimString(s);
    EXPECT_EQ(s, "");
    s = " a b ";
    xml::trimString(s);
    EXPECT_EQ(s, "a b");

    EXPECT_EQ(xml::makeAmpUnicode(0x41), "A");
    EXPECT_EQ(xml::makeAmpUnicode(0x37), "7");
    // Letters and digits stay as they are, while even a space becomes a reference, in lower-case
    // hexadecimal without padding. Unicode2String below uses upper case and pads to four digits.
    EXPECT_EQ(xml::makeAmpUnicode(0x20), "&#x20;");
    EXPECT_EQ(xml::makeAmpUnicode(0xE9), "&#xe9;");
    EXPECT_EQ(xml::makeAmpUnicode(0x1F600), "&#x1f600;");
    EXPECT_EQ(xml::Unicode2String(0x41), "0041");
    EXPECT_EQ(xml::Unicode2String(0x1F600), "1F600");
    EXPECT_EQ(xml::Unicode2String(0xFFFFFFFF), "FFFFFFFF");
}

TEST(XmlText, SafeStrings)
{
    struct Case {
        std::string in;
        int encoding;
        std::string out;
    };
    // With encoding 1, characters beyond ASCII come out as UTF-8; with 0 they become numeric
    // references, so C3 A9 turns into &#xe9;. Markup characters are escaped in both, even when the
    // bytes cannot be converted.
    const Case cases[] = {
        {"a<b&c\"d'e>f", 1, "a&lt;b&amp;c&quot;d&#39;e&gt;f"},
        {"\xE9", 1, "\xC3\xA9"},                 // not UTF-8: read as Windows-1252
        {"\xE9\x02", 1, "\xC3\xA9 "},            // a code without a character becomes a space
        {"\x80&", 1, "\xE2\x82\xAC&amp;"},         // the euro sign of Windows-1252
        {"A\xE9", 1, "A\xE9"},                     // a legal first character: the bytes stay
        {"\xC3\xA9x", 0, "&#xe9;x"},
        {"\xF0\x9F\x98\x80<", 0, "&#x1f600;&lt;"},
        {"plain & simple", 0, "plain &amp; simple"},
        {"A\xE9", 0, "A\xE9"},                     // not convertible: escaped as it is
        {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xml::makeSafeString(c.in, c.encoding), c.out) << c.in << " / " << c.encoding;
}

TEST(FontStyleMetrics, SavesIntoTheStyleOverTheDefaults)
{
    ts::Style* style = new ts::Style;
    // These values are set beforehand to show which ones a save replaces: the ascender was
    // collected and changes, while tension and weight were not and stay.
    style->metrics.curveTension = 0.61;
    style->metrics.weight = 700;
    style->metrics.ascender = 5;
    xml::FontStyleMetrics collected;
    collected.upm = 2048;
    collected.values[xml::FontStyleMetrics::kAscender] = 1900;
    collected.values[99] = 1; // unknown keys are skipped
    collected.saveMetrics(style);
    EXPECT_EQ(style->metrics.ascender, 1900);
    // Metrics that were not collected follow the em size: -512 is a quarter of 2048 below the
    // baseline, and 1024 is half of it.
    EXPECT_EQ(style->metrics.descender, -512);
    EXPECT_EQ(style->metrics.xHeight, 1024);
    EXPECT_EQ(style->metrics.upm, 2048);
    EXPECT_EQ(style->metrics.curveTension, 0.61);
    EXPECT_EQ(style->metrics.weight, 700); // width and weight keep their values

    collected.values[xml::FontStyleMetrics::kWeight] = 300;
    collected.values[xml::FontStyleMetrics::kUnderlineThickness] = 77;
    collected.saveMetrics(style);
    // Once a weight has been collected, it replaces the 700 that the first save left alone.
    EXPECT_EQ(style->metrics.weight, 300);
    EXPECT_EQ(style->metrics.underlineThickness, 77);
    // A null style is accepted and ignored.
    collected.saveMetrics(nullptr);
    style->remove();
}
