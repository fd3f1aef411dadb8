// Glyph-name identifiers from one counter, registered both ways.
#include "tessaron/core/GlyphNamesEngine.h"

#include "tessaron/core/Glyph.h"

#include <algorithm>
#include <functional>

namespace otl {

namespace {
// Identifiers are never reused: one counter for names and for nameless identifiers alike.
unsigned curUniqueGlyphID = 0;
} // namespace

const std::string g_empty_string;

GlyphNamesEngine _names;

GlyphNamesEngine::GlyphNamesEngine() = default;

uint32_t GlyphNamesEngine::hashOf(const std::string& name)
{
    const size_t h = std::hash<std::string>()(name);
    return uint32_t(h ^ (uint64_t(h) >> 32));
}

uint32_t GlyphNamesEngine::find(const std::string& name, uint32_t hash) const
{
    const std::vector<NameTable::Cell>& cells = nameToId.cells;
    if (cells.empty())
        return 0;
    const size_t mask = cells.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const NameTable::Cell& c = cells[i];
        if (c.place == 0)
            return 0;
        if (c.hash == hash && idToName[c.place - 1].second == name)
            return c.place;
    }
}

void GlyphNamesEngine::grow(size_t names)
{
    // At most half full, so that a probe meets an empty cell within a few steps.
    std::vector<NameTable::Cell>& cells = nameToId.cells;
    if (names <= cells.size() / 2)
        return;
    size_t size = 16;
    while (size / 2 < names)
        size *= 2;
    std::vector<NameTable::Cell> bigger(size);
    const size_t mask = size - 1;
    for (const NameTable::Cell& c : cells) {
        if (c.place == 0)
            continue;
        size_t i = c.hash & mask;
        while (bigger[i].place != 0)
            i = (i + 1) & mask;
        bigger[i] = c;
    }
    cells.swap(bigger);
}

unsigned GlyphNamesEngine::add(const std::string& name, uint32_t hash)
{
    // Room first: if either step throws, the table still holds exactly the names listed.
    grow(nameToId.count + 1);
    const unsigned id = curUniqueGlyphID + 1;
    idToName.emplace_back(id, name);
    curUniqueGlyphID = id;
    std::vector<NameTable::Cell>& cells = nameToId.cells;
    const size_t mask = cells.size() - 1;
    size_t i = hash & mask;
    while (cells[i].place != 0)
        i = (i + 1) & mask;
    cells[i] = {hash, uint32_t(idToName.size())};
    ++nameToId.count;
    return id;
}

unsigned GlyphNamesEngine::id(const std::string& name)
{
    if (name.empty())
        return 0;
    // One hash and one probe whether the name is known or not; a known name leaves the counter alone.
    const uint32_t hash = hashOf(name);
    if (const uint32_t place = find(name, hash))
        return idToName[place - 1].first;
    return add(name, hash);
}

void GlyphNamesEngine::reserve(size_t more)
{
    grow(nameToId.count + more);
}

namespace {
template <class Names> auto findId(Names& names, unsigned id)
{
    auto it = std::lower_bound(names.begin(), names.end(), id,
                               [](const std::pair<unsigned, std::string>& e, unsigned v) { return e.first < v; });
    return it != names.end() && it->first == id ? it : names.end();
}
} // namespace

const std::string& GlyphNamesEngine::name(unsigned id) const
{
    auto it = findId(idToName, id);
    return it == idToName.end() ? g_empty_string : it->second;
}

bool GlyphNamesEngine::contains(unsigned id) const { return findId(idToName, id) != idToName.end(); }

unsigned GlyphNamesEngine::generateUniqueGlyphID() { return ++curUniqueGlyphID; }

unsigned generateGlyphID() { return GlyphNamesEngine::generateUniqueGlyphID(); }

const std::string& glyphNameOf(const ts::Glyph* g) { return g ? g->name : g_empty_string; }

} // namespace otl
