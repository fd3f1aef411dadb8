// A glyph's recorded states give back every layer they hold, with its outline, also after the
// layer was removed from the glyph and nothing but the history holds it any more. (A layer that
// is released drops its own recorded states and cannot come back; removing never releases.)
#include "model/object/historyvisitors.h"
#include "model/object/ovchangescontroller.h"
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/glyph/ovglyphhistory.h"
#include "model/object/ovmodel.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Starts at the lower left corner and goes up, across and down again. The closing edge is left
// implicit, so a box has four nodes.
ts::Shape box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ts::Shape(c);
}

// Layer names with their outlines, in glyph order.
std::string layersOf(const ovGlyph& g)
{
    std::string out;
    for (const ovLayer& l : *g.layers(false)) {
        out += l.name().toStdString() + ":";
        // A fresh layer is filled each time, so nodes of one layer cannot show up under the next.
        // A layer Regular with box(0, 0, 100, 700), its nodes in the order they were added, reads
        // "Regular: 0,0 0,700 100,700 100,0;".
        ts::Layer f;
        l.fillTsData(&f, 0);
        // Coordinates are cut to whole numbers, which loses nothing here because the boxes in
        // these tests have whole coordinates. Two outlines differing only by a fraction would read
        // the same.
        for (const ts::Shape& s : f.shapes)
            for (const ts::Contour& c : s.contours)
                for (const ts::Node& n : c.nodes)
                    out += " " + std::to_string(int(n.point.x)) + "," + std::to_string(int(n.point.y));
        out += ";";
    }
    return out;
}

class GlyphSnapshotLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
        // Raising the number first gives each test an owner of its own for its history, so states
        // recorded by one test are not filed under the next. TearDown clears the same number, as
        // nothing else changes it.
        StorageInfoKeeper::instance()->setActiveHistoryStorages(++s_owner);
    }
    void TearDown() override
    {
        StorageInfoKeeper::instance()->clearStorages(s_owner);
        ovChangesController::instance()->clearChanges();
        ovGlyph::destroyStaticData();
    }
    static unsigned long long s_owner;
};
unsigned long long GlyphSnapshotLayers::s_owner = 0x4500;

// Records the glyph's present state under ix. The visitor stores the state under the glyph's key
// and the index is then appended to the glyph's own history. Callers set up the initial state 0
// first and then count up from 1.
void record(ovGlyph& g, unsigned int ix)
{
    CreateHistoryState v(ix, g.glyphKey());
    g.accept(&v);
    g.appendHistoryState(ix);
}

} // namespace

TEST_F(GlyphSnapshotLayers, ARemovedLayerComesBackWithItsOutlineWhateverHeldItSince)
{
    enum Removal { Removed, RemovedAndDropped };
    // Held only through the history: removed, then with every other handle gone as well.
    for (Removal how : {Removed, RemovedAndDropped}) {
        SCOPED_TRACE(int(how));
        ovGlyph g = ovGlyph::createInstance();
        g.setName("a");
        {
            // The inner scope matters: the list and the loop variable are handles to the layers,
            // and any that lived on would keep the removed layer alive and hide a loss in the
            // history.
            QList<ovLayer> made;
            const char* names[] = {"Regular", "Bold", "Black"};
            for (int i = 0; i < 3; ++i) {
                ovLayer l = ovLayer::createInstance();
                l.setName(names[i]);
                // The boxes are 100, 200 and 300 wide, so a layer that came back with another's
                // outline would change the text.
                l.addShape(ovShape(box(0, 0, 100 + 100 * i, 700)));
                made << l;
            }
            g.addLayers(made);
        }
        g.d()->checkInitHistoryState(0);
        const std::string three = layersOf(g);
        ASSERT_EQ(g.layers(false)->size(), 3);
        record(g, 1);

        {
            // This is Bold, between the two others, so coming back at the wrong place would show
            // too. The handle ends with this scope.
            ovLayer middle = g.layers(false)->at(1);
            g.removeLayer(middle);
        }
        // In the second round the collected changes are dropped as well, so they cannot be what
        // keeps the removed layer alive.
        if (how != Removed)
            ovChangesController::instance()->clearChanges();
        ASSERT_EQ(g.layers(false)->size(), 2);
        const std::string two = layersOf(g);
        record(g, 2);

        // The first argument is the index being left, the second the one to restore. This steps
        // back from two layers to three, and the next call steps forward again.
        g.historyStackSetIx(2, 1);
        EXPECT_EQ(layersOf(g), three) << "every layer of the state comes back";
        g.historyStackSetIx(1, 2);
        EXPECT_EQ(layersOf(g), two);
        // A second step back shows that restoring a state does not use it up.
        g.historyStackSetIx(2, 1);
        EXPECT_EQ(layersOf(g), three) << "and again";
    }
}

// A glyph that lets all its layers go gets them back, each with its shapes.
TEST_F(GlyphSnapshotLayers, AllLayersRemovedComeBackWithTheirShapes)
{
    ovGlyph g = ovGlyph::createInstance();
    g.setName("b");
    {
        ovLayer regular = ovLayer::createInstance();
        regular.setName("Regular");
        // Regular has two shapes and the mask one, so a shape that was lost or went to the wrong
        // layer would show in the text.
        regular.addShape(ovShape(box(0, 0, 50, 500)));
        regular.addShape(ovShape(box(100, 0, 150, 500)));
        ovLayer mask = ovLayer::createInstance();
        mask.setName("mask.Regular");
        mask.addShape(ovShape(box(10, 10, 20, 20)));
        g.addLayers({regular, mask});
    }
    g.d()->checkInitHistoryState(0);
    const std::string before = layersOf(g);
    record(g, 1);
    g.removeLayers();
    ovChangesController::instance()->clearChanges();
    ASSERT_TRUE(g.layers(false)->isEmpty());
    record(g, 2);
    g.historyStackSetIx(2, 1);
    EXPECT_EQ(layersOf(g), before);
    // The text from layersOf holds names and points only, so the link from layer to glyph needs
    // its own check.
    for (const ovLayer& l : *g.layers(false))
        EXPECT_EQ(l.glyph(), g) << "the layer that came back belongs to the glyph";
    // A state without layers is a state like the others: going to it has to take the restored
    // layers away again.
    g.historyStackSetIx(1, 2);
    EXPECT_TRUE(g.layers(false)->isEmpty());
    g.historyStackSetIx(2, 1);
    EXPECT_EQ(layersOf(g), before);
}
