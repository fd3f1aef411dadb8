// What kerning groups and feature classes share: a name known by its id in the glyph-names engine,
// a key glyph, a mark, and the glyph operations each kind answers in its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

namespace ts {

enum GlyphGroupMode : int32_t {
    FeaClassGroupMode = 0,
    KernLeftGroupMode = 1,
    KernRightGroupMode = 2,
    KernBothSideGroupMode = 3
};

enum KerningGroupMode : int32_t {
    NoKerningMode = 0,
    KerningLeft = 1,
    KerningRight = 2,
    KerningBoth = 3,
    KernLeft = KerningLeft,
    KernRight = KerningRight,
    KernBothSide = KerningBoth
};

class GlyphGroup {
public:
    std::string mainGlyphName; // empty: none
    unsigned nameId = 0;       // in otl::_names
    int32_t mark = 0;

    GlyphGroup() = default;
    // Registers the name.
    explicit GlyphGroup(const std::string& name);
    virtual ~GlyphGroup() = default;

    std::string name() const;
    const std::string& getMainGlyphName() const { return mainGlyphName; }
    // 0 without a key glyph; the name is registered when new.
    unsigned getMainGlyphID() const;
    // A key glyph that is also a member.
    bool hasMainGlyph() const;
    // An empty name clears the key glyph; a name that is no member is refused.
    bool setMainGlyph(const std::string& name);
    void killMainGlyph() { mainGlyphName.clear(); }
    // Keeps a key glyph that is a member; otherwise picks one from the members.
    void assignMainGlyph(const std::set<unsigned>* preferred);
    void setMark(int32_t m) { mark = m; }

    virtual void addGlyph(unsigned id) = 0;
    virtual void set(const std::list<unsigned>& glyphs) = 0;
    // Empties the key glyph; the kinds empty their members too.
    virtual void clear() { mainGlyphName.clear(); }
    virtual size_t size() const = 0;
    virtual bool empty() const = 0;
    virtual const std::list<unsigned>& glyphs() const = 0;
    virtual bool contains(unsigned id) const = 0;
    // Suffixed variants follow their glyph (a.sc for a); true when a member changed.
    virtual bool replaceGlyph(unsigned from, unsigned to) = 0;
    virtual bool replaceGlyph(const std::map<unsigned, unsigned>& map) = 0;
    virtual void deleteGlyph(unsigned id) = 0;
    virtual bool isKerningGroup() const = 0;
    virtual bool isFeaClass() const = 0;

    // The name of the first glyph not in `skip`, replaced by a later one whenever that is strictly
    // shorter; a one-character name ends the search.
    static std::string genMainGlyphName(const std::list<unsigned>& glyphs, const std::set<unsigned>* skip);
    // The name itself when `names` lacks it, else the name followed by 2, 3, ... ("_2", "_3", ...
    // with `underscore`), the first not in `names`; nothing is inserted.
    static std::string makeSureUniqueGroupName(const std::string& name, const std::unordered_set<std::string>& names,
                                               bool underscore);

protected:
    GlyphGroup(const GlyphGroup&) = default;
    GlyphGroup& operator=(const GlyphGroup&) = default;
};

} // namespace ts
