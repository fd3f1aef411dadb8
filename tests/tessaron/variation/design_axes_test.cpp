// Design axes: the three coordinate spaces, avar maps, width classes, named values, normalised
// positions and the short-name registry.
#include "tessaron/core/Axes.h"

#include <gtest/gtest.h>

namespace {

// Checks how a design axis converts between design values, normalised values and mapped values,
// and how axes get their two-letter names. The weight axis made here, 100 to 900 with default 400,
// is the common fixture; its default is set before buildMap because the map takes its middle entry
// from it. Later tests put such axes into an Axes object, whose registry of short names grows with
// each request, so the order of requests affects the answers.
ts::Axis weight()
{
    ts::Axis a("Weight", "", "wght", 100, 900);
    a.defaultValue = 400;
    a.buildMap();
    return a;
}

} // namespace

TEST(DesignAxis, NormalisedAndDesignValues)
{
    const ts::Axis a = weight();
    struct Case { double design, normalised; };
    // Each side of the default has its own scale: 250 is (250 - 400) / 300 = -0.5 and 650 is (650
    // - 400) / 500 = 0.5. Values outside the range are held at -1 and 1.
    for (const Case& c : {Case{400, 0}, Case{250, -0.5}, Case{650, 0.5}, Case{50, -1}, Case{1000, 1}, Case{100, -1}})
        EXPECT_DOUBLE_EQ(a.normalized(c.design), c.normalised) << c.design;
    // The way back is not clamped: 2 gives 400 + 2 * 500 = 1400.
    for (const Case& c : {Case{250, -0.5}, Case{650, 0.5}, Case{1400, 2}, Case{400, 0}})
        EXPECT_DOUBLE_EQ(a.value(c.normalised), c.design) << c.normalised;

    // The default is tested first, so a default at the minimum normalises to 0, not -1.
    const ts::Axis low("Weight", "", "wght", 100, 900);
    EXPECT_DOUBLE_EQ(low.normalized(100), 0);
    EXPECT_DOUBLE_EQ(low.normalized(500), 0.5);
    // With minimum, default and maximum all 5 there is no span to divide by, so only the side on
    // which the value lies counts.
    ts::Axis flat("Flat", "", "flat", 5, 5);
    EXPECT_DOUBLE_EQ(flat.normalized(4), -1);
    EXPECT_DOUBLE_EQ(flat.normalized(6), 1);
}

TEST(DesignAxis, RangeAndAvarMap)
{
    ts::Axis a = weight();
    // A reversed range is stored as given, not swapped, and the default 400 ends up at the stored
    // maximum, 300.
    a.setRange(500, 300);
    EXPECT_DOUBLE_EQ(a.minValue, 500);
    EXPECT_DOUBLE_EQ(a.maxValue, 300);
    EXPECT_DOUBLE_EQ(a.defaultValue, 300);

    ts::Axis b = weight();
    // The map is completed with entries for -1, 0 and 1, and the target is kept as a design value:
    // 0.25 becomes 400 + 0.25 * 500 = 525.
    b.setMap({{0.5, 0.25}});
    EXPECT_EQ(b.avarMap, (std::vector<ts::ValuePair>{{-1, 100}, {0, 400}, {0.5, 525}, {1, 900}}));
    // Halfway between the entries 0.5 to 525 and 1 to 900 lies 712.5; keys beyond the ends take
    // the end values.
    EXPECT_DOUBLE_EQ(b.avarValue(0.75), 712.5);
    EXPECT_DOUBLE_EQ(b.avarValue(-2), 100);
    EXPECT_DOUBLE_EQ(b.avarValue(5), 900);
    // Equal neighbouring keys are stepped over.
    b.avarMap = {{-1, 100}, {0, 400}, {0, 450}, {1, 900}};
    // The second entry for 0 starts the segment, so the result is halfway from 450 to 900.
    EXPECT_DOUBLE_EQ(b.avarValue(0.5), 675);
    b.buildMap();
    EXPECT_DOUBLE_EQ(b.avarValue(0.5), b.value(0.5));
}

TEST(DesignAxis, WidthClasses)
{
    struct Case { double in, out; };
    for (const Case& c : {Case{100, 5}, Case{40, 1}, Case{175, 8.5}, Case{250, 9}, Case{62.5, 2}, Case{150, 8}})
        EXPECT_DOUBLE_EQ(ts::Axis::mapWidth(c.in), c.out) << c.in;
    // Between the listed widths the class is interpolated: 100 is class 5 and 112.5 is class 6, so
    // 102 gives 5 + 2 / 12.5 = 5.16.
    EXPECT_NEAR(ts::Axis::mapWidth(102), 5.16, 1e-12);
    // The two directions do not undo each other at the low end: a width of 40 goes to class 1, but
    // class 1 comes back as 25.
    for (const Case& c : {Case{5, 100}, Case{4.5, 93.75}, Case{1, 25}, Case{9.5, 200}, Case{1.5, 56.25}})
        EXPECT_DOUBLE_EQ(ts::Axis::unMapWidth(c.in), c.out) << c.in;
}

TEST(DesignAxis, NamedValues)
{
    ts::Axis a = weight();
    EXPECT_EQ(a.getInstance(400), -1);
    for (double v : {300.0, 700.0}) {
        ts::AxisInstance i;
        i.init(v);
        i.name = v == 300 ? "Light" : "Bold";
        a.instances.push_back(i);
    }
    struct Case { double v; int index; };
    // Without ranges the nearer value wins, and the midpoint 500 between 300 and 700 goes to the
    // lower one.
    for (const Case& c : {Case{450, 0}, Case{500, 0}, Case{550, 1}, Case{100, 0}, Case{900, 1}})
        EXPECT_EQ(a.getInstance(c.v), c.index) << c.v;
    EXPECT_EQ(a.getInstanceName(450), "Light");
    a.instances[0].flags = 2;
    EXPECT_EQ(a.getInstanceName(450), "");
    // A range decides over the midpoint, for the neighbour too.
    a.instances[1].rangeMin = 600;
    // 550 is nearer to 700 but lies below that instance's range, and the bound 600 itself still
    // belongs to the lower neighbour.
    EXPECT_EQ(a.getInstance(550), 0);
    EXPECT_EQ(a.getInstance(600), 0);
    EXPECT_EQ(a.getInstance(601), 1);

    a.instances[0].value = 400;
    // The match allows for a small difference: 0.0009 is accepted, 0.002 is not.
    EXPECT_EQ(a.findInstance(400.0009), 0);
    EXPECT_EQ(a.findInstance(400.002), -1);
}

TEST(DesignAxes, NormalisingPositions)
{
    ts::Axes axes;
    std::vector<double> out{9};
    EXPECT_FALSE(axes.normalizePosition(out, {1}));
    axes.axes.push_back(weight());
    axes.axes.emplace_back("Width", "", "wdth", 50, 200);
    axes.axes.back().defaultValue = 100;
    axes.axes.back().buildMap();
    // A position with fewer values than axes fails and also empties the output; one with more
    // succeeds and the surplus is dropped.
    EXPECT_FALSE(axes.normalizePosition(out, {400}));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(axes.normalizePosition(out, {650, 50, 7}));
    EXPECT_EQ(out, (std::vector<double>{0.5, -1}));

    ts::Master m("m", 1, {250, 150, 3});
    m.normalizePosition(axes);
    // Unlike the output above, a master keeps its surplus value 3 unchanged behind the normalised
    // ones.
    EXPECT_EQ(m.normalizedPosition, (std::vector<double>{-0.5, 0.5, 3}));
    EXPECT_EQ(axes.findAxisName("WIDTH"), 1);
    EXPECT_EQ(axes.findAxisName("Grade"), -1);
}

TEST(AxisShortNames, KnownWordsHintsAndCollisions)
{
    ts::Axes axes;
    struct Case { const char* name; const char* hint; const char* expected; };
    const Case cases[] = {
        {"Weight", "", "wt"},   {"WIDTH", "", "wd"},  {"Optical", "", "op"},
        {"X-Height", "", "xh"}, {"\xE3\x82\xA6\xE3\x82\xA8\xE3\x82\xA4\xE3\x83\x88", "", "wt"},
        {"WEIGHT", "", "wt"},   {"Grade", "", "gr"},  {"Grain", "", "ga"},
        {"Custom", "XOPQ", "XO"}, {"wt", "", "wt"},   {"X", "", "x"},
    };
    // All cases share one registry, so their order matters: Grade takes "gr", and Grain after it
    // has to move on to "ga".
    for (const Case& c : cases)
        EXPECT_EQ(axes.makeShortName(c.name, c.hint), c.expected) << c.name;
    EXPECT_EQ(axes.shortToName.count("x"), 0u) << "names of up to two bytes are not registered";
    EXPECT_EQ(axes.nameToShort.at("weight"), "wt");
    // The Japanese name has no ASCII letters to try pairs of, so it takes "wt" over "weight".
    EXPECT_EQ(axes.shortToName.at("wt"), "\xE3\x82\xA6\xE3\x82\xA8\xE3\x82\xA4\xE3\x83\x88");

    ts::Axes hinted;
    EXPECT_EQ(hinted.makeShortName("Grade", "grad"), "gr");
    // Non-ASCII letters give no pairs to try: the first two characters are taken, even when taken.
    ts::Axes cjk;
    EXPECT_EQ(cjk.makeShortName("\xE5\xA4\xAA\xE3\x81\x95", ""), "\xE5\xA4\xAA\xE3\x81\x95");
    EXPECT_EQ(cjk.makeShortName("\xE5\xA4\xAA\xE3\x81\x95\xE3\x81\x95", ""), "\xE5\xA4\xAA\xE3\x81\x95");
    EXPECT_EQ(cjk.makeShortName("\xE5\xB9\x85", ""), "wd");
    // Invalid UTF-8 falls back to bytes.
    ts::Axes bytes;
    EXPECT_EQ(bytes.makeShortName("AB\xFF\xFEZ", ""), "ab");

    // All pairs taken: the last letter doubled is used.
    ts::Axes full;
    // Every pair that "Abb" could offer is occupied beforehand, "bb" included, so the last resort
    // may return a name already in use.
    full.shortToName = {{"ab", "x"}, {"aa", "x"}, {"ba", "x"}, {"bb", "x"}};
    EXPECT_EQ(full.makeShortName("Abb", ""), "bb");
}

TEST(AxisShortNames, AxesFindAndFixTheirShortNames)
{
    ts::Axes axes;
    axes.axes.push_back(weight());
    axes.axes.emplace_back("Grade");
    EXPECT_EQ(axes.findAxisShortName("WT"), 0);
    // The lookup registers a short name for the axis but leaves the axis's own field empty;
    // checkShortName is what fills it, and only when it is empty.
    EXPECT_TRUE(axes.axes[0].shortName.empty());
    EXPECT_EQ(axes.nameToShort.count("weight"), 1u);
    EXPECT_EQ(axes.findAxisShortName("zz"), -1);
    axes.checkShortName(1);
    EXPECT_EQ(axes.axes[1].shortName, "gr");
    axes.axes[1].shortName = "gx";
    axes.checkShortName(1);
    EXPECT_EQ(axes.axes[1].shortName, "gx");
    EXPECT_EQ(axes.axes[1].getShortName(axes), "gx");
}
