// Glyph groups: names through the glyph-name engine and the key glyph.
#include "tessaron/opentype/GlyphGroup.h"

#include "tessaron/core/GlyphNamesEngine.h"

namespace ts {

GlyphGroup::GlyphGroup(const std::string& name) : nameId(otl::_names.id(name)) {}

std::string GlyphGroup::name() const { return otl::_names.name(nameId); }

// Goes through the name on each call, since only the name is stored; id() may add an entry to the
// engine even from this const method.
unsigned GlyphGroup::getMainGlyphID() const { return mainGlyphName.empty() ? 0 : otl::_names.id(mainGlyphName); }

bool GlyphGroup::hasMainGlyph() const
{
    const unsigned id = getMainGlyphID();
    return id != 0 && contains(id);
}

bool GlyphGroup::setMainGlyph(const std::string& name)
{
    if (name.empty()) {
        mainGlyphName.clear();
        return true;
    }
    // id() registers an unknown name before contains() can refuse it, so a refused call leaves the
    // key glyph alone but may still add the name to the engine.
    if (!contains(otl::_names.id(name)))
        return false;
    mainGlyphName = name;
    return true;
}

void GlyphGroup::assignMainGlyph(const std::set<unsigned>* preferred)
{
    if (hasMainGlyph())
        return;
    const std::string made = genMainGlyphName(glyphs(), preferred);
    // An empty result, as from a group without members, drops a stale key glyph.
    if (made.empty())
        mainGlyphName.clear();
    else if (contains(otl::_names.id(made)))
        mainGlyphName = made;
}

std::string GlyphGroup::genMainGlyphName(const std::list<unsigned>& glyphs, const std::set<unsigned>* skip)
{
    std::string best;
    // Needed because an empty best has size 0 and no name is strictly shorter than that; the flag
    // lets the first candidate in.
    bool found = false;
    for (unsigned id : glyphs) {
        if (skip && skip->count(id))
            continue;
        const std::string& n = otl::_names.name(id);
        if (!found || n.size() < best.size()) {
            best = n;
            found = true;
        }
        if (best.size() == 1)
            break;
    }
    return best;
}

std::string GlyphGroup::makeSureUniqueGroupName(const std::string& name, const std::unordered_set<std::string>& names,
                                                bool underscore)
{
    if (!names.count(name))
        return name;
    // Ends because the set is finite: with A and A2 taken the result is A3, but with underscore it
    // is A_2.
    for (int n = 2;; ++n) {
        const std::string candidate = name + (underscore ? "_" : "") + std::to_string(n);
        if (!names.count(candidate))
            return candidate;
    }
}

} // namespace ts
