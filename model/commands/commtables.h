// Undoable edits of the custom tables a font carries: adding, removing, changing the text of and
// renaming a table.
#pragma once

#include "model/object/ovcommand.h"
#include "model/font/ovcustomtable.h"
#include "model/font/ovpackage.h"

#include <QSet>
#include <QString>

// Every table command does nothing for a font without an implementation or a released one.
class TableCommandImpl : public CommandImpl {
public:
    explicit TableCommandImpl(const ovObject& font) : font(font) {}
    // Asked for at each step instead of being stored, because the font may be released between a
    // redo and its undo.
    QList<ovCustomTable>* liveTables() const;
    // Takes the tag of the table whose text changed, or an empty one when tables or tags changed.
    void noticeTables(const QString& tag) const;

    ovPackage font;
};

class commTableAddImpl : public TableCommandImpl {
public:
    commTableAddImpl(const ovObject& font, const QString& tag) : TableCommandImpl(font), tag(tag) {}
    void redo() override;
    void undo() override;

    // Also the key by which undo finds the table to take out.
    QString tag;
};

class commTableRemoveImpl : public TableCommandImpl {
public:
    commTableRemoveImpl(const ovObject& font, const QSet<QString>& tags);
    void redo() override;
    void undo() override;

    // The full list, not just the removed tables, so that undo restores their order too.
    QList<ovCustomTable> saved;
    QSet<QString> tags;
};

class commTableChangeImpl : public TableCommandImpl {
public:
    commTableChangeImpl(const ovObject& font, const QString& tag, const QString& text);
    void redo() override;
    void undo() override;

    QString tag;
    QString newText;
    // Read at construction, ahead of the first redo.
    QString oldText;

private:
    // Shared by redo and undo, which differ only in the text they pass.
    void apply(const QString& text);
};

// Tag and flags change together and are reverted together.
class commTableRenameImpl : public TableCommandImpl {
public:
    commTableRenameImpl(const ovObject& font, const QString& oldTag, const QString& newTag, unsigned int flags);
    void redo() override;
    void undo() override;

    QString oldTag;
    QString newTag;
    unsigned int newFlags = 0;
    // Stays 0 when no table bears the old tag at construction.
    unsigned int oldFlags = 0;

private:
    // Finds the table by the first tag, then gives it the second and the flags.
    void apply(const QString& from, const QString& to, unsigned int flags);
};

class commTableAdd : public ovCommand {
public:
    commTableAdd(const ovObject& font, const QString& tag);
};

class commTableRemove : public ovCommand {
public:
    commTableRemove(const ovObject& font, const QSet<QString>& tags);
};

class commTableChange : public ovCommand {
public:
    commTableChange(const ovObject& font, const QString& tag, const QString& text);
};

class commTableRename : public ovCommand {
public:
    commTableRename(const ovObject& font, const QString& oldTag, const QString& newTag, unsigned int flags);
};
