// The fixed vocabulary of the font: known style words, canonical weight and width words, name keys, suffix groups.
#include "tessaron/core/Font.h"

#include "tessaron/core/Nametable.h"

#include <cstdio>
#include <cstring>

namespace ts {

namespace {

// Maps between style text, numeric classes, name table keys and glyph suffixes through constant
// tables. The four known-word lookups share knownName, which scans a table from its last row to
// its first, so the order of rows decides which of several matching words is reported. Other
// methods go from a number to one canonical word, or translate name keys to ids and back by
// position. Text comparison is case-sensitive throughout.
const nameValue kOther[] = {{"Text", 0}, {"Display", 0}, {"Headline", 0}, {"Caption", 0}, {"Serif", 0}, {"Sans", -12}};

const nameValue kSlope[] = {{"Plain", 0},      {"Upright", 0},  {"Roman", 0},   {"Italic", -12},
                            {"Cursive", -12},  {"Kursiv", -12}, {"Inclined", -12}, {"Oblique", 12},
                            {"Sloped", 12},    {"Reverse", 12}, {"Slanted", 12}};

// Compound words must stand below the shorter words they contain, since the scan starts at the
// end: "ExtraCondensed" is then found as 2 before "Condensed" could claim it as 3. Spellings
// differing only in case or separator need rows of their own.
const nameValue kWidth[] = {
    {"Compressed", 2},       {"Compact", 4},          {"compact", 4},          {"Narrow", 4},
    {"Condensed", 3},        {"condensed", 3},        {"Normal", 5},           {"normal", 5},
    {"Wide", 6},             {"Expanded", 7},         {"Extended", 7},         {"expanded", 7},
    {"Monospaced", 5},       {"UltraCondensed", 1},   {"ExtraCondensed", 2},   {"SemiCondensed", 4},
    {"SemiExpanded", 6},     {"ExtraExpanded", 8},    {"UltraExpanded", 9},    {"Ultra-condensed", 1},
    {"ultra-condensed", 1},  {"Extra-condensed", 2},  {"extra-condensed", 2},  {"Extra-narrow", 3},
    {"Semi-condensed", 4},   {"semi-condensed", 4},   {"Semi-expanded", 6},    {"Semi-extended", 6},
    {"semi-expanded", 6},    {"Extra-expanded", 8},   {"Extra-extended", 8},   {"extra-expanded", 8},
    {"Ultra-expanded", 9},   {"Ultra-extended", 9},   {"ultra-expanded", 9},   {"Ultra Condensed", 1},
    {"Ultra Compressed", 1}, {"Extra Condensed", 2},  {"Extra Narrow", 3},     {"Semi Condensed", 4},
    {"Semi Expanded", 6},    {"Semi Extended", 6},    {"Extra Expanded", 8},   {"Extra Extended", 8},
    {"Ultra Expanded", 9},   {"Ultra Extended", 9},   {"Mono UltCond", 1},     {"Mono ExtCond", 2},
    {"Mono Cond", 3},        {"Mono SemCond", 4},     {"Mono SemExp", 6},      {"Mono Exp", 7},
    {"Mono ExtExp", 8},      {"Mono UltExp", 9}};

// The same rule of order holds here: "SemiBold" has to come after "Bold", or its 600 would be
// reported as 700.
const nameValue kWeight[] = {
    {"Thin", 100},        {"Light", 300},       {"Regular", 400},     {"Normal", 400},     {"Plain", 400},
    {"Book", 400},        {"News", 450},        {"Medium", 500},      {"Bold", 700},       {"Ultra", 800},
    {"Black", 900},       {"Heavy", 900},       {"Fat", 900},         {"Hairline", 100},   {"Fine", 100},
    {"UltraThin", 100},   {"Extralight", 200},  {"ExtraLight", 200},  {"UltraLight", 200}, {"SemiLight", 350},
    {"SemiBold", 600},    {"DemiBold", 600},    {"Demibold", 600},    {"Semibold", 600},   {"ExtraBold", 800},
    {"Extrabold", 800},   {"UltraBold", 800},   {"Ultrabold", 800},   {"ExtraBlack", 950}, {"UltraBlack", 950},
    {"Ultrablack", 950},  {"Ultra Thin", 100},  {"Ultra Light", 200}, {"Extra Light", 200}, {"Semi Light", 350},
    {"Demi Bold", 600},   {"Semi Bold", 600},   {"Extra Bold", 800},  {"Ultra Bold", 800}, {"Extra Black", 950},
    {"Ultra Black", 950}};

// Indexed by width class minus one, as is the monospaced table, so both must keep nine entries in
// the same order.
const char* const kWidthNames[9] = {"UltraCondensed", "ExtraCondensed", "Condensed",     "SemiCondensed", "Normal",
                                    "SemiExpanded",   "Expanded",       "ExtraExpanded", "UltraExpanded"};
const char* const kMonoWidthNames[9] = {"Mono UltCond", "Mono ExtCond", "Mono Cond",   "Mono SemCond", "Monospaced",
                                        "Mono SemExp",  "Mono Exp",     "Mono ExtExp", "Mono UltExp"};

// Must stay in ascending order, because weightName takes the midpoints between neighbours as its
// limits.
const nameValue kCanonicalWeights[12] = {{"Thin", 100},     {"ExtraLight", 200}, {"Light", 300},  {"Regular", 400},
                                         {"News", 450},     {"Medium", 500},     {"SemiBold", 600}, {"Bold", 700},
                                         {"ExtraBold", 800}, {"Heavy", 850},     {"Black", 900},  {"ExtraBlack", 950}};

// The position is the name id of the OpenType name table, so entries can't be reordered. The count
// is also written into the limits of nameID and nameKey, which must change along with it.
const char* const kNameKeys[23] = {"copyright",   "family",      "subfamily",   "uid",           "full",
                                   "tt_version",  "postscript",  "trademark",   "source",        "designer",
                                   "description", "url_vendor",  "url_designer", "license",      "url_license",
                                   "reserved",    "pref_family", "pref_subfamily", "compatible", "sample_text",
                                   "cid",         "wws_family",  "wws_subfamily"};

// Built on first use so that static initialisers of other modules may already ask for them.
const std::vector<std::vector<std::string>>& suffixGroups()
{
    static const std::vector<std::vector<std::string>> groups = {
        {".smcp", ".sc", ".small", ".c2sc", ".smallcap", ".SC", "small"},
        {".case", ".cap", ".uc", ".caps"},
        {".dnom", ".denominator", ".den", ".denom"},
        {".numr", ".numerator", ".num", ".nominator"},
    };
    return groups;
}

// Takes the array by reference so that its size is deduced; a pointer would have lost it.
template <size_t N>
constexpr unsigned rows(const nameValue (&)[N])
{
    return static_cast<unsigned>(N);
}

} // namespace

// Returns the position of the word found and sets its length and value, so a caller can cut it out
// of the text. Without a match, or with empty text or no table, the result is -1 with both outputs
// at 0.
long knownName(const nameValue* table, unsigned count, const std::string& text, unsigned long& length, int& value)
{
    length = 0;
    value = 0;
    if (text.empty() || !table)
        return -1;
    // Counts down to row 0 without the unsigned index wrapping inside the body. Row order outranks
    // position in the text: "Light Bold" gives "Bold" at position 6 with length 4 and value 700,
    // as "Bold" stands lower in the weight table.
    for (unsigned i = count; i-- > 0;) {
        size_t pos = text.find(table[i].name);
        if (pos != std::string::npos) {
            length = std::strlen(table[i].name);
            value = table[i].value;
            return static_cast<long>(pos);
        }
    }
    return -1;
}

long Font::knownOther(const std::string& text, unsigned long& length, int& value)
{
    return knownName(kOther, rows(kOther), text, length, value);
}

long Font::knownSlope(const std::string& text, unsigned long& length, int& value)
{
    return knownName(kSlope, rows(kSlope), text, length, value);
}

long Font::knownWidth(const std::string& text, unsigned long& length, int& value)
{
    return knownName(kWidth, rows(kWidth), text, length, value);
}

// "Normal" is also a width word, so the same text can match in both tables, as weight 400 here and
// as width 5 in knownWidth.
long Font::knownWeight(const std::string& text, unsigned long& length, int& value)
{
    return knownName(kWeight, rows(kWeight), text, length, value);
}

std::string Font::widthName(unsigned int widthClass, bool monospaced)
{
    // Class 0 is treated as the narrowest class and ignores the monospaced flag; without this test
    // the subtraction below would index far outside the table.
    if (widthClass == 0)
        return kWidthNames[0];
    if (widthClass > 9)
        return std::string();
    // Class 3 reads entry 2, "Condensed" or "Mono Cond".
    return (monospaced ? kMonoWidthNames : kWidthNames)[widthClass - 1];
}

std::string Font::weightName(unsigned int w)
{
    // 150 and 925 are the midpoints at the two ends of the table, which leaves the loop only rows
    // that have a neighbour on either side.
    if (w <= 150)
        return "Thin";
    if (w > 925)
        return "ExtraBlack";
    for (int i = 1; i <= 10; ++i) {
        const unsigned v = static_cast<unsigned>(kCanonicalWeights[i].value);
        const unsigned lo = (static_cast<unsigned>(kCanonicalWeights[i - 1].value) + v) / 2;
        const unsigned hi = (v + static_cast<unsigned>(kCanonicalWeights[i + 1].value)) / 2;
        // The upper limit belongs to the row and the lower one to the row before, so the ranges
        // join without gap or overlap. Regular has limits 350 and 425: 350 is still Light, 351 to
        // 425 Regular, and 426 News.
        if (lo < w && w <= hi)
            return kCanonicalWeights[i].name;
    }
    return "Regular";
}

std::string Font::uniName(unsigned int code, bool readable)
{
    if (readable)
        return Nametable::T.name(code);
    char buf[16];
    // Codes below 0x10000 get four hex digits and higher ones six: 0x41 becomes uni0041 and
    // 0x1F600 becomes u01F600. Even eight digits fit the buffer.
    if (code < 0x10000)
        std::snprintf(buf, sizeof buf, "uni%.4X", code);
    else
        std::snprintf(buf, sizeof buf, "u%.6X", code);
    return buf;
}

// Needs an exact match and returns the table position, so "family" gives 1; an unknown key gives
// -1.
int Font::nameID(const std::string& key)
{
    for (int i = 0; i < 23; ++i)
        if (key == kNameKeys[i])
            return i;
    return -1;
}

// The reverse of nameID: 1 gives "family", and an id above 22 gives an empty string.
std::string Font::nameKey(unsigned int id)
{
    return id > 22 ? std::string() : kNameKeys[id];
}

// Returns the whole group holding the suffix, the suffix itself included, or null if no group has
// it. The groups are static, so the pointer stays valid and the caller must not free it.
const std::vector<std::string>* Font::find_suffix_alternatives(const std::string& suffix)
{
    for (const std::vector<std::string>& group : suffixGroups())
        for (const std::string& s : group)
            if (s == suffix)
                return &group;
    return nullptr;
}

} // namespace ts
