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

std::string GlyphGroup::genMainGlyphName(const std::list<unsigned>& glyphs, const std::set<unsigned>* preferred)
{
    std::string best;
    bool found = false;
    for (unsigned id : glyphs) {
        if (preferred && !preferred->count(id))
            continue;
        const std::string& n = otl::_names.name(id);
        if (!found || n.size() < best.size()) {
            best = n;
            found = true;
        }
        if (best.size() == 1)
            break;
    }
    return best;
}

bool GroupList::findGroupByContent(const std::set<unsigned>& glyphs, KerningGroupMode side, std::string& name) const
{
    for (const GlyphGroup& g : *this) {
        bool sideMatches = true;
        if (side == KernLeft)
            sideMatches = g.kernMode == KernLeft || g.kernMode == KernBothSide;
        else if (side == KernRight)
            sideMatches = g.kernMode == KernRight || g.kernMode == KernBothSide;
        if (sideMatches && g.glyphs == glyphs) {
            name = g.name();
            return true;
        }
    }
    return false;
}

void GroupList::getNames(std::set<std::string>& names) const
{
    for (const GlyphGroup& g : *this)
        names.insert(g.name());
}

std::string KerningGlyphGroup::makeUniqueGroupName(int, KerningGroupMode, const std::string& base,
                                                   std::set<std::string>* names)
{
    if (!names)
        return base;
    std::string name = base;
    bool uniHex = base.size() > 3 && base.compare(0, 3, "uni") == 0 &&
                  base.find_first_not_of("0123456789abcdefABCDEF", 3) == std::string::npos;
    for (int n = 2; names->count(name); ++n)
        name = base + (uniHex ? "_" : "") + std::to_string(n);
    names->insert(name);
    return name;
}

GlyphGroup* GroupList::getGroup(unsigned id)
{
    return const_cast<GlyphGroup*>(getGroupConst(id));
}

} // namespace ts
