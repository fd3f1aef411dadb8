/*
 * Drives the history controller over a font of five glyphs and checks that recording, moving,
 * saving and dropping the redo part keep glyphs, guidelines, dependent widths, changed flags and
 * notices in step. The fixture hands the controller a workspace and a notice hub to call back
 * into, and the tests read what arrived there. A test edits an object, calls record for a new
 * index and moveTo to go to one; both refresh the font's stack afterwards, because it lists new
 * states only after updateStack. The controller is one shared instance, so indexes are taken from
 * its counter after each step.
 */
#include "model/object/historycontrollerimpl.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovglyphguideline.h"
#include "model/shapes/ovguideline.h"
#include "model/object/ovhistorystack.h"
#include "model/object/ovnotices.h"
#include "model/font/ovpackage.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "model/histtoy.h"
#include "model/model_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using namespace modeltest;

namespace {

// Keeps just the notices that the tests look at and ignores the others. The lists are in order of
// arrival, so a test can check how often and in which sequence something was announced.
class Notices : public ovNotices {
public:
    QObject* hubObject() override { return &object; }
    void noticeChangesApplied(const QString&, const ovObject&, bool) override {}
    void noticeChangesAppliedToObjects(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeChangesAppliedForActionPackageGlyphs(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeHistoryChanged() override { ++historyChanged; }
    void noticeGlyphChanged(unsigned long) override {}
    void noticeGlyphsChanged(const QSet<unsigned int>&) override {}
    // A single id is stored as a set of one, so both forms of the notice land in one list and a
    // test can search it without knowing which form was sent.
    void noticeGlyphUpdated(unsigned int, unsigned int id) override { updated.append({id}); }
    void noticeGlyphsUpdated(unsigned int, const QSet<unsigned int>& ids) override { updated.append(ids); }
    void noticeProgressShow(bool) override {}
    void noticeProgressRange(int) override {}
    void noticeProgressValue(int) override {}
    void noticeProgressMessage(const QString&) override {}
    void noticeProcessProgress(int) override {}
    void noticeWorkspaceHasChanges(bool on) override { workspaceChanges.append(on); }
    void noticeHistoryIndexChanged(unsigned int index) override
    {
        indexChanged.append(index);
        // Runs inside the controller's move, while the notice is being sent, which lets a test see
        // the state at that moment rather than after the move has returned.
        if (onIndexChanged)
            onIndexChanged();
    }
    void noticeMetricsChanged(const ovObject& g) override { metrics.append(g); }

    QObject object;
    int historyChanged = 0;
    QList<QSet<unsigned int>> updated;
    QList<bool> workspaceChanges;
    QList<unsigned int> indexChanged;
    QList<ovObject> metrics;
    std::function<void()> onIndexChanged;
};

// One font; the width of "b" follows that of "a", as its metric expression "=a" asks.
class Workspace : public HistoryWorkspace {
public:
    ovPackage currentPackage() override { return current; }
    QList<ovPackage> packages() override { return fonts; }
    ovObject project() override { return projectObject; }
    void updateMetricsDependences(const ovPackage& p, int, QSet<unsigned int>& updates, QList<ovGlyph>& changed) override
    {
        // Counted before the validity check, so a test can tell whether the controller asked for
        // dependent metrics at all without naming a leader and a follower.
        ++metricRuns;
        if (!follower.isValid() || !leader.isValid())
            return;
        // Equal widths report nothing, so a repeated run after the follower has caught up adds no
        // further change.
        if (follower.advanceWidth() != leader.advanceWidth()) {
            follower.setAdvanceWidth(leader.advanceWidth());
            updates.insert(follower.tsGlyphId());
            changed.append(follower);
        }
    }

    ovPackage current;
    QList<ovPackage> fonts;
    ovObject projectObject{new ObjectImpl};
    ovGlyph leader, follower;
    int metricRuns = 0;
};

// A background save that keeps running for a number of polls after it was asked to stop.
class FakeSave : public ovQuickSave {
public:
    bool isRunning() const override { return running; }
    void requestStop() override { stopAsked = true; }
    bool waitStopped(int) override
    {
        ++waits;
        // Runs once: the hook may send requests that wait for this one.
        if (duringWait) {
            const std::function<void()> hook = std::move(duringWait);
            // A moved-from std::function has an unspecified content, so it is emptied explicitly
            // before the hook runs and a nested wait can't start it again.
            duringWait = nullptr;
            hook();
        }
        // The save ends only when a stop was requested and it is not stubborn. The hook runs
        // before this check, so the save is still running while the hook sends its requests.
        if (stopAsked && !stubborn)
            running = false;
        return !running;
    }
    bool running = true;
    bool stopAsked = false;
    bool stubborn = false;
    int waits = 0;
    std::function<void()> duringWait;
};

// Every history object of a glyph's tree takes its current index as the saved one, as the
// project writer does while it writes the font.
class AcceptAll : public Visitor {
public:
    AcceptAll() : Visitor(1) {}
    void visit(ovObject* o) override
    {
        // The cast gives null for an object without history, and such an object is passed over.
        if (HistObjectImpl* h = HistObjectImpl::cast(*o))
            h->acceptHistoryStates();
    }
};

class HistoryController : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
        ovNotices::install(&notices);
        controller()->setWorkspace(&workspace);
        // The workspace has to be set first, since this call tells the controller that it is
        // there.
        controller()->_workspace_initialized();
        package = std::make_unique<ts::Package>(nullptr, nullptr);
        package->font = new ts::Font;
        // All five start with a width of 500, the value the metrics test expects back after undo.
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            auto* g = new ts::Glyph(name);
            g->advanceWidth = 500;
            package->font->addGlyph(g);
        }
        font = ovPackage::create(package.get());
        // The stack is attached before any glyph is wrapped or recorded, and the storages are
        // keyed by the font's id, the same key that TearDown uses to clear them.
        font.setHistoryStack(ovHistoryStack(font));
        StorageInfoKeeper::instance()->setActiveHistoryStorages(font.tsId());
        workspace.current = font;
        workspace.fonts = {font};
        for (ts::Glyph* g : package->font->glyphs) {
            ovGlyph app(g, package.get());
            app.completeImport();
            // Opening a glyph window gives the glyph its first state, before any edit.
            app.d()->checkInitHistoryState(0);
            glyphs.append(app);
        }
        // Comes last, so the stack is built from glyphs that already have their first state.
        stack().updateStack();
    }
    void TearDown() override
    {
        // The storages hold objects alive and go first. The workspace and the notices are members
        // of this fixture, so the controller and the hub must let go of them before it is
        // destroyed. The glyph handles are dropped before the font they belong to is released.
        StorageInfoKeeper::instance()->clearStorages(font.tsId());
        controller()->setWorkspace(nullptr);
        ovNotices::uninstall(&notices);
        glyphs.clear();
        font.release();
        font = ovPackage();
        ovGlyph::destroyStaticData();
        ovGlyph::clearUpdateTsGlyphs();
    }
    static HistoryControllerImpl* controller() { return HistoryControllerImpl::instance(); }
    ovHistoryStack stack() const { return ovHistoryStack(font.historyStack()); }
    ovGlyph glyph(const char* name) const
    {
        for (const ovGlyph& g : glyphs)
            if (g.name() == QLatin1String(name))
                return g;
        // An unknown name gives an invalid glyph rather than a failure.
        return ovGlyph();
    }
    // The glyphs whose bytes differ from the recorded ones, with their stacks, for a failure.
    std::string differences(const QMap<QString, QByteArray>& expected) const
    {
        std::string out;
        for (const ovGlyph& g : glyphs) {
            if (glyphBytes(g, false) == expected.value(g.name()))
                continue;
            out += g.name().toStdString() + " at " + std::to_string(g.historyStackState()) + " of [";
            for (unsigned int ix : g.historyStack())
                out += std::to_string(ix) + " ";
            out += "] ";
        }
        return out;
    }
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> out;
        for (const ovGlyph& g : glyphs)
            out.insert(g.name(), glyphBytes(g, false));
        return out;
    }
    // Records an edit that was already made and returns its index. listForm chooses between the
    // two entry points for lists and single objects; the random test switches between them, since
    // both must give a step that can be restored.
    unsigned int record(const QString& title, const ovGlyph& g, bool listForm = true)
    {
        if (listForm)
            controller()->_create_hist_for_objects(title, {g}, true, true, HistoryModelObjects);
        else
            controller()->_create_hist_for_object(title, g, true);
        stack().updateStack();
        return controller()->historyCounter();
    }
    void moveTo(unsigned int index)
    {
        controller()->setHistoryIndex(index, font);
        stack().updateStack();
    }
    // The order matters: every object of each glyph first takes its current index as the saved
    // one, and the controller then works out the font's flags from that.
    void save()
    {
        for (const ovGlyph& g : glyphs) {
            AcceptAll a;
            g.accept(&a);
        }
        controller()->acceptChangesAfterSave(font);
    }

    Notices notices;
    Workspace workspace;
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    QList<ovGlyph> glyphs;
};

} // namespace

TEST(HistoryNames, NormalisedToSentenceCaseWithAbbreviations)
{
    // The whole name is lowered, its first letter raised and known abbreviations put in capitals
    // where they stand as words: MOVE NODES becomes Move nodes, and edit tth becomes Edit TTH. An
    // empty name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"KERNING", "Kerning"},
        {"MOVE NODES", "Move nodes"},
        {"change tt hints", "Change TT hints"},
        {"edit tth", "Edit TTH"},
        {"set lsb and rsb", "Set LSB and RSB"},
        {"scale upm", "Scale UPM"},
        {"edit ps hints", "Edit PS hints"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryControllerImpl::normaliseName(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

// Random recorded edits of five glyphs; moving the font to any recorded index, in any order,
// gives back exactly the glyphs recorded there.
TEST_F(HistoryController, MovingTheFontToAnyRecordedIndexRestoresEveryGlyph)
{
    for (unsigned int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        QMap<unsigned int, QMap<QString, QByteArray>> recorded;
        recorded.insert(stack().historyStackIx(), snapshot());
        // All six seeds share one font, and each goes on from where the previous one ended. The
        // start is therefore read from the stack again, and it is recorded before the first edit
        // so that it can be visited as well.
        const unsigned int start = stack().historyStackIx();
        int made = 0;
        for (int step = 0; step < 30; ++step) {
            const ovGlyph g = glyphs[pick(glyphs.size())];
            QList<ovLayer> layers = *g.layers(false);
            switch (pick(6)) {
            case 0: g.setGlyphMark(pick(361)); break;
            case 1: g.setTag(QStringLiteral("t%1").arg(pick(3)), pick(2) == 0); break;
            case 2:
                if (!g.activeLayer(false).isValid())
                    g.setAdvanceWidth(100 + pick(900));
                break;
            case 3: {
                ovLayer l = ovLayer::createInstance();
                l.setName(QStringLiteral("L%1").arg(++made));
                g.addLayer(l, pick(2) == 0, false, false);
                break;
            }
            case 4:
                // A glyph without layers is left as it is, but the step is recorded all the same,
                // so steps that change nothing are covered too.
                if (!layers.isEmpty())
                    g.removeLayer(layers[pick(layers.size())]);
                break;
            case 5:
                std::shuffle(layers.begin(), layers.end(), rng);
                g.setLayers(layers);
                break;
            }
            const unsigned int ix = record(QStringLiteral("edit %1").arg(step), g, pick(2) == 0);
            recorded.insert(ix, snapshot());
        }
        // The stack may hold older states before the start, so only the part from the start on is
        // compared. QMap returns its keys in ascending order, which is the order the steps must
        // have in the stack.
        EXPECT_EQ(stack().historyStackStates().mid(stack().historyStackStates().indexOf(start)), recorded.keys());
        QList<unsigned int> order = recorded.keys();
        std::shuffle(order.begin(), order.end(), rng);
        for (unsigned int ix : order) {
            moveTo(ix);
            // Every glyph is compared, not just the edited one, since a move must also leave alone
            // those that have no state between the two indexes. ASSERT stops here, as later moves
            // would begin from wrong content.
            ASSERT_EQ(snapshot(), recorded.value(ix)) << "at " << ix << ": " << differences(recorded.value(ix));
            EXPECT_EQ(notices.indexChanged.last(), ix);
        }
        // Undo everything, then a new edit drops the redo part.
        moveTo(start);
        EXPECT_EQ(snapshot(), recorded.value(start));
        // Key 0 is the start, so key 10 is the tenth edit. The 20 edits after it become the redo
        // part, which the next recorded edit must drop.
        const unsigned int back = recorded.keys()[10];
        moveTo(back);
        ASSERT_EQ(snapshot(), recorded.value(back)) << differences(recorded.value(back));
        glyph("c").setGlyphMark(7);
        const unsigned int fresh = record("after undo", glyph("c"));
        const QList<unsigned int> states = stack().historyStackStates();
        EXPECT_EQ(states.last(), fresh);
        for (unsigned int ix : recorded.keys())
            if (ix > back)
                EXPECT_FALSE(states.contains(ix)) << ix;
        // The indexes must be gone from each glyph's own stack as well, not just from the font's
        // list. A glyph that kept one could be restored to a state of the abandoned branch.
        for (const ovGlyph& g : glyphs)
            for (unsigned int ix : g.historyStack())
                EXPECT_TRUE(ix <= back || ix == fresh) << g.name().toStdString() << " keeps " << ix;
        moveTo(back);
        EXPECT_EQ(snapshot(), recorded.value(back)) << differences(recorded.value(back));
        moveTo(fresh);
        EXPECT_EQ(glyph("c").mark(), 7);
        // Takes the records of the abandoned steps out of the font's storages before the next seed
        // adds its own.
        for (unsigned int ix : recorded.keys())
            if (ix > back)
                font.historyStorages()->remove(ix);
    }
}

TEST_F(HistoryController, UnsavedMarksAreClearExactlyAtTheSavedIndex)
{
    const ovGlyph a = glyph("a"), b = glyph("b");
    a.setGlyphMark(10);
    const unsigned int first = record("Mark", a);
    save();
    controller()->_check_has_changed();
    EXPECT_FALSE(controller()->hasHistoryChanges(font));
    for (const ovGlyph& g : glyphs)
        EXPECT_FALSE(controller()->isModified(g)) << g.name().toStdString();
    // Forgets the notices sent up to the save, so the lists below hold only the turns that follow
    // it.
    notices.workspaceChanges.clear();

    b.setGlyphMark(20);
    const unsigned int second = record("Mark", b);
    EXPECT_TRUE(controller()->hasHistoryChanges(font));
    EXPECT_TRUE(controller()->isModified(b));
    EXPECT_FALSE(controller()->isModified(a));
    EXPECT_EQ(notices.workspaceChanges, QList<bool>{true});

    // The first index is the one that was saved, so coming back to it makes the font equal to the
    // saved one: the flags clear by moving alone, without another save.
    moveTo(first);
    EXPECT_FALSE(controller()->hasHistoryChanges(font));
    EXPECT_FALSE(controller()->isModified(b));
    EXPECT_EQ(notices.workspaceChanges, (QList<bool>{true, false}));
    moveTo(second);
    EXPECT_TRUE(controller()->hasHistoryChanges(font));
    // Index 0 lies below the saved index. Undoing past a save also counts as a change, because the
    // glyphs now differ from what was saved, and a, which was clean until now, becomes modified.
    moveTo(0);
    EXPECT_TRUE(controller()->hasHistoryChanges(font));
    EXPECT_TRUE(controller()->isModified(a));
    // Four steps gave three notices. The record and the moves to first and second each turned the
    // flag; the move to 0 found it already set and sent nothing.
    EXPECT_EQ(notices.workspaceChanges, (QList<bool>{true, false, true}));

    // Saving with nothing new sends the turn once; a second accept sends nothing.
    save();
    controller()->acceptHistoryChanges();
    controller()->acceptHistoryChanges();
    EXPECT_EQ(notices.workspaceChanges, (QList<bool>{true, false, true, false}));

    // A closing font is left as it is.
    font.setProperty("__has_history_changes", true);
    font.setClosing(true);
    // The flag was set by hand above and would be cleared here for an open font. While the font is
    // closing the call must leave it set.
    controller()->acceptChangesAfterSave(font);
    EXPECT_TRUE(controller()->hasHistoryChanges(font));
    font.setClosing(false);
}

TEST_F(HistoryController, NoFontsMeansNoChangesWhateverTheProjectSays)
{
    workspace.projectObject.setProperty("__has_history_changes", true);
    workspace.fonts.clear();
    workspace.current = ovPackage();
    // The project's flag is still set, but without a font there is nothing that could have
    // changed. Once the font is back, the same flag counts again.
    EXPECT_FALSE(controller()->hasHistoryChanges());
    workspace.fonts = {font};
    EXPECT_TRUE(controller()->hasHistoryChanges());
}

TEST_F(HistoryController, MetricFollowersShowTheNewValueAndTheOldOneOnUndo)
{
    font.setLiveMetrics(true);
    workspace.leader = glyph("a");
    workspace.follower = glyph("b");
    // Taken before the edit, so the move at the end goes back past the leader's change and the
    // follower's.
    const unsigned int before = stack().historyStackIx();
    glyph("a").setAdvanceWidth(640);
    record("Set advance", glyph("a"));
    // The test sets only a's width. Recording that step asks the workspace for dependent metrics,
    // and this is what brings b from 500 to 640.
    EXPECT_EQ(glyph("b").advanceWidth(), 640);
    bool announced = false;
    // The follower may be announced alone or together with others, so every set received is
    // searched for its id.
    for (const QSet<unsigned int>& ids : notices.updated)
        announced = announced || ids.contains(glyph("b").tsGlyphId());
    EXPECT_TRUE(announced);
    ASSERT_FALSE(notices.metrics.isEmpty());
    EXPECT_EQ(notices.metrics.last(), glyph("b"));

    moveTo(before);
    EXPECT_EQ(glyph("a").advanceWidth(), 500);
    // The follower's new width belongs to the same step as the leader's, so one move takes both
    // back. Without a state for b it would stay at 640.
    EXPECT_EQ(glyph("b").advanceWidth(), 500);
}

TEST_F(HistoryController, RequestsAndRecords)
{
    const unsigned int counter = controller()->historyCounter();
    controller()->_create_hist_for_objects("Nothing", {}, true, true, HistoryModelObjects);
    // An empty list makes no step: the counter must not move, or the stack would get an index with
    // nothing behind it.
    EXPECT_EQ(controller()->historyCounter(), counter);

    // A released object is dropped before the walk; the record lists each remaining object
    // followed by those that received states.
    ovObject released = makeToy();
    released.release();
    const ovGlyph c = glyph("c");
    ovLayer l = ovLayer::createInstance();
    c.addLayer(l, false, false, false);
    controller()->_create_hist_for_objects("Layer", {released, c}, true, true, HistoryModelObjects);
    const unsigned int ix = controller()->historyCounter();
    const HistoryStorage r = font.historyStorages()->value(ix);
    EXPECT_EQ(r.name, "Layer");
    ASSERT_GE(r.objects.size(), 2);
    // The released object came first in the request, so finding c in front shows that it was
    // dropped. The layer was not in the request at all and is listed because the walk through c
    // gave it a state.
    EXPECT_EQ(r.objects[0], c);
    EXPECT_TRUE(r.objects.contains(l));
    EXPECT_EQ(r.canvasKey, 0u);
    EXPECT_EQ(r.scale, 1.0);
    EXPECT_TRUE(font.historyGlyphs()->count(c.tsGlyphId()));

    controller()->_create_hist_for_object("FONT", font, false);
    // The model follows the object that was recorded: the font gives HistoryModelFont, a glyph
    // HistoryModelObject. The owner is the font in both cases, as the records are kept there.
    EXPECT_EQ(font.historyStorages()->value(controller()->historyCounter()).model, HistoryModelFont);
    EXPECT_EQ(font.historyStorages()->value(controller()->historyCounter()).owner, ovObject(font));
    controller()->_create_hist_for_object("glyph", c, true);
    const HistoryStorage g = font.historyStorages()->value(controller()->historyCounter());
    EXPECT_EQ(g.model, HistoryModelObject);
    EXPECT_EQ(g.owner, ovObject(font));

    // A selection step updates no follow-up data.
    font.setLiveMetrics(true);
    // The count is read before each kind of step. A selection must leave it as it is, while the
    // same call with HistoryModelObjects must raise it.
    const int runs = workspace.metricRuns;
    controller()->_create_hist_for_objects("Select", {c}, true, true, HistoryModelSelection);
    EXPECT_EQ(workspace.metricRuns, runs);
    controller()->_create_hist_for_objects("Mark", {c}, true, true, HistoryModelObjects);
    EXPECT_GT(workspace.metricRuns, runs);
}

TEST_F(HistoryController, RedoPartIsDroppedOnceAfterAMove)
{
    const ovGlyph a = glyph("a");
    a.setGlyphMark(1);
    const unsigned int one = record("m", a);
    a.setGlyphMark(2);
    const unsigned int two = record("m", a);
    // Recording after recording drops nothing.
    controller()->_clear_above_history(StatesAccumulator::LevelPackage);
    // No move has happened since the last record, so there is no redo part and state two has to
    // survive the call.
    EXPECT_EQ(a.historyStack().last(), two);
    moveTo(one);
    // The move leaves this property on the font as a sign that a redo part may exist. Clearing
    // removes it together with the states above the current index, so later calls have nothing to
    // drop until the next move.
    EXPECT_TRUE(font.hasProperty("__history_undo_redo"));
    controller()->_clear_above_history(StatesAccumulator::LevelPackage);
    EXPECT_FALSE(font.hasProperty("__history_undo_redo"));
    EXPECT_EQ(a.historyStack().last(), one);
}

TEST_F(HistoryController, StorageListingAndGlyphCounts)
{
    const ovGlyph a = glyph("a"), b = glyph("b");
    a.setGlyphMark(3);
    const unsigned int first = record("m", a);
    b.setGlyphMark(3);
    const unsigned int second = record("m", b);
    const QList<HistoryStorage> list = controller()->getHistoryStorages(stack(), font);
    const QList<unsigned int> states = stack().historyStackStates();
    // The listing gives one record for each state of the stack, even for index 0, which no
    // recording step made and which gets a default record.
    ASSERT_EQ(list.size(), states.size());
    EXPECT_EQ(states.first(), 0u);
    EXPECT_EQ(list.first().index, 0u) << "index 0 has a default record";
    EXPECT_EQ(list.last().index, second);
    EXPECT_TRUE(controller()->getHistoryStorages(ovObject(), font).isEmpty());

    // No step was recorded at this index, so no glyph would change.
    EXPECT_EQ(controller()->getGlyphsCountWillBeChanged(second + 100, font), 0u);
    // Action steps list the glyphs they touched.
    controller()->_create_hist_for_action_package_glyphs("Action", font, {a, b});
    stack().updateStack();
    const unsigned int action = controller()->historyCounter();
    EXPECT_EQ(font.historyStorages()->value(action).model, HistoryModelActionGlyphs);
    // Going back to first passes the action, which touched a and b, and the earlier step, which
    // touched b. The answer is 2, so b is not counted twice.
    EXPECT_EQ(controller()->getGlyphsCountWillBeChanged(first, font), 2u);
}

TEST_F(HistoryController, AnActionMovesOnlyTheGlyphsItListsAndADeletedGlyphIsSkipped)
{
    const ovGlyph a = glyph("a"), d = glyph("d");
    const unsigned int start = stack().historyStackIx();
    a.setGlyphMark(5);
    d.setGlyphMark(6);
    // Both glyphs share one index, so each of the moves below has to change both marks together.
    controller()->_create_hist_for_action_package_glyphs("Marks", font, {a, d});
    stack().updateStack();
    const unsigned int action = controller()->historyCounter();
    moveTo(start);
    EXPECT_EQ(a.mark(), 0);
    EXPECT_EQ(d.mark(), 0);
    moveTo(action);
    EXPECT_EQ(a.mark(), 5);
    EXPECT_EQ(d.mark(), 6);

    // The record names d by identity; once d is gone its key names nothing.
    d.release();
    // The fixture's list holds a handle to d as well, and it must not offer the released glyph to
    // helpers that run over all glyphs.
    glyphs.removeAll(d);
    moveTo(start);
    // The missing glyph must not end the step early: a is listed in the same record and still has
    // to go back.
    EXPECT_EQ(a.mark(), 0);
}

// A background save must stop before a history step touches the font's objects, without running
// other requests inside the wait; one sent meanwhile runs after the first has ended.
TEST_F(HistoryController, RequestsDuringTheSaveWaitAreHeldUntilTheStepEnds)
{
    FakeSave save;
    font.setQuickSave(&save);
    const ovGlyph a = glyph("a"), b = glyph("b");
    const unsigned int counter = controller()->historyCounter();
    // Starts as true, so the check further down also fails if the hook never runs.
    bool nestedRanInside = true;
    save.duringWait = [&] {
        b.setGlyphMark(42);
        controller()->_create_hist_for_objects("Second", {b}, true, true, HistoryModelObjects);
        // An unchanged counter shows that the nested request was held back and not carried out
        // inside the wait.
        nestedRanInside = controller()->historyCounter() != counter;
        EXPECT_TRUE(controller()->isBusy());
    };
    a.setGlyphMark(41);
    controller()->_create_hist_for_objects("First", {a}, true, true, HistoryModelObjects);
    EXPECT_FALSE(nestedRanInside);
    // Both requests are finished when the outer call returns: the held one runs after the first
    // has ended, but before control comes back to the caller.
    EXPECT_FALSE(controller()->isBusy());
    EXPECT_EQ(controller()->historyCounter(), counter + 2);
    EXPECT_EQ(font.historyStorages()->value(counter + 1).name, "First");
    EXPECT_EQ(font.historyStorages()->value(counter + 2).name, "Second");
    // Each glyph has only its own step as its last one. Had the two requests been mixed, the edit
    // of b could have ended up under the first index.
    EXPECT_EQ(a.historyStack().last(), counter + 1);
    EXPECT_EQ(b.historyStack().last(), counter + 2);
    EXPECT_TRUE(save.stopAsked);
    stack().updateStack();

    // A move waits for the writer; one that cannot stop it changes nothing.
    save.running = true;
    save.stopAsked = false;
    save.stubborn = true;
    const int indexNotices = notices.indexChanged.size();
    // The save refuses to stop, so the wait fails and the move is given up before it touches
    // anything: the mark stays at 41 and no index notice is sent.
    controller()->setHistoryIndex(counter, font);
    EXPECT_EQ(a.mark(), 41);
    EXPECT_EQ(notices.indexChanged.size(), indexNotices);

    save.stubborn = false;
    bool stoppedFirst = false;
    // Looks at the writer while the index notice is being sent. Checking after the call would not
    // show whether the save had stopped before the move or only during it.
    notices.onIndexChanged = [&] { stoppedFirst = !save.running; };
    controller()->setHistoryIndex(counter, font);
    EXPECT_TRUE(stoppedFirst);
    EXPECT_EQ(a.mark(), 0);
    EXPECT_EQ(b.mark(), 0);
    // The hook refers to local variables and the font to a local save, while the notices and the
    // font live on into TearDown. Both have to be detached before this function returns.
    notices.onIndexChanged = nullptr;
    font.setQuickSave(nullptr);
}

namespace {

// Returns the first line of the given kind, or an invalid guideline when there is none, which is
// why callers check isValid before they use it.
ovGlyphGuideline metricLine(const QList<ovObject>& lines, int kind)
{
    for (const ovObject& o : lines)
        if (ovGlyphGuideline(o).guideLineCode() == kind)
            return ovGlyphGuideline(o);
    return ovGlyphGuideline();
}

// A canvas showing one glyph of the font, with a stack of its own.
class OneGlyphCanvas : public HistoryCanvasView {
public:
    bool glyphs(QList<ovGlyph>& out) override
    {
        out = {glyph};
        return true;
    }
    ovGlyph activeGlyph() override { return glyph; }
    ovPackage package() override { return font; }
    ovObject canvasObject() override { return object; }
    ovObject historyStack() override { return stack; }

    ovGlyph glyph;
    ovPackage font;
    ovObject object{new ObjectImpl};
    ovObject stack;
};

} // namespace

TEST_F(HistoryController, FontGuidelinesGoBackWithTheFont)
{
    // This is a reference to the font's own list, so the append further down adds the line to the
    // font and not to a copy.
    QList<ovObject>& lines = font.guidelines(true);
    const ovGlyphGuideline ascender = metricLine(lines, GlyphGuidelineImpl::Ascender);
    ASSERT_TRUE(ascender.isValid());
    ASSERT_EQ(ascender.centerPoint().y(), 750);
    // The two points share x = 100 and differ in y, which makes the line vertical. Any move has to
    // shift both points, or the line would tilt.
    const ovGuideLine own(QPointF(100, 0), QPointF(100, 1), slVertical, gsGlyphGuideline);
    // A line the user draws gets its first state when it is made, as the drawing command does.
    HistObjectImpl::cast(own)->checkInitHistoryState(0);
    lines.append(own);
    ASSERT_TRUE(font.allGuidelines().contains(own));
    const unsigned int start = stack().historyStackIx();

    // Moved as the guideline command moves it: the master takes the new height.
    ascender.setCenterPoint(QPointF(0, 800), true, false);
    ascender.applyChanges();
    ASSERT_EQ(font.ascender_value(), 800);
    controller()->_create_hist_for_objects("Move guideline", {ascender}, false, false, HistoryModelObjects);
    stack().updateStack();
    const unsigned int one = controller()->historyCounter();
    // Only the user's line moves in this second step. The ascender has no state at two and must
    // keep the height from one when the font is moved there.
    own.setCenterPoint(QPointF(250, 0), true, false);
    controller()->_create_hist_for_objects("Move guideline", {own}, false, false, HistoryModelObjects);
    stack().updateStack();
    const unsigned int two = controller()->historyCounter();
    // The lines' states are the font's steps, though no glyph changed.
    EXPECT_TRUE(stack().historyStackStates().contains(one));
    EXPECT_TRUE(stack().historyStackStates().contains(two));

    // The indexes are visited out of order, with jumps over a step in both directions. At two the
    // ascender is at 800 from step one and the own line at 250; back at one the line returns to
    // 100 while the ascender stays at 800.
    const struct {
        unsigned int index;
        double ascender, own;
    } cases[] = {{start, 750, 100}, {two, 800, 250}, {one, 800, 100}, {start, 750, 100}, {one, 800, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        moveTo(c.index);
        EXPECT_EQ(ascender.centerPoint().y(), c.ascender);
        EXPECT_EQ(ascender.vectorPoint().y(), c.ascender) << "the line stays horizontal";
        EXPECT_EQ(own.centerPoint().x(), c.own);
        EXPECT_EQ(own.vectorPoint().x(), c.own);
        EXPECT_TRUE(own.isVertical());
        EXPECT_EQ(ascender.name(), "ascender");
        EXPECT_EQ(font.ascender_value(), c.ascender) << "the master follows its line back";
        // Asking for the guidelines again must return the same object, not a new line built from
        // the master. The check after it makes sure that this call did not move the line either.
        EXPECT_EQ(metricLine(font.guidelines(true), GlyphGuidelineImpl::Ascender), ascender);
        EXPECT_EQ(ascender.centerPoint().y(), c.ascender) << "a refresh keeps the line where it went";
    }
    // The redo part of a line goes with the font's once a new step is made below it.
    own.setCenterPoint(QPointF(300, 0), true, false);
    // The loop ended at one, so this step is made below two. It has to drop two from the line
    // itself, as no glyph has a state there that would do so.
    controller()->_create_hist_for_objects("Move guideline", {own}, false, false, HistoryModelObjects);
    stack().updateStack();
    EXPECT_FALSE(stack().historyStackStates().contains(two));
    moveTo(start);
    EXPECT_EQ(own.centerPoint().x(), 100);
}

TEST_F(HistoryController, ACanvasMoveWritesARestoredMetricLineIntoItsMaster)
{
    const ovGlyphGuideline xHeight = metricLine(font.guidelines(true), GlyphGuidelineImpl::XHeight);
    ASSERT_TRUE(xHeight.isValid());
    ASSERT_EQ(font.xHeight_value(), 500);
    xHeight.setCenterPoint(QPointF(0, 530), true, false);
    xHeight.applyChanges();
    ASSERT_EQ(font.xHeight_value(), 530);
    HistObjectImpl* h = HistObjectImpl::cast(xHeight);
    ASSERT_NE(h, nullptr);
    // The state is put on the line directly at index 7, without the controller, so no record and
    // no glyph knows about it. The canvas stack can find 7 only by looking at the font's
    // guidelines.
    h->createHistoryState(7, 0, true);

    OneGlyphCanvas canvas;
    canvas.glyph = glyph("a");
    canvas.font = font;
    // The stack is built on the canvas, and the canvas in turn returns it from historyStack, so it
    // is handed over before the first update.
    const ovHistoryStack cs(&canvas);
    canvas.stack = cs;
    cs.updateStack();
    EXPECT_TRUE(cs.historyStackStates().contains(7u));
    // The line goes back to 500, its height before the move. Nobody calls applyChanges here, so
    // the master returns to 500 only if the stack's move writes the restored height into it.
    cs.historyStackSetIndex(0);
    EXPECT_EQ(xHeight.centerPoint().y(), 500);
    EXPECT_EQ(font.xHeight_value(), 500);
    cs.historyStackSetIndex(7);
    EXPECT_EQ(xHeight.centerPoint().y(), 530);
    EXPECT_EQ(font.xHeight_value(), 530);
    // Lets go of the stack while the canvas it was built on still exists.
    canvas.stack = ovObject();
}
