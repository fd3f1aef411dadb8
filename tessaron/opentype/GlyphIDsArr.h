// Glyph sets of the layout objects: ordered identifier lists that may stand for a named class, and
// the same with the OpenType Coverage table.
#pragma once

#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/sfnt/Tag.h"

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ot {
class Stream;
}

namespace volt {
class VoltCoverage;
class VoltGlyphNames;
} // namespace volt

namespace otl {

class GlyphOrder;
class NamedCoverage;
class NamedCoverages;

enum BracketsSettings : int32_t { Auto = 0, Always = 1, Never = 2 };

class GlyphIDsArr {
public:
    NamedCoverages** namedCoverages = nullptr;
    unsigned groupId = 0;
    int32_t ordered = 1;

    explicit GlyphIDsArr(NamedCoverages** link = nullptr) : namedCoverages(link) {}
    GlyphIDsArr(const GlyphIDsArr& other) : namedCoverages(other.namedCoverages) { *this = other; }
    // Takes glyphs, groupId and ordered; the target keeps its own store link.
    GlyphIDsArr& operator=(const GlyphIDsArr& other);
    bool operator==(const GlyphIDsArr& other) const { return glyphs_ == other.glyphs_; }
    bool operator!=(const GlyphIDsArr& other) const { return !(*this == other); }

    uint32_t size() const { return static_cast<uint32_t>(glyphs_.size()); }
    bool empty() const { return glyphs_.empty(); }
    const std::list<unsigned>& glyphs() const { return glyphs_; }
    void clear();
    void init() { clear(); }
    unsigned getGlyph(int32_t pos) const { return getGlyph(glyphs_, pos); }
    static unsigned getGlyph(const std::list<unsigned>& list, int32_t pos);

    // Any change of the list through these makes the array a plain list again.
    void set(const std::list<unsigned>& glyphs);
    void addGlyph(unsigned id);
    // These keep the groupId.
    void deleteGlyphs(const GlyphIDsSet& set);
    bool replaceGlyph(unsigned from, unsigned to);
    bool replaceGlyph(const std::map<unsigned, unsigned>& map);

    void addTo(std::list<unsigned>& list) const { list.insert(list.end(), glyphs_.begin(), glyphs_.end()); }
    void addTo(std::set<unsigned>& set) const { set.insert(glyphs_.begin(), glyphs_.end()); }

    bool isGroup() const;
    bool isGDefGroup() const;
    const std::string& getGroupName() const;

    void dumpFeaCoverage(std::ostream& out, BracketsSettings brackets) const;
    // A reference to the named class when it prints by name, else the glyphs; owned by the caller.
    volt::VoltCoverage* dumpVOLTCoverage(const volt::VoltGlyphNames* names) const;

protected:
    std::list<unsigned> glyphs_;

    const NamedCoverage* namedCoverage() const;
};

class Coverage : public GlyphIDsArr {
public:
    explicit Coverage(NamedCoverages** link = nullptr) : GlyphIDsArr(link) {}
    Coverage(const std::list<unsigned>& glyphs, NamedCoverages** link) : GlyphIDsArr(link) { set(glyphs); }
    Coverage(ot::Stream* s, uint32_t offset, const GlyphOrder& order, NamedCoverages** link);

    static void getBinCoverage(std::list<unsigned>& glyphs, ot::Stream* s, uint32_t offset, const GlyphOrder& order);
    // The indices come in coverage order: ascending, without duplicates.
    static void dumpBinCoverage(ot::Stream* s, const std::vector<uint16_t>& indices);
    // A Format 1 coverage element, one Glyph child per glyph in list order.
    static void dumpXML(const std::list<unsigned>& glyphs, std::ostream& out, const std::string& name, int indent,
                        bool withIndex, uint16_t index);

    // The first position of the identifier, -1 when absent.
    int32_t findGlyph(unsigned id) const;

    static void dumpFeaCoverageGlyphs(const std::list<unsigned>& glyphs, std::ostream& out, BracketsSettings brackets,
                                      uint16_t first, uint16_t count);
    static void dumpFeaCoverageGlyphs(const std::list<unsigned>& glyphs, std::ostream& out, int32_t perLine);
};

// The key of a (script, language, feature) triple; empty when any tag is unset.
struct TagsUniqueId {
    ot::Tag script;
    ot::Tag language;
    ot::Tag feature;

    bool operator==(const TagsUniqueId& o) const;
    bool operator<(const TagsUniqueId& o) const;
    bool operator>(const TagsUniqueId& o) const { return o < *this; }
    bool empty() const;
    void clear();
};

// An owning list of layout objects bound to one store; copies are deep and take this list's store.
template <class List, class T> class PointersList {
public:
    NamedCoverages** namedCoverages = nullptr;
    List elements;

    explicit PointersList(NamedCoverages** link = nullptr) : namedCoverages(link) {}
    PointersList(const PointersList& other) : namedCoverages(other.namedCoverages) { *this = other; }
    ~PointersList() { clear(); }
    PointersList& operator=(const PointersList& other)
    {
        if (this == &other)
            return *this;
        clear();
        for (const T* e : other.elements) {
            T* copy = new T(namedCoverages);
            *copy = *e;
            elements.push_back(copy);
        }
        return *this;
    }
    void clear()
    {
        for (T* e : elements)
            delete e;
        elements.clear();
    }
};

using CoveragesList = PointersList<std::list<Coverage*>, Coverage>;

} // namespace otl
