// Keeping the font's class objects and the class definitions of the feature prefix in step:
// comparing the two, and writing selected classes into the prefix as automatic blocks.
#include "tessaron/opentype/ClassesToFeaData.h"

#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace otl {

namespace {

// Carries classes between class lists and the text of the feature prefix. Towards the text,
// getFeaClasses selects by kind and name, dumpFeaClassesText writes the selection as definitions,
// dumpClasses groups them in one marked section per kind, and includeClassesToPrefix places the
// result in the automatic blocks. The other way, analyzeConflictClasses reads the classes the
// prefix defines and combines them with a given list. Names are compared and written without their
// leading "@", which bareName removes.
std::string bareName(const std::string& name) { return !name.empty() && name[0] == '@' ? name.substr(1) : name; }

// Adds a copy unless a class of that name id is there.
bool addCopy(FeaClasses& classes, const ts::FeaClass& c)
{
    if (classes.contains(c.nameId))
        return false;
    classes.classes.push_back(c);
    return true;
}

} // namespace

int feaClassType(const ts::FeaClass& c) { return c.type; }

// An unknown kind gives an empty string, not null, so the result can go straight into a
// std::string.
const char* feaClassSectionName(int kind)
{
    switch (kind) {
    case OpenTypeClass:
        return "otclasses";
    case KerningClass:
        return "kernclasses";
    case TagClass:
        return "tags";
    case VirtualTagClass:
        return "vtags";
    default:
        return "";
    }
}

FeaClassKinds FeaClassKinds::only(int k)
{
    FeaClassKinds kinds;
    // A number outside 0 to 3 selects no kind.
    for (int i = 0; i < 4; ++i)
        kinds.kind[i] = i == k;
    return kinds;
}

FeaClassKinds FeaClassKinds::of(const ts::ClassesToFeaOptions& o)
{
    // The positions must follow the kind numbers that feaClassSectionName takes, as loops from 0
    // to 3 use one number for both.
    FeaClassKinds kinds;
    kinds.kind[0] = o.addOpenTypeClasses;
    kinds.kind[1] = o.addKerningClasses;
    kinds.kind[2] = o.addTags;
    kinds.kind[3] = o.addVirtualTags;
    return kinds;
}

bool _filter_class(const ts::FeaClass& c, const ts::ClassesToFeaOptions* options)
{
    // No options means no filter, and a type outside the four kinds passes as well.
    if (!options)
        return true;
    switch (feaClassType(c)) {
    case OpenTypeClass:
        return options->addOpenTypeClasses;
    case KerningClass:
        return options->addKerningClasses;
    case TagClass:
        return options->addTags;
    case VirtualTagClass:
        return options->addVirtualTags;
    default:
        return true;
    }
}

void getFeaClasses(const FeaClasses& classes, FeaClasses& out, const std::set<std::string>* skip,
                   const FeaClassKinds& kinds)
{
    for (const ts::FeaClass& g : classes.classes) {
        const std::string name = g.name();
        if (name.empty() || !kinds.selects(feaClassType(g)))
            continue;
        // A class named "@A" is skipped whether the set holds "@A" or "A".
        if (skip && (skip->count(name) || skip->count(bareName(name))))
            continue;
        // The first class of a name id wins, and classes already in `out` count as first.
        addCopy(out, g);
    }
}

void dumpFeaClassesText(const FeaClasses& classes, std::ostream& out, const std::set<std::string>* skip,
                        const FeaClassKinds& kinds)
{
    FeaClasses selected;
    getFeaClasses(classes, selected, skip, kinds);
    for (const ts::FeaClass& g : selected.classes) {
        // A class without glyphs would give "@A = [];", so no definition is written for it.
        if (g.empty())
            continue;
        out << "@" << bareName(g.name()) << " = [";
        bool first = true;
        for (unsigned id : g.glyphs()) {
            out << (first ? "" : " ") << dumpFeaGlyphName(id);
            first = false;
        }
        out << "];\n";
    }
}

void dumpClasses(const FeaClasses& classes, std::ostream& out)
{
    bool written = false;
    for (int kind = 0; kind < 4; ++kind) {
        std::ostringstream defs;
        dumpFeaClassesText(classes, defs, nullptr, FeaClassKinds::only(kind));
        // A kind without definitions leaves no markers either; the blank line comes only between
        // sections that were written.
        if (defs.str().empty())
            continue;
        if (written)
            out << "\n";
        const std::string section = feaClassSectionName(kind);
        out << "#/> " << section << "\n" << defs.str() << "#/< " << section << "\n";
        written = true;
    }
}

ts::FeaClass* addClassByName(FeaClasses& classes, const std::string& name, const std::list<unsigned>& ids, int kind)
{
    return classes.addGroup(name, ids, ts::FeaClassType(kind));
}

void sortAlphabetically(FeaClasses& classes) { classes.sortAlphabetically(); }

} // namespace otl

namespace ts {

// Adds to what `out` holds; a class whose name id is already there is not replaced.
void ClassesToFeaData::getSelectedClassesFromAllClasses(FeaClasses& out) const
{
    otl::getFeaClasses(allClasses, out, nullptr, otl::FeaClassKinds::of(options));
}

void ClassesToFeaData::getSelectedClassesFromClassesToDump(FeaClasses& out) const
{
    otl::getFeaClasses(classesToDump, out, nullptr, otl::FeaClassKinds::of(options));
}

} // namespace ts

namespace otl {

void FeaTextStorage::analyzeConflictClasses(const FeaClasses& given, int mode, int priority, FeaClasses& out) const
{
    // Emptied before `given` is read, so the two must not be the same object.
    out = FeaClasses();
    std::map<std::string, std::list<unsigned>> prefix;
    // A missing prefix or one that does not parse counts as a prefix without classes, which makes
    // the given classes new.
    if (!getClassesFromFeaPrefix(prefix))
        prefix.clear();
    std::map<std::string, std::list<unsigned>> onlyPrefix = prefix;
    std::set<unsigned> fresh, equal, conflict;
    for (const ts::FeaClass& c : given.classes) {
        const std::string name = bareName(c.name());
        // The glyph lists are compared in order: [a b] against [b a] is a conflict, not an equal
        // pair.
        auto it = prefix.find(name);
        if (it == prefix.end()) {
            fresh.insert(c.nameId);
            continue;
        }
        (it->second == c.glyphs() ? equal : conflict).insert(c.nameId);
        // What is left after the loop are the classes that only the prefix defines.
        onlyPrefix.erase(name);
    }
    auto givenOf = [&given](unsigned id) -> const ts::FeaClass* { return given.getGroupConst(id); };
    // The prefix text carries no kind, so these classes enter as OpenTypeClass.
    if (mode == ImportMerge)
        for (const auto& entry : onlyPrefix)
            addClassByName(out, entry.first, entry.second, OpenTypeClass);
    // For ImportNewOnly this is the whole result; a mode that is neither of the two leaves `out`
    // empty.
    if (mode == ImportMerge || mode == ImportNewOnly)
        for (unsigned id : fresh)
            addCopy(out, *givenOf(id));
    if (mode == ImportMerge) {
        for (unsigned id : equal)
            addCopy(out, *givenOf(id));
        for (unsigned id : conflict) {
            const ts::FeaClass* c = givenOf(id);
            // With A = [a b] given and A = [a c] in the prefix, PreferClassesPanel yields [a b]
            // and PreferFeaPrefix yields [a c] under the given name id. Under another priority the
            // class is left out.
            if (priority == PreferClassesPanel) {
                addCopy(out, *c);
            } else if (priority == PreferFeaPrefix && !out.contains(id)) {
                ts::FeaClass g;
                g.nameId = id;
                // Read from `prefix`, as the entry was erased from onlyPrefix above.
                g.set(prefix[bareName(c->name())]);
                out.classes.push_back(g);
            }
        }
    }
    sortAlphabetically(out);
}

void FeaTextStorage::includeClassesToPrefix(const ts::ClassesToFeaData& data, std::string& text,
                                            bool commentedMarkers) const
{
    bool ownBlock[4];
    // Asks about the stored prefix, not about `text`, which is overwritten below.
    for (int kind = 0; kind < 4; ++kind)
        ownBlock[kind] = doesPrefixContainAutoMark(feaClassSectionName(kind));
    const bool classesBlock = doesPrefixContainAutoMark("classes");
    // Without a prefix block the blocks are put into whatever text the caller passed in.
    if (prefixBlock)
        text = prefixBlock->str();
    for (int kind = 0; kind < 4; ++kind) {
        if (!ownBlock[kind])
            continue;
        std::ostringstream defs;
        // A kind with a block of its own is filled from allClasses, whatever the options select.
        dumpFeaClassesText(data.allClasses, defs, nullptr, FeaClassKinds::only(kind));
        replace_include_AutoMarkContent(feaClassSectionName(kind), defs.str(), text, commentedMarkers, true);
    }
    FeaClassKinds kinds;
    // An existing "classes" block makes the options count even when selectByOptions is off.
    if (classesBlock || data.selectByOptions)
        kinds = FeaClassKinds::of(data.options);
    const bool noFilter = kinds.all();
    FeaClassKinds rest;
    // Kinds already written to their own block are left out here, otherwise their classes would be
    // defined twice in the prefix.
    for (int kind = 0; kind < 4; ++kind)
        rest.kind[kind] = (noFilter || kinds.kind[kind]) && !ownBlock[kind];
    FeaClasses selected;
    // An existing "classes" block is refreshed from allClasses; a prefix without one gets just
    // classesToDump.
    getFeaClasses(classesBlock ? data.allClasses : data.classesToDump, selected, nullptr, rest);
    std::ostringstream defs;
    dumpClasses(selected, defs);
    replace_include_AutoMarkContent("classes", defs.str(), text, commentedMarkers, true);
}

void FeaTextStorage::includeClassesToPrefix(const ts::ClassesToFeaData& data, bool commentedMarkers)
{
    std::string text;
    includeClassesToPrefix(data, text, commentedMarkers);
    setPrefixText(text.c_str(), false);
}

} // namespace otl
