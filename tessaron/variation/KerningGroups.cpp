// Kerning groups: adding under unique names, glyph renaming inside groups, key glyphs and directions.
#include "tessaron/variation/KerningGroups.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/opentype/GlyphNamesEngine.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace ts {

const std::set<unsigned> KerningGroups::emptyGlyphSet;

bool KerningGroups::contains(const std::string& name) const
{
    return contains(otl::_names.id(name));
}

GlyphGroup* KerningGroups::getGroup(const std::string& name)
{
    return getGroup(otl::_names.id(name));
}

const GlyphGroup* KerningGroups::getGroupConst(const std::string& name) const
{
    return getGroupConst(otl::_names.id(name));
}

bool KerningGroups::addGroup(const GlyphGroup* group)
{
    if (!group || contains(group->id))
        return false;
    push_back(*group);
    back().kerning = true;
    return true;
}

GlyphGroup* KerningGroups::addGroup(const std::string& name, const std::list<unsigned>& ids, KerningGroupMode mode)
{
    std::string unique = name;
    for (int n = 1; contains(unique); ++n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", n);
        unique = name + digits;
    }
    GlyphGroup g;
    g.id = otl::_names.id(unique);
    g.kerning = true;
    g.kernMode = mode;
    g.set(ids);
    push_back(g);
    return &back();
}

GlyphGroup* KerningGroups::addGroup(const std::string& name, const std::set<unsigned>& glyphs, KerningGroupMode mode)
{
    if (GlyphGroup* g = getGroup(name)) {
        if (g->kernMode != mode)
            return nullptr;
        g->glyphs.insert(glyphs.begin(), glyphs.end());
        return g;
    }
    GlyphGroup g;
    g.id = otl::_names.id(name);
    g.kerning = true;
    g.kernMode = mode;
    g.glyphs = glyphs;
    push_back(g);
    return &back();
}

void KerningGroups::addGroups(const std::list<GlyphGroup>& list)
{
    const bool wasEmpty = empty();
    for (const GlyphGroup& g : list)
        if (wasEmpty || !contains(g.id))
            push_back(g);
}

const std::set<unsigned>& KerningGroups::getGlyphSet(unsigned id) const
{
    const GlyphGroup* g = getGroupConst(id);
    return g ? g->glyphs : emptyGlyphSet;
}

void KerningGroups::deleteGroup(unsigned id)
{
    for (auto it = begin(); it != end(); ++it)
        if (it->id == id) {
            erase(it);
            return;
        }
}

bool KerningGroups::hasKeyGlyph(const GlyphGroup& group)
{
    return group.mainGlyph != 0 && group.glyphs.count(group.mainGlyph) != 0;
}

unsigned KerningGroups::findGroupByKeyGlyph(const std::string& keyGlyphName) const
{
    for (const GlyphGroup& g : *this)
        if (hasKeyGlyph(g) && otl::_names.name(g.mainGlyph) == keyGlyphName)
            return g.id;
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
    for (GlyphGroup& g : *this)
        changed = replaceGlyph(g, from, to) || changed;
    return changed;
}

bool KerningGroups::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (GlyphGroup& g : *this)
        changed = replaceGlyph(g, map) || changed;
    return changed;
}

namespace {

template <class Rename> bool rewriteMembers(GlyphGroup& group, Rename rename)
{
    std::set<unsigned> next;
    bool changed = false;
    for (unsigned id : group.glyphs) {
        unsigned out = id;
        if (rename(id, out))
            changed = true;
        next.insert(out);
    }
    if (changed)
        group.glyphs.swap(next);
    return changed;
}

} // namespace

bool KerningGroups::replaceGlyph(GlyphGroup& group, unsigned from, unsigned to)
{
    return rewriteMembers(group, [&](unsigned id, unsigned& out) { return otl::rename_id(id, out, from, to, true); });
}

bool KerningGroups::replaceGlyph(GlyphGroup& group, const std::map<unsigned, unsigned>& map)
{
    return rewriteMembers(group, [&](unsigned id, unsigned& out) { return otl::rename_id_by_map(id, out, map, true); });
}

void KerningGroups::clearGroup(GlyphGroup& group)
{
    group.mainGlyph = 0;
    group.glyphs.clear();
    group.kernMode = KernBothSide;
}

TextDirection KerningGroups::get_direction(const GlyphGroup& group)
{
    unsigned rtl = 0, ltr = 0;
    for (unsigned id : group.glyphs) {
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
        if (g && g->nameID)
            position.emplace(g->nameID, index);
        ++index;
    }
    // list::sort is stable.
    ids.sort([&](unsigned a, unsigned b) {
        auto pa = position.find(a), pb = position.find(b);
        const bool ha = pa != position.end(), hb = pb != position.end();
        if (ha != hb)
            return ha;
        if (ha)
            return pa->second < pb->second;
        return a < b;
    });
}

} // namespace ts
