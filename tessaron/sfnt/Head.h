// The font header table: revision, flags, units per em, dates, bounding box and loca format.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <ctime>

namespace ot {

class tHead : public Table {
public:
    uint32_t version = 0x00010000;
    uint32_t fontRevision = 0;
    uint32_t checkSumAdjustment = 0;
    uint32_t magicNumber = 0x5F0F3CF5;
    uint16_t flags = 0; // bits 6, 14 and 15 are not kept
    uint16_t unitsPerEm = 2048;
    std::tm created{};
    std::tm modified{};
    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 0;
    int16_t yMax = 0;
    uint16_t macStyle = 0; // bits 0 to 6 only
    uint16_t lowestRecPPEM = 6;
    int16_t fontDirectionHint = 2;
    int16_t indexToLocFormat = 0;
    int16_t glyphDataFormat = 0;

    tHead();

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;

    // Seconds since 1904-01-01 00:00:00 UTC and back; false when the instant cannot be broken down.
    static bool fromMacTime(int64_t seconds, std::tm& out);
    static int64_t toMacTime(std::tm const& t);
    static std::tm nowUtc();

    static uint16_t keptFlags(uint16_t w) { return w & 0x3FBF; }
    static uint16_t keptMacStyle(uint16_t w) { return w & 0x007F; }
};

} // namespace ot
