// The encodings an SFD file may name, the conversions between their slots and Unicode values, and
// the encoding maps and glyph orders built from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fontforge_sfd {

struct SplineFont;
struct SplineChar;
struct EncMap;
struct MMSet;

struct Encoding {
    enum Flag : uint16_t {
        builtin_1 = 0x01,
        builtin_2 = 0x02,
        byte_1 = 0x04,
        byte_2 = 0x08,
        unicode_any = 0x10,
        unicode_bmp = 0x20,
        unicode_full = 0x40,
        custom = 0x80,
        original = 0x100,
        compact = 0x200,
        japanese = 0x400,
        korean = 0x800,
        trad_chinese = 0x1000,
        simple_chinese = 0x2000,
    };

    std::string enc_name;
    int32_t char_cnt = 0;
    // Null when the slots carry no Unicode values; otherwise char_cnt entries.
    const int32_t* unicode_table = nullptr;
    // Empty when the slots carry no names; otherwise char_cnt entries, an empty name for none.
    std::vector<std::string> slot_names;
    const Encoding* next = nullptr;
    uint16_t flags = 0;
    bool is_temporary = false;

    bool is_unicode_bmp() const { return flags & unicode_bmp; }
    bool is_unicode_full() const { return flags & unicode_full; }
    bool is_unicode() const { return flags & (unicode_bmp | unicode_full); }
    bool is_custom() const { return flags & custom; }
    bool is_original() const { return flags & original; }
    bool is_compact() const { return flags & compact; }
    bool is_japanese() const { return flags & japanese; }
    bool is_korean() const { return flags & korean; }
    bool is_trad_chinese() const { return flags & trad_chinese; }
    bool is_simple_chinese() const { return flags & simple_chinese; }
};

// Head of the built-in list: Symbol, AdobeStandard, UnicodeFull, UnicodeBmp, Original, Custom and
// TeX-Base-Encoding. The list is immutable, so readers on several threads share it.
const Encoding* enclist();

// The encoding of a name after its aliases, or null; never makes one.
const Encoding* _FindOrMakeEncoding(const char* name, int unused);
const Encoding* FindOrMakeEncoding(const char* name);
inline const Encoding* FindOrMakeEncoding(const std::string& name) { return FindOrMakeEncoding(name.c_str()); }
const Encoding* CustomEncoding();
// Frees an encoding that is not one of the built-ins.
void EncodingFree(Encoding* e);

int EncFromUni(int unicode, const Encoding* enc);
int UniFromEnc(int slot, const Encoding* enc);

// A new map of the font's glyphs in the encoding; it may rename glyphs after the slot names.
std::unique_ptr<EncMap> EncMapFromEncoding(SplineFont* sf, const Encoding* enc);

SplineChar* SplineCharMatch(SplineFont* sf, SplineChar* sc);
void SFMatchGlyphs(SplineFont* sf, SplineFont* base, int fill);
void MMMatchGlyphs(MMSet* mm);
int FindUnicharName();

} // namespace fontforge_sfd
