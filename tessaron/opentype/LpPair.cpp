// Pair adjustment: both binary formats, glyph edits and the queries of the lookup interface.
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>

namespace otl {

namespace {

// Reads, writes and edits pair adjustment in its two forms: format 1 lists pairs of glyphs, format
// 2 lists pairs of classes. LpPair owns the implementation that matches its format field and
// forwards calls to it. Both writers first work out one value format for each side, write
// fixed-size records with it, and add device data and offsets afterwards. Glyphs are kept in
// memory by ID and turned into font indices through GlyphOrder only when binary data is read or
// written.
unsigned valueRecordFields(uint16_t format)
{
    unsigned n = 0;
    // Each set bit stands for one 16-bit field, so format 0x0005 gives 2 fields, or 4 bytes.
    for (unsigned b = 0; b < 12; ++b)
        n += (format >> b) & 1;
    return n;
}

// A subtable states one value format per side for all its records, so the formats of the single
// values are united: 0x0004 and 0x0001 give 0x0005. Without pairs the result is 0.
template <class Pairs> uint16_t commonFormat(const Pairs& pairs, bool left)
{
    uint16_t f = 0;
    for (const auto& p : pairs)
        f |= (left ? p.left : p.right).makeBinFormat();
    return f;
}

} // namespace

// ---- format 1 ----

uint16_t LpPairFormat1Impl::getCommonValueFormatLeft() const { return commonFormat(pairs, true); }
uint16_t LpPairFormat1Impl::getCommonValueFormatRight() const { return commonFormat(pairs, false); }

// Works in two passes: the first adds up the pair counts of all PairSets, the second reads the
// records once the total is accepted. Pairs are appended in the order of the coverage. The format
// word was already consumed by LpPair::getBin, so reading begins at offset + 2.
void LpPairFormat1Impl::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    // A hostile table can point every PairSet at one large PairSet; past this many pairs it is refused
    // rather than expanded into memory. Real fonts stay far below it.
    const uint64_t maxPairs = uint64_t(1) << 21;
    s->seekg(offset + 2);
    const uint16_t coverageOffset = s->us();
    std::list<unsigned> coverage;
    Coverage::getBinCoverage(coverage, s, offset + coverageOffset, order);
    // Reading the coverage moved the stream, so it is set back to the field after the coverage
    // offset.
    s->seekg(offset + 4);
    const uint16_t format1 = s->us();
    const uint16_t format2 = s->us();
    const uint16_t setCount = s->us();
    std::vector<uint16_t> setOffsets(setCount);
    for (uint16_t i = 0; i < setCount; ++i)
        setOffsets[i] = s->us();
    std::vector<uint16_t> counts(setCount);
    uint64_t total = 0;
    for (uint16_t i = 0; i < setCount; ++i) {
        s->seekg(offset + setOffsets[i]);
        counts[i] = s->us();
        total += counts[i];
    }
    if (total > maxPairs)
        throw ot::Exception(26);
    // The counts are not checked against the data yet: reserve no more than a modest amount up front.
    pairs.reserve(pairs.size() + size_t(std::min<uint64_t>(total, 65536)));
    // One record: the second glyph and both values.
    const uint32_t recordSize = 2 + 2 * (valueRecordFields(format1) + valueRecordFields(format2));
    // PairSet i belongs to the i-th covered glyph, so this iterator advances once per set,
    // including sets without pairs.
    auto first = coverage.begin();
    for (uint16_t i = 0; i < setCount; ++i) {
        // PairSets beyond the coverage have no first glyph of their own: they are read for glyph 0.
        const unsigned firstGlyph = first != coverage.end() ? *first : 0;
        if (first != coverage.end())
            ++first;
        const uint32_t setStart = offset + setOffsets[i];
        for (uint32_t k = 0; k < counts[i]; ++k) {
            // The address is computed for each record instead of relying on where the last read
            // ended. With one field on the left and none on the right a record takes 4 bytes, so
            // record 2 starts 10 bytes into its PairSet.
            const uint32_t at = setStart + 2 + k * recordSize;
            s->seekg(at);
            const unsigned second = order.glyphIDByIndex(s->us());
            GPosValue v1, v2;
            // Device offsets in this format count from the PairSet, not from the subtable. The
            // second value begins where reading the first one ended.
            v1.getBin(s, at + 2, setStart, format1);
            v2.getBin(s, currentReadPos(s), setStart, format2);
            pairs.emplace_back(firstGlyph, second, v1, v2);
        }
    }
    checkRead(s);
}

// Groups the pairs into one PairSet per first glyph, writes equal sets only once, then adds device
// data and, last of all, the coverage.
void LpPairFormat1Impl::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order) const
{
    std::vector<PairSet> sets;
    for (const GPosSpecificPair& p : pairs) {
        // Grouping goes by font index, not by ID, so pairs of one first glyph may lie anywhere in
        // the list and still end up in one set.
        const uint16_t f = order.indexByGlyphID(p.first);
        auto it = std::find_if(sets.begin(), sets.end(), [f](const PairSet& ps) { return ps.firstIndex == f; });
        if (it == sets.end()) {
            sets.emplace_back(f);
            it = sets.end() - 1;
        }
        it->records.emplace_back(order.indexByGlyphID(p.second), p.left, p.right);
    }
    // OpenType wants the records of a PairSet ordered by second glyph, since they are searched by
    // it. The comparison of whole sets below also depends on a common order.
    for (PairSet& ps : sets)
        std::sort(ps.records.begin(), ps.records.end());
    std::vector<uint16_t> firsts;
    for (const PairSet& ps : sets)
        firsts.push_back(ps.firstIndex);
    // w lists the positions of the sets by ascending first glyph; from here on k counts in that
    // order, and sets[w[k]] is the set behind offset slot k.
    const std::vector<uint16_t> w = LookupSubtable::sortIndices(firsts);

    const uint16_t f1 = getCommonValueFormatLeft(), f2 = getCommonValueFormatRight();
    const uint32_t start = currentWritePos(s);
    // The fixed header takes 10 bytes, which is why slot k lies at start + 10 + 2 * k. The
    // coverage offset at byte 2 is filled in at the end.
    s->us(1);
    s->us(0);
    s->us(f1);
    s->us(f2);
    s->us(static_cast<uint16_t>(sets.size()));
    for (size_t i = 0; i < sets.size(); ++i)
        s->us(0);

    // Compares record by record, so it finds equal sets only after their records have been sorted.
    // The first glyph is left out on purpose of the comparison: it is what may differ between sets
    // that share data.
    auto identical = [](const PairSet& a, const PairSet& b) {
        if (a.records.size() != b.records.size())
            return false;
        for (size_t i = 0; i < a.records.size(); ++i)
            if (a.records[i].index != b.records[i].index || a.records[i].value1 != b.records[i].value1 ||
                a.records[i].value2 != b.records[i].value2)
                return false;
        return true;
    };
    // written holds the offset stored in each slot, and shared marks the slots that point to the
    // data of an earlier set.
    std::vector<uint16_t> written(w.size(), 0);
    std::vector<bool> shared(w.size(), false);
    std::vector<uint32_t> setStarts(w.size(), 0);
    std::vector<std::vector<std::pair<DeviceTablesOffsets, DeviceTablesOffsets>>> devices(w.size());
    for (size_t k = 0; k < w.size(); ++k) {
        const PairSet& ps = sets[w[k]];
        const uint32_t slot = start + 10 + 2 * uint32_t(k);
        bool found = false;
        // Only sets with data of their own are compared, because a shared one equals an earlier
        // set already tried. If sets 0, 2 and 5 are equal, slots 2 and 5 both receive the offset
        // of set 0.
        for (size_t j = 0; j < k && !found; ++j)
            if (!shared[j] && identical(sets[w[j]], ps)) {
                const uint32_t here = currentWritePos(s);
                // The slot lies behind the write position, so the stream goes back to fill it and
                // then returns to the end to continue.
                s->seekp(slot);
                s->us(written[j]);
                s->seekp(here);
                written[k] = written[j];
                shared[k] = true;
                found = true;
            }
        if (found)
            continue;
        setStarts[k] = currentWritePos(s);
        dumpCurrentOffset(s, start, slot);
        // The same distance that was just patched into the slot, kept for later sets that turn out
        // equal.
        written[k] = static_cast<uint16_t>(setStarts[k] - start);
        s->us(static_cast<uint16_t>(ps.records.size()));
        for (const PairValueRecord& r : ps.records) {
            s->us(r.index);
            // dumpBinV gives back in d1 and d2 what dumpBinD needs later to complete the device
            // offsets of these two values.
            DeviceTablesOffsets d1, d2;
            r.value1.dumpBinV(s, setStarts[k], f1, d1);
            r.value2.dumpBinV(s, setStarts[k], f2, d2);
            devices[k].emplace_back(d1, d2);
        }
    }
    // Device data waits until all PairSets are out, because the records of a set must follow each
    // other at a fixed size. Shared sets are skipped: their values exist only once, in the set
    // they point to.
    for (size_t k = 0; k < w.size(); ++k) {
        if (shared[k])
            continue;
        const PairSet& ps = sets[w[k]];
        for (size_t r = 0; r < ps.records.size(); ++r) {
            ps.records[r].value1.dumpBinD(s, setStarts[k], f1, devices[k][r].first);
            ps.records[r].value2.dumpBinD(s, setStarts[k], f2, devices[k][r].second);
        }
    }
    // The coverage lists the first glyphs in the order of the offset slots, so coverage index k
    // selects PairSet k.
    dumpCurrentOffset(s, start, start + 2);
    std::vector<uint16_t> sortedFirsts;
    for (uint16_t i : w)
        sortedFirsts.push_back(firsts[i]);
    Coverage::dumpBinCoverage(s, sortedFirsts);
}

// Only first glyphs start a pair, so second glyphs are not reported here.
void LpPairFormat1Impl::fillSource(std::set<unsigned>& set) const
{
    for (const GPosSpecificPair& p : pairs)
        set.insert(p.first);
}

// A pair goes as soon as either of its glyphs is deleted.
void LpPairFormat1Impl::deleteGlyphs(const GlyphIDsSet& set)
{
    if (set.empty())
        return;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&set](const GPosSpecificPair& p) { return set.contains(p.first) || set.contains(p.second); }),
                pairs.end());
}

// Tells whether any pair really changed; renaming a glyph to itself does not count. Pairs that
// become equal through the renaming are not merged.
bool LpPairFormat1Impl::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = false;
    for (GPosSpecificPair& p : pairs) {
        unsigned out;
        // out has a value to compare only when rename_id returned true, so the order of the two
        // conditions matters.
        if (rename_id(p.first, out, from, to, true) && out != p.first) {
            p.first = out;
            changed = true;
        }
        if (rename_id(p.second, out, from, to, true) && out != p.second) {
            p.second = out;
            changed = true;
        }
    }
    return changed;
}

bool LpPairFormat1Impl::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (GPosSpecificPair& p : pairs) {
        unsigned out;
        if (rename_id_by_map(p.first, out, map, true) && out != p.first) {
            p.first = out;
            changed = true;
        }
        if (rename_id_by_map(p.second, out, map, true) && out != p.second) {
            p.second = out;
            changed = true;
        }
    }
    return changed;
}

// Takes both glyphs of each pair, unlike fillSource.
void LpPairFormat1Impl::getUsedGlyphs(GlyphIDsSet& set) const
{
    for (const GPosSpecificPair& p : pairs) {
        set.insert(p.first);
        set.insert(p.second);
    }
}

// ---- format 2 ----

LpPairFormat2Impl::LpPairFormat2Impl(const LpPairFormat2Impl& other, NamedCoverages** link)
    : classesLeft(link), classesRight(link), pairs(other.pairs), namedCoverages(link)
{
    // The class tables were built on the link passed in, so the copy belongs to its new owner; the
    // classes themselves are taken over by assignment.
    classesLeft = other.classesLeft;
    classesRight = other.classesRight;
}

uint16_t LpPairFormat2Impl::getCommonValueFormatLeft() const { return commonFormat(pairs, true); }
uint16_t LpPairFormat2Impl::getCommonValueFormatRight() const { return commonFormat(pairs, false); }

// Reads the class matrix and keeps only the cells that hold a value. The pairs are therefore
// sparse in memory, while the binary form stores a cell for each combination of classes.
void LpPairFormat2Impl::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    s->seekg(offset + 2);
    const uint16_t coverageOffset = s->us();
    std::list<unsigned> coverage;
    Coverage::getBinCoverage(coverage, s, offset + coverageOffset, order);
    s->seekg(offset + 4);
    const uint16_t format1 = s->us();
    const uint16_t format2 = s->us();
    const uint16_t def1 = s->us();
    const uint16_t def2 = s->us();
    const uint16_t class1Count = s->us();
    const uint16_t class2Count = s->us();
    classesLeft.getBin(s, offset + def1, order);
    std::list<unsigned> rest;
    // A class definition does not list class 0. On the left it consists of the covered glyphs that
    // no other class claims, so it is worked out from the coverage and stored as an ordinary
    // class.
    classesLeft.makeZeroClass(coverage, rest);
    classesLeft.setClassGlyphs(0, rest);
    classesRight.getBin(s, offset + def2, order);
    bool secondZeroUsed = false;
    // Records of two empty value formats are empty and take no bytes: nothing to read.
    if (format1 | format2) {
        // The cells follow the 16-byte header, row by row: all second classes for first class 0,
        // then for first class 1, and so on.
        s->seekg(offset + 16);
        for (uint32_t i = 0; i < class1Count; ++i)
            for (uint32_t j = 0; j < class2Count; ++j) {
                GPosValue v1, v2;
                // Device offsets in this format count from the subtable. The stream position after
                // one value is taken as the start of the next, so cells must be read in order and
                // none may be skipped.
                v1.getBin(s, currentReadPos(s), offset, format1);
                v2.getBin(s, currentReadPos(s), offset, format2);
                // Empty cells are dropped: a matrix of 3 by 4 classes with two cells in use yields
                // at most 2 pairs out of 12 cells.
                if (v1.empty() && v2.empty())
                    continue;
                // A class without glyphs cannot match, so its cells are ignored. Class 0 is exempt
                // on both sides, as it need not be listed in a class definition.
                if ((i == 0 || classesLeft.contains(uint16_t(i))) && (j == 0 || classesRight.contains(uint16_t(j))))
                    pairs.emplace_back(uint16_t(i), uint16_t(j), v1, v2);
                if (j == 0)
                    secondZeroUsed = true;
            }
    }
    checkRead(s);
    // No cell with a value used second class 0, so it is given an empty glyph list.
    if (!secondZeroUsed)
        classesRight.setClassGlyphs(0, std::list<unsigned>());
}

// Expands the sparse pairs into the full matrix and writes header, cells, coverage, both class
// definitions and finally the device data.
void LpPairFormat2Impl::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order) const
{
    // The counts include class 0, so a highest class of 4 gives 5 rows.
    const uint16_t class1Count = static_cast<uint16_t>(classesLeft.getMaxClassValue() + 1);
    const uint16_t class2Count = static_cast<uint16_t>(classesRight.getMaxClassValue() + 1);
    const uint16_t f1 = getCommonValueFormatLeft(), f2 = getCommonValueFormatRight();
    // Class numbers far beyond the pairs (a hostile class definition) would ask for billions of
    // cells: a table of records that cannot lie within 16-bit offsets fails before it is built,
    // and records of no bytes are not built at all.
    const uint64_t recordBytes = 2u * (valueRecordFields(f1) + valueRecordFields(f2));
    const uint64_t cells = uint64_t(class1Count) * class2Count;
    // With one field in total a cell takes 2 bytes: 100 by 50 classes need 10016 bytes and pass,
    // 300 by 200 would need 120016 and throw.
    if (recordBytes * cells + 16 >= 65535)
        throw ot_bin_layout::SubtableOffsetException(1);
    const uint16_t rowsBuilt = recordBytes ? class1Count : 0;
    std::vector<PairSet> rows;
    rows.reserve(rowsBuilt);
    for (uint32_t r = 0; r < rowsBuilt; ++r) {
        rows.emplace_back(uint16_t(r));
        rows.back().records.resize(class2Count);
        for (uint32_t c = 0; c < class2Count; ++c)
            rows.back().records[c].index = uint16_t(c);
    }
    // Cells without a pair keep empty values. Pairs outside the matrix are ignored, and of two
    // pairs for the same cell the later one wins.
    for (const GPosClassPair& p : pairs)
        if (p.first < rowsBuilt && p.second < class2Count) {
            PairValueRecord& cell = rows[p.first].records[p.second];
            cell.value1 = p.left;
            cell.value2 = p.right;
        }
    std::list<unsigned> coverageGlyphs;
    // Only left classes with some value in their row enter the coverage. A covered first glyph
    // would stop the search at this subtable, so covering a row without values could hide pairs in
    // later subtables.
    for (const PairSet& row : rows) {
        const bool used = std::any_of(row.records.begin(), row.records.end(), [](const PairValueRecord& r) {
            return !r.value1.empty() || !r.value2.empty();
        });
        if (used) {
            const std::list<unsigned>& g = classesLeft.getClassGlyphs(row.firstIndex);
            coverageGlyphs.insert(coverageGlyphs.end(), g.begin(), g.end());
        }
    }
    const uint32_t start = currentWritePos(s);
    // The 16-byte header has slots to patch at 2 (coverage), 8 (left classes) and 10 (right
    // classes).
    s->us(2);
    s->us(0);
    s->us(f1);
    s->us(f2);
    s->us(0);
    s->us(0);
    s->us(class1Count);
    s->us(class2Count);
    // One entry per cell in writing order, so that the loop at the end finds the entry of a cell
    // by plain counting.
    std::vector<std::pair<DeviceTablesOffsets, DeviceTablesOffsets>> devices;
    devices.reserve(size_t(rowsBuilt) * class2Count);
    for (const PairSet& row : rows)
        for (const PairValueRecord& cell : row.records) {
            DeviceTablesOffsets d1, d2;
            cell.value1.dumpBinV(s, start, f1, d1);
            cell.value2.dumpBinV(s, start, f2, d2);
            devices.emplace_back(d1, d2);
        }
    dumpCurrentOffset(s, start, start + 2);
    std::vector<uint16_t> indices;
    for (unsigned g : coverageGlyphs)
        indices.push_back(order.indexByGlyphID(g));
    std::vector<uint16_t> sorted;
    for (uint16_t i : LookupSubtable::sortIndices(indices))
        sorted.push_back(indices[i]);
    // A glyph in two left classes, or unknown to the order, must not appear twice in the coverage.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    Coverage::dumpBinCoverage(s, sorted);
    dumpCurrentOffset(s, start, start + 8);
    classesLeft.dumpBin(s, order);
    dumpCurrentOffset(s, start, start + 10);
    classesRight.dumpBin(s, order);
    // Rows and cells must be walked exactly as when the values were written, since k is the only
    // tie between a cell and its device offsets.
    size_t k = 0;
    for (const PairSet& row : rows)
        for (const PairValueRecord& cell : row.records) {
            cell.value1.dumpBinD(s, start, f1, devices[k].first);
            cell.value2.dumpBinD(s, start, f2, devices[k].second);
            ++k;
        }
}

// Collects the glyphs of the left classes that occur in some pair; a class that no pair uses adds
// nothing. The set keeps a class from being expanded once per pair.
void LpPairFormat2Impl::fillSource(std::set<unsigned>& set) const
{
    std::set<uint16_t> used;
    for (const GPosClassPair& p : pairs)
        used.insert(p.first);
    for (uint16_t c : used) {
        const std::list<unsigned>& g = classesLeft.getClassGlyphs(c);
        set.insert(g.begin(), g.end());
    }
}

// The order counts: glyphs leave the classes first, then pairs that lost a class are dropped, and
// only then are the classes renumbered.
void LpPairFormat2Impl::deleteGlyphs(const GlyphIDsSet& set)
{
    classesLeft.deleteGlyphs(set);
    classesRight.deleteGlyphs(set);
    const uint16_t maxLeft = classesLeft.getMaxClassValue(), maxRight = classesRight.getMaxClassValue();
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&](const GPosClassPair& p) {
                                   // The bounds are tested before contains is asked, so it is
                                   // called only with numbers up to the present highest class.
                                   // Pairs whose two values are both empty go as well.
                                   return !(p.first <= maxLeft && p.second <= maxRight && classesLeft.contains(p.first) &&
                                            classesRight.contains(p.second) && (!p.left.empty() || !p.right.empty()));
                               }),
                pairs.end());
    // The maps lead from old to new class numbers: if the left map turns 3 into 2, pair (3, 1)
    // becomes (2, 1). A number not in the map stays as it is, so a pair of a removed class must be
    // gone by now or it could end up pointing to another class.
    std::map<uint16_t, uint16_t> leftMap, rightMap;
    classesLeft.deleteEmptyClasses(leftMap);
    classesRight.deleteEmptyClasses(rightMap);
    for (GPosClassPair& p : pairs) {
        auto l = leftMap.find(p.first);
        if (l != leftMap.end())
            p.first = l->second;
        auto r = rightMap.find(p.second);
        if (r != rightMap.end())
            p.second = r->second;
    }
}

// Both tables are processed before the results are joined, so a change on the left does not keep
// the right from being renamed. The pairs hold class numbers and need no change.
bool LpPairFormat2Impl::replaceGlyph(unsigned from, unsigned to)
{
    const bool a = classesLeft.replaceGlyph(from, to);
    const bool b = classesRight.replaceGlyph(from, to);
    return a || b;
}

bool LpPairFormat2Impl::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    const bool a = classesLeft.replaceGlyph(map);
    const bool b = classesRight.replaceGlyph(map);
    return a || b;
}

void LpPairFormat2Impl::getUsedGlyphs(GlyphIDsSet& set) const
{
    classesLeft.getUsedGlyphs(set);
    classesRight.getUsedGlyphs(set);
}

// ---- the subtable ----

LpPair::LpPair(NamedCoverages** link) : LookupSubtable(GPOS, GPosPair, link) {}

// fmt is expected to be 1 or 2. Any other value creates the class implementation, but needImpl
// rejects the object because format matches neither case.
LpPair::LpPair(NamedCoverages** link, uint16_t fmt) : LookupSubtable(GPOS, GPosPair, link), format(fmt)
{
    if (format == 1)
        format1 = new LpPairFormat1Impl;
    else
        format2 = new LpPairFormat2Impl(link);
}

LpPair::~LpPair() { freeImpls(); }

// The pointers are reset so that operator= and getBin can go on using the object, and so that a
// second call does nothing.
void LpPair::freeImpls()
{
    delete format1;
    delete format2;
    format1 = nullptr;
    format2 = nullptr;
}

// Makes a deep copy. The link of this object is kept and passed to the class implementation, whose
// tables then work with the new owner's named coverages. The test for self-assignment is
// essential, since freeImpls would destroy the source.
LpPair& LpPair::operator=(const LpPair& other)
{
    if (this == &other)
        return *this;
    tableType = other.tableType;
    lookupType = other.lookupType;
    format = other.format;
    freeImpls();
    if (other.format1)
        format1 = new LpPairFormat1Impl(*other.format1);
    if (other.format2)
        format2 = new LpPairFormat2Impl(*other.format2, namedCoverages);
    return *this;
}

// This and the next three accessors return null when the subtable has the other format, so callers
// can use them to tell the formats apart. The pointers lead into the implementation and end with
// it, for example when getBin reads again.
const ClassDefinitionTable* LpPair::getClassesLeft() const
{
    return format == 2 && format2 ? &format2->classesLeft : nullptr;
}

const ClassDefinitionTable* LpPair::getClassesRight() const
{
    return format == 2 && format2 ? &format2->classesRight : nullptr;
}

const std::vector<GPosClassPair>* LpPair::getClassPairs() const
{
    return format == 2 && format2 ? &format2->pairs : nullptr;
}

const std::vector<GPosSpecificPair>* LpPair::getSpecificPairs() const
{
    return format == 1 && format1 ? &format1->pairs : nullptr;
}

// Counts stored pairs: glyph pairs in format 1, class pairs in format 2, and 0 without an
// implementation.
size_t LpPair::pairsCount() const
{
    if (format == 2 && format2)
        return format2->pairs.size();
    if (format == 1 && format1)
        return format1->pairs.size();
    return 0;
}

uint16_t LpPair::getCommonValueFormatLeft() const
{
    if (format == 1 && format1)
        return format1->getCommonValueFormatLeft();
    if (format == 2 && format2)
        return format2->getCommonValueFormatLeft();
    return 0;
}

uint16_t LpPair::getCommonValueFormatRight() const
{
    if (format == 1 && format1)
        return format1->getCommonValueFormatRight();
    if (format == 2 && format2)
        return format2->getCommonValueFormatRight();
    return 0;
}

// Throws unless the implementation named by format exists. Callers may then test for format 1
// alone and take format 2 for granted.
void LpPair::needImpl() const
{
    if (!((format == 1 && format1) || (format == 2 && format2)))
        throw ot::Exception(26);
}

// The old implementation is dropped before the format is examined. After an unknown format the
// object has none, and methods that call needImpl throw until it is filled again.
void LpPair::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order)
{
    s->seekg(offset);
    const uint16_t fmt = s->us();
    freeImpls();
    if (fmt == 2) {
        format = 2;
        format2 = new LpPairFormat2Impl(namedCoverages);
        format2->getBin(s, offset, lookupMap, order);
    } else if (fmt == 1) {
        format = 1;
        format1 = new LpPairFormat1Impl;
        format1->getBin(s, offset, lookupMap, order);
    } else {
        throw ot::Exception(26);
    }
}

void LpPair::dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order, uint16_t fmt) const
{
    // 0 asks for the subtable's own format. No conversion takes place: asking for a format without
    // an implementation throws.
    if (fmt == 0)
        fmt = format;
    if (fmt == 1 && format1)
        format1->dumpBin(s, lookupMap, order);
    else if (fmt == 2 && format2)
        format2->dumpBin(s, lookupMap, order);
    else
        throw ot::Exception(26);
}

// Writes nothing when there is no implementation, in contrast to dumpBin, which throws.
void LpPair::dumpFea(std::ostream& out, const LookupsTable*, const NamedLookupsMap*, int32_t indent) const
{
    if (format == 1 && format1)
        format1->dumpFea(out, indent);
    else if (format == 2 && format2)
        format2->dumpFea(out, indent);
}

void LpPair::deleteGlyphs(const GlyphIDsSet& set)
{
    needImpl();
    if (format == 1)
        format1->deleteGlyphs(set);
    else
        format2->deleteGlyphs(set);
}

bool LpPair::replaceGlyph(unsigned from, unsigned to)
{
    needImpl();
    return format == 1 ? format1->replaceGlyph(from, to) : format2->replaceGlyph(from, to);
}

bool LpPair::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    needImpl();
    return format == 1 ? format1->replaceGlyph(map) : format2->replaceGlyph(map);
}

void LpPair::getUsedGlyphs(GlyphIDsSet& set) const
{
    needImpl();
    if (format == 1)
        format1->getUsedGlyphs(set);
    else
        format2->getUsedGlyphs(set);
}

// Only class tables can refer to groups; glyph pairs hold single IDs, so format 1 adds nothing.
void LpPair::getUsedGroups(std::set<unsigned>& groups) const
{
    if (!format2)
        return;
    for (const ClassDefinitionTable* t : {&format2->classesLeft, &format2->classesRight}) {
        std::list<const GlyphIDsArr*> arrays;
        t->getCoveragesList(arrays);
        for (const GlyphIDsArr* a : arrays)
            if (a->isGroup())
                groups.insert(a->groupId);
    }
}

// Throws without an implementation rather than reporting an empty subtable.
bool LpPair::empty() const
{
    needImpl();
    return format == 1 ? format1->empty() : format2->empty();
}

void LpPair::fillSource(std::set<unsigned>& set) const
{
    if (format == 1 && format1)
        format1->fillSource(set);
    else if (format == 2 && format2)
        format2->fillSource(set);
}

// Prints from the compiled subtable, not from the pairs in memory.
void LpPair::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.pairPos(index);
}

} // namespace otl
