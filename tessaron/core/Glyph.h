// A font-data glyph: identity, Unicode values and typed data records.
#pragma once

#include <map>
#include <ostream>
#include <string>

namespace ts {

class Glyph {
public:
    // An XML dictionary element of the map in key order; nothing at all for an empty map.
    static void xml_dict(const char* tag, std::ostream& out, const std::map<std::string, std::string>& map);
    static void xml_dict(const char* tag, std::ostream& out, const std::map<std::string, double>& map);
    static void xml_dict(const char* tag, std::ostream& out, const std::map<std::string, bool>& map);
    static void xml_dict(const char* tag, std::ostream& out, const std::map<std::string, int>& map);
};

} // namespace ts
