// The one history controller: it turns edits and commands into numbered history steps, moves
// canvases and fonts between them and keeps the unsaved-changes marks.
#pragma once

#include "model/object/historystorage.h"
#include "model/object/ovchangescontroller.h"
#include "model/object/historyvisitors.h"
#include "model/object/ovhandles.h"
#include "model/object/ovhistorystack.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>

#include <functional>

// What the history needs of the workspace; the application layer installs it. Absent, there is
// no current font and no active canvas.
class HistoryWorkspace {
public:
    virtual ~HistoryWorkspace() = default;
    // This function and packages() are the only pure ones, so a workspace has to supply both. The
    // others have defaults that report nothing and change nothing, and need overriding only where
    // the application has such a thing.
    virtual ovPackage currentPackage() = 0;
    virtual QList<ovPackage> packages() = 0;
    // The default is a default-constructed handle, so callers have to cope with a workspace that
    // has no project to offer.
    virtual ovObject project() { return ovObject(); }
    // The window whose "updateTabs" refreshes the tabs after a save.
    virtual QObject* mainWindow() { return nullptr; }
    // The active canvas, when a canvas is active in the workspace.
    virtual HistoryCanvasView* activeCanvas() { return nullptr; }
    virtual QList<HistoryCanvasView*> canvases() { return {}; }
    // Follow-up updates of derived glyph data; each adds the identifiers of the glyphs it changed.
    virtual void updateMetricsDependences(const ovPackage&, int, QSet<unsigned int>&, QList<ovGlyph>&) {}
    // The first set holds the glyphs to start from and the second collects the results. Pass two
    // separate sets: inserting into a QSet invalidates its iterators, so one set in both roles
    // could break a loop over the starting glyphs. The default returns false and leaves the second
    // set as it was.
    virtual bool updateAutoLayers(const ovPackage&, const QSet<unsigned int>&, QSet<unsigned int>&) { return false; }
    // Takes its sets in the same roles as updateAutoLayers(). The default adds nothing, so a
    // caller finds in the second set just what it held before the call.
    virtual void updateComposites(const ovPackage&, const QSet<unsigned int>&, QSet<unsigned int>&) {}
};

// Main thread only. Requests that arrive while another request runs (from inside a wait for a
// background save, say) are held and run, in order, once the running one has ended.
class HistoryControllerImpl : public QObject, public HistObjectImpl {
    Q_OBJECT
public:
    static HistoryControllerImpl* instance();

    int type() const override { return -9; }
    // Empty on purpose of the type: the controller is itself a history object by inheritance, but
    // it keeps no per-index state of its own, so there is nothing to prepare here.
    void checkInitHistoryState(unsigned int) override {}
    // Also does nothing for the controller. Declaring this override hides every base overload of
    // the same name, and the using line below brings them back; without it, calls to the other
    // overloads through this class would not compile.
    void createHistoryState(unsigned int, unsigned long long, bool) override {}
    using HistObjectImpl::createHistoryState;
    bool hasHistoryChanges() const override;

    // Only the pointer is stored, so the workspace must stay alive until another one, or null, is
    // set. The change takes effect at once, even while a request is running.
    void setWorkspace(HistoryWorkspace* workspace) { m_workspace = workspace; }
    HistoryWorkspace* workspace() const { return m_workspace; }
    unsigned int historyCounter() const { return m_counter; }
    // While this is true, a new request is queued instead of run, so its caller can't rely on the
    // effect being there when the call returns.
    bool isBusy() const { return m_busy; }
    bool kerningOnlyMove() const { return m_kerningOnly; }
    bool announcedChanges() const { return m_announced; }
    // Canvas mode follows the activation of glyph windows and the sketch canvas window.
    void setCanvasWindowActive(bool on);
    bool isPackageHistory() const;

    static QString normaliseName(const QString& title);

    // Moving between indexes.
    void setHistoryIndex(unsigned int index, HistoryCanvasView* canvas);
    void setHistoryIndex(unsigned int index, const ovPackage& package);
    unsigned int getGlyphsCountWillBeChanged(unsigned int index, const ovPackage& package);

    // Unsaved changes and saving marks.
    bool hasHistoryChanges(const ovPackage& package) const;
    bool isModified(const ovGlyph& glyph) const;
    // The index comes back through out and the return value tells whether there is one, so test
    // the result before using out.
    bool getCurrentHistIx(const ovGlyph& glyph, int& out) const;
    void acceptChangesAfterSave(const ovPackage& package);
    void acceptChangesAfterSave(HistoryCanvasView* canvas);
    void acceptHistoryChanges();
    void _check_history_changes(const ovPackage& package);

    QList<HistoryStorage> getHistoryStorages(const ovObject& stack, const ovPackage& package) const;
    // The flags follow the meaning given in HistoryStorage: with command true, a value of 1 marks
    // the step as kerning-only.
    HistoryStorage createHistoryStorage(const QString& title, unsigned int index, HistoryModel model,
                                        const QList<ovObject>& objects, bool command, unsigned int flags);
    HistoryStorage createHistoryStorage(const QString& title, unsigned int index, HistoryModel model,
                                        const ovObject& object, bool command, unsigned int flags);
    void _clear_above_history(StatesAccumulator::HistoryLevel level);

public slots:
    void _create_hist_for_objects(const QString& title, const QList<ovObject>& in_objects, bool recursive,
                                  bool updateVirtualTagsAndMetrics, const HistoryModel& hist_model);
    void _create_hist_for_object(const QString& title, const ovObject& object, bool recursive);
    void _create_hist_for_action_glyphs(const QString& title, const ovObject& in_package, const QList<ovObject>& glyphs);
    void _create_hist_for_action_package_glyphs(const QString& title, const ovObject& in_package,
                                                const QList<ovObject>& glyphs);
    void _execute_object_command(const QString& title, const ovObject& object, const ovCommand& comm);
    void _execute_glyphs_command(const QString& title, const ovPackage& package, const QList<ovObject>& glyphs,
                                 ICommandCreator& comm_creator);
    void _execute_command(const QString& title, const ovCommand& comm);
    // Clears the mark without calling announceWorkspace(), so a newly opened workspace starts from
    // false whatever the one before it left behind.
    void _workspace_initialized() { m_announced = false; }
    void _workspace_closed() { m_announced = false; }
    // Unlike the two slots above, this leaves the mark to announceWorkspace() instead of resetting
    // it directly.
    void _check_has_changed() { announceWorkspace(); }
    void _canvas_will_be_removed(HistoryCanvasView* canvas);
    void _canvas_text_will_be_changed(HistoryCanvasView* canvas);

    ovGlyph _process_update_metrics(const ovPackage& package, QSet<unsigned int>& updates);
    // ids is read-only input, while updates is changed in place and carries the result back beside
    // the returned glyph.
    ovGlyph _process_update_auto_layers(const ovPackage& package, const QSet<unsigned int>& ids,
                                        QSet<unsigned int>& updates, bool update_composites);
    void _process_update_composites(const ovPackage& package, const QSet<unsigned int>& ids, QSet<unsigned int>& updates);
    void _process_notify_metrics(const ovGlyph& g1, const ovGlyph& g2);
    void _notify_glyphs_updated(const ovPackage& package);
    void _store_step(const ovPackage& font, unsigned int index, const HistoryStorage& step, bool updateAutoLayers);
    void _notify_glyphs_updated();

private:
    // Private, so outside code can't make a second controller with its own counter and queue; it
    // has to go through instance().
    HistoryControllerImpl();

    // Runs the request now, or after the running one when it arrives during another.
    void exclusive(std::function<void()> request);
    ovPackage currentPackage() const;
    HistoryCanvasView* activeCanvas() const;
    bool canvasMode() const;
    unsigned long long activeGlyphKey() const;
    void announceWorkspace();
    void announceFont(const ovPackage& package);
    void closeRecording();
    HistoryStorage _create_history_storage(const QString& title, unsigned int index, HistoryModel model, bool command,
                                           unsigned int flags, const ovObject& owner, const QList<ovObject>& objects);
    void glyphCommandStep(const ovGlyph& glyph, unsigned int index, const ovCommand& comm);
    void createHistForAction(const QString& title, const ovObject& in_package, const QList<ovObject>& in_objects,
                             bool use_package);
    void setPackageIndex(unsigned int index, const ovPackage& package);
    void setCanvasIndex(unsigned int index, HistoryCanvasView* canvas);

    // Null until setWorkspace() is called, so code that uses it needs a null check first.
    HistoryWorkspace* m_workspace = nullptr;
    unsigned int m_counter = 0;
    bool m_kerningOnly = false;
    bool m_announced = false;
    bool m_canvasWindow = false;
    bool m_busy = false;
    // A held function runs after the call that queued it may have returned, so it must own copies
    // of its arguments; a captured reference to a caller's local would dangle by then.
    QList<std::function<void()>> m_pending;
    ovGlyph m_metricsGlyph, m_autoLayerGlyph;
};

// The handle of the single controller.
class ovHistoryController : public ovObject {
public:
    ovHistoryController();
    // Looks the controller up on each call instead of using a pointer kept in the handle, so all
    // handles act on the same counter, marks and queue.
    HistoryControllerImpl* d() const { return HistoryControllerImpl::instance(); }
    // The controller may hold the move while another request runs, so the index may not have
    // changed yet when this returns.
    void setHistoryIndex(unsigned int index, HistoryCanvasView* canvas) const { d()->setHistoryIndex(index, canvas); }
    void setHistoryIndex(unsigned int index, const ovPackage& package) const { d()->setHistoryIndex(index, package); }
    unsigned int getGlyphsCountWillBeChanged(unsigned int index, const ovPackage& package) const
    {
        return d()->getGlyphsCountWillBeChanged(index, package);
    }
    bool hasHistoryChanges() const { return d()->hasHistoryChanges(); }
    bool hasHistoryChanges(const ovPackage& package) const { return d()->hasHistoryChanges(package); }
    bool hasHistoryChanges(HistoryCanvasView*) const { return false; }
    void acceptChangesAfterSave(const ovPackage& package) const { d()->acceptChangesAfterSave(package); }
    void acceptChangesAfterSave(HistoryCanvasView* canvas) const { d()->acceptChangesAfterSave(canvas); }
    void acceptHistoryChanges() const { d()->acceptHistoryChanges(); }
    bool isModified(const ovGlyph& glyph) const { return d()->isModified(glyph); }
    QList<HistoryStorage> getHistoryStorages(const ovObject& stack, const ovPackage& package) const
    {
        return d()->getHistoryStorages(stack, package);
    }
    bool isPackageHistory() const { return d()->isPackageHistory(); }
};
