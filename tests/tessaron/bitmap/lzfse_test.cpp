// The LZFSE decoder on streams this test encodes: raw, LZVN and entropy-coded (version 2) blocks,
// alone and chained, and every truncation of them.
#include "tessaron/bitmap/Lzfse.h"
#include "lzfse_test_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace lzfsetest;

namespace {

std::vector<uint8_t> decode(std::vector<uint8_t> const& stream, size_t room, size_t& n)
{
    std::vector<uint8_t> out(room);
    n = lzfse_decode_buffer(out.data(), out.size(), stream.data(), stream.size(), nullptr);
    out.resize(n);
    return out;
}

std::vector<uint8_t> sample(size_t n, unsigned seed)
{
    // Text-like bytes with repeats, so that matches at short and long distances occur.
    std::mt19937 rng(seed);
    std::string const words[] = {"glyph ", "strike ", "emoji ", "bitmap ", "table ", "\x01\x02\x03", "zz"};
    std::vector<uint8_t> v;
    while (v.size() < n) {
        if (rng() % 5 == 0) {
            v.push_back(uint8_t(rng()));
        } else {
            std::string const& w = words[rng() % 7];
            v.insert(v.end(), w.begin(), w.end());
        }
    }
    v.resize(n);
    return v;
}

} // namespace

TEST(Lzfse, EveryBlockKindDecodesToItsInput)
{
    for (size_t n : {0, 1, 7, 100, 5000, 60000}) {
        std::vector<uint8_t> const data = sample(n, unsigned(n));
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<uint8_t> stream;
            if (kind == 0) appendRaw(stream, data);
            if (kind == 1) appendLzvn(stream, data);
            if (kind == 2) appendFse(stream, data);
            appendEnd(stream);
            size_t got = 0;
            EXPECT_EQ(decode(stream, n + 16, got), data) << "size " << n << " kind " << kind;
            EXPECT_EQ(got, n);
        }
    }
}

TEST(Lzfse, ChainedBlocksMatchAcrossBlockBoundaries)
{
    std::vector<uint8_t> const a = sample(3000, 1);
    std::vector<uint8_t> b = sample(2000, 2);
    // The second block repeats the first one's bytes: its matches reach back into the earlier block.
    b.insert(b.begin(), a.begin(), a.begin() + 500);
    std::vector<uint8_t> stream;
    appendFse(stream, a);
    std::vector<uint8_t> ab = a;
    ab.insert(ab.end(), b.begin(), b.end());
    appendLzvn(stream, b, a);
    appendFse(stream, b, ab);
    appendRaw(stream, a);
    appendEnd(stream);
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), a.begin(), a.end());
    size_t got = 0;
    EXPECT_EQ(decode(stream, expected.size(), got), expected);
}

TEST(Lzfse, BrokenStreamsGiveNothing)
{
    std::vector<uint8_t> const data = sample(4000, 3);
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<uint8_t> stream;
        if (kind == 0) appendRaw(stream, data);
        if (kind == 1) appendLzvn(stream, data);
        if (kind == 2) appendFse(stream, data);
        appendEnd(stream);
        size_t got = 0;
        // Too little room for the output.
        decode(stream, data.size() - 1, got);
        EXPECT_EQ(got, 0u) << kind;
        // Every cut before the end marker.
        for (size_t cut = 0; cut + 4 < stream.size(); cut += 1 + cut / 16) {
            std::vector<uint8_t> part(stream.begin(), stream.begin() + long(cut));
            decode(part, data.size() + 16, got);
            EXPECT_EQ(got, 0u) << "kind " << kind << " cut " << cut;
        }
    }
    // An unknown block magic, and an LZVN match reaching before the output.
    size_t got = 0;
    decode({'b', 'v', 'x', '9', 0, 0, 0, 0}, 16, got);
    EXPECT_EQ(got, 0u);
    std::vector<uint8_t> far;
    appendLzvnOps(far, {0xE1, 'a', 0x07, 0x05, 0x00, 0x06, 0, 0, 0, 0, 0, 0, 0}, 4); // distance 5 after one byte
    appendEnd(far);
    decode(far, 16, got);
    EXPECT_EQ(got, 0u);
}
