// The OpenType lookups of an SFD font as read: lookups with their subtables and feature lists,
// class kerning tables, contextual rule sets, Apple state machines and features, and groups.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace fontforge_sfd {

struct SplineFont;
struct OTLookup;
struct KernClassElem;
struct FPST_Elem;
struct ASM;
struct DeviceTable;

// A localised Apple name: Mac encoding, Mac language and the bytes in that encoding.
struct MacNameElem {
    int16_t enc = 0;
    int16_t lang = 0;
    std::string name;
};


struct scriptlanglist {
    uint32_t script = 0;
    int32_t lang_count = 0;
    uint32_t langs[4] = {0, 0, 0, 0};
    std::vector<uint32_t> more_langs;

    uint32_t lang(int i) const { return i < 4 ? langs[i] : more_langs[size_t(i - 4)]; }
};

struct FeatureScriptLangList {
    // For an Apple feature: feature × 65536 + setting.
    uint32_t feature_tag = 0;
    std::list<scriptlanglist> scripts;
    bool is_mac = false;
};

struct lookup_subtable {
    std::string subtable_name;
    std::string suffix;
    bool vertical_kerning = false;
    int16_t kerning_value_1 = 0;
    int16_t kerning_value_2 = 0;
    bool kerning_flag_1 = false;
    bool kerning_flag_2 = false;
    bool kerning_flag_4 = false;
    OTLookup* lookup = nullptr;
    bool per_glyph = false;
    bool uses_anchor_classes = false;
    KernClassElem* kern_class = nullptr;
    FPST_Elem* fpst = nullptr;
    ASM* state_machine = nullptr;
    int32_t subtable_index = 0;
};

struct OTLookup {
    int32_t lookup_type = 0;
    int32_t lookup_flags = 0;
    std::string lookup_name;
    std::list<FeatureScriptLangList> features;
    // A list, so that the subtable pointers held by glyph records stay valid while it grows.
    std::list<lookup_subtable> subtables;
    bool lookup_option = false;
    int32_t lookup_index = 0;
    bool ticked = false;
    int32_t nested_use_count = 0;
    // Given by preparenames; empty otherwise.
    std::string feature_text_name;
};

struct KernClassElem {
    int32_t first_count = 0;
    int32_t second_count = 0;
    std::vector<std::string> firsts;
    std::vector<std::string> seconds;
    std::vector<std::string> first_names;
    std::vector<std::string> second_names;
    std::vector<int16_t> offsets;
    std::vector<DeviceTable> adjusts;
    lookup_subtable* subtable = nullptr;
    int16_t old_flags = 0;
    int16_t script_lang_index = 0;
    std::vector<int32_t> first_flags;
    std::vector<int32_t> second_flags;
    std::vector<int32_t> offset_flags;
};

enum fpossub_format { pst_glyphs = 0, pst_class = 1, pst_coverage = 2, pst_reversecoverage = 3 };

struct fpst_lookup {
    int32_t seq = 0;
    OTLookup* lookup = nullptr;
    // Old-format files name the lookup by a feature tag, resolved once all lookups are known.
    uint32_t old_tag = 0;
};

struct fpst_rule {
    std::string names;
    std::string back;
    std::string fore;
    int32_t match_count = 0;
    int32_t back_count = 0;
    int32_t ahead_count = 0;
    std::vector<uint16_t> nclasses;
    std::vector<uint16_t> bclasses;
    std::vector<uint16_t> fclasses;
    std::vector<std::string> ncovers;
    std::vector<std::string> bcovers;
    std::vector<std::string> fcovers;
    std::string replacements;
    int32_t lookup_count = 0;
    std::vector<fpst_lookup> lookups;
};

struct FPST_Elem {
    uint16_t type = 0;
    uint16_t format = 0;
    lookup_subtable* subtable = nullptr;
    uint16_t nccnt = 0;
    uint16_t bccnt = 0;
    uint16_t fccnt = 0;
    uint16_t rule_cnt = 0;
    std::vector<std::string> nclass;
    std::vector<std::string> bclass;
    std::vector<std::string> fclass;
    std::vector<fpst_rule> rules;
    std::vector<std::string> nclassnames;
    std::vector<std::string> bclassnames;
    std::vector<std::string> fclassnames;
    int16_t script_lang_index = 0;
    int16_t flags = 0;
    uint32_t tag = 0;
    bool ticked = false;
};

struct asm_state {
    int16_t next_state = 0;
    int16_t flags = 0;
    // Contextual machines.
    OTLookup* mark_lookup = nullptr;
    OTLookup* cur_lookup = nullptr;
    uint32_t old_mark_tag = 0;
    uint32_t old_cur_tag = 0;
    // Insertion machines; empty when absent.
    std::string mark_ins;
    std::string cur_ins;
    // Kerning machines.
    std::vector<int16_t> kerns;
    int32_t kern_cnt = 0;
};

struct ASM {
    uint16_t type = 0;
    uint16_t flags = 0;
    uint16_t class_count = 0;
    uint16_t state_count = 0;
    // The first four classes are the predefined ones and stay empty.
    std::vector<std::string> classes;
    std::vector<asm_state> state;
    lookup_subtable* subtable = nullptr;
    int16_t feature = 0;
    int16_t setting = 0;
};

struct MacSettingElem {
    int16_t setting = 0;
    std::list<MacNameElem> names;
};

struct MacFeatElem {
    int16_t feature = 0;
    bool is_mutex = false;
    uint8_t default_setting = 0;
    std::list<MacNameElem> names;
    std::list<MacSettingElem> settings;
};

struct ff_glyphclassesElem {
    std::string classname;
    std::string glyphs;
};

struct ff_rawoffsets {
    std::string left;
    std::string right;
    int32_t offset = 0;
};

// Limits on what counts in a file may make the reader allocate.
constexpr int32_t kMaxLookupClasses = 65535;
constexpr int64_t kMaxKernClassPairs = 4 * 1024 * 1024;
constexpr int64_t kMaxStateEntries = 4 * 1024 * 1024;
constexpr int32_t kMaxRuleLookups = 65535;

lookup_subtable* SFFindLookupSubtable(SplineFont* sf, const char* name);
OTLookup* SFFindLookup(SplineFont* sf, const char* name);
void FListAppendScriptLang(FeatureScriptLangList* list, uint32_t script, uint32_t lang);

// The lookup's name as feature text allows it: letters, ".", "_", digits after the first byte, at
// most 63 bytes.
std::string lookupname(const OTLookup* otl);
// Gives every lookup a unique feature-text name; cleanupnames forgets them.
void preparenames(SplineFont* sf);
void cleanupnames(SplineFont* sf);

} // namespace fontforge_sfd
