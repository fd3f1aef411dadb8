// Reading, writing and cutting up bitmap strikes. The image and both tables must lie inside the
// resource's data before they are read, so a stated row width or code range cannot make the
// reader allocate or walk past it.
#include "tessaron/mac/Nfnt.h"

#include <algorithm>

namespace mac {

// Loads a strike, writes it back and cuts single glyphs out of its image. load fills the header
// record, the image and the two tables, on which the other methods rely: hasBitmap looks a code up
// in the tables, getBBox measures its columns and rows, and getBitmap copies that part of the
// image. ppm is not part of the stored data, so load leaves it as it is.
Nfnt::Nfnt(ResourceFork* owner)
{
    Resource::init();
    fork = owner;
    type = "NFNT";
}

// Resource::init is not called here: it would reset the fork set by the constructor, and
// createResource calls init on a finished strike.
void Nfnt::init()
{
    rec.init();
}

bool Nfnt::load(std::istream* stream)
{
    if (!stream || !stream->good()) return false;
    in = stream;
    in->seekg(dataOffset);
    uint64_t const end = uint64_t(dataOffset) + length;
    rec.fontType = us();
    rec.firstChar = us();
    rec.lastChar = us();
    rec.widMax = us();
    rec.kernMax = s();
    rec.nDescent = s();
    rec.fRectWidth = s();
    rec.fRectHeight = s();
    // The table offset counts 16-bit words from its own low word, so P is the base for finding the
    // widths. The image starts five words later, at P + 10.
    std::streamoff const P = in->tellg();
    uint16_t const low = us();
    rec.ascent = s();
    rec.descent = s();
    // With nDescent 1 and a low word of 0x0010 the offset is 0x10010 words; a negative nDescent
    // adds no high word.
    uint32_t const tableOffset = rec.nDescent >= 0 ? (uint32_t(uint16_t(rec.nDescent)) << 16) | low : low;
    rec.leading = s();
    rec.rowWords = s();
    if (rec.fontType & 0x000C) return false;
    if (P < 0 || rec.rowWords < 0 || rec.fRectHeight < 0 || entries() < 1) return false;

    uint64_t const imageBytes = uint64_t(rec.rowWords) * 2 * uint64_t(rec.fRectHeight);
    uint64_t const tableBytes = 2 * uint64_t(entries());
    uint64_t const imageAt = uint64_t(P) + 10;
    uint64_t const widthsAt = uint64_t(P) + 2 * uint64_t(tableOffset);
    // Tested before the allocation below. The sums are 64-bit, so large header values cannot wrap
    // round and pass.
    if (imageAt + imageBytes + tableBytes > end || widthsAt + tableBytes > end) return false;

    auto* pixels = new unsigned char[std::max<uint64_t>(imageBytes, 1)];
    in->read(reinterpret_cast<char*>(pixels), std::streamsize(imageBytes));
    image.create(uint32_t(rec.rowWords) * 16, uint32_t(rec.fRectHeight), uint32_t(rec.rowWords) * 2, 1,
                 uint32_t(imageBytes), pixels);
    locations.resize(size_t(entries()));
    for (uint16_t& l : locations) l = us();
    // The locations follow the image directly, but the widths are found through their offset, as a
    // gap may lie between.
    in->seekg(std::streamoff(widthsAt));
    offsetWidths.resize(size_t(entries()));
    for (uint16_t& w : offsetWidths) w = us();
    return in->good();
}

bool Nfnt::save(std::ostream* stream)
{
    if (!stream || !stream->good()) return false;
    out = stream;
    dataOffset = uint32_t(out->tellp());
    // Words from the offset field to the widths, matching load: five header words, the image and
    // the locations. A 240-byte image with codes 32 to 126 gives 5 + 120 + 97 = 222.
    uint32_t const tableOffset = 5 + image.size / 2 + uint32_t(std::max(entries(), 0));
    rec.nDescent = tableOffset >= 0x10000 ? int16_t(tableOffset >> 16) : int16_t(-rec.descent);
    us(rec.fontType);
    us(rec.firstChar);
    us(rec.lastChar);
    us(rec.widMax);
    s(rec.kernMax);
    s(rec.nDescent);
    s(rec.fRectWidth);
    s(rec.fRectHeight);
    us(uint16_t(tableOffset));
    s(rec.ascent);
    s(rec.descent);
    s(rec.leading);
    s(rec.rowWords);
    if (image.size) out->write(reinterpret_cast<char const*>(image.data), image.size);
    for (uint16_t l : locations) us(l);
    for (uint16_t w : offsetWidths) us(w);
    return out->good();
}

bool Nfnt::hasBitmap(unsigned short c) const
{
    if (c < rec.firstChar || c > rec.lastChar) return false;
    size_t const i = size_t(c - rec.firstChar);
    // Two columns are needed for a glyph, its own start and the next one, hence the test of i + 1.
    return i < offsetWidths.size() && offsetWidths[i] != 0xFFFF && i + 1 < locations.size();
}

bool Nfnt::getBBox(unsigned short c, ts::BBox& box, int& advance) const
{
    size_t const i = size_t(c) - rec.firstChar;
    // The caller keeps c in range; tables of a damaged strike may still be short.
    if (c < rec.firstChar || i + 1 >= locations.size() || i >= offsetWidths.size()) {
        box = ts::BBox();
        advance = 0;
        return true;
    }
    int const left = locations[i], right = locations[i + 1];
    int const rows = rec.fRectHeight;
    int top = 0;
    while (top < rows && image.emptyRow(top, left, right)) ++top;
    int bottom = rows - 1;
    if (top == rows) {
        // No pixel set: the whole height of the strike.
        top = 0;
    } else {
        while (bottom > top && image.emptyRow(bottom, left, right)) --bottom;
    }
    // With kernMax -1 and an entry of 0x0206, x is -1 + 2 = 1 and the advance is 6. y counts rows
    // down from the top of the strike, not from the baseline.
    box.x = rec.kernMax + (offsetWidths[i] >> 8);
    box.width = right - left;
    box.y = top;
    box.height = bottom - top + 1;
    advance = offsetWidths[i] & 0xFF;
    return true;
}

bool Nfnt::getBitmap(unsigned short c, ts::Rendered& out) const
{
    if (!hasBitmap(c)) return false;
    ts::BBox box;
    int advance = 0;
    getBBox(c, box, advance);
    size_t const i = size_t(c - rec.firstChar);
    out.bitmap.copy(image, locations[i], box.y, box.width, box.height);
    out.position = ts::Point(box.x, box.y);
    out.metrics = advance;
    out.ppm = ppm;
    return true;
}

void Nfnt::dump(std::ostream& o)
{
    Resource::dump(o);
    o << "PPM: " << ppm << std::endl;
    // An int counter, because a 16-bit one would never pass a lastChar of 65535.
    for (int c = std::max<int>(rec.firstChar, 32); c <= rec.lastChar; ++c) {
        ts::Rendered r;
        if (!getBitmap(static_cast<unsigned short>(c), r)) continue;
        o << std::endl << "Character: " << c << std::endl;
        r.dump(o);
    }
}

} // namespace mac
