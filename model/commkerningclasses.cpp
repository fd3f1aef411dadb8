/*
 * Creates glyph classes as undoable commands. A redo resolves the requested name to a free or
 * reused one, saves copies of what already bears it where reuse is allowed, adds the class and
 * keeps its identifier rather than a pointer. The undo puts the saved copies back at their old
 * positions, or removes what the redo added. The kerning group and OpenType commands look for a
 * taken name among both kerning groups and OpenType classes, while the plain class command looks
 * only among the classes. The handle classes at the end build these implementations and read their
 * results, which they find again by identifier.
 */
#include "model/commkerningclasses.h"

#include "model/ovnotices.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <iterator>

namespace {

// Classes and kerning groups are matched by this identifier, not by their text. It comes from one
// table, so the same value can be searched for in fea->classes and in the kerning groups.
unsigned idOf(const QString& name) { return otl::_names.id(name.toUtf8().toStdString()); }

void noticePackageUpdate(unsigned int font)
{
    // Without an ovNotices instance the change goes through silently.
    if (ovNotices* h = ovNotices::instance())
        h->noticeKerningPackageUpdate(font);
}

// The position of a class in the list, -1 when absent.
int classIndex(const otl::LayoutFea* fea, unsigned id)
{
    int i = 0;
    for (const ts::FeaClass& c : fea->classes) {
        if (c.nameId == id)
            return i;
        ++i;
    }
    return -1;
}

// A saved class goes back where it was, or replaces what now bears its name there, so that the
// class list reads as before.
void restoreClass(otl::LayoutFea* fea, const ts::FeaClass& saved, int index)
{
    for (ts::FeaClass& c : fea->classes)
        if (c.nameId == saved.nameId) {
            // Assigning in place keeps the position and the number of classes, and also overwrites
            // a class that a redo added under the same name.
            c = saved;
            return;
        }
    auto at = fea->classes.begin();
    // The list may have become shorter since the index was taken. Index 5 with three classes left
    // inserts at the end, and -1 inserts at the front.
    std::advance(at, qBound(0, index, int(fea->classes.size())));
    fea->classes.insert(at, saved);
}

// The counterpart of classIndex for kerning groups, -1 when absent.
int groupIndex(const ts::KerningGroups& groups, unsigned id)
{
    int i = 0;
    for (const ts::KerningGlyphGroup& g : groups) {
        if (g.nameId == id)
            return i;
        ++i;
    }
    return -1;
}

// Follows the same rule as restoreClass: overwrite the group with that identifier, else insert at
// the clamped old position.
void restoreGroup(ts::KerningGroups& groups, const ts::KerningGlyphGroup& saved, int index)
{
    for (ts::KerningGlyphGroup& g : groups)
        if (g.nameId == saved.nameId) {
            g = saved;
            return;
        }
    auto at = groups.begin();
    std::advance(at, qBound(0, index, int(groups.size())));
    groups.insert(at, saved);
}

// Removes each class with this identifier and destroys the objects, so copies must be taken and
// pointers to them given up before the call.
void removeClass(otl::LayoutFea* fea, unsigned id)
{
    fea->classes.remove_if([id](const ts::FeaClass& c) { return c.nameId == id; });
}

} // namespace

otl::LayoutFea* layoutOfFont(const ovPackage& font)
{
    ts::Package* p = font.getTsPackage();
    return p && p->font ? p->font->getLayoutFea() : nullptr;
}

// --- kerning group -------------------------------------------------------------------------------

commAddKerningGroupImpl::commAddKerningGroupImpl(const ovObject& f, int m, const QString& n,
                                                 const QList<ovGlyph>& g, const otl::GlyphIDsSet& s, bool form,
                                                 SameNameGroup same)
    : KerningCommandImpl(f, QString()), mode(m), name(n), glyphs(g), ids(s), glyphForm(form), sameName(same)
{
    // Undo reads savedGroup only while groupSaved is set, and by then redo has overwritten it
    // whole, this mode included.
    savedGroup.mode = ts::KerningBoth;
}

ts::KerningGlyphGroup* commAddKerningGroupImpl::added() const
{
    ts::Kerning* k = kerning();
    return k && addedId ? k->groups.getGroup(addedId) : nullptr;
}

// Runs in a fixed order: settle the name, save what bears it, mark the glyphs with the identifier,
// then add the group. Without kerning data it changes no group or glyph; without OpenType classes
// it still works, and only the class part is skipped.
void commAddKerningGroupImpl::redo()
{
    clearKerningCache();
    ts::Kerning* k = kerning();
    otl::LayoutFea* fea = layoutOfFont(font);
    if (!k)
        return;
    // Starts again from the requested name at each redo, so that a number added by an earlier run
    // does not pile up.
    usedName = name;
    unsigned id = idOf(usedName);
    if (sameName == SameNameNew) {
        // Counts up until neither a class nor a group has the name. With "A" and "A1" taken, the
        // loop tries "A1", then "A2", and stops there.
        for (int n = 1; (fea && fea->getGroupConst(id)) || k->groups.getGroupConst(id); ++n) {
            usedName = name + QString::number(n);
            id = idOf(usedName);
        }
    } else {
        if (fea)
            if (const ts::FeaClass* c = fea->getGroupConst(id)) {
                // Copy and position are taken before removeClass, since c points into the list and
                // the index is lost with the element. The copy is saved for SameNameAppend too,
                // where the class itself stays.
                savedClass = *c;
                savedClassIndex = classIndex(fea, id);
                classSaved = true;
                if (sameName == SameNameReplace)
                    removeClass(fea, id);
            }
        if (const ts::KerningGlyphGroup* g = k->groups.getGroupConst(id)) {
            // Same order as for the class: copy and index first, deletion afterwards, because g
            // points into the groups.
            savedGroup = *g;
            savedGroupIndex = groupIndex(k->groups, id);
            groupSaved = true;
            if (sameName == SameNameReplace)
                k->groups.deleteGroup(id);
        }
    }
    written.clear();
    if (glyphForm) {
        // In glyph form the set is rebuilt from the glyphs accepted below, so it can be smaller
        // than the list given to the command.
        ids.clear();
        for (const ovGlyph& g : glyphs) {
            ts::Glyph* t = g.tsGlyph(false);
            if (!t)
                continue;
            // A glyph holds one class per side, so one that already has a class on a requested
            // side is left out entirely. With both sides requested, a glyph with only a left class
            // is skipped and its right side stays unset.
            if (((mode & ts::KerningLeft) && t->kerningLeft) || ((mode & ts::KerningRight) && t->kerningRight))
                continue;
            ids.insert(t->nameID);
            // Recorded before the writes below, and for both sides even when the mode changes just
            // one, so that undo can write the pair back without looking at the mode.
            written << ClassIds{t->nameID, t->kerningLeft, t->kerningRight};
            if (mode & ts::KerningLeft)
                t->kerningLeft = id;
            if (mode & ts::KerningRight)
                t->kerningRight = id;
        }
    }
    ts::KerningGlyphGroup* g =
        k->addGroup(usedName.toUtf8().toStdString(), std::set<unsigned>(ids.begin(), ids.end()), ts::KerningGroupMode(mode));
    // Zero means that no group was added; added() and undo both test for it.
    addedId = g ? g->nameId : 0;
    k->flatCache.clear();
    noticePackageUpdate(fontId());
}

// Reverses redo for groups, classes and glyphs, then resets the saved state so that the next redo
// starts from the same situation.
void commAddKerningGroupImpl::undo()
{
    clearKerningCache();
    ts::Kerning* k = kerning();
    otl::LayoutFea* fea = layoutOfFont(font);
    if (!k)
        return;
    // A group that was there before comes back whole, in its place and with its pairs; only a
    // group this command made is deleted.
    if (groupSaved)
        restoreGroup(k->groups, savedGroup, savedGroupIndex);
    else if (addedId && k->groups.getGroupConst(addedId))
        k->deleteGroup(addedId, false);
    // Independent of the group branch above: the name may have been held by a class, a group, both
    // or neither.
    if (classSaved && fea)
        restoreClass(fea, savedClass, savedClassIndex);
    // The next redo must decide afresh what it saves; a flag left set would let a later undo
    // restore an outdated copy.
    classSaved = groupSaved = false;
    // The glyphs get back their class identifiers, so that a redo finds them free again.
    ts::Font* tf = font.getTsPackage() ? font.getTsPackage()->font : nullptr;
    if (tf)
        for (int i = written.size() - 1; i >= 0; --i)
            if (ts::Glyph* t = tf->findNameID(written[i].nameId)) {
                t->kerningLeft = written[i].left;
                t->kerningRight = written[i].right;
            }
    written.clear();
    k->flatCache.clear();
    addedId = 0;
    noticePackageUpdate(fontId());
}

// --- OpenType class ------------------------------------------------------------------------------

commAddKerningGroupOpenTypeImpl::commAddKerningGroupOpenTypeImpl(const ovObject& f, const QList<ovGlyph>& g,
                                                                 const std::list<unsigned>& given, const QString& n,
                                                                 SameNameGroup same)
    : KerningCommandImpl(f, QString()), glyphs(g), givenIds(given), name(n), sameName(same)
{
    flags = 0;
    savedGroup.mode = ts::KerningBoth;
}

// Looks the class up at each call, so the pointer is current but should not be kept across later
// edits.
ts::FeaClass* commAddKerningGroupOpenTypeImpl::added() const
{
    otl::LayoutFea* fea = layoutOfFont(font);
    return fea && addedId ? fea->getGroup(addedId) : nullptr;
}

// Needs both the kerning and the OpenType classes, because the name is checked against both; if
// either is absent, no class is added.
void commAddKerningGroupOpenTypeImpl::redo()
{
    clearKerningCache();
    ts::Kerning* k = kerning();
    otl::LayoutFea* fea = layoutOfFont(font);
    if (!k || !fea)
        return;
    QString base = name;
    // An empty name falls back to the first glyph's name, or to "class" when there are no glyphs
    // either.
    if (base.isEmpty())
        base = glyphs.isEmpty() ? QStringLiteral("class") : glyphs.first().name();
    usedName = base;
    unsigned id = idOf(usedName);
    if (sameName == SameNameNew) {
        // With "A" taken by a group and "A1" by a class, the result is "A2".
        for (int n = 1; fea->getGroupConst(id) || k->groups.getGroupConst(id); ++n) {
            usedName = base + QString::number(n);
            id = idOf(usedName);
        }
    } else {
        if (const ts::FeaClass* c = fea->getGroupConst(id)) {
            // Saved before removal, as c points into the list that removeClass changes.
            savedClass = *c;
            savedClassIndex = classIndex(fea, id);
            classSaved = true;
            if (sameName == SameNameReplace)
                removeClass(fea, id);
        }
        if (const ts::KerningGlyphGroup* g = k->groups.getGroupConst(id)) {
            savedGroup = *g;
            savedGroupIndex = groupIndex(k->groups, id);
            groupSaved = true;
            if (sameName == SameNameReplace)
                k->groups.deleteGroup(id);
        }
    }
    std::list<unsigned> list = givenIds;
    ids.clear();
    // An explicit list of identifiers takes precedence; the glyphs are read only when that list is
    // empty.
    if (list.empty())
        for (const ovGlyph& g : glyphs) {
            list.push_back(g.nameId());
            ids.insert(g.nameId());
        }
    ts::FeaClass* c = fea->addGroup(usedName.toUtf8().toStdString(), list, ts::FeaClassFromFea);
    addedId = c ? c->nameId : 0;
}

void commAddKerningGroupOpenTypeImpl::undo()
{
    clearKerningCache();
    ts::Kerning* k = kerning();
    otl::LayoutFea* fea = layoutOfFont(font);
    if (!k || !fea)
        return;
    // Restoring is enough when a class was saved: restoreClass overwrites whatever has the same
    // identifier, including the class that redo added. Only without a saved class does the added
    // one have to be removed.
    if (classSaved)
        restoreClass(fea, savedClass, savedClassIndex);
    else if (addedId)
        removeClass(fea, addedId);
    // Not an alternative to the branches above. If only a kerning group had the name, the added
    // class is removed there and the group comes back here.
    if (groupSaved)
        restoreGroup(k->groups, savedGroup, savedGroupIndex);
    classSaved = groupSaved = false;
    addedId = 0;
}

// --- plain class ---------------------------------------------------------------------------------

commAddKerningGroupTagImpl::commAddKerningGroupTagImpl(const ovObject& f, const QList<ovGlyph>& g)
    : KerningCommandImpl(f, QString()), glyphs(g)
{
    flags = 0;
}

ts::FeaClass* commAddKerningGroupTagImpl::added() const
{
    otl::LayoutFea* fea = layoutOfFont(font);
    return fea && addedId ? fea->getGroup(addedId) : nullptr;
}

void commAddKerningGroupTagImpl::redo()
{
    otl::LayoutFea* fea = layoutOfFont(font);
    if (!fea)
        return;
    const QString base = glyphs.isEmpty() ? QStringLiteral("class") : glyphs.first().name();
    usedName = base;
    // An existing class is never touched, since a number is added until the name is free among the
    // classes. For glyphs A and B the class is "A", or "A1" when "A" exists.
    for (int n = 1; fea->contains(usedName.toUtf8().toStdString()); ++n)
        usedName = base + QString::number(n);
    std::list<unsigned> list;
    for (const ovGlyph& g : glyphs)
        list.push_back(g.nameId());
    ts::FeaClass* c = fea->addGroup(usedName.toUtf8().toStdString(), list, ts::FeaClassFromFea);
    addedId = c ? c->nameId : 0;
}

// Redo took a name that was free, so there is nothing to restore and removing by identifier is
// sufficient.
void commAddKerningGroupTagImpl::undo()
{
    if (otl::LayoutFea* fea = layoutOfFont(font))
        if (addedId)
            removeClass(fea, addedId);
    addedId = 0;
}

// --- handles -------------------------------------------------------------------------------------

commAddKerningGroup::commAddKerningGroup(const ovObject& font, int mode, const QString& name,
                                         const QList<ovGlyph>& glyphs, SameNameGroup sameName)
    : ovCommand(new commAddKerningGroupImpl(font, mode, name, glyphs, {}, true, sameName))
{
}

// Passes glyphForm as false: redo then uses the identifiers as given and writes no class into the
// glyphs themselves.
commAddKerningGroup::commAddKerningGroup(const ovObject& font, int mode, const QString& name,
                                         const otl::GlyphIDsSet& ids, SameNameGroup sameName)
    : ovCommand(new commAddKerningGroupImpl(font, mode, name, {}, ids, false, sameName))
{
}

// Gives 0 also when a group was added but has since disappeared, because added() searches for it
// again.
unsigned int commAddKerningGroup::getResultId() const
{
    auto* d = dynamic_cast<commAddKerningGroupImpl*>(impl());
    return d && d->added() ? d->addedId : 0;
}

// On failure group is null while ids and name keep their former values. The name returned is the
// one redo settled on, which may carry a number.
bool commAddKerningGroup::getResult(ts::KerningGlyphGroup*& group, otl::GlyphIDsSet& ids, QString& name) const
{
    auto* d = dynamic_cast<commAddKerningGroupImpl*>(impl());
    group = d ? d->added() : nullptr;
    if (!group)
        return false;
    ids = d->ids;
    name = d->usedName;
    return true;
}

commAddKerningGroupOpenType::commAddKerningGroupOpenType(const ovObject& font, const QList<ovGlyph>& glyphs,
                                                         const QString& name, SameNameGroup sameName)
    : ovCommand(new commAddKerningGroupOpenTypeImpl(font, glyphs, {}, name, sameName))
{
}

// No glyphs are passed on, so an empty name becomes "class" here rather than a glyph's name.
commAddKerningGroupOpenType::commAddKerningGroupOpenType(const ovObject& font, const std::list<unsigned>& glyphIds,
                                                         const QString& name, SameNameGroup sameName)
    : ovCommand(new commAddKerningGroupOpenTypeImpl(font, {}, glyphIds, name, sameName))
{
}

// Fails in the same way as the kerning group's getResult: fc is null, ids and name are untouched.
bool commAddKerningGroupOpenType::getResult(ts::FeaClass*& fc, otl::GlyphIDsSet& ids, QString& name) const
{
    auto* d = dynamic_cast<commAddKerningGroupOpenTypeImpl*>(impl());
    fc = d ? d->added() : nullptr;
    if (!fc)
        return false;
    ids = d->ids;
    name = d->usedName;
    return true;
}

commAddKerningGroupTag::commAddKerningGroupTag(const ovObject& font, const QList<ovGlyph>& glyphs)
    : ovCommand(new commAddKerningGroupTagImpl(font, glyphs))
{
}

// fc is null before the first redo, after an undo, and when the class has been deleted since.
bool commAddKerningGroupTag::getResult(ts::FeaClass*& fc, otl::GlyphIDsSet& ids, QString& name) const
{
    auto* d = dynamic_cast<commAddKerningGroupTagImpl*>(impl());
    fc = d ? d->added() : nullptr;
    if (!fc)
        return false;
    ids = d->ids;
    name = d->usedName;
    return true;
}
