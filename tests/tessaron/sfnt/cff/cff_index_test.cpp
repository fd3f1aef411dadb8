// CFF INDEX reading and writing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tessaron/sfnt/CffDict.h"
#include "tessaron/sfnt/CffIndex.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace {

// Builds INDEX tables byte by byte and checks writing, reading and the refusal of damaged ones. A
// table holds its count, the size of an offset, one offset more than there are entries, and then
// the data. Offsets start at 1, so an entry's length is the difference between its offset and the
// next. Tests that read put the bytes into a string stream and look at the entries or at the place
// where reading stopped.
std::string bytes(std::vector<int> const& v)
{
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

std::string written(ot::CffIndex const& index)
{
    std::stringstream ss;
    ot::Stream s(&ss);
    index.put(&s);
    return ss.str();
}

TEST(CffIndex, WritesCountOffsetsAndData)
{
    ot::CffIndex index(0);
    index.addString("a");
    index.addString("");
    index.addString("bc");
    // Count 3 takes two bytes, the offset size one, the offsets 1, 2, 2, 4 four and the data
    // three: 10 in all. The repeated 2 is the empty string.
    EXPECT_EQ(written(index), bytes({0, 3, 1, 1, 2, 2, 4, 'a', 'b', 'c'}));
    EXPECT_EQ(index.totalSize(), 10u);

    // Without entries the count stands alone, with no offset size or offsets after it.
    ot::CffIndex empty(0);
    EXPECT_EQ(written(empty), bytes({0, 0}));
    EXPECT_EQ(empty.totalSize(), 2u);
}

TEST(CffIndex, OffsetSizeFollowsLastOffset)
{
    struct Case {
        size_t dataSize;
        unsigned lastOffset;
        unsigned offSize;
    };
    // The last offset is the data size plus 1, so 254 bytes still fit one-byte offsets, and 255
    // bytes need 256 and thus two.
    for (Case c : {Case{254, 255, 1}, Case{255, 256, 2}, Case{65535, 65536, 3}}) {
        ot::CffIndex index(0);
        index.addString(std::string(c.dataSize, 'x'));
        EXPECT_EQ(index.offsets.back(), c.lastOffset);
        EXPECT_EQ(ot::CffIndex::offSize(index.offsets.back()), c.offSize);
        std::string w = written(index);
        // Byte 2, just after the two-byte count, holds the offset size.
        EXPECT_EQ(static_cast<unsigned char>(w[2]), c.offSize);
        EXPECT_EQ(w.size(), index.totalSize());
    }
    // 0x1000000 is the first value beyond three bytes, checked directly to avoid building 16 MB of
    // data.
    EXPECT_EQ(ot::CffIndex::offSize(0x1000000), 4u);
}

TEST(CffIndex, ReadsBackWhatWasWritten)
{
    ot::CffIndex index(0);
    // The long string pushes the last offset to 309, so this table is read with two-byte offsets.
    for (std::string s : std::vector<std::string>{"one", "", "three", std::string(300, 'z')}) index.addString(s);
    std::stringstream ss(written(index) + "TAIL");
    ot::Stream s(&ss);
    ot::CffIndex back;
    back.get(false, &s, true);
    ASSERT_EQ(back.count(), 4u);
    EXPECT_EQ(back.getString(0), "one");
    EXPECT_EQ(back.getString(1), "");
    EXPECT_EQ(back.getString(3), std::string(300, 'z'));
    // An entry number past the end gives an empty string, not an error.
    EXPECT_EQ(back.getString(9), "");
    char tail[4];
    // The stream must stand right after the data, since whatever follows the table is read from
    // there.
    ss.read(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "TAIL");

    ot::CffDict d;
    d.assign(back, 2, 48);
    EXPECT_EQ(d.end - d.pos, 5u);
    // An empty entry has no code to give, which shows as -1.
    d.assign(back, 1, 48);
    EXPECT_EQ(d.code(), -1);
}

TEST(CffIndex, CountFormsAndLazyData)
{
    // A CFF2 count of 65538 keeps its low 16 bits: two entries.
    std::stringstream ss(bytes({0, 1, 0, 2, 1, 1, 2, 3, 'x', 'y'}));
    ot::Stream s(&ss);
    ot::CffIndex index;
    index.get(true, &s, false);
    EXPECT_EQ(index.count(), 2u);
    // Four bytes of count, one of offset size and three offsets put the data at 8. With loading
    // off, only this position is kept.
    EXPECT_EQ(index.dataPos, 8);
    EXPECT_TRUE(index.data.empty());

    std::stringstream e(bytes({0, 0, 0, 0, 7}));
    ot::Stream es(&e);
    // The index still holds two entries from the read above, so this also shows that reading
    // clears them. A zero count takes four bytes and nothing more, leaving 7 as the next byte.
    index.get(true, &es, true);
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(es.b(), 7);
}

TEST(CffIndex, BrokenIndexesFail)
{
    struct Case {
        std::string bytes;
        int code;
    };
    std::vector<Case> cases = {
        {bytes({0, 1, 5, 1, 2}), 25},
        {bytes({0, 1, 0, 1, 2}), 25},
        // Truncated data: the last offset promises 100 bytes, 2 are there.
        {bytes({0, 1, 1, 1, 101, 'a', 'b'}), 2},
        // Truncated offset array.
        {bytes({0, 3, 2, 0}), 2},
        // A hostile last offset must fail on the missing bytes, not allocate 4 GB.
        {bytes({0, 1, 4, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0}), 2},
    };
    for (auto const& c : cases) {
        std::stringstream ss(c.bytes);
        ot::Stream s(&ss);
        ot::CffIndex index;
        // Stays 0 if nothing is thrown, which matches no expected code.
        int code = 0;
        try {
            index.get(false, &s, true);
        } catch (ot::Exception const& e) {
            code = e.code;
        }
        EXPECT_EQ(code, c.code);
    }
    // Decreasing offsets give empty entries, never a read outside the data.
    std::stringstream ss(bytes({0, 3, 1, 1, 3, 2, 3, 'a', 'b'}));
    ot::Stream s(&ss);
    ot::CffIndex index;
    index.get(false, &s, true);
    EXPECT_EQ(index.getString(0), "ab");
    EXPECT_EQ(index.getString(1), "");
    EXPECT_EQ(index.getString(2), "b");
    uint32_t start, length;
    EXPECT_FALSE(index.entry(1, start, length));
}

}  // namespace
