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

namespace {
unsigned markClassCounter = 0;
const std::string kNoName;
} // namespace

const unsigned& NamedCoverages::addMarkClass(const std::string& name, std::set<std::string>& names)
{
    std::string unique = name;
    for (int n = 2; names.count(unique); ++n)
        unique = name + "_" + std::to_string(n);
    names.insert(unique);
    NamedMarkClass c;
    c.id = ++markClassCounter;
    c.baseName = name;
    c.name = unique;
    markClasses.push_back(c);
    return markClasses.back().id;
}

const unsigned& NamedCoverages::addMarkClass(const std::string& prefix, int index, const std::list<unsigned>& glyphs,
                                             std::set<std::string>& names)
{
    const std::string* shortest = nullptr;
    for (unsigned g : glyphs) {
        const std::string& n = _names.name(g);
        if (!shortest || n.size() < shortest->size())
            shortest = &n;
    }
    std::string base = prefix + (shortest ? *shortest : std::string());
    if (index > 0)
        base += "_" + std::to_string(index);
    return addMarkClass(base, names);
}

const NamedMarkClass* NamedCoverages::markClass(unsigned id) const
{
    for (const NamedMarkClass& c : markClasses)
        if (c.id == id)
            return &c;
    return nullptr;
}

const std::string& NamedCoverages::getMarkClassName(unsigned id) const
{
    const NamedMarkClass* c = markClass(id);
    return c ? c->name : kNoName;
}

const std::string& NamedCoverages::getMarkClassBaseName(unsigned id) const
{
    const NamedMarkClass* c = markClass(id);
    return c ? c->baseName : kNoName;
}

void NamedCoverages::getMarkClassesNames(std::set<std::string>& names) const
{
    names.clear();
    for (const NamedMarkClass& c : markClasses)
        names.insert(c.name);
}

} // namespace otl
