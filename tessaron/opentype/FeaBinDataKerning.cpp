// Kerning and anchors from compiled positioning: the "kern" feature to and from the font's
// kerning, kern classes as kerning groups, anchors from mark attachment subtables.
#include "tessaron/opentype/FeaBinData.h"

#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/LpPairFeatureVsKerningConverter.h"
#include "tessaron/opentype/VarDeltaInfo.h"
#include "tessaron/variation/layout_kerning.h"

#include <memory>

namespace otl {

namespace {

// Moves kerning between compiled pair lookups and the font, in both directions. Loading gathers
// the pair lookups behind every "kern" feature; then either each subtable fills the kernings
// itself, or all are flattened into one list of glyph pairs and grouped anew, depending on the
// mode and on glyphs repeated between kern classes. The way back builds one pair lookup and
// attaches it to the default language of two scripts, but only where no "kern" feature exists yet.
// Anchors take a simpler path: each GPOS subtable is asked to write its own into the font.
bool isDefaultLanguage(const ot::Tag& t) { return t == ot::Tag("DFLT") || t == ot::Tag("dflt"); }

} // namespace

// A tag counts in either table and under any script or language, even if the feature lists no
// lookups.
bool FeaBinData::hasFeature(const ot::Tag& tag) const
{
    for (const FeaturesData* t : {&gsub, &gpos})
        for (const auto& s : t->scripts)
            for (const auto& l : s.second.languages)
                if (l.second.features.count(tag))
                    return true;
    return false;
}

// True means that a "kern" feature exists, not that pairs were found: without any pair lookup the
// kernings get nothing and the result is still true.
bool FeaBinData::loadKerningFromKernFeature(const std::vector<ts::Kerning*>& kernings, const KernConvMode& mode,
                                            const std::vector<const VarDeltaInfo*>& deltas) const
{
    const ot::Tag kern("kern");
    if (!hasFeature(kern))
        return false;
    // Scripts and languages often share lookups; the set takes each once and yields them by
    // ascending id.
    std::set<int32_t> ids;
    for (const auto& s : gpos.scripts)
        for (const auto& l : s.second.languages)
            for (const auto& f : l.second.features)
                if (f.first == kern)
                    ids.insert(f.second.lookups.begin(), f.second.lookups.end());
    std::vector<const Lookup*> lookups;
    for (int32_t id : ids)
        if (const Lookup* l = gpos.lookupsTable.get(id))
            if (l->lookupType == GPosPair)
                lookups.push_back(l);
    auto rtl = [](const Lookup* l) { return (l->flag.flags & 0x0001) != 0; };

    bool merge = false;
    if (mode == KernConvClasses || mode == KernConvByFormat) {
        // Reads the named coverages, so kern classes have to be registered before loading; with
        // none registered this is false and only the subtable formats decide.
        merge = findDuplicateGlyphsInKernClasses();
        // Declared outside the lookup loop, so the order is judged across lookups. By format,
        // glyph pairs may precede classes: formats 1, 1, 2 stay as they are, while 1, 2, 1 merges
        // at the third subtable. With KernConvClasses a single format 1 subtable is enough.
        bool seenFormat2 = false;
        for (const Lookup* l : lookups) {
            for (const LookupSubtable* st : l->subtables) {
                const LpPair* p = dynamic_cast<const LpPair*>(st);
                if (!p || merge)
                    continue;
                if (p->format == 2)
                    seenFormat2 = true;
                else if (mode == KernConvClasses || seenFormat2)
                    merge = true;
            }
        }
    }
    if (!merge) {
        for (const Lookup* l : lookups)
            for (const LookupSubtable* st : l->subtables)
                if (const LpPair* p = dynamic_cast<const LpPair*>(st))
                    p->fillFontKerning(kernings, mode, deltas, rtl(l));
        return true;
    }
    // Classes that cannot stay groups as they are: every pair becomes a glyph pair first, then the
    // whole is grouped anew.
    LpPair merged(const_cast<NamedCoverages**>(&gpos.lookupsTable.namedCoverages), 1);
    for (const Lookup* l : lookups)
        for (const LookupSubtable* st : l->subtables) {
            const LpPair* p = dynamic_cast<const LpPair*>(st);
            if (!p)
                continue;
            if (p->format == 2 && p->format2) {
                LpPairFeatureVsKerningConverter::classes2KerningPairs(*p->format2, *merged.format1, rtl(l));
            } else if (p->format1) {
                for (const GPosSpecificPair& q : p->format1->pairs) {
                    // A zero advance kerns nothing, unless it varies: then another master can
                    // still have a value, so the pair stays.
                    if (q.left.xAdvance == 0 && !q.left.hasVariations())
                        continue;
                    GPosSpecificPair copy = q;
                    if (rtl(l) || q.left.xPlacement != 0) {
                        std::swap(copy.first, copy.second);
                        // Swapped here once: the grouping below would swap a moved first glyph again.
                        copy.left.xPlacement = 0;
                    }
                    merged.format1->pairs.push_back(copy);
                }
            }
        }
    // The direction was already settled pair by pair above, hence false here even for
    // right-to-left lookups.
    merged.fillFontKerning(kernings, KernConvClasses, deltas, false);
    return true;
}

bool FeaBinData::loadKerningFromKernFeature(ts::Kerning& kerning, const KernConvMode& mode,
                                            const VarDeltaInfo* delta) const
{
    return loadKerningFromKernFeature(std::vector<ts::Kerning*>{&kerning}, mode, std::vector<const VarDeltaInfo*>{delta});
}

// First and second sides are counted apart: a glyph in one left and one right class is fine, in
// two left classes it is a duplicate. A both-sides class enters both sets. Classes of fewer than
// two glyphs are passed over.
bool FeaBinData::findDuplicateGlyphsInKernClasses() const
{
    std::set<unsigned> firsts, seconds;
    for (const NamedCoverage& c : namedCoverages.coverages) {
        if (!c.kernClass || c.size() < 2)
            continue;
        const bool first = c.kernMode == ts::KernLeft || c.kernMode == ts::KernBothSide;
        const bool second = c.kernMode == ts::KernRight || c.kernMode == ts::KernBothSide;
        for (unsigned g : c.glyphIds) {
            if (first && !firsts.insert(g).second)
                return true;
            if (second && !seconds.insert(g).second)
                return true;
        }
    }
    return false;
}

bool FeaBinData::putKernClassesToFontKerning(const std::vector<ts::Kerning*>& kernings) const
{
    for (ts::Kerning* k : kernings)
        if (k)
            namedCoverages.putKernClassesToFontKerning(k->groups);
    return true;
}

bool FeaBinData::makeKernFeatureFromKerning(const ts::Kerning& kerning)
{
    if (kerning.empty() || hasFeature(ot::Tag("kern")))
        return false;
    Lookup* l = gpos.lookupsTable.createLookup(-1);
    l->tableType = GPOS;
    // Set before createSubtable(), which takes no argument and has only the lookup to tell it the
    // kind; the cast below relies on getting a pair subtable.
    l->lookupType = GPosPair;
    std::unique_ptr<LookupSubtable> st(l->createSubtable());
    LpPair* p = dynamic_cast<LpPair*>(st.get());
    if (!p)
        return false;
    p->loadFontKerning(kerning);
    // 2048 glyph pairs still stay a plain list; from 2049 on they are regrouped into classes.
    if (p->format == 1 && p->pairsCount() > 2048)
        p->moveToFormat2();
    // Ownership passes to the lookup here; until then an early return frees the subtable.
    l->addSubtable(st.release());
    for (const char* script : {"DFLT", "latn"}) {
        Script& s = gpos.scripts.createNew(ot::Tag(script));
        Language* language = nullptr;
        for (auto& entry : s.languages)
            if (isDefaultLanguage(entry.first)) {
                language = &entry.second;
                break;
            }
        if (!language) {
            language = &s.languages[ot::Tag("dflt")];
            language->tag = ot::Tag("dflt");
        }
        // No "kern" existed on entry, so this creates the feature, with the new lookup as its
        // first.
        FeatureTable& f = language->features[ot::Tag("kern")];
        f.tag = ot::Tag("kern");
        f.lookups.push_back(l->id);
    }
    return true;
}

bool FeaBinData::putAnchorsToFontGlyphs() const
{
    const ot::ItemVariationStore* store = gdef->itemVarStore;
    for (const auto& entry : gpos.lookupsTable.lookups) {
        // Restarts for each lookup, so lookup id and position together identify a subtable.
        int32_t index = 0;
        for (const LookupSubtable* st : entry.second->subtables)
            st->putAnchorsToFontGlyphs(parentFont, parentStyle, store, entry.first, index++);
    }
    return true;
}

} // namespace otl
