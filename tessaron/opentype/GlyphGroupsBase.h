// What every container of named glyph groups answers, whichever kind of group it keeps.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>

namespace ts {

class GlyphGroupsBase {
public:
    virtual ~GlyphGroupsBase() = default;
    // By the group name's id in the glyph-names engine.
    virtual bool contains(unsigned id) const = 0;
    virtual bool contains(const std::string& name) const = 0;
    virtual bool empty() const = 0;
    virtual size_t size() const = 0;
    virtual void getNames(std::unordered_set<std::string>& names) const = 0;
    // True when some group changed.
    virtual bool replaceGlyph(const std::string& from, const std::string& to) = 0;
    virtual bool replaceGlyph(unsigned from, unsigned to) = 0;
    virtual bool replaceGlyph(const std::map<unsigned, unsigned>& map) = 0;
};

} // namespace ts
