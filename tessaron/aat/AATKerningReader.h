// The Apple layout of the kern table: glyph pairs, and class subtables turned into kerning groups.
#pragma once

#include <cstdint>
#include <vector>

namespace ts {
class Kerning;
}

namespace otl {
class GlyphOrder;
}

namespace ot {

class Stream;

struct AATKernPair {
    uint16_t left = 0;
    uint16_t right = 0;
    int16_t value = 0;
};

class AATKerningReader {
public:
    explicit AATKerningReader(Stream* s) : stream(s) {}
    virtual ~AATKerningReader() = default;

    // The stream stands at the table start. Glyph pairs go to `pairs`, class subtables into
    // `kerning`; an error ends the reading and keeps what the earlier subtables gave.
    void read(std::vector<AATKernPair>& pairs, ts::Kerning& kerning, const otl::GlyphOrder& order, bool variation);

private:
    Stream* stream;
};

} // namespace ot

namespace otl {

struct KernTableFormat0Impl {
    static void getBin(ot::Stream& s, std::vector<ot::AATKernPair>& pairs);
};

struct KernTableFormat2Impl {
    // `start` is the stream position of the subtable's first byte, `length` includes its header.
    static void getBin(ot::Stream& s, uint32_t start, uint32_t length, ts::Kerning& kerning, const GlyphOrder& order);
};

struct KernTableFormat3Impl {
    // The stream stands just after the subtable header.
    static void getBin(ot::Stream& s, ts::Kerning& kerning, const GlyphOrder& order);
};

} // namespace otl
