// An explicit save or export of one font as a project file, run on the caller's thread by save()
// or as a thread of its own.
#pragma once

#include "model/font/ovpackage.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/ovblockpackagewriter.h"
#include "model/storage/storageinfo.h"

#include <QList>
#include <QThread>

class BlockPackageWriterThread : public QThread {
    Q_OBJECT
public:
    BlockPackageWriterThread(const QString& fileName, const ovPackage& package, ovBlockPackageWriter::Format format,
                             const QList<ovObject>& canvases, unsigned flags);

    // Writes now; the outcome is in result, the reason of a failure in error.
    void save();
    ProgressNotifier* notifier() { return &m_notifier; }
    StorageInfo& storage() { return m_storage; }

    ovPackage package;
    ovBlockPackageWriter::Format format;
    QString fileName;
    bool result = false;
    bool formatted = false;
    QList<ovObject> canvases;
    unsigned flags;
    QString error;

protected:
    // The same write; skipped while another save of the package runs.
    void run() override;

private:
    void write();

    StorageInfo m_storage;
    ProgressNotifier m_notifier;
};
