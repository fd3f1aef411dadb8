// Default features from the glyphs a font has: which features, rules and classes appear, what a
// font with its own feature code keeps, and that the result compiles.
#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Tag.h"
#include "fea_test_support.h"

#include <gtest/gtest.h>

namespace {

using featest::FontWithGlyphs;

// Each test builds a font from a list of glyph names, with .notdef put first, and asks it to
// append default features. The results are checked twice: as stored feature text, and as the tags
// found in the compiled tables, so text that is written but does not compile is caught too. Glyph
// classes are read back by name from the layout. The last test starts from a font with feature
// code of its own and calls the steps in sequence on the same layout, so each check there depends
// on those before it.
std::vector<std::pair<std::string, unsigned>> named(std::initializer_list<const char*> names)
{
    std::vector<std::pair<std::string, unsigned>> out{{".notdef", 0}};
    for (const char* n : names)
        out.emplace_back(n, 0);
    return out;
}

// Members are joined in stored order, so callers check the order as well. A missing class gives
// "none", which keeps it apart from an existing but empty one, which gives an empty string.
std::string classMembers(const otl::LayoutFea& fea, const std::string& name)
{
    const ts::FeaClass* g = fea.getGroupConst(otl::_names.id(name));
    if (!g)
        return "none";
    std::string out;
    for (unsigned id : g->glyphs())
        out += (out.empty() ? "" : " ") + otl::_names.name(id);
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(DefaultFeatures, FeaturesFollowTheGlyphsPresent)
{
    // The expected fragments span whole blocks, so rule order counts: f f i has to come before f
    // i, or the shorter rule would take the end of the longer sequence. exclude_dflt stops Turkish
    // from inheriting the default rules, and calling NOFI again gives it back ff and fl but not
    // the ligatures containing i. With fi alone there is nothing to give back, hence no NOFI
    // lookup.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, unsigned>> glyphs;
        int count;
        std::vector<std::string> in, notIn;
    } cases[] = {
        {"none of the glyphs", named({"a", "b"}), 0, {}, {}},
        {"fi alone: one rule and the Turkish language", named({"f", "i", "fi"}), 1,
         {"feature liga {\n sub f i by fi;\n language TRK exclude_dflt;\n} liga;\n"}, {"NOFI"}},
        {"fi with the other ligatures", named({"f", "i", "l", "fi", "fl", "ff", "ffi"}), 1,
         {"feature liga {\n sub f f i by ffi;\n sub f i by fi;\n lookup NOFI {\n sub f f by ff;\n sub f l by fl;\n"
          " } NOFI;\n language TRK exclude_dflt;\n lookup NOFI;\n} liga;\n"},
         {"ffl"}},
        {"a slash without fraction glyphs", named({"slash", "one", "two"}), 0, {}, {"frac"}},
        {"fractions", named({"fraction", "one", "two", "four", "onehalf", "onequarter", "zero", "percent"}), 1,
         {"feature frac {\n sub zero' @SLASH' zero' by percent;\n sub one' @SLASH' four' by onequarter;\n"
          " sub one' @SLASH' two' by onehalf;\n} frac;\n"},
         {"perthousand"}},
        {"ordinals of ordmasculine only", named({"one", "two", "ordmasculine", "period"}), 1,
         {"feature ordn {\n sub @FIGURES o' by ordmasculine;\n sub @FIGURES period o' by ordmasculine;\n} ordn;\n"},
         {"ordfeminine"}},
        {"capitals", named({"B", "A", "Aacute"}), 1, {"feature cpsp {\n pos @UPPERCASE <7 0 14 0>;\n} cpsp;\n"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontWithGlyphs f(c.glyphs);
        EXPECT_EQ(f.font.appendFeatures(), c.count);
        const otl::LayoutFea* fea = f.font.getLayoutFeaConst();
        // A font may end up with no layout at all, which is treated here as empty text.
        const std::string text = fea ? fea->storedFeaText() : std::string();
        for (const std::string& s : c.in)
            EXPECT_TRUE(has(text, s)) << s << "\n---\n" << text;
        for (const std::string& s : c.notIn)
            EXPECT_FALSE(has(text, s)) << s << "\n---\n" << text;
        // Without features not even the languagesystem lines may be written. Leaving early also
        // keeps the code below from using a null layout.
        if (c.count == 0) {
            EXPECT_EQ(text, "");
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind("languagesystem DFLT dflt; # Default default\nlanguagesystem latn dflt; # Latin default\n", 0),
                  0u)
            << text;
        // The compile made every feature written, classes included.
        std::list<std::string> tags;
        fea->binData.features(tags);
        EXPECT_EQ(int(tags.size()), c.count) << text;
    }
    // The same glyphs produced no feature in the table above, yet the @SLASH class is still made.
    FontWithGlyphs slash(named({"slash", "one", "two"}));
    slash.font.appendFeatures();
    EXPECT_EQ(classMembers(*slash.font.getLayoutFeaConst(), "@SLASH"), "slash");
    FontWithGlyphs caps(named({"B", "Aacute", "A"}));
    caps.font.appendFeatures();
    // Table order: A, B, then the accented capitals.
    EXPECT_EQ(classMembers(*caps.font.getLayoutFeaConst(), "@UPPERCASE"), "A B Aacute");
}

TEST(DefaultFeatures, OwnFeatureCodeKeepsItsFeaturesAndPrefix)
{
    FontWithGlyphs f(named({"f", "i", "fi", "A", "one", "ordfeminine"}));
    otl::LayoutFea* fea = f.font.getLayoutFea();
    // The rule yields A instead of fi, so the font's own liga can be told apart from the default
    // one.
    const std::string own = "languagesystem DFLT dflt;\nfeature liga {\n  sub f i by A;\n} liga;\n";
    fea->setFeaText(own);
    // The glyphs would allow three features, but liga is already in the font's code, so two are
    // added.
    EXPECT_EQ(f.font.appendFeatures(), 2); // cpsp and ordn
    EXPECT_EQ(fea->storedFeaText().rfind(own, 0), 0u) << fea->storedFeaText();
    EXPECT_FALSE(has(fea->storedFeaText(), "sub f i by fi;"));
    // All three features are present by now, so a second call adds nothing.
    EXPECT_EQ(f.font.appendFeatures(), 0);

    // Made anew, the layout's own code goes first.
    f.font.rebuildMaps();
    // Here liga is counted as well, because the existing code is discarded rather than respected.
    // The glyph map passed in was rebuilt just before.
    EXPECT_EQ(fea->makeDefaultFeatures(f.font.glyphsByName), 3);
    EXPECT_TRUE(has(fea->storedFeaText(), "sub f i by fi;")) << fea->storedFeaText();
    EXPECT_FALSE(has(fea->storedFeaText(), "sub f i by A;"));
    // Looks in the compiled tables, since the text checks above would pass even if compiling had
    // failed.
    for (const char* t : {"cpsp", "liga", "ordn"})
        EXPECT_TRUE(fea->binData.hasFeature(ot::Tag(t))) << t;
}
