// Editing kerning groups and OpenType classes: side, deletion, renaming, glyphs and whole lists,
// each undone to the same bytes, and undone without harm after the kerning was replaced.
#include "command_fixture.h"

#include "model/commands/commkerninggroups.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

using namespace commtest;

namespace {

unsigned id(const char* name) { return otl::_names.id(name); }

otl::LayoutFea* fea(const CommandFont& f) { return f.tsFont()->getLayoutFea(); }

// Returns null when the master has no such group, which the tests use to check deletion. The
// pointer goes into the master's kerning, so fetch it again after a command or a replacement
// instead of keeping it.
ts::KerningGlyphGroup* group(CommandFont& f, const char* name, const char* master = "Regular")
{
    return f.kerning(master).groups.getGroup(id(name));
}

// A right group of V and T and a feature class named like the left group.
void addClasses(CommandFont& f)
{
    // Both masters get the same group and pair, so a test can change one and see that the other is
    // left alone.
    for (const char* m : {"Regular", "Bold"}) {
        f.kerning(m).addGroup("VT_right", std::set<unsigned>{id("V"), id("T")}, ts::KerningRight);
        f.kerning(m).setKerningValue(glyphSide("o"), groupSide("VT_right"), -25, false);
    }
    // The class has the group's name but only A, where the group has A and Aacute. This difference
    // lets a test tell which of the two a command changed or restored.
    fea(f)->addGroup("A_left", std::list<unsigned>{id("A")}, ts::FeaClassFromFea);
    fea(f)->addGroup("round", std::list<unsigned>{id("o")}, ts::FeaClassFromFea);
    // The groups were put straight into the kerning, past any command. This call brings
    // kerningLeft and kerningRight of the glyphs in line with them, and the tests read those
    // fields.
    f.tsFont()->updateKerningInfo(&f.kerning("Regular"));
}

} // namespace

TEST(KerningGroupCommands, EveryCommandUndoesToTheSameBytes)
{
    struct Case {
        const char* name;
        std::function<ovCommand(CommandFont&)> make;
    };
    // The map names Regular only, with an empty list, so that case empties the groups of one
    // master. The command gets a pointer to the map, so it is declared outside the lambda.
    const QMap<QString, std::list<ts::KerningGlyphGroup>> emptied{{QStringLiteral("Regular"), {}}};
    const Case cases[] = {
        {"mode both", [](CommandFont& f) { return commSetKerningGroupMode(f.font, group(f, "VT_right"), ts::KerningBoth); }},
        {"mode left of left", [](CommandFont& f) { return commSetKerningGroupMode(f.font, group(f, "A_left"), ts::KerningRight); }},
        {"delete group", [](CommandFont& f) { return commDeleteKerningGroup(f.font, {id("A_left"), id("round")}, QString()); }},
        {"delete in Bold", [](CommandFont& f) { return commDeleteKerningGroup(f.font, {id("VT_right")}, "Bold"); }},
        {"rename group", [](CommandFont& f) { return commRenameKerningGroup(f.font, id("VT_right"), id("VT_r")); }},
        {"rename class", [](CommandFont& f) { return commRenameKerningGroup(f.font, id("round"), id("rnd")); }},
        {"glyphs list", [](CommandFont& f) { return commSetGlyphIdsKerningGroup(f.font, QString(), id("A_left"), {id("A"), id("period")}, true); }},
        {"class glyphs", [](CommandFont& f) { return commSetGlyphIdsKerningGroup(f.font, QString(), id("round"), {id("o"), id("V")}, false); }},
        {"glyphs set", [](CommandFont& f) { return commSetGlyphIdsKerningGroup(f.font, "Bold", id("VT_right"), otl::GlyphIDsSet{id("V")}); }},
        {"replace groups emptied", [&](CommandFont& f) { return commReplaceClasses(f.font, &emptied, nullptr); }},
        {"replace classes", [](CommandFont& f) {
             // This list is gone when the lambda returns, while the command is redone and undone
             // later. The case can only pass if the constructor takes over the contents and does
             // not keep the pointer.
             std::list<ts::FeaClass> classes{ts::FeaClass("only")};
             return commReplaceClasses(f.font, nullptr, &classes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFont f;
        // The classes have to be in place before the bytes are taken and before the command is
        // made, because several cases look up their group while making it.
        addClasses(f);
        const QByteArray before = fontBytes(f);
        const std::string text = kerningText(f);
        ovCommand cmd = c.make(f);
        EXPECT_NE(expectUndoRestores(f, cmd), before);
        EXPECT_EQ(kerningText(f), text);
        // The group ids are also stored in the glyphs, apart from the groups themselves. An undo
        // that restored only the kerning would leave these fields with the ids of the edited
        // groups.
        EXPECT_EQ(f.glyph("A").tsGlyph(false)->kerningLeft, id("A_left"));
        EXPECT_EQ(f.glyph("V").tsGlyph(false)->kerningRight, id("VT_right"));
        expectHistoryReplays(f, {[&] { return c.make(f); }});
    }
}

TEST(KerningGroupCommands, BothSidesTakeGlyphsOutOfTheirOtherGroup)
{
    CommandFont f;
    addClasses(f);
    // A joins the right group too, so turning A_left into both sides takes it from there.
    group(f, "VT_right")->addGlyph(id("A"));
    // The glyph was added directly to the group, so its kerningRight has to be refreshed. The
    // assertion below makes sure that the conflict the test needs really exists.
    f.tsFont()->updateKerningInfo(&f.kerning("Regular"));
    ASSERT_EQ(f.glyph("A").tsGlyph(false)->kerningRight, id("VT_right"));
    commSetKerningGroupMode both(f.font, group(f, "A_left"), ts::KerningBoth);
    both.redo();
    // A glyph has one group id per side. When A_left takes the right side too, A's id there
    // changes to A_left and A has to leave VT_right, or the two records would disagree.
    EXPECT_EQ(f.glyph("A").tsGlyph(false)->kerningRight, id("A_left"));
    EXPECT_FALSE(group(f, "VT_right")->contains(id("A")));
    EXPECT_EQ(f.notices.log.back(), QStringLiteral("package update"));
    both.undo();
    EXPECT_EQ(f.glyph("A").tsGlyph(false)->kerningRight, id("VT_right"));
    EXPECT_TRUE(group(f, "VT_right")->contains(id("A"))) << "its membership comes back too";
    // The same mode again does nothing and says nothing.
    f.notices.log.clear();
    // After the undo the group is a left group again, so asking for left changes nothing. The log
    // was emptied first, so that any notice would show.
    commSetKerningGroupMode same(f.font, group(f, "A_left"), ts::KerningLeft);
    same.redo();
    EXPECT_TRUE(f.notices.log.isEmpty());
}

TEST(KerningGroupCommands, RenameCarriesPairsAndIdentifiersAndRefusesTakenNames)
{
    CommandFont f;
    addClasses(f);
    // The command takes the master shown when it is made, so Bold is shown just for the next line.
    // VT_right exists there as well, which makes the new name a taken one.
    f.impl->setKeyLayer(QStringLiteral("Bold"), false);
    commRenameKerningGroup taken(f.font, id("A_left"), id("VT_right"));
    f.impl->setKeyLayer(QStringLiteral("Regular"), false);
    // The command belongs to Bold while Regular is shown. Even when it refuses the name, it has to
    // leave Regular as the current master.
    taken.redo();
    EXPECT_FALSE(taken.isSuccess());
    EXPECT_EQ(f.font.master(), QStringLiteral("Regular")) << "the current master is the same as before";
    commRenameKerningGroup rename(f.font, id("A_left"), id("A_l"));
    rename.redo();
    EXPECT_TRUE(rename.isSuccess());
    double v = 0;
    // The pair is looked up by the group itself and not through a member glyph, which shows that
    // the stored pair now carries the new name.
    EXPECT_TRUE(f.kerning("Regular").findKerningValue(groupSide("A_l"), glyphSide("V"), v));
    EXPECT_EQ(v, -80);
    EXPECT_EQ(f.glyph("Aacute").tsGlyph(false)->kerningLeft, id("A_l"));
    rename.undo();
    // Success tells whether the rename was carried out and is not cleared by undo.
    EXPECT_TRUE(rename.isSuccess());
    EXPECT_EQ(f.glyph("Aacute").tsGlyph(false)->kerningLeft, id("A_left"));
}

TEST(KerningGroupCommands, DeletionWorksOnTheMasterOfItsMaking)
{
    CommandFont f;
    addClasses(f);
    // An empty master name means the one shown at this moment, Regular. Bold is shown before the
    // redo, which must still delete in Regular and then leave Bold as the current master.
    commDeleteKerningGroup del(f.font, {id("A_left")}, QString());
    f.impl->setKeyLayer(QStringLiteral("Bold"), false);
    del.redo();
    EXPECT_EQ(f.font.master(), QStringLiteral("Bold"));
    EXPECT_FALSE(group(f, "A_left", "Regular"));
    EXPECT_TRUE(group(f, "A_left", "Bold"));
    double v = 0;
    // The group pair lives on as glyph pairs of its members.
    EXPECT_TRUE(f.kerning("Regular").findKerningValue(glyphSide("A"), glyphSide("V"), v));
    EXPECT_EQ(v, -80);
    // The class and the deleted group share one id, so deleting by id alone would take both.
    EXPECT_TRUE(fea(f)->getGroupConst(id("A_left"))) << "the class of the same name is not a group of the master";
}

TEST(KerningGroupCommands, ClassOfTheSameNameFollowsTheListForm)
{
    CommandFont f;
    addClasses(f);
    // One command sets both the group and the class named A_left. The class keeps the given order,
    // Aacute before period, while the group is a set and has none.
    commSetGlyphIdsKerningGroup set(f.font, QString(), id("A_left"), {id("Aacute"), id("period")}, true);
    set.redo();
    EXPECT_EQ(fea(f)->getGroupConst(id("A_left"))->glyphList, (std::list<unsigned>{id("Aacute"), id("period")}));
    EXPECT_EQ(group(f, "A_left")->glyphSet, (otl::GlyphIDsSet{id("Aacute"), id("period")}));
    set.undo();
    // The class goes back to A alone and not to the group's A and Aacute, so undo has to remember
    // the two contents separately.
    EXPECT_EQ(fea(f)->getGroupConst(id("A_left"))->glyphList, (std::list<unsigned>{id("A")}));
    // The set form leaves the class alone.
    commSetGlyphIdsKerningGroup bySet(f.font, QString(), id("A_left"), otl::GlyphIDsSet{id("o")});
    bySet.redo();
    EXPECT_EQ(fea(f)->getGroupConst(id("A_left"))->glyphList, (std::list<unsigned>{id("A")}));
}

TEST(KerningGroupCommands, UndoAfterTheKerningWasReplacedTouchesNothingGone)
{
    struct Case {
        const char* name;
        std::function<ovCommand(CommandFont&)> make;
    };
    const Case cases[] = {
        {"mode", [](CommandFont& f) { return commSetKerningGroupMode(f.font, group(f, "A_left"), ts::KerningBoth); }},
        {"rename", [](CommandFont& f) { return commRenameKerningGroup(f.font, id("VT_right"), id("VT_r")); }},
        {"glyphs", [](CommandFont& f) { return commSetGlyphIdsKerningGroup(f.font, QString(), id("A_left"), {id("o")}, true); }},
        {"delete", [](CommandFont& f) { return commDeleteKerningGroup(f.font, {id("A_left")}, QString()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFont f;
        addClasses(f);
        ovCommand cmd = c.make(f);
        cmd.redo();
        // The kerning is replaced whole, then the groups deleted and made again elsewhere.
        replaceKerningMembers(f.kerning("Regular"), ts::Kerning());
        // The glyph o now has a left group the commands know nothing of. Undo and redo run on a
        // kerning where their own groups no longer exist.
        f.kerning("Regular").addGroup("other", std::set<unsigned>{id("o")}, ts::KerningLeft);
        // Going back and forth is most of the test: no call may reach into the freed groups. The
        // one result checked is that the rename leaves no group under its new name.
        cmd.undo();
        cmd.redo();
        cmd.undo();
        EXPECT_FALSE(group(f, "VT_r"));
    }
    // A glyph deleted in between is not touched.
    CommandFont f;
    addClasses(f);
    commSetKerningGroupMode mode(f.font, group(f, "VT_right"), ts::KerningBoth);
    mode.redo();
    // The pointer is fetched before the deletion, since the font no longer offers the glyph
    // afterwards. Reading it at the end relies on deleteGlyph taking the glyph out without freeing
    // it.
    ts::Glyph* V = f.glyph("V").tsGlyph(false);
    f.font.deleteGlyph(V);
    mode.undo();
    // Turning VT_right into both sides set kerningLeft of V to that group. Undo skips a glyph that
    // is not in the font, so the value from the redo remains.
    EXPECT_EQ(V->kerningLeft, id("VT_right")) << "a glyph out of the font keeps what it had";
}
