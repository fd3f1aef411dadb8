/*
 * Saves the strong-round preference and sets a new value on construction, then restores the saved
 * one on destruction. A guard built off the main thread stays inactive, so its destructor does
 * nothing either. Nested guards must end in reverse order, as scopes do, or an inner value is left
 * behind.
 */
#include "model/preferences/ovrestoreround.h"

#include "model/preferences/ovpreferences.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <atomic>

namespace {
// Used only while there is no application object; once set, it is not changed again.
std::atomic<QThread*> firstThread{nullptr};
}

bool ovRestoreRound::onMainThread()
{
    QThread* const current = QThread::currentThread();
    if (QCoreApplication* app = QCoreApplication::instance())
        return app->thread() == current;
    QThread* expected = nullptr;
    // The first caller swaps null for itself and gets true. After that the exchange fails and
    // loads the stored thread into expected, so only that same thread passes the second test.
    return firstThread.compare_exchange_strong(expected, current) || expected == current;
}

ovRestoreRound::ovRestoreRound(bool value)
{
    if (!onMainThread()) {
        static std::atomic<bool> warned{false};
        // exchange returns the old value, so just one caller logs even when several threads arrive
        // together.
        if (!warned.exchange(true))
            qWarning("rounding switch asked off the main thread: left as it is");
        return;
    }
    m_active = true;
    // The old value must be read before the next line overwrites it.
    m_saved = ovPreferences::editorStrongRound();
    ovPreferences::setEditorStrongRound(value);
}

ovRestoreRound::~ovRestoreRound()
{
    // Without this test an inactive guard would write its initial false over the preference.
    if (m_active)
        ovPreferences::setEditorStrongRound(m_saved);
}
