// Compiled layout data: copying, clearing, used and unused lookups, removal of content and glyphs,
// and one binary table in or out.
#include "tessaron/opentype/FeaBinData.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/FeaChecker.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutBinParser.h"
#include "tessaron/opentype/LayoutBinWriter.h"
#include "tessaron/opentype/VoltTsivData.h"

#include <algorithm>
#include <memory>

namespace otl {

// --- FeaturesData

FeaturesData::~FeaturesData() { delete featureVariations; }

// Both links have to change together: this object and its lookups table each keep their own
// pointer to the store, and a table left on the old one would go on using another record's glyph
// sets. Nothing is copied and ownership stays with the caller, so the store must outlive this
// data.
void FeaturesData::setNamedCoverages(NamedCoverages* store)
{
    namedCoverages = store;
    lookupsTable.namedCoverages = store;
}

// Feature variations are copied by value into a vector of this object's own, so the two sides
// never share the pointer that each destructor deletes. An existing vector is reused, and a source
// without variations frees it. namedCoverages is not assigned here, which lets data be copied
// between records with different stores.
FeaturesData& FeaturesData::operator=(const FeaturesData& other)
{
    if (this == &other)
        return *this;
    scripts = other.scripts;
    lookupsTable = other.lookupsTable;
    if (other.featureVariations) {
        if (!featureVariations)
            featureVariations = new std::vector<FeatureVariationsRecord>;
        *featureVariations = *other.featureVariations;
    } else {
        delete featureVariations;
        featureVariations = nullptr;
    }
    return *this;
}

void FeaturesData::clearAll()
{
    scripts.clear();
    lookupsTable.clearAllLookups();
    delete featureVariations;
    featureVariations = nullptr;
}

// Null and self are refused before clearAll(), because clearing first would empty the very source
// that is about to be copied.
void FeaturesData::addFeaturesData(const FeaturesData* other)
{
    if (!other || other == this)
        return;
    clearAll();
    *this = *other;
}

bool FeaturesData::hasFeatures() const
{
    for (const auto& s : scripts)
        for (const auto& l : s.second.languages)
            if (!l.second.features.empty())
                return true;
    return false;
}

// The count rests on set insertion reporting whether the tag was new. With "kern" under two
// languages and "liga" under one, an empty set gives 2; a second call with the same set gives 0.
uint32_t FeaturesData::getFeatures(std::set<ot::Tag>& tags) const
{
    uint32_t added = 0;
    for (const auto& s : scripts)
        for (const auto& l : s.second.languages)
            for (const auto& f : l.second.features)
                added += tags.insert(f.first).second ? 1 : 0;
    return added;
}

void FeaturesData::getUsedNameIDs(std::set<uint16_t>& ids) const
{
    for (const auto& s : scripts)
        for (const auto& l : s.second.languages)
            for (const auto& f : l.second.features)
                f.second.getUsedNameIDs(ids);
}

ot::Tag FeaturesData::requiredFeature(const ot::Tag& script, const ot::Tag& language) const
{
    auto s = scripts.find(script);
    if (s == scripts.end())
        return ot::Tag();
    // The fallback works in one direction only: asking for "DFLT" may find "dflt", but asking for
    // "dflt" never tries "DFLT". A missing script or language gives a default-constructed tag.
    auto l = s->second.languages.find(language);
    if (l == s->second.languages.end() && language == ot::Tag("DFLT"))
        l = s->second.languages.find(ot::Tag("dflt"));
    return l == s->second.languages.end() ? ot::Tag() : l->second.requiredFeature;
}

void FeaturesData::addScript(const Script& script)
{
    auto it = scripts.find(script.tag);
    // A script already held is merged language by language through addLanguage and keeps its own
    // name. Only a new script takes over the whole language map and the name.
    if (it != scripts.end()) {
        for (const auto& l : script.languages)
            it->second.addLanguage(l.second);
        return;
    }
    Script& s = scripts.createNew(script.tag);
    s.languages = script.languages;
    s.name = script.name;
}

bool FeaturesData::deleteFeature(const ot::Tag& tag)
{
    bool removed = false;
    // The compound assignment does not short-circuit, so every script loses the feature even after
    // the first one has reported a removal.
    for (auto& s : scripts)
        removed |= s.second.deleteFeature(tag);
    if (removed)
        deleteUnusedLookups();
    return removed;
}

bool FeaturesData::deleteScript(const ot::Tag& tag) { return scripts.erase(tag) != 0; }

void FeaturesData::deleteUnusedScripts(const std::set<std::string>& keep)
{
    // Erasing yields the next valid iterator, so the loop must not advance again after it. Lookups
    // that only the erased scripts used stay in the table until deleteUnusedLookups() is called.
    for (auto it = scripts.begin(); it != scripts.end();)
        it = keep.count(it->first.text()) ? std::next(it) : scripts.erase(it);
}

// A zero word in the key means "not restricted" for that part. With a script given, work stays
// inside it, and a script key alone, without a lookup set, erases the whole script. With no
// script, the feature or the lookup set is applied to every language of every script, which is how
// deleteGlyphs() uses it with an empty key.
void FeaturesData::deleteContentData(const TagsUniqueId& key, const std::set<int32_t>* lookups)
{
    if (key.script.word != 0) {
        auto it = scripts.find(key.script);
        if (it == scripts.end())
            return;
        if (key.language.word == 0 && key.feature.word == 0 && !lookups) {
            scripts.erase(it);
            return;
        }
        if (it->second.deleteContentData(key.language, key.feature, lookups) && it->second.languages.empty())
            scripts.erase(it);
        return;
    }
    // A language without a script selects nothing, and a fully empty key without lookups is
    // ignored too, so a default key cannot wipe the table by accident.
    if (key.language.word != 0 || (key.feature.word == 0 && !lookups))
        return;
    for (auto s = scripts.begin(); s != scripts.end();) {
        bool languageRemoved = false;
        auto& languages = s->second.languages;
        for (auto l = languages.begin(); l != languages.end();) {
            // A language goes only when this call removed something from it and left it without
            // features; one that was empty beforehand stays. The same holds for scripts through
            // languageRemoved.
            if (l->second.deleteContentData(key.feature, lookups) && l->second.features.empty()) {
                l = languages.erase(l);
                languageRemoved = true;
            } else {
                ++l;
            }
        }
        s = languageRemoved && languages.empty() ? scripts.erase(s) : std::next(s);
    }
}

void FeaturesData::getUsedLookups(std::set<int32_t>& used) const
{
    for (const auto& s : scripts)
        for (const auto& l : s.second.languages)
            for (const auto& f : l.second.features)
                for (int32_t id : f.second.lookups) {
                    // The number is recorded before the table is asked for it, so a feature entry
                    // with no held lookup is still reported as used.
                    used.insert(id);
                    if (const Lookup* lookup = lookupsTable.get(id))
                        lookup->getUsedLookups(used);
                }
    // The same set is passed for both parameters, so a change to addUsedLookups2 has to allow for
    // its two arguments being one object.
    lookupsTable.addUsedLookups2(used, used);
}

void FeaturesData::getUnusedLookups(std::set<int32_t>& unused) const
{
    std::set<int32_t> used;
    getUsedLookups(used);
    for (const auto& l : lookupsTable.lookups)
        if (!used.count(l.first))
            unused.insert(l.first);
}

void FeaturesData::deleteUnusedLookups()
{
    std::set<int32_t> unused;
    getUnusedLookups(unused);
    if (!unused.empty())
        lookupsTable.deleteLookups(unused);
}

std::set<TagsUniqueId> FeaturesData::getUsingContext(int32_t lookup) const
{
    // Only direct listings in a feature count. A lookup reached solely through a contextual rule
    // gives an empty result, though getUsedLookups() may report it as used.
    std::set<TagsUniqueId> out;
    for (const auto& s : scripts)
        for (const auto& l : s.second.languages)
            for (const auto& f : l.second.features)
                if (std::find(f.second.lookups.begin(), f.second.lookups.end(), lookup) != f.second.lookups.end())
                    out.insert(TagsUniqueId{s.first, l.first, f.first});
    return out;
}

bool FeaturesData::changeLookupID(int32_t id, const std::list<int32_t>& ids)
{
    for (auto& s : scripts)
        for (auto& l : s.second.languages)
            for (auto& f : l.second.features) {
                std::vector<int32_t>& v = f.second.lookups;
                auto it = std::find(v.begin(), v.end(), id);
                if (it == v.end())
                    continue;
                // Replacing 5 by {8, 9} in a feature listing {3, 5, 7} gives {3, 7, 8, 9}. An
                // empty list simply drops the number. The lookups table itself is untouched, and
                // the result is true even if no feature listed the number.
                v.erase(it);
                v.insert(v.end(), ids.begin(), ids.end());
            }
    return true;
}

void FeaturesData::deleteGlyphs(const GlyphIDsSet& glyphs)
{
    // The lookups table answers with the numbers of the lookups it dropped. Features still list
    // those numbers, so they are taken out as well, along with languages and scripts that this
    // leaves empty.
    const std::set<int32_t> deleted = lookupsTable.deleteGlyphs(glyphs);
    if (!deleted.empty())
        deleteContentData(TagsUniqueId(), &deleted);
}

void FeaturesData::deleteAbsentGlyphs(const GlyphOrder& order, bool deleteUnused)
{
    GlyphIDsSet absent;
    lookupsTable.getAbsentGlyphs(absent, order);
    if (!absent.empty())
        deleteGlyphs(absent);
    // Runs after the glyph removal, so lookups that lost their last user through it are collected
    // too.
    if (deleteUnused)
        deleteUnusedLookups();
}

void FeaturesData::generateGlyphNames(ts::Font* font, std::map<unsigned, unsigned>& renames) const
{
    if (!font)
        return;
    for (const auto& s : scripts)
        for (const auto& l : s.second.languages)
            for (const auto& f : l.second.features) {
                const std::string tag = f.first.text();
                if (tag == "aalt")
                    continue;
                // The set is built afresh for each feature, so a lookup shared by two features is
                // visited once under each tag, while renames accumulates over the whole walk.
                std::set<int32_t> used;
                f.second.getUsedLookups(lookupsTable, used);
                for (int32_t id : used)
                    if (const Lookup* lookup = lookupsTable.get(id))
                        for (const LookupSubtable* st : lookup->subtables)
                            st->generateGlyphNames(tag, font, renames);
            }
}

// --- FeaBinData

FeaBinData::FeaBinData(const ts::Font* f, const ts::Style* s)
    : gdef(new GDefTableData(&namedCoverages)), font(f), style(s)
{
    // Linking waits for the body, when all members are constructed; the initializer of gdef takes
    // just the address of the store, which is declared later and does not exist yet.
    linkStores();
}

FeaBinData::~FeaBinData()
{
    // The store is declared after gsub and gpos and is therefore destroyed before them. Clearing
    // both here, and deleting gdef, releases their contents while the store is still alive.
    gsub.clearAll();
    gpos.clearAll();
    delete gdef;
    delete voltData;
}

void FeaBinData::linkStores()
{
    gsub.setNamedCoverages(&namedCoverages);
    gpos.setNamedCoverages(&namedCoverages);
    namedCoverages.gdef = gdef;
    gdef->coveragesStore = &namedCoverages;
}

FeaBinData& FeaBinData::operator=(const FeaBinData& other)
{
    if (this == &other)
        return *this;
    namedCoverages = other.namedCoverages;
    // The store's gdef link must name this record's gdef whatever the assignment above left there,
    // and the layout data copied next needs its links in place. The second call below restores
    // them after the GDEF assignment.
    linkStores();
    gsub = other.gsub;
    gpos = other.gpos;
    *gdef = *other.gdef;
    maxContext = other.maxContext;
    linkStores();
    // Layout taken from another font keeps only what this font can hold.
    if (font != other.font)
        FeaChecker::repairAbsentGlyphs(this);
    return *this;
}

FeaturesData* FeaBinData::table(TableType type)
{
    // GDEF has no FeaturesData and gives null, so callers handle that type themselves or treat
    // null as unsupported.
    return type == GSUB ? &gsub : type == GPOS ? &gpos : nullptr;
}

const FeaturesData* FeaBinData::table(TableType type) const
{
    return type == GSUB ? &gsub : type == GPOS ? &gpos : nullptr;
}

void FeaBinData::clear()
{
    gsub.clearAll();
    gpos.clearAll();
    gdef->clearAll();
    namedCoverages.coverages.clear();
}

void FeaBinData::deleteTable(TableType type)
{
    if (FeaturesData* t = table(type))
        t->clearAll();
    else if (type == GDEF)
        gdef->clearAll();
}

bool FeaBinData::empty() const { return gsub.empty() && gpos.empty() && gdef->empty(); }

bool FeaBinData::hasTable(TableType type) const
{
    if (type == GDEF)
        return !gdef->empty();
    const FeaturesData* t = table(type);
    return t && !t->empty();
}

void FeaBinData::getUsedNameIDs(std::set<uint16_t>& ids) const
{
    gsub.getUsedNameIDs(ids);
    gpos.getUsedNameIDs(ids);
}

bool FeaBinData::loadBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order)
{
    if (type == GDEF)
        return gdef->loadBinaryTable(s, order);
    FeaturesData* target = table(type);
    if (!target)
        return false;
    // A table read over features already held would merge into them: read it apart, then replace.
    std::unique_ptr<FeaturesData> scratch;
    if (target->hasFeatures()) {
        scratch.reset(new FeaturesData);
        scratch->setNamedCoverages(&namedCoverages);
    }
    ot_bin_layout::LayoutBinParser parser;
    loadWarnings.clear();
    // When a scratch object is in use, a failed read returns here with the features held before
    // still intact.
    if (!parser.go(scratch ? scratch.get() : target, s, type, order))
        return false;
    loadWarnings = parser.warnings;
    if (scratch) {
        target->clearAll();
        *target = *scratch;
    }
    // Numbering comes after the replacement so that it applies to the subtables that stay in the
    // target, not to those of the scratch object.
    assignLookupIds(type);
    return true;
}

bool FeaBinData::writeBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order, bool force) const
{
    if (type == GDEF) {
        if (!font)
            return false;
        GDefTableData copy(const_cast<NamedCoverages*>(&namedCoverages));
        copy = *gdef;
        copy.loadFromFont(*font);
        gdef->deleteAbsentGlyphs(order);
        return !copy.empty() && copy.writeBinaryTable(s, order);
    }
    const FeaturesData* source = table(type);
    if (!source)
        return false;
    std::unique_ptr<FeaturesData> copy;
    // The copy is made at most once and only when something has to be pruned, so the second
    // pruning step builds on the result of the first and an already tidy table is written without
    // copying.
    auto makeCopy = [&] {
        if (copy)
            return;
        copy.reset(new FeaturesData);
        copy->setNamedCoverages(const_cast<NamedCoverages*>(&namedCoverages));
        *copy = *source;
    };
    GlyphIDsSet absent;
    source->lookupsTable.getAbsentGlyphs(absent, order);
    if (!absent.empty()) {
        makeCopy();
        copy->deleteGlyphs(absent);
    }
    // Unused lookups are looked for in the pruned copy if there is one, since removing glyphs can
    // take away the feature entries that kept a lookup in use.
    std::set<int32_t> unused;
    (copy ? copy.get() : source)->getUnusedLookups(unused);
    if (!unused.empty()) {
        makeCopy();
        copy->lookupsTable.deleteLookups(unused);
    }
    const FeaturesData* data = copy ? copy.get() : source;
    // Emptiness is judged after pruning, so a table whose whole content was pruned is skipped
    // unless forced.
    if (!force && data->empty())
        return false;
    ot_bin_layout::LayoutBinWriter writer;
    return writer.go(data, s, order);
}

void FeaBinData::assignLookupIds(TableType type)
{
    FeaturesData* t = table(type);
    if (!t)
        return;
    for (auto& l : t->lookupsTable.lookups)
        for (LookupSubtable* st : l.second->subtables)
            st->assignUniquieId(font);
}

void FeaBinData::assignLookupIds()
{
    assignLookupIds(GSUB);
    assignLookupIds(GPOS);
}

void FeaBinData::deleteGlyphs(const std::vector<std::string>& names)
{
    GlyphIDsSet glyphs;
    // Names unknown to the glyph name registry are skipped; the rest are removed from all three
    // tables.
    for (const std::string& n : names)
        if (_names.contains(n))
            glyphs.insert(_names.id(n));
    gsub.deleteGlyphs(glyphs);
    gpos.deleteGlyphs(glyphs);
    gdef->deleteGlyphs(glyphs);
}

bool FeaBinData::replaceGlyph(unsigned from, unsigned to)
{
    // Glyph number 0 is refused on either side. The string overload ends up here as well, while
    // the map overload passes its entries on unfiltered.
    if (!from || !to)
        return false;
    bool changed = gsub.replaceGlyph(from, to);
    changed |= gpos.replaceGlyph(from, to);
    changed |= gdef->replaceGlyph(from, to);
    return changed;
}

bool FeaBinData::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = gsub.replaceGlyph(map);
    changed |= gpos.replaceGlyph(map);
    changed |= gdef->replaceGlyph(map);
    return changed;
}

bool FeaBinData::replaceGlyph(const std::string& from, const std::string& to)
{
    return replaceGlyph(_names.id(from), _names.id(to));
}

} // namespace otl
