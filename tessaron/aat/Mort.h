// The Apple glyph metamorphosis tables as sfnt tables: reading one turns its noncontextual and
// ligature subtables into GSUB lookups of the font's layout features. Nothing is written back.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts {
class Font;
} // namespace ts

namespace otl {
class GlyphOrder;
class Lookup;
class LookupSubtable;
class LsChainedContext;
class LsLigature;
} // namespace otl

namespace ot {

class tMort : public Table {
public:
    // Any of bits 4 to 15: features without a known tag get a made-up one (else they are skipped).
    static constexpr uint32_t GenerateTags = 0xFFF0;
    // Glyphs carrying U+200C or U+200D take part in nothing.
    static constexpr uint32_t NoJoinerGlyphs = 0x10000;
    // Ligatures formed by the last glyphs of their sequence only are dropped.
    static constexpr uint32_t NoContextLigatures = 0x20000;

    uint32_t conversionFlags = 0;
    bool morx = false;
    ts::Font* font = nullptr;               // not owned
    otl::GlyphOrder* glyphOrder = nullptr;  // not owned
    int generatedTags = 0;
    int currentType = 0;
    int numbering[64] = {};
    otl::LookupSubtable* mainSubtable = nullptr;
    otl::LsChainedContext* contextSubtable = nullptr;
    otl::LsLigature* nestedLigature = nullptr;
    std::string featureTag;
    std::string featureDescription;
    std::vector<otl::Lookup*> lookupsMade; // owned by the layout store

    explicit tMort(bool morx = false);
    void init(bool morx);
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;

    static void dump_ot_subst_callback(uint16_t source, uint16_t target, void* table);
    static void dump_ot_ligature_callback(const uint16_t* components, uint16_t ligature, void* table);
    static void dump_ot_context_callback(const uint16_t* glyphs, const uint8_t* marks, uint16_t ligature, void* table);
    static int dump_ot_feature_prologue_callback(uint16_t type, uint16_t setting, uint32_t coverage, bool descending,
                                                 void* table);
    static void dump_ot_feature_epilogue_callback(void*) {}
    static void dump_ot_lookups_store_callback(void*) {}
    static void dump_ot_lookups_restore_callback(void*) {}

    // Whether the glyph at the index may take part in a substitution.
    bool verify_glyph_validity_for_compiler(uint16_t index) const;

private:
    int prologue(uint16_t type, uint16_t setting, uint32_t coverage, bool descending);
    void context(const uint16_t* glyphs, const uint8_t* marks, uint16_t ligature);
    void addFeature(int32_t lookup);
    void splitContextRules();
};

} // namespace ot
