// The UFO reader against ufoLib2: every glyph, contour, component, anchor, guideline, kerning pair,
// group and font-info value it reads from UFOs that ufoLib2, defcon and FontForge wrote.
#include "ufo_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoParser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace {

class UfoReaderOracle : public testing::TestWithParam<const char*> {};

TEST_P(UfoReaderOracle, ReadsWhatUfoLib2Reads)
{
    const std::string dir = ufotest::fixtureDir();
    ASSERT_FALSE(dir.empty()) << "fixtures not made; see ufo_fixtures/log.txt in the build folder";
    const std::string ufo = dir + "/" + GetParam();
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    ufo::PListObj lib(ufo::Dict, "", "");
    ufo::Parser reader;
    ASSERT_TRUE(reader.go(package, lib, ufo + "/", ts::Options::UfoFontImport()));

    const std::vector<std::string> expected = ufotest::lines(ufotest::readFile(ufo + ".facts"));
    const std::vector<std::string> got = ufotest::lines(ufotest::facts(*font, *style));
    ASSERT_GT(expected.size(), 100u);
    // Font info: the keys the source gives; the reader derives the others, which ufoLib2 leaves unset.
    // The style keeps one ascender and one descender: the typographic ones win where both are given.
    std::map<std::string, std::string> info;
    for (const std::string& l : expected)
        if (l.rfind("info ", 0) == 0) {
            const size_t space = l.find(' ', 5);
            info[l.substr(5, space - 5)] = l.substr(space + 1);
        }
    for (const char* side : {"ascender", "descender"}) {
        const std::string typo = std::string("openTypeOS2Typo") + char(std::toupper(side[0])) + (side + 1);
        if (info.count(typo))
            info[side] = info[typo];
        info.erase(typo);
    }
    std::vector<std::string> facts;
    for (const auto& e : info)
        facts.push_back("info " + e.first + " " + e.second);
    for (std::string l : expected) {
        if (l.rfind("info ", 0) == 0)
            continue;
        // A secondary layer named as a background is the glyph's mask.
        const std::string bg = "layerglyph public.background ";
        if (l.rfind(bg, 0) == 0)
            l = "layerglyph mask " + l.substr(bg.size());
        facts.push_back(l);
    }
    ufotest::expectSameFacts(facts, got);

    const std::string fea = ufotest::readFile(ufo + "/features.fea");
    ASSERT_NE(font->getLayoutFeaConst(), nullptr);
    EXPECT_EQ(font->getLayoutFeaConst()->storedFeaText(), fea);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UfoReaderOracle,
                         testing::Values("dejavu_ufolib2_v3.ufo", "dejavu_defcon_v2.ufo", "dejavu_fontforge.ufo",
                                         "inter_ufolib2_v3.ufo", "inter_defcon_v2.ufo", "inter_fontforge.ufo"));

} // namespace
