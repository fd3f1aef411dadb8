// Kerning pair commands: one value, pairs with a mark, removal, assignment and replacement, each
// undone to the same bytes, with the notices the views get only for the master they show.
#include "command_fixture.h"

#include "model/commands/commkerning.h"

using namespace commtest;

namespace {

// Looks a value up as text would get it, so a group pair answers for its members when the pair has
// no value of its own. The number 12345 stands for no value at all and differs from every value
// used here.
double valueOf(const ts::Kerning& k, const ts::KerningObjectPair& p)
{
    double v = 0;
    return k.getKerningValue(p.left, p.right, v) ? v : 12345;
}

} // namespace

TEST(KerningPairCommands, EveryCommandUndoesToTheSameBytes)
{
    CommandFont f;
    const ts::KerningObjectPair AV = pair(glyphSide("A"), glyphSide("V"));
    const ts::KerningObjectPair To = pair(glyphSide("T"), glyphSide("o"));
    const ts::KerningObjectPair oT = pair(glyphSide("o"), glyphSide("T"));
    const ts::KerningObjectPair AaV = pair(glyphSide("Aacute"), glyphSide("V"));
    // This kerning has one pair and no groups, so putting it in place of a master's kerning also
    // drops that master's groups, and undo has to bring them back.
    ts::Kerning other;
    other.setKerningValue(glyphSide("V"), glyphSide("o"), -33, false);
    struct Case {
        const char* name;
        std::function<ovCommand()> make;
    };
    // In "remove list" the numbers 999 and 1 are not what the font holds: To has -60 and oT has no
    // pair. The bytes come back only if undo restores the font's own value and ignores the numbers
    // given.
    const Case cases[] = {
        // A pair a group covers comes back as an explicit pair (below), not the same bytes.
        {"set exception", [&] { return commSetKerningValue(f.font, AaV, -10); }},
        {"set new pair", [&] { return commSetKerningValue(f.font, oT, 25); }},
        {"set zero", [&] { return commSetKerningValue(f.font, To, 0); }},
        {"pairs with mark", [&] { return commSetKerningPairs(f.font, {{AaV, -15}, {To, 0}, {oT, 7}}, 5); }},
        {"pairs without mark", [&] { return commSetKerningPairs(f.font, {{To, -61.5}}, 0); }},
        {"remove list", [&] { return commRemoveKerning(f.font, {{To, 999}, {oT, 1}}); }},
        {"remove all", [&] { return commRemoveKerning(f.font); }},
        {"assign", [&] { return commAssignKerning(f.font, {{To, 0}, {oT, 40}}); }},
        {"replace Bold", [&] { return commReplaceKerning(f.font, other, QStringLiteral("Bold")); }},
        {"replace several", [&] { return commReplaceKerningMasters(f.font, {{QStringLiteral("Regular"), other}}); }},
    };
    // All cases run on one font, so a command that does not undo fully would also disturb the
    // cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = fontBytes(f);
        const QByteArray after = expectUndoRestores(f, c.make());
        EXPECT_NE(after, before) << "the command changed nothing";
    }
}

TEST(KerningPairCommands, SetOnePairUndoesToWhatTheLookupFound)
{
    CommandFont f;
    ts::Kerning& k = f.kerning("Regular");
    const ts::KerningObjectPair AV = pair(glyphSide("A"), glyphSide("V"));
    // The pair must have no entry of its own here. Its -80 comes from the group A_left, and that
    // is the case in which undo does not return to the same bytes.
    ASSERT_FALSE(k.contains(AV));
    commSetKerningValue set(f.font, AV, -30.4);
    set.redo();
    EXPECT_EQ(k.pairs.at(AV), -30) << "whole units";
    f.notices.log.clear();
    set.undo();
    // The group's value was what the pair had: it stays as an explicit pair of that value.
    ASSERT_TRUE(k.contains(AV));
    // Undo writes back the value the lookup gave before the command, without regard to whether it
    // came from a group. The pair thus stays in the master with -80, and the notice says changed
    // and not deleted.
    EXPECT_EQ(k.pairs.at(AV), -80);
    EXPECT_EQ(f.notices.log, QStringList{QStringLiteral("changed A V -80")});

    // No group covers this pair and it has no entry, so the lookup finds nothing and undo removes
    // what redo wrote.
    const ts::KerningObjectPair oV = pair(glyphSide("o"), glyphSide("V"));
    commSetKerningValue fresh(f.font, oV, 12);
    fresh.redo();
    f.notices.log.clear();
    fresh.undo();
    EXPECT_FALSE(k.contains(oV));
    EXPECT_EQ(f.notices.log, QStringList{QStringLiteral("deleted o V")});
}

TEST(KerningPairCommands, ZeroStaysAsExceptionOnlyForTheSingleSet)
{
    const ts::KerningObjectPair AV = pair(glyphSide("A"), glyphSide("V"));
    struct Case {
        const char* name;
        std::function<ovCommand(const ovPackage&)> make;
        bool kept;
    };
    // The flag says whether a 0 stays as an entry. Kept, it overrides the group and the pair has
    // no kerning; removed, the group's -80 applies to A and V again.
    const Case cases[] = {
        {"single", [&](const ovPackage& p) { return commSetKerningValue(p, AV, 0); }, true},
        {"pairs", [&](const ovPackage& p) { return commSetKerningPairs(p, {{AV, 0}}, 0); }, false},
        {"assign", [&](const ovPackage& p) { return commAssignKerning(p, {{AV, 0}}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFont f;
        // Give A its own pair first, so that the zero decides between exception and removal.
        f.kerning("Regular").setKerningValue(AV.left, AV.right, -5, false);
        ovCommand cmd = c.make(f.font);
        cmd.redo();
        EXPECT_EQ(f.kerning("Regular").contains(AV), c.kept);
        if (c.kept) {
            EXPECT_EQ(f.kerning("Regular").pairs.at(AV), 0);
        }
        // The entry alone would not show the effect, so the lookup is checked too: with the entry
        // gone it must find the group's -80 and not the -5 set above.
        EXPECT_EQ(valueOf(f.kerning("Regular"), AV), c.kept ? 0 : -80);
    }
}

TEST(KerningPairCommands, MarksAreSetAndRestoredOnlyWithAPositiveMark)
{
    const ts::KerningObjectPair To = pair(glyphSide("T"), glyphSide("o"));
    const ts::KerningObjectPair oT = pair(glyphSide("o"), glyphSide("T"));
    // To starts with mark 3 and oT with none. Marks of -1 and 0 must leave these as they are,
    // while 7 replaces both.
    for (int mark : {-1, 0, 7}) {
        SCOPED_TRACE(mark);
        CommandFont f;
        ts::Kerning& k = f.kerning("Regular");
        commSetKerningPairs set(f.font, {{To, -70}, {oT, 9}}, mark);
        set.redo();
        EXPECT_EQ(k.getMark(To), mark > 0 ? unsigned(mark) : 3u);
        EXPECT_EQ(k.getMark(oT), mark > 0 ? unsigned(mark) : 0u);
        set.undo();
        EXPECT_EQ(k.getMark(To), 3u);
        EXPECT_EQ(k.getMark(oT), 0u);
        // The values are undone whatever the mark was: oT had no pair and goes, and To returns
        // from -70 to -60.
        EXPECT_FALSE(k.contains(oT));
        EXPECT_EQ(k.pairs.at(To), -60);
    }
}

TEST(KerningPairCommands, RemovalNoticesPerPairBelowFiftyAndOnceFromFifty)
{
    // The two counts lie on either side of the limit: 49 pairs are announced one by one, 50 by a
    // single notice.
    for (int count : {49, 50}) {
        SCOPED_TRACE(count);
        CommandFont f;
        ts::Kerning& k = f.kerning("Regular");
        QList<QPair<ts::KerningObjectPair, double>> list;
        for (int i = 0; i < count; ++i) {
            const std::string left = "g" + std::to_string(i);
            const ts::KerningObjectPair p = pair(glyphSide(left.c_str()), glyphSide("o"));
            // The values run from -1 down and are all different. None is 0, and an undo that mixed
            // up two pairs would show in the bytes. The list below passes 0.0 for each, so undo
            // cannot take the values from there.
            k.setKerningValue(p.left, p.right, -i - 1, false);
            list << qMakePair(p, 0.0);
        }
        // A pair without a value neither counts nor comes back.
        list << qMakePair(pair(glyphSide("V"), glyphSide("V")), -4.0);
        // Taken after the pairs were added, so undo has to bring back all of them and not just the
        // fixture's own.
        const QByteArray before = fontBytes(f);
        commRemoveKerning remove(f.font, list);
        f.notices.log.clear();
        remove.redo();
        // The list is one entry longer than count because of the pair without a value. With count
        // 49 it has 50 entries and there are still 49 notices, so the limit goes by pairs really
        // removed.
        EXPECT_EQ(f.notices.log.size(), count < 50 ? count : 1);
        EXPECT_EQ(f.notices.log.first().startsWith(QLatin1String("deleted")), count < 50);
        // What remains are the three pairs the fixture starts with.
        EXPECT_EQ(k.pairs.size(), 3u);
        f.notices.log.clear();
        remove.undo();
        EXPECT_EQ(f.notices.log.size(), count < 50 ? count : 1);
        EXPECT_EQ(fontBytes(f), before);
        EXPECT_FALSE(k.contains(pair(glyphSide("V"), glyphSide("V"))));
    }
}

TEST(KerningPairCommands, RemovingAllKeepsGroupsMarksAndExceptions)
{
    CommandFont f;
    ts::Kerning& k = f.kerning("Regular");
    // These are copies taken before the command. The marks are compared whole, the groups and
    // exceptions by their number only.
    const auto groups = k.groups.size();
    const auto marks = k.marks;
    const auto exceptions = k.exceptions.size();
    commRemoveKerning all(f.font);
    EXPECT_EQ(all.commandFlags(), 0u);
    all.redo();
    EXPECT_TRUE(k.pairs.empty());
    EXPECT_EQ(k.groups.size(), groups);
    EXPECT_EQ(k.marks, marks);
    EXPECT_EQ(k.exceptions.size(), exceptions);
    // The log was not cleared, so this also shows that making the command sends no notice.
    EXPECT_EQ(f.notices.log, QStringList{QStringLiteral("changed all")});
}

TEST(KerningPairCommands, TheMasterIsFixedWhenTheCommandIsMade)
{
    const ts::KerningObjectPair oV = pair(glyphSide("o"), glyphSide("V"));
    struct Case {
        const char* name;
        std::function<ovCommand(const ovPackage&)> make;
        QStringList notices;
    };
    ts::Kerning replacement;
    replacement.setKerningValue(oV.left, oV.right, 1, false);
    // The notices are those expected while another master is shown. Setting, pairs and assignment
    // stay silent; removal still names its pair, and replacement names the master it changed.
    const Case cases[] = {
        {"set", [&](const ovPackage& p) { return commSetKerningValue(p, oV, 5); }, {}},
        {"pairs", [&](const ovPackage& p) { return commSetKerningPairs(p, {{oV, 5}}, 2); }, {}},
        {"assign", [&](const ovPackage& p) { return commAssignKerning(p, {{oV, 5}}); }, {}},
        {"remove", [&](const ovPackage& p) { return commRemoveKerning(p, {{pair(glyphSide("T"), glyphSide("o")), 0}}); },
         {QStringLiteral("deleted T o")}},
        {"replace", [&](const ovPackage& p) { return commReplaceKerning(p, replacement, QStringLiteral("Regular")); },
         {QStringLiteral("font kerning Regular")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFont f;
        const auto boldPairs = f.kerning("Bold").pairs;
        // The order is the point of the test: the command is made while Regular is shown, and only
        // then is Bold shown. The log is cleared after the switch, so it holds nothing but the
        // notices of redo.
        ovCommand cmd = c.make(f.font);
        f.impl->setKeyLayer(QStringLiteral("Bold"), false);
        f.notices.log.clear();
        cmd.redo();
        EXPECT_EQ(f.notices.log, c.notices);
        // A command that asked for the current master at redo, and not when it was made, would
        // write its pair here.
        EXPECT_EQ(f.kerning("Bold").pairs, boldPairs) << "the shown master is not the command's";
        EXPECT_NE(f.kerning("Regular").pairs.size() + f.kerning("Regular").marks.size(), 0u);
    }
}

TEST(KerningPairCommands, ReplacingSomeMastersLeavesTheOthers)
{
    CommandFont f;
    ts::Kerning bold;
    bold.setKerningValue(glyphSide("V"), glyphSide("A"), -44, false);
    const auto regular = f.kerning("Regular").pairs;
    // The font's masters in these tests are Regular and Bold. The entry for Gone must pass without
    // changing either of them.
    commReplaceKerningMasters replace(f.font, {{QStringLiteral("Bold"), bold}, {QStringLiteral("Gone"), bold}});
    replace.redo();
    EXPECT_EQ(f.kerning("Bold").pairs, bold.pairs);
    // The kerning is replaced whole and not merged: the new one has no groups, so the group of
    // Bold goes as well and returns with the undo.
    EXPECT_TRUE(f.kerning("Bold").groups.empty());
    EXPECT_EQ(f.kerning("Regular").pairs, regular);
    // There is one notice for the whole command, not one per entry of the map.
    EXPECT_EQ(f.notices.log, QStringList{QStringLiteral("changed all")});
    replace.undo();
    EXPECT_EQ(f.kerning("Bold").groups.size(), 1u);
    EXPECT_EQ(f.kerning("Regular").pairs, regular);
}

TEST(KerningPairCommands, HistoryOfKerningEditsReplaysEveryState)
{
    CommandFont f;
    const ts::KerningObjectPair AV = pair(glyphSide("A"), glyphSide("V"));
    const ts::KerningObjectPair To = pair(glyphSide("T"), glyphSide("o"));
    const ts::KerningObjectPair oT = pair(glyphSide("o"), glyphSide("T"));
    const ts::KerningObjectPair AaV = pair(glyphSide("Aacute"), glyphSide("V"));
    ts::Kerning other;
    other.setKerningValue(glyphSide("V"), glyphSide("o"), -33, false);
    // The steps build on one another: oT gets 3 in the second and is assigned 0 in the fourth. The
    // single set works on To, which has its own pair; on A and V, covered by a group, its undo
    // would leave an explicit pair and the earlier state would not return.
    expectHistoryReplays(f, {
                                [&] { return commSetKerningValue(f.font, To, -12); },
                                [&] { return commSetKerningPairs(f.font, {{To, -10}, {oT, 3}}, 4); },
                                [&] { return commRemoveKerning(f.font, {{AaV, 0}}); },
                                [&] { return commAssignKerning(f.font, {{oT, 0}, {AV, 8}}); },
                                [&] { return commReplaceKerning(f.font, other, QStringLiteral("Bold")); },
                                [&] { return commRemoveKerning(f.font); },
                                [&] { return commReplaceKerningMasters(f.font, {{QStringLiteral("Regular"), other}}); },
                            });
}
