// Readable style names given to the masters of a variable font: from the style attributes, from
// the coordinates of registered axes, from named instances, and the location name when nothing
// fits.
#include "tessaron/variation/Fvar.h"
#include "tessaron/variation/Stat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct AxisSpec {
    const char* name;
    const char* shortName;
    const char* tag;
    double minValue, defaultValue, maxValue;
};

ot::tFvar record(std::initializer_list<AxisSpec> specs)
{
    ot::tFvar f;
    for (const AxisSpec& s : specs) {
        f.axes.axes.emplace_back(s.name, s.shortName, s.tag, s.minValue, s.maxValue);
        f.axes.axes.back().defaultValue = s.defaultValue;
        f.axes.axes.back().buildMap();
        f.axes.axisOrder.push_back(int32_t(f.axes.axisOrder.size()));
    }
    f.axes.elidedFallbackName = "Regular";
    return f;
}

// A master at a normalised position, named by its location as the glyph-variations reader names it.
void addMaster(ot::tFvar& f, const ts::DesignPosition& normalized)
{
    const std::string name = f.axes.masterName(normalized, 2);
    f.axes.masters.emplace_back(name, f.axes.masters.size() + 1, normalized);
    f.axes.masters.back().normalizedPosition = normalized;
}

std::vector<std::string> namesOf(const ot::tFvar& f)
{
    std::vector<std::string> out;
    for (const ts::Master& m : f.axes.masters)
        out.push_back(m.name);
    return out;
}

ts::AxisInstance value(const char* name, double v, uint32_t flags)
{
    ts::AxisInstance i;
    i.init(v);
    i.name = name;
    i.flags = flags;
    return i;
}

const AxisSpec kWeight{"Weight", "wt", "wght", 100, 400, 900};
const AxisSpec kWidth{"Width", "wd", "wdth", 75, 100, 100};

} // namespace

TEST(ReadableNames, WordsOfWeightAndWidth)
{
    ot::tFvar f = record({kWeight, kWidth});
    addMaster(f, {0, 0});
    addMaster(f, {1, 0});
    addMaster(f, {0.6, -1});
    addMaster(f, {-1, 0});
    std::map<std::string, std::string> names;
    f.buildLayerNames(nullptr, names);

    EXPECT_EQ(namesOf(f), (std::vector<std::string>{"Regular", "Black", "CondensedBold", "Thin"}));
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(names[":wt=700,wd=75"], "CondensedBold");
    EXPECT_EQ(names[":wt=400,wd=100"], "Regular");
    const ts::Master& cb = f.axes.masters[2];
    EXPECT_EQ(cb.spacedName, "Condensed Bold") << "the width word comes first";
    EXPECT_EQ(cb.weightWord, "Bold");
    EXPECT_EQ(cb.widthWord, "Condensed");
    EXPECT_DOUBLE_EQ(cb.weightClass, 700);
    EXPECT_DOUBLE_EQ(cb.widthClass, 3);
    EXPECT_TRUE(cb.hasStyleName);
    EXPECT_EQ(cb.position, (ts::DesignPosition{700, 75}));
}

TEST(ReadableNames, EndsOfTheWordScales)
{
    ot::tFvar f = record({{"Weight", "wt", "wght", 1, 400, 1000}});
    addMaster(f, {-1});
    std::map<std::string, std::string> names;
    f.buildLayerNames(nullptr, names);
    EXPECT_EQ(f.axes.masters[0].name, "Hairline");
    EXPECT_DOUBLE_EQ(f.axes.masters[0].weightClass, 1);
}

TEST(ReadableNames, ATakenNameLeavesTheLocationName)
{
    ot::tFvar f = record({kWeight});
    addMaster(f, {0.6});
    addMaster(f, {0.58}); // 690: also Bold
    std::map<std::string, std::string> names;
    f.buildLayerNames(nullptr, names);
    EXPECT_EQ(namesOf(f), (std::vector<std::string>{"Bold", ":wt=690"}));
    EXPECT_EQ(names[":wt=690"], ":wt=690");
    EXPECT_EQ(f.axes.masters[1].spacedName, ":wt=690");
}

TEST(ReadableNames, OpticalSizeWordAndItalic)
{
    // u = (v - 8) * 60 / 60 + 12
    ot::tFvar f = record({{"Optical size", "op", "opsz", 8, 8, 68}, {"Italic", "it", "ital", 0, 0, 1}});
    addMaster(f, {0.1, 0});  // 14: u = 18
    addMaster(f, {0, 1});    // 8: u = 12, Text, which is not written
    addMaster(f, {1, 0});    // 68: u = 72
    std::map<std::string, std::string> names;
    f.buildLayerNames(nullptr, names);
    EXPECT_EQ(namesOf(f), (std::vector<std::string>{"18", "Italic", "Display"}));
    EXPECT_EQ(f.axes.masters[0].extraWords, "18");
    EXPECT_EQ(f.axes.masters[1].slopeWord, "Italic");
    EXPECT_EQ(f.axes.masters[1].extraWords, "");
}

TEST(ReadableNames, UnregisteredAxisAndNamedInstance)
{
    ot::tFvar f = record({kWeight, {"Grade", "gr", "GRAD", 0, 0, 100}});
    f.axes.instances.emplace_back("Grade Half", ts::DesignPosition{400, 50});
    addMaster(f, {0, 0});   // at the grade's minimum
    addMaster(f, {0, 0.3}); // strictly inside, no instance
    addMaster(f, {0, 0.5}); // the named instance
    addMaster(f, {0, 1});   // at the maximum, but Regular is taken
    std::map<std::string, std::string> names;
    f.buildLayerNames(nullptr, names);
    EXPECT_EQ(namesOf(f), (std::vector<std::string>{"Regular", ":wt=400,gr=30", "GradeHalf", ":wt=400,gr=100"}));
    EXPECT_EQ(f.axes.masters[2].spacedName, "Grade Half");
}

TEST(ReadableNames, StyleAttributeValues)
{
    ot::tFvar f = record({kWeight, kWidth});
    ts::Axis& wght = f.axes.axes[0];
    wght.instances = {value("Thin", 100, 0), value("Regular", 400, 2), value("Fett", 700, 0), value("Heavy", 800, 0),
                      value("Black", 900, 0)};
    f.axes.axes[1].instances = {value("Condensed", 75, 0), value("Normal", 100, 2)};
    f.axes.elidedFallbackName = "Book";
    addMaster(f, {0, 0});   // every value elidable: the fallback name
    addMaster(f, {0.6, 0}); // a name the weight words do not know: its value is the class
    addMaster(f, {0.8, 0}); // a known word: its class
    addMaster(f, {1, -1});
    addMaster(f, {0.5, 0}); // 650, between two values: Fett's range holds it, but Fett is taken
    ot::tStat stat;
    std::map<std::string, std::string> names;
    f.buildLayerNames(&stat, names);

    EXPECT_EQ(namesOf(f), (std::vector<std::string>{"Book", "Fett", "Heavy", "BlackCondensed", "SemiBold"}));
    EXPECT_EQ(f.axes.masters[0].spacedName, "Book");
    EXPECT_DOUBLE_EQ(f.axes.masters[1].weightClass, 700);
    EXPECT_DOUBLE_EQ(f.axes.masters[2].weightClass, 900);
    EXPECT_EQ(f.axes.masters[3].spacedName, "Black Condensed") << "in the order of the axes";
    EXPECT_DOUBLE_EQ(f.axes.masters[3].widthClass, 3);
    EXPECT_DOUBLE_EQ(f.axes.masters[4].weightClass, 650) << "from the word stage";

    // An axis without values ends the stage: the words name the master.
    f.axes.axes[1].instances.clear();
    addMaster(f, {0.6, -1});
    names.clear();
    f.buildLayerNames(&stat, names);
    EXPECT_EQ(f.axes.masters.back().name, "CondensedBold");

    // Without the table the same record is named by words.
    ot::tFvar g = record({kWeight, kWidth});
    g.axes.axes[0].instances = wght.instances;
    addMaster(g, {0.6, 0});
    std::map<std::string, std::string> plain;
    g.buildLayerNames(nullptr, plain);
    EXPECT_EQ(g.axes.masters[0].name, "Bold");
}
