// A font's kerning groups and feature classes behind one interface, and the glyphs' kerning membership.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"

namespace ts {

namespace {

// Gives kerning groups and feature classes one interface keyed by name id: lookups try the
// kerning's groups first and fall back to the layout's classes. The group mode tells the two kinds
// apart, with modes 1 to 3 meaning a kerning group. Glyphs hold their own kerningLeft and
// kerningRight ids, a second record of kerning membership, so adding, renaming and deleting
// kerning groups must touch both the group table and the glyphs. updateKerningInfo rebuilds those
// glyph ids from a whole Kerning.
bool kernMode(GlyphGroupMode m)
{
    return m >= 1 && m <= 3;
}

} // namespace

bool Font::hasFea() const
{
    const otl::LayoutFea* f = getLayoutFeaConst();
    // A layout that exists but is empty counts as having no features, the same as a null one.
    return f && !f->empty();
}

bool Font::hasFeaText() const
{
    const otl::LayoutFea* f = getLayoutFeaConst();
    return f && f->hasFeaText();
}

bool Font::hasFeaBinary() const
{
    const otl::LayoutFea* f = getLayoutFeaConst();
    return f && f->hasBinaryTables();
}

void Font::setLayoutFea(const otl::LayoutFea* fea)
{
    // Null means removal; any other pointer is dereferenced and handed on by reference.
    if (!fea) {
        layout.deleteLayoutFea();
        return;
    }
    layout.setLayoutFea(*fea);
}

// Generates a kern feature only where none exists, so a kern feature already in the layout is left
// as it is.
bool Font::makeKernFeatureFromKerning(bool b)
{
    if (kerning.empty())
        return false;
    if (hasFea() && getLayoutFeaConst()->hasFeature("kern"))
        return false;
    return getLayoutFea()->makeKernFeatureFromKerning(kerning, b);
}

bool Font::loadKerningFromKernFeature(otl::VarDeltaInfo* v)
{
    const otl::LayoutFea* f = getLayoutFeaConst();
    // The kerning is not touched unless the layout really has a kern feature to read from.
    if (!f || f->empty() || !f->hasFeature("kern"))
        return false;
    return f->loadKerningFromKernFeature(kerning, v);
}

// Fills out only on success. out.group points at the live group, not at a copy, so edits through
// it change the font and it must not be used after the group is deleted.
bool Font::findGroup(unsigned id, NamedGlyphGroup& out)
{
    GlyphGroup* g = kerning.groups.getGroup(id);
    // The mutable layout is asked for only once the const accessor has shown that one exists.
    if (!g && getLayoutFeaConst())
        g = getLayoutFea()->getGroup(id);
    if (!g)
        return false;
    out.id = g->nameId;
    out.name = g->name();
    out.group = g;
    return true;
}

unsigned Font::allGroupsSize() const
{
    const otl::FeaClasses* c = getFeaGlyphGroups();
    // Both kinds are simply added, so an id present as a kerning group and as a class counts
    // twice.
    return unsigned(kerning.groups.size() + (c ? c->size() : 0));
}

// Appends without clearing, which lets getGroupIDs collect both kinds into one list.
void Font::getKerningGroupIDs(const Kerning* k, std::list<unsigned>& ids)
{
    if (!k)
        return;
    for (const KerningGlyphGroup& g : k->groups)
        ids.push_back(g.nameId);
}

void Font::getFeaGroupIDs(std::list<unsigned>& ids) const
{
    if (const otl::FeaClasses* c = getFeaGlyphGroups())
        for (const FeaClass& g : c->classes)
            ids.push_back(g.nameId);
}

void Font::getGroupIDs(std::list<unsigned>& ids) const
{
    // Cleared once here because both helpers below only append.
    ids.clear();
    getKerningGroupIDs(&kerning, ids);
    getFeaGroupIDs(ids);
}

void Font::getAllGlyphGroups(std::list<NamedGlyphGroup>& out)
{
    // Each entry carries a pointer to the group itself, so the list is valid only while the groups
    // stay in place.
    auto add = [&](GlyphGroup& g) {
        NamedGlyphGroup n;
        n.id = g.nameId;
        n.name = g.name();
        n.group = &g;
        out.push_back(n);
    };
    for (KerningGlyphGroup& g : kerning.groups)
        add(g);
    if (getLayoutFeaConst())
        for (FeaClass& g : getLayoutFea()->classes)
            add(g);
}

void Font::getGroupGlyphs(unsigned id, std::list<unsigned>& members) const
{
    // Clearing first makes an unknown id yield an empty list instead of the caller's old content.
    members.clear();
    const GlyphGroup* g = kerning.groups.getGroupConst(id);
    if (!g && hasFea())
        g = getFeaGlyphGroups()->getGroupConst(id);
    if (g)
        members = g->glyphs();
}

bool Font::getGroup(unsigned id, GlyphGroupData& data) const
{
    if (const KerningGlyphGroup* g = kerning.groups.getGroupConst(id)) {
        data.mainGlyph = g->getMainGlyphName();
        // A kerning group stores its own side mode, which is translated to the common mode; a
        // feature class has none and gets the fixed FeaClassGroupMode below.
        data.mode = GlyphGroups::makeGroupMode(g->mode);
        data.glyphs = g->glyphs();
        return true;
    }
    const otl::FeaClasses* c = getFeaGlyphGroups();
    const GlyphGroup* g = c ? c->getGroupConst(id) : nullptr;
    if (!g)
        return false;
    data.mainGlyph = g->getMainGlyphName();
    data.mode = FeaClassGroupMode;
    data.glyphs = g->glyphs();
    return true;
}

// Replaces the main glyph and members of an existing group. The mode in data must fit the kind of
// group found under id, so a kerning group can't be turned into a class or the reverse.
bool Font::setGroup(unsigned id, const GlyphGroupData& data)
{
    GlyphGroup* g = nullptr;
    if (KerningGlyphGroup* k = kerning.groups.getGroup(id)) {
        if (!kernMode(data.mode))
            return false;
        k->setMainGlyph(data.mainGlyph);
        k->mode = GlyphGroups::makeKernMode(data.mode);
        g = k;
    } else {
        // A class edit on a font without features ends here, before the mutable layout is
        // requested.
        if (!kernMode(data.mode) && !hasFea())
            return false;
        g = getLayoutFea()->getGroup(id);
        // A kerning mode for an id that is no kerning group also lands here and is refused.
        if (!g || kernMode(data.mode))
            return false;
        g->setMainGlyph(data.mainGlyph);
    }
    g->set(data.glyphs);
    return true;
}

// Returns null when the name is taken within its own kind. For a kerning group the member glyphs
// are then pointed at the new id on the sides the mode covers.
GlyphGroup* Font::addGroup(const std::string& groupName, const std::list<unsigned>& members, const GlyphGroupMode& mode)
{
    if (mode == FeaClassGroupMode) {
        // The layout would extend a class of that name; the font refuses it instead.
        otl::LayoutFea* fea = getLayoutFea();
        const unsigned id = otl::_names.id(groupName);
        // An id of 0 stands for no usable name, so no class is created for it.
        if (id == 0 || fea->getGroup(id))
            return nullptr;
        return fea->addGroup(groupName, members, FeaClassFromFea);
    }
    const KerningGroupMode km = GlyphGroups::makeKernMode(mode);
    // The kerning would number a taken name; the font refuses it instead.
    if (kerning.groups.contains(groupName))
        return nullptr;
    KerningGlyphGroup* g = kerning.addGroup(groupName, members, km);
    if (!g)
        return nullptr;
    // A zero member or one without a glyph in the font is skipped without failing the call. A
    // glyph that already had a group on that side now refers to the new one.
    for (unsigned m : members) {
        if (m == 0)
            continue;
        Glyph* glyph = findNameID(m);
        if (!glyph)
            continue;
        if (km == KerningLeft || km == KerningBoth)
            glyph->kerningLeft = g->nameId;
        if (km == KerningRight || km == KerningBoth)
            glyph->kerningRight = g->nameId;
    }
    return g;
}

bool Font::renameGroup(unsigned from, unsigned to)
{
    NamedGlyphGroup found;
    if (!findGroup(from, found))
        return false;
    if (found.group->isKerningGroup() || kerning.groups.contains(from)) {
        // The kerning is renamed first: if it refuses, the glyph ids are still the old ones and
        // keep matching the group.
        if (!kerning.renameGroup(from, to))
            return false;
        replaceKerningIds(from, to);
        return true;
    }
    return getLayoutFea()->renameGroup(from, to);
}

// Scans the whole font and swaps the id on both sides independently. With to as 0 it clears the
// membership, which is how deleteGroup uses it.
void Font::replaceKerningIds(unsigned from, unsigned to)
{
    for (Glyph* g : glyphs) {
        if (!g)
            continue;
        if (g->kerningLeft == from)
            g->kerningLeft = to;
        if (g->kerningRight == from)
            g->kerningRight = to;
    }
}

void Font::deleteGroup(unsigned id, bool flag)
{
    otl::LayoutFea* fea = getLayoutFea();
    if (kerning.groups.contains(id)) {
        kerning.deleteGroup(id, flag);
        replaceKerningIds(id, 0);
    }
    // Tested separately and not as an else, since the same id may also name a feature class.
    if (fea->contains(id))
        fea->deleteGroup(id, flag);
}

void Font::deleteGroups(const std::set<unsigned>& ids, bool flag)
{
    otl::LayoutFea* fea = getLayoutFea();
    for (unsigned id : ids) {
        if (const KerningGlyphGroup* g = kerning.groups.getGroupConst(id)) {
            // The members are walked before kerning.deleteGroup, because g points into the group
            // about to go. Only members are visited here, where deleteGroup scans the whole font.
            for (unsigned m : g->glyphSet) {
                if (m == 0)
                    continue;
                if (Glyph* glyph = findNameID(m)) {
                    // Comparing with id spares a glyph whose side already refers to another group.
                    if (glyph->kerningLeft == id)
                        glyph->kerningLeft = 0;
                    if (glyph->kerningRight == id)
                        glyph->kerningRight = 0;
                }
            }
            kerning.deleteGroup(id, flag);
        }
        if (fea->contains(id))
            fea->deleteGroup(id, flag);
    }
    // Done once after the loop, so the flat cache is worked out from the groups that remain and
    // not again for each deletion.
    kerning.getFlatMap(kerning.flatCache);
}

void Font::deleteAllGroups()
{
    getLayoutFea()->deleteAllGroups();
    kerning.deleteAllGroups();
    for (Glyph* g : glyphs)
        if (g)
            g->kerningLeft = g->kerningRight = 0;
}

void Font::updateKerningInfo(const Kerning* k)
{
    for (Glyph* g : glyphs)
        if (g)
            g->kerningLeft = g->kerningRight = 0;
    // The ids are already zeroed at this point, so a null kerning leaves the glyphs without
    // membership.
    if (!k)
        return;
    // Keyed by member id, so a later group overwrites an earlier one on the same side: a glyph in
    // left groups 12 and then 15 ends with 15.
    std::map<unsigned, unsigned> left, right;
    for (const KerningGlyphGroup& g : k->groups) {
        if (!g.isKerningGroup())
            continue;
        for (unsigned m : g.glyphSet) {
            if (g.mode == KerningLeft || g.mode == KerningBoth)
                left[m] = g.nameId;
            if (g.mode == KerningRight || g.mode == KerningBoth)
                right[m] = g.nameId;
        }
    }
    for (const auto& e : left) {
        const std::string n = otl::_names.name(e.first);
        // Members whose id has no name, or whose name has no glyph in this font, are passed over.
        if (Glyph* g = n.empty() ? nullptr : findName(n))
            g->kerningLeft = e.second;
    }
    for (const auto& e : right) {
        const std::string n = otl::_names.name(e.first);
        if (Glyph* g = n.empty() ? nullptr : findName(n))
            g->kerningRight = e.second;
    }
}

} // namespace ts
