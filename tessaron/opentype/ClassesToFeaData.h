// The classes the classes panel hands to the feature code: which kinds of class go into the
// prefix, from which list, and how classes the prefix already defines are reconciled.
#pragma once

#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/opentype/GlyphGroups.h"

#include <ostream>
#include <set>
#include <string>

namespace ts {

struct ClassesToFeaOptions {
    bool addOpenTypeClasses = false;
    bool addKerningClasses = false;
    bool addTags = false;
    bool addVirtualTags = false;
};

struct ClassesToFeaData {
    bool useLayoutClasses = false;
    bool selectByOptions = false;
    ClassesToFeaOptions options;
    FeaClasses allClasses;
    FeaClasses classesToDump;

    void getSelectedClassesFromAllClasses(FeaClasses& out) const;
    void getSelectedClassesFromClassesToDump(FeaClasses& out) const;
};

} // namespace ts

namespace otl {

using FeaClasses = ts::FeaClasses;

enum ImportClassesFromClassesPanelToFeaPrefix_Mode { ImportNothing = 0, ImportMerge = 1, ImportNewOnly = 2 };
enum ImportClassesFromClassesPanelToFeaPrefix_PriorityMode {
    DropConflicting = 0,
    PreferClassesPanel = 1,
    PreferFeaPrefix = 2
};

// Kinds of class (a class's `ts::FeaClassType`) and the name of each kind's section in the prefix.
enum FeaClassType { OpenTypeClass = 0, KerningClass = 1, TagClass = 2, VirtualTagClass = 3 };
int feaClassType(const ts::FeaClass& c);
const char* feaClassSectionName(int kind);

// Kind flags in the order of the kinds; with all four set, every kind (also unknown ones) passes.
struct FeaClassKinds {
    bool kind[4] = {true, true, true, true};
    static FeaClassKinds only(int k);
    static FeaClassKinds of(const ts::ClassesToFeaOptions& o);
    bool all() const { return kind[0] && kind[1] && kind[2] && kind[3]; }
    bool selects(int k) const { return all() || k < 0 || k > 3 || kind[k]; }
};

bool _filter_class(const ts::FeaClass& c, const ts::ClassesToFeaOptions* options);

// Copies of the named classes of the selected kinds, unless left out by name or already in `out`.
void getFeaClasses(const FeaClasses& classes, FeaClasses& out, const std::set<std::string>* skip,
                   const FeaClassKinds& kinds);
// One definition statement per selected class that has glyphs; class names get their "@".
void dumpFeaClassesText(const FeaClasses& classes, std::ostream& out, const std::set<std::string>* skip,
                        const FeaClassKinds& kinds);
// The definitions one section per kind, each between its "#/> " and "#/< " lines.
void dumpClasses(const FeaClasses& classes, std::ostream& out);
// The class of that name gets the ids it lacks, or a new class is appended.
ts::FeaClass* addClassByName(FeaClasses& classes, const std::string& name, const std::list<unsigned>& ids, int kind);
void sortAlphabetically(FeaClasses& classes);

} // namespace otl
