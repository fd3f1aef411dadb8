// One cmap encoding subtable: reading every format, building from glyphs, writing formats 4, 6, 12, 14.
#include "tessaron/sfnt/CmapSubtable.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <set>

namespace ot {

namespace {

constexpr uint32_t kBmpSize = 0x10000;

// Windows code page 1252 for the bytes 0x80 to 0x9F; 0 where the code page has no character.
uint32_t const kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t cp1252(uint32_t byte) {
    if (byte == 0x7F)
        return 0;
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return byte;
}

// Reads n bytes into a buffer; the caller has checked them against the limit.
std::vector<uint8_t> readBytes(Stream& s, uint32_t n) {
    std::vector<uint8_t> bytes(n);
    if (n)
        s.read(reinterpret_cast<char*>(bytes.data()), n);
    return bytes;
}

uint16_t be16(std::vector<uint8_t> const& bytes, uint64_t at) {
    return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

} // namespace

uint32_t CmapSubtable::Range::glyphOf(uint32_t code) const {
    if (!glyphs.empty())
        return code - start < glyphs.size() ? glyphs[code - start] : 0;
    return sequential ? glyph + (code - start) : glyph;
}

CmapSubtable::CmapSubtable(uint16_t platform, uint16_t encoding, uint32_t lang, uint16_t fmt)
    : platformID(platform), encodingID(encoding), format(fmt), language(lang) {}

CmapSubtable::CmapSubtable(uint16_t platform, uint16_t encoding, uint32_t lang, uint16_t fmt,
                           std::vector<ts::Glyph*> const& glyphs, bool remapSymbolCodes)
    : CmapSubtable(platform, encoding, lang, fmt) {
    std::vector<std::vector<int64_t>> codes(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i])
            for (unsigned u : glyphs[i]->unicodes)
                codes[i].push_back(u == 0xFFFFFFFFu ? -1 : int64_t(u)); // all bits set: no value
    build(codes, remapSymbolCodes);
}

void CmapSubtable::apply(std::vector<ts::Glyph*>& glyphs) const {
    for (auto const& m : mappings(glyphs.size()))
        if (ts::Glyph* g = glyphs[m.second])
            g->addUnicode(m.first);
}

bool CmapSubtable::operator<(CmapSubtable const& o) const {
    if (platformID != o.platformID)
        return platformID < o.platformID;
    if (encodingID != o.encodingID)
        return encodingID < o.encodingID;
    return language < o.language;
}

void CmapSubtable::build(std::vector<std::vector<int64_t>> const& codesByGlyph, bool remapSymbolCodes) {
    if (format == 6)
        return;
    glyphByCode.assign(kBmpSize, 0);
    ranges.clear();
    extraCodes.clear();

    auto store = [this](uint32_t code, uint32_t glyph) {
        if (code < kBmpSize) {
            glyphByCode[code] = glyph;
            hasBMP = true;
        } else {
            extraCodes[code] = glyph;
            hasSupplementary = true;
        }
    };

    std::set<uint32_t> used;
    if (remapSymbolCodes)
        for (auto const& codes : codesByGlyph)
            for (int64_t c : codes)
                if (c >= 0)
                    used.insert(static_cast<uint32_t>(c));

    for (std::size_t g = 0; g < codesByGlyph.size(); ++g) {
        for (int64_t c : codesByGlyph[g]) {
            if (c < 0 || c > 0xFFFFFFFFLL)
                continue;
            uint32_t code = static_cast<uint32_t>(c);
            store(code, static_cast<uint32_t>(g));
            if (remapSymbolCodes && code >= 0xF020 && code <= 0xF0FF) {
                uint32_t plain = cp1252(code - 0xF000);
                if (plain != 0 && used.insert(plain).second)
                    store(plain, static_cast<uint32_t>(g));
            }
        }
    }

    if (format == 4)
        makeSegments();
    else
        makeGroups();
}

// Segments over the BMP: long runs of consecutive glyphs become idDelta segments, everything else a
// glyph-array segment up to the next unmapped code.
void CmapSubtable::makeSegments() {
    ranges.clear();
    std::vector<uint32_t> const& g = glyphByCode;
    uint32_t const size = static_cast<uint32_t>(std::min<std::size_t>(g.size(), kBmpSize));
    uint32_t c = 0;
    while (c < size) {
        uint32_t s = c;
        while (s < size && g[s] == 0)
            ++s;
        if (s >= size)
            break;
        uint32_t e = s;
        while (e + 1 < size && g[e + 1] != 0 && g[e + 1] == g[e] + 1)
            ++e;
        Range r;
        r.start = s;
        r.glyph = g[s];
        r.sequential = true;
        if (e - s >= 8) {
            r.end = e;
            c = e + 1;
        } else {
            uint32_t k = s;
            while (k + 1 < size && g[k + 1] != 0)
                ++k;
            r.end = k;
            if (k > s)
                for (uint32_t i = s; i <= k; ++i)
                    r.glyphs.push_back(static_cast<uint16_t>(g[i]));
            c = k + 1;
        }
        ranges.push_back(std::move(r));
    }
    if (ranges.empty() || ranges.back().end != 0xFFFF) {
        Range last;
        last.start = last.end = 0xFFFF;
        last.glyph = 0;
        ranges.push_back(last);
    }
}

// Groups are the maximal runs of consecutive codes with consecutive glyphs, BMP first, then the rest.
void CmapSubtable::makeGroups() {
    ranges.clear();
    bool open = false;
    Range cur;
    auto add = [&](uint32_t code, uint32_t glyph) {
        if (open && code == cur.end + 1 && glyph == cur.glyph + (code - cur.start)) {
            cur.end = code;
            return;
        }
        if (open)
            ranges.push_back(cur);
        cur = Range();
        cur.start = cur.end = code;
        cur.glyph = glyph;
        cur.sequential = true;
        open = true;
    };
    for (uint32_t c = 0; c < glyphByCode.size(); ++c)
        if (glyphByCode[c] != 0)
            add(c, glyphByCode[c]);
    for (auto const& kv : extraCodes)
        if (kv.second != 0)
            add(kv.first, kv.second);
    if (open)
        ranges.push_back(cur);
}

void CmapSubtable::set(uint32_t code, uint16_t glyph) {
    if (code <= 0xFF) {
        if (glyphByCode.size() < 256)
            glyphByCode.resize(256, 0);
    } else if (code <= 0xFFFF) {
        if (glyphByCode.size() < kBmpSize)
            glyphByCode.resize(kBmpSize, 0);
    } else {
        for (auto const& r : ranges)
            if (r.contains(code) && r.glyphOf(code) == glyph)
                return;
        extraCodes[code] = glyph;
        return;
    }
    glyphByCode[code] = glyph;
}

uint32_t CmapSubtable::value(uint32_t code) const {
    if (code < glyphByCode.size())
        return glyphByCode[code];
    auto it = extraCodes.find(code);
    if (it != extraCodes.end())
        return it->second;
    for (auto const& r : ranges)
        if (r.contains(code))
            return r.glyphOf(code);
    return 0;
}

uint32_t CmapSubtable::next(uint32_t& code) const {
    uint32_t const scanEnd = static_cast<uint32_t>(std::min<std::size_t>(glyphByCode.size(), kBmpSize));
    for (uint32_t c = code; c < scanEnd; ++c) {
        if (glyphByCode[c] != 0) {
            code = c;
            return glyphByCode[c];
        }
    }
    auto it = extraCodes.lower_bound(code < kBmpSize ? kBmpSize : code);
    if (it == extraCodes.end())
        return 0;
    code = it->first;
    return it->second;
}

bool CmapSubtable::mapsAny(uint32_t first, uint32_t last) const {
    if (first > last)
        return false;
    uint64_t const direct = glyphByCode.size();
    for (uint64_t c = first; c <= last && c < direct; ++c)
        if (glyphByCode[c] != 0)
            return true;
    if (uint64_t(last) < direct)
        return false;
    uint32_t const from = static_cast<uint32_t>(std::max<uint64_t>(first, direct)); // direct is at most 65536
    for (auto it = extraCodes.lower_bound(from); it != extraCodes.end() && it->first <= last; ++it)
        if (it->second != 0)
            return true;
    for (auto const& r : ranges) {
        uint64_t const a = std::max<uint64_t>({r.start, from}), b = std::min<uint64_t>(r.end, last);
        if (a > b)
            continue;
        if (!r.glyphs.empty()) {
            for (uint64_t c = a; c <= b; ++c)
                if (r.glyphOf(static_cast<uint32_t>(c)) != 0)
                    return true;
        } else if (!r.sequential) {
            if (r.glyph != 0)
                return true;
        } else if (a != b || r.glyphOf(static_cast<uint32_t>(a)) != 0) {
            return true; // a sequential run gives glyph 0 to at most one code
        }
    }
    return false;
}

std::vector<std::pair<uint32_t, uint32_t>> CmapSubtable::mappings(std::size_t glyphCount) const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    auto usable = [glyphCount](uint32_t glyph) { return glyph != 0 && glyph < glyphCount; };
    for (uint32_t c = 0; c < glyphByCode.size(); ++c)
        if (usable(glyphByCode[c]))
            out.emplace_back(c, glyphByCode[c]);
    for (auto const& kv : extraCodes)
        if (usable(kv.second))
            out.emplace_back(kv.first, kv.second);
    for (auto const& r : ranges) {
        if (!r.sequential || r.end < r.start)
            continue;
        // A hostile group may span four billion codes; only the part that names existing glyphs and
        // valid code points can give anything, so the walk stops there.
        uint64_t n = uint64_t(r.end) - r.start;
        if (r.glyph >= glyphCount)
            continue;
        n = std::min<uint64_t>(n, glyphCount - 1 - r.glyph);
        if (r.start > 0x10FFFF)
            continue;
        n = std::min<uint64_t>(n, 0x10FFFF - r.start);
        for (uint64_t i = 0; i <= n; ++i) {
            uint32_t glyph = static_cast<uint32_t>(r.glyph + i);
            if (usable(glyph))
                out.emplace_back(static_cast<uint32_t>(r.start + i), glyph);
        }
    }
    return out;
}

// ---- reading ----

uint32_t CmapSubtable::position(Stream& s) const {
    std::streamoff const p = s.tellg();
    if (p < 0)
        throw Exception(2);
    return static_cast<uint32_t>(p);
}

uint32_t CmapSubtable::end(Stream& s) const {
    if (limit)
        return limit;
    // Without a table bound the input's end is the bound.
    std::streamoff const here = s.tellg();
    if (here < 0)
        throw Exception(2);
    s.in->seekg(0, std::ios::end);
    std::streamoff const size = s.tellg();
    s.seekg(static_cast<uint32_t>(here), std::ios::beg);
    if (size < 0)
        throw Exception(2);
    return static_cast<uint32_t>(size);
}

// A count read from the file must fit in the bytes that remain before it sizes anything.
void CmapSubtable::need(Stream& s, uint64_t bytes) const {
    uint32_t const pos = position(s);
    uint32_t const stop = end(s);
    if (pos > stop || bytes > uint64_t(stop - pos))
        throw Exception(2);
}

void CmapSubtable::get(Stream* s) {
    if (!s)
        throw Exception(2);
    s->seekg(offset, std::ios::beg);
    format = s->us();
    switch (format) {
    case 0: get0(*s); break;
    case 2: get2(*s); break;
    case 4: get4(*s); break;
    case 6: get6(*s); break;
    case 8: get8(*s); break;
    case 10: get10(*s); break;
    case 12: get12(*s); break;
    case 13: get13(*s); break;
    case 14: get14(*s); break;
    default: throw Exception(19);
    }
}

void CmapSubtable::get0(Stream& s) {
    length = s.us();
    if (length != 262)
        return;
    language = s.us();
    glyphByCode.assign(256, 0);
    for (uint32_t c = 0; c < 256; ++c)
        glyphByCode[c] = s.b();
}

void CmapSubtable::get2(Stream& s) {
    length = s.us();
    language = s.us();
    glyphByCode.assign(kBmpSize, 0);
    uint16_t keys[256];
    for (auto& k : keys)
        k = s.us();
    uint32_t const headers = position(s);
    uint32_t const stop = end(s);
    if (headers > stop)
        throw Exception(2);
    // Nothing a subheader can point at lies further than a 16-bit key, a 16-bit idRangeOffset and
    // 65535 entries away; more of a large table is never read for one subtable.
    uint64_t const reach = 0xFFFF + 8 + 0xFFFF + 2 * 0xFFFFull;
    std::vector<uint8_t> const bytes = readBytes(s, static_cast<uint32_t>(std::min<uint64_t>(stop - headers, reach)));
    for (uint32_t high = 0; high < 256; ++high) {
        if (high != 0 && keys[high] == 0)
            continue; // a single-byte code, mapped through the subheader of high byte 0
        // The key is the subheader's byte offset; several high bytes may share one subheader (fontTools
        // points every unused high byte at one empty subheader), so the key, not the order, picks it.
        uint64_t const at = keys[high] / 8 * 8;
        if (at + 8 > bytes.size())
            throw Exception(2);
        uint16_t const firstCode = be16(bytes, at);
        uint16_t const entryCount = be16(bytes, at + 2);
        int16_t const idDelta = static_cast<int16_t>(be16(bytes, at + 4));
        uint16_t const idRangeOffset = be16(bytes, at + 6);
        uint64_t const array = at + 6 + idRangeOffset;
        for (uint32_t i = 0; i < entryCount; ++i) {
            uint32_t const code = high * 256 + firstCode + i;
            if (code > 0xFFFF)
                break;
            uint64_t const where = array + 2 * uint64_t(i);
            if (where + 2 > bytes.size())
                break; // the glyph array runs past the table: the rest of the row is unmapped
            uint16_t const v = be16(bytes, where);
            glyphByCode[code] = v ? static_cast<uint16_t>(v + idDelta) : 0;
        }
    }
}

void CmapSubtable::get4(Stream& s) {
    length = s.us();
    language = s.us();
    uint16_t const segCount = s.us() / 2;
    s.us();
    s.us();
    s.us();
    need(s, 8 * uint64_t(segCount) + 2);
    glyphByCode.assign(kBmpSize, 0);
    std::vector<uint16_t> endCode(segCount), startCode(segCount), idDelta(segCount), idRangeOffset(segCount);
    for (auto& v : endCode)
        v = s.us();
    s.us();
    for (auto& v : startCode)
        v = s.us();
    for (auto& v : idDelta)
        v = s.us();
    uint32_t const idroStart = position(s);
    uint32_t const stop = end(s);
    // A glyph array entry lies at most a 16-bit idRangeOffset and 65535 codes past its segment's entry.
    uint64_t const reach = 2 * uint64_t(segCount) + 0xFFFF + 2 * 0xFFFFull + 2;
    std::vector<uint8_t> const bytes =
        readBytes(s, static_cast<uint32_t>(std::min<uint64_t>(stop > idroStart ? stop - idroStart : 0, reach)));
    for (auto& v : idRangeOffset)
        v = 0;
    for (uint16_t i = 0; i < segCount; ++i)
        idRangeOffset[i] = be16(bytes, 2 * uint64_t(i));

    // A later segment overrides an earlier one on the codes they share. Walking the segments from the
    // last and filling only codes not yet filled gives that result while touching every code once,
    // however many overlapping segments a hostile file lists.
    std::vector<uint32_t> nextFree(kBmpSize + 1);
    for (uint32_t c = 0; c <= kBmpSize; ++c)
        nextFree[c] = c;
    auto findFree = [&nextFree](uint32_t c) {
        uint32_t root = c;
        while (nextFree[root] != root)
            root = nextFree[root];
        while (nextFree[c] != root) {
            uint32_t up = nextFree[c];
            nextFree[c] = root;
            c = up;
        }
        return root;
    };
    for (int i = int(segCount) - 1; i >= 0; --i) {
        uint32_t const first = startCode[i], last = endCode[i];
        if (first > last)
            continue;
        uint64_t const entry = 2 * uint64_t(i);
        for (uint32_t c = findFree(first); c <= last; c = findFree(c)) {
            uint32_t glyph;
            if (idRangeOffset[i] == 0 || idRangeOffset[i] == 0xFFFF) {
                glyph = (c + idDelta[i]) & 0xFFFF;
            } else {
                uint64_t const where = entry + idRangeOffset[i] + 2 * uint64_t(c - first);
                // A glyph array entry beyond the table (common in the closing 0xFFFF segment) is unmapped.
                uint16_t const v = where + 2 <= bytes.size() ? be16(bytes, where) : 0;
                glyph = v ? (v + idDelta[i]) & 0xFFFF : 0;
            }
            glyphByCode[c] = glyph;
            nextFree[c] = c + 1;
        }
    }
}

void CmapSubtable::get6(Stream& s) {
    length = s.us();
    language = s.us();
    uint16_t const firstCode = s.us();
    uint16_t const entryCount = s.us();
    need(s, 2 * uint64_t(entryCount));
    glyphByCode.assign(kBmpSize, 0);
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint16_t const glyph = s.us();
        uint32_t const code = uint32_t(firstCode) + i;
        if (code < kBmpSize) // entries past U+FFFF have no code to map
            glyphByCode[code] = glyph;
    }
}

void CmapSubtable::readGroups(Stream& s, bool sequential) {
    uint32_t const count = s.ul();
    need(s, 12 * uint64_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        Range r;
        r.start = s.ul();
        r.end = s.ul();
        r.glyph = s.ul();
        r.sequential = sequential;
        ranges.push_back(r);
    }
}

void CmapSubtable::get8(Stream& s) {
    s.us();
    length = s.ul();
    language = s.ul();
    need(s, 8192);
    s.seekg(position(s) + 8192, std::ios::beg);
    readGroups(s, true);
}

void CmapSubtable::get10(Stream& s) {
    s.us();
    length = s.ul();
    language = s.ul();
    uint32_t const startCharCode = s.ul();
    uint32_t const numChars = s.ul();
    need(s, 2 * uint64_t(numChars));
    for (uint32_t i = 0; i < numChars; ++i)
        set(startCharCode + i, s.us());
}

void CmapSubtable::get12(Stream& s) {
    s.us();
    length = s.ul();
    language = s.ul();
    readGroups(s, true);
}

void CmapSubtable::get13(Stream& s) {
    s.us();
    length = s.ul();
    language = s.ul();
    readGroups(s, false);
}

void CmapSubtable::get14(Stream& s) {
    length = s.ul();
    uint32_t const count = s.ul();
    need(s, 11 * uint64_t(count));
    variationSelectors.clear();
    variationSelectors.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        VariationSelector vs;
        vs.varSelector = s.u24();
        vs.defaultUVSOffset = s.ul();
        vs.nonDefaultUVSOffset = s.ul();
        variationSelectors.push_back(vs);
    }
    for (auto& vs : variationSelectors) {
        if (vs.defaultUVSOffset) {
            if (uint64_t(offset) + vs.defaultUVSOffset >= end(s))
                throw Exception(2);
            s.seekg(offset + vs.defaultUVSOffset, std::ios::beg);
            uint32_t const n = s.ul();
            need(s, 4 * uint64_t(n));
            vs.defaultUVS.resize(n);
            for (auto& r : vs.defaultUVS) {
                r.startUnicodeValue = s.u24();
                r.additionalCount = s.b();
            }
        }
        if (vs.nonDefaultUVSOffset) {
            if (uint64_t(offset) + vs.nonDefaultUVSOffset >= end(s))
                throw Exception(2);
            s.seekg(offset + vs.nonDefaultUVSOffset, std::ios::beg);
            uint32_t const n = s.ul();
            need(s, 5 * uint64_t(n));
            vs.nonDefaultUVS.resize(n);
            for (auto& m : vs.nonDefaultUVS) {
                m.unicodeValue = s.u24();
                m.glyphID = s.us();
            }
        }
    }
}

// ---- writing ----

void CmapSubtable::put(Stream* s) {
    if (!s)
        throw Exception(6);
    switch (format) {
    case 4: put4(*s); break;
    case 6: put6(*s); break;
    case 10:
    case 12: put12(*s); break;
    case 14: put14(*s); break;
    default: break;
    }
}

namespace {

// The idRangeOffset of a glyph-array segment i: from its own entry to its glyphs, past the entries
// of the segments after it and the glyph arrays of the segments before it.
uint64_t idRangeOffsetOf(std::size_t segCount, std::size_t i, uint64_t arrayBefore) {
    return 2 * (uint64_t(segCount) - i + arrayBefore);
}

// Replaces the glyph-array segment at `at` by delta segments, one per run of consecutive glyphs.
void splitIntoRuns(std::vector<CmapSubtable::Range>& segs, std::size_t at) {
    CmapSubtable::Range const r = segs[at];
    std::vector<CmapSubtable::Range> runs;
    for (uint32_t i = 0; i < r.glyphs.size(); ++i) {
        uint32_t const code = r.start + i;
        if (!runs.empty() && runs.back().end + 1 == code &&
            runs.back().glyph + (code - runs.back().start) == r.glyphs[i]) {
            runs.back().end = code;
            continue;
        }
        CmapSubtable::Range run;
        run.start = run.end = code;
        run.glyph = r.glyphs[i];
        runs.push_back(run);
    }
    segs.erase(segs.begin() + at);
    segs.insert(segs.begin() + at, runs.begin(), runs.end());
}

} // namespace

void CmapSubtable::put4(Stream& s) {
    // A subtable read from a file holds only its direct table; its segments are made here.
    if (ranges.empty() && !glyphByCode.empty())
        makeSegments();
    std::vector<Range> segs;
    for (auto const& r : ranges)
        if (r.end <= 0xFFFF)
            segs.push_back(r);

    // Glyph arrays that lie beyond the reach of a 16-bit idRangeOffset (a large font whose glyph order
    // does not follow its codes) are written as delta segments instead, until every offset fits.
    for (bool changed = true; changed;) {
        changed = false;
        uint64_t before = 0;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            if (segs[i].glyphs.empty())
                continue;
            if (idRangeOffsetOf(segs.size(), i, before) > 0xFFFF) {
                splitIntoRuns(segs, i);
                changed = true;
                break;
            }
            before += segs[i].glyphs.size();
        }
    }
    if (segs.size() > 0x7FFF)
        throw Exception(6); // segCountX2 cannot count them
    uint16_t const segCount = static_cast<uint16_t>(segs.size());
    // searchRange is twice the largest power of two not above segCount (2 for a single segment)
    uint32_t power = 1;
    uint16_t entrySelector = 0;
    while (power * 2 <= segCount) {
        power *= 2;
        ++entrySelector;
    }
    uint16_t const searchRange = static_cast<uint16_t>(2 * power);
    uint16_t const segCountX2 = static_cast<uint16_t>(2 * segCount);

    s.us(uint16_t(4));
    s.us(static_cast<uint16_t>(length));
    s.us(static_cast<uint16_t>(language));
    s.us(segCountX2);
    s.us(searchRange);
    s.us(entrySelector);
    s.us(static_cast<uint16_t>(segCountX2 - searchRange));
    for (auto const& r : segs)
        s.us(static_cast<uint16_t>(r.end));
    s.us(uint16_t(0));
    for (auto const& r : segs)
        s.us(static_cast<uint16_t>(r.start));
    for (auto const& r : segs)
        s.us(static_cast<uint16_t>(r.glyphs.empty() ? (r.glyph - r.start) & 0xFFFF : 0));
    uint64_t before = 0;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (segs[i].glyphs.empty()) {
            s.us(uint16_t(0));
            continue;
        }
        s.us(static_cast<uint16_t>(idRangeOffsetOf(segs.size(), i, before)));
        before += segs[i].glyphs.size();
    }
    for (auto const& r : segs)
        for (uint16_t g : r.glyphs)
            s.us(g);
}

void CmapSubtable::put6(Stream& s) {
    s.us(uint16_t(6));
    s.us(static_cast<uint16_t>(length));
    s.us(static_cast<uint16_t>(language));
    if (glyphByCode.empty()) {
        s.us(uint16_t(0));
        s.us(uint16_t(0));
        return;
    }
    uint32_t const size = static_cast<uint32_t>(std::min<std::size_t>(glyphByCode.size(), kBmpSize));
    uint32_t first = 0;
    while (first < size && glyphByCode[first] == 0)
        ++first;
    uint32_t last = size - 1;
    if (first == size) {
        first = 0;
        if (size > 256) {
            // Nothing mapped in a table of the whole BMP (a read subtable that mapped nothing): all its
            // entries would overflow the 16-bit length, and no entry says the same.
            s.us(uint16_t(0));
            s.us(uint16_t(0));
            return;
        }
    } else {
        while (glyphByCode[last] == 0)
            --last;
        if (10 + 2 * uint64_t(last - first + 1) > 0xFFFF)
            throw Exception(6); // more entries than the 16-bit length can hold
    }
    s.us(static_cast<uint16_t>(first));
    s.us(static_cast<uint16_t>(last - first + 1));
    for (uint32_t c = first; c <= last; ++c)
        s.us(static_cast<uint16_t>(glyphByCode[c]));
}

void CmapSubtable::put12(Stream& s) {
    if (ranges.empty() && (!glyphByCode.empty() || !extraCodes.empty()))
        makeGroups();
    s.us(uint16_t(12));
    s.us(uint16_t(0));
    s.ul(length);
    s.ul(language);
    s.ul(static_cast<uint32_t>(ranges.size()));
    for (auto const& r : ranges) {
        s.ul(r.start);
        s.ul(r.end);
        s.ul(r.glyph);
    }
}

void CmapSubtable::put14(Stream& s) {
    uint32_t const records = static_cast<uint32_t>(variationSelectors.size());
    uint64_t at = 10 + 11 * uint64_t(records);
    for (auto& vs : variationSelectors) {
        vs.defaultUVSOffset = vs.defaultUVS.empty() ? 0 : static_cast<uint32_t>(at);
        if (!vs.defaultUVS.empty())
            at += 4 + 4 * uint64_t(vs.defaultUVS.size());
    }
    for (auto& vs : variationSelectors) {
        vs.nonDefaultUVSOffset = vs.nonDefaultUVS.empty() ? 0 : static_cast<uint32_t>(at);
        if (!vs.nonDefaultUVS.empty())
            at += 4 + 5 * uint64_t(vs.nonDefaultUVS.size());
    }
    s.us(uint16_t(14));
    s.ul(length);
    s.ul(records);
    for (auto const& vs : variationSelectors) {
        s.u24(vs.varSelector);
        s.ul(vs.defaultUVSOffset);
        s.ul(vs.nonDefaultUVSOffset);
    }
    for (auto const& vs : variationSelectors) {
        if (vs.defaultUVS.empty())
            continue;
        s.ul(static_cast<uint32_t>(vs.defaultUVS.size()));
        for (auto const& r : vs.defaultUVS) {
            s.u24(r.startUnicodeValue);
            s.b(static_cast<uint8_t>(r.additionalCount));
        }
    }
    for (auto const& vs : variationSelectors) {
        if (vs.nonDefaultUVS.empty())
            continue;
        s.ul(static_cast<uint32_t>(vs.nonDefaultUVS.size()));
        for (auto const& m : vs.nonDefaultUVS) {
            s.u24(m.unicodeValue);
            s.us(m.glyphID);
        }
    }
}

void CmapSubtable::putLength(Stream* s, uint32_t tableStart) {
    if (!s)
        throw Exception(6);
    switch (format) {
    case 4:
    case 6:
        s->seekp(tableStart + offset + 2);
        s->us(static_cast<uint16_t>(length));
        break;
    case 10:
    case 12:
        s->seekp(tableStart + offset + 4);
        s->ul(length);
        break;
    case 14:
        s->seekp(tableStart + offset + 2);
        s->ul(length);
        break;
    default: break;
    }
}

} // namespace ot
