/*
 * Guards the stop flag with a mutex, so one thread can set it while another polls it.
 */
#include "model/storage/progressnotifier.h"

ProgressNotifier::ProgressNotifier(QObject* parent) : QObject(parent) {}

bool ProgressNotifier::stopRequested() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

void ProgressNotifier::setStopRequested(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = on;
}
