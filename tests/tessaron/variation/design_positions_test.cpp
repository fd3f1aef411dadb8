// Design positions, master weight vectors, and master and layer names made from positions and
// decoded back.
#include "tessaron/core/Axes.h"

#include <gtest/gtest.h>

namespace {

// Checks the path from design positions to master weights and back, and from positions to master
// names and back. The two-axis fixture, weight and width, is used either with explicit defaults or
// with defaults at the minimum; corners adds a master at each of its four extremes. Design values
// become weights over these masters, weights blend points or numbers, and names such as
// ":wt=650,wd=50" carry the same values as text. The order of the corner masters fixes which
// weight index stands for which extreme.
ts::Axes twoAxes(bool defaults)
{
    ts::Axes a;
    a.axes.emplace_back("Weight", "wt", "wght", 100, 900);
    a.axes.emplace_back("Width", "wd", "wdth", 50, 200);
    if (defaults) {
        a.axes[0].defaultValue = 400;
        a.axes[1].defaultValue = 100;
    }
    for (ts::Axis& x : a.axes)
        x.buildMap();
    return a;
}

ts::Axes corners(bool blendMaps)
{
    ts::Axes a = twoAxes(false);
    if (blendMaps) {
        // These maps describe the same linear scale as the plain axis range, so the conversion
        // test can expect identical weights with and without them.
        a.axes[0].blendMap = {ts::Point(100, 0), ts::Point(900, 1)};
        a.axes[1].blendMap = {ts::Point(50, 0), ts::Point(200, 1)};
    }
    // Weight changes fastest, so index 1 is the heavy narrow corner, index 2 the light wide one
    // and index 3 has both at their maximum.
    for (auto p : {ts::DesignPosition{0, 0}, ts::DesignPosition{1, 0}, ts::DesignPosition{0, 1}, ts::DesignPosition{1, 1}})
        a.masters.emplace_back("m", a.masters.size() + 1, p);
    return a;
}

std::vector<double> xWeights(const ts::WeightVector& w)
{
    return std::vector<double>(w.weightsX, w.weightsX + w.count);
}

} // namespace

TEST(DesignPositions, RoundingAndComparing)
{
    // 0.125 is exact in binary, so this is a true tie, and it shows rounding away from zero on
    // both signs.
    ts::DesignPosition p{0.125, -0.125};
    p.round2();
    EXPECT_EQ(p, (ts::DesignPosition{0.13, -0.13}));
    ts::DesignPosition q{0.25};
    q.round1();
    EXPECT_DOUBLE_EQ(q[0], 0.3);
    ts::DesignPosition r{1.2345};
    r.round3();
    // Two decimals remain of 1.2345, so three digits are kept in all, not three behind the point.
    EXPECT_DOUBLE_EQ(r[0], 1.23);

    EXPECT_TRUE(ts::DesignPosition().equal(ts::DesignPosition(), 0));
    EXPECT_FALSE(ts::DesignPosition{1}.equal(ts::DesignPosition{1, 2}, 2));
    // The second argument sets how close is equal: with 1, a difference of 0.02 passes and 0.03
    // does not. Different lengths are never equal in these cases.
    EXPECT_TRUE(ts::DesignPosition{400}.equal(ts::DesignPosition{400.02}, 1));
    EXPECT_FALSE(ts::DesignPosition{400}.equal(ts::DesignPosition{400.03}, 1));
}

TEST(WeightVectors, BlendingAndFixedWeights)
{
    ts::WeightVector w(4);
    const ts::Point pts[] = {{10, 20}, {30, 40}, {50, 60}, {70, 80}};
    // A new vector puts its whole weight on the first master, which is also why it counts as
    // fixed.
    EXPECT_EQ(w.blendPoint(pts), ts::Point(10, 20));
    EXPECT_TRUE(w.isFixed());
    w.normalize();
    // After normalize the four masters share equally, so x is (10 + 30 + 50 + 70) / 4 = 40.
    EXPECT_EQ(w.blendPoint(pts), ts::Point(40, 50));
    EXPECT_FALSE(w.isFixed());
    ts::WeightVector y(4);
    y.weightsY[0] = 0.5;
    EXPECT_TRUE(y.isFixed()) << "y weights are not looked at";

    struct Record { double a; int pad; double b; };
    const Record recs[] = {{1, 0, 10}, {2, 0, 20}, {3, 0, 30}, {4, 0, 40}};
    // The stride is in bytes and the pointer names the field, so the same records yield 25 from b
    // and 2.5 from a.
    EXPECT_DOUBLE_EQ(w.blendByStepDouble(&recs[0].b, sizeof(Record)), 25);
    EXPECT_DOUBLE_EQ(w.blendByStepDoubleY(&recs[0].a, sizeof(Record)), 2.5);

    ts::WeightVector c;
    c.copyFrom(&w);
    EXPECT_TRUE(c == w);
    c.copyFrom(nullptr);
    EXPECT_TRUE(c == w);
    c.init(2);
    // On a vector that already has masters, init keeps the count and moves the full weight to the
    // given index; 2 is an index here, not a size.
    EXPECT_EQ(c.count, 4);
    EXPECT_EQ(xWeights(c), (std::vector<double>{0, 0, 1, 0}));
}

TEST(WeightVectors, FromAndToDesignPositions)
{
    for (bool maps : {false, true}) {
        const ts::Axes a = corners(maps);
        ts::WeightVector w;
        // 500 is halfway from 100 to 900 and 125 halfway from 50 to 200, so each corner gets 0.5 *
        // 0.5.
        a.convertDesignVector({500, 125}, w);
        EXPECT_EQ(xWeights(w), (std::vector<double>{0.25, 0.25, 0.25, 0.25})) << maps;
        a.convertDesignVector({900, 50}, w);
        EXPECT_EQ(xWeights(w), (std::vector<double>{0, 1, 0, 0})) << maps;
        ts::DesignPosition back;
        a.unConvertDesignVector(w, back);
        EXPECT_EQ(back, (ts::DesignPosition{900, 50})) << maps;
        // A position with too few values falls back to the first master alone, and the count stays
        // at four.
        a.convertDesignVector({500}, w);
        EXPECT_EQ(xWeights(w), (std::vector<double>{1, 0, 0, 0}));
        EXPECT_EQ(w.count, 4);
    }
    // The correction map bends the y weights only.
    ts::Axes bent = corners(false);
    // The map runs on a scale of 0 to 1000: the middle, 500, is bent to 250, so y gets 0.25 where
    // x keeps 0.5.
    bent.axes[0].map = {ts::Point(0, 0), ts::Point(500, 250), ts::Point(1000, 1000)};
    ts::WeightVector w;
    bent.convertDesignVector({500, 50}, w);
    EXPECT_DOUBLE_EQ(w.weightsX[1], 0.5);
    EXPECT_DOUBLE_EQ(w.weightsY[1], 0.25);
    EXPECT_DOUBLE_EQ(w.weightsY[0], 0.75);

    ts::Axes named = corners(false);
    EXPECT_DOUBLE_EQ(named.weight(named.masters[1], -1), 900);
    // The width comes back as a width class: the design value 200 is class 9.
    EXPECT_DOUBLE_EQ(named.width(named.masters[2], -1), 9);
    named.axes[0].name = "Boldness";
    // The axis is looked up by its name, so after renaming the caller's fallback of -1 is
    // returned.
    EXPECT_DOUBLE_EQ(named.weight(named.masters[1], -1), -1);
}

TEST(MasterNames, FromPositionsAndRegions)
{
    ts::Axes a = twoAxes(true);
    EXPECT_EQ(a.masterName({0.5, -1}, 2), ":wt=650,wd=50");
    EXPECT_EQ(a.masterName({}, 2), ":wt=400,wd=100");
    // 400 + 0.123456 * 500 = 461.728, written with two decimals.
    EXPECT_EQ(a.masterName({0.123456, 0}, 2), ":wt=461.73,wd=100");
    EXPECT_EQ(ts::Axes().masterName({}, 2), ":");

    ts::Axes w;
    w.axes.push_back(a.axes[0]);
    EXPECT_EQ(w.masterName({1}, {0}, {1}, 2), ":wt=900");
    // The sign tells where the region stops: "<" when it ends at its peak, ">" when it starts
    // there. A peak at the end of the axis gets "=" even though its region stops there too.
    EXPECT_EQ(w.masterName({0.5}, {0}, {0.5}, 2), ":wt<650");
    EXPECT_EQ(w.masterName({0.5}, {0.5}, {1}, 2), ":wt>650");
    EXPECT_EQ(w.masterName({-1}, {-1}, {0}, 2), ":wt=100");

    a.defineMaster({0.5, 0}, 2);
    ASSERT_EQ(a.masters.size(), 1u);
    EXPECT_EQ(a.masters[0].name, ":wt=650,wd=100");
    EXPECT_EQ(a.masters[0].penColor, 1u);

    // Short names are made where an axis has none.
    ts::Axes unnamed;
    unnamed.axes.emplace_back("Grade", "", "GRAD", -1, 1);
    EXPECT_EQ(unnamed.masterName({1}, 1), ":gr=1");
}

TEST(MasterNames, DecodedBackToPositions)
{
    ts::Axes a = twoAxes(true);
    struct Case { const char* name; ts::DesignPosition expected; };
    const Case cases[] = {
        {":wt=650;wd<50", {650, 50}},
        {":WT=700", {700, 100}},
        {":=5,xx=3,wt", {400, 100}},
        {":wt=300 wt>310", {310, 100}},
        {":wt=abc", {0, 100}},
    };
    // Axes not named keep their default, unknown or incomplete parts are skipped, a repeated axis
    // takes its last value, and text that is no number reads as 0.
    for (const Case& c : cases) {
        ts::DesignPosition p;
        a.decodeMasterPosition(c.name, p);
        EXPECT_EQ(p, c.expected) << c.name;
    }
    a.masters.emplace_back("bold", 1, ts::DesignPosition{700, 100});
    ts::DesignPosition p;
    // The part before the colon names an existing master, ignoring case, and that master's
    // position wins over the 300 written behind it.
    a.decodeMasterPosition("Bold:wt=300", p);
    EXPECT_EQ(p, (ts::DesignPosition{700, 100}));
    EXPECT_EQ(a.findMasterName("BOLD"), 0);
    ts::Axes none;
    none.decodeMasterPosition(":wt=1", p);
    EXPECT_TRUE(p.empty());

    std::list<std::string> pieces{"old"};
    // The old content of the list is replaced, and empty pieces between or around separators are
    // dropped.
    ts::splitString(",a;;b c,", pieces, ",; ");
    EXPECT_EQ(pieces, (std::list<std::string>{"a", "b", "c"}));
}

TEST(MasterNames, InterpolatedFontNames)
{
    ts::Axes a = corners(false);
    a.axes[0].defaultValue = 100;
    ts::WeightVector w;
    // The vector holds only master weights, here from 0.375 along weight and 1/3 along width, so
    // the name has to recover 400 and 100 from them.
    a.convertDesignVector({400, 100}, w);
    EXPECT_EQ(a.makeVectorFontName("Sans", w, "_"), "Sans_400_wt_100_wd");
    EXPECT_EQ(a.makeVectorFontName("Sans", w, " "), "Sans_400 wt 100 wd");
    EXPECT_EQ(a.makeVectorFontName("", w, " "), "400 wt 100 wd");
    // With one master left there is nothing to interpolate, and the family name is returned alone.
    a.masters.resize(1, a.masters[0]);
    EXPECT_EQ(a.makeVectorFontName("Sans", w, "_"), "Sans");
}
