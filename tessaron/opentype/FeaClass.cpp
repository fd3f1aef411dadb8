// Feature classes: ordered glyph lists under a registered name.
#include "tessaron/opentype/FeaClass.h"

#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <algorithm>

namespace ts {

// Edits and searches the ordered glyph list of a single feature class, and supplies the name order
// that classes are sorted by. Renames rewrite ids in place, so positions and repeats survive them.
void FeaClass::clear()
{
    GlyphGroup::clear();
    glyphList.clear();
}

bool FeaClass::contains(unsigned id) const
{
    return std::find(glyphList.begin(), glyphList.end(), id) != glyphList.end();
}

bool FeaClass::replaceGlyph(unsigned from, unsigned to)
{
    bool changed = false;
    for (unsigned& g : glyphList)
        changed |= otl::rename_id(g, g, from, to, true);
    return changed;
}

bool FeaClass::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (unsigned& g : glyphList)
        changed |= otl::rename_id_by_map(g, g, map, true);
    return changed;
}

void FeaClass::getGlyphSet(otl::GlyphIDsSet& set) const
{
    set.clear();
    set.insert(glyphList.begin(), glyphList.end());
}

bool compare_classes(const FeaClass& a, const FeaClass& b)
{
    const std::string x = a.name(), y = b.name();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
        // Plain char may be signed: without the casts the byte 0xC3 could compare as -61 and sort
        // before 'A' (65) instead of after it.
        return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
}

} // namespace ts
