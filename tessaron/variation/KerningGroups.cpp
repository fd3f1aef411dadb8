// Kerning groups: adding under unique names, glyph renaming inside groups, key glyphs and directions.
#include "tessaron/variation/KerningGroups.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace ts {

// Keeps a master's kerning groups in a list and answers questions about them by scanning from the
// front. Lookups by name turn the name into an id through otl::_names and go on to the lookup by
// id, so getGroupConst(unsigned) decides what counts as present for the name lookups, the adders
// and getGlyphSet. Renaming walks the list and leaves the rewriting to each group. Groups live in
// list nodes, so a pointer to one survives later additions and ends only when that group is
// erased.
const std::set<unsigned> KerningGroups::emptyGlyphSet;

const KerningGlyphGroup* KerningGroups::getGroupConst(unsigned id) const
{
    for (const KerningGlyphGroup& g : *this)
        if (g.nameId == id)
            return &g;
    return nullptr;
}

// The const_cast is sound because this overload can only be called on a non-const collection,
// whose groups are non-const too.
KerningGlyphGroup* KerningGroups::getGroup(unsigned id) { return const_cast<KerningGlyphGroup*>(getGroupConst(id)); }

void KerningGroups::getNames(std::unordered_set<std::string>& names) const
{
    for (const KerningGlyphGroup& g : *this)
        names.insert(g.name());
}

void KerningGroups::getNames(std::set<std::string>& names) const
{
    for (const KerningGlyphGroup& g : *this)
        names.insert(g.name());
}

bool KerningGroups::findGroupByContent(const std::set<unsigned>& glyphs, KerningGroupMode side,
                                       std::string& name) const
{
    for (const KerningGlyphGroup& g : *this) {
        bool sideMatches = true;
        if (side == KernLeft)
            sideMatches = g.mode == KernLeft || g.mode == KernBothSide;
        else if (side == KernRight)
            sideMatches = g.mode == KernRight || g.mode == KernBothSide;
        if (sideMatches && g.glyphSet == glyphs) {
            name = g.name();
            return true;
        }
    }
    // On failure name keeps whatever the caller had in it.
    return false;
}

bool KerningGroups::contains(const std::string& name) const
{
    return contains(otl::_names.id(name));
}

KerningGlyphGroup* KerningGroups::getGroup(const std::string& name)
{
    return getGroup(otl::_names.id(name));
}

const KerningGlyphGroup* KerningGroups::getGroupConst(const std::string& name) const
{
    return getGroupConst(otl::_names.id(name));
}

bool KerningGroups::addGroup(const KerningGlyphGroup* group)
{
    if (!group || contains(group->nameId))
        return false;
    push_back(*group);
    return true;
}

KerningGlyphGroup* KerningGroups::addGroup(const std::string& name, const std::list<unsigned>& ids, KerningGroupMode mode)
{
    std::string unique = name;
    // The number is appended to the original name each time, not to the last attempt: with O, O1
    // and O2 taken the result is O3.
    for (int n = 1; contains(unique); ++n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", n);
        unique = name + digits;
    }
    KerningGlyphGroup g(unique);
    g.mode = mode;
    g.set(ids);
    push_back(g);
    return &back();
}

KerningGlyphGroup* KerningGroups::addGroup(const std::string& name, const std::set<unsigned>& glyphs, KerningGroupMode mode)
{
    if (KerningGlyphGroup* g = getGroup(name)) {
        // Tested before the insert, so a group of another mode is refused unchanged.
        if (g->mode != mode)
            return nullptr;
        g->glyphSet.insert(glyphs.begin(), glyphs.end());
        return g;
    }
    KerningGlyphGroup g(name);
    g.mode = mode;
    g.glyphSet.insert(glyphs.begin(), glyphs.end());
    push_back(g);
    return &back();
}

void KerningGroups::addGroups(const std::list<KerningGlyphGroup>& list)
{
    // Read once before the loop, because the first push_back makes the list non-empty. When the
    // list starts non-empty, contains also sees the groups appended by this call, so an id
    // repeated in the argument goes in once.
    const bool wasEmpty = empty();
    for (const KerningGlyphGroup& g : list)
        if (wasEmpty || !contains(g.nameId))
            push_back(g);
}

const std::set<unsigned>& KerningGroups::getGlyphSet(unsigned id) const
{
    const KerningGlyphGroup* g = getGroupConst(id);
    // The reference leads into the group itself, so it shows later changes to the members and must
    // not outlive the group.
    return g ? g->glyphSet : emptyGlyphSet;
}

void KerningGroups::deleteGroup(unsigned id)
{
    for (auto it = begin(); it != end(); ++it)
        if (it->nameId == id) {
            // erase invalidates the iterator, so the loop has to end here. A later group with the
            // same id stays and is what lookups find from then on.
            erase(it);
            return;
        }
}

bool KerningGroups::hasKeyGlyph(const KerningGlyphGroup& group)
{
    return group.hasMainGlyph();
}

unsigned KerningGroups::findGroupByKeyGlyph(const std::string& keyGlyphName) const
{
    for (const KerningGlyphGroup& g : *this)
        if (hasKeyGlyph(g) && g.mainGlyphName == keyGlyphName)
            return g.nameId;
    return 0;
}

bool KerningGroups::replaceGlyph(const std::string& from, const std::string& to)
{
    return replaceGlyph(otl::_names.id(from), otl::_names.id(to));
}

bool KerningGroups::replaceGlyph(unsigned from, unsigned to)
{
    if (from == 0 || to == 0)
        return false;
    bool changed = false;
    // The call stands to the left of ||, so every group is rewritten even after one has changed;
    // the other way round, the loop would skip the rest.
    for (KerningGlyphGroup& g : *this)
        changed = replaceGlyph(g, from, to) || changed;
    return changed;
}

bool KerningGroups::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (KerningGlyphGroup& g : *this)
        changed = replaceGlyph(g, map) || changed;
    return changed;
}

bool KerningGroups::replaceGlyph(KerningGlyphGroup& group, unsigned from, unsigned to)
{
    return group.replaceGlyph(from, to);
}

bool KerningGroups::replaceGlyph(KerningGlyphGroup& group, const std::map<unsigned, unsigned>& map)
{
    return group.replaceGlyph(map);
}

void KerningGroups::clearGroup(KerningGlyphGroup& group)
{
    group.clear();
    group.mode = KernBothSide;
}

TextDirection KerningGroups::get_direction(const KerningGlyphGroup& group)
{
    unsigned rtl = 0, ltr = 0;
    for (unsigned id : group.glyphSet) {
        const TextDirection d = get_direction_name(otl::_names.name(id));
        if (d == tdRightToLeft)
            ++rtl;
        else if (d == tdLeftToRight)
            ++ltr;
    }
    if (rtl == 0 && ltr == 0)
        return tdNone;
    if (rtl == 0)
        return tdLeftToRight;
    // A tie goes to right-to-left: two members each way give tdRightToLeft. Kerning::get_direction
    // settles ties the same way, and the two should stay in agreement.
    return rtl < ltr ? tdLeftToRight : tdRightToLeft;
}

void KerningGroups::sortGlyphs(std::list<unsigned>& ids, Font* font)
{
    if (!font) {
        ids.sort();
        return;
    }
    std::unordered_map<unsigned, size_t> position;
    size_t index = 0;
    for (const Glyph* g : font->glyphs) {
        // emplace keeps the first position when two glyphs share a name id. Null and unnamed
        // glyphs get no entry but still use up an index.
        if (g && g->nameID)
            position.emplace(g->nameID, index);
        ++index;
    }
    // list::sort is stable.
    ids.sort([&](unsigned a, unsigned b) {
        auto pa = position.find(a), pb = position.find(b);
        const bool ha = pa != position.end(), hb = pb != position.end();
        // If the font holds 7 and then 5, the ids 3, 5, 7 come out as 7, 5, 3: known glyphs by
        // position, then the unknown one.
        if (ha != hb)
            return ha;
        if (ha)
            return pa->second < pb->second;
        return a < b;
    });
}

} // namespace ts
