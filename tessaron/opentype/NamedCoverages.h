// The store of named glyph classes of one layout data, as far as the layout objects consult it.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

namespace otl {

class GDefTableData;
class NamedCoverages;

class NamedCoverage {
public:
    std::string name;
    unsigned id = 0; // what glyph arrays keep as their groupId
    std::list<unsigned> glyphs;
    bool gdefClass = false; // a mark attachment class or mark filtering set
    bool kerning = false;
    int32_t kernMode = 0; // the side of a kerning class, as ts::KerningGroupMode
    unsigned uses = 0;
    const NamedCoverages* store = nullptr;

    // GDEF classes always count; kerning classes of more than one glyph; others by the store's thresholds.
    bool checkThreshold() const;
    bool toPrintInFeaAsNamedCoverage() const;
};

// A class of marks named after where its marks attach (t., b., m.), made unique in its store.
struct NamedMarkClass {
    unsigned id = 0;
    std::string baseName;
    std::string name;
};

class NamedCoverages {
public:
    std::list<NamedCoverage> coverages;
    std::list<NamedMarkClass> markClasses;
    GDefTableData* gdef = nullptr;
    unsigned minUses = 2;
    unsigned minSize = 8;

    const NamedCoverage* getNamedCoverage(unsigned id) const;
    // Content compared in order when `ordered`, as sets otherwise; an empty name matches any.
    const NamedCoverage* findGroupByContent(const std::list<unsigned>& glyphs, bool ordered, const std::string& name,
                                            bool kerning, int mode) const;
    void getKernClassesNames(std::set<std::string>& names) const;
    // Registers a class under a fresh identifier of the glyph-name engine and answers it.
    NamedCoverage& add(const std::string& name, const std::list<unsigned>& glyphs);

    // Registers a mark class under the name, or the name with "_2", "_3", ... when `names` holds it;
    // the identifiers come from one process-wide counter, used from one thread at a time.
    const unsigned& addMarkClass(const std::string& name, std::set<std::string>& names);
    // The base name is the prefix, the shortest glyph name and, above 0, "_" and the index.
    const unsigned& addMarkClass(const std::string& prefix, int index, const std::list<unsigned>& glyphs,
                                 std::set<std::string>& names);
    const std::string& getMarkClassName(unsigned id) const;
    const std::string& getMarkClassBaseName(unsigned id) const;
    void getMarkClassesNames(std::set<std::string>& names) const;

private:
    const NamedMarkClass* markClass(unsigned id) const;
};

} // namespace otl
