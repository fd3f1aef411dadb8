/*
 * Collects changed objects and, in one guarded cycle, updates them, follows their dependents,
 * tells the views and empties the list. Objects enter through changed(); cycle() runs propagate()
 * over the list, lets the caller emit its signal while the list is still full, and ends with
 * clearChanges(). m_busy turns away cycles requested from inside a running one. During an edit
 * action, objects flagged DeferredUpdate are parked in m_delayed until onEditActionDelay() or
 * onEditActionFinished() takes them up.
 */
#include "model/object/ovchangescontroller.h"

#include <set>

ovChangesController* ovChangesController::instance()
{
    // Never destroyed: objects released during the process's exit may still mark themselves.
    static ovChangesController* controller = new ovChangesController;
    return controller;
}

void ovChangesController::changed(const ovObject& object) { m_changes.push_back(object); }

void ovChangesController::propagate(std::list<ovObject>& list, bool withDependents)
{
    // seen stops the walk from queueing an object it already knows; updated covers objects
    // reported several times, since changed() does not look for duplicates.
    std::set<ObjectImpl*> seen;
    std::set<ObjectImpl*> updated;
    std::list<ovObject> extra;
    for (const ovObject& o : list)
        if (o.isLive())
            seen.insert(o.impl());
    // Appending to a std::list keeps the walk's iterator valid, so dependents appended below are
    // reached in turn.
    for (auto it = list.begin(); it != list.end(); ++it) {
        ObjectImpl* impl = it->impl();
        if (!impl || impl->isReleased() || impl->ignoreChanges())
            continue;
        const int type = impl->type();
        // Type 3 only relays: it is followed but never updated.
        if (type != 3 && impl->isValid()) {
            if (m_editAction && (impl->flags() & ObjectImpl::DeferredUpdate)) {
                m_delayed.insert(*it);
                // Leaves before the dependents are looked at, so they are not followed from here
                // either.
                continue;
            }
            if (type == 0)
                continue;
            if (updated.insert(impl).second)
                impl->update();
        }
        if (!withDependents || !impl->extData())
            continue;
        const QVector<ObjectImpl*> dependents = impl->extData()->dependents;
        for (ObjectImpl* d : dependents) {
            if (d->flags() & ObjectImpl::Changed) {
                // Already marked but absent from this list: it is neither updated nor followed in
                // this walk, only added after it, so that for m_changes the views hear of it and
                // clearChanges() drops its mark.
                if (!seen.count(d))
                    extra.push_back(ovObject(d));
            } else if (!d->isReleased() && !d->ignoreChanges() && d->refcnt() != 0) {
                d->setFlag(ObjectImpl::Changed, true);
                if (seen.insert(d).second)
                    list.push_back(ovObject(d));
            }
        }
    }
    list.splice(list.end(), extra);
}

template <class After> void ovChangesController::cycle(After after)
{
    if (m_busy)
        return;
    m_busy = true;
    emit beforeUpdate();
    propagate(m_changes, true);
    after();
    clearChanges();
    m_busy = false;
}

void ovChangesController::update(bool withDependents)
{
    if (m_busy)
        return;
    m_busy = true;
    emit beforeUpdate();
    propagate(m_changes, withDependents);
    // Without dependents the list and the marks stay, so a later cycle can still follow them.
    if (withDependents)
        clearChanges();
    m_busy = false;
}

void ovChangesController::applyChanges()
{
    cycle([] {});
    // A call made during a cycle still discards what was collected.
    clearChanges();
}

void ovChangesController::preview(bool allCanvases)
{
    cycle([&] { emit signalPreview(allCanvases); });
}

void ovChangesController::preview(std::function<void(const std::list<ovObject>&)> done, bool allCanvases)
{
    cycle([&] {
        emit signalPreview(allCanvases);
        done(m_changes);
    });
}

void ovChangesController::fullPreview()
{
    cycle([&] { emit signalFullPreview(); });
}

void ovChangesController::fullPreview(std::function<void(const std::list<ovObject>&)> done)
{
    cycle([&] {
        emit signalFullPreview();
        done(m_changes);
    });
}

void ovChangesController::totalPreview(const unsigned long long& fontId)
{
    if (m_busy)
        return;
    const unsigned long long id = fontId;
    cycle([] {});
    // m_busy is off again here, so the slots may start cycles of their own; whatever they leave
    // collected is discarded before the last repaint.
    emit signalTotalPreview(id);
    clearChanges();
    cycle([&] { emit signalPreview(false); });
}

void ovChangesController::clearChanges()
{
    for (const ovObject& o : m_changes)
        if (o.isLive())
            o.impl()->setFlag(ObjectImpl::Changed, false);
    m_changes.clear();
    // Moved out first, so a removal asked for while these run waits for the next clearing.
    auto pending = std::move(m_pendingRemovals);
    m_pendingRemovals.clear();
    for (const auto& entry : pending)
        if (entry.second.isLive())
            entry.second.impl()->removeProperty(entry.first.constData());
}

void ovChangesController::clear(const QSet<ovObject>& objects)
{
    m_changes.remove_if([&](const ovObject& o) { return objects.contains(o); });
}

void ovChangesController::laterClearProperty(const char* name, const ovObject& object)
{
    m_pendingRemovals.emplace_back(QByteArray(name), object);
}

void ovChangesController::onEditActionStarted() { m_editAction = true; }

void ovChangesController::onEditActionFinished()
{
    // Reset first, or propagate() would park the same objects again.
    m_editAction = false;
    if (m_delayed.isEmpty())
        return;
    const QSet<ovObject> delayed = std::move(m_delayed);
    m_delayed.clear();
    for (const ovObject& o : delayed)
        if (o.impl())
            o.impl()->changed();
    if (m_busy)
        return;
    m_busy = true;
    emit beforeUpdate();
    // The first pass updates the listed objects alone; the second updates them again and goes on
    // to the dependents, which then start from sources already brought up to date.
    propagate(m_changes, false);
    emit beforeUpdate();
    propagate(m_changes, true);
    emit signalPreview(false);
    clearChanges();
    m_busy = false;
}

void ovChangesController::onEditActionDelay()
{
    if (m_delayed.isEmpty())
        return;
    std::list<ovObject> local;
    for (const ovObject& o : m_delayed) {
        // Updated directly, since propagate() parks a deferred object while the action runs.
        // m_delayed is not emptied here, so onEditActionFinished() still handles the object.
        if (o.impl())
            o.impl()->update();
        local.push_back(o);
    }
    propagate(local, true);
    cycle([&] { emit signalPreview(false); });
}
