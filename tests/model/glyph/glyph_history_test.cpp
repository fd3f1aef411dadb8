/*
 * Checks that a glyph and the objects below it can be recorded at history indices and brought back
 * to them later. An edit is recorded under the glyph's key, either by a visitor that walks the
 * tree or by a direct call on one object, and its index is then appended to the glyph's stack.
 * Moving along the stack restores the snapshots, with index 0 standing for the state before the
 * first edit though the stack does not list it. Toy objects cover data that two glyphs share, real
 * glyphs and layers the rest. The history storage is shared by the process, so each test works
 * under its own owner number.
 */
#include "model/object/historyvisitors.h"
#include "model/object/ovchangescontroller.h"
#include "model/glyph/ovglyph.h"
#include "model/glyph/ovglyphhistory.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "model/histtoy.h"
#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

#include <random>

using namespace modeltest;

namespace {

class GlyphHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
        // The number is raised before use, and TearDown clears the storages of this same value, so
        // one test's snapshots are not met by the next.
        StorageInfoKeeper::instance()->setActiveHistoryStorages(++s_owner);
    }
    void TearDown() override
    {
        StorageInfoKeeper::instance()->clearStorages(s_owner);
        // The controller is a single shared instance, so changes left in it would still be there
        // when the next test starts.
        ovChangesController::instance()->clearChanges();
        ovGlyph::destroyStaticData();
    }
    // Static because the test framework makes a new fixture object for each test; an ordinary
    // member would start from the same number every time.
    static unsigned long long s_owner;
};
unsigned long long GlyphHistory::s_owner = 0x6100;

// Keys of two different glyphs. They only need to differ from each other and from 0, which means
// no glyph.
constexpr unsigned long long A = 0xA1, B = 0xB2;

struct StateSpec {
    unsigned int index;
    unsigned long long key; // 0: recorded for no glyph
};

// A toy object with one state per spec, each snapshot holding the label "s<index>".
ovObject toyWithStates(int kind, const std::vector<StateSpec>& specs, unsigned int current)
{
    ovObject o = makeToy();
    HistToy* t = toy(o);
    t->kind = kind;
    for (const StateSpec& s : specs) {
        // The label is set before the snapshot is taken, so after a move the label shows which
        // snapshot was really restored.
        t->label = QStringLiteral("s%1").arg(s.index);
        t->createHistoryState(s.index, s.key, true);
    }
    // The loop leaves the toy showing its last state, so it is moved to the starting point the
    // case asks for. That index has to be one of the recorded ones.
    t->restoreHistoryState(current);
    return o;
}

QString label(const ovObject& o) { return toy(o)->label; }
unsigned int currentIx(const ovObject& o) { return HistObjectImpl::cast(o)->currentHistoryIndex(); }

} // namespace

// Shared element data is moved towards the target but never across a state another glyph made.
TEST_F(GlyphHistory, SharedElementDataStopsAtAnotherGlyphsState)
{
    // The expected values follow one rule. From a state the mover made, the walk may step to the
    // next one. From another glyph's state it may take a first step only onto a state of the
    // mover. In the first case A leaves its own 6, lands on B's 4 and stops there. In the second
    // it goes from 4 to B's 6 and ends there, although 8 is A's.
    struct Case {
        const char* what;
        std::vector<StateSpec> states;
        unsigned int current;
        unsigned long long mover;
        // Need not be a recorded index: the state meant is the last one at or below it. With
        // states 0 and 4, target 5 means 4. With states 3 and 5, target 2 means none, and the data
        // stays where it was.
        unsigned int target;
        unsigned int expected;
    };
    const Case cases[] = {
        {"back over the other glyph's edit", {{0, 0}, {4, B}, {6, A}}, 6, A, 3, 4},
        {"forward stops before the other glyph's edit", {{0, 0}, {4, A}, {6, B}, {8, A}}, 4, A, 8, 6},
        {"all the way back when every state is the mover's", {{0, 0}, {4, A}, {6, A}}, 6, A, 2, 0},
        {"current is the other glyph's, next is the mover's", {{0, 0}, {4, B}, {6, A}}, 4, A, 6, 6},
        {"current is the other glyph's, next is too", {{0, 0}, {4, B}, {6, B}, {8, A}}, 4, A, 8, 4},
        {"back from the other's state onto the mover's", {{0, 0}, {4, A}, {6, B}}, 6, A, 0, 0},
        {"back from the other's state, the one before is not the mover's", {{0, 0}, {4, B}, {6, B}}, 6, A, 0, 6},
        {"already at the target's state", {{0, 0}, {4, A}}, 4, A, 5, 4},
        {"did not exist at the target", {{3, A}, {5, A}}, 5, A, 2, 5},
        {"a walk for no glyph owns no state", {{0, 0}, {4, B}, {6, B}}, 6, 0, 0, 6},
        {"data without glyph keys moves freely", {{0, 0}, {4, 0}}, 4, A, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ovObject data = toyWithStates(60, c.states, c.current);
        GlyphSetHistoryIx walk(c.mover, c.target);
        data.accept(&walk);
        EXPECT_EQ(currentIx(data), c.expected);
        // The index alone could change without the content being restored, so the label is
        // compared too.
        EXPECT_EQ(label(data), QStringLiteral("s%1").arg(c.expected));
    }
}

TEST_F(GlyphHistory, AnElementRecordedForAnotherGlyphKeepsItsOwnStateButItsDataFollows)
{
    ovObject data = toyWithStates(60, {{0, 0}, {5, A}}, 5);
    ovObject element = toyWithStates(59, {{0, 0}, {5, B}}, 5);
    // Hangs the data below the element, which is how a walk that starts at the element gets to it.
    toy(element)->list = data;
    GlyphSetHistoryIx walk(A, 0);
    element.accept(&walk);
    // The walk is for A. The element's state 5 carries B's key, so it stays, while the data's
    // state 5 carries A's and goes back to 0. Holding the element still must not end the visit to
    // what lies below it.
    EXPECT_EQ(label(element), "s5");
    EXPECT_EQ(label(data), "s0");
    ASSERT_EQ(walk.visitedElements.size(), 1);

    // The owner of the element's state moves both.
    ovObject data2 = toyWithStates(60, {{0, 0}, {5, A}}, 5);
    ovObject element2 = toyWithStates(59, {{0, 0}, {5, A}}, 5);
    toy(element2)->list = data2;
    GlyphSetHistoryIx walk2(A, 0);
    element2.accept(&walk2);
    EXPECT_EQ(label(element2), "s0");
    EXPECT_EQ(label(data2), "s0");
}

TEST_F(GlyphHistory, StackStepsGoThroughTheImplicitZero)
{
    ovGlyph g = ovGlyph::createInstance();
    // Records the glyph as it is now under index 0. This has to come before the first edit, or
    // there would be nothing to return to when a move goes below the first stack entry.
    g.d()->checkInitHistoryState(0);
    const unsigned long long key = g.glyphKey();
    for (unsigned int ix : {3u, 5u, 7u}) {
        // Each snapshot holds a mark equal to its own index, so the checks below can read from the
        // mark which state the glyph shows.
        g.setGlyphMark(int(ix));
        g.d()->createHistoryState(ix, key, true);
        g.appendHistoryState(ix);
    }
    EXPECT_EQ(g.historyStack(), (QList<unsigned int>{3, 5, 7}));
    EXPECT_EQ(g.historyStackState(), 7u);

    // Appending again changes nothing.
    const int objectsBefore = g.historyStateObjects(7).size();
    // Index 5 is already on the stack, so the call must neither reorder it, nor move the state
    // back from 7, nor add objects to the list of 7.
    g.appendHistoryState(5);
    EXPECT_EQ(g.historyStack(), (QList<unsigned int>{3, 5, 7}));
    EXPECT_EQ(g.historyStackState(), 7u);
    EXPECT_EQ(g.historyStateObjects(7).size(), objectsBefore);

    // From and to in one stack position: nothing moves, not even the state.
    g.historyStackSetIx(7, 8);
    EXPECT_EQ(g.historyStackState(), 7u);
    EXPECT_EQ(g.mark(), 7);

    // 2 lies below the first entry, 3, so the glyph goes to the implicit state 0 and its mark
    // becomes 0. The stack still remembers the 2 it was asked for, while the object's own history
    // index is 0.
    g.historyStackSetIx(7, 2);
    EXPECT_EQ(g.historyStackState(), 2u);
    EXPECT_EQ(g.mark(), 0);
    EXPECT_EQ(HistObjectImpl::cast(g)->currentHistoryIndex(), 0u);

    // To the state it already shows: nothing.
    g.setGlyphMark(99);
    g.historyStackSetIx(7, 2);
    EXPECT_EQ(g.mark(), 99);
    g.setGlyphMark(0);

    g.historyStackSetIx(2, 5);
    EXPECT_EQ(g.mark(), 5);
    EXPECT_EQ(g.historyStackState(), 5u);
    EXPECT_TRUE(g.historyStackCanBeUndoing(5, 7));
    EXPECT_FALSE(g.historyStackCanBeUndoing(9, 8));
    EXPECT_FALSE(g.historyStackCanBeUndoing(3, 5));

    // With an empty stack the request is not remembered either: the state stays 0 and does not
    // become 3.
    ovGlyph empty = ovGlyph::createInstance();
    empty.historyStackSetIx(0, 3);
    EXPECT_EQ(empty.historyStackState(), 0u);
    EXPECT_FALSE(empty.historyStackCanBeUndoing(0, 3));
}

TEST_F(GlyphHistory, ClearingAboveKeepsWhatSharedDataHasReached)
{
    ovGlyph g = ovGlyph::createInstance();
    ovLayer layer = ovLayer::createInstance();
    layer.setName("Regular");
    g.addLayers({layer});
    g.d()->checkInitHistoryState(0);
    const unsigned long long key = g.glyphKey();
    for (unsigned int ix : {3u, 4u, 5u, 6u, 8u}) {
        g.setGlyphMark(int(ix));
        // The visitor records the layer along with the glyph, so both have states to be cut below.
        CreateHistoryState v(ix, key);
        g.accept(&v);
        g.appendHistoryState(ix);
    }
    // Clearing above a higher index than any recorded one changes nothing.
    g.historyStackClearAbove(9);
    EXPECT_EQ(g.historyStack(), (QList<unsigned int>{3, 4, 5, 6, 8}));

    // The move comes before the clearing, because the state the glyph shows must be one of those
    // that stay; 5, 6 and 8 are about to go.
    g.historyStackSetIx(8, 4);
    ASSERT_EQ(g.mark(), 4);
    g.historyStackClearAbove(4);
    EXPECT_EQ(g.historyStack(), (QList<unsigned int>{3, 4}));
    EXPECT_EQ(g.historyStackState(), 4u);
    EXPECT_TRUE(g.historyStateObjects(5).isEmpty());
    EXPECT_FALSE(g.historyStateObjects(4).isEmpty());
    for (const HistoryStateInfo& s : HistObjectImpl::cast(g)->states())
        EXPECT_LE(s.index, 4u);
    // The layer keeps its own list of states, so cutting the glyph's stack must reach down to it
    // as well.
    for (const HistoryStateInfo& s : HistObjectImpl::cast(layer)->states())
        EXPECT_LE(s.index, 4u);
}

// Random edits of a glyph and its layer list, each recorded, then moves to every recorded index
// in random order: the glyph shows exactly what was recorded there.
TEST_F(GlyphHistory, MovingToAnyRecordedIndexRestoresItsBytes)
{
    // Fixed seeds make a failing sequence repeatable, and the trace names the seed that failed.
    for (unsigned int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Gives 0 to n - 1 and must not be called with 0, which is why the layer cases below check
        // the list first.
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        ovGlyph g = ovGlyph::createInstance();
        g.setName("a");
        // Odd seeds start with a layer and even ones with none, so both kinds of glyph are edited.
        if (seed % 2) {
            ovLayer l = ovLayer::createInstance();
            l.setName("Regular");
            g.addLayers({l});
        }
        g.d()->checkInitHistoryState(0);
        const unsigned long long key = g.glyphKey();
        QMap<unsigned int, QByteArray> recorded;
        recorded.insert(0, glyphBytes(g, true));
        // Seed 1 records 11 to 35, seed 2 records 21 to 45. The indices do not start right after
        // 0, as they would not when other glyphs are edited in between.
        unsigned int next = 10 * seed;
        int made = 0;
        auto record = [&] {
            const unsigned int ix = ++next;
            CreateHistoryState v(ix, key);
            g.accept(&v);
            g.appendHistoryState(ix);
            // The bytes are taken after the edit and its recording, so they are what a later move
            // to this index has to reproduce.
            recorded.insert(ix, glyphBytes(g, true));
        };
        auto edit = [&] {
            // A copy of the list, so shuffling it does not touch the glyph until setLayers is
            // called.
            QList<ovLayer> layers = *g.layers(false);
            // Some picks change nothing, such as removing from an empty layer list. They are
            // recorded all the same, so neighbouring states with equal bytes are tested too.
            switch (pick(7)) {
            case 0: g.setGlyphMark(pick(361)); break;
            case 1: g.setTag(QStringLiteral("t%1").arg(pick(4)), pick(2) == 0); break;
            case 2: g.d()->note = QStringLiteral("note %1").arg(pick(100)); break;
            case 3: g.setGlyphMetricsLeft(pick(2) ? QString() : QStringLiteral("=o")); break;
            case 4: {
                ovLayer l = ovLayer::createInstance();
                l.setName(QStringLiteral("L%1").arg(++made));
                g.addLayer(l, pick(2) == 0, false, pick(2) == 0);
                break;
            }
            case 5:
                if (!layers.isEmpty())
                    g.removeLayer(layers[pick(layers.size())]);
                break;
            case 6:
                if (layers.size() > 1) {
                    std::shuffle(layers.begin(), layers.end(), rng);
                    g.setLayers(layers);
                } else if (!g.activeLayer(false).isValid()) {
                    g.setAdvanceWidth(pick(1000));
                }
                break;
            }
        };
        for (int step = 0; step < 25; ++step) {
            edit();
            record();
        }
        QList<unsigned int> order = recorded.keys();
        std::shuffle(order.begin(), order.end(), rng);
        for (unsigned int ix : order) {
            g.historyStackSetIx(g.historyStackState(), ix);
            // Compared as hexadecimal text so that a failure prints something readable.
            ASSERT_EQ(glyphBytes(g, true).toHex().toStdString(), recorded.value(ix).toHex().toStdString()) << "at " << ix;
        }
        // Free jumps with repeats, including a jump to the index already shown.
        for (int i = 0; i < 20; ++i) {
            const unsigned int ix = order[pick(order.size())];
            g.historyStackSetIx(g.historyStackState(), ix);
            ASSERT_EQ(glyphBytes(g, true), recorded.value(ix)) << "jump to " << ix;
        }
        g.historyStackSetIx(g.historyStackState(), 0);
        EXPECT_EQ(glyphBytes(g, true), recorded.value(0));

        // A new edit after going back drops the redo part.
        const unsigned int back = recorded.keys()[recorded.size() / 2];
        g.historyStackSetIx(g.historyStackState(), back);
        g.historyStackClearAbove(back);
        // The random marks end at 360, so 400 makes this state differ from each one recorded
        // before.
        g.setGlyphMark(400);
        record();
        EXPECT_EQ(g.historyStack().last(), next);
        // For seed 1 the stack keeps 11 to 23, which is 13 entries, and gains the new 36. That
        // makes 14, the position of 23 among the keys, 13, plus one; the unlisted 0 accounts for
        // the shift.
        EXPECT_EQ(g.historyStack().size(), recorded.keys().indexOf(back) + 1);
        g.historyStackSetIx(next, back);
        EXPECT_EQ(glyphBytes(g, true), recorded.value(back));
        g.historyStackSetIx(back, next);
        EXPECT_EQ(glyphBytes(g, true), recorded.value(next));
    }
}

TEST_F(GlyphHistory, ClearHistoryForgetsTheTree)
{
    ovGlyph g = ovGlyph::createInstance();
    ovLayer l = ovLayer::createInstance();
    g.addLayers({l});
    g.d()->checkInitHistoryState(0);
    // The initial recording reaches the layers too, so the layer already has one state before any
    // edit.
    EXPECT_EQ(HistObjectImpl::cast(l)->states().size(), 1);
    CreateHistoryState v(3, g.glyphKey());
    g.accept(&v);
    g.appendHistoryState(3);
    EXPECT_TRUE(g.d()->hasHistoryChanges());
    g.d()->clearHistory();
    EXPECT_FALSE(g.d()->hasHistoryChanges());
    EXPECT_TRUE(g.historyStack().isEmpty());
    EXPECT_EQ(g.historyStackState(), 0u);
    // Clearing has to empty the layer's states as well as the glyph's, or the layer would keep
    // snapshots that no stack refers to.
    EXPECT_TRUE(HistObjectImpl::cast(l)->states().isEmpty());
}
