// The one collector of changed objects: it brings them and their dependents up to date in a
// cycle and tells the views what to repaint.
#pragma once

#include "model/object/ovobject.h"

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <functional>
#include <list>
#include <utility>

// Used on the thread that edits the model and shows the views; it takes no lock.
class ovChangesController : public QObject {
    Q_OBJECT
public:
    static ovChangesController* instance();

    void changed(const ovObject& object);
    void update(bool withDependents);
    void applyChanges();
    void preview(bool allCanvases);
    void preview(std::function<void(const std::list<ovObject>&)> done, bool allCanvases);
    void fullPreview();
    void fullPreview(std::function<void(const std::list<ovObject>&)> done);
    void totalPreview(const unsigned long long& fontId);
    void clearChanges();
    void cancelChanges() { clearChanges(); }
    // The removed objects keep their changed mark.
    void clear(const QSet<ovObject>& objects);
    // The property is removed from the object at the next clearing, unless it was released by then.
    void laterClearProperty(const char* name, const ovObject& object);

    bool editActionRunning() const { return m_editAction; }
    bool isBusy() const { return m_busy; }
    const std::list<ovObject>& changes() const { return m_changes; }
    const QSet<ovObject>& delayed() const { return m_delayed; }

signals:
    void signalPreview(bool allCanvases);
    void signalFullPreview();
    void signalTotalPreview(objId fontId);
    void beforeUpdate();

public slots:
    void onEditActionStarted();
    void onEditActionFinished();
    void onEditActionDelay();

private:
    ovChangesController() = default;
    // Brings every entry of the list up to date once; with dependents it marks and appends the
    // objects that depend on them, breadth first, so loops end when every member was seen.
    void propagate(std::list<ovObject>& list, bool withDependents);
    // One guarded cycle: announce, propagate with dependents, then what the caller adds.
    template <class After> void cycle(After after);

    std::list<ovObject> m_changes;
    QSet<ovObject> m_delayed;
    // Copies of the names: a pointer into the caller's text would outlive a temporary.
    std::list<std::pair<QByteArray, ovObject>> m_pendingRemovals;
    bool m_editAction = false;
    bool m_busy = false;
};
