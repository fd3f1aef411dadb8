// The store of named glyph sets of one compiled layout: sets registered once, found again by
// content, counted by use, named after the features that use them, and tested against the
// thresholds that decide whether feature text prints them as named classes; and the mark classes.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/opentype/GlyphGroups.h"

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <unordered_set>

namespace ts {
class KerningGroups;
} // namespace ts

namespace otl {

class GDefTableData;
class GlyphIDsArr;
class GlyphOrder;
class NamedCoverages;

class NamedCoverage {
public:
    // Process-wide, one thread at a time: each new set takes the next value, so 0 is never an id.
    static unsigned unickIDCounter;

    std::list<unsigned> glyphIds;
    mutable std::list<unsigned> sortedCache; // filled on first demand
    std::string name;
    bool kernClass = false;
    bool gdefGroup = false; // a mark attachment class or a mark glyph set of a lookup flag
    ts::KerningGroupMode kernMode = ts::NoKerningMode;
    bool ordered = true;
    unsigned id = 0;
    int32_t usage = 1;
    bool sorted = false; // glyphIds ascend
    const NamedCoverages* owner = nullptr;

    NamedCoverage(const std::list<unsigned>& glyphs, bool sorted, const NamedCoverages* owner);

    int32_t size() const { return int32_t(glyphIds.size()); }
    bool empty() const { return glyphIds.empty(); }
    const std::list<unsigned>& glyphs() const { return glyphIds; }
    const std::list<unsigned>& sortedGlyphs() const;
    void deleteGlyph(unsigned glyph);

    // GDEF sets always, kerning classes of two glyphs or more, other sets by the owner's
    // use and length thresholds; never without an owner.
    bool checkThreshold() const;
    bool toPrintInFeaAsNamedCoverage() const;
    // In order, or (unless the array's order matters) as sorted copies.
    static bool areGlyphIDsEqual(const NamedCoverage& set, const GlyphIDsArr& array);
    // By glyph count, then by name.
    bool operator<(const NamedCoverage& other) const;
};

// A class of marks named after where its marks attach (t., b., m.), made unique in its store.
struct NamedMarkClass {
    // Process-wide, one thread at a time, like the set ids.
    static unsigned unickIDCounter;

    std::string baseName;
    std::string name;
    unsigned id = 0;
};

class NamedCoverages {
public:
    ts::Options::OTExportFeaFile settings;
    GDefTableData* gdef = nullptr; // set by the owner, never copied
    std::list<NamedCoverage> coverages;
    std::list<NamedMarkClass> markClasses;

    NamedCoverages() = default;
    NamedCoverages(const NamedCoverages& other) { *this = other; }
    // Sets keep their ids, so arrays copied with the lookups stay linked; the GDEF link stays.
    NamedCoverages& operator=(const NamedCoverages& other);

    // Links the array to a set (by its group id, else by name, else by content) or to a new one,
    // and counts the use.
    NamedCoverage* addGroup(GlyphIDsArr* array, bool ordered, bool kernClass, const std::string& name,
                            ts::KerningGroupMode mode, int32_t count);
    NamedCoverage* addNamedClass(GlyphIDsArr* array, bool ordered, const std::string& name);
    NamedCoverage* addKernClass(GlyphIDsArr* array, ts::KerningGroupMode mode, const std::string& name, int32_t count);
    // A set made directly from a glyph list, for readers that name their classes themselves.
    NamedCoverage& add(const std::string& name, const std::list<unsigned>& glyphs);

    // Unordered searches pass a list sorted in ascending order.
    const NamedCoverage* findGroupByContent(const std::list<unsigned>& glyphs, bool ordered, const std::string& name,
                                            bool kernClass, ts::KerningGroupMode mode) const;
    const NamedCoverage* getNamedCoverage(unsigned id) const;
    NamedCoverage* getNamedCoverage(unsigned id);
    // An empty name finds the first set without a name.
    const NamedCoverage* getNamedCoverage(const std::string& name) const;
    void clearNamedCoverages() { coverages.clear(); }
    // Sets left empty stay, with their names.
    void deleteAbsentGlyphs(const GlyphOrder& order);

    void getKernClassesNames(std::unordered_set<std::string>& names) const;
    bool putKernClassesToFontKerning(ts::KerningGroups& groups) const;

    // Registers a mark class under the name, or the name with "_2", "_3", ... when `names` holds it.
    const unsigned& addMarkClass(const std::string& name, std::unordered_set<std::string>& names);
    // The base name is the prefix, the main glyph name and, above 0, "_" and the index.
    const unsigned& addMarkClass(const std::string& prefix, int index, const std::list<unsigned>& glyphs,
                                 std::unordered_set<std::string>& names);
    const std::string& getMarkClassName(unsigned id) const;
    const std::string& getMarkClassBaseName(unsigned id) const;
    void getMarkClassesNames(std::unordered_set<std::string>& names) const;

private:
    const NamedMarkClass* markClass(unsigned id) const;
};

} // namespace otl
