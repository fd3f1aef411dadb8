// Undoable edits of one master's kerning pairs: one value, pairs with a mark, removal, assignment
// and the replacement of a master's kerning or of several masters' kerning.
#pragma once

#include "model/object/ovcommand.h"
#include "model/font/ovpackage.h"

#include "tessaron/variation/layout_kerning.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace ts {
class Font;
}

// What every kerning command shares: the master is fixed when the command is made, and the views
// hear of a change only while that master is the one shown.
class KerningCommandImpl : public CommandImpl {
public:
    KerningCommandImpl(const ovObject& font, const QString& master);

    // The named master's kerning, or the current master's when the name names none any more;
    // null for a font without data.
    ts::Kerning* kerning() const;
    bool masterIsCurrent() const;
    void clearKerningCache() const;
    // Clears the font's kerning cache and gives the master's kerning, for the start of an edit.
    ts::Kerning* beginEdit() const;
    // Every glyph's kerning-class identifiers from the master's groups again.
    void updateKerningInfo() const;
    unsigned int fontId() const;
    ts::Font* fontData() const;

    void noticeChanged(const ts::KerningObjectPair* pair, double value) const;
    void noticeDeleted(const ts::KerningObjectPair& pair) const;
    void noticePairsChanged(const ts::KerningIDPairs& pairs) const;
    void noticeFontKerningChanged() const;
    void noticeGroupUpdated() const;
    void noticePackageUpdate() const;

    ovPackage font;
    QString master;
};

// The kerning of a master of the font (the current one when the name names none); null for a font
// without data.
ts::Kerning* kerningOfMaster(const ovPackage& font, const QString& master);
ts::Font* fontDataOf(const ovPackage& font);

class commSetKerningValueImpl : public KerningCommandImpl {
public:
    commSetKerningValueImpl(const ovObject& font, const ts::KerningObjectPair& pair, double value);
    void redo() override;
    void undo() override;

    ts::KerningObjectPair pair;
    double value = 0;
    double oldValue = 0;
    bool hadValue = false;

private:
    // The pair takes the value, or goes when it is not to be present.
    void put(bool present, double v);
};

class commSetKerningPairsImpl : public KerningCommandImpl {
public:
    commSetKerningPairsImpl(const ovObject& font, const ts::KerningIDPairs& pairs, int mark);
    void redo() override;
    void undo() override;

    ts::KerningIDPairs pairs;
    ts::KerningIDPairs oldValues;
    std::map<ts::KerningObjectPair, unsigned int> oldMarks;
    int mark = 0;

private:
    void apply(bool forward);
};

class commRemoveKerningImpl : public KerningCommandImpl {
public:
    commRemoveKerningImpl(const ovObject& font, const QList<QPair<ts::KerningObjectPair, double>>& pairs);
    explicit commRemoveKerningImpl(const ovObject& font);
    void redo() override;
    void undo() override;

    QList<QPair<ts::KerningObjectPair, double>> removed;
    bool allPairs = false;
    ts::KerningIDPairs saved;

private:
    void apply(bool remove);
};

class commAssignKerningImpl : public KerningCommandImpl {
public:
    commAssignKerningImpl(const ovObject& font, const ts::KerningIDPairs& pairs);
    void redo() override;
    void undo() override;

    ts::KerningIDPairs pairs;
    ts::KerningIDPairs saved;

private:
    void apply(bool forward);
};

class commReplaceKerningImpl : public KerningCommandImpl {
public:
    commReplaceKerningImpl(const ovObject& font, const ts::Kerning& kerning, const QString& master);
    void redo() override;
    void undo() override;

    // The master's kerning before, all but its flat map.
    ts::Kerning previous;
    ts::Kerning next;

private:
    void apply(const ts::Kerning& from);
};

class commReplaceKerningMastersImpl : public KerningCommandImpl {
public:
    commReplaceKerningMastersImpl(const ovObject& font, const QMap<QString, ts::Kerning>& kerning);
    void redo() override;
    void undo() override;

    QMap<QString, ts::Kerning> previous;
    QMap<QString, ts::Kerning> next;

private:
    void apply(const QMap<QString, ts::Kerning>& from);
};

// A master's kerning takes another's pairs, marks, groups and exceptions index; its flat map is
// emptied, to be rebuilt on the next look-up.
void replaceKerningMembers(ts::Kerning& target, const ts::Kerning& source);

class commSetKerningValue : public ovCommand {
public:
    commSetKerningValue(const ovObject& font, const ts::KerningObjectPair& pair, double value);
};

class commSetKerningPairs : public ovCommand {
public:
    commSetKerningPairs(const ovObject& font, const ts::KerningIDPairs& pairs, int mark);
};

class commRemoveKerning : public ovCommand {
public:
    commRemoveKerning(const ovObject& font, const QList<QPair<ts::KerningObjectPair, double>>& pairs);
    explicit commRemoveKerning(const ovObject& font);
};

class commAssignKerning : public ovCommand {
public:
    commAssignKerning(const ovObject& font, const ts::KerningIDPairs& pairs);
};

class commReplaceKerning : public ovCommand {
public:
    commReplaceKerning(const ovObject& font, const ts::Kerning& kerning, const QString& master);
};

class commReplaceKerningMasters : public ovCommand {
public:
    commReplaceKerningMasters(const ovObject& font, const QMap<QString, ts::Kerning>& kerning);
};
