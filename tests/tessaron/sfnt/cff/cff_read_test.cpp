// CFF and CFF2 tables of real fonts read into glyphs: outlines, names and widths against fontTools.
#include <gtest/gtest.h>

#include <sstream>

#include "cff_test_util.h"

namespace {

struct FontCase {
    std::string path;
    int number;
    unsigned step;
};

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
    for (unsigned i = 0; i < glyphs.size(); i += c.step) ours += cfftest::dump(*glyphs[i], i);
    std::string theirs = cfftest::fontToolsDump(
        c.path, "--number " + std::to_string(c.number) + " --step " + std::to_string(c.step));
    if (font.cff->isCID) theirs = cfftest::normaliseCidNames(theirs);
    ASSERT_FALSE(theirs.empty());
    // Compare glyph by glyph so that a failure names the glyph.
    std::istringstream a(ours), b(theirs);
    std::string la, lb, glyph;
    int line = 0, mismatches = 0;
    while (true) {
        bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
        if (ea || eb) {
            EXPECT_EQ(ea, eb) << "outputs end at different lines after " << glyph;
            break;
        }
        ++line;
        if (lb.rfind("glyph ", 0) == 0) glyph = lb;
        if (la != lb && ++mismatches <= 5) ADD_FAILURE() << "in " << glyph << ": ours '" << la << "' fontTools '" << lb << "'";
        if (mismatches > 5) break;
    }
    EXPECT_EQ(mismatches, 0);
}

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
    EXPECT_EQ(font.cff->glyphs[1]->tags.begin()->first.rfind("cff", 0), 0u);
    ASSERT_FALSE(font.cff->hinting.t1zones.empty());
    EXPECT_FALSE(font.cff->hinting.t1zones[0].tags.empty());
    EXPECT_FALSE(font.cff->names.tfn.empty());
}

}  // namespace
