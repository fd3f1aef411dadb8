// Progress of a long model operation (saving, opening) and the request to stop it, shared between
// the thread doing the work and the main thread.
#pragma once

#include <QObject>
#include <QString>

#include <mutex>

class ProgressNotifier : public QObject {
    Q_OBJECT
public:
    explicit ProgressNotifier(QObject* parent = nullptr);

    // Both are safe from any thread.
    bool stopRequested() const;
    void setStopRequested(bool on);

    // Emit from the working thread; connected slots on other threads get queued calls.
    void setProgress(int percent) { emit progress(percent); }
    void setMessage(const QString& text) { emit message(text); }

public slots:
    // The stop button's request; the writer sees it at its next check.
    void stop() { setStopRequested(true); }

signals:
    void progress(int percent);
    void message(const QString& text);
    void progressStarted(const QString& text);
    // False when a stop was asked for during the operation.
    void progressFinished(bool completed);

private:
    // A standard mutex, not a QMutex: Qt 5's lock is invisible to the race checkers, which then
    // take this hand-over between the threads for a race.
    mutable std::mutex m_mutex;
    bool m_stop = false;
};
