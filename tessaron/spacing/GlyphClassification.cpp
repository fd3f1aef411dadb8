// Glyph classes by Unicode value and name.
#include "tessaron/spacing/GlyphClassification.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TextDirection.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>

namespace ts {

namespace {

// Sorts glyphs into classes by asking ICU about their code points. anyValue tries every Unicode
// value of a glyph, firstCode supplies a single code and falls back on the name, and classify
// joins the two for the simple yes-or-no questions. context builds on the same helpers to choose
// neighbour glyphs, with small capitals decided first by isSmallcaps, from the name alone. Nothing
// is stored between calls, and the public functions test for a null glyph before they use it.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Both 0xFFFFFFFF and 0xFFFF count as no character. Callers test this before the cast to UChar32,
// which is signed and would turn the first into -1.
bool isCode(uint32_t c)
{
    return c != kNone && c != 0xFFFF;
}

template <class Test>
bool anyValue(const Glyph* g, Test test)
{
    for (uint32_t u : g->unicodes)
        if (u != kNone && test(UChar32(u)))
            return true;
    return false;
}

// The first Unicode value, or without any the code point the name stands for.
uint32_t firstCode(const Glyph* g, bool decompose)
{
    return g->unicodes.empty() ? name2unicode(g->name, decompose) : g->unicodes.front();
}

// One matching value is enough. The name matters only for a glyph without Unicode values, since
// otherwise firstCode returns a value that anyValue has already tested.
template <class Test>
bool classify(const Glyph* g, Test test, bool decompose)
{
    if (!g)
        return false;
    if (anyValue(g, test))
        return true;
    const uint32_t c = firstCode(g, decompose);
    return isCode(c) && test(UChar32(c));
}

bool lowercaseName(const std::string& base)
{
    if (base.empty())
        return false;
    const uint32_t c = Nametable::T.unc(base);
    return isCode(c) && u_isULowercase(UChar32(c));
}

// The list is not in ascending order (0x0184 stands before 0x0183), so isTall searches it from end
// to end; a binary search would miss entries.
const uint32_t kAscenders[] = {
    0x0062, 0x0064, 0x0066, 0x0068, 0x006B, 0x006C, 0x00FE, 0x010F, 0x0111, 0x0125, 0x0127, 0x0137, 0x013A, 0x013C,
    0x013E, 0x0140, 0x0142, 0x0180, 0x0182, 0x0184, 0x0183, 0x0185, 0x018B, 0x018C, 0x0190, 0x0194, 0x0196, 0x0197,
    0x0199, 0x019A, 0x019B, 0x01C0, 0x01C1, 0x01C2, 0x01C6, 0x01C9, 0x01E9, 0x01F3, 0x01F7, 0x021F, 0x0221, 0x0223,
    0x0253, 0x0256, 0x0257, 0x0266, 0x0267, 0x026B, 0x026C, 0x026D, 0x026E, 0x02A3, 0x02A4, 0x02AA, 0x02AB, 0x0444,
    0x0452, 0x045B, 0x0463, 0x048D, 0x049F, 0x04C0, 0x0501, 0x0500, 0x0502, 0x0503, 0x1E03, 0x1E05, 0x1E07, 0x1E0B,
    0x1E0D, 0x1E0F, 0x1E11, 0x1E13, 0x1E23, 0x1E25, 0x1E27, 0x1E29, 0x1E2B, 0x1E31, 0x1E33, 0x1E35, 0x1E37, 0x1E39,
    0x1E3B, 0x1E3D, 0x1E96, 0x1E9B, 0x2C61, 0x2C68, 0x2C6A, 0xFB00, 0xFB01, 0xFB02, 0xFB03, 0xFB04, 0xFB05, 0x03B2,
    0x03B4, 0x03B6, 0x03B8, 0x03BB, 0x03BE, 0x03E6, 0x03E4, 0x03E5, 0x03F8};
static_assert(sizeof(kAscenders) / sizeof(kAscenders[0]) == 107, "the ascender list");

} // namespace

// The values are appended to the list, which is not cleared first. stripSuffix has an effect only
// when the name has to stand in for missing values.
uint32_t glyphUnicode(const Glyph* glyph, bool stripSuffix, std::list<uint32_t>* list)
{
    if (!glyph)
        return kNone;
    if (glyph->unicodes.empty())
        return name2unicode(glyph->name, stripSuffix, list);
    if (list)
        list->insert(list->end(), glyph->unicodes.begin(), glyph->unicodes.end());
    return glyph->unicodes.front();
}

// Both outputs are reset first, so they hold defined values on every return. After a dot only the
// tail decides: "a.sc.alt" gives true with suffix ".sc" and base "a", while "a.alt" gives false
// but still reports ".alt". Without a dot, "Asmall" gives true with suffix "small" and base "A".
bool isSmallcaps(const Glyph* glyph, std::string* suffix, bool* baseIsLowercase)
{
    if (suffix)
        suffix->clear();
    if (baseIsLowercase)
        *baseIsLowercase = false;
    if (!glyph || glyph->name.empty())
        return false;
    const std::string& name = glyph->name;
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        const std::string tail = name.substr(dot);
        if (suffix)
            *suffix = tail.substr(0, tail.find('.', 1));
        if (baseIsLowercase)
            *baseIsLowercase = lowercaseName(name.substr(0, dot));
        // Plain substring tests: any suffix with the letters "sc" counts.
        for (const char* mark : {"small", "smcp", "sc", "c2sc"})
            if (tail.find(mark) != std::string::npos)
                return true;
        return false;
    }
    const size_t small = name.size() >= 5 ? name.find("small") : std::string::npos;
    if (small == std::string::npos)
        return false;
    if (suffix)
        *suffix = name.substr(small);
    if (baseIsLowercase) {
        std::string base = name.substr(0, small);
        if (!base.empty() && base.back() == '.')
            base.pop_back();
        *baseIsLowercase = lowercaseName(base);
    }
    return true;
}

std::string context(const Glyph* glyph, bool threeGlyphs, const Package* package)
{
    if (!glyph)
        return std::string();
    std::string s;
    bool lower = false;
    if (isSmallcaps(glyph, &s, &lower)) {
        // The font's own glyphs overrule the case guessed from the base name: for suffix ".sc" an
        // existing "n.sc" selects the lowercase neighbours, else an existing "H.sc" the capitals.
        // If neither exists, the guess stands.
        if (package && package->font) {
            if (package->font->findName("n" + s, false))
                lower = true;
            else if (package->font->findName("H" + s, false))
                lower = false;
        }
        if (threeGlyphs)
            return lower ? "/n" + s + "/o" + s + "/n" + s : "/H" + s + "/O" + s + "/H" + s;
        return lower ? "/n" + s : "/H" + s;
    }
    auto pick = [threeGlyphs](const char* longForm, const char* shortForm) {
        return std::string(threeGlyphs ? longForm : shortForm);
    };
    if (anyValue(glyph, [](UChar32 c) { return u_ispunct(c) != 0; }))
        return pick(".,.", ".");
    if (anyValue(glyph, [](UChar32 c) { return u_isdigit(c) != 0; }))
        return pick("OH8", "8");
    // Catches figures known by name only. It comes before the lowercase tests, and capitals are
    // what remains for everything unmatched.
    const uint32_t digit = firstCode(glyph, true);
    if (isCode(digit) && u_isdigit(UChar32(digit)))
        return pick("OH8", "8");
    if (anyValue(glyph, [](UChar32 c) { return u_isULowercase(c) != 0; }))
        return pick("non", "n");
    const uint32_t letter = firstCode(glyph, false);
    if (isCode(letter) && u_isULowercase(UChar32(letter)))
        return pick("non", "n");
    return pick("HOH", "H");
}

// Has no fallback on the name, so a glyph without Unicode values does not count as punctuation.
bool isPunctuation(const Glyph* glyph)
{
    return glyph && anyValue(glyph, [](UChar32 c) { return u_ispunct(c) != 0; });
}

bool isFigure(const Glyph* glyph)
{
    return classify(glyph, [](UChar32 c) { return u_isdigit(c) != 0; }, true);
}

bool isLowercase(const Glyph* glyph)
{
    return classify(glyph, [](UChar32 c) { return u_isULowercase(c) != 0; }, false);
}

bool isUppercase(const Glyph* glyph)
{
    if (!glyph)
        return false;
    auto test = [](UChar32 c) { return u_isUUppercase(c) != 0; };
    if (anyValue(glyph, test))
        return true;
    const uint32_t c = firstCode(glyph, false);
    if (isCode(c))
        return test(UChar32(c));
    // Reached only when neither a value nor the name gives a usable code. The first letter of the
    // base name then decides: "Foo.alt" counts as uppercase, while ".notdef" has an empty base and
    // does not.
    const std::string& name = glyph->name;
    const std::string base = name.substr(0, name.find_first_of("._"));
    if (base.size() >= 5 && base.compare(0, 4, "afii") == 0)
        return false;
    // std::isupper is undefined for negative values, which a plain char can hold for bytes above
    // 127; hence the cast.
    return !base.empty() && std::isupper(static_cast<unsigned char>(base[0])) != 0;
}

bool isTall(const Glyph* glyph)
{
    if (!glyph)
        return false;
    // Only the first code is looked up; further Unicode values of the glyph have no influence.
    const uint32_t c = firstCode(glyph, true);
    if (!isCode(c))
        return false;
    return std::find(std::begin(kAscenders), std::end(kAscenders), c) != std::end(kAscenders);
}

} // namespace ts
