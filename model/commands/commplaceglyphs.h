// Pasting glyphs copied from the same font into the font window's cells: as components of the
// glyphs the cells show (cells without one get a new glyph first), or as new glyphs of their own.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/object/ovcommand.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"

#include <QList>
#include <QPair>
#include <QSet>

class FontChartItemModel;

class commPlaceGlyphsImpl : public CommandImpl {
public:
    commPlaceGlyphsImpl(const ovPackage& font, bool apply, const QList<int>& positions, FontChartItemModel* model,
                        bool newGlyphMode, const QList<ovGlyph>& glyphs, double unitsPerEm, bool copy);
    void redo() override;
    void undo() override;

    ovCommand subCommand;
    QList<QPair<ovGlyph, HistoryStateInfo>> redoStates;
    QList<QPair<ovGlyph, HistoryStateInfo>> undoStates;
    QList<ovShape> createdComponents;
    bool done = false;
    QSet<unsigned int> changedGlyphs;
    ovPackage font;
    bool apply;
    QList<int> positions;
    // Not owned: the command lives no longer than the window's model.
    FontChartItemModel* model;
    bool newGlyphMode;
    // The clipboard's glyphs, not the font's.
    QList<ovGlyph> glyphs;
    double unitsPerEm;
    bool copy;

private:
    ovGlyph getOvGlyph(int position) const;
    void placeNewGlyphs();
    void placeComponents();
    void announce(bool glyphsOnly) const;
};

class commPlaceGlyphs : public ovCommand {
public:
    commPlaceGlyphs(const ovPackage& font, bool apply, const QList<int>& positions, FontChartItemModel* model,
                    bool newGlyphMode, const QList<ovGlyph>& glyphs, double unitsPerEm, bool copy);
};
