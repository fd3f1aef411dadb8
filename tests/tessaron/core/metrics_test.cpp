// Vertical metrics: defaults, rescaling, streaming and the XML dump; the dictionary dump.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/StyleMetrics.h"
#include "tessaron/geometry/Transfer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ts;

TEST(StyleMetrics, DefaultsForAnEm)
{
    StyleMetrics m;
    EXPECT_DOUBLE_EQ(m.upm, 1000);
    // These values are set before init to show that it recomputes the vertical metrics and leaves
    // width, weight and the dictionary alone.
    m.width = 3;
    m.weight = 700;
    m.dict["subscript_x_size"] = 650;
    // The defaults are fractions of the em and are not rounded: 0.75 * 2048 = 1536, 0.1 * 2048 =
    // 204.8 and 0.7 * 2048 = 1433.6. The descender is negative while safeBottom is a positive
    // distance. Curve tension is a ratio and stays 0.6.
    m.init(2048);
    EXPECT_DOUBLE_EQ(m.ascender, 1536);
    EXPECT_DOUBLE_EQ(m.descender, -512);
    EXPECT_DOUBLE_EQ(m.lineGap, 204.8);
    EXPECT_DOUBLE_EQ(m.safeTop, 1536);
    EXPECT_DOUBLE_EQ(m.safeBottom, 512);
    EXPECT_DOUBLE_EQ(m.capsHeight, 1433.6);
    EXPECT_DOUBLE_EQ(m.xHeight, 1024);
    EXPECT_DOUBLE_EQ(m.underlinePosition, -204.8);
    EXPECT_DOUBLE_EQ(m.underlineThickness, 102.4);
    EXPECT_DOUBLE_EQ(m.measurementLine, 512);
    EXPECT_DOUBLE_EQ(m.curveTension, 0.6);
    EXPECT_DOUBLE_EQ(m.width, 3); // not touched by init
    EXPECT_DOUBLE_EQ(m.weight, 700);
    EXPECT_EQ(m.dict.size(), 1u);
}

TEST(StyleMetrics, RescaleToANewEm)
{
    StyleMetrics m;
    m.caretOffset = 10;
    m.italicAngle = -12;
    m.dict["subscript_x_size"] = 650;
    // Going from 1000 to 2000 doubles lengths, including the caret offset, dictionary values and
    // the matrix scale. Width, weight, angle and tension are not lengths and keep their values.
    m.setUPM(2000);
    EXPECT_DOUBLE_EQ(m.upm, 2000);
    EXPECT_DOUBLE_EQ(m.ascender, 1500);
    EXPECT_DOUBLE_EQ(m.descender, -500);
    EXPECT_DOUBLE_EQ(m.lineGap, 200);
    EXPECT_DOUBLE_EQ(m.caretOffset, 20);
    EXPECT_DOUBLE_EQ(m.measurementLine, 500);
    EXPECT_DOUBLE_EQ(m.dict["subscript_x_size"], 1300);
    EXPECT_EQ(m.matrix, Matrix(2, 0, 0, 2, 0, 0));
    EXPECT_DOUBLE_EQ(m.width, 5);
    EXPECT_DOUBLE_EQ(m.weight, 400);
    EXPECT_DOUBLE_EQ(m.italicAngle, -12);
    EXPECT_DOUBLE_EQ(m.curveTension, 0.6);

    // Unrounded: 1000 to 2048 keeps fractions.
    StyleMetrics k;
    k.setUPM(2048);
    EXPECT_DOUBLE_EQ(k.lineGap, 204.8);
    // Setting the em it already has changes nothing, and the matrix stays the identity.
    StyleMetrics same;
    same.dict["a"] = 3;
    same.setUPM(1000);
    EXPECT_DOUBLE_EQ(same.dict["a"], 3);
    EXPECT_TRUE(same.matrix.isIdentity());

    double v = -1;
    EXPECT_TRUE(same.findValue("a", v));
    EXPECT_DOUBLE_EQ(v, 3);
    // A missing key returns false and leaves the caller's variable as it was, so a default can be
    // placed there beforehand.
    v = -1;
    EXPECT_FALSE(same.findValue("b", v));
    EXPECT_DOUBLE_EQ(v, -1);
}

TEST(StyleMetrics, XmlWritesOnlyNonDefaults)
{
    StyleMetrics m;
    std::ostringstream a;
    // The em is written even at its default, while the other attributes appear when they differ
    // from the default.
    m.xml(a);
    EXPECT_EQ(a.str(), "<metrics upm=\"1000\">\n</metrics>\n");
    m.weight = 700;
    std::ostringstream b;
    m.xml(b);
    EXPECT_EQ(b.str(), "<metrics upm=\"1000\" weight=\"700\">\n</metrics>\n");

    // Defaults are judged against the record's own em. After init(2048) the ascender 1536 counts
    // as default and is not written; only the changed xHeight and the dictionary entry are.
    StyleMetrics big;
    big.init(2048);
    big.xHeight = 1100.5;
    big.dict["x"] = 2.5;
    std::ostringstream c;
    big.xml(c);
    EXPECT_EQ(c.str(), "<metrics upm=\"2048\" xHeight=\"1100.5\">\n<dict>\n  <key>x</key>\n  <real>2.5</real>\n</dict>\n"
                       "</metrics>\n");
    // The matrix is added once it is no longer the identity.
    big.matrix = Matrix(1, 0, 0.2, 1, 0, 0);
    std::ostringstream d;
    big.xml(d);
    EXPECT_NE(d.str().find("<matrix"), std::string::npos);
}

namespace {
// Numbered and named values arrive through two overloads and are kept in separate lists, so the
// order is checked within each list but not between them.
struct ValueRecorder : Transfer {
    std::vector<int> ids;
    std::vector<std::string> keys;
    bool matrixSent = false;
    void font_value(int id, double) override { ids.push_back(id); }
    void font_value(const std::string& key, double) override { keys.push_back(key); }
    void matrix(const Matrix&) override { matrixSent = true; }
};
} // namespace

TEST(StyleMetrics, StreamOrder)
{
    StyleMetrics m;
    m.dict["b"] = 1;
    m.dict["a"] = 2;
    ValueRecorder r;
    m.send(r);
    // The numbers are not sent in ascending order: 7 comes before 6, and 10, 9, 8 run backwards. A
    // receiver must go by the id and not by the position. Named values follow the sorted order of
    // the map, so "a" precedes "b" although it was added later.
    EXPECT_EQ(r.ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 6, 10, 9, 8, 11, 12}));
    EXPECT_EQ(r.keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(r.matrixSent);
}

TEST(XmlDict, FourValueTypes)
{
    std::ostringstream empty;
    // An empty dictionary writes nothing, not even the surrounding tags.
    Glyph::xml_dict("dict", empty, std::map<std::string, std::string>());
    EXPECT_EQ(empty.str(), "");
    std::ostringstream s;
    // In the value, the angle bracket and the quotes become entities, and the control character is
    // dropped.
    Glyph::xml_dict("tags", s, std::map<std::string, std::string>{{"b&", "x<\"y\"\x01"}, {"a", "1"}});
    EXPECT_EQ(s.str(), "<tags>\n  <key>a</key>\n  <string>1</string>\n  <key>b&</key>\n  <string>x&lt;&quot;y&quot;</string>\n</tags>\n");
    std::ostringstream b, i, d;
    // The element name follows the value type, and entries come in key order, so "off" is written
    // before "on".
    Glyph::xml_dict("flags", b, std::map<std::string, bool>{{"on", true}, {"off", false}});
    EXPECT_EQ(b.str(), "<flags>\n  <key>off</key>\n  <boolean>false</boolean>\n  <key>on</key>\n  <boolean>true</boolean>\n</flags>\n");
    Glyph::xml_dict("values", i, std::map<std::string, int>{{"n", -3}});
    EXPECT_EQ(i.str(), "<values>\n  <key>n</key>\n  <integer>-3</integer>\n</values>\n");
    Glyph::xml_dict("dict", d, std::map<std::string, double>{{"r", 0.125}});
    EXPECT_EQ(d.str(), "<dict>\n  <key>r</key>\n  <real>0.125</real>\n</dict>\n");
}
