// Named glyph sets: registration by id, name or content, use counts, thresholds for printing by
// name, and the mark classes with their unique names.
#include "tessaron/opentype/NamedCoverages.h"

#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/variation/KerningGroups.h"

#include <algorithm>
#include <cstring>

namespace otl {

unsigned NamedCoverage::unickIDCounter = 0;
unsigned NamedMarkClass::unickIDCounter = 0;

NamedCoverage::NamedCoverage(const std::list<unsigned>& glyphs, bool isSorted, const NamedCoverages* store)
    : glyphIds(glyphs), id(++unickIDCounter), sorted(isSorted), owner(store)
{
}

const std::list<unsigned>& NamedCoverage::sortedGlyphs() const
{
    if (sorted)
        return glyphIds;
    // An empty cache stands for one not built yet, so code that changes glyphIds must also update
    // or clear the cache, or this returns stale glyphs.
    if (sortedCache.empty()) {
        sortedCache = glyphIds;
        sortedCache.sort();
    }
    return sortedCache;
}

void NamedCoverage::deleteGlyph(unsigned glyph)
{
    glyphIds.remove(glyph);
    // Removal keeps the remaining order, so neither the cache nor the sorted flag needs
    // refreshing.
    sortedCache.remove(glyph);
}

bool NamedCoverage::checkThreshold() const
{
    if (!owner)
        return false;
    if (gdefGroup)
        return true;
    if (kernClass)
        return size() >= 2;
    const ts::Options::OTExportFeaFile& s = owner->settings;
    // With value0 at 10, value1 at 1 and value2 at 3, a set used twice passes with 4 glyphs, while
    // one used once needs 11.
    return (usage > s.value1 && size() > s.value2) || (usage > 0 && size() > s.value0);
}

bool NamedCoverage::toPrintInFeaAsNamedCoverage() const
{
    return !name.empty() && owner && owner->settings.write_classes && checkThreshold();
}

bool NamedCoverage::areGlyphIDsEqual(const NamedCoverage& set, const GlyphIDsArr& array)
{
    const std::list<unsigned>& theirs = array.glyphs();
    if (set.glyphIds == theirs)
        return true;
    // Only the array's flag forbids reordering; the set's own flag is not consulted. Duplicates
    // count, so 5 5 7 and 5 7 7 have equal sizes but still differ.
    if (array.ordered || set.glyphIds.size() != theirs.size())
        return false;
    std::list<unsigned> a = set.glyphIds, b = theirs;
    a.sort();
    b.sort();
    return a == b;
}

bool NamedCoverage::operator<(const NamedCoverage& other) const
{
    // Ids take no part, so two sets with the same size and name are equivalent in a sorted
    // container.
    if (size() != other.size())
        return size() < other.size();
    return std::strcmp(name.c_str(), other.name.c_str()) < 0;
}

NamedCoverages& NamedCoverages::operator=(const NamedCoverages& other)
{
    if (this == &other)
        return *this;
    settings = other.settings;
    coverages = other.coverages;
    for (NamedCoverage& c : coverages) {
        // The copied sets still point at the other store; without this, checkThreshold would read
        // that store's settings, even after its destruction.
        c.owner = this;
        c.sortedCache.clear();
    }
    markClasses = other.markClasses;
    return *this;
}

const NamedCoverage* NamedCoverages::getNamedCoverage(unsigned id) const
{
    for (const NamedCoverage& c : coverages)
        if (c.id == id)
            return &c;
    return nullptr;
}

NamedCoverage* NamedCoverages::getNamedCoverage(unsigned id)
{
    return const_cast<NamedCoverage*>(static_cast<const NamedCoverages*>(this)->getNamedCoverage(id));
}

const NamedCoverage* NamedCoverages::getNamedCoverage(const std::string& name) const
{
    for (const NamedCoverage& c : coverages)
        if (c.name == name)
            return &c;
    return nullptr;
}

// The kerning mode is not compared, so a class used on the left and on the right can be one set;
// addGroup then merges the modes.
const NamedCoverage* NamedCoverages::findGroupByContent(const std::list<unsigned>& glyphs, bool ordered,
                                                        const std::string& name, bool kernClass,
                                                        ts::KerningGroupMode) const
{
    for (const NamedCoverage& c : coverages) {
        if (c.kernClass != kernClass || (ordered && !c.ordered) || c.glyphIds.size() != glyphs.size())
            continue;
        // Names conflict only when both are given; an unnamed set can match a named search.
        if (!name.empty() && !c.name.empty() && c.name != name)
            continue;
        // An ordered set 7 3 5 answers an unordered search for 3 5 7 through its sorted copy, but
        // an ordered search needs the exact sequence.
        if (c.glyphIds == glyphs || (c.ordered && !ordered && c.sortedGlyphs() == glyphs))
            return &c;
    }
    return nullptr;
}

NamedCoverage* NamedCoverages::addGroup(GlyphIDsArr* array, bool ordered, bool kernClass, const std::string& name,
                                        ts::KerningGroupMode mode, int32_t count)
{
    // Group id 0 means not linked yet. An id this store does not hold falls through to the name
    // and then to the content.
    NamedCoverage* set = array->groupId ? getNamedCoverage(array->groupId) : nullptr;
    if (!set && !name.empty())
        for (NamedCoverage& c : coverages)
            if (c.name == name) {
                set = &c;
                break;
            }
    bool made = false;
    if (!set) {
        // Sorting a copy leaves the array's own order alone and meets the ascending order that
        // findGroupByContent expects for unordered searches.
        std::list<unsigned> glyphs = array->glyphs();
        if (!ordered)
            glyphs.sort();
        // The empty name lets equal content match a set registered under another name, so the same
        // glyphs are not stored twice.
        set = const_cast<NamedCoverage*>(findGroupByContent(glyphs, ordered, std::string(), kernClass, mode));
        if (!set) {
            coverages.emplace_back(glyphs, !ordered, this);
            set = &coverages.back();
            set->kernClass = kernClass;
            set->kernMode = mode;
            set->ordered = ordered;
            // Replaces the default use of 1; the made flag then keeps the same count from being
            // added again below.
            set->usage = count;
            made = true;
        }
    }
    if (!made) {
        if (set->kernClass && set->kernMode != mode)
            set->kernMode = ts::KernBothSide;
        set->usage += count;
    }
    // The first name given stays; a later one only fills in a set that had none.
    if (set->name.empty())
        set->name = name;
    // The next call with this array finds the set by id, skips the searches and only adds to its
    // use.
    array->groupId = set->id;
    array->ordered = ordered;
    return set;
}

NamedCoverage* NamedCoverages::addNamedClass(GlyphIDsArr* array, bool ordered, const std::string& name)
{
    return addGroup(array, ordered, false, name, ts::NoKerningMode, 1);
}

NamedCoverage* NamedCoverages::addKernClass(GlyphIDsArr* array, ts::KerningGroupMode mode, const std::string& name,
                                            int32_t count)
{
    // Kerning classes are registered as unordered, so the same glyphs in another sequence reach
    // the same set.
    return addGroup(array, false, true, name, mode, count);
}

NamedCoverage& NamedCoverages::add(const std::string& name, const std::list<unsigned>& glyphs)
{
    // No search for an equal set is made here, and the new set keeps the defaults: ordered, with
    // one use. The returned reference survives later additions because list elements do not move.
    coverages.emplace_back(glyphs, false, this);
    coverages.back().name = name;
    return coverages.back();
}

void NamedCoverages::deleteAbsentGlyphs(const GlyphOrder& order)
{
    for (NamedCoverage& c : coverages) {
        auto absent = [&order](unsigned g) { return !order.contains(g); };
        c.glyphIds.remove_if(absent);
        // The cache gets the same filter to stay in step with glyphIds; if it ends up empty, it is
        // simply rebuilt on demand.
        c.sortedCache.remove_if(absent);
    }
}

void NamedCoverages::getKernClassesNames(std::unordered_set<std::string>& names) const
{
    for (const NamedCoverage& c : coverages)
        if (c.kernClass && c.size() >= 2)
            names.insert(c.name);
}

bool NamedCoverages::putKernClassesToFontKerning(ts::KerningGroups& groups) const
{
    for (const NamedCoverage& c : coverages)
        if (c.kernClass && c.size() >= 2)
            groups.addGroup(c.name, c.glyphIds, c.kernMode);
    return true;
}

namespace {
// Returned by reference for unknown mark class ids, so it has to outlive the calls.
const std::string kNoName;
} // namespace

const unsigned& NamedCoverages::addMarkClass(const std::string& name, std::unordered_set<std::string>& names)
{
    NamedMarkClass c;
    c.id = ++NamedMarkClass::unickIDCounter;
    c.baseName = name;
    c.name = ts::GlyphGroup::makeSureUniqueGroupName(name, names, true);
    // Recording the final name makes the next class with the same base get a different one, while
    // baseName stays shared between them.
    names.insert(c.name);
    markClasses.push_back(c);
    // The reference points into the list element, so it holds while that class stays in the store.
    return markClasses.back().id;
}

const unsigned& NamedCoverages::addMarkClass(const std::string& prefix, int index, const std::list<unsigned>& glyphs,
                                             std::unordered_set<std::string>& names)
{
    std::string base = prefix + ts::GlyphGroup::genMainGlyphName(glyphs, nullptr);
    // With prefix "t.", main glyph "acute" and index 2 the base is "t.acute_2"; index 0 leaves
    // "t.acute". The result still goes through the uniqueness step.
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

void NamedCoverages::getMarkClassesNames(std::unordered_set<std::string>& names) const
{
    names.clear();
    for (const NamedMarkClass& c : markClasses)
        names.insert(c.name);
}

} // namespace otl
