// Undoable glyph renaming: many glyphs through a map of old to new names, or one glyph, carried
// into the kerning, the feature code, components, recipes and metric expressions.
#pragma once

#include "model/object/ovcommand.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"

#include <QList>
#include <QMap>
#include <QString>

#include <map>
#include <string>
#include <vector>

namespace ts {
class Glyph;
}

// The component references of the shapes, inside composites at any depth, renamed through the map.
void renameComponentShapes(const QList<ovShape>& shapes, const QMap<QString, QString>& map, bool suffixes);
// Every layer of the glyph: its recipe (with recipes) and its components (with components), also
// the font-data components the application does not hold as shapes.
void renameGlyphComponents(const ovGlyph& glyph, const QMap<QString, QString>& map, bool recipes, bool components,
                           bool suffixes);
// The left, right and width expressions of every layer of the glyph; true when any changed.
bool renameGlyphMetrics(const ovGlyph& glyph, const QMap<QString, QString>& map, bool suffixes);

class commRenameMapImpl : public CommandImpl {
public:
    commRenameMapImpl(const ovObject& font, const QMap<QString, QString>& renames, bool suffixes);
    void redo() override;
    void undo() override;
    void processRename(const QMap<QString, QString>& map, bool forward);

    ovPackage font;
    QMap<QString, QString> renames;
    QMap<QString, QString> reverse;
    bool suffixes = false;
    // Set by a redo that found a new name taken by a glyph the map does not rename too: nothing
    // was renamed, so that no two glyphs ever share a name.
    bool refused = false;
};

class commRenameMap : public ovCommand {
public:
    commRenameMap(const ovObject& font, const QMap<QString, QString>& renames, bool suffixes);
    // False when the last redo refused the map.
    bool isApplied() const;
};

class commGlyphRenameImpl : public CommandImpl {
public:
    commGlyphRenameImpl(const ovPackage& font, const ovGlyph& glyph, const QString& newName, bool features,
                        bool kerning, bool references, bool keepOther, bool suffixes);
    void redo() override;
    void undo() override;
    void rename(const QString& to, const QString& from);

    ovPackage font;
    ovGlyph glyph;
    QString oldName;
    QString newName;
    bool features = false;
    bool kerning = false;
    bool references = false;
    bool keepOther = false;
    bool suffixes = false;

private:
    // What a redo changed beyond the names, for its undo: the Unicode values the font gives a
    // renamed glyph, and the glyph that bore the new name (renamed away, or out of the font).
    struct Renamed {
        unsigned int glyph;
        std::vector<unsigned> unicodes;
    };
    QList<Renamed> unicodes;
    ts::Glyph* other = nullptr;
    std::string otherName;
    std::string otherFreshName;
    std::vector<unsigned> otherUnicodes;
    int otherIndex = -1;
    bool otherRemoved = false;
};

class commGlyphRename : public ovCommand {
public:
    commGlyphRename(const ovPackage& font, const ovGlyph& glyph, const QString& newName, bool features, bool kerning,
                    bool references, bool keepOther, bool suffixes);
};
