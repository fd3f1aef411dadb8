// Class definitions: both binary formats, class 0, renumbering and feature text.
#include "tessaron/opentype/ClassDefinitionTable.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <set>

namespace otl {

// Keeps glyph classes as a map from class number to a heap-allocated glyph array, and converts
// that map to and from the binary table and feature text. The table owns the arrays: code that
// replaces or drops one frees it, and clearClassCoverages frees them all. getBin collects parallel
// lists of glyphs and class numbers and hands them to setClassesArrays; dumpBin gets the same kind
// of lists back from getClassesArrays. Lookups by number insert nothing, so getClassGlyphs answers
// for an absent class with this shared empty list.
const std::list<unsigned> ClassDefinitionTable::emptyGlyphIDs;

ClassDefinitionTable& ClassDefinitionTable::operator=(const ClassDefinitionTable& other)
{
    // Self-assignment must stop here, because the clear below would free the very arrays to be
    // copied.
    if (this == &other)
        return *this;
    clearClassCoverages();
    for (const auto& c : other.classes) {
        GlyphIDsArr* a = new GlyphIDsArr(namedCoverages);
        *a = *c.second;
        classes[c.first] = a;
    }
    return *this;
}

const std::list<unsigned>& ClassDefinitionTable::getClassGlyphs(uint16_t cls) const
{
    const GlyphIDsArr* a = getClassCoverageConst(cls);
    return a ? a->glyphs() : emptyGlyphIDs;
}

GlyphIDsArr* ClassDefinitionTable::getClassCoverage(uint16_t cls)
{
    // operator[] would insert a null pointer for an absent class, and the loops over `classes`
    // dereference what they find.
    auto it = classes.find(cls);
    return it == classes.end() ? nullptr : it->second;
}

const GlyphIDsArr* ClassDefinitionTable::getClassCoverageConst(uint16_t cls) const
{
    auto it = classes.find(cls);
    return it == classes.end() ? nullptr : it->second;
}

bool ClassDefinitionTable::contains(uint16_t cls) const
{
    if (cls == 0)
        return true;
    const GlyphIDsArr* a = getClassCoverageConst(cls);
    return a && !a->empty();
}

void ClassDefinitionTable::getUsedGlyphs(GlyphIDsSet& set) const
{
    for (const auto& c : classes)
        set.insert(c.second->glyphs().begin(), c.second->glyphs().end());
}

void ClassDefinitionTable::getCoveragesList(std::list<const GlyphIDsArr*>& list) const
{
    for (const auto& c : classes)
        list.push_back(c.second);
}

// The lowest class number wins when several classes share the name; on false `cls` keeps its old
// value.
bool ClassDefinitionTable::getClassByGroupName(const std::string& name, uint16_t& cls) const
{
    for (const auto& c : classes)
        if (c.second->getGroupName() == name) {
            cls = c.first;
            return true;
        }
    return false;
}

// Appends without clearing, so the two lists pair up by position only if they start equally long.
// Class 0 is included when it is stored.
void ClassDefinitionTable::getClassesArrays(std::list<unsigned>& glyphs, std::vector<uint16_t>& classNumbers) const
{
    for (const auto& c : classes)
        for (unsigned g : c.second->glyphs()) {
            glyphs.push_back(g);
            classNumbers.push_back(c.first);
        }
}

// The glyphs of class 0's own array are not erased, so they stay in the result. With glyphs {5, 3,
// 0, 3} and 5 in class 1, the set starts as {0, 3, 5} and `out` becomes {3}.
void ClassDefinitionTable::makeZeroClass(const std::list<unsigned>& glyphs, std::list<unsigned>& out) const
{
    std::set<unsigned> rest(glyphs.begin(), glyphs.end());
    rest.erase(0);
    for (const auto& c : classes)
        if (c.first != 0)
            for (unsigned g : c.second->glyphs())
                rest.erase(g);
    out.assign(rest.begin(), rest.end());
}

void ClassDefinitionTable::dumpFea(std::ostream& out, uint16_t cls) const
{
    if (const GlyphIDsArr* a = getClassCoverageConst(cls))
        a->dumpFeaCoverage(out, Auto);
    else
        out << "/bad-class-" << cls << "/";
}

void ClassDefinitionTable::dumpFea(std::ostream& out) const
{
    out << "GlyphClassDef ";
    // The 32-bit counter lets the loop end when the highest class is 65535. A gap in the numbering
    // is written as a bad-class mark, which keeps later classes at their place in the statement.
    if (!classes.empty())
        for (uint32_t i = 1; i <= getMaxClassValue(); ++i) {
            if (i > 1)
                out << " ,";
            dumpFea(out, static_cast<uint16_t>(i));
        }
    out << ";";
}

void ClassDefinitionTable::dumpBin(ot::Stream* s, const GlyphOrder& order) const
{
    std::list<unsigned> glyphs;
    std::vector<uint16_t> cls;
    getClassesArrays(glyphs, cls);
    const uint16_t n = static_cast<uint16_t>(std::min(glyphs.size(), cls.size()));
    if (n == 0) {
        s->us(2);
        s->us(0);
        return;
    }
    std::vector<uint16_t> indices;
    indices.reserve(n);
    auto g = glyphs.begin();
    for (uint16_t i = 0; i < n; ++i, ++g)
        indices.push_back(order.indexByGlyphID(*g));
    // `p` holds positions in `indices` and `cls` in order of glyph index, so both can be walked in
    // step while neither is rearranged.
    const std::vector<uint16_t> p = LookupSubtable::sortIndices(indices);
    struct Range {
        uint16_t start, end, cls;
    };
    std::vector<Range> ranges;
    ranges.push_back({indices[p[0]], indices[p[0]], cls[p[0]]});
    for (uint16_t k = 1; k < n; ++k) {
        const uint16_t idx = indices[p[k]];
        if (idx == 0)
            continue;
        Range& r = ranges.back();
        // A range grows over the next index or a repeated one, as long as the class matches.
        // Indices 4, 5, 6 in class 1 and 7 in class 2 give {4, 6, 1} and {7, 7, 2}.
        if (uint32_t(idx) <= uint32_t(r.end) + 1 && cls[p[k]] == r.cls)
            r.end = idx;
        else
            ranges.push_back({idx, idx, cls[p[k]]});
    }
    const uint16_t first = indices[p[0]];
    const uint16_t span = static_cast<uint16_t>(indices[p[n - 1]] - first + 1);
    // A range costs 6 bytes and a format 1 entry 2, so ranges pay off when there are fewer than a
    // third as many as the indices spanned. Glyph indices 10 to 39 in one class span 30 and make 1
    // range: 1 < 10, so format 2 takes 10 bytes where format 1 would take 66.
    if (ranges.size() < size_t(span / 3)) {
        s->us(2);
        s->us(static_cast<uint16_t>(ranges.size()));
        for (const Range& r : ranges) {
            s->us(r.start);
            s->us(r.end);
            s->us(r.cls);
        }
        return;
    }
    s->us(1);
    s->us(first);
    s->us(span);
    s->us(cls[p[0]]);
    uint16_t previous = first;
    for (uint16_t k = 1; k < n; ++k) {
        const uint16_t idx = indices[p[k]];
        if (idx == 0)
            continue;
        // Format 1 has one value per index from `first` on, so skipped indices need an explicit
        // class 0. Going from 4 to 7 writes two zeros.
        for (uint32_t gap = uint32_t(previous) + 1; gap < idx; ++gap)
            s->us(0);
        s->us(cls[p[k]]);
        previous = idx;
    }
}

uint16_t ClassDefinitionTable::addClass(GlyphIDsArr* arr)
{
    const uint16_t n = classes.empty() ? 1 : static_cast<uint16_t>(getMaxClassValue() + 1);
    // The table takes ownership of `arr`. For a new number operator[] creates a null entry, and
    // deleting null does nothing.
    delete classes[n];
    classes[n] = arr;
    return n;
}

void ClassDefinitionTable::addGlyphToClass(unsigned glyph, uint16_t cls)
{
    // The reference is to the map's own slot, so the array created below is stored by the
    // assignment. The glyph is not removed from other classes.
    GlyphIDsArr*& a = classes[cls];
    if (!a)
        a = new GlyphIDsArr(namedCoverages);
    a->addGlyph(glyph);
}

void ClassDefinitionTable::setClassGlyphs(uint16_t cls, const std::list<unsigned>& glyphs)
{
    auto it = classes.find(cls);
    if (it != classes.end()) {
        // The old array is freed before `glyphs` is read, so the argument must not refer to that
        // array's own list.
        delete it->second;
        classes.erase(it);
    }
    if (glyphs.empty())
        return;
    GlyphIDsArr* a = new GlyphIDsArr(namedCoverages);
    a->set(glyphs);
    classes[cls] = a;
}

void ClassDefinitionTable::clearClassCoverages()
{
    for (auto& c : classes)
        delete c.second;
    classes.clear();
}

void ClassDefinitionTable::setClassesArrays(const std::list<unsigned>& glyphs, const std::vector<uint16_t>& classNumbers,
                                            const std::list<unsigned>* allGlyphs)
{
    clearClassCoverages();
    uint16_t maxClass = 0;
    for (uint16_t c : classNumbers)
        maxClass = std::max(maxClass, c);
    std::map<uint16_t, std::list<unsigned>> byClass;
    std::set<unsigned> used;
    auto g = glyphs.begin();
    for (size_t i = 0; i < classNumbers.size() && g != glyphs.end(); ++i, ++g) {
        byClass[classNumbers[i]].push_back(*g);
        used.insert(*g);
    }
    // Each number up to the highest gets an array, even an empty one, so class 0 exists afterwards
    // whatever the input.
    for (uint32_t c = 0; c <= maxClass; ++c) {
        GlyphIDsArr* a = new GlyphIDsArr(namedCoverages);
        auto it = byClass.find(static_cast<uint16_t>(c));
        if (it != byClass.end())
            a->set(it->second);
        classes[static_cast<uint16_t>(c)] = a;
    }
    GlyphIDsArr* zero = classes[0];
    // Class 0 is filled in only when no glyph was assigned to it explicitly. Glyphs {7, 9} with
    // classes {2, 1} and all glyphs {1, 7, 8, 9} put 1 and 8 in class 0.
    if (allGlyphs && zero->empty()) {
        std::list<unsigned> rest;
        for (unsigned id : *allGlyphs)
            if (!used.count(id))
                rest.push_back(id);
        zero->set(rest);
    }
}

void ClassDefinitionTable::deleteEmptyClasses(std::map<uint16_t, uint16_t>& oldToNew)
{
    std::vector<uint16_t> emptyOnes;
    for (const auto& c : classes)
        if (c.second->empty())
            emptyOnes.push_back(c.first);
    // Without an empty class nothing is renumbered, so existing gaps in the numbering stay.
    if (emptyOnes.empty())
        return;
    for (uint16_t c : emptyOnes) {
        delete classes[c];
        classes.erase(c);
    }
    // A second map keeps new numbers from overwriting entries not yet visited; the arrays move
    // over by pointer. With 0 and 2 empty, classes 1 and 3 become 1 and 2, and only 3 -> 2 is
    // recorded.
    std::map<uint16_t, GlyphIDsArr*> renumbered;
    uint16_t next = 1;
    for (const auto& c : classes) {
        if (c.first != next)
            oldToNew[c.first] = next;
        renumbered[next] = c.second;
        ++next;
    }
    classes.swap(renumbered);
}

// Classes emptied here keep their numbers until deleteEmptyClasses is called.
void ClassDefinitionTable::deleteGlyphs(const GlyphIDsSet& set)
{
    for (auto& c : classes)
        c.second->deleteGlyphs(set);
}

bool ClassDefinitionTable::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = false;
    // The call stands before `||` so that it runs for each class even after one has changed.
    for (auto& c : classes)
        changed = c.second->replaceGlyph(from, to) || changed;
    return changed;
}

bool ClassDefinitionTable::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (auto& c : classes)
        changed = c.second->replaceGlyph(map) || changed;
    return changed;
}

void ClassDefinitionTable::getBin(ot::Stream* s, uint32_t offset, const GlyphOrder& order)
{
    // A glyph is in at most one class: more entries than glyph indices means overlapping ranges.
    const size_t maxEntries = 65536;
    s->seekg(offset);
    const uint16_t format = s->us();
    std::list<unsigned> glyphs;
    std::vector<uint16_t> cls;
    if (format == 1) {
        const uint16_t start = s->us();
        const uint16_t count = s->us();
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t v = s->us();
            // Class 0 entries are dropped because setClassesArrays works out that class from the
            // font's glyphs.
            if (v == 0)
                continue;
            glyphs.push_back(order.glyphIDByIndex(static_cast<uint16_t>(start + i)));
            cls.push_back(v);
        }
    } else if (format == 2) {
        const uint16_t count = s->us();
        for (uint16_t r = 0; r < count; ++r) {
            const uint16_t start = s->us();
            const uint16_t end = s->us();
            // A reversed range abandons the read before setClassesArrays, leaving the table's
            // previous classes in place.
            if (start > end)
                return;
            const uint16_t v = s->us();
            // The 32-bit counter passes an `end` of 65535, where a 16-bit one would wrap to 0 and
            // go on.
            for (uint32_t g = start; g <= end && glyphs.size() < maxEntries; ++g) {
                const unsigned id = order.glyphIDByIndex(static_cast<uint16_t>(g));
                if (id == 0)
                    continue;
                glyphs.push_back(id);
                cls.push_back(v);
            }
        }
    }
    checkRead(s);
    std::list<unsigned> all;
    order.getFontGlyphIDs(&all);
    setClassesArrays(glyphs, cls, &all);
}

} // namespace otl
