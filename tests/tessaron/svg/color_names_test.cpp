// SVG colour keywords both ways, and the reader error's message.
#include "tessaron/svg/ColorNames.h"
#include "tessaron/svg/SvgParserException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(ColorNames, KeywordsResolveInAnyCase)
{
    svg::ColorNames::Record const* r = svg::ColorNames::findColorValue("AliceBlue");
    ASSERT_NE(r, nullptr);
    // The record carries the lower-case keyword, whatever the case of the request.
    EXPECT_STREQ(r->name, "aliceblue");
    EXPECT_EQ(r->red, 240);
    EXPECT_EQ(r->green, 248);
    EXPECT_EQ(r->blue, 255);
    EXPECT_EQ(svg::ColorNames::findColorValue("grey")->red, 128);
    EXPECT_EQ(svg::ColorNames::findColorValue("yellowgreen")->green, 205);
    // Unknown names throw instead of returning null. The last one is a real keyword with an extra
    // letter, so a matching beginning must not be enough.
    for (char const* bad : {"nosuchcolour", "currentColor", "transparent", "lightgoldenrodyellowx"}) {
        try {
            svg::ColorNames::findColorValue(bad);
            // Without this line, a lookup that did not throw would pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (svg::SvgParserException const& e) {
            EXPECT_EQ(e.code, 3) << bad;
        }
    }
}

TEST(ColorNames, TheTableHoldsTheSvgKeywords)
{
    EXPECT_EQ(svg::ColorNames::numOfElements, 147);
    // The set drops duplicates, so its size shows that the names are distinct, and its order gives
    // the first and last name independently of how the table is sorted.
    std::set<std::string> names;
    for (auto const& r : svg::ColorNames::colorNames) names.insert(r.name);
    EXPECT_EQ(names.size(), 147u);
    EXPECT_EQ(*names.begin(), "aliceblue");
    EXPECT_EQ(*names.rbegin(), "yellowgreen");
    // Both spellings of grey.
    EXPECT_TRUE(names.count("darkslategray") && names.count("darkslategrey"));
}

TEST(ColorNames, ValuesFindANameOnlyWhenExact)
{
    EXPECT_STREQ(svg::ColorNames::findColorName(ts::Color(1, 0, 0, 1)), "red");
    // Half of 255 is 127.5, which still has to match the 128 of the table. Two spellings share
    // that value, so either may come back.
    char const* grey = svg::ColorNames::findColorName(ts::Color(0.5, 0.5, 0.5, 1));
    ASSERT_NE(grey, nullptr);
    EXPECT_TRUE(std::strcmp(grey, "gray") == 0 || std::strcmp(grey, "grey") == 0) << grey;
    EXPECT_EQ(svg::ColorNames::findColorName(ts::Color(0.1, 0.2, 0.3, 1)), nullptr);
    // Lookups by name still work after one by value re-sorted the table.
    EXPECT_EQ(svg::ColorNames::findColorValue("navy")->blue, 128);
    // An alpha of 0 does not prevent the match.
    EXPECT_STREQ(svg::ColorNames::findColorName(ts::Color(0, 0, 128 / 255.0, 0)), "navy");
}

TEST(ColorNames, ParserErrorSaysItsCode)
{
    testing::internal::CaptureStderr();
    svg::SvgParserException(3).say();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error while opening SVG font: 3\n");
}
