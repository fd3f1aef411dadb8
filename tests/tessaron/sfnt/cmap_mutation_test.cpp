// Mutated copies of real cmap, name and OS/2 tables: every read ends in the table's result or in an
// ot::Exception, never in a crash or a read outside the buffer (the suite also runs under
// AddressSanitizer).
#include "tessaron/sfnt/Cmap.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// The bytes of one table of a font, found through its table directory.
std::string tableOf(char const* path, char const* tag) {
    std::ifstream in(path, std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) { return (uint8_t(font[at]) << 8) | uint8_t(font[at + 1]); };
    auto u32 = [&](size_t at) { return (uint32_t(u16(at)) << 16) | u16(at + 2); };
    if (font.size() < 12)
        return {};
    unsigned const n = u16(4);
    for (unsigned i = 0; i < n && 12 + 16 * i + 16 <= font.size(); ++i) {
        size_t const e = 12 + 16 * i;
        if (font.compare(e, 4, tag) == 0) {
            uint32_t const offset = u32(e + 8), length = u32(e + 12);
            if (offset <= font.size() && length <= font.size() - offset)
                return font.substr(offset, length);
        }
    }
    return {};
}

template <class T>
int readAs(std::string const& data) {
    std::istringstream is(data);
    ot::Stream s(&is);
    T t;
    t.offset = 0;
    t.length = static_cast<uint32_t>(data.size());
    try {
        t.get(&s);
    } catch (ot::Exception const& e) {
        return e.code;
    }
    return 0;
}

// Overwrites a few bytes, mostly in the table's head where counts and offsets are, or cuts the table.
std::string mutate(std::string data, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 9);
    int k = kind(rng);
    if (k == 0 && data.size() > 1) {
        data.resize(std::uniform_int_distribution<size_t>(0, data.size() - 1)(rng));
        return data;
    }
    int const edits = 1 + k % 4;
    for (int i = 0; i < edits && !data.empty(); ++i) {
        size_t const limit = (k % 2 == 0) ? std::min<size_t>(data.size(), 64) : data.size();
        size_t const at = std::uniform_int_distribution<size_t>(0, limit - 1)(rng);
        int const b = std::uniform_int_distribution<int>(0, 3)(rng);
        data[at] = static_cast<char>(b == 0 ? 0xFF : b == 1 ? 0x00 : b == 2 ? 0x7F : rng() & 0xFF);
    }
    return data;
}

template <class T>
void hammer(char const* font, char const* tag, int rounds) {
    std::string const table = tableOf(font, tag);
    ASSERT_FALSE(table.empty()) << font << " " << tag;
    ASSERT_EQ(readAs<T>(table), 0) << "the unmutated table reads";
    std::mt19937 rng(20261218);
    for (int i = 0; i < rounds; ++i) {
        int const code = readAs<T>(mutate(table, rng));
        EXPECT_TRUE(code == 0 || code == 2 || code == 8 || code == 19) << tag << " round " << i << ": " << code;
    }
}

} // namespace

TEST(SfntTableMutations, Cmap) {
    hammer<ot::tCmap>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "cmap", 300);
    hammer<ot::tCmap>("/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf", "cmap", 200);
}

TEST(SfntTableMutations, Name) {
    hammer<ot::tName>("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "name", 400);
}

TEST(SfntTableMutations, OS2) {
    hammer<ot::tOS2>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "OS/2", 400);
}
