/*
 * Records edits as numbered steps and moves a font or a canvas back and forth between them. A
 * recording takes one index from a shared counter, gives the touched objects a snapshot or command
 * state at it, files a record under it in the font and has dependent metrics, automatic layers and
 * composites updated. A move shifts the index of a stack, recomputes the flag for unsaved changes
 * and tells the listeners. Recordings and moves pass through exclusive(), which queues a request
 * made while another is running. A move also marks the font, and a later recording uses that mark
 * to discard the undone steps.
 */
#include "model/object/historycontrollerimpl.h"

#include "model/object/ovchangescontroller.h"
#include "model/object/ovnotices.h"

#include <QDateTime>
#include <QMetaObject>

#include <algorithm>

namespace {

constexpr int kElement = 59;
constexpr int kElementData = 60;
constexpr int kLayer = 61;
constexpr int kGlyph = 62;
constexpr int kPackage = 66;
constexpr int kKerningContainer = 421;
constexpr int kFeaturesContainer = 422;
constexpr int kCommandsContainer = 423;
// Counts layers over all glyphs of one action. At 2999 the virtual tags are still updated for each
// glyph, from 3000 on they are left alone.
constexpr int kActionGlyphsLayerLimit = 2999;

constexpr const char* kHasChanges = "__has_history_changes";
// Set on the font by a move and removed by _clear_above_history, so its presence means that undone
// steps may still lie above the current index.
constexpr const char* kUndoRedo = "__history_undo_redo";
constexpr const char* kOnlyKerning = "__only_kerning_comm";
// Read from a glyph during a move of the font; it caps the index that glyph is taken to.
constexpr const char* kStopPackageState = "__stop_package_history_state";
// The index at the last save. It is kept separately on fonts, glyphs and canvas objects, and later
// compared with where each of them stands.
constexpr const char* kAccepted = "accepted_history_ix";

ovNotices* hub() { return ovNotices::instance(); }

ovPackage packageOf(const ovGlyph& g) { return g.isValid() ? ovPackage::existing(g.tsPackage()) : ovPackage(); }

bool live(const ovObject& o) { return o.isLive(); }

// Glyphs keys are identities: a key of a deleted glyph resolves to nothing.
ovGlyph glyphOfKey(unsigned long long key)
{
    const ovGlyph g{ovObject(objId(key))};
    return g.isValid() ? g : ovGlyph();
}

ovHistoryStack stackOf(const ovPackage& p) { return ovHistoryStack(p.historyStack()); }

void updateByKind(const ovHistoryStack& s) { s.updateStack(); }

// The bound is the stack's own current index, so the steps that were undone go and the current one
// stays.
void dropAboveCurrent(const ovHistoryStack& s) { s.historyStackClearAboveHistory(s.historyStackIx()); }

// The flags have to equal 1 exactly; a command that combines this value with others is not treated
// as a kerning step.
bool isKerningStep(const HistoryStorage& r) { return r.commandStep && r.flags == 1; }

} // namespace

HistoryControllerImpl* HistoryControllerImpl::instance()
{
    // Lives until the application ends; the handle wraps it without owning it.
    static HistoryControllerImpl* controller = [] {
        auto* c = new HistoryControllerImpl;
        c->ref();
        return c;
    }();
    return controller;
}

HistoryControllerImpl::HistoryControllerImpl() : QObject(nullptr) {}

ovHistoryController::ovHistoryController() : ovObject(HistoryControllerImpl::instance()) {}

QString HistoryControllerImpl::normaliseName(const QString& title)
{
    if (title.isEmpty())
        return title;
    // Everything after the first letter is lowered, so the abbreviations have to be brought back
    // afterwards: "set LSB" becomes "Set lsb" and then "Set LSB".
    QString s = title.left(1).toUpper() + title.mid(1).toLower();
    // " tth" has to come before " tt". The other way round " tth" would turn into " TTh", which
    // the case-sensitive rule for " tth" no longer matches.
    static const char* const rules[][2] = {{" lsb", " LSB"}, {" rsb", " RSB"}, {" tth", " TTH"},
                                           {" upm", " UPM"}, {" ps", " PS"},   {" tt", " TT"}};
    for (const auto& r : rules)
        s.replace(QLatin1String(r[0]), QLatin1String(r[1]), Qt::CaseSensitive);
    return s;
}

void HistoryControllerImpl::exclusive(std::function<void()> request)
{
    // This guards against nesting, not against threads. A request made from inside a running one,
    // for instance by a listener, has not happened yet when this returns, so the caller cannot
    // rely on its effect. Its lambda may run after the caller's locals are gone, which is why the
    // callers capture by value.
    if (m_busy) {
        m_pending.append(std::move(request));
        return;
    }
    m_busy = true;
    request();
    // The outermost call drains the queue in the order of arrival. A drained request may append
    // more, and since the loop tests the list again each time, those run here too.
    while (!m_pending.isEmpty())
        m_pending.takeFirst()();
    m_busy = false;
}

ovPackage HistoryControllerImpl::currentPackage() const
{
    return m_workspace ? m_workspace->currentPackage() : ovPackage();
}

HistoryCanvasView* HistoryControllerImpl::activeCanvas() const { return m_workspace ? m_workspace->activeCanvas() : nullptr; }

void HistoryControllerImpl::setCanvasWindowActive(bool on) { m_canvasWindow = on && activeCanvas() != nullptr; }

// The canvas is looked up again because the one that was there when the flag was set may have
// gone. Without one, history falls back to that of the font.
bool HistoryControllerImpl::canvasMode() const { return m_canvasWindow && activeCanvas() != nullptr; }

bool HistoryControllerImpl::isPackageHistory() const { return !canvasMode(); }

unsigned long long HistoryControllerImpl::activeGlyphKey() const
{
    // 0 is the identity that stands for no glyph, so states recorded outside a canvas carry no
    // real glyph key.
    if (!canvasMode())
        return 0;
    return activeCanvas()->activeGlyph().glyphKey();
}

// ---------------------------------------------------------------------------------------------
// Announcing

void HistoryControllerImpl::announceWorkspace()
{
    const bool v = hasHistoryChanges();
    if (v == m_announced)
        return;
    // The value is stored before the notice goes out, so a listener that leads back here finds
    // nothing new to announce. announceFont shares the member, and a value announced by one of the
    // two silences the same value from the other.
    m_announced = v;
    if (ovNotices* h = hub())
        h->noticeWorkspaceHasChanges(v);
}

void HistoryControllerImpl::announceFont(const ovPackage& package)
{
    const bool v = package.isLive() && package.getProperty(kHasChanges);
    if (v == m_announced)
        return;
    m_announced = v;
    if (ovNotices* h = hub())
        h->noticeWorkspaceHasChanges(v);
}

void HistoryControllerImpl::closeRecording()
{
    announceWorkspace();
    if (ovNotices* h = hub())
        h->noticeHistoryChanged();
    // This sends out the ids gathered in the shared set of updated glyphs and empties it, so it
    // has to follow the updates that fill the set.
    _notify_glyphs_updated();
    _process_notify_metrics(m_metricsGlyph, m_autoLayerGlyph);
    // Both glyphs belong to the recording that just ended; left in place, they would be announced
    // again by a later one that changes no metrics.
    m_metricsGlyph = m_autoLayerGlyph = ovGlyph();
}

// ---------------------------------------------------------------------------------------------
// Records

HistoryStorage HistoryControllerImpl::_create_history_storage(const QString& title, unsigned int index,
                                                              HistoryModel model, bool command, unsigned int flags,
                                                              const ovObject& owner, const QList<ovObject>& objects)
{
    HistoryStorage r;
    r.name = normaliseName(title);
    // An owner that is no longer live is replaced by the current font, so the record does not
    // start out with a dead owner.
    r.owner = owner.isLive() ? owner : ovObject(currentPackage());
    r.index = index;
    r.model = model;
    r.commandStep = command;
    r.flags = flags;
    r.objects = objects;
    r.time = QDateTime::currentDateTime();
    // The test is for an active canvas, not for canvas mode, so the canvas and its glyph are noted
    // even when the canvas window is not the active one.
    if (HistoryCanvasView* c = activeCanvas()) {
        r.canvasKey = c->canvasObject().identity();
        r.activeGlyph = c->activeGlyph();
    }
    return r;
}

HistoryStorage HistoryControllerImpl::createHistoryStorage(const QString& title, unsigned int index, HistoryModel model,
                                                           const QList<ovObject>& objects, bool command,
                                                           unsigned int flags)
{
    return _create_history_storage(title, index, model, command, flags, currentPackage(), objects);
}

HistoryStorage HistoryControllerImpl::createHistoryStorage(const QString& title, unsigned int index, HistoryModel model,
                                                           const ovObject& object, bool command, unsigned int flags)
{
    // A font that is edited itself owns its record, even when another font is the current one.
    const ovObject owner = object.type() == kPackage ? object : ovObject(currentPackage());
    HistoryStorage r = _create_history_storage(title, index, model, command, flags, owner, {});
    r.object = object;
    return r;
}

QList<HistoryStorage> HistoryControllerImpl::getHistoryStorages(const ovObject& stack, const ovPackage& package) const
{
    QList<HistoryStorage> out;
    const ovHistoryStack s(stack);
    if (!s.d() || !package.isValid())
        return out;
    const QMap<unsigned int, HistoryStorage>* storages = package.historyStorages();
    for (unsigned int ix : s.historyStackStates()) {
        // Index 0 without a record still yields an empty entry, while other indexes without one
        // are left out. Positions in the result therefore need not match positions in the stack.
        auto it = storages->constFind(ix);
        if (it != storages->constEnd())
            out.append(*it);
        else if (ix == 0)
            out.append(HistoryStorage());
    }
    return out;
}

void HistoryControllerImpl::_clear_above_history(StatesAccumulator::HistoryLevel level)
{
    const ovPackage font = currentPackage();
    if (!font.hasProperty(kUndoRedo))
        return;
    // Taking the mark away makes the trimming happen once per move: the first recording after an
    // undo cuts the stacks, and the following ones return early.
    font.removeProperty(kUndoRedo);
    if (level == StatesAccumulator::LevelObject) {
        if (HistoryCanvasView* c = activeCanvas()) {
            const ovHistoryStack s(c->historyStack());
            if (s.d()) {
                updateByKind(s);
                dropAboveCurrent(s);
            }
        }
    }
    // The font's stack is trimmed on either level; the object level merely adds the canvas before
    // it.
    const ovHistoryStack fs = stackOf(font);
    if (fs.d()) {
        updateByKind(fs);
        dropAboveCurrent(fs);
    }
    if (!font.isValid())
        return;
    // The loop runs over a copy, so it stays valid even if one of the glyph calls changes the
    // font's set.
    const std::set<unsigned int> ids = *font.historyGlyphs();
    for (unsigned int id : ids) {
        const ovGlyph g = font.findTsId(id);
        if (!g.isValid())
            continue;
        g.updateHistoryStack();
        g.historyStackClearAbove(g.historyStackState());
    }
}

// ---------------------------------------------------------------------------------------------
// Recording edits

void HistoryControllerImpl::_create_hist_for_objects(const QString& title, const QList<ovObject>& in_objects,
                                                     bool recursive, bool updateVirtualTagsAndMetrics,
                                                     const HistoryModel& hist_model)
{
    const HistoryModel model = hist_model;
    exclusive([=] {
        const ovPackage current = currentPackage();
        // The result is not looked at here, unlike in a move, which gives up when the quick save
        // cannot be stopped.
        if (current.isValid())
            current.breakQuickSave();
        // Leaving before the counter advances means that an empty edit uses up no index.
        if (in_objects.isEmpty())
            return;
        QList<ovObject> list = in_objects;
        // One counter serves all recordings, so the same number identifies the step in the states
        // of the objects, in the stacks and in the font's records.
        const unsigned int i = ++m_counter;
        ovPackage font;
        if (recursive)
            list.erase(std::remove_if(list.begin(), list.end(), [](const ovObject& o) { return !o.isLive(); }),
                       list.end());
        QSet<unsigned int> glyphIds;
        // glyphLevel decides whether metrics and automatic layers are updated, layersOrGlyphs
        // whether composites are as well. Elements raise only the first and add no glyph id.
        bool layersOrGlyphs = false, glyphLevel = false;
        if (model != HistoryModelSelection && updateVirtualTagsAndMetrics) {
            for (const ovObject& o : list) {
                if (!o.isLive())
                    continue;
                ovGlyph g;
                switch (o.type()) {
                case kLayer: g = ovLayer(o).glyph(); break;
                case kGlyph: g = ovGlyph(o); break;
                case kElement:
                case kElementData: glyphLevel = true; continue;
                default: continue;
                }
                layersOrGlyphs = glyphLevel = true;
                if (!g.isValid())
                    continue;
                // The first valid glyph decides which font gets the record, so an edit to a glyph
                // of another font is not filed under the current one.
                if (!font.isValid())
                    font = packageOf(g);
                g.updateVirtualTags(false);
                glyphIds.insert(g.tsGlyphId());
            }
        }
        if (!font.isValid())
            font = current;
        if (font.isValid() && updateVirtualTagsAndMetrics && glyphLevel) {
            QSet<unsigned int>& updated = ovGlyph::updatedTsGlyphsSet();
            // The metrics update works on a copy and the layer update on the shared set itself.
            // The layer update thus does not see the ids that metrics added, and the two are
            // joined afterwards.
            QSet<unsigned int> copy = updated;
            m_metricsGlyph = _process_update_metrics(font, copy);
            m_autoLayerGlyph = _process_update_auto_layers(font, glyphIds, updated, layersOrGlyphs);
            updated += copy;
        }
        // The undone states have to go before the new one is created. With the current index at 4
        // and undone steps 5 and 6, a new step 7 would otherwise leave 5 and 6 in the timeline
        // between 4 and 7.
        _clear_above_history(isPackageHistory() ? StatesAccumulator::LevelPackage : StatesAccumulator::LevelObject);
        unsigned long long key = 0;
        QList<ovGlyph> glyphs;
        // In canvas mode the step is offered to all glyphs the canvas returns, whichever objects
        // were edited. Otherwise the glyphs are those among the given objects.
        if (canvasMode()) {
            key = activeGlyphKey();
            activeCanvas()->glyphs(glyphs);
        } else {
            for (const ovObject& o : in_objects)
                if (o.type() == kGlyph)
                    glyphs.append(ovGlyph(o));
        }
        if (recursive) {
            QList<ovObject> withStates;
            for (const ovObject& o : list) {
                if (!o.isLive())
                    continue;
                // The visitor gives out the states at index i under the active glyph's key. The
                // objects it collects join the record right after the object they were reached
                // from.
                CreateHistoryState v(i, key);
                o.accept(&v);
                withStates.append(o);
                withStates += v.objects;
            }
            list = withStates;
        } else {
            for (const ovObject& o : list) {
                if (!o.isLive())
                    continue;
                if (HistObjectImpl* h = HistObjectImpl::cast(o)) {
                    // An object without history first gets its base state at 0. It is a no-op for
                    // one that already has states, so it can be called on each recording.
                    h->checkInitHistoryState(0);
                    h->createHistoryState(i, 0, true);
                }
            }
        }
        if (!glyphs.isEmpty()) {
            QList<ovObject> others;
            for (const ovObject& o : list)
                if (o.type() != kGlyph)
                    others.append(o);
            for (const ovGlyph& g : glyphs) {
                // A glyph takes the step into its stack only if the visitor finds a state at i
                // there; a glyph that the canvas merely shows stays out of it.
                FindHistoryState find(i);
                g.accept(&find);
                if (!find.found)
                    continue;
                g.appendHistoryState(i);
                for (const ovObject& o : others)
                    if (HistObjectImpl* h = HistObjectImpl::cast(o))
                        h->appendGlyphIfExistsState(i, g.glyphKey());
            }
        }
        if (font.isValid()) {
            font.setProperty(kHasChanges, true);
            font.historyStorages()->insert(i, createHistoryStorage(title, i, model, list, false, 0));
            QSet<unsigned int>& updated = ovGlyph::updatedTsGlyphsSet();
            updated += glyphIds;
            // Glyphs reached by the follow-up updates join the font's set along with the edited
            // ones. _clear_above_history and _check_history_changes walk that set, so a glyph
            // missing from it would neither lose its undone steps nor count as changed.
            for (unsigned int d : updated) {
                const ovGlyph g = font.findTsId(d);
                if (!g.isValid())
                    continue;
                g.updateHistoryStack();
                font.historyGlyphs()->insert(d);
            }
        }
        closeRecording();
    });
}

void HistoryControllerImpl::_create_hist_for_object(const QString& title, const ovObject& object, bool recursive)
{
    exclusive([=] {
        const ovPackage current = currentPackage();
        if (current.isValid())
            current.breakQuickSave();
        QList<ovObject> list{object};
        const unsigned long long key = activeGlyphKey();
        _clear_above_history(isPackageHistory() ? StatesAccumulator::LevelPackage : StatesAccumulator::LevelObject);
        const unsigned int i = ++m_counter;
        if (recursive) {
            CreateHistoryState v(i, key);
            object.accept(&v);
            list += v.objects;
        } else if (HistObjectImpl* h = HistObjectImpl::cast(object)) {
            // No base state is made here, unlike in _create_hist_for_objects, so the state to go
            // back to must have been created before the edit.
            h->createHistoryState(i, key, true);
        }
        if (current.isValid()) {
            const HistoryModel m = object.type() == kPackage ? HistoryModelFont : HistoryModelObject;
            HistoryStorage r = createHistoryStorage(title, i, m, list, false, 0);
            current.historyStorages()->insert(i, r);
            const int type = object.type();
            if (type == kGlyph || type == kLayer || type == kElementData || type == kElement) {
                // For an element or its data no glyph is looked up. The id set stays empty and
                // composites are left out, while metrics and automatic layers are still brought up
                // to date.
                const ovGlyph g = type == kGlyph ? ovGlyph(object) : type == kLayer ? ovLayer(object).glyph() : ovGlyph();
                QSet<unsigned int> ids;
                if (g.isValid()) {
                    g.updateVirtualTags(false);
                    ids.insert(g.tsGlyphId());
                    g.updateHistoryStack();
                }
                QSet<unsigned int>& updated = ovGlyph::updatedTsGlyphsSet();
                QSet<unsigned int> copy = updated;
                m_metricsGlyph = _process_update_metrics(current, copy);
                m_autoLayerGlyph = _process_update_auto_layers(current, ids, updated, type == kGlyph || type == kLayer);
                updated += copy;
            }
            current.setProperty(kHasChanges, true);
        }
        if (canvasMode()) {
            const ovGlyph active = activeCanvas()->activeGlyph();
            // On a canvas the active glyph lists the step, whatever object was edited, so that
            // undo on the canvas can reach it.
            active.appendHistoryState(i);
        } else {
            // Without a canvas the glyph of the object keeps the step in its own stack, so that
            // the font's timeline lists it and a move of the font steps through it.
            const ovGlyph g = object.type() == kGlyph ? ovGlyph(object)
                              : object.type() == kLayer ? ovLayer(object).glyph()
                                                        : ovGlyph();
            FindHistoryState find(i);
            g.accept(&find);
            // Without a state at i the glyph's stack stays as it is, which keeps it from naming a
            // step that changed nothing in the glyph.
            if (find.found) {
                g.appendHistoryState(i);
                const ovPackage gp = packageOf(g);
                if (gp.isValid())
                    gp.historyGlyphs()->insert(g.tsGlyphId());
            }
        }
        closeRecording();
    });
}

void HistoryControllerImpl::_create_hist_for_action_glyphs(const QString& title, const ovObject& in_package,
                                                           const QList<ovObject>& glyphs)
{
    // createHistForAction does not take the guard itself, so it has to be called from inside
    // exclusive().
    exclusive([=] { createHistForAction(title, in_package, glyphs, false); });
}

void HistoryControllerImpl::_create_hist_for_action_package_glyphs(const QString& title, const ovObject& in_package,
                                                                   const QList<ovObject>& glyphs)
{
    exclusive([=] { createHistForAction(title, in_package, glyphs, true); });
}

void HistoryControllerImpl::createHistForAction(const QString& title, const ovObject& in_package,
                                                const QList<ovObject>& in_objects, bool use_package)
{
    const ovPackage p(in_package);
    if (!p.isValid())
        return;
    // The canvas and font stacks are trimmed without asking for the mark of a preceding move,
    // unlike in _clear_above_history.
    if (HistoryCanvasView* c = activeCanvas()) {
        const ovHistoryStack s(c->historyStack());
        if (s.d())
            dropAboveCurrent(s);
    }
    const ovHistoryStack ps = stackOf(p);
    if (ps.d()) {
        updateByKind(ps);
        dropAboveCurrent(ps);
    }
    const unsigned int i = ++m_counter;
    // use_package goes no further than this flag of the font's own state; the base version of
    // createHistoryState ignores it.
    if (HistObjectImpl* ph = HistObjectImpl::cast(p))
        ph->createHistoryState(i, 0, use_package);
    // The key is 0 for now and is set to that of the glyph before each walk below, so that one
    // visitor collects the objects of all glyphs.
    CreateHistoryState walker(i, 0);
    // All glyphs of the font are cut back to their own current step, not just those of the action,
    // because the new step belongs to the font as a whole.
    for (const ovGlyph& g : p.applicationGlyphs())
        g.historyStackClearAbove(g.historyStackState());
    QList<ovGlyph> glyphs;
    for (const ovObject& o : in_objects)
        if (o.type() == kGlyph)
            glyphs.append(ovGlyph(o));
    // The layers have to be counted over all glyphs before the main loop, since the limit applies
    // to the total: 1500 glyphs with two layers each make 3000 and go past it.
    int total = 0;
    for (const ovGlyph& g : glyphs) {
        if (HistObjectImpl* h = HistObjectImpl::cast(g))
            h->checkInitHistoryState(0);
        g.historyStackClearAbove(g.historyStackState());
        total += g.layers(false)->size();
    }
    QSet<unsigned int> glyphIds;
    const QMap<unsigned int, HistoryStorage>* storages = p.historyStorages();
    for (const ovGlyph& g : glyphs) {
        if (total <= kActionGlyphsLayerLimit)
            g.updateVirtualTags(false);
        const unsigned int a = g.historyStackState();
        glyphIds.insert(g.tsGlyphId());
        // Records above the glyph's current step a name objects that may still hold undone states.
        // With a at 4, a layer listed by record 6 loses its states above 4. Fonts and glyphs are
        // skipped, as their stacks were cut above.
        for (unsigned int j : g.historyStack()) {
            if (j <= a)
                continue;
            auto it = storages->constFind(j);
            if (it == storages->constEnd())
                continue;
            for (const ovObject& o : it->objects) {
                if (!o.impl() || o.type() == kPackage || o.type() == kGlyph)
                    continue;
                if (HistObjectImpl* h = HistObjectImpl::cast(o))
                    h->clearAboveHistory(a);
            }
        }
        HistObjectImpl* gh = HistObjectImpl::cast(g);
        // The objects are fetched before the walk, because a state created on the glyph makes i
        // its current index and the previous step could no longer be asked for.
        const QList<ovObject> objects = g.historyStateObjects(gh ? gh->currentHistoryIndex() : 0);
        g.appendHistoryState(i);
        walker.glyphKey = g.glyphKey();
        g.accept(&walker);
        for (const ovObject& o : objects) {
            HistObjectImpl* h = HistObjectImpl::cast(o);
            // Objects of the previous step that the walk did not reach get a state at i as well.
            // Those it did reach already stand at i, and the test spares them a second snapshot.
            if (h && h->currentHistoryIndex() != i)
                h->createHistoryState(i, g.glyphKey(), true);
        }
    }
    if (canvasMode())
        activeCanvas()->activeGlyph().appendHistoryState(i);
    QSet<unsigned int>& updated = ovGlyph::updatedTsGlyphsSet();
    QSet<unsigned int> copy = updated;
    m_metricsGlyph = _process_update_metrics(p, copy);
    m_autoLayerGlyph = _process_update_auto_layers(p, glyphIds, updated, true);
    updated += copy;
    p.setProperty(kHasChanges, true);
    // The glyphs are added to the record because setPackageIndex and getGlyphsCountWillBeChanged
    // pick them out of it by type to learn what a move affects.
    QList<ovObject> recorded = walker.objects;
    for (const ovGlyph& g : glyphs)
        recorded.append(g);
    p.historyStorages()->insert(
        i, _create_history_storage(title, i, HistoryModelActionGlyphs, false, 0, in_package, recorded));
    for (const ovGlyph& g : glyphs) {
        g.appendHistoryState(i);
        // Objects that the follow-up updates created or first reached get their state now.
        CreateHistoryState late(i, g.glyphKey());
        g.accept(&late);
    }
    closeRecording();
}

// ---------------------------------------------------------------------------------------------
// Commands

void HistoryControllerImpl::glyphCommandStep(const ovGlyph& glyph, unsigned int index, const ovCommand& comm)
{
    // This call also performs the command, so everything after it works on the changed glyph.
    if (HistObjectImpl* h = HistObjectImpl::cast(glyph))
        h->createHistoryState(index, comm, glyph.glyphKey());
    glyph.appendHistoryState(index);
    // The objects of the command get a placeholder at the same index. They then take part in the
    // step, while the command itself is redone and undone once, through the glyph.
    for (const ovObject& o : comm.objects())
        if (HistObjectImpl* h = HistObjectImpl::cast(o))
            h->createHistoryState(index, commNoAction(), glyph.glyphKey());
    const ovPackage p = packageOf(glyph);
    if (p.isValid())
        p.historyGlyphs()->insert(glyph.tsGlyphId());
}

// A recorded step enters the font's timeline, is announced, and then the automatic layers that
// depend on what changed are brought up to date.
void HistoryControllerImpl::_store_step(const ovPackage& font, unsigned int index, const HistoryStorage& step,
                                        bool updateAutoLayers)
{
    if (font.isValid()) {
        font.setProperty(kHasChanges, true);
        font.historyStorages()->insert(index, step);
    }
    announceFont(font);
    if (ovNotices* h = hub())
        h->noticeHistoryChanged();
    if (font.isValid() && updateAutoLayers) {
        // All glyphs of the font are passed as changed, so the cost grows with the font; callers
        // avoid it by passing false when the command asks for no update of automatic glyphs.
        QSet<unsigned int> ids;
        for (const ovGlyph& g : font.applicationGlyphs())
            ids.insert(g.tsGlyphId());
        // The ids go into the shared set, which the callers announce or clear right after this
        // returns.
        _process_update_auto_layers(font, ids, ovGlyph::updatedTsGlyphsSet(), true);
    }
}

void HistoryControllerImpl::_execute_object_command(const QString& title, const ovObject& object, const ovCommand& comm)
{
    exclusive([=] {
        const ovPackage font = object.type() == kPackage ? ovPackage(object) : currentPackage();
        font.breakQuickSave();
        const int type = object.type();
        // These containers belong to the font rather than to a glyph, so their commands trim on
        // the font level and bypass the glyph on the canvas.
        const bool fontWide = type == kPackage || type == kKerningContainer || type == kFeaturesContainer
                              || type == kCommandsContainer;
        _clear_above_history(fontWide ? StatesAccumulator::LevelPackage : StatesAccumulator::LevelObject);
        const unsigned int i = ++m_counter;
        // The command is stored in, and performed through, a single place: the active canvas glyph
        // if there is one, else the edited glyph, else the object itself. Running more than one
        // branch would apply it more than once.
        const ovGlyph active = !fontWide && canvasMode() ? activeCanvas()->activeGlyph() : ovGlyph();
        if (active.isValid())
            glyphCommandStep(active, i, comm);
        else if (type == kGlyph)
            glyphCommandStep(ovGlyph(object), i, comm);
        else if (HistObjectImpl* h = HistObjectImpl::cast(object))
            h->createHistoryState(i, comm, 0);
        if (HistObjectImpl* c = HistObjectImpl::cast(comm))
            c->checkInitHistoryState(i);
        HistoryStorage r = createHistoryStorage(title, i, fontWide ? HistoryModelFont : HistoryModelObjects, object,
                                                true, comm.commandFlags());
        // The overload for a single object leaves the list empty, so the objects of the command
        // are filled in here. The update flag is kept in the record because a later move of the
        // font over this step decides by it whether to rebuild automatic layers.
        r.objects = comm.objects();
        r.updateAutoGlyphs = comm.updateAutoGlyphs();
        _store_step(font, i, r, r.updateAutoGlyphs);
        // A font-wide command drops the gathered glyph ids without announcing them; otherwise they
        // would show up in the notice of the next recording.
        if (fontWide)
            ovGlyph::clearUpdateTsGlyphs();
        else
            _notify_glyphs_updated(font);
    });
}

void HistoryControllerImpl::_execute_glyphs_command(const QString& title, const ovPackage& package,
                                                    const QList<ovObject>& glyphs, ICommandCreator& comm_creator)
{
    ICommandCreator* creator = &comm_creator;
    exclusive([=] {
        if (!package.isValid())
            return;
        package.breakQuickSave();
        _clear_above_history(StatesAccumulator::LevelObject);
        const unsigned int i = ++m_counter;
        bool skip = true;
        for (const ovObject& o : glyphs) {
            // Each glyph gets a command of its own, but all of them share index i, so they form
            // one step of the history.
            const ovCommand c = creator->createCommand(o);
            if (HistObjectImpl* ch = HistObjectImpl::cast(c))
                ch->checkInitHistoryState(i);
            const ovGlyph g(o);
            // The command is performed here, glyph by glyph, before the record is stored and
            // announced below.
            if (HistObjectImpl* h = HistObjectImpl::cast(g))
                h->createHistoryState(i, c, g.glyphKey());
            g.appendHistoryState(i);
            const ovPackage gp = packageOf(g);
            if (gp.isValid())
                gp.historyGlyphs()->insert(g.tsGlyphId());
            skip = !c.updateAutoGlyphs();
        }
        HistoryStorage r = createHistoryStorage(title, i, HistoryModelObjects, glyphs, true, 0);
        _store_step(package, i, r, !skip);
        _notify_glyphs_updated(package);
    });
}

void HistoryControllerImpl::_execute_command(const QString& title, const ovCommand& comm)
{
    exclusive([=] {
        const QList<ovObject> objects = comm.objects();
        const unsigned int i = ++m_counter;
        _clear_above_history(StatesAccumulator::LevelObject);
        for (const ovObject& o : objects)
            if (HistObjectImpl* h = HistObjectImpl::cast(o))
                h->createHistoryState(i, 1, true);
        HistoryStorage r = createHistoryStorage(title, i, HistoryModelObjects, objects, true, comm.commandFlags());
        r.updateAutoGlyphs = comm.updateAutoGlyphs();
        const ovPackage font = currentPackage();
        _store_step(font, i, r, r.updateAutoGlyphs);
        _notify_glyphs_updated(font);
    });
}

// ---------------------------------------------------------------------------------------------
// Follow-up updates

ovGlyph HistoryControllerImpl::_process_update_metrics(const ovPackage& package, QSet<unsigned int>& updates)
{
    // With live metrics switched off nothing is computed, and the empty glyph returned keeps
    // _process_notify_metrics from sending a notice for it.
    if (!package.isValid() || !package.liveMetrics())
        return ovGlyph();
    QList<ovGlyph> changed;
    if (m_workspace)
        m_workspace->updateMetricsDependences(package, 9, updates, changed);
    // The set works in both directions: it goes in with the ids known so far and may come back
    // with more, and whatever it then holds is announced.
    if (!updates.isEmpty())
        if (ovNotices* h = hub())
            h->noticeGlyphsUpdated(package.tsId(), updates);
    return changed.isEmpty() ? ovGlyph() : changed.first();
}

ovGlyph HistoryControllerImpl::_process_update_auto_layers(const ovPackage& package, const QSet<unsigned int>& ids,
                                                           QSet<unsigned int>& updates, bool update_composites)
{
    bool rebuilt = false;
    if (package.isValid() && package.liveAutoLayers() && m_workspace)
        rebuilt = m_workspace->updateAutoLayers(package, ids, updates);
    if (rebuilt) {
        // The first id that resolves stands for the whole rebuild, and the set has no order, so
        // which glyph it is carries no meaning. Returning here also leaves out the composites step
        // below.
        for (unsigned int d : updates) {
            const ovGlyph g = package.findTsId(d);
            if (g.isValid())
                return g;
        }
    }
    if (update_composites)
        _process_update_composites(package, ids, updates);
    return ovGlyph();
}

void HistoryControllerImpl::_process_update_composites(const ovPackage& package, const QSet<unsigned int>& ids,
                                                       QSet<unsigned int>& updates)
{
    if (m_workspace && package.isValid())
        m_workspace->updateComposites(package, ids, updates);
}

void HistoryControllerImpl::_process_notify_metrics(const ovGlyph& g1, const ovGlyph& g2)
{
    // At most one notice goes out, and the glyph of the metrics update takes precedence over that
    // of the layer update.
    const ovGlyph g = g1.isValid() ? g1 : g2;
    if (!g.isValid())
        return;
    if (ovNotices* h = hub())
        h->noticeMetricsChanged(g);
}

void HistoryControllerImpl::_notify_glyphs_updated(const ovPackage& package)
{
    // Without a valid font the ids are not cleared either; they stay in the shared set until a
    // later call.
    if (!package.isValid())
        return;
    // A copy is taken because a listener may change the shared set while the notices are being
    // delivered.
    const QSet<unsigned int> ids = ovGlyph::updatedTsGlyphsSet();
    if (ovNotices* h = hub()) {
        if (ids.size() == 1)
            h->noticeGlyphUpdated(package.tsId(), *ids.begin());
        else if (ids.size() > 1)
            h->noticeGlyphsUpdated(package.tsId(), ids);
    }
    for (unsigned int d : ids)
        package.historyGlyphs()->insert(d);
    ovGlyph::clearUpdateTsGlyphs();
}

void HistoryControllerImpl::_notify_glyphs_updated()
{
    const ovPackage p = currentPackage();
    if (p.isValid())
        _notify_glyphs_updated(p);
}

// ---------------------------------------------------------------------------------------------
// Moving between indexes

void HistoryControllerImpl::setHistoryIndex(unsigned int index, const ovPackage& package)
{
    exclusive([=] { setPackageIndex(index, package); });
}

void HistoryControllerImpl::setHistoryIndex(unsigned int index, HistoryCanvasView* canvas)
{
    exclusive([=] { setCanvasIndex(index, canvas); });
}

void HistoryControllerImpl::setPackageIndex(unsigned int t, const ovPackage& p)
{
    // The move waits for the background writer to stop before any object is restored.
    if (!p.isValid() || !p.breakQuickSave())
        return;
    const ovHistoryStack s = stackOf(p);
    const unsigned int c = s.historyStackIx();
    // Leaves the mark that makes the next recording discard the steps above the new index.
    p.setProperty(kUndoRedo, true);
    const QList<unsigned int> list = s.historyStackStates();
    // The records are copied, so the loops below do not depend on what a move does to the font's
    // map.
    const QMap<unsigned int, HistoryStorage> storages = *p.historyStorages();
    const int pc = list.indexOf(c), pt = list.indexOf(t);
    bool kerningOnly = m_kerningOnly;
    if (pc >= 0 && pt >= 0) {
        kerningOnly = true;
        // Both ends count: with steps 0, 4, 6 and 9, a move from 9 to 4 looks at 9, 6 and 4. A
        // single step that is not kerning settles it, and a step without a record has no say. If
        // either index is not in the stack, the previous value of m_kerningOnly stays in force.
        for (int k = std::min(pc, pt); k <= std::max(pc, pt); ++k) {
            auto it = storages.constFind(list[k]);
            if (it != storages.constEnd())
                kerningOnly = kerningOnly && isKerningStep(*it);
        }
    }
    m_kerningOnly = kerningOnly;
    bool update = false, action = false, noGlyphs = true;
    QList<unsigned long long> keys;
    if (!kerningOnly && !list.isEmpty()) {
        // The remaining steps are chosen by index value, not by position, so this also works when
        // the current or the target index is missing from the list.
        const unsigned int lo = std::min(c, t), hi = std::max(c, t);
        for (unsigned int k : list) {
            if (k < lo || k > hi)
                continue;
            auto it = storages.constFind(k);
            if (it == storages.constEnd())
                continue;
            update = update || it->updateAutoGlyphs;
            if (it->model != HistoryModelActionGlyphs)
                continue;
            action = true;
            for (const ovObject& o : it->objects) {
                if (o.type() != kGlyph)
                    continue;
                noGlyphs = false;
                // Several steps may name the same glyph; it is kept once, so its stack is
                // refreshed once and it is moved once.
                if (!keys.contains(o.identity())) {
                    ovGlyph(o).updateHistoryStack();
                    keys.append(o.identity());
                }
            }
        }
    }
    if (s.d()) {
        // The property is there just for the duration of the call, telling the stack which kind of
        // move this is, and must not linger for the next one.
        s.setProperty(kOnlyKerning, kerningOnly);
        s.historyStackSetIndex(t);
        s.removeProperty(kOnlyKerning);
    }
    // A pure kerning move ends here: no glyph is touched, so the glyph updates and the notices
    // below are skipped, and the flag depends on the kerning container alone.
    if (kerningOnly) {
        HistObjectImpl* k = HistObjectImpl::cast(p.kerningContainer());
        p.setProperty(kHasChanges, k && k->acceptedHistoryIndex() != k->currentHistoryIndex());
        return;
    }
    QSet<unsigned int> ids;
    if (action) {
        QList<ovGlyph> glyphs;
        // An action whose records list no glyph may concern any of them, so the whole font is
        // taken.
        if (noGlyphs) {
            glyphs = p.applicationGlyphs();
        } else {
            for (unsigned long long key : keys) {
                // The glyphs are looked up by identity after the stack has moved, and one that no
                // longer exists by then drops out.
                const ovGlyph g = glyphOfKey(key);
                if (g.isValid())
                    glyphs.append(g);
            }
        }
        for (const ovGlyph& g : glyphs) {
            if (!g.historyStackCanBeUndoing(c, t))
                continue;
            if (g.isUnbindedDependecies())
                g.bindDependencies();
            // A stop index holds a glyph back: with a target of 9 and a stop of 6 the glyph goes
            // to 6, while without the property it goes to 9.
            unsigned int own = t, stop = 0;
            if (g.getProperty(kStopPackageState, stop, 0u))
                own = std::min(t, stop);
            g.historyStackSetIx(g.historyStackState(), own);
            ids.insert(g.tsGlyphId());
        }
    }
    // The font is unchanged only at the index its stack showed when it was saved; the font
    // object itself keeps no state of ordinary glyph steps, so its own accepted index cannot tell.
    HistObjectImpl* ph = HistObjectImpl::cast(p);
    int saved = ph ? int(ph->acceptedHistoryIndex()) : 0;
    // The index kept at the last save wins; the accepted index of the font object serves as the
    // default when no save has stored one.
    p.getProperty(kAccepted, saved, saved);
    if (unsigned(saved) == s.historyStackIx())
        _check_history_changes(p);
    else
        p.setProperty(kHasChanges, true);
    announceWorkspace();
    // Both resets come before the notices, so a listener that reads the font while handling them
    // does not meet the old caches.
    p.resetGlyphsSet();
    p.clearKerningCache();
    ovNotices* h = hub();
    if (h) {
        h->noticePropertiesChanged(p);
        h->noticePackageContentUpdated(p.tsId(), 0);
    }
    ovChangesController::instance()->fullPreview();
    // Both sets start from the moved glyphs. Metrics extend u2 and automatic layers u1, and their
    // union is announced, so listeners hear of a glyph that changed only as a consequence.
    QSet<unsigned int> u1 = ids, u2 = ids;
    const ovGlyph metrics = _process_update_metrics(p, u2);
    // Composites are left out of this path, unlike in a move on a canvas, and automatic layers are
    // rebuilt only if a step on the way asked for it when it was recorded.
    ovGlyph autoLayer;
    if (update)
        autoLayer = _process_update_auto_layers(p, ids, u1, false);
    u1 += u2;
    if (h) {
        if (u1.size() == 1)
            h->noticeGlyphUpdated(p.tsId(), *u1.begin());
        else if (u1.size() > 1)
            h->noticeGlyphsUpdated(p.tsId(), u1);
    }
    _process_notify_metrics(metrics, autoLayer);
    if (h) {
        // The new index is announced after the dependent updates, so listeners find the font
        // already settled.
        h->noticeHistoryIndexChanged(t);
        h->noticePropertiesChanged(p);
    }
}

void HistoryControllerImpl::setCanvasIndex(unsigned int t, HistoryCanvasView* canvas)
{
    if (!canvas)
        return;
    const ovPackage f = currentPackage();
    if (!f.breakQuickSave())
        return;
    f.setProperty(kUndoRedo, true);
    const ovHistoryStack s(canvas->historyStack());
    const QList<unsigned int> list = s.historyStackStates();
    const unsigned int c = s.historyStackIx();
    const int pc = list.indexOf(c), pt = list.indexOf(t);
    const int lo = std::min(pc, pt), hi = std::max(pc, pt);
    bool kerningOnly = hi >= lo, allSelection = true;
    const QMap<unsigned int, HistoryStorage>* storages = f.historyStorages();
    // The steps from the current to the target position are examined, both ends included. A
    // position is -1 when its index is not in the stack, so the start is clamped to 0.
    for (int p = std::max(lo, 0); p <= hi && p >= 0; ++p) {
        auto it = storages->constFind(list[p]);
        if (it == storages->constEnd())
            continue;
        allSelection = allSelection && it->model == HistoryModelSelection;
        kerningOnly = kerningOnly && isKerningStep(*it);
    }
    m_kerningOnly = kerningOnly;
    s.setProperty(kOnlyKerning, kerningOnly);
    s.historyStackSetIndex(t);
    s.removeProperty(kOnlyKerning);
    HistObjectImpl* k = HistObjectImpl::cast(f.kerningContainer());
    // This is read after the stack has moved, so it tells whether the kerning now differs from its
    // accepted state.
    const bool kc = k && k->hasHistoryChanges();
    if (kerningOnly) {
        f.setProperty(kHasChanges, k && k->acceptedHistoryIndex() != k->currentHistoryIndex());
        return;
    }
    QList<ovGlyph> glyphs;
    if (!canvas->glyphs(glyphs))
        return;
    QMap<unsigned int, QSet<unsigned int>> byFont;
    QList<ovPackage> fonts;
    bool glyphChanges = false;
    for (const ovGlyph& g : glyphs) {
        const ovPackage gp = packageOf(g);
        if (gp.isValid() && !fonts.contains(gp))
            fonts.append(gp);
        // One canvas can show glyphs of several fonts, while ids are unique only together with
        // their font, hence the grouping.
        byFont[gp.tsId()].insert(g.tsGlyphId());
        g.changed();
        if (HistObjectImpl* h = HistObjectImpl::cast(g))
            glyphChanges = glyphChanges || h->hasHistoryChanges();
    }
    // Glyphs on the canvas and the kerning are asked first. Only if they show no changes are the
    // other glyphs in the font's history consulted, which may also clear the flag.
    if (glyphChanges || kc)
        f.setProperty(kHasChanges, true);
    else
        _check_history_changes(f);
    ovNotices* h = hub();
    for (auto it = byFont.constBegin(); it != byFont.constEnd(); ++it)
        if (h)
            h->noticeGlyphsUpdated(it.key(), it.value());
    announceWorkspace();
    // Steps that merely change the selection leave outlines and widths alone, so the costly
    // updates are skipped when the move crosses nothing else.
    if (!allSelection) {
        for (const ovPackage& p : fonts) {
            QSet<unsigned int> u, a;
            const ovGlyph metrics = _process_update_metrics(p, u);
            const ovGlyph autoLayer = _process_update_auto_layers(p, byFont.value(p.tsId()), a, true);
            // Metrics and layers collect into separate sets that are joined for one notice per
            // font.
            a += u;
            if (h)
                h->noticeGlyphsUpdated(p.tsId(), a);
            _process_notify_metrics(metrics, autoLayer);
        }
    }
    _notify_glyphs_updated();
    ovChangesController::instance()->fullPreview();
    if (h)
        h->noticeHistoryIndexChanged(t);
}

unsigned int HistoryControllerImpl::getGlyphsCountWillBeChanged(unsigned int t, const ovPackage& package)
{
    // Even this query stops the quick save, and answers 0 if that fails.
    if (!package.isValid() || !package.breakQuickSave())
        return 0;
    const ovHistoryStack s = stackOf(package);
    const QList<unsigned int> list = s.historyStackStates();
    const int pc = list.indexOf(s.historyStackIx()), pt = list.indexOf(t);
    if (pc < 0 || pt < 0)
        return 0;
    // Identities are collected in a set, so a glyph named by steps 4 and 6 counts once. Glyphs
    // that would change only through dependent updates are not included.
    QSet<objId> keys;
    const QMap<unsigned int, HistoryStorage>* storages = package.historyStorages();
    for (int p = std::min(pc, pt); p <= std::max(pc, pt); ++p) {
        auto it = storages->constFind(list[p]);
        if (it == storages->constEnd())
            continue;
        for (const ovObject& o : it->objects)
            if (o.type() == kGlyph)
                keys.insert(o.identity());
    }
    return unsigned(keys.size());
}

// ---------------------------------------------------------------------------------------------
// Unsaved changes

bool HistoryControllerImpl::hasHistoryChanges() const
{
    if (currentPackage().getProperty(kHasChanges))
        return true;
    const QList<ovPackage> fonts = m_workspace ? m_workspace->packages() : QList<ovPackage>();
    // An empty list also covers the case without a workspace, which is what allows m_workspace to
    // be dereferenced at the end. It means, too, that the project's flag is not asked for when no
    // font is open.
    if (fonts.isEmpty())
        return false;
    for (const ovPackage& p : fonts)
        if (p.isValid() && p.getProperty(kHasChanges))
            return true;
    return m_workspace->project().getProperty(kHasChanges);
}

bool HistoryControllerImpl::hasHistoryChanges(const ovPackage& package) const
{
    return package.isValid() && package.getProperty(kHasChanges);
}

bool HistoryControllerImpl::getCurrentHistIx(const ovGlyph& glyph, int& out) const
{
    HistObjectImpl* h = HistObjectImpl::cast(glyph);
    if (!glyph.isValid() || !h || h->states().isEmpty())
        return false;
    // The index comes from a visitor sent through the glyph rather than from the glyph's own
    // current index. acceptChangesAfterSave stores the value from this same method, so the two can
    // be compared directly.
    StatesAccumulator acc;
    glyph.accept(&acc);
    out = int(acc.highestIndex);
    return true;
}

bool HistoryControllerImpl::isModified(const ovGlyph& glyph) const
{
    if (!glyph.isValid())
        return false;
    int accepted = 0;
    glyph.getProperty(kAccepted, accepted, 0);
    int current = 0;
    // If 7 was stored at the last save and the visitor now reports 9, the glyph is modified. One
    // that was never saved is compared with 0, and one without any state counts as unmodified.
    return getCurrentHistIx(glyph, current) && current != accepted;
}

void HistoryControllerImpl::_check_history_changes(const ovPackage& package)
{
    if (!package.isValid())
        return;
    for (unsigned int id : *package.historyGlyphs()) {
        const ovGlyph g = package.findTsId(id);
        // An id that no longer resolves gives a null pointer here and is passed over.
        HistObjectImpl* h = HistObjectImpl::cast(g);
        if (h && h->hasHistoryChanges()) {
            package.setProperty(kHasChanges, true);
            return;
        }
    }
    package.removeProperty(kHasChanges);
}

void HistoryControllerImpl::acceptChangesAfterSave(const ovPackage& package)
{
    if (!package.isValid() || package.isClosing())
        return;
    package.removeProperty(kHasChanges);
    // The flag is already gone at this point, so a font without a stack still counts as saved; it
    // just gets no accepted index.
    const ovHistoryStack s = stackOf(package);
    if (!s.d())
        return;
    package.setProperty(kAccepted, int(s.historyStackIx()));
    for (const ovGlyph& g : package.applicationGlyphs()) {
        int ix = 0;
        if (!getCurrentHistIx(g, ix))
            continue;
        // Glyphs without history keep no accepted index, and isModified reads 0 for them.
        g.setProperty(kAccepted, ix);
    }
    if (QObject* w = m_workspace ? m_workspace->mainWindow() : nullptr)
        QMetaObject::invokeMethod(w, "updateTabs", Qt::AutoConnection);
}

void HistoryControllerImpl::acceptChangesAfterSave(HistoryCanvasView* canvas)
{
    if (!canvas)
        return;
    // The index is kept on the canvas object, because a canvas has a stack of its own that moves
    // independently of the font's.
    canvas->canvasObject().setProperty(kAccepted, int(ovHistoryStack(canvas->historyStack()).historyStackIx()));
}

void HistoryControllerImpl::acceptHistoryChanges()
{
    if (!m_workspace)
        return;
    for (const ovPackage& p : m_workspace->packages())
        acceptChangesAfterSave(p);
    for (HistoryCanvasView* c : m_workspace->canvases())
        acceptChangesAfterSave(c);
    m_workspace->project().removeProperty(kHasChanges);
    // The announcement waits until the flags of the fonts and of the project are cleared, so
    // listeners hear of one change instead of one per font.
    announceWorkspace();
}

void HistoryControllerImpl::_canvas_will_be_removed(HistoryCanvasView* canvas)
{
    if (!canvas)
        return;
    const ovHistoryStack s(canvas->historyStack());
    if (s.d())
        dropAboveCurrent(s);
    if (ovNotices* h = hub())
        h->noticeHistoryChanged();
}

void HistoryControllerImpl::_canvas_text_will_be_changed(HistoryCanvasView* canvas)
{
    if (!canvas)
        return;
    const ovHistoryStack s(canvas->historyStack());
    const QList<unsigned int> list = s.historyStackStates();
    // The last entry is taken as the highest, so a current index below it means that undone steps
    // exist. They go before the text changes, as they were recorded against the old one.
    if (!list.isEmpty() && s.historyStackIx() < list.last())
        dropAboveCurrent(s);
    canvas->clearUsedGlyphs();
}
