// A glyph renamed in the layout: feature classes, feature text and compiled data follow it.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <unordered_map>

namespace otl {

namespace {

// Carries glyph renames through the class lists, the feature text and the compiled data of a
// layout. The public forms translate names to ids, or take a pair or a map of ids, and hand
// renameInClasses the matching id function. The two switches choose the parts, and the result
// joins what each part reports.
template <class Rename> bool renameInClasses(FeaClasses& classes, Rename rename)
{
    bool changed = false;
    for (ts::FeaClass& g : classes.classes) {
        for (unsigned& id : g.glyphList) {
            const unsigned to = rename(id);
            changed |= to != id;
            id = to;
        }
        // The main glyph is kept by name, so it goes to an id, through the rename and back. An
        // empty name stays empty.
        if (!g.mainGlyphName.empty())
            g.mainGlyphName = _names.name(rename(g.getMainGlyphID()));
    }
    return changed;
}

} // namespace

bool LayoutFea::renameGlyph(const std::string& from, const std::string& to, bool inClasses, bool inFeatures)
{
    return renameGlyph(_names.id(from), _names.id(to), inClasses, inFeatures);
}

bool LayoutFea::renameGlyph(unsigned from, unsigned to, bool inClasses, bool inFeatures)
{
    bool changed = false;
    // Id 0 on either side skips this step and the text step.
    if (inClasses && from && to)
        changed = renameInClasses(*this, [&](unsigned id) { return renamed_id(id, from, to, true); });
    if (!inFeatures)
        return changed;
    if (hasFeaText() && from && to)
        changed |= textStorage->renameGlyph(_names.name(from), _names.name(to));
    // The |= on bool does not short-circuit, so the compiled data are renamed even if an earlier
    // part already reported a change.
    if (!binData.empty())
        changed |= binData.replaceGlyph(from, to);
    return changed;
}

bool LayoutFea::renameGlyph(const std::map<unsigned, unsigned>& map, bool inClasses, bool inFeatures)
{
    bool changed = false;
    if (inClasses)
        changed = renameInClasses(*this, [&](unsigned id) { return renamed_id_by_map(id, map, true); });
    if (!inFeatures)
        return changed;
    if (hasFeaText()) {
        std::unordered_map<std::string, std::string> names;
        for (const auto& e : map)
            if (e.first && e.second)
                names[_names.name(e.first)] = _names.name(e.second);
        // The pairs go in one call. With A to B and B to C, separate calls in that order would
        // turn A into C.
        changed |= textStorage->renameGlyph(names);
    }
    if (!binData.empty())
        changed |= binData.replaceGlyph(map);
    return changed;
}

} // namespace otl
