/*
 * Runs and reverses the commands that add a kerning group or an OpenType class to a font. The
 * public handles only build an implementation object and read its result back, while redo and undo
 * do the work there. A redo settles a free or shared name, saves what already bears it, adds the
 * entry and keeps its identifier. Undo takes the entry out, puts the saved ones back and clears
 * that identifier, so it relies on the state left by the redo before it. Kerning groups and
 * classes share one space of name identifiers, which is why the same identifier is looked up in
 * both lists.
 */
#include "model/commands/commkerningclasses.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <iterator>

namespace {

unsigned idOf(const QString& name) { return otl::_names.id(name.toUtf8().toStdString()); }

// Kerning groups and OpenType classes are both lists of named entries.
template <class List>
int indexOfId(const List& list, unsigned id)
{
    int i = 0;
    for (const auto& entry : list) {
        if (entry.nameId == id)
            return i;
        ++i;
    }
    return -1;
}

// The index is clamped to the list as it is now, since the list may have shrunk since the index
// was taken. In a list of three entries, 5 appends at the end and -1 inserts at the front.
template <class List, class Entry>
void insertAt(List& list, const Entry& saved, int index)
{
    auto at = list.begin();
    std::advance(at, qBound(0, index, int(list.size())));
    list.insert(at, saved);
}

// An entry that still bears the identifier is overwritten where it stands, and the index is then
// ignored. Only when no such entry is left does the saved copy go in at the index. This keeps the
// identifier from appearing twice after an undo.
template <class List, class Entry>
void restoreAt(List& list, const Entry& saved, int index)
{
    for (auto& entry : list)
        if (entry.nameId == saved.nameId) {
            entry = saved;
            return;
        }
    insertAt(list, saved, index);
}

// The class object is destroyed here, so pointers to it obtained earlier from the layout must not
// be used afterwards. An identifier that is not in the list changes nothing.
void removeClass(otl::LayoutFea* fea, unsigned id)
{
    fea->classes.remove_if([id](const ts::FeaClass& c) { return c.nameId == id; });
}

} // namespace

otl::LayoutFea* layoutOfFont(const ovPackage& font)
{
    ts::Font* data = fontDataOf(font);
    return data ? data->getLayoutFea() : nullptr;
}

int classIndex(const otl::LayoutFea* fea, unsigned int id) { return fea ? indexOfId(fea->classes, id) : -1; }

void restoreClass(otl::LayoutFea* fea, const ts::FeaClass& saved, int index) { restoreAt(fea->classes, saved, index); }

// Unlike restoreClass, a class that now bears the identifier wins and keeps its present glyphs.
void reinsertClass(otl::LayoutFea* fea, const ts::FeaClass& saved, int index)
{
    if (!fea->getGroupConst(saved.nameId))
        insertAt(fea->classes, saved, index);
}

// --- what the additions share --------------------------------------------------------------------

AddClassCommandImpl::AddClassCommandImpl(const ovObject& f, const QList<ovGlyph>& g)
    : KerningCommandImpl(f, QString()), glyphs(g)
{
    savedGroup.mode = ts::KerningBoth;
}

// An addedId of 0 means that no redo is in effect or that the addition failed, so it is not looked
// up.
ts::FeaClass* AddClassCommandImpl::addedClass() const
{
    otl::LayoutFea* fea = layoutOfFont(font);
    return fea && addedId ? fea->getGroup(addedId) : nullptr;
}

// With SameNameNew a name must be free among the classes and among this master's groups. If a
// class is called "A" and a group "A1", base "A" gives "A2". Nothing is saved on that path,
// because nothing existing is touched. Without a layout only the groups are checked.
unsigned int AddClassCommandImpl::chooseName(const QString& base, SameNameGroup sameName, ts::Kerning& k,
                                             otl::LayoutFea* fea)
{
    usedName = base;
    unsigned id = idOf(usedName);
    if (sameName == SameNameNew) {
        for (int n = 1; (fea && fea->getGroupConst(id)) || k.groups.getGroupConst(id); ++n) {
            usedName = base + QString::number(n);
            id = idOf(usedName);
        }
        return id;
    }
    // Both kinds are saved whichever kind the command adds, and SameNameReplace removes both:
    // adding a kerning group "A" also takes away a class "A". With SameNameAppend they stay in
    // their lists and the copies serve undo alone. The index has to be read before the removal, as
    // it would be -1 afterwards.
    if (fea)
        if (const ts::FeaClass* c = fea->getGroupConst(id)) {
            savedClass = *c;
            savedClassIndex = classIndex(fea, id);
            classSaved = true;
            if (sameName == SameNameReplace)
                removeClass(fea, id);
        }
    if (const ts::KerningGlyphGroup* g = k.groups.getGroupConst(id)) {
        savedGroup = *g;
        savedGroupIndex = indexOfId(k.groups, id);
        groupSaved = true;
        if (sameName == SameNameReplace)
            k.groups.deleteGroup(id);
    }
    return id;
}

// Resets both flags at the end so that the next redo starts with nothing saved. An undo that
// decides by groupSaved or classSaved must therefore test them before calling this.
void AddClassCommandImpl::restoreSaved(ts::Kerning& k, otl::LayoutFea* fea)
{
    if (groupSaved)
        restoreAt(k.groups, savedGroup, savedGroupIndex);
    if (classSaved && fea)
        restoreClass(fea, savedClass, savedClassIndex);
    classSaved = groupSaved = false;
}

// --- kerning group -------------------------------------------------------------------------------

commAddKerningGroupImpl::commAddKerningGroupImpl(const ovObject& f, int m, const QString& n,
                                                 const QList<ovGlyph>& g, const otl::GlyphIDsSet& s, bool form,
                                                 SameNameGroup same)
    : AddClassCommandImpl(f, g), mode(m), name(n), glyphForm(form), sameName(same)
{
    ids = s;
}

ts::KerningGlyphGroup* commAddKerningGroupImpl::added() const
{
    ts::Kerning* k = kerning();
    return k && addedId ? k->groups.getGroup(addedId) : nullptr;
}

// The glyph form collects its members from the glyphs and writes the group's identifier into them.
// The identifier form takes ids as given and writes to no glyph itself.
void commAddKerningGroupImpl::redo()
{
    ts::Kerning* k = beginEdit();
    if (!k)
        return;
    const unsigned id = chooseName(name, sameName, *k, layoutOfFont(font));
    written.clear();
    if (glyphForm) {
        // Rebuilt on each redo, since the glyphs that are free may differ from the last time.
        ids.clear();
        for (const ovGlyph& g : glyphs) {
            ts::Glyph* t = g.tsGlyph(false);
            if (!t)
                continue;
            // One occupied side among those asked for excludes the glyph altogether. With both
            // sides in mode, a glyph with left 7 and right 0 is skipped, not added on its right
            // side; with the right side alone it is taken.
            if (((mode & ts::KerningLeft) && t->kerningLeft) || ((mode & ts::KerningRight) && t->kerningRight))
                continue;
            ids.insert(t->nameID);
            // Both sides are recorded before either is written; undo needs the values from before
            // the assignment below.
            written << ClassIds{t->nameID, t->kerningLeft, t->kerningRight};
            if (mode & ts::KerningLeft)
                t->kerningLeft = id;
            if (mode & ts::KerningRight)
                t->kerningRight = id;
        }
    }
    ts::KerningGlyphGroup* g =
        k->addGroup(usedName.toUtf8().toStdString(), std::set<unsigned>(ids.begin(), ids.end()), ts::KerningGroupMode(mode));
    // Taken from the group actually made; 0 after a failure tells undo that there is nothing to
    // delete.
    addedId = g ? g->nameId : 0;
    k->flatCache.clear();
    noticePackageUpdate();
}

void commAddKerningGroupImpl::undo()
{
    ts::Kerning* k = beginEdit();
    if (!k)
        return;
    // A group that was there before comes back whole, in its place and with its pairs; only a
    // group this command made is deleted.
    if (!groupSaved && addedId && k->groups.getGroupConst(addedId))
        k->deleteGroup(addedId, false);
    // Has to follow the deletion above, which depends on groupSaved, a flag this call clears.
    restoreSaved(*k, layoutOfFont(font));
    // The glyphs get back their class identifiers, so that a redo finds them free again.
    if (ts::Font* tf = fontData())
        for (int i = written.size() - 1; i >= 0; --i)
            if (ts::Glyph* t = tf->findNameID(written[i].nameId)) {
                // The glyph is found by its name identifier, not by a kept pointer, so one that
                // has since left the font is passed over.
                t->kerningLeft = written[i].left;
                t->kerningRight = written[i].right;
            }
    written.clear();
    k->flatCache.clear();
    addedId = 0;
    noticePackageUpdate();
}

// --- OpenType class ------------------------------------------------------------------------------

commAddKerningGroupOpenTypeImpl::commAddKerningGroupOpenTypeImpl(const ovObject& f, const QList<ovGlyph>& g,
                                                                 const std::list<unsigned>& given, const QString& n,
                                                                 SameNameGroup same)
    : AddClassCommandImpl(f, g), givenIds(given), name(n), sameName(same)
{
    flags = 0;
}

void commAddKerningGroupOpenTypeImpl::redo()
{
    ts::Kerning* k = beginEdit();
    otl::LayoutFea* fea = layoutOfFont(font);
    if (!k || !fea)
        return;
    // An unnamed class takes the name of its first glyph, or "class" when there are no glyphs. The
    // field name stays empty, so each redo derives the name anew.
    QString base = name;
    if (base.isEmpty())
        base = glyphs.isEmpty() ? QStringLiteral("class") : glyphs.first().name();
    // Called for usedName and for the saved copies; the identifier is read from the class itself
    // once it exists.
    chooseName(base, sameName, *k, fea);
    std::list<unsigned> list = givenIds;
    ids.clear();
    // Given identifiers take precedence; the glyphs are read only when that list is empty. The
    // list keeps the order of the glyphs.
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
    ts::Kerning* k = beginEdit();
    otl::LayoutFea* fea = layoutOfFont(font);
    if (!k || !fea)
        return;
    // When a class was saved, the one now bearing the name is not removed but overwritten in its
    // place by restoreSaved. That call also returns a kerning group taken away by SameNameReplace,
    // hence the need for the kerning here.
    if (!classSaved && addedId)
        removeClass(fea, addedId);
    restoreSaved(*k, fea);
    addedId = 0;
}

// --- plain class ---------------------------------------------------------------------------------

commAddKerningGroupTagImpl::commAddKerningGroupTagImpl(const ovObject& f, const QList<ovGlyph>& g)
    : AddClassCommandImpl(f, g)
{
    flags = 0;
}

// The name is always made free among the layout's names, so no existing class needs saving and
// undo can simply remove the added one. With "A" and "A1" taken, a first glyph "A" gives "A2".
// Kerning groups are not consulted.
void commAddKerningGroupTagImpl::redo()
{
    otl::LayoutFea* fea = layoutOfFont(font);
    if (!fea)
        return;
    const QString base = glyphs.isEmpty() ? QStringLiteral("class") : glyphs.first().name();
    usedName = base;
    for (int n = 1; fea->contains(usedName.toUtf8().toStdString()); ++n)
        usedName = base + QString::number(n);
    std::list<unsigned> list;
    for (const ovGlyph& g : glyphs)
        list.push_back(g.nameId());
    ts::FeaClass* c = fea->addGroup(usedName.toUtf8().toStdString(), list, ts::FeaClassFromFea);
    addedId = c ? c->nameId : 0;
}

void commAddKerningGroupTagImpl::undo()
{
    if (otl::LayoutFea* fea = layoutOfFont(font))
        if (addedId)
            removeClass(fea, addedId);
    addedId = 0;
}

// --- handles -------------------------------------------------------------------------------------

namespace {

// The added group or class with the glyphs and name it was made with; false once it is gone.
template <class Impl, class Added>
bool resultOf(ObjectImpl* impl, Added*& added, otl::GlyphIDsSet& ids, QString& name)
{
    // A null or different implementation gives a null pointer, and the function then returns false
    // with ids and name left as the caller had them.
    auto* d = dynamic_cast<Impl*>(impl);
    added = d ? d->added() : nullptr;
    if (!added)
        return false;
    // These are the glyphs and name recorded by the last redo; later edits of the group or class
    // do not show in them.
    ids = d->ids;
    name = d->usedName;
    return true;
}

} // namespace

commAddKerningGroup::commAddKerningGroup(const ovObject& font, int mode, const QString& name,
                                         const QList<ovGlyph>& glyphs, SameNameGroup sameName)
    : ovCommand(new commAddKerningGroupImpl(font, mode, name, glyphs, {}, true, sameName))
{
}

commAddKerningGroup::commAddKerningGroup(const ovObject& font, int mode, const QString& name,
                                         const otl::GlyphIDsSet& ids, SameNameGroup sameName)
    : ovCommand(new commAddKerningGroupImpl(font, mode, name, {}, ids, false, sameName))
{
}

// Gives 0 also when the group was added but has since been removed, because added() looks it up
// again.
unsigned int commAddKerningGroup::getResultId() const
{
    auto* d = dynamic_cast<commAddKerningGroupImpl*>(impl());
    return d && d->added() ? d->addedId : 0;
}

bool commAddKerningGroup::getResult(ts::KerningGlyphGroup*& group, otl::GlyphIDsSet& ids, QString& name) const
{
    return resultOf<commAddKerningGroupImpl>(impl(), group, ids, name);
}

commAddKerningGroupOpenType::commAddKerningGroupOpenType(const ovObject& font, const QList<ovGlyph>& glyphs,
                                                         const QString& name, SameNameGroup sameName)
    : ovCommand(new commAddKerningGroupOpenTypeImpl(font, glyphs, {}, name, sameName))
{
}

commAddKerningGroupOpenType::commAddKerningGroupOpenType(const ovObject& font, const std::list<unsigned>& glyphIds,
                                                         const QString& name, SameNameGroup sameName)
    : ovCommand(new commAddKerningGroupOpenTypeImpl(font, {}, glyphIds, name, sameName))
{
}

bool commAddKerningGroupOpenType::getResult(ts::FeaClass*& fc, otl::GlyphIDsSet& ids, QString& name) const
{
    return resultOf<commAddKerningGroupOpenTypeImpl>(impl(), fc, ids, name);
}

commAddKerningGroupTag::commAddKerningGroupTag(const ovObject& font, const QList<ovGlyph>& glyphs)
    : ovCommand(new commAddKerningGroupTagImpl(font, glyphs))
{
}

bool commAddKerningGroupTag::getResult(ts::FeaClass*& fc, otl::GlyphIDsSet& ids, QString& name) const
{
    return resultOf<commAddKerningGroupTagImpl>(impl(), fc, ids, name);
}
