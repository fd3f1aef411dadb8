// Feature-file glyph names: keyword escapes and well-formedness.
#include "tessaron/opentype/FeaGlyphName.h"

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <unordered_set>

namespace otl {

// Spells glyph names for feature text and puts a backslash before those that would read as
// keywords. The keyword array is copied into a hash set, which serves both the exact test in
// isFeaKeyword and the lower-case test in dumpFeaGlyphName. The overloads of dumpFeaGlyphName all
// end in the stream version for strings: an id is turned into its name through _names first, and
// the versions that return a string collect the output in a string stream.
const char* const feaSyntaxKeywords[] = {
    "anchor", "anchordef", "anonymous", "anon", "ascender", "attach", "base", "by", "capheight", "caret",
    "caretoffset", "codepagerange", "contourpoint", "contour", "cursive", "descender", "device", "glyphclassdef",
    "enumerate", "enum", "excludedflt", "exclude_dflt", "feature", "fontrevision", "from", "ignore",
    "ignorebaseglyphs", "ignoreligatures", "ignoremarks", "include", "includedflt", "include_dflt", "language",
    "languagesystem", "ligature", "ligcomponent", "ligaturecaretbydev", "ligaturecaretbyindex",
    "ligaturecaretbypos", "linegap", "lookup", "lookupflag", "mark", "markattachclass", "markclass",
    "markattachmenttype", "nameid", "null", "panose", "parameters", "position", "pos", "righttoleft",
    "reversesub", "required", "rsub", "script", "sizemenuname", "substitute", "sub", "subtable", "table",
    "typoascender", "typodescender", "typolinegap", "unicoderange", "useExtension", "usemarkfilteringset",
    "horizaxis.basetaglist", "horizaxis.basescriptlist", "horizaxis.minmax", "vertaxis.basetaglist",
    "vertaxis.basescriptlist", "vertaxis.minmax", "vendor", "valuerecorddef", "verttypoascender",
    "verttypodescender", "verttypolinegap", "vertoriginy", "vertadvancey", "winascent", "windescent", "xheight",
    nullptr};

namespace {

// Filled during static initialisation and only read afterwards.
const std::unordered_set<std::string> feaKeywordsSet = [] {
    std::unordered_set<std::string> s;
    // Stops at the null entry, so a keyword added to the array must stand before it.
    for (const char* const* k = feaSyntaxKeywords; *k; ++k)
        s.insert(*k);
    return s;
}();

} // namespace

// Case counts here but not in the escaping: "Mark" gives false, yet dumpFeaGlyphName writes
// "\Mark".
bool isFeaKeyword(const std::string& word) { return feaKeywordsSet.count(word) != 0; }

void dumpFeaGlyphName(std::ostream& out, const std::string& name)
{
    // May be null, in which case bad names are handled the same way but not reported.
    std::ostream* messages = LayoutFea::stdoutput;
    if (name.empty()) {
        if (messages)
            *messages << "Empty fea-syntax glyph name" << std::endl;
        return;
    }
    if (!FeaChecker::isFeaSyntaxCorrectGlyphName(name)) {
        if (messages)
            *messages << "Wrong fea-syntax glyph name: " << name << std::endl;
        if (!std::strchr("_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", name[0]))
            return;
    }
    std::string lower(name);
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Only the lookup uses the lowered copy; the name itself is written in its own case.
    if (feaKeywordsSet.count(lower))
        out << '\\';
    out << name;
}

std::string dumpFeaGlyphName(const std::string& name)
{
    std::ostringstream s;
    dumpFeaGlyphName(s, name);
    return s.str();
}

void dumpFeaGlyphName(std::ostream& out, unsigned id) { dumpFeaGlyphName(out, _names.name(id)); }

std::string dumpFeaGlyphName(unsigned id) { return dumpFeaGlyphName(_names.name(id)); }

} // namespace otl
