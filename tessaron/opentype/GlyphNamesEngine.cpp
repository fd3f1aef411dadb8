// Glyph-name identifiers from one counter, registered both ways.
#include "tessaron/opentype/GlyphNamesEngine.h"

#include "tessaron/core/Glyph.h"

#include <algorithm>

namespace otl {

namespace {
// Identifiers are never reused: one counter for names and for nameless identifiers alike.
unsigned curUniqueGlyphID = 0;
} // namespace

const std::string g_empty_string;

GlyphNamesEngine _names;

GlyphNamesEngine::GlyphNamesEngine() { nameToId.max_load_factor(1.0f); }

unsigned GlyphNamesEngine::add(const std::string& name)
{
    const unsigned id = ++curUniqueGlyphID;
    idToName.emplace_back(id, name);
    nameToId.emplace(name, id);
    return id;
}

unsigned GlyphNamesEngine::id(const std::string& name)
{
    if (name.empty())
        return 0;
    // One hash and one probe whether the name is known or not; a known name leaves the counter alone.
    const auto placed = nameToId.try_emplace(name, 0u);
    if (!placed.second)
        return placed.first->second;
    try {
        const unsigned id = ++curUniqueGlyphID;
        idToName.emplace_back(id, name);
        placed.first->second = id;
        return id;
    } catch (...) {
        nameToId.erase(placed.first);
        throw;
    }
}

void GlyphNamesEngine::reserve(size_t more)
{
    nameToId.reserve(nameToId.size() + more);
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
