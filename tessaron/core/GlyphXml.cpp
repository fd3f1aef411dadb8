// XML descriptions of glyphs: the dictionary elements.
#include "tessaron/core/Glyph.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

// Writes a glyph as an XML element and derives a file name from its name. Glyph::xml puts scalar
// values in attributes and then nests code points, components, tags and flags; the xml_dict
// overloads differ only in the value writer they hand to writeDict. Glyph::glif_name works apart
// from the writing: it probes the names in use but does not add its result, so a caller naming
// several glyphs has to record one name before asking for the next.
template <class Map, class WriteValue>
void writeDict(const char* tag, std::ostream& out, const Map& map, WriteValue writeValue)
{
    // An empty map leaves no trace in the output, not even an empty element.
    if (map.empty())
        return;
    out << "<" << tag << ">\n";
    for (const auto& entry : map) {
        out << "  <key>" << entry.first << "</key>\n";
        writeValue(entry.second);
    }
    out << "</" << tag << ">\n";
}

} // namespace

void Glyph::xml_dict(const char* tag, std::ostream& out, const std::map<std::string, std::string>& map)
{
    writeDict(tag, out, map, [&out](const std::string& v) { out << "  <string>" << __esc(v) << "</string>\n"; });
}

void Glyph::xml_dict(const char* tag, std::ostream& out, const std::map<std::string, double>& map)
{
    writeDict(tag, out, map, [&out](double v) { out << "  <real>" << v << "</real>\n"; });
}

void Glyph::xml_dict(const char* tag, std::ostream& out, const std::map<std::string, bool>& map)
{
    writeDict(tag, out, map, [&out](bool v) { out << "  <boolean>" << (v ? "true" : "false") << "</boolean>\n"; });
}

void Glyph::xml_dict(const char* tag, std::ostream& out, const std::map<std::string, int>& map)
{
    writeDict(tag, out, map, [&out](int v) { out << "  <integer>" << v << "</integer>\n"; });
}

} // namespace ts

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace ts {

namespace {

std::string lowered(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string uppered(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Every result is all lower case (mapped names) or all upper case (time names), so these three
// lookups find any name that a case-insensitive file system would take for the candidate.
bool taken(const std::unordered_map<std::string, Glyph*>* used, const std::string& candidate)
{
    // A null map means that no name is in use, so the first candidate wins.
    return used && (used->count(candidate) || used->count(lowered(candidate)) || used->count(uppered(candidate)));
}

} // namespace

void Glyph::xml(std::ostream& out) const
{
    out << "<glyph";
    if (!name.empty())
        out << __s("name", name);
    if (mark != 0)
        out << __i("mark", mark);
    if (index >= 0)
        out << __i("index", index);
    out << __v("advanceWidth", layerAdvanceWidth(std::string())) << __v("advanceHeight", layerAdvanceHeight(std::string()))
        << __v("vsb", vsb()) << ">" << std::endl;
    for (unsigned u : unicodes) {
        char hex[16];
        // Four digits are a minimum: 0x41 becomes "0041" and 0x1F600 becomes "1f600".
        std::snprintf(hex, sizeof hex, "%.4lx", static_cast<unsigned long>(u));
        out << "<unicode" << __s("hex", hex) << " />" << std::endl;
    }
    for (const Component& c : components)
        c.xml(out);
    xml_dict("tags", out, tags);
    xml_dict("flags", out, flags);
    out << "</glyph>" << std::endl;
}

std::string Glyph::glif_name(const std::string& glyphName, const std::unordered_map<std::string, Glyph*>* used)
{
    char buffer[32];
    if (glyphName.empty()) {
        // A counter rather than waiting for the clock to move on.
        std::snprintf(buffer, sizeof buffer, "%lX", static_cast<unsigned long>(std::time(nullptr)));
        const std::string base = buffer;
        std::string candidate = base;
        // The suffix holds only an underscore and digits, so the name stays all upper case, as
        // taken() expects.
        for (unsigned g = 1; taken(used, candidate); ++g)
            candidate = base + "_" + std::to_string(g);
        return candidate;
    }
    std::snprintf(buffer, sizeof buffer, "%lx", static_cast<unsigned long>(crc32(glyphName.data(), glyphName.size())));
    const std::string tag = buffer;
    std::string mapped;
    for (unsigned char c : glyphName) {
        if (std::isalnum(c) || c == '_') {
            mapped += char(std::tolower(c));
            // The underscore after a capital separates names that differ only in case: "A" maps to
            // "a_" and "a" to "a".
            if (std::isupper(c))
                mapped += '_';
        } else {
            mapped += '_';
        }
    }
    // The length is tested after mapping, so thirteen capitals already give 26 characters and take
    // the long form below.
    if (mapped.size() < 26) {
        // Names that differ only in punctuation map alike ("a.b", "a-b"): the checksum of the
        // real name and then a counter keep their files apart.
        if (!taken(used, mapped))
            return mapped;
        std::string candidate = mapped + "_" + tag;
        for (unsigned g = 1; taken(used, candidate); ++g)
            candidate = mapped + "_" + tag + std::to_string(g);
        return candidate;
    }
    // Long names are cut to make room for the checksum: with eight hex digits, 18 characters of
    // the mapped name remain and the total is 26.
    const size_t p = 26 - tag.size();
    std::string candidate = mapped.substr(0, p) + tag;
    for (unsigned g = 1; taken(used, candidate); ++g) {
        const std::string digits = std::to_string(g);
        // The counter's digits displace characters of the mapped part so that the length stays 26:
        // for counter 12 and an eight-digit checksum, 16 + 8 + 2. The min() keeps the unsigned
        // subtraction from wrapping.
        candidate = mapped.substr(0, p - std::min(p, digits.size())) + tag + digits;
    }
    return candidate;
}

} // namespace ts
