// The undoable change of a font's glyph order: by a sort kind of the font data, or as the font
// window shows the glyphs.
#pragma once

#include "model/object/ovcommand.h"
#include "model/font/ovpackage.h"

#include "tessaron/core/Font.h"

#include <list>

class FontChartItemModel;

class commFontSortImpl : public CommandImpl {
public:
    commFontSortImpl(const ovPackage& font, ts::Font::FontSort kind);
    commFontSortImpl(const ovPackage& font, FontChartItemModel* model, int column);
    void redo() override;
    void undo() override;

    // The display order recomputed for a window column.
    static void FontWindow_sortPackage(ts::Package* package, int column);
    // Whether a goes before b by the column's values, ties by name.
    static bool _ovGlyphCompareFunc(ts::Package* package, ts::Glyph* a, ts::Glyph* b, int column);

    ovPackage font;
    int sort = 0;
    std::list<ts::Glyph*> before;
    std::list<ts::Glyph*> after;

private:
    void apply(const std::list<ts::Glyph*>& order);
};

class commFontSort : public ovCommand {
public:
    commFontSort(const ovPackage& font, ts::Font::FontSort kind);
    commFontSort(const ovPackage& font, FontChartItemModel* model, int column);
};
