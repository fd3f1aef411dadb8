// Deletion and renaming of glyph identifiers in lists, suffixed variants included.
#include "tessaron/opentype/GlyphIDsSet.h"

#include "tessaron/core/GlyphNamesEngine.h"

namespace otl {

const std::list<unsigned>& GlyphIDsSet::glyphs() const
{
    // Writes the mutable list although the method is const: a later call on the same set
    // invalidates iterators into the list returned before, and concurrent calls need a lock. The
    // list sort is stable, so ids with equal names stay in ascending order.
    byName_.assign(begin(), end());
    byName_.sort(::lex_compare);
    return byName_;
}

void deleteGlyphs(std::list<unsigned>& glyphs, const GlyphIDsSet& set)
{
    if (set.empty())
        return;
    glyphs.remove_if([&set](unsigned id) { return set.contains(id); });
}

namespace {

// The part before the first dot when the name has one at position 1 or later.
bool baseOf(unsigned id, std::string& base, std::string& rest)
{
    const std::string& n = _names.name(id);
    const size_t dot = n.find('.');
    // A leading dot belongs to the name itself, so .notdef has no base. Only the first dot splits:
    // a.sc.alt gives a and .sc.alt.
    if (dot == std::string::npos || dot == 0)
        return false;
    base = n.substr(0, dot);
    rest = n.substr(dot);
    return true;
}

} // namespace

bool rename_id(unsigned id, unsigned& out, unsigned from, unsigned to, bool withSuffixes)
{
    // Set before any return, so the output holds the unchanged id whenever the result is false;
    // renamed_id depends on this.
    out = id;
    if (id == 0)
        return false;
    if (id == from) {
        out = to;
        return true;
    }
    std::string base, rest;
    if (!withSuffixes || !baseOf(id, base, rest) || base != _names.name(from))
        return false;
    const std::string& target = _names.name(to);
    // Without a target name the result would be a bare suffix such as .sc, so the glyph keeps its
    // id.
    if (target.empty())
        return false;
    // Renaming a to b turns a.sc into b.sc, which id() registers if it is new.
    out = _names.id(target + rest);
    return true;
}

bool rename_id_by_map(unsigned id, unsigned& out, const std::map<unsigned, unsigned>& map, bool withSuffixes)
{
    out = id;
    if (id == 0)
        return false;
    // The glyph's own entry wins over its base: with a to b and a.sc to x in the map, a.sc becomes
    // x and not b.sc.
    auto it = map.find(id);
    if (it != map.end()) {
        out = it->second;
        return true;
    }
    std::string base, rest;
    // The base is checked with contains() first, so that id() below does not register a name
    // merely by asking for it.
    if (!withSuffixes || !baseOf(id, base, rest) || !_names.contains(base))
        return false;
    auto b = map.find(_names.id(base));
    if (b == map.end())
        return false;
    const std::string& target = _names.name(b->second);
    if (target.empty())
        return false;
    out = _names.id(target + rest);
    return true;
}

unsigned renamed_id(unsigned id, unsigned from, unsigned to, bool withSuffixes)
{
    unsigned out;
    rename_id(id, out, from, to, withSuffixes);
    return out;
}

unsigned renamed_id_by_map(unsigned id, const std::map<unsigned, unsigned>& map, bool withSuffixes)
{
    unsigned out;
    rename_id_by_map(id, out, map, withSuffixes);
    return out;
}

bool rename_name(const std::string& name, std::string& out, const std::string& from, const std::string& to,
                 bool withSuffixes)
{
    out = name;
    if (name.empty())
        return false;
    if (name == from) {
        out = to;
        return true;
    }
    // The suffix starts at the first dot, so from a.sc does not match a.sc.alt, whose base is a.
    const size_t dot = name.find('.');
    if (!withSuffixes || dot == std::string::npos || dot == 0 || name.compare(0, dot, from) != 0 ||
        from.size() != dot)
        return false;
    out = to + name.substr(dot);
    return true;
}

bool replaceGlyph(std::list<unsigned>& glyphs, unsigned from, unsigned to)
{
    bool changed = false;
    for (unsigned& g : glyphs) {
        unsigned out;
        // A match that yields the same id, as when from equals to, does not count as a change.
        if (rename_id(g, out, from, to, true) && out != g) {
            g = out;
            changed = true;
        }
    }
    return changed;
}

bool replaceGlyph(std::list<unsigned>& glyphs, const std::map<unsigned, unsigned>& map)
{
    bool changed = false;
    for (unsigned& g : glyphs) {
        unsigned out;
        // Each entry is looked up once by its old id, so a map that swaps a and b works in one
        // pass.
        if (rename_id_by_map(g, out, map, true) && out != g) {
            g = out;
            changed = true;
        }
    }
    return changed;
}

} // namespace otl

bool lex_compare(unsigned a, unsigned b)
{
    // Two ids without a name both read as empty and compare as equal.
    const std::string& x = otl::_names.name(a);
    const std::string& y = otl::_names.name(b);
    // std::string compares through char_traits<char>, whose order is unsigned bytes.
    return x.compare(y) < 0;
}
