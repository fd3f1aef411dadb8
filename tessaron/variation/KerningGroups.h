// The kerning groups of one master: named glyph sets with the side they serve, looked up by name id.
#pragma once

#include "tessaron/core/TextDirection.h"
#include "tessaron/opentype/GlyphGroups.h"

#include <list>
#include <map>
#include <set>
#include <string>

namespace ts {

class Font;

// Groups are found by a linear scan, first match; ids are meant to be unique but a reader may have
// appended duplicates, which the lookups then ignore.
class KerningGroups : public GroupList {
public:
    // What every lookup of a missing group's glyphs answers with, so callers never get null.
    static const std::set<unsigned> emptyGlyphSet;

    using GroupList::contains;
    bool contains(const std::string& name) const;
    using GroupList::getGroup;
    using GroupList::getGroupConst;
    GlyphGroup* getGroup(const std::string& name);
    const GlyphGroup* getGroupConst(const std::string& name) const;

    // Refuses null and a group whose id is present.
    bool addGroup(const GlyphGroup* group);
    // Never refuses: a taken name gets the first free number appended ("O", "O1", "O2").
    GlyphGroup* addGroup(const std::string& name, const std::list<unsigned>& ids, KerningGroupMode mode);
    // A group of that name and mode takes the glyphs in; of another mode, the answer is null.
    GlyphGroup* addGroup(const std::string& name, const std::set<unsigned>& glyphs, KerningGroupMode mode);
    // Into an empty collection the whole list, duplicates included; otherwise only ids not present.
    void addGroups(const std::list<GlyphGroup>& list);

    const std::set<unsigned>& getGlyphSet(unsigned id) const;
    void deleteGroup(unsigned id);
    // The id of the first group whose key glyph (a member) has exactly this name; 0 when none.
    unsigned findGroupByKeyGlyph(const std::string& keyGlyphName) const;

    // Rewrites members named `from` (and its dot-suffixed variants) in every group.
    bool replaceGlyph(const std::string& from, const std::string& to);
    bool replaceGlyph(unsigned from, unsigned to);
    bool replaceGlyph(const std::map<unsigned, unsigned>& map);

    // Operations on one group.
    static bool replaceGlyph(GlyphGroup& group, unsigned from, unsigned to);
    static bool replaceGlyph(GlyphGroup& group, const std::map<unsigned, unsigned>& map);
    static bool hasKeyGlyph(const GlyphGroup& group);
    // Empties members and key glyph and makes the group serve both sides; name and mark stay.
    static void clearGroup(GlyphGroup& group);
    static TextDirection get_direction(const GlyphGroup& group);
    // Stable: glyphs of the font first in font order, then the others by id.
    static void sortGlyphs(std::list<unsigned>& ids, Font* font);
};

} // namespace ts
