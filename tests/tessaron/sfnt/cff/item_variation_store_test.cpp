// Item variation store: region scalars, reading and deltas.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/ItemVariationStore.h"
#include "tessaron/sfnt/Stream.h"

namespace {

// Builds big-endian test data. Each writer returns *this so calls chain in file order, and the
// wider writers split into u8 calls with the high byte first.
struct Bytes {
    std::string s;
    Bytes& u8(int v) { s.push_back(static_cast<char>(v)); return *this; }
    Bytes& u16(int v) { return u8((v >> 8) & 0xFF).u8(v & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    // Signed 2.14 fixed point: 1.0 becomes 0x4000. The mask keeps the two's complement low 16 bits
    // of a negative value.
    Bytes& f2(double v) { return u16(static_cast<int>(v * 16384) & 0xFFFF); }
};

TEST(RegionAxisCoordinates, Scalars)
{
    struct Case {
        double s, p, e, c, want;
    };
    // A zero peak, a start above the peak, or a region that straddles zero leaves the axis without
    // influence, so the scalar is 1. Otherwise it is a ramp: at 0.75 in (0, 0.5, 1) it is (1 -
    // 0.75) / (1 - 0.5) = 0.5.
    std::vector<Case> cases = {
        {0, 1, 1, 0.5, 0.5}, {0, 1, 1, 0, 0}, {0, 1, 1, 1, 1}, {0, 1, 1, -0.2, 0},
        {-1, -1, 0, -0.5, 0.5}, {-0.5, 0.5, 1, 0.9, 1}, {-0.5, 0.5, 1, -0.5, 1},
        {0, 0, 1, 0.7, 1}, {0.5, 0.2, 1, 0.7, 1}, {0, 0.5, 1, 0.75, 0.5},
    };
    for (auto const& c : cases) {
        ot::RegionAxisCoordinates r{c.s, c.p, c.e};
        EXPECT_DOUBLE_EQ(r.scalar(c.c), c.want) << c.s << " " << c.p << " " << c.e << " at " << c.c;
    }
}

// One axis, one region (0, 1, 1), one data record of `items` rows with one byte delta each.
std::string store(std::vector<int> deltas, int wordCount = 0)
{
    Bytes b;
    // The header takes 2 + 4 + 2 + 4 = 12 bytes and the region list 4 + 6 = 10, hence 12 and 22.
    b.u16(1).u32(12).u16(1).u32(22);            // format, region list at 12, one data at 22
    b.u16(1).u16(1).f2(0).f2(1).f2(1);          // region list: 1 axis, 1 region
    b.u16(static_cast<int>(deltas.size())).u16(wordCount).u16(1).u16(0);
    for (int d : deltas) {
        if (wordCount)
            b.u16(d & 0xFFFF);
        else
            b.u8(d & 0xFF);
    }
    return b.s;
}

TEST(ItemVariationStore, ItemDeltasRoundAwayFromZero)
{
    // The three leading bytes prove that offsets count from the base given to get, not from the
    // stream's start.
    std::stringstream ss("pad" + store({5, -5, 4}));
    ot::Stream s(&ss);
    ot::ItemVariationStore v;
    v.get(&s, 3);
    ASSERT_EQ(v.axisCount, 1);
    ASSERT_EQ(v.regions.size(), 1u);
    // 5 * 0.5 = 2.5 rounds to 3 and -2.5 to -3, while 4 * 0.1 = 0.4 gives 0.
    EXPECT_EQ(v.itemDelta({0.5}, 0, 0), 3);
    EXPECT_EQ(v.itemDelta({0.5}, 0, 1), -3);
    EXPECT_EQ(v.itemDelta({0.1}, 0, 2), 0);
    // A coordinate count that differs from axisCount gives 0, as does an outer index past the only
    // data record.
    EXPECT_EQ(v.itemDelta({0.5, 0.5}, 0, 0), 0);
    EXPECT_EQ(v.itemDelta({0.5}, 1, 0), 0);
    // A row beyond the item count reads nothing.
    EXPECT_EQ(v.itemDelta({1.0}, 0, 3), 0);
    double values[1] = {10};
    EXPECT_DOUBLE_EQ(v.delta({0.25}, 0, values), 2.5);

    // -300 does not fit a byte, so it is stored as the word 0xFED4 and has to be sign-extended on
    // reading.
    std::stringstream words(store({-300}, 1));
    ot::Stream ws(&words);
    ot::ItemVariationStore w;
    w.get(&ws, 0);
    EXPECT_EQ(w.itemDelta({1.0}, 0, 0), -300);
}

TEST(ItemVariationStore, EmptyAndTruncatedStores)
{
    Bytes b;
    // The header is 8 bytes long, so the region list offset points at the very end of the data.
    b.u16(1).u32(8).u16(0);
    std::stringstream ss(b.s);
    ot::Stream s(&ss);
    ot::ItemVariationStore v;
    v.get(&s, 0);
    EXPECT_EQ(v.axisCount, 0);
    EXPECT_TRUE(v.regions.empty());

    // A store that promises 65535 regions of 65535 axes must fail on the missing bytes.
    Bytes h;
    h.u16(1).u32(12).u16(1).u32(12).u16(0xFFFF).u16(0xFFFF).u16(0);
    std::stringstream hs(h.s);
    ot::Stream hostile(&hs);
    ot::ItemVariationStore x;
    // Stays 0 if nothing is thrown, which fails the check below.
    int code = 0;
    try {
        x.get(&hostile, 0);
    } catch (ot::Exception const& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 2);
}

}  // namespace
