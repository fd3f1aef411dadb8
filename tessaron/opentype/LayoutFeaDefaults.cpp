// The default features a font gets from the glyphs it has: capital spacing, fractions, the f
// ligatures and ordinals, each with the classes it uses.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/sfnt/Tag.h"

#include <initializer_list>
#include <string>

namespace otl {

namespace {

// Builds default feature text for capital spacing, fractions, f ligatures and ordinals from the
// glyph names a font holds. The tables pair each rule line with the glyphs it depends on, and the
// small helpers filter them against the glyph map. appendDefaultFeaText puts the surviving lines
// together feature by feature, adding the glyph class before the text that refers to it and
// passing over features the existing text already has. makeDefaultFeatures clears the old feature
// data first, then appends, then compiles if something was written.
const char* const kCapitals[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "AE", "Lslash", "Oslash", "OE", "Eth", "Thorn", "Aacute", "Acircumflex", "Adieresis",
    "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Iacute",
    "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex", "Odieresis", "Ograve", "Otilde",
    "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute", "Ydieresis", "Zcaron", "Abreve", "Amacron",
    "Aogonek", "Cacute", "Ccaron", "Dcaron", "Dcroat", "Ecaron", "Edotaccent", "Emacron", "Eogonek", "Gbreve",
    "Gcommaaccent", "Imacron", "Iogonek", "Kcommaaccent", "Lacute", "Lcaron", "Lcommaaccent", "Nacute", "Ncaron",
    "Ncommaaccent", "Ohungarumlaut", "Omacron", "Racute", "Rcaron", "Rcommaaccent", "Sacute", "Scedilla",
    "Scommaaccent", "Tcaron", "Tcommaaccent", "Uhungarumlaut", "Umacron", "Uogonek", "Uring", "Zacute", "Zdotaccent",
    "uniF6AE", "uniF6AF", "uniF6B0", "uniF6B1", "uniF6B2", "uniF6B3", "uniF6B6", "uniF6B7", "uniF6B8", "uniF6B9",
    "uniF6BA", "uniF6BB", "uniF6BC", "uniF6BD", "uniF633", "uni021A"};
// Whichever of these the font has go into @SLASH together, so one fraction rule matches each slash
// form and needs no copy per glyph.
const char* const kSlashes[] = {"slash", "fraction", "uni2215"};
// These are the result glyphs of kFracRules. Every rule there lists its result among the glyphs it
// needs, so a font with none of these cannot keep a single rule.
const char* const kFractionGlyphs[] = {"perthousand", "percent",     "onequarter",  "onehalf",
                                       "threequarters", "onethird", "twothirds",   "oneeighth",
                                       "threeeighths",  "fiveeighths", "seveneighths"};
const char* const kFigures[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "zero"};

// The text is copied into the feature as it stands, and only if the glyph map holds every listed
// name.
struct Rule {
    const char* text;
    std::initializer_list<const char*> glyphs;
};

// The perthousand rule must stay ahead of percent: contextual rules are tried in order, and zero,
// slash, zero, zero begins with the percent sequence. The slash is not in the glyph lists because
// the caller has already made sure @SLASH has a member.
const Rule kFracRules[] = {
    {" sub zero' @SLASH' zero' zero' by perthousand;\n", {"zero", "perthousand"}},
    {" sub zero' @SLASH' zero' by percent;\n", {"zero", "percent"}},
    {" sub one' @SLASH' four' by onequarter;\n", {"one", "four", "onequarter"}},
    {" sub one' @SLASH' two' by onehalf;\n", {"one", "two", "onehalf"}},
    {" sub three' @SLASH' four' by threequarters;\n", {"three", "four", "threequarters"}},
    {" sub one' @SLASH' three' by onethird;\n", {"one", "three", "onethird"}},
    {" sub two' @SLASH' three' by twothirds;\n", {"two", "three", "twothirds"}},
    {" sub one' @SLASH' eight' by oneeighth;\n", {"one", "eight", "oneeighth"}},
    {" sub three' @SLASH' eight' by threeeighths;\n", {"three", "eight", "threeeighths"}},
    {" sub five' @SLASH' eight' by fiveeighths;\n", {"five", "eight", "fiveeighths"}},
    {" sub seven' @SLASH' eight' by seveneighths;\n", {"seven", "eight", "seveneighths"}},
};
// A glyph used twice is listed once: ffl needs f, l and ffl. The rules that end in i are built in
// appendDefaultFeaText instead, because Turkish must be able to leave them out.
const Rule kLigaRules[] = {
    {" sub f f l by ffl;\n", {"f", "l", "ffl"}},
    {" sub f f by ff;\n", {"f", "ff"}},
    {" sub f l by fl;\n", {"f", "l", "fl"}},
};
// Only the marked letter is replaced. In one, period, a the figure and the period are context and
// stay, while a becomes ordfeminine.
const Rule kOrdnRules[] = {
    {" sub @FIGURES a' by ordfeminine;\n", {"ordfeminine"}},
    {" sub @FIGURES o' by ordmasculine;\n", {"ordmasculine"}},
    {" sub @FIGURES period a' by ordfeminine;\n", {"ordfeminine", "period"}},
    {" sub @FIGURES period o' by ordmasculine;\n", {"ordmasculine", "period"}},
};

// The feature file syntax wants DFLT dflt ahead of the other language systems.
const char* const kDefaultPrefix =
    "languagesystem DFLT dflt; # Default default\nlanguagesystem latn dflt; # Latin default\n";

// The ids come out in the order of the name table, not of the glyph map, and the list is empty if
// the font has none of the names.
template <size_t N> std::list<unsigned> present(const LayoutFea::GlyphMap& glyphs, const char* const (&names)[N])
{
    std::list<unsigned> ids;
    for (const char* n : names)
        if (glyphs.count(n))
            ids.push_back(_names.id(n));
    return ids;
}

bool allPresent(const LayoutFea::GlyphMap& glyphs, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (!glyphs.count(n))
            return false;
    return true;
}

// Kept lines stay in table order, which the fraction rules depend on. An empty result tells the
// caller that there is no feature to write.
template <size_t N> std::string rules(const LayoutFea::GlyphMap& glyphs, const Rule (&table)[N])
{
    std::string text;
    for (const Rule& r : table)
        if (allPresent(glyphs, r.glyphs))
            text += r.text;
    return text;
}

} // namespace

// Returns how many features were written, from 0 to 4. A feature is left out when its class would
// be empty or no rule survives.
int LayoutFea::appendDefaultFeaText(const GlyphMap& glyphs)
{
    // Read once on entry, because setFeatureText below creates text itself. Both the wanted test
    // and the prefix test at the end must see the state from before this call.
    const bool priorText = hasFeaText();
    auto wanted = [&](const char* tag) { return !priorText || !hasFeature(ot::Tag(tag)); };
    int count = 0;

    if (wanted("cpsp")) {
        const std::list<unsigned> capitals = present(glyphs, kCapitals);
        if (!capitals.empty()) {
            addGroup("@UPPERCASE", capitals, 0);
            // The value record moves each capital 7 units to the right and widens its advance by
            // 14, so 7 units of space fall on either side.
            setFeatureText("cpsp", "feature cpsp {\n pos @UPPERCASE <7 0 14 0>;\n} cpsp;\n\n");
            ++count;
        }
    }
    if (wanted("frac")) {
        const std::list<unsigned> slashes = present(glyphs, kSlashes);
        if (!slashes.empty()) {
            addGroup("@SLASH", slashes, 0);
            const std::string body = present(glyphs, kFractionGlyphs).empty() ? std::string() : rules(glyphs, kFracRules);
            if (!body.empty()) {
                setFeatureText("frac", "feature frac {\n" + body + "} frac;\n\n");
                ++count;
            }
        }
    }
    if (wanted("liga")) {
        const std::string general = rules(glyphs, kLigaRules);
        std::string fi;
        // Both input glyphs are required, but one of the two results is enough; each rule is then
        // added for the result the font has.
        if (allPresent(glyphs, {"f", "i"}) && (glyphs.count("fi") || glyphs.count("ffi"))) {
            if (glyphs.count("ffi"))
                fi += " sub f f i by ffi;\n";
            if (glyphs.count("fi"))
                fi += " sub f i by fi;\n";
        }
        // Turkish keeps the dotted i apart: its language uses only the lookup without fi.
        std::string text;
        // With both kinds of rule, the general ones sit in the named lookup NOFI so that TRK can
        // drop the defaults and call them back alone. With only fi rules, TRK drops the defaults
        // and gets nothing in their place. With only general rules no language needs special care.
        if (!fi.empty() && !general.empty())
            text = "feature liga {\n" + fi + " lookup NOFI {\n" + general +
                   " } NOFI;\n language TRK exclude_dflt;\n lookup NOFI;\n} liga;\n\n";
        else if (!fi.empty())
            text = "feature liga {\n" + fi + " language TRK exclude_dflt;\n} liga;\n\n";
        else if (!general.empty())
            text = "feature liga {\n" + general + "} liga;\n\n";
        if (!text.empty()) {
            setFeatureText("liga", text);
            ++count;
        }
    }
    if (wanted("ordn") && (glyphs.count("ordfeminine") || glyphs.count("ordmasculine"))) {
        const std::list<unsigned> figures = present(glyphs, kFigures);
        if (!figures.empty()) {
            addGroup("@FIGURES", figures, 0);
            const std::string body = rules(glyphs, kOrdnRules);
            if (!body.empty()) {
                setFeatureText("ordn", "feature ordn {\n" + body + "} ordn;\n\n");
                ++count;
            }
        }
    }
    // Text that was there before keeps its own language systems; the default prefix goes only with
    // text that started from nothing.
    if (count > 0 && !priorText)
        setPrefixText(kDefaultPrefix);
    return count;
}

int LayoutFea::makeDefaultFeatures(const GlyphMap& glyphs)
{
    clearFeaturesData(false);
    const int count = appendDefaultFeaText(glyphs);
    if (count > 0) {
        // The count is the answer whatever the compile makes of the text.
        FeaErrorDescription description;
        std::list<std::string> missing;
        compileFeaText(std::string(), &description, missing, false, false);
    }
    return count;
}

} // namespace otl
