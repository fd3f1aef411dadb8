// The MicroType Express coders: bit streams, the adaptive Huffman model, LZCOMP and the CVT coding.
#include "tessaron/eot/Ahuff.h"
#include "tessaron/eot/BitIO.h"
#include "tessaron/eot/CvtConverter.h"
#include "tessaron/eot/Exception.h"
#include "tessaron/eot/Lzcomp.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<char> bytes(std::initializer_list<int> v)
{
    std::vector<char> out;
    for (int b : v) out.push_back(char(b));
    return out;
}

// Each call uses a new Lzcomp, so no model state passes from one block to the next.
std::vector<char> pack(std::vector<char> const& in)
{
    std::vector<char> out;
    eot::Lzcomp().packMemory(in, &out);
    return out;
}

std::vector<char> unpack(std::vector<char> const& in)
{
    std::vector<char> out;
    eot::Lzcomp().unPackMemory(in, &out, 0);
    return out;
}

// Gives the code of the exception that decoding throws, or -1 if the stream decodes, so one
// comparison checks both that it fails and how.
int codeOf(std::vector<char> const& stream)
{
    try {
        unpack(stream);
    } catch (eot::Exception const& e) {
        return e.code;
    }
    return -1;
}

} // namespace

TEST(BitIO, PacksMostSignificantFirst)
{
    std::vector<char> out;
    {
        // The inner block ends the writer's life, which pushes out the unfinished byte: the bits
        // 101 are filled up with zeros to 1010 0000, or 0xA0. The second writer lives on to the
        // end of the test and therefore needs flush; 101 and 00001 join to 0xA1.
        eot::BitIOWriter w(&out);
        w.writeBit(true);
        w.writeBit(false);
        w.writeBit(true);
    }
    EXPECT_EQ(out, bytes({0xA0}));
    out.clear();
    eot::BitIOWriter w(&out);
    w.writeValue(5, 3);
    w.writeValue(1, 5);
    w.flush();
    EXPECT_EQ(out, bytes({0xA1}));
    eot::BitIOReader r(out);
    EXPECT_EQ(r.readValue(3), 5);
    EXPECT_EQ(r.readValue(5), 1);
    // Past the end is an error, not a read outside the data.
    EXPECT_THROW(r.readBit(), eot::Exception);
}

TEST(Ahuff, BitsUsed)
{
    // Zero still takes one bit. The last value is negative as an int and must be counted by its
    // bit pattern, giving 32. Both versions have to agree.
    std::pair<int, int> const cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {256, 9}, {int(0x80000000u), 32}};
    for (auto const& c : cases) {
        EXPECT_EQ(eot::Ahuff::bitsUsed(c.first), c.second) << c.first;
        EXPECT_EQ(eot::Ahuff::bitsUsed_v2(c.first), c.second) << c.first;
    }
}

TEST(Ahuff, FreshModelsCodeLengths)
{
    eot::Ahuff small;
    small.init(8);
    EXPECT_EQ(small.checkTree(), "");
    // Costs are in units of 65536 per bit, so eight equal symbols cost 3 * 65536 each.
    for (int s = 0; s < 8; ++s) EXPECT_EQ(small.writeSymbolCost(s), 3 * 65536) << s;

    eot::Ahuff main;
    main.init(267);
    EXPECT_EQ(main.checkTree(), "");
    // 267 symbols are 256 literals, 8 copy symbols for a single distance range and 3 more, from
    // 264 on. A fresh tree is not even: 264 and 265 start with shorter codes than the literals.
    std::pair<int, int> const depths[] = {{264, 5}, {265, 6}, {256, 8}, {257, 8}, {0x41, 8}, {266, 9}};
    for (auto const& d : depths) EXPECT_EQ(main.writeSymbolCost(d.first), d.second * 65536) << d.first;
}

TEST(Ahuff, EncoderAndDecoderStayInStep)
{
    std::mt19937 rng(7);
    for (int range : {8, 267, 300}) {
        std::vector<int> symbols;
        // Skewed, so that the tree reshapes often.
        for (int i = 0; i < 3000; ++i) symbols.push_back(int(rng() % 7 == 0 ? rng() % range : rng() % 3));
        std::vector<char> out;
        eot::BitIOWriter w(&out);
        eot::Ahuff enc;
        // The tree changes with each symbol coded, so the decoder needs the same range and must
        // begin from a fresh model too.
        enc.init(&w, range);
        for (int s : symbols) enc.writeSymbol(s);
        w.flush();
        EXPECT_EQ(enc.checkTree(), "") << range;
        eot::BitIOReader r(out);
        eot::Ahuff dec;
        dec.init(&r, range);
        // One wrong symbol puts the two trees out of step and spoils everything behind it, so the
        // test stops at the first.
        for (size_t i = 0; i < symbols.size(); ++i) ASSERT_EQ(dec.readSymbol(), symbols[i]) << range << " at " << i;
    }
}

TEST(Lzcomp, DistanceRanges)
{
    // Each range adds three bits of distance, so the limits are powers of 8: 8, 64, 512, 4096. A
    // length of 1000 needs four ranges, which gives 256 + 4 * 8 = 288 for dup2 and three more,
    // 291, for the size of the alphabet.
    std::pair<int, int> const cases[] = {{0, 1}, {8, 1}, {9, 2}, {64, 2}, {65, 3}, {512, 3}, {513, 4}, {4096, 4}};
    eot::Lzcomp lz;
    for (auto const& c : cases) {
        lz.setDistRange(c.first);
        EXPECT_EQ(lz.numDistRanges(), c.second) << c.first;
    }
    lz.setDistRange(1000);
    EXPECT_EQ(lz.dup2(), 288);
    EXPECT_EQ(lz.mainSymbols(), 291);
}

TEST(Lzcomp, SmallBlocks)
{
    // The head is one flag bit and a 24-bit length, 25 bits, which fill up to four bytes. The code
    // for 'A' takes the stream past 32 bits, so that block needs five.
    EXPECT_EQ(pack({}), bytes({0, 0, 0, 0}));
    EXPECT_TRUE(unpack(bytes({0, 0, 0, 0})).empty());
    std::vector<char> const a = pack({'A'});
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(unpack(a), std::vector<char>{'A'});
}

TEST(Lzcomp, RoundTripsVariedData)
{
    std::mt19937 rng(11);
    std::vector<std::vector<char>> blocks;
    std::vector<char> text;
    std::string const words[] = {"glyph ", "outline ", "contour ", "point ", "\x00\x01", "kerning "};
    for (int i = 0; i < 4000; ++i) {
        std::string const& w = words[rng() % 6];
        text.insert(text.end(), w.begin(), w.end());
    }
    blocks.push_back(text);
    std::vector<char> noise(5000);
    for (char& c : noise) c = char(rng());
    blocks.push_back(noise);
    blocks.push_back(std::vector<char>(20000, 'z')); // one long run: chains are cut at 256 nodes
    std::vector<char> repeats;
    for (int i = 0; i < 3000; ++i) repeats.push_back(char(i % 2 ? 7 : rng() % 4));
    blocks.push_back(repeats);
    for (auto const& b : blocks) {
        std::vector<char> const packed = pack(b);
        EXPECT_EQ(unpack(packed), b) << b.size();
        // The addresses pick out the text and the long run, which must shrink to less than a
        // third. The other two blocks only have to come back unchanged.
        if (&b == &blocks[0] || &b == &blocks[2]) EXPECT_LT(packed.size(), b.size() / 3);
    }
}

TEST(Lzcomp, DamagedStreamsFail)
{
    EXPECT_EQ(codeOf({}), 2);
    std::vector<char> good = pack(std::vector<char>(3000, 'q'));
    // Cut short: the decoder runs out of bits.
    EXPECT_EQ(codeOf(std::vector<char>(good.begin(), good.begin() + good.size() / 2)), 2);
    // A length that claims more bytes than the stream holds.
    EXPECT_EQ(codeOf(bytes({0x7F, 0xFF, 0xFF, 0xFF})), 2);
    // A stream whose first symbol is a copy reaching far before the preload.
    std::vector<char> bad;
    {
        eot::BitIOWriter w(&bad);
        eot::Ahuff dist, len, sym;
        // Builds the head by hand in the order the decoder reads it: the flag bit, the length 100
        // in 24 bits, then symbols from a main model sized for that length. A length of 100 gives
        // three distance ranges, so 256 + 8 * 2 is the first copy symbol of the third.
        w.writeBit(false);
        dist.init(&w, 8);
        len.init(&w, 8);
        w.writeValue(100, 24);
        eot::Lzcomp lz;
        lz.setDistRange(100);
        sym.init(&w, lz.mainSymbols());
        sym.writeSymbol(256 + 8 * 2); // a copy whose distance has three groups
        for (int i = 0; i < 3; ++i) dist.writeSymbol(7);
        for (int i = 0; i < 20; ++i) sym.writeSymbol('x');
    }
    EXPECT_EQ(codeOf(bad), 2);
}

TEST(Lzcomp, RefusesBlocksBeyondTheLengthField)
{
    // One byte above the limit: the packer must throw instead of storing a length that does not
    // fit.
    std::vector<char> huge(size_t(eot::Lzcomp::cMaxBlock) + 1);
    std::vector<char> out;
    EXPECT_THROW(eot::Lzcomp().packMemory(huge, &out), eot::Exception);
}

TEST(Cvt, CodesDifferences)
{
    struct Case {
        std::vector<int> values;
        std::vector<int> coded;
    };
    // The count comes first, as a word, then each value as its difference from the one before. 100
    // to 400 is 300, coded F8 3E as 238 + 62; 400 to 50 is -350, coded F0 70 as 238 + 112. The
    // lead bytes rise in steps of 238, so FF ED is 8 * 238 + 237 = 2141. Beyond that, 0xEE leads a
    // full word.
    Case const cases[] = {
        {{0, 100, 400, 50}, {0, 4, 0x00, 0x64, 0xF8, 0x3E, 0xF0, 0x70}},
        {{237}, {0, 1, 0xED}},
        {{238}, {0, 1, 0xF8, 0x00}},
        {{-1}, {0, 1, 0xEF, 0x01}},
        {{-238}, {0, 1, 0xF0, 0x00}},
        {{2141}, {0, 1, 0xFF, 0xED}},
        {{2142}, {0, 1, 0xEE, 0x08, 0x5E}},
        {{-2141}, {0, 1, 0xF7, 0xED}},
        {{-2142}, {0, 1, 0xEE, 0xF7, 0xA2}},
        {{}, {0, 0}},
    };
    // One converter serves all cases, so the running value must start from 0 in each call.
    eot::CvtConverter cvt;
    for (auto const& c : cases) {
        std::vector<char> raw;
        for (int v : c.values) {
            raw.push_back(char(uint16_t(v) >> 8));
            raw.push_back(char(v));
        }
        std::vector<char> coded;
        cvt.encode(raw.data(), unsigned(c.values.size()), coded);
        std::vector<char> expect;
        for (int b : c.coded) expect.push_back(char(b));
        EXPECT_EQ(coded, expect) << c.values.size();
        std::vector<char> back;
        EXPECT_TRUE(cvt.decode(coded, back));
        EXPECT_EQ(back, raw);
    }
    // Seven bytes hold three values; the last byte is not read.
    std::vector<char> const seven = bytes({0, 1, 0, 2, 0, 3, 9});
    std::vector<char> coded;
    cvt.encode(seven.data(), 3, coded);
    EXPECT_EQ(coded, bytes({0, 3, 1, 1, 1}));
}

TEST(Cvt, TruncatedDataFails)
{
    eot::CvtConverter cvt;
    std::vector<char> out;
    for (auto const& in : {bytes({}), bytes({0}), bytes({0, 2, 5}), bytes({0, 1, 0xF8}), bytes({0, 1, 0xEE, 1})})
        EXPECT_FALSE(cvt.decode(in, out));
    // A failed decode leaves the output empty, even for {0, 2, 5}, where the first of two values
    // could be read.
    EXPECT_TRUE(out.empty());
}
