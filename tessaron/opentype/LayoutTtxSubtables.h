// The TTX subtable parsers, one per subtable kind, and the record parsers the positioning ones embed
// (device tables, value records, anchors). Each fills its subtable while the reader is inside the
// subtable's element; the subtable joins its lookup at the element's end when its check holds.
#pragma once

#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/opentype/Context.h"
#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/LayoutTtxReader.h"
#include "tessaron/opentype/LpCursive.h"
#include "tessaron/opentype/LpMarkToBase.h"
#include "tessaron/opentype/LpMarkToLigature.h"

#include <list>
#include <vector>

namespace otl {

// Declares parsers that work as small state machines driven by element events. Flags and indices
// remember which element is open, lists gather glyphs until it closes, and postActions moves over
// what has to wait for the end of the subtable; where it is empty, the end handlers have done that
// already. The positioning parsers embed value and anchor parsers, which in turn embed a device
// parser, each pointing at the record it is filling. Contextual and mark attachment kinds share
// code by inheritance, so a change in LsChainedContextXMLParser or LpMarkToBaseXMLParser reaches
// the classes derived from it.
class LpPair;

namespace ttx {

// --- records

class DeviceTableParser {
public:
    // A plain pointer to the table being filled; null means that none is open.
    DeviceTable* device = nullptr;
    uint16_t startSize = 0;
    uint16_t endSize = 0;
    uint16_t deltaFormat = 0;

    // Assigns a fresh parser, which nulls the pointer and zeroes the sizes and the format in one
    // step. The device table itself is not deleted.
    void reset() { *this = DeviceTableParser(); }
    bool startElementDeviceTable(const char* name, const char** attributes);
    // Nothing has to be done when a device element closes, so no end is claimed here.
    bool endElementDeviceTable(const char*) { return false; }
};

class PosValueParser {
public:
    // Points at a value that lives elsewhere, for instance in a subtable parser, and so must not
    // outlive it.
    GPosValue* value = nullptr;
    DeviceTableParser deviceParser;

    void setPosValue(GPosValue* v, const char** attributes);
    bool startElementPosValue(const char* name, const char** attributes);
    bool endElementPosValue(const char* name);
    // No value is current any more; called before the value being filled can go away.
    void release();
    // Static, since the answer depends on the element name alone and not on a current value.
    static bool isDeviceElement(const char* name);
};

class AnchorTableParser {
public:
    // Points at the anchor being filled, under the same lifetime rule as the value pointer of
    // PosValueParser.
    AnchorTable* anchor = nullptr;
    DeviceTableParser deviceParser;

    bool startElementAnchorTable(const char* name, const char** attributes);
    bool endElementAnchorTable(const char* name);
    // No anchor is current any more; called before the anchor being filled can go away.
    void release();
};

// The glyph of a "Glyph"-like element whose first attribute is `value`; false when it has none.
bool readGlyph(const char** attributes, unsigned& id);
// Names separated by commas, blanks around them trimmed; empty pieces give nothing.
std::list<unsigned> readGlyphList(const char* text);

// --- substitution

class LsSingleXMLParser : public SubtableXMLParser {
public:
    // Parallel lists: equal positions form one substitution.
    std::list<unsigned> inputs, outputs;
    using SubtableXMLParser::SubtableXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void postActions() override;
    bool checkConsistency() const override;
};

class LsMultipleXMLParser : public SubtableXMLParser {
public:
    bool inCoverage = false;
    bool inSequence = false;
    // Each is restarted when its element opens, so one list serves all the Sequence elements in
    // turn.
    std::list<unsigned> coverage, sequence;
    using SubtableXMLParser::SubtableXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override {}
    bool checkConsistency() const override;
};

class LsAlternateXMLParser : public SubtableXMLParser {
public:
    bool inSet = false;
    // The first grows by one glyph per set through the whole subtable; the second is restarted for
    // each set.
    std::list<unsigned> coverage, alternates;
    using SubtableXMLParser::SubtableXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override;
    bool checkConsistency() const override;
};

class LsLigatureXMLParser : public SubtableXMLParser {
public:
    bool inSet = false;
    // Put in front of the components of each Ligature in the open set.
    unsigned firstGlyph = 0;
    // Result glyphs in document order, matching the sequences already stored in the subtable.
    std::list<unsigned> ligatures;
    using SubtableXMLParser::SubtableXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override;
    bool checkConsistency() const override;
};

class LsReverseChainedContextXMLParser : public SubtableXMLParser {
public:
    // The first is shared by the three kinds of coverage and emptied after each; the second
    // gathers for the whole subtable.
    std::list<unsigned> collected, substitutes;
    using SubtableXMLParser::SubtableXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override;
    bool checkConsistency() const override;
    const char* consistencyRule() const override { return "it needs as many substitutes as input glyphs"; }
};

// Formats 1 (rules by glyph), 2 (by class) and 3 (by coverage), all kept as rules by coverage.
class LsChainedContextXMLParser : public SubtableXMLParser {
public:
    Context* rule = nullptr; // not yet the subtable's
    // Glyphs of the coverage now open in format 3, stored and emptied when it closes.
    std::list<unsigned> collected;
    // A vector because format 1 looks glyphs up by place: the index of a rule set selects the
    // first glyph of its rules.
    std::vector<unsigned> coverageGlyphs;
    SubstLookupRecord record;
    bool inRecord = false;
    // In format 1 a place in coverageGlyphs, in format 2 a class number; 0xFFFF stands for no set.
    uint16_t setIndex = 0xFFFF;
    bool inCoverage = false;
    // Filled and read in format 2 alone. The three are kept apart because the same class number
    // can mean different glyphs in each of them.
    ClassDefinitionTable backtrackClasses, inputClasses, lookaheadClasses;
    bool inBacktrackClassDef = false, inInputClassDef = false, inLookAheadClassDef = false;

    LsChainedContextXMLParser(uint16_t fmt, LookupSubtable* st);
    ~LsChainedContextXMLParser() override;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    // Rules reach the subtable as their elements close, so nothing is left to move at the end.
    void postActions() override {}
    bool checkConsistency() const override;
    const char* consistencyRule() const override { return "it holds no rule"; }

private:
    // The handlers of all three formats fall back on this pair for lookup records, after trying
    // their own element names.
    void startRecordElement(const char* name, const char** attributes);
    bool endRecordElement(const char* name);
    void appendRule();
    Coverage* coverage(const std::list<unsigned>& glyphs) const;
    void startElement1(const char* name, const char** attributes);
    void startElement2(const char* name, const char** attributes);
    void startElement3(const char* name, const char** attributes);
    // True means the element was dealt with and the base is not called. The third one returns
    // false on purpose for the end of the subtable element.
    bool endElement1(const char* name);
    bool endElement2(const char* name);
    bool endElement3(const char* name);
};

// Overrides nothing: the shared handlers accept the element names of plain and chained contexts,
// for substitution and positioning alike. The same holds for the two classes that follow.
class LsContextXMLParser : public LsChainedContextXMLParser {
public:
    using LsChainedContextXMLParser::LsChainedContextXMLParser;
};

class LpContextXMLParser : public LsContextXMLParser {
public:
    using LsContextXMLParser::LsContextXMLParser;
};

class LpChainedContextXMLParser : public LsChainedContextXMLParser {
public:
    using LsChainedContextXMLParser::LsChainedContextXMLParser;
};

// --- positioning

class LpSingleXMLParser : public SubtableXMLParser {
public:
    bool inCoverage = false;
    uint16_t valueFormat = 0;
    PosValueParser valueParser;
    GPosValue value;
    std::list<unsigned> glyphs;
    using SubtableXMLParser::SubtableXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override;
    bool checkConsistency() const override;
};

class LpPairXMLParser : public SubtableXMLParser {
public:
    bool inCoverage = false;
    // A vector here gives access by place, which the list of second glyphs does not.
    std::vector<unsigned> glyphs1;
    std::list<unsigned> glyphs2;
    uint16_t valueFormat1 = 0, valueFormat2 = 0;
    bool inClassDef1 = false, inClassDef2 = false;
    uint16_t maxClass1 = 0, maxClass2 = 0;
    PosValueParser valueParser;
    GPosValue value1, value2;
    // Both start at 65535, the largest value of the type, and not at 0, which would be a usable
    // index.
    uint16_t index1 = 65535, index2 = 65535;
    unsigned secondGlyph = 0;

    LpPairXMLParser(uint16_t fmt, LookupSubtable* st) : SubtableXMLParser(fmt, st) {}
    void makeFormat();
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override {}
    bool checkConsistency() const override;
    const char* consistencyRule() const override { return "it holds no pair of a format it has"; }

private:
    LpPair* pair() const;
    bool startValue(const char* name, const char** attributes);
    bool endValue(const char* name);
    void startElement1(const char* name, const char** attributes);
    void startElement2(const char* name, const char** attributes);
    bool endElement1(const char* name);
    bool endElement2(const char* name);
};

class LpCursiveXMLParser : public SubtableXMLParser {
public:
    bool inCoverage = false;
    std::list<unsigned> glyphs;
    // One record held by value in the parser, so an anchor pointer into it stays valid as long as
    // the parser does.
    LpCursiveEntryExitRecord record;
    AnchorTableParser anchorParser;
    using SubtableXMLParser::SubtableXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override;
    bool checkConsistency() const override;
};

// Classes of the attached glyphs' anchors keep their places: an anchor element's index, when it has
// one, is its class, and one marked empty leaves its class without an anchor.
class LpMarkToBaseXMLParser : public SubtableXMLParser {
public:
    bool inMarkCoverage = false, inBaseCoverage = false;
    std::list<unsigned> markGlyphs, baseGlyphs;
    MarkRecord markRecord;
    MarkClassAnchors anchors;
    AnchorTableParser anchorParser;
    using SubtableXMLParser::SubtableXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override;
    bool checkConsistency() const override;

protected:
    // Protected rather than private, so that the ligature parser can use the mark handling and
    // differ just in what the marks attach to.
    LpMarkTo* marks() const;
    bool startMarkElement(const char* name, const char** attributes);
    bool endMarkElement(const char* name);
    void startClassAnchor(const char** attributes);
    // The caller chooses the target; the components list of the ligature parser has the same type
    // as the one expected here.
    void endAnchorList(std::vector<MarkClassAnchors>& target);
};

// Takes over the mark-to-base handling whole, with no state or override of its own.
class LpMarkToMarkXMLParser : public LpMarkToBaseXMLParser {
public:
    using LpMarkToBaseXMLParser::LpMarkToBaseXMLParser;
};

// Adds a coverage and a list of components to the mark handling it inherits, and overrides all
// four steps, since each ligature component has its own set of class anchors.
class LpMarkToLigatureXMLParser : public LpMarkToBaseXMLParser {
public:
    bool inLigatureCoverage = false;
    std::list<unsigned> ligatureGlyphs;
    std::vector<MarkClassAnchors> components;
    using LpMarkToBaseXMLParser::LpMarkToBaseXMLParser;
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void postActions() override;
    bool checkConsistency() const override;
};

} // namespace ttx
} // namespace otl
