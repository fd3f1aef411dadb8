// Feature code edits by part (whole code, prefix, all features, one block whose tag may change)
// and glyph tag edits, each undone to the same bytes; the tag a block declares.
#include "command_fixture.h"

#include "model/commands/commfeatures.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/LayoutFea.h"

using namespace commtest;

namespace {

// Reads the text back from the font's own feature layout, so the tests compare what the font holds
// and not what a command keeps.
std::string stored(const CommandFont& f) { return f.tsFont()->getLayoutFea()->storedFeaText(); }

const std::string kPrefix = "languagesystem DFLT dflt;\n";
const std::string kKern = "feature kern {\n  pos T o -50;\n} kern;\n";
const std::string kLiga = "feature liga {\n  sub V A by T;\n} liga;\n";
// The three pieces joined with nothing between them, so each piece, and kKern + kLiga, can be
// passed as the exact old text of its part.
const std::string kCode = kPrefix + kKern + kLiga;

} // namespace

TEST(FeatureTextCommands, TagOfABlock)
{
    // The first "feature" counts even inside a comment: "features of the font" yields "s of", the
    // four characters after the word. Runs of blanks shrink to one, so "a  b" gives "a b". With no
    // brace, or nothing between keyword and brace, the fallback comes back.
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"feature liga {\n sub f i by f_i;\n} liga;", "liga"},
        {"feature   kern   useExtension {\n} kern;", "kern"},
        {"feature ss01\n\t{ } ss01;", "ss01"},
        {"# no keyword here { }", "fall"},
        {"feature liga", "fall"},
        {"feature{ }", "fall"},
        {"# features of the font\nfeature dist { } dist;", "s of"},
        {"feature  a  b  { }", "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commSetFeaturesText::get_tag(QString::fromUtf8(c.code), QStringLiteral("fall")),
                  QString::fromUtf8(c.expected))
            << c.code;
}

TEST(FeatureTextCommands, EveryPartUndoesToTheSameBytes)
{
    // The tag selects the part: empty for the whole code, PREFIX, FEATURES, or one block's own
    // tag. The old text has to be what that part holds in kCode.
    struct Case {
        const char* name;
        QString tag, newTag;
        std::string old, text;
    };
    const Case cases[] = {
        {"whole", QString(), QString(), kCode, "feature ss01 {\n  sub A by V;\n} ss01;\n"},
        {"whole emptied", QString(), QString(), kCode, ""},
        {"prefix", QStringLiteral("PREFIX"), QString(), kPrefix, "languagesystem latn dflt;\n"},
        {"features", QStringLiteral("FEATURES"), QString(), kKern + kLiga, "feature calt {\n  sub o by T;\n} calt;\n"},
        {"one block", QStringLiteral("kern"), QString(), kKern, "feature kern {\n  pos T o -90;\n} kern;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFont f;
        f.tsFont()->getLayoutFea()->setFeaText(kCode);
        const std::string before = stored(f);
        commSetFeaturesText cmd(f.font, c.tag, c.newTag, c.old, c.text);
        EXPECT_EQ(cmd.commandFlags(), 4u);
        // The two values must differ, so an edit that changed nothing fails here. C++ leaves the
        // order of evaluating the arguments open, but a working undo makes fontBytes the same
        // before and after.
        EXPECT_NE(expectUndoRestores(f, cmd), fontBytes(f));
        EXPECT_EQ(stored(f), before);
        EXPECT_EQ(f.notices.log.back(), QStringLiteral("features"));
    }
}

TEST(FeatureTextCommands, ARenamedBlockReplacesTheOldOne)
{
    CommandFont f;
    otl::LayoutFea* fea = f.tsFont()->getLayoutFea();
    fea->setFeaText(kCode);
    // The new tag is left empty, so dist can only come from the replacement text, and tag()
    // reports it before the first redo.
    commSetFeaturesText cmd(f.font, QStringLiteral("kern"), QString(), kKern, "feature dist {\n  pos T o -50;\n} dist;\n");
    EXPECT_EQ(cmd.tag(), QStringLiteral("dist"));
    cmd.redo();
    EXPECT_EQ(stored(f).find("feature kern"), std::string::npos) << stored(f);
    EXPECT_NE(stored(f).find("feature dist"), std::string::npos) << stored(f);
    cmd.undo();
    EXPECT_NE(stored(f).find("feature kern"), std::string::npos) << stored(f);
    EXPECT_EQ(stored(f).find("feature dist"), std::string::npos) << stored(f);
    // A tag that differs from PREFIX in case names a block.
    commSetFeaturesText lower(f.font, QStringLiteral("prefix"), QStringLiteral("prefix"), "", "languagesystem latn dflt;\n");
    // Were the lowercase tag taken for PREFIX, this redo would replace the DFLT line with the latn
    // one and the search below would fail.
    lower.redo();
    EXPECT_NE(stored(f).find("languagesystem DFLT"), std::string::npos) << "the prefix stays";
    lower.undo();
    // Without a keyword the old tag stays.
    EXPECT_EQ(commSetFeaturesText(f.font, QStringLiteral("liga"), QString(), "", "sub A by V;").tag(), QStringLiteral("liga"));
}

TEST(TagCommands, UndoGivesEveryGlyphExactlyItsOldTags)
{
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        CommandFont f;
        f.glyph("A").setTags(QStringList{"caps", "latin"});
        f.glyph("o").setTags(QStringList{"lower"});
        // Keyed by tag with glyph names as values, the reverse of setTags above, which lists tags
        // per glyph.
        const QMap<QString, QStringList> tags{{QStringLiteral("caps"), {QStringLiteral("V"), QStringLiteral("o")}},
                                              {QStringLiteral("round"), {QStringLiteral("o"), QStringLiteral("A")}}};
        commSetTags set(f.font, tags, replace);
        set.redo();
        EXPECT_EQ(*f.glyph("V").tags(), (std::set<QString>{"caps"}));
        // A is listed only under round: merging adds it to caps and latin, while replacing leaves
        // round alone.
        const std::set<QString> expected =
            replace ? std::set<QString>{"round"} : std::set<QString>{"caps", "latin", "round"};
        EXPECT_EQ(*f.glyph("A").tags(), expected);
        set.undo();
        // V had no stored tags: undo takes away what the redo gave it.
        EXPECT_TRUE(f.glyph("V").tags()->empty());
        EXPECT_EQ(*f.glyph("A").tags(), (std::set<QString>{"caps", "latin"}));
        // The map lists o under both caps and round, so undo has two tags to remove, and with
        // replace also lower to give back.
        EXPECT_EQ(*f.glyph("o").tags(), (std::set<QString>{"lower"}));
        // Runs the same command again from the restored state, this time comparing the font's
        // bytes.
        expectUndoRestores(f, set);
    }
}
