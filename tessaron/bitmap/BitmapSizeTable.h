// One size record of an embedded bitmap location table with the index subtables it points to.
#pragma once

#include "tessaron/bitmap/BitmapMetrics.h"

#include <cstdint>
#include <vector>

namespace ot {

class BitmapPicture;
class BitmapTable;
class Stream;

class IndexSubTableArray {
public:
    uint16_t firstGlyphIndex = 0;
    uint16_t lastGlyphIndex = 0;
    uint32_t additionalOffsetToIndexSubtable = 8;
    uint16_t indexFormat = 1;
    uint16_t imageFormat = 0;
    uint32_t imageDataOffset = 0;
    std::vector<uint32_t> offsets; // index formats 1 and 3
    uint32_t imageSize = 0;        // index formats 2 and 5
    BigGlyphMetrics bigMetrics;    // index formats 2 and 5
    uint32_t numGlyphs = 0;
    std::vector<CodeOffsetPair> glyphArray; // index format 4
    std::vector<uint16_t> glyphIdArray;     // index format 5
    // The run of pictures this subtable covers when written; owned by the strike.
    std::vector<BitmapPicture const*> pictures;

    // Reads the body header and the format data at the stream's position; `end` is the
    // absolute end of the location table, which no count may reach past.
    void getBody(Stream& in, uint64_t end);
    // Bytes of the body as laid out.
    uint32_t bodySize() const;
    void putHeader(Stream* out) const;
    void putBody(Stream* out) const;
};

class BitmapSizeTable {
public:
    uint32_t indexSubTableArrayOffset = 0;
    uint32_t indexTablesSize = 0;
    uint32_t numberOfIndexSubTables = 0;
    uint32_t colorRef = 0;
    LineMetrics hori;
    LineMetrics vert;
    uint16_t startGlyphIndex = 0;
    uint16_t endGlyphIndex = 0;
    uint8_t ppemX = 0;
    uint8_t ppemY = 0;
    uint8_t bitDepth = 0;
    int8_t flags = 0;
    std::vector<IndexSubTableArray> subTables;

    BitmapSizeTable() = default;
    // The size record of a strike (pictures sorted) whose images start at `dataOffset`.
    BitmapSizeTable(BitmapTable const& strike, long dataOffset);

    // The 48-byte record.
    void get(Stream& in);
    void put(Stream* out) const;

    uint32_t countGlyphs() const;
    uint32_t lastOffset() const;
    uint32_t tablesSize() const;
};

} // namespace ot
