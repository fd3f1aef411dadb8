// Old-format SFD records grouped into lookups and subtables by their (tag, script-language index,
// flags), nested lookups found by tag, and the lookups named after their feature and script.
#include "tessaron/sfd/SfdAssignLookups.h"

#include "tessaron/sfd/ScriptFromUnicode.h"
#include "tessaron/sfd/SfdScriptLang.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fontforge_sfd {

namespace {

// Reads exactly four characters, the first into the top byte, so "kern" becomes 0x6B65726E.
// Shorter tags need trailing spaces, as in "yi  ".
constexpr uint32_t tag4(const char* t)
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// The two differ in case and in role: DFLT is compared with script tags, dflt with language tags.
constexpr uint32_t kDFLT = tag4("DFLT");
constexpr uint32_t kDflt = tag4("dflt");

// The reader's internal-error hook keeps nothing.
void ierror(const char*) {}

struct TagName {
    const char* tag;
    const char* name;
};

// Searched from the top by featureName. The numbered families cv01 to cv99 and ss01 to ss20 are
// not listed because their names are built from the digits.
const TagName kFeatureNames[] = {
    {"aalt", "Access All Alternates"},
    {"abvf", "Above Base Forms"},
    {"abvm", "Above Base Mark"},
    {"abvs", "Above Base Substitutions"},
    {"afrc", "Vertical Fractions"},
    {"akhn", "Akhand"},
    {"alig", "Ancient Ligatures (Obsolete)"},
    {"blwf", "Below Base Forms"},
    {"blwm", "Below Base Mark"},
    {"blws", "Below Base Substitutions"},
    {"c2pc", "Capitals to Petite Capitals"},
    {"c2sc", "Capitals to Small Capitals"},
    {"calt", "Contextual Alternates"},
    {"case", "Case-Sensitive Forms"},
    {"ccmp", "Glyph Composition/Decomposition"},
    {"cfar", "Conjunct Form After Ro"},
    {"cjct", "Conjunct Forms"},
    {"clig", "Contextual Ligatures"},
    {"cpct", "Centered CJK Punctuation"},
    {"cpsp", "Capital Spacing"},
    {"cswh", "Contextual Swash"},
    {"curs", "Cursive Attachment"},
    {"dcap", "Drop Caps (Obsolete)"},
    {"dist", "Distance"},
    {"dlig", "Discretionary Ligatures"},
    {"dnom", "Denominators"},
    {"dpng", "Diphthongs (Obsolete)"},
    {"dtls", "Dotless Forms"},
    {"expt", "Expert Forms"},
    {"falt", "Final Glyph On Line"},
    {"fin2", "Terminal Forms #2"},
    {"fin3", "Terminal Forms #3"},
    {"fina", "Terminal Forms"},
    {"flac", "Flattened Accents over Capitals"},
    {"frac", "Diagonal Fractions"},
    {"fwid", "Full Widths"},
    {"half", "Half Forms"},
    {"haln", "Halant Forms"},
    {"halt", "Alternative Half Widths"},
    {"hist", "Historical Forms"},
    {"hkna", "Horizontal Kana Alternatives"},
    {"hlig", "Historic Ligatures"},
    {"hngl", "Hanja to Hangul (Deprecated)"},
    {"hojo", "Hojo (JIS X 0212-1990) Kanji Forms"},
    {"hwid", "Half Widths"},
    {"init", "Initial Forms"},
    {"isol", "Isolated Forms"},
    {"ital", "Italics"},
    {"jalt", "Justification Alternatives"},
    {"jajp", "Japanese Forms (Obsolete)"},
    {"jp04", "JIS2004 Forms"},
    {"jp78", "JIS78 Forms"},
    {"jp83", "JIS83 Forms"},
    {"jp90", "JIS90 Forms"},
    {"kern", "Horizontal Kerning"},
    {"lfbd", "Left Bounds"},
    {"liga", "Standard Ligatures"},
    {"ljmo", "Leading Jamo Forms"},
    {"lnum", "Lining Figures"},
    {"locl", "Localized Forms"},
    {"ltra", "Left to Right Alternates"},
    {"ltrm", "Left to Right mirrored forms"},
    {"mark", "Mark Positioning"},
    {"med2", "Medial Forms 2"},
    {"medi", "Medial Forms"},
    {"mgrk", "Mathematical Greek"},
    {"mkmk", "Mark to Mark"},
    {"mset", "Mark Positioning via Substitution"},
    {"nalt", "Alternate Annotation Forms"},
    {"nlck", "NLC Kanji Forms"},
    {"nukt", "Nukta Forms"},
    {"numr", "Numerators"},
    {"onum", "Oldstyle Figures"},
    {"opbd", "Optical Bounds"},
    {"ordn", "Ordinals"},
    {"ornm", "Ornaments"},
    {"palt", "Proportional Alternate Metrics"},
    {"pcap", "Lowercase to Petite Capitals"},
    {"pkna", "Proportional Kana"},
    {"pnum", "Proportional Numbers"},
    {"pref", "Pre Base Forms"},
    {"pres", "Pre Base Substitutions"},
    {"pstf", "Post Base Forms"},
    {"psts", "Post Base Substitutions"},
    {"pwid", "Proportional Width"},
    {"qwid", "Quarter Widths"},
    {"rand", "Randomize"},
    {"rclt", "Required Contextual Alternates"},
    {"rkrf", "Rakar Forms"},
    {"rlig", "Required Ligatures"},
    {"rphf", "Reph Form"},
    {"rtbd", "Right Bounds"},
    {"rtla", "Right to Left Alternates"},
    {"rtlm", "Right to Left mirrored forms"},
    {"ruby", "Ruby Notational Forms"},
    {"rvrn", "Required Variation Alternates"},
    {"salt", "Stylistic Alternatives"},
    {"sinf", "Scientific Inferiors"},
    {"smcp", "Lowercase to Small Capitals"},
    {"smpl", "Simplified Forms"},
    {"ssty", "Math Script Style"},
    {"stch", "Stretching Glyph Decomposition"},
    {"subs", "Subscript"},
    {"sups", "Superscript"},
    {"swsh", "Swash"},
    {"titl", "Titling"},
    {"tjmo", "Trailing Jamo Forms"},
    {"tnam", "Traditional Name Forms"},
    {"tnum", "Tabular Numbers"},
    {"trad", "Traditional Forms"},
    {"twid", "Third Widths"},
    {"unic", "Unicase"},
    {"valt", "Alternate Vertical Metrics"},
    {"vatu", "Vattu Variants"},
    {"vert", "Vertical Alternates"},
    {"vhal", "Alternate Vertical Half Metrics"},
    {"vjmo", "Vowel Jamo Forms"},
    {"vkna", "Vertical Kana Alternates"},
    {"vkrn", "Vertical Kerning"},
    {"vpal", "Proportional Alternate Vertical Metrics"},
    {"vrt2", "Vertical Rotation & Alternates"},
    {"vrtr", "Vertical Alternates for Rotation"},
    {"zero", "Slashed Zero"},
    {" RQD", "Required feature"},
};
// The first row with a matching tag supplies the name. Order matters for plrd, which is listed
// twice: "Miao" is found and the later row is not reached.
const TagName kScriptNames[] = {
    {"adlm", "Adlam"},
    {"ahom", "Ahom"},
    {"hluw", "Anatolian Hieroglyphs"},
    {"arab", "Script|Arabic"},
    {"samr", "Script|Aramaic"},
    {"armn", "Script|Armenian"},
    {"avst", "Script|Avestan"},
    {"bali", "Script|Balinese"},
    {"bamu", "Bamum"},
    {"bass", "Bassa Vah"},
    {"batk", "Script|Batak"},
    {"beng", "Script|Bengali"},
    {"bng2", "Script|Bengali2"},
    {"bhks", "Bhaiksuki"},
    {"bopo", "Bopomofo"},
    {"brah", "Brāhmī"},
    {"brai", "Braille"},
    {"bugi", "Script|Buginese"},
    {"buhd", "Script|Buhid"},
    {"byzm", "Byzantine Music"},
    {"cans", "Canadian Syllabics"},
    {"cari", "Carian"},
    {"aghb", "Caucasian Albanian"},
    {"cakm", "Chakma"},
    {"cham", "Script|Cham"},
    {"cher", "Script|Cherokee"},
    {"hani", "CJK Ideographic"},
    {"copt", "Script|Coptic"},
    {"cprt", "Cypriot syllabary"},
    {"cyrl", "Cyrillic"},
    {"DFLT", "Script|Default"},
    {"dsrt", "Deseret (Mormon)"},
    {"deva", "Devanagari"},
    {"dev2", "Devanagari2"},
    {"dogr", "Dogra"},
    {"dupl", "Duployan"},
    {"egyp", "Egyptian Hieroglyphs"},
    {"elba", "Elbasan"},
    {"ethi", "Script|Ethiopic"},
    {"geor", "Script|Georgian"},
    {"glag", "Glagolitic"},
    {"goth", "Gothic"},
    {"gran", "Grantha"},
    {"grek", "Script|Greek"},
    {"gujr", "Script|Gujarati"},
    {"gjr2", "Script|Gujarati2"},
    {"gong", "Gunjala Gondi"},
    {"guru", "Gurmukhi"},
    {"gur2", "Gurmukhi2"},
    {"jamo", "Hangul Jamo"},
    {"hang", "Hangul"},
    {"rohg", "Hanifi Rohingya"},
    {"hano", "Script|Hanunóo"},
    {"hatr", "Hatran"},
    {"hebr", "Script|Hebrew"},
    {"kana", "Hiragana & Katakana"},
    {"armi", "Imperial Aramaic"},
    {"phli", "Inscriptional Pahlavi"},
    {"prti", "Inscriptional Parthian"},
    {"java", "Script|Javanese"},
    {"kthi", "Kaithi"},
    {"knda", "Script|Kannada"},
    {"knd2", "Script|Kannada2"},
    {"kali", "Kayah Li"},
    {"khar", "Script|Kharosthi"},
    {"khmr", "Script|Khmer"},
    {"khoj", "Khojki"},
    {"sind", "Khudawadi"},
    {"lao ", "Script|Lao"},
    {"latn", "Script|Latin"},
    {"lepc", "Lepcha (Róng)"},
    {"limb", "Script|Limbu"},
    {"lina", "Linear A"},
    {"linb", "Linear B"},
    {"lisu", "Lisu"},
    {"lyci", "Lycian"},
    {"lydi", "Lydian"},
    {"mahj", "Mahajani"},
    {"maka", "Makasar"},
    {"mlym", "Script|Malayālam"},
    {"mlm2", "Script|Malayālam2"},
    {"mand", "Script|Mandaean"},
    {"mani", "Manichaean"},
    {"marc", "Marchen"},
    {"gonm", "Masaram Gondi"},
    {"math", "Mathematical Alphanumeric Symbols"},
    {"medf", "Medefaidrin"},
    {"mtei", "Meetei Mayek"},
    {"mend", "Mende Kikakui"},
    {"merc", "Meroitic Cursive"},
    {"mero", "Meroitic Hieroglyphs"},
    {"plrd", "Miao"},
    {"modi", "Modi"},
    {"mong", "Script|Mongolian"},
    {"mroo", "Mro"},
    {"mult", "Multani"},
    {"musc", "Musical"},
    {"mym2", "Script|Myanmar"},
    {"nko ", "N'Ko"},
    {"nbat", "Nabataean"},
    {"talu", "New Tai Lue"},
    {"newa", "Newa"},
    {"nshu", "Nushu"},
    {"ogam", "Ogham"},
    {"olck", "Ol Chiki"},
    {"hung", "Old Hungarian"},
    {"ital", "Old Italic (Etruscan, Oscan, etc.)"},
    {"narb", "Old North Arabian"},
    {"perm", "Script|Old Permic"},
    {"xpeo", "Old Persian cuneiform"},
    {"sogo", "Old Sogdian"},
    {"sarb", "Old South Arabian"},
    {"orkh", "Old Turkic"},
    {"orya", "Script|Oriya"},
    {"ory2", "Script|Oriya2"},
    {"osge", "Osage"},
    {"osma", "Osmanya"},
    {"hmng", "Pahawh Hmong"},
    {"palm", "Palmyrene"},
    {"pauc", "Pau Cin Hau"},
    {"phag", "Script|Phags-pa"},
    {"phnx", "Script|Phoenician"},
    {"plrd", "Pollard Phonetic"},
    {"phlp", "Psalter Pahlavi"},
    {"rjng", "Rejang"},
    {"runr", "Runic"},
    {"saur", "Saurashtra"},
    {"shrd", "Sharada"},
    {"shaw", "Shavian"},
    {"sidd", "Siddham"},
    {"sgnw", "Sutton SignWriting"},
    {"sinh", "Script|Sinhala"},
    {"sogd", "Sogdian"},
    {"sora", "Sora Sompeng"},
    {"soyo", "Soyombo"},
    {"xsux", "Script|Sumero-Akkadian Cuneiform"},
    {"sund", "Script|Sundanese"},
    {"sylo", "Script|Syloti Nagri"},
    {"syrc", "Script|Syriac"},
    {"tglg", "Script|Tagalog"},
    {"tagb", "Script|Tagbanwa"},
    {"tale", "Tai Le"},
    {"lana", "Tai Tham"},
    {"tavt", "Tai Viet"},
    {"takr", "Takri"},
    {"taml", "Script|Tamil"},
    {"tml2", "Script|Tamil2"},
    {"tang", "Tangut"},
    {"telu", "Script|Telugu"},
    {"tel2", "Script|Telugu2"},
    {"thaa", "Thaana"},
    {"thai", "Script|Thai"},
    {"tibt", "Script|Tibetan"},
    {"tfng", "Tifinagh (Berber)"},
    {"tirh", "Tirhuta"},
    {"ugar", "Script|Ugaritic"},
    {"vai ", "Script|Vai"},
    {"wara", "Warang Citi"},
    {"yi  ", "Script|Yi"},
    {"zanb", "Zanabazar Square"},
};


// The fonts that hold glyphs: the subfonts if there are any, else the font itself. The pointers
// are borrowed from sf, so the result is valid only while its subfonts stay in place.
std::vector<SplineFont*> glyphFonts(SplineFont* sf)
{
    std::vector<SplineFont*> out;
    if (!sf->subfonts.empty()) {
        for (auto& sub : sf->subfonts)
            if (sub)
                out.push_back(sub.get());
    } else {
        out.push_back(sf);
    }
    return out;
}

bool hasLang(const scriptlanglist& s, uint32_t lang)
{
    for (int i = 0; i < s.lang_count; ++i)
        if (s.lang(i) == lang)
            return true;
    return false;
}

// The inverse of tag4: 0x6B65726E gives "kern".
std::string tagText(uint32_t t)
{
    return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

// The name of a feature, "" when the table has none.
std::string featureName(uint32_t tag)
{
    // Only the name is borrowed from afrc. The caller prints the tag it passed in, so such a
    // lookup still shows 'nutf'.
    if (tag == tag4("nutf"))
        tag = tag4("afrc");
    const std::string t = tagText(tag);
    // Keeps both digits, so cv07 gives "Character Variants 07". cv00 is excluded here, is not in
    // the table either, and so gets an empty name.
    if (t.size() == 4 && t[0] == 'c' && t[1] == 'v' && t[2] >= '0' && t[2] <= '9' && t[3] >= '0' && t[3] <= '9' &&
        t != "cv00")
        return "Character Variants " + t.substr(2);
    if (t.size() == 4 && t[0] == 's' && t[1] == 's' && t[2] >= '0' && t[2] <= '9' && t[3] >= '0' && t[3] <= '9') {
        // The number loses its leading zero: ss07 gives "Style Set 7". ss00 and anything from ss21
        // up fall through to the table, which has no row for them.
        const int n = (t[2] - '0') * 10 + (t[3] - '0');
        if (n >= 1 && n <= 20)
            return "Style Set " + std::to_string(n);
    }
    for (const TagName& f : kFeatureNames)
        if (tag4(f.tag) == tag)
            return f.name;
    return {};
}

const char* typeName(int type)
{
    static const char* const sub[] = {"Undefined substitution", "Single Substitution", "Multiple Substitution",
                                      "Alternate Substitution", "Ligature Substitution", "Contextual Substitution",
                                      "Contextual Chaining Substitution", "Extension",
                                      "Reverse Contextual Chaining Substitution"};
    static const char* const pos[] = {"Undefined positioning",     "Single Positioning",
                                      "Pairwise Positioning (kerning)", "Cursive attachment",
                                      "Mark to base attachment",  "Mark to Ligature attachment",
                                      "Mark to Mark attachment",  "Contextual Positioning",
                                      "Contextual Chaining Positioning", "Extension"};
    // The low byte is the index and the part above it picks the table: 4 is "Ligature
    // Substitution", while 258 is 256 + 2, "Pairwise Positioning (kerning)". The state machine
    // types 253 to 255 and 511 all have a low byte of 240 or more, so they are caught first.
    const int low = type & 0xff;
    if (low >= 240)
        return "State Machine";
    if (type <= 511 && low < 10) {
        if (type >= 256)
            return pos[low];
        if (low < 9)
            return sub[low];
    }
    return "LookupType|Unknown";
}

// The grouping key for glyph records. Records that agree on all four fields belong in one
// subtable.
bool sameOld(const PST& a, const PST& b)
{
    return a.feature_tag == b.feature_tag && a.script_lang_index == b.script_lang_index &&
           a.old_flags == b.old_flags && a.kind == b.kind;
}

} // namespace

// Adds the subtable at the end and links it back to its lookup. The lookup must already sit in its
// final list, because its address is stored here. Callers keep the returned pointer in glyph and
// class records, so the subtables must not move either.
lookup_subtable* CreateSubtable(OTLookup* otl, SplineFont*)
{
    otl->subtables.emplace_back();
    lookup_subtable* sub = &otl->subtables.back();
    sub->lookup = otl;
    // 259 to 262 are the positioning types that work with anchors: cursive, mark to base, mark to
    // ligature and mark to mark.
    sub->uses_anchor_classes = otl->lookup_type >= 259 && otl->lookup_type <= 262;
    return sub;
}

// Translates an old record kind into a lookup type and files the lookup under GSUB or GPOS. The
// numbers do not run in parallel: kind 4 becomes type 3 (alternate) and kind 5 becomes type 2
// (multiple). The lookup starts with one feature, made from the tag and the script-language index.
OTLookup* CreateLookup(SplineFont* sf, uint32_t tag, int sli, int flags, int kind)
{
    OTLookup otl;
    otl.lookup_flags = flags;
    otl.features.push_back(FeaturesFromTagSli(tag, sli, sf));
    bool gpos = false;
    switch (kind) {
    case 1: otl.lookup_type = 257; gpos = true; break;
    case 2: otl.lookup_type = 258; gpos = true; break;
    case 3: otl.lookup_type = 1; break;
    case 4: otl.lookup_type = 3; break;
    case 5: otl.lookup_type = 2; break;
    case 6: otl.lookup_type = 4; break;
    case 11: otl.lookup_type = 263; gpos = true; break;
    case 12: otl.lookup_type = 5; break;
    case 13: otl.lookup_type = 264; gpos = true; break;
    case 14: otl.lookup_type = 6; break;
    default:
        // The hook does nothing, so an unlisted kind does not stop the load; it yields a lookup of
        // type 0 in the GSUB list.
        ierror("Unknown lookup type");
        otl.lookup_type = 0;
        break;
    }
    std::list<OTLookup>& list = gpos ? sf->gpos_lookups : sf->gsub_lookups;
    // New lookups go to the front, so a list runs from newest to oldest until it is sorted. List
    // nodes do not move, which keeps the returned pointer valid through later insertions and the
    // sort.
    list.push_front(std::move(otl));
    return &list.front();
}

// Builds the lookup for an Apple state machine. Type 17 is kerning and goes to GPOS under an
// ordinary kern or vkrn tag; the other types go to GSUB under a Mac feature and setting. Adding
// the subtable is left to the caller.
OTLookup* CreateMacLookup(SplineFont* sf, ASM* machine)
{
    OTLookup otl;
    FeatureScriptLangList fl;
    std::list<OTLookup>* list = &sf->gsub_lookups;
    if (machine->type == 17) {
        otl.lookup_type = 511;
        list = &sf->gpos_lookups;
        fl.feature_tag = (machine->flags & 0x8000) ? tag4("vkrn") : tag4("kern");
    } else {
        otl.lookup_type = machine->type == 0 ? 253 : machine->type == 1 ? 254 : 255;
        // Packs the feature into the upper half and the setting into the lower: feature 3 with
        // setting 2 gives 0x00030002. The uint16_t casts stop a negative value from spilling into
        // the other half. is_mac tells later code not to look this up as an OpenType tag.
        fl.feature_tag = uint32_t(uint16_t(machine->feature)) << 16 | uint16_t(machine->setting);
        fl.is_mac = true;
    }
    // Classes 0 to 3 are predefined in Apple's state tables and name no glyphs, so the scan starts
    // at 4. The scripts of the glyphs found there become the feature's scripts; names the font
    // does not have are skipped.
    for (size_t i = 4; i < machine->classes.size(); ++i) {
        const std::string& names = machine->classes[i];
        for (const std::string& name : StringExplode(names.c_str(), ' '))
            if (SplineChar* sc = SFGetChar(sf, -1, name.c_str()))
                FListAppendScriptLang(&fl, SCScriptFromUnicode(sc), kDflt);
    }
    otl.features.push_back(std::move(fl));
    list->push_front(std::move(otl));
    return &list->front();
}

// Fills in what old anchor classes may lack: a script-language index and a merge group. Both are
// part of the key by which SFD_AssignLookups later groups the classes, so this has to run before
// it does.
void SFDCleanupAnchorClasses(SplineFont* sf)
{
    int merge = 0;
    for (AnchorClass& ac : sf->anchor_classes) {
        // The cast makes a stored -1 compare equal to 0xffff, the mark for a missing index.
        if (uint16_t(ac.script_lang_index) == 0xffff) {
            std::vector<uint32_t> scripts;
            for (SplineFont* f : glyphFonts(sf))
                for (SplineChar* sc : f->glyphs) {
                    if (!sc)
                        continue;
                    for (const AnchorPoint& ap : sc->anchor_points)
                        if (ap.anchor_class == &ac) {
                            const uint32_t s = SCScriptFromUnicode(sc);
                            // Gathers distinct scripts, at most 100. One point of this class is
                            // enough to count a glyph, hence the break that follows.
                            if (s != 0 && scripts.size() < 100 &&
                                std::find(scripts.begin(), scripts.end(), s) == scripts.end())
                                scripts.push_back(s);
                            break;
                        }
                }
            ac.script_lang_index =
                int16_t(SFAddScriptIndex(sf, scripts.empty() ? nullptr : scripts.data(), int(scripts.size())));
        }
        // Classes without a group are numbered 1, 2, 3 and so on. Two of them therefore never
        // compare equal on merge_with and do not end up sharing a subtable.
        if (ac.merge_with == 0xffff)
            ac.merge_with = uint16_t(++merge);
    }
}

// Replaces the feature tags in the rules by pointers to the lookups they mean. A nested lookup is
// recognised by a first feature that has the tag but no script, so this must run after the lookups
// are made and before such features are stripped.
void FPSTReplaceTagsWithLookups(FPST_Elem* fpst, SplineFont* sf)
{
    if (!fpst || fpst->type == 15)
        return;
    for (fpst_rule& r : fpst->rules) {
        for (size_t i = 0; i < r.lookups.size();) {
            fpst_lookup& e = r.lookups[i];
            if (e.lookup) {
                ++i;
                continue;
            }
            // GSUB is searched before GPOS, and the first fit ends the search, so a tag present in
            // both resolves to the substitution lookup.
            OTLookup* found = nullptr;
            for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups}) {
                for (OTLookup& l : *list)
                    if (!l.features.empty() && l.features.front().feature_tag == e.old_tag &&
                        l.features.front().scripts.empty()) {
                        found = &l;
                        break;
                    }
                if (found)
                    break;
            }
            if (found) {
                e.lookup = found;
                ++i;
            } else {
                // An entry whose tag names no lookup is removed. i stays put because the next
                // entry has moved into its place; advancing would skip it.
                r.lookups.erase(r.lookups.begin() + long(i));
            }
        }
        // The stored count has to follow the vector after removals.
        r.lookup_count = int32_t(r.lookups.size());
    }
}

// Splits a class used by both base and ligature glyphs, since the two need different lookup types.
// The original keeps the base points; a new class named "Ligature ..." of type 3 takes the
// ligature points. If ac is not an element of sf's own list, nothing happens.
void ACDisassociateLigatures(SplineFont* sf, AnchorClass* ac)
{
    auto at = std::find_if(sf->anchor_classes.begin(), sf->anchor_classes.end(),
                           [ac](const AnchorClass& c) { return &c == ac; });
    if (at == sf->anchor_classes.end())
        return;
    // The copy keeps the feature tag, script index, flags and merge group, so the two classes
    // differ in name and type.
    AnchorClass copy = *ac;
    copy.class_name = "Ligature " + ac->class_name;
    copy.class_type = 3;
    // Inserted right after the original, so a caller walking the list meets the new class next.
    AnchorClass* lig = &*sf->anchor_classes.insert(std::next(at), copy);
    for (SplineFont* f : glyphFonts(sf))
        for (SplineChar* sc : f->glyphs) {
            if (!sc)
                continue;
            for (auto it = sc->anchor_points.begin(); it != sc->anchor_points.end(); ++it) {
                if (it->anchor_class != ac)
                    continue;
                if (it->kind == at_baselig) {
                    // Ligature points belong to one side only and are moved, whereas marks attach
                    // to bases and ligatures alike and are therefore duplicated below.
                    it->anchor_class = lig;
                } else if (it->kind == at_mark) {
                    AnchorPoint mark = *it;
                    mark.anchor_class = lig;
                    // Moves the iterator onto the inserted copy, so the loop's increment goes on
                    // to the point that followed the original.
                    it = sc->anchor_points.insert(std::next(it), mark);
                }
            }
        }
}

// Gives a feature's place in the substitution order; lower comes first. An order stored in the
// font replaces the built-in ranks entirely.
int TTFFeatureIndex(uint32_t tag, const table_ordering_elem* ordering)
{
    if (ordering) {
        const auto& tags = ordering->feature_tags;
        // A tag the font does not list gets the length of the list as its rank: with three listed
        // tags that is 3, behind all of them.
        const auto it = std::find(tags.begin(), tags.end(), tag);
        return int(it - tags.begin());
    }
    // The ranks matter only relative to one another and may tie, as smcp and c2sc do at 202.
    // Lookups with equal ranks keep their existing order, because list sorting is stable.
    static const struct {
        const char* tag;
        int rank;
    } ranks[] = {{"ccmp", 0},   {"locl", 1},   {"isol", 2},   {"jalt", 3},   {"fina", 4},   {"fin2", 5},
                 {"falt", 5},   {"fin3", 6},   {"medi", 7},   {"med2", 8},   {"init", 9},   {"rtla", 102},
                 {"smcp", 202}, {"c2sc", 202}, {"rlig", 302}, {"calt", 303}, {"nukt", 303}, {"pref", 303},
                 {"akhn", 304}, {"liga", 304}, {"rphf", 305}, {"dlig", 305}, {"hlig", 305}, {"blwf", 306},
                 {"cswh", 306}, {"abvf", 307}, {"half", 307}, {"mset", 307}, {"frac", 308}, {"pstf", 308},
                 {"vatu", 309}, {"pres", 312}, {"blws", 313}, {"abvs", 314}, {"psts", 315}, {"clig", 316},
                 {"haln", 322}, {"afrc", 352}, {"ljmo", 352}, {"vjmo", 352}, {"vert", 1012}, {"vrt2", 1012}};
    for (const auto& r : ranks)
        if (tag4(r.tag) == tag)
            return r.rank;
    // Unknown features come after all the ranked ones except vert and vrt2, which stand at 1012.
    return 1002;
}

// Builds a readable name from the feature, the script and the lookup's index, and leaves an
// existing name alone. lookup_index must be set beforehand because it is part of the text.
void NameOTLookup(OTLookup* otl, SplineFont*)
{
    if (!otl || !otl->lookup_name.empty())
        return;
    const FeatureScriptLangList* f = nullptr;
    std::string text;
    // The first pass accepts only features with a script other than DFLT that lists the dflt
    // language; the second takes any feature with a known name. f is set together with the text,
    // so the script is later read from the feature that gave the name.
    for (int pass = 0; pass < 2 && text.empty(); ++pass)
        for (const FeatureScriptLangList& fl : otl->features) {
            if (pass == 0) {
                bool counts = false;
                for (const scriptlanglist& s : fl.scripts)
                    counts = counts || (s.script != kDFLT && hasLang(s, kDflt));
                if (!counts)
                    continue;
            }
            if (fl.feature_tag == tag4(" RQD")) {
                text = "Required Feature";
            } else {
                // Mac features pack two numbers into the tag, so they are not looked up here; they
                // are handled by the fallback below.
                const std::string name = fl.is_mac ? std::string() : featureName(fl.feature_tag);
                if (name.empty())
                    continue;
                text = "'" + tagText(fl.feature_tag) + "' " + name;
            }
            f = &fl;
            break;
        }
    char buf[400];
    // No feature had a known name, so the lookup type stands in, followed by the first Mac
    // feature's tag if there is one.
    if (text.empty()) {
        text = typeName(otl->lookup_type);
        for (const FeatureScriptLangList& fl : otl->features)
            if (fl.is_mac) {
                text += " '" + tagText(fl.feature_tag) + "'";
                f = &fl;
                break;
            }
        if (!f && !otl->features.empty())
            f = &otl->features.front();
        // A lookup without features, such as a nested one, has no script to report: type 1 at
        // index 4 becomes "Single Substitution lookup 4".
        if (!f) {
            std::snprintf(buf, sizeof buf, "%s lookup %d", text.c_str(), int(otl->lookup_index));
            otl->lookup_name = buf;
            return;
        }
    }
    // The script: the only one besides DFLT that lists dflt, else the only one besides DFLT.
    const scriptlanglist* script = nullptr;
    int candidates = 0;
    for (const scriptlanglist& s : f->scripts)
        if (s.script != kDFLT && hasLang(s, kDflt)) {
            script = &s;
            ++candidates;
        }
    if (candidates == 0)
        for (const scriptlanglist& s : f->scripts)
            if (s.script != kDFLT) {
                script = &s;
                ++candidates;
            }
    // With no candidate or with several, naming one script would mislead, so the script is left
    // out.
    if (candidates != 1) {
        std::snprintf(buf, sizeof buf, "%s lookup %d", text.c_str(), int(otl->lookup_index));
        otl->lookup_name = buf;
        return;
    }
    std::string scriptName;
    for (const TagName& s : kScriptNames)
        if (tag4(s.tag) == script->script) {
            scriptName = s.name;
            break;
        }
    if (scriptName.empty())
        scriptName = "'" + tagText(f->scripts.front().script) + "'";
    // A kern lookup with index 2 whose one script is cyrl becomes "'kern' Horizontal Kerning in
    // Cyrillic lookup 2". snprintf cuts anything beyond the buffer.
    std::snprintf(buf, sizeof buf, "%s in %s lookup %d", text.c_str(), scriptName.c_str(), int(otl->lookup_index));
    otl->lookup_name = buf;
}

// Turns old per-record keys into lookups and subtables; records that already have a subtable are
// left alone. The order of the steps counts: anchor classes get their script index first, nested
// tags are resolved before script-less features are dropped, mixed anchor classes are split before
// they get lookups, and naming comes last because names contain the final index.
void SFD_AssignLookups(SplineFont* sf)
{
    if (!sf)
        return;
    SFDCleanupAnchorClasses(sf);
    // -1 means not set. The value is then derived from the encoding's language flags, the first
    // match winning, and is 0 when no flag is set or there is no encoding.
    if (sf->uni_interp == -1 && sf->encoding_map) {
        const Encoding* e = sf->encoding_map->encoding;
        sf->uni_interp = !e                      ? 0
                         : e->is_japanese()       ? 3
                         : e->is_korean()         ? 6
                         : e->is_trad_chinese()   ? 4
                         : e->is_simple_chinese() ? 5
                                                  : 0;
    }
    // A typographic ascent below a quarter of the ascent is treated as an offset rather than an
    // absolute height. With an ascent of 800, any value under 200 sets both offset flags and
    // resets both numbers to 0.
    if (sf->os2_typo_ascent < sf->ascent / 4 && !sf->typo_ascent_is_offset) {
        sf->typo_ascent_is_offset = sf->typo_descent_is_offset = true;
        sf->os2_typo_ascent = sf->os2_typo_descent = 0;
    }

    const std::vector<SplineFont*> fonts = glyphFonts(sf);
    // Glyph substitutions and positionings.
    for (SplineFont* f : fonts)
        for (size_t gi = 0; gi < f->glyphs.size(); ++gi) {
            SplineChar* sc = f->glyphs[gi];
            if (!sc)
                continue;
            // The first record still without a subtable creates a lookup, then the loops below
            // hand its subtable to the matching records. Ligature carets are passed over: they get
            // no lookup.
            for (auto it = sc->pst_list.begin(); it != sc->pst_list.end(); ++it) {
                if (it->kind == pst_lcaret || it->subtable)
                    continue;
                OTLookup* otl = CreateLookup(sf, it->feature_tag, it->script_lang_index, it->old_flags, it->kind);
                lookup_subtable* sub = CreateSubtable(otl, sf);
                // Starts at the record itself, so that one is linked too. Carets need no test here
                // because sameOld compares the kind.
                for (auto jt = it; jt != sc->pst_list.end(); ++jt)
                    if (!jt->subtable && sameOld(*jt, *it))
                        jt->subtable = sub;
                // Earlier glyphs need no visit, since their records were all linked when their
                // turn came. The sweep stays within font f, so another subfont gets lookups of its
                // own for the same key.
                for (size_t gj = gi + 1; gj < f->glyphs.size(); ++gj)
                    if (SplineChar* other = f->glyphs[gj])
                        for (PST& p : other->pst_list)
                            if (!p.subtable && p.kind != pst_lcaret && sameOld(p, *it))
                                p.subtable = sub;
            }
        }
    // Kerning, horizontal then vertical.
    for (int vertical = 0; vertical < 2; ++vertical) {
        // Both directions run through the same code; only the tag, the pair lists and the class
        // list differ.
        const uint32_t tag = vertical ? tag4("vkrn") : tag4("kern");
        std::list<KernClassElem>& classes = vertical ? sf->vkern_classes : sf->kern_classes;
        for (SplineFont* f : fonts)
            for (size_t gi = 0; gi < f->glyphs.size(); ++gi) {
                SplineChar* sc = f->glyphs[gi];
                if (!sc)
                    continue;
                std::list<KernPair>& pairs = vertical ? sc->vkern_pairs : sc->kern_pairs;
                for (auto it = pairs.begin(); it != pairs.end(); ++it) {
                    if (it->subtable)
                        continue;
                    // The class fields are cast to uint16_t before they are compared with these,
                    // so a stored -1 and 0xffff count as the same index.
                    const uint16_t sli = it->script_lang_index;
                    const uint16_t flags = it->kern_flags;
                    OTLookup* otl = CreateLookup(sf, tag, sli, flags, 2);
                    lookup_subtable* sub = CreateSubtable(otl, sf);
                    for (auto jt = it; jt != pairs.end(); ++jt)
                        if (!jt->subtable && jt->script_lang_index == sli && jt->kern_flags == flags)
                            jt->subtable = sub;
                    for (size_t gj = gi + 1; gj < f->glyphs.size(); ++gj)
                        if (SplineChar* other = f->glyphs[gj])
                            for (KernPair& kp : vertical ? other->vkern_pairs : other->kern_pairs)
                                if (!kp.subtable && kp.script_lang_index == sli && kp.kern_flags == flags)
                                    kp.subtable = sub;
                    // Kern classes with the same index and flags join the pairs' lookup. They are
                    // added after the pair subtable, so the individual pairs come first within the
                    // lookup.
                    for (KernClassElem& kc : classes)
                        if (!kc.subtable && uint16_t(kc.script_lang_index) == sli && uint16_t(kc.old_flags) == flags) {
                            // Unlike pairs, a class cannot share a subtable: the subtable points
                            // at exactly one class, and the class points back.
                            lookup_subtable* s = CreateSubtable(otl, sf);
                            s->kern_class = &kc;
                            s->vertical_kerning = vertical != 0;
                            kc.subtable = s;
                        }
                }
            }
        // Handles classes that no pair has claimed. Those with equal index and flags go into one
        // lookup, again with a subtable each.
        for (auto it = classes.begin(); it != classes.end(); ++it) {
            if (it->subtable)
                continue;
            OTLookup* otl = CreateLookup(sf, tag, uint16_t(it->script_lang_index), uint16_t(it->old_flags), 2);
            for (auto jt = it; jt != classes.end(); ++jt)
                if (!jt->subtable && jt->script_lang_index == it->script_lang_index &&
                    jt->old_flags == it->old_flags) {
                    lookup_subtable* s = CreateSubtable(otl, sf);
                    s->kern_class = &*jt;
                    s->vertical_kerning = vertical != 0;
                    jt->subtable = s;
                }
        }
    }
    // Contextual rule sets.
    for (FPST_Elem& fpst : sf->contextual_lookups) {
        if (fpst.subtable)
            continue;
        // Each rule set gets a lookup to itself, with no grouping by key, and its type serves as
        // the kind for CreateLookup.
        OTLookup* otl = CreateLookup(sf, fpst.tag, uint16_t(fpst.script_lang_index), uint16_t(fpst.flags), fpst.type);
        lookup_subtable* sub = CreateSubtable(otl, sf);
        sub->fpst = &fpst;
        fpst.subtable = sub;
    }
    // Nested lookups are found by tag once every rule set has its lookup.
    for (FPST_Elem& fpst : sf->contextual_lookups)
        FPSTReplaceTagsWithLookups(&fpst, sf);
    // State machines.
    for (ASM& sm : sf->state_machines) {
        if (sm.subtable)
            continue;
        // Comes after the glyph records are linked, because the scripts of the glyphs named in the
        // machine may be read from those links.
        OTLookup* otl = CreateMacLookup(sf, &sm);
        lookup_subtable* sub = CreateSubtable(otl, sf);
        sub->state_machine = &sm;
        sm.subtable = sub;
    }
    // Lookups whose feature names no script (nested lookups, lost indexes) keep no feature.
    for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups})
        for (OTLookup& l : *list)
            if (!l.features.empty() && l.features.front().scripts.empty())
                l.features.pop_front();
    // Anchor classes.
    for (auto it = sf->anchor_classes.begin(); it != sf->anchor_classes.end(); ++it) {
        AnchorClass& ac = *it;
        ac.has_bases = ac.has_ligatures = false;
        // Types 1 and 2 (mark to mark and cursive) are settled already. For the others the points
        // in use decide between base and ligature, and the scan stops as soon as both have been
        // seen.
        if (ac.class_type == 0 || ac.class_type > 2) {
            for (SplineFont* f : fonts) {
                for (SplineChar* sc : f->glyphs) {
                    if (!sc)
                        continue;
                    for (const AnchorPoint& ap : sc->anchor_points)
                        if (ap.anchor_class == &ac) {
                            if (ap.kind == at_basechar)
                                ac.has_bases = true;
                            else if (ap.kind == at_baselig)
                                ac.has_ligatures = true;
                        }
                    if (ac.has_bases && ac.has_ligatures)
                        break;
                }
                if (ac.has_bases && ac.has_ligatures)
                    break;
            }
            if (ac.has_ligatures) {
                // A class with both kinds of point is split. The new class follows in the list, so
                // this loop visits it next, finds ligature points alone and confirms type 3.
                if (ac.has_bases)
                    ACDisassociateLigatures(sf, &ac);
                else
                    ac.class_type = 3;
            }
        }
    }
    // A second pass is needed because splitting adds classes and changes types, and the type is
    // part of the grouping key.
    for (auto it = sf->anchor_classes.begin(); it != sf->anchor_classes.end(); ++it) {
        if (it->subtable)
            continue;
        OTLookup otl;
        // Indexed by class type: 0 gives 260 (mark to base), 1 gives 262 (mark to mark), 2 gives
        // 259 (cursive) and 3 gives 261 (mark to ligature).
        static const int types[] = {260, 262, 259, 261};
        if (it->class_type < 4) {
            otl.lookup_type = types[it->class_type];
        } else {
            ierror("Unknown AnchorClass type");
            otl.lookup_type = 0;
        }
        otl.lookup_flags = it->class_flags;
        otl.features.push_back(FeaturesFromTagSli(it->feature_tag, uint16_t(it->script_lang_index), sf));
        // The general removal of script-less features has already run, so the same rule is applied
        // here by hand.
        if (otl.features.front().scripts.empty())
            otl.features.clear();
        sf->gpos_lookups.push_front(std::move(otl));
        OTLookup* made = &sf->gpos_lookups.front();
        // Has to follow push_front: the subtable stores the address of the lookup in the list, not
        // that of the local otl.
        lookup_subtable* sub = CreateSubtable(made, sf);
        sub->uses_anchor_classes = true;
        // Classes share a subtable when tag, index, flags, type and merge group all agree.
        // Starting at it links the class itself as well.
        for (auto jt = it; jt != sf->anchor_classes.end(); ++jt)
            if (!jt->subtable && jt->feature_tag == it->feature_tag &&
                jt->script_lang_index == it->script_lang_index && jt->class_flags == it->class_flags &&
                jt->class_type == it->class_type && jt->merge_with == it->merge_with)
                jt->subtable = sub;
    }
    // Substitution lookups in feature order.
    if (!sf->gsub_lookups.empty()) {
        // Stays null when the font stores no order for GSUB; TTFFeatureIndex then uses its
        // built-in ranks.
        const table_ordering_elem* ordering = nullptr;
        for (const table_ordering_elem& t : sf->table_order)
            if (t.table_tag == tag4("GSUB")) {
                ordering = &t;
                break;
            }
        auto rank = [ordering](const OTLookup& l) {
            // A lookup with several features sorts by its lowest rank. One without features keeps
            // 30000 and so sinks behind all built-in ranks, which is where the nested lookups end
            // up.
            int best = 30000;
            for (const FeatureScriptLangList& f : l.features)
                best = std::min(best, TTFFeatureIndex(f.feature_tag, ordering));
            return best;
        };
        // Sorting relinks the nodes without moving them, so the lookup pointers held by subtables
        // and rules stay valid. GPOS is not sorted and keeps its newest-first order.
        sf->gsub_lookups.sort([&](const OTLookup& a, const OTLookup& b) { return rank(a) < rank(b); });
    }
    for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups}) {
        // Numbering restarts for each list, so GSUB and GPOS each have a lookup 0. The index is
        // set just before the name that uses it.
        int32_t index = 0;
        for (OTLookup& l : *list) {
            l.lookup_index = index++;
            NameOTLookup(&l, sf);
        }
    }
}

} // namespace fontforge_sfd
