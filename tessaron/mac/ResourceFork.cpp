// Reading and writing the resource-fork layout: header, data area, map, type, reference and name lists.
#include "tessaron/mac/ResourceFork.h"

#include "tessaron/mac/Fond.h"
#include "tessaron/mac/Nfnt.h"

#include <algorithm>
#include <map>

namespace mac {

namespace {

// Parses a resource fork into a list of resources and lays such a list out as a fork again. load
// follows the header to the map, collects the type list, creates a resource for each reference,
// and then visits names and data. save works the other way round: data goes out first behind a
// reserved header, because the map needs the final offsets, and the header is filled in last. The
// list owns its resources, so a pointer must stand in it once and not be deleted elsewhere.
struct ResourceTypeRecord {
    std::string type;
    uint16_t count = 0;
    uint16_t referenceOffset = 0;
    std::vector<int32_t> positions;
};

int rank(std::string const& t)
{
    if (t == "FOND") return 0;
    if (t == "NFNT") return 1;
    if (t == "sfnt") return 2;
    if (t == "post") return 3;
    return 4;
}

} // namespace

// Resources of one type compare as equal, so the stable sort in save keeps their order. The pieces
// of a POST font depend on this, as they are joined in list order.
bool compare_resources(Resource const* a, Resource const* b)
{
    if (a->type == b->type) return false;
    int const ra = rank(a->type), rb = rank(b->type);
    if (ra != rb) return ra < rb;
    return a->type < b->type;
}

ResourceFork::~ResourceFork()
{
    clear();
}

void ResourceFork::clear()
{
    for (Resource* r : resources) delete r;
    resources.clear();
}

Resource* ResourceFork::createResource(std::string const& type)
{
    if (type == "FOND") return new Fond(this);
    if (type == "NFNT" || type == "FONT") {
        auto* n = new Nfnt(this);
        n->init();
        // The constructor sets "NFNT"; a "FONT" resource is read by the same class but must keep
        // its own type for saving.
        n->type = type;
        return n;
    }
    auto* r = new Resource();
    r->init();
    r->fork = this;
    r->type = type;
    return r;
}

Resource* ResourceFork::find(std::string const& type, std::string const& name) const
{
    for (Resource* r : resources)
        if (r->type == type && (name.empty() || r->name == name)) return r;
    return nullptr;
}

// Types are not compared, so when two types use the same id the first in the list is returned.
Resource* ResourceFork::find(int id) const
{
    for (Resource* r : resources)
        if (int(r->id) == id) return r;
    return nullptr;
}

bool ResourceFork::load(std::istream* stream, bool loadContents)
{
    if (!stream || !stream->good()) return false;
    in = stream;
    clear();
    in->seekg(0, std::ios::end);
    std::streamoff const end = in->tellg();
    if (end < 16) return false;
    uint64_t const size = uint64_t(end);
    // Every offset the map gives is checked against the fork before it is followed.
    auto fits = [&](uint64_t at, uint64_t n) { return at <= size && n <= size - at; };
    in->seekg(0);
    uint32_t const D = ul();
    uint32_t const M = ul();
    // The stored data and map lengths are skipped; offsets are checked against the real size of
    // the stream instead.
    ul();
    ul();
    // The map needs 30 bytes: a 16-byte header copy, 12 bytes of fields up to the name list
    // offset, and the type count.
    if (!fits(M, 30)) return false;
    in->seekg(std::streamoff(M) + 16);
    ul();
    us();
    us();
    uint16_t const T = us();
    uint16_t const N = us();
    if (!fits(uint64_t(M) + T, 2)) return false;
    in->seekg(std::streamoff(M) + T);
    uint16_t const typesMinusOne = us();
    // Counts are stored less one, so 0xFFFF stands for an empty list, which is a valid fork.
    if (typesMinusOne == 0xFFFF) return true;
    size_t const types = size_t(typesMinusOne) + 1;
    if (!fits(uint64_t(M) + T + 2, uint64_t(types) * 8)) return false;
    struct TypeEntry {
        std::string type;
        uint32_t count;
        uint16_t offset;
    };
    std::vector<TypeEntry> entries;
    for (size_t i = 0; i < types; ++i) {
        TypeEntry e;
        e.type.resize(4);
        in->read(&e.type[0], 4);
        e.count = uint16_t(us() + 1);
        e.offset = us();
        entries.push_back(e);
    }
    bool ok = true;
    for (TypeEntry const& e : entries) {
        // Reference lists are located from the start of the type list, not from the start of the
        // map.
        uint64_t const at = uint64_t(M) + T + e.offset;
        if (!fits(at, uint64_t(e.count) * 12)) {
            ok = false;
            break;
        }
        in->seekg(std::streamoff(at));
        for (uint32_t k = 0; k < e.count; ++k) {
            Resource* r = createResource(e.type);
            // Listed at once, so that clear deletes it if a later check fails.
            resources.push_back(r);
            r->id = us();
            r->nameOffset = us();
            r->attributes = b();
            uint32_t const O = u3();
            ul();
            // For now this points at the length word; the second loop reads that word and moves
            // the offset on by 4 to the data itself.
            r->dataOffset = uint32_t(std::min<uint64_t>(uint64_t(D) + O, UINT32_MAX));
            if (!fits(uint64_t(D) + O, 4)) ok = false;
        }
        if (!ok) break;
    }
    // A separate pass, because seeking to names and data would lose the place in the reference
    // lists.
    for (size_t i = 0; ok && i < resources.size(); ++i) {
        Resource* r = resources[i];
        if (r->nameOffset != 0xFFFF) {
            uint64_t const at = uint64_t(M) + N + r->nameOffset;
            if (!fits(at, 1)) {
                ok = false;
                break;
            }
            in->seekg(std::streamoff(at));
            pascalString(r->name);
        }
        in->seekg(std::streamoff(r->dataOffset));
        r->length = ul();
        r->dataOffset += 4;
        if (!fits(r->dataOffset, r->length)) {
            ok = false;
            break;
        }
        // A resource's load may refuse a stream that is not good, as Nfnt does.
        in->clear();
        if (loadContents && !r->load(in)) ok = false;
    }
    if (!ok) {
        clear();
        in->clear();
        return false;
    }
    return true;
}

bool ResourceFork::save(std::ostream* stream)
{
    if (!stream || !stream->good()) return false;
    out = stream;
    out->seekp(0);
    // Reserves 256 bytes, where the data area begins; the real header is written over their start
    // at the end.
    for (int i = 0; i < 64; ++i) ul(0);
    std::stable_sort(resources.begin(), resources.end(), compare_resources);
    for (Resource* r : resources) {
        std::streamoff const p = out->tellp();
        // The length is known only after the resource has written itself, so a zero holds its
        // place. A Post with a 2000-byte piece gives 2002.
        ul(0);
        r->dataOffset = uint32_t(p + 4);
        r->save(out);
        r->length = uint32_t(out->tellp() - std::streamoff(r->dataOffset));
        out->seekp(p);
        ul(r->length);
        out->seekp(std::streamoff(r->dataOffset) + r->length);
    }
    uint32_t const H = uint32_t(out->tellp());
    // A provisional map header of 28 bytes. The map length and the name list offset are still open
    // and are patched below.
    ul(256);
    ul(H);
    ul(H - 256);
    ul(0);
    ul(0);
    us(0);
    us(0);
    us(28);
    us(0);

    std::vector<ResourceTypeRecord> records;
    for (size_t i = 0; i < resources.size(); ++i) {
        auto it = std::find_if(records.begin(), records.end(),
                               [&](ResourceTypeRecord const& t) { return t.type == resources[i]->type; });
        if (it == records.end()) {
            records.push_back({resources[i]->type, 0, 0, {}});
            it = records.end() - 1;
        }
        ++it->count;
        it->positions.push_back(int32_t(i));
    }
    // Two types with 1 and 3 resources have reference lists at 18 and 30, and the lists end at 66.
    // The name list then starts 28 + 66 = 94 bytes into the map.
    uint16_t offset = uint16_t(2 + 8 * records.size());
    for (ResourceTypeRecord& t : records) {
        t.referenceOffset = offset;
        offset = uint16_t(offset + 12 * t.count);
    }
    std::vector<std::string> names;
    std::map<std::string, uint16_t> nameOffsets;
    uint32_t namesSize = 0;
    for (Resource* r : resources) {
        std::string const name = r->name.substr(0, 255);
        if (name.empty()) {
            r->nameOffset = 0xFFFF;
            continue;
        }
        // Equal names share one entry in the name list. An entry takes its length byte and its
        // text, so after "Abc" the next name is at 4.
        auto const it = nameOffsets.find(name);
        if (it != nameOffsets.end()) {
            r->nameOffset = it->second;
            continue;
        }
        r->nameOffset = uint16_t(namesSize);
        nameOffsets[name] = r->nameOffset;
        names.push_back(name);
        namesSize += uint32_t(name.size()) + 1;
    }
    us(records.empty() ? 0xFFFF : uint16_t(records.size() - 1));
    for (ResourceTypeRecord const& t : records) {
        std::string const type = (t.type + "    ").substr(0, 4);
        out->write(type.data(), 4);
        us(uint16_t(t.count - 1));
        us(t.referenceOffset);
    }
    for (ResourceTypeRecord const& t : records)
        for (int32_t pos : t.positions) {
            Resource* r = resources[size_t(pos)];
            us(r->id);
            us(r->nameOffset);
            b(r->attributes);
            // Offsets in the map count from the data area at 256 to the length word, which lies 4
            // bytes before dataOffset.
            u3(r->dataOffset - 260);
            ul(0);
        }
    for (std::string const& n : names) putPascalString(n);
    uint32_t const E = uint32_t(out->tellp());
    out->seekp(std::streamoff(H) + 26);
    us(uint16_t(28 + offset));
    // The same header stands at the start of the map and of the fork. It waits until here because
    // the map length, E - H, needs the end of the names.
    for (uint32_t at : {H, 0u}) {
        out->seekp(at);
        ul(256);
        ul(H);
        ul(H - 256);
        ul(E - H);
    }
    out->seekp(E);
    return out->good();
}

void ResourceFork::dump(std::ostream& o)
{
    o << "Resources count: " << resources.size() << "\n";
    for (Resource* r : resources) {
        o << "\n";
        r->dump(o);
    }
}

} // namespace mac
