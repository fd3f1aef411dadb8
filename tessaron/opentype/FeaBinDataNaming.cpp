// Named glyph sets for feature text: every set the lookups use is registered and counted, kerning
// classes by their use in pairs, then the unnamed sets are named after the features that use them.
#include "tessaron/opentype/FeaBinData.h"

#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LpMarkToBase.h"
#include "tessaron/opentype/LpMarkToLigature.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/LpSingle.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LsMultiple.h"
#include "tessaron/opentype/LsReverseChainedContext.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace otl {

namespace {

// Naming links the arrays and counts uses in the store; the layout itself is not changed, so
// the writers of const data name their sets too.
NamedCoverages& storeOf(const NamedCoverages& store)
{
    return const_cast<NamedCoverages&>(store);
}

// Single substitutions pair their two lists by position, alternate sets are read by index, and
// so are a reverse substitution's input and substitutes. A named class of feature text that is
// loaded ends up among the layout's classes, which keep their glyphs as a set in id order: only a
// list already in that order, without repeats, comes back the same from there. Other lists stay
// written out in their rules, or the text would compile to other substitutions, or not at all.
bool keepsOrderAsSet(const GlyphIDsArr& list)
{
    const std::list<unsigned>& ids = list.glyphs();
    return std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<unsigned>()) == ids.end();
}

void registerContextRules(const FeaBinData& data, LsChainedContext& c, std::list<GlyphIDsArr*>& deferred)
{
    for (Context* rule : c.rules.elements) {
        if (!rule)
            continue;
        for (Coverage* cov : rule->input.elements)
            if (cov)
                data.registerCoverage(cov, true, false);
        for (const CoveragesList* side : {&rule->backtrack, &rule->lookahead})
            for (Coverage* cov : side->elements)
                if (cov)
                    deferred.push_back(cov);
    }
}

} // namespace

void FeaBinData::namingCoverages(NamingMode mode) const
{
    try {
        std::list<GlyphIDsArr*> deferred;
        registerLookupCoverages(gsub.lookupsTable, deferred, mode);
        registerLookupCoverages(gpos.lookupsTable, deferred, mode);
        for (GlyphIDsArr* a : deferred)
            registerCoverage(a, false, false);
        renameGroupsBasedOnUsageInFeatures(true);
    } catch (...) {
        ts::eLog << "Unknown exception: namingCoverages()" << std::endl;
    }
}

void FeaBinData::registerLookupCoverages(const LookupsTable& table, std::list<GlyphIDsArr*>& deferred,
                                         NamingMode mode) const
{
    NamedCoverages& store = storeOf(namedCoverages);
    for (const auto& entry : table.lookups) {
        Lookup* lookup = entry.second;
        if (!lookup)
            continue;
        for (LookupSubtable* st : lookup->subtables) {
            switch (lookup->lookupType) {
            case GPosSingle:
                if (auto* s = dynamic_cast<LpSingle*>(st))
                    if (s->isOneValue())
                        deferred.push_back(&s->coverage);
                break;
            case GPosPair:
                if (auto* p = dynamic_cast<LpPair*>(st))
                    if (p->format == 2 && p->format2)
                        registerKernCoverage(*p->format2);
                break;
            case GPosMarkToBase:
            case GPosMarkToMark:
            case GPosMarkToLigature:
                if (mode == NamingForVolt) {
                    const LpMarkTo* m = dynamic_cast<const LpMarkTo*>(st);
                    if (!m)
                        break;
                    std::list<GlyphIDsArr*> classes;
                    m->getCoveragesByClasses(classes);
                    for (GlyphIDsArr* a : classes) {
                        std::unique_ptr<GlyphIDsArr> owned(a);
                        registerCoverage(a, true, false);
                    }
                    if (auto* b = dynamic_cast<LpMarkToBase*>(st))
                        registerCoverage(&b->baseCoverage, true, false);
                    else if (auto* l = dynamic_cast<LpMarkToLigature*>(st))
                        registerCoverage(&l->ligatureCoverage, true, false);
                }
                break;
            case GPosContext:
            case GPosChainedContext:
            case GSubContext:
            case GSubChainedContext:
                if (auto* c = dynamic_cast<LsChainedContext*>(st))
                    registerContextRules(*this, *c, deferred);
                break;
            case GSubSingle:
                if (auto* s = dynamic_cast<LsSingle*>(st))
                    if (!namedCoverages.settings.simplify_substitution_rules && keepsOrderAsSet(s->coverage) &&
                        keepsOrderAsSet(s->substitutes)) {
                        registerCoverage(&s->coverage, true, false);
                        registerCoverage(&s->substitutes, true, false);
                    }
                break;
            case GSubAlternate:
                if (auto* a = dynamic_cast<LsAlternate*>(st))
                    for (Coverage* set : a->sequences.elements)
                        if (set && keepsOrderAsSet(*set))
                            deferred.push_back(set);
                break;
            case GSubReverseChainedContext:
                if (auto* r = dynamic_cast<LsReverseChainedContext*>(st)) {
                    if (keepsOrderAsSet(r->input) && keepsOrderAsSet(r->substitutes)) {
                        registerCoverage(&r->input, true, false);
                        registerCoverage(&r->substitutes, true, false);
                    }
                    for (const CoveragesList* side : {&r->backtrack, &r->lookahead})
                        for (Coverage* cov : side->elements)
                            if (cov)
                                deferred.push_back(cov);
                }
                break;
            default:
                break;
            }
        }
        const GlyphIDsArr* gdefSets[2] = {nullptr, nullptr};
        if (lookup->flag.flags >> 8)
            gdefSets[0] = lookup->flag.markAttachmentClass(gdef);
        if (lookup->flag.flags & 0x0010)
            gdefSets[1] = lookup->flag.markFilteringSetCoverage(gdef);
        for (const GlyphIDsArr* set : gdefSets)
            if (set)
                store.addGroup(const_cast<GlyphIDsArr*>(set), false, false, std::string(), ts::NoKerningMode, 1)
                    ->gdefGroup = true;
    }
}

void FeaBinData::registerCoverage(GlyphIDsArr* array, bool ordered, bool isGdef) const
{
    if (namedCoverages.settings.noNamedOTClasses && !isGdef)
        return;
    if (!array->groupId && !isGdef && array->glyphs().size() < 2)
        return;
    NamedCoverage* set = storeOf(namedCoverages).addGroup(array, ordered, false, std::string(), ts::NoKerningMode, 1);
    if (isGdef)
        set->gdefGroup = true;
}

void FeaBinData::registerKernCoverage(const LpPairFormat2Impl& impl) const
{
    // Second class 0 stands for every glyph of no class: no kerning class of the font. First
    // class 0 is a class of the coverage like the others.
    std::map<uint16_t, int32_t> firstUse, secondUse;
    for (const GPosClassPair& p : impl.pairs)
        if (!p.left.empty() || !p.right.empty()) {
            ++firstUse[p.first];
            ++secondUse[p.second];
        }
    NamedCoverages& store = storeOf(namedCoverages);
    for (const auto& c : impl.classesLeft.classes)
        if (c.second && c.second->glyphs().size() >= 2)
            store.addKernClass(c.second, ts::KernLeft, std::string(), firstUse[c.first]);
    for (const auto& c : impl.classesRight.classes)
        if (c.first != 0 && c.second && c.second->glyphs().size() >= 2)
            store.addKernClass(c.second, ts::KernRight, std::string(), secondUse[c.first]);
}

void FeaBinData::renameGroupsBasedOnUsageInFeatures(bool keepNames) const
{
    std::map<unsigned, std::set<ot::Tag>> setTags;
    for (const FeaturesData* t : {&gsub, &gpos}) {
        std::map<int32_t, std::set<ot::Tag>> lookupTags;
        for (const auto& s : t->scripts)
            for (const auto& l : s.second.languages)
                for (const auto& f : l.second.features) {
                    std::set<int32_t> used;
                    f.second.getUsedLookups(t->lookupsTable, used);
                    for (int32_t id : used)
                        lookupTags[id].insert(f.first);
                }
        for (const auto& entry : t->lookupsTable.lookups) {
            auto tags = lookupTags.find(entry.first);
            if (tags == lookupTags.end() || !entry.second)
                continue;
            std::set<unsigned> groups;
            entry.second->getUsedGroups(groups);
            for (unsigned g : groups)
                setTags[g].insert(tags->second.begin(), tags->second.end());
        }
    }
    NamedCoverages& store = storeOf(namedCoverages);
    // A position rule reads a class named like these words as the word itself ("pos @mark -10"
    // as a mark attachment), so classes named after the mark feature get a number instead.
    std::unordered_set<std::string> inUse = {"base", "cursive", "ligature", "mark"};
    if (keepNames)
        for (const NamedCoverage& c : store.coverages)
            if (!c.name.empty())
                inUse.insert(c.name);
    for (NamedCoverage& c : store.coverages) {
        if (c.empty() || (keepNames && !c.name.empty()))
            continue;
        std::string name;
        auto tags = setTags.find(c.id);
        if (c.kernClass) {
            name = ts::KerningGlyphGroup::makeUniqueGroupName(2, c.kernMode,
                                                             ts::GlyphGroup::genMainGlyphName(c.glyphIds, nullptr),
                                                             nullptr);
        } else if (tags != setTags.end() && !tags->second.empty()) {
            for (const ot::Tag& tag : tags->second) {
                // Spaces of a tag (" RQD" is one fonts use) cannot stand in a class name.
                std::string text = tag.text();
                text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
                name += (name.empty() ? "" : "_") + text;
            }
        } else {
            name = "class_" + _names.name(c.glyphIds.front());
        }
        c.name = ts::GlyphGroup::makeSureUniqueGroupName(name, inUse, false);
        inUse.insert(c.name);
    }
}

} // namespace otl
