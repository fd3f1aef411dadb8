// INF files: the installation values that travel beside a Type 1 font.
#include <iomanip>

#include "tessaron/support/Strings.h"
#include "tessaron/t1/AFMData.h"

namespace t1 {

// Removes at most one parenthesis from each end, so "(Abc)" gives Abc; null gives an empty string.
std::string AFMProcess::stripParents(char const* word)
{
    std::string w = word ? word : "";
    if (!w.empty() && w.front() == '(') w.erase(0, 1);
    if (!w.empty() && w.back() == ')') w.pop_back();
    return w;
}

std::ostream& AFMProcess::writeINF(std::ostream& o)
{
    if (!data) return o;
    AFMData const& d = *data;
    std::string const& nl = newline;
    o.precision(precision);
    auto text = [&](char const* key, std::string const& v) {
        if (!v.empty()) o << key << " (" << v << ")" << nl;
    };
    text("FontName", d.fontName);
    text("FullName", d.fullName);
    text("AppleName", d.appleName);
    text("FamilyName", d.familyName);
    text("Version", d.version);
    if (d.monospaced) o << "IsFixedPitch true" << nl;
    char const* set = "custom";
    char const* encoding = "SpecificEncoding";
    bool pi = true;
    // The encoding type decides first: a font with the standard encoding is never marked Pi,
    // whatever its character set. For font-specific encodings, 238 and 204 choose their own file
    // names and keep Pi true, 0 keeps the custom names with Pi false, and other values keep all
    // three defaults.
    if (d.encodingType != 2) {
        set = "isoadobe", encoding = "StandardEncoding", pi = false;
    } else if (d.windowsCharSet == 238) {
        set = "ce.cs", encoding = "ce.enc";
    } else if (d.windowsCharSet == 204) {
        set = d.italic ? "cyrillicit.cs" : "cyrillicreg.cs", encoding = "cyrillic.enc";
    } else if (d.windowsCharSet == 0) {
        pi = false;
    }
    o << "CharacterSet (" << set << ")" << nl << "Encoding (" << encoding << ")" << nl << "Pi "
      << (pi ? "true" : "false") << nl;
    // A negative zero also compares equal to 0, so it is written as 0 and not as -0.
    if (d.italicAngle == 0)
        o << "ItalicAngle 0" << nl;
    else
        o << "ItalicAngle " << d.italicAngle << nl;
    o << "CapHeight " << d.capsHeight << nl << "UnderlinePosition " << d.underlinePosition << nl
      << "UnderlineThickness " << d.underlineThickness << nl;
    if (d.stdVW) o << "StemWidth " << d.stdVW << nl;
    // boolalpha, like the precision above, stays set on the caller's stream after the return.
    o << "Serif " << std::boolalpha << d.serif << nl;
    // One name serves three keys, but loadINF takes it back from MSMenuName alone.
    if (!d.menuName.empty())
        for (char const* key : {"MSMenuName", "VPMenuName", "WORDMenuName"}) o << key << " (" << d.menuName << ")" << nl;
    if (d.appleFondId) o << "AppleFONDID " << d.appleFondId << nl;
    o << "VPStyle (" << (d.bold && d.italic ? "T" : d.bold ? "B" : d.italic ? "I" : "N") << ")" << nl;
    o << "WindowsCharSet " << static_cast<unsigned>(d.windowsCharSet) << nl;
    o << "WindowsFirstChar 32" << nl << "WindowsLastChar 255" << nl;
    return o;
}

// Returns true whenever the input could be read at all, even if no key was recognised. Unknown
// words are passed over one at a time.
bool AFMProcess::loadINF()
{
    if (!input || !input->good() || !data) return false;
    std::istream& in = *input;
    AFMData& d = *data;
    auto word = [&]() {
        std::string w;
        in >> std::setw(253) >> w;
        return w;
    };
    auto is = [](std::string const& a, char const* b) { return ts::iequals(a, std::string(b)); };
    while (in.good()) {
        std::string w = word();
        if (w.empty()) break;
        if (is(w, "MSMenuName")) {
            d.menuName = stripParents(word().c_str());
        } else if (is(w, "AppleName")) {
            d.appleName = stripParents(word().c_str());
        } else if (is(w, "WindowsCharSet")) {
            unsigned v = 0;
            // Read into a local because a failed extraction overwrites its variable; the stored
            // value survives, and the failed stream ends the loop.
            if (in >> v) d.windowsCharSet = static_cast<int>(v);
        } else if (is(w, "AppleFONDID")) {
            uint32_t v = 0;
            if (in >> v) d.appleFondId = v;
        } else if (is(w, "isFixedPitch")) {
            d.monospaced = is(word(), "true");
        } else if (is(w, "Serif")) {
            d.serif = is(word(), "true");
        } else if (is(w, "VPStyle")) {
            d.bold = d.italic = false;
            // The parentheses match no letter, so they need no stripping. Letters add up: "(BI)"
            // sets both flags just as "(T)" does, while N clears them.
            for (char c : word()) {
                if (c == 'B') d.bold = true;
                if (c == 'I') d.italic = true;
                if (c == 'N') d.bold = d.italic = false;
                if (c == 'T') d.bold = d.italic = true;
            }
        }
    }
    return true;
}

}  // namespace t1
