// Pasting glyphs into font window cells: as components, one pasted glyph into every cell or
// several one per cell, new glyphs for empty cells with their code point while it is free, the
// pasted glyphs emptied; as new glyphs under free names. Undo and redo give the states back.
#include "command_fixture.h"

#include "model/commands/commplaceglyphs.h"
#include "model/commands/displayorder.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/geometry/Shape.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

using namespace commtest;

namespace {

// Cells that stand for glyph names (and code points); a cell shows the font's glyph of its name.
class Chart : public FontChartItemModel {
public:
    // Keeps the package pointer without owning it, so the package must outlive the chart. The
    // cells are copied.
    Chart(ts::Package* package, std::vector<std::pair<std::string, int>> cells) : tsPackage(package), cells(cells) {}
    int cellCount() const override { return int(cells.size()); }
    // Looks the name up at each call, so a cell that was empty gives the new glyph after redo and
    // null again after undo. A position outside the cells throws, as at() checks it.
    ts::Glyph* getGlyph(int position, unsigned int) const override
    {
        return tsPackage->font->findName(cells.at(size_t(position)).first);
    }
    ts::Package* package(unsigned int id) const override { return id == 0 ? tsPackage : nullptr; }
    // A cell without a code point carries -1, as "nocode" does below.
    int getUnicode(int position) const override { return cells.at(size_t(position)).second; }
    // An empty cell has no glyph to ask, so the header text of kind 1 is what supplies the name
    // for a new one.
    QString getHeaderContent(int position, int kind, unsigned int) const override
    {
        return kind == 1 ? QString::fromStdString(cells.at(size_t(position)).first) : QString();
    }

    ts::Package* tsPackage;
    std::vector<std::pair<std::string, int>> cells;
};

// One contour of three on-curve nodes, for x = 0 at (0,0), (10,0) and (10,10). It makes a single
// shape, so shapesOf() counts 1 for it.
ovShape box(double x)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 10));
    return ovShape(ts::Shape(c));
}

// Adds the layer first and returns its handle. pasted() sets the advance and adds the outline
// through that handle afterwards, and the tests find both on the glyph, so the handle and the
// glyph's layer share their data.
ovLayer addRegular(const ovGlyph& g)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QStringLiteral("Regular"));
    g.addLayer(l, true, false, true);
    g.d()->needImport = false;
    return l;
}

// A glyph as the clipboard gives it: not in the font, one "Regular" layer with an outline.
ovGlyph pasted(const char* name)
{
    // The wrapper is built around the new glyph before remove() is called; from then on the code
    // reaches the glyph through the wrapper alone.
    auto* t = new ts::Glyph(name);
    ovGlyph g(t, nullptr);
    t->remove();
    ovLayer l = addRegular(g);
    // An advance that no other line here sets, so a test that finds 321 on a new glyph knows it
    // came from the pasted one.
    l.setAdvanceWidth(321);
    l.addShape(box(0));
    return g;
}

// The glyphs the components of a glyph's layers refer to, "-" for none.
QString components(const ovGlyph& g)
{
    // Names are listed layer by layer in shape order, so a component present in two layers would
    // show twice. A glyph with outlines alone gives "-", the same as one without layers.
    QStringList out;
    if (QList<ovLayer>* layers = g.layers(true))
        for (const ovLayer& l : *layers)
            for (const ovShape& s : l.shapes())
                if (s.isComponent())
                    out << ovCompositeShapesBuilder(s.shapeBuilder()).glyphName();
    return out.isEmpty() ? QStringLiteral("-") : out.join(QLatin1Char(','));
}

// Counts outlines and components alike over the layers; a null layer list gives 0.
int shapesOf(const ovGlyph& g)
{
    int n = 0;
    if (QList<ovLayer>* layers = g.layers(true))
        for (const ovLayer& l : *layers)
            n += l.shapes().size();
    return n;
}

QList<int> firstCells(int n)
{
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out << i;
    return out;
}

} // namespace

// One pasted glyph is repeated in each chosen cell. With several, the shorter list sets the limit:
// three glyphs for five cells fill the first three, and five glyphs for two cells leave T, A and V
// of the clipboard unplaced.
TEST(PlaceGlyphs, PastedGlyphsGoIntoTheCellsOneForAllOrOnePerCell)
{
    const struct {
        QStringList pasted;
        int cells;
        // In the second case the pasted "period" lands in the cell of V, while the cell of period
        // stays without a component: the position in the list decides, not the name.
        QStringList expected; // the components of the cells A V T Aacute period, in order
    } cases[] = {
        {{"o"}, 3, {"o", "o", "o", "-", "-"}},
        {{"o", "period", "A"}, 5, {"o", "period", "A", "-", "-"}},
        {{"o", "period", "A", "V", "T"}, 2, {"o", "period", "-", "-", "-"}},
    };
    const char* names[] = {"A", "V", "T", "Aacute", "period"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted.join(' ').toStdString() + " into " + std::to_string(c.cells));
        CommandFont f;
        // The cells must stand in the same order as names, because expected is read by that index.
        Chart chart(f.font.tsPackage(), {{"A", 0x41}, {"V", 0x56}, {"T", 0x54}, {"Aacute", 0xC1}, {"period", 0x2E}});
        // The font's glyphs show one "Regular" layer each, as opened glyphs do.
        for (const char* n : names)
            addRegular(f.glyph(n));
        QList<ovGlyph> glyphs;
        for (const QString& n : c.pasted)
            glyphs << pasted(n.toUtf8().constData());
        // The fifth argument picks the mode: false places components into cells, true adds the
        // pasted glyphs as new ones, as the test of new glyph mode does.
        commPlaceGlyphs command(f.font, true, firstCells(c.cells), &chart, false, glyphs, 1000, false);
        // The command's objects are the pasted glyphs, so their number does not depend on how many
        // cells were chosen.
        EXPECT_EQ(command.objects().size(), glyphs.size());
        const auto expectPlaced = [&](bool placed) {
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(components(f.glyph(names[i])), placed ? c.expected.at(i) : QStringLiteral("-")) << names[i];
        };
        // In the second round redo starts from pasted glyphs that are already empty, so it may not
        // depend on their outlines still being there.
        for (int round = 0; round < 2; ++round) {
            command.redo();
            expectPlaced(true);
            for (const ovGlyph& g : glyphs)
                EXPECT_EQ(shapesOf(g), 0) << "pasted glyphs are emptied";
            // Undo gives back the cells' glyphs but does not refill the pasted ones.
            command.undo();
            expectPlaced(false);
            for (const ovGlyph& g : glyphs)
                EXPECT_EQ(shapesOf(g), 0) << "and stay empty";
        }
        // The states live in the command's implementation object. The cast gives null for another
        // type, so it is checked before use.
        auto* d = dynamic_cast<commPlaceGlyphsImpl*>(command.impl());
        ASSERT_TRUE(d);
        // One state per target reached, two per pasted glyph.
        const int targets = int(std::count_if(c.expected.begin(), c.expected.end(),
                                              [](const QString& s) { return s != QStringLiteral("-"); }));
        // The three cases reach 3, 3 and 2 targets.
        EXPECT_EQ(d->redoStates.size(), targets);
        // That makes 3 + 2 = 5, 3 + 6 = 9 and 2 + 10 = 12 undo states. The last case shows that
        // pasted glyphs which found no cell are counted too.
        EXPECT_EQ(d->undoStates.size(), targets + 2 * glyphs.size());
    }
}

TEST(PlaceGlyphs, EmptyCellsGetNewGlyphsWithTheirCodePointWhileItIsFree)
{
    CommandFont f;
    const int before = int(f.tsFont()->glyphs.size());
    // None of these names is in the font. The first code point is free, the second belongs to A,
    // and the third cell has none, so just one of the new glyphs gets a value.
    Chart chart(f.font.tsPackage(), {{"uni2460", 0x2460}, {"Adup", 0x41}, {"nocode", -1}});
    const QList<ovGlyph> glyphs{pasted("o")};
    commPlaceGlyphs command(f.font, true, {0, 1, 2}, &chart, false, glyphs, 1000, false);
    // The second round checks that redo makes the same glyphs again, with advance 321, although
    // the pasted glyph was emptied in the first.
    for (int round = 0; round < 2; ++round) {
        f.notices.log.clear();
        command.redo();
        // This stops the test on a failure, because the results of findName are dereferenced right
        // below.
        ASSERT_EQ(int(f.tsFont()->glyphs.size()), before + 3);
        EXPECT_EQ(f.tsFont()->findName("uni2460")->unicodes, std::vector<unsigned>{0x2460});
        EXPECT_TRUE(f.tsFont()->findName("Adup")->unicodes.empty()) << "A keeps U+0041";
        EXPECT_TRUE(f.tsFont()->findName("nocode")->unicodes.empty());
        for (const char* n : {"uni2460", "Adup", "nocode"}) {
            const ovGlyph g = f.glyph(n);
            EXPECT_EQ(components(g), QStringLiteral("o")) << n;
            // The new glyph takes the pasted glyph's layers with their advances.
            const ovLayer l = g.findLayer(QStringLiteral("Regular"), Qt::CaseSensitive);
            ASSERT_TRUE(l.isValid()) << n;
            EXPECT_EQ(l.advanceWidth(), 321) << n;
        }
        // The three new glyphs are announced together in one notice.
        EXPECT_TRUE(f.notices.log.contains(QStringLiteral("glyphs 3")));
        command.undo();
        EXPECT_EQ(int(f.tsFont()->glyphs.size()), before);
        EXPECT_FALSE(f.tsFont()->findName("uni2460"));
        // Removing Adup must not take U+0041 out of the map, where it still leads to A.
        EXPECT_EQ(f.tsFont()->findUnicode(0x41)->name, "A");
    }
}

// A component of "o" inside "o" would refer to itself without end, so redo adds none. The target's
// state is recorded all the same, while changedGlyphs stays empty and no glyph notice is sent.
TEST(PlaceGlyphs, AGlyphPastedOntoItselfGetsNoComponentButItsStates)
{
    CommandFont f;
    Chart chart(f.font.tsPackage(), {{"o", 0x6F}});
    addRegular(f.glyph("o"));
    commPlaceGlyphs command(f.font, true, {0}, &chart, false, {pasted("o")}, 1000, false);
    f.notices.log.clear();
    command.redo();
    EXPECT_EQ(components(f.glyph("o")), QStringLiteral("-"));
    // The log is joined so that a notice of any glyph count would be caught.
    EXPECT_FALSE(f.notices.log.join(' ').contains(QStringLiteral("glyphs")));
    auto* d = dynamic_cast<commPlaceGlyphsImpl*>(command.impl());
    EXPECT_EQ(d->redoStates.size(), 1);
    EXPECT_TRUE(d->changedGlyphs.isEmpty());
}

TEST(PlaceGlyphs, NewGlyphModeAddsThePastedGlyphsUnderFreeNamesWithoutCodePoints)
{
    CommandFont f;
    const int before = int(f.tsFont()->glyphs.size());
    ovGlyph a = pasted("A");
    // The pasted glyph brings the code point that the font's own A holds, so keeping it would give
    // U+0041 two owners.
    a.tsGlyphPtr()->unicodes = {0x41};
    const QList<ovGlyph> glyphs{a, pasted("zeta")};
    // This mode needs no target: both the chart and the list of cells are empty.
    Chart chart(f.font.tsPackage(), {});
    commPlaceGlyphs command(f.font, true, {}, &chart, true, glyphs, 1000, false);
    f.notices.log.clear();
    command.redo();
    ASSERT_EQ(int(f.tsFont()->glyphs.size()), before + 2);
    // Read after redo, which renames the pasted glyph itself. The copy serves to look for the name
    // once undo has taken the glyph out.
    const std::string name = a.tsGlyphPtr()->name;
    EXPECT_NE(name, "A");
    // rfind from position 0 compares the start only: the new name is "A." with something after it.
    EXPECT_EQ(name.rfind("A.", 0), 0u) << name;
    EXPECT_EQ(a.name().toStdString(), name);
    EXPECT_TRUE(a.tsGlyphPtr()->unicodes.empty());
    EXPECT_EQ(f.tsFont()->findUnicode(0x41)->name, "A");
    // The glyph found in the font equals the pasted one, and unlike component mode this leaves its
    // outline in place.
    EXPECT_EQ(f.glyph(name.c_str()), a);
    EXPECT_EQ(shapesOf(a), 1) << "the pasted glyph keeps its outline";
    EXPECT_TRUE(f.notices.log.contains(QStringLiteral("content 0")));
    command.undo();
    EXPECT_EQ(int(f.tsFont()->glyphs.size()), before);
    EXPECT_FALSE(f.tsFont()->findName(name));
    // A second redo has to come to the same name, or commands that follow could not find the
    // glyph.
    command.redo();
    EXPECT_TRUE(f.tsFont()->findName(name));
}

namespace {

// The exported font's view of the pasted cell: whether the glyph is there, what the code point
// maps to and the composite's components.
const char* kCell = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import DecomposingRecordingPen
f = TTFont(sys.argv[1])
name = sys.argv[2]
print('has', name in set(f.getGlyphOrder()))
print('cmap', f.getBestCmap().get(int(sys.argv[3], 16)))
if name in f.getGlyphSet():
    gs = f.getGlyphSet()
    def drawn(n):
        pen = DecomposingRecordingPen(gs)
        gs[n].draw(pen)
        return pen.value
    print('draws', sys.argv[4], drawn(name) == drawn(sys.argv[4]) and len(drawn(name)) > 0)
)";

} // namespace

TEST(PlaceGlyphs, AnExportedFontHasThePastedComponentGlyphUntilUndo)
{
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    // The model and the static glyph data are set up before the font is read. The inner block then
    // ends the lives of the package and its wrappers before destroyStaticData runs.
    initModel();
    ovGlyph::initStaticData();
    {
        std::unique_ptr<ts::Package> package = readFont(path);
        ASSERT_TRUE(package);
        // Wraps the package without taking it over from the unique_ptr. Being declared later, the
        // wrapper goes first.
        ovPackage font(package.get());
        // The test needs U+2460 to be free in the font, otherwise the new glyph would not receive
        // it.
        ASSERT_FALSE(package->font->findUnicode(0x2460));
        // The clipboard's copy of O, its layer named as the font's layers are.
        ovGlyph o = font.findName(QStringLiteral("O"), false);
        // The layers are completed before they are read, and the check for an empty list guards
        // the front() calls below.
        o.ensureComplete(true);
        ASSERT_FALSE(o.layers(true)->isEmpty());
        ovGlyph copy = pasted("O");
        copy.layers(true)->front().setName(o.layers(true)->front().name());

        Chart chart(package.get(), {{"uni2460", 0x2460}});
        const QString dir = QDir::tempPath();
        // The process id keeps test programs that run at the same time from writing to one
        // another's files.
        const QString placed = dir + QStringLiteral("/place_%1_new.ttf").arg(QCoreApplication::applicationPid());
        const QString back = dir + QStringLiteral("/place_%1_back.ttf").arg(QCoreApplication::applicationPid());
        commPlaceGlyphs command(font, true, {0}, &chart, false, {copy}, 2048, false);
        command.redo();
        ASSERT_EQ(components(font.findName(QStringLiteral("uni2460"), false)), QStringLiteral("O"));
        ASSERT_TRUE(exportFont(font, *package, placed));
        command.undo();
        // The same font object is exported a second time, so the second file also shows whether
        // the placed glyph left anything behind.
        ASSERT_TRUE(exportFont(font, *package, back));

        int code = 0;
        // After -c the script sees the font file, the glyph name, the code point in hexadecimal
        // and the glyph to compare with as sys.argv[1] to [4].
        QByteArray facts = python({QStringLiteral("-c"), QString::fromUtf8(kCell), placed, QStringLiteral("uni2460"),
                                   QStringLiteral("2460"), QStringLiteral("O")}, &code);
        EXPECT_EQ(code, 0) << facts.toStdString();
        // The last line holds only if the new glyph, with its components resolved, draws the same
        // as O and draws something at all.
        EXPECT_EQ(facts.toStdString(), "has True\ncmap uni2460\ndraws O True\n");
        facts = python({QStringLiteral("-c"), QString::fromUtf8(kCell), back, QStringLiteral("uni2460"),
                        QStringLiteral("2460"), QStringLiteral("O")}, &code);
        EXPECT_EQ(code, 0) << facts.toStdString();
        // There is no "draws" line here, since the script prints it only for a glyph that exists.
        EXPECT_EQ(facts.toStdString(), "has False\ncmap None\n");
        QFile::remove(placed);
        QFile::remove(back);
    }
    ovGlyph::destroyStaticData();
}
