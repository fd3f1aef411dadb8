// The lookups table: owning, numbered lookups, the closure of contextual calls, glyph removal.
#include "tessaron/opentype/LookupsTable.h"

#include "tessaron/opentype/GlyphOrder.h"

#include <vector>

namespace otl {

// Keeps lookups in a map under stable numbers and owns them: it creates, copies and frees them,
// and hands new ones the address of its own store pointer. Contextual lookups call others by
// number, so the closure of calls and the clean-up after glyph removal work on these numbers and
// ask the lookups themselves what they call. Edits and queries over the whole table visit the map
// in ascending order.
LookupsTable::~LookupsTable() { clearAllLookups(); }

LookupsTable& LookupsTable::operator=(const LookupsTable& other)
{
    if (this == &other)
        return *this;
    clearAllLookups();
    for (const auto& l : other.lookups) {
        if (!l.second)
            continue;
        // The link is given before the assignment because Lookup's operator= replaces only a null
        // link; the new lookup thus keeps pointing at this table.
        Lookup* copy = new Lookup(l.second->id, &namedCoverages);
        *copy = *l.second;
        lookups[l.first] = copy;
    }
    return *this;
}

void LookupsTable::clearAllLookups()
{
    for (auto& l : lookups)
        delete l.second;
    lookups.clear();
}

Lookup* LookupsTable::createLookup(int32_t index)
{
    if (index == -1 || lookups.count(index)) {
        // The map is ordered, so its last key is the highest. With 2 and 7 present, asking for 7
        // or -1 gives 8, while asking for 4 gives 4; gaps are filled only on request.
        const int32_t highest = lookups.empty() ? 0 : lookups.rbegin()->first;
        index = (highest < 1 ? 0 : highest) + 1;
    }
    Lookup*& slot = lookups[index];
    slot = new Lookup(index, &namedCoverages);
    return slot;
}

bool LookupsTable::addLookup(const Lookup& lookup)
{
    if (lookups.count(lookup.id))
        return false;
    Lookup* copy = new Lookup(lookup.id, &namedCoverages);
    *copy = lookup;
    lookups[lookup.id] = copy;
    return true;
}

const Lookup* LookupsTable::get(int32_t index) const
{
    auto it = lookups.find(index);
    return it == lookups.end() ? nullptr : it->second;
}

Lookup* LookupsTable::get(int32_t index)
{
    auto it = lookups.find(index);
    return it == lookups.end() ? nullptr : it->second;
}

void LookupsTable::deleteLookups(const std::set<int32_t>& ids)
{
    // Numbers not in the table are skipped. Rules of other lookups that call a deleted one are not
    // touched here.
    for (int32_t id : ids) {
        auto it = lookups.find(id);
        if (it == lookups.end())
            continue;
        delete it->second;
        lookups.erase(it);
    }
}

void LookupsTable::addUsedLookups2(const std::set<int32_t>& from, std::set<int32_t>& to) const
{
    std::set<int32_t> reached;
    std::set<int32_t> expanded;
    std::vector<int32_t> work(from.begin(), from.end());
    while (!work.empty()) {
        const int32_t id = work.back();
        work.pop_back();
        // A lookup is expanded only once, which ends the walk when contextual lookups call each
        // other in a circle.
        if (!expanded.insert(id).second)
            continue;
        const Lookup* l = get(id);
        if (!l)
            continue;
        std::set<int32_t> called;
        l->getUsedLookups(called);
        for (int32_t c : called) {
            // Recorded even if already expanded, so a starting lookup is included when some rule
            // calls it: from {1}, with 1 calling 2 and 2 calling 1, the result is {1, 2}.
            reached.insert(c);
            if (!expanded.count(c))
                work.push_back(c);
        }
    }
    to.insert(reached.begin(), reached.end());
}

std::set<int32_t> LookupsTable::deleteGlyphs(const GlyphIDsSet& glyphs)
{
    std::set<int32_t> deleted;
    for (auto it = lookups.begin(); it != lookups.end();) {
        it->second->deleteGlyphs(glyphs);
        if (it->second->empty()) {
            deleted.insert(it->first);
            delete it->second;
            it = lookups.erase(it);
        } else {
            ++it;
        }
    }
    // A separate pass, because the map is visited by number: if lookup 3 calls lookup 5, 3 is
    // reached before 5 has lost its glyphs.
    for (auto it = lookups.begin(); it != lookups.end();) {
        it->second->deleteEmptyReferences(this);
        if (it->second->empty()) {
            deleted.insert(it->first);
            delete it->second;
            it = lookups.erase(it);
        } else {
            ++it;
        }
    }
    return deleted;
}

bool LookupsTable::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = false;
    // The |= does not short-circuit, so the remaining lookups are still edited after one reports a
    // change.
    for (auto& l : lookups)
        changed |= l.second->replaceGlyph(from, to);
    return changed;
}

bool LookupsTable::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (auto& l : lookups)
        changed |= l.second->replaceGlyph(map);
    return changed;
}

void LookupsTable::getUsedGlyphs(GlyphIDsSet& glyphs) const
{
    for (const auto& l : lookups)
        l.second->getUsedGlyphs(glyphs);
}

void LookupsTable::getAbsentGlyphs(GlyphIDsSet& glyphs, const GlyphOrder& order) const
{
    // Collected in a local set so that glyphs already in the caller's set stay there without being
    // tested against the order.
    GlyphIDsSet used;
    getUsedGlyphs(used);
    for (unsigned g : used)
        if (!order.contains(g))
            glyphs.insert(g);
}

} // namespace otl
