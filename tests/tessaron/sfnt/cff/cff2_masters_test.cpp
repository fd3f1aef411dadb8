// CFF2 variable font: one master per region at its peak, interpolated layers compared with
// fontTools' instances at the masters' locations.
#include <gtest/gtest.h>

#include <sstream>

#include "cff_test_util.h"
#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/support/FileSystem.h"

namespace {

// Made by tools/cff_make_variable.py: weight 100 to 900, regions (0, 1, 1) and (0, 0.5, 1).
std::string const kFont = std::string(ORVANTA_TEST_DATA_DIR) + "/cff/variable-wght.otf";

TEST(Cff2Masters, OneLayerPerRegionMatchesFontToolsInstances)
{
    cfftest::OpenFont font(kFont);
    ASSERT_NE(font.cff, nullptr);
    EXPECT_EQ(font.cff->majorVersion, 2);
    ASSERT_EQ(font.cff->masterHinting.size(), 3u);
    auto const& names = font.cff->impl->masterNames;
    ASSERT_EQ(names.size(), 3u);
    ASSERT_GE(font.cff->glyphs.size(), 4u);
    // Masters sit at the regions' peaks: weight 900 (normalised 1) and 500 (normalised 0.5).
    std::vector<std::pair<int, std::string>> masters = {{0, "100"}, {1, "900"}, {2, "500"}};
    for (auto const& [m, weight] : masters) {
        std::string ours;
        for (unsigned g = 1; g <= 2; ++g) ours += cfftest::dump(*font.cff->glyphs[g], g, names[m]);
        std::string theirs = cfftest::fontToolsDump(kFont, "--first 1 --count 2 --location wght=" + weight);
        EXPECT_EQ(ours, theirs) << "master " << m;
    }
    // Every glyph has one layer per master, also glyphs without blend.
    ts::TessaronData const* b = font.cff->glyphs[2]->tsData();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->layers.size(), 3u);
    ts::TessaronData const* notdef = font.cff->glyphs[0]->tsData();
    ASSERT_NE(notdef, nullptr);
    EXPECT_EQ(notdef->layers.size(), 3u);
}

// C draws a curve and D a box with its counter (hlineto, vlineto) before their first blend; every
// master keeps those contours beside the blended one, as fontTools draws them at each master.
TEST(Cff2Masters, ContoursBeforeTheFirstBlendStayInEveryMaster)
{
    cfftest::OpenFont font(kFont);
    ASSERT_NE(font.cff, nullptr);
    ASSERT_EQ(font.cff->glyphs.size(), 5u);
    auto const& names = font.cff->impl->masterNames;
    ASSERT_EQ(names.size(), 3u);
    std::vector<std::pair<int, std::string>> masters = {{0, "100"}, {1, "900"}, {2, "500"}};
    for (auto const& [m, weight] : masters) {
        std::string ours;
        for (unsigned g = 3; g <= 4; ++g) ours += cfftest::dump(*font.cff->glyphs[g], g, names[m]);
        std::string theirs = cfftest::fontToolsDump(kFont, "--first 3 --count 2 --location wght=" + weight);
        EXPECT_EQ(ours, theirs) << "master " << m;
    }
    size_t const contours[] = {2, 3};
    for (unsigned g = 3; g <= 4; ++g) {
        ts::TessaronData const* data = font.cff->glyphs[g]->tsData();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->layers.size(), 3u);
        for (auto const& layer : data->layers) {
            ASSERT_EQ(layer.shapes.size(), 1u);
            EXPECT_EQ(layer.shapes.front().contours.size(), contours[g - 3]) << g << " " << layer.name;
            EXPECT_EQ(layer.advanceWidth, g == 3 ? 600 : 500);
        }
    }
}

TEST(Cff2Masters, Cff2WithoutHmtxFails)
{
    std::string bytes = sfnttest::readFile(kFont);
    // Rename the hmtx entry of the directory so that the font has none.
    size_t at = bytes.find("hmtx");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, "hmtY");
    std::istringstream is(bytes);
    ot::FontFile file(static_cast<std::istream*>(&is));
    file.loadTableDirectory();
    ot::Table* t = file.getTable(ot::Tag("CFF2"), false);
    ASSERT_NE(t, nullptr);
    ot::tCff cff;
    cff.file = &file;
    cff.offset = t->offset;
    cff.length = t->length;
    EXPECT_EQ(sfnttest::codeOf([&] { cff.get(nullptr); }), 14);
}

}  // namespace

namespace {

// Every byte of the CFF2 table mutated: the variation store, the blends of the charstrings and the
// masters must all stay within their buffers.
TEST(Cff2Masters, MutatedTablesStayInBounds)
{
    std::string const original = sfnttest::readFile(kFont);
    uint32_t offset = 0, length = 0;
    {
        std::istringstream is(original);
        ot::FontFile file(static_cast<std::istream*>(&is));
        file.loadTableDirectory();
        ot::Table* t = file.getTable(ot::Tag("CFF2"), false);
        ASSERT_NE(t, nullptr);
        offset = t->offset;
        length = t->length;
    }
    std::ostringstream sink;
    std::streambuf* old = ts::eLog.rdbuf(sink.rdbuf());
    for (uint32_t i = 0; i < length; ++i)
        for (unsigned char v : {0x00, 0x10, 0xFF}) {
            std::string bytes = original;
            bytes[offset + i] = static_cast<char>(v);
            std::istringstream is(bytes);
            ot::FontFile file(static_cast<std::istream*>(&is));
            file.loadTableDirectory();
            ot::tCff cff;
            cff.file = &file;
            cff.offset = offset;
            cff.length = length;
            try {
                cff.get(nullptr);
            } catch (ot::Exception const&) {
            }
        }
    ts::eLog.rdbuf(old);
}

}  // namespace
