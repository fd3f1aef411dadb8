// What the glyph order commands need of the font window: the glyphs its cells show, in cell
// order, and the values of its glyph-information columns. The window layer implements and
// registers these; without them only the font-data library's sort kinds are offered.
#pragma once

#include <QString>
#include <QVariant>

namespace ts {
class Glyph;
class Package;
} // namespace ts

class FontChartItemModel {
public:
    virtual ~FontChartItemModel() = default;
    virtual int cellCount() const = 0;
    // The glyph of the font (by font-data identifier) that the cell at the position shows, or null.
    virtual ts::Glyph* getGlyph(int position, unsigned int packageId) const = 0;
    // The package of an identifier (0: the one shown), or null.
    virtual ts::Package* package(unsigned int) const { return nullptr; }
    // The cell's code point, -1 for none.
    virtual int getUnicode(int) const { return -1; }
    // The cell's caption of a kind (1: the glyph name the cell stands for) on a page.
    virtual QString getHeaderContent(int, int, unsigned int) const { return QString(); }
};

// The value a glyph-information column shows for a glyph; an invalid value for none.
using GlyphColumnValue = QVariant (*)(ts::Package* package, ts::Glyph* glyph, int column);
void setGlyphColumnValue(GlyphColumnValue provider);
// The registered provider's value; without one, the advance width (7) and the mark (14) from the
// font data, nothing for the other columns.
QVariant glyphColumnValue(ts::Package* package, ts::Glyph* glyph, int column);
