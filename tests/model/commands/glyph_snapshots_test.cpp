// Snapshot commands: font-wide reference detection restores every opened glyph's layers and contour
// elements as they were before and after the font-data pass, and a glyph's decomposition swaps
// its two states.
#include "command_fixture.h"

#include "model/commands/commsnapshots.h"
#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshapebuilder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"

using namespace commtest;

namespace {

ovShape boxShape(double x, double size)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + size, 0));
    c.addNode(ts::Node::On, ts::Point(x + size, size));
    c.addNode(ts::Node::On, ts::Point(x, size));
    return ovShape(ts::Shape(c));
}

ovLayer addLayer(const ovGlyph& g)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QStringLiteral("Regular"));
    g.addLayer(l, true, false, true);
    g.d()->needImport = false;
    return l;
}

double firstX(const ovLayer& l)
{
    const ovShape s = l.shapes().value(0);
    return s.contours() && !s.contours()->isEmpty() ? s.contours()->front().at(0).point().x() : -1;
}

} // namespace

TEST(SnapshotCommands, FontWideDetectionRestoresTheStatesAroundThePass)
{
    CommandFont f;
    ovLayer a = addLayer(f.glyph("A"));
    a.addShape(boxShape(10, 100));
    ovLayer o = addLayer(f.glyph("o"));
    o.addShape(boxShape(20, 50));

    commStorageFontDecomposite command(f.font, false);
    auto* d = dynamic_cast<commStorageFontDecompositeImpl*>(command.impl());
    ASSERT_TRUE(d);
    // Two layers, their contour elements and the elements' content; glyphs never opened have
    // nothing to keep.
    EXPECT_EQ(d->before.size(), 6u);
    // What the font-data pass does: here, moves and adds.
    a.shapes().front().contours()->front().at(0).setXY(QPointF(-5, 0), false);
    o.addShape(boxShape(300, 10));
    command.redo();
    command.undo();
    EXPECT_EQ(firstX(a), 10);
    EXPECT_EQ(o.shapes().size(), 1);
    command.redo();
    EXPECT_EQ(firstX(a), -5);
    EXPECT_EQ(o.shapes().size(), 2);
    command.undo();
    EXPECT_EQ(firstX(a), 10);
}

TEST(SnapshotCommands, DecomposingAGlyphWithoutComponentsSucceedsInNothingAndSwapsEqualStates)
{
    CommandFont f;
    ovGlyph g = f.glyph("T");
    ovLayer l = addLayer(g);
    l.addShape(boxShape(0, 80));
    commGlyphsDecomposite command(f.font, g);
    command.redo();
    EXPECT_FALSE(command.isSuccess());
    command.undo();
    command.redo();
    EXPECT_EQ(l.shapes().size(), 1);
    EXPECT_EQ(firstX(l), 0);
}

TEST(SnapshotCommands, DisconnectingStemsSwapsTheGlyphStatesAroundTheFirstRedo)
{
    CommandFont f;
    ovGlyph g = f.glyph("V");
    ovLayer regular = addLayer(g);
    regular.addShape(boxShape(0, 80));
    ovLayer mask = ovLayer::createInstance();
    mask.setName(QStringLiteral("mask.Regular"));
    g.addLayer(mask, false, false, true);
    mask.addShape(boxShape(7, 20));

    commDecomposite command(f.font, g);
    command.redo();
    // Edits after the step are not the command's: undo goes back to the state before it, redo to
    // the state the first redo left, each time.
    regular.shapes().front().contours()->front().at(0).setXY(QPointF(33, 0), false);
    command.undo();
    EXPECT_EQ(firstX(regular), 0);
    EXPECT_EQ(firstX(mask), 7);
    regular.shapes().front().contours()->front().at(0).setXY(QPointF(44, 0), false);
    command.redo();
    EXPECT_EQ(firstX(regular), 0);
    command.undo();
    command.redo();
    EXPECT_EQ(regular.shapes().size(), 1);
    EXPECT_EQ(mask.shapes().size(), 1);
}
