// Process-wide identifiers for glyph names and group names.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace otl {

class GlyphNamesEngine {
public:
    GlyphNamesEngine();
    // 0 for the empty name; otherwise the name's identifier, given out on first use and kept for the process.
    unsigned id(const std::string& name);
    // The empty string for an identifier never given out.
    std::string name(unsigned id) const;

private:
    std::unordered_map<std::string, unsigned> ids_;
    std::vector<std::string> names_; // index = identifier; slot 0 is the empty name
};

extern GlyphNamesEngine _names;

} // namespace otl
