/*
 * Works out from a glyph's name which source glyphs it replaces and through which OpenType
 * feature. SetAcceptableNames has to run before Parse, since it fills both the check on source
 * names and the way back from code point to name. Parse sends each character through ParseName,
 * which cuts the name into base and suffix, derives a suffix for some names without one, and hands
 * it to ParseSuffix, ParseProductive and ParseFeature. Meanwhile currentGlyph points at the glyph
 * in work, so that the deeper steps can see its code points and base.
 */
#include "tessaron/opentype/NameParser.h"

#include "tessaron/core/Nametable.h"
#include "tessaron/opentype/NameTraits.h"
#include "tessaron/opentype/StringParser.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cctype>

namespace OTFeatures {

std::map<std::string, std::string> NameParser::synonymsMap;
std::map<unsigned int, unsigned int> NameParser::remapSINF;
std::map<unsigned int, unsigned int> NameParser::remapSUBS;
std::map<unsigned int, unsigned int> NameParser::remapSUPS;

namespace {

// Neither 0 nor 0xFFFFFFFF counts as a code point here; callers skip a name that gives one of
// them.
bool usable(unsigned int u) { return u != 0 && u != 0xFFFFFFFFu; }

// These names get liga where ParseName or ParseSuffix has to choose between liga and dlig. The
// match is exact, so a name with a suffix does not pass.
const char* const standardLigatures[] = {
    "fi",      "fl",      "f_i",     "f_j",     "f_k",     "f_l",           "f_t",           "f_b",     "f_f",
    "f_h",     "f_f_b",   "f_f_h",   "f_f_i",   "f_f_j",   "f_f_k",         "f_f_l",         "f_f_t",   "longs_longs_i",
    "longs_longs_l", "longs_b", "longs_h", "longs_i", "longs_k", "longs_l", "longs_t", "longs_longs"};

// ParseFeature asks this table twice: first with the whole remaining text if it has five or more
// characters, then with a tag of up to four that the registry does not know. So superior is found
// whole, and sup only on the second try. Keys are case-sensitive, hence both sc and SC.
const std::pair<const char*, const char*> synonyms[] = {
    {"alt", "salt"},        {"alt1", "ss01"},       {"alt2", "ss02"},      {"alt3", "ss03"},     {"alt4", "ss04"},
    {"alt5", "ss05"},       {"alt6", "ss06"},       {"alt7", "ss07"},      {"alt8", "ss08"},     {"alt9", "ss09"},
    {"alt10", "ss10"},      {"sc", "scXX"},         {"small", "scXX"},     {"smallcap", "scXX"}, {"SC", "scXX"},
    {"pc", "pcXX"},         {"cap", "case"},        {"uc", "case"},        {"caps", "case"},     {"math", "mgrk"},
    {"numerator", "numr"},  {"num", "numr"},        {"nominator", "numr"}, {"denominator", "dnom"},
    {"denom", "dnom"},      {"den", "dnom"},        {"sup", "sups"},       {"superior", "sups"}, {"subscript", "subs"},
    {"inferior", "sinf"},   {"end", "fina"},        {"fin", "fina"},       {"begin", "init"},    {"ini", "init"},
    {"med", "init"},        {"afrac", "afrc"},      {"ord", "ordn"},       {"ordinal", "ordn"},  {"swash", "swsh"}};

// Key ranges of the subscript and superscript forms; each key maps to the one code point of its
// compatibility decomposition.
const std::pair<unsigned, unsigned> subsRanges[] = {{0x1D62, 0x1D6A}, {0x2080, 0x208E}, {0x2090, 0x209C}, {0x2C7C, 0x2C7C}};
const std::pair<unsigned, unsigned> supsRanges[] = {
    {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x02B0, 0x02B8}, {0x02E0, 0x02E4}, {0x10FC, 0x10FC}, {0x1D2C, 0x1D2E},
    {0x1D30, 0x1D3A}, {0x1D3C, 0x1D4D}, {0x1D4F, 0x1D61}, {0x1D78, 0x1D78}, {0x1D9B, 0x1DBF}, {0x2070, 0x2070},
    {0x2074, 0x207F}, {0x2C7D, 0x2C7D}, {0x2D6F, 0x2D6F}, {0xA69C, 0xA69D}, {0xA770, 0xA770}, {0xA7F8, 0xA7F9},
    {0xAB5C, 0xAB5F}};

// Both ends of a range are included. A code point enters the map only if its decomposition has the
// wanted type and is a single character: 0x00B2 maps to 0x32. If ICU gives no normalizer the map
// stays as it was, and ParseName finds no remapping in it.
void fillDecompositions(std::map<unsigned int, unsigned int>& map, const std::pair<unsigned, unsigned>* ranges,
                        size_t count, int type)
{
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(err);
    if (U_FAILURE(err))
        return;
    for (size_t i = 0; i < count; ++i)
        for (unsigned c = ranges[i].first; c <= ranges[i].second; ++c) {
            if (u_getIntPropertyValue(UChar32(c), UCHAR_DECOMPOSITION_TYPE) != type)
                continue;
            icu::UnicodeString d;
            if (!nfkc->getRawDecomposition(UChar32(c), d) || d.countChar32() != 1)
                continue;
            map[c] = unsigned(d.char32At(0));
        }
}

// A dot in first place belongs to the name, so .notdef stays whole while a.sc becomes a.
std::string stemOf(const std::string& name)
{
    const size_t dot = name.find('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

bool _match_liga(const std::string& name)
{
    for (const char* l : standardLigatures)
        if (name == l)
            return true;
    return false;
}

// The ending has to be shorter than the text, so superior alone has no stem and fails. The stem is
// written only on success.
bool _ends_with(const std::string& text, const std::string& ending, std::string& stem)
{
    if (ending.empty() || text.empty() || ending.size() >= text.size())
        return false;
    if (text.compare(text.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    stem = text.substr(0, text.size() - ending.size());
    return true;
}

bool _has_element(const std::vector<std::string>& list, const std::string& element)
{
    for (const std::string& s : list)
        if (s == element)
            return true;
    return false;
}

void NameParser::fillTables()
{
    for (const auto& s : synonyms)
        synonymsMap[s.first] = s.second;
    // Subscript digits run in step with the ASCII digits, so 0x2082 maps to 0x32. The same code
    // points also enter remapSUBS below, which lets ParseName offer both features for them.
    for (unsigned i = 0; i < 10; ++i)
        remapSINF[0x2080 + i] = 0x30 + i;
    remapSINF[0x208A] = 0x2B;
    remapSINF[0x208B] = 0x2212;
    remapSINF[0x208C] = 0x3D;
    remapSINF[0x208D] = 0x28;
    remapSINF[0x208E] = 0x29;
    fillDecompositions(remapSUBS, subsRanges, std::size(subsRanges), U_DT_SUB);
    fillDecompositions(remapSUPS, supsRanges, std::size(supsRanges), U_DT_SUPER);
}

// A handler passed in stays the caller's; only the default one made here is deleted by the
// destructor. The tables are static, so the first parser fills them for the others. Only
// synonymsMap is tested for that, so the tables have to be filled together.
NameParser::NameParser(IErrorHandler* handler) : errorHandler(handler)
{
    if (!errorHandler) {
        errorHandler = new DefaultErrorHandler;
        ownsErrorHandler = true;
    }
    if (synonymsMap.empty())
        fillTables();
}

NameParser::~NameParser()
{
    if (ownsErrorHandler)
        delete errorHandler;
}

void NameParser::SetAcceptableNames(const std::set<std::string>& names)
{
    acceptableNames = names;
    // The set is walked in sorted order and a later name overwrites an earlier one, so of two
    // names for one code point FindUnicode returns the last in order.
    for (const std::string& n : acceptableNames) {
        const unsigned u = Name2Unc(n);
        if (usable(u))
            unicodeToName[u] = n;
    }
}

// Keeps the glyphs for which ParseName returns 0, then adds language pairs that no suffix
// announces. If names were never set, this is reported but the run goes on: source names go
// unchecked, and no pair is added because FindUnicode finds nothing. The result is true when the
// output list is empty.
bool NameParser::Parse(const std::vector<Character*>& characters, std::list<GlyphName>& out)
{
    if (acceptableNames.empty())
        errorHandler->ReportIssue(IErrorHandler::IssueError, "Acceptable names table is not set");
    for (const Character* c : characters) {
        if (!c)
            continue;
        GlyphName glyph(c->GetName());
        glyph.SetUnicodes(c->GetUnicodes());
        const int status = ParseName(c->GetName(), glyph);
        // The record dies here; nothing may keep pointing at it.
        currentGlyph = nullptr;
        if (status == 0)
            out.push_back(glyph);
    }
    // Each pair is a cedilla letter and its comma-below form: the glyph for 0x015E is replaced by
    // the one for 0x0218, once under ROM and once under MOL. AddLocaPair passes over a pair that
    // lacks a glyph.
    const std::pair<unsigned, unsigned> commaBelow[] = {{0x015E, 0x0218}, {0x015F, 0x0219}, {0x0162, 0x021A},
                                                        {0x0163, 0x021B}};
    for (const auto& p : commaBelow)
        for (const char* language : {"ROM", "MOL"})
            AddLocaPair(out, FindUnicode(p.first), FindUnicode(p.second), "latn", language);
    const std::string i = FindUnicode(0x69);
    // The dotted form has to be present under this very name; otherwise the string is empty and
    // AddLocaPair adds nothing.
    const std::string dotted = acceptableNames.count("idotaccent") ? "idotaccent" : "";
    for (const char* language : {"KAZ", "TAT", "TRK", "CRT", "AZE"})
        AddLocaPair(out, i, dotted, "latn", language);
    return out.empty();
}

void NameParser::AddLocaPair(std::list<GlyphName>& out, const std::string& source, const std::string& target,
                             const std::string& script, const std::string& language)
{
    if (source.empty() || target.empty())
        return;
    GlyphName glyph(target);
    glyph.SetBase(target);
    Suffix suffix(".locl");
    ParseSuffix(glyph, suffix);
    if (!suffix.GetProductive())
        return;
    // Script and language are set on a copy, which has to be put back with SetProductive before
    // the suffix is stored in the glyph.
    Productive p = *suffix.GetProductive();
    p.SetScriptList({script});
    p.SetLanguageList({language});
    suffix.SetProductive(p);
    glyph.SetSourceGlyphNames({source});
    glyph.SetSuffix(suffix);
    out.push_back(glyph);
}

// Returns 0 for a glyph to keep, 2 for one that is skipped or whose sources fail, 6 for one that
// is not productive, and 7 for one with neither suffix nor code point. It leaves currentGlyph
// pointing at its argument, so the caller has to reset it.
int NameParser::ParseName(const std::string& name, GlyphName& glyph)
{
    currentGlyph = &glyph;
    if (name == ".notdef" || (!name.empty() && name[0] == '_'))
        return 2;

    std::string base = name, suffix;
    // The cut is at the last dot whose prefix is a known glyph, or failing that at the first dot.
    // For a.sc.alt the base is a.sc with suffix alt if the font has a.sc, else a with suffix
    // sc.alt.
    for (size_t p = name.rfind('.'); p != std::string::npos && p != 0;) {
        const std::string prefix = name.substr(0, p);
        base = prefix;
        if (acceptableNames.count(prefix) || prefix.find('.') == std::string::npos) {
            suffix = name.substr(p + 1);
            break;
        }
        p = name.rfind('.', p - 1);
    }
    glyph.SetBase(base);

    std::string working = base;
    // Only the working name changes; the glyph's base stays. longs is read as s with hist unless
    // the font has s.hist, and fi as f_i unless the font has f_i.
    if (name == "longs" && !acceptableNames.empty() && !acceptableNames.count("s.hist")) {
        working = "s";
        suffix = "hist";
    }
    if ((working == "fi" || working == "fl") && !acceptableNames.empty() &&
        !acceptableNames.count(working == "fi" ? "f_i" : "f_l"))
        working = working == "fi" ? "f_i" : "f_l";

    std::vector<std::string> elements;
    auto takeElements = [&] {
        elements.clear();
        if (!NameTraits::NameIsUni4X4Y(working, &elements))
            StringParser::SplitBy(working, '_', elements, 0);
    };
    takeElements();

    if (suffix.empty()) {
        // A joined name gets the code points of its elements, and this has to happen before they
        // are counted. When fi with 0xFB01 is read as f_i it gets 0x66 and 0x69, so it takes the
        // branch for several code points and ends up with liga.
        if (elements.size() >= 2)
            ParseBaseElements(elements, glyph);
        const std::vector<unsigned int>& unicodes = glyph.GetUnicodes();
        if (unicodes.empty()) {
            errorHandler->ReportIssue(IErrorHandler::IssueWarning,
                                      "The glyph %s may never be accessed because it is not encoded and not "
                                      "accessible through any OpenType Layout feature.",
                                      name.c_str());
            return 7;
        }
        if (unicodes.size() == 1) {
            bool matched = false;
            std::string stem;
            // onesuperior becomes one with .sups: the stem replaces the working name so that it
            // can serve as the source glyph.
            if (_ends_with(working, "superior", stem)) {
                working = stem;
                suffix = ".sups";
                matched = true;
            } else if (_ends_with(working, "inferior", stem)) {
                working = stem;
                suffix = ".infX";
                matched = true;
            } else {
                // For 0x2082, if the font has a glyph for 0x32, the first table gives .sinf and
                // the second adds subs. ParseFeature reads the resulting .sinfsubs as two tags of
                // four letters. The superscript table is used only if neither of these matched.
                const unsigned u = Name2Unc(working);
                if (usable(u)) {
                    std::string found;
                    auto s = remapSINF.find(u);
                    if (s != remapSINF.end() && FindUnicode(s->second, found)) {
                        working = found;
                        suffix = ".sinf";
                        matched = true;
                    }
                    auto b = remapSUBS.find(u);
                    if (b != remapSUBS.end() && FindUnicode(b->second, found)) {
                        working = found;
                        suffix = suffix.empty() ? ".subs" : suffix + "subs";
                        matched = true;
                    }
                    auto p = remapSUPS.find(u);
                    if (!matched && p != remapSUPS.end() && FindUnicode(p->second, found)) {
                        working = found;
                        suffix = ".sups";
                        matched = true;
                    }
                }
            }
            if (matched) {
                // The working name has changed, so it has to be split again: the source names are
                // built from these elements.
                takeElements();
                if (elements.size() >= 2)
                    ParseBaseElements(elements, glyph);
            }
        } else {
            // Marks are told by their Unicode category. U+02DE is a symbol by category and would
            // not be counted, so it is tested apart.
            size_t marks = 0;
            bool modifier = false;
            for (unsigned u : unicodes) {
                const int8_t type = u_charType(UChar32(u));
                if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK)
                    ++marks;
                modifier |= u == 0x02DE;
            }
            // The order of the tests matters. a_acutecomb has one mark, 1 + 1 >= 2 holds, and it
            // is a composition; f_i has none, and 0 + 1 >= 2 fails. Next, a digit in first place,
            // as in one_slash_two, means a fraction, and what remains is treated as a ligature.
            if (modifier || (elements.size() >= 2 && marks + 1 >= elements.size()))
                suffix = ".ccmp";
            else if (!elements.empty() && IsFigure(elements.front()))
                suffix = ".frac";
            else
                suffix = _match_liga(working) ? ".liga" : ".dlig";
        }
    }

    Suffix parsed(suffix);
    if (!parsed.IsEmpty())
        ParseSuffix(glyph, parsed);
    glyph.SetSuffix(parsed);

    // Source names are built after the suffix is parsed because its compound pieces become part of
    // them. The list stays empty when the pieces and elements differ in number or a source is not
    // in the font.
    std::vector<std::string> sources;
    GetSourceGlyphNames(&elements, glyph.GetSuffix().GetCompoundElements(), sources);
    glyph.SetSourceGlyphNames(sources);
    if (sources.empty()) {
        errorHandler->ReportIssue(IErrorHandler::IssueWarning, "Glyph %s is not recognized", glyph.GetName().c_str());
        return 2;
    }
    return glyph.IsProductive() ? 0 : 6;
}

// Splits the suffix into a compound part, shared out over the base's elements, and a productive
// part that names scripts, languages and features. On f_i, alt_alt..liga gives compound alt_alt
// and productive .liga. An underscore without a double dot makes the whole suffix compound, and
// the feature follows from the base: f_i.alt_alt gets liga, T_h.alt_alt gets dlig.
void NameParser::ParseSuffix(const GlyphName& glyph, Suffix& suffix)
{
    const std::string& s = suffix.GetSuffix();
    std::string compound, productive;
    const size_t pair = s.find("..");
    if (pair != std::string::npos) {
        compound = s.substr(0, pair);
        productive = s.substr(pair + 1);
    } else if (s.find('_') == std::string::npos) {
        productive = s;
    } else {
        compound = s;
        productive = _match_liga(glyph.GetBase()) ? ".liga" : ".dlig";
    }
    if (!compound.empty()) {
        suffix.SetCompound(compound);
        std::vector<std::string> pieces;
        if (StringParser::SplitBy(compound, '_', pieces, 0) > 0)
            suffix.SetCompoundElements(pieces);
    }
    Productive p(productive);
    ParseProductive(p);
    suffix.SetProductive(p);
}

// The first item made of script tags and the first made of language tags fill their lists; other
// items are feature text. A language alone, as in the suffix TRK, leaves that text empty, and the
// test after the loop then makes it locl.
void NameParser::ParseProductive(Productive& productive)
{
    std::vector<std::string> items;
    StringParser::SplitBy(productive.GetProductive(), '.', items, 0);
    bool haveScripts = false, haveLanguages = false;
    std::string featureText, scriptText = "DFLT", languageText = "dflt";
    for (const std::string& item : items) {
        std::vector<std::string> pieces;
        if (!haveScripts && ParseScript(item, pieces)) {
            productive.SetScriptList(pieces);
            MergeList(pieces, scriptText);
            haveScripts = true;
            continue;
        }
        pieces.clear();
        if (!haveLanguages && ParseLanguage(item, pieces)) {
            productive.SetLanguageList(pieces);
            MergeList(pieces, languageText);
            haveLanguages = true;
            continue;
        }
        productive.MakeLanguageSystems();
        featureText = item;
    }
    if (featureText.empty() && (languageText != "dflt" || scriptText != scriptCoverage))
        featureText = "locl";
    try {
        Productive::FeatureList features;
        if (ParseFeature(productive, featureText, features))
            productive.SetFeaturesList(features);
    } catch (...) {
        // A suffix that cannot be read names no feature; the parse goes on.
    }
}

// Walks the text from left to right, four characters for a plain tag, so smcponum gives two
// features. The last step may go past the end of the text, which ends the loop.
bool NameParser::ParseFeature(Productive& productive, const std::string& text, Productive::FeatureList& features)
{
    unsigned long pos = 0;
    while (pos < text.size()) {
        const std::string rest = text.substr(pos);
        const size_t rem = rest.size();
        size_t step = 4;
        std::string tag;
        // The synonym test has to come before the length test: ordinal has seven letters and would
        // otherwise be cut into ordi and nal.
        auto synonym = synonymsMap.find(rest);
        if (rem >= 5 && synonym != synonymsMap.end()) {
            tag = synonym->second;
            step = rem;
        } else if (rem == 7) {
            // Seven characters are read as a feature and a language: loclROM sets the language ROM
            // and leaves the tag locl. A language is stored only together with a script, taken
            // from the list and the glyph's own letters, or failing that from the language.
            const std::string language = rest.substr(4, 3);
            if (tagRegistry.IsLanguageTag(language)) {
                CompleteScripts(productive);
                if (!productive.GetScriptList()) {
                    std::string script;
                    if (mapLanguage2Script(language, script))
                        productive.SetScriptList({script});
                }
                if (productive.GetScriptList())
                    productive.SetLanguageList({language});
            }
            step = 7;
            tag = rest.substr(0, 4);
        } else {
            tag = rest.substr(0, 4);
        }
        const unsigned long old = pos;
        pos += step;
        std::string parameter;
        if (!StringParser::ExtractDigit(text, pos, parameter, old + step + 4))
            parameter.clear();
        // dot on the glyph for 0x30 stands for the zero feature. Other tags that the registry does
        // not know get a last try in the synonym table and are reported if they are not there
        // either.
        unsigned int u = 0;
        if (tagRegistry.IsFeatureTag(tag)) {
            features.emplace_back(tag, parameter);
        } else if (currentGlyph && tag == "dot" && currentGlyph->GetUnicode(u) && u == 0x30) {
            features.emplace_back("zero", parameter);
        } else {
            auto s = synonymsMap.find(tag);
            if (s == synonymsMap.end())
                errorHandler->ReportIssue(IErrorHandler::IssueError, "Unrecognized feature tag: %s\n", tag.c_str());
            else if (tagRegistry.IsFeatureTag(s->second))
                features.emplace_back(s->second, parameter);
        }
    }
    return !features.empty();
}

// Adds the scripts of the glyph's source names to those already listed. ParseName sets the sources
// only after the suffix is parsed, so the base name stands in when there are none yet.
void NameParser::CompleteScripts(Productive& productive)
{
    if (!currentGlyph)
        return;
    std::vector<std::string> names = currentGlyph->GetSourceGlyphNames();
    if (names.empty()) {
        if (currentGlyph->GetBase().empty())
            return;
        names.push_back(currentGlyph->GetBase());
    }
    std::vector<std::string> scripts;
    if (productive.GetScriptList())
        scripts = *productive.GetScriptList();
    for (const std::string& name : names) {
        const std::string stem = stemOf(name);
        std::string ignored;
        // A -cy ending settles the script by the name alone, without a code point.
        if (stem.size() >= 4 && _ends_with(stem, "-cy", ignored)) {
            scripts.push_back("cyrl");
            continue;
        }
        const unsigned u = Name2Unc(stem);
        if (!usable(u))
            continue;
        UErrorCode err = U_ZERO_ERROR;
        const UScriptCode code = uscript_getScript(UChar32(u), &err);
        // Common and inherited characters, such as digits and most combining marks, belong to no
        // single script and add nothing.
        if (U_FAILURE(err) || code == USCRIPT_COMMON || code == USCRIPT_INHERITED)
            continue;
        const char* shortName = uscript_getShortName(code);
        if (!shortName || !*shortName)
            continue;
        // ICU gives Latn where OpenType writes latn, so the first letter is lowered before the
        // list is searched.
        std::string script = shortName;
        script[0] = char(std::tolower(static_cast<unsigned char>(script[0])));
        if (!_has_element(scripts, script))
            scripts.push_back(script);
    }
    productive.SetScriptList(scripts);
}

// Elements without a code point are left out, so the result can be shorter than the elements. It
// is stored even when empty, which takes away the glyph's own encoding and can lead ParseName to
// report the glyph as unreachable.
bool NameParser::ParseBaseElements(const std::vector<std::string>& elements, GlyphName& glyph)
{
    std::vector<unsigned int> unicodes;
    for (const std::string& e : elements) {
        const unsigned u = Name2Unc(e);
        if (usable(u))
            unicodes.push_back(u);
    }
    glyph.SetUnicodes(unicodes);
    return !unicodes.empty();
}

// Pairs element i with suffix piece i: f, i with alt, alt gives f.alt, i.alt, and an empty piece
// leaves its element bare. A count mismatch adds nothing, so the output list has to come in empty
// for false to mean failure.
bool NameParser::GetSourceGlyphNames(const std::vector<std::string>* baseElements,
                                     const std::vector<std::string>* compoundElements, std::vector<std::string>& out)
{
    if (baseElements && !baseElements->empty()) {
        if (compoundElements) {
            if (compoundElements->size() != baseElements->size()) {
                errorHandler->ReportIssue(IErrorHandler::IssueError,
                                          "Numbers of base and compound elements are not equal.");
            } else {
                out.clear();
                for (size_t i = 0; i < baseElements->size(); ++i) {
                    const std::string& c = (*compoundElements)[i];
                    out.push_back(c.empty() ? (*baseElements)[i] : (*baseElements)[i] + "." + c);
                }
            }
        } else {
            out = *baseElements;
        }
    }
    CheckSourceGlyphNames(out);
    return !out.empty();
}

// One unknown name empties the list, since a substitution needs all of its sources. The report
// comes before the clear because the name lives in the list, and the return comes after it because
// the loop cannot go on over a cleared vector. With no names set, the list passes unchecked.
void NameParser::CheckSourceGlyphNames(std::vector<std::string>& names)
{
    if (acceptableNames.empty())
        return;
    for (const std::string& n : names)
        if (!acceptableNames.count(n)) {
            errorHandler->ReportIssue(IErrorHandler::IssueWarning, "Glyph name %s is not found in font.", n.c_str());
            names.clear();
            return;
        }
}

std::string NameParser::FindUnicode(unsigned int codepoint) const
{
    auto f = unicodeToName.find(codepoint);
    return f == unicodeToName.end() ? std::string() : f->second;
}

// Leaves the output name untouched when the code point is unknown, so a caller keeps its earlier
// value.
bool NameParser::FindUnicode(unsigned int codepoint, std::string& name) const
{
    auto f = unicodeToName.find(codepoint);
    if (f == unicodeToName.end())
        return false;
    name = f->second;
    return true;
}

std::string NameParser::FindName(const std::string& name) const
{
    return acceptableNames.count(name) ? name : std::string();
}

// An empty table accepts any name here, while FindName finds nothing in it.
bool NameParser::IsGlyphNameAcceptable(const std::string& name) const
{
    return acceptableNames.empty() || acceptableNames.count(name) != 0;
}

unsigned int NameParser::Name2Unc(const std::string& name) { return ts::Nametable::T.unc(name); }

bool NameParser::IsFigure(const std::string& name)
{
    if (name.empty())
        return false;
    const unsigned u = Name2Unc(name);
    // The two values that stand for no code point lie outside this range, so they need no test of
    // their own.
    return u >= 0x30 && u <= 0x39;
}

// Cuts the text into groups of four and needs each to be a script tag, so latncyrl gives two
// scripts. One bad group clears the whole output list, earlier entries included, so a caller
// should pass one with nothing to keep.
bool NameParser::ParseScript(const std::string& text, std::vector<std::string>& out) const
{
    const size_t before = out.size();
    StringParser::SplitBySize(text, 4, out);
    for (size_t i = before; i < out.size(); ++i)
        if (!tagRegistry.IsScriptTag(out[i])) {
            out.clear();
            return false;
        }
    return out.size() > before;
}

// Works as ParseScript does, with groups of three: ROMMOL gives ROM and MOL.
bool NameParser::ParseLanguage(const std::string& text, std::vector<std::string>& out) const
{
    const size_t before = out.size();
    StringParser::SplitBySize(text, 3, out);
    for (size_t i = before; i < out.size(); ++i)
        if (!tagRegistry.IsLanguageTag(out[i])) {
            out.clear();
            return false;
        }
    return out.size() > before;
}

bool NameParser::HasScript(const Productive& productive, const std::string& script)
{
    return productive.GetScriptList() && _has_element(*productive.GetScriptList(), script);
}

} // namespace OTFeatures
