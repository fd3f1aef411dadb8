// Undoable creation of glyph classes: a kerning group of one master, an OpenType class of the
// feature code, and a plain class named after its first glyph.
#pragma once

#include "model/commands/commkerning.h"
#include "model/glyph/ovglyph.h"

#include "tessaron/opentype/FeaClass.h"
#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/opentype/KerningGlyphGroup.h"

#include <list>

namespace otl {
class LayoutFea;
}

// What to do when the requested name is taken.
enum SameNameGroup { SameNameAppend = 0, SameNameReplace = 1, SameNameNew = 2 };

// The font's OpenType classes; null for a font without data.
otl::LayoutFea* layoutOfFont(const ovPackage& font);

// The position of the class or group of an identifier in its list, -1 when absent.
int classIndex(const otl::LayoutFea* fea, unsigned int id);
// A saved class goes back where it was, or replaces what now bears its name, so that the class
// list reads as before.
void restoreClass(otl::LayoutFea* fea, const ts::FeaClass& saved, int index);
// A saved class goes back where it was unless a class of its name is there.
void reinsertClass(otl::LayoutFea* fea, const ts::FeaClass& saved, int index);

// The classes a command adds are held by their identifiers and found again at every use: a later
// edit of the kerning or the feature code may have freed the objects themselves.
class AddClassCommandImpl : public KerningCommandImpl {
public:
    AddClassCommandImpl(const ovObject& font, const QList<ovGlyph>& glyphs);
    // The added OpenType class as it is now; null when none was added or it is gone.
    ts::FeaClass* addedClass() const;

    QString usedName;
    QList<ovGlyph> glyphs;
    unsigned int addedId = 0;
    otl::GlyphIDsSet ids;

    // A group and a class that bore the name before the redo, kept whole for undo.
    bool groupSaved = false;
    bool classSaved = false;
    ts::FeaClass savedClass;
    ts::KerningGlyphGroup savedGroup;
    int savedGroupIndex = -1;
    int savedClassIndex = -1;

protected:
    // Sets usedName from base and gives its identifier: with SameNameNew the first free numbered
    // name, otherwise the name itself, saving what bears it and taking it away for SameNameReplace.
    unsigned int chooseName(const QString& base, SameNameGroup sameName, ts::Kerning& k, otl::LayoutFea* fea);
    // The saved group and class come back, in their places.
    void restoreSaved(ts::Kerning& k, otl::LayoutFea* fea);
};

class commAddKerningGroupImpl : public AddClassCommandImpl {
public:
    commAddKerningGroupImpl(const ovObject& font, int mode, const QString& name, const QList<ovGlyph>& glyphs,
                            const otl::GlyphIDsSet& ids, bool glyphForm, SameNameGroup sameName);
    void redo() override;
    void undo() override;
    // The added group as it is now; null when none was added or it is gone.
    ts::KerningGlyphGroup* added() const;

    int mode = 0;
    QString name;
    bool glyphForm = false;
    SameNameGroup sameName = SameNameAppend;
    // The glyphs' class identifiers before the redo wrote them, given back by undo so that the
    // next redo finds the glyphs free again.
    struct ClassIds {
        unsigned nameId, left, right;
    };
    QList<ClassIds> written;
};

class commAddKerningGroupOpenTypeImpl : public AddClassCommandImpl {
public:
    commAddKerningGroupOpenTypeImpl(const ovObject& font, const QList<ovGlyph>& glyphs,
                                    const std::list<unsigned>& glyphIds, const QString& name, SameNameGroup sameName);
    void redo() override;
    void undo() override;
    ts::FeaClass* added() const { return addedClass(); }

    std::list<unsigned> givenIds;
    QString name;
    SameNameGroup sameName = SameNameAppend;
};

class commAddKerningGroupTagImpl : public AddClassCommandImpl {
public:
    commAddKerningGroupTagImpl(const ovObject& font, const QList<ovGlyph>& glyphs);
    void redo() override;
    void undo() override;
    ts::FeaClass* added() const { return addedClass(); }
};

class commAddKerningGroup : public ovCommand {
public:
    commAddKerningGroup(const ovObject& font, int mode, const QString& name, const QList<ovGlyph>& glyphs,
                        SameNameGroup sameName);
    commAddKerningGroup(const ovObject& font, int mode, const QString& name, const otl::GlyphIDsSet& ids,
                        SameNameGroup sameName);
    unsigned int getResultId() const;
    bool getResult(ts::KerningGlyphGroup*& group, otl::GlyphIDsSet& ids, QString& name) const;
};

class commAddKerningGroupOpenType : public ovCommand {
public:
    commAddKerningGroupOpenType(const ovObject& font, const QList<ovGlyph>& glyphs, const QString& name,
                                SameNameGroup sameName);
    commAddKerningGroupOpenType(const ovObject& font, const std::list<unsigned>& glyphIds, const QString& name,
                                SameNameGroup sameName);
    bool getResult(ts::FeaClass*& fc, otl::GlyphIDsSet& ids, QString& name) const;
};

class commAddKerningGroupTag : public ovCommand {
public:
    commAddKerningGroupTag(const ovObject& font, const QList<ovGlyph>& glyphs);
    bool getResult(ts::FeaClass*& fc, otl::GlyphIDsSet& ids, QString& name) const;
};
