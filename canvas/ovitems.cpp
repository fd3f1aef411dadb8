/*
 * Passes notices between parts of the editor through one QObject, created on first use, whose
 * static methods emit its signals. Node, guideline, glyph-change and deactivation notices wait on
 * short timers so that a burst ends in one signal; the others go out at once. An applied change
 * first asks the history controller for a state, over connections made in the constructor, and is
 * then announced to listeners. The same object keeps a table of cursors, hands tool and cursor
 * requests to a workspace when one is set, and stores recent-file lists in QSettings.
 */
#include "canvas/ovitems.h"

#include "model/object/historycontrollerimpl.h"

#include <QFileInfo>
#include <QPixmap>
#include <QSettings>

ovItems* ovItems::_instance = nullptr;
// While this is true, notifyGlyphActivated does nothing and notifyGlyphDeactivated only cancels a
// waiting deactivation.
bool ovItems::_ignore_glyph_activation = false;
bool ovItems::_guidelines_editing_enabled = false;
QList<ovObject> ovItems::pinPoints;
// May be null; restoreTool, setCursor and resetToolCursor then do nothing.
ovItems::WorkspaceRequests* ovItems::_workspace = nullptr;
// A cursor's id is its position here plus one, so removing or reordering entries would make ids
// already handed out point to other cursors.
QList<QCursor> ovItems::_cursors;
QHash<QString, unsigned int> ovItems::_cursors_ids;

namespace {
// A plain function that ovNotices can hold, so the hub can be created through it by code that does
// not know this class.
ovNotices* makeHub() { return ovItems::instance(); }
} // namespace

ovItems::ovItems() : QObject(nullptr)
{
    // The interval is set here because notifyGlyphChanged restarts this timer without giving one;
    // the other timers get theirs at each start.
    m_glyphChangeTimer.setInterval(100);
    m_glyphChangeTimer.setSingleShot(true);
    connect(&m_nodesTimer, &QTimer::timeout, this, &ovItems::doTimerNodesSelected);
    connect(&m_guidesTimer, &QTimer::timeout, this, &ovItems::doTimerGuidesSelected);
    connect(&m_deactivateTimer, &QTimer::timeout, this, &ovItems::doTimerGlyphActivated);
    connect(&m_glyphChangeTimer, &QTimer::timeout, this, &ovItems::_notify_glyph_changed);

    ovChangesController* changes = ovChangesController::instance();
    connect(this, &ovItems::editActionStarted, changes, &ovChangesController::onEditActionStarted);
    connect(this, &ovItems::editActionFinished, changes, &ovChangesController::onEditActionFinished);
    connect(this, &ovItems::editActionDelay, changes, &ovChangesController::onEditActionDelay);

    // The history requests are answered by the history controller; the hub makes the connection
    // so that the model never needs to know the hub.
    HistoryControllerImpl* history = HistoryControllerImpl::instance();
    connect(this, &ovItems::createHistoryStateForObjectRequest, history, &HistoryControllerImpl::_create_hist_for_object);
    connect(this, &ovItems::createHistoryStateForObjectsRequest, history,
            &HistoryControllerImpl::_create_hist_for_objects);
    connect(this, &ovItems::createHistoryStateForActionRequest, history,
            &HistoryControllerImpl::_create_hist_for_action_package_glyphs);
    connect(this, &ovItems::createHistoryStateForActionGlypsRequest, history,
            &HistoryControllerImpl::_create_hist_for_action_glyphs);
    connect(this, &ovItems::executeObjectCommandRequest, history, &HistoryControllerImpl::_execute_object_command);
    connect(this, &ovItems::executeGlyphsCommandRequest, history, &HistoryControllerImpl::_execute_glyphs_command);
    connect(this, &ovItems::executeCommandRequest, history, &HistoryControllerImpl::_execute_command);
    connect(this, &ovItems::workspaceInitialized, history, &HistoryControllerImpl::_workspace_initialized);
    connect(this, &ovItems::workspaceClosed, history, &HistoryControllerImpl::_workspace_closed);
    // Installed last, so a notice arriving through ovNotices finds the timers and the history
    // connections already in place.
    ovNotices::install(this);
}

ovItems::~ovItems() { ovNotices::uninstall(this); }

ovItems* ovItems::instance()
{
    // _instance is set only after the constructor returns. Nothing the constructor calls may come
    // back to instance(), or it would start building a second hub.
    if (!_instance) {
        _instance = new ovItems;
        ovNotices::setMaker(&makeHub);
    }
    return _instance;
}

bool ovItems::hasInstance() { return _instance != nullptr; }

// Only makes the hub available to ovNotices; unlike init(), it does not create it.
void ovItems::registerWithModel() { ovNotices::setMaker(&makeHub); }

void ovItems::init()
{
    ovNotices::setMaker(&makeHub);
    instance();
}

// The pointer is cleared so that a later instance() builds a new hub instead of returning the
// deleted one.
void ovItems::release()
{
    delete _instance;
    _instance = nullptr;
}

// Runs the waiting slots at once in a fixed order, skipping idle timers. Each slot stops its own
// timer, so nothing is sent a second time later.
void ovItems::fireTimersForTest()
{
    if (m_nodesTimer.isActive())
        doTimerNodesSelected();
    if (m_guidesTimer.isActive())
        doTimerGuidesSelected();
    if (m_deactivateTimer.isActive())
        doTimerGlyphActivated();
    if (m_glyphChangeTimer.isActive())
        _notify_glyph_changed();
}

// Each call replaces the waiting list and restarts the 50 ms. Two calls 20 ms apart give one
// signal, 70 ms after the first call, with the second list.
void ovItems::notifyNodesSelected(const QList<ovNodeInfo>& nodes)
{
    ovItems* h = instance();
    h->m_pendingNodes = nodes;
    h->m_nodesTimer.stop();
    h->m_nodesTimer.start(50);
}

void ovItems::doTimerNodesSelected()
{
    // The constructor makes only m_glyphChangeTimer single-shot, so without this stop the
    // selection would be announced again every 50 ms.
    m_nodesTimer.stop();
    emit nodesSelected(m_pendingNodes);
    emit selectionChanged();
}

// Works as notifyNodesSelected does, with a wait of 25 ms; only the last list is sent.
void ovItems::notifyGuidelinesSelected(const QList<ovGuideLine>& lines)
{
    ovItems* h = instance();
    h->m_pendingGuides = lines;
    h->m_guidesTimer.stop();
    h->m_guidesTimer.start(25);
}

void ovItems::doTimerGuidesSelected()
{
    m_guidesTimer.stop();
    emit signalGuidelinesSelected(m_pendingGuides);
}

void ovItems::notifyGlyphActivated(const ovGlyphInfo& info)
{
    if (_ignore_glyph_activation)
        return;
    ovItems* h = instance();
    // Cancels a deactivation still waiting from the previous glyph, so a quick change of glyph
    // does not end with a late glyphDeactivated.
    h->m_deactivateTimer.stop();
    // fixTsGlyph works on a copy because info is const, and the emptiness test has to see the
    // corrected value.
    ovGlyphInfo current(info);
    current.fixTsGlyph();
    if (current.isEmpty()) {
        emit h->glyphDeactivated();
        return;
    }
    // Listeners of glyphActivating run before those of glyphActivated and can prepare for the new
    // glyph.
    emit h->glyphActivating(current);
    emit h->glyphActivated(current);
}

void ovItems::notifyGlyphDeactivated(bool now)
{
    ovItems* h = instance();
    if (_ignore_glyph_activation) {
        h->m_deactivateTimer.stop();
        return;
    }
    if (now)
        emit h->glyphDeactivated();
    h->m_deactivateTimer.stop();
    // The 50 ms give notifyGlyphActivated or requestStopGlyphDeactivate time to cancel the signal.
    h->m_deactivateTimer.start(50);
}

// Slot of m_deactivateTimer: sends the delayed glyphDeactivated.
void ovItems::doTimerGlyphActivated()
{
    m_deactivateTimer.stop();
    emit glyphDeactivated();
}

void ovItems::requestStopGlyphDeactivate() { instance()->m_deactivateTimer.stop(); }

// m_glyphChangeTimer keeps running, so glyph changes already gathered are still announced.
void ovItems::cancelTimers()
{
    ovItems* h = instance();
    h->m_nodesTimer.stop();
    h->m_guidesTimer.stop();
    h->m_deactivateTimer.stop();
}

void ovItems::notifyGlyphChanged(unsigned long id)
{
    ovItems* h = instance();
    // An id of 0 names no single glyph; it is sent at once and is not added to the gathered ids.
    if (id == 0) {
        emit h->tsGlyphChanged(0);
        return;
    }
    // Ids are gathered in ovGlyph's set until the timer fires. Every call restarts the 100 ms, so
    // calls that follow each other faster hold the signal back until they pause.
    ovGlyph::updateTsGlyph(static_cast<unsigned int>(id));
    h->m_glyphChangeTimer.stop();
    h->m_glyphChangeTimer.start();
}

void ovItems::_notify_glyph_changed()
{
    m_glyphChangeTimer.stop();
    QSet<unsigned int> ids = ovGlyph::updatedTsGlyphsSet();
    // From 65 ids on, one general notice replaces the list: 64 changed glyphs go out as a set, 65
    // as tsGlyphChanged(0). A single id is sent by itself, and an empty set sends nothing.
    if (ids.contains(0) || ids.size() >= 65)
        emit tsGlyphChanged(0);
    else if (ids.size() == 1)
        emit tsGlyphChanged(*ids.constBegin());
    else if (!ids.isEmpty())
        emit tsGlyphsChanged(ids);
    // Emptied after sending, so the next burst does not announce these glyphs again.
    ovGlyph::clearUpdateTsGlyphs();
}

// Sends at once, without the timer or the limit of 65 ids that _notify_glyph_changed applies. A
// set of one goes out as tsGlyphChanged, so listeners for single glyphs need not handle sets of
// one.
void ovItems::notifyGlyphsChanged(const QSet<unsigned int>& ids)
{
    if (ids.isEmpty())
        return;
    ovItems* h = instance();
    if (ids.size() == 1)
        emit h->tsGlyphChanged(*ids.constBegin());
    else
        emit h->tsGlyphsChanged(ids);
}

// Goes round the gathered set and the timer, unlike notifyGlyphChanged.
void ovItems::notifyGlyphUpdate(unsigned long id) { emit instance()->tsGlyphChanged(id); }

void ovItems::notifyGlyphUpdated(unsigned int packageId, unsigned int glyphId)
{
    ovItems* h = instance();
    // The priority signal comes first, so its directly connected listeners have finished before
    // those of glyphUpdated start.
    emit h->priorityGlyphUpdated(packageId, glyphId);
    emit h->glyphUpdated(packageId, glyphId);
}

void ovItems::notifyGlyphsUpdated(unsigned int packageId, const QSet<unsigned int>& ids)
{
    ovItems* h = instance();
    emit h->priorityGlyphsUpdated(packageId, ids);
    emit h->glyphsUpdated(packageId, ids);
}

void ovItems::notifyHistoryChanged()
{
    // Does not create a hub: without one there is nobody connected to hear this.
    if (_instance)
        emit _instance->historyChanged();
}

// A change notice always reaches a hub: one is created for it when none exists, so that its
// history request is never skipped (an edit without one could not be undone).
void ovItems::notifyChangesApplied(const QString& title, const ovObject& object, bool recursive)
{
    instance()->noticeChangesApplied(title, object, recursive);
}

void ovItems::notifyChangesAppliedToObjects(const QString& title, const ovObject& package, const QList<ovObject>& objects)
{
    instance()->noticeChangesAppliedToObjects(title, package, objects);
}

void ovItems::notifyChangesAppliedForActionPackageGlyphs(const QString& title, const ovObject& package,
                                                         const QList<ovObject>& objects)
{
    instance()->noticeChangesAppliedForActionPackageGlyphs(title, package, objects);
}

void ovItems::noticeChangesApplied(const QString& title, const ovObject& object, bool recursive)
{
    // The history request has to precede both changesApplied signals, so that directly connected
    // listeners find the state already made.
    emit createHistoryStateForObjectRequest(title, object, recursive);
    emit changesApplied(title, object);
    emit changesApplied();
}

void ovItems::noticeChangesAppliedToObjects(const QString& title, const ovObject& package, const QList<ovObject>& objects)
{
    // The history state is tied to the package, while listeners of changesApplied receive the list
    // of changed objects.
    emit createHistoryStateForActionRequest(title, package, objects);
    emit changesApplied(title, objects);
    emit changesApplied();
}

void ovItems::noticeChangesAppliedForActionPackageGlyphs(const QString& title, const ovObject& package,
                                                         const QList<ovObject>& objects)
{
    noticeChangesAppliedToObjects(title, package, objects);
}

void ovItems::notifyTextBlockItemChanged(const ovTextBlockItem& item) { emit instance()->textBlockItemChanged(item); }
void ovItems::notifyTextBlockItemActivated(const ovTextBlockItem& item, bool on)
{
    ovItems* h = instance();
    emit h->textBlockItemActivated(item, on);
    // Sent for activation and deactivation alike, since either can change the edit mode of the
    // block.
    emit h->signalEditModeChanged(item.textBlock());
}

void ovItems::notifyFontSelected(unsigned int id) { emit instance()->fontSelectedID(id); }
void ovItems::notifyTextBlockItemDeactivated(const ovTextBlockItem& item) { emit instance()->textBlockItemDeactivated(item); }
void ovItems::notifyTextBlockItemsSelectionChanged(const ovCanvas& c) { emit instance()->textBlockItemsSelectionChanged(c); }
void ovItems::notifyTextBlockItemMaximized(const ovTextBlockItem& item) { emit instance()->textBlockItemMaximized(item); }
void ovItems::notifyTextBlockItemNormalized(const ovTextBlockItem& item) { emit instance()->textBlockItemNormalized(item); }
void ovItems::notifyCanvasEnterFocus(const ovCanvas& c) { emit instance()->canvasEnterFocus(c); }
void ovItems::notifyCanvasLeaveFocus(const ovCanvas& c) { emit instance()->canvasLeaveFocus(c); }
void ovItems::notifyCanvasTextWillBeChanged(const ovCanvas& c) { emit instance()->canvasTextWillBeChanged(c); }
void ovItems::notifyTextBlockAdded(const ovTextBlock& b) { emit instance()->textBlockAdded(b); }
void ovItems::notifyTextBlockRemoved(const ovTextBlock& b) { emit instance()->textBlockRemoved(b); }
void ovItems::notifyAvailableToSelectNodes(const QList<QList<ovNodeInfo>>& l) { emit instance()->availableToSelectNodes(l); }
void ovItems::notifyGuidelinesChanged(const ovCanvas& c) { emit instance()->guidelinesChanged(c); }
void ovItems::notifySnapLinesChanged(const QList<ovGuideLine>& l) { emit instance()->snapLinesChanged(l); }
void ovItems::notifySnapLineChanged(const ovGuideLine& l) { emit instance()->snapLineChanged(l); }
void ovItems::notifyLayerActivated(const ovLayer& l) { emit instance()->layerActivated(l); }

void ovItems::notifyShapeActivated(const ovShapeInfo& info)
{
    ovItems* h = instance();
    emit h->shapeActivated(info);
    emit h->selectionChanged();
}

void ovItems::notifyShapeDeactivated()
{
    ovItems* h = instance();
    emit h->shapeDeactivated();
    emit h->selectionChanged();
}

// The path alone is the key: a second call with the same path and another hot spot returns the
// first id, and the cursor keeps its first hot spot.
unsigned int ovItems::getCursorId(const QString& path, int hotX, int hotY)
{
    auto it = _cursors_ids.constFind(path);
    if (it != _cursors_ids.constEnd() && it.value() != 0)
        return it.value();
    _cursors.append(QCursor(QPixmap(path), hotX, hotY));
    // Taken after the append, so the first cursor gets id 1 and 0 is never handed out; the lookup
    // above treats a stored 0 as absent.
    unsigned int id = static_cast<unsigned int>(_cursors.size());
    _cursors_ids.insert(path, id);
    return id;
}

// Id 1 is the entry at index 0. The value 0xFFFFFFFF asks for an invisible cursor, and 0 or an id
// past the end gives the default one.
QCursor ovItems::getCursor(unsigned int id) const
{
    if (id == 0xFFFFFFFFu)
        return QCursor(Qt::BlankCursor);
    if (id >= 1 && id <= static_cast<unsigned int>(_cursors.size()))
        return _cursors.at(static_cast<int>(id) - 1);
    return QCursor();
}

// Returns false and sends nothing when the name is already the same, so callers can tell whether
// anything changed.
bool ovItems::setParameterName(const ovObject& object, const QString& name)
{
    if (object.name() == name)
        return false;
    object.setName(name);
    QVariant host = object.property("host_object");
    // The notice is about the object that owns the parameter, not the parameter itself. Without
    // such an owner the name is still changed and true returned, but no signal is sent.
    if (host.canConvert<ovObject>())
        emit propertiesChanged(host.value<ovObject>());
    return true;
}

void ovItems::restoreTool()
{
    if (_workspace)
        _workspace->restoreTool();
}

void ovItems::setCursor(unsigned int id)
{
    if (_workspace)
        _workspace->setCursor(id);
}

void ovItems::resetToolCursor()
{
    if (_workspace)
        _workspace->resetToolCursor();
}

void ovItems::clearRecentFiles(const QString& key)
{
    QSettings settings;
    settings.setValue(key, QStringList());
    emit recentFilesChanged();
}

void ovItems::appendRecentFile(const QString& key, const QString& path)
{
    QSettings settings;
    QStringList list = settings.value(key).toStringList();
    // Removing the path before putting it in front moves a reopened file to the top instead of
    // listing it twice.
    list.removeOne(path);
    list.prepend(path);
    // Leaves at most 23 entries: a list that has grown to 24 loses its oldest one.
    while (list.size() >= 24)
        list.removeLast();
    settings.setValue(key, list);
    emit recentFilesChanged();
}

// Adds to the caller's list without clearing it, so entries already there count towards the limit
// and are not repeated. The result is true if the list holds anything at the end, even if nothing
// was added.
bool ovItems::buildRecentList(const QString& key, QStringList& list)
{
    QSettings settings;
    const QStringList stored = settings.value(key).toStringList();
    for (const QString& entry : stored) {
        if (list.size() > 23)
            break;
        // Paths starting with ":/" are Qt resources and are accepted without a disk check. Files
        // that no longer exist are left out of the result but stay in the settings, so they show
        // again if they return.
        bool usable = entry.startsWith(QLatin1String(":/")) || QFileInfo::exists(entry);
        if (usable && !list.contains(entry))
            list.append(entry);
    }
    return !list.isEmpty();
}
