// CID maps: the Unicode values and glyph names of a CID-keyed character collection, by CID.
#pragma once

#include <cstdint>
#include <istream>
#include <list>
#include <string>
#include <vector>

namespace fontforge_sfd {

struct SplineFont;

struct cid_alternate {
    int32_t unicode = 0;
    int32_t cid = 0;
};

struct cidmap {
    std::string registry;
    std::string ordering;
    int32_t supplement = 0;
    // The highest supplement the map is accepted for.
    int32_t max_supplement = 0;
    int32_t cid_max = 0;
    int32_t name_max = 0;
    // name_max + 1 entries once a file was read; 0 means none.
    std::vector<int32_t> unicode_table;
    // name_max + 1 entries once a file was read; an empty name means none.
    std::vector<std::string> cid_names;
    // Newest first.
    std::list<cid_alternate> alternates;
};

// Largest CID a cidmap file may describe; CFF glyph identifiers end there.
constexpr int32_t kMaxCidMapNames = 65535;
// Maps the process keeps; a file naming ever new collections cannot grow the list without end.
constexpr size_t kMaxCidMaps = 1024;

int CIDFromName(const char* name, SplineFont* sf);
int NameUni2CID(const cidmap* map, int unicode, const char* name);
int MaxCID(const cidmap* map);

// The registered map of a collection, or a new empty one; null while the font is searching.
cidmap* FindCidMap(const char* registry, const char* ordering, int supplement, SplineFont* sf);
cidmap* MakeDummyMap(const char* registry, const char* ordering, int supplement);
cidmap* LoadMapFromFile(const char* path, const char* registry, const char* ordering, int supplement);
// Fills an unregistered map from cidmap text; false when the text does not start with the counts.
bool CidMapRead(cidmap* map, std::istream& in);
char* SearchDirForCidMap(const char* dir, const char* registry, const char* ordering, int supplement,
                         char** maxbuf);

} // namespace fontforge_sfd
