/*
 * Keeps a fixed set of seven built-in encodings, converts between their slots and Unicode values,
 * and arranges font glyphs by them. Name lookup returns pointers into one shared static list, so
 * callers borrow them and EncodingFree must leave them alone. slotOf is the common search behind
 * EncFromUni and EncMapFromEncoding, which turns a font and an encoding into a slot-to-glyph map
 * with its inverse. The glyph-order half works on whole fonts: MMMatchGlyphs first collects the
 * masters' glyphs in the first master, then has SFMatchGlyphs put the others and the default font
 * into that same order.
 */
#include "tessaron/sfd/Encoding.h"

#include "tessaron/sfd/BDFFont.h"
#include "tessaron/sfd/MMSet.h"
#include "tessaron/sfd/SfdRecords.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <strings.h>

namespace fontforge_sfd {

namespace {

const int32_t kSymbolTable[256] = {
#include "../../data/sfd/symbol_unicode.inc"
};

// Starts as the identity and then overwrites the exceptions, so slot 65 still gives U+0041 while
// slot 2 gives U+FB01. A value can end up in two slots: U+002D stands at 45 and 173, and slotOf
// reports 45 because it scans upward.
struct TexTable {
    int32_t v[256];
    TexTable() {
        for (int i = 0; i < 256; ++i)
            v[i] = i;
        static const int32_t exceptions[][2] = {
            {1, 0x02D9},   {2, 0xFB01},   {3, 0xFB02},   {4, 0x2044},   {5, 0x02DD},   {6, 0x0141},
            {7, 0x0142},   {8, 0x02DB},   {9, 0x02DA},   {11, 0x02D8},  {12, 0x2212},  {14, 0x017D},
            {15, 0x017E},  {16, 0x02C7},  {17, 0x0131},  {18, 0xF6BE},  {19, 0xFB00},  {20, 0xFB03},
            {21, 0xFB04},  {22, 0x2260},  {23, 0x221E},  {24, 0x2264},  {25, 0x2265},  {26, 0x2202},
            {27, 0x2211},  {28, 0x220F},  {29, 0x03C0},  {30, 0x0060},  {31, 0x0027},  {39, 0x2019},
            {96, 0x2018},  {128, 0x20AC}, {129, 0x222B}, {130, 0x201A}, {131, 0x0192}, {132, 0x201E},
            {133, 0x2026}, {134, 0x2020}, {135, 0x2021}, {136, 0x02C6}, {137, 0x2030}, {138, 0x0160},
            {139, 0x2039}, {140, 0x0152}, {141, 0x2126}, {142, 0x221A}, {143, 0x2248}, {147, 0x201C},
            {148, 0x201D}, {149, 0x2022}, {150, 0x2013}, {151, 0x2014}, {152, 0x02DC}, {153, 0x2122},
            {154, 0x0161}, {155, 0x203A}, {156, 0x0153}, {157, 0x2206}, {158, 0x25CA}, {159, 0x0178},
            {160, 0x0000}, {173, 0x002D}};
        for (const auto& e : exceptions)
            v[e[0]] = e[1];
    }
};

// The entries point at one another inside the array, so a copy of this object would still link to
// the original's entries. The lone instance lives in builtins().
struct BuiltIns {
    Encoding list[7];
    BuiltIns() {
        // Static because the last entry keeps a pointer to this table after the constructor
        // returns.
        static const TexTable tex;
        // The flags argument is a sum of Encoding::Flag bits: 0x53 is unicode_full (0x40),
        // unicode_any (0x10) and the two builtin bits. The index is fixed too, since
        // CustomEncoding() and the Unicode aliases pick entries by position.
        auto set = [this](int i, const char* name, int32_t count, const int32_t* table, uint16_t flags) {
            list[i].enc_name = name;
            list[i].char_cnt = count;
            list[i].unicode_table = table;
            list[i].flags = flags;
            list[i].next = i + 1 < 7 ? &list[i + 1] : nullptr;
        };
        set(0, "Symbol", 256, kSymbolTable, 0x0F);
        set(1, "AdobeStandard", 256, nullptr, 0x0F);
        set(2, "UnicodeFull", 0x110000, nullptr, 0x53);
        set(3, "UnicodeBmp", 65536, nullptr, 0x33);
        set(4, "Original", 0, nullptr, 0x103);
        set(5, "Custom", 0, nullptr, 0x83);
        set(6, "TeX-Base-Encoding", 256, tex.v, 0x0F);
    }
};

const BuiltIns& builtins() {
    static const BuiltIns b;
    return b;
}

bool startsNoCase(const char* s, const char* prefix) {
    return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

bool isBuiltIn(const Encoding* e) {
    const BuiltIns& b = builtins();
    return e >= &b.list[0] && e < &b.list[7];
}

// The slot a Unicode value takes in an encoding; -1 when it has none.
int slotOf(int32_t u, const Encoding* enc) {
    // In a Unicode encoding the slot equals the code point, cut off at the encoding's size:
    // U+10000 has no slot in UnicodeBmp, whose char_cnt is 65536.
    if (enc->is_unicode())
        return u < enc->char_cnt ? u : -1;
    if (enc->unicode_table)
        for (int s = 0; s < enc->char_cnt; ++s)
            if (enc->unicode_table[s] == u)
                return s;
    return -1;
}

} // namespace

const Encoding* enclist() {
    return &builtins().list[0];
}

const Encoding* CustomEncoding() {
    return &builtins().list[5];
}

// Works in two steps: known aliases are rewritten to one spelling, then that spelling is looked up
// among the built-ins, ignoring case. Rewriting alone does not guarantee a result: "isolatin1"
// becomes "iso8859-1", which no built-in carries, so the answer is null.
const Encoding* _FindOrMakeEncoding(const char* name, int) {
    if (!name)
        return nullptr;
    std::string n = name;
    if (startsNoCase(name, "iso8859_") || startsNoCase(name, "koi8_")) {
        n = n.substr(0, 19);
        n[n.find('_')] = '-';
    } else if (startsNoCase(name, "iso-8859")) {
        // Drops the hyphen after "iso", so "ISO-8859-15" becomes "iso8859-15".
        n = ("iso" + n.substr(4)).substr(0, 19);
    } else if (!strcasecmp(name, "isolatin10") || !strcasecmp(name, "latin10")) {
        n = "iso8859-16";
    } else if (!strcasecmp(name, "isolatin1")) {
        n = "iso8859-1";
    } else if (!strcasecmp(name, "isocyrillic")) {
        n = "iso8859-5";
    } else if (!strcasecmp(name, "isoarabic")) {
        n = "iso8859-6";
    } else if (!strcasecmp(name, "isogreek")) {
        n = "iso8859-7";
    } else if (!strcasecmp(name, "isohebrew")) {
        n = "iso8859-8";
    } else if (!strcasecmp(name, "isothai")) {
        n = "tis-620";
    } else if (!strcasecmp(name, "latin0") || !strcasecmp(name, "latin9")) {
        n = "iso8859-15";
    } else if (!strcasecmp(name, "koi8r")) {
        n = "koi8-r";
    } else if (startsNoCase(name, "jis201") || startsNoCase(name, "jisx0201")) {
        n = "jis_x0201";
    } else if (!strcasecmp(name, "AdobeStandardEncoding") || !strcasecmp(name, "Adobe")) {
        n = "AdobeStandard";
    }
    for (const Encoding* e = enclist(); e; e = e->next)
        if (!strcasecmp(e->enc_name.c_str(), n.c_str()))
            return e;
    const char* c = n.c_str();
    if (!strcasecmp(c, "unicode") || !strcasecmp(c, "iso10646") || !strcasecmp(c, "iso10646-1"))
        return &builtins().list[3];
    if (!strcasecmp(c, "unicode4") || !strcasecmp(c, "ucs4"))
        return &builtins().list[2];
    return nullptr;
}

const Encoding* FindOrMakeEncoding(const char* name) {
    return _FindOrMakeEncoding(name, 1);
}

void EncodingFree(Encoding* e) {
    // The built-ins live for the whole process and are shared by every reader.
    if (!e || isBuiltIn(e))
        return;
    delete e;
}

int EncFromUni(int unicode, const Encoding* enc) {
    if (!enc || enc->is_custom() || enc->is_original() || enc->is_compact() || unicode == -1)
        return -1;
    // Without this test a value such as -2 would pass the size check in slotOf for a Unicode
    // encoding and come back as slot -2.
    if (unicode < 0)
        return -1;
    return slotOf(unicode, enc);
}

int UniFromEnc(int slot, const Encoding* enc) {
    // The range test must come before the table is indexed. Unlike EncFromUni, this direction
    // accepts a compact encoding.
    if (!enc || enc->is_custom() || enc->is_original() || slot < 0 || slot >= enc->char_cnt)
        return -1;
    if (enc->is_unicode())
        return slot;
    if (enc->unicode_table)
        return enc->unicode_table[slot];
    return -1;
}

// Tries a glyph's name against the slot names first, then its Unicode value. A glyph that finds no
// slot is appended after the encoding's own slots.
std::unique_ptr<EncMap> EncMapFromEncoding(SplineFont* sf, const Encoding* enc) {
    if (!enc || !sf)
        return nullptr;
    const bool byUnicode = !enc->is_custom() && !enc->is_original() && !enc->is_compact();
    int32_t n = 0;
    // Sizes are rounded up to 256 or 65536: 190 slots give 256 and 300 give 65536, while
    // UnicodeFull keeps 0x110000. Original stays at 0, so its glyphs all go to the extras, in
    // glyph order.
    if (!enc->is_original())
        n = enc->char_cnt <= 256 ? 256 : enc->char_cnt <= 65536 ? 65536 : enc->char_cnt;
    std::vector<int32_t> slots(size_t(n), -1);
    std::vector<int32_t> extras;
    extras.reserve(size_t(std::max(0, sf->glyph_count)));
    const int count = std::min<int>(sf->glyph_count, int(sf->glyphs.size()));
    const bool named = !enc->slot_names.empty();
    const int namedSlots = std::min<int>(enc->char_cnt, int(enc->slot_names.size()));
    for (int g = 0; g < count; ++g) {
        SplineChar* sc = sf->glyphs[size_t(g)];
        if (!sc)
            continue;
        if (named) {
            bool placed = false;
            // There is no break because every slot with the glyph's name takes it. A glyph placed
            // here skips the Unicode step.
            for (int s = 0; s < namedSlots && s < n; ++s)
                if (!enc->slot_names[size_t(s)].empty() && enc->slot_names[size_t(s)] == sc->name) {
                    slots[size_t(s)] = g;
                    placed = true;
                }
            if (placed)
                continue;
        }
        int slot = -1;
        if (sc->unicode >= 0 && sc->unicode <= 0x10FFFF && byUnicode)
            slot = slotOf(sc->unicode, enc);
        if (slot >= 0 && slot < n)
            slots[size_t(slot)] = g;
        else
            extras.push_back(g);
        if (!byUnicode)
            continue;
        // Alternates with no variation selector and a fid of 0 add further slots, so one glyph may
        // sit in several.
        for (const altuni& a : sc->alt_unicodes) {
            if (a.variation_selector != -1 || a.fid != 0 || a.unicode < 0 || a.unicode > 0x10FFFF)
                continue;
            const int s = slotOf(a.unicode, enc);
            if (s >= 0 && s < n)
                slots[size_t(s)] = g;
        }
    }
    // A glyph that reached a named slot by its Unicode value takes that slot's name. This waits
    // until placement is over, because the loop above compares against the names the glyphs came
    // with.
    if (named)
        for (int s = 0; s < namedSlots && s < n; ++s) {
            const int32_t g = slots[size_t(s)];
            if (g >= 0 && !enc->slot_names[size_t(s)].empty() && sf->glyphs[size_t(g)]->name != enc->slot_names[size_t(s)])
                sf->glyphs[size_t(g)]->name = enc->slot_names[size_t(s)];
        }
    auto map = std::make_unique<EncMap>();
    map->map = std::move(slots);
    map->map.insert(map->map.end(), extras.begin(), extras.end());
    map->enc_count = map->enc_max = int32_t(map->map.size());
    map->back_max = std::max(0, sf->glyph_count);
    map->backmap.assign(size_t(map->back_max), -1);
    // Walking down lets the lowest slot write last: a glyph at slots 32 and 160 gets 32. Glyphs in
    // no slot keep -1.
    for (int32_t s = map->enc_count - 1; s >= 0; --s) {
        const int32_t g = map->map[size_t(s)];
        if (g >= 0 && g < map->back_max)
            map->backmap[size_t(g)] = s;
    }
    // Stored as a pointer, so the encoding has to outlive the map.
    map->encoding = enc;
    return map;
}

// Copies identity and metrics, no outline. The copied glyph_index is a position in the source
// font; SFMatchGlyphs and MMMatchGlyphs overwrite it with the final one.
SplineChar* SplineCharMatch(SplineFont* sf, SplineChar* sc) {
    SplineChar* m = SFSplineCharCreate(sf);
    m->parent_font = sf;
    m->glyph_index = sc->glyph_index;
    m->name = sc->name;
    m->unicode = sc->unicode;
    m->advance_width = sc->advance_width;
    m->vertical_advance = sc->vertical_advance;
    m->width_set = true;
    return m;
}

// Rebuilds sf's glyph list so that position i holds the counterpart of base's glyph i, with sf's
// unmatched glyphs after base's count. With fill set, a missing counterpart is made by
// SplineCharMatch; otherwise its position starts out null.
void SFMatchGlyphs(SplineFont* sf, SplineFont* base, int fill) {
    if (!sf || !base)
        return;
    const int sfCount = std::min<int>(sf->glyph_count, int(sf->glyphs.size()));
    const int baseCount = std::min<int>(base->glyph_count, int(base->glyphs.size()));
    // A tick means "already placed in the new order", so marks left from earlier use have to go
    // first.
    for (int i = 0; i < sfCount; ++i)
        if (sf->glyphs[size_t(i)])
            sf->glyphs[size_t(i)]->ticked = false;
    const std::set<SplineChar*> own(sf->glyphs.begin(), sf->glyphs.begin() + sfCount);
    std::vector<SplineChar*> glyphs(size_t(std::max(sfCount, baseCount)), nullptr);
    for (int i = 0; i < baseCount; ++i) {
        SplineChar* b = base->glyphs[size_t(i)];
        if (!b)
            continue;
        SplineChar* sc = SFGetChar(sf, b->unicode, b->name.c_str());
        // Only the font's own glyphs move (a font with subfonts finds theirs too), and a glyph
        // already placed for an earlier base slot stays there: either would own a glyph twice.
        if (sc && (sc->ticked || !own.count(sc)))
            sc = nullptr;
        if (!sc && fill)
            sc = SplineCharMatch(sf, b);
        if (sc) {
            sc->ticked = true;
            glyphs[size_t(i)] = sc;
        }
    }
    std::vector<SplineChar*> left;
    for (int i = 0; i < sfCount; ++i)
        if (sf->glyphs[size_t(i)] && !sf->glyphs[size_t(i)]->ticked)
            left.push_back(sf->glyphs[size_t(i)]);
    // With 5 own glyphs, 4 in base and 2 unmatched, the length is max(5, 4 + 2) = 6 and the
    // unmatched ones take positions 4 and 5.
    const size_t length = std::max(glyphs.size(), size_t(baseCount) + left.size());
    glyphs.resize(length, nullptr);
    for (size_t k = 0; k < left.size(); ++k)
        glyphs[size_t(baseCount) + k] = left[k];
    // Slots past the old count that the loop above never reached still own their glyphs.
    for (size_t i = size_t(sfCount); i < sf->glyphs.size(); ++i)
        if (sf->glyphs[i] && std::find(glyphs.begin(), glyphs.end(), sf->glyphs[i]) == glyphs.end())
            SplineCharFree(sf->glyphs[i]);
    sf->glyphs = std::move(glyphs);
    sf->glyph_count = sf->glyph_max = int32_t(length);
    // The new indexes must be in place before the strikes are rebuilt, since a bitmap finds its
    // position through its glyph's glyph_index.
    for (size_t i = 0; i < length; ++i)
        if (sf->glyphs[i])
            sf->glyphs[i]->glyph_index = int32_t(i);
    for (BDFFont* strike = sf->bitmaps; strike; strike = strike->next) {
        std::vector<BDFChar*> bitmaps(length, nullptr);
        for (BDFChar* bc : strike->glyphs) {
            if (!bc)
                continue;
            const int32_t gid = bc->sc ? bc->sc->glyph_index : -1;
            if (gid >= 0 && size_t(gid) < length && !bitmaps[size_t(gid)]) {
                bc->glyph_index = gid;
                bitmaps[size_t(gid)] = bc;
            } else {
                BDFCharFree(bc);
            }
        }
        strike->glyphs = std::move(bitmaps);
        strike->glyph_count = strike->glyph_max = int32_t(length);
    }
}

// The first master sets the reference order and is widened to hold the union of the masters'
// glyphs; the rest can be matched to it only after that. When the loop visits the first master
// itself, each glyph meets itself and nothing is added.
void MMMatchGlyphs(MMSet* mm) {
    if (!mm || mm->instances.empty() || !mm->instances[0])
        return;
    SplineFont* base = mm->instances[0].get();
    int last = -1;
    for (auto& master : mm->instances) {
        SplineFont* m = master.get();
        if (!m)
            continue;
        const int count = std::min<int>(m->glyph_count, int(m->glyphs.size()));
        for (int j = 0; j < count; ++j) {
            SplineChar* q = m->glyphs[size_t(j)];
            if (!q)
                continue;
            // SFGetChar's result counts only when both code and name agree, so a partial match
            // still leads to a new glyph.
            auto same = [q](const SplineChar* b) { return b && b->unicode == q->unicode && b->name == q->name; };
            if (j < int(base->glyphs.size()) && j < base->glyph_count && same(base->glyphs[size_t(j)]))
                continue;
            if (same(SFGetChar(base, q->unicode, q->name.c_str())))
                continue;
            // Prefers the same position if it is empty, then the next gap after the previous
            // addition, then the end of the list.
            int slot = -1;
            if (j < base->glyph_count && j < int(base->glyphs.size()) && !base->glyphs[size_t(j)]) {
                slot = j;
            } else {
                for (int k = last + 1; k < base->glyph_count && k < int(base->glyphs.size()); ++k)
                    if (!base->glyphs[size_t(k)]) {
                        slot = k;
                        break;
                    }
                if (slot < 0)
                    slot = std::max(base->glyph_count, last + 1);
            }
            last = slot;
            if (slot >= base->glyph_max || slot >= int(base->glyphs.size())) {
                base->glyph_max = std::max(base->glyph_max, slot) + 20;
                base->glyphs.resize(size_t(base->glyph_max), nullptr);
            }
            if (slot >= base->glyph_count)
                base->glyph_count = slot + 1;
            SplineChar* added = SplineCharMatch(base, q);
            added->glyph_index = slot;
            base->glyphs[size_t(slot)] = added;
        }
    }
    for (size_t i = 1; i < mm->instances.size(); ++i)
        SFMatchGlyphs(mm->instances[i].get(), base, 1);
    SFMatchGlyphs(&mm->normal, base, 1);
}

int FindUnicharName() {
    return 0;
}

} // namespace fontforge_sfd
