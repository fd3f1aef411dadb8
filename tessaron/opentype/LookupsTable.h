// The lookups of one layout table, numbered by the system, and the feature-file names of lookups.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/opentype/Lookup.h"

#include <map>
#include <string>

namespace otl {

struct NamedLookup {
    std::string feaName;
    bool referenced = false; // named in a contextual rule
};

class LookupsTable {
public:
    std::map<int32_t, Lookup*> lookups;
    NamedCoverages** namedCoverages = nullptr;
    // The export options in force while the layout is written as feature text; null otherwise.
    const ts::Options::OTExportFeaFile* feaOptions = nullptr;

    explicit LookupsTable(NamedCoverages** link = nullptr) : namedCoverages(link) {}
    LookupsTable(const LookupsTable&) = delete;
    LookupsTable& operator=(const LookupsTable&) = delete;
    ~LookupsTable();

    // Under the requested number when free, else under the highest number in use plus 1.
    Lookup* createLookup(int32_t index);
    const Lookup* get(int32_t index) const;
};

} // namespace otl
