// Feature-text names of SFD lookups.
#include "tessaron/sfd/SfdLookups.h"

#include "tessaron/sfd/SfdRecords.h"

#include <cstdio>
#include <set>

namespace fontforge_sfd {

namespace {

// GPOS types carry 256 on top of their OpenType number, so 263 (GPOS 7) shares "context" with GSUB
// 5, and 264 shares "chain" with 6. Any number not listed gives "unknown".
const char* typeWord(int type)
{
    switch (type) {
    case 1:
    case 257:
        return "single";
    case 2:
        return "mult";
    case 3:
        return "alt";
    case 4:
        return "ligature";
    case 5:
    case 263:
        return "context";
    case 6:
    case 264:
        return "chain";
    case 8:
        return "reversecc";
    case 258:
        return "pair";
    case 259:
        return "cursive";
    case 260:
        return "mark2base";
    case 261:
        return "mark2liga";
    case 262:
        return "mark2mark";
    default:
        return "unknown";
    }
}

// The highest byte comes first, so 0x6B65726E becomes "kern". The result has four bytes whatever
// their values.
std::string tagText(uint32_t t)
{
    return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

} // namespace

// Bytes that are not allowed are dropped, not replaced: "1st Kern-A" becomes "stKernA". A null
// lookup gives an empty string.
std::string lookupname(const OTLookup* otl)
{
    std::string out;
    if (!otl)
        return out;
    for (size_t i = 0; i < otl->lookup_name.size() && out.size() < 63; ++i) {
        const unsigned char c = static_cast<unsigned char>(otl->lookup_name[i]);
        if (c >= 128)
            continue;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || c == '.' || c == '_' || (digit && i != 0))
            out += char(c);
    }
    return out;
}

void preparenames(SplineFont* sf)
{
    if (!sf)
        return;
    // One set serves both tables, so a GPOS lookup cannot take a name already given to a GSUB
    // lookup.
    std::set<std::string> given;
    for (int gpos = 0; gpos < 2; ++gpos)
        for (OTLookup& l : gpos ? sf->gpos_lookups : sf->gsub_lookups) {
            std::string name = lookupname(&l);
            std::string feature, script;
            if (!l.features.empty()) {
                const FeatureScriptLangList& f = l.features.front();
                feature = tagText(f.feature_tag);
                // The first script other than DFLT goes into the name; with DFLT alone the script
                // part stays empty.
                for (const scriptlanglist& s : f.scripts)
                    if (s.script != (uint32_t('D') << 24 | uint32_t('F') << 16 | uint32_t('L') << 8 | 'T')) {
                        script = tagText(s.script);
                        break;
                    }
            }
            // A clash replaces the whole name, and n rises by 2 until one is free: a second "kern"
            // pair lookup for latn becomes "pos_pair_kernlatn_0", the next "pos_pair_kernlatn_2".
            for (int n = 0; given.count(name); n += 2)
                name = std::string(gpos ? "pos" : "sub") + "_" + typeWord(l.lookup_type) + "_" + feature + script +
                       "_" + std::to_string(n);
            given.insert(name);
            l.feature_text_name = name;
        }
}

void cleanupnames(SplineFont* sf)
{
    if (!sf)
        return;
    for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups})
        for (OTLookup& l : *list)
            l.feature_text_name.clear();
}

} // namespace fontforge_sfd
