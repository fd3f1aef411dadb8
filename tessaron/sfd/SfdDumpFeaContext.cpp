// Feature-file text of SFD contextual rule sets: class definitions and one statement per rule,
// naming the called lookups that have blocks and spelling out the others where the syntax allows.
#include "tessaron/sfd/SfdDumpFea.h"

#include <algorithm>
#include <cstring>

namespace fontforge_sfd {

namespace {

// In a CID font the glyphs sit in the subfonts, so those are returned, with null entries left out;
// otherwise the result is the font itself. The pointers are borrowed from sf, which must not be
// null.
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

// Gives an empty string for a list without names, which callers test for before they look a glyph
// up.
std::string firstWord(const std::string& text)
{
    const std::vector<std::string> w = words(text);
    return w.empty() ? std::string() : w[0];
}

// A PST without a subtable belongs to no lookup, so it is passed over instead of being
// dereferenced.
bool belongs(const PST& pst, const OTLookup* lookup)
{
    return pst.subtable && pst.subtable->lookup == lookup;
}

// Takes a null glyph and gives null back, so the result of SFGetChar can be passed in unchecked.
// With several PSTs of the lookup, the first in the glyph's list wins.
const PST* firstPst(const SplineChar* sc, const OTLookup* lookup)
{
    if (sc)
        for (const PST& pst : sc->pst_list)
            if (belongs(pst, lookup))
                return &pst;
    return nullptr;
}

// The substitute a single substitution gives the glyph.
const std::string* substitute(const SplineChar* sc, const OTLookup* lookup)
{
    const PST* pst = firstPst(sc, lookup);
    if (!pst)
        return nullptr;
    // A single substitution keeps its target in variant, while other kinds are read from
    // components. The pointer leads into the glyph's own PST, so it holds only as long as that
    // list is left unchanged.
    return pst->kind == pst_substitution ? &pst->variant : &pst->components;
}

// The lookup in force at one match position, with offset counting the positions since its entry. A
// null lookup means that nothing acts there.
struct Applied {
    OTLookup* lookup = nullptr;
    int offset = 0;
};

// The lookup acting at match position p: the nearest entry at or before p, at p itself or, for a
// ligature (whose match runs on) or a pair (whose second glyph follows), further back.
Applied lookupAt(const fpst_rule& rule, int p)
{
    // The last entry that fits is kept, so the entries must already be in seq order, which
    // dump_contextpst sees to; of two entries with the same seq the later one wins. With a
    // ligature at 0 and a single substitution at 2, position 1 gives the ligature at offset 1,
    // position 2 the substitution, and position 3 nothing.
    const fpst_lookup* at = nullptr;
    for (const fpst_lookup& e : rule.lookups)
        if (e.seq <= p)
            at = &e;
    // An entry without a lookup still hides those before it: an earlier ligature is not carried on
    // past it.
    if (!at || !at->lookup)
        return {};
    const int d = p - at->seq;
    if (d == 0)
        return {at->lookup, 0};
    // A ligature reaches any distance until the next entry, but a pair covers just one glyph after
    // its own, so a pair at 0 acts at 0 and 1 and not at 2.
    if (at->lookup->lookup_type == 4 || (at->lookup->lookup_type == 258 && d == 1))
        return {at->lookup, d};
    return {};
}

// Null components accept any PST of the lookup. Otherwise the text must be equal character for
// character, so callers build it with joined, which puts one space between names. The first glyph
// in font order is returned.
SplineChar* firstGlyphWith(SplineFont* sf, const OTLookup* lookup, const std::string* components)
{
    for (SplineFont* f : glyphFonts(sf))
        for (SplineChar* sc : f->glyphs) {
            if (!sc)
                continue;
            for (const PST& pst : sc->pst_list)
                if (belongs(pst, lookup) && (!components || pst.components == *components))
                    return sc;
        }
    return nullptr;
}

// Rebuilds a list with single spaces: f, f, i from index 1 gives "f i". A start at or past the end
// gives an empty string.
std::string joined(const std::vector<std::string>& w, size_t from)
{
    std::string out;
    for (size_t i = from; i < w.size(); ++i)
        out += (i > from ? " " : "") + w[i];
    return out;
}

} // namespace

// The result points either into the first glyph's PST list or at scratch, so it must not outlive
// scratch or a change to that list. Glyph PSTs are tried first and therefore win over a kerning
// pair for the same two glyphs.
const PST* pst_from_pos_pair_lookup(SplineFont* sf, OTLookup* lookup, const char* first, const char* second,
                                    PST* scratch)
{
    if (!sf || !lookup || !first || !second || !scratch)
        return nullptr;
    SplineChar* a = SFGetChar(sf, -1, first);
    if (!a)
        return nullptr;
    for (const PST& pst : a->pst_list)
        if (belongs(pst, lookup) && pst.kind == pst_pair && pst.pair_glyph == second)
            return &pst;
    // Needed only from here on: pair PSTs name their second glyph, while kerning pairs point to
    // it.
    SplineChar* b = SFGetChar(sf, -1, second);
    if (!b)
        return nullptr;
    // Horizontal pairs are searched before vertical ones, and the pass that finds the pair decides
    // which advance receives the offset.
    for (int vertical = 0; vertical < 2; ++vertical)
        for (const KernPair& kp : vertical ? a->vkern_pairs : a->kern_pairs)
            if (kp.subtable && kp.subtable->lookup == lookup && kp.target == b) {
                // Both halves are cleared first, since scratch may hold an earlier result. A
                // horizontal offset of -40 then leaves x_advance -40 on the first glyph and zero
                // everywhere else.
                for (PSTValues& v : scratch->pair_values) {
                    v.x_placement = v.y_placement = v.x_advance = v.y_advance = 0;
                    v.value_devices.reset();
                }
                (vertical ? scratch->pair_values[0].y_advance : scratch->pair_values[0].x_advance) = kp.offset;
                return scratch;
            }
    return nullptr;
}

// Writes the value that a positioning lookup gives one glyph of a rule, for lookups that have no
// block to call. Lookup types other than 257 and 258 write nothing, and neither does a glyph
// without a matching value.
void SfdDumpFeaImpl::dump_inline_value(OTLookup* lookup, int offset, const char* glyph, const char* prev,
                                       const char* next)
{
    switch (lookup->lookup_type) {
    case 258: {
        // Declared outside the branches because pst may point to it when the value is written
        // below.
        PST scratchPst;
        const PST* pst = nullptr;
        // Both halves of a pair ask for the same two glyphs in the same order. For A V at
        // positions 0 and 1, offset 0 looks up A with its next glyph V and writes the first value;
        // offset 1 looks up the previous glyph A with V and writes the second.
        if (offset == 1 && prev)
            pst = pst_from_pos_pair_lookup(sf, lookup, prev, glyph, &scratchPst);
        else if (offset == 0 && next)
            pst = pst_from_pos_pair_lookup(sf, lookup, glyph, next, &scratchPst);
        if (pst) {
            putc(' ');
            dump_valuerecord(&pst->pair_values[offset == 1 ? 1 : 0]);
        }
        break;
    }
    case 257:
        if (const PST* pst = firstPst(SFGetChar(sf, -1, glyph), lookup)) {
            putc(' ');
            dump_valuerecord(&pst->position);
        }
        break;
    default:
        break;
    }
}

// Writes the class definitions first, because the rules refer to them by name, and then one
// statement per rule. The subtable must have an fpst.
void SfdDumpFeaImpl::dump_contextpst(lookup_subtable* sub)
{
    FPST_Elem* fpst = sub->fpst;
    // Types up to 255 are written as substitutions and those above as positioning; a subtable
    // without a lookup counts as 0 and so becomes a substitution.
    const int type = sub->lookup ? sub->lookup->lookup_type : 0;
    const int index = sub->subtable_index;
    if (fpst->format == pst_class) {
        // Lets one loop serve the three class tables: numbers picks the member of a rule that
        // holds its class numbers for the same table.
        struct Part {
            const std::vector<std::string>* classes;
            int count;
            const char* word;
            std::vector<uint16_t> fpst_rule::*numbers;
        };
        // These words become part of the class names, and dump_contextpstclass spells the same
        // names in its own formats, so both must change together. Class 2 of the back table in
        // subtable 3 is @cc3_back_2.
        const Part parts[] = {{&fpst->nclass, fpst->nccnt, "match", &fpst_rule::nclasses},
                              {&fpst->bclass, fpst->bccnt, "back", &fpst_rule::bclasses},
                              {&fpst->fclass, fpst->fccnt, "ahead", &fpst_rule::fclasses}};
        for (const Part& part : parts) {
            // The declared count may differ from the number of stored lists, and the smaller one
            // keeps the index within the vector.
            const int count = std::min<int>(part.count, int(part.classes->size()));
            for (int i = 0; i < count; ++i) {
                const std::string& list = (*part.classes)[size_t(i)];
                if (!list.empty()) {
                    o("    @cc%d_%s_%d = [", index, part.word, i);
                    dump_glyphnamelist(list.c_str());
                    o("];\n");
                } else if (i == 0) {
                    // An empty class 0 stands for the glyphs in no other class. Since that list
                    // can be long, it is written only when some rule uses class 0 in this table.
                    bool used = false;
                    for (const fpst_rule& r : fpst->rules)
                        for (uint16_t c : r.*part.numbers)
                            used = used || c == 0;
                    if (used) {
                        o("    @cc%d_%s_%d = [", index, part.word, i);
                        // With a null lookup the glyphs themselves are listed, not their
                        // substitutes.
                        dump_fpst_everythingelse(*part.classes, count, nullptr);
                        o("];\n");
                    }
                }
            }
        }
    }
    for (fpst_rule& r : fpst->rules) {
        // lookupAt relies on this order, and the "by" clauses follow it too. The sort is stable,
        // so entries at the same position keep their order; it changes the rule in place.
        std::stable_sort(r.lookups.begin(), r.lookups.end(),
                         [](const fpst_lookup& a, const fpst_lookup& b) { return a.seq < b.seq; });
        // A rule without lookup entries is an exception to later rules and is written with
        // "ignore". Type 8 carries its result in replacements instead, so that text decides there.
        const bool hasEntries = !r.lookups.empty();
        if (type == 8)
            o(!r.replacements.empty() ? "    reversesub " : "    ignore reversesub ");
        else if (type <= 255)
            o(hasEntries ? "    sub " : "    ignore sub ");
        else
            o(hasEntries ? "    pos " : "    ignore pos ");
        switch (fpst->format) {
        case pst_glyphs:
            dump_contextpstglyphs(sub, &r);
            break;
        case pst_class:
            dump_contextpstclass(sub, &r, !hasEntries);
            break;
        default:
            dump_contextpstcoverage(sub, &r, !hasEntries);
            break;
        }
    }
}

// Each match position is one glyph, so values and anchors can be taken from exactly that glyph.
// Words of the match count from 0, as seq does.
void SfdDumpFeaImpl::dump_contextpstglyphs(lookup_subtable* sub, fpst_rule* rule)
{
    const int type = sub->lookup ? sub->lookup->lookup_type : 0;
    std::vector<std::string> back = words(rule->back);
    if (!back.empty()) {
        // The names before the match are stored in the opposite order to the one written: "c b a"
        // comes out as "a b c".
        std::reverse(back.begin(), back.end());
        dump_glyphnamelist(joined(back, 0).c_str());
        putc(' ');
    }
    const std::vector<std::string> match = words(rule->names);
    bool named = false;
    for (size_t p = 0; p < match.size(); ++p) {
        const Applied a = lookupAt(*rule, int(p));
        if (!a.lookup) {
            dump_glyphbyname(match[p].c_str());
            o("' ");
            continue;
        }
        OTLookup* l = a.lookup;
        const std::string* called = calledName(l);
        // These keywords have to stand before the glyph, and only when the lookup is spelt out in
        // place; a call by name comes after the glyph instead.
        if (!called) {
            if (l->lookup_type == 262)
                o("mark ");
            else if (l->lookup_type == 259)
                o("cursive ");
        }
        dump_glyphbyname(match[p].c_str());
        putc('\'');
        if (called) {
            o(" lookup %s ", called->c_str());
            // One call by name is enough to drop the "by" clause below, as the called lookups then
            // do the replacing.
            named = true;
        } else if (l->lookup_type == 259) {
            // Only anchors whose class belongs to this lookup count. Either pointer stays null
            // when the glyph lacks that anchor, and is passed on like that.
            const AnchorPoint* entry = nullptr;
            const AnchorPoint* exit = nullptr;
            if (const SplineChar* sc = SFGetChar(sf, -1, match[p].c_str()))
                for (const AnchorPoint& ap : sc->anchor_points)
                    if (ap.anchor_class && ap.anchor_class->subtable && ap.anchor_class->subtable->lookup == l) {
                        if (ap.kind == at_centry)
                            entry = &ap;
                        else if (ap.kind == at_cexit)
                            exit = &ap;
                    }
            putc(' ');
            dump_anchorpoint(entry);
            putc(' ');
            dump_anchorpoint(exit);
            putc(' ');
        } else {
            dump_inline_value(l, a.offset, match[p].c_str(), p > 0 ? match[p - 1].c_str() : nullptr,
                              p + 1 < match.size() ? match[p + 1].c_str() : nullptr);
        }
        putc(' ');
    }
    if (!rule->fore.empty()) {
        dump_glyphnamelist(rule->fore.c_str());
        putc(' ');
    }
    // Only substitutions have a "by" clause; positioning values were already written beside their
    // glyphs.
    if (!rule->lookups.empty() && type <= 255 && !named) {
        o(" by ");
        for (const fpst_lookup& e : rule->lookups) {
            if (!e.lookup || e.seq < 0 || size_t(e.seq) >= match.size())
                continue;
            const int t = e.lookup->lookup_type;
            if (t == 4) {
                // The ligature is found by its components, taken from seq to the end of the match:
                // for "a f i" with seq 1 the text is "f i".
                const std::string text = joined(match, size_t(e.seq));
                if (const SplineChar* lig = firstGlyphWith(sf, e.lookup, &text))
                    dump_glyphname(lig);
                putc(' ');
            } else if (t == 1) {
                if (const std::string* s = substitute(SFGetChar(sf, -1, match[size_t(e.seq)].c_str()), e.lookup))
                    dump_glyphbyname(s->c_str());
            } else if (const std::string* called = calledName(e.lookup)) {
                o("<lookup %s> ", called->c_str());
            }
        }
    }
    o(";\n");
}

void SfdDumpFeaImpl::dump_contextpstclass(lookup_subtable* sub, fpst_rule* rule, int in_ignore)
{
    FPST_Elem* fpst = sub->fpst;
    const int type = sub->lookup ? sub->lookup->lookup_type : 0;
    const int index = sub->subtable_index;
    // Null for a class number out of range as well as for an empty list, so callers test just one
    // thing.
    auto classList = [fpst](uint16_t c) -> const std::string* {
        return c < fpst->nccnt && c < fpst->nclass.size() && !fpst->nclass[c].empty() ? &fpst->nclass[c] : nullptr;
    };
    // One glyph stands in for its whole class when a value is looked up. Positions outside the
    // match give an empty string, which is how the ends of the match are recognised.
    auto firstOf = [&](size_t p) -> std::string {
        if (p >= rule->nclasses.size())
            return {};
        const std::string* list = classList(rule->nclasses[p]);
        return list ? firstWord(*list) : std::string();
    };
    for (uint16_t c : rule->bclasses)
        o("@cc%d_back_%d ", index, int(c));
    bool named = false;
    for (size_t p = 0; p < rule->nclasses.size(); ++p) {
        const uint16_t c = rule->nclasses[p];
        if (p == 0 && !classList(c))
            continue;
        o("@cc%d_match_%d", index, int(c));
        const Applied a = in_ignore || rule->lookups.empty() ? Applied{} : lookupAt(*rule, int(p));
        putc('\'');
        if (a.lookup) {
            if (const std::string* called = calledName(a.lookup)) {
                o(" lookup %s", called->c_str());
                named = true;
            } else {
                // The value written for the class is the one its first glyph has, and for a pair
                // the neighbouring classes are represented by their first glyphs too.
                const std::string g = firstOf(p);
                const std::string prev = p > 0 ? firstOf(p - 1) : std::string();
                const std::string next = firstOf(p + 1);
                if (!g.empty())
                    dump_inline_value(a.lookup, a.offset, g.c_str(), prev.empty() ? nullptr : prev.c_str(),
                                      next.empty() ? nullptr : next.c_str());
            }
        }
        putc(' ');
    }
    for (uint16_t c : rule->fclasses)
        o("@cc%d_ahead_%d ", index, int(c));
    if (!rule->lookups.empty() && type <= 255 && !named) {
        o(" by ");
        for (const fpst_lookup& e : rule->lookups) {
            if (e.lookup) {
                const int t = e.lookup->lookup_type;
                if (t == 4) {
                    // With classes there is no single component text to compare, so the first
                    // glyph having any PST of the lookup is taken.
                    if (const SplineChar* lig = firstGlyphWith(sf, e.lookup, nullptr))
                        dump_glyphname(lig);
                } else if (t == 1 && e.seq >= 0 && size_t(e.seq) < rule->nclasses.size()) {
                    // The replacement list runs parallel to the matched class, glyph by glyph. For
                    // a class "a b c" where b has no substitute, NULL is written in second place
                    // so that c keeps its own partner.
                    putc('[');
                    if (const std::string* list = classList(rule->nclasses[size_t(e.seq)])) {
                        for (const std::string& name : words(*list)) {
                            const std::string* s = substitute(SFGetChar(sf, -1, name.c_str()), e.lookup);
                            if (s)
                                dump_glyphbyname(s->c_str());
                            else
                                o("NULL");
                            putc(' ');
                        }
                    } else {
                        // A class without a list is replaced by walking the font in the same order
                        // as when its definition was written, so the two lists correspond entry by
                        // entry.
                        dump_fpst_everythingelse(fpst->nclass, std::min<int>(fpst->nccnt, int(fpst->nclass.size())),
                                                 e.lookup);
                    }
                    putc(']');
                }
            }
            putc(' ');
        }
    }
    o(";\n");
}

void SfdDumpFeaImpl::dump_contextpstcoverage(lookup_subtable* sub, fpst_rule* rule, int in_ignore)
{
    FPST_Elem* fpst = sub->fpst;
    const int type = sub->lookup ? sub->lookup->lookup_type : 0;
    // Counts down, so the last stored cover is written first. The test comes before the decrement,
    // so an empty list ends at once without the unsigned index wrapping.
    for (size_t i = rule->bcovers.size(); i-- > 0;) {
        putc('[');
        dump_glyphnamelist(rule->bcovers[i].c_str());
        o("] ");
    }
    bool named = false;
    for (size_t p = 0; p < rule->ncovers.size(); ++p) {
        putc('[');
        dump_glyphnamelist(rule->ncovers[p].c_str());
        putc(']');
        putc('\'');
        const Applied a = in_ignore || rule->lookups.empty() ? Applied{} : lookupAt(*rule, int(p));
        if (a.lookup) {
            if (const std::string* called = calledName(a.lookup)) {
                o(" lookup %s", called->c_str());
                named = true;
            } else {
                const std::string g = firstWord(rule->ncovers[p]);
                const std::string prev = p > 0 ? firstWord(rule->ncovers[p - 1]) : std::string();
                const std::string next = p + 1 < rule->ncovers.size() ? firstWord(rule->ncovers[p + 1]) : std::string();
                if (!g.empty())
                    dump_inline_value(a.lookup, a.offset, g.c_str(), prev.empty() ? nullptr : prev.c_str(),
                                      next.empty() ? nullptr : next.c_str());
            }
        }
        putc(' ');
    }
    for (const std::string& c : rule->fcovers) {
        putc('[');
        dump_glyphnamelist(c.c_str());
        o("] ");
    }
    if (type == 8) {
        o(" by ");
        // A space means more than one name, and only then are brackets needed to make a glyph
        // class.
        if (rule->replacements.find(' ') != std::string::npos) {
            putc('[');
            dump_glyphnamelist(rule->replacements.c_str());
            putc(']');
        } else {
            dump_glyphnamelist(rule->replacements.c_str());
        }
    } else if (!rule->lookups.empty() && type <= 255 && !named) {
        o(" by ");
        for (const fpst_lookup& e : rule->lookups) {
            if (!e.lookup)
                continue;
            const int t = e.lookup->lookup_type;
            if (t == 4) {
                const SplineChar* lig = nullptr;
                // When ticked is set, the covers joined with spaces must equal the ligature's
                // components, which can fit only if each cover holds a single name. Otherwise any
                // glyph of the lookup is accepted.
                if (fpst->ticked) {
                    const std::string text = joined(rule->ncovers, 0);
                    lig = firstGlyphWith(sf, e.lookup, &text);
                } else {
                    lig = firstGlyphWith(sf, e.lookup, nullptr);
                }
                if (lig)
                    dump_glyphname(lig);
            } else if (t == 1 && e.seq >= 0 && size_t(e.seq) < rule->ncovers.size()) {
                putc('[');
                // An estimate of the text already on the line, not a measured column. With names
                // of ten letters it goes 40, 51, 62, 73; the fourth name would reach 83, so a new
                // line starts before it and the count restarts at 8.
                int width = 40;
                for (const std::string& name : words(rule->ncovers[size_t(e.seq)])) {
                    const std::string* s = substitute(SFGetChar(sf, -1, name.c_str()), e.lookup);
                    const int len = s ? int(s->size()) : 4;
                    if (width + len >= 81) {
                        o("\n\t");
                        width = 8;
                    }
                    if (s)
                        dump_glyphbyname(s->c_str());
                    else
                        o("NULL");
                    putc(' ');
                    width += len + 1;
                }
                putc(']');
            }
        }
    }
    o(";\n");
}

// Lists the glyphs found in none of the classes from 1 up, or their substitutes when a lookup is
// given. It uses the ticked flag of the glyphs as working space, so earlier marks are lost and the
// new ones remain afterwards.
void SfdDumpFeaImpl::dump_fpst_everythingelse(const std::vector<std::string>& classes, int class_count,
                                              OTLookup* lookup)
{
    const std::vector<SplineFont*> fonts = glyphFonts(sf);
    const bool cid = !sf->subfonts.empty();
    for (SplineFont* f : fonts)
        for (SplineChar* sc : f->glyphs)
            if (sc)
                sc->ticked = false;
    // Starts at 1 because class 0 is the one being worked out. Names that SFGetChar does not find
    // are passed over.
    for (int i = 1; i < class_count && size_t(i) < classes.size(); ++i)
        for (const std::string& name : words(classes[size_t(i)]))
            if (SplineChar* sc = SFGetChar(sf, -1, name.c_str()))
                sc->ticked = true;
    int width = 8;
    // Holds the place of a glyph without a substitute, so that the list stays as long as the class
    // it replaces.
    auto null = [&]() {
        if (cid ? width >= 69 : width > 66) {
            o("\n\t");
            width = 8;
        }
        o("NULL ");
        width += 5;
    };
    for (SplineFont* f : fonts)
        for (SplineChar* sc : f->glyphs) {
            if (!sc || sc->ticked)
                continue;
            // In a CID font the index printed must be that of the substitute, so its name is
            // turned back into a glyph below; elsewhere the name alone is enough.
            const SplineChar* written = sc;
            std::string name = sc->name;
            if (lookup) {
                const std::string* s = substitute(sc, lookup);
                if (!s) {
                    null();
                    continue;
                }
                name = *s;
                if (cid) {
                    written = SFGetChar(sf, -1, name.c_str());
                    if (!written) {
                        null();
                        continue;
                    }
                }
            }
            if (cid) {
                if (width >= 69) {
                    o("\n\t");
                    width = 8;
                }
                // CID glyphs are written by number, and each is counted as 8 columns however many
                // digits it has.
                o("\\%d ", int(written->glyph_index));
                width += 8;
            } else {
                // Breaks before a name that would pass column 70: at width 60 a name of 11 letters
                // makes 71, so it moves to a new line, which then stands at 8 + 11 + 2 = 21. The 2
                // covers the backslash and the space.
                if (width + int(name.size()) > 70) {
                    o("\n\t");
                    width = 8;
                }
                o("\\%s ", name.c_str());
                width += int(name.size()) + 2;
            }
        }
}

} // namespace fontforge_sfd
