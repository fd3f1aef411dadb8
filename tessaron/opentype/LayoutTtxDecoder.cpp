// Each compiled subtable is decoded from its bytes, so the XML shows exactly what a binary table
// would hold, in the element vocabulary fontTools reads.
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/support/Strings.h"

#include <map>
#include <vector>

namespace otl {

namespace {

// Bytes of one value record of the format.
uint32_t valueSize(uint16_t format)
{
    uint32_t n = 0;
    // Every set bit stands for one 16-bit field, so the size is twice the number of set bits:
    // 0x0005 has two and gives 4 bytes, and a format of 0 gives 0. pairPos steps over its records
    // with this, including a side whose format is 0.
    for (int i = 0; i < 16; ++i)
        if (format & (1u << i))
            n += 2;
    return n;
}

} // namespace

// The subtable is dumped into a buffer of its own, so its first byte is at position 0. The
// decoding methods rely on that: they read the format with us(0) and use offsets counted from the
// subtable's start directly as stream positions.
std::string LayoutTtxDecoder::compile(const LookupSubtable& subtable, const LookupNumberMap& lookupIndices,
                                      const GlyphOrder& order, uint16_t format)
{
    std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&bytes);
    subtable.dumpBin(&s, lookupIndices, order, format);
    return bytes.str();
}


// Callers walk the returned list in step with the per-glyph records of the subtable: the nth glyph
// here owns the nth substitute, sequence or ligature set. The list must therefore stay in coverage
// order. Reading it also moves the shared stream, so a caller has to fetch its next field by
// position and not by a plain s.us().
std::list<unsigned> LayoutTtxDecoder::coverageIds(uint32_t at)
{
    std::list<unsigned> ids;
    Coverage::getBinCoverage(ids, &s, at, order);
    return ids;
}

void LayoutTtxDecoder::coverage(int indent, const char* name, uint32_t at, bool withIndex, uint16_t index)
{
    Coverage::dumpXML(coverageIds(at), out, name, indent, withIndex, index);
}

void LayoutTtxDecoder::classDef(int indent, const char* name, uint32_t at)
{
    // Each class in glyph-index order, as the binary table lists it: the form that reads back
    // unchanged (the table's own reading keeps its arrays in another order).
    ClassDefinitionTable table;
    // us(at) reads at a given position and leaves the stream just after the value, so the s.us()
    // calls below carry on with the fields that follow. A format other than 1 or 2 adds no glyphs,
    // and the table is still written, with nothing in it.
    const uint16_t format = us(at);
    if (format == 1) {
        const uint16_t start = s.us();
        const uint16_t count = s.us();
        // Format 1 holds one class per glyph for a run of consecutive glyph indices: with start
        // 20, the class at i = 2 belongs to glyph index 22.
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t cls = s.us();
            table.addGlyphToClass(order.glyphIDByIndex(uint16_t(start + i)), cls);
        }
    } else if (format == 2) {
        const uint16_t count = s.us();
        for (uint32_t i = 0; i < count; ++i) {
            // Declarators in one declaration are initialised from left to right, so the three
            // reads follow the byte order of the range record. The same reads passed as arguments
            // of one call would have no fixed order.
            const uint16_t first = s.us(), last = s.us(), cls = s.us();
            // The counter is wider than the 16-bit bounds on purpose: with last at 65535 a
            // uint16_t would wrap to 0 and the loop would not end. Both ends of the range are
            // included.
            for (uint32_t g = first; g <= last; ++g)
                table.addGlyphToClass(order.glyphIDByIndex(uint16_t(g)), cls);
        }
    }
    table.dumpXML(out, name, indent, false, 0);
}

void LayoutTtxDecoder::device(int indent, const char* name, uint32_t at)
{
    DeviceTable table;
    table.getBin(&s, at);
    table.dumpXML(out, name, indent, false, 0);
}

// The record at `at`; its device offsets count from `base`. Returns the position after it.
uint32_t LayoutTtxDecoder::valueRecord(int indent, const char* name, uint16_t format, uint32_t at, uint32_t base,
                                       bool withIndex, uint16_t index)
{
    GPosValue value;
    value.getBin(&s, at, base, format);
    // The end of the record is wherever getBin leaves the stream, so it is taken before anything
    // else can move it. singlePos uses the returned value as the start of its next record.
    const uint32_t next = uint32_t(s.tellg());
    value.dumpXML(out, name, format, indent, withIndex, index);
    return next;
}

void LayoutTtxDecoder::anchor(int indent, const char* name, uint32_t at, bool withIndex, uint16_t index)
{
    AnchorTable table;
    table.getBin(&s, at);
    table.dumpXML(out, name, indent, withIndex, index);
}

// Records are 4 bytes, two 16-bit fields, and are addressed from `at`, so the stream may stand
// anywhere on entry. The result is the position after the last record; with a count of 0 nothing
// is written and `at` comes back unchanged.
uint32_t LayoutTtxDecoder::lookupRecords(int indent, bool gsub, uint32_t at, uint16_t count)
{
    const char* record = gsub ? "SubstLookupRecord" : "PosLookupRecord";
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t sequence = us(at + 4u * i), lookup = s.us();
        line(indent, std::string("<") + record + attr("index", i) + ">");
        value(indent + 2, "SequenceIndex", sequence);
        value(indent + 2, "LookupListIndex", lookup);
        line(indent, std::string("</") + record + ">");
    }
    return at + 4u * count;
}

void LayoutTtxDecoder::singleSubst(uint16_t index)
{
    const uint16_t format = us(0);
    const std::list<unsigned> ids = coverageIds(us(2));
    // The written format is 2 even when the bytes are format 1, because the output lists explicit
    // in and out glyphs and the delta has already been applied to them.
    line(6, "<SingleSubst" + attr("index", index) + attr("Format", 2) + ">");
    uint32_t i = 0;
    // Only format 1 has a delta at this position. In format 2 the same two bytes are the glyph
    // count, and the value goes unused.
    const int16_t delta = sh(4);
    for (unsigned id : ids) {
        const uint16_t in = order.idToIndex.count(id) ? order.idToIndex.at(id) : 0;
        // The sum is cut to 16 bits, so delta arithmetic is modulo 65536: index 10 with delta -3
        // gives 7, and index 5 with delta -10 gives 65531. Format 2 instead reads the substitute
        // stored for coverage position i, so i = 2 is read at byte 10.
        const uint16_t outIndex = format == 1 ? uint16_t(in + delta) : us(6 + 2 * i);
        line(8, "<Substitution" + attr("in", _names.name(id)) + attr("out", glyph(outIndex)) + "/>");
        ++i;
    }
    line(6, "</SingleSubst>");
}

// Multiple and alternate substitutions share one binary layout: a coverage, then an offset per
// covered glyph to a counted glyph list. They differ in the XML. A Sequence is tied to its glyph
// by index, so the Coverage element is written too, while an AlternateSet names its glyph and
// needs no Coverage.
void LayoutTtxDecoder::sequenceSubst(uint16_t index, bool alternate)
{
    const char* element = alternate ? "AlternateSubst" : "MultipleSubst";
    const std::list<unsigned> ids = coverageIds(us(2));
    const uint16_t count = us(4);
    line(6, std::string("<") + element + attr("index", index) + attr("Format", 1) + ">");
    if (!alternate) {
        coverage(8, "Coverage", us(2));
        comment(8, "SequenceCount", count);
    }
    auto id = ids.begin();
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t at = us(6 + 2u * i);
        // The count is read by position, which leaves the stream at the first glyph of the list
        // for the s.us() calls in the loop.
        const uint16_t n = us(at);
        std::vector<uint16_t> glyphs;
        for (uint16_t k = 0; k < n; ++k)
            glyphs.push_back(s.us());
        if (alternate) {
            const std::string first = id != ids.end() ? _names.name(*id) : std::string();
            line(8, "<AlternateSet" + attr("glyph", first) + ">");
            for (uint16_t g : glyphs)
                line(10, "<Alternate" + attr("glyph", glyph(g)) + "/>");
            line(8, "</AlternateSet>");
        } else {
            line(8, "<Sequence" + attr("index", i) + ">");
            comment(10, "GlyphCount", n);
            for (uint16_t k = 0; k < n; ++k)
                line(10, "<Substitute" + attr("index", k) + attr("value", glyph(glyphs[k])) + "/>");
            line(8, "</Sequence>");
        }
        // The iterator moves in step with i but stops at the end, so a count larger than the
        // coverage gives an empty glyph name for the surplus alternate sets and does not run past
        // the list.
        if (id != ids.end())
            ++id;
    }
    line(6, std::string("</") + element + ">");
}

void LayoutTtxDecoder::ligatureSubst(uint16_t index)
{
    const std::list<unsigned> ids = coverageIds(us(2));
    const uint16_t count = us(4);
    line(6, "<LigatureSubst" + attr("index", index) + attr("Format", 1) + ">");
    auto id = ids.begin();
    for (uint16_t i = 0; i < count; ++i, ++id) {
        const uint32_t set = us(6 + 2u * i);
        const uint16_t n = us(set);
        line(8, "<LigatureSet" + attr("glyph", id != ids.end() ? _names.name(*id) : std::string()) + ">");
        for (uint16_t k = 0; k < n; ++k) {
            // Offsets nest here: the set is counted from the subtable's start, but a ligature is
            // counted from its set, so the set's position has to be added.
            const uint32_t lig = set + us(set + 2 + 2u * k);
            const uint16_t ligGlyph = us(lig);
            const uint16_t components = s.us();
            std::string names;
            // The component count includes the first glyph, which is not stored with the ligature
            // because the coverage supplies it, as the set's glyph attribute. Reading thus starts
            // at 1: a count of 3 reads two glyphs and joins them with one comma.
            for (uint16_t c = 1; c < components; ++c)
                names += (c > 1 ? "," : "") + glyph(s.us());
            line(10, "<Ligature" + attr("components", names) + attr("glyph", glyph(ligGlyph)) + "/>");
        }
        line(8, "</LigatureSet>");
        // Leaving here keeps the loop header from advancing an iterator that is already at the
        // end.
        if (id == ids.end())
            break;
    }
    line(6, "</LigatureSubst>");
}

// Formats 1 and 2 have the same set and rule structure and differ in element names, in the class
// definition and in whether a rule's values are glyph indices or class numbers. Format 3 is a
// single rule with one coverage per position. The gsub flag selects element names only; the bytes
// are read the same way for both tables.
void LayoutTtxDecoder::context(uint16_t index, bool gsub)
{
    const char* element = gsub ? "ContextSubst" : "ContextPos";
    const char* countWord = gsub ? "SubstCount" : "PosCount";
    const uint16_t format = us(0);
    line(6, std::string("<") + element + attr("index", index) + attr("Format", format) + ">");
    if (format == 1 || format == 2) {
        const char* setName = format == 1 ? (gsub ? "SubRuleSet" : "PosRuleSet") : (gsub ? "SubClassSet" : "PosClassSet");
        const char* ruleName = format == 1 ? (gsub ? "SubRule" : "PosRule") : (gsub ? "SubClassRule" : "PosClassRule");
        coverage(8, "Coverage", us(2));
        uint32_t countAt = 4;
        if (format == 2) {
            classDef(8, "ClassDef", us(4));
            // The class definition offset pushes the set count from byte 4 to byte 6, and the set
            // offsets follow the count. In format 2 the offset of set 1 is thus read at byte 10.
            countAt = 6;
        }
        const uint16_t sets = us(countAt);
        comment(8, format == 1 ? (gsub ? "SubRuleSetCount" : "PosRuleSetCount") : (gsub ? "SubClassSetCount" : "PosClassSetCount"), sets);
        for (uint16_t i = 0; i < sets; ++i) {
            const uint16_t off = us(countAt + 2 + 2u * i);
            // A zero offset means the set has no rules. It is still written, as an empty record
            // with its index, since a set's position is what ties it to a covered glyph or class.
            if (!off) {
                emptyRecord(8, setName, true, i);
                continue;
            }
            const uint16_t rules = us(off);
            line(8, std::string("<") + setName + attr("index", i) + ">");
            comment(10, format == 1 ? (gsub ? "SubRuleCount" : "PosRuleCount") : (gsub ? "SubClassRuleCount" : "PosClassRuleCount"), rules);
            for (uint16_t r = 0; r < rules; ++r) {
                // Rule offsets count from the start of their set, not of the subtable.
                const uint32_t rule = off + us(off + 2 + 2u * r);
                const uint16_t glyphCount = us(rule);
                const uint16_t records = s.us();
                line(10, std::string("<") + ruleName + attr("index", r) + ">");
                comment(12, "GlyphCount", glyphCount);
                comment(12, countWord, records);
                // The first input position is already fixed by the set the rule belongs to, so the
                // rule stores glyphCount - 1 values. The value for k = 1 is the first one stored
                // and is written with index 0.
                for (uint16_t k = 1; k < glyphCount; ++k) {
                    const uint16_t v = us(rule + 4 + 2u * (k - 1));
                    if (format == 1)
                        line(12, "<Input" + attr("index", k - 1) + attr("value", glyph(v)) + "/>");
                    else
                        line(12, "<Class" + attr("index", k - 1) + attr("value", v) + "/>");
                }
                // The lookup records come right after the stored input values. With a glyph count
                // of 3 there are two values, so the records start at rule + 8; the check for 0
                // keeps the subtraction from going below zero.
                lookupRecords(12, gsub, rule + 4 + 2u * (glyphCount ? glyphCount - 1 : 0), records);
                line(10, std::string("</") + ruleName + ">");
            }
            line(8, std::string("</") + setName + ">");
        }
    } else if (format == 3) {
        const uint16_t glyphCount = us(2);
        const uint16_t records = s.us();
        comment(8, "GlyphCount", glyphCount);
        comment(8, countWord, records);
        // Here the first position has a coverage of its own, so the count is used in full and
        // indices run from 0. With two glyphs the offsets are at bytes 6 and 8 and the lookup
        // records start at byte 10.
        for (uint16_t k = 0; k < glyphCount; ++k)
            coverage(8, "Coverage", us(6 + 2u * k), true, k);
        lookupRecords(8, gsub, 6 + 2u * glyphCount, records);
    }
    line(6, std::string("</") + element + ">");
}

void LayoutTtxDecoder::chainContext(uint16_t index, bool gsub)
{
    const char* element = gsub ? "ChainContextSubst" : "ChainContextPos";
    const char* countWord = gsub ? "SubstCount" : "PosCount";
    const uint16_t format = us(0);
    line(6, std::string("<") + element + attr("index", index) + attr("Format", format) + ">");
    if (format == 1 || format == 2) {
        const char* setName = format == 1 ? (gsub ? "ChainSubRuleSet" : "ChainPosRuleSet")
                                          : (gsub ? "ChainSubClassSet" : "ChainPosClassSet");
        const char* ruleName = format == 1 ? (gsub ? "ChainSubRule" : "ChainPosRule")
                                           : (gsub ? "ChainSubClassRule" : "ChainPosClassRule");
        coverage(8, "Coverage", us(2));
        uint32_t countAt = 4;
        if (format == 2) {
            // The three class definitions are optional, and one with a zero offset is left out.
            // All three offsets are fetched first because reading a class definition moves the
            // stream.
            const uint16_t b = us(4), in = us(6), la = us(8);
            if (b)
                classDef(8, "BacktrackClassDef", b);
            if (in)
                classDef(8, "InputClassDef", in);
            if (la)
                classDef(8, "LookAheadClassDef", la);
            countAt = 10;
        }
        const uint16_t sets = us(countAt);
        comment(8, format == 1 ? (gsub ? "ChainSubRuleSetCount" : "ChainPosRuleSetCount")
                               : (gsub ? "ChainSubClassSetCount" : "ChainPosClassSetCount"), sets);
        for (uint16_t i = 0; i < sets; ++i) {
            const uint16_t off = us(countAt + 2 + 2u * i);
            if (!off) {
                emptyRecord(8, setName, true, i);
                continue;
            }
            const uint16_t rules = us(off);
            line(8, std::string("<") + setName + attr("index", i) + ">");
            comment(10, format == 1 ? (gsub ? "ChainSubRuleCount" : "ChainPosRuleCount")
                                    : (gsub ? "ChainSubClassRuleCount" : "ChainPosClassRuleCount"), rules);
            for (uint16_t r = 0; r < rules; ++r) {
                // `at` is the cursor through this rule. The lambda below captures it by reference
                // and advances it past each list, which is needed because the lists vary in length
                // and the start of one is known only once the one before has been read.
                uint32_t at = off + us(off + 2 + 2u * r);
                line(10, std::string("<") + ruleName + attr("index", r) + ">");
                auto part = [&](const char* countName, const char* name, bool skipFirst) {
                    const uint16_t n = us(at);
                    at += 2;
                    comment(12, countName, n);
                    // Only the input list omits its first glyph, though its count still includes
                    // it. An input count of 3 therefore reads two values, written with indices 0
                    // and 1, while backtrack and lookahead read as many values as they count.
                    for (uint16_t k = skipFirst ? 1 : 0; k < n; ++k) {
                        const uint16_t v = us(at);
                        at += 2;
                        const uint16_t position = uint16_t(skipFirst ? k - 1 : k);
                        line(12, std::string("<") + name + attr("index", position) +
                                     (format == 1 ? attr("value", glyph(v)) : attr("value", v)) + "/>");
                    }
                };
                // These calls must stay in the byte order of the rule: backtrack, input,
                // lookahead, then the lookup record count that the cursor points to afterwards.
                part("BacktrackGlyphCount", "Backtrack", false);
                part("InputGlyphCount", "Input", true);
                part("LookAheadGlyphCount", "LookAhead", false);
                const uint16_t records = us(at);
                comment(12, countWord, records);
                lookupRecords(12, gsub, at + 2, records);
                line(10, std::string("</") + ruleName + ">");
            }
            line(8, std::string("</") + setName + ">");
        }
    } else if (format == 3) {
        uint32_t at = 2;
        // The cursor is kept apart from the stream position because coverage() jumps away to read
        // the glyphs. Input is not special in this format: its list has a coverage for the first
        // position too.
        auto coverages = [&](const char* countName, const char* name) {
            const uint16_t n = us(at);
            at += 2;
            comment(8, countName, n);
            for (uint16_t k = 0; k < n; ++k, at += 2)
                coverage(8, name, us(at), true, k);
        };
        coverages("BacktrackGlyphCount", "BacktrackCoverage");
        coverages("InputGlyphCount", "InputCoverage");
        coverages("LookAheadGlyphCount", "LookAheadCoverage");
        const uint16_t records = us(at);
        comment(8, countWord, records);
        lookupRecords(8, gsub, at + 2, records);
    }
    line(6, std::string("</") + element + ">");
}

// The layout has no input sequence: the main coverage is the single input glyph, and the
// substitutes at the end match it by position. With one backtrack and one lookahead coverage the
// cursor goes from 4 to 12, where the glyph count is read, and the first substitute is at byte 14.
void LayoutTtxDecoder::reverseChain(uint16_t index)
{
    line(6, "<ReverseChainSingleSubst" + attr("index", index) + attr("Format", 1) + ">");
    coverage(8, "Coverage", us(2));
    uint32_t at = 4;
    auto coverages = [&](const char* countName, const char* name) {
        const uint16_t n = us(at);
        at += 2;
        comment(8, countName, n);
        for (uint16_t k = 0; k < n; ++k, at += 2)
            coverage(8, name, us(at), true, k);
    };
    coverages("BacktrackGlyphCount", "BacktrackCoverage");
    coverages("LookAheadGlyphCount", "LookAheadCoverage");
    const uint16_t n = us(at);
    comment(8, "GlyphCount", n);
    for (uint16_t k = 0; k < n; ++k)
        line(8, "<Substitute" + attr("index", k) + attr("value", glyph(us(at + 2 + 2u * k))) + "/>");
    line(6, "</ReverseChainSingleSubst>");
}

void LayoutTtxDecoder::singlePos(uint16_t index)
{
    const uint16_t format = us(0);
    // The header fields are read in sequence and stored before coverage() is called, since that
    // call moves the stream.
    const uint16_t cov = s.us();
    const uint16_t valueFormat = s.us();
    line(6, "<SinglePos" + attr("index", index) + attr("Format", format) + ">");
    coverage(8, "Coverage", cov);
    value(8, "ValueFormat", valueFormat);
    if (format == 1) {
        // Format 1 has one record, shared by the whole coverage, directly after the header. The
        // other branch has a count at byte 6 and one record per covered glyph from byte 8. The
        // base of 0 makes device offsets count from the subtable's start.
        valueRecord(8, "Value", valueFormat, 6, 0);
    } else {
        const uint16_t count = us(6);
        comment(8, "ValueCount", count);
        uint32_t at = 8;
        for (uint16_t i = 0; i < count; ++i)
            at = valueRecord(8, "Value", valueFormat, at, 0, true, i);
    }
    line(6, "</SinglePos>");
}

void LayoutTtxDecoder::pairPos(uint16_t index)
{
    const uint16_t format = us(0);
    const uint16_t cov = s.us();
    const uint16_t vf1 = s.us(), vf2 = s.us();
    line(6, "<PairPos" + attr("index", index) + attr("Format", format) + ">");
    coverage(8, "Coverage", cov);
    value(8, "ValueFormat1", vf1);
    value(8, "ValueFormat2", vf2);
    if (format == 1) {
        const uint16_t sets = us(8);
        comment(8, "PairSetCount", sets);
        for (uint16_t i = 0; i < sets; ++i) {
            const uint32_t set = us(10 + 2u * i);
            const uint16_t n = us(set);
            line(8, "<PairSet" + attr("index", i) + ">");
            comment(10, "PairValueCount", n);
            // The cursor is advanced by computed sizes and not by the stream, which may end up
            // elsewhere after a value is written. A record is the second glyph plus both values:
            // with vf1 = 0x0004 and vf2 = 0 it takes 2 + 2 + 0 = 4 bytes.
            uint32_t at = set + 2;
            for (uint16_t k = 0; k < n; ++k) {
                line(10, "<PairValueRecord" + attr("index", k) + ">");
                line(12, "<SecondGlyph" + attr("value", glyph(us(at))) + "/>");
                at += 2;
                // Device offsets of pair values count from the subtable's start.
                if (vf1)
                    valueRecord(12, "Value1", vf1, at, 0);
                at += valueSize(vf1);
                if (vf2)
                    valueRecord(12, "Value2", vf2, at, 0);
                at += valueSize(vf2);
                line(10, "</PairValueRecord>");
            }
            line(8, "</PairSet>");
        }
    } else if (format == 2) {
        // All four fields are taken before classDef() moves the stream.
        const uint16_t cd1 = us(8), cd2 = s.us(), n1 = s.us(), n2 = s.us();
        classDef(8, "ClassDef1", cd1);
        classDef(8, "ClassDef2", cd2);
        comment(8, "Class1Count", n1);
        comment(8, "Class2Count", n2);
        // The matrix starts after eight 16-bit header fields and is stored row by row, with the
        // first glyph's class as the row. With n2 = 3 and 2 bytes per cell, the cell for i = 1, k
        // = 2 is at 16 + 5 * 2 = 26. Cells for class 0 are stored and written like the rest.
        uint32_t at = 16;
        for (uint16_t i = 0; i < n1; ++i) {
            line(8, "<Class1Record" + attr("index", i) + ">");
            for (uint16_t k = 0; k < n2; ++k) {
                line(10, "<Class2Record" + attr("index", k) + ">");
                if (vf1)
                    valueRecord(12, "Value1", vf1, at, 0);
                at += valueSize(vf1);
                if (vf2)
                    valueRecord(12, "Value2", vf2, at, 0);
                at += valueSize(vf2);
                line(10, "</Class2Record>");
            }
            line(8, "</Class1Record>");
        }
    }
    line(6, "</PairPos>");
}

void LayoutTtxDecoder::cursivePos(uint16_t index)
{
    line(6, "<CursivePos" + attr("index", index) + attr("Format", 1) + ">");
    coverage(8, "Coverage", us(2));
    const uint16_t n = us(4);
    comment(8, "EntryExitCount", n);
    for (uint16_t i = 0; i < n; ++i) {
        // Both offsets are read before either anchor, as anchor() moves the stream. They count
        // from the subtable's start, and a zero offset means that side has no anchor, so its
        // element is left out.
        const uint16_t entry = us(6 + 4u * i), exit = s.us();
        line(8, "<EntryExitRecord" + attr("index", i) + ">");
        if (entry)
            anchor(10, "EntryAnchor", entry);
        if (exit)
            anchor(10, "ExitAnchor", exit);
        line(8, "</EntryExitRecord>");
    }
    line(6, "</CursivePos>");
}

// Mark-to-base and mark-to-mark have identical bytes, the second mark taking the place of the
// base, so only the element names depend on the type.
void LayoutTtxDecoder::markPos(uint16_t index, LookupType type)
{
    const bool mkmk = type == GPosMarkToMark;
    const char* element = mkmk ? "MarkMarkPos" : "MarkBasePos";
    const uint16_t markCov = us(2), baseCov = s.us(), classes = s.us(), markArray = s.us(), baseArray = s.us();
    line(6, std::string("<") + element + attr("index", index) + attr("Format", 1) + ">");
    coverage(8, mkmk ? "Mark1Coverage" : "MarkCoverage", markCov);
    coverage(8, mkmk ? "Mark2Coverage" : "BaseCoverage", baseCov);
    comment(8, "ClassCount", classes);
    const char* marks = mkmk ? "Mark1Array" : "MarkArray";
    line(8, std::string("<") + marks + ">");
    const uint16_t markCount = us(markArray);
    comment(10, "MarkCount", markCount);
    for (uint16_t i = 0; i < markCount; ++i) {
        const uint16_t cls = us(markArray + 2 + 4u * i), off = s.us();
        line(10, "<MarkRecord" + attr("index", i) + ">");
        value(12, "Class", cls);
        // Anchor offsets count from the start of the mark array, unlike those of cursivePos, which
        // count from the subtable.
        anchor(12, "MarkAnchor", markArray + off);
        line(10, "</MarkRecord>");
    }
    line(8, std::string("</") + marks + ">");
    const char* bases = mkmk ? "Mark2Array" : "BaseArray";
    const char* record = mkmk ? "Mark2Record" : "BaseRecord";
    const char* anchorName = mkmk ? "Mark2Anchor" : "BaseAnchor";
    line(8, std::string("<") + bases + ">");
    const uint16_t baseCount = us(baseArray);
    comment(10, mkmk ? "Mark2Count" : "BaseCount", baseCount);
    for (uint16_t i = 0; i < baseCount; ++i) {
        line(10, std::string("<") + record + attr("index", i) + ">");
        for (uint16_t k = 0; k < classes; ++k) {
            // The anchors form a matrix with one row per base and one column per mark class. With
            // two classes, row 3 and class 1 is entry 7, read at baseArray + 16. The cast makes
            // the product unsigned 32-bit, as two large 16-bit counts could overflow a signed int.
            const uint16_t off = us(baseArray + 2 + 2u * (uint32_t(i) * classes + k));
            // A base may lack an anchor for a class. The gap is written as an empty record so that
            // the class index stays visible.
            if (off)
                anchor(12, anchorName, baseArray + off, true, k);
            else
                emptyRecord(12, anchorName, true, k);
        }
        line(10, std::string("</") + record + ">");
    }
    line(8, std::string("</") + bases + ">");
    line(6, std::string("</") + element + ">");
}

void LayoutTtxDecoder::markLigPos(uint16_t index)
{
    const uint16_t markCov = us(2), ligCov = s.us(), classes = s.us(), markArray = s.us(), ligArray = s.us();
    line(6, "<MarkLigPos" + attr("index", index) + attr("Format", 1) + ">");
    coverage(8, "MarkCoverage", markCov);
    coverage(8, "LigatureCoverage", ligCov);
    comment(8, "ClassCount", classes);
    line(8, "<MarkArray>");
    const uint16_t markCount = us(markArray);
    comment(10, "MarkCount", markCount);
    for (uint16_t i = 0; i < markCount; ++i) {
        const uint16_t cls = us(markArray + 2 + 4u * i), off = s.us();
        line(10, "<MarkRecord" + attr("index", i) + ">");
        value(12, "Class", cls);
        anchor(12, "MarkAnchor", markArray + off);
        line(10, "</MarkRecord>");
    }
    line(8, "</MarkArray>");
    line(8, "<LigatureArray>");
    const uint16_t ligCount = us(ligArray);
    comment(10, "LigatureCount", ligCount);
    for (uint16_t i = 0; i < ligCount; ++i) {
        // Ligatures add a level to the layout of markPos: the array holds offsets to one
        // attachment table per ligature, counted from the array's start, and the anchors inside
        // count from that attachment table.
        const uint32_t attach = ligArray + us(ligArray + 2 + 2u * i);
        const uint16_t components = us(attach);
        line(10, "<LigatureAttach" + attr("index", i) + ">");
        comment(12, "ComponentCount", components);
        for (uint16_t c = 0; c < components; ++c) {
            line(12, "<ComponentRecord" + attr("index", c) + ">");
            for (uint16_t k = 0; k < classes; ++k) {
                // Rows are ligature components and columns are mark classes. With two classes,
                // component 1 and class 0 is entry 2, read at attach + 6.
                const uint16_t off = us(attach + 2 + 2u * (uint32_t(c) * classes + k));
                if (off)
                    anchor(14, "LigatureAnchor", attach + off, true, k);
                else
                    emptyRecord(14, "LigatureAnchor", true, k);
            }
            line(12, "</ComponentRecord>");
        }
        line(10, "</LigatureAttach>");
    }
    line(8, "</LigatureArray>");
    line(6, "</MarkLigPos>");
}

// The caller's type must match the bytes in the stream, because the subtable stores its format but
// not its lookup type. A type without a case writes nothing. The contextual methods serve both
// tables, with the flag choosing the GSUB or GPOS names.
void LayoutTtxDecoder::decode(LookupType type, uint16_t index)
{
    switch (type) {
    case GSubSingle: singleSubst(index); break;
    case GSubMultiple: sequenceSubst(index, false); break;
    case GSubAlternate: sequenceSubst(index, true); break;
    case GSubLigature: ligatureSubst(index); break;
    case GSubContext: context(index, true); break;
    case GSubChainedContext: chainContext(index, true); break;
    case GSubReverseChainedContext: reverseChain(index); break;
    case GPosSingle: singlePos(index); break;
    case GPosPair: pairPos(index); break;
    case GPosCursive: cursivePos(index); break;
    case GPosMarkToBase:
    case GPosMarkToMark: markPos(index, type); break;
    case GPosMarkToLigature: markLigPos(index); break;
    case GPosContext: context(index, false); break;
    case GPosChainedContext: chainContext(index, false); break;
    default: break;
    }
}


} // namespace otl
