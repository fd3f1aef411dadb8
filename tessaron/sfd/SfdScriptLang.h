// Bookkeeping around the SFD lookup records: feature, script and language lists, the old
// script-language index, keyword comparisons, string splitting and UTF-8 conversions.
#pragma once

#include "tessaron/sfd/SfdLookups.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fontforge_sfd {

struct SplineFont;
struct Encoding;

constexpr uint16_t kNoScriptLangIndex = 0xfffe;

// Tag lists end with a 0 entry, as the feature writer walks them.
std::vector<uint32_t> SFFeaturesInScriptLang(SplineFont* sf, int gpos, uint32_t script, uint32_t lang);
// Sorted, without the terminator; empty when the lookups name no script.
std::vector<uint32_t> SFScriptsInLookups(SplineFont* sf);
std::vector<uint32_t> SFLangsInScript(SplineFont* sf, int gpos, uint32_t script);

FeatureScriptLangList FeaturesFromTagSli(uint32_t tag, int sli, SplineFont* sf);

void SFGuessScriptList(SplineFont* sf);
int SFFindBiggestScriptLangIndex(SplineFont* sf, uint32_t script, uint32_t lang);
int SFAddScriptLangIndex(SplineFont* sf, uint32_t script, uint32_t lang);
int SFAddScriptIndex(SplineFont* sf, uint32_t* scripts, int count);

int strmatch(const char* a, const char* b);
int strnmatch(const char* a, const char* b, int n);
// The pieces between delimiters, empty ones dropped.
std::vector<std::string> StringExplode(const char* text, char delimiter);
int interp_from_encoding(const Encoding* encoding, int interp);

int32_t utf8_ildb(const char** cursor);
bool utf8_valid(const char* text);
std::vector<uint32_t> utf82u_copy(const char* text);
std::string latin1_2_utf8_copy(const char* text);
// Writes one code point at `out` (room for six bytes) and returns the byte after it; null when
// the code point is refused.
char* utf8_idpb(char* out, uint32_t ch, int flags);

} // namespace fontforge_sfd
