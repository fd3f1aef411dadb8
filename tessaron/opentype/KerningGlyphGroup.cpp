// Kerning groups: members as a set, renamed with their suffixed variants, and the naming schemes of
// the source formats.
#include "tessaron/opentype/KerningGlyphGroup.h"

#include "tessaron/core/GlyphNamesEngine.h"

namespace ts {

// Keeps a kerning group's members in a glyph set and builds group names for the source formats.
// Clearing empties both the base group and the set. Both replaceGlyph forms rebuild the set
// through one helper and report whether a member changed. The naming functions choose a prefix by
// scheme and side, keep or replace the existing name, and make it unique among the names already
// taken.
void KerningGlyphGroup::clear()
{
    GlyphGroup::clear();
    glyphSet.clear();
}

namespace {

// Builds a second set, since inserting while iterating could disturb the loop. Renaming onto an
// existing member merges the two, so the group can shrink.
template <class Rename> bool rewriteMembers(otl::GlyphIDsSet& glyphs, Rename rename)
{
    otl::GlyphIDsSet next;
    bool changed = false;
    for (unsigned id : glyphs) {
        unsigned out = id;
        if (rename(id, out))
            changed = true;
        next.insert(out);
    }
    if (changed)
        glyphs.swap(next);
    return changed;
}

} // namespace

bool KerningGlyphGroup::replaceGlyph(unsigned from, unsigned to)
{
    return rewriteMembers(glyphSet, [&](unsigned id, unsigned& out) { return otl::rename_id(id, out, from, to, true); });
}

bool KerningGlyphGroup::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    return rewriteMembers(glyphSet,
                          [&](unsigned id, unsigned& out) { return otl::rename_id_by_map(id, out, map, true); });
}

namespace {

// The group-name prefixes of the source formats: 2 generated kern classes, 3 UFO, 4 "@MMK".
std::string kernGroupPrefix(int alg, KerningGroupMode mode)
{
    switch (alg) {
    case 2:
        return "_";
    case 3:
        return mode == KernLeft ? "public.kern1." : mode == KernRight ? "public.kern2." : "public.kern.";
    case 4:
        return mode == KernLeft ? "@MMK_L_" : mode == KernRight ? "@MMK_R_" : "@MMK_";
    default:
        return std::string();
    }
}

} // namespace

int KerningGlyphGroup::hasSpecificPrefix(const std::string& name)
{
    if (name.compare(0, 11, "public.kern") == 0)
        return 3;
    if (name.compare(0, 5, "@MMK_") == 0)
        return 4;
    return 0;
}

std::string KerningGlyphGroup::makeUniqueGroupName(int alg, KerningGroupMode mode, const std::string& current,
                                                   const std::string& base, std::unordered_set<std::string>* names)
{
    const std::string prefix = kernGroupPrefix(alg, mode);
    std::string tested, result;
    bool done = false;
    if (!current.empty()) {
        tested = current;
        // With no scheme the prefix is empty and matches at once, so the current name is kept. For
        // scheme 3 on the left, "A" becomes "public.kern1.A", while "@MMK_L_A" is dropped in
        // favour of the base name.
        if (current.compare(0, prefix.size(), prefix) == 0) {
            result = current;
            done = true;
        } else if (hasSpecificPrefix(current) == 0) {
            result = prefix + current;
            done = true;
        }
    }
    if (!done) {
        tested = base;
        result = prefix + base;
    }
    if (names) {
        // A number put straight after "uni0041" would read as another hexadecimal digit, hence the
        // underscore.
        const bool underscore = tested.compare(0, 3, "uni") == 0 &&
                                tested.find_first_not_of("0123456789abcdefABCDEF", 3) == std::string::npos;
        result = GlyphGroup::makeSureUniqueGroupName(result, *names, underscore);
        // Recorded at once, so the next call with the same set cannot return this name again.
        names->insert(result);
    }
    return result;
}

std::string KerningGlyphGroup::makeUniqueGroupName(int alg, KerningGroupMode mode, const std::string& base,
                                                   std::unordered_set<std::string>* names)
{
    return makeUniqueGroupName(alg, mode, std::string(), base, names);
}

} // namespace ts
