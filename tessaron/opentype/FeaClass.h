// A class of feature code: a named, ordered list of glyphs (repeats allowed) that rules refer to as
// "@name", with the key glyph and the mark a group carries and where the class came from.
#pragma once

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

class FeaClass {
public:
    std::string mainGlyphName; // empty: none
    unsigned nameId = 0;       // in otl::_names
    int32_t mark = 0;
    std::list<unsigned> glyphList;
    FeaClassType type = FeaClassFromFea;

    FeaClass() = default;
    explicit FeaClass(const std::string& name);
    virtual ~FeaClass() = default;
    FeaClass(const FeaClass&) = default;
    FeaClass& operator=(const FeaClass&) = default;

    std::string name() const;
    const std::string& getMainGlyphName() const { return mainGlyphName; }
    // 0 without a key glyph; the name is registered when new.
    unsigned getMainGlyphID() const;
    bool hasMainGlyph() const;
    // An empty name clears the key glyph; a name that is no member is refused.
    bool setMainGlyph(const std::string& name);
    void killMainGlyph() { mainGlyphName.clear(); }
    // Keeps a key glyph that is a member; otherwise picks one from the members.
    void assignMainGlyph(const std::set<unsigned>* preferred);
    void setMark(int32_t m) { mark = m; }

    virtual void addGlyph(unsigned id) { glyphList.push_back(id); }
    virtual void set(const std::list<unsigned>& glyphs) { glyphList = glyphs; }
    virtual void clear();
    virtual size_t size() const { return glyphList.size(); }
    virtual bool empty() const { return glyphList.empty(); }
    virtual const std::list<unsigned>& glyphs() const { return glyphList; }
    virtual bool contains(unsigned id) const;
    // Suffixed variants follow their glyph (a.sc for a).
    virtual bool replaceGlyph(unsigned from, unsigned to);
    virtual bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    virtual void deleteGlyph(unsigned id) { glyphList.remove(id); }
    virtual bool isKerningGroup() const { return false; }
    virtual bool isFeaClass() const { return true; }
    void getGlyphSet(otl::GlyphIDsSet& set) const;
};

// By name, bytes compared as unsigned values.
bool compare_classes(const FeaClass& a, const FeaClass& b);

} // namespace ts
