// One glyph as the suffix parser hands it on: its name, the base and suffix it was cut into, the
// glyphs it is reached from and its code points.
#pragma once

#include "tessaron/opentype/Suffix.h"

#include <string>
#include <vector>

namespace OTFeatures {

class GlyphName {
public:
    GlyphName() = default;
    explicit GlyphName(const std::string& name) : name(name) {}
    GlyphName(const std::string& base, const Suffix& suffix) : base(base), suffix(suffix) {}

    const std::string& GetName() const { return name; }
    const std::string& GetBase() const { return base; }
    const Suffix& GetSuffix() const { return suffix; }
    const std::vector<unsigned int>& GetUnicodes() const { return unicodes; }
    const std::vector<std::string>& GetSourceGlyphNames() const { return sourceGlyphNames; }
    // False without code points (argument untouched); else the first one, and whether it is usable.
    bool GetUnicode(unsigned int& codepoint) const
    {
        if (unicodes.empty())
            return false;
        codepoint = unicodes.front();
        return codepoint != 0 && codepoint != 0xFFFFFFFFu;
    }
    bool IsProductive() const { return suffix.GetProductive() != nullptr; }

    void SetName(const std::string& n) { name = n; }
    void SetBase(const std::string& b) { base = b; }
    void SetSuffix(const Suffix& s) { suffix = s; }
    void SetUnicodes(const std::vector<unsigned int>& u) { unicodes = u; }
    void AppendCodepoint(unsigned int u) { unicodes.push_back(u); }
    void SetSourceGlyphNames(const std::vector<std::string>& n) { sourceGlyphNames = n; }

private:
    std::string name;
    std::string base;
    Suffix suffix;
    std::vector<std::string> sourceGlyphNames;
    std::vector<unsigned int> unicodes;
};

} // namespace OTFeatures
