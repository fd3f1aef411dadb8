// The glyph definition table: glyph classes, attachment points, ligature carets, mark attachment
// classes, mark glyph sets and the variation store, with their binary and feature-file forms and
// the transfer of classes and carets to and from the font's glyphs.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/GlyphIDsArr.h"

#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <vector>

namespace ot {
// The type is just declared here, so code that deletes a store must include its full definition;
// deleting through an incomplete type would skip its destructor.
class ItemVariationStore;
class Stream;
} // namespace ot

namespace ts {
class Font;
struct OtValue;
} // namespace ts

namespace otl {

class GlyphOrder;
class NamedCoverages;

// One caret, placed either by coordinate or by contour point. The device table is held by value,
// so copying a caret copies its corrections too and no ownership has to be managed.
class CaretValue {
public:
    int16_t coordinate = 0;
    uint16_t pointIndex = 0xFFFF; // none: the caret is a coordinate
    DeviceTable device;

    bool getBin(ot::Stream* s, uint32_t offset);
    void dumpBin(ot::Stream* s) const;
    void loadFromFont(const ts::OtValue& value);
    void writeToFont(ts::OtValue& value) const;
};

// Glyphs and point lists pair by position, as in the OpenType table: a glyph's place in
// coverageGlyphs picks its entry in pointIndices. Code that removes or moves an entry in one list
// must do the same in the other.
class GDefAttachmentListTable {
public:
    std::list<unsigned> coverageGlyphs;
    std::vector<std::vector<uint16_t>> pointIndices;

    void getBin(ot::Stream* s, uint32_t offset, const GlyphOrder& order);
    void dumpBin(ot::Stream* s, const GlyphOrder& order) const;
    void dumpFea(std::ostream& out) const;
    void deleteGlyphs(const GlyphIDsSet& set);
    // The otl:: qualifier is needed because the member of the same name hides the free function.
    // Just the coverage list is passed on, so pointIndices keeps its order.
    bool replaceGlyph(unsigned from, unsigned to) { return otl::replaceGlyph(coverageGlyphs, from, to); }
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) { return otl::replaceGlyph(coverageGlyphs, map); }
    // Attachment points are not kept on the font's glyphs.
    void loadFromFont(const ts::Font&) {}
    void writeToFont(ts::Font&) const {}
};

// Pairs glyphs with their carets by position, under the same rule as the attachment list. Unlike
// attachment points, carets can be carried to and from the font's glyphs.
class GDefCaretListTable {
public:
    std::list<unsigned> coverageGlyphs;
    std::vector<std::vector<CaretValue>> carets;

    void getBin(ot::Stream* s, uint32_t offset, const GlyphOrder& order);
    void dumpBin(ot::Stream* s, const GlyphOrder& order) const;
    void dumpFea(std::ostream& out) const;
    void loadFromFont(const ts::Font& font);
    void writeToFont(ts::Font& font) const;
    void clear();
    void deleteGlyphs(const GlyphIDsSet& set);
    bool replaceGlyph(unsigned from, unsigned to) { return otl::replaceGlyph(coverageGlyphs, from, to); }
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) { return otl::replaceGlyph(coverageGlyphs, map); }
};

class GDefMarkGlyphSetsTable {
public:
    // Lookups refer to a set by its number, so dropping or reordering sets would change which
    // marks those lookups filter.
    CoveragesList sets;
    // Points at a pointer kept elsewhere, so a later change of that pointer is seen here too. The
    // pointer it refers to must outlive this object's use of it.
    NamedCoverages** link = nullptr;

    explicit GDefMarkGlyphSetsTable(NamedCoverages** l = nullptr) : sets(l), link(l) {}
    void getBin(ot::Stream* s, uint32_t offset, const GlyphOrder& order);
    void dumpBin(ot::Stream* s, const GlyphOrder& order) const;
    GlyphIDsArr* getCoverage(uint16_t set);
    const GlyphIDsArr* getCoverageConst(uint16_t set) const;
    bool getIndxByGroupName(const std::string& name, uint16_t& set) const;
    // Takes the coverage over; its number is the former set count.
    uint16_t addCoverage(Coverage* coverage);
    void deleteGlyphs(const GlyphIDsSet& set);
    bool replaceGlyph(unsigned from, unsigned to);
    bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    void getUsedGlyphs(GlyphIDsSet& set) const;
};

class GDefTableData {
public:
    uint16_t majorVersion = 1;
    // In OpenType the header has room for mark glyph sets from minor version 2 and for a variation
    // store from 3.
    uint16_t minorVersion = 0;
    ClassDefinitionTable glyphClassDef; // classes 1 base, 2 ligature, 3 mark, 4 component
    GDefAttachmentListTable attachList;
    GDefCaretListTable ligCaretList;
    // Lookups select one of these classes through the high byte of their flag, so renumbering the
    // classes means changing the lookups as well.
    ClassDefinitionTable markAttachClassDef;
    GDefMarkGlyphSetsTable markGlyphSetsDef;
    ot::ItemVariationStore* itemVarStore = nullptr; // owned
    // Declared after markGlyphSetsDef and therefore initialized after it: while the constructor
    // builds that member, the address of this pointer can be used but not yet its value.
    NamedCoverages* coveragesStore = nullptr;       // not owned

    explicit GDefTableData(NamedCoverages* store);
    // A copy has to start as a table constructed with a store and then be assigned. Memberwise
    // copying would leave two tables owning one itemVarStore.
    GDefTableData(const GDefTableData&) = delete;
    GDefTableData& operator=(const GDefTableData& other);
    ~GDefTableData();

    bool empty() const;
    void clearAll();
    bool loadBinaryTable(ot::Stream* s, const GlyphOrder& order);
    bool writeBinaryTable(ot::Stream* s, const GlyphOrder& order) const;
    void loadFromFont(const ts::Font& font);
    void writeToFont(ts::Font& font) const;
    void writeGlyphsTypeToFont(const int& type, ts::Font& font) const;
    void dumpFea(const ts::Options::OTExportFeaFile& options, std::ostream& out) const;
    void deleteGlyphs(const GlyphIDsSet& set);
    bool replaceGlyph(unsigned from, unsigned to);
    bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    void getUsedGlyphs(GlyphIDsSet& set) const;
    void getAbsentGlyphs(GlyphIDsSet& absent, const GlyphOrder& order) const;
    void deleteAbsentGlyphs(const GlyphOrder& order);
};

} // namespace otl
