// Glyph classes by Unicode value and by name, and the context strings of the kerning panels.
#include "tessaron/spacing/GlyphClassification.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

namespace {

// Glyphs live for the whole test program.
const ts::Glyph* glyph(const std::string& name, std::vector<unsigned> unicodes = {})
{
    // A glyph made without unicodes has only its name to be classified by, which is how the tables
    // below reach the rules that read names.
    ts::Glyph* g = new ts::Glyph;
    g->name = name;
    g->unicodes = unicodes;
    return g;
}

} // namespace

TEST(GlyphClassification, SmallCapitals)
{
    struct Case {
        const char* name;
        bool small;
        const char* suffix;
        bool lowerBase;
    };
    // Suffix and base case are reported even when the answer is false: a.alt is no small capital,
    // yet gives .alt and a lowercase base. In a.sc.ss01 only the first suffix comes back, and
    // Asmall yields a suffix that has no dot.
    const Case cases[] = {
        {"a.sc", true, ".sc", true},
        {"A.c2sc", true, ".c2sc", false},
        {"a.sc.ss01", true, ".sc", true},
        {"Asmall", true, "small", false},
        {"asmall", true, "small", true},
        {"a.subscript", true, ".subscript", true},
        {"smcp", false, "", false},
        {"a.alt", false, ".alt", true},
        {"", false, "", false},
    };
    for (const Case& c : cases) {
        const ts::Glyph* g = glyph(c.name);
        // Both outputs start with values that the rows smcp and the empty name must not return, so
        // those rows fail if the function leaves its outputs unwritten.
        std::string suffix = "stale";
        bool lower = true;
        EXPECT_EQ(ts::isSmallcaps(g, &suffix, &lower), c.small) << c.name;
        EXPECT_EQ(suffix, c.suffix) << c.name;
        EXPECT_EQ(lower, c.lowerBase) << c.name;
    }
    EXPECT_FALSE(ts::isSmallcaps(nullptr));
}

TEST(GlyphClassification, CasesFiguresAndTall)
{
    struct Case {
        const ts::Glyph* g;
        bool upper, lower, figure, punct, tall;
    };
    // Case is looked for in the whole list of values, so Al is uppercase and lowercase at once,
    // and odd is lowercase through its second value because 0xFFFFFFFF stands for no value.
    // Without values the rules differ: Xyz.alt counts as uppercase by name, but xyz.alt does not
    // count as lowercase, and b.alt is tall without being lowercase.
    const Case cases[] = {
        {glyph("A", {0x41}), true, false, false, false, false},
        {glyph("l", {0x6C}), false, true, false, false, true},
        {glyph("t", {0x74}), false, true, false, false, false},
        {glyph("Al", {0x41, 0x6C}), true, true, false, false, false}, // only the first value counts for tall
        {glyph("five", {0x35}), false, false, true, false, false},
        {glyph("comma", {0x2C}), false, false, false, true, false},
        {glyph("Xyz.alt"), true, false, false, false, false},
        {glyph("xyz.alt"), false, false, false, false, false},
        {glyph("9xyz"), false, false, false, false, false},
        {glyph("afiiXYZ"), false, false, false, false, false},
        {glyph("b.alt"), false, false, false, false, true}, // the name gives b only with its suffix stripped
        {glyph("five.osf"), false, false, true, false, false},
        {glyph("period.alt"), false, false, false, false, false}, // punctuation never reads names
        {glyph("odd", {0xFFFFFFFFu, 0x61}), false, true, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ts::isUppercase(c.g), c.upper) << c.g->name;
        EXPECT_EQ(ts::isLowercase(c.g), c.lower) << c.g->name;
        EXPECT_EQ(ts::isFigure(c.g), c.figure) << c.g->name;
        EXPECT_EQ(ts::isPunctuation(c.g), c.punct) << c.g->name;
        EXPECT_EQ(ts::isTall(c.g), c.tall) << c.g->name;
    }
    for (bool (*f)(const ts::Glyph*) : {ts::isUppercase, ts::isLowercase, ts::isFigure, ts::isPunctuation, ts::isTall})
        EXPECT_FALSE(f(nullptr));

    std::list<uint32_t> values;
    // The return value is the first code point, while the list receives both in glyph order.
    EXPECT_EQ(ts::glyphUnicode(glyph("Aa", {0x41, 0x61}), false, &values), 0x41u);
    EXPECT_EQ(values, std::list<uint32_t>({0x41, 0x61}));
    EXPECT_EQ(ts::glyphUnicode(nullptr, false), 0xFFFFFFFFu);
    // With the flag set and no value on the glyph, the name without its suffix supplies the code
    // point: a.sc becomes a, 0x61.
    EXPECT_EQ(ts::glyphUnicode(glyph("a.sc"), true), 0x61u);
}

TEST(GlyphClassification, Contexts)
{
    struct Case {
        const ts::Glyph* g;
        const char* longForm;
        const char* shortForm;
    };
    // Row x holds a comma and a five, and gets the punctuation context, so punctuation is tested
    // before figures. Small capitals get glyph names after slashes that repeat their own suffix,
    // with n and o for a lowercase base, H and O for an uppercase one.
    const Case cases[] = {
        {glyph("a.sc"), "/n.sc/o.sc/n.sc", "/n.sc"},
        {glyph("A.c2sc"), "/H.c2sc/O.c2sc/H.c2sc", "/H.c2sc"},
        {glyph("x", {0x2C, 0x35}), ".,.", "."},
        {glyph("five", {0x35}), "OH8", "8"},
        {glyph("five.osf"), "OH8", "8"},
        {glyph("a", {0x61}), "non", "n"},
        {glyph("a.alt"), "HOH", "H"}, // the lowercase rule reads the name without stripping
        {glyph("A", {0x41}), "HOH", "H"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ts::context(c.g, true), c.longForm) << c.g->name;
        EXPECT_EQ(ts::context(c.g, false), c.shortForm) << c.g->name;
    }
    EXPECT_EQ(ts::context(nullptr, true), "");

    // A font with H.sc but no n.sc turns the lowercase small capital's context to capitals.
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package(style, font);
    // Call remove() only once the package has been built on both objects: the font is still filled
    // below and has to stay alive through the package.
    style->remove();
    font->remove();
    ts::Glyph* h = new ts::Glyph;
    h->name = "H.sc";
    font->addGlyph(h);
    EXPECT_EQ(ts::context(glyph("a.sc"), true, &package), "/H.sc/O.sc/H.sc");
    ts::Glyph* n = new ts::Glyph;
    n->name = "n.sc";
    font->addGlyph(n);
    // With both H.sc and n.sc in the font, a .sc glyph gets n.sc even though its base letter is a
    // capital.
    EXPECT_EQ(ts::context(glyph("A.sc"), false, &package), "/n.sc");
}
