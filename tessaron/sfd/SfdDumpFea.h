// The lookups of an SFD font written out as OpenType feature-file text: mark classes, language
// systems, one block per lookup (nested ones first) and the feature blocks that call them.
#pragma once

#include "tessaron/sfd/SfdRecords.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fontforge_sfd {

// The space-separated names of an SFD glyph list, empty parts left out.
std::vector<std::string> words(const std::string& text);

class SfdDumpFeaImpl {
public:
    // False, with nothing written, when either is null.
    bool go(std::ostream* out, SplineFont* font);

    // Writing pieces shared by the frame, the lookup bodies and the contextual rules.
    void dump_glyphname(const SplineChar* sc);
    void dump_glyphbyname(const char* name);
    void dump_glyphnamelist(const char* names);
    void dump_ascii(const char* text);
    void UniOut(const char* utf8, int plainLast = 126);
    void putc(char c);
    // Formats into the scratch text and writes it.
    void o(const char* format, ...);

    // Lookup bodies.
    void dump_lookup(OTLookup* otl);
    void dump_needednestedlookups(OTLookup* otl);
    void dump_kernclass(lookup_subtable* sub);
    void dump_anchors(lookup_subtable* sub);
    void dump_valuerecord(const PSTValues* vr);
    void dump_anchorpoint(const AnchorPoint* ap);
    void dumpdevice(const DeviceTable* dt);

    // Contextual rules.
    void dump_contextpst(lookup_subtable* sub);
    void dump_contextpstglyphs(lookup_subtable* sub, fpst_rule* rule);
    void dump_contextpstclass(lookup_subtable* sub, fpst_rule* rule, int in_ignore);
    void dump_contextpstcoverage(lookup_subtable* sub, fpst_rule* rule, int in_ignore);
    void dump_fpst_everythingelse(const std::vector<std::string>& classes, int class_count, OTLookup* lookup);

private:
    void dump_markclasses();
    void count_nested_uses();
    void dump_header_languagesystem();
    void dump_gsubgpos();
    void printSLLookup(std::list<OTLookup>& list, uint32_t feature, uint32_t script, uint32_t lang,
                       bool& scriptPending);
    void dump_lookupflags(const OTLookup* otl);
    void dump_glyphdata(lookup_subtable* sub);
    void number_subtables();
    void dump_inline_value(OTLookup* lookup, int offset, const char* glyph, const char* prev, const char* next);
    void dump_tag(uint32_t tag);
    // The block names a lookup is written under: one, or one per subtable for a split lookup.
    std::vector<std::string> blockNames(const OTLookup* otl) const;
    void dump_lookupblock(OTLookup* otl, const std::string& name, lookup_subtable* only);
    // The name a rule calls the lookup by, when it has a block by now; null otherwise.
    const std::string* calledName(const OTLookup* otl);

    SplineFont* sf = nullptr;
    std::ostream* stream = nullptr;
    std::string scratch;
    int nesting = 0;
    std::map<const OTLookup*, std::vector<std::string>> splitNames;
    // Copies of lookups with features, written before a rule that calls them.
    std::map<const OTLookup*, std::string> nestedCopies;
    std::string scratchName;
    static constexpr int kMaxNesting = 256;
};

// True when a lookup called from a rule cannot be spelt out inside the rule.
bool fea_bad_contextual_nestedlookup(SplineFont* sf, FPST_Elem* fpst, OTLookup* lookup);
bool kernclass_for_feature_file(SplineFont* sf, KernClassElem* kc, int flags);
// The value of the pair (first, second) in a pair-positioning lookup: a glyph PST of the lookup,
// else a kerning pair put into `scratch`; null when the lookup has no such pair.
const PST* pst_from_pos_pair_lookup(SplineFont* sf, OTLookup* lookup, const char* first, const char* second,
                                    PST* scratch);

} // namespace fontforge_sfd
