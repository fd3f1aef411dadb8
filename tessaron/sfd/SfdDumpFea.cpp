// Feature-file text of SFD lookups: the frame (mark classes, language systems, feature blocks),
// the names and glyph lists, and the body of each lookup block.
#include "tessaron/sfd/SfdDumpFea.h"

#include "tessaron/sfd/SfdScriptLang.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>
#include <vector>

namespace fontforge_sfd {

namespace {

// Packs four characters into one 32-bit tag with the first character in the top byte, so
// 'D','F','L','T' gives 0x44464C54. Each char goes through uint8_t first, because a negative char
// would otherwise fill the higher bytes with ones. With this byte order, comparing tags as
// integers is comparing them as text, which the range test for ss01 to ss20 relies on.
constexpr uint32_t tag4(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

constexpr uint32_t kDFLT = tag4('D', 'F', 'L', 'T');
constexpr uint32_t kDflt = tag4('d', 'f', 'l', 't');

// The fonts whose glyph vectors hold the glyphs: the subfonts of a CID-keyed font, else the font.
std::vector<SplineFont*> glyphFonts(SplineFont* sf)
{
    std::vector<SplineFont*> out;
    if (!sf)
        return out;
    // Null subfonts are dropped here, so callers can use each returned pointer without a test. The
    // entries of a font's glyph vector may still be null, and every loop over them checks for
    // that.
    if (!sf->subfonts.empty()) {
        for (auto& sub : sf->subfonts)
            if (sub)
                out.push_back(sub.get());
    } else {
        out.push_back(sf);
    }
    return out;
}

// Lookups of these types get no block from dump_lookup. Whatever writes a lookup's name into the
// text has to apply the same test, or the text would refer to a block that does not exist.
bool isApple(int type)
{
    return type == 253 || type == 254 || type == 255 || type == 511;
}

// Picks the lookups whose rules may call other lookups. Only these are scanned by
// count_nested_uses and only these make dump_lookup write called lookups beforehand.
bool isContextual(int type)
{
    return type == 5 || type == 6 || type == 263 || type == 264;
}

bool hasLangs(const OTLookup& l, uint32_t feature, uint32_t script)
{
    for (const FeatureScriptLangList& f : l.features)
        if (f.feature_tag == feature && !f.is_mac)
            for (const scriptlanglist& s : f.scripts)
                if (s.script == script && s.lang_count > 0)
                    return true;
    return false;
}

struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Coordinates are compared exactly, before the rounding that dump_anchorpoint applies. Contour
// point numbers count only when both anchors carry one, so a leftover tt_point in an anchor
// without the flag does not separate two equal anchors.
bool sameAnchor(const AnchorPoint* a, const AnchorPoint* b)
{
    return a->position.x == b->position.x && a->position.y == b->position.y && a->has_tt_point == b->has_tt_point &&
           (!a->has_tt_point || a->tt_point == b->tt_point);
}

// A table whose corrections are all zero counts as having none, the same as an empty one, so no
// device text is spent on it.
bool hasCorrections(const DeviceTable& dt)
{
    for (int8_t c : dt.corrections)
        if (c != 0)
            return true;
    return false;
}

// An anchor without a class belongs to no subtable. Code that has passed this test may therefore
// dereference anchor_class without checking it again.
bool inSubtable(const AnchorPoint& ap, const lookup_subtable* sub)
{
    return ap.anchor_class && ap.anchor_class->subtable == sub;
}

} // namespace

// Splits at spaces only. Leading, trailing and repeated spaces produce no empty entries, so " A  B
// " gives A and B, and the size of the result can be used as a glyph count.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && text[p] == ' ')
            ++p;
        if (p >= text.size())
            break;
        size_t e = text.find(' ', p);
        if (e == std::string::npos)
            e = text.size();
        out.push_back(text.substr(p, e - p));
        p = e;
    }
    return out;
}


// Flag bit 4 forces the item in and is tested before bit 2, which forces it out, so a value of 6
// is written. With neither bit set the font's preferred_kerning decides, and a value of 1 there
// keeps the item out. A null font lets it in.
bool kernclass_for_feature_file(SplineFont* sf, KernClassElem*, int flags)
{
    if (flags & 4)
        return true;
    if (flags & 2)
        return false;
    return !sf || sf->preferred_kerning != 1;
}

// ---- Writing pieces ----

void SfdDumpFeaImpl::putc(char c)
{
    stream->put(c);
}

// Formats in two passes: the first only measures, the second fills scratch, which is grown to fit,
// so text of any length comes out whole. An empty or failed result writes nothing. The first
// argument is always read as a format, so names from the font must be passed through %s and never
// as the format itself.
void SfdDumpFeaImpl::o(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // Measuring uses up args, so the second pass needs its own copy, taken before the first
    // vsnprintf call.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        // One byte more than n for the terminator that vsnprintf adds. Only n bytes are sent to
        // the stream, so the terminator never reaches the text.
        scratch.assign(size_t(n) + 1, '\0');
        std::vsnprintf(&scratch[0], scratch.size(), format, again);
        stream->write(scratch.data(), n);
    }
    va_end(again);
}

// Undoes tag4 by sending the top byte first. All four bytes are written, including the spaces that
// pad a short tag.
void SfdDumpFeaImpl::dump_tag(uint32_t t)
{
    putc(char(t >> 24));
    putc(char(t >> 16));
    putc(char(t >> 8));
    putc(char(t));
}

// A glyph of a CID-keyed font is written by number and any other by name. The backslash keeps a
// glyph name from being read as a keyword of the feature language. A null glyph writes nothing.
void SfdDumpFeaImpl::dump_glyphname(const SplineChar* sc)
{
    if (!sc)
        return;
    if (sc->parent_font && sc->parent_font->cid_master)
        o("\\%d", int(sc->glyph_index));
    else
        o("\\%s", sc->name.c_str());
}

// A name that the font does not know is still written as given, so the reference is kept in the
// text. A null name writes nothing.
void SfdDumpFeaImpl::dump_glyphbyname(const char* name)
{
    if (!name)
        return;
    const SplineChar* sc = SFGetChar(sf, -1, name);
    if (!sc)
        o("\\%s", name);
    else
        o("\\%s", sc->name.c_str());
}

// Writes a space-separated list with a space after each entry. In a CID-keyed font each name is
// looked up and replaced by its glyph number, and a name that is not found stays as it is, without
// a backslash. An empty list writes nothing, so callers supply their own brackets or a NULL
// keyword.
void SfdDumpFeaImpl::dump_glyphnamelist(const char* names)
{
    if (!names)
        return;
    const bool cid = !sf->subfonts.empty();
    int width = 0;
    const std::string copy = names;
    size_t p = 0;
    while (p < copy.size()) {
        while (p < copy.size() && copy[p] == ' ')
            ++p;
        if (p >= copy.size())
            break;
        size_t e = copy.find(' ', p);
        if (e == std::string::npos)
            e = copy.size();
        const std::string name = copy.substr(p, e - p);
        p = e;
        std::string token;
        int len = int(name.size());
        if (cid) {
            const SplineChar* sc = SFGetChar(sf, -1, name.c_str());
            token = sc ? "\\" + std::to_string(sc->glyph_index) : name;
            len = int(token.size());
        } else {
            token = "\\" + name;
        }
        // Starts a new line before an entry that would take the count past 71. The count restarts
        // at 8 because the new line opens with a tab. For example, at width 65 a name of 7 letters
        // gives 72 and wraps, while one of 6 letters stays on the line.
        if (width + len > 71) {
            stream->write("\n\t", 2);
            width = 8;
        }
        stream->write(token.data(), std::streamsize(token.size()));
        putc(' ');
        width += len + 1;
    }
}

// Reduces a name to characters usable in a feature-file name: a space becomes an underscore and
// other characters outside letters, digits, underscore and period are dropped, so "Top Mark-1"
// becomes Top_Mark1. Class names must pass through here both where they are defined and where they
// are used, or the two spellings would differ.
void SfdDumpFeaImpl::dump_ascii(const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ')
            putc('_');
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.')
            putc(char(c));
    }
}

// Writes UTF-8 text as the inside of a quoted string, without the quotes. Characters from 32 up to
// plainLast go out directly and the others as a backslash with at least four hex digits. The
// caller sets plainLast to suit the statement being written.
void SfdDumpFeaImpl::UniOut(const char* utf8, int plainLast)
{
    if (!utf8)
        return;
    const char* p = utf8;
    for (;;) {
        const int32_t ch = utf8_ildb(&p);
        if (ch == 0)
            break;
        // A byte that starts no character is left out.
        if (ch < 0)
            continue;
        // The quote would end the string and the backslash would start an escape, so both are
        // written by code even though they lie in the plain range: a quote becomes \0022.
        if (ch >= 32 && ch <= plainLast && ch != '"' && ch != '\\')
            putc(char(ch));
        else
            o("\\%04x", unsigned(ch));
    }
}

// ---- The frame ----

bool SfdDumpFeaImpl::go(std::ostream* out, SplineFont* font)
{
    stream = out;
    sf = font;
    if (!stream || !sf)
        return false;
    // A subfont is replaced by its master, so the lookups, classes and names are read from the
    // master while glyphFonts still reaches the glyphs in its subfonts.
    if (sf->cid_master)
        sf = sf->cid_master;
    // For a lookup, ticked means that its own block has been started. It must be clear on all
    // lookups before the first block, since calledName and dump_needednestedlookups read it to
    // decide whether a block can be named.
    for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups})
        for (OTLookup& l : *list)
            l.ticked = false;
    dump_markclasses();
    count_nested_uses();
    dump_header_languagesystem();
    count_nested_uses();
    // Only lookups with features start a block from here. A lookup without features gets one only
    // when a contextual rule needs it, through dump_needednestedlookups. The use counts have to be
    // ready by now because that decision reads them.
    for (std::list<OTLookup>* list : {&sf->gpos_lookups, &sf->gsub_lookups})
        for (OTLookup& l : *list)
            if (!l.features.empty())
                dump_lookup(&l);
    // The feature blocks come last because they refer to lookup blocks by name, and feature-file
    // syntax wants a named lookup defined before it is referenced. This also means splitNames is
    // complete when blockNames is asked.
    dump_gsubgpos();
    return true;
}

// Writes only the mark classes and mark sets that some lookup's flags select, so unused ones leave
// no trace in the text. The definitions stand ahead of the lookup blocks, where dump_lookupflags
// refers to them by name.
void SfdDumpFeaImpl::dump_markclasses()
{
    if (sf->mark_class_count == 0 && sf->mark_set_count == 0)
        return;
    // The stored count may be larger than the vector, so the smaller of the two bounds every index
    // below. A negative count is turned into zero for the vectors of flags.
    const int classCount = std::min<int>(sf->mark_class_count, int(sf->mark_classes.size()));
    const int setCount = std::min<int>(sf->mark_set_count, int(sf->mark_sets.size()));
    std::vector<bool> classUsed(size_t(std::max(classCount, 0)), false);
    std::vector<bool> setUsed(size_t(std::max(setCount, 0)), false);
    bool anyClass = false, anySet = false;
    for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups})
        for (const OTLookup& l : *list) {
            // The lookup flags hold a mark class index in bits 8 to 15 and a mark set index from
            // bit 16 up. With flags 0x0308 the class is 3, and the low byte leaves only the bit
            // for ignoring marks.
            const uint32_t flags = uint32_t(l.lookup_flags);
            const int cls = int((flags >> 8) & 0xff);
            if (cls != 0 && cls < classCount) {
                classUsed[size_t(cls)] = true;
                anyClass = true;
            }
            const int set = int(flags >> 16);
            // Set 0 is a real set, so an index of zero cannot mean "none" as it does for classes.
            // Bit 0x10 says whether the set index counts at all.
            if ((flags & 0x10) && set < setCount) {
                setUsed[size_t(set)] = true;
                anySet = true;
            }
        }
    auto line = [this](const std::string& name, const std::string& glyphs) {
        putc('@');
        dump_ascii(name.c_str());
        o("=[");
        dump_glyphnamelist(glyphs.c_str());
        o("];\n");
    };
    if (anyClass) {
        o("# GDEF Mark Attachment Classes\n");
        // Starts at 1 because class 0 stands for no class and is never marked as used.
        for (int i = 1; i < classCount; ++i)
            if (classUsed[size_t(i)])
                line(size_t(i) < sf->mark_class_names.size() ? sf->mark_class_names[size_t(i)] : std::string(),
                     sf->mark_classes[size_t(i)]);
        putc('\n');
    }
    if (anySet) {
        o("# GDEF Mark Attachment Sets\n");
        for (int i = 0; i < setCount; ++i)
            if (setUsed[size_t(i)])
                line(size_t(i) < sf->mark_set_names.size() ? sf->mark_set_names[size_t(i)] : std::string(),
                     sf->mark_sets[size_t(i)]);
        putc('\n');
    }
}

// Counts calls, not callers: a lookup named twice in one rule gets 2. All counts are cleared
// before any are added, since a lookup can be called from either list, and this also makes the
// function safe to repeat. dump_needednestedlookups gives a lookup its own block once the count
// passes 1.
void SfdDumpFeaImpl::count_nested_uses()
{
    for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups}) {
        for (OTLookup& l : *list)
            l.nested_use_count = 0;
        for (OTLookup& l : *list) {
            if (!isContextual(l.lookup_type))
                continue;
            for (lookup_subtable& sub : l.subtables)
                if (sub.fpst)
                    for (fpst_rule& r : sub.fpst->rules)
                        for (fpst_lookup& e : r.lookups)
                            if (e.lookup)
                                ++e.lookup->nested_use_count;
        }
    }
}

// Collects the script and language pairs reached by the features and writes each one once. The
// pairs are gathered first because the same pair turns up again for every feature and lookup that
// uses it.
void SfdDumpFeaImpl::dump_header_languagesystem()
{
    const std::vector<uint32_t> features = SFFeaturesInScriptLang(sf, 3, 0xffffffffu, 0xffffffffu);
    bool haveDefault = false;
    std::set<std::string, CaseLess> systems;
    if (!features.empty() && features[0] != 0) {
        const std::vector<uint32_t> scripts = SFScriptsInLookups(sf);
        // The tag lists end with a zero entry, and the loops here stop at it instead of at the
        // vector's size. The test above guards against a feature list that has no entries at all.
        for (size_t fi = 0; features[fi] != 0; ++fi) {
            const uint32_t f = features[fi];
            for (uint32_t s : scripts) {
                const std::vector<uint32_t> langs = SFLangsInScript(sf, -1, s);
                for (size_t li = 0; langs[li] != 0; ++li) {
                    const uint32_t l = langs[li];
                    for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups})
                        for (const OTLookup& lookup : *list) {
                            if (isApple(lookup.lookup_type) || !hasLangs(lookup, f, s))
                                continue;
                            // DFLT dflt is kept out of the set so that it can be written ahead of
                            // the others. Feature-file syntax requires it to be the first
                            // languagesystem statement when it is present.
                            if (s == kDFLT && l == kDflt) {
                                haveDefault = true;
                            } else {
                                // Four bytes of script, a space, four bytes of language and the
                                // terminator make exactly ten. Padding spaces in a tag are kept,
                                // so a three-letter language gives a string such as "latn TRK ".
                                const char text[10] = {char(s >> 24), char(s >> 16), char(s >> 8), char(s), ' ',
                                                       char(l >> 24), char(l >> 16), char(l >> 8), char(l), 0};
                                systems.insert(text);
                            }
                        }
                }
            }
        }
    }
    if (haveDefault)
        o("languagesystem DFLT dflt;\n");
    for (const std::string& s : systems)
        o("languagesystem %s;\n", s.c_str());
    putc('\n');
}

// The script and language lines are held back until the first lookup that qualifies, so a
// combination with nothing to list leaves no empty heading. Clearing scriptPending through the
// reference keeps later calls for the same script from writing its line again.
void SfdDumpFeaImpl::printSLLookup(std::list<OTLookup>& list, uint32_t feature, uint32_t script, uint32_t lang,
                                   bool& scriptPending)
{
    bool langPending = true;
    for (OTLookup& l : list) {
        // Lookups without a block of their own cannot be named here.
        if (isApple(l.lookup_type) || !hasLangs(l, feature, script))
            continue;
        if (scriptPending) {
            o("\n script ");
            dump_tag(script);
            o(";\n");
            scriptPending = false;
        }
        if (langPending) {
            o("     language ");
            dump_tag(lang);
            // For a language other than dflt, exclude_dflt keeps the default language's lookups
            // from being added to those listed under it.
            o(" %s;\n", lang == kDflt ? "" : "exclude_dflt");
            langPending = false;
        }
        // A split mark lookup has several blocks, and each must be named here for all of its
        // subtables to take part. Any other lookup yields a single name.
        for (const std::string& name : blockNames(&l))
            o("      lookup %s;\n", name.c_str());
    }
}

// Writes one feature block per feature tag. Stylistic sets get their names first and then the
// usual script and language lists, while aalt and size have forms of their own. Substitution
// lookups are listed ahead of positioning lookups.
void SfdDumpFeaImpl::dump_gsubgpos()
{
    const std::vector<uint32_t> features = SFFeaturesInScriptLang(sf, 3, 0xffffffffu, 0xffffffffu);
    const std::vector<uint32_t> scripts = SFScriptsInLookups(sf);
    for (size_t fi = 0; fi < features.size() && features[fi] != 0; ++fi) {
        const uint32_t f = features[fi];
        o("\nfeature ");
        dump_tag(f);
        o(" {\n");
        if (f >= tag4('s', 's', '0', '1') && f <= tag4('s', 's', '2', '0')) {
            for (const otffeatname& fn : sf->feature_names) {
                if (fn.tag != f)
                    continue;
                o("  featureNames {\n");
                for (const otfname& n : fn.names) {
                    o("    name 3 1 0x%x \"", unsigned(n.lang));
                    UniOut(n.name.c_str());
                    o("\";\n");
                }
                o("  };\n");
                break;
            }
        }
        if (f == tag4('a', 'a', 'l', 't')) {
            // The alternates feature takes no script or language statements: it gathers the
            // alternates of the lookups it names into lookups of its own.
            for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups})
                for (OTLookup& l : *list) {
                    // Whether the feature applies is gathered over all scripts before anything is
                    // written, so a lookup registered under several scripts is still listed once.
                    bool listed = false;
                    for (uint32_t s : scripts)
                        listed = listed || hasLangs(l, f, s);
                    if (listed && !isApple(l.lookup_type))
                        for (const std::string& name : blockNames(&l))
                            o("      lookup %s;\n", name.c_str());
                }
        } else if (f == tag4('s', 'i', 'z', 'e')) {
            // The design sizes are stored in tenths, so 125 is written as 12.5. When fontstyle_id
            // is zero the range and the menu names are left out and three zeros take their place.
            o("  parameters %.1f", sf->design_size / 10.0);
            if (sf->fontstyle_id != 0) {
                o(" %d %.1f %.1f;\n", int(sf->fontstyle_id), sf->design_range_bottom / 10.0,
                  sf->design_range_top / 10.0);
                for (const otfname& n : sf->fontstyle_names) {
                    o("  sizemenuname 3 1 0x%x \"", unsigned(n.lang));
                    UniOut(n.name.c_str(), 127);
                    o("\";\n");
                }
            } else {
                o(" 0 0 0;\n");
            }
        } else {
            for (uint32_t s : scripts) {
                const std::vector<uint32_t> langs = SFLangsInScript(sf, -1, s);
                // Declared once per script and shared by all calls for its languages, so a single
                // script statement covers them and the next script starts with its own.
                bool scriptPending = true;
                for (size_t li = 0; langs[li] != 0; ++li) {
                    printSLLookup(sf->gsub_lookups, f, s, langs[li], scriptPending);
                    printSLLookup(sf->gpos_lookups, f, s, langs[li], scriptPending);
                }
            }
        }
        o("} ");
        dump_tag(f);
        o(";\n");
    }
}

// ---- Lookup bodies ----

void SfdDumpFeaImpl::number_subtables()
{
    // The number runs on through both lookup lists, so no two subtables share one. dump_kernclass
    // builds class names from it, and names in a feature file are global. As the numbers follow
    // list order, repeating the call gives the same result while the lists stay unchanged.
    int32_t n = 0;
    for (std::list<OTLookup>* list : {&sf->gsub_lookups, &sf->gpos_lookups})
        for (OTLookup& l : *list)
            for (lookup_subtable& s : l.subtables)
                s.subtable_index = n++;
}

void SfdDumpFeaImpl::dump_lookupflags(const OTLookup* otl)
{
    const uint32_t flags = uint32_t(otl->lookup_flags);
    // Zero has no keyword to write, and bits 0xe0 have none among those below. In both cases the
    // whole value goes out as a number, so nothing of it is lost.
    if (flags == 0 || (flags & 0xe0)) {
        o("  lookupflag %d;\n", int(otl->lookup_flags));
        return;
    }
    o("  lookupflag");
    if (flags & 1)
        o(" RightToLeft");
    if (flags & 2)
        o(" IgnoreBaseGlyphs");
    if (flags & 4)
        o(" IgnoreLigatures");
    if (flags & 8)
        o(" IgnoreMarks");
    // The class is named only when the index is in range and a name exists for it.
    // dump_markclasses passes the name through dump_ascii too, so both places spell it alike.
    const int cls = int((flags >> 8) & 0xff);
    if (cls != 0 && cls < sf->mark_class_count && size_t(cls) < sf->mark_class_names.size()) {
        o(" MarkAttachmentType @");
        dump_ascii(sf->mark_class_names[size_t(cls)].c_str());
    }
    const int set = int(flags >> 16);
    if ((flags & 0x10) && set < sf->mark_set_count && size_t(set) < sf->mark_set_names.size()) {
        o(" UseMarkFilteringSet @");
        dump_ascii(sf->mark_set_names[size_t(set)].c_str());
    }
    o(";\n");
}

// Gives the names under which a lookup's blocks were written, in the order of the blocks. The
// split names exist only once dump_lookup has written the parts, so asking earlier returns the
// plain name even for a lookup that will be split.
std::vector<std::string> SfdDumpFeaImpl::blockNames(const OTLookup* otl) const
{
    const auto it = splitNames.find(otl);
    if (it != splitNames.end())
        return it->second;
    return {lookupname(otl)};
}

void SfdDumpFeaImpl::dump_lookup(OTLookup* otl)
{
    if (!otl || isApple(otl->lookup_type))
        return;
    // Set before the called lookups are visited, so rules that lead back to this lookup find it
    // ticked and do not start it a second time.
    otl->ticked = true;
    // Rules calling lookups whose rules call lookups go deep only so far; a lookup left unwritten
    // is spelt out inside the rules that call it.
    if (isContextual(otl->lookup_type) && nesting < kMaxNesting) {
        ++nesting;
        // Called lookups are written before this block is opened, as a lookup block cannot stand
        // inside another one here and a rule can only name a block that already exists. This may
        // come back into dump_lookup, which is why the depth is counted around the call.
        dump_needednestedlookups(otl);
        --nesting;
    }
    // Must come before the block, because a kern class takes its class names from the subtable
    // numbers.
    number_subtables();
    const std::string name = lookupname(otl);
    // A mark glyph has one anchor per lookup in feature text, while each subtable of a mark
    // attachment lookup has its own. Such a lookup becomes one block per subtable, the last
    // subtable first: a later attachment replaces an earlier one, so the first subtable that
    // applies still decides, as it does within one lookup.
    const bool mark = otl->lookup_type >= 260 && otl->lookup_type <= 262 && !otl->features.empty();
    // A lookup with no features is not split: it is written for rules that call it, and those call
    // it by one name. A lookup with a single subtable also keeps its plain name.
    if (mark && otl->subtables.size() > 1) {
        std::vector<std::string> names;
        int k = int(otl->subtables.size());
        // The number in each name is the subtable's position in the lookup, counted down as the
        // blocks are written. Three subtables give blocks ending in _2, _1 and _0, and that order
        // is kept in splitNames so the feature blocks list them the same way.
        for (auto it = otl->subtables.rbegin(); it != otl->subtables.rend(); ++it) {
            const std::string part = name + "_" + std::to_string(--k);
            dump_lookupblock(otl, part, &*it);
            names.push_back(part);
        }
        splitNames[otl] = names;
        return;
    }
    dump_lookupblock(otl, name, nullptr);
}

// Tells a contextual rule how to call a lookup. The copy made for nested use comes first, then the
// lookup's own block if it was started, and null means that no block can be named. The pointer may
// lead to scratchName, which the next call overwrites, so the name has to be used or copied before
// asking again.
const std::string* SfdDumpFeaImpl::calledName(const OTLookup* otl)
{
    if (!otl)
        return nullptr;
    const auto copy = nestedCopies.find(otl);
    if (copy != nestedCopies.end())
        return &copy->second;
    if (!otl->ticked)
        return nullptr;
    scratchName = blockNames(otl).front();
    return &scratchName;
}

// Writes one block, holding either all subtables or, when only is set, that single one. The
// block's name is a parameter because the same lookup may be written as a part or as a nested
// copy. It leaves ticked alone, so writing a copy does not make the lookup count as written.
void SfdDumpFeaImpl::dump_lookupblock(OTLookup* otl, const std::string& name, lookup_subtable* only)
{
    o("\nlookup %s {\n", name.c_str());
    dump_lookupflags(otl);
    bool first = true;
    for (lookup_subtable& sub : otl->subtables) {
        if (only && &sub != only)
            continue;
        if (sub.kern_class) {
            // Two kern classes in a row need a subtable break between them, since otherwise their
            // class pairs would be taken as one run of rules. Nothing is written before the first
            // subtable of the block.
            if (!first)
                o("  subtable;\n");
            dump_kernclass(&sub);
        } else if (sub.fpst) {
            dump_contextpst(&sub);
        } else if (sub.uses_anchor_classes) {
            dump_anchors(&sub);
        } else {
            dump_glyphdata(&sub);
        }
        first = false;
    }
    o("} %s;\n", name.c_str());
}

// Finds a subtable's data from the glyph side: every glyph is visited and the entries that point
// at this subtable are written as single rules. The lookup type selects the form of the rule, and
// a subtable without a lookup gets type 0, which writes none of the typed rules.
void SfdDumpFeaImpl::dump_glyphdata(lookup_subtable* sub)
{
    const int type = sub->lookup ? sub->lookup->lookup_type : 0;
    for (SplineFont* f : glyphFonts(sf))
        for (SplineChar* sc : f->glyphs) {
            if (!sc)
                continue;
            for (PST& pst : sc->pst_list) {
                if (pst.subtable != sub)
                    continue;
                switch (type) {
                case 1:
                case 2: {
                    // The replacement list sits in variant for a plain substitution and in
                    // components for the other kind, so the entry's own kind decides which to
                    // read, not the lookup type.
                    const std::string& list = pst.kind == pst_substitution ? pst.variant : pst.components;
                    o("    sub ");
                    dump_glyphname(sc);
                    o(" by ");
                    // A list that is empty or only spaces means the glyph is removed. NULL has to
                    // be written for it, since the rule would otherwise have nothing after "by".
                    if (list.find_first_not_of(' ') == std::string::npos)
                        o("NULL");
                    else
                        dump_glyphnamelist(list.c_str());
                    o(";\n");
                    break;
                }
                case 3:
                    o("    sub ");
                    dump_glyphname(sc);
                    o(" from [");
                    dump_glyphnamelist(pst.alternates.c_str());
                    o("];\n");
                    break;
                case 4:
                    o("    sub ");
                    // The direction is reversed here: the entry is stored with the ligature glyph,
                    // so the components are what is matched and sc is the result.
                    dump_glyphnamelist(pst.components.c_str());
                    o(" by ");
                    dump_glyphname(sc);
                    o(";\n");
                    break;
                case 257:
                    o("    pos ");
                    dump_glyphname(sc);
                    putc(' ');
                    dump_valuerecord(&pst.position);
                    o(";\n");
                    break;
                case 258:
                    o("    pos ");
                    dump_glyphname(sc);
                    putc(' ');
                    dump_glyphnamelist(pst.pair_glyph.c_str());
                    putc(' ');
                    dump_valuerecord(&pst.pair_values[0]);
                    o(";\n");
                    break;
                default:
                    break;
                }
            }
            // A font that prefers kerning classes leaves its individual pairs out, the counterpart
            // of the default in kernclass_for_feature_file. The typed entries above are written
            // either way.
            if (sf->preferred_kerning == 1)
                continue;
            for (int vertical = 0; vertical < 2; ++vertical)
                for (const KernPair& kp : vertical ? sc->vkern_pairs : sc->kern_pairs) {
                    // A glyph's pairs may belong to several subtables, and the ones of other
                    // subtables are written with their own block. A pair without a target has no
                    // second glyph to name.
                    if (kp.subtable != sub || !kp.target)
                        continue;
                    o("    pos ");
                    dump_glyphname(sc);
                    putc(' ');
                    if (!kp.adjust) {
                        dump_glyphname(kp.target);
                        o(" %d;\n", int(kp.offset));
                    } else if (!vertical) {
                        // With a device table the short form with one number is not enough, so a
                        // full value record is written. Horizontal kerning changes the x advance,
                        // which is the third number, and its device is therefore the third of the
                        // four. The second glyph gets a record of zeros.
                        o(" < 0 0 %d 0 <device NULL> <device NULL> ", int(kp.offset));
                        dumpdevice(kp.adjust.get());
                        o(" <device NULL>> ");
                        dump_glyphname(kp.target);
                        o(" < 0 0 0 0 >;\n");
                    } else {
                        // Vertical kerning changes the y advance, so both the offset and the
                        // device move to the fourth place.
                        o(" < 0 0 0 %d <device NULL> <device NULL> <device NULL> ", int(kp.offset));
                        dumpdevice(kp.adjust.get());
                        o(" > ");
                        dump_glyphname(kp.target);
                        o(" < 0 0 0 0 >;\n");
                    }
                }
        }
}

// Writes ppem and correction pairs and leaves out sizes whose correction is zero. With first_ppem
// 10, last_ppem 12 and corrections 1, 0, -1 the list reads "10 1,12 -1". A null table, one without
// corrections and one with a reversed range all become the NULL device.
void SfdDumpFeaImpl::dumpdevice(const DeviceTable* dt)
{
    o("<device ");
    if (!dt || !hasCorrections(*dt) || dt->first_ppem > dt->last_ppem) {
        o("NULL>");
        return;
    }
    bool any = false;
    for (int ppem = dt->first_ppem; ppem <= dt->last_ppem; ++ppem) {
        // Corrections are stored from first_ppem on, so the index is the distance from it. The
        // vector may be shorter than the range, in which case the list ends with its last entry.
        const size_t i = size_t(ppem - dt->first_ppem);
        if (i >= dt->corrections.size())
            break;
        const int8_t c = dt->corrections[i];
        if (c == 0)
            continue;
        if (any)
            putc(',');
        o("%d %d", ppem, int(c));
        any = true;
    }
    // All nonzero corrections can lie beyond last_ppem, so the loop may write nothing. NULL then
    // completes the device that was already opened.
    o(any ? ">" : "NULL>");
}

// Writes x and y placement followed by x and y advance. When the record has devices, all four are
// written in the same order, with NULL for empty ones, because a reader tells them apart only by
// position. A null record writes nothing.
void SfdDumpFeaImpl::dump_valuerecord(const PSTValues* vr)
{
    if (!vr)
        return;
    o("<%d %d %d %d", int(vr->x_placement), int(vr->y_placement), int(vr->x_advance), int(vr->y_advance));
    if (const ValDevTab* d = vr->value_devices.get()) {
        for (const DeviceTable* t : {&d->x_adjust, &d->y_adjust, &d->x_advance_adjust, &d->y_advance_adjust}) {
            putc(' ');
            dumpdevice(t);
        }
    }
    putc('>');
}

// A null anchor is written out as the NULL anchor and not skipped, since cursive rules need a
// place for both entry and exit.
void SfdDumpFeaImpl::dump_anchorpoint(const AnchorPoint* ap)
{
    if (!ap) {
        o("<anchor NULL>");
        return;
    }
    // Coordinates are rounded to whole units. In the default rounding mode halves go to the even
    // neighbour, so 10.5 gives 10 and 11.5 gives 12.
    o("<anchor %g %g", std::nearbyint(ap->position.x), std::nearbyint(ap->position.y));
    // An anchor in feature text has either a contour point or devices, not both, so the contour
    // point wins when the anchor has both.
    if (ap->has_tt_point) {
        o(" contourpoint %d", int(ap->tt_point));
    } else if (hasCorrections(ap->x_device) || hasCorrections(ap->y_device)) {
        putc(' ');
        dumpdevice(&ap->x_device);
        putc(' ');
        dumpdevice(&ap->y_device);
    }
    putc('>');
}

// Defines named glyph classes for the two sides and then writes one rule for each pair with a
// nonzero offset. The subtable's number is part of each class name, so number_subtables must have
// run. The counts are cut to the vector sizes, and a negative count means no classes.
void SfdDumpFeaImpl::dump_kernclass(lookup_subtable* sub)
{
    KernClassElem* kc = sub->kern_class;
    const int index = sub->subtable_index;
    const size_t firsts = std::min(size_t(std::max(kc->first_count, 0)), kc->firsts.size());
    const size_t seconds = std::min(size_t(std::max(kc->second_count, 0)), kc->seconds.size());
    // The flag vectors may be shorter than the class lists. A missing flag reads as 0, which
    // leaves the choice to the font's preference.
    auto flagOf = [](const std::vector<int32_t>& v, size_t i) { return i < v.size() ? int(v[i]) : 0; };
    auto filled = [](const std::string& s) { return s.find_first_not_of(' ') != std::string::npos; };
    for (size_t i = 0; i < firsts; ++i)
        if (filled(kc->firsts[i]) && kernclass_for_feature_file(sf, kc, flagOf(kc->first_flags, i))) {
            o("    @kc%d_first_%d = [", index, int(i));
            dump_glyphnamelist(kc->firsts[i].c_str());
            o("];\n");
        }
    for (size_t j = 0; j < seconds; ++j)
        if (filled(kc->seconds[j]) && kernclass_for_feature_file(sf, kc, flagOf(kc->second_flags, j))) {
            o("    @kc%d_second_%d = [", index, int(j));
            dump_glyphnamelist(kc->seconds[j].c_str());
            o("];\n");
        }
    for (size_t i = 0; i < firsts; ++i) {
        // An empty class has no definition above, so its whole row is passed over. Empty second
        // classes are skipped the same way in the inner loop.
        if (!filled(kc->firsts[i]))
            continue;
        for (size_t j = 0; j < seconds; ++j) {
            if (!filled(kc->seconds[j]))
                continue;
            // Offsets are stored row by row, one row per first class. The row length is the
            // declared second_count, not the shortened value, so that the position stays right
            // when names are missing: with second_count 3, first class 2 and second class 1 lie at
            // 7.
            const size_t at = i * size_t(kc->second_count) + j;
            if (at >= kc->offsets.size() || kc->offsets[at] == 0 ||
                !kernclass_for_feature_file(sf, kc, flagOf(kc->offset_flags, at)))
                continue;
            o("    pos @kc%d_first_%d @kc%d_second_%d %d;\n", index, int(i), index, int(j), int(kc->offsets[at]));
        }
    }
}

// Works in two stages. For each anchor class of the subtable it writes either the complete cursive
// rules or the mark class definitions, and for mark attachment it then writes the rules of the
// glyphs that marks attach to. The definitions come first because those rules name the mark
// classes.
void SfdDumpFeaImpl::dump_anchors(lookup_subtable* sub)
{
    const int type = sub->lookup ? sub->lookup->lookup_type : 0;
    const std::vector<SplineFont*> fonts = glyphFonts(sf);
    for (AnchorClass& ac : sf->anchor_classes) {
        if (ac.subtable != sub)
            continue;
        if (type == 259) {
            for (SplineFont* f : fonts)
                for (SplineChar* sc : f->glyphs) {
                    if (!sc)
                        continue;
                    const AnchorPoint* entry = nullptr;
                    const AnchorPoint* exit = nullptr;
                    for (const AnchorPoint& ap : sc->anchor_points)
                        if (ap.anchor_class == &ac) {
                            if (ap.kind == at_centry)
                                entry = &ap;
                            else if (ap.kind == at_cexit)
                                exit = &ap;
                        }
                    // A glyph with only one of the two anchors still gets a rule, with NULL
                    // standing for the other side. Glyphs with neither are passed over.
                    if (!entry && !exit)
                        continue;
                    o("    pos cursive ");
                    dump_glyphname(sc);
                    putc(' ');
                    dump_anchorpoint(entry);
                    putc(' ');
                    dump_anchorpoint(exit);
                    o(";\n");
                }
        } else if (type >= 260 && type <= 262) {
            // Holds each glyph that has a mark anchor in this class, at most once, since the
            // search stops at the first such anchor. The glyph's ticked flag is cleared here and
            // then means that it has been written for this class.
            std::vector<std::pair<SplineChar*, const AnchorPoint*>> marks;
            for (SplineFont* f : fonts)
                for (SplineChar* sc : f->glyphs) {
                    if (!sc)
                        continue;
                    for (const AnchorPoint& ap : sc->anchor_points)
                        if (ap.anchor_class == &ac && ap.kind == at_mark) {
                            marks.emplace_back(sc, &ap);
                            sc->ticked = false;
                            break;
                        }
                }
            for (size_t e = 0; e < marks.size(); ++e) {
                if (marks[e].first->ticked)
                    continue;
                o("  markClass [");
                // Gathers the marks that share an anchor into one definition. With A and B at 100
                // 500 and C at 120 500, the first round writes A and B together, B is then skipped
                // as ticked, and C gets a definition of its own.
                for (size_t k = e; k < marks.size(); ++k)
                    if (!marks[k].first->ticked && sameAnchor(marks[k].second, marks[e].second)) {
                        dump_glyphname(marks[k].first);
                        putc(' ');
                        marks[k].first->ticked = true;
                    }
                o("] ");
                dump_anchorpoint(marks[e].second);
                o(" @");
                dump_ascii(ac.class_name.c_str());
                o(";\n");
            }
        }
    }
    // Cursive rules were written in full above, and there are no base rules to follow.
    if (type == 259)
        return;
    // The flags are left set by the mark definitions, so they are cleared for their second use.
    // From here on ticked means that a glyph has already been written in a base or mark rule.
    for (SplineFont* f : fonts)
        for (SplineChar* sc : f->glyphs)
            if (sc)
                sc->ticked = false;
    // Each attachment point of the first glyph must have a partner in the second with the same
    // class, ligature index and anchor. Mark anchors are ignored, as a glyph may be both a mark
    // and something that marks attach to.
    auto sameBases = [](const SplineChar* a, const SplineChar* b, const lookup_subtable* in) {
        size_t na = 0, nb = 0;
        for (const AnchorPoint& p : b->anchor_points)
            if (inSubtable(p, in) && p.kind != at_mark)
                ++nb;
        for (const AnchorPoint& p : a->anchor_points) {
            if (!inSubtable(p, in) || p.kind == at_mark)
                continue;
            ++na;
            const AnchorPoint* q = nullptr;
            for (const AnchorPoint& c : b->anchor_points)
                if (c.anchor_class == p.anchor_class && c.kind != at_mark && c.lig_index == p.lig_index) {
                    q = &c;
                    break;
                }
            if (!q || !sameAnchor(&p, q))
                return false;
        }
        // The loop only proves that the points of a exist in b. If b had one more point, the loop
        // would pass with na 1 and nb 2, and the shared rule would lose that extra point, so the
        // counts must match too.
        return na == nb;
    };
    auto baseOf = [sub](const SplineChar* sc) -> const AnchorPoint* {
        for (const AnchorPoint& ap : sc->anchor_points)
            if (inSubtable(ap, sub) && (ap.kind == at_basechar || ap.kind == at_basemark))
                return &ap;
        return nullptr;
    };
    for (SplineFont* f : fonts)
        for (size_t gi = 0; gi < f->glyphs.size(); ++gi) {
            SplineChar* g = f->glyphs[gi];
            if (!g || g->ticked)
                continue;
            const AnchorPoint* firstBase = nullptr;
            for (const AnchorPoint& ap : g->anchor_points)
                if (inSubtable(ap, sub) && ap.kind != at_mark) {
                    firstBase = &ap;
                    break;
                }
            if (!firstBase)
                continue;
            o("  pos %s ", type == 260 ? "base" : type == 262 ? "mark" : "ligature");
            if (type == 261) {
                dump_glyphname(g);
                putc(' ');
                // Walks the ligature's components by index until no anchor has a higher one. With
                // anchors on components 0 and 2, round 0 writes its anchor, round 1 writes a NULL
                // anchor to hold the place, and round 2 writes the last and stops.
                for (int k = 0;; ++k) {
                    bool more = false, any = false;
                    for (const AnchorPoint& ap : g->anchor_points) {
                        if (!inSubtable(ap, sub) || ap.kind == at_mark)
                            continue;
                        if (ap.lig_index > k)
                            more = true;
                        if (ap.lig_index == k) {
                            // The separator belongs in front of every component but the first, and
                            // only once per component even if several anchor classes attach to it.
                            if (!any && k != 0)
                                o("\n    ligComponent\n      ");
                            any = true;
                            dump_anchorpoint(&ap);
                            o(" mark @");
                            dump_ascii(ap.anchor_class->class_name.c_str());
                            putc(' ');
                        }
                    }
                    // Skipping an empty component would shift the later anchors to the wrong one,
                    // so it is filled with a NULL anchor as long as later components have anchors.
                    if (!any && more) {
                        if (k != 0)
                            o("\n    ligComponent\n      ");
                        o("<anchor NULL>");
                    }
                    if (!more)
                        break;
                }
            } else {
                putc('[');
                // Glyphs share the statement only when all their attachment points agree: the
                // statement gives each of them every point of the first.
                for (size_t hi = gi; hi < f->glyphs.size(); ++hi) {
                    SplineChar* h = f->glyphs[hi];
                    if (!h || h->ticked || !baseOf(h))
                        continue;
                    if (h == g || sameBases(g, h, sub)) {
                        dump_glyphname(h);
                        putc(' ');
                        h->ticked = true;
                    }
                }
                o("] ");
                bool firstPoint = true;
                for (const AnchorPoint& ap : g->anchor_points) {
                    if (!inSubtable(ap, sub) || ap.kind == at_mark)
                        continue;
                    if (!firstPoint)
                        o("\n\t");
                    firstPoint = false;
                    dump_anchorpoint(&ap);
                    o(" mark @");
                    dump_ascii(ap.anchor_class->class_name.c_str());
                }
            }
            o(";\n");
        }
}

// ---- Nested lookups ----

bool fea_bad_contextual_nestedlookup(SplineFont* sf, FPST_Elem* fpst, OTLookup* lookup)
{
    // Answers true when a lookup called from a contextual rule cannot be spelt out inside that
    // rule and so needs a block to be called by name. The answer depends on the rule format, on
    // the lookup type and, for some types, on the glyph data. No lookup means there is nothing to
    // write.
    if (!lookup)
        return false;
    const int type = lookup->lookup_type;
    const bool glyphFormat = fpst && fpst->format == pst_glyphs;
    if (type == 1) {
        // Spelt out, a rule marks every glyph of its match, so it reads as a single substitution
        // only with one glyph there; a class or coverage needs a substitute for each of its glyphs.
        if (!fpst)
            return false;
        for (const fpst_rule& r : fpst->rules)
            for (const fpst_lookup& e : r.lookups) {
                if (e.lookup != lookup)
                    continue;
                // Each format keeps its match in a field of its own, so the number of matched
                // positions comes from the field that belongs to the format.
                const size_t matched = fpst->format == pst_glyphs ? words(r.names).size()
                                       : fpst->format == pst_class ? r.nclasses.size()
                                                                   : r.ncovers.size();
                if (matched != 1)
                    return true;
                if (fpst->format == pst_glyphs)
                    continue;
                const std::string* list = nullptr;
                if (fpst->format == pst_class) {
                    // The class number comes from the rule and is checked against the class list
                    // before use. An unknown or empty class leaves list null, which counts as not
                    // expressible.
                    const uint16_t c = r.nclasses[0];
                    if (c < fpst->nclass.size() && !fpst->nclass[c].empty())
                        list = &fpst->nclass[c];
                } else {
                    list = &r.ncovers[0];
                }
                if (!list)
                    return true;
                // Every glyph of the class or coverage must have an entry in this lookup. If the
                // class is A and B and only A has a substitute, the answer is true because nothing
                // could be written for B.
                for (const std::string& name : words(*list)) {
                    const SplineChar* sc = SFGetChar(sf, -1, name.c_str());
                    bool found = false;
                    if (sc)
                        for (const PST& pst : sc->pst_list)
                            if (pst.subtable && pst.subtable->lookup == lookup) {
                                found = true;
                                break;
                            }
                    if (!found)
                        return true;
                }
            }
        return false;
    }
    // Pair and cursive data can be spelt out only when the rule names its glyphs one by one.
    if (type == 258 || type == 259)
        return !glyphFormat;
    // The ticked flag of the rule set is filled in by dump_needednestedlookups just before it
    // asks, so that order has to be kept.
    if (type == 4) {
        // Outside glyph rules and rules of single glyphs the ligature spelt out could only be
        // guessed from the lookup.
        return !(glyphFormat || (fpst && fpst->ticked));
    }
    if (type == 257) {
        if (glyphFormat || (fpst && fpst->ticked))
            return false;
        // A single value can stand for the whole lookup only if every glyph gets the same one. The
        // first entry found is the reference, and any entry whose four numbers differ makes a
        // block necessary.
        const PST* reference = nullptr;
        for (SplineFont* f : glyphFonts(sf))
            for (SplineChar* sc : f->glyphs) {
                if (!sc)
                    continue;
                for (const PST& pst : sc->pst_list) {
                    if (!pst.subtable || pst.subtable->lookup != lookup)
                        continue;
                    if (!reference) {
                        reference = &pst;
                    } else if (type == 4) {
                        return true;
                    } else {
                        const PSTValues& a = reference->position;
                        const PSTValues& b = pst.position;
                        if (a.x_placement != b.x_placement || a.y_placement != b.y_placement ||
                            a.x_advance != b.x_advance || a.y_advance != b.y_advance)
                            return true;
                    }
                    break;
                }
            }
        // With no entry at all there is no value to write into the rule, so the lookup has to be
        // called by name.
        return reference == nullptr;
    }
    return true;
}

// Runs before the calling lookup's block is opened and writes those called lookups that its rules
// must refer to by name. Lookups not written here stay without a name, and their effect goes into
// the rule itself.
void SfdDumpFeaImpl::dump_needednestedlookups(OTLookup* otl)
{
    for (lookup_subtable& sub : otl->subtables) {
        FPST_Elem* fpst = sub.fpst;
        if (!fpst)
            continue;
        // Ticked: every match coverage is one glyph, so a ligature's components can be named.
        bool single = fpst->format == pst_coverage;
        if (single)
            for (const fpst_rule& r : fpst->rules)
                for (const std::string& c : r.ncovers)
                    if (words(c).size() != 1)
                        single = false;
        fpst->ticked = single;
        for (fpst_rule& r : fpst->rules) {
            for (fpst_lookup& e : r.lookups) {
                OTLookup* l = e.lookup;
                // A lookup is skipped when a block or a copy of it already exists, since
                // calledName will find that one. This also keeps two rules calling the same lookup
                // from writing it twice.
                if (!l || l->ticked || nestedCopies.count(l))
                    continue;
                // Three reasons for a block: the rule calls more than one lookup, the lookup is
                // called from more than one place, or its effect cannot be spelt out in this rule.
                const bool needed = r.lookups.size() >= 2 || l->nested_use_count > 1 ||
                                    fea_bad_contextual_nestedlookup(sf, fpst, l);
                if (!needed)
                    continue;
                // A lookup without features appears nowhere else in the text, so its normal block
                // can be written here. Going through dump_lookup also ticks it and handles the
                // lookups that it calls itself.
                if (l->features.empty()) {
                    dump_lookup(l);
                } else if (!isApple(l->lookup_type)) {
                    // A lookup with features has its block later, where its place in the lookup
                    // order is; the rule calls a copy without features written here.
                    const std::string name = lookupname(l) + "_nested";
                    // The name is recorded before the block is written, and from then on
                    // calledName prefers it over the lookup's own block, even after that block
                    // exists. The _nested suffix keeps the two block names apart.
                    nestedCopies[l] = name;
                    number_subtables();
                    dump_lookupblock(l, name, nullptr);
                }
            }
        }
    }
}

} // namespace fontforge_sfd
