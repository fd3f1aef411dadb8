// hdmx: device widths between the file and the glyphs' TrueType records.
#include "tessaron/sfnt/Hdmx.h"

#include <algorithm>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Moves device widths between the table's per-size records and the hdmx map in each glyph's
// TrueType data. Loading fills both sides, taking the glyph count from glyf. Recalculation gathers
// the glyphs' own widths into records, then fills the remaining zero slots by scaling advance
// widths, and needs head, maxp and glyf prepared first. Writing sorts the records by pixel size
// and pads them to a common length.
bool tHdmx::staticsInitialized = false;

bool tHdmx::appendHdmxTable(FontFile&, std::iostream&, bool) { return false; }

void HdmxDeviceRecord::put(Stream* s) const
{
    if (!s || !s->out || !s->out->good()) throw Exception(6);
    s->b(pixelSize);
    s->b(maxWidth);
    if (!widths.empty()) s->write(reinterpret_cast<char const*>(widths.data()), widths.size());
}

void HdmxDeviceRecord::addValue(unsigned glyph, uint8_t w)
{
    // The widths array must already have one slot per glyph; it is not grown here.
    if (glyph >= widths.size()) throw Exception(23);
    widths[glyph] = w;
    maxWidth = std::max(maxWidth, w);
}

void HdmxDeviceRecord::addWidth(unsigned glyph, uint16_t advance, uint16_t unitsPerEm)
{
    if (glyph >= widths.size()) throw Exception(23);
    // Zero marks a slot without a width, so values set earlier through addValue survive, while a
    // recorded width of 0 is computed again.
    if (widths[glyph] != 0) return;
    // The division rounds down: at 12 pixels, an advance of 1229 in an em of 2048 gives 14748 /
    // 2048 = 7. unitsPerEm must not be zero, which recalc checks before calling.
    uint8_t w = static_cast<uint8_t>(unsigned(pixelSize) * advance / unitsPerEm);
    widths[glyph] = w;
    maxWidth = std::max(maxWidth, w);
}

void tHdmx::init()
{
    records.clear();
    state = StateInitialised;
}

void tHdmx::get(Stream* in)
{
    if (in && !file) throw Exception(3);
    Stream* s = input(in);
    // The records carry no glyph count, so the glyf table has to supply it before any width can be
    // read.
    auto* glyf = file ? static_cast<tGlyf*>(file->getTable(Tag("glyf"), true)) : nullptr;
    if (!glyf) throw Exception(17);
    auto& glyphs = glyf->glyphs;
    s->seekg(offset);
    if (s->us() != 0) throw Exception(8);
    int16_t numRecords = s->s();
    uint32_t size = s->ul();
    // A negative record count (the field is signed) is a broken table.
    if (numRecords < 0) throw Exception(8);
    if (!s->in || !s->in->good()) throw Exception(2);
    std::streamoff here = s->tellg();
    // Records are located from here, just past the eight header bytes.
    uint32_t start = here < 0 ? 0 : static_cast<uint32_t>(here);
    records.clear();
    for (int r = 0; r < numRecords; ++r) {
        // Seeking by the stored stride skips any padding: with a size of 12, the third record
        // begins at start + 24.
        s->seekg(start + static_cast<uint32_t>(r) * size);
        HdmxDeviceRecord rec;
        rec.pixelSize = s->b();
        rec.maxWidth = s->b();
        if (!s->in || !s->in->good()) throw Exception(2);
        rec.widths.resize(glyphs.size());
        if (!glyphs.empty()) s->read(reinterpret_cast<char*>(rec.widths.data()), glyphs.size());
        for (size_t g = 0; g < glyphs.size(); ++g)
            if (glyphs[g]) glyphs[g]->ttDataCreate()->hdmx[rec.pixelSize] = rec.widths[g];
        // Kept as well, so that the reader can walk the pixel sizes after loading.
        addRecord(rec);
    }
    state = StateLoaded;
}

void tHdmx::recalc()
{
    // Fonts with CFF outlines leave before the glyf lookup; their records and the head flag stay
    // as they are.
    if (file && file->cff == FontFile::Cff) {
        state = StateRecalculated;
        return;
    }
    auto* head = file ? static_cast<tHead*>(file->getTable(Tag("head"), false)) : nullptr;
    if (!head || !head->prepare()) throw Exception(10);
    auto* maxp = static_cast<tMaxp*>(file->getTable(Tag("maxp"), false));
    if (!maxp || !maxp->prepare()) throw Exception(12);
    auto* glyf = static_cast<tGlyf*>(file->getTable(Tag("glyf"), false));
    if (!glyf || !glyf->prepare()) throw Exception(17);
    auto& glyphs = glyf->glyphs;
    // Widths are indexed by glyph number, so both tables must agree on the number of glyphs.
    if (glyphs.size() != maxp->numGlyphs) throw Exception(24);
    // Widths are scaled by units per em; a head without it cannot give any.
    if (head->unitsPerEm == 0) throw Exception(10);
    // Keeps bit 4 of the head flags in step with whether there are device records; called on both
    // the empty and the normal path.
    auto setFlag = [&]() {
        if (records.empty())
            head->flags &= static_cast<uint16_t>(~0x0010);
        else
            head->flags |= 0x0010;
    };
    if (glyphs.empty()) {
        setFlag();
        state = StateRecalculated;
        return;
    }
    // The first pass creates a record for each pixel size that a glyph mentions and stores the
    // explicit widths. A null glyph, or one without TrueType data, stops the recalculation.
    for (size_t g = 0; g < glyphs.size(); ++g) {
        ts::TrueTypeData* tt = glyphs[g] ? glyphs[g]->ttData() : nullptr;
        if (!tt) throw Exception(30);
        for (auto const& [ppm, w] : tt->hdmx) {
            auto it = findPpm(static_cast<uint8_t>(ppm));
            if (it == records.end()) {
                HdmxDeviceRecord r;
                r.pixelSize = static_cast<uint8_t>(ppm);
                r.widths.assign(glyphs.size(), 0);
                records.push_back(r);
                // push_back may move the vector's storage, so the iterator is taken afresh.
                it = records.end() - 1;
            }
            it->addValue(static_cast<unsigned>(g), static_cast<uint8_t>(w));
        }
    }
    // The second pass must wait until all records exist: a size mentioned only by the last glyph
    // still needs scaled widths for the earlier ones.
    for (size_t g = 0; g < glyphs.size(); ++g) {
        ts::TrueTypeData* tt = glyphs[g] ? glyphs[g]->ttData() : nullptr;
        if (!tt) throw Exception(30);
        for (auto& r : records) r.addWidth(static_cast<unsigned>(g), tt->advanceWidth, head->unitsPerEm);
    }
    setFlag();
    state = StateRecalculated;
}

void tHdmx::put(Stream* out)
{
    // With no records nothing is written, not even a header, and the state is left unchanged.
    if (records.empty()) return;
    Stream* s = output(out);
    s->us(0);
    s->s(static_cast<int16_t>(records.size()));
    // Sorts the member itself, so the positions taken by pixelSize, maxWidth and width may refer
    // to other records afterwards.
    std::stable_sort(records.begin(), records.end(),
                     [](HdmxDeviceRecord const& a, HdmxDeviceRecord const& b) { return a.pixelSize < b.pixelSize; });
    // Two leading bytes plus the widths, rounded up to a multiple of four: 11 glyphs need 13 bytes
    // and give 16. The first record decides for all, so they must hold equally many widths.
    uint32_t size = (static_cast<uint32_t>(records.front().widths.size()) + 5) & ~3u;
    s->ul(size);
    for (auto const& r : records) {
        r.put(s);
        // Zero bytes fill the record up to the stride; with 11 glyphs, three are added.
        for (uint32_t k = static_cast<uint32_t>(r.widths.size()) + 2; k < size; ++k) s->b(0);
    }
    state = StateWritten;
}

std::vector<HdmxDeviceRecord>::iterator tHdmx::findPpm(uint8_t ppm)
{
    return std::find_if(records.begin(), records.end(), [ppm](HdmxDeviceRecord const& r) { return r.pixelSize == ppm; });
}

int tHdmx::pixelSize(int const& n) const
{
    return n >= 0 && static_cast<size_t>(n) < records.size() ? records[n].pixelSize : 0;
}

int tHdmx::maxWidth(int const& n) const
{
    return n >= 0 && static_cast<size_t>(n) < records.size() ? records[n].maxWidth : 0;
}

int tHdmx::width(int const& n, int const& glyph) const
{
    if (n < 0 || static_cast<size_t>(n) >= records.size()) return 0;
    auto const& w = records[n].widths;
    return glyph >= 0 && static_cast<size_t>(glyph) < w.size() ? w[glyph] : 0;
}

void tHdmx::addRecord(HdmxDeviceRecord const& r)
{
    // Keeps one record per pixel size: a later record replaces an earlier one of the same size in
    // place.
    auto it = findPpm(r.pixelSize);
    if (it != records.end())
        *it = r;
    else
        records.push_back(r);
}

}  // namespace ot
