// Looking up, adding, merging and writing the classes of feature code.
#include "tessaron/opentype/FeaClasses.h"

#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <algorithm>

namespace ts {

namespace {
// Keeps two separate lists, the feature classes and the classes for a generated kern feature, and
// finds a class by walking a list and comparing name ids. Lookups by name first turn the name into
// an id through the shared name table, then try once more with the leading @ added or removed.
// Const lookups see the feature classes alone, while the non-const ones go on to the kern-feature
// classes. Copying classes to another set and writing them as text share one filter, so both
// select by the same rules.
template <class List> auto findById(List& list, unsigned id) -> decltype(&*list.begin())
{
    for (auto& c : list)
        if (c.nameId == id)
            return &c;
    return nullptr;
}
} // namespace

bool FeaClasses::contains(unsigned id) const { return getGroupConst(id) != nullptr; }

bool FeaClasses::contains(const std::string& name) const
{
    return !name.empty() && contains(otl::_names.id(name));
}

void FeaClasses::getNames(std::unordered_set<std::string>& names) const
{
    for (const FeaClass& c : classes)
        names.insert(c.name());
}

bool FeaClasses::replaceGlyph(const std::string& from, const std::string& to)
{
    return replaceGlyph(otl::_names.id(from), otl::_names.id(to));
}

bool FeaClasses::replaceGlyph(unsigned from, unsigned to)
{
    // Zero on either side is refused before a class is touched. This covers the overload taking
    // names too, as it ends up here.
    if (!from || !to)
        return false;
    bool changed = false;
    // The result is gathered with |= so that the rename runs in each class; a short-circuiting ||
    // would stop at the first one that changed.
    for (FeaClass& c : classes)
        changed |= c.replaceGlyph(from, to);
    return changed;
}

bool FeaClasses::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (FeaClass& c : classes)
        changed |= c.replaceGlyph(map);
    return changed;
}

const FeaClass* FeaClasses::getGroupConst(unsigned id) const { return findById(classes, id); }

FeaClass* FeaClasses::getGroup(unsigned id)
{
    // A feature class hides a kern-feature class with the same id.
    if (FeaClass* c = findById(classes, id))
        return c;
    return findById(kernFeatureClasses, id);
}

FeaClass* FeaClasses::getGroup(const std::string& name)
{
    if (name.empty())
        return nullptr;
    if (FeaClass* c = getGroup(otl::_names.id(name)))
        return c;
    // The name as given wins, and only then is the @ toggled. A bare "@" leaves an empty string,
    // for which null is returned without a lookup.
    const std::string other = name[0] == '@' ? name.substr(1) : "@" + name;
    return other.empty() ? nullptr : getGroup(otl::_names.id(other));
}

const FeaClass* FeaClasses::getGroupConst(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    if (const FeaClass* c = getGroupConst(otl::_names.id(name)))
        return c;
    const std::string other = name[0] == '@' ? name.substr(1) : "@" + name;
    return other.empty() ? nullptr : getGroupConst(otl::_names.id(other));
}

bool FeaClasses::addGroup(const FeaClass* c)
{
    // Only the id is compared here, among the feature classes and without the second try that
    // lookups by name make. The caller keeps its object, as a copy is stored.
    if (!c || getGroupConst(c->nameId))
        return false;
    classes.push_back(*c);
    return true;
}

FeaClass* FeaClasses::addGroup(const std::string& name, const std::list<unsigned>& glyphs, FeaClassType type)
{
    // The match may also be a kern-feature class, or one whose name differs by the @ alone.
    if (FeaClass* c = getGroup(name)) {
        // New glyphs are tested against the list as it was before the merge, so repeats among them
        // survive: [1 2] merged with [2 3 3] gives [1 2 3 3].
        const std::list<unsigned> old = c->glyphList;
        for (unsigned g : glyphs)
            if (std::find(old.begin(), old.end(), g) == old.end())
                c->glyphList.push_back(g);
        return c;
    }
    FeaClass c(name);
    c.type = type;
    c.glyphList = glyphs;
    classes.push_back(c);
    // std::list does not move its elements, so the pointer holds until this class is erased or the
    // whole list is replaced.
    return &classes.back();
}

bool FeaClasses::addKernFeatureClass(const FeaClass* c)
{
    if (!c || getGroupConst(c->nameId))
        return false;
    kernFeatureClasses.push_back(*c);
    return true;
}

FeaClass* FeaClasses::addKernFeatureClass(const std::string& name, const std::list<unsigned>& glyphs)
{
    // Repeating a call with the same name and glyphs hands back the class already there, so
    // nothing is added twice.
    if (FeaClass* c = getGroup(name))
        return c->glyphList == glyphs ? c : nullptr;
    FeaClass c(name);
    c.glyphList = glyphs;
    kernFeatureClasses.push_back(c);
    return &kernFeatureClasses.back();
}

void FeaClasses::addGroups(const std::list<FeaClass>& more)
{
    // An empty list takes the input over as it is, without the id check below. Otherwise a class
    // already present wins over an incoming one with its id.
    if (classes.empty()) {
        classes = more;
        return;
    }
    for (const FeaClass& c : more)
        if (!getGroupConst(c.nameId))
            classes.push_back(c);
}

void FeaClasses::deleteGroup(unsigned id)
{
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (it->nameId == id) {
            // Erasing invalidates the iterator, so the loop must end here.
            classes.erase(it);
            return;
        }
}

bool FeaClasses::findGroupByContent(const std::list<unsigned>& glyphs, std::string& name) const
{
    // The first class with an equal list wins; name is left untouched when there is none.
    for (const FeaClass& c : classes)
        if (c.glyphList == glyphs) {
            name = c.name();
            return true;
        }
    return false;
}

bool FeaClasses::toAddClass(const FeaClass& c, bool f0, bool f1, bool f2, bool f3)
{
    switch (c.type) {
    case FeaClassFromFea:
        return f0;
    case FeaClassFromKerning:
        return f1;
    case FeaClassFromGlyphTags:
        return f2;
    case FeaClassFromGlyphTags2:
        return f3;
    default:
        return true;
    }
}

bool FeaClasses::passes(const FeaClass& c, const std::set<std::string>* leaveOut, bool f0, bool f1, bool f2,
                        bool f3) const
{
    const std::string n = c.name();
    if (n.empty())
        return false;
    // A shortcut: with all four flags on, toAddClass would accept any type.
    if (!(f0 && f1 && f2 && f3) && !toAddClass(c, f0, f1, f2, f3))
        return false;
    // Names are matched as stored, so "caps" in the set does not leave out "@caps".
    return !(leaveOut && leaveOut->count(n));
}

void FeaClasses::getFeaClasses(FeaClasses& target, const std::set<std::string>* leaveOut, bool f0, bool f1, bool f2,
                               bool f3) const
{
    for (const FeaClass& c : classes)
        if (passes(c, leaveOut, f0, f1, f2, f3) && !target.getGroupConst(c.nameId))
            target.classes.push_back(c);
}

void FeaClasses::dumpFeaClassesText(std::ostream& out, const std::set<std::string>* leaveOut, bool f0, bool f1,
                                    bool f2, bool f3) const
{
    for (const FeaClass& c : classes) {
        if (!passes(c, leaveOut, f0, f1, f2, f3) || c.glyphList.empty())
            continue;
        const std::string n = c.name();
        // The stored name may or may not carry its @, and exactly one is written. It has a first
        // character because passes refuses empty names.
        out << (n[0] == '@' ? "" : "@") << n << " = ";
        otl::Coverage::dumpFeaCoverageGlyphs(c.glyphList, out, otl::Always, 0, 65535);
        out << ";" << std::endl;
    }
}

} // namespace ts
