// Keeping a master's kerning consistent as glyphs and groups change, and what is asked of it whole.
#include "tessaron/variation/layout_kerning.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/KerningValues.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

// Rewrites a master's kerning when glyphs or groups are renamed, removed or subset, and answers
// questions about it as a whole. The data are pairs whose sides are glyph or group ids, the groups
// those ids refer to, and flatCache, which is filled from the pairs. Renames have to reach both
// pairs and groups, or a pair would name something that no longer exists. A pair's key cannot be
// edited in place, so edits build new entries aside and put them into the map afterwards.
bool isFeaGroupName(const std::string& name)
{
    return name.size() >= 2 && name.size() <= 255 && name[0] == '@' &&
           otl::FeaChecker::isFeaSyntaxCorrectGlyphName(name.substr(1));
}

} // namespace

// Applies rename to the glyph sides of all pairs and tells whether an id changed; group sides are
// left alone. The functor returns true and fills its second argument when it has a new id.
template <class Rename> static bool renamePairs(KerningIDPairs& pairs, Rename rename)
{
    KerningIDPairs next;
    bool changed = false;
    for (const auto& p : pairs) {
        KerningObjectPair key = p.first;
        // Both sides are visited, so a glyph kerned with itself is renamed left and right in one
        // pass.
        for (KerningObject* side : {&key.left, &key.right}) {
            unsigned out = side->id;
            if (side->mode == glyphMode && rename(side->id, out) && out != side->id) {
                side->id = out;
                changed = true;
            }
        }
        // Assignment lets the later pair win when a rename makes two keys equal: if A V and B V
        // both end as B V, the one visited last gives the value.
        next[key] = p.second;
    }
    // The rebuilt map replaces the old one only after a real change, so an unmatched rename leaves
    // the pairs untouched.
    if (changed)
        pairs.swap(next);
    return changed;
}

bool Kerning::renameGlyph(unsigned from, unsigned to)
{
    if (!from || !to)
        return false;
    // The two results are kept in separate variables so that both steps run; joined directly by
    // ||, a change in the groups would skip the pairs.
    const bool groupsChanged = groups.replaceGlyph(from, to);
    const bool pairsChanged =
        renamePairs(pairs, [&](unsigned id, unsigned& out) { return otl::rename_id(id, out, from, to, true); });
    flatCache.clear();
    return groupsChanged || pairsChanged;
}

bool Kerning::renameGlyph(const std::string& from, const std::string& to)
{
    return renameGlyph(otl::_names.id(from), otl::_names.id(to));
}

bool Kerning::renameGlyph(const std::map<unsigned, unsigned>& map)
{
    const bool groupsChanged = groups.replaceGlyph(map);
    const bool pairsChanged =
        renamePairs(pairs, [&](unsigned id, unsigned& out) { return otl::rename_id_by_map(id, out, map, true); });
    flatCache.clear();
    return groupsChanged || pairsChanged;
}

bool Kerning::renameGroup(unsigned from, unsigned to)
{
    KerningGlyphGroup* g = groups.getGroup(from);
    // Refusing a taken id also refuses from == to, since the group found under from is then the
    // one that contains reports.
    if (!g || groups.contains(to))
        return false;
    const KerningObject old(groupMode, from);
    // Changed pairs wait here until the scan is over, so the loop never inserts into the map it is
    // walking.
    KerningIDPairs moved;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->first.left == old || it->first.right == old) {
            KerningObjectPair key = it->first;
            // Both sides are tested, as a group may be kerned against itself and then both ids
            // have to move.
            if (key.left == old)
                key.left.id = to;
            if (key.right == old)
                key.right.id = to;
            moved.emplace(key, it->second);
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    // emplace does not overwrite, so a pair already stored under the new id keeps its value.
    for (const auto& m : moved)
        pairs.emplace(m.first, m.second);
    // The id is changed last, after the pairs have moved; g is still valid because nothing above
    // alters the list of groups.
    g->nameId = to;
    return true;
}

bool Kerning::renameGroup(const std::string& from, const std::string& to)
{
    return renameGroup(otl::_names.id(from), otl::_names.id(to));
}

// Removes the group and each pair that uses it. Unless the dependent pairs are to go as well, each
// is first spread over the group's members: a group of O and Q against T at -40 becomes O T and Q
// T, both at -40.
void Kerning::deleteGroup(unsigned id, bool deleteDependentKerningPairs)
{
    const KerningObject group(groupMode, id);
    KerningIDPairs expanded;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (!(it->first.left == group) && !(it->first.right == group)) {
            ++it;
            continue;
        }
        if (!deleteDependentKerningPairs) {
            // Gives the replacements for one side: the members if it is the deleted group,
            // otherwise the side itself, which may be another group. An empty or missing group
            // gives none, so its pairs vanish.
            auto sides = [&](const KerningObject& s) {
                std::vector<KerningObject> out;
                if (s == group)
                    for (unsigned g : groups.getGlyphSet(id))
                        out.emplace_back(glyphMode, g);
                else
                    out.push_back(s);
                return out;
            };
            // With the group on both sides this makes every combination, so three members give
            // nine pairs.
            for (const KerningObject& l : sides(it->first.left))
                for (const KerningObject& r : sides(it->first.right))
                    expanded.emplace(KerningObjectPair(l, r), it->second);
        }
        it = pairs.erase(it);
    }
    // Pairs that were there already win over expanded ones: an explicit Q T at -10 stays at -10
    // when the group would give -40.
    for (const auto& e : expanded)
        pairs.emplace(e.first, e.second);
    // The group goes last because the expansion above reads its members through getGlyphSet.
    groups.deleteGroup(id);
}

void Kerning::deleteGroup(const std::string& name, bool deleteDependentKerningPairs)
{
    deleteGroup(otl::_names.id(name), deleteDependentKerningPairs);
}

void Kerning::deleteAllGroups()
{
    // Without a group on either side of a pair, the pairs do not depend on the groups, and
    // dropping the groups is enough.
    if (!hasGroupKerning()) {
        groups.clear();
        return;
    }
    std::vector<KerningIDPair> glyphPairs;
    // The glyph pairs are copied out before clear() and written back after it, so kerning that
    // came from groups is kept as plain glyph pairs.
    getGlyphPairs(glyphPairs);
    clear();
    for (const KerningIDPair& p : glyphPairs)
        setKerningValue(KerningObject(glyphMode, p.left), KerningObject(glyphMode, p.right), p.value, true);
    getFlatMap(pairs, flatCache);
}

void Kerning::subsetKerning(const otl::GlyphOrder& order, bool keep, bool subsetGroups)
{
    flatCache.clear();
    // keep chooses what order means: true keeps the glyphs it contains, false keeps those it does
    // not.
    auto survives = [&](unsigned glyph) { return order.contains(glyph) == keep; };
    for (auto it = pairs.begin(); it != pairs.end();) {
        const KerningObject& l = it->first.left;
        const KerningObject& r = it->first.right;
        // Only glyph sides can remove a pair. A pair with a group side stays even if subsetting
        // then empties that group.
        if ((l.mode == glyphMode && !survives(l.id)) || (r.mode == glyphMode && !survives(r.id)))
            it = pairs.erase(it);
        else
            ++it;
    }
    // erase returns the next element, so the walk goes on without touching the erased node.
    if (subsetGroups)
        for (KerningGlyphGroup& g : groups)
            for (auto m = g.glyphSet.begin(); m != g.glyphSet.end();)
                m = survives(*m) ? std::next(m) : g.glyphSet.erase(m);
}

void Kerning::deleteAbsentGlyphs(const std::list<Glyph*>& glyphs, bool subsetGroups)
{
    subsetKerning(otl::GlyphOrder(glyphs), true, subsetGroups);
}

KerningGlyphGroup* Kerning::addGroup(const std::string& name, const std::list<unsigned>& ids, KerningGroupMode mode)
{
    return groups.addGroup(name, ids, mode);
}

KerningGlyphGroup* Kerning::addGroup(const std::string& name, const std::set<unsigned>& glyphs, KerningGroupMode mode)
{
    return groups.addGroup(name, glyphs, mode);
}

void Kerning::setGlyphGroups(const std::list<KerningGlyphGroup>& list)
{
    groups.clear();
    // The list is taken as it stands, repeated ids included, and lookups then find the first of
    // them.
    for (const KerningGlyphGroup& g : list)
        groups.push_back(g);
}

void Kerning::killKeyGlyphs()
{
    for (KerningGlyphGroup& g : groups)
        if (KerningGroups::hasKeyGlyph(g))
            g.killMainGlyph();
}

// Reads the side and the bare name out of a group name in one of three naming schemes. A name that
// fits none gives NoKerningMode and an empty base.
void Kerning::analyzeGroupName(const std::string& name, KerningGroupMode& mode, std::string& base)
{
    base.clear();
    mode = NoKerningMode;
    // public.kern1.O leaves 1.O in rest, which gives KernLeft and base O. Without 1. or 2. after
    // the prefix, the mode is KernBothSide and base stays empty.
    if (name.compare(0, 11, "public.kern") == 0) {
        const std::string rest = name.substr(11);
        if (rest.compare(0, 2, "1.") == 0) {
            mode = KernLeft;
            base = rest.substr(2);
        } else if (rest.compare(0, 2, "2.") == 0) {
            mode = KernRight;
            base = rest.substr(2);
        } else {
            mode = KernBothSide;
        }
        return;
    }
    const size_t mmk = name.find("@MMK_");
    if (mmk != std::string::npos) {
        // In @MMK_L_O the search finds L_ at index 5, so base starts at 7 and is O.
        size_t at = name.find("L_", mmk);
        if (at != std::string::npos) {
            mode = KernLeft;
            base = name.substr(at + 2);
            return;
        }
        at = name.find("R_", mmk);
        if (at != std::string::npos) {
            mode = KernRight;
            base = name.substr(at + 2);
        }
        return;
    }
    std::string rest;
    if (parsePrefix(name, "_KERN_", rest)) {
        // A rest of O_1ST gives KernLeft and base O; with neither marker, the whole rest is the
        // base and serves both sides.
        size_t at = rest.find("_1ST");
        if (at != std::string::npos) {
            mode = KernLeft;
            base = rest.substr(0, at);
        } else if ((at = rest.find("_2ND")) != std::string::npos) {
            mode = KernRight;
            base = rest.substr(0, at);
        } else {
            mode = KernBothSide;
            base = rest;
        }
    }
}

KerningGroupMode Kerning::flip_group_mode(KerningGroupMode mode, bool flip)
{
    if (!flip)
        return mode;
    if (mode == KernLeft)
        return KernRight;
    if (mode == KernRight)
        return KernLeft;
    // KernBothSide and NoKerningMode have no opposite, so they come back unchanged.
    return mode;
}

bool Kerning::hasGroupKerning() const
{
    for (const auto& p : pairs)
        if (p.first.left.mode == groupMode || p.first.right.mode == groupMode)
            return true;
    return false;
}

void Kerning::getGlyphsUsedInKerning(std::set<unsigned>& out) const
{
    out.clear();
    // Members count as used even if their group appears in no pair.
    for (const KerningGlyphGroup& g : groups)
        out.insert(g.glyphSet.begin(), g.glyphSet.end());
    for (const auto& p : pairs)
        for (const KerningObject* s : {&p.first.left, &p.first.right})
            if (s->mode == glyphMode)
                out.insert(s->id);
}

void Kerning::getGroupsUsedInKerning(std::set<unsigned>& out) const
{
    out.clear();
    // The ids come from the pairs alone, so one can be listed here that has no group behind it.
    for (const auto& p : pairs)
        for (const KerningObject* s : {&p.first.left, &p.first.right})
            if (s->mode == groupMode)
                out.insert(s->id);
}

void Kerning::getGroupsNonUsedInKerning(std::set<unsigned>& out) const
{
    std::set<unsigned> used;
    getGroupsUsedInKerning(used);
    out.clear();
    for (const KerningGlyphGroup& g : groups)
        if (!used.count(g.nameId))
            out.insert(g.nameId);
}

void Kerning::getWrongFeaGlyphNames(std::list<std::string>& out) const
{
    std::set<unsigned> used;
    getGlyphsUsedInKerning(used);
    for (unsigned id : used) {
        const std::string& n = otl::_names.name(id);
        if (!otl::FeaChecker::isFeaSyntaxCorrectGlyphName(n))
            out.push_back(n);
    }
}

void Kerning::getWrongFeaGroupNames(std::list<std::string>& out) const
{
    std::set<unsigned> used;
    getGroupsUsedInKerning(used);
    for (unsigned id : used) {
        const std::string& n = otl::_names.name(id);
        if (!isFeaGroupName(n))
            out.push_back(n);
    }
}

// Works out the direction of one side and remembers it in the caller's maps. Groups and glyphs
// need separate maps, because both take their ids from otl::_names and one id could stand for
// either.
TextDirection Kerning::get_direction(std::map<unsigned, TextDirection>& groupDirections,
                                     std::map<unsigned, TextDirection>& glyphDirections, const KerningObject& side,
                                     Font* font) const
{
    if (side.mode == groupMode) {
        auto known = groupDirections.find(side.id);
        if (known != groupDirections.end())
            return known->second;
        const KerningGlyphGroup* g = groups.getGroupConst(side.id);
        // A missing group is answered without being stored, so it is looked up again next time.
        if (!g)
            return tdNone;
        unsigned ltr = 0, rtl = 0;
        for (unsigned id : g->glyphSet) {
            // Members are judged by name only; the font's code points are consulted just for a
            // glyph that is itself a side.
            const TextDirection d = get_direction_name(otl::_names.name(id));
            ltr += d == tdLeftToRight;
            rtl += d == tdRightToLeft;
        }
        // Three left-to-right members against two give tdLeftToRight, two against two give
        // tdRightToLeft, and no directed member at all gives tdNone.
        const TextDirection d = ltr > rtl ? tdLeftToRight : rtl > 0 ? tdRightToLeft : tdNone;
        groupDirections[side.id] = d;
        return d;
    }
    auto known = glyphDirections.find(side.id);
    if (known != glyphDirections.end())
        return known->second;
    TextDirection d;
    const Glyph* glyph = font ? font->findNameID(side.id) : nullptr;
    // The first code point outweighs the name, which is used when there is no font, no such glyph
    // or no code point. The call needs the ts:: prefix because the member function hides the free
    // one.
    if (glyph && !glyph->unicodes.empty())
        d = ts::get_direction(glyph->unicodes.front());
    else
        d = get_direction_name(otl::_names.name(side.id));
    glyphDirections[side.id] = d;
    return d;
}

bool Kerning::hasRTL(Font* font) const
{
    // The maps live for the whole scan, so a glyph or group that occurs in many pairs is resolved
    // once.
    std::map<unsigned, TextDirection> groupDirections, glyphDirections;
    for (const auto& p : pairs)
        if (get_direction(groupDirections, glyphDirections, p.first.left, font) == tdRightToLeft ||
            get_direction(groupDirections, glyphDirections, p.first.right, font) == tdRightToLeft)
            return true;
    return false;
}

void Kerning::send(Transfer& t) const
{
    std::list<Pair> named;
    getGlyphPairs(named);
    for (const Pair& p : named)
        t.pair(p.first, p.second, p.value);
}

void Kerning::scale(double factor)
{
    for (auto& p : pairs)
        p.second *= factor;
    // Exceptions are held apart from pairs, so the loop above does not reach them.
    exceptions.scale(factor);
}

} // namespace ts
