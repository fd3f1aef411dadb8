// The control value table built for visual hinting: stem widths, zone positions and heights,
// and the entry that switches overshoot suppression by size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {

struct cvtZone {
    int32_t position = -1;
    int32_t height = -1;
};

class TableCVT {
public:
    std::vector<int16_t> values;
    int32_t stemCount = 0;
    int32_t firstStem = -1;
    int32_t hStemCount = 0;
    std::vector<int32_t> hStems;
    int32_t vStemCount = 0;
    std::vector<int32_t> vStems;
    int32_t zoneCount = 0;
    int32_t firstZone = -1;
    int32_t topZoneCount = 0;
    std::vector<cvtZone> topZones;
    int32_t bottomZoneCount = 0;
    std::vector<cvtZone> bottomZones;
    int32_t zonePPMIndex = -1;

    TableCVT() = default;
    explicit TableCVT(const std::vector<uint8_t>& bytes) { setData(bytes); }

    void init();
    // Big-endian entries; an odd last byte is dropped.
    void setData(const std::vector<uint8_t>& bytes);
    void getData(std::vector<uint8_t>& out) const;
    int32_t addValue(int16_t v);
    void setValue(int index, int16_t v);
    void addZonePPM(int16_t v);

    void initHStems(int n);
    void initVStems(int n);
    void initTopZones(int n);
    void initBottomZones(int n);
    void addHStem(int i, int width);
    void addVStem(int i, int width);
    int32_t addTopZone(int i, int position, int height);
    int32_t addBottomZone(int i, int position, int height);
    int32_t getHStem(int i) const;
    int32_t getVStem(int i) const;
    int32_t getTopZone(int i) const;
    int32_t getBottomZone(int i) const;

private:
    void addStem(std::vector<int32_t>& list, int i, int width);
    int32_t addZone(std::vector<cvtZone>& list, int i, int position, int height);
};

} // namespace ts
