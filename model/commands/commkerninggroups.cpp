/*
 * Changes existing kerning groups and OpenType classes: their side, name, glyphs, deletion and
 * replacement as whole lists. An identifier is resolved first among the current master's kerning
 * groups and then among the font's classes, so commands for another master make it current for the
 * time of the call. Glyphs carry the identifiers of their left and right groups, and these must be
 * kept in step with the groups. Commands save the earlier state either in their constructor or
 * during redo, and undo writes it back. Cached kerning is cleared around the edits, and a notice
 * follows once the data is consistent.
 */
#include "model/commands/commkerninggroups.h"

#include "model/commands/commkerningclasses.h"
#include "model/object/ovnotices.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/LayoutFea.h"

#include <iterator>

namespace {

// Makes the command's master current for the call and the earlier one current again after it.
class MasterSwitch {
public:
    // The previous master is read before the switch. Nothing happens when the wanted master is
    // already current or the font lacks it; the code in the scope then works on the current
    // master.
    MasterSwitch(const ovPackage& font, const QString& master) : m_font(font), m_previous(font.master())
    {
        m_switched = m_previous != master && font.hasMaster(master);
        if (m_switched)
            font.setMaster(master, false);
    }
    // Restores only what the constructor changed, on every way out of the scope, early returns
    // included.
    ~MasterSwitch()
    {
        if (m_switched)
            m_font.setMaster(m_previous, false);
    }

private:
    ovPackage m_font;
    QString m_previous;
    bool m_switched = false;
};

} // namespace

// A kerning group hides a class of the same identifier. Either output may be null, and both are
// cleared first. The result is true even if the kind found is one the caller gave no pointer for,
// so a caller that wants a group must test the pointer as well as the result.
bool findFontGroup(const ovPackage& font, unsigned int id, ts::KerningGlyphGroup** group, ts::FeaClass** fc)
{
    if (group)
        *group = nullptr;
    if (fc)
        *fc = nullptr;
    PackageImpl* p = packageImplOf(font);
    // Identifier 0 stands for no group, as in a glyph without a class on one side.
    if (!p || !id)
        return false;
    if (ts::KerningGlyphGroup* g = p->currentMaster().kerning.groups.getGroup(id)) {
        if (group)
            *group = g;
        return true;
    }
    otl::LayoutFea* fea = layoutOfFont(font);
    ts::FeaClass* c = fea ? fea->getGroup(id) : nullptr;
    if (c && fc)
        *fc = c;
    return c != nullptr;
}

// Works on whichever master is current, so the caller has to switch first. Each identifier is
// handled as a group if the master has one, otherwise as a class. Saving the old state and
// clearing flatCache are left to the caller.
void deleteFontGroups(const ovPackage& font, const QSet<unsigned int>& ids)
{
    PackageImpl* p = packageImplOf(font);
    ts::Font* data = fontDataOf(font);
    if (!p || !data)
        return;
    ts::Kerning& k = p->currentMaster().kerning;
    for (unsigned int id : ids) {
        if (k.groups.getGroupConst(id)) {
            // The glyphs hold plain identifiers, so without this they would go on naming a group
            // that no longer exists.
            for (ts::Glyph* g : data->glyphs) {
                if (g && g->kerningLeft == id)
                    g->kerningLeft = 0;
                if (g && g->kerningRight == id)
                    g->kerningRight = 0;
            }
            k.deleteGroup(id, false);
            // After the group is gone, pairs that name a glyph absent from the font are dropped.
            // Only sides that are glyphs are checked: in a pair of glyph A with a group, A alone
            // decides. The iterator must come from erase, since the erased one is no longer valid.
            for (auto it = k.pairs.begin(); it != k.pairs.end();) {
                const bool gone = (!it->first.left.isGroup() && !data->findNameID(it->first.left.id))
                                  || (!it->first.right.isGroup() && !data->findNameID(it->first.right.id));
                it = gone ? k.pairs.erase(it) : std::next(it);
            }
        } else if (otl::LayoutFea* fea = data->getLayoutFea()) {
            fea->classes.remove_if([id](const ts::FeaClass& c) { return c.nameId == id; });
        }
    }
}

// --- a group's side ------------------------------------------------------------------------------

commSetKerningGroupModeImpl::commSetKerningGroupModeImpl(const ovObject& f, const ts::KerningGlyphGroup* group, int m)
    : KerningCommandImpl(f, QString()), groupId(group ? group->nameId : 0), newMode(m), oldMode(group ? group->mode : 0)
{
}

// Gives the group only if there is something to change: it still exists, the font has data and its
// mode differs. The cache is cleared only in that case. Both redo and undo go through this, so a
// command whose new mode equals the old one does nothing either way.
ts::KerningGlyphGroup* commSetKerningGroupModeImpl::groupToSwitch(int mode) const
{
    ts::Kerning* k = kerning();
    ts::KerningGlyphGroup* group = k ? k->groups.getGroup(groupId) : nullptr;
    if (!group || !fontData() || group->mode == mode)
        return nullptr;
    clearKerningCache();
    return group;
}

void commSetKerningGroupModeImpl::redo()
{
    ts::KerningGlyphGroup* group = groupToSwitch(newMode);
    ts::Font* data = fontData();
    // A group also means that font data exists, as groupToSwitch has tested it; data can be used
    // below without another check.
    if (!group)
        return;
    ts::Kerning* k = kerning();
    // Both records describe one redo, so a repeated redo must not add to the earlier entries.
    changed.clear();
    removedFrom.clear();
    const otl::GlyphIDsSet members = group->glyphSet;
    for (unsigned int id : members) {
        ts::Glyph* g = data->findNameID(id);
        if (!g)
            continue;
        // Saved before side() writes through its reference into the glyph.
        changed << Changed{id, g->kerningLeft, g->kerningRight};
        // Brings one side of a glyph in line with the new mode. Say group 7 goes from left to
        // right and a glyph has left 7 and right 9. The left bit is off and the side is 7, so it
        // becomes 0. The right bit is on and the side is 9, so the glyph leaves group 9, the pair
        // (9, glyph) is noted and the side becomes 7. A side held by another group stays when its
        // bit is off.
        const auto side = [&](unsigned& own, int bit) {
            if ((newMode & bit) && own != groupId) {
                ts::KerningGlyphGroup* other = nullptr;
                // The membership test keeps the record free of repeats: if both sides name group
                // 9, the first call removes the glyph and the second finds it gone, so undo adds
                // it back once.
                if (own && findFontGroup(font, own, &other, nullptr) && other && other->contains(id)) {
                    other->deleteGlyph(id);
                    removedFrom << qMakePair(own, id);
                }
                own = groupId;
            } else if (!(newMode & bit) && own == groupId) {
                own = 0;
            }
        };
        side(g->kerningLeft, ts::KerningLeft);
        side(g->kerningRight, ts::KerningRight);
    }
    group->mode = ts::KerningGroupMode(newMode);
    k->flatCache.clear();
    noticePackageUpdate();
}

void commSetKerningGroupModeImpl::undo()
{
    ts::KerningGlyphGroup* group = groupToSwitch(oldMode);
    ts::Font* data = fontData();
    if (!group)
        return;
    ts::Kerning* k = kerning();
    // The redo left this group's own glyph set alone, so the mode and the glyphs' identifiers are
    // all that has to be put back here.
    group->mode = ts::KerningGroupMode(oldMode);
    for (const Changed& c : changed)
        if (ts::Glyph* g = data->findNameID(c.glyph)) {
            g->kerningLeft = c.left;
            g->kerningRight = c.right;
        }
    // The glyphs go back into the groups the redo took them out of, when those still exist.
    for (const QPair<unsigned int, unsigned int>& r : removedFrom) {
        ts::KerningGlyphGroup* o = nullptr;
        if (findFontGroup(font, r.first, &o, nullptr) && o)
            o->addGlyph(r.second);
    }
    k->flatCache.clear();
    noticePackageUpdate();
}

// --- deletion ------------------------------------------------------------------------------------

commDeleteKerningGroupImpl::commDeleteKerningGroupImpl(const ovObject& f, const QSet<unsigned int>& i, const QString& m)
    : KerningCommandImpl(f, m), ids(i)
{
    // The state is copied when the command is built, not when it runs, so the command must be
    // carried out on the kerning it was created from. Groups come back with this copy; classes
    // belong to the layout and are saved one by one below.
    if (ts::Kerning* k = kerning())
        replaceKerningMembers(kept, *k);
    otl::LayoutFea* fea = layoutOfFont(font);
    for (unsigned int id : ids) {
        ts::KerningGlyphGroup* g = nullptr;
        ts::FeaClass* c = nullptr;
        // Only identifiers that resolve to a class pass this test. One that resolves to a group
        // leaves c null and is covered by the kept kerning.
        if (findFontGroup(font, id, &g, &c) && c) {
            deletedClasses << *c;
            deletedClassIndexes << classIndex(fea, id);
        }
    }
}

void commDeleteKerningGroupImpl::redo()
{
    clearKerningCache();
    {
        // The inner scope ends before the notice, so that whoever reacts to it finds the earlier
        // master current again.
        MasterSwitch s(font, master);
        deleteFontGroups(font, ids);
        if (PackageImpl* p = packageImplOf(font))
            p->currentMaster().kerning.flatCache.clear();
    }
    noticePackageUpdate();
}

void commDeleteKerningGroupImpl::undo()
{
    clearKerningCache();
    // The kerning is put back as a whole, which returns the pairs removed along with the groups as
    // well as the groups themselves.
    if (ts::Kerning* k = kerning())
        replaceKerningMembers(*k, kept);
    if (otl::LayoutFea* fea = layoutOfFont(font))
        for (int i = 0; i < deletedClasses.size(); ++i)
            reinsertClass(fea, deletedClasses[i], deletedClassIndexes[i]);
    // The glyphs name the current master's groups again (a redo on another master cleared some).
    PackageImpl* p = packageImplOf(font);
    // Has to come after the kerning is restored, because the glyphs' identifiers are worked out
    // from the groups passed in here.
    if (ts::Font* data = fontDataOf(font); p && data)
        data->updateKerningInfo(&p->currentMaster().kerning);
    noticePackageUpdate();
}

// --- renaming ------------------------------------------------------------------------------------

commRenameKerningGroupImpl::commRenameKerningGroupImpl(const ovObject& f, unsigned int o, unsigned int n)
    : KerningCommandImpl(f, QString()), oldId(o), newId(n)
{
}

// Serves both directions, with the identifiers swapped for undo. The early returns leave success
// false and send no notice.
void commRenameKerningGroupImpl::rename(unsigned int from, unsigned int to, bool needFree)
{
    MasterSwitch s(font, master);
    success = false;
    ts::KerningGlyphGroup* g = nullptr;
    ts::FeaClass* c = nullptr;
    // Asks only whether the target exists, hence the null outputs. A group or a class bearing the
    // new identifier is enough to stop a redo.
    if (needFree && findFontGroup(font, to, nullptr, nullptr))
        return;
    if (!findFontGroup(font, from, &g, &c))
        return;
    if (g) {
        clearKerningCache();
        // The package needs no test here: findFontGroup has just returned a group from it.
        ts::Kerning& k = packageImplOf(font)->currentMaster().kerning;
        success = k.renameGroup(from, to);
        if (success) {
            // Glyphs refer to the group by identifier and must follow it to the new one, but only
            // after the rename succeeded; otherwise they would name a group that does not exist.
            if (ts::Font* data = fontDataOf(font))
                data->replaceKerningIds(from, to);
            k.flatCache.clear();
        }
    } else if (otl::LayoutFea* fea = layoutOfFont(font)) {
        success = fea->renameGroup(from, to);
    }
    noticePackageUpdate();
}

void commRenameKerningGroupImpl::redo() { rename(oldId, newId, true); }

void commRenameKerningGroupImpl::undo() { rename(newId, oldId, false); }

// --- a group's glyphs ----------------------------------------------------------------------------

commSetGlyphIdsKerningGroupImpl::commSetGlyphIdsKerningGroupImpl(const ovObject& f, const QString& m, unsigned int i,
                                                                 const std::list<unsigned>& glyphs, bool kerning)
    : KerningCommandImpl(f, m), id(i), newList(glyphs), kerningGroup(kerning)
{
    // The parameter kerning hides the method of that name, so this-> is required.
    ts::Kerning* k = this->kerning();
    otl::LayoutFea* fea = layoutOfFont(font);
    if (kerningGroup) {
        if (const ts::KerningGlyphGroup* g = k ? k->groups.getGroupConst(id) : nullptr)
            oldList = g->glyphs();
    } else if (const ts::FeaClass* c = fea ? fea->getGroupConst(id) : nullptr) {
        oldList = c->glyphList;
    }
    // A class of the same identifier is saved apart even when a kerning group is edited, since
    // redo gives both the new glyphs and their old lists may differ.
    if (const ts::FeaClass* c = fea && id ? fea->getGroupConst(id) : nullptr) {
        classOldList = c->glyphList;
        hadClass = true;
    }
}

commSetGlyphIdsKerningGroupImpl::commSetGlyphIdsKerningGroupImpl(const ovObject& f, const QString& m, unsigned int i,
                                                                 const otl::GlyphIDsSet& glyphs)
    : KerningCommandImpl(f, m), id(i), newSet(glyphs), setForm(true)
{
    // The set form touches only the kerning group, so no class list is saved.
    if (ts::Kerning* k = kerning())
        if (const ts::KerningGlyphGroup* g = id ? k->groups.getGroupConst(id) : nullptr)
            oldSet = g->glyphSet;
}

// One routine for both forms and both directions. The list form passes an empty set and so reaches
// g->set(list). The set form uses its set, and if that is empty the list is empty too, which
// leaves the group without glyphs.
void commSetGlyphIdsKerningGroupImpl::apply(const otl::GlyphIDsSet& set, const std::list<unsigned>& list,
                                            const std::list<unsigned>& classList)
{
    clearKerningCache();
    ts::Kerning* k = kerning();
    if (!k)
        return;
    if (kerningGroup) {
        if (ts::KerningGlyphGroup* g = id ? k->groups.getGroup(id) : nullptr) {
            if (!set.empty())
                g->glyphSet = set;
            else
                g->set(list);
        }
        // The glyphs hold the group identifiers of the current master only, so an edit on another
        // master must not rewrite them.
        if (masterIsCurrent())
            updateKerningInfo();
        k->flatCache.clear();
    }
    // A class of the same identifier follows; the set form gives it no glyphs, so it keeps its own.
    if (!setForm)
        if (otl::LayoutFea* fea = layoutOfFont(font))
            if (ts::FeaClass* c = id ? fea->getGroup(id) : nullptr)
                c->glyphList = classList;
    noticePackageUpdate();
}

void commSetGlyphIdsKerningGroupImpl::redo() { apply(newSet, newList, newList); }

// Suppose the group had glyphs 1, 2, the class of the same identifier 1, 3, and the redo set 4.
// Undo gives the group 1, 2 and the class 1, 3; with oldList for both, the class would end up with
// 1, 2.
void commSetGlyphIdsKerningGroupImpl::undo() { apply(oldSet, oldList, hadClass ? classOldList : oldList); }

// --- whole lists ---------------------------------------------------------------------------------

commReplaceClassesImpl::commReplaceClassesImpl(const ovObject& f,
                                               const QMap<QString, std::list<ts::KerningGlyphGroup>>* groups,
                                               const std::list<ts::FeaClass>* classes)
    : KerningCommandImpl(f, QString()), groupsGiven(groups != nullptr), classesGiven(classes != nullptr)
{
    flags = 0;
    // A null pointer leaves that kind alone, whereas an empty list is a request to remove its
    // entries. The arguments are copied, so they need not outlive the constructor.
    if (groups) {
        newGroups = *groups;
        for (const QString& name : font.masters(true))
            if (ts::Kerning* k = kerningOfMaster(font, name)) {
                // Every master with kerning is saved, including those newGroups does not mention.
                oldGroups[name] = std::list<ts::KerningGlyphGroup>(k->groups.begin(), k->groups.end());
                replaceKerningMembers(oldKerning[name], *k);
            }
    }
    if (classes) {
        newClasses = *classes;
        if (otl::LayoutFea* fea = layoutOfFont(font))
            oldClasses = fea->classes;
    }
}

// Shared end of redo and undo. Without classes given, the saved lists are empty and must not be
// assigned, which classesGiven prevents.
void commReplaceClassesImpl::finish(const std::list<ts::FeaClass>& classes)
{
    if (classesGiven)
        if (otl::LayoutFea* fea = layoutOfFont(font))
            fea->classes = classes;
    if (groupsGiven || classesGiven)
        noticeGroupUpdated();
}

void commReplaceClassesImpl::redo()
{
    clearKerningCache();
    // Masters missing from newGroups keep their groups. If no groups were given the map is empty
    // and only the classes change.
    for (auto it = newGroups.begin(); it != newGroups.end(); ++it) {
        ts::Kerning* k = kerningOfMaster(font, it.key());
        if (!k)
            continue;
        if (it->empty())
            k->deleteAllGroups();
        else
            k->setGlyphGroups(*it);
        k->flatCache.clear();
    }
    finish(newClasses);
}

void commReplaceClassesImpl::undo()
{
    clearKerningCache();
    for (auto it = oldGroups.begin(); it != oldGroups.end(); ++it) {
        ts::Kerning* k = kerningOfMaster(font, it.key());
        if (!k)
            continue;
        // Removing every group turned its pairs into glyph pairs and dropped the marks: all come back.
        replaceKerningMembers(*k, oldKerning.value(it.key()));
        // Follows the restored kerning, so the groups are set on top of the old pairs and not on
        // those left by the redo.
        k->setGlyphGroups(*it);
        k->flatCache.clear();
    }
    finish(oldClasses);
}

// --- handles -------------------------------------------------------------------------------------

commSetKerningGroupMode::commSetKerningGroupMode(const ovObject& font, ts::KerningGlyphGroup* group,
                                                 ts::KerningGroupMode mode)
    : ovCommand(new commSetKerningGroupModeImpl(font, group, mode))
{
}

commDeleteKerningGroup::commDeleteKerningGroup(const ovObject& font, const QSet<unsigned int>& ids, const QString& master)
    : ovCommand(new commDeleteKerningGroupImpl(font, ids, master))
{
}

commRenameKerningGroup::commRenameKerningGroup(const ovObject& font, unsigned int oldId, unsigned int newId)
    : ovCommand(new commRenameKerningGroupImpl(font, oldId, newId))
{
}

// Tells the outcome of the latest run, be it redo or undo, because rename resets the flag each
// time.
bool commRenameKerningGroup::isSuccess() const
{
    auto* d = dynamic_cast<commRenameKerningGroupImpl*>(impl());
    return d && d->success;
}

commSetGlyphIdsKerningGroup::commSetGlyphIdsKerningGroup(const ovObject& font, const QString& master, unsigned int id,
                                                         const std::list<unsigned>& glyphs, bool kerningGroup)
    : ovCommand(new commSetGlyphIdsKerningGroupImpl(font, master, id, glyphs, kerningGroup))
{
}

commSetGlyphIdsKerningGroup::commSetGlyphIdsKerningGroup(const ovObject& font, const QString& master, unsigned int id,
                                                         const otl::GlyphIDsSet& glyphs)
    : ovCommand(new commSetGlyphIdsKerningGroupImpl(font, master, id, glyphs))
{
}

commReplaceClasses::commReplaceClasses(const ovObject& font, const QMap<QString, std::list<ts::KerningGlyphGroup>>* groups,
                                       const std::list<ts::FeaClass>* classes)
    : ovCommand(new commReplaceClassesImpl(font, groups, classes))
{
}
