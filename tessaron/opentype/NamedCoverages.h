// The store of named glyph classes of one layout data, as far as the layout objects consult it.
#pragma once

#include <list>
#include <set>
#include <string>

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
    unsigned uses = 0;
    const NamedCoverages* store = nullptr;

    // GDEF classes always count; kerning classes of more than one glyph; others by the store's thresholds.
    bool checkThreshold() const;
    bool toPrintInFeaAsNamedCoverage() const;
};

class NamedCoverages {
public:
    std::list<NamedCoverage> coverages;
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
};

} // namespace otl
