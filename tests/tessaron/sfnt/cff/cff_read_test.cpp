// CFF and CFF2 tables of real fonts read into glyphs: outlines, names and widths against fontTools.
#include <gtest/gtest.h>

#include <sstream>

#include "cff_test_util.h"

namespace {

// Compares what the CFF reader makes of installed fonts with a text dump from fontTools, then
// tests FDSelect parsing and cancellation directly. The parameterised test dumps a sample of
// glyphs on both sides with the same font number and step, so that the two texts can be walked in
// parallel line by line. The FDSelect test builds tables from bytes and checks either the filled
// vector or the error code. The last test aborts a load through the progress callback.
struct FontCase {
    std::string path;
    int number;
    unsigned step;
};

// googletest finds this overload by its name and argument type and uses it to show the parameter
// in failure messages.
void PrintTo(FontCase const& c, std::ostream* os) { *os << c.path << " #" << c.number; }

class CffReadsRealFonts : public testing::TestWithParam<FontCase> {};

TEST_P(CffReadsRealFonts, SameOutlinesNamesAndWidthsAsFontTools)
{
    FontCase const& c = GetParam();
    cfftest::OpenFont font(c.path, c.number);
    ASSERT_NE(font.cff, nullptr);
    auto const& glyphs = font.cff->glyphs;
    ASSERT_FALSE(glyphs.empty());
    std::string ours;
    // With step 7 this takes glyphs 0, 7, 14 and so on; the step passed to the script below must
    // be the same or the lines no longer match up.
    for (unsigned i = 0; i < glyphs.size(); i += c.step) ours += cfftest::dump(*glyphs[i], i);
    std::string theirs = cfftest::fontToolsDump(
        c.path, "--number " + std::to_string(c.number) + " --step " + std::to_string(c.step));
    // CID-keyed fonts need the glyph names of the fontTools side brought into a common form before
    // comparing.
    if (font.cff->isCID) theirs = cfftest::normaliseCidNames(theirs);
    ASSERT_FALSE(theirs.empty());
    // Compare glyph by glyph so that a failure names the glyph.
    std::istringstream a(ours), b(theirs);
    std::string la, lb, glyph;
    int line = 0, mismatches = 0;
    while (true) {
        // Both reads happen in every round, even when the first one has hit the end, so the
        // streams stay in step and a difference in length is noticed.
        bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
        if (ea || eb) {
            EXPECT_EQ(ea, eb) << "outputs end at different lines after " << glyph;
            break;
        }
        ++line;
        if (lb.rfind("glyph ", 0) == 0) glyph = lb;
        // The first five differences are reported with their glyph, and the sixth ends the loop,
        // so one shifted line does not flood the log.
        if (la != lb && ++mismatches <= 5) ADD_FAILURE() << "in " << glyph << ": ours '" << la << "' fontTools '" << lb << "'";
        if (mismatches > 5) break;
    }
    EXPECT_EQ(mismatches, 0);
}

// The steps grow with the size of the fonts: 211 on a font of more than 60000 glyphs still
// compares over 280 of them.
INSTANTIATE_TEST_SUITE_P(
    Fonts, CffReadsRealFonts,
    testing::Values(FontCase{"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 0, 1},
                    FontCase{"/usr/share/fonts/opentype/inter/Inter-Regular.otf", 0, 7},
                    FontCase{"/usr/share/fonts/opentype/inter/Inter-BoldItalic.otf", 0, 11},
                    FontCase{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, 211},
                    FontCase{"/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", 2, 307}));

TEST(CffRead, CidFontRecordAndHinting)
{
    cfftest::OpenFont font("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0);
    ASSERT_NE(font.cff, nullptr);
    EXPECT_TRUE(font.cff->isCID);
    EXPECT_EQ(font.cff->glyphs[0]->name, ".notdef");
    EXPECT_GT(font.cff->glyphs.size(), 60000u);
    // Several Private DICTs: every glyph carries its Font DICT tag, and zones carry theirs.
    EXPECT_EQ(font.cff->glyphs[1]->tags.size(), 1u);
    // rfind with position 0 can match at the start only, which makes this a prefix test.
    EXPECT_EQ(font.cff->glyphs[1]->tags.begin()->first.rfind("cff", 0), 0u);
    ASSERT_FALSE(font.cff->hinting.t1zones.empty());
    EXPECT_FALSE(font.cff->hinting.t1zones[0].tags.empty());
    EXPECT_FALSE(font.cff->names.tfn.empty());
}

}  // namespace

#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/Exception.h"

namespace {

// Packs pairs of value and byte count, high byte first: {300, 2} becomes 01 2C.
std::string be(std::initializer_list<std::pair<uint32_t, int>> fields)
{
    std::string s;
    for (auto const& f : fields)
        for (int k = f.second - 1; k >= 0; --k) s.push_back(static_cast<char>((f.first >> (8 * k)) & 0xFF));
    return s;
}

TEST(CffRead, FdSelectFormatsAndShortOnes)
{
    // A format 3 table holds a range count, pairs of first glyph and font index, and an end glyph.
    // Ranges {0, 1} and {3, 2} with end 4 give glyphs 0 to 2 index 1 and glyph 3 index 2. An end
    // of 900 is cut to the four glyphs asked for.
    struct Case {
        char const* what;
        std::string bytes;
        bool knownLength;
        std::vector<uint16_t> want; // empty: code 2
    } cases[] = {
        {"format 0", be({{0, 1}, {1, 1}, {0, 1}, {2, 1}, {1, 1}}), true, {1, 0, 2, 1}},
        {"format 3", be({{3, 1}, {2, 2}, {0, 2}, {1, 1}, {3, 2}, {2, 1}, {4, 2}}), true, {1, 1, 1, 2}},
        {"format 3 past the last glyph", be({{3, 1}, {1, 2}, {0, 2}, {1, 1}, {900, 2}}), true, {1, 1, 1, 1}},
        {"format 4", be({{4, 1}, {2, 4}, {0, 4}, {300, 2}, {1, 4}, {7, 2}, {4, 4}}), true, {300, 7, 7, 7}},
        {"format 0 cut, length known", be({{0, 1}, {1, 1}, {0, 1}}), true, {}},
        {"format 0 cut, at the end of the data", be({{0, 1}, {1, 1}, {0, 1}}), false, {}},
        {"format 3 without its sentinel", be({{3, 1}, {1, 2}, {0, 2}, {1, 1}}), true, {}},
        {"format 4 cut", be({{4, 1}, {2, 4}, {0, 4}, {1, 2}}), false, {}},
        {"format 5", be({{5, 1}, {0, 4}}), true, {}},
    };
    for (auto const& c : cases) {
        // Two bytes before the table: offsets are from the table start.
        std::istringstream is("xy" + c.bytes);
        ot::Stream s(&is);
        // The size of this vector tells the reader how many glyphs to fill, hence four entries in
        // each successful case.
        std::vector<uint16_t> fd(4, 0);
        // Length 0 stands for unknown; a cut table then has to be noticed by the end of the stream
        // instead of by its length.
        uint32_t const length = c.knownLength ? static_cast<uint32_t>(c.bytes.size()) : 0;
        int code = 0;
        try {
            ot::CffImpl::readFdSelect(&s, 2, 0, length, fd);
        } catch (ot::Exception const& e) {
            code = e.code;
        }
        // For a rejected table the code alone is checked, and the contents of fd are left open.
        if (c.want.empty()) {
            EXPECT_EQ(code, 2) << c.what;
        } else {
            EXPECT_EQ(code, 0) << c.what;
            EXPECT_EQ(fd, c.want) << c.what;
        }
    }
}

// Returning true asks the reader to stop, here once stage 0 has reached 50.
bool cancelHalfWay(int stage, int value) { return stage == 0 && value >= 50; }

TEST(CffRead, ACancelledReadReportsTheCancel)
{
    std::ifstream is("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", std::ios::binary);
    ASSERT_TRUE(is.good());
    ot::FontFile file(static_cast<std::istream*>(&is));
    file.loadTableDirectory();
    // The callback has to be in place before loadTheTable, which is the call expected to end with
    // code 34.
    file.progress = cancelHalfWay;
    ot::Table* cff = file.getTable(ot::Tag("CFF "), false);
    ASSERT_NE(cff, nullptr);
    int code = 0;
    try {
        file.loadTheTable(cff, true);
    } catch (ot::Exception const& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 34);
    // After a cancel the table must not count as loaded, or later users would take half-read
    // glyphs for the whole font.
    EXPECT_NE(cff->state, ot::Table::StateLoaded);
}

}  // namespace
