// Glyph groups: names through the glyph-name engine and the key glyph.
#include "tessaron/opentype/GlyphGroups.h"

#include "tessaron/opentype/GlyphNamesEngine.h"

namespace ts {

std::string GlyphGroup::name() const
{
    return otl::_names.name(id);
}

std::string GlyphGroup::getMainGlyphName() const
{
    return mainGlyph ? otl::_names.name(mainGlyph) : std::string();
}

bool GlyphGroup::setMainGlyph(const std::string& glyphName)
{
    if (glyphName.empty()) {
        mainGlyph = 0;
        return true;
    }
    const unsigned id = otl::_names.id(glyphName);
    if (!glyphs.count(id))
        return false;
    mainGlyph = id;
    return true;
}

const GlyphGroup* GroupList::getGroupConst(unsigned id) const
{
    for (const GlyphGroup& g : *this)
        if (g.id == id)
            return &g;
    return nullptr;
}

GlyphGroup* GroupList::getGroup(unsigned id)
{
    return const_cast<GlyphGroup*>(getGroupConst(id));
}

} // namespace ts
