// A kerning group: the glyphs a kerning pair's side stands for, as a set, and the side it serves.
#pragma once

#include "tessaron/opentype/GlyphGroup.h"
#include "tessaron/opentype/GlyphIDsSet.h"

#include <unordered_set>

namespace ts {

class KerningGlyphGroup : public GlyphGroup {
public:
    KerningGroupMode mode = KerningBoth;
    otl::GlyphIDsSet glyphSet;

    KerningGlyphGroup() = default;
    explicit KerningGlyphGroup(const std::string& name) : GlyphGroup(name) {}
    KerningGlyphGroup(const KerningGlyphGroup&) = default;
    KerningGlyphGroup& operator=(const KerningGlyphGroup&) = default;

    void addGlyph(unsigned id) override { glyphSet.insert(id); }
    void set(const std::list<unsigned>& glyphs) override { glyphSet = otl::GlyphIDsSet(glyphs.begin(), glyphs.end()); }
    void clear() override;
    size_t size() const override { return glyphSet.size(); }
    bool empty() const override { return glyphSet.empty(); }
    // Ordered by glyph name.
    const std::list<unsigned>& glyphs() const override { return glyphSet.glyphs(); }
    bool contains(unsigned id) const override { return glyphSet.contains(id); }
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void deleteGlyph(unsigned id) override { glyphSet.erase(id); }
    bool isKerningGroup() const override { return true; }
    bool isFeaClass() const override { return false; }

    // The prefix of the naming scheme (2 "_", 3 UFO "public.kern1."/"public.kern2."/"public.kern.",
    // 4 "@MMK_L_"/"@MMK_R_"/"@MMK_", otherwise none) before `current`, kept when `current` carries
    // it, else before `base` when `current` is empty or carries another scheme's prefix. A name
    // already in `names` gets a number from 2 up ("_2" after "uni" and hexadecimal digits); the
    // answer joins `names`.
    static std::string makeUniqueGroupName(int namingMode, KerningGroupMode side, const std::string& current,
                                           const std::string& base, std::unordered_set<std::string>* names);
    static std::string makeUniqueGroupName(int namingMode, KerningGroupMode side, const std::string& base,
                                           std::unordered_set<std::string>* names);
    // 3 for a UFO kerning prefix ("public.kern"), 4 for "@MMK_", else 0.
    static int hasSpecificPrefix(const std::string& name);
};

} // namespace ts
