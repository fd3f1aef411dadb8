// The axis value record: conversions through the map, rounding, normalisation, ranges and the
// text form of named instances.
#include "model/variations/ovaxis.h"
#include "model/variations/ovlocation.h"

#include <gtest/gtest.h>

namespace {

// Each pair is a design value and its user value. QMap sorts by the design value and keeps one
// entry per key, so a repeated design value would replace the earlier one. The false leaves the
// numbers unrounded.
ovAxis mapped(std::initializer_list<std::pair<double, double>> points)
{
    ovAxis a(QStringLiteral("Weight"));
    QMap<double, double> m;
    for (const auto& p : points)
        m.insert(p.first, p.second);
    a.setMap(m, false);
    return a;
}

} // namespace

TEST(ovAxis, newAxisFromName)
{
    const ovAxis a(QStringLiteral("Weight"));
    // "wt" is a known short form; "gr" for Grade is simply the first two letters in lower case.
    EXPECT_EQ(a.shortName, QStringLiteral("wt"));
    EXPECT_EQ(a.minimum, 0);
    EXPECT_EQ(a.maximum, 1000);
    EXPECT_EQ(a.defaultValue, 500);
    EXPECT_EQ(a.designDefault, 500);
    EXPECT_EQ(ovAxis(QStringLiteral("Grade")).shortName, QStringLiteral("gr"));
    EXPECT_EQ(ovAxis(QStringLiteral("optical")).shortName, QStringLiteral("op"));
    // Only updateShortName knows serif and names that begin with optical.
    ovAxis o(QStringLiteral("Optical size"));
    EXPECT_EQ(o.shortName, QStringLiteral("op"));
    // Cleared so that the result can come only from updateShortName. The first two letters of
    // Serif would give "se", not "sr".
    o.shortName.clear();
    o.name = QStringLiteral("Serif");
    o.updateShortName();
    EXPECT_EQ(o.shortName, QStringLiteral("sr"));
}

TEST(ovAxis, designAndUserThroughTheMap)
{
    // The map is user = 100 + 0.8 * design. Beyond its end design2user goes on along the line, 900
    // + 200 * 0.8 = 1060, while user2design stops at the ends: 950 gives 1000 and 50 gives 0.
    // Inside, 300 gives 200 / 0.8 = 250.
    const ovAxis a = mapped({{0, 100}, {1000, 900}});
    EXPECT_DOUBLE_EQ(a.design2user(500, true), 500);
    EXPECT_DOUBLE_EQ(a.design2user(1200, true), 1060); // extrapolated
    EXPECT_DOUBLE_EQ(a.user2design(950, true), 1000);  // clamped
    EXPECT_DOUBLE_EQ(a.user2design(50, true), 0);
    EXPECT_DOUBLE_EQ(a.design2user(500, false), 500);
    EXPECT_DOUBLE_EQ(a.user2design(300, true), 250);
    // A vertical step gives the first point's user value there.
    const ovAxis step = mapped({{0, 100}, {500, 300}, {500.0000000000001, 600}, {1000, 900}});
    // The keys 500 and 500.0000000000001 are distinct doubles and the value asked for lies between
    // them. Plain interpolation would give something between 300 and 600.
    EXPECT_DOUBLE_EQ(step.design2user(500.00000000000005, true), 300);
    // Fewer than two points: unchanged.
    EXPECT_DOUBLE_EQ(mapped({{0, 100}}).design2user(42, true), 42);
}

// The design key keeps more decimals as the design range shrinks: 12.3456 becomes 12.3 up to 1000,
// 12.35 up to 100 and 12.346 up to 40. The user range is the same in the three cases, and so is
// the rounded user value 900.
TEST(ovAxis, setMapRoundsToTheRangeSteps)
{
    struct Case {
        double designMax;
        double key;
    } cases[] = {{1000, 12.3}, {100, 12.35}, {40, 12.346}};
    for (const Case& c : cases) {
        ovAxis a(QStringLiteral("Weight"));
        // Set before setMap, which takes its rounding step from the design range at that moment.
        a.designMaximum = c.designMax;
        a.setMap({{12.3456, 900.04321}}, true);
        ASSERT_EQ(a.map.size(), 1);
        EXPECT_DOUBLE_EQ(a.map.firstKey(), c.key) << c.designMax;
        EXPECT_DOUBLE_EQ(a.map.first(), 900.0);
        // mapPoints holds the same points as the map and must carry the rounded key too.
        EXPECT_DOUBLE_EQ(a.mapPoints.first().x(), c.key);
    }
}

TEST(ovAxis, precisionNormalisationAndScaling)
{
    // Narrower ranges get more decimals, but width is not the whole rule: 0 to 2 gives 3, while
    // the slightly wider 0 to 2.5 gives 2.
    EXPECT_EQ(ovAxis::axisPrecision(0, 200), 0);
    EXPECT_EQ(ovAxis::axisPrecision(0, 100), 1);
    EXPECT_EQ(ovAxis::axisPrecision(0, 72), 2);
    EXPECT_EQ(ovAxis::axisPrecision(0, 2), 3);
    EXPECT_EQ(ovAxis::axisPrecision(0, 2.5), 2);
    // The arguments are value, minimum, maximum and default. Below the default the distance is
    // divided by that side's length: (200 - 400) / 300 = -2/3. Values past an end stop at -1, and
    // one almost at the default becomes exactly 0.
    EXPECT_NEAR(ovAxis::normalize_value(200, 100, 900, 400), -2.0 / 3, 1e-12);
    EXPECT_EQ(ovAxis::normalize_value(50, 100, 900, 400), -1);
    EXPECT_EQ(ovAxis::normalize_value(400.0000000001, 100, 900, 400), 0);
    // The way back from a normalised value: 400 + 0.5 * (900 - 400) = 650.
    EXPECT_DOUBLE_EQ(ovAxis::prepare_value(0.5, 100, 900, 400), 650);
    // Each side of the default is scaled by itself: 300 lies a third of the way from 400 down to
    // 100, so it becomes 500 - 500 / 3 = 333.33. With minimum and maximum reversed the value comes
    // back unchanged.
    EXPECT_NEAR(ovAxis::scale_value(300, 100, 900, 0, 1000, 400, 500), 333.333333333, 1e-6);
    EXPECT_EQ(ovAxis::scale_value(300, 900, 100, 0, 1000, 400, 500), 300);
    // A key 0.009 away still counts as a match and gives its mapped value; at 100.01 the input is
    // returned as it is.
    EXPECT_EQ(ovAxis::fuzzy_value({{100, 150}}, 100.009), 150);
    EXPECT_EQ(ovAxis::fuzzy_value({{100, 150}}, 100.01), 100.01);
}

// A play range equal to the whole axis counts as off. Reversed ends are swapped, and ends outside
// the axis are moved onto it: -50 and -10 both become 0, which leaves an empty range and switches
// it off.
TEST(ovAxis, playRange)
{
    ovAxis a(QStringLiteral("Weight"));
    a.setPlayRange(0, 1000);
    EXPECT_FALSE(a.playRangeOn);
    a.setPlayRange(800, 200);
    EXPECT_TRUE(a.playRangeOn);
    EXPECT_EQ(a.playStart, 200);
    EXPECT_EQ(a.playEnd, 800);
    a.setPlayRange(-50, -10);
    EXPECT_FALSE(a.playRangeOn);
    EXPECT_EQ(a.playStart, 0);
    EXPECT_EQ(a.playEnd, 0);
}

// The limits depend on the axis name, whatever its case: a width must be above 0 and a weight
// within 1 to 1000, while Grade may be negative. An empty range has its own code, 1 instead of 3.
TEST(ovAxis, rangeErrors)
{
    struct Case {
        const char* name;
        double min, max;
        int code;
        const char* text;
    } cases[] = {
        {"Width", 0.5, 200, 0, ""},
        {"Width", 0, 200, 3, "Incorrect user range in axis \"Width\" (> 0 required)"},
        {"weight", 0, 1000, 3, "Incorrect user range in axis \"weight\" (1-1000 required)"},
        {"Weight", 1, 1001, 3, "Incorrect user range in axis \"Weight\" (1-1000 required)"},
        {"Grade", 500, 500, 1, "Empty user range in axis \"Grade\""},
        {"Grade", -100, 100, 0, ""},
    };
    for (const Case& c : cases) {
        ovAxis a(QLatin1String(c.name));
        a.minimum = c.min;
        a.maximum = c.max;
        QString text;
        EXPECT_EQ(a.checkRangeError(&text), c.code) << c.name << " " << c.min;
        EXPECT_EQ(text, QLatin1String(c.text));
        // The text pointer may be left out; the code does not depend on it.
        EXPECT_EQ(a.checkRangeError(), c.code);
    }
}

// A left operand with the design range 0 to 0 matches any range here, but the right operand gets
// no such allowance. The comparison is therefore not symmetric, and swapping its sides can change
// the answer.
TEST(ovAxis, equalityIgnoresAnEmptyLeftDesignRange)
{
    ovAxis a(QStringLiteral("Weight")), b(QStringLiteral("Weight"));
    a.designMinimum = a.designMaximum = 0;
    b.designMinimum = 100;
    b.designMaximum = 900;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(b == a);
    ovAxis c = mapped({{0, 100}, {1000, 900}}), d = c;
    // A difference of about 1e-13 in a map point is still equal. The map itself is filled again
    // with the same two pairs, so the point is the only thing that differs.
    d.mapPoints[0].setY(100.0000000000001);
    d.map.clear();
    d.map.insert(0, 100);
    d.map.insert(1000, 900);
    EXPECT_TRUE(c == d);
}

// Parentheses mark an elided name, and a name with a space is quoted, with the quotes outside the
// parentheses. An instance without a name gives an empty text.
TEST(ovAxisInstance, textForms)
{
    ovAxisInstance bold;
    bold.name = QStringLiteral("Bold");
    bold.value = 700;
    EXPECT_EQ(bold.toString(), QStringLiteral("Bold=700"));
    ovAxisInstance reg;
    reg.name = QStringLiteral("Regular");
    reg.value = 400;
    reg.elided = true;
    EXPECT_EQ(reg.toString(), QStringLiteral("(Regular)=400"));
    ovAxisInstance semi;
    semi.name = QStringLiteral("Semi Bold");
    semi.value = 600;
    EXPECT_EQ(semi.toString(), QStringLiteral("\"Semi Bold\"=600"));
    ovAxisInstance xl;
    xl.name = QStringLiteral("Extra Light");
    xl.value = 200;
    xl.elided = true;
    EXPECT_EQ(xl.toString(), QStringLiteral("\"(Extra Light)\"=200"));
    EXPECT_EQ(ovAxisInstance().toString(), QString());

    // A number before "=" is the name's own value, so "Light 300=250" has value 250 and nameValue
    // 300; without one, nameValue equals the value. In "700=650" the number stands in for the
    // name: 700 is looked up as Bold, and nameValue becomes 650. Failed texts give an empty name
    // and zeros.
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        double value, nameValue;
        bool elided;
    } cases[] = {
        {"Bold=700", true, "Bold", 700, 700, false},
        {"Light 300=250", true, "Light", 250, 300, false},
        {"700=650", true, "Bold", 650, 650, false},
        {"(Regular)=400", true, "Regular", 400, 400, true},
        {"\"Semi Bold\" 600=580", true, "Semi Bold", 580, 600, false},
        {"Bold=abc", false, "", 0, 0, false},
        {"Bold", false, "", 0, 0, false},
        {"=400", false, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the test fails if fromString leaves it
        // unset.
        bool ok = !c.ok;
        const ovAxisInstance i = ovAxisInstance::fromString(QLatin1String(c.text), QStringLiteral("Weight"), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(i.name, QLatin1String(c.name)) << c.text;
        EXPECT_DOUBLE_EQ(i.value, c.value) << c.text;
        EXPECT_DOUBLE_EQ(i.nameValue, c.nameValue) << c.text;
        EXPECT_EQ(i.elided, c.elided) << c.text;
        if (c.ok) {
            // A parsed instance covers a single point: both ends of its range equal its value.
            EXPECT_EQ(i.minimum, c.value);
            EXPECT_EQ(i.maximum, c.value);
        }
    }
}

TEST(ovAxis, instancesTextRoundTrip)
{
    ovAxis a(QStringLiteral("Weight"));
    // Semicolons and commas both separate entries, except inside quotes, so "Semi, Bold" stays
    // whole. The piece without "=" is dropped and the call still succeeds.
    ASSERT_TRUE(a.string2instances(QStringLiteral("Thin=100; (Regular)=400, \"Semi, Bold\"=600, junk")));
    ASSERT_EQ(a.instances.size(), 3);
    EXPECT_EQ(a.instances[2].name, QStringLiteral("Semi, Bold"));
    // Writing uses commas throughout, so the semicolon of the input does not come back.
    EXPECT_EQ(a.instances2string(), QStringLiteral("Thin=100, (Regular)=400, \"Semi, Bold\"=600"));
    EXPECT_FALSE(a.string2instances(QStringLiteral(" , ")));
    EXPECT_EQ(a.instances.size(), 3); // an empty text changes nothing
}

// A weight of 5, far below the usual steps, still gets the name Hairline. An axis without known
// names, such as Grade, gives its short name with a capital and the rounded value; -20.5 becomes
// -21, away from zero.
TEST(ovAxis, styleNames)
{
    EXPECT_EQ(ovAxis::styleName(QStringLiteral("Weight"), 700, QString()), QStringLiteral("Bold"));
    EXPECT_EQ(ovAxis::styleName(QStringLiteral("Weight"), 5, QString()), QStringLiteral("Hairline"));
    EXPECT_EQ(ovAxis::styleName(QStringLiteral("Optical size"), 10, QString()), QStringLiteral("Text"));
    EXPECT_EQ(ovAxis::styleName(QStringLiteral("slant"), -3, QString()), QStringLiteral("Oblique"));
    EXPECT_EQ(ovAxis::styleName(QStringLiteral("Grade"), 100, QStringLiteral("gr")), QStringLiteral("Gr100"));
    EXPECT_EQ(ovAxis::styleName(QStringLiteral("Grade"), -20.5, QStringLiteral("gr")), QStringLiteral("Gr-21"));
}

TEST(ovLocation, lookupAndFuzzyEquality)
{
    ovAxis w(QStringLiteral("Weight"));
    ovLocation loc;
    loc.insert(QStringLiteral("wt"), LocationValue(400));
    double v = 0;
    // The axis is found by its short name here and by its full name further down, where "Weight"
    // and "weight" both match. If both kinds of key are present, the first in the map's sorted
    // order wins.
    ASSERT_TRUE(loc.hasAxis(w, v));
    EXPECT_EQ(v, 400);
    loc.insert(QStringLiteral("weight"), LocationValue(300));
    ASSERT_TRUE(loc.hasAxis(w, v));
    EXPECT_EQ(v, 300); // "weight" sorts before "wt"
    ovLocation other;
    other.insert(QStringLiteral("Weight"), LocationValue(300));
    EXPECT_TRUE(other.hasAxis(w, v));

    ovLocation a, b;
    a.insert(QStringLiteral("wt"), LocationValue(0));
    b.insert(QStringLiteral("wt"), LocationValue(1e-20));
    // The tolerance is relative, so next to 0 even 1e-20 counts as different, while 400 and
    // 400.0000000000001 are equal.
    EXPECT_FALSE(a == b);
    a[QStringLiteral("wt")] = LocationValue(400);
    b[QStringLiteral("wt")] = LocationValue(400.0000000000001);
    EXPECT_TRUE(a == b);
}
