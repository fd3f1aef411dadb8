// Kern subtables cut from byte estimates of the binary pair-positioning subtables, so that none
// passes its limit and no coverage offset can overflow.
#include "tessaron/opentype/KernData.h"

#include <algorithm>
#include <set>

namespace mkf {

namespace {

// Splits kerning pairs into subtables by estimating the bytes each first glyph or first class adds
// and opening a new subtable when the next one would pass a limit. Both splitters group the pairs
// by first id, put the first ids in the wanted order, fill the last subtable in the list, then
// drop empty subtables and compare the pair count with the input. A first id's pairs stay together
// in one subtable. The byte estimates also accumulate in the caller's counter through an addition
// that wraps at 32 bits instead of overflowing.
void add(int32_t& total, int64_t v) { total = int32_t(uint32_t(uint64_t(int64_t(total) + v))); }

// Pairs by first id, each first id's pairs in list order.
std::map<uint32_t, std::list<std::pair<uint32_t, int32_t>>> byFirst(const std::list<kerningItem>& pairs)
{
    // The map sorts first ids by number, so callers must restore their own order. Repeated pairs
    // are all kept, which the final pair counts rely on.
    std::map<uint32_t, std::list<std::pair<uint32_t, int32_t>>> out;
    for (const kerningItem& item : pairs)
        out[item.first].emplace_back(item.second, item.value);
    return out;
}

size_t itemCount(const kernSubtables& subtables)
{
    size_t n = 0;
    for (const kernSubtable& s : subtables)
        n += s.size();
    return n;
}

void removeEmpty(kernSubtables& subtables)
{
    subtables.erase(std::remove_if(subtables.begin(), subtables.end(), [](const kernSubtable& s) { return s.empty(); }),
                    subtables.end());
}

} // namespace

// Glyph pairs. With no pairs it returns before touching the subtables or the counter.
void kernData::splitKerningForPPF1(kernSubtables& subtables, counterType& counter, const std::list<kerningItem>& pairs,
                                   const namesList& order, bool leftToRight, int32_t limit, bool fullSize) const
{
    if (pairs.empty())
        return;
    const auto groups = byFirst(pairs);
    namesList firsts;
    for (const auto& g : groups)
        firsts.ids.push_back(g.first);
    firsts.sortByOrder(order);

    const int64_t offsetLimit = options->limits[offsetSizeLimit];
    subtables.assign(1, kernSubtable());
    int64_t s = 0, k = 0;
    // Estimated bytes for one pair: a second glyph plus one 2-byte value left to right, or two
    // values right to left.
    const int64_t r = leftToRight ? 4 : 6;
    for (uint32_t g : firsts.ids) {
        const auto& list = groups.at(g);
        const int64_t n = int64_t(list.size());
        // Three left-to-right pairs at full size give 3 * 4 + 2 = 14 bytes, and the 4 added below
        // makes 18 for this first glyph.
        const int64_t c = n * r + (fullSize ? 2 : 0);
        // Here k counts the first glyphs already in the subtable, at 2 coverage bytes each, so the
        // coverage limit can close a subtable long before the byte limit does.
        if (s + c + 4 > limit || k * 2 + 4 > offsetLimit) {
            subtables.emplace_back();
            s = k = 0;
        }
        for (const auto& p : list)
            subtables.back().push_back(kerningItem{g, p.first, p.second});
        add(counter.firstTotal, n * r + 4);
        add(counter.secondTotal, 2);
        s += c + 4;
        k += 1;
    }
    add(counter.firstTotal, 10 * int64_t(subtables.size()));
    // When the very first glyph exceeds a limit, the subtable made by assign stays empty, and it
    // must not reach the caller.
    removeEmpty(subtables);
    if (itemCount(subtables) != pairs.size())
        consoleMsg("ERROR: Lost kerning pairs in splitKerningForPPF1()!");
}

// Class pairs. The cost is a matrix of first by second classes, so a new class can enlarge every
// existing row, and the whole subtable has to be estimated again for each class.
void kernData::splitKerningForPPF2(kernSubtables& subtables, counterType& counter, const std::list<kerningItem>& pairs,
                                   const kernClassList& firstClasses, const kernClassList& secondClasses,
                                   bool leftToRight, int32_t limit, bool fullSize) const
{
    if (pairs.empty())
        return;
    const auto groups = byFirst(pairs);
    namesList firsts, reference;
    for (const auto& g : groups)
        firsts.ids.push_back(g.first);
    for (const kernClass& c : firstClasses)
        reference.ids.push_back(c.first);
    // The size is compared around the sort to report classes that have pairs but no place in the
    // reference order.
    const size_t before = firsts.ids.size();
    firsts.sortByOrder(reference);
    if (firsts.ids.size() != before)
        consoleMsg("ERROR: Lost kerning classes in splitKerningForPPF2()!");

    std::map<uint32_t, const std::list<uint32_t>*> firstMap, secondMap;
    for (const kernClass& c : firstClasses)
        firstMap[c.first] = &c.second.ids;
    for (const kernClass& c : secondClasses)
        secondMap[c.first] = &c.second.ids;
    // Static, because glyphsOf returns a reference that must outlive the call. A class id without
    // a definition counts as having no glyphs.
    static const std::list<uint32_t> none;
    auto glyphsOf = [](const std::map<uint32_t, const std::list<uint32_t>*>& m, uint32_t id) -> const std::list<uint32_t>& {
        auto f = m.find(id);
        return f == m.end() ? none : *f->second;
    };

    const int64_t offsetLimit = options->limits[offsetSizeLimit];
    subtables.assign(1, kernSubtable());
    const int64_t v = leftToRight ? 2 : 4;
    std::set<uint32_t> c1, c2, g1, g2;     // of the current subtable
    std::set<uint32_t> c1n, c2n, g1n, g2n; // the candidates with the next class
    auto sizes = [&](int64_t& matrix, int64_t& glyphs) {
        // Three first and five second classes take 3 * 2 * 5 = 30 bytes left to right and 60 right
        // to left.
        matrix = int64_t(c1n.size()) * v * int64_t(c2n.size());
        glyphs = int64_t(g1n.size()) * 4 + int64_t(g2n.size()) * 2 + 16;
    };
    for (uint32_t f : firsts.ids) {
        const auto& list = groups.at(f);
        std::list<uint32_t> seconds;
        for (const auto& p : list)
            seconds.push_back(p.first);
        const std::list<uint32_t>& glyphs = glyphsOf(firstMap, f);
        std::list<uint32_t> secondGlyphs;
        for (uint32_t s : seconds) {
            const std::list<uint32_t>& g = glyphsOf(secondMap, s);
            secondGlyphs.insert(secondGlyphs.end(), g.begin(), g.end());
        }
        // The class is tried on copies, so the current sets stay unchanged if it does not fit. As
        // sets, they count a second class or glyph shared with earlier classes once.
        c1n = c1;
        c1n.insert(f);
        c2n = c2;
        c2n.insert(seconds.begin(), seconds.end());
        g1n = g1;
        g1n.insert(glyphs.begin(), glyphs.end());
        g2n = g2;
        g2n.insert(secondGlyphs.begin(), secondGlyphs.end());
        int64_t matrix, glyphBytes;
        sizes(matrix, glyphBytes);
        const int64_t estimate = matrix + (fullSize ? glyphBytes : 0);
        // The two offset tests use this class's own lists, where a glyph found in several second
        // classes counts each time.
        if (estimate > limit || int64_t(glyphs.size()) * 2 + 4 > offsetLimit ||
            int64_t(secondGlyphs.size()) * 2 + 6 > offsetLimit) {
            subtables.emplace_back();
            // The closed subtable is counted with the class that did not fit: an estimate only.
            add(counter.firstTotal, matrix);
            add(counter.secondTotal, glyphBytes);
            // The new subtable starts with this class alone, so the next estimate carries nothing
            // over from the closed one.
            c1 = {f};
            c2 = std::set<uint32_t>(seconds.begin(), seconds.end());
            g1 = std::set<uint32_t>(glyphs.begin(), glyphs.end());
            g2 = std::set<uint32_t>(secondGlyphs.begin(), secondGlyphs.end());
            c1n.clear();
            c2n.clear();
            g1n.clear();
            g2n.clear();
        } else {
            // The candidates stay what this class made them, for the count after the last class.
            c1 = c1n;
            c2 = c2n;
            g1 = g1n;
            g2 = g2n;
        }
        for (const auto& p : list)
            subtables.back().push_back(kerningItem{f, p.first, p.second});
    }
    int64_t matrix, glyphBytes;
    sizes(matrix, glyphBytes);
    add(counter.firstTotal, matrix);
    add(counter.secondTotal, glyphBytes);
    add(counter.firstTotal, 16 * int64_t(subtables.size()));
    removeEmpty(subtables);
    if (itemCount(subtables) != pairs.size())
        consoleMsg("ERROR: Lost kerning pairs in splitKerningForPPF2()!");
}

} // namespace mkf
