// Renaming glyphs by map and one at a time: names inside recipes and metric expressions, the
// kerning, feature code (compiled by fontTools' feaLib), components and the exported font
// (read by fontTools) follow, undo gives back the old names everywhere, and clashes are refused.
#include "command_fixture.h"

#include "model/commands/commrename.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/commands/renamebymap.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <fstream>
#include <memory>
#include <sstream>

using namespace commtest;

namespace {

// Shared by the two table tests below. The key f_f holds an underscore, so a ligature's name has
// to be matched as a whole and not as f joined to f: f_f.liga becomes ff.liga when suffixes are
// followed.
const QMap<QString, QString> kMap{{QStringLiteral("A"), QStringLiteral("Alpha")},
                                  {QStringLiteral("f_f"), QStringLiteral("ff")}};

// Kerning groups keep their members as ids from the global name table, so membership checks go
// through this instead of comparing strings.
unsigned id(const char* name) { return otl::_names.id(name); }

// Compiles the feature code against the font's glyph order; the errors, empty when it compiles.
const char* kFeaLib = R"(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
order = sys.argv[2].split(',')
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({})
try:
    addOpenTypeFeaturesFromString(fb.font, open(sys.argv[1]).read())
except Exception as e:
    print(e)
    sys.exit(1)
)";

// The names go to the script as one argument, which it splits at the commas again, in the order
// the font holds its glyphs.
QString glyphOrder(const CommandFont& f)
{
    QStringList names;
    for (const ts::Glyph* g : f.tsFont()->glyphs)
        names << QString::fromStdString(g->name);
    return names.join(QLatin1Char(','));
}

// Reads the text afresh at each call, so the same expression shows the code before a command,
// after it and after its undo.
std::string feaText(const CommandFont& f) { return f.tsFont()->getLayoutFea()->storedFeaText(); }

// The feature code as feaLib reads it against the glyphs the font has now.
void expectFeaturesCompile(const CommandFont& f)
{
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    const QString file = QDir::tempPath() + QStringLiteral("/rename_%1.fea").arg(QCoreApplication::applicationPid());
    QFile out(file);
    // A failed assertion returns from this helper only; the calling test goes on with its next
    // line.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(feaText(f)));
    // Closing flushes the buffered text to disk. Python opens the file by its path, so without
    // this it could read a cut-off or empty one.
    out.close();
    int code = 0;
    const QByteArray report = python({QStringLiteral("-c"), QString::fromUtf8(kFeaLib), file, glyphOrder(f)}, &code);
    // The script prints the exception and exits with 1. Its output and the full feature text go
    // into the failure message, because the file itself is removed right after.
    EXPECT_EQ(code, 0) << report.toStdString() << "\n" << feaText(f);
    QFile::remove(file);
}

// A's small capital and f_f join the font; Aacute gets a layer with a component of A nested in a
// group and a plain one of A.sc, a recipe and metric expressions naming A, A.sc and f_f.
struct RenameFont : CommandFont {
    RenameFont()
    {
        for (const char* name : {"A.sc", "f", "f_f"}) {
            auto* g = new ts::Glyph(name);
            g->advanceWidth = 400;
            font.addGlyph(g);
        }
        // Done once the three glyphs are in and before the kerning, the feature code and the
        // components below refer to them by name.
        tsFont()->rebuildMaps();
        // The pair goes into both masters but the mark only into Regular, so a test can see that a
        // rename reaches the masters that are not current as well.
        for (const char* m : {"Regular", "Bold"})
            kerning(m).setKerningValue(glyphSide("A.sc"), glyphSide("V"), -33, false);
        kerning("Regular").setMark(pair(glyphSide("A.sc"), glyphSide("V")), 2);
        // A stands in a glyph class, inside a ligature's sequence and as a substitution's target,
        // and A.sc in a class and as a replacement. Each of these spots must follow for the text
        // to compile against the new names.
        tsFont()->getLayoutFea()->setFeaText("@caps = [A A.sc];\nfeature liga {\n  sub V A by T;\n  sub f f by f_f;\n"
                                             "} liga;\nfeature smcp {\n  sub A by A.sc;\n} smcp;\n");
        aacute = glyph("Aacute");
        layer = ovLayer::createInstance();
        layer.setName(QStringLiteral("Regular"));
        aacute.addLayer(layer, true, false, true);
        aacute.d()->needImport = false;
        ovShape group{ovGroupShapesBuilder()};
        inner = component("A");
        // Nesting this component one level down makes the rename descend into groups. The plain
        // one added to the layer below covers the direct case.
        group.include(inner, 0);
        layer.addShape(group);
        plain = component("A.sc");
        layer.addShape(plain);
        layer.d()->recipe = QStringLiteral("A+acute&f_f");
        layer.setMetricsLeft(QStringLiteral("=A"));
        // The name carries a suffix and is followed by an operator, so this shows both that
        // suffixed names are found and that the arithmetic around them is left as it was.
        layer.setMetricsRight(QStringLiteral("=A.sc*2 + 10"));
        // A bare number names no glyph and has to come through every rename unchanged.
        layer.setMetricsWidth(QStringLiteral("500"));
    }
    ovShape component(const char* name)
    {
        ovShape s{ovCompositeShapesBuilder()};
        // The builder works on the one the shape holds, so what is set through b shows in s, which
        // is what gets returned.
        ovCompositeShapesBuilder b(s.shapeBuilder());
        b.setGlyphName(QString::fromUtf8(name));
        b.setPackage(font);
        return s;
    }
    // Asks the shape anew each time, so the same handle reports the old or the new name depending
    // on whether the command is applied.
    static QString componentName(const ovShape& s) { return ovCompositeShapesBuilder(s.shapeBuilder()).glyphName(); }
    bool hasGlyph(const char* name) const { return tsFont()->findName(name) != nullptr; }

    ovGlyph aacute;
    ovLayer layer;
    ovShape inner;
    ovShape plain;
};

} // namespace

TEST(RenameByMap, NamesTable)
{
    // With suffixes on, the part before the dot is looked up and the whole tail kept: A.sc.ss01
    // gives Alpha.sc.ss01. A name starting with a dot has no base and stays, and Aacute stays
    // because a shared beginning is not a match.
    struct Case {
        const char* name;
        bool suffixes;
        bool renamed;
        const char* result;
    } cases[] = {
        {"A", false, true, "Alpha"},          {"A.sc", false, false, "A.sc"},
        {"A.sc", true, true, "Alpha.sc"},     {"A.sc.ss01", true, true, "Alpha.sc.ss01"},
        {".A", true, false, ".A"},            {"", true, false, ""},
        {"Aacute", true, false, "Aacute"},    {"f_f.liga", true, true, "ff.liga"},
        {"B.sc", true, false, "B.sc"},
    };
    for (const Case& c : cases) {
        // Starting from a value that is no valid answer shows that the output is written in the
        // refused cases too: A.sc without suffixes returns false, yet out must become A.sc.
        QString out = QStringLiteral("junk");
        EXPECT_EQ(rename_by_map(QString::fromUtf8(c.name), out, kMap, c.suffixes), c.renamed) << c.name;
        EXPECT_EQ(out, QString::fromUtf8(c.result)) << c.name;
    }
}

TEST(RenameByMap, RecipesAndMetricExpressionsTable)
{
    // Names are replaced only where the syntax reads them as names. In 'A'+acute#A stays the
    // quoted A changes while the text after # does not, and in =1e2+Aacute neither the number nor
    // the longer name is touched.
    struct Case {
        bool metric;
        const char* text;
        const char* result; // null: unchanged
    } cases[] = {
        {false, "A+acute", "Alpha+acute"},
        {false, "A.sc_T", "Alpha.sc_T"},
        {false, "f_f+A^20", "ff+Alpha^20"},
        {false, "'A'+acute#A stays", "'Alpha'+acute#A stays"},
        {false, "=A+acute:top", "=Alpha+acute:top"},
        {false, "Aacute", nullptr},
        {true, "=A", "=Alpha"},
        {true, "=A.sc*2 + 10", "=Alpha.sc*2 + 10"},
        {true, "(A+\"f_f\")/2", "(Alpha+\"ff\")/2"},
        {true, "500", nullptr},
        {true, "=80", nullptr},
        {true, "=1e2+Aacute", nullptr},
        {true, "", nullptr},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        const bool changed = c.metric ? renameMetricExpression(text, kMap, true) : renameRecipeMap(text, kMap, true);
        // The return value must agree with the edit: true exactly when a result is given, and with
        // a null result the text has to equal its input.
        EXPECT_EQ(changed, c.result != nullptr) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.result ? c.result : c.text)) << c.text;
    }
    // A new name the expression could not read back as one name is quoted.
    QString text = QStringLiteral("=A-10");
    // Put in bare, the new name would give =A-b-10, where the hyphen inside the name looks like
    // one more subtraction. The quotes keep A-b apart from the -10 that follows.
    EXPECT_TRUE(renameMetricExpression(text, {{QStringLiteral("A"), QStringLiteral("A-b")}}, false));
    EXPECT_EQ(text, QStringLiteral("=\"A-b\"-10"));
}

TEST(GlyphRenameCommands, ByMapWithSuffixesCarriesEveryReference)
{
    RenameFont f;
    // The map names A alone. A.sc is renamed only because the last argument makes suffixed
    // variants follow their base.
    commRenameMap command(f.font, {{QStringLiteral("A"), QStringLiteral("Alpha")}}, true);
    expectUndoRestores(f, command);
    command.redo();
    ASSERT_TRUE(command.isApplied());
    EXPECT_TRUE(f.hasGlyph("Alpha") && f.hasGlyph("Alpha.sc"));
    EXPECT_FALSE(f.hasGlyph("A") || f.hasGlyph("A.sc"));
    // The suffixed variant's kerning pair and mark follow it, as the group's member does.
    for (const char* m : {"Regular", "Bold"}) {
        double v = 0;
        EXPECT_TRUE(f.kerning(m).getKerningValue(glyphSide("Alpha.sc"), glyphSide("V"), v)) << m;
        EXPECT_EQ(v, -33);
        // The group is still looked up as A_left: the rename replaces its member A by Alpha but
        // leaves the group's own name alone, although it begins with the glyph's.
        EXPECT_TRUE(f.kerning(m).groups.getGroup(id("A_left"))->contains(id("Alpha"))) << m;
    }
    EXPECT_EQ(f.kerning("Regular").getMark(pair(glyphSide("Alpha.sc"), glyphSide("V"))), 2u);
    expectFeaturesCompile(f);
    // The search is case-sensitive, so Alpha.sc, which contains a.sc, does not count as a hit;
    // only a leftover old name would.
    EXPECT_EQ(feaText(f).find("A.sc"), std::string::npos) << feaText(f);
    EXPECT_EQ(RenameFont::componentName(f.inner), QStringLiteral("Alpha"));
    EXPECT_EQ(RenameFont::componentName(f.plain), QStringLiteral("Alpha.sc"));
    // The f_f at the end stays because this command's map, unlike kMap, has no entry for it.
    EXPECT_EQ(f.layer.d()->recipe, QStringLiteral("Alpha+acute&f_f"));
    EXPECT_EQ(f.layer.metricsLeft(), QStringLiteral("=Alpha"));
    EXPECT_EQ(f.layer.metricsRight(), QStringLiteral("=Alpha.sc*2 + 10"));
    EXPECT_EQ(f.layer.metricsWidth(), QStringLiteral("500"));

    command.undo();
    EXPECT_TRUE(f.hasGlyph("A") && f.hasGlyph("A.sc"));
    EXPECT_FALSE(f.hasGlyph("Alpha") || f.hasGlyph("Alpha.sc"));
    EXPECT_EQ(RenameFont::componentName(f.inner), QStringLiteral("A"));
    EXPECT_EQ(RenameFont::componentName(f.plain), QStringLiteral("A.sc"));
    EXPECT_EQ(f.layer.d()->recipe, QStringLiteral("A+acute&f_f"));
    EXPECT_EQ(f.layer.metricsRight(), QStringLiteral("=A.sc*2 + 10"));
    expectFeaturesCompile(f);
}

TEST(GlyphRenameCommands, ByMapRefusesANameAnotherGlyphKeepsAndAllowsASwap)
{
    RenameFont f;
    // Comparing the font's bytes catches partial changes that a look at single names would miss,
    // such as a pair or class renamed before the clash was noticed.
    const QByteArray before = fontBytes(f);
    commRenameMap clash(f.font, {{QStringLiteral("A"), QStringLiteral("V")}}, false);
    clash.redo();
    EXPECT_FALSE(clash.isApplied());
    EXPECT_TRUE(fontBytes(f) == before);
    // Undoing a refused command must do nothing either, since there is no earlier state for it to
    // put back.
    clash.undo();
    EXPECT_TRUE(fontBytes(f) == before);
    // Two glyphs may not take one free name either.
    commRenameMap twoOnOne(f.font, {{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("o"), QStringLiteral("B")}},
                           false);
    twoOnOne.redo();
    EXPECT_FALSE(twoOnOne.isApplied());
    EXPECT_TRUE(fontBytes(f) == before);

    // Each target name is taken, but its holder gives it up in the same step, so no two glyphs end
    // up with one name. That is the difference from the first clash, where V kept its name.
    commRenameMap swap(f.font, {{QStringLiteral("A"), QStringLiteral("V")}, {QStringLiteral("V"), QStringLiteral("A")}},
                       false);
    expectUndoRestores(f, swap);
    swap.redo();
    EXPECT_TRUE(swap.isApplied());
    // The pair group A_left-V now names the glyph that was A (now V) on the right: the old V.
    EXPECT_TRUE(f.kerning("Regular").groups.getGroup(id("A_left"))->contains(id("V")));
    // The code point stays with the glyph and does not follow the name: the glyph now called V was
    // A and still answers to U+0041.
    EXPECT_EQ(f.tsFont()->findName("V")->unicodes, std::vector<unsigned>{0x41});
    expectFeaturesCompile(f);
}

TEST(GlyphRenameCommands, OneGlyphFollowsTheOptionsAndUndoes)
{
    // Each row turns off a different part of the rename, so the checks below can take their
    // expectation from the flags instead of repeating it for each case.
    struct Case {
        const char* name;
        bool features, kerning, references, suffixes;
    } cases[] = {
        {"everything", true, true, true, true},
        {"no references", true, true, false, false},
        {"no kerning nor features", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenameFont f;
        // The literal false between references and suffixes is the choice to keep another glyph
        // holding the new name. Alpha is free here, so it does not come into play.
        commGlyphRename command(f.font, f.glyph("A"), QStringLiteral("Alpha"), c.features, c.kerning, c.references, false,
                                c.suffixes);
        expectUndoRestores(f, command);
        command.redo();
        EXPECT_TRUE(f.hasGlyph("Alpha"));
        EXPECT_EQ(f.hasGlyph("Alpha.sc"), c.suffixes);
        // Components follow in any case.
        EXPECT_EQ(RenameFont::componentName(f.inner), QStringLiteral("Alpha"));
        // The component of A.sc moves only when A.sc itself was renamed. In the row without
        // suffixes it must still say A.sc, a glyph the font still has.
        EXPECT_EQ(RenameFont::componentName(f.plain), c.suffixes ? QStringLiteral("Alpha.sc") : QStringLiteral("A.sc"));
        EXPECT_EQ(f.layer.metricsLeft(), c.references ? QStringLiteral("=Alpha") : QStringLiteral("=A"));
        // The untouched recipe begins with A+acute, which does not start with Alpha, so this one
        // test tells the two outcomes apart.
        EXPECT_EQ(f.layer.d()->recipe.startsWith(QStringLiteral("Alpha")), c.references);
        EXPECT_EQ(f.kerning("Bold").groups.getGroup(id("A_left"))->contains(id("Alpha")), c.kerning);
        // The small capital's pair names the glyph as it is now called, whether or not it followed.
        double v = 0;
        // Alpha.sc is expected only when suffixes and kerning are both on. In the last row the
        // glyph becomes Alpha.sc while its pair is still found under A.sc, because kerning was
        // left out.
        EXPECT_TRUE(f.kerning("Bold").getKerningValue(glyphSide(c.suffixes && c.kerning ? "Alpha.sc" : "A.sc"),
                                                      glyphSide("V"), v));
        EXPECT_EQ(feaText(f).find("sub V A by") == std::string::npos, c.features) << feaText(f);
        // With features off the text still names A, which the font no longer has, so it is not
        // compiled in that case.
        if (c.features && c.suffixes)
            expectFeaturesCompile(f);
        command.undo();
        EXPECT_TRUE(f.hasGlyph("A") && f.hasGlyph("A.sc"));
        EXPECT_EQ(RenameFont::componentName(f.inner), QStringLiteral("A"));
    }
}

TEST(GlyphRenameCommands, OneGlyphOntoATakenNameGivesTheOtherBackOnUndo)
{
    for (const bool keepOther : {true, false}) {
        SCOPED_TRACE(keepOther ? "kept under a new name" : "out of the font");
        RenameFont f;
        // period is already in the font, so the name has to be freed first. keepOther decides
        // whether its holder stays under another name or leaves the font.
        commGlyphRename command(f.font, f.glyph("o"), QStringLiteral("period"), true, true, true, keepOther, false);
        expectUndoRestores(f, command);
        command.redo();
        // The new name's code point replaces the glyph's own values.
        EXPECT_EQ(f.tsFont()->findName("period")->unicodes, std::vector<unsigned>{0x2E});
        // RenameFont holds ten glyphs. A kept period leaves the count at ten, a dropped one makes
        // it nine.
        EXPECT_EQ(int(f.tsFont()->glyphs.size()), keepOther ? 10 : 9);
        command.undo();
        // An assertion and not an expectation, because the next line dereferences what findName
        // returns for this name.
        ASSERT_TRUE(f.hasGlyph("period"));
        EXPECT_EQ(f.tsFont()->findName("period")->unicodes, std::vector<unsigned>{0x2E});
        // The rename had put 0x2E in place of o's own 0x6F, so undo has to restore the code points
        // as well as the two names.
        EXPECT_EQ(f.tsFont()->findName("o")->unicodes, std::vector<unsigned>{0x6F});
    }
}

namespace {

// Glyph order facts of the exported font: whether a name is there, the cmap of U+0041 and the
// components of Aacute.
const char* kFacts = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
order = set(f.getGlyphOrder())
print('has', ' '.join(n for n in sys.argv[2:] if n in order))
print('cmap', f.getBestCmap().get(0x41))
g = f['glyf']['Aacute']
print('Aacute', ' '.join(c.glyphName for c in g.components) if g.isComposite() else '-')
)";

} // namespace

TEST(GlyphRenameCommands, ExportedFontNamesTheRenamedGlyph)
{
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    // The test needs a real font file with outlines and composites, so it is skipped on systems
    // that do not have this one installed.
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    initModel();
    ovGlyph::initStaticData();
    std::unique_ptr<ts::Package> package = readFont(path);
    ASSERT_TRUE(package);
    // Wraps the raw pointer while the unique_ptr stays the owner, so the wrapper must let go
    // before the package is destroyed.
    ovPackage font(package.get());
    const QString dir = QDir::tempPath();
    const QString renamed = dir + QStringLiteral("/rename_%1_new.ttf").arg(QCoreApplication::applicationPid());
    const QString back = dir + QStringLiteral("/rename_%1_back.ttf").arg(QCoreApplication::applicationPid());
    {
        commGlyphRename command(font, font.findName(QStringLiteral("A"), false), QStringLiteral("Aprime"), true, true,
                                true, false, false);
        command.redo();
        // Exported between redo and undo, so the first file shows the renamed state and the second
        // the restored one.
        ASSERT_TRUE(exportFont(font, *package, renamed));
        command.undo();
        ASSERT_TRUE(exportFont(font, *package, back));
    }
    int code = 0;
    QByteArray facts = python({QStringLiteral("-c"), QString::fromUtf8(kFacts), renamed, QStringLiteral("A"), QStringLiteral("Aprime")}, &code);
    EXPECT_EQ(code, 0) << facts.toStdString();
    // Both names are asked for, but only those in the glyph order are printed. U+0041 now leads to
    // Aprime, and Aacute's first component follows while acute.uc stays.
    EXPECT_EQ(facts.toStdString(), "has Aprime\ncmap Aprime\nAacute Aprime acute.uc\n");
    facts = python({QStringLiteral("-c"), QString::fromUtf8(kFacts), back, QStringLiteral("A"), QStringLiteral("Aprime")}, &code);
    EXPECT_EQ(code, 0) << facts.toStdString();
    EXPECT_EQ(facts.toStdString(), "has A\ncmap A\nAacute A acute.uc\n");
    QFile::remove(renamed);
    QFile::remove(back);
    // Drops the wrapper before the static data goes and before the unique_ptr frees the package at
    // the end of the test.
    font = ovPackage();
    ovGlyph::destroyStaticData();
}

TEST(GlyphRenameCommands, HistoryOfRenamesReplaysEveryState)
{
    RenameFont f;
    // The steps are functions because each command has to be built on the state the one before it
    // left: Alpha in the last step exists only once the first has run.
    expectHistoryReplays(f, {
        [&] { return ovCommand(commRenameMap(f.font, {{QStringLiteral("A"), QStringLiteral("Alpha")}}, true)); },
        [&] { return ovCommand(commGlyphRename(f.font, f.glyph("T"), QStringLiteral("Tee"), true, true, true, true, false)); },
        [&] {
            // Swaps a name the first step made with one the font had from the start, so going back
            // through the history crosses both renames of the same glyph.
            return ovCommand(commRenameMap(f.font, {{QStringLiteral("Alpha"), QStringLiteral("V")}, {QStringLiteral("V"),
                                                     QStringLiteral("Alpha")}}, false));
        },
    });
}
