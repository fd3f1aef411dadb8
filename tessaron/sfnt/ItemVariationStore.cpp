// Reading of item variation stores and deltas at a location.
#include "tessaron/sfnt/ItemVariationStore.h"

#include <algorithm>
#include <cmath>

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Holds a set of regions in the design space with rows of deltas, and turns a location into one
// adjustment. A region's scalar is the product of its axis scalars, and itemDelta and delta weight
// each column of a row by the scalar of the region that column names. get reads the binary form
// and put lays it out again, computing all offsets before it writes the first byte. Coordinates
// are normalised and must match axisCount in number, or the result is zero.
double RegionAxisCoordinates::scalar(double c) const
{
    double s = startCoord, p = peakCoord, e = endCoord;
    // These three cases make the axis neutral rather than the region inactive: bounds out of
    // order, a range across zero with a peak elsewhere, and a peak at zero.
    if (s > p || p > e) return 1;
    if (s < 0 && e > 0 && p != 0) return 1;
    if (p == 0) return 1;
    if (c < s || c > e) return 0;
    if (c == p) return 1;
    // A rise from 0 to a peak at 0.5 gives 0.5 at the coordinate 0.25. The divisor cannot be zero
    // here, since s <= c < p; the falling side holds likewise with p < c <= e.
    if (c < p) return (c - s) / (p - s);
    return (e - c) / (e - p);
}

double VariationRegion::scalar(std::vector<double> const& coords) const
{
    double s = 1;
    // Axes without a coordinate count as 1, and a region without axes applies fully.
    for (size_t a = 0; a < axes.size() && a < coords.size(); ++a) {
        s *= axes[a].scalar(coords[a]);
        if (s == 0) break;
    }
    return s;
}

double ItemVariationStore::regionScalar(unsigned region, std::vector<double> const& coords) const
{
    // get stores region indexes unchecked, so this test keeps a bad one from reaching outside the
    // vector.
    if (region >= regions.size()) return 0;
    return regions[region].scalar(coords);
}

void ItemVariationStore::get(Stream* s, unsigned offset)
{
    if (!s) return;
    s->seekg(offset, std::ios::beg);
    s->us();  // format
    uint32_t regionListOffset = s->ul();
    unsigned dataCount = s->us();
    if (dataCount == 0) return;
    std::vector<uint32_t> dataOffsets(dataCount);
    for (auto& o : dataOffsets) o = s->ul();

    // The offsets in the store count from its own start, not from the start of the table around
    // it.
    s->seekg(offset + regionListOffset, std::ios::beg);
    axisCount = s->us();
    unsigned regionCount = s->us();
    regions.clear();
    // Grown while reading: the counts come from the file and the stream ends long before a
    // hostile count would be reached.
    for (unsigned r = 0; r < regionCount; ++r) {
        VariationRegion region;
        for (unsigned a = 0; a < axisCount; ++a) {
            RegionAxisCoordinates c;
            // Signed fixed point with 14 fraction bits: 0x4000 is 1.0 and 0xC000 is -1.0. Without
            // the cast to int16_t the negative half would read as large positive values.
            c.startCoord = static_cast<int16_t>(s->us()) / 16384.0;
            c.peakCoord = static_cast<int16_t>(s->us()) / 16384.0;
            c.endCoord = static_cast<int16_t>(s->us()) / 16384.0;
            region.axes.push_back(c);
        }
        regions.push_back(std::move(region));
    }

    data.assign(dataCount, ItemVariationData());
    for (unsigned d = 0; d < dataCount; ++d) {
        ItemVariationData& item = data[d];
        s->seekg(offset + dataOffsets[d], std::ios::beg);
        unsigned itemCount = s->us();
        unsigned wordCount = s->us();
        unsigned regionIndexCount = s->us();
        // The top bit doubles the widths of a row: the first wordCount columns take 32 bits
        // instead of 16, and the others 16 instead of 8.
        bool longWords = (wordCount & 0x8000) != 0;
        wordCount &= 0x7FFF;
        if (wordCount > regionIndexCount) wordCount = regionIndexCount;
        item.regionIndexes.resize(regionIndexCount);
        for (auto& r : item.regionIndexes) r = s->us();
        item.deltas.clear();
        for (unsigned i = 0; i < itemCount; ++i) {
            for (unsigned k = 0; k < regionIndexCount; ++k) {
                int32_t v;
                if (k < wordCount)
                    v = longWords ? static_cast<int32_t>(s->ul()) : static_cast<int16_t>(s->us());
                else
                    v = longWords ? static_cast<int16_t>(s->us()) : static_cast<int8_t>(s->b());
                item.deltas.push_back(v);
            }
        }
        item.itemCount = itemCount;
    }
}

void ItemVariationStore::put(Stream* s) const
{
    if (!s) throw Exception(6);
    // These sizes must agree with the bytes written below. With one data block, two axes and three
    // regions, the header takes 12 bytes and the region list 4 + 36 = 40, so the block starts at
    // 52.
    uint32_t const headerSize = 8 + 4 * static_cast<uint32_t>(data.size());
    uint32_t const regionListSize = 4 + 6u * axisCount * static_cast<uint32_t>(regions.size());
    std::vector<uint32_t> dataOffsets;
    std::vector<bool> longWords;
    uint32_t pos = headerSize + regionListSize;
    for (ItemVariationData const& d : data) {
        // A single delta outside 16 bits widens the whole block, since put uses one width for all
        // its columns.
        bool wide = std::any_of(d.deltas.begin(), d.deltas.end(),
                                [](int32_t v) { return v < -32768 || v > 32767; });
        dataOffsets.push_back(pos);
        longWords.push_back(wide);
        size_t const columns = d.regionIndexes.size();
        pos += 6 + 2 * static_cast<uint32_t>(columns) + d.itemCount * static_cast<uint32_t>(columns) * (wide ? 4 : 2);
    }
    s->us(1);
    s->ul(headerSize);
    s->us(static_cast<uint16_t>(data.size()));
    for (uint32_t o : dataOffsets) s->ul(o);
    s->us(axisCount);
    s->us(static_cast<uint16_t>(regions.size()));
    auto f2 = [](double v) { return static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 16384.0))); };
    for (VariationRegion const& r : regions) {
        for (unsigned a = 0; a < axisCount; ++a) {
            // An axis the region lacks is written as zeros, whose zero peak is neutral in scalar.
            RegionAxisCoordinates c = a < r.axes.size() ? r.axes[a] : RegionAxisCoordinates();
            s->us(f2(c.startCoord));
            s->us(f2(c.peakCoord));
            s->us(f2(c.endCoord));
        }
    }
    for (size_t i = 0; i < data.size(); ++i) {
        ItemVariationData const& d = data[i];
        size_t const columns = d.regionIndexes.size();
        s->us(static_cast<uint16_t>(d.itemCount));
        // Every column is declared as a word column, so no 8-bit deltas follow.
        s->us(static_cast<uint16_t>(columns | (longWords[i] ? 0x8000u : 0u)));
        s->us(static_cast<uint16_t>(columns));
        for (uint16_t r : d.regionIndexes) s->us(r);
        for (size_t k = 0; k < size_t(d.itemCount) * columns; ++k) {
            // Missing deltas become zeros, so the block keeps the length its successor's offset
            // was computed from.
            int32_t const v = k < d.deltas.size() ? d.deltas[k] : 0;
            if (longWords[i])
                s->l(v);
            else
                s->s(static_cast<int16_t>(v));
        }
    }
}

double ItemVariationStore::itemDelta(std::vector<double> const& coords, unsigned outer, unsigned inner) const
{
    if (coords.size() != axisCount || outer >= data.size()) return 0;
    ItemVariationData const& item = data[outer];
    size_t r = item.regionIndexes.size();
    // The second test guards rows that itemCount promises but the vector does not hold.
    if (inner >= item.itemCount || static_cast<size_t>(inner + 1) * r > item.deltas.size()) return 0;
    double sum = 0;
    for (size_t k = 0; k < r; ++k) {
        int32_t d = item.deltas[inner * r + k];
        if (d == 0) continue;
        sum += d * regionScalar(item.regionIndexes[k], coords);
    }
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return sum > 0 ? std::floor(sum + 0.5) : std::ceil(sum - 0.5);
}

// Weights a row supplied by the caller instead of a stored one and leaves the sum unrounded.
// values must hold one number for each region index of the block.
double ItemVariationStore::delta(std::vector<double> const& coords, int outer, double const* values) const
{
    if (coords.size() != axisCount || outer < 0 || static_cast<size_t>(outer) >= data.size() || !values) return 0;
    ItemVariationData const& item = data[outer];
    double sum = 0;
    for (size_t k = 0; k < item.regionIndexes.size(); ++k)
        sum += values[k] * regionScalar(item.regionIndexes[k], coords);
    return sum;
}

}  // namespace ot
