/*
 * Answers queries about the scripts, languages and features that a font's lookups name, and keeps
 * the older table in which a feature refers to a script-language record by index. A record is a
 * run of script entries, each with a language list, and both runs end at a 0. SFGuessScriptList,
 * SFAddScriptLangIndex and SFAddScriptIndex only append to that table, so indexes already handed
 * out keep their meaning, and FeaturesFromTagSli expands an index back into lists. The remaining
 * functions are stateless text helpers for case-blind comparison, splitting, and conversion
 * between Latin-1, UTF-8 and code points.
 */
#include "tessaron/sfd/SfdScriptLang.h"

#include "tessaron/sfd/Encoding.h"
#include "tessaron/sfd/MMSet.h"
#include "tessaron/sfd/ScriptFromUnicode.h"
#include "tessaron/sfd/SfdRecords.h"

#include <algorithm>
#include <cctype>

namespace fontforge_sfd {

namespace {

// Packs the first character into the top byte, so comparing two tags as numbers orders them like
// their text: "dflt" becomes 0x64666C74. Exactly four characters are read, so the argument must
// have at least that many.
constexpr uint32_t tag(const char* t)
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

constexpr uint32_t kDflt = tag("dflt");
constexpr uint32_t kLatn = tag("latn");

SplineFont* cidMaster(SplineFont* sf)
{
    return sf->cid_master ? sf->cid_master : sf;
}

// The CID master takes precedence; only without one does a multiple-master instance hand over to
// the set's normal font. Code that reads the table must pick the same owner as the code that wrote
// it.
SplineFont* ownerOfTable(SplineFont* sf)
{
    return sf->cid_master ? sf->cid_master : sf->mm ? &sf->mm->normal : sf;
}

void addOnce(std::vector<uint32_t>& list, uint32_t v)
{
    if (std::find(list.begin(), list.end(), v) == list.end())
        list.push_back(v);
}

bool hasLang(const scriptlanglist& s, uint32_t lang)
{
    for (int i = 0; i < s.lang_count; ++i)
        if (s.lang(i) == lang)
            return true;
    return false;
}

// The version messages go to the reader's internal-error hook, which keeps nothing.
void ierror(const char*) {}

} // namespace

// The table selector is ignored: substitution and positioning lookups are both walked. Tags come
// out in the order they are first met, each once, and the closing 0 is present even for a null
// font.
std::vector<uint32_t> SFFeaturesInScriptLang(SplineFont* sf, int, uint32_t script, uint32_t lang)
{
    std::vector<uint32_t> out;
    if (sf) {
        SplineFont* f = cidMaster(sf);
        for (const std::list<OTLookup>* list : {&f->gsub_lookups, &f->gpos_lookups})
            for (const OTLookup& l : *list)
                for (const FeatureScriptLangList& fl : l.features) {
                    // The script value 0xffffffff accepts a feature whatever its scripts are, even
                    // one that lists none. Otherwise a single script entry must hold both the
                    // script and the language.
                    bool counts = script == 0xffffffffu;
                    for (const scriptlanglist& s : fl.scripts)
                        counts = counts || (s.script == script && hasLang(s, lang));
                    if (counts)
                        addOnce(out, fl.feature_tag);
                }
        // The size feature follows from the font's design size and not from a lookup, so it is
        // reported whatever script and language were asked for.
        if (f->design_size != 0)
            addOnce(out, tag("size"));
    }
    out.push_back(0);
    return out;
}

// Mac feature settings are passed over, so their script entries do not reach the result.
std::vector<uint32_t> SFScriptsInLookups(SplineFont* sf)
{
    std::vector<uint32_t> out;
    if (!sf)
        return out;
    for (const std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups})
        for (const OTLookup& l : *list)
            for (const FeatureScriptLangList& fl : l.features)
                if (!fl.is_mac)
                    for (const scriptlanglist& s : fl.scripts)
                        addOnce(out, s.script);
    std::sort(out.begin(), out.end());
    return out;
}

// A selector of 0 reads substitution lookups only, 1 reads positioning lookups only, and other
// values read both.
std::vector<uint32_t> SFLangsInScript(SplineFont* sf, int gpos, uint32_t script)
{
    std::vector<uint32_t> out;
    if (sf) {
        std::vector<const std::list<OTLookup>*> lists;
        if (gpos != 1)
            lists.push_back(&sf->gsub_lookups);
        if (gpos != 0)
            lists.push_back(&sf->gpos_lookups);
        for (const std::list<OTLookup>* list : lists)
            for (const OTLookup& l : *list)
                for (const FeatureScriptLangList& fl : l.features)
                    for (const scriptlanglist& s : fl.scripts)
                        if (s.script == script)
                            for (int i = 0; i < s.lang_count; ++i)
                                addOnce(out, s.lang(i));
    }
    // A script that no lookup mentions still yields one usable language, so the caller gets the
    // default followed by the 0.
    if (out.empty())
        out.push_back(kDflt);
    // The default language must lead, but its lower-case tag would sort behind upper-case ones.
    // With this order "TRK ", "dflt", "AZE " becomes "dflt", "AZE ", "TRK ". Two defaults compare
    // as equal, which std::sort requires of its ordering.
    std::sort(out.begin(), out.end(), [](uint32_t a, uint32_t b) {
        if (a == kDflt || b == kDflt)
            return a == kDflt && b != kDflt;
        return a < b;
    });
    // Appended after the sort, because a 0 taking part in it would move ahead of the ordinary tags
    // and end the list early.
    out.push_back(0);
    return out;
}

// Expands one table record into the per-feature script list that lookups use. An index outside the
// table gives a feature that has its tag but no scripts.
FeatureScriptLangList FeaturesFromTagSli(uint32_t featureTag, int sli, SplineFont* sf)
{
    FeatureScriptLangList fl;
    fl.feature_tag = featureTag;
    if (!sf || sli == kNoScriptLangIndex || sli < 0 || sli >= sf->script_lang_count ||
        size_t(sli) >= sf->script_lang_table.size())
        return fl;
    for (const ScriptLangEntry& e : sf->script_lang_table[size_t(sli)]) {
        if (e.script == 0)
            break;
        scriptlanglist sl;
        sl.script = e.script;
        for (uint32_t lang : e.langs) {
            if (lang == 0)
                break;
            // The first four languages sit in the fixed array and the rest overflow into
            // more_langs, while lang_count covers both. Six languages give four inline, two in
            // more_langs and a count of 6.
            if (sl.lang_count < 4)
                sl.langs[sl.lang_count] = lang;
            else
                sl.more_langs.push_back(lang);
            ++sl.lang_count;
        }
        fl.scripts.push_back(std::move(sl));
    }
    return fl;
}

// Seeds an empty table with a single record that lists the scripts of the font's glyphs, each with
// the default language. A CID font keeps its glyphs in subfonts, so those are scanned instead of
// the font itself.
void SFGuessScriptList(SplineFont* sf)
{
    if (!sf)
        return;
    std::vector<uint32_t> scripts;
    auto collect = [&scripts](SplineFont* f) {
        for (SplineChar* sc : f->glyphs) {
            // Collection ends once 32 different scripts are known. Glyphs without a script, or
            // with only the default one, add nothing.
            if (!sc || scripts.size() >= 32)
                continue;
            const uint32_t s = SCScriptFromUnicode(sc);
            if (s != 0 && s != kScriptDFLT)
                addOnce(scripts, s);
        }
    };
    if (sf->subfonts.empty())
        collect(sf);
    else
        for (auto& sub : sf->subfonts)
            collect(sub.get());
    if (scripts.empty())
        scripts.push_back(kLatn);
    std::sort(scripts.begin(), scripts.end());
    SplineFont* f = ownerOfTable(sf);
    // A table that already has records is left alone, since features may refer to them by index.
    if (!f->script_lang_table.empty())
        return;
    std::vector<ScriptLangEntry> record;
    for (uint32_t s : scripts)
        record.push_back({s, {kDflt, 0}});
    // The zero script entry marks the end of the record for readers that stop at script 0.
    record.push_back(ScriptLangEntry());
    f->script_lang_table.push_back(std::move(record));
    f->script_lang_count = 1;
}

// Finds or appends the record that holds exactly this one script with this one language, and
// returns its index. Zero arguments are first replaced by the default script and language, so that
// 0 cannot be stored where it would read as a terminator.
int SFAddScriptLangIndex(SplineFont* sf, uint32_t script, uint32_t lang)
{
    if (!sf)
        return kNoScriptLangIndex;
    SplineFont* f = ownerOfTable(sf);
    if (f->sfd_version >= 2)
        ierror("SFFindBiggestScriptLangIndex called with bad version number.\n");
    if (script == 0)
        script = kScriptDFLT;
    if (lang == 0)
        lang = kDflt;
    for (size_t i = 0; i < f->script_lang_table.size(); ++i) {
        const auto& r = f->script_lang_table[i];
        // Both sizes count their terminator, so 2 means one real entry. A record that has the pair
        // among others is no match, because using it would widen the feature to those others.
        if (r.size() == 2 && r[0].script == script && r[1].script == 0 && r[0].langs.size() == 2 &&
            r[0].langs[0] == lang && r[0].langs[1] == 0)
            return int(i);
    }
    f->script_lang_table.push_back({{script, {lang, 0}}, ScriptLangEntry()});
    f->script_lang_count = int16_t(f->script_lang_table.size());
    return int(f->script_lang_table.size()) - 1;
}

// Picks the record with the most languages among those that cover the requested script and
// language, and adds an exact record when none does.
int SFFindBiggestScriptLangIndex(SplineFont* sf, uint32_t script, uint32_t lang)
{
    if (!sf)
        return kNoScriptLangIndex;
    if (sf->sfd_version >= 2)
        ierror("SFFindBiggestScriptLangIndex called with bad version number.\n");
    // The guess has to come before the search, or a font without a table would get a record for
    // the requested pair alone.
    if (ownerOfTable(sf)->script_lang_table.empty())
        SFGuessScriptList(sf);
    SplineFont* f = ownerOfTable(sf);
    int best = -1;
    size_t bestCount = 0;
    for (size_t i = 0; i < f->script_lang_table.size(); ++i) {
        const auto& r = f->script_lang_table[i];
        // Asking for no script or for the default script makes every record a candidate, so the
        // largest one wins.
        bool candidate = script == 0 || script == kScriptDFLT;
        size_t count = 0;
        for (const ScriptLangEntry& e : r) {
            if (e.script == 0)
                break;
            size_t langs = 0;
            bool has = false;
            for (uint32_t l : e.langs) {
                if (l == 0)
                    break;
                ++langs;
                has = has || l == lang;
            }
            // Languages of all scripts in the record are summed, not just those of the matching
            // script. A record with two scripts of three languages each counts 6.
            count += langs;
            if (e.script == script && (lang == 0 || has))
                candidate = true;
        }
        // The strict comparison keeps the earliest record on a tie: candidates with 1, 3 and 3
        // languages give index 1. Testing best first lets a candidate with no languages be taken
        // too.
        if (candidate && (best < 0 || count > bestCount)) {
            best = int(i);
            bestCount = count;
        }
    }
    return best >= 0 ? best : SFAddScriptLangIndex(sf, script, lang);
}

// Finds or appends a record for a whole set of scripts. Only the scripts are compared, so a record
// with the same scripts and other languages is reused as it is. An empty set stands for Latin.
int SFAddScriptIndex(SplineFont* sf, uint32_t* scripts, int count)
{
    if (!sf)
        return kNoScriptLangIndex;
    std::vector<uint32_t> list;
    if (scripts && count > 0) {
        // This reorders the caller's own array. The comparison below goes position by position, so
        // it relies on this order and on records that are sorted as well.
        std::sort(scripts, scripts + count);
        list.assign(scripts, scripts + count);
    }
    if (list.empty())
        list.push_back(kLatn);
    SplineFont* f = cidMaster(sf);
    for (size_t i = 0; i < f->script_lang_table.size(); ++i) {
        const auto& r = f->script_lang_table[i];
        size_t n = 0;
        while (n < r.size() && r[n].script != 0)
            ++n;
        if (n != list.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < n && same; ++k)
            same = r[k].script == list[k];
        if (same)
            return int(i);
    }
    std::vector<ScriptLangEntry> record;
    for (uint32_t s : list)
        record.push_back({s, {kDflt, 0}});
    record.push_back(ScriptLangEntry());
    f->script_lang_table.push_back(std::move(record));
    f->script_lang_count = int16_t(f->script_lang_table.size());
    return int(f->script_lang_table.size()) - 1;
}

// Compares without regard to case and returns a negative, zero or positive difference. The casts
// are needed because tolower is undefined for negative char values.
int strmatch(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// Looks at no more than n characters; an n of 0 or less compares as equal.
int strnmatch(const char* a, const char* b, int n)
{
    for (; n > 0; --n, ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

std::vector<std::string> StringExplode(const char* text, char delimiter)
{
    std::vector<std::string> out;
    if (!text)
        return out;
    std::string piece;
    for (const char* p = text;; ++p) {
        // The terminator is handled like a delimiter so that the last piece is stored before the
        // loop ends.
        if (*p == delimiter || *p == '\0') {
            if (!piece.empty())
                out.push_back(piece);
            piece.clear();
            if (*p == '\0')
                break;
        } else {
            piece += *p;
        }
    }
    return out;
}

// The tests run in order and the first that holds decides. Without an encoding, or when none
// holds, the caller's value is returned unchanged.
int interp_from_encoding(const Encoding* encoding, int interp)
{
    if (!encoding)
        return interp;
    if (encoding->is_japanese())
        return 3;
    if (encoding->is_korean())
        return 6;
    if (encoding->is_trad_chinese())
        return 4;
    if (encoding->is_simple_chinese())
        return 5;
    return interp;
}

// Decodes one sequence and moves the cursor past it. The bytes C3 A9 give 3 << 6 | 0x29, which is
// 0xE9. A malformed sequence returns -1 and moves one byte, so a caller can resume at the next
// one. At the terminator it returns 0 and steps over it, so callers must test for the end first.
int32_t utf8_ildb(const char** cursor)
{
    if (!cursor || !*cursor)
        return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned c = *p;
    // The length tests call this in rising order, and the terminator is no continuation byte, so a
    // sequence cut short stops the checks before they read past the string.
    auto cont = [p](int i) { return (p[i] & 0xC0) == 0x80; };
    int32_t v = -1;
    int len = 1;
    if (c < 0x80) {
        v = int32_t(c);
    } else if (c >= 0xC0 && c <= 0xDF && cont(1)) {
        v = int32_t((c & 0x1F) << 6 | (p[1] & 0x3F));
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
        v = int32_t((c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        len = 3;
    } else if (c >= 0xF0 && cont(1) && cont(2) && cont(3)) {
        v = int32_t((c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
        len = 4;
    }
    *cursor += len;
    return v;
}

bool utf8_valid(const char* text)
{
    if (!text)
        return false;
    while (*text)
        if (utf8_ildb(&text) == -1)
            return false;
    return true;
}

// Ends the result with a 0, except for null text, which gives an empty vector. Unlike utf8_ildb it
// does not reject bad input: a stray continuation byte is stored as its own value.
std::vector<uint32_t> utf82u_copy(const char* text)
{
    std::vector<uint32_t> out;
    if (!text)
        return out;
    // Lead bytes decide the length; a truncated sequence stops at the terminator.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        int more = 0;
        if (c >= 0xF0) {
            c &= 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            more = 1;
        }
        for (; more > 0 && *p; --more)
            c = c << 6 | (*p++ & 0x3F);
        out.push_back(c);
    }
    out.push_back(0);
    return out;
}

// A Latin-1 byte is its own code point, so the upper half needs exactly two bytes: 0xE9 becomes C3
// A9.
std::string latin1_2_utf8_copy(const char* text)
{
    std::string out;
    if (!text)
        return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += char(*p);
        } else {
            out += char(0xC0 | (*p >> 6));
            out += char(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

// The flags choose the form: 0x20 writes four big-endian bytes, 8 or 0x10 writes 16-bit units,
// otherwise UTF-8. Flag 1 writes code point 0 as C0 80, so the output holds no zero byte. No
// terminator is added; the caller places it at the returned pointer.
char* utf8_idpb(char* out, uint32_t ch, int flags)
{
    if (!out || int32_t(ch) < 0)
        return nullptr;
    // Flag 2 lifts the Unicode limits, letting surrogates and values above 0x10FFFF through to the
    // longer forms below.
    if (!(flags & 2) && (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)))
        return nullptr;
    unsigned char* w = reinterpret_cast<unsigned char*>(out);
    if (flags & 0x20) {
        *w++ = uint8_t(ch >> 24);
        *w++ = uint8_t(ch >> 16);
        *w++ = uint8_t(ch >> 8);
        *w++ = uint8_t(ch);
    } else if (flags & (8 | 0x10)) {
        if (ch >= 0x10000) {
            // Flag 8 allows single 16-bit units only, so a code point that needs a surrogate pair
            // is refused.
            if (flags & 8)
                return nullptr;
            const uint32_t v = ch - 0x10000;
            // The 20 bits left after the subtraction are split in halves: 0x1F600 leaves 0xF600,
            // giving D83D and DE00.
            const uint32_t hi = 0xD800 | (v >> 10), lo = 0xDC00 | (v & 0x3FF);
            *w++ = uint8_t(hi >> 8);
            *w++ = uint8_t(hi);
            *w++ = uint8_t(lo >> 8);
            *w++ = uint8_t(lo);
        } else {
            *w++ = uint8_t(ch >> 8);
            *w++ = uint8_t(ch);
        }
    } else if (ch == 0 && (flags & 1)) {
        *w++ = 0xC0;
        *w++ = 0x80;
    } else if (ch < 0x80) {
        *w++ = uint8_t(ch);
    } else if (ch < 0x800) {
        *w++ = uint8_t(0xC0 | (ch >> 6));
        *w++ = uint8_t(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        *w++ = uint8_t(0xE0 | (ch >> 12));
        *w++ = uint8_t(0x80 | ((ch >> 6) & 0x3F));
        *w++ = uint8_t(0x80 | (ch & 0x3F));
    } else if (ch < 0x200000) {
        *w++ = uint8_t(0xF0 | (ch >> 18));
        *w++ = uint8_t(0x80 | ((ch >> 12) & 0x3F));
        *w++ = uint8_t(0x80 | ((ch >> 6) & 0x3F));
        *w++ = uint8_t(0x80 | (ch & 0x3F));
    } else if (ch < 0x4000000) {
        *w++ = uint8_t(0xF8 | (ch >> 24));
        *w++ = uint8_t(0x80 | ((ch >> 18) & 0x3F));
        *w++ = uint8_t(0x80 | ((ch >> 12) & 0x3F));
        *w++ = uint8_t(0x80 | ((ch >> 6) & 0x3F));
        *w++ = uint8_t(0x80 | (ch & 0x3F));
    } else {
        *w++ = uint8_t(0xFC | (ch >> 30));
        *w++ = uint8_t(0x80 | ((ch >> 24) & 0x3F));
        *w++ = uint8_t(0x80 | ((ch >> 18) & 0x3F));
        *w++ = uint8_t(0x80 | ((ch >> 12) & 0x3F));
        *w++ = uint8_t(0x80 | ((ch >> 6) & 0x3F));
        *w++ = uint8_t(0x80 | (ch & 0x3F));
    }
    return reinterpret_cast<char*>(w);
}

} // namespace fontforge_sfd
