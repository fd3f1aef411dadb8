// Style words detected from free style names and the completion of a style's missing names.
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

using namespace ts;

TEST(StyleCompletion, DetectWords)
{
    StyleNames n;
    // Each detector returns the number and also stores the word. When no word matches it returns 0
    // and stores the neutral word, replacing the earlier find.
    EXPECT_EQ(n.detectWeight("Arbor Bold Italic"), 700);
    EXPECT_EQ(n.weight, "Bold");
    EXPECT_EQ(n.detectWeight("Arbor Italic"), 0);
    EXPECT_EQ(n.weight, "Regular");
    EXPECT_EQ(n.detectWidth("Bold Condensed", false), 3);
    EXPECT_EQ(n.width, "Condensed");
    EXPECT_EQ(n.detectWidth("Bold", false), 0);
    EXPECT_EQ(n.width, "Normal");
    n.other = "keep";
    n.detectOther("");
    EXPECT_EQ(n.other, "keep");
    // The weight word and the number are removed, leaving only Text.
    n.detectOther("Bold Text 2");
    EXPECT_EQ(n.other, "Text");
}

TEST(StyleCompletion, FillsEmptyNames)
{
    for (double angle : {-12.0, 0.0}) {
        Style s;
        // Emptied names force every word below to come from the family name, the metrics and the
        // italic flag.
        s.names = StyleNames();
        s.names.tfn = "Arbor Sans";
        s.names.version = "";
        s.metrics.italicAngle = angle;
        s.metrics.weight = 700;
        s.metrics.width = 5;
        s.flags.italic = angle != 0;
        s.autoCorrection();
        EXPECT_EQ(s.names.slope, angle ? "Italic" : "Plain");
        EXPECT_EQ(s.names.weight, "Bold");
        // Weight 700 gives Bold, and a non-zero angle adds Italic. Width 5 is normal and adds no
        // word.
        EXPECT_EQ(s.names.tsn, angle ? "Bold Italic" : "Bold");
        EXPECT_EQ(s.names.ffn, angle ? "Arbor Sans Bold Italic" : "Arbor Sans Bold");
        EXPECT_EQ(s.names.psn, angle ? "ArborSans-BoldItalic" : "ArborSans-Bold");
        EXPECT_EQ(s.names.sgn, "Arbor Sans");
        EXPECT_EQ(s.names.version, "1.0");
    }
    Style kept;
    // Names that already have a value must survive the completion.
    kept.names.version = "2.5";
    kept.names.psn = "Mine";
    kept.autoCorrection();
    EXPECT_EQ(kept.names.version, "2.5");
    EXPECT_EQ(kept.names.psn, "Mine");
}
