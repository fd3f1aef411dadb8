/*
 * Gathers changed glyph ids in one process-wide set; readers get a copy, which a later clear
 * leaves intact.
 */
#include "model/ovhandles.h"

namespace {
QSet<unsigned int>& changedGlyphs()
{
    static QSet<unsigned int> set;
    return set;
}
} // namespace

void ovGlyph::updateTsGlyph(unsigned int id) { changedGlyphs().insert(id); }
QSet<unsigned int> ovGlyph::updatedTsGlyphsSet() { return changedGlyphs(); }
void ovGlyph::clearUpdateTsGlyphs() { changedGlyphs().clear(); }
