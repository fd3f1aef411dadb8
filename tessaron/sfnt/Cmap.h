// The sfnt cmap table: its encoding subtables, the subtables a font gets on export, and the OS/2 range
// bits filled from its coverage.
#pragma once

#include "tessaron/sfnt/CmapSubtable.h"
#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ts {
class Font;
class Glyph;
} // namespace ts

namespace ot {

class tOS2;

class tCmap : public Table {
public:
    uint16_t version = 0;
    std::vector<CmapSubtable*> subtables; // owned, in list order
    bool symbol = false;           // the main subtable is (3, 0) instead of (3, 1)
    bool remapSymbolCodes = false; // passed to every subtable built from the glyphs

    // A cmap with more encoding records than this is refused on reading.
    static constexpr uint16_t kMaxSubtables = 256;

    tCmap();
    // Deep copy; both flags of the copy start false.
    tCmap(tCmap const& other);
    tCmap& operator=(tCmap const& other);
    ~tCmap() override;

    void init();
    void get(Stream* s) override;
    void put(Stream* s) override;
    // Builds the subtables from the owning file's glyphs and fills empty OS/2 range bits.
    void recalc() override;
    void recalcFrom(std::vector<ts::Glyph*> const& glyphs, tOS2* os2);

    // The first subtable matching all four; -1 matches anything.
    CmapSubtable* getSubtable(int platformID, int encodingID, int format, int language);
    static bool compareSubtables(CmapSubtable const* a, CmapSubtable const* b);

    // The Unicode block table for the font-info pages.
    static int rangesCount();
    // The block's bit, with its name; -1 for an index outside the table.
    static int rangeInfo(int index, std::string& name);
    // Sets the bit of each block of which more than a divisor-th of its characters the font maps.
    static void autoRanges(ts::Font* font, std::vector<bool>& bits, int divisor);

private:
    void clear();
    void copyFrom(tCmap const& other);
    void fillRanges(CmapSubtable const& main, tOS2& os2) const;
};

} // namespace ot
