// The OpenType script of a Unicode value, of a glyph and of a CID-keyed font.
#pragma once

#include <cstdint>

namespace fontforge_sfd {

struct SplineFont;
struct SplineChar;

constexpr uint32_t kScriptDFLT = uint32_t('D') << 24 | uint32_t('F') << 16 | uint32_t('L') << 8 | uint32_t('T');

// u = 0xFFFFFFFF asks for the script of the CID-keyed font sf.
uint32_t ScriptFromUnicode(uint32_t u, SplineFont* sf);
uint32_t SCScriptFromUnicode(SplineChar* sc);

} // namespace fontforge_sfd
