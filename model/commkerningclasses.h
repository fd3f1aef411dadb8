// Undoable creation of glyph classes: a kerning group of one master, an OpenType class of the
// feature code, and a plain class named after its first glyph.
#pragma once

#include "model/commkerning.h"
#include "model/ovglyph.h"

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

// The classes a command adds are held by their identifiers and found again at every use: a later
// edit of the kerning or the feature code may have freed the objects themselves.
class commAddKerningGroupImpl : public KerningCommandImpl {
public:
    commAddKerningGroupImpl(const ovObject& font, int mode, const QString& name, const QList<ovGlyph>& glyphs,
                            const otl::GlyphIDsSet& ids, bool glyphForm, SameNameGroup sameName);
    void redo() override;
    void undo() override;
    // The added group as it is now; null when none was added or it is gone.
    ts::KerningGlyphGroup* added() const;

    int mode = 0;
    QString name;
    QString usedName;
    unsigned int addedId = 0;
    QList<ovGlyph> glyphs;
    otl::GlyphIDsSet ids;
    bool glyphForm = false;
    SameNameGroup sameName = SameNameAppend;
    bool groupSaved = false;
    bool classSaved = false;
    ts::FeaClass savedClass;
    ts::KerningGlyphGroup savedGroup;
    int savedGroupIndex = -1;
    int savedClassIndex = -1;
    // The glyphs' class identifiers before the redo wrote them, given back by undo so that the
    // next redo finds the glyphs free again.
    struct ClassIds {
        unsigned nameId, left, right;
    };
    QList<ClassIds> written;
};

class commAddKerningGroupOpenTypeImpl : public KerningCommandImpl {
public:
    commAddKerningGroupOpenTypeImpl(const ovObject& font, const QList<ovGlyph>& glyphs,
                                    const std::list<unsigned>& glyphIds, const QString& name, SameNameGroup sameName);
    void redo() override;
    void undo() override;
    ts::FeaClass* added() const;

    QString usedName;
    QList<ovGlyph> glyphs;
    unsigned int addedId = 0;
    otl::GlyphIDsSet ids;
    std::list<unsigned> givenIds;
    QString name;
    SameNameGroup sameName = SameNameAppend;
    bool groupSaved = false;
    bool classSaved = false;
    ts::FeaClass savedClass;
    ts::KerningGlyphGroup savedGroup;
    int savedGroupIndex = -1;
    int savedClassIndex = -1;
};

class commAddKerningGroupTagImpl : public KerningCommandImpl {
public:
    commAddKerningGroupTagImpl(const ovObject& font, const QList<ovGlyph>& glyphs);
    void redo() override;
    void undo() override;
    ts::FeaClass* added() const;

    QString usedName;
    QList<ovGlyph> glyphs;
    unsigned int addedId = 0;
    otl::GlyphIDsSet ids;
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
