// One size record of an embedded bitmap location table with the index subtables it points to.
#include "tessaron/bitmap/BitmapSizeTable.h"

#include "tessaron/bitmap/BitmapPicture.h"
#include "tessaron/bitmap/BitmapTable.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

namespace {

// A count read from the file may only ask for as many items as the rest of the table can hold.
void needItems(Stream& in, uint64_t end, uint64_t count, uint64_t itemSize)
{
    std::streamoff const pos = in.tellg();
    // The position is compared with the end first, since the unsigned subtraction would otherwise
    // wrap to a huge value. The product cannot overflow, as counts are at most 2 to the 32nd and
    // items at most 4 bytes.
    if (pos < 0 || uint64_t(pos) > end || count * itemSize > end - uint64_t(pos)) throw Exception(2);
}

} // namespace

void IndexSubTableArray::getBody(Stream& in, uint64_t end)
{
    // For formats 1 and 3 numGlyphs must be set before the call; formats 4 and 5 read their own.
    indexFormat = in.us();
    imageFormat = in.us();
    imageDataOffset = in.ul();
    switch (indexFormat) {
    case 1:
    case 3: {
        // There is one more offset than glyphs, so that an image's length is the difference of two
        // neighbours: 3 glyphs have 4 offsets. The sum is made in 64 bits so that the largest
        // count does not wrap to 0.
        uint64_t const n = uint64_t(numGlyphs) + 1;
        needItems(in, end, n, indexFormat == 1 ? 4 : 2);
        offsets.resize(size_t(n));
        for (auto& o : offsets) o = indexFormat == 1 ? in.ul() : in.us();
        break;
    }
    case 2:
        imageSize = in.ul();
        bigMetrics.get(in);
        break;
    case 4: {
        numGlyphs = in.ul();
        uint64_t const n = uint64_t(numGlyphs) + 1;
        // The check comes before the resize, so a false count fails before any memory is claimed
        // for it.
        needItems(in, end, n, 4);
        glyphArray.resize(size_t(n));
        for (auto& p : glyphArray) {
            p.glyphCode = in.us();
            p.offset = in.us();
        }
        break;
    }
    case 5:
        imageSize = in.ul();
        bigMetrics.get(in);
        numGlyphs = in.ul();
        needItems(in, end, numGlyphs, 2);
        glyphIdArray.resize(numGlyphs);
        for (auto& g : glyphIdArray) g = in.us();
        break;
    default:
        break;
    }
}

uint32_t IndexSubTableArray::bodySize() const
{
    // One less than the number of glyphs. For glyphs 10 to 12 it is 2, and format 1 takes 8 header
    // bytes plus 4 offsets of 4 bytes, which is 24 = 16 + 4 * 2. Format 3 rounds up to a multiple
    // of 4, so a difference of 1 gives 16 instead of 14.
    uint32_t const d = uint32_t(lastGlyphIndex) - firstGlyphIndex;
    switch (indexFormat) {
    case 1: return 16 + 4 * d;
    case 3: return 12 + 2 * (d + (d % 2));
    default: return 0;
    }
}

void IndexSubTableArray::putHeader(Stream* out) const
{
    out->us(firstGlyphIndex);
    out->us(lastGlyphIndex);
    out->ul(additionalOffsetToIndexSubtable);
}

void IndexSubTableArray::putBody(Stream* out) const
{
    out->us(indexFormat);
    out->us(imageFormat);
    out->ul(imageDataOffset);
    if (indexFormat == 1)
        for (uint32_t o : offsets) out->ul(o);
    else if (indexFormat == 3)
        for (uint32_t o : offsets) out->us(uint16_t(o));
}

// Pictures must come in ascending glyph order with their data already encoded, since offsets are
// summed from their sizes. The subtables keep pointers into strike.pictures, so that list must
// stay alive and unchanged while they are used.
BitmapSizeTable::BitmapSizeTable(BitmapTable const& strike, long dataOffset)
{
    hori = strike.hori;
    ppemX = ppemY = uint8_t(strike.ppem & 0xFF);
    bitDepth = uint8_t(strike.bitDepth & 0xFF);
    flags = 1;
    int const format = strike.imageFormat;
    int previous = -1;
    for (BitmapPicture const& picture : strike.pictures) {
        BitmapPicture const* p = &picture;
        // A gap in the glyph numbers starts a new subtable: glyphs 3, 4, 5 and 9 give the ranges 3
        // to 5 and 9 to 9. The comparison is made in int, so nothing wraps after glyph 65535.
        if (subTables.empty() || int(p->glyphIndex) > previous + 1) {
            subTables.emplace_back();
            IndexSubTableArray& s = subTables.back();
            s.indexFormat = 1;
            s.imageFormat = uint16_t(format);
            s.firstGlyphIndex = p->glyphIndex;
        }
        IndexSubTableArray& s = subTables.back();
        s.lastGlyphIndex = p->glyphIndex;
        s.pictures.push_back(p);
        previous = p->glyphIndex;
    }
    numberOfIndexSubTables = uint32_t(subTables.size());
    if (subTables.empty()) return;
    startGlyphIndex = subTables.front().firstGlyphIndex;
    endGlyphIndex = subTables.back().lastGlyphIndex;
    // Bodies follow the 8-byte headers of all subtables. With the two ranges above, the first body
    // is at 16 and, being 24 bytes long, puts the second at 40.
    uint32_t additional = 8 * numberOfIndexSubTables;
    uint32_t image = uint32_t(dataOffset);
    for (IndexSubTableArray& s : subTables) {
        s.additionalOffsetToIndexSubtable = additional;
        s.imageDataOffset = image;
        s.numGlyphs = uint32_t(s.lastGlyphIndex) - s.firstGlyphIndex + 1;
        uint32_t t = 0;
        for (BitmapPicture const* p : s.pictures) {
            // Offsets count from the subtable's own imageDataOffset: images of 20 and 30 bytes
            // give 0 and 20, and the closing entry after the loop is 50.
            s.offsets.push_back(t);
            t += p->size(format);
        }
        s.offsets.push_back(t);
        additional += s.bodySize();
        // The next subtable's images follow directly, so the pictures must be written in this same
        // order.
        image += t;
    }
}

void BitmapSizeTable::get(Stream& in)
{
    // Reads the fixed 48-byte record only; the subtables lie elsewhere and are not loaded here.
    indexSubTableArrayOffset = in.ul();
    indexTablesSize = in.ul();
    numberOfIndexSubTables = in.ul();
    colorRef = in.ul();
    loadLineMetrics(hori, &in);
    loadLineMetrics(vert, &in);
    startGlyphIndex = in.us();
    endGlyphIndex = in.us();
    ppemX = in.b();
    ppemY = in.b();
    bitDepth = in.b();
    flags = int8_t(in.b());
}

void BitmapSizeTable::put(Stream* out) const
{
    out->ul(indexSubTableArrayOffset);
    out->ul(indexTablesSize);
    out->ul(numberOfIndexSubTables);
    out->ul(colorRef);
    hori.put(out);
    vert.put(out);
    out->us(startGlyphIndex);
    out->us(endGlyphIndex);
    out->b(ppemX);
    out->b(ppemY);
    out->b(bitDepth);
    out->b(uint8_t(flags));
}

uint32_t BitmapSizeTable::countGlyphs() const
{
    uint32_t n = 0;
    for (auto const& s : subTables) n += s.numGlyphs;
    return n;
}

uint32_t BitmapSizeTable::lastOffset() const
{
    if (subTables.empty()) return 0;
    auto const& s = subTables.back();
    // The closing offset makes this the position just past the strike's last image, where further
    // image data can continue.
    return s.imageDataOffset + (s.offsets.empty() ? 0 : s.offsets.back());
}

uint32_t BitmapSizeTable::tablesSize() const
{
    uint32_t n = 0;
    // Headers and bodies together: the ranges 3 to 5 and 9 to 9 take 8 + 24 and 8 + 16, so 56
    // bytes.
    for (auto const& s : subTables) n += 8 + s.bodySize();
    return n;
}

} // namespace ot
