// Single adjustment: both binary formats, runs of equal values as feature text, VOLT and glyph edits.
#include "tessaron/opentype/LpSingle.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <vector>

namespace otl {

// Holds a single adjustment as two parallel lists, where the n-th value belongs to the n-th glyph
// of the coverage, and moves it between binary, feature text, VOLT and XML. The readers repeat a
// shared value for its glyphs to keep the lists in step, and the binary and text writers stop at
// the shorter list. Both readers append values but replace the coverage, so they expect an object
// that has no values yet. A coverage that is a group is written to feature text and VOLT as one
// unit with the first value.
LpSingle::LpSingle(NamedCoverages** link) : LookupSubtable(GPOS, GPosSingle, link), coverage(link) {}

LpSingle::LpSingle(const LpSingle& other) : LookupSubtable(other), coverage(other.namedCoverages) { *this = other; }

// The coverage link is not assigned here; the copy constructor passes the other object's link on
// before it calls this.
LpSingle& LpSingle::operator=(const LpSingle& other)
{
    if (this != &other) {
        tableType = other.tableType;
        lookupType = other.lookupType;
        coverage = other.coverage;
        values = other.values;
    }
    return *this;
}

void LpSingle::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    s->seekg(offset);
    const uint16_t format = s->us();
    const uint16_t coverageOffset = s->us();
    std::list<unsigned> glyphs;
    Coverage::getBinCoverage(glyphs, s, offset + coverageOffset, order);
    coverage.set(glyphs);
    // Reading the coverage moved the stream, so go back to just after the two 16-bit fields
    // already read. Offsets in the subtable count from its start.
    s->seekg(offset + 4);
    const uint16_t valueFormat = s->us();
    if (format == 1) {
        GPosValue v;
        v.getBin(s, currentReadPos(s), offset, valueFormat);
        checkRead(s);
        // Format 1 stores one value for the whole coverage; it is repeated so that glyphs and
        // values stay parallel.
        values.insert(values.end(), glyphs.size(), v);
    } else if (format == 2) {
        const uint16_t count = s->us();
        // A count that differs from the coverage: the glyphs that have values keep them, the
        // others are dropped, and the mismatch is logged.
        const size_t usable = std::min<size_t>(count, glyphs.size());
        // With 5 coverage glyphs and a count of 3, three values are read and the coverage is cut
        // to three glyphs. With 3 glyphs and a count of 5, the last two values are not read.
        for (size_t i = 0; i < usable; ++i) {
            GPosValue v;
            v.getBin(s, currentReadPos(s), offset, valueFormat);
            values.push_back(v);
        }
        checkRead(s);
        if (count != glyphs.size()) {
            ts::eLog << "Layout parsing warning 0009: single positioning has " << glyphs.size()
                     << " coverage glyphs and " << count << " values" << std::endl;
            glyphs.resize(usable);
            coverage.set(glyphs);
        }
    } else {
        throw ot::Exception(26);
    }
}

// Writes format 1 when the values are all equal, unless format 2 is asked for; an empty subtable
// is written as format 2 with a count of 0. Coverage tables list glyphs by ascending index, so p
// gives the sorted order, and values and coverage must both follow it.
void LpSingle::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order, uint16_t format) const
{
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(coverage.size(), values.size()));
    std::vector<uint16_t> indices;
    std::vector<const GPosValue*> vals;
    auto v = values.begin();
    auto g = coverage.glyphs().begin();
    for (uint16_t i = 0; i < n; ++i, ++v, ++g) {
        indices.push_back(order.indexByGlyphID(*g));
        vals.push_back(&*v);
    }
    const std::vector<uint16_t> p = sortIndices(indices);
    uint16_t chosen = 2;
    if (format != 2 && n != 0 && std::all_of(vals.begin(), vals.end(), [&](const GPosValue* x) { return *x == *vals[0]; }))
        chosen = 1;
    const uint32_t start = currentWritePos(s);
    s->us(chosen);
    // Placeholder for the coverage offset, filled in once the position after the values is known.
    s->us(0);
    if (chosen == 1) {
        const uint16_t vf = vals[0]->makeBinFormat();
        s->us(vf);
        DeviceTablesOffsets offsets;
        vals[0]->dumpBinV(s, start, vf, offsets);
        vals[0]->dumpBinD(s, start, vf, offsets);
    } else {
        const uint16_t vf = getCommonValueFormat();
        s->us(vf);
        s->us(n);
        // The value records must lie in one unbroken array, so the device tables they point to
        // follow in a second loop. The offsets saved per record connect the two.
        std::vector<DeviceTablesOffsets> offsets(n);
        for (uint16_t i = 0; i < n; ++i)
            vals[p[i]]->dumpBinV(s, start, vf, offsets[i]);
        for (uint16_t i = 0; i < n; ++i)
            vals[p[i]]->dumpBinD(s, start, vf, offsets[i]);
    }
    dumpCurrentOffset(s, start, start + 2);
    std::vector<uint16_t> sorted;
    for (uint16_t i : p)
        sorted.push_back(indices[i]);
    Coverage::dumpBinCoverage(s, sorted);
}

void LpSingle::dumpFea(std::ostream& out, const LookupsTable*, const NamedLookupsMap*, int32_t indent) const
{
    const size_t m = std::min<size_t>(coverage.size(), values.size());
    if (m == 0)
        return;
    const std::string ind = ts::__ident(static_cast<unsigned long>(std::max(indent, 0)));
    if (coverage.isGroup()) {
        out << ind << "pos ";
        coverage.dumpFeaCoverage(out, Auto);
        out << ' ';
        values.front().dumpFea(out);
        out << ";" << std::endl;
        return;
    }
    // Runs are collected while walking the lists once; only a run that ends at the first glyph goes
    // without brackets, as the positional form has it.
    auto v = values.begin();
    auto g = coverage.glyphs().begin();
    size_t done = 0;
    while (done < m) {
        const GPosValue& value = *v;
        std::list<unsigned> run;
        // Collects neighbours with equal values, so A, B, C with 10, 10, 20 give one statement for
        // A and B and another for C. Equal values that are not adjacent stay in separate
        // statements, which keeps the glyph order.
        while (done < m && *v == value) {
            run.push_back(*g++);
            ++v;
            ++done;
        }
        const bool first = done == run.size();
        out << ind << "pos ";
        Coverage::dumpFeaCoverageGlyphs(run, out, first ? Auto : Always, 0, 65535);
        out << ' ';
        value.dumpFea(out);
        out << ";" << std::endl;
    }
}

void LpSingle::dumpFeaRecord(std::ostream& out, uint16_t index, bool, int32_t indent) const
{
    if (index >= values.size() || index >= coverage.size()) {
        ts::eLog << "Layout exception: " << "index is out of range in single positioning lookup" << std::endl;
        return;
    }
    auto v = values.begin();
    std::advance(v, index);
    dumpFeaRecord(out, coverage.getGlyph(index), *v, false, indent);
}

void LpSingle::dumpFeaRecord(std::ostream& out, unsigned glyph, const GPosValue& value, bool, int32_t indent) const
{
    out << ts::__ident(static_cast<unsigned long>(std::max(indent, 0))) << "pos " << dumpFeaGlyphName(glyph) << ' ';
    value.dumpFea(out);
    out << ";" << std::endl;
}

// Walks both lists together so that a glyph leaves with its value: removing B from A, B, C with 1,
// 2, 3 leaves A, C with 1, 3. The coverage is replaced after the loop, because the loop runs over
// its glyphs, and it stays untouched if nothing matched.
void LpSingle::deleteGlyphs(const GlyphIDsSet& set)
{
    std::list<unsigned> kept;
    bool removed = false;
    auto v = values.begin();
    for (unsigned g : coverage.glyphs()) {
        // A glyph without a value (only other producers make one) is judged by the glyph alone.
        const bool hasValue = v != values.end();
        if (set.contains(g)) {
            removed = true;
            if (hasValue)
                v = values.erase(v);
            continue;
        }
        kept.push_back(g);
        if (hasValue)
            ++v;
    }
    if (removed)
        coverage.set(kept);
}

void LpSingle::getUsedGroups(std::set<unsigned>& groups) const
{
    if (coverage.isGroup())
        groups.insert(coverage.groupId);
}

// The records of a format 2 array share one format and so one size. Combining the bits gives a
// format with room for the fields of all values: 1 and 4 make 5.
uint16_t LpSingle::getCommonValueFormat() const
{
    uint16_t f = 0;
    for (const GPosValue& v : values)
        f |= v.makeBinFormat();
    return f;
}

// With no values the answer is false, not true as all_of alone would give.
bool LpSingle::isOneValue() const
{
    if (values.empty())
        return false;
    return std::all_of(values.begin(), values.end(), [this](const GPosValue& v) { return v == values.front(); });
}

// The returned count says how many copies of the value to add, and a negative one adds none. A
// missing position still adds an empty value, so later values do not slip onto the wrong glyphs.
void LpSingle::getVOLT(const volt::PositionAdjustSingleDefinition& definition, const volt::VoltGlyphNames& names)
{
    std::list<unsigned> glyphs;
    for (const auto& a : definition.adjustments) {
        const int c = names.getGlyphIds(a.first, glyphs);
        GPosValue v;
        if (a.second)
            v.getVOLT(*a.second);
        values.insert(values.end(), size_t(std::max(c, 0)), v);
    }
    coverage.set(glyphs);
}

// Outside a group each glyph gets its own coverage and position, even where neighbours share a
// value. The new objects are handed to the definition as raw pointers.
void LpSingle::dumpVOLT(volt::PositionAdjustSingleDefinition& definition, const volt::VoltGlyphNames& names) const
{
    if (coverage.isGroup()) {
        auto* p = new volt::VoltPosData;
        if (!values.empty())
            values.front().dumpVOLT(*p);
        definition.adjustments.emplace_back(coverage.dumpVOLTCoverage(&names), p);
        return;
    }
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(coverage.size(), values.size()));
    auto v = values.begin();
    auto g = coverage.glyphs().begin();
    for (uint16_t i = 0; i < n; ++i, ++v, ++g) {
        auto* c = new volt::VoltCoverage;
        c->items.push_back(new volt::VoltGlyphName(names.getGlyphName(*g)));
        auto* p = new volt::VoltPosData;
        v->dumpVOLT(*p);
        definition.adjustments.emplace_back(c, p);
    }
}

// The XML is decoded from a compiled subtable and not from the lists, so it shows the binary form,
// with its choice of format and its glyph order.
void LpSingle::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.singlePos(index);
}

} // namespace otl
