// Division of pair subtables whose 16-bit offsets overflow into class-pair pieces that fit.
#include "tessaron/opentype/LpPair.h"

#include <memory>

namespace otl {

namespace {

// Splits a class-pair subtable in two again and again until each piece can be written as binary,
// and collects the pieces in a list. Glyph pair counts, taken here, show whether a split made
// progress; if one half received everything, the split is repeated by pair position. Each half is
// expanded to glyph pairs and then regrouped into classes.
size_t glyphPairs(const LpPair& p)
{
    if (!p.format2)
        return 0;
    size_t n = 0;
    for (const GPosClassPair& c : p.format2->pairs)
        if (!c.left.empty() || !c.right.empty())
            n += p.format2->classesLeft.getClassGlyphs(c.first).size() * p.format2->classesRight.getClassGlyphs(c.second).size();
    return n;
}

} // namespace

bool LpPair::rewriteWriting(std::list<LookupSubtable*>& list, const LookupNumberMap& lookupMap, const GlyphOrder& order)
{
    if (format == 1) {
        // Conversion to class pairs happens on a copy, so the glyph-pair subtable keeps its own
        // format while the pieces are made from the copy.
        std::unique_ptr<LpPair> copy(new LpPair(namedCoverages));
        *copy = *this;
        copy->moveToFormat2();
        copy->divideForBinary(list, lookupMap, order);
    } else {
        divideForBinary(list, lookupMap, order);
    }
    return !list.empty();
}

void LpPair::divideForBinary(std::list<LookupSubtable*>& list, const LookupNumberMap& lookupMap, const GlyphOrder& order)
{
    const LpPair* d = this;
    std::unique_ptr<LpPair> holder;
    for (;;) {
        std::unique_ptr<LpPair> a(new LpPair(d->namedCoverages));
        std::unique_ptr<LpPair> b(new LpPair(d->namedCoverages));
        a->tableType = b->tableType = d->tableType;
        a->lookupType = b->lookupType = d->lookupType;
        d->divideToTwo(a.get(), b.get());
        // Halving by left class moves nothing when every pair lies on one side of the half (classes 1
        // and 2 only, or one large class pair): then the glyph pairs are halved, so that each round
        // makes the pieces smaller.
        const size_t all = glyphPairs(*d);
        if (all > 1 && (glyphPairs(*a) == all || glyphPairs(*b) == all)) {
            a.reset(new LpPair(d->namedCoverages));
            b.reset(new LpPair(d->namedCoverages));
            a->tableType = b->tableType = d->tableType;
            a->lookupType = b->lookupType = d->lookupType;
            d->divideToTwo(a.get(), b.get(), true);
        }
        // The first half is finished completely, by recursion if needed, before the second is
        // tried, so pieces enter the list in the order of the split.
        if (a->tryToBinary(lookupMap, order))
            list.push_back(a.release());
        else
            a->divideForBinary(list, lookupMap, order);
        if (b->tryToBinary(lookupMap, order)) {
            list.push_back(b.release());
            return;
        }
        // Assigning to holder destroys the piece that d pointed to, so d must be set again at
        // once. The second half is thus divided by looping, without deeper recursion.
        holder = std::move(b);
        d = holder.get();
    }
}

void LpPair::divideToTwo(LpPair* first, LpPair* second) const { divideToTwo(first, second, false); }

void LpPair::divideToTwo(LpPair* first, LpPair* second, bool byPairs) const
{
    for (LpPair* half : {first, second}) {
        half->freeImpls();
        half->format = 1;
        half->format1 = new LpPairFormat1Impl;
    }
    if (!format2)
        return;
    // With a class count of 5 the half is 2: left classes 0 and 1 go to the first target, 2 and
    // above to the second.
    const uint32_t half = format2->classesLeft.classesCount() / 2;
    const size_t pairHalf = byPairs ? glyphPairs(*this) / 2 : 0;
    size_t index = 0;
    for (const GPosClassPair& p : format2->pairs) {
        // Skips the same valueless pairs as glyphPairs does, so index runs up to exactly the total
        // that pairHalf was taken from.
        if (p.left.empty() && p.right.empty())
            continue;
        for (unsigned g1 : format2->classesLeft.getClassGlyphs(p.first))
            for (unsigned g2 : format2->classesRight.getClassGlyphs(p.second)) {
                // By position, 7 glyph pairs give a pairHalf of 3: indexes 0 to 2 go first and 3
                // to 6 second, even when they all come from one class pair.
                LpPair* target = (byPairs ? index < pairHalf : p.first < half) ? first : second;
                target->format1->pairs.emplace_back(g1, g2, p.left, p.right);
                ++index;
            }
    }
    first->moveToFormat2();
    second->moveToFormat2();
}

} // namespace otl
