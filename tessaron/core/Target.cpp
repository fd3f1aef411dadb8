// Style-name analysis (word tables, detectors, value checks) and the name builders with their length limits.
#include "tessaron/core/Target.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/support/Strings.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

// Analyses and builds font style names with three word tables that link each spelling to a value
// and to shorter forms. A Target made from a style or from separate values is first normalised by
// verifyValues, which replaces unknown words by ones derived from the numbers and flags. The
// static detectors go the other way and search free text for table words. The name builders join
// the words and, when the result is too long, move step by step to shorter forms.
const char* const FILTER_PSN = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";

// Row order matters. Text search runs from the last row, so compound words must stand below the
// simple words they contain: "Extra Bold" has to be tried before "Bold". Exact lookup runs from
// the first row instead. Canonical rows supply the words calculateWeight can return, one row for
// each value.
const std::vector<StyleWordRow> dataWeights = {
    {true, {"Thin", "Thin", "Th"}, 100, 0},
    {true, {"Light", "Light", "Lt"}, 300, 0},
    {true, {"Regular", "Reg", "Rg"}, 400, 0},
    {false, {"Roman", "Rmn", "Rm"}, 400, 0},
    {false, {"Normal", "Norm", "Nm"}, 400, 0},
    {false, {"Plain", "Plain", "Pl"}, 400, 0},
    {false, {"Book", "Book", "Bk"}, 400, 0},
    {true, {"News", "News", "Nw"}, 450, 0},
    {true, {"Medium", "Med", "Md"}, 500, 0},
    {true, {"Bold", "Bold", "Bd"}, 700, 0},
    {false, {"Ultra", "Ultra", "Ult"}, 800, 0},
    {true, {"Black", "Black", "Blk"}, 900, 0},
    {true, {"Heavy", "Heavy", "Hv"}, 850, 0},
    {false, {"Fat", "Fat", "Fat"}, 900, 0},
    {false, {"UltraThin", "UltTh", "UTh"}, 100, 0},
    {false, {"UltraLight", "UltLt", "ULt"}, 200, 0},
    {true, {"ExtraLight", "ExtLt", "XLt"}, 200, 0},
    {false, {"ExtraLight", "ExtLt", "XLt"}, 200, 0},
    {true, {"SemiLight", "SemLt", "SmLt"}, 350, 0},
    {false, {"DemiLight", "DemLt", "DmLt"}, 350, 0},
    {false, {"Demilight", "DemLt", "DmLt"}, 350, 0},
    {false, {"Semilight", "SemLt", "SmLt"}, 350, 0},
    {false, {"DemiBold", "DemBd", "DmBd"}, 600, 0},
    {false, {"Demibold", "DemBd", "DmBd"}, 600, 0},
    {true, {"SemiBold", "SemBd", "SmBd"}, 600, 0},
    {false, {"Semibold", "SemBd", "SmBd"}, 600, 0},
    {true, {"ExtraBold", "ExtBd", "XBd"}, 800, 0},
    {false, {"Extrabold", "ExtBd", "XBd"}, 800, 0},
    {false, {"UltraBold", "UltBd", "UBd"}, 800, 0},
    {false, {"Ultrabold", "UltBd", "UBd"}, 800, 0},
    {true, {"ExtraBlack", "ExtBlk", "XBlk"}, 950, 0},
    {false, {"UltraBlack", "UltBlk", "UBlk"}, 950, 0},
    {false, {"Ultra Thin", "UltTh", "UTh"}, 100, 0},
    {false, {"Ultra Light", "UltLt", "ULt"}, 200, 0},
    {false, {"Extra Light", "ExtLt", "XLt"}, 200, 0},
    {false, {"Demi Light", "DemLt", "DmLt"}, 350, 0},
    {false, {"Semi Light", "SemLt", "SmLt"}, 350, 0},
    {false, {"Demi Bold", "DemBd", "DmBd"}, 600, 0},
    {false, {"Semi Bold", "SemBd", "SmBd"}, 600, 0},
    {false, {"Extra Bold", "ExtBd", "XBd"}, 800, 0},
    {false, {"Ultra Bold", "UltBd", "UBd"}, 800, 0},
    {false, {"Extra Black", "ExtBlk", "XBlk"}, 950, 0},
    {false, {"Ultra Black", "UltBlk", "UBlk"}, 950, 0},
};

// The empty shortest forms of Normal and Monospaced let the word vanish from a shortened name.
// They also make an empty word match the Normal row in findRow. calculateWidth addresses rows 0 to
// 52 by index, so the table must not drop below 53 rows.
const std::vector<StyleWordRow> dataWidths = {
    {false, {"Wide", "Wide", "Wd"}, 6, 0},
    {true, {"Expanded", "Exp", "Ex"}, 7, 0},
    {false, {"Extended", "Extd", "Ex"}, 7, 0},
    {false, {"Extended", "Ext", "Ex"}, 7, 0},
    {false, {"Compact", "Comp", "Cm"}, 4, 0},
    {false, {"Compressed", "Comp", "Cm"}, 2, 0},
    {true, {"Condensed", "Cond", "Cn"}, 3, 0},
    {true, {"UltraCondensed", "UltCond", "UCn"}, 1, 0},
    {false, {"Ultra Condensed", "UltCond", "UCn"}, 1, 0},
    {false, {"Ultra Condensed", "UltraCond", "UCn"}, 1, 0},
    {false, {"Ultra-condensed", "UltCond", "UCn"}, 1, 0},
    {false, {"Ultra Compressed", "UltComp", "UCm"}, 1, 0},
    {true, {"ExtraCondensed", "ExtCond", "XCn"}, 2, 0},
    {false, {"Extra Condensed", "ExtCond", "XCn"}, 2, 0},
    {false, {"Extra Condensed", "ExtraCond", "XCn"}, 2, 0},
    {false, {"Extra-condensed", "ExtCond", "XCn"}, 2, 0},
    {false, {"Extra Narrow", "ExtNar", "XNr"}, 3, 0},
    {false, {"Extra-narrow", "ExtNar", "XNr"}, 3, 0},
    {true, {"SemiCondensed", "SemCond", "SmCn"}, 4, 0},
    {false, {"Semi Condensed", "SemCond", "SmCn"}, 4, 0},
    {false, {"Semi Condensed", "SemCond", "SmCn"}, 4, 0},
    {false, {"Semi Condensed", "SemiCond", "SmCn"}, 4, 0},
    {false, {"Semi-condensed", "SemCond", "SmCn"}, 4, 0},
    {false, {"Narrow", "Narrow", "Nr"}, 4, 0},
    {true, {"Normal", "Normal", ""}, 5, 0},
    {true, {"SemiExpanded", "SemExp", "SmEx"}, 6, 0},
    {false, {"Semi Expanded", "SemExp", "SmEx"}, 6, 0},
    {false, {"Semi-expanded", "SemExp", "SmEx"}, 6, 0},
    {false, {"Semi Extended", "SemExp", "SmEx"}, 6, 0},
    {false, {"Semi Extended", "SemiExp", "SmEx"}, 6, 0},
    {false, {"Semi-extended", "SemExp", "SmEx"}, 6, 0},
    {true, {"ExtraExpanded", "ExtExp", "XEx"}, 8, 0},
    {false, {"Ultra Wide", "UltWd", "UWd"}, 8, 0},
    {false, {"UltraWide", "UltWd", "UWd"}, 8, 0},
    {false, {"Extra Expanded", "ExtExp", "XEx"}, 8, 0},
    {false, {"Extra-expanded", "ExtExp", "XEx"}, 8, 0},
    {false, {"Extra Extended", "ExtExt", "XEx"}, 8, 0},
    {false, {"Extra Extended", "ExtraExt", "XEx"}, 8, 0},
    {false, {"Extra-extended", "ExtExt", "XEx"}, 8, 0},
    {true, {"UltraExpanded", "UltExp", "UEx"}, 9, 0},
    {false, {"Ultra Expanded", "UltExp", "UEx"}, 9, 0},
    {false, {"Ultra-expanded", "UltExp", "UEx"}, 9, 0},
    {false, {"Ultra Extended", "UltExt", "UEx"}, 9, 0},
    {false, {"Ultra Extended", "UltraExt", "UEx"}, 9, 0},
    {false, {"Ultra-extended", "UltExt", "UEx"}, 9, 0},
    {true, {"Monospaced", "Mono", ""}, 5, 1},
    {false, {"Mono UltCond", "MonoUCn", "UCn"}, 1, 1},
    {false, {"Mono ExtCond", "MonoXCn", "XCn"}, 2, 1},
    {false, {"Mono Cond", "MonoCn", "Cn"}, 3, 1},
    {false, {"Mono SemCond", "MonoSmCn", "SmCn"}, 4, 1},
    {false, {"Mono SemExp", "MonoSmEx", "SmEx"}, 6, 1},
    {false, {"Mono Exp", "MonoEx", "Ex"}, 7, 1},
    {false, {"Mono ExtExp", "MonoXEx", "XEx"}, 8, 1},
    {false, {"Mono UltExp", "MonoUEx", "UEx"}, 9, 1},
};

// Plain is not a row here, so looking it up gives -1. Upright is the one row with a negative
// value, which makeSGN uses to leave it out.
const std::vector<StyleWordRow> dataSlopes = {
    {false, {"Upright", "Upri", "Upr"}, -1, -1},
    {true, {"Italic", "Ita", "It"}, 0, 1},
    {false, {"Cursive", "Curs", "Cur"}, 0, 1},
    {false, {"Kursiv", "Kurs", "Kur"}, 0, 1},
    {false, {"Inclined", "Incli", "Inc"}, 0, 1},
    {true, {"Oblique", "Obliq", "Obl"}, 9, 1},
    {false, {"Sloped", "Slop", "Slo"}, 9, 1},
    {false, {"Slanted", "Slant", "Sla"}, 9, 1},
};

namespace {

// First row (in row order) with a form equal to the word, full before short before shortest.
int findRow(const std::vector<StyleWordRow>& table, const std::string& word, int* form)
{
    // Where rows share a form, the upper one wins: "Comp" gives Compact with value 4, not
    // Compressed with 2.
    for (size_t r = 0; r < table.size(); ++r)
        for (int f = 0; f < 3; ++f)
            if (ts::iequals(table[r].forms[f], word)) {
                if (form)
                    *form = f;
                return int(r);
            }
    return -1;
}

bool inTable(const std::vector<StyleWordRow>& table, const std::string& word)
{
    return findRow(table, word, nullptr) >= 0;
}

// Text search: form by form, rows from the last; the first form found anywhere wins.
int findInText(const std::vector<StyleWordRow>& table, const std::string& text, size_t& at, size_t& length)
{
    // The form loop is the outer one, so a full word anywhere in the text beats an abbreviation
    // from any row. The search is case-sensitive, unlike findRow.
    for (int f = 0; f < 3; ++f)
        for (int r = int(table.size()) - 1; r >= 0; --r) {
            const char* form = table[size_t(r)].forms[f];
            // An empty form would be found at position 0 of every text and has to be skipped.
            if (!*form)
                continue;
            const size_t p = text.find(form);
            if (p != std::string::npos) {
                at = p;
                length = std::strlen(form);
                return r;
            }
        }
    return -1;
}

int takeOut(const std::vector<StyleWordRow>& table, std::string& text)
{
    size_t at = 0, length = 0;
    const int r = findInText(table, text, at, length);
    // Only the one match is erased and the spaces around it stay: "Extra Bold Italic" becomes "
    // Italic".
    if (r >= 0)
        text.erase(at, length);
    return r;
}

void join(std::string& name, const std::string& part)
{
    if (part.empty())
        return;
    if (!name.empty())
        name += ' ';
    name += part;
}

std::string cut(const std::string& s, int limit)
{
    // The limit counts bytes, not characters; a negative limit returns the text whole.
    return limit >= 0 && s.size() > size_t(limit) ? s.substr(0, size_t(limit)) : s;
}

bool longer(const std::string& s, int limit)
{
    // A negative limit turns into a huge number in the cast, and the second test makes the answer
    // false in any case. A text exactly as long as the limit is not longer.
    return s.size() > size_t(unsigned(limit)) && limit >= 0;
}

// One shortening step of a word through its table; a word in no row becomes empty.
std::string shorterWord(const std::vector<StyleWordRow>& table, const std::string& word)
{
    int form = 0;
    const int r = findRow(table, word, &form);
    if (r < 0)
        return std::string();
    // The index stops at the shortest form, so repeated calls settle there: "SemiBold" gives
    // "SemBd", then "SmBd", and then "SmBd" again.
    return table[size_t(r)].forms[std::min(form + 1, 2)];
}

// Replaces the first form `step` found (rows from the last) by the next form.
void shortenOne(const std::vector<StyleWordRow>& table, std::string& text, int step)
{
    for (int r = int(table.size()) - 1; r >= 0; --r) {
        const std::string form = table[size_t(r)].forms[step];
        if (form.empty())
            continue;
        const size_t p = text.find(form);
        if (p == std::string::npos)
            continue;
        // Step 2 has no further form to move to and keeps the first two bytes of the shortest one.
        // Over steps 0, 1 and 2 "SemiBold" becomes "SemBd", "SmBd" and "Sm".
        const std::string by = step < 2 ? std::string(table[size_t(r)].forms[step + 1]) : form.substr(0, 2);
        text.replace(p, form.size(), by);
        // One replacement ends the call, so other words of the same table stay as they are until a
        // later step.
        return;
    }
}

} // namespace

int findSlope(const std::string& word, int* form)
{
    return findRow(dataSlopes, word, form);
}

int shortenTSN(std::string& tsn, int step)
{
    // A step outside 0 to 2 would index past the three forms, so the text is left untouched.
    if (step < 0 || step > 2)
        return step + 1;
    shortenOne(dataSlopes, tsn, step);
    shortenOne(dataWidths, tsn, step);
    shortenOne(dataWeights, tsn, step);
    return step + 1;
}

std::u32string to_utf32(const std::string& s)
{
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of continuation bytes, and -1 marks a byte that cannot
        // start a sequence.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence running past the end is rejected. Any error discards the whole result, so
        // callers cannot tell malformed input from an empty string.
        if (n < 0 || i + size_t(n) >= s.size())
            return std::u32string();
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d >> 6) != 2)
                return std::u32string();
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) |
            // 0x29 = 0xE9.
            cp = (cp << 6) | (d & 0x3F);
        }
        const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // The minimum for each length rejects overlong encodings; surrogates and values above
        // 0x10FFFF are not valid code points either.
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::u32string();
        out += cp;
        i += size_t(n) + 1;
    }
    return out;
}

std::string to_utf8(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s) {
        // As in to_utf32, one invalid code point empties the whole result.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::string();
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

Target::Target(const ts::Style* style)
{
    // Without a style the members keep their defaults and verifyValues is not run, so the words
    // stay empty.
    if (!style)
        return;
    const ts::StyleNames& n = style->names;
    tfn = n.tfn;
    tsn = n.tsn;
    sgn = n.sgn;
    psn = n.psn;
    ffn = n.ffn;
    weight = n.weight;
    width = n.width;
    slope = n.slope;
    other = n.other;
    flags = (style->flags.italic ? 1 : 0) | (style->flags.bold ? 2 : 0);
    weightValue = style->metrics.weight;
    widthValue = style->metrics.width;
    monospaced = false;
    verifyValues();
}

Target::Target(const std::string& tfn_, const std::string& tsn_, const std::string& sgn_, const std::string& psn_,
               const std::string& ffn_, const std::string& weight_, const std::string& width_,
               const std::string& slope_, const std::string& other_, int flags_, double weightValue_,
               double widthValue_, bool monospaced_)
    : tfn(tfn_), tsn(tsn_), sgn(sgn_), psn(psn_), ffn(ffn_), weight(weight_), width(width_), slope(slope_),
      other(other_), flags(flags_), weightValue(weightValue_), widthValue(widthValue_), monospaced(monospaced_)
{
    verifyValues();
}

void Target::verifyValues()
{
    // A known word is kept even when it disagrees with the number: "Bold" stays with a weight
    // value of 400. Only a word missing from the table is derived from the value.
    if (!inTable(dataWeights, weight))
        weight = calculateWeight();
    // An empty width counts as known because it equals the empty form of Normal, so it passes
    // through here unchanged; makeTSN fills it later.
    if (!inTable(dataWidths, width))
        width = calculateWidth();
    // Plain is in no slope row, so it is always decided again from the flags and turns into Italic
    // when bit 0 is set.
    if (findSlope(slope, nullptr) < 0)
        slope = (flags & 1) ? "Italic" : "Plain";
    // A word that already belongs to weight, width or slope would repeat that part in the built
    // names.
    if (inTable(dataWeights, other) || inTable(dataWidths, other) || findSlope(other, nullptr) >= 0)
        other.clear();
}

std::string Target::calculateWeight() const
{
    const double w = weightValue;
    if (w < 0)
        return "Regular";
    if (w <= 50)
        return "Thin";
    if (w >= 950)
        return "ExtraBlack";
    std::vector<WeightName> list;
    for (const StyleWordRow& r : dataWeights)
        if (r.canonical)
            list.push_back({r.forms[0], r.value});
    // The midpoint search below needs ascending weights, and the table is not in that order: Black
    // with 900 stands above Heavy with 850.
    std::stable_sort(list.begin(), list.end(),
                     [](const WeightName& a, const WeightName& b) { return a.weight < b.weight; });
    for (size_t i = 0; i < list.size(); ++i) {
        const double next = i + 1 < list.size() ? list[i + 1].weight : 1000;
        // Each word reaches up to and including the midpoint to the next one. Between Regular 400
        // and News 450 the border is 425, so 425 gives Regular and 430 gives News.
        if (w <= (list[i].weight + next) / 2)
            return list[i].word;
    }
    return "Regular";
}

std::string Target::calculateWidth() const
{
    const double w = widthValue;
    if (w == 0)
        return monospaced ? "Monospaced" : "Normal";
    if (w > 9)
        return monospaced ? "Mono UltExp" : "UltraExpanded";
    for (size_t r = 0; r <= 52; ++r) {
        const StyleWordRow& row = dataWidths[r];
        // The lower bound is exclusive and the upper one inclusive, so a half value belongs to the
        // narrower class: 4.5 gives SemiCondensed, not Normal. Values at or below 0.5, other than
        // the 0 handled above, match no row and end as Normal.
        if (row.canonical && row.value - 0.5 < w && w <= row.value + 0.5)
            return row.forms[0];
    }
    return "Normal";
}

int Target::detectWeight(const std::string& text)
{
    size_t at, length;
    const int r = findInText(dataWeights, text, at, length);
    return r < 0 ? 0 : int(dataWeights[size_t(r)].value);
}

int Target::detectWidth(const std::string& text, bool& mono)
{
    std::string copy = text;
    // The weight word goes first because parts of it can read as a width: in "ExtraBold" the short
    // form "Ext" would be found as Extended, class 7.
    takeOut(dataWeights, copy);
    if (copy.empty())
        return 0;
    size_t at, length;
    const int r = findInText(dataWidths, copy, at, length);
    if (r < 0)
        return 0;
    // mono is written only on a hit; the returns of 0 above leave the caller's value alone.
    mono = dataWidths[size_t(r)].extra != 0;
    return int(dataWidths[size_t(r)].value);
}

bool Target::detectItalic(const std::string& text)
{
    if (text.empty())
        return false;
    // Here the rows form the outer loop, again from the last, so Upright in the first row is tried
    // last. "Upright Italic" therefore counts as italic.
    for (int r = int(dataSlopes.size()) - 1; r >= 0; --r)
        for (int f = 0; f < 3; ++f) {
            const char* form = dataSlopes[size_t(r)].forms[f];
            if (*form && text.find(form) != std::string::npos)
                return dataSlopes[size_t(r)].extra > 0;
        }
    return false;
}

std::string Target::detectOther(const std::string& text)
{
    if (text.empty())
        return std::string();
    std::string copy = text;
    // One weight, one width and one slope word are removed in turn, and what remains is the
    // answer: "Bold Condensed Italic Alt" leaves "Alt".
    takeOut(dataWeights, copy);
    if (copy.empty())
        return copy;
    takeOut(dataWidths, copy);
    if (copy.empty())
        return copy;
    takeOut(dataSlopes, copy);
    // A rest of a single byte is dropped; the length is taken before the spaces are trimmed.
    if (copy.size() < 2)
        return std::string();
    const size_t b = copy.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    const size_t e = copy.find_last_not_of(' ');
    return copy.substr(b, e - b + 1);
}

std::string Target::makeTSN(int limit)
{
    // Missing words are stored back into the members, so this builder changes the Target, unlike
    // the const ones below.
    if (width.empty())
        width = calculateWidth();
    if (weight.empty())
        weight = calculateWeight();
    if (slope.empty())
        slope = calculateSlope();
    // Default words are left out of the name, and "Regular" stands in when nothing else remains.
    std::string w = ts::iequals(weight, "Regular") ? std::string() : weight;
    std::string d = ts::iequals(width, "Normal") ? std::string() : width;
    std::string s = ts::iequals(slope, "Plain") ? std::string() : slope;
    std::string name;
    join(name, w);
    join(name, d);
    join(name, s);
    join(name, other);
    if (name.empty())
        name = "Regular";
    // The first pass already drops the other word, as only weight, width and slope are joined
    // again. With a limit of 20, "SemiBold Condensed Italic" at 25 bytes becomes "SemBd Cond Ita".
    // The result is not cut, so it can still exceed the limit after two passes.
    for (int pass = 0; pass < 2 && longer(name, limit); ++pass) {
        w = shorterWord(dataWeights, w);
        d = shorterWord(dataWidths, d);
        s = shorterWord(dataSlopes, s);
        name.clear();
        join(name, w);
        join(name, d);
        join(name, s);
    }
    return name;
}

std::string Target::makeFFN(int limit) const
{
    std::string style = tsn, name;
    join(name, tfn);
    join(name, style);
    for (int step = 0; step < 3 && longer(name, limit); ++step) {
        // Shortening works on a copy of tsn and builds on the previous step. The family name is
        // not abbreviated and loses bytes only in the final cut.
        shortenTSN(style, step);
        name.clear();
        join(name, tfn);
        join(name, style);
    }
    return cut(name, limit);
}

std::string Target::makePSN(int limit) const
{
    const std::string family = filterPSN(tfn);
    std::string style = tsn;
    const std::string stylePart = filterPSN(style);
    if (stylePart.empty())
        return cut(family, limit);
    std::string name = family + "-" + stylePart;
    for (int step = 0; step < 3 && longer(name, limit); ++step) {
        shortenTSN(style, step);
        // The unfiltered style is shortened and filtered afterwards, because filtering removes the
        // spaces that rows such as "Semi Bold" need to match. The hyphen is added outside the
        // filter, which does not allow it.
        name = family + "-" + filterPSN(style);
    }
    return cut(name, limit);
}

std::string Target::makeSGN(int limit, bool withSlope) const
{
    std::string name;
    // k picks the short forms first and the shortest ones only if the name is too long: "My Sans
    // Light Cond", then "My Sans Lt Cn". The second result is returned even if it is over the
    // limit.
    for (int k = 1; k <= 2; ++k) {
        name = tfn;
        const int wr = findRow(dataWeights, weight, nullptr);
        // Words with value 400 or 700 are left out, so Book and Roman disappear from this name
        // just as Regular and Bold do.
        if (wr >= 0 && dataWeights[size_t(wr)].value != 400 && dataWeights[size_t(wr)].value != 700)
            join(name, dataWeights[size_t(wr)].forms[k]);
        const int dr = findRow(dataWidths, width, nullptr);
        if (dr >= 0 && dataWidths[size_t(dr)].value != 5)
            join(name, dataWidths[size_t(dr)].forms[k]);
        if (withSlope) {
            const int sr = findSlope(slope, nullptr);
            if (sr >= 0 && dataSlopes[size_t(sr)].value >= 0)
                join(name, dataSlopes[size_t(sr)].forms[k]);
        }
        join(name, other);
        if (!longer(name, limit))
            break;
    }
    return name;
}

int Target::makeSLV() const
{
    int italic = 0;
    if (!slope.empty()) {
        unsigned long length = 0;
        int value = 0;
        if (ts::Font::knownSlope(slope, length, value) >= 0 && value != 0)
            italic = 1;
    }
    // Bold comes from the weight value, not from the flags: above 650 up to and including 750. The
    // result has italic in bit 0 and bold in bit 1, so weight 700 with a slanted slope gives 3.
    const int bold = weightValue > 650 && weightValue <= 750 ? 1 : 0;
    return italic + 2 * bold;
}

std::string Target::filterAllowed(const std::string& text, const char* allowed)
{
    const std::u32string cps = to_utf32(text);
    std::string out;
    // Zero is excluded because strchr would find the terminator of the allowed list.
    auto ok = [allowed](char32_t c) { return c != 0 && c < 256 && std::strchr(allowed, int(c)) != nullptr; };
    for (char32_t c : cps) {
        if (ok(c)) {
            out += char(c);
            continue;
        }
        // A character that is not allowed is replaced by the first character of its Unicode
        // decomposition if that one is allowed, so é becomes e. Without a decomposition it is
        // dropped.
        const QString d = QChar::decomposition(uint(c));
        if (d.isEmpty())
            continue;
        // The decomposition is UTF-16, so a first character beyond 0xFFFF has to be joined from
        // two surrogates.
        const uint first = d.at(0).isHighSurrogate() && d.size() > 1 ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                                                                      : d.at(0).unicode();
        if (ok(first))
            out += char(first);
    }
    return out;
}
