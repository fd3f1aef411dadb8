// Feature classes: ordered glyph lists under a registered name.
#include "tessaron/opentype/FeaClass.h"

#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/opentype/GlyphNamesEngine.h"

#include <algorithm>

namespace ts {

FeaClass::FeaClass(const std::string& name) : nameId(otl::_names.id(name)) {}

std::string FeaClass::name() const { return otl::_names.name(nameId); }

unsigned FeaClass::getMainGlyphID() const { return mainGlyphName.empty() ? 0 : otl::_names.id(mainGlyphName); }

bool FeaClass::hasMainGlyph() const
{
    const unsigned id = getMainGlyphID();
    return id != 0 && contains(id);
}

bool FeaClass::setMainGlyph(const std::string& name)
{
    if (name.empty()) {
        mainGlyphName.clear();
        return true;
    }
    if (!contains(otl::_names.id(name)))
        return false;
    mainGlyphName = name;
    return true;
}

void FeaClass::assignMainGlyph(const std::set<unsigned>* preferred)
{
    if (hasMainGlyph())
        return;
    const std::string made = GlyphGroup::genMainGlyphName(glyphs(), preferred);
    if (made.empty())
        mainGlyphName.clear();
    else if (contains(otl::_names.id(made)))
        mainGlyphName = made;
}

void FeaClass::clear()
{
    mainGlyphName.clear();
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
        return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
}

} // namespace ts
