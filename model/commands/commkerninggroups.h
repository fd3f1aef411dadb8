// Undoable edits of existing kerning groups and OpenType classes: a group's side, deletion,
// renaming, a group's or class's glyphs, and whole group and class lists.
#pragma once

#include "model/commands/commkerning.h"

#include "tessaron/opentype/FeaClass.h"
#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/opentype/KerningGlyphGroup.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>

#include <list>

// The group or class of an identifier: the current master's kerning group first, then the font's
// OpenType class. False when neither exists.
bool findFontGroup(const ovPackage& font, unsigned int id, ts::KerningGlyphGroup** group, ts::FeaClass** fc);
// For each identifier, the current master's kerning group goes (its glyphs' class identifiers
// that name it become 0, its pairs become glyph pairs, pairs of glyphs the font lacks go), or
// else the OpenType class of it.
void deleteFontGroups(const ovPackage& font, const QSet<unsigned int>& ids);

// Group and glyphs are held by identifiers and found again at every redo and undo: the kerning
// may have been replaced, the group re-created or a glyph deleted in between.
class commSetKerningGroupModeImpl : public KerningCommandImpl {
public:
    commSetKerningGroupModeImpl(const ovObject& font, const ts::KerningGlyphGroup* group, int mode);
    void redo() override;
    void undo() override;

    unsigned int groupId = 0;
    int newMode = 0;
    int oldMode = 0;
    struct Changed {
        unsigned int glyph;
        unsigned int left;
        unsigned int right;
    };
    QList<Changed> changed;
    // Glyphs the redo took out of the group they had on a side: (group, glyph).
    QList<QPair<unsigned int, unsigned int>> removedFrom;
private:
    // The group when it is there and not yet of the mode, the kerning cache cleared for the change.
    ts::KerningGlyphGroup* groupToSwitch(int mode) const;
};

class commDeleteKerningGroupImpl : public KerningCommandImpl {
public:
    commDeleteKerningGroupImpl(const ovObject& font, const QSet<unsigned int>& ids, const QString& master);
    void redo() override;
    void undo() override;

    QSet<unsigned int> ids;
    QList<ts::FeaClass> deletedClasses;
    QList<int> deletedClassIndexes;
    ts::Kerning kept;
};

class commRenameKerningGroupImpl : public KerningCommandImpl {
public:
    commRenameKerningGroupImpl(const ovObject& font, unsigned int oldId, unsigned int newId);
    void redo() override;
    void undo() override;

    unsigned int oldId = 0;
    unsigned int newId = 0;
    bool success = false;

private:
    void rename(unsigned int from, unsigned int to, bool needFree);
};

class commSetGlyphIdsKerningGroupImpl : public KerningCommandImpl {
public:
    commSetGlyphIdsKerningGroupImpl(const ovObject& font, const QString& master, unsigned int id,
                                    const std::list<unsigned>& glyphs, bool kerningGroup);
    commSetGlyphIdsKerningGroupImpl(const ovObject& font, const QString& master, unsigned int id,
                                    const otl::GlyphIDsSet& glyphs);
    void redo() override;
    void undo() override;

    unsigned int id = 0;
    std::list<unsigned> newList;
    std::list<unsigned> oldList;
    otl::GlyphIDsSet newSet;
    otl::GlyphIDsSet oldSet;
    bool kerningGroup = true;
    // The set form gives an OpenType class of the same identifier no glyphs: it keeps its own.
    bool setForm = false;
    // The OpenType class of the same identifier keeps its own glyphs for undo.
    std::list<unsigned> classOldList;
    bool hadClass = false;

private:
    void apply(const otl::GlyphIDsSet& set, const std::list<unsigned>& list, const std::list<unsigned>& classList);
};

class commReplaceClassesImpl : public KerningCommandImpl {
public:
    commReplaceClassesImpl(const ovObject& font, const QMap<QString, std::list<ts::KerningGlyphGroup>>* groups,
                           const std::list<ts::FeaClass>* classes);
    void redo() override;
    void undo() override;

    bool groupsGiven = false;
    bool classesGiven = false;
    QMap<QString, std::list<ts::KerningGlyphGroup>> oldGroups;
    QMap<QString, std::list<ts::KerningGlyphGroup>> newGroups;
    std::list<ts::FeaClass> oldClasses;
    std::list<ts::FeaClass> newClasses;
    // Each master's kerning, for an undo after all groups went and took the group pairs with them.
    QMap<QString, ts::Kerning> oldKerning;

private:
    void finish(const std::list<ts::FeaClass>& classes);
};

class commSetKerningGroupMode : public ovCommand {
public:
    commSetKerningGroupMode(const ovObject& font, ts::KerningGlyphGroup* group, ts::KerningGroupMode mode);
};

class commDeleteKerningGroup : public ovCommand {
public:
    commDeleteKerningGroup(const ovObject& font, const QSet<unsigned int>& ids, const QString& master);
};

class commRenameKerningGroup : public ovCommand {
public:
    commRenameKerningGroup(const ovObject& font, unsigned int oldId, unsigned int newId);
    bool isSuccess() const;
};

class commSetGlyphIdsKerningGroup : public ovCommand {
public:
    commSetGlyphIdsKerningGroup(const ovObject& font, const QString& master, unsigned int id,
                                const std::list<unsigned>& glyphs, bool kerningGroup);
    commSetGlyphIdsKerningGroup(const ovObject& font, const QString& master, unsigned int id,
                                const otl::GlyphIDsSet& glyphs);
};

class commReplaceClasses : public ovCommand {
public:
    commReplaceClasses(const ovObject& font, const QMap<QString, std::list<ts::KerningGlyphGroup>>* groups,
                       const std::list<ts::FeaClass>* classes);
};
