// XML descriptions of glyphs: the dictionary elements.
#include "tessaron/core/Glyph.h"

#include "tessaron/support/Strings.h"

namespace ts {

namespace {

template <class Map, class WriteValue>
void writeDict(const char* tag, std::ostream& out, const Map& map, WriteValue writeValue)
{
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
