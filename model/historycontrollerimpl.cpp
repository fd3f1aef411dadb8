/*
 * Appends the title of a history request, whichever of the four slots receives it, to one list
 * held by a process-wide controller; the objects, flags and model passed along are not read.
 */
#include "model/historycontrollerimpl.h"

HistoryControllerImpl* HistoryControllerImpl::instance()
{
    // Built on the first call and kept until the program ends, so callers must not delete it.
    static HistoryControllerImpl controller;
    return &controller;
}

void HistoryControllerImpl::createHistoryStateForObjectRequest(const QString& title, const ovObject&, bool)
{
    m_steps.append(title);
}

void HistoryControllerImpl::createHistoryStateForObjectsRequest(const QString& title, const QList<ovObject>&, bool, bool,
                                                                const HistoryModel&)
{
    m_steps.append(title);
}

void HistoryControllerImpl::createHistoryStateForActionRequest(const QString& title, const ovObject&, const QList<ovObject>&)
{
    m_steps.append(title);
}

void HistoryControllerImpl::createHistoryStateForActionGlypsRequest(const QString& title, const ovObject&,
                                                                    const QList<ovObject>&)
{
    m_steps.append(title);
}
