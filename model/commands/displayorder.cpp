/*
 * Answers column values through a single registered provider, or else from the glyph's own data.
 */
#include "model/commands/displayorder.h"

#include "tessaron/core/Glyph.h"

namespace {
GlyphColumnValue g_provider = nullptr;
} // namespace

void setGlyphColumnValue(GlyphColumnValue provider) { g_provider = provider; }

QVariant glyphColumnValue(ts::Package* package, ts::Glyph* glyph, int column)
{
    // A provider takes over every column and also receives null glyphs.
    if (g_provider)
        return g_provider(package, glyph, column);
    if (!glyph)
        return QVariant();
    if (column == 7)
        return glyph->advanceWidth;
    if (column == 14)
        return int(glyph->mark);
    return QVariant();
}
