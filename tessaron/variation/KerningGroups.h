// The kerning groups of one master: named glyph sets with the side they serve, looked up by name id.
#pragma once

#include "tessaron/core/TextDirection.h"
#include "tessaron/opentype/GlyphGroupsBase.h"
#include "tessaron/opentype/KerningGlyphGroup.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

namespace ts {

class Font;

// Groups are found by a linear scan, first match; ids are meant to be unique but a reader may have
// appended duplicates, which the lookups then ignore.
class KerningGroups : public std::list<KerningGlyphGroup>, public GlyphGroupsBase {
public:
    // What every lookup of a missing group's glyphs answers with, so callers never get null.
    static const std::set<unsigned> emptyGlyphSet;

    bool contains(unsigned id) const override { return getGroupConst(id) != nullptr; }
    bool contains(const std::string& name) const override;
    bool empty() const override { return std::list<KerningGlyphGroup>::empty(); }
    size_t size() const override { return std::list<KerningGlyphGroup>::size(); }
    void getNames(std::unordered_set<std::string>& names) const override;
    void getNames(std::set<std::string>& names) const;
    const KerningGlyphGroup* getGroupConst(unsigned id) const;
    KerningGlyphGroup* getGroup(unsigned id);
    KerningGlyphGroup* getGroup(const std::string& name);
    const KerningGlyphGroup* getGroupConst(const std::string& name) const;
    // The first group of a matching side (KernLeft: left or both; KernRight: right or both; else any)
    // whose glyphs equal the set.
    bool findGroupByContent(const std::set<unsigned>& glyphs, KerningGroupMode side, std::string& name) const;

    // Refuses null and a group whose id is present.
    bool addGroup(const KerningGlyphGroup* group);
    // Never refuses: a taken name gets the first free number appended ("O", "O1", "O2").
    KerningGlyphGroup* addGroup(const std::string& name, const std::list<unsigned>& ids, KerningGroupMode mode);
    // A group of that name and mode takes the glyphs in; of another mode, the answer is null.
    KerningGlyphGroup* addGroup(const std::string& name, const std::set<unsigned>& glyphs, KerningGroupMode mode);
    // Into an empty collection the whole list, duplicates included; otherwise only ids not present.
    void addGroups(const std::list<KerningGlyphGroup>& list);

    const std::set<unsigned>& getGlyphSet(unsigned id) const;
    void deleteGroup(unsigned id);
    // The id of the first group whose key glyph (a member) has exactly this name; 0 when none.
    unsigned findGroupByKeyGlyph(const std::string& keyGlyphName) const;

    // Rewrites members named `from` (and its dot-suffixed variants) in every group.
    bool replaceGlyph(const std::string& from, const std::string& to) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;

    // Operations on one group.
    static bool replaceGlyph(KerningGlyphGroup& group, unsigned from, unsigned to);
    static bool replaceGlyph(KerningGlyphGroup& group, const std::map<unsigned, unsigned>& map);
    static bool hasKeyGlyph(const KerningGlyphGroup& group);
    // Empties members and key glyph and makes the group serve both sides; name and mark stay.
    static void clearGroup(KerningGlyphGroup& group);
    static TextDirection get_direction(const KerningGlyphGroup& group);
    // Stable: glyphs of the font first in font order, then the others by id.
    static void sortGlyphs(std::list<unsigned>& ids, Font* font);
};

} // namespace ts
