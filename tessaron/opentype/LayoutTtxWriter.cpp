// Compiled layout data as a TTX document. Each subtable is compiled alone and its bytes decoded, so
// the XML shows exactly what a binary table would hold, in the element vocabulary fontTools reads.
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutBinParser.h"
#include "tessaron/opentype/LayoutBinWriter.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/Script.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"
#include "tessaron/support/XmlText.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace otl {

namespace {

// One compiled subtable and the stream the XML goes to.
class SubtableDecoder {
public:
    SubtableDecoder(std::ostream& o, const std::string& bytes, const GlyphOrder& g)
        : out(o), buffer(bytes, std::ios::in | std::ios::binary), s(&buffer), order(g)
    {
    }

    void decode(LookupType type, uint16_t index);

private:
    std::ostream& out;
    std::istringstream buffer;
    ot::Stream s;
    const GlyphOrder& order;

    uint16_t us(uint32_t at)
    {
        s.seekg(at);
        return s.us();
    }
    int16_t sh(uint32_t at)
    {
        s.seekg(at);
        return s.s();
    }
    std::string glyph(uint16_t index) const { return _names.name(order.glyphIDByIndex(index)); }

    void line(int indent, const std::string& text)
    {
        out << ts::__ident(indent) << text << '\n';
        out.flush();
    }
    static std::string attr(const char* name, const std::string& value)
    {
        return std::string(" ") + name + "=\"" + value + "\"";
    }
    static std::string attr(const char* name, long value) { return attr(name, std::to_string(value)); }
    static std::string indexAttr(bool with, uint16_t index) { return with ? attr("index", index) : std::string(); }
    void value(int indent, const char* name, long v) { line(indent, std::string("<") + name + attr("value", v) + "/>"); }
    void comment(int indent, const char* word, long n)
    {
        line(indent, std::string("<!-- ") + word + "=" + std::to_string(n) + " -->");
    }
    // A null offset in a list of records keeps the record's place, as fontTools writes it.
    void emptyRecord(int indent, const char* name, bool withIndex, uint16_t index)
    {
        line(indent, std::string("<") + name + indexAttr(withIndex, index) + " empty=\"1\"/>");
    }

    void coverage(int indent, const char* name, uint32_t at, bool withIndex = false, uint16_t index = 0);
    std::list<unsigned> coverageIds(uint32_t at);
    void classDef(int indent, const char* name, uint32_t at);
    uint32_t valueRecord(int indent, const char* name, uint16_t format, uint32_t at, uint32_t base,
                         bool withIndex = false, uint16_t index = 0);
    void device(int indent, const char* name, uint32_t at);
    void anchor(int indent, const char* name, uint32_t at, bool withIndex = false, uint16_t index = 0);
    uint32_t lookupRecords(int indent, bool gsub, uint32_t at, uint16_t count);

    void singleSubst(uint16_t index);
    void sequenceSubst(uint16_t index, bool alternate);
    void ligatureSubst(uint16_t index);
    void context(uint16_t index, bool gsub);
    void chainContext(uint16_t index, bool gsub);
    void reverseChain(uint16_t index);
    void singlePos(uint16_t index);
    void pairPos(uint16_t index);
    void cursivePos(uint16_t index);
    void markPos(uint16_t index, LookupType type);
    void markLigPos(uint16_t index);
};

// Bytes of one value record of the format.
uint32_t valueSize(uint16_t format)
{
    uint32_t n = 0;
    for (int i = 0; i < 16; ++i)
        if (format & (1u << i))
            n += 2;
    return n;
}

std::list<unsigned> SubtableDecoder::coverageIds(uint32_t at)
{
    std::list<unsigned> ids;
    Coverage::getBinCoverage(ids, &s, at, order);
    return ids;
}

void SubtableDecoder::coverage(int indent, const char* name, uint32_t at, bool withIndex, uint16_t index)
{
    Coverage::dumpXML(coverageIds(at), out, name, indent, withIndex, index);
}

void SubtableDecoder::classDef(int indent, const char* name, uint32_t at)
{
    // Grouped by class, each class in glyph-index order: the form that reads back unchanged.
    std::map<uint16_t, std::vector<uint16_t>> classes;
    const uint16_t format = us(at);
    if (format == 1) {
        const uint16_t start = s.us();
        const uint16_t count = s.us();
        for (uint32_t i = 0; i < count; ++i)
            classes[s.us()].push_back(uint16_t(start + i));
    } else if (format == 2) {
        const uint16_t count = s.us();
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t first = s.us(), last = s.us(), cls = s.us();
            for (uint32_t g = first; g <= last; ++g)
                classes[cls].push_back(uint16_t(g));
        }
    }
    line(indent, std::string("<") + name + " Format=\"2\">");
    for (const auto& c : classes)
        for (uint16_t g : c.second)
            line(indent + 2, "<ClassDef" + attr("glyph", glyph(g)) + attr("class", c.first) + "/>");
    line(indent, std::string("</") + name + ">");
}

void SubtableDecoder::device(int indent, const char* name, uint32_t at)
{
    const uint16_t start = us(at);
    const uint16_t end = s.us();
    const uint16_t format = s.us();
    line(indent, std::string("<") + name + ">");
    if (format & 0x8000) {
        value(indent + 2, "DeltaSetOuterIndex", start);
        value(indent + 2, "DeltaSetInnerIndex", end);
        value(indent + 2, "DeltaFormat", format);
    } else {
        value(indent + 2, "StartSize", start);
        value(indent + 2, "EndSize", end);
        value(indent + 2, "DeltaFormat", format);
        std::string list = "[";
        if (format >= 1 && format <= 3 && end >= start) {
            const unsigned bits = 1u << format; // 2, 4 or 8
            const unsigned perWord = 16 / bits;
            const unsigned count = unsigned(end - start) + 1;
            unsigned done = 0;
            while (done < count) {
                const uint16_t word = s.us();
                for (unsigned k = 0; k < perWord && done < count; ++k, ++done) {
                    const unsigned shift = 16 - bits * (k + 1);
                    int v = int((word >> shift) & ((1u << bits) - 1));
                    if (v & (1 << (bits - 1)))
                        v -= 1 << bits;
                    list += (done ? ", " : "") + std::to_string(v);
                }
            }
        }
        line(indent + 2, "<DeltaValue value=\"" + list + "]\"/>");
    }
    line(indent, std::string("</") + name + ">");
}

// The record at `at`; its device offsets count from `base`. Returns the position after it.
uint32_t SubtableDecoder::valueRecord(int indent, const char* name, uint16_t format, uint32_t at, uint32_t base,
                                      bool withIndex, uint16_t index)
{
    static const char* const numbers[4] = {"XPlacement", "YPlacement", "XAdvance", "YAdvance"};
    static const char* const devices[4] = {"XPlaDevice", "YPlaDevice", "XAdvDevice", "YAdvDevice"};
    s.seekg(at);
    std::string head = std::string("<") + name + indexAttr(withIndex, index);
    for (int i = 0; i < 4; ++i)
        if (format & (1u << i))
            head += attr(numbers[i], s.s());
    uint16_t offsets[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        if (format & (16u << i))
            offsets[i] = s.us();
    // Bits 0x100 to 0x800 have no field in the record as TTX keeps it.
    const uint32_t next = uint32_t(s.tellg());
    const bool anyDevice = offsets[0] || offsets[1] || offsets[2] || offsets[3];
    if (!anyDevice) {
        line(indent, head + "/>");
        return next;
    }
    line(indent, head + ">");
    for (int i = 0; i < 4; ++i)
        if (offsets[i])
            device(indent + 2, devices[i], base + offsets[i]);
    line(indent, std::string("</") + name + ">");
    return next;
}

void SubtableDecoder::anchor(int indent, const char* name, uint32_t at, bool withIndex, uint16_t index)
{
    const uint16_t format = us(at);
    const int16_t x = s.s(), y = s.s();
    line(indent, std::string("<") + name + indexAttr(withIndex, index) + attr("Format", format == 2 || format == 3 ? format : 1) + ">");
    value(indent + 2, "XCoordinate", x);
    value(indent + 2, "YCoordinate", y);
    if (format == 2) {
        value(indent + 2, "AnchorPoint", s.us());
    } else if (format == 3) {
        const uint16_t xd = s.us(), yd = s.us();
        if (xd)
            device(indent + 2, "XDeviceTable", at + xd);
        if (yd)
            device(indent + 2, "YDeviceTable", at + yd);
    }
    line(indent, std::string("</") + name + ">");
}

uint32_t SubtableDecoder::lookupRecords(int indent, bool gsub, uint32_t at, uint16_t count)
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

void SubtableDecoder::singleSubst(uint16_t index)
{
    const uint16_t format = us(0);
    const std::list<unsigned> ids = coverageIds(us(2));
    line(6, "<SingleSubst" + attr("index", index) + attr("Format", 2) + ">");
    uint32_t i = 0;
    const int16_t delta = sh(4);
    for (unsigned id : ids) {
        const uint16_t in = order.idToIndex.count(id) ? order.idToIndex.at(id) : 0;
        const uint16_t outIndex = format == 1 ? uint16_t(in + delta) : us(6 + 2 * i);
        line(8, "<Substitution" + attr("in", _names.name(id)) + attr("out", glyph(outIndex)) + "/>");
        ++i;
    }
    line(6, "</SingleSubst>");
}

void SubtableDecoder::sequenceSubst(uint16_t index, bool alternate)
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
        if (id != ids.end())
            ++id;
    }
    line(6, std::string("</") + element + ">");
}

void SubtableDecoder::ligatureSubst(uint16_t index)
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
            const uint32_t lig = set + us(set + 2 + 2u * k);
            const uint16_t ligGlyph = us(lig);
            const uint16_t components = s.us();
            std::string names;
            for (uint16_t c = 1; c < components; ++c)
                names += (c > 1 ? "," : "") + glyph(s.us());
            line(10, "<Ligature" + attr("components", names) + attr("glyph", glyph(ligGlyph)) + "/>");
        }
        line(8, "</LigatureSet>");
        if (id == ids.end())
            break;
    }
    line(6, "</LigatureSubst>");
}

void SubtableDecoder::context(uint16_t index, bool gsub)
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
            countAt = 6;
        }
        const uint16_t sets = us(countAt);
        comment(8, format == 1 ? (gsub ? "SubRuleSetCount" : "PosRuleSetCount") : (gsub ? "SubClassSetCount" : "PosClassSetCount"), sets);
        for (uint16_t i = 0; i < sets; ++i) {
            const uint16_t off = us(countAt + 2 + 2u * i);
            if (!off) {
                emptyRecord(8, setName, true, i);
                continue;
            }
            const uint16_t rules = us(off);
            line(8, std::string("<") + setName + attr("index", i) + ">");
            comment(10, format == 1 ? (gsub ? "SubRuleCount" : "PosRuleCount") : (gsub ? "SubClassRuleCount" : "PosClassRuleCount"), rules);
            for (uint16_t r = 0; r < rules; ++r) {
                const uint32_t rule = off + us(off + 2 + 2u * r);
                const uint16_t glyphCount = us(rule);
                const uint16_t records = s.us();
                line(10, std::string("<") + ruleName + attr("index", r) + ">");
                comment(12, "GlyphCount", glyphCount);
                comment(12, countWord, records);
                for (uint16_t k = 1; k < glyphCount; ++k) {
                    const uint16_t v = us(rule + 4 + 2u * (k - 1));
                    if (format == 1)
                        line(12, "<Input" + attr("index", k - 1) + attr("value", glyph(v)) + "/>");
                    else
                        line(12, "<Class" + attr("index", k - 1) + attr("value", v) + "/>");
                }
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
        for (uint16_t k = 0; k < glyphCount; ++k)
            coverage(8, "Coverage", us(6 + 2u * k), true, k);
        lookupRecords(8, gsub, 6 + 2u * glyphCount, records);
    }
    line(6, std::string("</") + element + ">");
}

void SubtableDecoder::chainContext(uint16_t index, bool gsub)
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
                uint32_t at = off + us(off + 2 + 2u * r);
                line(10, std::string("<") + ruleName + attr("index", r) + ">");
                auto part = [&](const char* countName, const char* name, bool skipFirst) {
                    const uint16_t n = us(at);
                    at += 2;
                    comment(12, countName, n);
                    for (uint16_t k = skipFirst ? 1 : 0; k < n; ++k) {
                        const uint16_t v = us(at);
                        at += 2;
                        const uint16_t position = uint16_t(skipFirst ? k - 1 : k);
                        line(12, std::string("<") + name + attr("index", position) +
                                     (format == 1 ? attr("value", glyph(v)) : attr("value", v)) + "/>");
                    }
                };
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

void SubtableDecoder::reverseChain(uint16_t index)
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

void SubtableDecoder::singlePos(uint16_t index)
{
    const uint16_t format = us(0);
    const uint16_t cov = s.us();
    const uint16_t valueFormat = s.us();
    line(6, "<SinglePos" + attr("index", index) + attr("Format", format) + ">");
    coverage(8, "Coverage", cov);
    value(8, "ValueFormat", valueFormat);
    if (format == 1) {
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

void SubtableDecoder::pairPos(uint16_t index)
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
        const uint16_t cd1 = us(8), cd2 = s.us(), n1 = s.us(), n2 = s.us();
        classDef(8, "ClassDef1", cd1);
        classDef(8, "ClassDef2", cd2);
        comment(8, "Class1Count", n1);
        comment(8, "Class2Count", n2);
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

void SubtableDecoder::cursivePos(uint16_t index)
{
    line(6, "<CursivePos" + attr("index", index) + attr("Format", 1) + ">");
    coverage(8, "Coverage", us(2));
    const uint16_t n = us(4);
    comment(8, "EntryExitCount", n);
    for (uint16_t i = 0; i < n; ++i) {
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

void SubtableDecoder::markPos(uint16_t index, LookupType type)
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
            const uint16_t off = us(baseArray + 2 + 2u * (uint32_t(i) * classes + k));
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

void SubtableDecoder::markLigPos(uint16_t index)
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
        const uint32_t attach = ligArray + us(ligArray + 2 + 2u * i);
        const uint16_t components = us(attach);
        line(10, "<LigatureAttach" + attr("index", i) + ">");
        comment(12, "ComponentCount", components);
        for (uint16_t c = 0; c < components; ++c) {
            line(12, "<ComponentRecord" + attr("index", c) + ">");
            for (uint16_t k = 0; k < classes; ++k) {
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

void SubtableDecoder::decode(LookupType type, uint16_t index)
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

} // namespace

void Coverage::dumpXML(const std::list<unsigned>& glyphs, std::ostream& out, const std::string& name, int indent,
                       bool withIndex, uint16_t index)
{
    out << ts::__ident(indent) << '<' << name;
    if (withIndex)
        out << " index=\"" << index << '"';
    out << " Format=\"1\">\n";
    out.flush();
    for (unsigned id : glyphs) {
        out << ts::__ident(indent + 2) << "<Glyph value=\"" << _names.name(id) << "\"/>\n";
        out.flush();
    }
    out << ts::__ident(indent) << "</" << name << ">\n";
    out.flush();
}

void LookupSubtable::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                             const GlyphOrder& order) const
{
    std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&bytes);
    dumpBin(&s, lookupIndices, order, lookupType == GSubSingle ? 2 : 0);
    SubtableDecoder(out, bytes.str(), order).decode(lookupType, index);
}

} // namespace otl

namespace otl {

namespace {

void xmlLine(std::ostream& out, int indent, const std::string& text)
{
    out << ts::__ident(indent) << text << '\n';
    out.flush();
}

std::string valueAttr(const char* name, long v)
{
    return std::string(" ") + name + "=\"" + std::to_string(v) + "\"";
}

std::string tagAttr(const ot::Tag& tag)
{
    return " value=\"" + tag.text() + "\"";
}

void countComment(std::ostream& out, int indent, const char* word, size_t n)
{
    xmlLine(out, indent, std::string("<!-- ") + word + "=" + std::to_string(n) + " -->");
}

bool isDefaultLanguage(const ot::Tag& tag)
{
    return tag == ot::Tag("dflt") || tag == ot::Tag("DFLT");
}

} // namespace

namespace ot_bin_layout {

void LayoutBinWriter::writeNameTableXML(std::ostream& out,
                                        const std::multimap<unsigned short, ot::NameTableRecordData>& records)
{
    xmlLine(out, 0, "<name>");
    for (const auto& entry : records) {
        const ot::NameTableRecordData& r = entry.second;
        std::ostringstream lang;
        lang << std::hex << r.languageID;
        xmlLine(out, 2, "<namerecord nameID=\"" + std::to_string(entry.first) + "\" platformID=\"" +
                            std::to_string(r.platformID) + "\" platEncID=\"" + std::to_string(r.encodingID) +
                            "\" langID=\"0x" + lang.str() + "\">");
        xmlLine(out, 0, xml::makeSafeString(r.text, xml::xeUTF8));
        xmlLine(out, 2, "</namerecord>");
    }
    xmlLine(out, 0, "</name>");
}

void LayoutBinWriter::writeBinaryTableXML(std::ostream& out, const FeaturesData* table, const std::string& tableName,
                                          const GlyphOrder& order)
{
    data = table;
    makeOrderIndices();
    xmlLine(out, 0, "<" + tableName + ">");
    xmlLine(out, 2, "<Version value=\"1.0\"/>");
    xmlLine(out, 2, "<ScriptList>");
    writeScriptsXML(out, 4);
    xmlLine(out, 2, "</ScriptList>");
    xmlLine(out, 2, "<FeatureList>");
    writeFeaturesXML(out, 4);
    xmlLine(out, 2, "</FeatureList>");
    xmlLine(out, 2, "<LookupList>");
    writeLookupsXML(out, order, 4);
    xmlLine(out, 2, "</LookupList>");
    xmlLine(out, 0, "</" + tableName + ">");
}

void LayoutBinWriter::writeScriptsXML(std::ostream& out, int indent) const
{
    countComment(out, indent, "ScriptCount", data->scripts.size());
    uint16_t i = 0;
    for (const auto& script : data->scripts) {
        xmlLine(out, indent, "<ScriptRecord" + valueAttr("index", i++) + ">");
        xmlLine(out, indent + 2, "<ScriptTag" + tagAttr(script.first) + "/>");
        xmlLine(out, indent + 2, "<Script>");
        writeScriptXML(out, &script.second, indent + 4);
        xmlLine(out, indent + 2, "</Script>");
        xmlLine(out, indent, "</ScriptRecord>");
    }
}

void LayoutBinWriter::writeScriptXML(std::ostream& out, const Script* script, int indent) const
{
    const Language* defaultLanguage = nullptr;
    std::vector<const Language*> records;
    for (const auto& l : script->languages) {
        if (isDefaultLanguage(l.first)) {
            if (!defaultLanguage)
                defaultLanguage = &l.second;
        } else {
            records.push_back(&l.second);
        }
    }
    const ot::Tag& scriptTag = script->tag;
    if (defaultLanguage) {
        xmlLine(out, indent, "<DefaultLangSys>");
        writeLanguageXML(out, scriptTag, defaultLanguage, indent + 2);
        xmlLine(out, indent, "</DefaultLangSys>");
    }
    countComment(out, indent, "LangSysCount", records.size());
    uint16_t j = 0;
    for (const Language* l : records) {
        xmlLine(out, indent, "<LangSysRecord" + valueAttr("index", j++) + ">");
        xmlLine(out, indent + 2, "<LangSysTag" + tagAttr(l->tag) + "/>");
        xmlLine(out, indent + 2, "<LangSys>");
        writeLanguageXML(out, scriptTag, l, indent + 4);
        xmlLine(out, indent + 2, "</LangSys>");
        xmlLine(out, indent, "</LangSysRecord>");
    }
}

void LayoutBinWriter::writeLanguageXML(std::ostream& out, const ot::Tag& scriptTag, const Language* language,
                                       int indent) const
{
    long required = 65535;
    if (language->requiredFeature != ot::Tag()) {
        auto it = featureIndices.find(TagsUniqueId{scriptTag, language->tag, language->requiredFeature});
        if (it != featureIndices.end())
            required = it->second;
    }
    xmlLine(out, indent, "<ReqFeatureIndex" + valueAttr("value", required) + "/>");
    countComment(out, indent, "FeatureCount", language->features.size());
    uint16_t p = 0;
    for (const auto& f : language->features) {
        auto it = featureIndices.find(TagsUniqueId{scriptTag, language->tag, f.first});
        if (it != featureIndices.end())
            xmlLine(out, indent, "<FeatureIndex" + valueAttr("index", p) + valueAttr("value", it->second) + "/>");
        ++p;
    }
}

void LayoutBinWriter::writeFeaturesXML(std::ostream& out, int indent) const
{
    countComment(out, indent, "FeatureCount", featureRecords.size());
    uint16_t i = 0;
    for (const FeatureTableRecord& r : featureRecords) {
        xmlLine(out, indent, "<FeatureRecord" + valueAttr("index", i++) + ">");
        xmlLine(out, indent + 2, "<FeatureTag" + tagAttr(r.tag) + "/>");
        xmlLine(out, indent + 2, "<Feature>");
        if (r.feature->featureParams)
            r.feature->featureParams->dumpXML(out, indent + 4);
        countComment(out, indent + 4, "LookupCount", r.feature->lookups.size());
        uint16_t j = 0;
        for (int32_t id : r.feature->lookups) {
            auto it = lookupIndices.find(id);
            if (it != lookupIndices.end())
                xmlLine(out, indent + 4, "<LookupListIndex" + valueAttr("index", j) + valueAttr("value", it->second) + "/>");
            ++j;
        }
        xmlLine(out, indent + 2, "</Feature>");
        xmlLine(out, indent, "</FeatureRecord>");
    }
}

void LayoutBinWriter::writeLookupsXML(std::ostream& out, const GlyphOrder& order, int indent) const
{
    countComment(out, indent, "LookupCount", data->lookupsTable.lookups.size());
    uint16_t i = 0;
    for (const auto& entry : data->lookupsTable.lookups) {
        const Lookup* l = entry.second;
        xmlLine(out, indent, "<Lookup" + valueAttr("index", i++) + ">");
        xmlLine(out, indent + 2, "<LookupType" + valueAttr("value", makeLookupTypeCode(l->lookupType, l->tableType)) + "/>");
        xmlLine(out, indent + 2, "<LookupFlag" + valueAttr("value", l->flag.flags) + "/>");
        countComment(out, indent + 2, "SubTableCount", l->subtables.size());
        int k = 0;
        for (const LookupSubtable* st : l->subtables)
            writeLookupSubtableXML(out, k++, st, lookupIndices, order);
        // The set is part of the lookup: dropping it would make the flag name a set that is gone.
        if (l->flag.flags & 0x0010)
            xmlLine(out, indent + 2, "<MarkFilteringSet" + valueAttr("value", l->flag.markFilteringSet) + "/>");
        xmlLine(out, indent, "</Lookup>");
    }
}

void LayoutBinWriter::writeLookupSubtableXML(std::ostream& out, const int& subtableIndex, const LookupSubtable* subtable,
                                             const LookupNumberMap& lookupIndices, const GlyphOrder& order)
{
    subtable->dumpXML(out, uint16_t(subtableIndex), lookupIndices, order);
}

} // namespace ot_bin_layout

bool FeaBinData::writeTTX(std::ostream& out, bool, bool header) const
{
    if (!parentFont)
        return false;
    if (empty())
        return true;
    if (!out.good())
        return false;
    try {
        const GlyphOrder order(parentFont->glyphs);
        if (header) {
            xmlLine(out, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
            xmlLine(out, 0, "<OTLayout>");
        }
        const ts::Style* names = style ? style : parentStyle;
        if (names && !names->names.records.empty())
            ot_bin_layout::LayoutBinWriter::writeNameTableXML(out, names->names.records);
        for (TableType type : {GPOS, GSUB}) {
            const FeaturesData* source = table(type);
            if (source->empty())
                continue;
            // A glyph the font lacks has no index to compile, and a subtable too large for 16-bit
            // offsets no bytes to decode: both are written as the binary table would be.
            FeaturesData copy;
            copy.setNamedCoverages(const_cast<NamedCoverages*>(&namedCoverages));
            copy = *source;
            GlyphIDsSet absent;
            copy.lookupsTable.getAbsentGlyphs(absent, order);
            if (!absent.empty())
                copy.deleteGlyphs(absent);
            ot_bin_layout::LayoutBinWriter writer;
            writer.data = &copy;
            writer.makeOrderIndices();
            writer.rewriteWriting(copy, writer.lookupIndices, order);
            writer.writeBinaryTableXML(out, &copy, type == GPOS ? "GPOS" : "GSUB", order);
        }
        if (header)
            xmlLine(out, 0, "</OTLayout>");
    } catch (const ot::Exception& e) {
        e.say();
        return false;
    }
    return true;
}

bool LayoutFea::writeTTX(std::ostream& out, bool, bool header) const
{
    return binData.writeTTX(out, false, header);
}

} // namespace otl
