// Glyph-name identifiers, registered both ways.
#include "tessaron/opentype/GlyphNamesEngine.h"

namespace otl {

GlyphNamesEngine _names;

GlyphNamesEngine::GlyphNamesEngine() : names_(1) {}

unsigned GlyphNamesEngine::id(const std::string& name)
{
    if (name.empty())
        return 0;
    auto it = ids_.find(name);
    if (it != ids_.end())
        return it->second;
    const unsigned id = static_cast<unsigned>(names_.size());
    names_.push_back(name);
    ids_.emplace(name, id);
    return id;
}

std::string GlyphNamesEngine::name(unsigned id) const
{
    return id < names_.size() ? names_[id] : std::string();
}

} // namespace otl
