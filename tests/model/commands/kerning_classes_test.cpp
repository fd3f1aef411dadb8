// Creating kerning groups, OpenType classes and plain classes: names taken, replaced or made new,
// glyphs already in a group left out, and undo that gives back every byte even after the kerning
// the command edited was replaced in between.
#include "command_fixture.h"

#include "model/commands/commkerningclasses.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

using namespace commtest;

namespace {

// The classes belong to the font as a whole, while kerning groups are kept per master. A command
// that makes both has to undo in two places.
otl::LayoutFea* fea(const CommandFont& f) { return f.tsFont()->getLayoutFea(); }

// The order of the names is kept, and it matters: an OpenType class lists its glyphs in this order
// and, when no name is given, is named after the first one.
QList<ovGlyph> glyphs(const CommandFont& f, std::initializer_list<const char*> names)
{
    QList<ovGlyph> out;
    for (const char* n : names)
        out << f.glyph(n);
    return out;
}

unsigned id(const char* name) { return otl::_names.id(name); }

} // namespace

TEST(KerningClassCommands, EveryFormUndoesToTheSameBytes)
{
    struct Case {
        const char* name;
        std::function<ovCommand(CommandFont&)> make;
    };
    const Case cases[] = {
        {"new right group", [](CommandFont& f) { return commAddKerningGroup(f.font, 2, "V_right", glyphs(f, {"V", "T"}), SameNameAppend); }},
        {"append to group", [](CommandFont& f) { return commAddKerningGroup(f.font, 1, "A_left", otl::GlyphIDsSet{id("period")}, SameNameAppend); }},
        {"replace group", [](CommandFont& f) { return commAddKerningGroup(f.font, 1, "A_left", otl::GlyphIDsSet{id("T")}, SameNameReplace); }},
        {"new name", [](CommandFont& f) { return commAddKerningGroup(f.font, 1, "A_left", glyphs(f, {"o"}), SameNameNew); }},
        {"OpenType class", [](CommandFont& f) { return commAddKerningGroupOpenType(f.font, glyphs(f, {"o", "V"}), "round", SameNameAppend); }},
        {"OpenType over class", [](CommandFont& f) { return commAddKerningGroupOpenType(f.font, std::list<unsigned>{id("T")}, "caps", SameNameAppend); }},
        {"OpenType replaces class and group", [](CommandFont& f) { return commAddKerningGroupOpenType(f.font, std::list<unsigned>{id("T")}, "A_left", SameNameReplace); }},
        {"plain class", [](CommandFont& f) { return commAddKerningGroupTag(f.font, glyphs(f, {"V", "o"})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFont f;
        // The class caps makes the "OpenType over class" case meet a name that is already taken.
        // No case names digits, so it stands for the classes that have to come through unharmed.
        fea(f)->addGroup("caps", std::list<unsigned>{id("A"), id("V")}, ts::FeaClassFromFea);
        fea(f)->addGroup("digits", std::list<unsigned>{id("period")}, ts::FeaClassFromFea);
        const QByteArray before = fontBytes(f);
        // Undo to the same bytes would also hold for a command that does nothing, so the state
        // after redo must differ from the one before.
        EXPECT_NE(expectUndoRestores(f, c.make(f)), before);
        // The command is made afresh on the restored font, so this also checks that the undo above
        // left nothing behind that changes the choice of name or glyphs.
        expectHistoryReplays(f, {[&] { return c.make(f); }});
    }
}

TEST(KerningClassCommands, NewNamesSkipClassesAndGroups)
{
    CommandFont f;
    fea(f)->addGroup("A", std::list<unsigned>{id("A")}, ts::FeaClassFromFea);
    // A1 is a right group while the new one is a left group. The name counts as taken all the
    // same, and with A held by a class the first free name is A2.
    f.kerning("Regular").addGroup("A1", std::set<unsigned>{id("V")}, ts::KerningRight);
    commAddKerningGroup add(f.font, 1, "A", otl::GlyphIDsSet{id("o")}, SameNameNew);
    add.redo();
    ts::KerningGlyphGroup* g = nullptr;
    otl::GlyphIDsSet set;
    QString name;
    ASSERT_TRUE(add.getResult(g, set, name));
    EXPECT_EQ(name, QStringLiteral("A2"));
    EXPECT_EQ(g->name(), "A2");
    EXPECT_EQ(add.getResultId(), id("A2"));
    EXPECT_EQ(f.notices.log.back(), QStringLiteral("package update"));
}

TEST(KerningClassCommands, ReplacedGroupKeepsItsPairsAndUndoGivesThemBack)
{
    CommandFont f;
    ts::Kerning& k = f.kerning("Regular");
    commAddKerningGroup replace(f.font, 1, "A_left", otl::GlyphIDsSet{id("T")}, SameNameReplace);
    replace.redo();
    double v = 0;
    // The pair with V belongs to the group's name, not to its glyphs. Replacing the group under
    // the same name therefore hands the -80 to T, and A, no longer a member, is left without any
    // value.
    ASSERT_TRUE(k.getKerningValue(glyphSide("T"), glyphSide("V"), v));
    EXPECT_EQ(v, -80) << "the group pair now applies to the new group's glyph";
    EXPECT_FALSE(k.getKerningValue(glyphSide("A"), glyphSide("V"), v));
    replace.undo();
    ASSERT_TRUE(k.getKerningValue(glyphSide("A"), glyphSide("V"), v));
    EXPECT_EQ(v, -80) << "the old group is back with its group pair";
    EXPECT_FALSE(k.getKerningValue(glyphSide("T"), glyphSide("V"), v));
}

TEST(KerningClassCommands, AppendMergesOnlyIntoTheSameMode)
{
    CommandFont f;
    commAddKerningGroup same(f.font, 1, "A_left", otl::GlyphIDsSet{id("period")}, SameNameAppend);
    same.redo();
    // The group starts with A and Aacute, so period makes three.
    EXPECT_EQ(f.kerning("Regular").groups.getGroup(id("A_left"))->glyphSet.size(), 3u);
    EXPECT_EQ(same.getResultId(), id("A_left"));
    same.undo();
    // Here the name exists but as a left group, and mode 2 asks for a right one. The command makes
    // no group: it reports no result and id 0, and its undo must cope with having nothing to take
    // back.
    commAddKerningGroup other(f.font, 2, "A_left", otl::GlyphIDsSet{id("period")}, SameNameAppend);
    const QByteArray before = fontBytes(f);
    other.redo();
    ts::KerningGlyphGroup* g = nullptr;
    otl::GlyphIDsSet set;
    QString name;
    EXPECT_FALSE(other.getResult(g, set, name));
    EXPECT_EQ(other.getResultId(), 0u);
    other.undo();
    EXPECT_EQ(fontBytes(f), before);
}

TEST(KerningClassCommands, GlyphsAlreadyGroupedOnTheSideAreLeftOut)
{
    CommandFont f;
    // A and Aacute have A_left as their left class.
    ASSERT_EQ(f.glyph("A").tsGlyph(false)->kerningLeft, id("A_left"));
    struct Case {
        int mode;
        std::set<unsigned> members;
    };
    // The mode is a set of bits: 1 is left, 2 is right, 3 is both. A is taken on the left only, so
    // it is left out for 1 and 3 and kept for 2. All cases share one font, so each must free o
    // again or the next would find it grouped.
    for (const Case& c : {Case{1, {id("o")}}, Case{2, {id("A"), id("o")}}, Case{3, {id("o")}}}) {
        SCOPED_TRACE(c.mode);
        commAddKerningGroup add(f.font, c.mode, "fresh", glyphs(f, {"A", "o"}), SameNameAppend);
        add.redo();
        ts::KerningGlyphGroup* g = nullptr;
        otl::GlyphIDsSet set;
        QString name;
        ASSERT_TRUE(add.getResult(g, set, name));
        // Both sides are compared as std::set, so the group's own order of glyphs does not matter.
        EXPECT_EQ(std::set<unsigned>(g->glyphSet.begin(), g->glyphSet.end()), c.members);
        EXPECT_EQ(f.glyph("o").tsGlyph(false)->kerningLeft, (c.mode & 1) ? id("fresh") : 0u);
        add.undo();
        EXPECT_EQ(f.glyph("o").tsGlyph(false)->kerningLeft, 0u);
        EXPECT_EQ(f.glyph("o").tsGlyph(false)->kerningRight, 0u);
        // Undo frees the glyphs again, so the next redo makes the same group.
        add.redo();
        // The result is asked for again, because the pointer from before the undo belonged to a
        // group that the undo took away.
        ASSERT_TRUE(add.getResult(g, set, name));
        EXPECT_EQ(std::set<unsigned>(g->glyphSet.begin(), g->glyphSet.end()), c.members);
        add.undo();
    }
}

TEST(KerningClassCommands, OpenTypeAndPlainClassNames)
{
    CommandFont f;
    struct Case {
        std::function<ovCommand()> make;
        const char* name;
    };
    // The cases depend on their order, because each leaves its class in the font. The first takes
    // "o" and the second "class", so the next two have to become class1 and class2, and the last
    // one o1.
    const Case cases[] = {
        {[&] { return commAddKerningGroupOpenType(f.font, glyphs(f, {"o", "V"}), QString(), SameNameNew); }, "o"},
        {[&] { return commAddKerningGroupOpenType(f.font, QList<ovGlyph>(), QString(), SameNameNew); }, "class"},
        {[&] { return commAddKerningGroupTag(f.font, {}); }, "class1"},
        {[&] { return commAddKerningGroupTag(f.font, {}); }, "class2"},
        {[&] { return commAddKerningGroupTag(f.font, glyphs(f, {"o"})); }, "o1"},
    };
    for (const Case& c : cases) {
        // The command is destroyed at the end of each pass without an undo. What it made has to
        // stay in the font, or the numbered names of the later cases would not come out.
        ovCommand cmd = c.make();
        cmd.redo();
        EXPECT_TRUE(fea(f)->getGroupConst(std::string(c.name))) << c.name;
    }
    // The list has the order in which the glyphs were given. It also shows that the later class
    // made from o alone got its own name and did not change this one.
    EXPECT_EQ(fea(f)->getGroupConst(std::string("o"))->glyphList, (std::list<unsigned>{id("o"), id("V")}));
}

TEST(KerningClassCommands, UndoAfterTheKerningWasReplacedTouchesNothingGone)
{
    CommandFont f;
    commAddKerningGroup add(f.font, 2, "V_right", glyphs(f, {"V"}), SameNameAppend);
    add.redo();
    commAddKerningGroupOpenType cls(f.font, glyphs(f, {"o"}), "round", SameNameAppend);
    cls.redo();
    // The kerning and the classes are replaced whole in between: the old groups are freed.
    replaceKerningMembers(f.kerning("Regular"), ts::Kerning());
    // From here on, pointers to the class or group the commands made would dangle. The commands
    // have to look their results up again, and getResult has to answer false.
    fea(f)->classes.clear();
    ts::KerningGlyphGroup* g = nullptr;
    ts::FeaClass* c = nullptr;
    otl::GlyphIDsSet set;
    QString name;
    EXPECT_FALSE(add.getResult(g, set, name));
    EXPECT_FALSE(cls.getResult(c, set, name));
    // The commands are undone in reverse order, as a history would do it. Neither may bring
    // anything into the emptied kerning or class list.
    cls.undo();
    add.undo();
    EXPECT_TRUE(f.kerning("Regular").groups.empty());
    EXPECT_TRUE(fea(f)->classes.empty());
    // An undo that found nothing to remove must not spoil the command: redo still makes the group
    // in the new, empty kerning.
    add.redo();
    EXPECT_TRUE(add.getResult(g, set, name));
}
