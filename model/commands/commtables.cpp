/*
 * Edits the list of custom tables a font holds. Each redo and undo fetches the list again through
 * liveTables and does nothing when there is none. Values needed for an undo are read in the
 * constructors, so a command has to be built before its edit is made. After a change one notice
 * goes out, naming a tag only when a single table's text changed.
 */
#include "model/commands/commtables.h"

#include "model/object/ovnotices.h"

QList<ovCustomTable>* TableCommandImpl::liveTables() const
{
    // Liveness is tested first, so a released font is never asked for its tables.
    return font.isLive() ? font.tables() : nullptr;
}

void TableCommandImpl::noticeTables(const QString& tag) const
{
    // Without a notices instance the edit still stands, just unannounced.
    if (ovNotices* h = ovNotices::instance())
        h->noticeTablesChanged(font, tag);
}

// --- add -----------------------------------------------------------------------------------------

void commTableAddImpl::redo()
{
    QList<ovCustomTable>* list = liveTables();
    if (!list)
        return;
    // Only the tag is set; the other fields keep their defaults. A table already bearing the tag
    // does not stop the append.
    ovCustomTable t;
    t.tag = tag;
    list->append(t);
    noticeTables(QString());
}

void commTableAddImpl::undo()
{
    QList<ovCustomTable>* list = liveTables();
    if (!list)
        return;
    // The table the redo appended is the last of its tag; an earlier one of the same tag keeps
    // its data.
    int i = list->size() - 1;
    // With tags A, B, A, C and A sought, i goes from 3 to 2 and the A at 0 stays. Without a match
    // i ends at -1.
    while (i >= 0 && list->at(i).tag != tag)
        --i;
    if (i < 0)
        return;
    list->removeAt(i);
    noticeTables(QString());
}

// --- remove --------------------------------------------------------------------------------------

commTableRemoveImpl::commTableRemoveImpl(const ovObject& f, const QSet<QString>& t) : TableCommandImpl(f), tags(t)
{
    if (QList<ovCustomTable>* list = liveTables())
        saved = *list;
}

void commTableRemoveImpl::redo()
{
    QList<ovCustomTable>* list = liveTables();
    if (!list)
        return;
    bool removed = false;
    for (int i = 0; i < list->size();) {
        // The index moves on only past a kept table, because removeAt shifts the rest down.
        // Removing x from x, x, y takes index 0 twice, then keeps y.
        if (tags.contains(list->at(i).tag)) {
            list->removeAt(i);
            removed = true;
        } else {
            ++i;
        }
    }
    if (removed)
        noticeTables(QString());
}

// Puts back the whole list as it was at construction, which also restores positions; edits made
// since then must be undone first or they are lost.
void commTableRemoveImpl::undo()
{
    QList<ovCustomTable>* list = liveTables();
    if (!list)
        return;
    *list = saved;
    noticeTables(QString());
}

// --- text ----------------------------------------------------------------------------------------

commTableChangeImpl::commTableChangeImpl(const ovObject& f, const QString& t, const QString& text)
    : TableCommandImpl(f), tag(t), newText(text)
{
    // A tag that is not found leaves oldText empty.
    QList<ovCustomTable>* list = liveTables();
    const int i = list ? font.findTable(tag) : -1;
    if (i >= 0)
        oldText = list->at(i).xml;
}

void commTableChangeImpl::apply(const QString& text)
{
    QList<ovCustomTable>* list = liveTables();
    if (!list)
        return;
    // Looked up on every call, since tables added or removed in between shift the indexes.
    const int i = font.findTable(tag);
    if (i < 0)
        return;
    (*list)[i].xml = text;
    noticeTables(tag);
}

void commTableChangeImpl::redo() { apply(newText); }
void commTableChangeImpl::undo() { apply(oldText); }

// --- rename --------------------------------------------------------------------------------------

commTableRenameImpl::commTableRenameImpl(const ovObject& f, const QString& o, const QString& n, unsigned int flags)
    : TableCommandImpl(f), oldTag(o), newTag(n), newFlags(flags)
{
    // The flags are read under the old tag, before redo overwrites them together with it.
    QList<ovCustomTable>* list = liveTables();
    const int i = list ? font.findTable(oldTag) : -1;
    if (i >= 0)
        oldFlags = list->at(i).flags;
}

void commTableRenameImpl::apply(const QString& from, const QString& to, unsigned int flags)
{
    QList<ovCustomTable>* list = liveTables();
    if (!list)
        return;
    // Undo swaps the tags, so there the table is sought under its new one.
    const int i = font.findTable(from);
    if (i < 0)
        return;
    (*list)[i].tag = to;
    (*list)[i].flags = flags;
    noticeTables(QString());
}

void commTableRenameImpl::redo() { apply(oldTag, newTag, newFlags); }
void commTableRenameImpl::undo() { apply(newTag, oldTag, oldFlags); }

// --- handles -------------------------------------------------------------------------------------

commTableAdd::commTableAdd(const ovObject& font, const QString& tag) : ovCommand(new commTableAddImpl(font, tag)) {}

commTableRemove::commTableRemove(const ovObject& font, const QSet<QString>& tags)
    : ovCommand(new commTableRemoveImpl(font, tags))
{
}

commTableChange::commTableChange(const ovObject& font, const QString& tag, const QString& text)
    : ovCommand(new commTableChangeImpl(font, tag, text))
{
}

commTableRename::commTableRename(const ovObject& font, const QString& oldTag, const QString& newTag, unsigned int flags)
    : ovCommand(new commTableRenameImpl(font, oldTag, newTag, flags))
{
}
