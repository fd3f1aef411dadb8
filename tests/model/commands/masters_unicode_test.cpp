// Adding a master and changing glyphs' Unicode values through commands: undo removes exactly the
// master the redo made and gives the values back in their order.
#include "command_fixture.h"

#include "model/commands/commmasters.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

using namespace commtest;

// The fixture font already has a "Bold" master, so the command must pick another name. That
// separates undoing by the name asked for from undoing by the name made.
TEST(MasterCommands, UndoRemovesTheMasterTheRedoNamed)
{
    CommandFont f;
    const QStringList before = f.font.masters(true);
    AddMasterOptions options;
    options.copyKerning = true;
    commPackageAddMaster add(f.font, QStringLiteral("Bold"), f.font, QStringLiteral("Regular"), options);
    // The name is chosen in redo, not in the constructor, so it is empty until the command has
    // run.
    EXPECT_TRUE(add.newName().isEmpty());
    add.redo();
    const QString made = add.newName();
    EXPECT_FALSE(made.isEmpty());
    EXPECT_NE(made, QStringLiteral("Bold")) << "the name is taken: addMaster chose another";
    EXPECT_TRUE(f.font.hasMaster(made));
    EXPECT_EQ(f.font.masters(true).size(), before.size() + 1);
    add.undo();
    EXPECT_EQ(f.font.masters(true), before);
    // Undoing by the requested name would take away the fixture's own "Bold" and its three kerning
    // pairs.
    EXPECT_EQ(f.kerning("Bold").pairs.size(), 3u) << "the master of that name is not the one removed";
    add.redo();
    EXPECT_EQ(add.newName(), made);
    add.undo();
    EXPECT_EQ(f.font.masters(true), before);
}

TEST(UnicodeCommands, SetAndClearUndoToTheOldValuesInOrder)
{
    CommandFont f;
    ts::Package* p = f.font.tsPackage();
    ts::Glyph* A = f.glyph("A").tsGlyph(false);
    ts::Glyph* o = f.glyph("o").tsGlyph(false);
    ts::Glyph* period = f.glyph("period").tsGlyph(false);
    // The values are written straight into the glyph, so the font's maps have to be rebuilt by
    // hand before findUnicode can know 0x391.
    A->unicodes = {0x41, 0x391, 0x410};
    p->font->rebuildMaps();
    struct Case {
        const char* name;
        std::function<ovCommand()> make;
    };
    // The set case repeats 0x100 and moves 0x41 behind it. The clear case names A twice: if the
    // second visit recorded the values already emptied, undo would lose them.
    const Case cases[] = {
        {"set", [&] { return commChangedUnicode(p, A, {0x100, 0x41, 0x100}); }},
        {"remove", [&] { return commChangedUnicode(p, A, {}); }},
        {"clear", [&] { return commClearUnicodes(p, {A, o, A}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovCommand cmd = c.make();
        // The bytes returned must differ from the restored font's, as a command that did nothing
        // would pass a plain undo check too.
        EXPECT_NE(expectUndoRestores(f, cmd), fontBytes(f));
        EXPECT_EQ(A->unicodes, (std::vector<unsigned>{0x41, 0x391, 0x410}));
        // None of the three cases keeps 0x391, so it is found again only if undo updates the maps
        // as well as the glyph.
        EXPECT_EQ(p->font->findUnicode(0x391), A) << "the maps are rebuilt";
    }
    commChangedUnicode dup(p, o, {0x6F, 0x6F});
    dup.redo();
    // Repeated values are stored as given; the command does not merge them.
    EXPECT_EQ(o->unicodes, (std::vector<unsigned>{0x6F, 0x6F}));
    // A glyph without values is still announced, and stays without.
    period->unicodes.clear();
    commClearUnicodes none(p, {period});
    f.notices.log.clear();
    none.redo();
    none.undo();
    // The log was cleared after the command was built, so this is exactly one notice for redo and
    // one for undo.
    EXPECT_EQ(f.notices.log, (QStringList{"glyphs 1", "glyphs 1"}));
    EXPECT_TRUE(period->unicodes.empty());
}
