// The automatic save of one font. The file's bytes are taken on the main thread when the worker is
// made, so the write on the auto-save thread touches no font object and no window; of several
// workers made before the thread reaches them, only the last one made writes.
#pragma once

#include "model/font/ovpackage.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/ovblockpackagewriter.h"
#include "model/storage/storageinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <mutex>

class BlockPackageWriterWorker : public QObject {
    Q_OBJECT
public:
    // Main thread: takes the snapshot of the font and of its workspace record.
    BlockPackageWriterWorker(const QString& fileName, const ovPackage& package, ovBlockPackageWriter::Format format,
                             const QList<ovObject>& canvases, bool acceptHistory);
    ~BlockPackageWriterWorker() override;

    ProgressNotifier* notifier() { return &m_notifier; }
    int ticket() const { return m_ticket; }
    const QByteArray& snapshot() const { return m_snapshot; }

    ovPackage package;
    ovBlockPackageWriter::Format format;
    QString fileName;
    bool result = false;
    bool formatted = false;
    QList<ovObject> canvases;
    unsigned flags = ovBlockPackageWriter::WriteFont | ovBlockPackageWriter::WriteWorkspace;
    QString error;

    // Guards the ticket counter, which both threads read. A standard mutex: the race checkers see
    // through it, and not through Qt 5's.
    static std::mutex writer_mutex;
    static int writer_ix;

public slots:
    void process();

signals:
    void started();
    void finished();

private:
    void _process_write();

    StorageInfo m_storage;
    ProgressNotifier m_notifier;
    int m_ticket = 0;
    bool m_snapshotOk = false;
    QByteArray m_snapshot;
    // Made on the main thread with the worker; only written through on the auto-save thread.
    BlockPackageWriterImpl* m_writer = nullptr;
    ovObject m_writerHandle;
};
