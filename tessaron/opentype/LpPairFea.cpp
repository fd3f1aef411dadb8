// Pair subtables as feature-file pos rules.
#include "tessaron/opentype/LpPair.h"

#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/support/Strings.h"

#include <algorithm>

namespace otl {

namespace {

// Writes pair subtables as text pos rules, one per glyph pair or class pair. The format dumps
// first work out whether any right-hand value is in use, which fixes the rule layout for the whole
// subtable, and then hand each pair to its own dumpFea. Negative indents are raised to zero before
// the cast, which would otherwise make them huge.
std::string indentOf(int32_t indent) { return ts::__ident(static_cast<unsigned long>(std::max(indent, 0))); }

// Rules on small classes first.
struct compare_classes_in_pairs {
    const ClassDefinitionTable* left;
    const ClassDefinitionTable* right;

    int32_t weight(const GPosClassPair* p) const
    {
        // The weight is the sum of the class sizes, not their product: 1 and 10 glyphs weigh 11
        // and come after 4 and 5 glyphs, which weigh 9.
        return int32_t(left->getClassGlyphs(p->first).size() + right->getClassGlyphs(p->second).size());
    }
    bool operator()(const GPosClassPair* a, const GPosClassPair* b) const { return weight(a) < weight(b); }
};

} // namespace

void GPosSpecificPair::dumpFea(std::ostream& out, bool, bool hasRight, int32_t indent) const
{
    out << indentOf(indent) << "pos " << dumpFeaGlyphName(first) << ' ';
    // With right values each glyph is followed by its own value; without them both glyphs come
    // first and the left value closes the rule.
    if (hasRight) {
        left.dumpFea(out);
        out << ' ' << dumpFeaGlyphName(second) << ' ';
        right.dumpFea(out);
    } else {
        out << dumpFeaGlyphName(second) << ' ';
        left.dumpFea(out);
    }
    out << ";" << std::endl;
}

void GPosClassPair::dumpFea(std::ostream& out, bool, bool hasRight, const ClassDefinitionTable& leftClasses,
                            const ClassDefinitionTable& rightClasses, int32_t indent) const
{
    if (hasRight) {
        out << indentOf(indent) << "pos ";
        leftClasses.dumpFea(out, first);
        out << ' ';
        left.dumpFea(out);
        out << ' ';
        rightClasses.dumpFea(out, second);
        out << ' ';
        right.dumpFea(out);
        out << ";" << std::endl;
        return;
    }
    // Reached only when no right values are in use, so an empty left value means the rule would
    // adjust nothing.
    if (left.empty())
        return;
    const GlyphIDsArr* a = leftClasses.getClassCoverageConst(first);
    const GlyphIDsArr* b = rightClasses.getClassCoverageConst(second);
    if (!a || !b) {
        out << "# incorrect class index" << std::endl;
        return;
    }
    // A coverage with a nonzero groupId is written even if its own glyph list is empty; only one
    // with neither is replaced by a comment line.
    if (a->groupId == 0 && a->empty()) {
        out << "# first class is empty" << std::endl;
        return;
    }
    if (b->groupId == 0 && b->empty()) {
        out << "# second class is empty" << std::endl;
        return;
    }
    out << indentOf(indent) << "pos ";
    a->dumpFeaCoverage(out, Auto);
    out << ' ';
    b->dumpFeaCoverage(out, Auto);
    out << ' ';
    left.dumpFea(out);
    out << ";" << std::endl;
}

void LpPairFormat1Impl::dumpFea(std::ostream& out, int32_t indent) const
{
    const bool hasLeft = getCommonValueFormatLeft() != 0, hasRight = getCommonValueFormatRight() != 0;
    size_t n = 0;
    unsigned held = 0;
    for (const GPosSpecificPair& p : pairs) {
        // After 15000 rules a break becomes due, but it waits until the first glyph changes, so a
        // run of one glyph is not cut. If the next pair starts with glyph 40, the subtable line
        // comes before the first later pair that starts with another glyph. A held value of 0
        // means no break is waiting.
        if (n >= 15000) {
            held = p.first;
            n = 0;
        }
        if (held && p.first != held) {
            out << " subtable;" << std::endl;
            held = 0;
            n = 0;
        }
        p.dumpFea(out, hasLeft, hasRight, indent);
        ++n;
    }
}

void LpPairFormat2Impl::dumpFea(std::ostream& out, int32_t indent) const
{
    const bool hasLeft = getCommonValueFormatLeft() != 0, hasRight = getCommonValueFormatRight() != 0;
    std::vector<const GPosClassPair*> order;
    order.reserve(pairs.size());
    for (const GPosClassPair& p : pairs)
        order.push_back(&p);
    // Sorts pointers, so the stored pairs keep their order, and the stable sort leaves pairs of
    // equal weight in that stored order.
    std::stable_sort(order.begin(), order.end(), compare_classes_in_pairs{&classesLeft, &classesRight});
    for (const GPosClassPair* p : order)
        p->dumpFea(out, hasLeft, hasRight, classesLeft, classesRight, indent);
}

} // namespace otl
