// Custom-table edits and the units-per-em change: each undone to the same bytes, the table list
// restored as it was, and edits of a table that is gone changing and announcing nothing.
#include "command_fixture.h"

#include "model/commands/commtables.h"
#include "model/commands/commupm.h"

using namespace commtest;

namespace {

// Appends to the font's own list through the pointer. The tag DSIG comes twice on purpose: it
// shows whether a command touches the first table of a tag or all of them.
void addTables(CommandFont& f)
{
    QList<ovCustomTable>* list = f.font.tables();
    for (const char* tag : {"DSIG", "ltag", "DSIG"}) {
        ovCustomTable t;
        t.tag = QString::fromLatin1(tag);
        t.xml = QStringLiteral("<%1/>").arg(t.tag);
        t.data = QByteArray(tag);
        t.flags = 1;
        list->append(t);
    }
}

// One text per table, as tag:xml:flags, so "DSIG:<DSIG/>:1" for the first. The data is left out
// and checked separately.
QStringList tags(const CommandFont& f)
{
    QStringList out;
    for (const ovCustomTable& t : *f.font.tables())
        out << t.tag + QLatin1Char(':') + t.xml + QLatin1Char(':') + QString::number(t.flags);
    return out;
}

} // namespace

TEST(TableCommands, EveryCommandUndoesToTheSameList)
{
    struct Case {
        const char* name;
        std::function<ovCommand(CommandFont&)> make;
        QStringList after;
    };
    // Removal takes both DSIG tables and passes over the unknown "none", while a rename changes
    // the first DSIG alone. A change keeps the flags, and an added table goes to the end with
    // empty xml and flags 0.
    const Case cases[] = {
        {"add", [](CommandFont& f) { return commTableAdd(f.font, "DSIG"); },
         {"DSIG:<DSIG/>:1", "ltag:<ltag/>:1", "DSIG:<DSIG/>:1", "DSIG::0"}},
        {"remove", [](CommandFont& f) { return commTableRemove(f.font, {"DSIG", "none"}); }, {"ltag:<ltag/>:1"}},
        {"change", [](CommandFont& f) { return commTableChange(f.font, "ltag", "<ltag v='1'/>"); },
         {"DSIG:<DSIG/>:1", "ltag:<ltag v='1'/>:1", "DSIG:<DSIG/>:1"}},
        {"rename", [](CommandFont& f) { return commTableRename(f.font, "DSIG", "GSUB", 0); },
         {"GSUB:<DSIG/>:0", "ltag:<ltag/>:1", "DSIG:<DSIG/>:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFont f;
        addTables(f);
        const QStringList before = tags(f);
        ovCommand cmd = c.make(f);
        EXPECT_FALSE(cmd.updateAutoGlyphs());
        // The bytes returned must differ from the restored ones, which shows that the command had
        // an effect to undo.
        EXPECT_NE(expectUndoRestores(f, cmd), fontBytes(f));
        EXPECT_EQ(tags(f), before);
        // The font is back in its old state at this point, so the command is run again to look at
        // its result.
        cmd.redo();
        // The loop below skips tables without data, as the newly added one has none. The renamed
        // table must still hold the bytes "DSIG" under its new tag.
        EXPECT_EQ(tags(f), c.after);
        // The data stays with its table, renamed or not.
        for (const ovCustomTable& t : *f.font.tables())
            if (!t.data.isEmpty())
                EXPECT_EQ(t.data, t.tag == QLatin1String("GSUB") ? QByteArray("DSIG") : t.tag.toLatin1());
        cmd.undo();
    }
}

TEST(TableCommands, EditsOfMissingTablesAnnounceNothing)
{
    CommandFont f;
    addTables(f);
    const QStringList before = tags(f);
    f.notices.log.clear();
    for (const ovCommand& cmd : {ovCommand(commTableRemove(f.font, {"none"})), ovCommand(commTableChange(f.font, "none", "x")),
                                 ovCommand(commTableRename(f.font, "none", "y", 1))})
        cmd.redo();
    EXPECT_TRUE(f.notices.log.isEmpty()) << f.notices.log.join(',').toStdString();
    EXPECT_EQ(tags(f), before);
    // The removal's undo puts its list back even so, and says so.
    commTableRemove none(f.font, {"none"});
    none.redo();
    none.undo();
    // The redo found nothing to remove and stayed silent, so the one entry comes from undo, with
    // no tag after the word.
    EXPECT_EQ(f.notices.log, QStringList{QStringLiteral("tables ")});
}

TEST(TableCommands, RemovalUndoGivesTheListOfItsTimeAndAddUndoTakesTheFirst)
{
    CommandFont f;
    addTables(f);
    // The commands are undone out of order on purpose. Removal leaves DSIG, DSIG; the addition
    // makes it DSIG, DSIG, ltag; then the removal's undo puts back its whole saved list DSIG,
    // ltag, DSIG instead of inserting one table.
    commTableRemove remove(f.font, {"ltag"});
    const QStringList before = tags(f);
    remove.redo();
    commTableAdd add(f.font, "ltag");
    add.redo();
    remove.undo();
    EXPECT_EQ(tags(f), before) << "the later addition is dropped";
    // There are now three DSIG tables. Only dropping the last, which has empty xml and flags 0,
    // gives the old list; dropping the first would leave ltag at the front.
    commTableAdd again(f.font, "DSIG");
    again.redo();
    again.undo();
    EXPECT_EQ(tags(f), before) << "the DSIG the redo added goes, not the first one";
    // Released fonts are left alone.
    CommandFont g;
    addTables(g);
    commTableAdd late(g.font, "late");
    // The command is built while the font is alive and run after its release. There is nothing to
    // compare: both calls just have to return.
    g.font.release();
    late.redo();
    late.undo();
}

// 2048.9 becomes 2048, where rounding would give 2049. With scaling on, values grow by 2.048, and
// dividing rounded results by that need not give the old numbers, so the test asks for the same
// bytes after undo.
TEST(UpmCommand, TruncatesAndUndoesScaledChangesExactly)
{
    for (bool scale : {false, true}) {
        SCOPED_TRACE(scale);
        CommandFont f;
        commSetUPM upm(f.font, 2048.9, scale);
        EXPECT_TRUE(upm.updateAutoGlyphs());
        const QByteArray before = fontBytes(f);
        upm.redo();
        EXPECT_EQ(f.font.upm(), 2048);
        EXPECT_TRUE(f.notices.log.contains(QStringLiteral("package")));
        upm.undo();
        EXPECT_EQ(f.font.upm(), 1000);
        // Compared inside EXPECT_TRUE so that a failure prints the kerning as text instead of two
        // long byte arrays.
        EXPECT_TRUE(fontBytes(f) == before) << kerningText(f);
        // Runs the same command once more after a full redo and undo, so its saved state has to
        // survive reuse.
        expectUndoRestores(f, upm);
    }
}
