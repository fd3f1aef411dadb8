/*
 * Keeps a stop flag behind a mutex, so one thread can request a stop while another polls for it.
 */
#include "model/progressnotifier.h"

#include <QMutexLocker>

ProgressNotifier::ProgressNotifier(QObject* parent) : QObject(parent) {}

bool ProgressNotifier::stopRequested() const
{
    QMutexLocker lock(&m_mutex);
    // The flag is copied into the return value before the lock is released.
    return m_stop;
}

void ProgressNotifier::setStopRequested(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_stop = on;
}
