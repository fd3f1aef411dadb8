// Design-space records: defaults after construction, deep copies, self-assignment, instance order.
#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Axes.h"

#include <gtest/gtest.h>

#include <algorithm>

using ts::Axis;
using ts::AxisInstance;
using ts::Instance;
using ts::Master;

// A new master's normalized position starts as a plain copy of its design position, {700, 100}
// here, until someone sets it. The weight and width classes start at -1, not at 0.
TEST(DesignSpaceMaster, ConstructorDefaults) {
    Master m("Bold", 2, {700.0, 100.0});
    EXPECT_EQ(m.name, "Bold");
    EXPECT_EQ(m.penColor, 2u);
    EXPECT_EQ(m.position, (ts::DesignPosition{700.0, 100.0}));
    EXPECT_EQ(m.normalizedPosition, m.position);
    EXPECT_FALSE(m.hasStyleName);
    EXPECT_EQ(m.glyphCount, 0);
    EXPECT_DOUBLE_EQ(m.weightClass, -1.0);
    EXPECT_DOUBLE_EQ(m.widthClass, -1.0);
    EXPECT_TRUE(m.weightWord.empty() && m.widthWord.empty() && m.slopeWord.empty() && m.extraWords.empty());

    // A master without coordinates is valid and leaves both position vectors empty.
    Master empty("Regular", 1, {});
    EXPECT_TRUE(empty.position.empty());
    EXPECT_TRUE(empty.normalizedPosition.empty());
}

// Every field changed here differs from its constructor default, so one forgotten by the copy or
// the assignment would read back as the default.
TEST(DesignSpaceMaster, CopyIsDeepAndAssignmentCopiesEveryField) {
    Master a("Light", 1, {300.0});
    a.normalizedPosition = {-1.0};
    a.spacedName = "note";
    a.glyphCount = 7;
    a.hasStyleName = true;
    a.widthClass = 0.25;

    // Writing into the copy's vectors must not reach the source, which holds only if each master
    // owns its coordinates.
    Master b(a);
    b.position[0] = 1.0;
    b.normalizedPosition[0] = 0.0;
    EXPECT_DOUBLE_EQ(a.position[0], 300.0);
    EXPECT_DOUBLE_EQ(a.normalizedPosition[0], -1.0);

    // The target starts with three coordinates and other values, so the assignment has to shrink
    // its vectors to one entry as well as overwrite them.
    Master c("x", 5, {1.0, 2.0, 3.0});
    c = a;
    EXPECT_EQ(c.name, "Light");
    EXPECT_EQ(c.penColor, 1u);
    EXPECT_EQ(c.position, a.position);
    EXPECT_EQ(c.normalizedPosition, a.normalizedPosition);
    EXPECT_EQ(c.spacedName, "note");
    EXPECT_EQ(c.glyphCount, 7);
    EXPECT_TRUE(c.hasStyleName);
    EXPECT_DOUBLE_EQ(c.widthClass, 0.25);
}

// Assigning through a reference keeps compilers from warning about a plain m = m. An assignment
// that cleared its vectors before copying would lose both coordinates here.
TEST(DesignSpaceMaster, SelfAssignmentKeepsEverything) {
    Master m("Bold", 2, {700.0, 50.0});
    m.normalizedPosition = {1.0, 0.0};
    m.weightWord = "t";
    Master& alias = m;
    m = alias;
    EXPECT_EQ(m.position, (ts::DesignPosition{700.0, 50.0}));
    EXPECT_EQ(m.normalizedPosition, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(m.name, "Bold");
    EXPECT_EQ(m.weightWord, "t");
    EXPECT_EQ(m.penColor, 2u);
}

// Twenty push_back calls make the vector reallocate, which copies or moves the masters already
// stored. The pen color is size() + 1 taken before the push, so index 19 has 20.
TEST(DesignSpaceMaster, VectorGrowthKeepsMasters) {
    std::vector<Master> masters;
    for (unsigned long i = 0; i < 20; ++i)
        masters.push_back(Master("m" + std::to_string(i), masters.size() + 1, {double(i)}));
    ASSERT_EQ(masters.size(), 20u);
    EXPECT_EQ(masters[19].penColor, 20u);
    EXPECT_EQ(masters[3].name, "m3");
    EXPECT_DOUBLE_EQ(masters[3].normalizedPosition[0], 3.0);
}

// The custom values are a map, copied with the rest: changing "a" in the copy leaves "1" in the
// source.
TEST(DesignSpaceInstance, DefaultsAndDeepCopy) {
    Instance i("Semibold", {600.0});
    EXPECT_EQ(i.name, "Semibold");
    EXPECT_EQ(i.position, (ts::DesignPosition{600.0}));
    EXPECT_EQ(i.value, 0);
    EXPECT_EQ(i.number, 0);
    EXPECT_TRUE(i.text.empty());
    EXPECT_TRUE(i.texts[0].empty() && i.texts[1].empty());
    EXPECT_TRUE(i.customValues.empty());

    i.customValues["a"] = "1";
    i.customValues["b"] = "2";
    Instance j(i);
    j.customValues["a"] = "changed";
    j.position[0] = 0;
    EXPECT_EQ(i.customValues.at("a"), "1");
    EXPECT_EQ(j.customValues.size(), 2u);
    EXPECT_DOUBLE_EQ(i.position[0], 600.0);
}

// An axis given only a name runs from 0 to 1000 with its default at 0 and has three avarMap
// entries. Given a range, it takes the minimum as its default: 75 for 75 to 125, not the middle.
TEST(DesignSpaceAxis, ConstructorsSetRange) {
    Axis plain("Weight");
    EXPECT_DOUBLE_EQ(plain.defaultValue, 0);
    EXPECT_DOUBLE_EQ(plain.minValue, 0);
    EXPECT_DOUBLE_EQ(plain.maxValue, 1000.0);
    EXPECT_EQ(plain.ordering, 0u);
    EXPECT_FALSE(plain.hidden);
    EXPECT_EQ(plain.avarMap.size(), 3u);

    Axis ranged("Width", "wdth", "Width", 75.0, 125.0);
    EXPECT_EQ(ranged.shortName, "wdth");
    EXPECT_EQ(ranged.type, "Width");
    EXPECT_DOUBLE_EQ(ranged.defaultValue, 75.0);
    EXPECT_DOUBLE_EQ(ranged.minValue, 75.0);
    EXPECT_DOUBLE_EQ(ranged.maxValue, 125.0);
}

// Runs once without instances and once with three, so that copying an empty list is covered too.
TEST(DesignSpaceAxis, CopyKeepsInstancesAndMaps) {
    for (int n : {0, 3}) {
        Axis a("Weight", "wght", "Weight", 100.0, 900.0);
        a.map = {ts::Point(100, 0), ts::Point(900, 1000)};
        // One entry in place of the three a new axis has, so a copy that fell back to the
        // constructor's map would be noticed.
        a.avarMap = {{1.0, 2.0}};
        for (int k = 0; k < n; ++k) {
            AxisInstance ai;
            // The values become 100, 200 and 300, and the axis values 0.5, 1.5 and 2.5, so each
            // instance can be told apart.
            ai.init(100.0 * (k + 1));
            ai.name = "i" + std::to_string(k);
            ai.axisValues = {{k, double(k) + 0.5}};
            a.instances.push_back(ai);
        }
        Axis b(a);
        ASSERT_EQ(b.instances.size(), size_t(n));
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(b.instances[k].name, a.instances[k].name);
            EXPECT_EQ(b.instances[k].value, a.instances[k].value);
            ASSERT_EQ(b.instances[k].axisValues.size(), 1u);
            EXPECT_EQ(b.instances[k].axisValues[0].value, a.instances[k].axisValues[0].value);
        }
        // This axis starts with the default maximum of 1000, so reading 900 afterwards proves that
        // the range was assigned.
        Axis c("other");
        c = a;
        EXPECT_EQ(c.map, a.map);
        EXPECT_EQ(c.avarMap, a.avarMap);
        EXPECT_EQ(c.instances.size(), size_t(n));
        EXPECT_DOUBLE_EQ(c.maxValue, 900.0);
        // With n at 0 there is no instance to edit.
        if (n) {
            c.instances[0].name = "changed";
            EXPECT_EQ(a.instances[0].name, "i0");
        }
        Axis& self = c;
        c = self;
        EXPECT_EQ(c.map.size(), 2u);
        EXPECT_EQ(c.instances.size(), size_t(n));
    }
}

// init() sets the value, both range ends and the linked value to one number and resets flags and
// nameId, but leaves the name alone. scale() multiplies all four numbers: 400 by 0.5 gives 200.
TEST(DesignSpaceAxisInstance, InitScaleAndOrder) {
    AxisInstance ai;
    ai.flags = 5;
    ai.nameId = 6;
    ai.name = "kept";
    ai.init(400.0);
    EXPECT_EQ(ai.flags, 0u);
    EXPECT_EQ(ai.nameId, 0u);
    EXPECT_EQ(ai.name, "kept");
    for (double v : {ai.value, ai.rangeMin, ai.rangeMax, ai.linkedValue}) EXPECT_DOUBLE_EQ(v, 400.0);
    ai.scale(0.5);
    for (double v : {ai.value, ai.rangeMin, ai.rangeMax, ai.linkedValue}) EXPECT_DOUBLE_EQ(v, 200.0);

    std::vector<AxisInstance> list(4);
    const double firsts[] = {700.0, 100.0, 400.0, 250.0};
    for (int k = 0; k < 4; ++k) list[k].init(firsts[k]);
    list[2].rangeMin = -5.0; // only the value decides the order
    // Sorting uses the record's own less-than. If rangeMin counted, the 400 entry with its -5
    // would come first; it has to stay third, after 100 and 250.
    std::sort(list.begin(), list.end());
    EXPECT_DOUBLE_EQ(list[0].value, 100.0);
    EXPECT_DOUBLE_EQ(list[1].value, 250.0);
    EXPECT_DOUBLE_EQ(list[2].value, 400.0);
    EXPECT_DOUBLE_EQ(list[3].value, 700.0);
}

// A style's design space is copied whole: editing the copy leaves the source as it was.
TEST(DesignSpaceAxes, CopiesAreDeep)
{
    ts::Axes a;
    a.axes.emplace_back("Weight");
    a.masters.emplace_back("Light", 1, ts::DesignPosition{100.0});
    a.instances.emplace_back("Regular", ts::DesignPosition{400.0});
    a.shortToName["k"] = "v";
    a.elidedFallbackName = "t";

    // Default construction followed by assignment, so this exercises operator= and not the copy
    // constructor.
    ts::Axes b;
    b = a;
    ASSERT_EQ(b.masters.size(), 1u);
    // Three kinds of edit are tried on the copy: a coordinate inside a master, a map value and an
    // emptied list. Each must leave the source untouched.
    b.masters[0].position[0] = 900.0;
    b.shortToName["k"] = "w";
    b.instances.clear();
    EXPECT_DOUBLE_EQ(a.masters[0].position[0], 100.0);
    EXPECT_EQ(a.shortToName["k"], "v");
    EXPECT_EQ(a.instances.size(), 1u);
    EXPECT_EQ(b.elidedFallbackName, "t");
}
