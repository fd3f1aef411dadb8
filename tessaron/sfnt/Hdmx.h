// The hdmx table: per pixel size, every glyph's advance width in whole pixels.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "tessaron/sfnt/Table.h"

namespace ot {

struct HdmxDeviceRecord {
    uint8_t pixelSize = 0;
    uint8_t maxWidth = 0;
    std::vector<uint8_t> widths;

    void put(Stream* s) const;
    void addValue(unsigned glyph, uint8_t w);
    void addWidth(unsigned glyph, uint16_t advance, uint16_t unitsPerEm);
};

class tHdmx : public Table {
public:
    std::vector<HdmxDeviceRecord> records;

    static bool staticsInitialized;
    static void initStatics() { staticsInitialized = true; }
    // The writer's hook; device metrics are not written.
    static bool appendHdmxTable(FontFile& file, std::iostream& stream, bool flag);

    tHdmx() { init(); }
    void init();
    void get(Stream* s) override;
    void put(Stream* s) override;
    void recalc() override;

    std::vector<HdmxDeviceRecord>::iterator findPpm(uint8_t ppm);
    int pixelSize(int const& n) const;
    int maxWidth(int const& n) const;
    int width(int const& n, int const& glyph) const;
    void addRecord(HdmxDeviceRecord const& r);
};

}  // namespace ot
