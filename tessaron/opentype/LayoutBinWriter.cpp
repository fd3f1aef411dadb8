// The binary GSUB/GPOS writer: list order, one FeatureRecord per language feature, plain lookups
// while their subtables fit, extension lookups from the first that does not.
#include "tessaron/opentype/LayoutBinWriter.h"

#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/LayoutBinParser.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <memory>

namespace otl {
namespace ot_bin_layout {

namespace {

bool isDefaultLanguage(const ot::Tag& t) { return t == ot::Tag("DFLT") || t == ot::Tag("dflt"); }

void patch16(ot::Stream* s, uint32_t at, uint32_t value)
{
    if (value >= 0xFFFF)
        throw SubtableOffsetException(1);
    const uint32_t back = currentWritePos(s);
    s->seekp(at);
    s->us(uint16_t(value));
    s->seekp(back);
}

void patch32(ot::Stream* s, uint32_t at, uint32_t value)
{
    const uint32_t back = currentWritePos(s);
    s->seekp(at);
    s->ul(value);
    s->seekp(back);
}

} // namespace

void dumpCurrentTagOffset(ot::Stream* s, const ot::Tag& tag, const unsigned& base, const unsigned& slot)
{
    const uint32_t p = currentWritePos(s);
    const uint32_t distance = p - base;
    if (p < base || distance >= 0xFFFF)
        throw SubtableOffsetException(1);
    s->seekp(slot);
    tag.put(*s);
    s->us(uint16_t(distance));
    s->seekp(p);
}

void LayoutBinWriter::makeOrderIndices()
{
    featureRecords.clear();
    featureIndices.clear();
    lookupIndices.clear();
    for (const auto& s : data->scripts)
        for (const auto& l : s.second.languages)
            for (const auto& f : l.second.features)
                featureRecords.push_back(FeatureTableRecord{s.first, l.first, f.first, &f.second});
    std::stable_sort(featureRecords.begin(), featureRecords.end());
    for (size_t i = 0; i < featureRecords.size(); ++i)
        featureIndices[featureRecords[i].key()] = uint16_t(i);
    uint16_t index = 0;
    for (const auto& l : data->lookupsTable.lookups)
        lookupIndices[l.first] = index++;
}

bool LayoutBinWriter::go(const FeaturesData* d, ot::Stream* s, const GlyphOrder& order)
{
    data = d;
    if (!data)
        return false;
    currentWritePos(s);
    // Each attempt goes to a buffer of its own: a failed or longer first attempt leaves nothing behind.
    auto attempt = [&](std::stringstream& buffer) {
        ot::Stream b(&buffer);
        makeOrderIndices();
        return writeBinaryTable(&b, order);
    };
    auto emit = [&](bool ok, std::stringstream& buffer) {
        if (ok) {
            const std::string bytes = buffer.str();
            s->write(bytes.data(), bytes.size());
        }
        return ok;
    };
    {
        std::stringstream buffer(std::ios::in | std::ios::out | std::ios::binary);
        try {
            return emit(attempt(buffer), buffer);
        } catch (const SubtableOffsetException&) {
        }
    }
    FeaturesData copy;
    copy.setNamedCoverages(d->namedCoverages);
    copy = *d;
    rewriteWriting(copy, lookupIndices, order);
    data = &copy;
    std::stringstream buffer(std::ios::in | std::ios::out | std::ios::binary);
    bool ok = false;
    try {
        ok = attempt(buffer);
    } catch (const SubtableOffsetException&) {
        ok = false;
    }
    data = d;
    return emit(ok, buffer);
}

bool LayoutBinWriter::writeBinaryTable(ot::Stream* s, const GlyphOrder& order)
{
    const uint32_t start = currentWritePos(s);
    for (uint16_t v : {1, 0, 10, 0, 0})
        s->us(v);
    if (!writeScripts(s))
        return false;
    dumpCurrentOffset(s, start, start + 6);
    if (!writeFeatures(s))
        return false;
    dumpCurrentOffset(s, start, start + 8);
    return writeLookups(s, order);
}

bool LayoutBinWriter::writeScripts(ot::Stream* s) const
{
    try {
        const uint32_t listStart = currentWritePos(s);
        s->us(uint16_t(data->scripts.size()));
        for (const auto& sc : data->scripts) {
            sc.first.put(*s);
            s->us(0);
        }
        uint32_t j = 0;
        for (const auto& sc : data->scripts) {
            dumpCurrentTagOffset(s, sc.first, listStart, listStart + 2 + 6 * j++);
            if (!writeScript(s, sc.second))
                return false;
        }
        return true;
    } catch (const ot::Exception&) {
        return false;
    } catch (const SubtableOffsetException&) {
        return false;
    }
}

bool LayoutBinWriter::writeScript(ot::Stream* s, const Script& script) const
{
    std::vector<TagRecord> records;
    const Language* def = nullptr;
    for (const auto& l : script.languages) {
        if (isDefaultLanguage(l.first)) {
            if (!def)
                def = &l.second;
            continue;
        }
        records.push_back(TagRecord{l.first, &l.second});
    }
    const uint32_t scriptStart = currentWritePos(s);
    s->us(def ? uint16_t(4 + 6 * records.size()) : 0);
    s->us(uint16_t(records.size()));
    for (const TagRecord& r : records) {
        r.tag.put(*s);
        s->us(0);
    }
    if (def)
        writeLanguage(s, script.tag, *def);
    for (size_t j = 0; j < records.size(); ++j) {
        dumpCurrentTagOffset(s, records[j].tag, scriptStart, scriptStart + 4 + 6 * uint32_t(j));
        if (!writeLanguage(s, script.tag, *static_cast<const Language*>(records[j].object)))
            return false;
    }
    return true;
}

bool LayoutBinWriter::writeLanguage(ot::Stream* s, const ot::Tag& script, const Language& language) const
{
    s->us(0);
    uint16_t required = 0xFFFF;
    if (language.requiredFeature.word != 0) {
        auto it = featureIndices.find(TagsUniqueId{script, language.tag, language.requiredFeature});
        if (it != featureIndices.end())
            required = it->second;
    }
    s->us(required);
    s->us(uint16_t(language.features.size()));
    for (const auto& f : language.features) {
        auto it = featureIndices.find(TagsUniqueId{script, language.tag, f.first});
        if (it == featureIndices.end())
            throw ot::Exception(21);
        s->us(it->second);
    }
    return true;
}

bool LayoutBinWriter::writeFeatures(ot::Stream* s) const
{
    try {
        if (featureRecords.size() > 0xFFFF)
            return false;
        const uint32_t listStart = currentWritePos(s);
        s->us(uint16_t(featureRecords.size()));
        for (const FeatureTableRecord& r : featureRecords) {
            r.tag.put(*s);
            s->us(0);
        }
        std::vector<uint32_t> starts;
        for (size_t j = 0; j < featureRecords.size(); ++j) {
            const FeatureTableRecord& r = featureRecords[j];
            dumpCurrentTagOffset(s, r.tag, listStart, listStart + 2 + 6 * uint32_t(j));
            starts.push_back(currentWritePos(s));
            s->us(0);
            s->us(uint16_t(r.feature->lookups.size()));
            for (int32_t id : r.feature->lookups) {
                auto it = lookupIndices.find(id);
                if (it == lookupIndices.end())
                    throw ot::Exception(21);
                s->us(it->second);
            }
        }
        for (size_t j = 0; j < featureRecords.size(); ++j)
            if (const FeatureParams* p = featureRecords[j].feature->featureParams) {
                dumpCurrentOffset(s, starts[j], starts[j]);
                p->dumpBin(s);
            }
        return true;
    } catch (const ot::Exception&) {
        return false;
    } catch (const SubtableOffsetException&) {
        return false;
    }
}

void LayoutBinWriter::writeLookupSubtable(ot::Stream* s, const LookupSubtable* st, const LookupNumberMap& indices,
                                          const GlyphOrder& order)
{
    try {
        st->dumpBin(s, indices, order, 0);
    } catch (const SubtableOffsetException& e) {
        throw SubtableOffsetException(e.code);
    }
}

bool LayoutBinWriter::writeLookups(ot::Stream* s, const GlyphOrder& order) const
{
    try {
        const auto& lookups = data->lookupsTable.lookups;
        const int64_t n = int64_t(lookups.size());
        int64_t roomWide = 65535 - (2 + 2 * n);
        for (const auto& l : lookups)
            roomWide -= 6 + 10 * int64_t(l.second->subtables.size());
        const int32_t room = int32_t(std::max<int64_t>(roomWide, INT32_MIN));
        bool overflowed = false;
        uint32_t total = 0;
        std::vector<std::unique_ptr<LookupTable>> tables;
        for (const auto& l : lookups) {
            std::unique_ptr<LookupTable> t(new LookupTable);
            t->lookup = l.second;
            if (!overflowed) {
                ot::Stream b(&t->buffer);
                for (const LookupSubtable* st : l.second->subtables) {
                    t->subtableOffsets.push_back(currentWritePos(&b));
                    writeLookupSubtable(&b, st, lookupIndices, order);
                }
                total += currentWritePos(&b);
                if (total > uint32_t(room)) {
                    // From this lookup on every lookup goes behind extension subtables.
                    overflowed = true;
                    t.reset(new LookupTable);
                    t->lookup = l.second;
                }
            }
            t->useExtension = overflowed;
            tables.push_back(std::move(t));
        }
        std::vector<LookupTable*> raw;
        for (auto& t : tables)
            raw.push_back(t.get());
        return writeLookupsSecondPass(s, raw, order);
    } catch (const ot::Exception&) {
        throw;
    } catch (const SubtableOffsetException&) {
        throw;
    } catch (...) {
        return false;
    }
}

bool LayoutBinWriter::writeLookupsSecondPass(ot::Stream* s, const std::vector<LookupTable*>& tables,
                                             const GlyphOrder& order) const
{
    const TableType table = data->lookupsTable.lookups.empty() ? NoTable
                                                               : data->lookupsTable.lookups.begin()->second->tableType;
    const uint32_t listStart = currentWritePos(s);
    s->us(uint16_t(tables.size()));
    for (size_t j = 0; j < tables.size(); ++j)
        s->us(0);
    std::vector<uint32_t> starts;
    for (size_t j = 0; j < tables.size(); ++j) {
        dumpCurrentOffset(s, listStart, listStart + 2 + 2 * uint32_t(j));
        const LookupTable& t = *tables[j];
        const Lookup& l = *t.lookup;
        const TableType tt = l.tableType != NoTable ? l.tableType : table;
        starts.push_back(currentWritePos(s));
        const uint16_t code = makeLookupTypeCode(l.lookupType, tt);
        s->us(t.useExtension ? uint16_t(tt == GSUB ? 7 : 9) : code);
        s->us(l.flag.flags);
        s->us(uint16_t(l.subtables.size()));
        for (size_t k = 0; k < l.subtables.size(); ++k)
            s->us(0);
        if (l.flag.flags & 0x0010)
            s->us(l.flag.markFilteringSet);
        if (t.useExtension)
            for (size_t k = 0; k < l.subtables.size(); ++k) {
                s->us(1);
                s->us(code);
                s->ul(0);
            }
    }
    for (size_t j = 0; j < tables.size(); ++j) {
        const LookupTable& t = *tables[j];
        if (t.useExtension)
            continue;
        const uint32_t blockStart = currentWritePos(s);
        for (size_t k = 0; k < t.subtableOffsets.size(); ++k)
            patch16(s, starts[j] + 6 + 2 * uint32_t(k), blockStart - starts[j] + t.subtableOffsets[k]);
        const std::string bytes = t.buffer.str();
        s->write(bytes.data(), bytes.size());
    }
    for (size_t j = 0; j < tables.size(); ++j) {
        const LookupTable& t = *tables[j];
        if (!t.useExtension)
            continue;
        const Lookup& l = *t.lookup;
        const uint32_t count = uint32_t(l.subtables.size());
        const uint32_t first = starts[j] + 6 + 2 * count + ((l.flag.flags & 0x0010) ? 2 : 0);
        uint32_t k = 0;
        for (const LookupSubtable* st : l.subtables) {
            const uint32_t ext = first + 8 * k;
            patch16(s, starts[j] + 6 + 2 * k, ext - starts[j]);
            patch32(s, ext + 4, currentWritePos(s) - ext);
            writeLookupSubtable(s, st, lookupIndices, order);
            ++k;
        }
    }
    return true;
}

void LayoutBinWriter::rewriteWriting(FeaturesData& copy, const LookupNumberMap& indices, const GlyphOrder& order) const
{
    std::set<int32_t> marked;
    for (auto& entry : copy.lookupsTable.lookups) {
        Lookup* l = entry.second;
        for (auto it = l->subtables.begin(); it != l->subtables.end();) {
            if ((*it)->tryToBinary(indices, order)) {
                ++it;
                continue;
            }
            std::list<LookupSubtable*> pieces;
            const bool replaced = (*it)->rewriteWriting(pieces, indices, order);
            delete *it;
            it = l->subtables.erase(it);
            if (replaced)
                l->subtables.insert(it, pieces.begin(), pieces.end());
            else
                for (LookupSubtable* p : pieces)
                    delete p;
        }
        if (l->subtables.empty())
            marked.insert(entry.first);
    }
    if (marked.empty())
        return;
    copy.deleteContentData(TagsUniqueId(), &marked);
    copy.lookupsTable.deleteLookups(marked);
}

} // namespace ot_bin_layout
} // namespace otl
