/*
 * Keeps a process-wide list of CID maps, fills them from cidmap text and looks up CIDs by Unicode
 * value or glyph name. FindCidMap searches only maps already registered and falls back to an empty
 * one, while LoadMapFromFile registers a map first and moves the parsed contents in afterwards.
 * One mutex guards the list, and it is not recursive, so code already holding it must use
 * registerLocked instead of MakeDummyMap. Once the list is full, callers share a single overflow
 * map that searches never return.
 */
#include "tessaron/sfd/CidMap.h"

#include "tessaron/sfd/SfdRecords.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace fontforge_sfd {

namespace {

// The reader shows nothing: questions take their second answer, messages go nowhere.
int ask2(const char*, const char*, const char*)
{
    return 1;
}

void post_error(const char*, const char*, ...) {}

// Being nonzero, this makes FindCidMap settle for the candidate it found even though ask2 returns
// 1.
constexpr int no_windowing_ui = 1;
const char* const kCidMapArchive = "https://fontforge.org/cidmaps.tgz";

// Maps are registered by every reader thread and never removed, so handed-out pointers stay valid.
struct Registry {
    std::mutex lock;
    // New maps go to the front, so among several that satisfy a request the most recently
    // registered one is found first.
    std::list<std::unique_ptr<cidmap>> maps;
    cidmap overflow;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The caller must hold r.lock. Ownership passes to the list; when that is full the new map is
// destroyed and the shared overflow map is returned in its place.
cidmap* registerLocked(Registry& r, std::unique_ptr<cidmap> map)
{
    if (r.maps.size() >= kMaxCidMaps)
        return &r.overflow;
    r.maps.push_front(std::move(map));
    return r.maps.front().get();
}

std::unique_ptr<cidmap> emptyMap(const char* registryName, const char* ordering, int supplement)
{
    auto map = std::make_unique<cidmap>();
    map->registry = registryName ? registryName : "";
    map->ordering = ordering ? ordering : "";
    map->supplement = map->max_supplement = supplement;
    return map;
}

// Does not skip leading blanks, and leaves p where it was on failure. A lone sign passes the first
// test but is rejected when strtol consumes nothing.
bool readInt(const char*& p, long& v)
{
    char* end = nullptr;
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '-' && *p != '+')
        return false;
    v = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    p = end;
    return true;
}

bool readHex(const char*& p, long& v)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!std::isxdigit(static_cast<unsigned char>(*p)))
        return false;
    char* end = nullptr;
    v = std::strtol(p, &end, 16);
    p = end;
    return true;
}

} // namespace

// Reads a CID from a glyph name with an optional prefix, either the font's ordering or "cid-".
// With the ordering Japan1, "Japan1.123" gives 123; "cid-45" gives 45 and "77.vert" gives 77,
// while "12a" gives -1 because only a dot or the end may follow the digits.
int CIDFromName(const char* name, SplineFont* sf)
{
    if (!name)
        return -1;
    const char* p = name;
    const std::string ordering = sf ? sf->cid_ordering : std::string();
    if (!ordering.empty() && std::strncmp(name, ordering.c_str(), ordering.size()) == 0) {
        p += ordering.size();
        if (*p == '.')
            ++p;
    } else if (std::strncmp(name, "cid-", 4) == 0) {
        p += 4;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return -1;
    long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if ((v = v * 10 + (*p - '0')) > 0x7fffffff)
            return -1;
    return (*p == '.' || *p == '\0') ? int(v) : -1;
}

// A Unicode value other than -1 decides the search alone, and the name is then ignored. The main
// table goes before the alternates, so the lowest CID holding the value there wins; -1 means
// nothing matched.
int NameUni2CID(const cidmap* map, int unicode, const char* name)
{
    if (!map)
        return -1;
    if (unicode != -1) {
        for (int i = 0; i < map->name_max && size_t(i) < map->unicode_table.size(); ++i)
            if (map->unicode_table[size_t(i)] == unicode)
                return i;
        for (const cid_alternate& a : map->alternates)
            if (a.unicode == unicode)
                return a.cid;
        return -1;
    }
    if (name)
        for (int i = 0; i < map->name_max && size_t(i) < map->cid_names.size(); ++i)
            if (!map->cid_names[size_t(i)].empty() && map->cid_names[size_t(i)] == name)
                return i;
    return -1;
}

int MaxCID(const cidmap* map)
{
    return map ? map->cid_max : 0;
}

cidmap* MakeDummyMap(const char* registryName, const char* ordering, int supplement)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return registerLocked(r, emptyMap(registryName, ordering, supplement));
}

// Takes the first map of the collection whose supplement is high enough, else the highest lower
// one. Asked for 6 with 4 and 5 registered, it picks 5 and raises that map's max_supplement to 6,
// so the next request for 6 returns it without a question.
cidmap* FindCidMap(const char* registryName, const char* ordering, int supplement, SplineFont* sf)
{
    SplineFont* owner = sf ? (sf->cid_master ? sf->cid_master : sf) : nullptr;
    // Subfonts share the flag of their CID master, so a call made for any of them while the
    // question below is open returns null instead of asking again.
    if (owner && owner->cidmap_search_active)
        return nullptr;
    const std::string reg = registryName ? registryName : "";
    const std::string ord = ordering ? ordering : "";
    Registry& r = registry();
    cidmap* candidate = nullptr;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        for (const auto& m : r.maps) {
            if (m->registry != reg || m->ordering != ord)
                continue;
            if (m->supplement >= supplement)
                return m.get();
            if (!candidate || m->supplement > candidate->supplement)
                candidate = m.get();
        }
        if (!candidate) {
            ask2("No cidmap file...",
                 "FontForge was unable to find a cidmap file for this font. It is not essential to have one, "
                 "but some things will work better if you do. You can download cidmaps.tgz from FontForge's "
                 "download site and unpack it into /usr/share/fontforge.",
                 "_Browse");
            // Registered under the same lock as the search, so two threads cannot both miss and
            // add duplicates. The empty map carries the requested supplement and will satisfy the
            // next identical request.
            return registerLocked(r, emptyMap(registryName, ordering, supplement));
        }
        if (candidate->max_supplement >= supplement)
            return candidate;
    }
    // The lock has been released by now, so the question does not hold up other threads. The
    // candidate pointer survives this because maps are not removed.
    if (owner)
        owner->cidmap_search_active = true;
    int answer = ask2("Use CID Map",
                      "This font is based on the charset %1$.20s-%2$.20s-%3$d, but the best I've been able to find "
                      "is %1$.20s-%2$.20s-%4$d.\nShall I use that or let you search?",
                      "_Use It");
    if (owner)
        owner->cidmap_search_active = false;
    if (answer != 0 && !no_windowing_ui) {
        answer = ask2("Use CID Map", "Are you sure you don't want to use the cidmap I found?", "_Use It");
        if (answer != 0)
            return MakeDummyMap(registryName, ordering, supplement);
    }
    std::lock_guard<std::mutex> guard(r.lock);
    candidate->max_supplement = supplement;
    return candidate;
}

// Parses a line with two counts, then one entry per line: a range, a name after a slash, or a hex
// value with optional alternates. It fails only before the map is touched; later lines that do not
// parse are skipped. Alternates are added without clearing old ones, so the map should start out
// empty.
bool CidMapRead(cidmap* map, std::istream& in)
{
    std::string line;
    if (!std::getline(in, line))
        return false;
    {
        const char* p = line.c_str();
        long cidMax = 0, nameMax = 0;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!readInt(p, cidMax))
            return false;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!readInt(p, nameMax))
            return false;
        // The tables are sized from the file: a count no collection reaches is not a cidmap.
        if (nameMax < 0 || nameMax > kMaxCidMapNames || cidMax < 0 || cidMax > 0x7fffffff)
            return false;
        map->cid_max = int32_t(cidMax);
        map->name_max = int32_t(nameMax);
        // The extra entry makes name_max itself a valid index, which the range checks below rely
        // on.
        map->unicode_table.assign(size_t(nameMax) + 1, 0);
        map->cid_names.assign(size_t(nameMax) + 1, std::string());
    }
    while (std::getline(in, line)) {
        const char* p = line.c_str();
        long a = 0;
        if (!readInt(p, a) || a < 0 || a > map->name_max)
            continue;
        if (p[0] == '.' && p[1] == '.') {
            p += 2;
            long b = 0, h = 0;
            if (!readInt(p, b) || !readHex(p, h))
                continue;
            if (b > map->name_max)
                b = map->name_max;
            // "100..102 4e00" sets CIDs 100, 101 and 102 to 0x4e00, 0x4e01 and 0x4e02. A range
            // whose end lies below its start sets nothing.
            for (long c = a; c <= b; ++c)
                map->unicode_table[size_t(c)] = int32_t(h + (c - a));
            continue;
        }
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '/') {
            ++p;
            const char* end = p;
            while (*end && !std::isspace(static_cast<unsigned char>(*end)))
                ++end;
            if (end > p)
                map->cid_names[size_t(a)].assign(p, size_t(end - p));
            continue;
        }
        long h = 0;
        if (!readHex(p, h))
            continue;
        map->unicode_table[size_t(a)] = int32_t(h);
        // "5 20,a0" stores 0x20 in the table for CID 5 and adds 0xa0 as an alternate for the same
        // CID.
        while (*p == ',') {
            ++p;
            long alt = 0;
            if (!readHex(p, alt))
                break;
            map->alternates.push_front({int32_t(alt), int32_t(a)});
        }
    }
    return true;
}

// Returns a map in every case: when the file cannot be opened or parsed, the caller gets the
// registered but empty one.
cidmap* LoadMapFromFile(const char* path, const char* registryName, const char* ordering, int supplement)
{
    const std::string file = path ? path : "";
    // The supplement is the number just before the extension: Adobe-Japan1-6.cidmap is supplement 6.
    int32_t fileSupplement = 0;
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos) {
        size_t start = dot;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(file[start - 1])))
            --start;
        // At most nine digits are accepted, so the number fits in 32 bits; otherwise the
        // supplement stays 0.
        if (start < dot && dot - start < 10)
            fileSupplement = int32_t(std::strtol(file.substr(start, dot - start).c_str(), nullptr, 10));
    }
    auto made = emptyMap(registryName, ordering, fileSupplement);
    // A file for supplement 6 loaded for a request of 7 keeps supplement 6 but is accepted up to
    // 7.
    if (made->max_supplement < supplement)
        made->max_supplement = supplement;
    cidmap* map = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        // The overflow map is returned before any reading, so one file's contents never end up in
        // a map shared by all later callers.
        if (r.maps.size() >= kMaxCidMaps)
            return &r.overflow;
        r.maps.push_front(std::move(made));
        map = r.maps.front().get();
    }
    std::ifstream in(file);
    if (!in) {
        post_error("Missing cidmap file", "Couldn't open cidmap file: %s", file.c_str());
        return map;
    }
    // Read into a private copy: other threads may be looking at the registered map meanwhile.
    cidmap filled;
    if (!CidMapRead(&filled, in)) {
        post_error("Bad cidmap file", "%s is not a cidmap file, please download\n%s", file.c_str(), kCidMapArchive);
        std::fprintf(stderr, "%s is not a cidmap file, please download\n%s\n", file.c_str(), kCidMapArchive);
        return map;
    }
    std::lock_guard<std::mutex> guard(registry().lock);
    // Only the contents move over; the registry, ordering and supplements set at registration
    // stay, since FindCidMap matches on them.
    map->cid_max = filled.cid_max;
    map->name_max = filled.name_max;
    map->unicode_table = std::move(filled.unicode_table);
    map->cid_names = std::move(filled.cid_names);
    map->alternates = std::move(filled.alternates);
    return map;
}

char* SearchDirForCidMap(const char*, const char*, const char*, int, char**)
{
    return nullptr;
}

} // namespace fontforge_sfd
