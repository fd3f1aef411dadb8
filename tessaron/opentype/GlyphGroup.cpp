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

std::string GlyphGroup::genMainGlyphName(const std::list<unsigned>& glyphs, const std::set<unsigned>* skip)
{
    std::string best;
    bool found = false;
    for (unsigned id : glyphs) {
        if (skip && skip->count(id))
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

std::string GlyphGroup::makeSureUniqueGroupName(const std::string& name, const std::set<std::string>& names,
                                                bool underscore)
{
    if (!names.count(name))
        return name;
    for (int n = 2;; ++n) {
        const std::string candidate = name + (underscore ? "_" : "") + std::to_string(n);
        if (!names.count(candidate))
            return candidate;
    }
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

namespace {

// The group-name prefixes of the source formats: 2 generated kern classes, 3 UFO, 4 "@MMK".
std::string kernGroupPrefix(int alg, KerningGroupMode mode)
{
    switch (alg) {
    case 2:
        return "_";
    case 3:
        return mode == KernLeft ? "public.kern1." : mode == KernRight ? "public.kern2." : "public.kern.";
    case 4:
        return mode == KernLeft ? "@MMK_L_" : mode == KernRight ? "@MMK_R_" : "@MMK_";
    default:
        return std::string();
    }
}

} // namespace

int KerningGlyphGroup::hasSpecificPrefix(const std::string& name)
{
    if (name.compare(0, 11, "public.kern") == 0)
        return 3;
    if (name.compare(0, 5, "@MMK_") == 0)
        return 4;
    return 0;
}

std::string KerningGlyphGroup::makeUniqueGroupName(int alg, KerningGroupMode mode, const std::string& current,
                                                   const std::string& base, std::set<std::string>* names)
{
    const std::string prefix = kernGroupPrefix(alg, mode);
    std::string tested, result;
    bool done = false;
    if (!current.empty()) {
        tested = current;
        if (current.compare(0, prefix.size(), prefix) == 0) {
            result = current;
            done = true;
        } else if (hasSpecificPrefix(current) == 0) {
            result = prefix + current;
            done = true;
        }
    }
    if (!done) {
        tested = base;
        result = prefix + base;
    }
    if (names) {
        const bool underscore = tested.compare(0, 3, "uni") == 0 &&
                                tested.find_first_not_of("0123456789abcdefABCDEF", 3) == std::string::npos;
        result = GlyphGroup::makeSureUniqueGroupName(result, *names, underscore);
        names->insert(result);
    }
    return result;
}

std::string KerningGlyphGroup::makeUniqueGroupName(int alg, KerningGroupMode mode, const std::string& base,
                                                   std::set<std::string>* names)
{
    return makeUniqueGroupName(alg, mode, std::string(), base, names);
}

GlyphGroup* GroupList::getGroup(unsigned id)
{
    return const_cast<GlyphGroup*>(getGroupConst(id));
}

} // namespace ts
