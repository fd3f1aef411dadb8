// GPOS mark attachment: the mark side shared by mark-to-base, mark-to-mark and mark-to-ligature
// (marks with their classes and anchors, class names), and the mark-to-base and mark-to-mark subtables.
#pragma once

#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"

#include <functional>
#include <list>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ts {
struct Rect;
} // namespace ts

namespace volt {
class Coverage_to;
class PositionAttachDefinition;
class VoltAnchorsList;
class VoltGlyphNames;
} // namespace volt

namespace otl {

struct MarkRecord {
    uint16_t markClass = 0;
    AnchorTable anchor;
};

// Where the marks of a class sit on the glyphs they attach to; it picks the class name's prefix.
enum MarkClassPosType : int32_t { MarkPosUnclear = 0, MarkPosAbove = 1, MarkPosBelow = 2 };

class LpMarkTo {
public:
    GlyphIDsArr markCoverage;
    std::vector<MarkRecord> markRecords;
    uint16_t classCount = 0;
    NamedCoverages** namedCoverages = nullptr;
    std::vector<unsigned> markClassIds; // empty until the classes are named

    explicit LpMarkTo(NamedCoverages** link) : markCoverage(link), namedCoverages(link) {}
    virtual ~LpMarkTo() = default;
    LpMarkTo& operator=(const LpMarkTo& other);

    virtual void takeMarkPosifionForClass(std::vector<MarkClassPosType>& positions, const ts::Font* font) const = 0;
    // Names every class once, after where its anchors sit on the glyphs the marks attach to.
    void makeMarkClassesNamesIDs(const ts::Font* font);
    MarkClassPosType getAnchorPosition(const AnchorTable& anchor, const ts::Rect& box) const;
    MarkClassPosType makeResPosition(const std::vector<MarkClassPosType>& codes) const;
    // The unique name of class c; empty before the classes are named.
    const std::string& className(uint16_t c) const;
    const std::string& classBaseName(uint16_t c) const;

    void dumpFeaMarkClass(std::ostream& out, uint32_t markIndex, int32_t indent) const;
    void dumpFeaMarkClasses(std::ostream& out, int32_t indent) const;
    // One new array per class holding its marks; owned by the caller.
    void getCoveragesByClasses(std::list<GlyphIDsArr*>& list) const;

    void getVOLT(const volt::Coverage_to& targets, std::vector<std::string>& classNames,
                 const volt::VoltGlyphNames& glyphNames, const volt::VoltAnchorsList& anchors);
    void dumpVOLT(volt::Coverage_to& targets, std::vector<std::string>& classNames,
                  const volt::VoltGlyphNames& glyphNames, volt::VoltAnchorsList& anchors) const;
    // Appends a named anchor to every master layer (moved by its deltas) or to the active layer.
    void add_anchor(ts::Glyph* glyph, const AnchorTable* anchor, const std::string& name, ts::Style* style,
                    const ot::ItemVariationStore* store) const;

protected:
    LpMarkTo(const LpMarkTo&) = delete;
    // The marks that have a record: a table read with a short MarkArray keeps its extra glyphs.
    uint32_t markCount() const;
    // Reads the MarkArray at `at` into the records; the glyphs were read before.
    void getBinMarkArray(ot::Stream* s, uint32_t at);
    // The marks' glyph indices in record order, and their order by ascending index.
    void markIndices(const GlyphOrder& order, std::vector<uint16_t>& indices, std::vector<uint16_t>& sorted) const;
    void dumpBinMarkArray(ot::Stream* s, const std::vector<uint16_t>& sorted, uint32_t& arrayStart) const;
    void dumpBinMarkAnchors(ot::Stream* s, const std::vector<uint16_t>& sorted, uint32_t arrayStart) const;
    void putMarkAnchorsToFontGlyphs(ts::Font* font, ts::Style* style, const ot::ItemVariationStore* store) const;
    void deleteMarks(const GlyphIDsSet& set, bool& removed);
    // Classes that some mark uses.
    std::vector<bool> usedClasses() const;
    // Where each class sits over the first `count` glyphs of `attached`: `rowsOf(i, rows)` gives the
    // anchor rows of the i-th glyph (one for a base, one per component of a ligature).
    using AnchorRows = std::function<void(uint32_t, std::vector<const MarkClassAnchors*>&)>;
    void classPositions(const GlyphIDsArr& attached, uint32_t count, const AnchorRows& rowsOf,
                        std::vector<MarkClassPosType>& positions, const ts::Font* font) const;
};

class LpMarkToBase : public LpMarkTo, public LookupSubtable {
public:
    GlyphIDsArr baseCoverage;
    std::vector<MarkClassAnchors> baseRecords;

    explicit LpMarkToBase(NamedCoverages** link, LookupType type = GPosMarkToBase);
    LpMarkToBase(const LpMarkToBase& other);
    ~LpMarkToBase() override = default;
    LpMarkToBase& operator=(const LpMarkToBase& other);

    void takeMarkPosifionForClass(std::vector<MarkClassPosType>& positions, const ts::Font* font) const override;
    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    void dumpFeaBaseArray(std::ostream& out, int32_t indent) const;
    void dumpFeaBaseRecord(std::ostream& out, uint32_t baseIndex, const std::vector<bool>* ignore,
                           int32_t indent) const;
    void findIgnoreClasses(std::vector<bool>& ignore) const;
    void assignUniquieId(const ts::Font* font) override { makeMarkClassesNamesIDs(font); }
    void putAnchorsToFontGlyphs(ts::Font* font, ts::Style* style, const ot::ItemVariationStore* store, int32_t,
                                const int32_t&) const override;
    void fillSource(std::set<unsigned>& glyphs) const override { baseCoverage.addTo(glyphs); }
    void deleteGlyphs(const GlyphIDsSet& set) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void getUsedGlyphs(GlyphIDsSet& set) const override;
    void getUsedGroups(std::set<unsigned>& groups) const override;
    bool empty() const override { return markRecords.empty() || baseRecords.empty(); }
    void checkRulesConsistency(ProblemsMap& errors) const override;

    void getVOLT(const volt::PositionAttachDefinition& definition, const volt::VoltGlyphNames& glyphNames,
                 const volt::VoltAnchorsList& anchors);
    void dumpVOLT(volt::PositionAttachDefinition& definition, const volt::VoltGlyphNames& glyphNames,
                  volt::VoltAnchorsList& anchors) const;

private:
    uint32_t baseCount() const;
};

// Marks attaching to marks: the "bases" are the marks attached to.
class LpMarkToMark : public LpMarkToBase {
public:
    explicit LpMarkToMark(NamedCoverages** link) : LpMarkToBase(link, GPosMarkToMark) {}
    ~LpMarkToMark() override = default;
};

// Error code 7 under rule 0 when some class has no mark.
void checkMarkClassesDefined(const std::vector<bool>& used, ProblemsMap& errors);

} // namespace otl
