// The sfnt OS/2 table of versions 0 to 5: classification, metrics, range bits and selection flags.
#pragma once

#include "tessaron/core/StyleFlags.h"
#include "tessaron/core/OS2FsSelectionFlags.h"
#include "tessaron/sfnt/Table.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace ts {
class Glyph;
}

namespace ot {

class tOS2 : public Table {
public:
    // The fsType embedding permissions, as the style holds them.
    using Embedding = ts::Embedding;

    // The ten PANOSE digits in table order, family type first; each holds one byte of the table.
    struct Panose {
        uint16_t digits[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

        void init();
        // The ten values as decimal numbers separated by single blanks.
        operator std::string() const;
        // Reads up to ten numbers; the values after the first text that is not a number are kept.
        void load(std::string const& text);
    };

    uint16_t version = 4;
    int16_t xAvgCharWidth = 0;
    uint16_t usWeightClass = 400;
    uint16_t usWidthClass = 5;
    Embedding fsType;
    uint16_t ySubscriptXSize = 205;
    uint16_t ySubscriptYSize = 205;
    uint16_t ySubscriptXOffset = 0;
    uint16_t ySubscriptYOffset = 287;
    uint16_t ySuperscriptXSize = 205;
    uint16_t ySuperscriptYSize = 205;
    uint16_t ySuperscriptXOffset = 0;
    uint16_t ySuperscriptYOffset = 963;
    uint16_t yStrikeoutSize = 102;
    uint16_t yStrikeoutPosition = 512;
    uint16_t sFamilyClass = 0;
    Panose panose;
    std::bitset<128> ulUnicodeRange; // bit i is bit (i mod 32) of ulUnicodeRange(i div 32 + 1)
    std::string achVendID = "SWAP";
    ts::OS2FsSelectionFlags fsSelection;
    uint16_t usFirstCharIndex = 0;
    uint16_t usLastCharIndex = 0;
    int16_t sTypoAscender = 1434;
    int16_t sTypoDescender = -410;
    int16_t sTypoLineGap = 102;
    uint16_t usWinAscent = 0;
    uint16_t usWinDescent = 0;
    std::bitset<64> ulCodePageRange; // bit i is bit (i mod 32) of ulCodePageRange(i div 32 + 1)
    int16_t sxHeight = 1024;
    int16_t sCapHeight = 1434;
    uint16_t usDefaultChar = 0;
    uint16_t usBreakChar = 32;
    uint16_t usMaxContext = 0;

    tOS2();
    ~tOS2() override;
    void init();

    void get(Stream* s) override;
    void put(Stream* s) override;
    // The average advance width and the character index range, from the glyphs of the owning file.
    void recalc() override;
    void recalcFrom(std::vector<ts::Glyph*> const* glyphs);

    // fsType word conversions.
    static uint16_t packEmbedding(Embedding const& e);
    static void unpackEmbedding(Embedding& e, uint16_t fsType);
};

} // namespace ot
