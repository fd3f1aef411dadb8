// The binary GSUB/GPOS reader: header, LookupList, FeatureList, ScriptList and FeatureVariations,
// each list in its own guarded step.
#include "tessaron/opentype/LayoutBinParser.h"

#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <istream>
#include <sstream>

namespace otl {
namespace ot_bin_layout {

namespace {

// Reads a binary GSUB or GPOS table into the caller's layout data. The lists are read in the order
// of their dependencies: lookups give table indexes their ids, features keep raw lookup indexes,
// scripts turn those into ids for each language, and variations use both. Each list catches its
// own read errors and returns a code, so damage in one becomes a warning and the next is still
// tried. The id map and feature list are shared parser state, filled by one step and used by the
// later ones.
const char* tableName(TableType t) { return t == GSUB ? "GSUB" : t == GPOS ? "GPOS" : "layout"; }

// A failed read between steps must not stop the next list, which starts with its own seek.
void resetInput(ot::Stream* s)
{
    // Clears end-of-file and failed-read flags only. A stream marked bad stays so, since clearing
    // the flag would not repair it.
    if (s->in && !s->in->bad())
        s->in->clear();
    if (s->out && !s->out->bad())
        s->out->clear();
}

ot::Tag blankTag() { return ot::Tag("    "); }

} // namespace

// One enumeration serves both tables, with GSUB types moved up by 10: GPOS 2 stays 2, while GSUB 4
// becomes 14. Types outside the table's range give NoLookupType.
LookupType makeLookupType(uint16_t openTypeType, TableType table)
{
    if (table == GPOS && openTypeType >= 1 && openTypeType <= 9)
        return LookupType(openTypeType);
    if (table == GSUB && openTypeType >= 1 && openTypeType <= 8)
        return LookupType(10 + openTypeType);
    return NoLookupType;
}

// Inverse of makeLookupType, so 14 with GSUB gives 4. A type that belongs to the other table gives
// 0.
uint16_t makeLookupTypeCode(LookupType type, TableType table)
{
    if (table == GPOS && type >= 1 && type <= 9)
        return uint16_t(type);
    if (table == GSUB && type >= 11 && type <= 18)
        return uint16_t(type - 10);
    return 0;
}

int LayoutBinParser::catchException(const ot::Exception& e) { return e.code; }

void LayoutBinParser::warn(const std::string& text)
{
    warnings.push_back(text);
    ts::eLog << "Layout parsing warning: " << tableName(type_) << ' ' << text << std::endl;
}

// True means only that a target was given; damage to the lists shows in the warnings. The state of
// an earlier run is cleared first, so a parser can be used again.
bool LayoutBinParser::go(FeaturesData* target, ot::Stream* s, TableType type, const GlyphOrder& order)
{
    data = target;
    if (!data)
        return false;
    features.clear();
    lookupIds.clear();
    warnings.clear();
    loadBinaryTable(s, type, order);
    return true;
}

bool LayoutBinParser::loadBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order)
{
    type_ = type;
    s->seekg(0, std::ios::end);
    const std::streamoff end = s->tellg();
    // If the size is unknown the length is 0, and then every offset checked against it is refused.
    length_ = end < 0 ? 0 : uint64_t(end);
    s->seekg(0);
    const uint16_t major = s->us();
    const uint16_t minor = s->us();
    const uint16_t scriptList = s->us();
    const uint16_t featureList = s->us();
    const uint16_t lookupList = s->us();
    // The variations offset exists only from minor version 1 on. In a 1.0 table these bytes
    // already belong to something else.
    const uint32_t variations = major && minor ? s->ul() : 0;
    // Without features nothing could reach a lookup, so the lookups are not read either.
    if (!featureList)
        return true;
    auto step = [&](const char* list, int code) {
        if (code)
            warn(std::string("lists were damaged: the ") + list + " stopped with error " + std::to_string(code) +
                 "; what came before it is kept");
        resetInput(s);
    };
    if (lookupList)
        step("LookupList", getLookups(s, lookupList, type, order));
    step("FeatureList", getFeatures(s, featureList));
    step("ScriptList", getScripts(s, scriptList));
    if (variations)
        step("FeatureVariations", getFeatureVariationsTable(s, variations));
    return true;
}

int LayoutBinParser::getLookups(ot::Stream* s, uint32_t offset, TableType type, const GlyphOrder& order)
{
    uint16_t count = 0;
    uint16_t i = 0;
    std::map<int, unsigned> unsupported; // lookup type -> subtables not kept
    int code = 0;
    try {
        s->seekg(offset);
        count = s->us();
        // Every lookup is created before the first one is read, because a contextual lookup may
        // name a later one by index. It also lets features resolve their indexes after a damaged
        // lookup stops the loop.
        for (uint16_t k = 0; k < count; ++k) {
            Lookup* l = data->lookupsTable.createLookup(-1);
            l->tableType = type;
            lookupIds[k] = l->id;
        }
        for (; i < count; ++i) {
            // Subtable reads move the stream, so each turn seeks again. Entry 3 stands at offset +
            // 2 + 6, after the count and three 2-byte offsets.
            s->seekg(offset + 2 + 2 * uint32_t(i));
            const uint32_t lookupStart = offset + s->us();
            Lookup* l = data->lookupsTable.get(lookupIds[i]);
            if (!l)
                continue;
            s->seekg(lookupStart);
            const LookupType first = makeLookupType(s->us(), type);
            l->lookupType = first;
            // An unknown type ends the whole list, not just this lookup.
            if (first == NoLookupType)
                throw ot::Exception(26);
            l->flag.flags = s->us();
            l->flag.markFilteringSet = 0;
            const uint16_t subtables = s->us();
            const uint32_t arrayStart = lookupStart + 6;
            // Taken from the type first read, since the loop below overwrites the lookup's type
            // with the real one and later subtables must still be treated as extensions.
            const bool extension = first == GPosExtension || first == GSubExtension;
            for (uint16_t k = 0; k < subtables; ++k) {
                s->seekg(arrayStart + 2 * uint32_t(k));
                // Kept in 64 bits so that adding an extension offset cannot wrap before the length
                // check.
                uint64_t position = uint64_t(lookupStart) + s->us();
                if (extension) {
                    s->seekg(uint32_t(position));
                    if (s->us() != 1)
                        throw ot::Exception(26);
                    l->lookupType = makeLookupType(s->us(), type);
                    // The extension offset counts from the extension subtable itself: a lookup at
                    // 100 with a subtable offset of 20 and an extension offset of 5000 gives 5120.
                    position += s->ul();
                    // A 32-bit offset can point anywhere, even wrap around to the table's start.
                    if (position >= length_)
                        throw ot::Exception(2);
                }
                LookupSubtable* st = l->createSubtable();
                // An unsupported subtable is counted for the warning after the loop and skipped,
                // so the rest of the lookup is still read.
                if (!st) {
                    if (l->lookupType != NoLookupType)
                        ++unsupported[l->lookupType];
                    continue;
                }
                // Until addSubtable takes it, the subtable belongs to this loop and must be
                // deleted on any exception. The rethrow then ends the list.
                try {
                    st->getBin(s, uint32_t(position), lookupIds, order);
                } catch (...) {
                    delete st;
                    throw;
                }
                l->addSubtable(st);
            }
            // With this flag bit set, the mark filtering set index follows the last subtable
            // offset.
            if (l->flag.flags & 0x0010) {
                s->seekg(arrayStart + 2 * uint32_t(subtables));
                l->flag.markFilteringSet = s->us();
            }
        }
    } catch (const ot::Exception& e) {
        code = e.code;
        // A zero count means the failure came before any lookup was known, so there is none to
        // name.
        if (count)
            warn("lookup " + std::to_string(i) + " of " + std::to_string(count) +
                 " could not be read; it and the lookups after it are kept empty");
    }
    for (const auto& u : unsupported)
        warn(std::to_string(u.second) + " subtables of lookup type " +
             std::to_string(makeLookupTypeCode(LookupType(u.first), type)) + " are not kept");
    return code;
}

int LayoutBinParser::getFeatures(ot::Stream* s, uint32_t offset)
{
    try {
        s->seekg(offset);
        const uint16_t count = s->us();
        // All records are read first, because getFeature seeks away from the record array.
        std::vector<std::pair<ot::Tag, uint16_t>> records;
        for (uint16_t i = 0; i < count; ++i) {
            ot::Tag tag;
            tag.get(*s);
            records.emplace_back(tag, s->us());
        }
        for (const auto& r : records) {
            // The position in this vector is the index that scripts and variations use. The
            // feature is added before its body is read, and a failed body does not remove it, so
            // later indexes still match.
            features.emplace_back(r.first == blankTag() ? ot::Tag("REQD") : r.first);
            getFeature(s, offset + r.second, features.back());
        }
    } catch (const ot::Exception& e) {
        return e.code;
    }
    return 0;
}

// Stores lookup indexes as they stand in the table; the callers translate them through the id map.
// On failure the lookups read so far remain.
int LayoutBinParser::getFeature(ot::Stream* s, uint32_t offset, FeatureTable& feature)
{
    try {
        s->seekg(offset);
        const uint16_t params = s->us();
        const uint16_t count = s->us();
        feature.lookups.clear();
        for (uint16_t i = 0; i < count; ++i)
            feature.lookups.push_back(s->us());
        if (params)
            getFeatureParams(s, offset + params, feature);
    } catch (const ot::Exception& e) {
        return e.code;
    }
    return 0;
}

void LayoutBinParser::getFeatureParams(ot::Stream* s, uint32_t offset, FeatureTable& feature)
{
    FeatureParams* p = FeatureParams::createFeatureParams(FeatureParams::typeForTag(feature.tag.text()));
    if (!p)
        return;
    // Attached before it is read, so the feature already holds the object if getBin throws.
    feature.setParams(p);
    p->getBin(s, offset);
}

int LayoutBinParser::getScripts(ot::Stream* s, uint32_t offset)
{
    try {
        s->seekg(offset);
        const uint16_t count = s->us();
        for (uint16_t i = 0; i < count; ++i) {
            s->seekg(offset + 2 + 6 * uint32_t(i));
            ot::Tag tag;
            tag.get(*s);
            const uint32_t scriptStart = offset + s->us();
            // A blank script tag is taken as the default script, unless a script with a blank tag
            // already exists.
            if (!data->scripts.count(tag) && tag == blankTag())
                tag = ot::Tag("DFLT");
            Script& script = data->scripts.createNew(tag);
            s->seekg(scriptStart);
            const uint16_t defaultLangSys = s->us();
            if (defaultLangSys) {
                Language* def = nullptr;
                // An existing default language is reused under either spelling, so no second one
                // appears beside it.
                for (auto& l : script.languages)
                    if (l.first == ot::Tag("DFLT") || l.first == ot::Tag("dflt")) {
                        def = &l.second;
                        break;
                    }
                if (!def) {
                    def = &script.languages[ot::Tag("dflt")];
                    def->tag = ot::Tag("dflt");
                }
                getLanguage(s, scriptStart + defaultLangSys, *def);
            }
            // Reading the default language moved the stream, so this returns to the language
            // count.
            s->seekg(scriptStart + 2);
            const uint16_t languages = s->us();
            for (uint16_t j = 0; j < languages; ++j) {
                // Records are 6 bytes, a tag and an offset, after a 4-byte script header; record 2
                // is at scriptStart + 16.
                s->seekg(scriptStart + 4 + 6 * uint32_t(j));
                ot::Tag lt;
                lt.get(*s);
                const uint16_t lo = s->us();
                Language& language = script.languages[lt];
                language.tag = lt;
                getLanguage(s, scriptStart + lo, language);
            }
        }
    } catch (const ot::Exception& e) {
        return e.code;
    }
    return 0;
}

void LayoutBinParser::getLanguage(ot::Stream* s, uint32_t offset, Language& language)
{
    s->seekg(offset);
    s->us(); // lookupOrderOffset, reserved
    const uint16_t required = s->us();
    const uint16_t count = s->us();
    language.requiredFeature = ot::Tag();
    // 0xFFFF means no required feature, and an index past the feature list is treated the same
    // way.
    const bool hasRequired = required != 0xFFFF && required < features.size();
    if (hasRequired)
        language.requiredFeature = features[required].tag;
    bool requiredListed = false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t index = s->us();
        if (index < features.size()) {
            addFeatureToLanguage(language, index);
            requiredListed |= index == required;
        }
    }
    // A required feature need not stand among the feature indexes; kept as a tag alone, its lookups
    // would be unused and left out of the next write.
    if (hasRequired && !requiredListed)
        addFeatureToLanguage(language, required);
}

void LayoutBinParser::addFeatureToLanguage(Language& language, uint16_t featureIndex)
{
    FeatureTable& record = features[featureIndex];
    // Records sharing a tag merge within a language, their lookups appended in the order of the
    // indexes.
    auto it = language.features.find(record.tag);
    if (it == language.features.end()) {
        it = language.features.emplace(record.tag, FeatureTable(record.tag)).first;
        it->second.featureParams = record.featureParams;
        // The pointer moves to the language's feature, so two tables never hold the same object.
        record.featureParams = nullptr;
    }
    for (int32_t raw : record.lookups) {
        auto id = lookupIds.find(uint16_t(raw));
        // An index without a lookup stops the ScriptList; scripts and languages already read stay.
        if (id == lookupIds.end())
            throw ot::Exception(21);
        it->second.lookups.push_back(id->second);
    }
}

int LayoutBinParser::getFeatureVariationsTable(ot::Stream* s, uint32_t offset)
{
    delete data->featureVariations;
    // Allocated before the first read, so even a damaged table leaves a valid vector.
    data->featureVariations = new std::vector<FeatureVariationsRecord>;
    try {
        s->seekg(offset);
        s->us();
        s->us();
        const uint32_t count = s->ul();
        std::vector<std::pair<uint32_t, uint32_t>> offsets;
        // Each record is read before it is kept: a count larger than the table ends at its last byte.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t conditions = s->ul();
            offsets.emplace_back(conditions, s->ul());
        }
        // Sized in advance, so if a record fails, it keeps what was read and those after it stay
        // empty.
        data->featureVariations->resize(offsets.size());
        for (size_t r = 0; r < offsets.size(); ++r) {
            FeatureVariationsRecord& record = (*data->featureVariations)[r];
            const uint64_t conditionSet = uint64_t(offset) + offsets[r].first;
            const uint64_t substitution = uint64_t(offset) + offsets[r].second;
            if (conditionSet >= length_ || substitution >= length_)
                throw ot::Exception(2);
            s->seekg(uint32_t(conditionSet));
            const uint16_t conditionCount = s->us();
            std::vector<uint32_t> conditionOffsets;
            for (uint16_t c = 0; c < conditionCount; ++c)
                conditionOffsets.push_back(s->ul());
            for (uint32_t co : conditionOffsets) {
                const uint64_t at = conditionSet + co;
                if (at >= length_)
                    throw ot::Exception(2);
                s->seekg(uint32_t(at));
                s->us(); // format
                ConditionSet c;
                c.axisIndex = s->us();
                // Axis values are signed fixed-point numbers with 14 fraction bits: 16384 gives
                // 1.0, 8192 gives 0.5 and -16384 gives -1.0.
                c.minValue = s->s() / 16384.0;
                c.maxValue = s->s() / 16384.0;
                record.conditions.push_back(c);
            }
            s->seekg(uint32_t(substitution));
            s->us();
            s->us();
            const uint16_t substitutions = s->us();
            // Collected before use, since getFeature moves the stream.
            std::vector<std::pair<uint16_t, uint32_t>> alternates;
            for (uint16_t k = 0; k < substitutions; ++k) {
                const uint16_t index = s->us();
                alternates.emplace_back(index, s->ul());
            }
            for (const auto& a : alternates) {
                if (a.first >= features.size())
                    continue; // like a LangSys, an index past the FeatureList names nothing
                const uint64_t at = substitution + a.second;
                if (at >= length_)
                    throw ot::Exception(2);
                // Created with the original feature's tag, because getFeature picks the parameter
                // format by tag.
                FeatureTable alternate(features[a.first].tag);
                const bool isRclt = alternate.tag == ot::Tag("rclt");
                // getFeature returns its error instead of throwing, so it is thrown again here to
                // stop the list.
                if (int code = getFeature(s, uint32_t(at), alternate))
                    throw ot::Exception(code);
                for (int32_t raw : alternate.lookups) {
                    auto id = lookupIds.find(uint16_t(raw));
                    if (id == lookupIds.end())
                        continue;
                    const Lookup* l = data->lookupsTable.get(id->second);
                    // Only single substitutions can be written as glyph-to-glyph entries. Those
                    // read through an extension count too, as getLookups stored their real type.
                    if (!l || l->tableType != GSUB || l->lookupType != GSubSingle)
                        continue;
                    for (const LookupSubtable* st : l->subtables) {
                        const LsSingle* single = dynamic_cast<const LsSingle*>(st);
                        if (!single)
                            continue;
                        auto in = single->coverage.glyphs().begin();
                        auto out = single->substitutes.glyphs().begin();
                        // Coverage and substitutes are walked in step and end with the shorter
                        // list. A glyph substituted again by a later lookup takes the later
                        // result.
                        for (; in != single->coverage.glyphs().end() && out != single->substitutes.glyphs().end();
                             ++in, ++out)
                            record.substitutions[_names.name(*in)] = FeatureVariationDest{_names.name(*out), isRclt};
                    }
                }
            }
        }
    } catch (const ot::Exception& e) {
        return e.code;
    }
    return 0;
}

} // namespace ot_bin_layout
} // namespace otl
