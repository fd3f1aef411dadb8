// The history walks over a small glyph-like tree: a glyph holding a list of a layer, an element,
// a guideline without history and a contour whose children are not entered.
#include "model/object/historyvisitors.h"
#include "model/object/storageinfokeeper.h"

#include "model/histtoy.h"
#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Builds a toy and overwrites its kind after creation, so one toy class can stand in for the
// glyph, layer, element and contour of the tree.
ovObject kindOf(int kind, const QString& label)
{
    ovObject o = makeToy(label);
    toy(o)->kind = kind;
    return o;
}

struct Tree {
    ovObject glyph = kindOf(62, "glyph");
    ovObject layer = kindOf(61, "layer");
    ovObject element = kindOf(59, "element");
    ovObject guide = ovObject(new LogImpl); // type 51 without history
    ovObject contour = kindOf(47, "contour");
    ovObject point = kindOf(59, "inside the contour");
    // The glyph holds a real list object, while the contour's list is the point itself. The point
    // can be reached only through the contour, so any state or result on it shows that a walk went
    // inside.
    Tree()
    {
        ovObjects members;
        for (const ovObject& o : {layer, element, guide, contour})
            members.append(o);
        toy(glyph)->list = members;
        toy(contour)->list = point;
    }
};

class HistoryVisitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        // The keeper is a shared instance, so the storage made active here is cleared again in
        // TearDown and does not carry over into the next test.
        StorageInfoKeeper::instance()->setActiveHistoryStorages(5150);
    }
    void TearDown() override { StorageInfoKeeper::instance()->clearStorages(5150); }
};

TEST_F(HistoryVisitors, CreateLeavesExistingStatesAndListsTheRest)
{
    Tree t;
    // The layer holds states 0 and 5 before the walk. A count of 2 afterwards proves that the
    // visitor added no second state 5.
    toy(t.layer)->checkInitHistoryState(0);
    toy(t.layer)->createHistoryState(5, 0, false);
    CreateHistoryState v(5, 0xABC);
    t.glyph.accept(&v);
    // The order is that of the walk. The layer is left out because it already had state 5, while
    // the guideline is listed although it keeps no history.
    EXPECT_EQ(v.objects, (QList<ovObject>{t.glyph, t.element, t.guide}));
    EXPECT_EQ(toy(t.layer)->states().size(), 2);
    HistoryStateInfo s;
    // Being left out of the list does not mean being skipped: the layer's existing state still
    // receives the glyph id.
    ASSERT_TRUE(toy(t.layer)->getHistoryStateInfo(5, s));
    EXPECT_TRUE(s.hasGlyphId(0xABC));
    EXPECT_EQ(toy(t.element)->historyStates(false), (QSet<unsigned>{0, 5}));
    EXPECT_TRUE(toy(t.point)->states().isEmpty()) << "contours are not entered";
}

TEST_F(HistoryVisitors, FindStopsAtTheFirstStateOfTheIndex)
{
    Tree t;
    toy(t.element)->checkInitHistoryState(0);
    toy(t.element)->createHistoryState(3, 0, false);
    // State 4 exists only inside the contour, so a search that entered it would find the index.
    toy(t.point)->checkInitHistoryState(0);
    toy(t.point)->createHistoryState(4, 0, false);
    FindHistoryState at3(3);
    t.glyph.accept(&at3);
    EXPECT_TRUE(at3.found);
    FindHistoryState at4(4);
    t.glyph.accept(&at4);
    EXPECT_FALSE(at4.found) << "the contour's content is not searched";
}

TEST_F(HistoryVisitors, AccumulatorGathersIndexesAndTheHighestCurrent)
{
    Tree t;
    toy(t.layer)->checkInitHistoryState(0);
    toy(t.layer)->createHistoryState(2, 0, false);
    toy(t.layer)->createHistoryState(8, 0, false);
    // Going back to state 2 keeps state 8 stored. The highest index is therefore 2, the current
    // one, although 8 is among the gathered indexes.
    toy(t.layer)->restoreHistoryState(2);
    StatesAccumulator all;
    t.glyph.accept(&all);
    EXPECT_EQ(all.indexes, (QSet<unsigned>{0, 2, 8}));
    EXPECT_EQ(all.highestIndex, 2u);
    EXPECT_TRUE(toy(t.element)->states().isEmpty());

    StatesAccumulator current;
    // With this limit, 8 is dropped because it lies above the layer's current 2. The element,
    // still without states after the first walk, now gets its first one.
    current.upToCurrent = true;
    current.createMissing = true;
    t.glyph.accept(&current);
    EXPECT_EQ(current.indexes, (QSet<unsigned>{0, 2}));
    EXPECT_EQ(toy(t.element)->states().size(), 1);

    StatesAccumulator package;
    package.level = StatesAccumulator::LevelPackage;
    package.createMissing = true;
    ovObject fresh = kindOf(62, "fresh");
    toy(fresh)->list = kindOf(61, "unseen");
    fresh.accept(&package);
    EXPECT_EQ(toy(fresh)->states().size(), 1) << "the glyph itself is counted";
    EXPECT_TRUE(toy(toy(fresh)->list)->states().isEmpty()) << "its children are not";
}

} // namespace
