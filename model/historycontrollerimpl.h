// The history controller's answer to the hub's history requests. The undo history itself comes
// with the object base; until then each request is recorded as one step under its title.
#pragma once

#include "model/ovchangescontroller.h"
#include "model/ovhandles.h"

#include <QList>
#include <QObject>
#include <QStringList>

class HistoryControllerImpl : public QObject {
    Q_OBJECT
public:
    static HistoryControllerImpl* instance();

    QStringList steps() const { return m_steps; }
    void clear() { m_steps.clear(); }

public slots:
    void createHistoryStateForObjectRequest(const QString& title, const ovObject& object, bool recursive);
    void createHistoryStateForObjectsRequest(const QString& title, const QList<ovObject>& objects, bool recursive,
                                             bool updateVirtualTagsAndMetrics, const HistoryModel& model);
    void createHistoryStateForActionRequest(const QString& title, const ovObject& package, const QList<ovObject>& objects);
    void createHistoryStateForActionGlypsRequest(const QString& title, const ovObject& package,
                                                 const QList<ovObject>& objects);

private:
    QStringList m_steps;
};
