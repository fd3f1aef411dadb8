// Design-space records: defaults after construction, deep copies, self-assignment, instance order.
#include "tessaron/core/DesignSpace.h"
#include "tessaron/variation/Axes.h"

#include <gtest/gtest.h>

#include <algorithm>

using ts::Axis;
using ts::AxisInstance;
using ts::Instance;
using ts::Master;

TEST(DesignSpaceMaster, ConstructorDefaults) {
    Master m("Bold", 2, {700.0, 100.0});
    EXPECT_EQ(m.name, "Bold");
    EXPECT_EQ(m.penColor, 2u);
    EXPECT_EQ(m.position, (ts::DesignPosition{700.0, 100.0}));
    EXPECT_EQ(m.normalizedPosition, m.position);
    EXPECT_EQ(m.number, 0);
    EXPECT_EQ(m.number2, 0);
    EXPECT_DOUBLE_EQ(m.reals[0], -1.0);
    EXPECT_DOUBLE_EQ(m.reals[1], -1.0);
    for (const auto& t : m.texts) EXPECT_TRUE(t.empty());

    Master empty("Regular", 1, {});
    EXPECT_TRUE(empty.position.empty());
    EXPECT_TRUE(empty.normalizedPosition.empty());
}

TEST(DesignSpaceMaster, CopyIsDeepAndAssignmentCopiesEveryField) {
    Master a("Light", 1, {300.0});
    a.normalizedPosition = {-1.0};
    a.texts[4] = "note";
    a.number = 7;
    a.number2 = 9;
    a.reals = {{0.5, 0.25}};

    Master b(a);
    b.position[0] = 1.0;
    b.normalizedPosition[0] = 0.0;
    EXPECT_DOUBLE_EQ(a.position[0], 300.0);
    EXPECT_DOUBLE_EQ(a.normalizedPosition[0], -1.0);

    Master c("x", 5, {1.0, 2.0, 3.0});
    c = a;
    EXPECT_EQ(c.name, "Light");
    EXPECT_EQ(c.penColor, 1u);
    EXPECT_EQ(c.position, a.position);
    EXPECT_EQ(c.normalizedPosition, a.normalizedPosition);
    EXPECT_EQ(c.texts[4], "note");
    EXPECT_EQ(c.number, 7);
    EXPECT_EQ(c.number2, 9);
    EXPECT_DOUBLE_EQ(c.reals[1], 0.25);
}

TEST(DesignSpaceMaster, SelfAssignmentKeepsEverything) {
    Master m("Bold", 2, {700.0, 50.0});
    m.normalizedPosition = {1.0, 0.0};
    m.texts[0] = "t";
    Master& alias = m;
    m = alias;
    EXPECT_EQ(m.position, (ts::DesignPosition{700.0, 50.0}));
    EXPECT_EQ(m.normalizedPosition, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(m.name, "Bold");
    EXPECT_EQ(m.texts[0], "t");
    EXPECT_EQ(m.penColor, 2u);
}

TEST(DesignSpaceMaster, VectorGrowthKeepsMasters) {
    std::vector<Master> masters;
    for (unsigned long i = 0; i < 20; ++i)
        masters.push_back(Master("m" + std::to_string(i), masters.size() + 1, {double(i)}));
    ASSERT_EQ(masters.size(), 20u);
    EXPECT_EQ(masters[19].penColor, 20u);
    EXPECT_EQ(masters[3].name, "m3");
    EXPECT_DOUBLE_EQ(masters[3].normalizedPosition[0], 3.0);
}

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

TEST(DesignSpaceAxis, ConstructorsSetRange) {
    Axis plain("Weight");
    EXPECT_DOUBLE_EQ(plain.defaultValue, 0);
    EXPECT_DOUBLE_EQ(plain.minimum, 0);
    EXPECT_DOUBLE_EQ(plain.maximum, 1000.0);
    EXPECT_EQ(plain.number, 0);
    EXPECT_EQ(plain.flag, 0);

    Axis ranged("Width", "wdth", "Width", 75.0, 125.0);
    EXPECT_EQ(ranged.shortName, "wdth");
    EXPECT_EQ(ranged.type, "Width");
    EXPECT_DOUBLE_EQ(ranged.defaultValue, 75.0);
    EXPECT_DOUBLE_EQ(ranged.minimum, 75.0);
    EXPECT_DOUBLE_EQ(ranged.maximum, 125.0);
}

TEST(DesignSpaceAxis, CopyKeepsInstancesAndMaps) {
    for (int n : {0, 3}) {
        Axis a("Weight", "wght", "Weight", 100.0, 900.0);
        a.map = {ts::Point(100, 0), ts::Point(900, 1000)};
        a.pairs = {{1.0, 2.0}};
        for (int k = 0; k < n; ++k) {
            AxisInstance ai;
            ai.init(100.0 * (k + 1));
            ai.name = "i" + std::to_string(k);
            ai.pairs = {{double(k), double(k) + 0.5}};
            a.instances.push_back(ai);
        }
        Axis b(a);
        ASSERT_EQ(b.instances.size(), size_t(n));
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(b.instances[k].name, a.instances[k].name);
            EXPECT_EQ(b.instances[k].values, a.instances[k].values);
            EXPECT_EQ(b.instances[k].pairs, a.instances[k].pairs);
        }
        Axis c("other");
        c = a;
        EXPECT_EQ(c.map, a.map);
        EXPECT_EQ(c.pairs, a.pairs);
        EXPECT_EQ(c.instances.size(), size_t(n));
        EXPECT_DOUBLE_EQ(c.maximum, 900.0);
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

TEST(DesignSpaceAxisInstance, InitScaleAndOrder) {
    AxisInstance ai;
    ai.words = {{5, 6}};
    ai.init(400.0);
    EXPECT_EQ(ai.words[0], 0u);
    EXPECT_EQ(ai.words[1], 0u);
    for (double v : ai.values) EXPECT_DOUBLE_EQ(v, 400.0);
    ai.scale(0.5);
    for (double v : ai.values) EXPECT_DOUBLE_EQ(v, 200.0);

    std::vector<AxisInstance> list(4);
    const double firsts[] = {700.0, 100.0, 400.0, 250.0};
    for (int k = 0; k < 4; ++k) list[k].init(firsts[k]);
    list[2].values[1] = -5.0; // only the first value decides the order
    std::sort(list.begin(), list.end());
    EXPECT_DOUBLE_EQ(list[0].values[0], 100.0);
    EXPECT_DOUBLE_EQ(list[1].values[0], 250.0);
    EXPECT_DOUBLE_EQ(list[2].values[0], 400.0);
    EXPECT_DOUBLE_EQ(list[3].values[0], 700.0);
}

// A style's design space is copied whole: editing the copy leaves the source as it was.
TEST(DesignSpaceAxes, CopiesAreDeep)
{
    ts::Axes a;
    a.axes.emplace_back("Weight");
    a.masters.emplace_back("Light", 1, ts::DesignPosition{100.0});
    a.instances.emplace_back("Regular", ts::DesignPosition{400.0});
    a.map1["k"] = "v";
    a.text1 = "t";

    ts::Axes b;
    b = a;
    ASSERT_EQ(b.masters.size(), 1u);
    b.masters[0].position[0] = 900.0;
    b.map1["k"] = "w";
    b.instances.clear();
    EXPECT_DOUBLE_EQ(a.masters[0].position[0], 100.0);
    EXPECT_EQ(a.map1["k"], "v");
    EXPECT_EQ(a.instances.size(), 1u);
    EXPECT_EQ(b.text1, "t");
}
