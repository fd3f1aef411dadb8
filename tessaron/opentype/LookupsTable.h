// The lookups of one layout table under stable numbers, and the feature-file names of lookups.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/sfnt/Tag.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace otl {

struct NamedLookup {
    std::string feaName;
    bool referenced = false; // named in a contextual rule
    // What the feature-file writer knows of the lookup: where it is used and how it is written.
    std::string lookupName;
    std::string comment;
    int32_t tableType = 0;
    LookupFlag flag;
    int32_t lookupType = 0;
    int32_t lookupID = -1;
    std::set<int32_t> usedLookups; // what its rules call, at any depth
    bool nested = false;           // called from the contextual rules of another lookup
    bool standalone = false;       // a block ahead of the features, referenced from them
    bool namedBlock = false;       // a named block rather than bare rules
    bool useExtension = false;
    bool writtenInFeature = false;
    bool writtenStandalone = false;
    // Feature tag to its (script, language) uses in order of addition.
    std::map<ot::Tag, std::vector<std::pair<ot::Tag, ot::Tag>>> contexts;
};

class LookupsTable {
public:
    // Numbers are keys, never LookupList indexes: they stay when lookups come and go.
    std::map<int32_t, Lookup*> lookups;
    // Every lookup, subtable and glyph array of the table reaches the store through the address of
    // this member, so re-pointing it re-targets all of them.
    NamedCoverages* namedCoverages = nullptr;
    // The export options in force while the layout is written as feature text; null otherwise.
    const ts::Options::OTExportFeaFile* feaOptions = nullptr;

    explicit LookupsTable(NamedCoverages* store = nullptr) : namedCoverages(store) {}
    LookupsTable(const LookupsTable&) = delete;
    // Deep copies under the same numbers; the store pointer stays this table's.
    LookupsTable& operator=(const LookupsTable& other);
    virtual ~LookupsTable();

    // Under the requested number when free; -1 or a taken number gives one past the highest (1 when empty).
    Lookup* createLookup(int32_t index);
    // False when the number is taken.
    bool addLookup(const Lookup& lookup);
    const Lookup* get(int32_t index) const;
    Lookup* get(int32_t index);
    void clearAllLookups();
    void deleteLookups(const std::set<int32_t>& ids);
    // Adds to `to` what the lookups of `from` call, at any depth (not `from` itself).
    void addUsedLookups2(const std::set<int32_t>& from, std::set<int32_t>& to) const;
    // The numbers of the lookups that became empty and were deleted.
    std::set<int32_t> deleteGlyphs(const GlyphIDsSet& glyphs);
    virtual bool replaceGlyph(unsigned from, unsigned to);
    virtual bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    virtual void getUsedGlyphs(GlyphIDsSet& glyphs) const;
    virtual void getAbsentGlyphs(GlyphIDsSet& glyphs, const GlyphOrder& order) const;
    virtual bool empty() const { return lookups.empty(); }
};

} // namespace otl
