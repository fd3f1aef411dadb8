/*
 * Finds the OpenType script tag for a code point or a glyph. ScriptFromUnicode scans an ordered
 * range table and swaps nine Indic tags for their newer forms; one reserved value makes it judge
 * by a CID-keyed font's ordering instead. SCScriptFromUnicode feeds it from a glyph and falls back
 * step by step when the code point tells nothing: first the glyph's name, then the scripts of the
 * lookups its records are linked to, then the font. Whatever finds no script ends as DFLT.
 */
#include "tessaron/sfd/ScriptFromUnicode.h"

#include "tessaron/sfd/MMSet.h"
#include "tessaron/sfd/SfdRecords.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <vector>

namespace fontforge_sfd {

namespace {

// The tag must be exactly four characters, padded with spaces as in "lao ", because tag() reads
// four bytes. Ranges include both ends.
struct ScriptRanges {
    const char* tag;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

// Where ranges overlap the earlier entry wins (hang before jamo).
const std::vector<ScriptRanges>& scriptTable()
{
    // Row order is part of the result: U+A6A5 lies in the ranges of both bamu and cyrl, and bamu
    // wins as the earlier row. A new row that overlaps another has to be placed with this in mind.
    static const std::vector<ScriptRanges> table = {
    {"adlm", {{0x1E900, 0x1E95F}}},
    {"ahom", {{0x11700, 0x1173F}}},
    {"hluw", {{0x14400, 0x1467F}}},
    {"arab", {{0x600, 0x6FF}, {0x750, 0x77F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFE}}},
    {"samr", {{0x820, 0x83F}}},
    {"armn", {{0x530, 0x58F}, {0xFB13, 0xFB17}}},
    {"avst", {{0x10B00, 0x10B3F}}},
    {"bali", {{0x1B00, 0x1B7F}}},
    {"bamu", {{0xA6A0, 0xA6FF}, {0x16800, 0x16A3F}}},
    {"bass", {{0x16AD0, 0x16AFF}}},
    {"batk", {{0x1BC0, 0x1BFF}}},
    {"beng", {{0x980, 0x9FF}}},
    {"bhks", {{0x11C00, 0x11C6F}}},
    {"bopo", {{0x3100, 0x312F}, {0x2EA, 0x2EB}, {0x31A0, 0x31BF}}},
    {"brah", {{0x11000, 0x1107F}}},
    {"brai", {{0x2800, 0x28FF}}},
    {"bugi", {{0x1A00, 0x1A1F}}},
    {"buhd", {{0x1740, 0x175F}}},
    {"byzm", {{0x1D000, 0x1D0FF}}},
    {"cans", {{0x1400, 0x167F}, {0x18B0, 0x18FF}}},
    {"cari", {{0x102A0, 0x102DF}}},
    {"aghb", {{0x10530, 0x1056F}}},
    {"cakm", {{0x11100, 0x1114F}}},
    {"cham", {{0xAA00, 0xAA5F}}},
    {"cher", {{0x13A0, 0x13FF}, {0xAB70, 0xABBF}}},
    {"hani", {{0x3400, 0x4DBF}, {0x2E80, 0x2FDF}, {0x3005, 0x3005}, {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303B}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x2FFFF}}},
    {"copt", {{0x3E2, 0x3EF}, {0x2C80, 0x2CFF}}},
    {"cprt", {{0x10800, 0x1083F}}},
    {"cyrl", {{0x400, 0x52F}, {0x1C80, 0x1C8F}, {0x1D2B, 0x1D2B}, {0x1D78, 0x1D78}, {0x2DE0, 0x2DFF}, {0xA640, 0xA6FF}}},
    {"dsrt", {{0x10400, 0x1044F}}},
    {"deva", {{0x900, 0x97F}, {0xA8E0, 0xA8FF}}},
    {"dogr", {{0x11800, 0x1184F}}},
    {"dupl", {{0x1BC00, 0x1BC9F}}},
    {"egyp", {{0x13000, 0x1343F}}},
    {"elba", {{0x10500, 0x1052F}}},
    {"ethi", {{0x1200, 0x139F}, {0x2D80, 0x2DDF}, {0xAB00, 0xAB2F}}},
    {"geor", {{0x10A0, 0x10FF}, {0x1C90, 0x1CBF}, {0x2D00, 0x2D2F}}},
    {"glag", {{0x2C00, 0x2C5F}, {0x1E000, 0x1E02F}}},
    {"goth", {{0x10330, 0x1034A}}},
    {"gran", {{0x11300, 0x1137F}}},
    {"grek", {{0x370, 0x3E1}, {0x3F0, 0x3FF}, {0x1D26, 0x1D2A}, {0x1D5D, 0x1D61}, {0x1D66, 0x1D6A}, {0x1DBF, 0x1DBF}, {0x1F00, 0x1FFF}, {0x2126, 0x2126}, {0xAB65, 0xAB65}, {0x10140, 0x1018F}, {0x101A0, 0x101A0}, {0x1D200, 0x1D24F}}},
    {"gujr", {{0xA80, 0xAFF}}},
    {"gong", {{0x11D60, 0x11DAF}}},
    {"guru", {{0xA00, 0xA7F}}},
    {"hang", {{0xAC00, 0xD7AF}, {0x3130, 0x319F}, {0xFFA0, 0xFFDF}}},
    {"rohg", {{0x10D00, 0x10D3F}}},
    {"hano", {{0x1720, 0x1734}}},
    {"hatr", {{0x108E0, 0x108FF}}},
    {"hebr", {{0x590, 0x5FF}, {0xFB1D, 0xFB4F}}},
    {"jamo", {{0x1100, 0x11FF}, {0x3130, 0x319F}, {0xFFA0, 0xFFDF}}},
    {"armi", {{0x10840, 0x1085F}}},
    {"phli", {{0x10B60, 0x10B7F}}},
    {"prti", {{0x10B40, 0x10B5F}}},
    {"java", {{0xA980, 0xA9DF}}},
    {"kana", {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0x32D0, 0x32FE}, {0x3300, 0x3357}, {0xFF66, 0xFF9F}}},
    {"kthi", {{0x11080, 0x110CF}}},
    {"kali", {{0xA900, 0xA92F}}},
    {"knda", {{0xC80, 0xCFF}}},
    {"khar", {{0x10A00, 0x10A5F}}},
    {"khmr", {{0x1780, 0x17FF}, {0x19E0, 0x19FF}}},
    {"khoj", {{0x11200, 0x1124F}}},
    {"sind", {{0x112B0, 0x112FF}}},
    {"lao ", {{0xE80, 0xEFF}}},
    {"latn", {{0x41, 0x5A}, {0x61, 0x7A}, {0xAA, 0xAA}, {0xBA, 0xBA}, {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2B8}, {0x2E0, 0x2E4}, {0x1D00, 0x1D25}, {0x1D2C, 0x1D5C}, {0x1D62, 0x1D65}, {0x1D6B, 0x1D77}, {0x1D79, 0x1DBE}, {0x1E00, 0x1EFF}, {0x2071, 0x2071}, {0x207F, 0x207F}, {0x2090, 0x209C}, {0x212A, 0x212B}, {0x2132, 0x2132}, {0x214E, 0x214E}, {0x2160, 0x2188}, {0x2C60, 0x2C7F}, {0xA722, 0xA7FF}, {0xAB30, 0xAB5A}, {0xAB5C, 0xAB64}, {0xAB66, 0xAB67}, {0xFB00, 0xFB0F}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}}},
    {"lepc", {{0x1C00, 0x1C4F}}},
    {"limb", {{0x1900, 0x194F}}},
    {"lina", {{0x10600, 0x1077F}}},
    {"linb", {{0x10000, 0x100FF}}},
    {"lisu", {{0xA4D0, 0xA4FF}}},
    {"lyci", {{0x10280, 0x1029F}}},
    {"lydi", {{0x10920, 0x1093F}}},
    {"mahj", {{0x11150, 0x1117F}}},
    {"maka", {{0x11EE0, 0x11EFF}}},
    {"mlym", {{0xD00, 0xD7F}}},
    {"mand", {{0x840, 0x85F}}},
    {"mani", {{0x10AC0, 0x10AFF}}},
    {"marc", {{0x11C70, 0x11CBF}}},
    {"gonm", {{0x11D00, 0x11D5F}}},
    {"math", {{0x1D400, 0x1D7FF}}},
    {"medf", {{0x16E40, 0x16E9F}}},
    {"mtei", {{0xABC0, 0xABFF}, {0xAAE0, 0xAAFF}}},
    {"mend", {{0x1E800, 0x1E8DF}}},
    {"merc", {{0x109A0, 0x109FF}}},
    {"mero", {{0x10980, 0x1099F}}},
    {"plrd", {{0x16F00, 0x16F9F}}},
    {"modi", {{0x11600, 0x1165F}}},
    {"mong", {{0x1800, 0x18AF}, {0x11660, 0x1167F}}},
    {"mroo", {{0x16A40, 0x16A6F}}},
    {"mult", {{0x11280, 0x112AF}}},
    {"musc", {{0x1D100, 0x1D1FF}}},
    {"mym2", {{0x1000, 0x109F}, {0xA9E0, 0xA9FF}, {0xAA60, 0xAA7F}}},
    {"nbat", {{0x10880, 0x108AF}}},
    {"newa", {{0x11400, 0x1147F}}},
    {"talu", {{0x1980, 0x19DF}}},
    {"nko ", {{0x7C0, 0x7FF}}},
    {"nshu", {{0x1B170, 0x1B2FF}, {0x16FE1, 0x16FE1}}},
    {"ogam", {{0x1680, 0x169F}}},
    {"olck", {{0x1C50, 0x1C7F}}},
    {"ital", {{0x10300, 0x1032F}}},
    {"hung", {{0x10C80, 0x10CFF}}},
    {"narb", {{0x10A80, 0x10A9F}}},
    {"perm", {{0x10350, 0x1037F}}},
    {"xpeo", {{0x103A0, 0x103DF}}},
    {"sogo", {{0x10F00, 0x10F2F}}},
    {"sarb", {{0x10A60, 0x10A7F}}},
    {"orkh", {{0x10C00, 0x10C4F}}},
    {"orya", {{0xB00, 0xB7F}}},
    {"osge", {{0x104B0, 0x104FF}}},
    {"osma", {{0x10480, 0x104AF}}},
    {"hmng", {{0x16B00, 0x16B8F}}},
    {"palm", {{0x10860, 0x1087F}}},
    {"pauc", {{0x11AC0, 0x11AFF}}},
    {"phag", {{0xA840, 0xA87F}}},
    {"phnx", {{0x10900, 0x1091F}}},
    {"phlp", {{0x10B80, 0x10BAF}}},
    {"rjng", {{0xA930, 0xA95F}}},
    {"runr", {{0x16A0, 0x16FF}}},
    {"saur", {{0xA880, 0xA8DF}}},
    {"shrd", {{0x11180, 0x111DF}}},
    {"shaw", {{0x10450, 0x1047F}}},
    {"sidd", {{0x11580, 0x115FF}}},
    {"sinh", {{0xD80, 0xDFF}}},
    {"sgnw", {{0x1D800, 0x1DAAF}}},
    {"sogd", {{0x10F30, 0x10F6F}}},
    {"sora", {{0x110D0, 0x110FF}}},
    {"soyo", {{0x11A50, 0x11AAF}}},
    {"xsux", {{0x12000, 0x1254F}}},
    {"sund", {{0x1B80, 0x1BBF}, {0x1CC0, 0x1CCF}}},
    {"sylo", {{0xA800, 0xA82F}}},
    {"syrc", {{0x700, 0x74F}, {0x860, 0x86F}}},
    {"tglg", {{0x1700, 0x171F}}},
    {"tagb", {{0x1760, 0x177F}}},
    {"tale", {{0x1950, 0x197F}}},
    {"lana", {{0x1A20, 0x1AAF}}},
    {"tavt", {{0xAA80, 0xAADF}}},
    {"takr", {{0x11680, 0x116CF}}},
    {"taml", {{0xB80, 0xBFF}, {0x11FC0, 0x11FFF}}},
    {"tang", {{0x17000, 0x18AFF}, {0x16FE0, 0x16FE0}}},
    {"telu", {{0xC00, 0xC7F}}},
    {"thaa", {{0x780, 0x7BF}}},
    {"thai", {{0xE00, 0xE7F}}},
    {"tibt", {{0xF00, 0xFFF}}},
    {"tfng", {{0x2D30, 0x2D7F}}},
    {"tirh", {{0x11480, 0x114DF}}},
    {"ugar", {{0x10380, 0x1039F}}},
    {"vai ", {{0xA500, 0xA63F}}},
    {"wara", {{0x118A0, 0x118FF}}},
    {"yi  ", {{0xA000, 0xA48F}}},
    {"zanb", {{0x11A00, 0x11A4F}}},
    };
    return table;
}

// Packs the first character into the top byte, so "latn" becomes 0x6C61746E. Going through uint8_t
// keeps a character above 0x7F from sign-extending over the other bytes.
constexpr uint32_t tag(const char* t)
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// The newer shaping model of the Indic scripts has tags of its own.
uint32_t secondIndic(uint32_t t)
{
    // Applied after the table match, so U+0915 matches deva and is returned as dev2. A tag not
    // listed here passes unchanged.
    static const struct {
        const char* from;
        const char* to;
    } map[] = {{"beng", "bng2"}, {"deva", "dev2"}, {"gujr", "gjr2"}, {"guru", "gur2"}, {"knda", "knd2"},
               {"mlym", "mlm2"}, {"orya", "ory2"}, {"taml", "tml2"}, {"telu", "tel2"}};
    for (const auto& m : map)
        if (t == tag(m.from))
            return tag(m.to);
    return t;
}

} // namespace

uint32_t ScriptFromUnicode(uint32_t u, SplineFont* sf)
{
    if (u != 0xFFFFFFFFu) {
        for (const ScriptRanges& s : scriptTable())
            for (const auto& r : s.ranges)
                if (u >= r.first && u <= r.second)
                    return secondIndic(tag(s.tag));
        // Code points outside the table, such as the digit U+0030, have no script of their own.
        return kScriptDFLT;
    }
    if (!sf)
        return kScriptDFLT;
    // A subfont is judged by its master. A font without a master counts as CID-keyed only if it
    // has subfonts of its own.
    SplineFont* f = sf->cid_master;
    if (!f) {
        if (sf->subfont_count == 0)
            return kScriptDFLT;
        f = sf;
    }
    // Ordering names are compared without regard to case. Identity tells nothing about the script,
    // Korean gives hang, and any other ordering is taken as hani.
    if (!strcasecmp(f->cid_ordering.c_str(), "Identity"))
        return kScriptDFLT;
    if (!strcasecmp(f->cid_ordering.c_str(), "Korean"))
        return tag("hang");
    return tag("hani");
}

// The order of the fallbacks matters: an ordinary code point settles the script at once, and only
// glyphs with -1 or a private-use value go on to the name, the lookups and the font.
uint32_t SCScriptFromUnicode(SplineChar* sc)
{
    if (!sc)
        return kScriptDFLT;
    const int32_t u = sc->unicode;
    SplineFont* sf = sc->parent_font;
    const bool privateUse = (u >= 0xE000 && u <= 0xF8FE) || (u >= 0xF0000 && u <= 0x10FFFE);
    if (u != -1 && !privateUse)
        return ScriptFromUnicode(uint32_t(u), sf);
    const std::string& name = sc->name;
    // A dot or underscore after the first character, as in "a.sc" or "f_i", gives DFLT without
    // trying the rest. The search starts at position 1 so that ".notdef" is not caught by its
    // leading dot.
    if (name.size() > 1 && name.find_first_of("._", 1) != std::string::npos)
        return kScriptDFLT;
    if (name.compare(0, 3, "uni") == 0) {
        unsigned value = 0;
        char hex[5] = {0};
        // At most four characters go into a zeroed five-byte buffer, so it stays terminated.
        // "uni0915" reads as 0x915 and gives dev2; when the text is not hex, sscanf fails and the
        // next fallback is tried.
        std::strncpy(hex, name.c_str() + 3, 4);
        if (std::sscanf(hex, "%4x", &value) == 1)
            return ScriptFromUnicode(value, sf);
    }
    if (!sf)
        return kScriptDFLT;
    // Works only for records already linked to a subtable, so the answer depends on how far lookup
    // assignment has got. The first script of the first feature that names one is taken.
    for (const PST& pst : sc->pst_list) {
        if (pst.kind == pst_lcaret || !pst.subtable || !pst.subtable->lookup)
            continue;
        for (const FeatureScriptLangList& fl : pst.subtable->lookup->features)
            if (!fl.scripts.empty())
                return fl.scripts.front().script;
    }
    // A subfont defers to its master and a multiple-master member to the set's default font. With
    // u at -1 the cast gives 0xFFFFFFFF, so f's ordering decides; a private-use value matches no
    // range and gives DFLT.
    SplineFont* f = sf->cid_master ? sf->cid_master : sf->mm ? &sf->mm->normal : sf;
    return ScriptFromUnicode(uint32_t(u), f);
}

} // namespace fontforge_sfd
