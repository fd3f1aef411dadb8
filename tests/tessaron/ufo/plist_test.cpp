/*
 * Checks that property-list text becomes a tree of typed nodes and that such a tree is written
 * back as the expected XML. The reading tests send text through the parser into a document, build
 * a PListObj from the entries of the top dict, and walk it by firstChild and nextSibling. The
 * writing tests build nodes by hand and compare the exact output. Number and colour text is
 * checked last, without a tree.
 */
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/PListParser.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The top dict of a plist text as a tree, the way the readers build it.
struct Tree {
    ufo::PListDocument doc;
    // Stays null when the text does not parse, so a test has to assert it before following it.
    std::unique_ptr<ufo::PListObj> root;
    explicit Tree(const std::string& text)
    {
        ufo::PListParser p;
        if (!p.go(text, &doc))
            return;
        auto* plist = doc.first_node("plist");
        // A dict outside a plist element is taken too. With no dict at all the root is still made,
        // as a Dict built from a null node.
        auto* dict = plist ? plist->first_node("dict") : doc.first_node("dict");
        root.reset(new ufo::PListObj(ufo::Dict, dict ? dict->first_node() : nullptr));
    }
};

std::string written(const ufo::PListObj& n, int indent, bool keys, bool siblings)
{
    std::ostringstream s;
    n.write(s, indent, keys, siblings);
    return s.str();
}

TEST(PListParser, TrimsLeadingBlanksAndRefusesBlankText)
{
    ufo::PListParser p;
    ufo::PListDocument doc;
    // XML allows its declaration only at the very start of a document, so the blanks before it
    // have to go first.
    EXPECT_TRUE(p.go("  \n\n<?xml version=\"1.0\"?>\n<plist><dict/></plist>\n", &doc));
    EXPECT_FALSE(p.go(std::string(" \n\t "), &doc));
    EXPECT_FALSE(p.go(std::string(), &doc));
}

TEST(PListParser, ReportsTheLineOfAnError)
{
    ufo::PListParser p;
    ufo::PListDocument doc;
    EXPECT_FALSE(p.go("\n<plist>\n<dict>\n<key>a</key>\n<string a=>x</string>\n</dict></plist>", &doc));
    EXPECT_EQ(p.lastError().rfind("line 5:", 0), 0u) << p.lastError();
}

TEST(PListParser, RefusesNestingDeeperThanTheLimit)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    ufo::PListParser p;
    ufo::PListDocument doc;
    EXPECT_FALSE(p.go("<plist>" + deep + "</plist>", &doc));
    std::string shallow = "<plist><array><array><string>a</string></array></array></plist>";
    EXPECT_TRUE(p.go(shallow, &doc));
}

TEST(PListObj, DictKeysValuesAndSkippedElements)
{
    // A is followed by another key instead of a value, so B takes its place and becomes the first
    // child, with the value V.
    Tree t("<plist><dict>"
           "<key>A</key><key>B</key><string>V</string>"
           "<key>ws</key><string>   </string>"
           "<key>inner</key><string> a  b </string>"
           "<key>odd</key><unknown>x</unknown>"
           "<key>t</key><true/>"
           "<key>last</key>"
           "</dict></plist>");
    ASSERT_TRUE(t.root);
    const ufo::PListObj* c = t.root->firstChild;
    ASSERT_TRUE(c);
    EXPECT_EQ(c->key, "B");
    EXPECT_EQ(c->value, "V");
    c = c->nextSibling;
    EXPECT_EQ(c->key, "ws");
    // A string of blanks alone reads as empty, while blanks around or inside other text are kept,
    // as the next entry shows.
    EXPECT_EQ(c->value, "");
    c = c->nextSibling;
    EXPECT_EQ(c->value, " a  b ");
    c = c->nextSibling;
    // The unknown element goes with its key; the closing key has no value and adds nothing.
    EXPECT_EQ(c->key, "t");
    EXPECT_EQ(c->type, ufo::True);
    // The element has no text of its own, yet its node carries a non-empty value.
    EXPECT_FALSE(c->value.empty());
    EXPECT_EQ(c->nextSibling, nullptr);
    EXPECT_EQ(written(*c, 0, false, false), "<true/>\n");
}

TEST(PListObj, WritesIndentedDictWithEscapedKeys)
{
    ufo::PListObj root(ufo::Dict, "", "");
    root.addValue(ufo::String, "x & y", "a<b");
    root.addValue(ufo::Integer, "3", "n");
    auto* empty = new ufo::PListObj(ufo::Dict, "", "");
    ASSERT_TRUE(root.addDict(empty, "e"));
    auto* arr = new ufo::PListObj(ufo::Array, "", "");
    ASSERT_TRUE(root.addArray(arr, "l"));
    arr->addValue(ufo::Real, "2.5", "");
    auto* wrong = new ufo::PListObj(ufo::String, "", "");
    // The node is a String, so addArray refuses it and it stays with the caller, who must delete
    // it. The accepted nodes are left to the tree.
    EXPECT_FALSE(root.addArray(wrong, "w"));
    delete wrong;
    EXPECT_EQ(written(root, 0, false, false),
              "<dict>\n"
              "  <key>a&lt;b</key>\n"
              "  <string>x &amp; y</string>\n"
              "  <key>n</key>\n"
              "  <integer>3</integer>\n"
              "  <key>e</key>\n"
              "  <dict>\n"
              "  </dict>\n"
              "  <key>l</key>\n"
              "  <array>\n"
              "    <real>2.5</real>\n"
              "  </array>\n"
              "</dict>\n");
}

TEST(PListObj, ArrayMembersAreFoundByTheirText)
{
    ufo::PListObj root(ufo::Array, "", "");
    root.addValue(ufo::String, "b", "");
    const ufo::PListObj* a = root.addValue(ufo::String, "a", "");
    EXPECT_EQ(root.get_node(ufo::String, "a"), a);
    // With the type None the text is not used to choose: the result is the first child, b, and not
    // a. An empty text also gives the first child.
    EXPECT_EQ(root.get_node(ufo::None, "a"), root.firstChild);
    EXPECT_EQ(root.get_node(ufo::String, ""), root.firstChild);
    ufo::PListObj leaf(ufo::String, "x", "y");
    EXPECT_EQ(leaf.get_node(ufo::String, "x"), nullptr);
}

TEST(PListObj, DataKeepsItsBase64TextThroughReadAndWrite)
{
    Tree t("<plist><dict><key>d</key><data>\n  AAEC\n  AwQ=\n</data></dict></plist>");
    ASSERT_TRUE(t.root && t.root->firstChild);
    const ufo::PListObj* d = t.root->firstChild;
    EXPECT_EQ(d->type, ufo::Data);
    const std::string out = written(*d, 0, false, false);
    // The written element goes behind a key in a new plist, so equal texts prove a full round
    // trip.
    Tree again("<plist><dict><key>d</key>" + out + "</dict></plist>");
    ASSERT_TRUE(again.root && again.root->firstChild);
    EXPECT_EQ(again.root->firstChild->text(), d->text());
    EXPECT_NE(d->text().find("AwQ="), std::string::npos);
}

TEST(PListNumbers, IntegersRealsAndColours)
{
    struct Case {
        double v;
        const char* text;
    } cases[] = {{3.0, "<integer>3</integer>"},       {2.5, "<real>2.5</real>"},
                 {2000000, "<integer>2000000</integer>"}, {1234.5678, "<real>1234.57</real>"},
                 {-12.25, "<real>-12.25</real>"},        {-0.5, "<real>-0.5</real>"}};
    for (const Case& c : cases)
        EXPECT_EQ(ufo::writePListNumeric(c.v), c.text) << c.v;
    // Channels are limited to 0..1 before they are written: 1.7 becomes 1 and -0.2 becomes 0.
    EXPECT_EQ(ufo::writeColor(ts::Color(1.7, -0.2, 0.25, 1)), "1,0,0.25,1");
    EXPECT_EQ(ufo::writeColor(ts::Color(1, 0.5, 0, 1)), "1,0.5,0,1");

    ts::Color c(9, 9, 9, 9);
    ufo::parseColor4ListAttr(" 1, 0.5 ,0,1", c);
    EXPECT_EQ(c, ts::Color(1, 0.5, 0, 1));
    // Lists of three or five numbers are not colours and leave c as the previous call set it.
    ufo::parseColor4ListAttr("0,0,0", c);
    ufo::parseColor4ListAttr("0,0,0,0,0", c);
    EXPECT_EQ(c, ts::Color(1, 0.5, 0, 1));
}

} // namespace
