// Adjusting many kerning values by one rule: the rule against an independent reading of it over a
// grid of values and settings, the examples the kerning panel depends on, and undo of both forms.
#include "command_fixture.h"

#include "model/commands/commkerningvalue.h"

#include <cmath>

using namespace commtest;

namespace {

// The member order matters, because the tests fill this by position: {true, true, false, false, 0}
// is units on both sides, no rounding, no sign change, step 0. The command's constructor takes
// step before sign instead.
struct Settings {
    bool positiveUnits, negativeUnits, round, sign;
    double step;
};

// The cast is unchecked, so pass nothing but a commSetKerningValues here. The returned pointer
// belongs to the command.
commSetKerningValuesImpl* implOf(const ovCommand& c) { return static_cast<commSetKerningValuesImpl*>(c.impl()); }

// The rule read another way: the delta by sign of the old value, a sign change clamped to 0, then
// the truncated magnitude rounded half up to a multiple of the step, the sign kept.
double reference(double v, double pos, double neg, const Settings& s)
{
    double r;
    if (v >= 0) {
        // Zero takes this branch, so a pair at 0 moves by the positive delta: 0 with 20 units
        // gives 20, while 0 with 20 percent stays 0.
        r = v + (s.positiveUnits ? pos : v * pos / 100);
        // The test is v > 0 and not v >= 0, so that a value of 0 can still go negative: 0 with -10
        // units gives -10 even when sign is off.
        if (v > 0 && r <= 0 && !s.sign)
            return 0;
    } else {
        // A percentage scales the magnitude, so a positive one pushes a negative value further
        // from 0: -50 with 10 percent is -50 - 5 = -55. Units add plainly: -5 with 10 units is 5,
        // which the next check turns into 0 unless sign is set.
        r = v + (s.negativeUnits ? neg : v * neg / 100);
        if (r >= 0 && !s.sign)
            return 0;
    }
    // A step below 1 truncates to 0 and switches rounding off altogether, so 12.7 with step 0.9
    // stays 12.7 and does not even lose its fraction.
    const double step = std::trunc(s.step);
    if (!s.round || step == 0)
        return r;
    const double magnitude = std::fabs(std::trunc(r));
    // Half of the step is truncated as well. For step 5 it is 2, so 12.7 becomes 12, then 14 / 5
    // gives 2 whole steps and 10, while 13 gives 15 / 5 = 3 and 15. For step 1 it is 0, which
    // leaves plain truncation.
    const double rounded = std::floor((magnitude + std::trunc(step / 2)) / step) * step;
    // When r is 0 this returns negative zero, which compares equal to 0, so the comparison in the
    // test is not disturbed.
    return r > 0 ? rounded : -rounded;
}

} // namespace

TEST(KerningAdjustment, RuleEqualsTheBruteForceTable)
{
    CommandFont f;
    int checked = 0;
    for (bool pu : {false, true})
        for (bool nu : {false, true})
            for (bool round : {false, true})
                for (bool sign : {false, true})
                    for (double step : {0.0, 0.7, 1.0, 2.0, 5.0, 10.0}) {
                        const Settings s{pu, nu, round, sign, step};
                        // The command only carries the settings here and is never redone. Its pair
                        // list is empty and its own deltas are 0, since prepareValue gets the
                        // deltas as arguments.
                        commSetKerningValues c(f.font, {}, 0, 0, pu, nu, round, step, sign);
                        for (double v : {-200.0, -50.0, -13.0, -12.7, -5.0, -0.4, 0.0, 0.4, 5.0, 12.7, 13.0, 50.0, 200.0})
                            for (double pos : {-60.0, -10.0, 0.0, 10.0, 25.5})
                                for (double neg : {-60.0, -10.0, 0.0, 10.0, 25.5}) {
                                    // The comparison is exact, with no tolerance, so the
                                    // arithmetic in reference must round as the command's does.
                                    // Rewriting v * pos / 100 as v * (pos / 100), for example,
                                    // could change the last bit and fail the test.
                                    ASSERT_EQ(implOf(c)->prepareValue(v, pos, neg), reference(v, pos, neg, s))
                                        << v << " " << pos << " " << neg << " pu" << pu << " nu" << nu << " r" << round
                                        << " s" << sign << " step " << step;
                                    ++checked;
                                }
                    }
    // The full grid is 96 settings times 13 * 5 * 5 = 325 inputs, 31200 checks. The bound catches
    // a list emptied by mistake and still leaves room to trim the values.
    EXPECT_GT(checked, 10000);
}

TEST(KerningAdjustment, ExamplesOfTheCallers)
{
    CommandFont f;
    struct Case {
        double v, pos, neg;
        Settings s;
        double expected;
    };
    const Case cases[] = {
        {25, 10, 10, {true, true, false, false, 0}, 35},
        {-5, 10, 10, {true, true, false, false, 0}, 0},
        {-5, 10, 10, {true, true, false, true, 0}, 5},
        {50, 10, 10, {false, false, false, false, 0}, 55},
        {-50, 10, 10, {false, false, false, false, 0}, -55},
        {0, 20, 0, {true, true, false, false, 0}, 20},
        {0, 20, 0, {false, true, false, false, 0}, 0},
        {12.7, 0, 0, {true, true, true, false, 5}, 10},
        {13, 0, 0, {true, true, true, false, 5}, 15},
        {-12.7, 0, 0, {true, true, true, false, 5}, -10},
        {-13, 0, 0, {true, true, true, false, 5}, -15},
        {12.7, 0, 0, {true, true, true, false, 1}, 12},
        {12.7, 0, 0, {true, true, true, false, 0.9}, 12.7},
    };
    for (const Case& c : cases) {
        commSetKerningValues cmd(f.font, {}, c.pos, c.neg, c.s.positiveUnits, c.s.negativeUnits, c.s.round, c.s.step,
                                 c.s.sign);
        EXPECT_EQ(implOf(cmd)->prepareValue(c.v, c.pos, c.neg), c.expected) << c.v << " +" << c.pos << "/" << c.neg;
    }
}

TEST(KerningAdjustment, PairsFormWritesChangedPairsOrEveryPastedPair)
{
    const ts::KerningObjectPair To = pair(glyphSide("T"), glyphSide("o"));
    const ts::KerningObjectPair AaV = pair(glyphSide("Aacute"), glyphSide("V"));
    const ts::KerningObjectPair oT = pair(glyphSide("o"), glyphSide("T"));
    {
        CommandFont f;
        // 10 units: -60 and -20 move toward 0, and the master did not have the 5.
        const ts::KerningIDPairs given{{To, -60}, {AaV, -20}, {oT, 5}};
        // The rule starts from the values given, not from those in the master: oT has no pair
        // there, yet its given 5 becomes 15.
        commSetKerningValues add(f.font, given, 10, 10, true, true, false, 0, false);
        const QByteArray before = fontBytes(f);
        add.redo();
        EXPECT_EQ(f.kerning("Regular").pairs.at(To), -50);
        EXPECT_EQ(f.kerning("Regular").pairs.at(AaV), -10);
        EXPECT_EQ(f.kerning("Regular").pairs.at(oT), 15);
        EXPECT_EQ(f.notices.log.back(), QStringLiteral("pairs 3"));
        add.undo();
        // oT was not in the master: undo removes it.
        EXPECT_EQ(fontBytes(f), before);
        EXPECT_EQ(f.notices.log.back(), QStringLiteral("pairs 3"));
        expectUndoRestores(f, add);
    }
    {
        CommandFont f;
        // A percentage of 0 changes nothing: the pair is neither written nor announced.
        commSetKerningValues pct(f.font, {{To, 0}, {AaV, -20}}, 50, 50, false, false, false, 0, false);
        // To is given as 0 although the master has -60. Half of 0 is 0, so the result equals the
        // given value and -60 stays. AaV gets -20 - 10 = -30, and as the one changed pair it is
        // announced by name.
        pct.redo();
        EXPECT_EQ(f.kerning("Regular").pairs.at(To), -60) << "the unchanged 0 is not written";
        EXPECT_EQ(f.kerning("Regular").pairs.at(AaV), -30);
        EXPECT_EQ(f.notices.log.back(), QStringLiteral("changed Aacute V -30"));
    }
    {
        CommandFont f;
        // A paste: both deltas 0, step 1; every pair is written, truncated.
        commSetKerningValues paste(f.font, {{To, -60}, {oT, 7.9}}, 0, 0, true, true, true, 1, true);
        // To already has -60 in the master and still counts in the notice. With step 1 the 7.9
        // loses its fraction and becomes 7.
        paste.redo();
        EXPECT_EQ(f.kerning("Regular").pairs.at(To), -60);
        EXPECT_EQ(f.kerning("Regular").pairs.at(oT), 7);
        EXPECT_EQ(f.notices.log.back(), QStringLiteral("pairs 2"));
        paste.undo();
        EXPECT_FALSE(f.kerning("Regular").contains(oT));
        expectUndoRestores(f, paste);
    }
}

TEST(KerningAdjustment, AllPairsFormRestoresRemovedPairsAndLeavesLaterOnes)
{
    CommandFont f;
    ts::Kerning& k = f.kerning("Regular");
    // +20 units: -20 reaches 0 and goes, -60 becomes -40, -80 -60.
    commSetKerningValues all(f.font, 20, 20, true, true, false, 0, false);
    EXPECT_EQ(all.commandFlags(), 1u);
    // This leaves the font as it was, so the redo below starts again from -20, -60 and -80.
    expectUndoRestores(f, all);
    all.redo();
    EXPECT_FALSE(k.contains(pair(glyphSide("Aacute"), glyphSide("V"))));
    EXPECT_EQ(k.pairs.at(pair(glyphSide("T"), glyphSide("o"))), -40);
    EXPECT_EQ(f.notices.log.back(), QStringLiteral("changed all"));
    const ts::KerningObjectPair later = pair(glyphSide("V"), glyphSide("period"));
    // The new pair comes in between redo and undo. Undo therefore has to put back single pairs;
    // restoring a saved copy of the whole pair map would lose this one.
    k.setKerningValue(later.left, later.right, -11, false);
    all.undo();
    EXPECT_EQ(k.pairs.at(pair(glyphSide("Aacute"), glyphSide("V"))), -20);
    EXPECT_EQ(k.pairs.at(pair(glyphSide("T"), glyphSide("o"))), -60);
    EXPECT_EQ(k.pairs.at(later), -11) << "a pair added after the command is left alone";
    EXPECT_TRUE(f.kerning("Bold").pairs.count(pair(glyphSide("T"), glyphSide("o"))));
}

TEST(KerningAdjustment, HistoryReplaysAdjustments)
{
    CommandFont f;
    const ts::KerningObjectPair To = pair(glyphSide("T"), glyphSide("o"));
    expectHistoryReplays(f, {
                                [&] { return commSetKerningValues(f.font, 10, 10, false, false, true, 5, false); },
                                [&] {
                                    // The value is read when the lambda is called, not when the
                                    // list is built. After the first adjustment it is -65: -60
                                    // less 10 percent is -66, and (66 + 2) / 5 gives 13 whole
                                    // steps of 5. The second command then makes it -72.
                                    return commSetKerningValues(f.font, {{To, f.kerning("Regular").pairs.at(To)}}, -7,
                                                                -7, true, true, false, 0, true);
                                },
                            });
}
