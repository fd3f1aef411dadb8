// The Apple glyph metamorphosis tables: chains, feature entries, subtable headers and lookup tables.
#include "tessaron/aat/Morph.h"

#include "tessaron/aat/AATLookup.h"
#include "tessaron/core/Font.h"

#include <algorithm>

namespace {

// Reads Apple glyph metamorphosis tables into a tree of owned objects and reports their
// substitutions through replaceable hooks. CMORPH::Import splits the table into chains; a chain
// reads its feature entries, then its subtables, and each subtable copies the bytes after its
// header. Those bytes are decoded only later, when Dump walks the tree and calls the static hooks
// with dump_refcon. The hooks, the flags and dump_refcon are shared by every CMORPH object, so the
// last one constructed is the one the hooks are given.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

} // namespace

uint32_t CMORPH::dump_flags = 0;
void* CMORPH::dump_refcon = nullptr;
CMORPH::SubstHook CMORPH::dump_subst_f = CMORPH::dump_subst_callback;
CMORPH::LigatureHook CMORPH::dump_ligature_f = CMORPH::dump_ligature_callback;
CMORPH::ContextHook CMORPH::dump_context_f = CMORPH::dump_context_callback;
CMORPH::PrologueHook CMORPH::dump_feature_prologue_f = CMORPH::dump_feature_prologue_callback;
CMORPH::PlainHook CMORPH::dump_feature_epilogue_f = CMORPH::dump_feature_epilogue_callback;
CMORPH::PlainHook CMORPH::dump_lookups_store_f = CMORPH::dump_lookups_store_callback;
CMORPH::PlainHook CMORPH::dump_lookups_restore_f = CMORPH::dump_lookups_restore_callback;

// Construction puts the default hooks back, so a caller's own hooks have to be installed
// afterwards, and again after another CMORPH is created.
CMORPH::CMORPH(ts::Font* f, bool isMorx) : morx(isMorx), font(f)
{
    dump_refcon = this;
    dump_subst_f = dump_subst_callback;
    dump_ligature_f = dump_ligature_callback;
    dump_context_f = dump_context_callback;
    dump_feature_prologue_f = dump_feature_prologue_callback;
    dump_feature_epilogue_f = dump_feature_epilogue_callback;
    dump_lookups_store_f = dump_lookups_store_callback;
    dump_lookups_restore_f = dump_lookups_restore_callback;
}

CMORPH::~CMORPH()
{
    for (CMORPH_CHAIN* c : chains)
        delete c;
}

// Gives either the whole table and 0, or no chains and -1. The chains of an earlier import are
// dropped first, even when the new data turns out to be unreadable.
int CMORPH::Import(const unsigned char* bytes, size_t length, bool isMorx, uint32_t flags)
{
    morx = isMorx;
    dump_flags = flags;
    for (CMORPH_CHAIN* c : chains)
        delete c;
    chains.clear();
    if (!bytes || length < 8)
        return -1;
    version = be32(bytes);
    chainCount = be32(bytes + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < chainCount; ++i) {
        auto* chain = new CMORPH_CHAIN(font, morx);
        // Stored before it is read, so that the cleanup below also frees a chain whose import
        // fails.
        chains.push_back(chain);
        const int64_t used = at <= length ? chain->Import(bytes + at, length - at, morx) : -1;
        // A chain returns its declared length, which may exceed the bytes present. Rejecting that
        // here also keeps length - at from wrapping in the next round.
        if (used < 0 || uint64_t(used) > length - at) {
            for (CMORPH_CHAIN* c : chains)
                delete c;
            chains.clear();
            return -1;
        }
        at += size_t(used);
    }
    return 0;
}

void CMORPH::Dump()
{
    for (CMORPH_CHAIN* c : chains)
        c->Dump();
}

// Does no length check: CMORPH_CHAIN::Import makes sure that the 12 bytes of the entry are there.
void CMORPH_CHAIN_FEATURE::Import(const unsigned char* bytes)
{
    type = be16(bytes);
    setting = be16(bytes + 2);
    enableFlags = be32(bytes + 4);
    disableFlags = be32(bytes + 8);
}

CMORPH_CHAIN::~CMORPH_CHAIN()
{
    for (CMORPH_CHAIN_FEATURE* f : features)
        delete f;
    for (CMORPH_CHAIN_SUBTABLE* s : subtables)
        delete s;
}

// Returns the chain's declared length rather than the bytes used, so the caller steps over
// anything after the last subtable. The two layouts differ in header size and in the width of the
// counts. After -1 the entries read so far stay in the chain, and its destructor frees them.
int64_t CMORPH_CHAIN::Import(const unsigned char* bytes, size_t length, bool isMorx)
{
    morx = isMorx;
    const size_t headerSize = morx ? 16 : 12;
    if (length < headerSize)
        return -1;
    defaultFlags = be32(bytes);
    chainLength = be32(bytes + 4);
    featureCount = morx ? be32(bytes + 8) : be16(bytes + 8);
    subtableCount = morx ? be32(bytes + 12) : be16(bytes + 10);
    // A chain shorter than its own header would never move the reading on.
    if (chainLength < headerSize)
        return -1;
    // Nothing of the chain may lie beyond the table or beyond its own declared length.
    const uint64_t limit = std::min<uint64_t>(length, chainLength);
    uint64_t at = headerSize;
    for (uint32_t i = 0; i < featureCount; ++i) {
        // Checked per entry, so an oversized count fails at the limit instead of reserving memory
        // for it.
        if (at + 12 > limit)
            return -1;
        auto* f = new CMORPH_CHAIN_FEATURE(font);
        f->Import(bytes + at);
        features.push_back(f);
        at += 12;
    }
    for (uint32_t i = 0; i < subtableCount; ++i) {
        CMORPH_CHAIN_SUBTABLE* s = morx ? static_cast<CMORPH_CHAIN_SUBTABLE*>(new CMORX_CHAIN_SUBTABLE(font, true))
                                        : new CMORT_CHAIN_SUBTABLE(font, false);
        subtables.push_back(s);
        const int64_t used = s->Import(bytes + at, size_t(limit - at));
        if (used < 0)
            return -1;
        at += uint64_t(used);
        if (at > limit)
            return -1;
    }
    return chainLength;
}

// Each subtable is reported under the first feature that enables one of its flags, or as type 0,
// setting 0 when none does. A nonzero result from the prologue hook skips both the subtable and
// its epilogue.
void CMORPH_CHAIN::Dump()
{
    for (CMORPH_CHAIN_SUBTABLE* s : subtables) {
        uint16_t type = 0, setting = 0;
        for (const CMORPH_CHAIN_FEATURE* f : features)
            if (f->enableFlags & s->GetFlags()) {
                type = f->type;
                setting = f->setting;
                break;
            }
        const uint32_t c = s->GetCoverage();
        if (CMORPH::dump_feature_prologue_f(type, setting, c, (c & 0x40000000) != 0, CMORPH::dump_refcon))
            continue;
        s->Dump();
        CMORPH::dump_feature_epilogue_f(CMORPH::dump_refcon);
    }
}

CMORPH_CHAIN_SUBTABLE::~CMORPH_CHAIN_SUBTABLE()
{
    for (stPair* p : pairs)
        delete p;
    for (stLigature* l : ligatures)
        delete l;
}

void CMORPH_CHAIN_SUBTABLE::AddPair(uint16_t source, uint16_t target) { pairs.push_back(new stPair{source, target}); }

void CMORPH_CHAIN_SUBTABLE::AddLiga(const std::vector<uint16_t>& components, uint16_t ligature)
{
    ligatures.push_back(new stLigature{components, ligature});
}

// Without a font the limit is 0x10000, which lets every 16-bit glyph index through.
uint32_t CMORPH_CHAIN_SUBTABLE::glyphCount() const { return font ? uint32_t(font->glyphs.size()) : 0x10000u; }

// Returns false and leaves v untouched when the value does not lie wholly inside the body, so a
// stored 0 can be told from a missing one.
bool CMORPH_CHAIN_SUBTABLE::u16(uint64_t pos, uint16_t& v) const
{
    if (pos + 2 > body.size())
        return false;
    v = be16(body.data() + pos);
    return true;
}

bool CMORPH_CHAIN_SUBTABLE::u32(uint64_t pos, uint32_t& v) const
{
    if (pos + 4 > body.size())
        return false;
    v = be32(body.data() + pos);
    return true;
}

void CMORPH_CHAIN_SUBTABLE::DumpLookupTable(size_t at, LookupCallback callback, void* context) const
{
    aat::forEachLookupValue(body, at, glyphCount(),
                            [&](uint32_t glyph, uint16_t value) { callback(uint16_t(glyph), value, context); });
}

// Replaces the body with a table made from the added pairs. They are written in the order they
// were added, and nothing here sorts them, so AddPair has to be called in ascending glyph order
// for the result to suit a binary search.
void CMORPH_CHAIN_SUBTABLE::BuildPairs()
{
    // A format-6 lookup table: header, binary-search fields, then (glyph, value) pairs and the end mark.
    std::vector<unsigned char> out;
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    const uint16_t units = uint16_t(pairs.size());
    uint16_t range = 1, selector = 0;
    // Finds the largest power of two not above the pair count. Five pairs give range 4 and
    // selector 2, so the fields written are 16, 2 and (5 - 4) * 4 = 4.
    while (uint32_t(range) * 2 <= units) {
        range = uint16_t(range * 2);
        ++selector;
    }
    put16(6);
    put16(4);
    put16(units);
    put16(uint16_t(range * 4));
    put16(selector);
    put16(uint16_t((units - range) * 4));
    for (const stPair* p : pairs) {
        put16(p->source);
        put16(p->target);
    }
    // The end mark is not included in units, so a reader that goes by the count never takes it for
    // a pair.
    put16(0xFFFF);
    put16(0xFFFF);
    body = out;
}

// Tells whether the last two or more states repeat an earlier, non-overlapping run. For 1 2 3 1 2
// the final 1 2 matches the start and the answer is true; 1 2 2 gives false, as one repeated state
// is not enough. An empty path is also false, because n + 1 wraps back to 0 and the loop does not
// start.
bool CMORPH_CHAIN_SUBTABLE::__loop_detected(const std::vector<uint16_t>& path)
{
    const size_t m = path.size();
    const size_t n = m - 1;
    for (size_t run = 2; run <= (n + 1) / 2; ++run) {
        // An earlier run of `run` states ending at `end`, at least `run` places before the last one.
        for (size_t end = run - 1; end + run <= m - 1; ++end) {
            bool same = true;
            for (size_t k = 0; k < run && same; ++k)
                same = path[end + 1 - run + k] == path[m - run + k];
            if (same)
                return true;
        }
    }
    return false;
}

// A nonzero first mark sends the sequence to the ligature hook, otherwise it goes to the context
// hook. The hooks get no length, so a 0 is appended to each array as its end. The arrays are local
// copies, valid only during the call.
void CMORPH_CHAIN_SUBTABLE::report(const std::vector<uint16_t>& sequence, const std::vector<uint8_t>& marks,
                                   uint16_t ligature)
{
    std::vector<uint16_t> glyphs(sequence);
    glyphs.push_back(0);
    if (!marks.empty() && marks[0]) {
        CMORPH::dump_ligature_f(glyphs.data(), ligature, CMORPH::dump_refcon);
        return;
    }
    // Tested after the ligature case, so the flag silences context reports only.
    if (CMORPH::dump_flags & 0x20000)
        return;
    std::vector<uint8_t> m(marks);
    m.push_back(0);
    CMORPH::dump_context_f(glyphs.data(), m.data(), ligature, CMORPH::dump_refcon);
}

namespace {

// Looks the hook up on each call, so a hook replaced after the import is still honoured.
void substCallback(uint16_t glyph, uint16_t value, void*) { CMORPH::dump_subst_f(glyph, value, CMORPH::dump_refcon); }

} // namespace

int64_t CMORX_CHAIN_SUBTABLE::Import(const unsigned char* bytes, size_t available)
{
    if (available < 12)
        return -1;
    length = be32(bytes);
    // With a 12-byte header, a minimum of 13 guarantees at least one byte of body.
    if (length < 13 || length > available)
        return -1;
    coverage = be32(bytes + 4);
    subFeatureFlags = be32(bytes + 8);
    body.assign(bytes + 12, bytes + length);
    return length;
}

// Other subtable types report nothing here, though the chain still calls the prologue and epilogue
// around them.
void CMORX_CHAIN_SUBTABLE::Dump()
{
    if (type() == Noncontextual)
        DumpLookupTable(0, substCallback, nullptr);
    else if (type() == Ligature)
        DumpStateTable();
}

int64_t CMORT_CHAIN_SUBTABLE::Import(const unsigned char* bytes, size_t available)
{
    if (available < 8)
        return -1;
    length = be16(bytes);
    if (length < 9 || length > available)
        return -1;
    // For example 0x4001 becomes 0x40000001, so CMORPH_CHAIN::Dump can test the same bit for both
    // layouts.
    const uint16_t c = be16(bytes + 2);
    // The 16-bit coverage moves into the layout of the 32-bit one.
    coverage = uint32_t(c & 0xE000) << 16 | (c & 0x000F);
    subFeatureFlags = be32(bytes + 4);
    body.assign(bytes + 8, bytes + length);
    return length;
}

void CMORT_CHAIN_SUBTABLE::Dump()
{
    if (type() == Noncontextual)
        DumpLookupTable(0, substCallback, nullptr);
    else if (type() == Ligature)
        DumpStateTable();
}
