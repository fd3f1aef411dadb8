// The write-only XML tree: its fixed text form, and well-formed output read back by libxml2 and Python.
#include "model/storage/ovdomxml.h"

#include "model/model_test_helpers.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Expected texts are built by appending the tree straight to this string, so its line feed counts
// as part of the declaration.
const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

TEST(DomXml, EmptyDocumentIsTheDeclarationOnly)
{
    ovDomDocument doc("empty");
    EXPECT_EQ(doc.toString(2), kDecl);
    EXPECT_EQ(kDecl.size(), 39); // 38 characters and the line feed
}

TEST(DomXml, ElementForms)
{
    ovDomDocument doc("forms");
    ovDomElement root = doc.createElement("root");
    doc.appendChild(root);
    ovDomElement empty = doc.createElement("empty");
    root.appendChild(empty);
    // A single text child stays on the line of its element, with & and < escaped.
    ovDomElement one = doc.createElement("one");
    one.appendChild(doc.createTextNode("a & b < c"));
    root.appendChild(one);
    // Two text children put the element in block form. Each text gets the indentation of its depth
    // but no line feed, so at width 2 the result is four spaces and x, four spaces and y, then two
    // spaces and the closing tag.
    ovDomElement two = doc.createElement("two");
    two.appendChild(doc.createTextNode("x"));
    two.appendChild(doc.createTextNode("y"));
    root.appendChild(two);
    ovDomElement nested = doc.createElement("nested");
    nested.appendChild(doc.createElement("leaf"));
    root.appendChild(nested);
    // Neither the text given here nor the first byte appended reaches the output. The last
    // appendData replaces what was held, and its bytes are written as lowercase hex, 00ff.
    ovDomCDATASection data = doc.createCDATASection("ignored");
    data.appendData(QByteArray("\x01", 1));
    // The explicit length is needed because the data begins with a zero byte, where a plain C
    // string would end.
    data.appendData(QByteArray("\x00\xff", 2));
    root.appendChild(data);

    EXPECT_EQ(doc.toString(2), kDecl + "<root>\n"
                                       "  <empty/>\n"
                                       "  <one>a &amp; b &lt; c</one>\n"
                                       "  <two>\n"
                                       "    x    y  </two>\n"
                                       "  <nested>\n"
                                       "    <leaf/>\n"
                                       "  </nested>\n"
                                       "  <![CDATA[00ff]]>\n"
                                       "</root>\n")
        << doc.toString(2).toStdString();
    // The unit is shared and follows the width of the last text made.
    EXPECT_EQ(doc.toString(0), kDecl + "<root>\n<empty/>\n<one>a &amp; b &lt; c</one>\n<two>\nxy</two>\n<nested>\n"
                                       "<leaf/>\n</nested>\n<![CDATA[00ff]]>\n</root>\n");
    // The leaf lies two levels below the column of the root, so a width of 4 gives it eight
    // spaces.
    EXPECT_TRUE(doc.toString(4).contains("\n        <leaf/>\n"));
    EXPECT_EQ(ovDomDocument::indent, "    ");
}

TEST(DomXml, AttributeValueTexts)
{
    struct Case {
        double value;
        const char* text;
    };
    // Doubles keep six significant digits and switch to an exponent when large or small: 1234567
    // becomes 1.23457e+06, and 0.00001 becomes 1e-05 while 0.0001 stays plain.
    const Case cases[] = {{0.5, "0.5"},         {100.0, "100"},   {123456.0, "123456"}, {1234567.0, "1.23457e+06"},
                          {0.0001, "0.0001"},   {0.00001, "1e-05"}, {-2.25, "-2.25"},   {1.0 / 3, "0.333333"}};
    for (const auto& c : cases) {
        ovDomElement e("e");
        e.setAttribute("v", c.value);
        EXPECT_EQ(e.toString(QString()), QString("<e v=\"%1\"/>\n").arg(c.text)) << c.value;
        // The element was made without a document, so the test has to release it on each pass.
        e.release();
    }
    ovDomElement e("e");
    e.setAttribute("i", -7);
    // This value is too large for a signed 32-bit integer, and the next is the largest unsigned
    // 64-bit one. Both would change if they were narrowed or passed through a double.
    e.setAttribute("u", 4000000000u);
    e.setAttribute("l", 18446744073709551615ull);
    e.setAttribute("s", QString("say \"<&>\""));
    // In an attribute the quote, < and & are escaped, while > is written as it is.
    EXPECT_EQ(e.toString("  "),
              "  <e i=\"-7\" u=\"4000000000\" l=\"18446744073709551615\" s=\"say &quot;&lt;&amp;>&quot;\"/>\n");
    // Setting a name again keeps one attribute, in its first place, with the last value.
    e.setAttribute("i", 8);
    EXPECT_EQ(e.toString(QString()).count(" i="), 1);
    EXPECT_TRUE(e.toString(QString()).startsWith("<e i=\"8\" u="));
    e.release();
    EXPECT_TRUE(e.isNull());
}

TEST(DomXml, DecimalsIgnoreTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ovDomElement e("e");
    e.setAttribute("v", 1.5);
    // The default locale is process-wide, so it is put back before the check. Only setAttribute
    // runs under the German one, which is where a decimal comma could get into the stored text.
    QLocale::setDefault(before);
    EXPECT_EQ(e.toString(QString()), "<e v=\"1.5\"/>\n");
    e.release();
}

// Documents holding every awkward text pass xmllint and read back in Python with the same values.
TEST(DomXml, WrittenDocumentsAreWellFormedAndKeepTheirTexts)
{
    // The order matters, since entries 8 and 9 are replaced by index in the expected list. The
    // line with tab, line feed and carriage return needs character references: a parser turns
    // these into spaces in an attribute and a raw carriage return into a line feed in text.
    const QStringList values = {"plain", "q\"uote", "a<b", "a&b", "x > y", "end ]]> here", "tab\tnew\nline\rret",
                                QString::fromUtf8("non-ASCII \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
                                QString("ctl") + QChar(0x01) + "x", QString(QChar(0xD800)) + "lone"};
    ovDomDocument doc("oracle");
    ovDomElement root = doc.createElement("items");
    doc.appendChild(root);
    for (const QString& v : values) {
        ovDomElement item = doc.createElement("item");
        item.setAttribute("value", v);
        item.appendChild(doc.createTextNode(v));
        root.appendChild(item);
    }
    QByteArray bytes;
    {
        // The inner block destroys the stream before the buffer, which flushes the pending text
        // into bytes before they are checked.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream stream(&buffer);
        // Latin-1 has no euro sign or emoji, so the values survive only if save does not rely on
        // the codec the caller left on the stream.
        stream.setCodec("ISO 8859-1");
        doc.save(stream, 1);
    }
    EXPECT_TRUE(bytes.startsWith(kDecl.toUtf8()));
    QByteArray out;
    ASSERT_EQ(runProgram("xmllint", {"--noout", "-"}, &out, bytes), 0) << out.toStdString() << bytes.toStdString();
    // The script prints one pair per item, attribute first and text second. json.dumps escapes
    // non-ASCII characters, so the output encoding of Python has no effect.
    const char* script = "import sys, json, xml.etree.ElementTree as E\n"
                         "r = E.fromstring(sys.stdin.buffer.read())\n"
                         "print(json.dumps([[i.get('value'), i.text] for i in r]))\n";
    ASSERT_EQ(runPython({"-c", script}, &out, bytes), 0) << out.toStdString();
    // XML 1.0 cannot carry U+0001, even as a reference, nor a lone surrogate. Each is expected
    // back as one replacement character, with the text around it kept.
    const QString fffd(QChar(0xFFFD));
    QStringList expected = values;
    expected[8] = "ctl" + fffd + "x";
    expected[9] = fffd + "lone";
    // Compare through JSON parsed on our side.
    const QJsonDocument parsed = QJsonDocument::fromJson(out);
    ASSERT_TRUE(parsed.isArray());
    const QJsonArray rows = parsed.array();
    ASSERT_EQ(rows.size(), expected.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].toArray()[0].toString(), expected[i]) << i;
        EXPECT_EQ(rows[i].toArray()[1].toString(), expected[i]) << i;
    }
}

TEST(DomXml, CallerOwnedNodesAndSharedHandles)
{
    ovDomElement mine("mine");
    // Copying a handle copies no node: the attribute set through alias shows up in the text of
    // mine.
    ovDomElement alias = mine;
    alias.setAttribute("a", 1);
    EXPECT_EQ(mine.toString(QString()), "<mine a=\"1\"/>\n");
    ovDomText text("t");
    mine.appendChild(text);
    EXPECT_EQ(mine.toString(QString()), "<mine a=\"1\">t</mine>\n");
    // Both nodes were made by the caller, so each is released through its own handle, the appended
    // child included.
    mine.release();
    text.release();
    ovDomDocument doc("d");
    ovDomElement owned = doc.createElement("owned");
    owned.release(); // the document still deletes it; no double free under ASan
    EXPECT_TRUE(owned.isNull());
}

} // namespace
