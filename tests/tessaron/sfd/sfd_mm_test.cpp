// Multiple-master sets of SFD fonts as read: counts, axes, maps, named instances, programs and masters.
#include "sfd_test_support.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

using fontforge_sfd::MMSet;
using fontforge_sfd::SfdParserImpl;
using fontforge_sfd::SplineFont;

namespace {

// Feeds small SFD texts to the reader and checks the multiple-master set that comes out. Most
// cases go through Read, which leaves the raw SplineFont to look at; two go through
// sfdtest::readText instead, which yields a package of the font model. A text is kHead, then the
// MM keywords, then any masters after BeginMMFonts, then EndSplineFont. Order matters in it:
// MMCounts creates the set that the other keywords fill, and a MacName belongs to the instance or
// axis map named last before it. Tests keep raw pointers taken from the font, so the Read must
// stay in scope while they are used.
struct Read {
    SfdParserImpl reader;
    SplineFont font;
    // Differs from the 1 that the masters test expects of a successful read.
    int result = -1;

    explicit Read(const std::string& text)
    {
        reader.setInput(text);
        result = reader.SFDRead(font);
    }
};

// Ends in a line feed so that a keyword can follow directly. Cases that put a second FontName
// after the keywords show by its value that the reader found its place again.
const char* const kHead = "SplineFontDB: 3.2\nFontName: TestMM\n";

// One embedded font with a single glyph, stored at index 0 whatever its name. It closes with
// EndSubSplineFont, so the outer font goes on and needs its own EndSplineFont.
std::string master(const char* name, const char* glyph)
{
    return std::string("FontName: ") + name + "\nAscent: 800\nDescent: 200\nBeginChars: 256 1\n" +
           "StartChar: " + glyph + "\nEncoding: 65 65 0\nWidth: 500\nEndChar\nEndChars\nEndSubSplineFont\n";
}

} // namespace

TEST(SfdMultipleMaster, CountsWithoutAppleValuesMakeAPlainSet)
{
    Read r(std::string(kHead) + "MMCounts: 2 1\nMMAxis: Weight\nMMPositions: 0 1\nMMWeights: 0.25 0.75\n"
                                "EndSplineFont\n");
    const MMSet* mm = r.font.mm;
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->instance_count, 2);
    EXPECT_EQ(mm->axis_count, 1);
    EXPECT_FALSE(mm->apple);
    // MMCounts gives only two numbers here; the missing Apple flag and named-instance count must
    // act as zero.
    EXPECT_EQ(mm->named_instance_count, 0);
    EXPECT_TRUE(mm->named_instances.empty());
    // Both master slots exist from the counts alone, as the text has no BeginMMFonts.
    EXPECT_EQ(mm->instances.size(), 2u);
    ASSERT_EQ(mm->axes.size(), 1u);
    EXPECT_EQ(mm->axes[0], "Weight");
    EXPECT_EQ(mm->positions, (std::vector<double>{0, 1}));
    EXPECT_EQ(mm->default_weights, (std::vector<double>{0.25, 0.75}));
}

TEST(SfdMultipleMaster, AxisMapsGiveTheDesignRangeAfterTheMasters)
{
    // The default is the design at blend 0. In the first map 0=>100 makes it equal to the minimum;
    // in the second the blends run from -1 to 1, so 0=>400 puts it between 100 and 900.
    struct Case {
        const char* counts;
        const char* map;
        double min, def, max;
    } cases[] = {
        {"2 1 0 0", "0 3 0=>100 0.5=>400 1=>900", 100, 100, 900},
        {"2 1 1 0", "0 3 -1=>100 0=>400 1=>900", 100, 400, 900},
        // A later point of the same blend wins; an "=" without ">" still joins the pair.
        {"2 1 0 0", "0 3 0=>100 1=>800 1=900", 100, 100, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        // BeginMMFonts counts the default font too, hence 3 for two masters. No master is checked
        // here; they are present so that the range is looked at after a whole set has been read.
        Read r(std::string(kHead) + "MMCounts: " + c.counts + "\nMMAxis: Weight\nMMAxisMap: " + c.map +
               "\nBeginMMFonts: 3 0\n" + master("M0", "A") + master("M1", "A") + master("Normal", "A") +
               "EndSplineFont\n");
        const MMSet* mm = r.font.mm;
        ASSERT_NE(mm, nullptr);
        ASSERT_EQ(mm->axismaps.size(), 1u);
        // Repeated blends are counted, not merged: the third map still has 3 points although two
        // of them are at blend 1.
        EXPECT_EQ(mm->axismaps[0].points, 3);
        EXPECT_EQ(mm->axismaps[0].min, c.min);
        EXPECT_EQ(mm->axismaps[0].def, c.def);
        EXPECT_EQ(mm->axismaps[0].max, c.max);
    }
}

TEST(SfdMultipleMaster, MastersAndTheDefaultFontAreReadIntoTheSet)
{
    // The first two fonts fill the instances in order and the last one becomes the default font.
    // Each has a different glyph name, so a mix-up of the three would show.
    Read r(std::string(kHead) + "MMCounts: 2 1 0 0\nMMAxis: Weight\nMMPositions: 0 1\n"
                                "BeginMMFonts: 3 0\n" +
           master("Light", "A") + master("Bold", "B") + master("Regular", "C") + "EndSplineFont\n");
    ASSERT_EQ(r.result, 1);
    MMSet* mm = r.font.mm;
    ASSERT_NE(mm, nullptr);
    ASSERT_EQ(mm->instances.size(), 2u);
    EXPECT_EQ(mm->instances[0]->font_name, "Light");
    EXPECT_EQ(mm->instances[1]->font_name, "Bold");
    EXPECT_EQ(mm->normal.font_name, "Regular");
    // The back pointers are compared by identity: masters and default font must point to this very
    // set, not to a copy.
    EXPECT_EQ(mm->instances[0]->mm, mm);
    EXPECT_EQ(mm->normal.mm, mm);
    // A master keeps no encoding of its own.
    EXPECT_EQ(mm->instances[0]->encoding_map, nullptr);
    // The glyph vector can hold null entries, so both the size and the pointer are checked before
    // the name is read.
    ASSERT_GE(mm->instances[1]->glyphs.size(), 1u);
    ASSERT_NE(mm->instances[1]->glyphs[0], nullptr);
    EXPECT_EQ(mm->instances[1]->glyphs[0]->name, "B");
    ASSERT_NE(mm->normal.glyphs[0], nullptr);
    EXPECT_EQ(mm->normal.glyphs[0]->name, "C");
}

TEST(SfdMultipleMaster, AppleNamesGoToTheCurrentInstanceOrAxis)
{
    // Instance 1 is current for the first two names, then axis 1 for the third. Instance 7 is
    // beyond the count of 2, so after it nothing is current and "Lost" must be dropped rather than
    // go to the earlier target.
    Read r(std::string(kHead) + "MMCounts: 2 2 1 2\nMMAxis: Weight Width\n"
                                "MMNamedInstance: 1 0.5 0.25\n"
                                "MacName: 0 0 4 \"Semi\"\nMacName: 0 1 3 \"\\351t\"\n"
                                "MMAxisMap: 1 2 0=>50 1=>150\n"
                                "MacName: 0 0 5 \"Width\"\n"
                                "MMNamedInstance: 7 1 1\nMacName: 0 0 4 \"Lost\"\n"
                                "EndSplineFont\n");
    const MMSet* mm = r.font.mm;
    ASSERT_NE(mm, nullptr);
    EXPECT_TRUE(mm->apple);
    ASSERT_EQ(mm->named_instances.size(), 2u);
    EXPECT_EQ(mm->named_instances[1].coords, (std::vector<double>{0.5, 0.25}));
    ASSERT_EQ(mm->named_instances[1].names.size(), 2u);
    EXPECT_EQ(mm->named_instances[1].names.front().name, "Semi");
    EXPECT_EQ(mm->named_instances[1].names.back().lang, 1);
    // The octal escape \351 is 3*64 + 5*8 + 1 = 233, or 0xE9. The name keeps it as that single
    // byte and is not turned into UTF-8.
    EXPECT_EQ(mm->named_instances[1].names.back().name, "\xe9t");
    // Together with the exact sizes checked for instance 1 and axis 1, this shows that "Lost"
    // landed nowhere.
    EXPECT_TRUE(mm->named_instances[0].names.empty());
    ASSERT_EQ(mm->axismaps[1].axis_names.size(), 1u);
    EXPECT_EQ(mm->axismaps[1].axis_names.front().name, "Width");
    // Only the right side of each blend=>design pair goes here, so 0=>50 1=>150 gives 50 and 150.
    EXPECT_EQ(mm->axismaps[1].designs, (std::vector<double>{50, 150}));
    EXPECT_TRUE(mm->axismaps[0].axis_names.empty());
}

TEST(SfdMultipleMaster, SubroutinesKeepTheirLinesWithoutTheLastLineFeed)
{
    Read r(std::string(kHead) + "MMCounts: 2 1\nMMCDV:\n{ 1 index 1 sub }\nexch pop\nEndMMSubroutine\n"
                                "MMNDV: first\nsecond\nEndMMSubroutine\nFontName: After\nEndSplineFont\n");
    const MMSet* mm = r.font.mm;
    ASSERT_NE(mm, nullptr);
    // The text begins on the line after the keyword, and the line feed before EndMMSubroutine is
    // cut off.
    EXPECT_EQ(mm->cdv, "{ 1 index 1 sub }\nexch pop");
    // When text follows the keyword on the same line, the space after the colon is part of it.
    EXPECT_EQ(mm->ndv, " first\nsecond");
    // Shows that reading goes on with ordinary keywords after the end marker.
    EXPECT_EQ(r.font.font_name, "After");
}

TEST(SfdMultipleMaster, KeywordsWithoutASetOrOutOfRangeReadNothing)
{
    // No MMCounts has been read, so there is no set to fill. The values must still be consumed, or
    // FontName would not be found.
    Read before(std::string(kHead) + "MMWeights: 0.5 0.5\nMMAxisMap: 0 1 0=>1\nFontName: Kept\nEndSplineFont\n");
    EXPECT_EQ(before.font.mm, nullptr);
    EXPECT_EQ(before.font.font_name, "Kept");

    // Each line has one count out of range: too many instances, too many axes, a negative instance
    // count and a negative named-instance count. The whole set is refused, and the MMPositions
    // that follows then meets no set either.
    const char* const hostile[] = {"MMCounts: 2000000000 1\n", "MMCounts: 2 100000\n", "MMCounts: -1 1\n",
                                   "MMCounts: 2 1 0 -5\n"};
    for (const char* counts : hostile) {
        SCOPED_TRACE(counts);
        Read r(std::string(kHead) + counts + "MMPositions: 0 1\nFontName: Kept\nEndSplineFont\n");
        EXPECT_EQ(r.font.mm, nullptr);
        EXPECT_EQ(r.font.font_name, "Kept");
    }

    // Indexes beyond the counts read and drop their values.
    Read r(std::string(kHead) + "MMCounts: 2 1\nMMAxisMap: 5 2 0=>1 1=>2\nMMAxisMap: -1 100000000 0=>1\n"
                                "MMNamedInstance: 0 3\nMacName: 0 0 1 \"x\"\nFontName: Kept\nEndSplineFont\n");
    // The counts themselves are fine, so the set stays and only the entries with a bad index are
    // lost.
    ASSERT_NE(r.font.mm, nullptr);
    // Neither 5 nor -1 may be bent to axis 0. The second map also claims 100000000 points but
    // gives one pair, and reading must still reach FontName.
    EXPECT_EQ(r.font.mm->axismaps[0].points, 0);
    EXPECT_EQ(r.font.font_name, "Kept");
}

TEST(SfdMultipleMaster, AxisTags)
{
    // Known names match in either case, but only as a whole: "Optical" is opsz, while "Optical
    // Size" falls back to its first four letters in lower case, opti. A name shorter than four
    // letters is not padded.
    const std::pair<const char*, const char*> cases[] = {{"Weight", "wght"},   {"WIDTH", "wdth"},
                                                         {"Optical", "opsz"},  {"Optical Size", "opti"},
                                                         {"Contrast", "cont"}, {"x", "x"},
                                                         {"Slant", "slnt"},    {"Italic", "ital"}};
    for (const auto& c : cases)
        EXPECT_EQ(fontforge_sfd::makeAxisTag(c.first), c.second) << c.first;
}

namespace {

// Gives each glyph a square outline. Encoding, index and width follow the position in the list,
// not the name: for {"A", "C"} the C gets code 66, index 1 and width 500. B of one master and C of
// another thus share a slot, and only the name tells them apart. FontName and FullName are equal,
// so a check on the name holds whichever of them is used.
std::string outlineMaster(const char* name, const std::vector<const char*>& glyphs)
{
    std::string s = std::string("FontName: ") + name + "\nFullName: " + name + "\nAscent: 800\nDescent: 200\n" +
                    "BeginChars: 256 " + std::to_string(glyphs.size()) + "\n";
    int i = 0;
    for (const char* g : glyphs) {
        s += std::string("StartChar: ") + g + "\nEncoding: " + std::to_string(65 + i) + " " + std::to_string(65 + i) +
             " " + std::to_string(i) + "\nWidth: " + std::to_string(400 + 100 * i) +
             "\nFore\nSplineSet\n0 0 m 1\n 0 100 l 1\n 100 100 l 1\n 100 0 l 1\n 0 0 l 1\nEndSplineSet\nEndChar\n";
        ++i;
    }
    return s + "EndChars\nEndSubSplineFont\n";
}

} // namespace

TEST(SfdMultipleMaster, SetsBecomeAxesMastersInstancesAndMasterLayers)
{
    // Named instances and their absence take different paths to the instance list, so the same
    // masters are read once with each.
    for (const bool withNamed : {false, true}) {
        SCOPED_TRACE(withNamed);
        // With names, instance 0 lies at 650 and has a name in language 2 only, while instance 1
        // lies at 300 and has none.
        const std::string text = std::string(kHead) + "MMCounts: 2 1 1 " + (withNamed ? "2" : "0") +
               "\nMMAxis: Weight\nMMPositions: 0 1\nMMAxisMap: 0 3 -1=>300 0=>400 1=>900\n" +
               (withNamed ? "MMNamedInstance: 0 650\nMacName: 0 2 6 \"Demi-g\"\nMMNamedInstance: 1 300\n" : "") +
               "BeginMMFonts: 3 0\n" + outlineMaster("Light", {"A", "B"}) + outlineMaster("Bold", {"A", "C"}) +
               outlineMaster("Regular", {"A"}) + "EndSplineFont\n";
        auto pkg = sfdtest::readText(text);
        ASSERT_NE(pkg, nullptr);
        const ts::Axes& axes = pkg->style->axes;
        ASSERT_EQ(axes.axes.size(), 1u);
        EXPECT_EQ(axes.axes[0].name, "Weight");
        EXPECT_EQ(axes.axes[0].type, "wght");
        // The range comes from the axis map: -1=>300, 0=>400 and 1=>900 are minimum, default and
        // maximum.
        EXPECT_EQ(axes.axes[0].minValue, 300);
        EXPECT_EQ(axes.axes[0].defaultValue, 400);
        EXPECT_EQ(axes.axes[0].maxValue, 900);
        ASSERT_EQ(axes.masters.size(), 3u);
        const char* names[] = {"Light", "Bold", "Regular"};
        // Light at position 0 is expected at the low end of the design range and Bold at position
        // 1 at the high end. The default font has no entry in MMPositions and takes the default,
        // 400.
        const double at[] = {300, 900, 400};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(axes.masters[i].name, names[i]);
            // The pen colour is the master's place in the list, counted from 1.
            EXPECT_EQ(axes.masters[i].penColor, uint64_t(i + 1));
            ASSERT_EQ(axes.masters[i].position.size(), 1u);
            EXPECT_EQ(axes.masters[i].position[0], at[i]);
        }
        EXPECT_EQ(axes.defaultLayerName, "Regular");
        if (withNamed) {
            // The instance without names makes none; a name in another language stands in for English.
            ASSERT_EQ(axes.instances.size(), 1u);
            EXPECT_EQ(axes.instances[0].name, "Demi-g");
            // The 650 is taken over as a design value and does not pass through the axis map.
            EXPECT_EQ(axes.instances[0].position, ts::DesignPosition({650}));
        } else {
            // Without named instances each master, the default font included, gives one instance
            // in the same order.
            ASSERT_EQ(axes.instances.size(), 3u);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(axes.instances[i].name, names[i]);
        }
        EXPECT_EQ(pkg->style->masterNames.size(), 3u);
        EXPECT_EQ(pkg->font->masterKernings.size(), 3u);

        // Glyphs in first-met order, one invisible layer per master that has them.
        std::vector<std::string> order;
        for (const ts::Glyph* g : pkg->font->glyphs)
            order.push_back(g->name);
        // Light brings A and B, Bold adds C, and the A of Bold and Regular must not be listed
        // again.
        EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
        // Collects the names of the master layers in their order and leaves out other layers. It
        // checks on the way that each one found is hidden.
        auto masterLayers = [](const ts::Glyph* g) {
            std::vector<std::string> out;
            for (const ts::Layer& l : g->tsData()->layers)
                if (l.name == "Light" || l.name == "Bold" || l.name == "Regular") {
                    out.push_back(l.name);
                    EXPECT_FALSE(l.visible) << l.name;
                }
            return out;
        };
        EXPECT_EQ(masterLayers(pkg->glyph("A")), (std::vector<std::string>{"Light", "Bold", "Regular"}));
        EXPECT_EQ(masterLayers(pkg->glyph("B")), (std::vector<std::string>{"Light"}));
        EXPECT_EQ(masterLayers(pkg->glyph("C")), (std::vector<std::string>{"Bold"}));
        const ts::Layer* boldC = pkg->glyph("C")->findLayer("Bold");
        ASSERT_NE(boldC, nullptr);
        EXPECT_TRUE(boldC->hasAdvanceWidth);
        // C is the second glyph of Bold, so its width is 400 + 100 * 1.
        EXPECT_EQ(boldC->advanceWidth, 500);
        // The last point of the square repeats the first and must close the contour, not start
        // another.
        EXPECT_EQ(pkg->glyph("A")->findLayer("Bold")->countContours(), 1);
    }
}

TEST(SfdMultipleMaster, MastersReadNoSetOfTheirOwn)
{
    // A set inside a master would nest without end and be lost under the master's back pointer.
    Read r(std::string(kHead) + "MMCounts: 1 1\nMMAxis: Weight\nBeginMMFonts: 2 0\n" +
           "MMCounts: 1 1\nMMAxis: Nested\nBeginMMFonts: 2 0\n" + master("M0", "A") + master("N", "A") +
           "EndSplineFont\n");
    // The inner MM lines stand at the head of the first master and are passed over there. The two
    // fonts that follow then fill the outer set, M0 as its instance and N as its default font.
    MMSet* mm = r.font.mm;
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->instances[0]->font_name, "M0");
    EXPECT_EQ(mm->instances[0]->mm, mm);
    EXPECT_EQ(mm->normal.font_name, "N");
    // Would read "Nested" if the inner MMAxis had been applied to the outer set.
    EXPECT_EQ(mm->axes[0], "Weight");
}

TEST(SfdMultipleMaster, FuzzRegressionsOpen)
{
    const std::string dir = std::string(ORVANTA_SOURCE_DIR) + "/tests/fuzz/regressions/sfd";
    for (const char* name : {"mm-set-inside-master.sfd", "macname-other-case-loops.sfd",
                             "mm-master-subfont-glyph-matched.sfd"}) {
        SCOPED_TRACE(name);
        const std::string text = sfdtest::readFile(dir + "/" + name);
        // A missing file reads as empty text, so it is reported here and not as a parsing failure.
        ASSERT_FALSE(text.empty());
        auto pkg = sfdtest::readText(text);
        EXPECT_NE(pkg, nullptr);
    }
}
