// The font's view over both kinds of groups: finding a name wherever it lives, listing all groups,
// and moving a group from one kind to the other with its glyphs and key glyph.
#include "tessaron/opentype/GlyphGroups.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

namespace ts {

namespace {
// The key glyph stays only when it is still a member.
void takeKeyGlyph(GlyphGroup* to, const std::string& key)
{
    if (!to->setMainGlyph(key))
        to->setMainGlyph(std::string());
}
} // namespace

bool GlyphGroups::haveGroupName(const std::string& name) const
{
    const unsigned id = otl::_names.id(name);
    if (!font_ || !id)
        return false;
    if (font_->kerning.groups.contains(id))
        return true;
    const otl::LayoutFea* fea = font_->getLayoutFeaConst();
    return fea && fea->contains(id);
}

void GlyphGroups::getList(std::list<const GlyphGroup*>& list) const
{
    if (!font_)
        return;
    for (const KerningGlyphGroup& g : font_->kerning.groups)
        list.push_back(&g);
    if (const otl::LayoutFea* fea = font_->getLayoutFeaConst())
        for (const FeaClass& g : fea->classes)
            list.push_back(&g);
}

bool GlyphGroups::setToKerningGroupMode(const std::string& name, KerningGroupMode mode)
{
    if (!font_)
        return false;
    const unsigned id = otl::_names.id(name);
    if (KerningGlyphGroup* g = font_->kerning.groups.getGroup(id)) {
        g->mode = mode;
        font_->updateKerningInfo(&font_->kerning);
        return true;
    }
    if (!font_->hasFea())
        return false;
    otl::LayoutFea* fea = font_->getLayoutFea();
    const FeaClass* c = fea->getGroupConst(id);
    if (!c)
        return false;
    const std::list<unsigned> members = c->glyphs();
    const std::string key = c->getMainGlyphName();
    GlyphGroup* k = font_->addGroup(name, members, makeGroupMode(mode));
    if (!k)
        return false;
    takeKeyGlyph(k, key);
    fea->deleteGroup(id, false);
    font_->updateKerningInfo(&font_->kerning);
    return true;
}

bool GlyphGroups::setToFeaClassGroupMode(const std::string& name)
{
    if (!font_)
        return false;
    const unsigned id = otl::_names.id(name);
    const KerningGlyphGroup* g = font_->kerning.groups.getGroupConst(id);
    if (!g) {
        const otl::LayoutFea* fea = font_->getLayoutFeaConst();
        return font_->hasFea() && fea->contains(id);
    }
    const std::list<unsigned> members = g->glyphs();
    const std::string key = g->getMainGlyphName();
    otl::LayoutFea* fea = font_->getLayoutFea();
    // A class of the name gains the group's glyphs instead of a second class of one name.
    FeaClass* c = fea->addGroup(name, members, FeaClassFromFea);
    if (c)
        takeKeyGlyph(c, key);
    font_->kerning.deleteGroup(id, false);
    font_->replaceKerningIds(id, 0);
    return true;
}

} // namespace ts
