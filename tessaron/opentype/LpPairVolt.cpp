// Pair subtables to and from VOLT pair adjustments.
#include "tessaron/opentype/LpPair.h"

#include "tessaron/opentype/VoltModel.h"

#include <set>

namespace otl {

namespace {

// Reads VOLT pair adjustments into glyph or class pairs and writes either form back. VOLT entries
// refer to coverages by position, counted from 1, and much of the work is keeping those positions
// in step with class numbers. On reading, coverages become classes if one of them has several
// glyphs and no glyph repeats within a side; otherwise the pairs are spelled out. On writing,
// format2 is used if present, then format1, and with neither the definition is left untouched.
otl::GPosValue valueOf(const volt::VoltPosData* pos)
{
    otl::GPosValue v;
    if (pos)
        v.getVOLT(*pos);
    return v;
}

volt::VoltPosData* posOf(const GPosValue& v)
{
    auto* p = new volt::VoltPosData;
    v.dumpVOLT(*p);
    return p;
}

// Position 1 is the first element, so 3 advances by two. Zero is refused before the subtraction,
// which would wrap.
template <class List> const volt::VoltCoverage* nth(const List& list, uint32_t number)
{
    if (number == 0 || number > list.size())
        return nullptr;
    auto it = list.begin();
    std::advance(it, number - 1);
    return *it;
}

} // namespace

void LpPair::getVOLT(const volt::PositionAdjustPairDefinition& definition, uint16_t, const volt::VoltGlyphNames& names)
{
    bool classes = false;
    for (const volt::VoltCoverages* side : {&definition.firstCoverages, &definition.secondCoverages}) {
        for (const volt::VoltCoverage* c : *side)
            if (c && c->glyphSet().size() >= 2) {
                classes = true;
                break;
            }
        if (classes)
            break;
    }
    freeImpls();
    if (classes) {
        format = 2;
        format2 = new LpPairFormat2Impl(namedCoverages);
        format2->pairs.reserve(definition.adjustments.size());
        bool repeats = false;
        // Class k is the k-th coverage, so an entry's numbers serve directly as class numbers; k
        // also advances past a coverage without glyphs to keep that true. A glyph can have one
        // class per side, so repeats are counted: {A, B} and {B, C} add 4 glyphs but 3 distinct
        // ones, and classes are given up.
        auto fill = [&](const volt::VoltCoverages& side, ClassDefinitionTable& table) {
            std::set<unsigned> distinct;
            size_t added = 0;
            uint16_t k = 1;
            for (const volt::VoltCoverage* c : side) {
                std::list<unsigned> ids;
                names.getGlyphIds(c, ids);
                for (unsigned id : ids) {
                    table.addGlyphToClass(id, k);
                    distinct.insert(id);
                    ++added;
                }
                ++k;
            }
            repeats = repeats || distinct.size() != added;
        };
        fill(definition.firstCoverages, format2->classesLeft);
        if (!repeats)
            fill(definition.secondCoverages, format2->classesRight);
        if (!repeats) {
            for (const volt::Adjust_pairElem& e : definition.adjustments)
                format2->pairs.emplace_back(uint16_t(e.first), uint16_t(e.second), valueOf(e.firstPos),
                                            valueOf(e.secondPos));
            return;
        }
        // The pointer must be null again, because other methods tell the form by which pointer is
        // set.
        delete format2;
        format2 = nullptr;
    }
    format = 1;
    format1 = new LpPairFormat1Impl;
    format1->pairs.reserve(definition.adjustments.size());
    for (const volt::Adjust_pairElem& e : definition.adjustments) {
        // Entries naming coverages outside the lists have no glyphs and give no pairs.
        std::list<unsigned> a, b;
        names.getGlyphIds(nth(definition.firstCoverages, e.first), a);
        names.getGlyphIds(nth(definition.secondCoverages, e.second), b);
        const GPosValue left = valueOf(e.firstPos), right = valueOf(e.secondPos);
        // An entry for {A, B} against {V} becomes the two pairs (A, V) and (B, V).
        for (unsigned g1 : a)
            for (unsigned g2 : b)
                format1->pairs.emplace_back(g1, g2, left, right);
    }
}

void LpPair::dumpVOLT(volt::PositionAdjustPairDefinition& definition, const volt::VoltGlyphNames& names) const
{
    if (format2) {
        auto side = [&names](const ClassDefinitionTable& table, volt::VoltCoverages& out) {
            bool zero = false;
            for (const auto& c : table.classes) {
                // A class 0 with glyphs takes a place in the coverage list and shifts the numbers
                // by one, so class 1 is written as 2. An empty class 0 is left out and class 1
                // stays 1. Other empty classes are still pushed, since their place is their
                // number.
                if (c.first == 0) {
                    if (c.second->empty())
                        continue;
                    zero = true;
                }
                out.push_back(c.second->dumpVOLTCoverage(&names));
            }
            return zero;
        };
        const bool l0 = side(format2->classesLeft, definition.firstCoverages);
        const bool r0 = side(format2->classesRight, definition.secondCoverages);
        for (const GPosClassPair& p : format2->pairs) {
            // Class 0 was not written on that side, so there is no coverage the entry could name.
            if ((p.first == 0 && !l0) || (p.second == 0 && !r0))
                continue;
            volt::Adjust_pairElem e;
            e.first = p.first + (l0 ? 1u : 0u);
            e.second = p.second + (r0 ? 1u : 0u);
            e.firstPos = posOf(p.left);
            e.secondPos = posOf(p.right);
            definition.adjustments.push_back(e);
        }
        definition.nameSuffix = "_PPF2";
        return;
    }
    if (!format1)
        return;
    // Glyphs are numbered by first appearance: (A, V), (B, V), (A, W) give entries 1-1, 2-1 and
    // 1-2. The maps are sorted by glyph id, so the order vectors keep the sequence in which the
    // coverages must be pushed.
    std::map<unsigned, uint32_t> firsts, seconds;
    std::vector<unsigned> firstOrder, secondOrder;
    for (const GPosSpecificPair& p : format1->pairs) {
        if (firsts.emplace(p.first, uint32_t(firsts.size() + 1)).second)
            firstOrder.push_back(p.first);
        if (seconds.emplace(p.second, uint32_t(seconds.size() + 1)).second)
            secondOrder.push_back(p.second);
        volt::Adjust_pairElem e;
        e.first = firsts[p.first];
        e.second = seconds[p.second];
        e.firstPos = posOf(p.left);
        e.secondPos = posOf(p.right);
        definition.adjustments.push_back(e);
    }
    for (unsigned g : firstOrder) {
        auto* c = new volt::VoltCoverage;
        c->items.push_back(new volt::VoltGlyphName(names.getGlyphName(g)));
        definition.firstCoverages.push_back(c);
    }
    for (unsigned g : secondOrder) {
        auto* c = new volt::VoltCoverage;
        c->items.push_back(new volt::VoltGlyphName(names.getGlyphName(g)));
        definition.secondCoverages.push_back(c);
    }
    definition.nameSuffix = "_PPF1";
}

} // namespace otl
