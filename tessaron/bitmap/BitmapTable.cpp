// One embedded bitmap strike in memory: its size, line metrics and glyph pictures.
#include "tessaron/bitmap/BitmapTable.h"

#include "tessaron/bitmap/BitmapSizeTable.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

namespace {

// Builds a strike either from a size record's index subtables or empty, ready for new pictures.
// The reading constructor adds a picture for each glyph a subtable covers, seeks to its image in
// the data table and lets the image format choose the loader. The pictures are then sorted by
// glyph index. Before a strike is written, prepareBitmaps has to sort it again and encode its
// pictures.
void readRecord(BitmapPicture& p, int imageFormat, IndexSubTableArray const& sub, unsigned short shift, Stream& in)
{
    switch (imageFormat) {
    case 1: loadBitmapSmallByte(p, shift, in); break;
    case 2: loadBitmapSmallBit(p, shift, in); break;
    case 6: loadBitmapBigByte(p, shift, in); break;
    case 7: loadBitmapBigBit(p, shift, in); break;
    case 17: loadBitmapSmallPNG(p, in); break;
    case 18: loadBitmapBigPNG(p, in); break;
    case 19:
        p.metrics = sub.bigMetrics;
        loadBitmapPNG(p, in);
        break;
    // A format without a loader leaves the picture as it was appended, so the glyph keeps its
    // place in the strike.
    default: break;
    }
}

// Index formats 2 and 5 share one image size and one set of metrics; only image format 5 is read.
void readConstant(BitmapPicture& p, IndexSubTableArray const& sub, unsigned short shift, Stream& in)
{
    if (sub.imageFormat != 5) return;
    // Image format 5 stores no metrics beside the bits, so they have to be in place before the
    // load.
    p.metrics = sub.bigMetrics;
    loadBitmapBit(p, shift, in);
}

} // namespace

BitmapTable::BitmapTable(BitmapSizeTable const& size, Stream* in, unsigned dataTableOffset)
{
    ppem = size.ppemX;
    bitDepth = size.bitDepth;
    ascender = size.hori.ascender;
    descender = size.hori.descender;
    unsigned short const shift = pixelShift(bitDepth);
    for (IndexSubTableArray const& sub : size.subTables) {
        // Added in 64 bits: 0xFFFFFFF0 + 0x20 must stay 0x100000010 and not wrap to 0x10, a valid
        // but wrong position.
        uint64_t const base = uint64_t(dataTableOffset) + sub.imageDataOffset;
        auto seek = [&](uint64_t rel) {
            // Past 32 bits there is no data of this file: the read fails like one past its end.
            uint64_t const at = base + rel;
            in->seekg(at > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(at));
        };
        if (sub.indexFormat <= 3) {
            // Without this test a range from 5 to 3 would wrap n to 0xFFFFFFFF pictures.
            if (sub.lastGlyphIndex < sub.firstGlyphIndex) continue;
            uint32_t const n = uint32_t(sub.lastGlyphIndex) - sub.firstGlyphIndex + 1;
            for (uint32_t i = 0; i < n; ++i) {
                pictures.emplace_back();
                BitmapPicture& p = pictures.back();
                p.glyphIndex = uint16_t(sub.firstGlyphIndex + i);
                if (sub.indexFormat == 1 || sub.indexFormat == 3) {
                    // With fewer offsets than glyphs, the remaining pictures stay without an
                    // image.
                    if (i < sub.offsets.size()) {
                        seek(sub.offsets[i]);
                        readRecord(p, sub.imageFormat, sub, shift, *in);
                    }
                } else if (sub.indexFormat == 2) {
                    // Equal image sizes replace stored offsets: with 40 bytes each, the picture at
                    // i = 2 starts at 80.
                    seek(uint64_t(i) * sub.imageSize);
                    readConstant(p, sub, shift, *in);
                }
                p.advance = p.metrics.horiAdvance;
            }
        } else {
            for (uint32_t i = 0; i < sub.numGlyphs; ++i) {
                pictures.emplace_back();
                BitmapPicture& p = pictures.back();
                if (sub.indexFormat == 4 && i < sub.glyphArray.size()) {
                    p.glyphIndex = sub.glyphArray[i].glyphCode;
                    seek(sub.glyphArray[i].offset);
                    readRecord(p, sub.imageFormat, sub, shift, *in);
                } else if (sub.indexFormat == 5 && i < sub.glyphIdArray.size()) {
                    p.glyphIndex = sub.glyphIdArray[i];
                    seek(uint64_t(i) * sub.imageSize);
                    readConstant(p, sub, shift, *in);
                }
                p.advance = p.metrics.horiAdvance;
            }
        }
    }
    // Subtables may come in any order, and formats 4 and 5 list their glyphs freely.
    sortPictures();
}

BitmapTable::BitmapTable(int size, ts::Style* style, int format) : ppem(size), hori(style, size), imageFormat(format)
{
    if (format >= 17) bitDepth = 32;
    ascender = hori.ascender;
    descender = hori.descender;
}

void BitmapTable::sortPictures()
{
    // std::list::sort is stable.
    pictures.sort([](BitmapPicture const& a, BitmapPicture const& b) { return a.glyphIndex < b.glyphIndex; });
}

// Pictures may have been appended since the last sort, and the size record built next takes them
// in glyph order.
void BitmapTable::prepareBitmaps(int format)
{
    imageFormat = format;
    sortPictures();
    for (BitmapPicture& p : pictures) p.prepareData(format);
}

} // namespace ot
