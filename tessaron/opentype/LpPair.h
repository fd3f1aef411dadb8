// GPOS pair adjustment: glyph pairs (format 1) or class pairs over two class definitions (format 2),
// their conversions to and from the font's kerning, and their division for binary output.
#pragma once

#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/Lookup.h"

#include <map>
#include <set>
#include <vector>

namespace ts {
// Holds pair adjustment data as either a flat list of glyph pairs or a list of class pairs tied to
// two class definitions. LpPair is the subtable the rest of the program sees; its format field
// says which of the two implementation pointers carries the data. The moveToFormat methods change
// the representation. Division for binary output builds each piece as glyph pairs first and then
// turns it into class pairs.
class Kerning;
}

namespace volt {
class PositionAdjustPairDefinition;
class VoltGlyphNames;
} // namespace volt

namespace otl {

struct VarDeltaInfo;

struct GPosPair {
    GPosValue left;
    GPosValue right;

    GPosPair() = default;
    GPosPair(const GPosValue& l, const GPosValue& r) : left(l), right(r) {}
};

// first and second are glyph ids, so the pair can be read without any table beside it. The
// declared copy operations suppress implicit moves, so a growing vector copies its pairs.
struct GPosSpecificPair : GPosPair {
    unsigned first = 0;
    unsigned second = 0;

    GPosSpecificPair(unsigned f, unsigned s, const GPosValue& l, const GPosValue& r) : GPosPair(l, r), first(f), second(s) {}
    virtual ~GPosSpecificPair() = default;
    GPosSpecificPair(const GPosSpecificPair&) = default;
    GPosSpecificPair& operator=(const GPosSpecificPair&) = default;
    virtual void dumpFea(std::ostream& out, bool hasLeft, bool hasRight, int32_t indent) const;
};

// first and second are class numbers, not glyph ids: first is looked up in the left class
// definition and second in the right one. One entry stands for each combination of their glyphs,
// so a class of 3 against a class of 4 covers 12 glyph pairs.
struct GPosClassPair : GPosPair {
    uint16_t first = 0;
    uint16_t second = 0;

    GPosClassPair(uint16_t f, uint16_t s, const GPosValue& l, const GPosValue& r) : GPosPair(l, r), first(f), second(s) {}
    virtual ~GPosClassPair() = default;
    GPosClassPair(const GPosClassPair&) = default;
    GPosClassPair& operator=(const GPosClassPair&) = default;
    // The class definitions are passed in because the pair stores class numbers only; they must be
    // the two that the pair was numbered against.
    virtual void dumpFea(std::ostream& out, bool hasLeft, bool hasRight, const ClassDefinitionTable& leftClasses,
                         const ClassDefinitionTable& rightClasses, int32_t indent) const;
};

struct PairValueRecord {
    uint16_t index = 0;
    GPosValue value1;
    GPosValue value2;

    PairValueRecord() = default;
    PairValueRecord(uint16_t i, const GPosValue& a, const GPosValue& b) : index(i), value1(a), value2(b) {}
    // Orders by index alone, so records with equal indexes count as equivalent even when their
    // values differ.
    bool operator<(const PairValueRecord& o) const { return index < o.index; }
};

struct PairSet {
    uint16_t firstIndex = 0;
    std::vector<PairValueRecord> records;

    explicit PairSet(uint16_t i) : firstIndex(i) {}
};

// Glyph pairs in list order. The feature dump writes them in this order and watches for changes of
// the first glyph, so pairs that share a first glyph should stay next to each other.
class LpPairFormat1Impl {
public:
    std::vector<GPosSpecificPair> pairs;

    virtual ~LpPairFormat1Impl() = default;
    virtual void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order);
    virtual void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order) const;
    virtual void dumpFea(std::ostream& out, int32_t indent) const;
    virtual void fillSource(std::set<unsigned>& set) const;
    virtual void deleteGlyphs(const GlyphIDsSet& set);
    virtual bool replaceGlyph(unsigned from, unsigned to);
    virtual bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    virtual void getUsedGlyphs(GlyphIDsSet& set) const;
    // Counts entries, not adjustments: a pair whose two values are both empty still makes the
    // subtable non-empty.
    virtual bool empty() const { return pairs.empty(); }
    uint16_t getCommonValueFormatLeft() const;
    // The feature dump uses a nonzero result to decide that rules carry a value after each glyph
    // instead of a single value at the end.
    uint16_t getCommonValueFormatRight() const;
};

// The pairs mean nothing without the two class definitions next to them. Renumbering or removing a
// class must be matched in pairs, or entries will point at other glyphs.
class LpPairFormat2Impl {
public:
    ClassDefinitionTable classesLeft;
    ClassDefinitionTable classesRight;
    std::vector<GPosClassPair> pairs;
    // Both class definitions are constructed with this same link, so the three must keep referring
    // to the same set of named coverages.
    NamedCoverages** namedCoverages = nullptr;

    explicit LpPairFormat2Impl(NamedCoverages** link) : classesLeft(link), classesRight(link), namedCoverages(link) {}
    LpPairFormat2Impl(const LpPairFormat2Impl& other, NamedCoverages** link);
    virtual ~LpPairFormat2Impl() = default;
    virtual void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order);
    virtual void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order) const;
    virtual void dumpFea(std::ostream& out, int32_t indent) const;
    virtual void fillSource(std::set<unsigned>& set) const;
    virtual void deleteGlyphs(const GlyphIDsSet& set);
    virtual bool replaceGlyph(unsigned from, unsigned to);
    virtual bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    virtual void getUsedGlyphs(GlyphIDsSet& set) const;
    // Looks at the pairs only; class definitions that hold glyphs but have no pairs still count as
    // empty.
    virtual bool empty() const { return pairs.empty(); }
    uint16_t getCommonValueFormatLeft() const;
    uint16_t getCommonValueFormatRight() const;
};

enum KernConvMode : int32_t { KernConvFlat = 0, KernConvClasses = 1, KernConvByFormat = 2 };

class LpPair : public LookupSubtable {
public:
    // Must agree with the pointers below: rewriteWriting chooses its path by this number, while
    // the division code tests format2 itself.
    uint16_t format = 1;
    LpPairFormat1Impl* format1 = nullptr;
    // Null when the data is held as glyph pairs, so check it before use. Division treats a null
    // here as nothing to divide.
    LpPairFormat2Impl* format2 = nullptr;

    explicit LpPair(NamedCoverages** link);
    LpPair(NamedCoverages** link, uint16_t fmt);
    // A copy is made in two steps: construct a subtable with a link, then assign to it, as
    // rewriteWriting does.
    LpPair(const LpPair&) = delete;
    LpPair& operator=(const LpPair& other);
    ~LpPair() override;

    const ClassDefinitionTable* getClassesLeft() const;
    const ClassDefinitionTable* getClassesRight() const;
    const std::vector<GPosClassPair>* getClassPairs() const;
    const std::vector<GPosSpecificPair>* getSpecificPairs() const;
    size_t pairsCount() const;
    uint16_t getCommonValueFormatLeft() const;
    uint16_t getCommonValueFormatRight() const;
    int32_t findPair(unsigned, unsigned) const { return -1; }

    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    // Format 0 writes the subtable's own format; asking for the other one fails with code 26.
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    void deleteGlyphs(const GlyphIDsSet& set) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void getUsedGlyphs(GlyphIDsSet& set) const override;
    void getUsedGroups(std::set<unsigned>& groups) const override;
    bool empty() const override;
    void fillSource(std::set<unsigned>& set) const override;
    // Divides a subtable whose offsets do not fit into class-pair pieces that do.
    bool rewriteWriting(std::list<LookupSubtable*>& list, const LookupNumberMap& lookupMap,
                        const GlyphOrder& order) override;

    // Appends finished pieces to the list as released raw pointers, so whoever holds the list
    // becomes responsible for deleting them. This subtable itself is not added.
    void divideForBinary(std::list<LookupSubtable*>& list, const LookupNumberMap& lookupMap, const GlyphOrder& order);
    // Both targets must be non-null and different from this object, since their previous contents
    // are discarded before the source is read.
    void divideToTwo(LpPair* first, LpPair* second) const;
    // With byPairs the glyph pairs are halved by their position instead of by left class.
    void divideToTwo(LpPair* first, LpPair* second, bool byPairs) const;

    // Fills a subtable without implementation: class pairs when a coverage holds two or more
    // entries and no glyph repeats on a side, glyph pairs otherwise.
    void getVOLT(const volt::PositionAdjustPairDefinition& definition, uint16_t, const volt::VoltGlyphNames& names);
    void dumpVOLT(volt::PositionAdjustPairDefinition& definition, const volt::VoltGlyphNames& names) const;

    void moveToFormat1();
    void moveToFormat2();
    // Kerning is only read here and the subtable is what changes. The fill methods below run the
    // other way: they leave the subtable alone and take writable kernings.
    bool loadFontKerning(const ts::Kerning& kerning);
    bool fillFontKerning(const std::vector<ts::Kerning*>& kernings, KernConvMode mode,
                         const std::vector<const VarDeltaInfo*>& deltas, bool rightToLeft) const;
    bool fillFlatFontKerning(const std::vector<ts::Kerning*>& kernings, const std::vector<const VarDeltaInfo*>& deltas,
                             bool rightToLeft) const;
    bool fillClassFontKerning(const std::vector<ts::Kerning*>& kernings, const std::vector<const VarDeltaInfo*>& deltas,
                              bool rightToLeft) const;

private:
    void freeImpls();
    void needImpl() const;
};

} // namespace otl
