// The embedded bitmap location table ("EBLC", or "CBLC" for colour strikes).
#include "tessaron/bitmap/Eblc.h"

#include "tessaron/bitmap/Ebdt.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Maps each bitmap size to the index subtables that locate its images in the data table. Reading
// takes in all size records first and then follows each to its subtables. recalc replaces the
// records with ones built from the companion's strikes, in two passes: image offsets first, then
// subtable offsets. put relies on those offsets and must write in the same order.
uint32_t bitmapTableVersion(Tag const& tag)
{
    return tag.compare("CBDT") || tag.compare("CBLC") ? 0x00030000u : 0x00020000u;
}

tEblc::tEblc()
{
    tag = Tag("EBLC");
    init();
}

void tEblc::init()
{
    state = StateInitialised;
}

bool tEblc::colour() const
{
    // Every tag other than "EBLC" counts as colour.
    return !tag.compare("EBLC");
}

void tEblc::get(Stream* in)
{
    if (in && !file) throw Exception(3);
    Stream& s = *input(in);
    uint64_t const end = uint64_t(offset) + length;
    s.seekg(offset);
    s.ul(); // any version is read the same way
    uint32_t const numSizes = s.ul();
    // Checked before the resize, in 64 bits: 0x10000000 records of 48 bytes would wrap to 0 in 32
    // bits.
    need(8, uint64_t(numSizes) * 48);
    sizeTables.clear();
    sizeTables.resize(numSizes);
    for (BitmapSizeTable& t : sizeTables) t.get(s);
    for (BitmapSizeTable& t : sizeTables) {
        need(t.indexSubTableArrayOffset, uint64_t(t.numberOfIndexSubTables) * 8);
        uint32_t const arrayAt = offset + t.indexSubTableArrayOffset;
        s.seekg(arrayAt);
        t.subTables.resize(t.numberOfIndexSubTables);
        for (IndexSubTableArray& sub : t.subTables) {
            sub.firstGlyphIndex = s.us();
            sub.lastGlyphIndex = s.us();
            sub.additionalOffsetToIndexSubtable = s.ul();
            // A range that runs backwards covers no glyph.
            sub.numGlyphs = sub.lastGlyphIndex >= sub.firstGlyphIndex
                                ? uint32_t(sub.lastGlyphIndex) - sub.firstGlyphIndex + 1
                                : 0;
            std::streamoff const back = s.tellg();
            // The subtable offset counts from the start of this size's header array, not from the
            // table: an array at 56 and an offset of 16 give 72.
            uint64_t const body = uint64_t(t.indexSubTableArrayOffset) + sub.additionalOffsetToIndexSubtable;
            need(body, 8);
            s.seekg(uint32_t(offset + body));
            sub.getBody(s, end);
            // tellg gives -1 on a failed stream, which must not be turned into a huge position.
            s.seekg(back < 0 ? 0 : uint32_t(back));
        }
    }
    state = StateLoaded;
}

void tEblc::recalc()
{
    if (!file) return;
    auto* data = dynamic_cast<tEbdt*>(file->getTable(Tag(tag.compare("EBLC") ? "EBDT" : "CBDT"), false));
    if (!data) return;
    sizeTables.clear();
    // Brings equal sizes together, which the test against the previous size below depends on.
    data->strikes.sort([](BitmapTable const& a, BitmapTable const& b) {
        return a.ppem != b.ppem ? a.ppem < b.ppem : a.bitDepth < b.bitDepth;
    });
    uint32_t dataOffset = 4;
    uint32_t arrayOffset = 8;
    int previous = 0;
    for (BitmapTable& strike : data->strikes) {
        if (strike.ppem == previous) continue;
        previous = strike.ppem;
        // A strike without pictures has no glyph range to describe.
        if (strike.pictures.empty()) continue;
        // Has to come before the size record, whose constructor expects sorted pictures.
        strike.prepareBitmaps(17);
        sizeTables.emplace_back(strike, long(dataOffset));
        // The next strike's images start where this one's end.
        dataOffset = sizeTables.back().lastOffset();
        arrayOffset += 48;
    }
    // Needs the final record count: two sizes put the first array at 8 + 2 × 48 = 104, and if its
    // tables take 60 bytes the second follows at 164.
    for (BitmapSizeTable& t : sizeTables) {
        t.indexSubTableArrayOffset = arrayOffset;
        t.indexTablesSize = t.tablesSize();
        arrayOffset += t.indexTablesSize;
    }
    state = StateRecalculated;
}

void tEblc::put(Stream* out)
{
    // A table nobody read goes out as the bytes it came with.
    if (state == StateInFile) return Table::put(out);
    Stream& s = *output(out);
    s.ul(bitmapTableVersion(tag));
    s.ul(uint32_t(sizeTables.size()));
    for (BitmapSizeTable const& t : sizeTables) t.put(&s);
    for (BitmapSizeTable const& t : sizeTables) {
        // Each size's headers stay together ahead of its bodies, as readers step through them 8
        // bytes at a time.
        for (IndexSubTableArray const& sub : t.subTables) sub.putHeader(&s);
        for (IndexSubTableArray const& sub : t.subTables) sub.putBody(&s);
    }
    state = StateWritten;
}

} // namespace ot
