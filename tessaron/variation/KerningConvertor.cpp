// Conversions of a master's kerning between its group form and the key-glyph form.
#include "tessaron/variation/KerningConvertor.h"

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/variation/layout_kerning.h"

#include <vector>

namespace otl {

namespace {

// The shortest member name outside `avoid`, the lowest id among equals; none clears the key glyph.
void assignMainGlyph(ts::KerningGlyphGroup& g, const std::set<unsigned>& avoid)
{
    if (ts::KerningGroups::hasKeyGlyph(g))
        return;
    // Id 0 means nothing chosen yet, so the first allowed member is taken whatever its length.
    unsigned best = 0;
    size_t bestSize = 0;
    for (unsigned id : g.glyphSet) {
        if (avoid.count(id))
            continue;
        const size_t n = _names.name(id).size();
        if (!best || n < bestSize) {
            best = id;
            bestSize = n;
        }
        // One character is as short as a glyph name gets, so the search can stop.
        if (bestSize == 1)
            break;
    }
    g.mainGlyphName = _names.name(best);
}

} // namespace

// Works on a copy of the groups in result, leaving source alone. If every non-empty group has a
// key glyph the pairs are converted at once; otherwise key glyphs are checked and assigned first,
// since the conversion writes pairs under the keys it finds.
bool KerningConvertor::makeYkbMainGlyphGroupsKerning(const ts::Kerning& source, ts::Kerning& result, ts::Font*)
{
    if (source.groups.empty())
        return false;
    result.setGlyphGroups(source.groups);
    bool allKeyed = true;
    for (const ts::KerningGlyphGroup& g : result.groups)
        if (!g.empty() && !ts::KerningGroups::hasKeyGlyph(g))
            allKeyed = false;
    if (allKeyed && replaceYkbGroupsByMainGlyphs(source, result.groups, result))
        return true;

    // Sides are kept apart: a glyph pair (A, V) bars A as the key of a left group, but not of a
    // right one.
    std::set<unsigned> usedLeft, usedRight;
    for (const auto& p : source.pairs) {
        if (p.first.left.mode == ts::glyphMode)
            usedLeft.insert(p.first.left.id);
        if (p.first.right.mode == ts::glyphMode)
            usedRight.insert(p.first.right.id);
    }
    // A key glyph with glyph pairs of its own on its side would make those pairs stand for the
    // whole group in the key-glyph form; such a key glyph is dropped so that another member serves.
    for (ts::KerningGlyphGroup& g : result.groups) {
        const unsigned key = g.getMainGlyphID();
        if (!key)
            continue;
        const bool left = g.mode == ts::KernLeft || g.mode == ts::KernBothSide;
        const bool right = g.mode == ts::KernRight || g.mode == ts::KernBothSide;
        // Keys that pass are added to the sets, so a later group with the same key on the same
        // side loses it. A group for both sides loses its key if either side is taken.
        if ((left && usedLeft.count(key)) || (right && usedRight.count(key))) {
            g.killMainGlyph();
            continue;
        }
        if (left)
            usedLeft.insert(key);
        if (right)
            usedRight.insert(key);
    }
    // A group for both sides needs a member that is free on the left and on the right, hence the
    // union.
    std::set<unsigned> usedBoth = usedLeft;
    usedBoth.insert(usedRight.begin(), usedRight.end());
    for (ts::KerningGlyphGroup& g : result.groups) {
        if (ts::KerningGroups::hasKeyGlyph(g))
            continue;
        switch (g.mode) {
        case ts::KernBothSide:
            assignMainGlyph(g, usedBoth);
            // The id is 0 when no member was free. Nothing is reserved then, and the group stays
            // without a key; its pairs are written out member by member in the conversion.
            if (const unsigned key = g.getMainGlyphID()) {
                usedLeft.insert(key);
                usedRight.insert(key);
                usedBoth.insert(key);
            }
            break;
        case ts::KernLeft:
            assignMainGlyph(g, usedLeft);
            if (const unsigned key = g.getMainGlyphID())
                usedLeft.insert(key);
            break;
        case ts::KernRight:
            assignMainGlyph(g, usedRight);
            if (const unsigned key = g.getMainGlyphID())
                usedRight.insert(key);
            break;
        default:
            break;
        }
    }
    return replaceYkbGroupsByMainGlyphs(source, result.groups, result);
}

// Turns each side of a pair into a list of glyphs: the glyph itself, the group's key, or all
// members of a group without a key. Every left glyph is then combined with every right one, so an
// unkeyed group of 2 against one of 3 gives up to 6 pairs.
bool KerningConvertor::replaceYkbGroupsByMainGlyphs(const ts::Kerning& source, const ts::KerningGroups& groups,
                                                    ts::Kerning& result)
{
    for (const auto& p : source.pairs) {
        std::vector<unsigned> sides[2];
        bool direct = true;
        const ts::KerningObject* objects[2] = {&p.first.left, &p.first.right};
        for (int i = 0; i < 2; ++i) {
            const ts::KerningObject& s = *objects[i];
            unsigned resolved = s.id;
            const ts::KerningGlyphGroup* g = nullptr;
            if (s.mode == ts::groupMode) {
                g = groups.getGroupConst(s.id);
                // An unknown group id ends the conversion, with the pairs handled so far already
                // in result.
                if (!g)
                    return false;
                resolved = g->getMainGlyphID();
            }
            if (resolved) {
                sides[i].push_back(resolved);
            } else {
                direct = false;
                if (g)
                    sides[i].assign(g->glyphSet.begin(), g->glyphSet.end());
            }
        }
        for (unsigned l : sides[0])
            for (unsigned r : sides[1]) {
                const ts::KerningObject left(ts::glyphMode, l), right(ts::glyphMode, r);
                // Pairs that come from spreading out a group give way to a glyph pair in source,
                // which is an exception to the group value. If {A, Aacute} has no key and kerns
                // with V by -50, while (A, V) has its own -20, only (Aacute, V) is set to -50
                // here.
                if (direct || !source.contains(left, right))
                    result.setKerningValue(left, right, p.second, false);
            }
    }
    return true;
}

bool KerningConvertor::loadKerningFromKernFeature(const LayoutFea& fea, ts::Kerning& kerning)
{
    // Cleared before the check, so a font without a kern feature leaves the kerning empty instead
    // of keeping old pairs.
    kerning.clear();
    if (!fea.hasFeature("kern"))
        return false;
    return fea.loadKerningFromKernFeature(kerning, nullptr);
}

// Compares only the pairs that getGlyphPairs lists, not the groups or their key glyphs. As both
// lists are in the same order, they can be walked in step once their sizes agree.
bool KerningConvertor::isKerningsEqual(const ts::Kerning& a, const ts::Kerning& b)
{
    std::vector<ts::KerningIDPair> pa, pb;
    a.getGlyphPairs(pa);
    b.getGlyphPairs(pb);
    // getGlyphPairs lists in ascending (left, right) order already.
    if (pa.size() != pb.size())
        return false;
    for (size_t i = 0; i < pa.size(); ++i)
        if (pa[i].left != pb[i].left || pa[i].right != pb[i].right || !(pa[i].value == pb[i].value))
            return false;
    return true;
}

// As a sort order it puts larger sets first; sets of equal size count as equivalent, whatever they
// contain.
bool moreGlyphs(const std::set<unsigned>& a, const std::set<unsigned>& b)
{
    return a.size() > b.size();
}

// A linear search in list order, so the earliest of several entries with the same name wins.
// Returns pairs.end() when there is none, which the caller has to check before dereferencing.
std::list<std::pair<std::string, std::string>>::const_iterator
findFirst(const std::list<std::pair<std::string, std::string>>& pairs, const std::string& name)
{
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        if (it->first == name)
            return it;
    return pairs.end();
}

std::string convertCodePage(const std::string& text)
{
    return text;
}

} // namespace otl
