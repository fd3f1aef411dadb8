// The change collector: propagation over dependency graphs against a fixpoint model of the
// reachability rules, the kinds of cycle and their signals, edit actions and clearing.
#include "model/object/ovchangescontroller.h"

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

// Drives the change collector with small objects that log their own updates, then compares the log
// and the emitted signals with expectations. Graph builds real objects from a table entry and also
// computes, without the collector, which of them should be reached and at what distance. Signals
// counts what is emitted while it is alive. The collector is a singleton, so the Collector fixture
// clears it around each test and points g_log at that test's own log.
std::vector<int>* g_log = nullptr;

class Node : public ObjectImpl {
public:
    Node(int n, int t) : number(n), kind(t) {}
    int type() const override { return kind; }
    bool isValid() const override { return valid; }
    // The log records each call in order, so tests can check both the sequence and repeated
    // updates. With no log set, an update leaves no trace.
    bool update() override
    {
        if (g_log)
            g_log->push_back(number);
        return true;
    }
    int number;
    int kind;
    bool valid = true;
};

// Counting starts at construction, so a test creates this right before the calls it wants to
// measure.
struct Signals {
    int before = 0, preview = 0, full = 0, total = 0;
    objId totalId = 0;
    QList<QMetaObject::Connection> links;
    Signals()
    {
        auto* c = ovChangesController::instance();
        links << QObject::connect(c, &ovChangesController::beforeUpdate, [this] { ++before; });
        links << QObject::connect(c, &ovChangesController::signalPreview, [this](bool) { ++preview; });
        links << QObject::connect(c, &ovChangesController::signalFullPreview, [this] { ++full; });
        links << QObject::connect(c, &ovChangesController::signalTotalPreview, [this](objId id) {
            ++total;
            totalId = id;
        });
    }
    // The connected lambdas hold this object's address and the collector outlives it, so a link
    // left behind would write into a dead object.
    ~Signals()
    {
        for (auto& l : links)
            QObject::disconnect(l);
    }
};

// What a node is in a graph of the table.
enum Attr { Plain = 0, Released = 1, Ignoring = 2, Deferred = 4, Notifier = 8, TypeZero = 16, Invalid = 32 };

struct GraphCase {
    const char* name;
    int nodes;
    std::vector<std::pair<int, int>> edges; // (dependent, dependency)
    // Attribute bits per node number; a node without an entry is Plain.
    std::map<int, int> attrs;
    std::vector<int> marked;
    bool editAction;
};

class Graph {
public:
    // The order matters: links need all nodes to exist, and the ignore flag has to be set before
    // marking, because an ignoring object is not collected. The case is kept by reference and must
    // outlive the graph.
    explicit Graph(const GraphCase& c) : c(c)
    {
        for (int i = 0; i < c.nodes; ++i) {
            int a = attr(i);
            // The type number alone makes a notifier (3) or a stopping node (0); 60 stands for an
            // ordinary object.
            int t = (a & Notifier) ? 3 : (a & TypeZero) ? 0 : 60;
            auto* n = new Node(i, t);
            n->valid = !(a & Invalid);
            handles.push_back(ovObject(n));
        }
        for (auto e : c.edges)
            handles[e.first].impl()->dependent(handles[e.second]);
        for (int i = 0; i < c.nodes; ++i) {
            int a = attr(i);
            if (a & Ignoring)
                handles[i].setIgnoreChanges(true);
            if (a & Deferred)
                handles[i].impl()->setFlag(ObjectImpl::DeferredUpdate, true);
        }
        for (int m : c.marked)
            handles[m].changed();
        // Released last: marking a released node adds nothing, and release drops its links.
        for (int i = 0; i < c.nodes; ++i)
            if (attr(i) & Released)
                handles[i].release();
    }
    int attr(int i) const
    {
        auto it = c.attrs.find(i);
        return it == c.attrs.end() ? 0 : it->second;
    }
    // A node is walked (and its dependents followed) unless released or ignoring; a walked node
    // stops the walk when it is deferred during an edit action or a valid type-0 node.
    bool passes(int i) const
    {
        int a = attr(i);
        if (a & (Released | Ignoring))
            return false;
        // Tested before the deferred and type-0 rules, so an invalid node is followed even if it
        // also has one of those bits.
        if (a & Invalid)
            return true;
        if ((a & Deferred) && c.editAction)
            return false;
        return !(a & TypeZero);
    }
    // Narrower than passes: notifiers and invalid nodes relay a change to their dependents but are
    // not updated themselves.
    bool updatable(int i) const
    {
        int a = attr(i);
        return !(a & (Released | Ignoring | Notifier | TypeZero | Invalid)) && !((a & Deferred) && c.editAction);
    }
    // Shortest distance from the marked nodes by repeated relaxation; -1 unreached.
    std::vector<int> distances() const
    {
        std::vector<int> d(c.nodes, -1);
        for (int m : c.marked)
            if (!(attr(m) & Released))
                d[m] = 0;
        // Distances only ever shrink, so the loop ends on cyclic graphs too. In "wide fan", node 5
        // first gets 3 through node 4, then 2 through node 3, and the edge back to node 0 cannot
        // improve on its 0.
        for (bool moved = true; moved;) {
            moved = false;
            for (auto e : c.edges) {
                int dep = e.first, src = e.second;
                if (d[src] < 0 || !passes(src) || (attr(dep) & (Released | Ignoring)))
                    continue;
                if (d[dep] < 0 || d[dep] > d[src] + 1) {
                    d[dep] = d[src] + 1;
                    moved = true;
                }
            }
        }
        return d;
    }

    const GraphCase& c;
    std::vector<ovObject> handles;
};

const std::vector<GraphCase>& graphCases()
{
    // Static storage keeps the references held by Graph valid. Other tests pick the chain by index
    // 0 and the diamond by index 1, so new cases belong after those two.
    static const std::vector<GraphCase> cases = {
        {"chain", 3, {{1, 0}, {2, 1}}, {}, {0}, false},
        {"diamond", 4, {{1, 0}, {2, 0}, {3, 1}, {3, 2}}, {}, {0}, false},
        {"cycle", 3, {{1, 0}, {2, 1}, {0, 2}}, {}, {0}, false},
        {"two-cycle marked twice", 2, {{1, 0}, {0, 1}}, {}, {0, 1}, false},
        {"self-loop", 2, {{0, 0}, {1, 0}}, {}, {0}, false},
        {"released member", 4, {{1, 0}, {2, 1}, {3, 0}}, {{1, Released}}, {0}, false},
        {"ignoring member", 3, {{1, 0}, {2, 1}}, {{1, Ignoring}}, {0}, false},
        {"notifier relays", 3, {{1, 0}, {2, 1}}, {{0, Notifier}}, {0}, false},
        {"type zero stops", 3, {{1, 0}, {2, 1}}, {{1, TypeZero}}, {0}, false},
        {"invalid is followed", 3, {{1, 0}, {2, 1}}, {{1, Invalid}}, {0}, false},
        {"deferred outside an action", 3, {{1, 0}, {2, 1}}, {{1, Deferred}}, {0}, false},
        {"deferred during an action", 4, {{1, 0}, {2, 1}, {3, 0}}, {{1, Deferred}}, {0}, true},
        {"wide fan", 6, {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 4}, {5, 3}, {0, 5}}, {}, {0}, false},
    };
    return cases;
}

class Collector : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        ovChangesController::instance()->clearChanges();
    }
    void TearDown() override
    {
        // A test may leave an edit action open with objects held back; starting and finishing one
        // ends it and empties that list. The finish can still run updates, so g_log is reset last.
        auto* c = ovChangesController::instance();
        c->onEditActionStarted();
        c->onEditActionFinished();
        c->clearChanges();
        g_log = nullptr;
    }
    std::vector<int> log;
};

TEST_F(Collector, PropagationMatchesTheReachabilityModel)
{
    auto* c = ovChangesController::instance();
    for (const GraphCase& gc : graphCases()) {
        SCOPED_TRACE(gc.name);
        log.clear();
        // Nodes are marked before the edit action starts, so holding back is decided when the
        // cycle runs and not when a change is recorded.
        Graph g(gc);
        if (gc.editAction)
            c->onEditActionStarted();
        Signals s;
        c->fullPreview();
        EXPECT_EQ(s.before, 1);
        EXPECT_EQ(s.full, 1);

        std::vector<int> dist = g.distances();
        std::set<int> expected;
        for (int i = 0; i < gc.nodes; ++i)
            if (dist[i] >= 0 && g.updatable(i))
                expected.insert(i);
        std::multiset<int> got(log.begin(), log.end());
        EXPECT_EQ(std::set<int>(log.begin(), log.end()), expected);
        // Together with the counts below, this demands one update per node, even where a cycle or
        // two paths reach it again.
        EXPECT_EQ(got.size(), log.size());
        for (int n : expected)
            EXPECT_EQ(got.count(n), 1u) << "node " << n;
        // The model fixes only the distance order. In the diamond, nodes 1 and 2 may come either
        // way round, but node 3 has to follow both.
        for (size_t i = 1; i < log.size(); ++i)
            EXPECT_LE(dist[log[i - 1]], dist[log[i]]) << "breadth first at " << i;
        for (int i = 0; i < gc.nodes; ++i)
            EXPECT_FALSE(g.handles[i].isChanged()) << "node " << i;
        EXPECT_TRUE(c->changes().empty());
        // A deferred node that was reached is held back and its dependents are not visited: in the
        // case with an action, node 1 waits and node 2 stays untouched.
        int delayed = 0;
        for (int i = 0; i < gc.nodes; ++i)
            if ((g.attr(i) & Deferred) && gc.editAction && dist[i] >= 0)
                ++delayed;
        EXPECT_EQ(c->delayed().size(), delayed);
        if (gc.editAction) {
            log.clear();
            c->onEditActionFinished();
            // The held-back node is marked again and updated in both passes, then followed.
            for (int i = 0; i < gc.nodes; ++i)
                if (g.attr(i) & Deferred) {
                    EXPECT_EQ(std::count(log.begin(), log.end(), i), 2) << "node " << i;
                }
            EXPECT_TRUE(c->delayed().isEmpty());
            // One from the full preview above and two from finishing the action, which runs two
            // passes but emits a single preview signal.
            EXPECT_EQ(s.before, 3);
            EXPECT_EQ(s.preview, 1);
        }
    }
}

TEST_F(Collector, ChainUpdatesInOrder)
{
    Graph g(graphCases()[0]);
    ovChangesController::instance()->fullPreview();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
}

TEST_F(Collector, EachCycleKindEmitsItsSignalsOnce)
{
    struct Kind {
        const char* name;
        void (*run)();
        int before, preview, full, total;
    };
    // The table stores plain function pointers, so its lambdas cannot capture; a static list is
    // reachable from them without it.
    static std::list<ovObject> seenByCallback;
    const Kind kinds[] = {
        {"preview", [] { ovChangesController::instance()->preview(true); }, 1, 1, 0, 0},
        {"preview callback",
         [] {
             ovChangesController::instance()->preview([](const std::list<ovObject>& l) { seenByCallback = l; }, false);
         },
         1, 1, 0, 0},
        {"full preview", [] { ovChangesController::instance()->fullPreview(); }, 1, 0, 1, 0},
        {"full preview callback",
         [] { ovChangesController::instance()->fullPreview([](const std::list<ovObject>& l) { seenByCallback = l; }); },
         1, 0, 1, 0},
        {"total preview", [] { ovChangesController::instance()->totalPreview(77); }, 2, 1, 0, 1},
        {"apply", [] { ovChangesController::instance()->applyChanges(); }, 1, 0, 0, 0},
        {"update", [] { ovChangesController::instance()->update(true); }, 1, 0, 0, 0},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        log.clear();
        seenByCallback.clear();
        Graph g(graphCases()[1]);
        Signals s;
        k.run();
        EXPECT_EQ(s.before, k.before);
        EXPECT_EQ(s.preview, k.preview);
        EXPECT_EQ(s.full, k.full);
        EXPECT_EQ(s.total, k.total);
        if (k.total) {
            EXPECT_EQ(s.totalId, 77u);
        }
        // All four nodes of the diamond are updated once, even for the total preview, which
        // announces itself twice.
        EXPECT_EQ(log.size(), 4u);
        EXPECT_TRUE(ovChangesController::instance()->changes().empty());
        // The callback receives the whole set of processed objects, not just the one that was
        // marked.
        if (QByteArray(k.name).endsWith("callback")) {
            EXPECT_EQ(seenByCallback.size(), 4u);
        }
    }
    // The static list holds handles, which would otherwise keep the last graph's nodes alive after
    // the test.
    seenByCallback.clear();
}

TEST_F(Collector, MarkingTwiceCollectsOnceButDirectEntriesStay)
{
    auto* c = ovChangesController::instance();
    ovObject a(new Node(0, 60));
    a.changed();
    a.changed();
    EXPECT_EQ(c->changes().size(), 1u);
    // Calling the collector directly skips the check of the mark, so the object is listed twice.
    // The cycle still updates it once.
    c->changed(a);
    EXPECT_EQ(c->changes().size(), 2u);
    c->fullPreview();
    EXPECT_EQ(log, std::vector<int>{0});

    ovObject r(new Node(1, 60));
    r.release();
    // Neither a released nor an ignoring object gets into the list.
    r.changed();
    ovObject i(new Node(2, 60));
    i.setIgnoreChanges(true);
    i.changed();
    EXPECT_TRUE(c->changes().empty());
}

TEST_F(Collector, UpdateWithoutDependentsKeepsTheList)
{
    auto* c = ovChangesController::instance();
    Graph g(graphCases()[0]);
    // Without dependents just the marked node is updated, and both the list and its mark stay. The
    // later preview therefore starts again from node 0, which gives 0, 0, 1, 2.
    c->update(false);
    EXPECT_EQ(log, std::vector<int>{0});
    EXPECT_EQ(c->changes().size(), 1u);
    EXPECT_TRUE(g.handles[0].isChanged());
    c->preview(false);
    EXPECT_EQ(log, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_FALSE(g.handles[0].isChanged());
}

TEST_F(Collector, ACycleRequestedInsideACycleDoesNothing)
{
    auto* c = ovChangesController::instance();
    ovObject a(new Node(0, 60));
    Signals s;
    // The request arrives while a cycle is running and is dropped. If it were honoured, each
    // nested cycle would emit beforeUpdate again and recurse without end.
    auto link = QObject::connect(c, &ovChangesController::beforeUpdate, [c] { c->preview(false); });
    a.changed();
    c->fullPreview();
    QObject::disconnect(link);
    EXPECT_EQ(s.before, 1);
    EXPECT_EQ(s.preview, 0);
    EXPECT_EQ(s.full, 1);
}

TEST_F(Collector, ObjectsMarkedDuringBeforeUpdateJoinTheCycle)
{
    auto* c = ovChangesController::instance();
    ovObject a(new Node(0, 60)), b(new Node(1, 60));
    // The signal is emitted before the list is worked through, so b is appended behind a and
    // updated in the same cycle.
    auto link = QObject::connect(c, &ovChangesController::beforeUpdate, [&] { b.changed(); });
    a.changed();
    c->fullPreview();
    QObject::disconnect(link);
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
}

TEST_F(Collector, DelayWithNothingHeldBackEmitsNothing)
{
    auto* c = ovChangesController::instance();
    Signals s;
    c->onEditActionStarted();
    c->onEditActionDelay();
    c->onEditActionFinished();
    EXPECT_EQ(s.before + s.preview + s.full + s.total, 0);
}

TEST_F(Collector, DelayUpdatesTheHeldBackObjectsAndPreviews)
{
    auto* c = ovChangesController::instance();
    ovObject a(new Node(0, 60));
    a.impl()->setFlag(ObjectImpl::DeferredUpdate, true);
    c->onEditActionStarted();
    a.changed();
    c->preview(false);
    EXPECT_TRUE(log.empty());
    // Created after the first preview, so the counts cover the delay call alone.
    Signals s;
    c->onEditActionDelay();
    EXPECT_EQ(log, std::vector<int>{0});
    EXPECT_EQ(s.preview, 1);
    // The delay updates the object but does not let go of it; it stays held back until the action
    // is finished.
    EXPECT_EQ(c->delayed().size(), 1);
}

TEST_F(Collector, DependentsWithoutReferencesAreLeftAlone)
{
    auto* c = ovChangesController::instance();
    ovObject a(new Node(0, 60));
    ovObject weak(new Node(1, 60));
    weak.impl()->dependent(a);
    // The object is still registered as a dependent of a, but its handle no longer counts as a
    // reference, so the cycle passes it over.
    weak.setWeakRef(true);
    a.changed();
    c->fullPreview();
    EXPECT_EQ(log, std::vector<int>{0});
    weak.setWeakRef(false);
}

TEST_F(Collector, PendingPropertyRemovalsRunAtTheClearing)
{
    auto* c = ovChangesController::instance();
    ovObject a(new Node(0, 60)), b(new Node(1, 60));
    a.setProperty("before_process", QRectF(0, 0, 1, 1));
    b.setProperty("before_process", QRectF(0, 0, 1, 1));
    c->laterClearProperty("before_process", a);
    c->laterClearProperty("before_process", b);
    b.release();
    // The property is set again on the released object so that a removal would show. Only a, still
    // alive, loses its property when the cycle clears.
    b.impl()->setProperty("before_process", QRectF(0, 0, 1, 1));
    a.changed();
    EXPECT_TRUE(a.hasProperty("before_process"));
    c->fullPreview();
    EXPECT_FALSE(a.hasProperty("before_process"));
    EXPECT_TRUE(b.impl()->hasProperty("before_process"));
}

TEST_F(Collector, ClearingASetKeepsTheMarks)
{
    auto* c = ovChangesController::instance();
    ovObject a(new Node(0, 60)), b(new Node(1, 60));
    a.changed();
    b.changed();
    // Taking an object out this way leaves its mark set, so marking it again is seen as a repeat
    // and does not put it back in the list.
    c->clear(QSet<ovObject>{a});
    ASSERT_EQ(c->changes().size(), 1u);
    EXPECT_EQ(c->changes().front(), b);
    EXPECT_TRUE(a.isChanged());
    a.changed();
    EXPECT_EQ(c->changes().size(), 1u);
    // Clearing resets the marks of the objects still listed. That is b; a left the list earlier
    // and stays marked.
    c->clearChanges();
    EXPECT_TRUE(a.isChanged());
    EXPECT_FALSE(b.isChanged());
}

TEST_F(Collector, ApplyInsideACycleStillClears)
{
    auto* c = ovChangesController::instance();
    ovObject a(new Node(0, 60)), b(new Node(1, 60));
    auto link = QObject::connect(c, &ovChangesController::beforeUpdate, [&] {
        b.changed();
        // Inside a running cycle this starts no updates but still empties the list, so the outer
        // cycle finds neither a nor b.
        c->applyChanges();
    });
    a.changed();
    c->fullPreview();
    QObject::disconnect(link);
    EXPECT_TRUE(log.empty());
}

} // namespace
