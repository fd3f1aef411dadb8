// The current master's names, flags and metrics going into font data before the font-data library
// exports, and the font-data names dictionary they leave.
#include "model/package_blocks_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <memory>

using namespace blocktest;

namespace {

// Gives a package whose names dictionary starts out empty, so whatever a test finds there was
// written by store_font_info() or by the test itself.
std::unique_ptr<ts::Package> target()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto p = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return p;
}

// Replaces the fixture's masters with a single "Regular" one and makes it current by name. The
// cached master is reset as well, since it could still refer to an entry of the cleared list. The
// em of 1000 is what the safe-area numbers further down rest on.
struct OneMaster : Font {
    OneMaster()
    {
        impl->masters.clear();
        impl->masters << PackageMaster(QStringLiteral("Regular"));
        impl->currentMasterName = QStringLiteral("Regular");
        impl->currentMasterCache = nullptr;
        handle.tsPackage()->style->metrics.upm = 1000;
        handle.set_tfn(QStringLiteral("Family"));
    }
    // Returns a reference into the masters list, so it is valid only while the list keeps its
    // first entry.
    PackageMaster& m() { return impl->masters.first(); }
};

} // namespace

TEST(FontInfo, NamesAndFlagsOfTheMaster)
{
    struct Case {
        bool bold, italic;
        const char* sln;
    };
    // The two flags alone choose the style name, whatever the master itself is called: all four
    // cases use the master "Regular".
    const Case cases[] = {{false, false, "Regular"}, {true, false, "Bold"}, {false, true, "Italic"}, {true, true, "Bold Italic"}};
    for (const Case& c : cases) {
        OneMaster f;
        f.m().bold = c.bold;
        f.m().italic = c.italic;
        // Three sources feed the family names: sgn becomes "family", the font's tfn becomes
        // "pref_family" and tsn becomes "pref_subfamily".
        f.m().sgn = QStringLiteral("Group");
        f.m().tsn = QStringLiteral("Typo");
        f.m().note = QStringLiteral("Näher");
        // These two are set on the source font to prove that they do not reach the target: the
        // dictionary entry must be missing there and mrn empty.
        f.handle.tsPackage()->style->names.dict["wws_family"] = "old";
        f.handle.tsPackage()->style->names.mrn = "compat";
        auto t = target();
        f.handle.store_font_info(t.get());
        const ts::Style::Names& n = t->style->names;
        EXPECT_EQ(n.sln, c.sln);
        EXPECT_EQ(n.dict.at("subfamily"), c.sln);
        EXPECT_EQ(n.dict.at("family"), "Group");
        EXPECT_EQ(n.dict.at("pref_family"), "Family");
        EXPECT_EQ(n.dict.at("pref_subfamily"), "Typo");
        EXPECT_EQ(n.dict.count("wws_family"), 0u);
        // The note is stored as UTF-8, so the one letter ä becomes the two bytes C3 A4.
        EXPECT_EQ(n.dict.at("note"), "N\xc3\xa4her");
        EXPECT_TRUE(n.mrn.empty());
        EXPECT_EQ(t->style->flags.bold, c.bold);
        EXPECT_EQ(t->style->flags.italic, c.italic);
    }
}

TEST(FontInfo, WithoutMastersTheTargetStaysAsItWas)
{
    OneMaster f;
    // With no master to read from, the call must leave before it writes anything. Even the font's
    // own tfn, "Family", does not replace the name in the target.
    f.impl->masters.clear();
    auto t = target();
    t->style->names.tfn = "kept";
    f.handle.store_font_info(t.get());
    EXPECT_EQ(t->style->names.tfn, "kept");
    EXPECT_TRUE(t->style->names.dict.empty());
}

// Safe top and bottom fall back to the ascender and descender with the line gap, or a quarter em.
TEST(FontInfo, MetricsAndSafeArea)
{
    struct Case {
        double lineGap, safeTop, safeBottom, descender;
        double top, bottom;
    };
    // A quarter of the em is 250, so row one gives 800 + 250 = 1050 and 200 + 250 = 450. With a
    // line gap of 100 the sums are 900 and 300. A descender of 300 above the baseline would give
    // -300 + 250 = -50, which is held at 0. Values set on the master are taken as they are.
    const Case cases[] = {
        {0, 0, 0, -200, 1050, 450},
        {100, 0, 0, -200, 900, 300},
        {0, 0, 0, 300, 1050, 0},
        {0, 990, 310, -200, 990, 310},
    };
    for (const Case& c : cases) {
        OneMaster f;
        f.m().ascender = 800;
        f.m().descender = c.descender;
        f.m().lineGap = c.lineGap;
        f.m().safeTop = c.safeTop;
        f.m().safeBottom = c.safeBottom;
        f.m().italicAngle = -12;
        f.m().measurement = 321;
        auto t = target();
        f.handle.store_font_info(t.get());
        const ts::Style::Metrics& m = t->style->metrics;
        EXPECT_DOUBLE_EQ(m.safeTop, c.top) << c.lineGap << " " << c.descender;
        EXPECT_DOUBLE_EQ(m.safeBottom, c.bottom) << c.lineGap << " " << c.descender;
        EXPECT_DOUBLE_EQ(m.ascender, 800);
        EXPECT_DOUBLE_EQ(m.italicAngle, -12);
        EXPECT_DOUBLE_EQ(m.measurementLine, 321);
        EXPECT_DOUBLE_EQ(m.upm, 1000);
    }
}

TEST(FontInfo, PanoseOtherValuesSwitchesAndRounding)
{
    OneMaster f;
    f.handle.tsPackage()->style->names.dict["panose"] = "2 0 0 0 0 0 0 0 0 0";
    // Only nine digits are given, one short of a full set of ten, so the text copied from the
    // source font's dictionary has to survive.
    f.m().panose = {2, 11, 6, 3, 5, 4, 2, 2, 4};
    f.m().otherData.insert(QStringLiteral("hhea_line_gap"), 67);
    // The measure with key 1 arrives in the metrics dictionary as "MEASURE_STEM_H_X", while an
    // entry of otherData keeps its own name.
    f.m().measures.insert(1, 88);
    auto t = target();
    // This entry is put into the target beforehand, to show that stale metrics there are removed
    // and not merely left unwritten.
    t->style->metrics.dict["hhea_ascender"] = 900;
    f.handle.store_font_info(t.get());
    EXPECT_EQ(t->style->names.dict.at("panose"), "2 0 0 0 0 0 0 0 0 0") << "nine digits leave the copied value";
    EXPECT_EQ(t->style->metrics.dict.count("hhea_ascender"), 0u) << "a value the master lacks is removed";
    EXPECT_DOUBLE_EQ(t->style->metrics.dict.at("hhea_line_gap"), 67);
    EXPECT_DOUBLE_EQ(t->style->metrics.dict.at("MEASURE_STEM_H_X"), 88);
    EXPECT_FALSE(t->style->flags.named.at("hhea_use_custom"));
    EXPECT_TRUE(t->style->flags.named.at("OS2UseTypoMetrics"));
    EXPECT_EQ(t->style->values.at("__round_coordinates"), 0);

    // The tenth digit completes the set, and the master's values now replace the text that the
    // source dictionary still holds.
    f.m().panose.push_back(3);
    // Only the value 1 switches rounding on in the font data; 0 and 2 are both stored as 0. Each
    // pass uses a new target so that no earlier value is left over.
    for (const int rounding : {0, 1, 2}) {
        f.impl->roundCoordinates = rounding;
        auto u = target();
        f.handle.store_font_info(u.get());
        EXPECT_EQ(u->style->values.at("__round_coordinates"), rounding == 1 ? 1 : 0);
        EXPECT_EQ(u->style->names.dict.at("panose"), "2 11 6 3 5 4 2 2 4 3");
    }
}
