// Name decomposition into code points and the direction of a code point from its Unicode script.
#include "tessaron/core/TextDirection.h"

#include "tessaron/core/Nametable.h"
#include "tessaron/support/Strings.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cstring>

namespace ts {

namespace {

// Turns glyph names into code points through Nametable::T and derives a writing direction from the
// ICU script of a code point. get_direction_name joins the two: it lets name2unicode decompose the
// name into a list and asks get_direction about the codes. Both 0xFFFFFFFF and 0xFFFF stand for
// "no code" throughout.
bool found(uint32_t c) { return c != 0xFFFFFFFFu && c != 0xFFFF; }

bool isRightToLeftScript(const char* code)
{
    static const char* const rtl[] = {"Arab", "Hebr", "Syrc", "Thaa", "Cprt", "Khar", "Mand", "Mero", "Nkoo",
                                      "Orkh", "Phnx", "Lydi", "Armi", "Avst", "Mani", "Phli", "Phlp", "Prti",
                                      "Samr", "Sarb", "Mend", "Merc", "Narb", "Nbat", "Palm", "Hatr", "Adlm",
                                      "Rohg", "Sogd", "Sogo", "Elym", "Chrs", "Yezi", "Ougr"};
    // ICU returns null as the short name of an invalid script code.
    if (!code)
        return false;
    for (const char* s : rtl)
        if (std::strcmp(s, code) == 0)
            return true;
    return false;
}

} // namespace

// Looks up the whole name first, so a joined name that the table knows gives a single code.
// Otherwise "f_i.liga" is cut to "f_i" and looked up as "f" and "i". Pass an empty list: codes are
// appended, and the front of the list is returned.
uint32_t name2unicode(const std::string& name, bool decompose, std::list<uint32_t>* codes)
{
    if (name.empty())
        return 0xFFFFFFFFu;
    uint32_t last = Nametable::T.unc(name);
    if (found(last)) {
        if (codes)
            codes->push_back(last);
        return last;
    }
    if (decompose) {
        std::string base = name;
        size_t dot = name.find('.');
        if (dot != std::string::npos && dot > 0)
            base = name.substr(0, dot);
        std::list<std::string> parts;
        str_split(base, parts, "_", true);
        for (std::string part : parts) {
            if (part[0] == '.')
                part.clear(); // only a name that begins with the dot gets here
            // Keeps "uni" and four digits, so "uni06440627" is looked up as "uni0644".
            if (part.size() >= 10 && part.compare(0, 3, "uni") == 0)
                part.resize(7);
            last = Nametable::T.unc(part);
            if (!found(last)) {
                // Searching from index 1 leaves at least one character before "small": "Asmall"
                // becomes "A".
                size_t small = part.size() >= 5 ? part.find("small", 1) : std::string::npos;
                if (small == std::string::npos)
                    continue;
                last = Nametable::T.unc(part.substr(0, small));
                if (!found(last))
                    continue;
            }
            if (!codes)
                return last;
            codes->push_back(last);
        }
    }
    // A later part that failed does not hide an earlier hit; with no hit at all, the last failed
    // lookup is returned.
    if (codes && !codes->empty())
        return codes->front();
    return last;
}

TextDirection get_direction(uint32_t code)
{
    if (code == 0xFFFFFFFFu || code == 0xFFFF)
        return tdNone;
    int script = u_getIntPropertyValue(static_cast<UChar32>(code), UCHAR_SCRIPT);
    // Scripts outside the table count as left-to-right, including Common, the script of digits.
    return isRightToLeftScript(uscript_getShortName(static_cast<UScriptCode>(script))) ? tdRightToLeft
                                                                                        : tdLeftToRight;
}

TextDirection get_direction_name(const std::string& name)
{
    std::list<uint32_t> codes;
    if (!found(name2unicode(name, true, &codes)))
        return tdNone;
    // name2unicode lists only codes it found, so the first one already decides.
    for (uint32_t c : codes) {
        TextDirection d = get_direction(c);
        if (d != tdNone)
            return d;
    }
    return tdNone;
}

} // namespace ts
