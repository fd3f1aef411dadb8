// Undoable additions of a master (copied from a master of this or another font) and changes of
// glyphs' Unicode values.
#pragma once

#include "model/object/ovcommand.h"
#include "model/font/ovpackage.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <vector>

namespace ts {
class Glyph;
class Package;
} // namespace ts

class commPackageAddMasterImpl : public CommandImpl {
public:
    commPackageAddMasterImpl(const ovObject& font, const QString& name, const ovObject& source,
                             const QString& sourceMaster, const AddMasterOptions& options);
    void redo() override;
    void undo() override;

    ovPackage font;
    ovPackage source;
    QString name;
    QString sourceMaster;
    // The name addMaster really gave, set by each redo.
    QString addedName;
    AddMasterOptions options;
};

class commPackageAddMaster : public ovCommand {
public:
    commPackageAddMaster(const ovObject& font, const QString& name, const ovObject& source, const QString& sourceMaster,
                         const AddMasterOptions& options);
    QString newName() const;
};

// The font-data glyphs are the font's own and stay alive while the command is in the history;
// one that has left the font by then is left alone.
class commChangedUnicodeImpl : public CommandImpl {
public:
    commChangedUnicodeImpl(ts::Package* package, ts::Glyph* glyph, const QList<unsigned int>& values);
    void redo() override;
    void undo() override;

    ts::Package* package = nullptr;
    ts::Glyph* glyph = nullptr;
    std::vector<unsigned int> newValues;
    std::vector<unsigned int> oldValues;

private:
    void apply(const std::vector<unsigned int>& values);
};

class commChangedUnicode : public ovCommand {
public:
    commChangedUnicode(ts::Package* package, ts::Glyph* glyph, const QList<unsigned int>& values);
};

class commClearUnicodesImpl : public CommandImpl {
public:
    commClearUnicodesImpl(ts::Package* package, const QList<ts::Glyph*>& glyphs);
    void redo() override;
    void undo() override;

    ts::Package* package = nullptr;
    QList<ts::Glyph*> glyphs;
    QMap<unsigned int, std::vector<unsigned int>> saved;
    QSet<unsigned int> ids;

private:
    void announce() const;
};

class commClearUnicodes : public ovCommand {
public:
    commClearUnicodes(ts::Package* package, const QList<ts::Glyph*>& glyphs);
};
