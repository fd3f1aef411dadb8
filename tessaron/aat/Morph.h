// The Apple glyph metamorphosis tables ("mort" and "morx") read into their chains, feature entries
// and subtables, and walked so that their noncontextual substitutions and ligatures reach a set of
// hooks. The converter builds nothing itself: whoever installs the hooks decides what is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {
class Font;
} // namespace ts

struct stPair {
    uint16_t source = 0;
    uint16_t target = 0;
};

struct stLigature {
    std::vector<uint16_t> components;
    uint16_t ligature = 0;
};

class CMORPH_CHAIN_SUBTABLE;

class CMORPH {
public:
    using SubstHook = void (*)(uint16_t source, uint16_t target, void* refcon);
    // `components` ends with a 0.
    using LigatureHook = void (*)(const uint16_t* components, uint16_t ligature, void* refcon);
    // `glyphs` ends with a 0; `marks` holds a non-zero byte for every glyph that forms the ligature.
    using ContextHook = void (*)(const uint16_t* glyphs, const uint8_t* marks, uint16_t ligature, void* refcon);
    // Non-zero skips the subtable.
    using PrologueHook = int (*)(uint16_t type, uint16_t setting, uint32_t coverage, bool descending, void* refcon);
    using PlainHook = void (*)(void* refcon);

    // Shared by the whole process: one conversion at a time, on the thread that opens the font.
    static uint32_t dump_flags;
    static void* dump_refcon;
    static SubstHook dump_subst_f;
    static LigatureHook dump_ligature_f;
    static ContextHook dump_context_f;
    static PrologueHook dump_feature_prologue_f;
    static PlainHook dump_feature_epilogue_f;
    static PlainHook dump_lookups_store_f;
    static PlainHook dump_lookups_restore_f;

    static void dump_subst_callback(uint16_t, uint16_t, void*) {}
    static void dump_ligature_callback(const uint16_t*, uint16_t, void*) {}
    static void dump_context_callback(const uint16_t*, const uint8_t*, uint16_t, void*) {}
    static int dump_feature_prologue_callback(uint16_t, uint16_t, uint32_t, bool, void*) { return 0; }
    static void dump_feature_epilogue_callback(void*) {}
    static void dump_lookups_store_callback(void*) {}
    static void dump_lookups_restore_callback(void*) {}

    uint32_t version = 0;
    uint32_t chainCount = 0;
    bool morx = false;
    ts::Font* font = nullptr;
    std::vector<class CMORPH_CHAIN*> chains;
    std::vector<unsigned char> output;

    CMORPH(ts::Font* font, bool morx);
    CMORPH(const CMORPH&) = delete;
    CMORPH& operator=(const CMORPH&) = delete;
    virtual ~CMORPH();

    // 0, or -1 for a damaged table (then nothing of it is kept).
    int Import(const unsigned char* bytes, size_t length, bool morx, uint32_t flags);
    void Dump();
};

class CMORPH_CHAIN_FEATURE {
public:
    uint16_t type = 0;
    uint16_t setting = 0;
    uint32_t enableFlags = 0;
    uint32_t disableFlags = 0;
    ts::Font* font = nullptr;

    explicit CMORPH_CHAIN_FEATURE(ts::Font* f) : font(f) {}
    virtual ~CMORPH_CHAIN_FEATURE() = default;
    // Reads 12 bytes; the caller has checked that they are there.
    void Import(const unsigned char* bytes);
};

class CMORPH_CHAIN {
public:
    uint32_t defaultFlags = 0;
    uint32_t chainLength = 0;
    uint32_t featureCount = 0;
    uint32_t subtableCount = 0;
    std::vector<CMORPH_CHAIN_FEATURE*> features;
    std::vector<CMORPH_CHAIN_SUBTABLE*> subtables;
    ts::Font* font = nullptr;
    bool morx = false;
    std::vector<unsigned char> output;

    CMORPH_CHAIN(ts::Font* f, bool isMorx) : font(f), morx(isMorx) {}
    CMORPH_CHAIN(const CMORPH_CHAIN&) = delete;
    CMORPH_CHAIN& operator=(const CMORPH_CHAIN&) = delete;
    virtual ~CMORPH_CHAIN();

    // The chain length, or -1 when the chain does not fit the bytes.
    int64_t Import(const unsigned char* bytes, size_t length, bool morx);
    void Dump();
};

class CMORPH_CHAIN_SUBTABLE {
public:
    enum Type { Rearrangement = 0, Contextual = 1, Ligature = 2, Noncontextual = 4, Insertion = 5 };

    uint32_t subFeatureFlags = 0;
    uint32_t coverage = 0; // the morx layout: bit 31 vertical, 30 descending, 29 both, low byte the type
    ts::Font* font = nullptr;
    std::vector<stPair*> pairs;
    std::vector<stLigature*> ligatures;
    bool morx = false;
    std::vector<unsigned char> body; // the bytes after the subtable header

    using LookupCallback = void (*)(uint16_t glyph, uint16_t value, void* context);

    CMORPH_CHAIN_SUBTABLE(ts::Font* f, bool isMorx) : font(f), morx(isMorx) {}
    CMORPH_CHAIN_SUBTABLE(const CMORPH_CHAIN_SUBTABLE&) = delete;
    CMORPH_CHAIN_SUBTABLE& operator=(const CMORPH_CHAIN_SUBTABLE&) = delete;
    virtual ~CMORPH_CHAIN_SUBTABLE();

    // The subtable length, or -1 when its header does not fit the bytes.
    virtual int64_t Import(const unsigned char* bytes, size_t length) = 0;
    virtual bool OK() const { return !pairs.empty() || !ligatures.empty(); }
    virtual void Build() = 0;
    virtual void Dump() = 0;
    uint32_t GetFlags() const { return subFeatureFlags; }
    uint32_t GetCoverage() const { return coverage; }
    void SetCoverage(uint32_t c) { coverage = c; }
    void AddPair(uint16_t source, uint16_t target);
    void AddLiga(const std::vector<uint16_t>& components, uint16_t ligature);
    const std::vector<unsigned char>& GetData() const { return body; }
    // Reports every (glyph, value) of the lookup table at `at` in the body.
    void DumpLookupTable(size_t at, LookupCallback callback, void* context) const;
    virtual int DumpStateTable() = 0;
    virtual void BuildLigas() = 0;
    // The pairs as a format-6 lookup table.
    virtual void BuildPairs();

    int type() const { return int(coverage & 0xFF); }
    // The glyphs the font has; lookup entries for other glyphs can take part in nothing.
    uint32_t glyphCount() const;

protected:
    bool u16(uint64_t pos, uint16_t& v) const;
    bool u32(uint64_t pos, uint32_t& v) const;
    // True when the last `run` states of the path repeat an earlier run of as many states.
    static bool __loop_detected(const std::vector<uint16_t>& path);
    // Reports a ligature found over the sequence with its marks.
    static void report(const std::vector<uint16_t>& sequence, const std::vector<uint8_t>& marks, uint16_t ligature);
};

class CMORX_CHAIN_SUBTABLE : public CMORPH_CHAIN_SUBTABLE {
public:
    struct STXEntryZero {
        uint16_t newState = 0;
        uint16_t flags = 0;
        uint16_t ligActionIndex = 0;
    };

    uint32_t length = 0;
    uint32_t header[7] = {}; // classes, class table, state array, entries, actions, components, ligatures
    std::vector<uint16_t> classes;
    std::vector<uint16_t> candidates;
    int calls = 0;
    bool overflow = false;

    using CMORPH_CHAIN_SUBTABLE::CMORPH_CHAIN_SUBTABLE;
    int64_t Import(const unsigned char* bytes, size_t length) override;
    void Build() override { BuildPairs(); }
    void Dump() override;
    int DumpStateTable() override;
    void BuildLigas() override {}

    static void store_callback(uint16_t glyph, uint16_t klass, void* subtable);

private:
    void __force_ligatures_dump(std::vector<uint16_t>& sequence, std::vector<uint16_t>& path);
    void __retrieve_ligature(const std::vector<uint16_t>& sequence, const STXEntryZero& entry) const;
    uint16_t __get_klass(uint16_t glyph) const;
    bool __perform_state_table(uint16_t state, uint16_t klass, STXEntryZero& entry) const;
};

class CMORT_CHAIN_SUBTABLE : public CMORPH_CHAIN_SUBTABLE {
public:
    struct STEntryZero {
        uint16_t newStateOffset = 0;
        uint16_t flags = 0;
    };

    uint32_t length = 0;
    uint16_t header[7] = {}; // classes, class table, state array, entries, actions, components, ligatures
    std::vector<uint16_t> candidates;

    using CMORPH_CHAIN_SUBTABLE::CMORPH_CHAIN_SUBTABLE;
    int64_t Import(const unsigned char* bytes, size_t length) override;
    void Build() override { BuildPairs(); }
    void Dump() override;
    int DumpStateTable() override;
    void BuildLigas() override {}

private:
    void __force_ligatures_dump(std::vector<uint16_t>& sequence, std::vector<uint16_t>& path);
    void __retrieve_ligature(const std::vector<uint16_t>& sequence, const STEntryZero& entry) const;
    uint16_t __get_klass(uint16_t glyph) const;
    bool __perform_state_table(uint16_t state, uint16_t klass, STEntryZero& entry) const;
    // -1 for an offset that names no state row.
    int __offset_to_index(uint16_t offset) const;
    uint16_t classCount() const { return header[0] & 0xFF; }
};
