// The two-way map between the glyph indices of one binary font and glyph-name identifiers.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace ts {
class Font;
class Glyph;
} // namespace ts

namespace otl {

class GlyphOrder {
public:
    std::map<uint16_t, unsigned> indexToId;
    std::map<unsigned, uint16_t> idToIndex;

    GlyphOrder() = default;
    GlyphOrder(const std::vector<ts::Glyph*>& glyphs, const ts::Font*) { init(glyphs); }
    explicit GlyphOrder(const std::list<ts::Glyph*>& glyphs);

    // Positions are those of the vector: a null entry or an unnamed glyph leaves a hole.
    void init(const std::vector<ts::Glyph*>& glyphs);
    // Unlike init, an empty name is stored, as identifier 0.
    void addIndices(const std::list<std::string>& names, const std::vector<uint16_t>& indices);

    unsigned glyphIDByIndex(uint16_t index) const;
    // 0 also for an identifier the order does not hold; contains tells the two apart.
    uint16_t indexByGlyphID(unsigned id) const;
    bool contains(unsigned id) const { return idToIndex.count(id) != 0; }
    // Ascending identifier order, not glyph order.
    void getFontGlyphIDs(std::list<unsigned>* ids) const;

private:
    void put(uint16_t index, unsigned id);
};

} // namespace otl
