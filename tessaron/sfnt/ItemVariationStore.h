// The OpenType item variation store: regions over the normalised axes and per-item delta rows.
#pragma once

#include <cstdint>
#include <vector>

namespace ot {

class Stream;

struct RegionAxisCoordinates {
    double startCoord = 0;
    double peakCoord = 0;
    double endCoord = 0;

    double scalar(double coord) const;
};

struct VariationRegion {
    std::vector<RegionAxisCoordinates> axes;

    double scalar(std::vector<double> const& coords) const;
};

struct ItemVariationData {
    std::vector<uint16_t> regionIndexes;
    // itemCount rows of regionIndexes.size() deltas each. Held in 32 bits so that the long-word
    // form of later store versions reads without loss.
    std::vector<int32_t> deltas;
    uint32_t itemCount = 0;
};

class ItemVariationStore {
public:
    ItemVariationStore() { init(); }
    void init() { axisCount = 0; }

    uint16_t axisCount = 0;
    std::vector<VariationRegion> regions;
    std::vector<ItemVariationData> data;

    void get(Stream* s, unsigned offset);
    // Writes the store at the output position: 16-bit deltas, or 32-bit ones where a row needs them.
    void put(Stream* s) const;
    double itemDelta(std::vector<double> const& coords, unsigned outer, unsigned inner) const;
    double delta(std::vector<double> const& coords, int outer, double const* values) const;
    // The scalar of region `region` at the location; 0 for a region that does not exist.
    double regionScalar(unsigned region, std::vector<double> const& coords) const;
};

}  // namespace ot
