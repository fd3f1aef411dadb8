// History states: the restore rules on hand-made timelines, and a property test that records
// random edits and commands over a small tree and moves to every index in random order, comparing
// the tree's block bytes with those recorded at that index.
#include "model/object/ovchangescontroller.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "model/histtoy.h"
#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace modeltest;

namespace {

// Gives each test an owner number of its own for the history storages. Those storages keep objects
// alive, so TearDown clears them under the same number, along with the pending changes, and the
// next test starts with neither.
class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        PushCommand::broken = 0;
        PushCommand::trace.clear();
        // The number is raised before use, so the first test runs as owner 1001 and TearDown,
        // which reads the variable unchanged, clears 1001 too.
        StorageInfoKeeper::instance()->setActiveHistoryStorages(++s_owner);
    }
    void TearDown() override
    {
        StorageInfoKeeper::instance()->clearStorages(s_owner);
        ovChangesController::instance()->clearChanges();
    }
    static unsigned long long s_owner;
};
unsigned long long History::s_owner = 1000;

// Snapshot states of a toy whose label is the index it was recorded at.
ovObject toyWithStates(std::initializer_list<unsigned> indexes)
{
    ovObject o = makeToy();
    for (unsigned ix : indexes) {
        // The label has to be set before the state is made: the snapshot then carries its own
        // index as text, and a restored label tells which state was used.
        toy(o)->label = QString::number(ix);
        toy(o)->createHistoryState(ix, 0, false);
    }
    return o;
}

TEST_F(History, RestoreFindsTheLastStateAtOrBelowTheTarget)
{
    ovObject o = toyWithStates({0, 3, 7});
    HistToy* t = toy(o);
    EXPECT_EQ(t->currentHistoryIndex(), 7u);
    // With states at 0, 3 and 7, target 5 resolves to 3. The toy stood at 7, so something changes
    // and the call returns true.
    EXPECT_TRUE(t->restoreHistoryState(5));
    EXPECT_EQ(t->label, QString("3"));
    EXPECT_EQ(t->currentHistoryIndex(), 3u);
    // Targets 5 and 6 both resolve to state 3, which is already current. False means that nothing
    // had to be restored, not that the lookup failed.
    EXPECT_FALSE(t->restoreHistoryState(5));
    EXPECT_FALSE(t->restoreHistoryState(6));
    EXPECT_TRUE(t->restoreHistoryState(2));
    EXPECT_EQ(t->label, QString("0"));

    ovObject late = toyWithStates({4, 6});
    // The earliest state is 4, so nothing lies at or below 2. The object keeps the content and the
    // label it has.
    EXPECT_FALSE(toy(late)->restoreHistoryState(2));
    EXPECT_EQ(toy(late)->label, QString("6"));
    EXPECT_FALSE(toy(ovObject(makeToy()))->restoreHistoryState(1));
}

TEST_F(History, LockHoldsTheRestoreBack)
{
    ovObject o = toyWithStates({0, 3, 7});
    HistToy* t = toy(o);
    // A lock at 4 caps the target: a restore to 7 is treated as one to 4 and lands on state 3, the
    // last one not above the lock.
    t->setLockHistState(4);
    unsigned lock = 0;
    EXPECT_TRUE(t->getLockHistState(lock));
    EXPECT_EQ(lock, 4u);
    EXPECT_TRUE(t->restoreHistoryState(7));
    EXPECT_EQ(t->label, QString("3"));
    t->removeLockHistState();
    EXPECT_FALSE(t->getLockHistState(lock));
}

TEST_F(History, CommandStatesRedoForwardAndUndoBackward)
{
    ovObject log(new LogImpl);
    ovObject o = toyWithStates({0, 3});
    HistToy* t = toy(o);
    t->createHistoryState(4, pushCommand(log, "a"), 0);
    t->createHistoryState(5, pushCommand(log, "b"), 0);
    EXPECT_EQ(logOf(log)->lines, (QStringList{"a", "b"}));
    // Puts the toy back before both command states by hand, without undoing them. With the log
    // emptied as well, the restore to 5 has to redo a and b from the position they were recorded
    // at.
    t->setCurrentHistoryIndex(3);
    logOf(log)->lines.clear();
    PushCommand::trace.clear();
    EXPECT_TRUE(t->restoreHistoryState(5));
    EXPECT_EQ(PushCommand::trace, (QStringList{"redo a", "redo b"}));
    // This edit is never recorded. Going back to 3 undoes b and then a, and also reloads the
    // snapshot at 3, so the label reads 3 again instead of the edited text.
    t->label = "edited";
    EXPECT_TRUE(t->restoreHistoryState(3));
    EXPECT_EQ(PushCommand::trace, (QStringList{"redo a", "redo b", "undo b", "undo a"}));
    EXPECT_EQ(t->label, QString("3"));
    EXPECT_EQ(PushCommand::broken, 0);
}

TEST_F(History, ClearingAboveAndTheFirstState)
{
    ovObject o = toyWithStates({0, 3, 7});
    HistToy* t = toy(o);
    EXPECT_TRUE(t->hasHistoryState(3));
    // States 3 and 7 lie above 2 and go, which leaves state 0. The current index was 7 and has to
    // follow down to 0, or it would name a state that is no longer there.
    t->clearAboveHistory(2);
    ASSERT_EQ(t->states().size(), 1);
    EXPECT_EQ(t->currentHistoryIndex(), 0u);
    // State 0 is still in the list, as the size check above shows, yet hasHistoryState does not
    // report it.
    EXPECT_FALSE(t->hasHistoryState(0));

    ovObject fresh = makeToy("x");
    // The argument is 9, but the first state is stored at index 0, so that a move to any index
    // finds a state at or below it. A second call adds nothing, because a state exists by then.
    toy(fresh)->checkInitHistoryState(9);
    ASSERT_EQ(toy(fresh)->states().size(), 1);
    EXPECT_EQ(toy(fresh)->states()[0].index, 0u);
    toy(fresh)->checkInitHistoryState(9);
    EXPECT_EQ(toy(fresh)->states().size(), 1);
    EXPECT_FALSE(toy(fresh)->hasHistoryChanges());
    toy(fresh)->createHistoryState(2, 0, false);
    EXPECT_TRUE(toy(fresh)->hasHistoryChanges());
    // Accepting takes the current index as the saved one, which clears the changed flag. It
    // removes no states: 0 and 2 both remain, so undo still works after a save.
    toy(fresh)->acceptHistoryStates();
    EXPECT_FALSE(toy(fresh)->hasHistoryChanges());
    EXPECT_EQ(toy(fresh)->historyStates(false), (QSet<unsigned>{0, 2}));
}

TEST_F(History, StateLookupAndGlyphIds)
{
    ovObject o = toyWithStates({0, 3, 7});
    HistToy* t = toy(o);
    HistoryStateInfo s;
    // Index 5 has no state of its own and yields state 3. Index 8 lies above the last state, 7,
    // and yields false rather than falling back to 7.
    EXPECT_TRUE(t->getHistoryStateInfo(5, s));
    EXPECT_EQ(s.index, 3u);
    EXPECT_FALSE(t->getHistoryStateInfo(8, s));
    EXPECT_TRUE(t->getCurrentHistoryRec(s));
    EXPECT_EQ(s.index, 7u);
    // Adding a glyph id needs a state at exactly that index: 3 has one, while 4 is refused
    // although a lookup at 4 would give state 3.
    EXPECT_TRUE(t->appendGlyphIfExistsState(3, 42));
    EXPECT_FALSE(t->appendGlyphIfExistsState(4, 42));
    EXPECT_TRUE(t->getHistoryStateInfo(3, s));
    EXPECT_TRUE(s.hasGlyphId(42));
    // Id 0 is reported as present although only 42 was added.
    EXPECT_TRUE(s.hasGlyphId(0));
}

TEST_F(History, SnapshotWithoutItsDictionaryRestoresNothingAndSucceeds)
{
    ovObject o = makeToy("kept");
    HistoryStateInfo s(true);
    {
        BlockWriterYKC w(&s.data, s.storage.data(), nullptr);
        // The block holds a single value under id -7 and no dictionary for the toy to read. The
        // restore then has nothing to apply and must leave the label alone, yet still report
        // success.
        w.appendValueNoDefault(-7, QString("other"));
    }
    EXPECT_TRUE(toy(o)->setHistoryState(s));
    EXPECT_EQ(toy(o)->label, QString("kept"));
    HistoryStateInfo empty(true);
    EXPECT_TRUE(toy(o)->setHistoryState(empty));
}

TEST_F(History, SharedStorageWritesAnObjectOnceAndKeepsItAlive)
{
    ovObject shared = makeToy("shared");
    ovObject a = makeToy("a"), b = makeToy("b");
    // Both toys point at the same object, and both are recorded at index 1, so they write into the
    // same storage. The first to be recorded writes the shared object in full, the second only
    // refers to it.
    toy(a)->list = shared;
    toy(b)->list = shared;
    toy(a)->createHistoryState(1, 0, false);
    toy(b)->createHistoryState(1, 0, false);
    const QByteArray sharedText = QByteArray::fromHex("007300680061007200650064");
    // The label's text occurs once in a's block and not at all in b's, so b's state can't be
    // restored without the storage of that index.
    EXPECT_EQ(toy(a)->states()[0].data.count(sharedText), 1);
    EXPECT_EQ(toy(b)->states()[0].data.count(sharedText), 0);
    objId id = shared.identity();
    // After these three assignments no handle in the test refers to the shared object, so if it is
    // still found by its id, something in the history is holding it.
    toy(a)->list = ovObject();
    toy(b)->list = ovObject();
    shared = ovObject();
    EXPECT_TRUE(ovObject::haveObject(id)) << "the history storage holds it";
    toy(a)->label = "changed";
    toy(a)->createHistoryState(2, 0, false);
    EXPECT_TRUE(toy(a)->restoreHistoryState(1));
    // The restored list is the very object that was dropped here, found by its identity, and not a
    // copy built from the block.
    EXPECT_EQ(toy(a)->list.identity(), id);
    HistoryStateInfo s;
    ASSERT_TRUE(toy(b)->getCurrentHistoryRec(s));
    // Toy b already stands at state 1, so restoreHistoryState would return false and load nothing.
    // Applying the record directly forces the load and shows that the bare reference resolves to
    // the object a got back.
    EXPECT_TRUE(toy(b)->setHistoryState(s));
    EXPECT_EQ(toy(b)->list, toy(a)->list);
    EXPECT_EQ(toy(a)->label, QString("a"));
}

// --- the property test ----------------------------------------------------------------------

QByteArray treeBytes(const ovObject& root, const ovObject& log)
{
    QByteArray out;
    // A new StorageInfo for every call means that no object counts as already written. The full
    // tree is written each time, and equal trees give equal bytes.
    StorageInfo s(2);
    BlockWriterYKC w(&out, &s, nullptr);
    w.appendObject(14, root);
    w.appendObject(14, log);
    return out;
}

// One random run over a root, its list, the members and a log. build makes an edit per index and
// keeps the tree's bytes in recorded, where position and index agree; moveTo then brings every
// object to an index, for the caller to compare with recorded at that position.
struct Timeline {
    ovObject root = makeToy("root");
    ovObjects list;
    ovObject log = ovObject(new LogImpl);
    QList<ovObject> all; // every history object ever made, members removed from the list included
    QList<QByteArray> recorded;
    int commandSteps = 0;
    std::vector<int> kinds;

    void snapshot(const QList<ovObject>& touched, unsigned ix)
    {
        for (const ovObject& o : touched)
            HistObjectImpl::cast(o)->createHistoryState(ix, 0, false);
    }

    void build(std::mt19937& rng, int steps)
    {
        toy(root)->list = list;
        // The list before the root, at every index the root is recorded: the list maps its
        // members into the index's storage, so the root's snapshot never carries their data.
        all << list << root;
        for (int i = 0; i < 3; ++i) {
            ovObject m = makeToy(QString("m%1").arg(i));
            list.append(m);
            all << m;
        }
        // Everything gets its state 0 before the first bytes are kept, so index 0 can be reached
        // from anywhere. The loop follows the order of all, which puts the list ahead of the root.
        for (const ovObject& o : all)
            HistObjectImpl::cast(o)->checkInitHistoryState(0);
        recorded << treeBytes(root, log);
        // Gives a number from 0 to n - 1. n must be above zero, because the remainder by zero is
        // undefined; callers check for empty containers first.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (unsigned ix = 1; ix <= static_cast<unsigned>(steps); ++ix) {
            // The root comes first, so targets is never empty. A member that is in the list twice
            // is also in here twice, and is picked more often.
            QList<ovObject> targets{root};
            targets << list.members();
            // Kinds 0 and 1 edit properties and 5 runs commands. The rest change membership: 2
            // inserts a new toy, 3 inserts a present one again, 4 moves one and 6 removes one.
            const int kind = pick(7);
            kinds.push_back(kind);
            if (kind <= 1) {
                // Properties of the root or of a member: only that object is recorded.
                ovObject t = targets.at(pick(targets.size()));
                QVariantMap& props = toy(t)->props;
                // A removal needs a key to remove, so kind 1 turns into an insertion while the
                // object has no properties.
                if (kind == 0 || props.isEmpty())
                    props.insert(QString("k%1").arg(pick(4)), QString("v%1").arg(ix));
                else
                    props.remove(props.keys().at(pick(props.size())));
                // The root's snapshot refers to the list, so the list is recorded ahead of it here
                // too. A member is recorded alone and leaves the root without a state at this
                // index.
                if (t == root)
                    snapshot({list, root}, ix);
                else
                    snapshot({t}, ix);
            } else if (kind == 5) {
                // Commands, alone or in compounds, are kept in the root's history.
                QList<ovCommand> parts;
                const int n = 1 + pick(3);
                for (int i = 0; i < n; ++i)
                    parts << pushCommand(log, QString("%1.%2").arg(ix).arg(i));
                ovCommand c = n == 1 ? parts.first() : ovCommands(parts, 0);
                // The log is not in all and has no states of its own, so its lines come back only
                // when the root undoes or redoes these commands.
                toy(root)->createHistoryState(ix, c, 0);
                ++commandSteps;
            } else {
                // Membership lives in the root's snapshot; the list maps its members first so
                // that snapshot carries only their identities.
                const int size = list.size();
                // An empty list has nothing to repeat, move or remove, so the other kinds fall
                // back to an insertion.
                if (kind == 2 || size == 0) {
                    ovObject m = makeToy(QString("n%1").arg(ix));
                    // The new toy gets a state 0 although it is made at a later index. A move to
                    // an index before its insertion then still finds a state to restore for it.
                    toy(m)->checkInitHistoryState(0);
                    list.insert(pick(size + 1), m);
                    all << m;
                    snapshot({m}, ix);
                } else if (kind == 3) {
                    // The same object may now be in the list several times, so the timelines also
                    // cover duplicates when membership is restored.
                    list.insert(pick(size + 1), list.at(pick(size)));
                } else if (kind == 4) {
                    list.move(pick(size), pick(size));
                } else {
                    list.removeAt(pick(size));
                }
                snapshot({list, root}, ix);
            }
            // One entry is added per step, after the entry for index 0. That keeps recorded[ix]
            // equal to the tree at ix and makes its size steps + 1.
            recorded << treeBytes(root, log);
        }
    }

    void moveTo(unsigned ix)
    {
        // Runs over all rather than the present members: a toy removed from the list may be back
        // at the target index and must then have the content it had there. Objects without a
        // change at ix settle on their last earlier state.
        for (const ovObject& o : all)
            HistObjectImpl::cast(o)->restoreHistoryState(ix);
        // Drops what the controller has gathered during the restores, so the next move starts with
        // nothing pending.
        ovChangesController::instance()->clearChanges();
    }
};

TEST_F(History, RandomTimelinesRestoreTheBytesOfEveryIndex)
{
    int commandSteps = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // One generator serves the edits and the moves, so the seed named in a failure is enough
        // to repeat the run.
        std::mt19937 rng(seed);
        Timeline t;
        t.build(rng, 30);
        commandSteps += t.commandSteps;
        std::vector<unsigned> order;
        // A run of 30 steps has 31 recorded indexes. All of them are visited once in shuffled
        // order, then 30 random ones, then 0, which makes 62 moves.
        for (unsigned i = 0; i < static_cast<unsigned>(t.recorded.size()); ++i)
            order.push_back(i);
        std::shuffle(order.begin(), order.end(), rng);
        // Every index in random order, then random jumps, then everything undone.
        for (int i = 0; i < 30; ++i)
            order.push_back(rng() % t.recorded.size());
        order.push_back(0);
        for (unsigned ix : order) {
            t.moveTo(ix);
            const QByteArray now = hex(treeBytes(t.root, t.log));
            if (now != hex(t.recorded[ix])) {
                std::string kinds, path;
                for (int k : t.kinds)
                    kinds += std::to_string(k) + " ";
                for (unsigned y : order) {
                    path += std::to_string(y) + " ";
                    if (y == ix)
                        break;
                }
                ADD_FAILURE() << "at index " << ix << "; edits " << kinds << "; moves " << path << "\n"
                              << now.toStdString() << "\n" << hex(t.recorded[ix]).toStdString();
                // Stops this seed at the first mismatch, because later moves would start from a
                // tree that is already wrong and add failures that say nothing new.
                break;
            }
        }
        EXPECT_EQ(PushCommand::broken, 0);
    }
    // Guards the test itself: over 12 seeds of 30 steps, more than 20 steps must have been
    // commands, or the undo and redo of commands would hardly be covered.
    EXPECT_GT(commandSteps, 20);
}

} // namespace

namespace {

// A list emptied by an edit writes no member entries; undo must still give its members back.
TEST_F(History, UndoingTheRemovalOfTheLastMember)
{
    ovObjects list;
    ovObject member = makeToy("m");
    ovObject root = makeToy("root");
    toy(root)->list = list;
    list.append(member);
    // State 0 is taken while the member is in the list; the removal is recorded at index 1, for
    // the list first and then for the root.
    HistObjectImpl::cast(list)->checkInitHistoryState(0);
    toy(root)->checkInitHistoryState(0);
    list.removeAt(0);
    HistObjectImpl::cast(list)->createHistoryState(1, 0, false);
    toy(root)->createHistoryState(1, 0, false);
    // Only the root is restored. The list gets its member back through the root's snapshot, so an
    // empty list in the present must not be taken as one that had no members at index 0.
    EXPECT_TRUE(toy(root)->restoreHistoryState(0));
    EXPECT_EQ(list.members(), QList<ovObject>{member});
    EXPECT_TRUE(toy(root)->restoreHistoryState(1));
    EXPECT_EQ(list.size(), 0);
}

} // namespace
