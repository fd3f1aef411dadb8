// Bitmap strikes: a ufond-made NFNT cut into glyphs as fondu cuts it, written back byte for byte,
// and hand-built strikes for the offset, box and damage rules.
#include "tessaron/geometry/Color.h"
#include "tessaron/mac/Nfnt.h"
#include "tessaron/mac/ResourceFork.h"

#include "mac_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using namespace mactest;

namespace {

typedef std::set<std::pair<int, int>> Pixels; // x, y above the baseline

struct BdfGlyph {
    int advance = 0;
    Pixels pixels;
};

std::map<int, BdfGlyph> readBdf(std::string const& path)
{
    std::map<int, BdfGlyph> glyphs;
    std::istringstream is(readFile(path));
    std::string line;
    int code = -1, w = 0, h = 0, xo = 0, yo = 0, row = -1;
    BdfGlyph g;
    while (std::getline(is, line)) {
        if (std::sscanf(line.c_str(), "ENCODING %d", &code) == 1) {
            g = BdfGlyph();
        } else if (std::sscanf(line.c_str(), "DWIDTH %d", &g.advance) == 1) {
        } else if (std::sscanf(line.c_str(), "BBX %d %d %d %d", &w, &h, &xo, &yo) == 4) {
        } else if (line == "BITMAP") {
            row = 0;
        } else if (line == "ENDCHAR") {
            glyphs[code] = g;
            row = -1;
        } else if (row >= 0) {
            for (int i = 0; i < w; ++i) {
                unsigned const nibble = unsigned(std::stoul(line.substr(size_t(i / 4), 1), nullptr, 16));
                if (nibble & (8 >> (i % 4))) g.pixels.insert({xo + i, yo + h - 1 - row});
            }
            ++row;
        }
    }
    return glyphs;
}

mac::Nfnt* strikeOf(mac::ResourceFork& fork)
{
    for (mac::Resource* r : fork.resources)
        if (auto* n = dynamic_cast<mac::Nfnt*>(r)) return n;
    return nullptr;
}

TEST(Nfnt, UfondStrikeCutAsFonduCutsIt)
{
    std::string const bytes = readFile(fixture() + "/nfnt.dfont");
    std::istringstream is(bytes);
    mac::ResourceFork fork;
    ASSERT_TRUE(fork.load(&is, true));
    mac::Nfnt* n = strikeOf(fork);
    ASSERT_NE(n, nullptr);
    std::map<int, BdfGlyph> const bdf = readBdf(fixture() + "/nfnt-fondu.bdf");
    ASSERT_GT(bdf.size(), 80u);
    std::set<int> notInBdf;
    for (int c = n->rec.firstChar; c <= n->rec.lastChar; ++c) {
        ts::Rendered r;
        if (!n->getBitmap(static_cast<unsigned short>(c), r)) continue;
        auto const it = bdf.find(c);
        if (it == bdf.end()) {
            notInBdf.insert(c);
            continue;
        }
        EXPECT_EQ(r.metrics, it->second.advance) << c;
        Pixels ours;
        for (uint32_t y = 0; y < r.bitmap.height; ++y)
            for (uint32_t x = 0; x < r.bitmap.width; ++x)
                if (r.bitmap.getPixel(int(x), int(y)).a > 0)
                    ours.insert({int(r.position.x) + int(x), n->rec.ascent - 1 - (int(r.position.y) + int(y))});
        EXPECT_EQ(ours, it->second.pixels) << c;
    }
    for (auto const& g : bdf) EXPECT_TRUE(n->hasBitmap(static_cast<unsigned short>(g.first))) << g.first;
    // fondu leaves out the control codes NUL, tab and carriage return.
    EXPECT_EQ(notInBdf, (std::set<int>{0, 9, 13}));

    // Read and written again, the strike's bytes come back as they were.
    mac::Resource const* res = n;
    std::string const original = bytes.substr(res->dataOffset, res->length);
    std::ostringstream out;
    ASSERT_TRUE(n->save(&out));
    EXPECT_TRUE(out.str() == original);
}

// A strike of two glyphs, 'A' of 3 by 2 pixels at column 0 and 'B' with no pixel at column 3.
std::string twoGlyphs(uint16_t first, uint16_t fontType = 0x9000)
{
    std::string s;
    uint16_t const last = uint16_t(first + 1);
    for (uint16_t v : {fontType, first, last, uint16_t(5), uint16_t(uint16_t(-1)), uint16_t(uint16_t(-1))}) put16(s, v);
    for (uint16_t v : {uint16_t(8), uint16_t(4)}) put16(s, v); // rect width, height (rows)
    uint16_t const n = 4; // last - first + 3
    put16(s, uint16_t(5 + 4 + n)); // one row word by 4 rows, then the location table
    for (uint16_t v : {uint16_t(3), uint16_t(1), uint16_t(0), uint16_t(1)}) put16(s, v); // ascent, descent, leading, row words
    // Rows top to bottom: row 1 and 2 hold A's pixels.
    for (uint16_t v : {0x0000, 0xE000, 0xA000, 0x0000}) put16(s, v);
    for (uint16_t v : {0, 3, 5, 5}) put16(s, v);
    for (uint16_t v : {0x0104, 0x0006, 0xFFFF, 0xFFFF}) put16(s, v);
    return s;
}

mac::Nfnt loaded(std::string const& data, bool expect = true)
{
    static std::istringstream is;
    is.str(data);
    is.clear();
    mac::Nfnt n(nullptr);
    n.length = uint32_t(data.size());
    EXPECT_EQ(n.load(&is), expect);
    return n;
}

TEST(Nfnt, BoxesAndPictures)
{
    mac::Nfnt n = loaded(twoGlyphs(32));
    EXPECT_TRUE(n.hasBitmap(32));
    EXPECT_TRUE(n.hasBitmap(33));
    EXPECT_FALSE(n.hasBitmap(34));
    EXPECT_FALSE(n.hasBitmap(31));
    ts::BBox box;
    int advance = 0;
    n.getBBox(32, box, advance);
    EXPECT_EQ(box, ts::BBox(0, 1, 3, 2)); // kern -1 + offset 1
    EXPECT_EQ(advance, 4);
    n.getBBox(33, box, advance);
    EXPECT_EQ(box, ts::BBox(-1, 0, 2, 4));
    EXPECT_EQ(advance, 6);

    ts::Rendered r;
    n.ppm = 12;
    ASSERT_TRUE(n.getBitmap(32, r));
    EXPECT_EQ(r.bitmap.width, 3u);
    EXPECT_EQ(r.bitmap.height, 2u);
    EXPECT_GT(r.bitmap.getPixel(1, 0).a, 0);
    EXPECT_EQ(r.bitmap.getPixel(1, 1).a, 0);
    EXPECT_GT(r.bitmap.getPixel(2, 1).a, 0);
    EXPECT_EQ(r.ppm, 12);
    EXPECT_EQ(r.metrics, 4);
    EXPECT_EQ(r.position.x, 0);
    EXPECT_EQ(r.position.y, 1);
    // The empty glyph is its whole column span at the strike's height.
    ASSERT_TRUE(n.getBitmap(33, r));
    EXPECT_EQ(r.bitmap.width, 2u);
    EXPECT_EQ(r.bitmap.height, 4u);

    std::ostringstream d;
    n.dump(d);
    std::string const text = d.str();
    EXPECT_NE(text.find("PPM: 12\n"), std::string::npos);
    EXPECT_NE(text.find("\nCharacter: 32\nRendered: 12\nMetrics: 4\nPosition: 0, 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nCharacter: 33\n"), std::string::npos);
    EXPECT_EQ(text.find("Character: 34"), std::string::npos);

    // Codes below 32 are not described.
    mac::Nfnt low = loaded(twoGlyphs(0));
    std::ostringstream d2;
    low.dump(d2);
    EXPECT_EQ(d2.str().find("Character:"), std::string::npos);
}

TEST(Nfnt, SavedBytesAndTheWideTableOffset)
{
    std::string const s = twoGlyphs(32);
    mac::Nfnt n = loaded(s);
    std::ostringstream out;
    ASSERT_TRUE(n.save(&out));
    EXPECT_EQ(out.str(), s);

    // An image of more than 64K words puts the offset's high word where the negated descent goes.
    mac::Nfnt wide(nullptr);
    wide.rec.firstChar = 65;
    wide.rec.lastChar = 65;
    wide.rec.rowWords = 4096;
    wide.rec.fRectHeight = 17;
    wide.rec.descent = 3;
    uint32_t const imageBytes = 4096 * 2 * 17;
    wide.image.create(4096 * 16, 17, 8192, 1, imageBytes, new unsigned char[imageBytes]());
    wide.image.data[8192 * 5] = char(0x80);
    wide.locations = {0, 1, 1};
    wide.offsetWidths = {0x0002, 0xFFFF, 0xFFFF};
    std::ostringstream w;
    ASSERT_TRUE(wide.save(&w));
    uint32_t const tableOffset = 5 + imageBytes / 2 + 3;
    EXPECT_EQ(wide.rec.nDescent, int16_t(tableOffset >> 16));
    EXPECT_EQ(be16(w.str(), 10), tableOffset >> 16);
    EXPECT_EQ(be16(w.str(), 16), tableOffset & 0xFFFF);
    mac::Nfnt back = loaded(w.str());
    EXPECT_EQ(back.offsetWidths, wide.offsetWidths);
    ts::BBox box;
    int advance = 0;
    back.getBBox(65, box, advance);
    EXPECT_EQ(box, ts::BBox(0, 5, 1, 1));
    EXPECT_EQ(advance, 2);
}

TEST(Nfnt, RefusedStrikes)
{
    mac::Nfnt grey = loaded(twoGlyphs(32, 0x9004), false);
    (void)grey;
    loaded(twoGlyphs(32, 0x9008), false);
    // Cut inside its tables, or stating more rows than it holds.
    std::string s = twoGlyphs(32);
    loaded(s.substr(0, s.size() - 1), false);
    s[15] = char(0x7F);
    loaded(s, false);
    // A code range that leaves no table at all.
    std::string r = twoGlyphs(32);
    r[2] = 0;
    r[3] = 10;
    r[4] = 0;
    r[5] = 0;
    loaded(r, false);
    // A new strike and the fork's kinds.
    mac::Nfnt fresh(nullptr);
    EXPECT_EQ(fresh.rec.fontType, 0x9000);
    EXPECT_EQ(fresh.rec.lastChar, 255);
    EXPECT_TRUE(fresh.locations.empty());
    EXPECT_FALSE(fresh.hasBitmap(65));
    mac::ResourceFork fork;
    for (char const* t : {"NFNT", "FONT"}) {
        std::unique_ptr<mac::Resource> res(fork.createResource(t));
        EXPECT_NE(dynamic_cast<mac::Nfnt*>(res.get()), nullptr) << t;
        EXPECT_EQ(res->type, t);
    }
}

} // namespace
