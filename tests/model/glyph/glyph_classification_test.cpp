// Glyph classification against Python's unicodedata and ICU, and the order of evidence: stored
// tags, name suffixes, Unicode values, the base name.
#include "glyph_fixture.h"
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"

#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class GlyphClassification : public GlyphFixture {
protected:
    // Builds a font-data glyph and wraps it. The fixture takes over the font-data glyph through
    // keep and removes it after the registry is gone. Tags are written straight into the private
    // object, so no tag setter can change them on the way, and otClass 0 stands for no class.
    ovGlyph make(const char* name, std::vector<unsigned> unicodes, std::set<QString> tags = {}, int otClass = 0)
    {
        auto* tsg = new ts::Glyph(name);
        tsg->unicodes = std::move(unicodes);
        tsg->otGlyphClass = otClass;
        keep(tsg);
        ovGlyph g(tsg, nullptr);
        g.d()->tags = std::move(tags);
        return g;
    }
};

TEST_F(GlyphClassification, CodePointsAgreeWithUnicodedataAndIcu)
{
    // Latin, Greek, Cyrillic, Arabic, combining and enclosing marks, digits of several scripts,
    // small-capital, superior and modifier letters, titlecase, symbols, private use.
    const unsigned points[] = {0x61,   0x41,   0xE9,   0xC9,   0xDF,   0x3B1,  0x3A9,  0x434,  0x414,  0x628,
                               0x301,  0x308,  0x903,  0x20DD, 0x30,   0x39,   0x663,  0x969,  0xE53,  0xFF13,
                               0x1D00, 0x1D43, 0xAA,   0xB2,   0x2070, 0x2081, 0x2C6,  0x5E,   0x1C5,  0x2160,
                               0x24,   0x2B,   0xA9,   0x2E,   0x20,   0xE000, 0xF8FF, 0xF0000};
    // The script path comes first, then each code point in hexadecimal without a prefix, so 0x61
    // is passed as 61.
    QStringList args{QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/char_classes.py")};
    for (unsigned p : points)
        args << QString::number(p, 16);
    QByteArray out;
    // The output is printed on failure because it is the quickest way to see that a Python module
    // is missing.
    ASSERT_EQ(modeltest::runPython(args, &out), 0) << "python3-icu is needed: " << out.toStdString();
    std::istringstream in(out.toStdString());
    int rows = 0;
    std::string hex;
    int lower, upper, digit, mark, base;
    // Each row is the code point in hexadecimal followed by five flags. Reading stops at the first
    // row that does not parse, so the row count after the loop is what catches short or broken
    // output.
    while (in >> hex >> lower >> upper >> digit >> mark >> base) {
        const unsigned cp = unsigned(std::stoul(hex, nullptr, 16));
        // A name that gives no value, so only the stored one speaks.
        ovGlyph g = make(("cp" + hex).c_str(), {cp});
        EXPECT_EQ(g.isLowercase(), lower != 0) << hex;
        EXPECT_EQ(g.isUppercase(), upper != 0) << hex;
        EXPECT_EQ(g.isFigure(), digit != 0) << hex;
        // Private-use values are no evidence: the mark and base tests fall through to the class.
        const bool pua = _pua(cp);
        // For 0xE000 both tests expect false whatever the script says, since make leaves the class
        // at 0 and the fallback has nothing to offer either.
        EXPECT_EQ(g.isMark(), !pua && mark != 0) << hex;
        EXPECT_EQ(g.isBase(), !pua && base != 0) << hex;
        ++rows;
    }
    // Without this check an empty output would run no comparison and still pass.
    EXPECT_EQ(rows, int(sizeof points / sizeof points[0]));
}

TEST_F(GlyphClassification, TagsAndSuffixesComeBeforeCodePoints)
{
    // This lies above 0x10FFFF, the last Unicode code point, so the glyph "a" that stores it has
    // to be judged by its name and still comes out lowercase.
    const unsigned none = 0xFFFFFFFFu;
    // The four answers are not exclusive. "A" tagged lc is lowercase by its tag and uppercase by
    // its name, and "a" tagged uc is both as well. Small capitals are the exception: "a.sc" is not
    // lowercase in spite of its value 0x61, and "A" tagged sc and fig is not uppercase in spite of
    // 0x41. A leading "sc" or "small" without a separator is no suffix, so those names are judged
    // by their first letter.
    struct Case {
        const char* name;
        std::vector<unsigned> unicodes;
        std::set<QString> tags;
        bool sc, lc, uc, fig;
    } cases[] = {
        {"A", {}, {"lc"}, false, true, true, false},
        {"a.sc", {0x61}, {}, true, false, false, false},
        {"Ccedilla.case", {}, {}, false, false, true, false},
        {"one.lc", {}, {}, false, false, false, false},
        {"afii10017", {}, {}, false, false, false, false},
        {"afii", {}, {}, false, true, false, false},
        {"a", {none}, {}, false, true, false, false},
        {"a..sc", {}, {}, true, false, false, false},
        {"sc", {}, {}, false, true, false, false},
        {"small", {}, {}, false, true, false, false},
        {"A_smcp", {}, {}, true, false, false, false},
        {"a.alt.SC", {}, {}, true, false, false, false},
        {"B.c2sc", {}, {}, true, false, false, false},
        {"a", {0x61}, {"uc"}, false, true, true, false},
        {"A", {0x41}, {"fig", "sc"}, true, false, false, true},
        // Suffixes without a rule of their own leave the answer to the value or the name; only
        // uniXXXX and uXXXXX names give a value here, other names are judged by their first letter.
        {"a.sups", {}, {}, false, true, false, false},
        {"H.sinf", {}, {}, false, false, true, false},
        {"one.numr", {}, {}, false, true, false, false},
        {"uni0032.dnom", {}, {}, false, false, false, true},
        {"zero.lf", {0x30}, {}, false, false, false, true},
        {"u1D7D5.osf", {}, {}, false, false, false, true},
        {"uni0661.osf", {}, {}, false, false, false, true},
        {"uni0416.case", {}, {}, false, false, true, false},
        {"uni0436", {}, {}, false, true, false, false},
    };
    // Names such as "a" and "A" occur in several rows, so each row gets a new glyph and nothing
    // carries over from an earlier one.
    for (const Case& c : cases) {
        ovGlyph g = make(c.name, c.unicodes, c.tags);
        EXPECT_EQ(g.isSmallCaps(), c.sc) << c.name;
        EXPECT_EQ(g.isLowercase(), c.lc) << c.name;
        EXPECT_EQ(g.isUppercase(), c.uc) << c.name;
        EXPECT_EQ(g.isFigure(), c.fig) << c.name;
    }
}

TEST_F(GlyphClassification, MarkAndBaseFallBackToTheOpenTypeClass)
{
    // These names carry no stored value, so only the class can decide: 3 and 4 count as mark, 1
    // and 2 as base, and one answer excludes the other.
    EXPECT_TRUE(make("m1", {}, {}, 4).isMark());
    EXPECT_FALSE(make("m2", {}, {}, 4).isBase());
    EXPECT_TRUE(make("m3", {}, {}, 3).isMark());
    EXPECT_TRUE(make("b1", {}, {}, 1).isBase());
    EXPECT_TRUE(make("b2", {}, {}, 2).isBase());
    EXPECT_FALSE(make("b3", {}, {}, 7).isBase()) << "other classes count as none";
    // Punctuation is neither, unless the class says so.
    EXPECT_FALSE(make("p1", {0x2E}).isMark());
    EXPECT_FALSE(make("p2", {0x2E}).isBase());
    EXPECT_TRUE(make("p3", {0x2E}, {}, 1).isBase());
    // Two kinds of emptiness are covered: a handle with no glyph, and a glyph with no font-data
    // glyph to read values or a class from. Both must answer false.
    EXPECT_FALSE(ovGlyph().isMark());
    EXPECT_FALSE(ovGlyph::createInstance().isBase()) << "no font-data glyph";
}

TEST_F(GlyphClassification, FirstUsableCodePoint)
{
    auto* a = new ts::Glyph("x");
    // The two private-use values and the zero are passed over, so the fourth entry, 0x41, is the
    // answer.
    a->unicodes = {0xE000, 0xF0001, 0, 0x41};
    owned.push_back(a);
    EXPECT_EQ(_unicode(a), 0x41);
    // Nothing is stored, and the value spelled in the name is private use. The name is held to the
    // same rule as stored values, so the result is -1.
    auto* b = new ts::Glyph("uniE001.alt");
    owned.push_back(b);
    EXPECT_EQ(_unicode(b), -1);
    // The part from the dot on is cut before the name is looked up. The underscore inside that
    // suffix therefore does not split the name, and Aacute gives 0xC1.
    auto* c = new ts::Glyph("Aacute.alt_x");
    owned.push_back(c);
    EXPECT_EQ(_unicode(c), 0xC1);
    EXPECT_EQ(_unicode(nullptr), -1);
}

TEST_F(GlyphClassification, UnicodeValuesWithNamesAndDecomposition)
{
    // The ligature rows store no value, so their two code points come from the name parts in
    // order, and the empty part in "f__i" adds nothing. Aring shows the last flag at work: 0xC5
    // becomes 0x41 and 0x30A with decomposition and stays whole without it.
    struct Case {
        const char* name;
        std::vector<unsigned> stored;
        bool decompose;
        QVector<unsigned> expected;
    } cases[] = {
        {"f_i", {}, true, {0x66, 0x69}},
        {"f__i", {}, true, {0x66, 0x69}},
        {"Aring", {0xC5}, true, {0x41, 0x30A}},
        {"Aring", {0xC5}, false, {0xC5}},
        {"uni00C5.alt", {}, false, {0xC5}},
    };
    for (const Case& c : cases) {
        ovGlyph g = make(c.name, c.stored);
        QVector<unsigned> out;
        EXPECT_TRUE(g.d()->unicodes(out, true, false, c.decompose)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    QVector<unsigned> out;
    // The return value tells whether a value was found. With nothing stored and every flag off
    // there is none.
    EXPECT_FALSE(make("nothing", {}).d()->unicodes(out, false, false, false));
}

} // namespace
