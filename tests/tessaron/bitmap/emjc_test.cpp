// The emjc image decoder on images this test compresses: difference bytes with high bits, the row
// filters, the colour conversion with its reduction, and the refusals.
#include "tessaron/bitmap/Emjc.h"
#include "lzfse_test_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace lzfsetest;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> alpha, filters, diff, high;

    Image(int width, int height) : w(width), h(height)
    {
        alpha.assign(size_t(w * h), 255);
        filters.assign(size_t(h), 0);
        diff.assign(size_t(3 * w * h), 0);
    }

    // Plane values of one pixel as difference bytes: twice the magnitude, plus one when negative.
    void set(int x, int y, int p0, int p1 = 0, int p2 = 0)
    {
        int const v[3] = {p0, p1, p2};
        for (int c = 0; c < 3; ++c) diff[size_t(3 * (y * w + x) + c)] = uint8_t(v[c] < 0 ? -2 * v[c] + 1 : 2 * v[c]);
    }

    std::vector<uint8_t> encode(int kind = 0) const
    {
        std::vector<uint8_t> payload(alpha);
        payload.insert(payload.end(), filters.begin(), filters.end());
        payload.insert(payload.end(), diff.begin(), diff.end());
        payload.insert(payload.end(), high.begin(), high.end());
        std::vector<uint8_t> out = {'e', 'm', 'j', '1', 0, 0, 0, 0};
        for (int v : {w, h, int(high.size()), 0}) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
        if (kind == 0) appendRaw(out, payload);
        if (kind == 1) appendLzvn(out, payload);
        if (kind == 2) appendFse(out, payload);
        appendEnd(out);
        return out;
    }
};

std::vector<uint8_t> decode(std::vector<uint8_t> const& image, int w, int h, int& result)
{
    std::vector<uint8_t> out(size_t(4 * w * h), 0xEE);
    result = emjc_decode_buffer(out.data(), image.data(), image.size(), nullptr);
    return out;
}

} // namespace

TEST(Emjc, DifferencesAndFilterRules)
{
    EXPECT_EQ(convert_to_difference(5, 0), -2);
    EXPECT_EQ(convert_to_difference(4, 0), 2);
    EXPECT_EQ(convert_to_difference(3, 256), -257);
    EXPECT_EQ(filter4_value(-2, -1), -1);
    EXPECT_EQ(filter4_value(1, 2), 2);
}

TEST(Emjc, ColourConversionAndReduction)
{
    Image img(6, 1);
    img.set(0, 0, 100, 10, 0);
    img.set(1, 0, 100, 0, 0);
    img.set(2, 0, 0, 0, 0);
    // Values beyond one byte come from the high bits: byte b advances the position by b / 4 and
    // stores (b mod 4) × 128 there. Plane 0 of pixels 2 and 5 gets 256.
    img.high = {uint8_t(6 * 4 + 2), uint8_t(8 * 4 + 2)};
    img.set(3, 0, -1);
    img.set(4, 0, -2);
    img.diff[15] = 3; // pixel 5, plane 0: -(1 + 256)
    img.alpha[1] = 7;
    int r = 1;
    auto out = decode(img.encode(), 6, 1, r);
    ASSERT_EQ(r, 0);
    std::vector<uint8_t> const expected = {95, 100, 105, 255, 100, 100, 100, 7, 0, 0, 0, 255,
                                           0, 0, 0, 255, 255, 255, 255, 255, 1, 1, 1, 255};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(img.encode().size() > 16, true);
}

TEST(Emjc, HighBitsStartAtTheFirstValue)
{
    Image img(1, 1);
    img.high = {0x07}; // advance 1, then value 1 (plane 1 of the first pixel) = 3 × 128
    int r = 1;
    auto out = decode(img.encode(), 1, 1, r);
    ASSERT_EQ(r, 0);
    // p0 0, p1 384, p2 0: byte 0 = -192 -> 257 - 192, byte 2 = 192.
    EXPECT_EQ(out[0], uint8_t(257 - 192));
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 192);
}

TEST(Emjc, RowFiltersPredictFromTheirNeighbours)
{
    const struct {
        uint8_t filter;
        int row0[2];
        int row1[2]; // the differences of row 1
        int expected[4];
    } cases[] = {
        {2, {10, 1}, {2, 0}, {10, 1, 2, 2}},       // row 0 none, row 1 left only
        {3, {10, 1}, {2, 0}, {10, 1, 12, 1}},      // up
        {4, {10, 1}, {2, 0}, {10, 1, 12, 7}},      // (left + up + 1) / 2 = (12 + 1 + 1) / 2
        {1, {10, 20}, {1, 0}, {10, 20, 11, 20}},   // |11 - 10| < |20 - 10|: up
        {1, {10, 11}, {2, 0}, {10, 11, 12, 12}},   // |12 - 10| >= |11 - 10|: left
        {0, {10, 1}, {2, 3}, {10, 1, 2, 3}},       // none
        {9, {10, 1}, {2, 3}, {10, 1, 2, 3}},       // unknown filters predict nothing
    };
    for (auto const& c : cases) {
        Image img(2, 2);
        img.filters = {0, c.filter};
        img.set(0, 0, c.row0[0]);
        img.set(1, 0, c.row0[1]);
        img.set(0, 1, c.row1[0]);
        img.set(1, 1, c.row1[1]);
        int r = 1;
        auto out = decode(img.encode(), 2, 2, r);
        ASSERT_EQ(r, 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[size_t(4 * i + 1)], c.expected[i]) << int(c.filter) << " pixel " << i;
    }
    // Row 0 with the left filter and the first row's first pixel with none.
    Image img(3, 1);
    img.filters = {2};
    img.set(0, 0, 5);
    img.set(1, 0, 1);
    img.set(2, 0, -2);
    int r = 1;
    auto out = decode(img.encode(), 3, 1, r);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[5], 6);
    EXPECT_EQ(out[9], 4);
}

TEST(Emjc, EveryCompressionGivesTheSamePixels)
{
    std::mt19937 rng(7);
    Image img(37, 23);
    for (auto& d : img.diff) d = uint8_t(rng() % 16);
    for (auto& a : img.alpha) a = uint8_t(rng());
    for (size_t y = 0; y < img.filters.size(); ++y) img.filters[y] = uint8_t(y % 5);
    img.high = {1, 2, 3, 200, 5};
    int r0 = 1, r1 = 1, r2 = 1;
    auto const raw = decode(img.encode(0), 37, 23, r0);
    auto const lzvn = decode(img.encode(1), 37, 23, r1);
    auto const fse = decode(img.encode(2), 37, 23, r2);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(raw, lzvn);
    EXPECT_EQ(raw, fse);
    EXPECT_EQ(emjc_width(img.encode().data(), 16), 37);
    EXPECT_EQ(emjc_height(img.encode().data(), 16), 23);
    EXPECT_EQ(emjc_decode_buffer_size(img.encode().data()), size_t(37 * 23 * 8 + 23 + 5));
}

TEST(Emjc, RefusedImagesLeaveTheOutputAlone)
{
    Image img(2, 2);
    img.set(0, 0, 3);
    std::vector<uint8_t> good = img.encode();
    int r = 0;

    std::vector<uint8_t> magic = good;
    magic[3] = '2';
    auto out = decode(magic, 2, 2, r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0xEE));

    // A payload one byte short of its size, and images shorter than the header.
    Image shortImg(2, 2);
    std::vector<uint8_t> payload(4 * 4 + 2 - 1, 0);
    std::vector<uint8_t> bad = {'e', 'm', 'j', '1', 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0};
    appendRaw(bad, payload);
    appendEnd(bad);
    decode(bad, 2, 2, r);
    EXPECT_EQ(r, -1);
    for (size_t n : {0, 4, 12, 15}) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        out = decode(cut, 2, 2, r);
        EXPECT_EQ(r, -1) << n;
    }

    // A size of 65535 × 65535 is refused before anything is allocated for it.
    std::vector<uint8_t> huge = {'e', 'm', 'j', '1', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    appendRaw(huge, {1, 2, 3});
    appendEnd(huge);
    uint8_t dummy[4] = {9, 9, 9, 9};
    EXPECT_EQ(emjc_decode_buffer(dummy, huge.data(), huge.size(), nullptr), -1);
    EXPECT_EQ(dummy[0], 9);

    // Zero pixels decode to nothing when the payload is empty too.
    std::vector<uint8_t> empty = {'e', 'm', 'j', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    appendRaw(empty, {});
    appendEnd(empty);
    EXPECT_EQ(emjc_decode_buffer(dummy, empty.data(), empty.size(), nullptr), 0);
}
