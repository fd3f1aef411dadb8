// A class of feature code: a named, ordered list of glyphs (repeats allowed) that rules refer to as
// "@name", with the key glyph and the mark a group carries and where the class came from.
#pragma once

#include "tessaron/opentype/GlyphGroup.h"
#include "tessaron/opentype/GlyphIDsSet.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

namespace ts {

enum FeaClassType : int32_t {
    FeaClassFromFea = 0,        // feature code, or the OpenType classes of the classes panel
    FeaClassFromKerning = 1,    // a kerning class turned into a feature class
    FeaClassFromGlyphTags = 2,  // the two kinds the application makes from glyph tags
    FeaClassFromGlyphTags2 = 3,
};

class FeaClass : public GlyphGroup {
public:
    std::list<unsigned> glyphList;
    FeaClassType type = FeaClassFromFea;

    FeaClass() = default;
    explicit FeaClass(const std::string& name) : GlyphGroup(name) {}
    FeaClass(const FeaClass&) = default;
    FeaClass& operator=(const FeaClass&) = default;

    void addGlyph(unsigned id) override { glyphList.push_back(id); }
    void set(const std::list<unsigned>& glyphs) override { glyphList = glyphs; }
    void clear() override;
    size_t size() const override { return glyphList.size(); }
    bool empty() const override { return glyphList.empty(); }
    const std::list<unsigned>& glyphs() const override { return glyphList; }
    bool contains(unsigned id) const override;
    // Suffixed variants follow their glyph (a.sc for a).
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void deleteGlyph(unsigned id) override { glyphList.remove(id); }
    bool isKerningGroup() const override { return false; }
    bool isFeaClass() const override { return true; }
    void getGlyphSet(otl::GlyphIDsSet& set) const;
};

// By name, bytes compared as unsigned values.
bool compare_classes(const FeaClass& a, const FeaClass& b);

} // namespace ts
