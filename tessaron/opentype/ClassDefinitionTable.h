// Class definition tables: glyphs in numbered classes, class 0 for the glyphs of no other class.
#pragma once

#include "tessaron/opentype/GlyphIDsArr.h"

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ot {
class Stream;
}

namespace otl {

class GlyphOrder;
class NamedCoverages;

class ClassDefinitionTable {
public:
    static const std::list<unsigned> emptyGlyphIDs;

    std::map<uint16_t, GlyphIDsArr*> classes;
    NamedCoverages** namedCoverages = nullptr;

    explicit ClassDefinitionTable(NamedCoverages** link = nullptr) : namedCoverages(link) {}
    ClassDefinitionTable(const ClassDefinitionTable& other) : namedCoverages(other.namedCoverages) { *this = other; }
    // Copies the classes into arrays bound to this table's store.
    ClassDefinitionTable& operator=(const ClassDefinitionTable& other);
    ~ClassDefinitionTable() { clearClassCoverages(); }

    const std::list<unsigned>& getClassGlyphs(uint16_t cls) const;
    GlyphIDsArr* getClassCoverage(uint16_t cls);
    const GlyphIDsArr* getClassCoverageConst(uint16_t cls) const;
    uint16_t getMaxClassValue() const { return classes.empty() ? 0 : classes.rbegin()->first; }
    uint32_t classesCount() const { return uint32_t(getMaxClassValue()) + 1; }
    bool empty() const { return classes.empty() || getMaxClassValue() == 0; }
    // Class 0 always; others when present and not empty.
    bool contains(uint16_t cls) const;
    void getUsedGlyphs(GlyphIDsSet& set) const;
    void getCoveragesList(std::list<const GlyphIDsArr*>& list) const;
    bool getClassByGroupName(const std::string& name, uint16_t& cls) const;
    void getClassesArrays(std::list<unsigned>& glyphs, std::vector<uint16_t>& classNumbers) const;
    // The glyphs of the list in no class from 1 up, ascending, without 0.
    void makeZeroClass(const std::list<unsigned>& glyphs, std::list<unsigned>& out) const;
    void dumpFea(std::ostream& out, uint16_t cls) const;
    void dumpFea(std::ostream& out) const;
    void dumpBin(ot::Stream* s, const GlyphOrder& order) const;
    void dumpXML(std::ostream& out, const std::string& name, int indent, bool withIndex, uint16_t index) const;

    uint16_t addClass(GlyphIDsArr* arr);
    void addGlyphToClass(unsigned glyph, uint16_t cls);
    // An empty list removes the class.
    void setClassGlyphs(uint16_t cls, const std::list<unsigned>& glyphs);
    void clearClassCoverages();
    void setClassesArrays(const std::list<unsigned>& glyphs, const std::vector<uint16_t>& classNumbers,
                          const std::list<unsigned>* allGlyphs);
    // Removes the empty classes and numbers the rest from 1; changed numbers go into the map.
    void deleteEmptyClasses(std::map<uint16_t, uint16_t>& oldToNew);
    void deleteGlyphs(const GlyphIDsSet& set);
    bool replaceGlyph(unsigned from, unsigned to);
    bool replaceGlyph(const std::map<unsigned, unsigned>& map);

    void getBin(ot::Stream* s, uint32_t offset, const GlyphOrder& order);
};

} // namespace otl
