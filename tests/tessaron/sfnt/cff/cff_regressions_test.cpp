// Broken CFF tables (tests/data/cff/regressions, made by tools/cff_regressions.py): a failing
// charstring is logged and the next glyph is read; a broken table fails with its code; no input
// makes the reader read outside its buffers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/sfnt_test_util.h"
#include "tessaron/support/FileSystem.h"

namespace {

std::string fixture(std::string const& name)
{
    return sfnttest::readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/cff/regressions/" + name);
}

struct Result {
    int code = 0;  // of an error that ended the read
    std::string log;
    size_t glyphs = 0;
    size_t lastGlyphNodes = 0;
};

Result readTable(std::string const& bytes)
{
    Result r;
    std::ostringstream captured;
    std::streambuf* old = ts::eLog.rdbuf(captured.rdbuf());
    {
        std::istringstream is(bytes);
        ot::Stream s(static_cast<std::istream*>(&is));
        ot::tCff cff;
        cff.offset = 0;
        cff.length = static_cast<uint32_t>(bytes.size());
        try {
            cff.get(&s);
        } catch (ot::Exception const& e) {
            r.code = e.code;
        }
        r.glyphs = cff.glyphs.size();
        if (!cff.glyphs.empty()) {
            ts::TessaronData const* d = cff.glyphs.back()->tsData();
            if (d && !d->layers.empty() && !d->layers.front().shapes.empty())
                r.lastGlyphNodes = d->layers.front().shapes.front().contours.front().nodes.size();
        }
    }
    ts::eLog.rdbuf(old);
    r.log = captured.str();
    return r;
}

TEST(CffRegressions, FailingGlyphIsLoggedAndTheNextOneIsRead)
{
    struct Case {
        char const* file;
        char const* logged;
    };
    std::vector<Case> cases = {
        {"good.cff", ""},
        {"stack-overflow.cff", "Error (OT exception): 39\n"},
        {"endless-subroutine.cff", "Error (OT exception): 45\n"},
        {"missing-subroutine.cff", "Error (OT exception): 46\n"},
        {"truncated-charstring.cff", "Error (OT exception): 37\n"},
    };
    for (auto const& c : cases) {
        std::string bytes = fixture(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        Result r = readTable(bytes);
        EXPECT_EQ(r.code, 0) << c.file;
        EXPECT_EQ(r.log, c.logged) << c.file;
        EXPECT_EQ(r.glyphs, 3u) << c.file;
        EXPECT_EQ(r.lastGlyphNodes, 4u) << c.file;
    }
}

TEST(CffRegressions, BrokenTablesFailWithTheirCode)
{
    EXPECT_EQ(readTable(fixture("truncated-index.cff")).code, 2);
    // A Top DICT INDEX whose last offset is 0 loads no data; its entries must not point into it.
    Result broken = readTable(fixture("top-dict-last-offset-zero.cff"));
    EXPECT_EQ(broken.glyphs, 0u);
    EXPECT_EQ(readTable(fixture("fontbbox-two-operands.cff")).code, 40);
    // A real where an integer offset belongs: read as its integer form, whatever follows fails
    // or succeeds, but within the buffer.
    readTable(fixture("real-subrs-offset.cff"));
}

TEST(CffRegressions, HugeFixedCoordinatesAreReadInBoundedMemory)
{
    // Operands near the 16.16 limit, the pen running tens of thousands of units per segment: the
    // glyph is read (or fails with its code) without work or memory growing with its size.
    Result r = readTable(fixture("huge-fixed-coordinates.cff"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.glyphs, 3u);
    EXPECT_EQ(r.lastGlyphNodes, 4u);
}

TEST(CffRegressions, EveryPrefixAndEveryByteMutationStaysInBounds)
{
    for (char const* name : {"good.cff", "endless-subroutine.cff"}) {
        std::string bytes = fixture(name);
        for (size_t n = 0; n < bytes.size(); ++n) readTable(bytes.substr(0, n));
        for (size_t i = 0; i < bytes.size(); ++i)
            for (unsigned char v : {0x00, 0x0C, 0x1D, 0x7F, 0xFF}) {
                std::string m = bytes;
                m[i] = static_cast<char>(v);
                readTable(m);
            }
    }
}

}  // namespace

namespace {

TEST(CffRecord, MatrixUnderlineZonesAndEncoding)
{
    std::string bytes = fixture("record.cff");
    std::istringstream is(bytes);
    ot::Stream s(static_cast<std::istream*>(&is));
    ot::tCff cff;
    cff.offset = 0;
    cff.length = static_cast<uint32_t>(bytes.size());
    cff.get(&s);
    ASSERT_EQ(cff.glyphs.size(), 3u);
    // The slant of FontMatrix is baked into the outlines; the matrix is the identity afterwards.
    EXPECT_TRUE(cff.metrics.matrix.isIdentity());
    auto const& nodes = cff.glyphs[2]->tsData()->layers.front().shapes.front().contours.front().nodes;
    std::vector<ts::Point> want = {ts::Point(100, 0), ts::Point(600, 0), ts::Point(700, 500), ts::Point(200, 500)};
    std::vector<ts::Point> got;
    for (auto const& n : nodes) got.push_back(n.point);
    EXPECT_EQ(got, want);
    EXPECT_EQ(cff.metrics.underlinePosition, -75);
    EXPECT_EQ(cff.metrics.underlineThickness, 50);
    ASSERT_EQ(cff.hinting.t1zones.size(), 2u);
    EXPECT_FALSE(cff.hinting.t1zones[0].top);
    EXPECT_EQ(cff.hinting.t1zones[0].position, 0);
    EXPECT_EQ(cff.hinting.t1zones[0].width, 15);
    EXPECT_TRUE(cff.hinting.t1zones[1].top);
    EXPECT_EQ(cff.hinting.t1zones[1].position, 480);
    EXPECT_EQ(cff.hinting.t1zones[1].width, 10);
    ASSERT_EQ(cff.hinting.familyZones.size(), 1u);
    EXPECT_EQ(cff.hinting.familyZones[0].position, 5);
    EXPECT_EQ(cff.hinting.familyZones[0].width, 10);
    EXPECT_EQ(cff.encoding, (std::map<uint32_t, std::string>{{65, "space"}, {66, "exclam"}}));
    EXPECT_EQ(cff.glyphs[1]->name, "space");
}

}  // namespace
