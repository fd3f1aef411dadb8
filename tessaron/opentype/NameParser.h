// Works out from a font's glyph names which features reach each glyph, under which scripts and
// languages, and from which source glyphs: from the suffix (a.sc, f_f_i.sc_sc_sc, a.latn.TRK.locl)
// or, for glyphs without one, from the name and the code points (ligatures, marks, fractions,
// long s, superscripts and subscripts), plus the localised forms the font has glyphs for.
#pragma once

#include "tessaron/opentype/OTFont.h"
#include "tessaron/opentype/OTGlyphName.h"
#include "tessaron/opentype/Suffix.h"
#include "tessaron/opentype/TagRegistry.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace OTFeatures {

bool _match_liga(const std::string& name);
// False for an empty ending or text, an ending not shorter than the text, or a text not ending
// so; else `stem` (which may be `text` itself) becomes the text before the ending.
bool _ends_with(const std::string& text, const std::string& ending, std::string& stem);
bool _has_element(const std::vector<std::string>& list, const std::string& element);

// One parser per font, on one thread. The static tables are filled by the first parser made, without
// a lock.
class NameParser {
public:
    static std::map<std::string, std::string> synonymsMap;
    static std::map<unsigned int, unsigned int> remapSINF;
    static std::map<unsigned int, unsigned int> remapSUBS;
    static std::map<unsigned int, unsigned int> remapSUPS;

    // Without a handler, issues are dropped.
    explicit NameParser(IErrorHandler* errorHandler);
    ~NameParser();
    NameParser(const NameParser&) = delete;
    NameParser& operator=(const NameParser&) = delete;

    void SetScriptCoverage(const std::string& coverage) { scriptCoverage = coverage; }
    void SetAcceptableNames(const std::set<std::string>& names);

    // True when `out` is empty afterwards; it is appended to.
    bool Parse(const std::vector<Character*>& characters, std::list<GlyphName>& out);
    // 0 produced by a feature, 6 recognised but produced by none, 2 skipped or not recognised,
    // 7 never reachable.
    int ParseName(const std::string& name, GlyphName& glyph);
    void ParseSuffix(const GlyphName& glyph, Suffix& suffix);
    void ParseProductive(Productive& productive);
    bool ParseFeature(Productive& productive, const std::string& text, Productive::FeatureList& features);
    void CompleteScripts(Productive& productive);
    void AddLocaPair(std::list<GlyphName>& out, const std::string& source, const std::string& target,
                     const std::string& script, const std::string& language);
    bool ParseBaseElements(const std::vector<std::string>& elements, GlyphName& glyph);
    bool GetSourceGlyphNames(const std::vector<std::string>* baseElements,
                             const std::vector<std::string>* compoundElements, std::vector<std::string>& out);
    void CheckSourceGlyphNames(std::vector<std::string>& names);

    std::string FindUnicode(unsigned int codepoint) const;
    bool FindUnicode(unsigned int codepoint, std::string& name) const;
    std::string FindName(const std::string& name) const;
    bool IsGlyphNameAcceptable(const std::string& name) const;
    static unsigned int Name2Unc(const std::string& name);
    static bool IsFigure(const std::string& name);
    bool ParseScript(const std::string& text, std::vector<std::string>& out) const;
    bool ParseLanguage(const std::string& text, std::vector<std::string>& out) const;
    static bool HasScript(const Productive& productive, const std::string& script);

private:
    IErrorHandler* errorHandler;
    bool ownsErrorHandler = false;
    TagRegistry tagRegistry;
    std::string scriptCoverage = "DFLT";
    std::set<std::string> acceptableNames;
    std::map<unsigned int, std::string> unicodeToName;
    GlyphName* currentGlyph = nullptr;

    static void fillTables();
};

} // namespace OTFeatures
