// Name conversions between VOLT text and the model, and the decoding of lookup names.
#include "tessaron/opentype/VoltNames.h"

#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/support/Strings.h"

#include <set>
#include <vector>

// Converts glyph and group names between VOLT text and the model, escapes and unescapes quoted
// strings, and splits lookup names into a base name and numbers. Glyph names swap "..." and "-"
// through replaceAll, while group names are reduced to a small ASCII set on reading. On writing,
// group names go through the shared rename map in VoltOptions, so it must be filled before
// dumpTSIVGroupName can change a name.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    // Searching resumes after the inserted text, so a replacement that contains the search string
    // cannot loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string doFeaSyntaxCorrect(const std::string& text) { return volt::getTSIVGroupName(text); }

namespace volt {

bool VoltOptions::bGroupNamesAreCaseInsensitive = true;
std::map<std::string, std::string> VoltOptions::groupNamesToChange;

std::string getTSIVGlyphName(const std::string& name)
{
    std::string s = name;
    replaceAll(s, "...", "-");
    return s;
}

std::string dumpTSIVGlyphName(const std::string& name)
{
    std::string s = name;
    replaceAll(s, "-", "...");
    return s;
}

std::string getTSIVGroupName(const std::string& name)
{
    std::string s = name;
    for (char& c : s) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_';
        // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Different names
        // can merge: "a b" and "a-b" both give "a_b".
        if (!keep)
            c = '_';
    }
    return s;
}

std::string dumpTSIVGroupName(const std::string& name)
{
    auto it = VoltOptions::groupNamesToChange.find(name);
    return it == VoltOptions::groupNamesToChange.end() ? name : it->second;
}

// Finds names that differ only in case and marks their capitals: with "Abc" and "abc" present,
// "Abc" maps to "A_bc" and "abc" stays. The map is cleared first, so null groups leave it empty.
void makeGroupNamesToChange(const VoltGroups* groups, std::map<std::string, std::string>& renames)
{
    renames.clear();
    if (!VoltOptions::bGroupNamesAreCaseInsensitive || !groups)
        return;
    std::vector<std::string> names;
    std::unordered_set<std::string> taken;
    for (const auto& e : groups->getData()) {
        names.push_back(e.first);
        taken.insert(e.first);
    }
    for (const std::string& n : names) {
        if (n.empty())
            continue;
        bool clash = false;
        for (const std::string& other : names)
            if (other != n && ts::str_equals(other, n, false)) {
                clash = true;
                break;
            }
        if (!clash)
            continue;
        std::string marked;
        for (char c : n) {
            marked += c;
            if (c >= 'A' && c <= 'Z')
                marked += '_';
        }
        if (marked == n)
            continue;
        const std::string unique = ts::GlyphGroup::makeSureUniqueGroupName(marked, taken, true);
        renames[n] = unique;
        // Reserving each new name keeps later renames from receiving it too.
        taken.insert(unique);
    }
}

std::string voltQuote(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            out += "\\x22";
        else if (c == '\r')
            out += "\\x0d";
        else if (c == '\n')
            out += "\\x0a";
        else if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'x')
            out += "\\x5c";
        else
            out += c;
    }
    return out;
}

std::string voltUnquote(const std::string& text)
{
    if (text.find("\\x") == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text.compare(i, 2, "\\x") == 0 && i + 3 < text.size()) {
            const std::string code = text.substr(i + 2, 2);
            const char* decoded = code == "22" ? "\"" : code == "0d" ? "\r" : code == "0a" ? "\n" : code == "5c" ? "\\" : nullptr;
            if (decoded) {
                out += decoded;
                // With the loop's own increment this skips all four characters, so a decoded
                // backslash never starts another escape. Unknown codes are copied unchanged.
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The format suffix must go before the subtable number is read: "kern\2_PPF1" gives format 1, then
// subtable 2 and base "kern". Fields without a matching part keep their earlier values.
void DataFromLookupName::getData(const std::string& lookupName, std::string& baseName)
{
    baseName = lookupName;
    auto endsWith = [&baseName](size_t at, const char* suffix) {
        return at != std::string::npos && at + std::char_traits<char>::length(suffix) == baseName.size();
    };
    const size_t f1 = baseName.rfind("_PPF1");
    if (f1 != std::string::npos) {
        if (endsWith(f1, "_PPF1")) {
            pairPosFormat = 1;
            baseName.erase(f1);
        }
    } else {
        const size_t f2 = baseName.rfind("_PPF2");
        if (endsWith(f2, "_PPF2")) {
            pairPosFormat = 2;
            baseName.erase(f2);
        }
    }
    const size_t slash = baseName.rfind('\\');
    if (slash != std::string::npos) {
        bool ok = false;
        const int n = ts::_string2int(baseName.substr(slash + 1), &ok);
        // Text after the backslash that does not parse as a number stays in the base name.
        if (ok) {
            subtableNumber = n;
            baseName.erase(slash);
        }
    }
}

} // namespace volt
