/*
 * Carries groups, class tables and glyph pairs of a SplineFont into the kerning of a ts::Font.
 * SFDOutputGroups has to run first: it creates the groups and writes the group names chosen for
 * each class back into the class tables. SFDOutputKerning then reads those names to decide whether
 * a side of a value is a group or a single glyph, and skips tables that have none. An empty class
 * name is the signal between the two steps that the class should be looked up as one glyph.
 */
#include "tessaron/sfd/SfdKerning.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfd/SfdRecords.h"

#include <cmath>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace fontforge_sfd {

namespace {

// The same glyphs in two forms: ordered keeps the order and repeats of the source text, for
// feature classes and for deriving group names, while set serves content comparison and kerning
// groups.
struct GlyphIds {
    std::list<unsigned> ordered;
    std::set<unsigned> set;
};

// Splits on any whitespace, so an empty or blank list gives two empty containers.
GlyphIds idsOf(const std::string& list)
{
    GlyphIds ids;
    std::istringstream in(list);
    for (std::string name; in >> name;) {
        const unsigned id = otl::_names.id(name);
        ids.ordered.push_back(id);
        ids.set.insert(id);
    }
    return ids;
}

// Halves away from zero, as the values of the file are whole units anyway.
double roundValue(double v)
{
    return std::round(v);
}

void store(ts::Font* font, const ts::KerningObject& left, const ts::KerningObject& right, double value)
{
    font->kerning.setKerningValue(left, right, roundValue(value), true);
}

ts::KerningObject glyphSide(const SplineChar* sc)
{
    return ts::KerningObject(ts::glyphMode, sc->name);
}

ts::KerningObject groupSide(const std::string& name)
{
    return ts::KerningObject(ts::groupMode, name);
}

// Fills names with one group name per class, reusing a group of the same content and mode where
// there is one. Classes that are empty, beyond the end of lists or made of a single glyph keep an
// empty name.
void nameClasses(ts::Font* font, const std::vector<std::string>& lists, std::vector<std::string>& names,
                 int32_t count, ts::KerningGroupMode mode, std::unordered_set<std::string>& inUse)
{
    names.assign(size_t(count > 0 ? count : 0), std::string());
    for (size_t i = 0; i < names.size() && i < lists.size(); ++i) {
        if (lists[i].empty())
            continue;
        const GlyphIds ids = idsOf(lists[i]);
        if (ids.set.empty())
            continue;
        std::string found;
        if (font->kerning.groups.findGroupByContent(ids.set, mode, found)) {
            names[i] = found;
            continue;
        }
        // A lone glyph needs no group; its empty name makes SFDOutputKerning look it up as a
        // glyph.
        if (ids.ordered.size() < 2)
            continue;
        const std::string key = ts::GlyphGroup::genMainGlyphName(ids.ordered, nullptr);
        // The name maker gets a copy, so inUse gains a name only once the group has really been
        // added.
        std::unordered_set<std::string> taken = inUse;
        const std::string name = ts::KerningGlyphGroup::makeUniqueGroupName(1, mode, key, &taken);
        if (font->kerning.addGroup(name, ids.set, mode))
            inUse.insert(name);
        names[i] = name;
    }
}

} // namespace

// Creates groups under their own names first, then names the class tables, so that a class with
// the same content as an existing group can reuse it. Missing arguments also return 1, so the
// result does not tell whether anything was done.
int SFDOutputGroups(SplineFont* sf, ts::Font* font)
{
    if (!sf || !font)
        return 1;
    // Kerning groups and feature classes share one pool of taken names, which keeps generated
    // names clear of both.
    std::unordered_set<std::string> inUse;
    font->kerning.groups.getNames(inUse);
    if (const otl::FeaClasses* classes = font->getFeaGlyphGroups()) {
        std::unordered_set<std::string> names;
        classes->getNames(names);
        inUse.insert(names.begin(), names.end());
    }
    // The side on which records use a name decides the group's mode below. A name on the left of
    // one record and the right of another becomes KerningBoth; a name in neither set is a feature
    // class instead.
    std::set<std::string> left, right;
    for (const std::list<ff_rawoffsets>* list : {&sf->group_kerns, &sf->group_vkerns})
        for (const ff_rawoffsets& k : *list)
            if (!k.left.empty() && !k.right.empty()) {
                left.insert(k.left);
                right.insert(k.right);
            }
    for (const ff_glyphclassesElem& g : sf->groups) {
        if (g.classname.empty())
            continue;
        const GlyphIds ids = idsOf(g.glyphs);
        if (ids.ordered.empty())
            continue;
        const bool l = left.count(g.classname) != 0;
        const bool r = right.count(g.classname) != 0;
        const ts::GlyphGroup* made = nullptr;
        if (l || r) {
            const ts::KerningGroupMode mode = l && r ? ts::KerningBoth : l ? ts::KerningLeft : ts::KerningRight;
            made = font->kerning.addGroup(g.classname, ids.set, mode);
        } else if (otl::LayoutFea* fea = font->getLayoutFea()) {
            made = fea->addGroup(g.classname, ids.ordered, 0);
        }
        if (made)
            inUse.insert(g.classname);
    }
    for (std::list<KernClassElem>* tables : {&sf->kern_classes, &sf->vkern_classes})
        for (KernClassElem& kc : *tables) {
            nameClasses(font, kc.firsts, kc.first_names, kc.first_count, ts::KerningLeft, inUse);
            nameClasses(font, kc.seconds, kc.second_names, kc.second_count, ts::KerningRight, inUse);
        }
    return 1;
}

// Writes one direction per call, with vertical choosing the records, tables and pairs to read.
int SFDOutputKerning(SplineFont* sf, ts::Font* font, int vertical)
{
    if (!sf || !font)
        return 1;
    auto modeOf = [font](const std::string& name) {
        const ts::KerningGlyphGroup* g = font->kerning.groups.getGroupConst(name);
        return g ? g->mode : ts::NoKerningMode;
    };
    for (const ff_rawoffsets& k : vertical ? sf->group_vkerns : sf->group_kerns) {
        if (k.left.empty() || k.right.empty())
            continue;
        const ts::KerningGroupMode lm = modeOf(k.left), rm = modeOf(k.right);
        // A group counts only on a side its mode allows. Otherwise the name is tried as a glyph,
        // and the record is dropped if no glyph has it either.
        const bool lGroup = lm == ts::KerningLeft || lm == ts::KerningBoth;
        const bool rGroup = rm == ts::KerningRight || rm == ts::KerningBoth;
        const SplineChar* a = lGroup ? nullptr : SFGetChar(sf, -1, k.left.c_str());
        const SplineChar* b = rGroup ? nullptr : SFGetChar(sf, -1, k.right.c_str());
        if ((!lGroup && !a) || (!rGroup && !b))
            continue;
        store(font, lGroup ? groupSide(k.left) : glyphSide(a), rGroup ? groupSide(k.right) : glyphSide(b), k.offset);
    }
    for (const KernClassElem& kc : vertical ? sf->vkern_classes : sf->kern_classes) {
        // Empty name lists mean SFDOutputGroups has not named this table's classes.
        if (kc.first_names.empty() || kc.second_names.empty() || kc.first_count <= 0)
            continue;
        for (int32_t i = 0; i < kc.first_count && size_t(i) < kc.firsts.size(); ++i) {
            if (kc.firsts[size_t(i)].empty())
                continue;
            // The conditional yields a temporary string, which the reference keeps alive to the
            // end of the loop body.
            const std::string& A = size_t(i) < kc.first_names.size() ? kc.first_names[size_t(i)] : std::string();
            const SplineChar* a = A.empty() ? SFGetChar(sf, -1, kc.firsts[size_t(i)].c_str()) : nullptr;
            if (A.empty() && !a)
                continue;
            for (int32_t j = 0; j < kc.second_count && size_t(j) < kc.seconds.size(); ++j) {
                if (kc.seconds[size_t(j)].empty())
                    continue;
                // Offsets are stored row by row, one row per first class: with a second_count of
                // 4, i = 2 and j = 1 read offset 9. Cells past the end of a short array are
                // skipped.
                const size_t at = size_t(i) * size_t(kc.second_count) + size_t(j);
                if (at >= kc.offsets.size())
                    continue;
                const std::string& B = size_t(j) < kc.second_names.size() ? kc.second_names[size_t(j)] : std::string();
                const SplineChar* b = B.empty() ? SFGetChar(sf, -1, kc.seconds[size_t(j)].c_str()) : nullptr;
                if (B.empty() && !b)
                    continue;
                store(font, A.empty() ? glyphSide(a) : groupSide(A), B.empty() ? glyphSide(b) : groupSide(B),
                      kc.offsets[at]);
            }
        }
    }
    for (int i = 0; i < sf->glyph_count && size_t(i) < sf->glyphs.size(); ++i) {
        const SplineChar* sc = sf->glyphs[size_t(i)];
        // Slots in the glyph array may be null, and a pair needs names on both sides because
        // kerning is keyed by glyph name.
        if (!sc || !SCWorthOutputting(sc) || sc->name.empty())
            continue;
        for (const KernPair& kp : vertical ? sc->vkern_pairs : sc->kern_pairs)
            if (kp.target && !kp.target->name.empty())
                store(font, glyphSide(sc), glyphSide(kp.target), kp.offset);
    }
    return 1;
}

} // namespace fontforge_sfd
