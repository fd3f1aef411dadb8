// Glyph orders built from a font's glyph list.
#include "tessaron/opentype/GlyphOrder.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"

namespace otl {

// Writes both directions. When two indices carry the same identifier, both answer it, but the
// identifier leads back to the index put last: id 7 at 3 and then at 5 gives indexByGlyphID(7) =
// 5.
void GlyphOrder::put(uint16_t index, unsigned id)
{
    indexToId[index] = id;
    idToIndex[id] = index;
}

GlyphOrder::GlyphOrder(const std::list<ts::Glyph*>& glyphs)
{
    uint16_t i = 0;
    for (const ts::Glyph* g : glyphs) {
        if (g) {
            if (const unsigned id = _names.id(g->name))
                put(i, id);
        }
        // Counted for null and unnamed entries too, so that an index stays the glyph's position in
        // the list.
        ++i;
    }
}

void GlyphOrder::init(const std::vector<ts::Glyph*>& glyphs)
{
    // Starts afresh, unlike addIndices, which adds to what is there.
    indexToId.clear();
    idToIndex.clear();
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (!glyphs[i])
            continue;
        if (const unsigned id = _names.id(glyphs[i]->name))
            put(static_cast<uint16_t>(i), id);
    }
}

void GlyphOrder::addIndices(const std::list<std::string>& names, const std::vector<uint16_t>& indices)
{
    // Walks both sequences in step and stops at the shorter one, so surplus names or indices are
    // ignored.
    auto n = names.begin();
    for (size_t k = 0; k < indices.size() && n != names.end(); ++k, ++n)
        put(indices[k], _names.id(*n));
}

unsigned GlyphOrder::glyphIDByIndex(uint16_t index) const
{
    auto it = indexToId.find(index);
    return it == indexToId.end() ? 0 : it->second;
}

uint16_t GlyphOrder::indexByGlyphID(unsigned id) const
{
    auto it = idToIndex.find(id);
    return it == idToIndex.end() ? 0 : it->second;
}

void GlyphOrder::getFontGlyphIDs(std::list<unsigned>* ids) const
{
    if (!ids)
        return;
    for (const auto& e : idToIndex)
        ids->push_back(e.first);
}

} // namespace otl
