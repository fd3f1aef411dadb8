// Positioning building blocks: value records, device and variation-index tables, anchors, and the
// anchors of one glyph per mark class.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ot {
class Stream;
}

namespace volt {
struct VoltPosData;
}

namespace otl {

struct DeviceTableRecord {
    uint16_t size = 0;
    int8_t delta = 0;

    void dumpFea(std::ostream& out) const { out << size << ' ' << int(delta); }
};

class DeviceTable {
public:
    std::vector<DeviceTableRecord> records;
    bool variationIndex = false;
    uint16_t outerIndex = 0;
    uint16_t innerIndex = 0;

    // False for a format that is neither a delta format nor the variation-index form.
    bool getBin(ot::Stream* s, uint32_t offset);
    void dumpBin(ot::Stream* s) const;
    void dumpFea(std::ostream&) const {}
    void dumpXML(std::ostream& out, const std::string& name, int indent, bool withIndex, uint16_t index) const;
    // Records only: the variation flag and indices take no part.
    bool operator!=(const DeviceTable& other) const;
    template <class Records> void loadFromFont(const Records& font)
    {
        records.clear();
        for (const auto& r : font)
            records.push_back({r.size, r.delta});
    }
    template <class Records> void writeToFont(Records& font) const
    {
        font.clear();
        for (const DeviceTableRecord& r : records) {
            typename Records::value_type f;
            f.size = r.size;
            f.delta = r.delta;
            font.push_back(f);
        }
    }
};

// Stream positions of the device placeholders of one written value record; 0 for none.
struct DeviceTablesOffsets {
    uint32_t xPlacement = 0;
    uint32_t yPlacement = 0;
    uint32_t xAdvance = 0;
    uint32_t yAdvance = 0;
};

class GPosValue {
public:
    int16_t xPlacement = 0;
    int16_t yPlacement = 0;
    int16_t xAdvance = 0;
    int16_t yAdvance = 0;
    DeviceTable* xPlacementDevice = nullptr;
    DeviceTable* yPlacementDevice = nullptr;
    DeviceTable* xAdvanceDevice = nullptr;
    DeviceTable* yAdvanceDevice = nullptr;
    uint16_t ids[4] = {0, 0, 0, 0}; // the value-format bits 0x0100 to 0x0800, carried as they are

    GPosValue() = default;
    GPosValue(const GPosValue& other) { *this = other; }
    GPosValue& operator=(const GPosValue& other);
    ~GPosValue() { clear(); }

    void init();
    void clear();

    // Device offsets count from `base`; the stream ends just behind the record.
    void getBin(ot::Stream* s, uint32_t offset, uint32_t base, uint16_t valueFormat);
    void dumpBinV(ot::Stream* s, uint32_t base, uint16_t valueFormat, DeviceTablesOffsets& offsets) const;
    void dumpBinD(ot::Stream* s, uint32_t base, uint16_t valueFormat, const DeviceTablesOffsets& offsets) const;
    uint16_t makeBinFormat() const;
    bool empty() const;
    bool hasVariations() const { return xAdvanceDevice && xAdvanceDevice->variationIndex; }

    bool operator==(const GPosValue& o) const;
    bool operator!=(const GPosValue& o) const { return !(*this == o); }
    // By the four numbers alone.
    bool operator<(const GPosValue& o) const;
    bool operator>(const GPosValue& o) const { return o < *this; }

    void dumpFea(std::ostream& out) const;
    void dumpFea1(std::ostream& out) const { out << xAdvance; }
    void dumpFea4(std::ostream& out) const;
    void dumpFeaAll(std::ostream& out) const;
    // The fields of `valueFormat` alone; device children only for set bits with a table.
    void dumpXML(std::ostream& out, const std::string& name, uint16_t valueFormat, int indent, bool withIndex,
                 uint16_t index) const;
    // Advance, dx and dy with their corrections; the y advance has no VOLT form.
    void getVOLT(const volt::VoltPosData& pos);
    void dumpVOLT(volt::VoltPosData& pos) const;

private:
    DeviceTable** device(int i);
    const DeviceTable* device(int i) const;
};

class AnchorTable {
public:
    int16_t x = 0;
    int16_t y = 0;
    int16_t contourPoint = -1;
    DeviceTable* xDevice = nullptr;
    DeviceTable* yDevice = nullptr;

    AnchorTable() = default;
    AnchorTable(const AnchorTable& other) { *this = other; }
    AnchorTable& operator=(const AnchorTable& other);
    ~AnchorTable();

    void getBin(ot::Stream* s, uint32_t offset);
    void dumpBin(ot::Stream* s) const;
    void dumpFea(std::ostream& out) const;
    void dumpXML(std::ostream& out, const std::string& name, int indent, bool withIndex, uint16_t index) const;
    bool hasVariations() const;
    bool operator==(const AnchorTable& o) const;
    void getVOLT(const volt::VoltPosData& pos);
    void dumpVOLT(volt::VoltPosData& pos) const;
};

class MarkClassAnchors : public std::vector<AnchorTable*> {
public:
    MarkClassAnchors() = default;
    MarkClassAnchors(const MarkClassAnchors& other) : std::vector<AnchorTable*>() { *this = other; }
    MarkClassAnchors& operator=(const MarkClassAnchors& other);
    ~MarkClassAnchors() { deleteAll(); }

    void deleteAll();
    void dumpFeaClass(std::ostream& out, size_t index, const std::string& className) const;
};

} // namespace otl
