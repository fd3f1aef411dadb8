// Named classes: look-ups by identifier and content, thresholds for printing by name.
#include "tessaron/opentype/NamedCoverages.h"

#include "tessaron/opentype/GlyphNamesEngine.h"

#include <vector>
#include <algorithm>

namespace otl {

bool NamedCoverage::checkThreshold() const
{
    if (gdefClass)
        return true;
    if (kerning)
        return glyphs.size() > 1;
    if (!store)
        return false;
    return uses >= store->minUses || glyphs.size() >= store->minSize;
}

bool NamedCoverage::toPrintInFeaAsNamedCoverage() const
{
    return gdefClass || (!name.empty() && checkThreshold());
}

const NamedCoverage* NamedCoverages::getNamedCoverage(unsigned id) const
{
    for (const NamedCoverage& c : coverages)
        if (c.id == id)
            return &c;
    return nullptr;
}

const NamedCoverage* NamedCoverages::findGroupByContent(const std::list<unsigned>& glyphs, bool ordered,
                                                        const std::string& name, bool kerning, int) const
{
    std::vector<unsigned> sortedWanted(glyphs.begin(), glyphs.end());
    std::sort(sortedWanted.begin(), sortedWanted.end());
    for (const NamedCoverage& c : coverages) {
        if (!name.empty() && c.name != name)
            continue;
        if (kerning && !c.kerning)
            continue;
        if (ordered) {
            if (c.glyphs == glyphs)
                return &c;
        } else {
            std::vector<unsigned> have(c.glyphs.begin(), c.glyphs.end());
            std::sort(have.begin(), have.end());
            if (have == sortedWanted)
                return &c;
        }
    }
    return nullptr;
}

void NamedCoverages::getKernClassesNames(std::set<std::string>& names) const
{
    for (const NamedCoverage& c : coverages)
        if (c.kerning && c.glyphs.size() > 1)
            names.insert(c.name);
}

NamedCoverage& NamedCoverages::add(const std::string& name, const std::list<unsigned>& glyphs)
{
    NamedCoverage c;
    c.name = name;
    c.id = GlyphNamesEngine::generateUniqueGlyphID();
    c.glyphs = glyphs;
    c.store = this;
    coverages.push_back(c);
    return coverages.back();
}

} // namespace otl
