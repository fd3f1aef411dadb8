// Kerning pairs and groups: group renaming and deletion with their pairs, and the flat glyph-to-glyph map.
#include "tessaron/variation/layout_kerning.h"

#include "tessaron/core/KerningValues.h"
#include "tessaron/core/Transfer.h"
#include "tessaron/opentype/GlyphNamesEngine.h"

namespace ts {

KerningObject::KerningObject(KerningSideMode m, const std::string& name) : mode(m), id(otl::_names.id(name)) {}

bool Kerning::isGroupSide(unsigned id, KerningSideMode mode) const
{
    return mode == groupMode || (mode == sideByLookup && groups.contains(id));
}

std::list<unsigned> Kerning::side(unsigned id, KerningSideMode mode) const
{
    if (isGroupSide(id, mode)) {
        if (const GlyphGroup* g = groups.getGroupConst(id))
            return std::list<unsigned>(g->glyphs.begin(), g->glyphs.end());
        return std::list<unsigned>();
    }
    return std::list<unsigned>(1, id);
}

GlyphGroup* Kerning::addGroup(const std::string& name, const std::set<unsigned>& glyphs, KerningGroupMode sideMode)
{
    const unsigned id = otl::_names.id(name);
    if (id == 0)
        return nullptr;
    if (GlyphGroup* g = groups.getGroup(id)) {
        if (g->kernMode != sideMode)
            return nullptr;
        g->glyphs.insert(glyphs.begin(), glyphs.end());
        flat.clear();
        return g;
    }
    GlyphGroup g;
    g.id = id;
    g.kerning = true;
    g.kernMode = sideMode;
    g.glyphs = glyphs;
    groups.push_back(g);
    flat.clear();
    return &groups.back();
}

void Kerning::getGlyphPairs(std::vector<KerningIDPair>& out) const
{
    Kerning copy(*this);
    copy.getFlatMap();
    for (const auto& l : copy.flat)
        for (const auto& r : l.second)
            out.push_back({l.first, r.first, r.second});
}

void Kerning::setKerningValueWithoutOverwriting(const KerningObject& left, const KerningObject& right, double value)
{
    if (!left.id || !right.id)
        return;
    for (const KerningPair& p : pairs)
        if (p.left == left.id && p.right == right.id && isGroupSide(p.left, p.leftMode) == (left.mode == groupMode) &&
            isGroupSide(p.right, p.rightMode) == (right.mode == groupMode))
            return;
    if (value == 0)
        return;
    KerningPair p;
    p.left = left.id;
    p.right = right.id;
    p.value = value;
    p.leftMode = left.mode;
    p.rightMode = right.mode;
    pairs.push_back(p);
    flat.clear();
}

GlyphGroup* Kerning::addGroup(const std::string& name, const std::list<unsigned>& members, KerningGroupMode mode)
{
    const unsigned id = otl::_names.id(name);
    if (id == 0 || groups.contains(id))
        return nullptr;
    GlyphGroup g;
    g.id = id;
    g.kerning = true;
    g.kernMode = mode;
    g.set(members);
    groups.push_back(g);
    return &groups.back();
}

bool Kerning::renameGroup(unsigned from, unsigned to)
{
    GlyphGroup* g = groups.getGroup(from);
    if (!g || to == 0 || groups.contains(to))
        return false;
    for (KerningPair& p : pairs) {
        if (p.left == from)
            p.left = to;
        if (p.right == from)
            p.right = to;
    }
    g->id = to;
    return true;
}

void Kerning::deleteGroup(unsigned id, bool flag)
{
    if (!groups.contains(id))
        return;
    std::list<KerningPair> kept, expanded;
    for (const KerningPair& p : pairs) {
        if (p.left != id && p.right != id) {
            kept.push_back(p);
            continue;
        }
        if (flag)
            continue;
        for (unsigned l : p.left == id ? side(id) : std::list<unsigned>(1, p.left))
            for (unsigned r : p.right == id ? side(id) : std::list<unsigned>(1, p.right))
                expanded.push_back({l, r, p.value});
    }
    for (const KerningPair& e : expanded) {
        bool present = false;
        for (const KerningPair& k : kept)
            present = present || (k.left == e.left && k.right == e.right);
        if (!present)
            kept.push_back(e);
    }
    pairs.swap(kept);
    groups.remove_if([id](const GlyphGroup& g) { return g.id == id; });
    flat.clear();
}

void Kerning::deleteAllGroups()
{
    bool named = false;
    for (const KerningPair& p : pairs)
        named = named || groups.contains(p.left) || groups.contains(p.right);
    if (named) {
        getFlatMap();
        pairs.clear();
        for (const auto& l : flat)
            for (const auto& r : l.second)
                pairs.push_back({l.first, r.first, r.second});
    }
    groups.clear();
    if (named)
        getFlatMap();
}

void Kerning::getFlatMap()
{
    flat.clear();
    // Glyph-to-glyph pairs win over pairs through a group.
    for (int pass = 0; pass < 2; ++pass)
        for (const KerningPair& p : pairs) {
            const bool grouped = isGroupSide(p.left, p.leftMode) || isGroupSide(p.right, p.rightMode);
            if (grouped != (pass == 0))
                continue;
            for (unsigned l : side(p.left, p.leftMode))
                for (unsigned r : side(p.right, p.rightMode))
                    flat[l][r] = p.value;
        }
}

bool Kerning::getKerningPairValue(unsigned left, unsigned right, double& value)
{
    value = 0;
    if (flat.empty() && !pairs.empty())
        getFlatMap();
    auto l = flat.find(left);
    if (l == flat.end())
        return false;
    auto r = l->second.find(right);
    if (r == l->second.end())
        return false;
    value = r->second;
    return true;
}

void Kerning::scale(double f)
{
    for (KerningPair& p : pairs)
        p.value *= f;
    for (auto& l : flat)
        for (auto& r : l.second)
            r.second *= f;
}

void Kerning::setKerningValue(const std::string& left, const std::string& right, const double& value, bool)
{
    const unsigned l = otl::_names.id(left), r = otl::_names.id(right);
    if (!l || !r)
        return;
    for (KerningPair& p : pairs)
        if (p.left == l && p.right == r) {
            p.value = value;
            flat.clear();
            return;
        }
    pairs.push_back({l, r, value});
    flat.clear();
}

void Kerning::loadGlyphPairs(const std::list<Pair>& glyphPairs)
{
    for (const Pair& p : glyphPairs)
        setKerningValue(p.first, p.second, p.value, true);
}

void Kerning::send(Transfer& t) const
{
    Kerning copy(*this);
    copy.getFlatMap();
    for (const auto& l : copy.flat)
        for (const auto& r : l.second)
            t.pair(otl::_names.name(l.first), otl::_names.name(r.first), r.second);
}

} // namespace ts
