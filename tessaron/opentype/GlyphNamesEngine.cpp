// Glyph-name identifiers from one counter, registered both ways.
#include "tessaron/opentype/GlyphNamesEngine.h"

#include "tessaron/core/Glyph.h"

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
    idToName.emplace(id, name);
    nameToId.emplace(name, id);
    return id;
}

unsigned GlyphNamesEngine::id(const std::string& name)
{
    if (name.empty())
        return 0;
    auto it = nameToId.find(name);
    if (it != nameToId.end())
        return it->second;
    return add(name);
}

const std::string& GlyphNamesEngine::name(unsigned id) const
{
    auto it = idToName.find(id);
    return it == idToName.end() ? g_empty_string : it->second;
}

unsigned GlyphNamesEngine::generateUniqueGlyphID() { return ++curUniqueGlyphID; }

unsigned generateGlyphID() { return GlyphNamesEngine::generateUniqueGlyphID(); }

const std::string& glyphNameOf(const ts::Glyph* g) { return g ? g->name : g_empty_string; }

} // namespace otl
