/*
 * Writes one package to a file, on the caller's thread through save() or on the object's own
 * through run(), both by way of write(), and leaves the outcome in result and error for reading
 * afterwards.
 */
#include "model/storage/blockpackagewriterthread.h"

BlockPackageWriterThread::BlockPackageWriterThread(const QString& name, const ovPackage& p,
                                                   ovBlockPackageWriter::Format f, const QList<ovObject>& list,
                                                   unsigned bits)
    : package(p), format(f), fileName(name), canvases(list), flags(bits),
      m_storage(f == ovBlockPackageWriter::Json ? 5 : 2)
{
    m_storage.formatVersion = 8;
    m_storage.precision = 4;
    m_storage.acceptHistory = true;
}

void BlockPackageWriterThread::write()
{
    ovBlockPackageWriter writer(fileName, 8, format, canvases, flags);
    result = writer.go(package, &m_storage, &m_notifier, formatted);
    error = writer.errorString();
}

void BlockPackageWriterThread::save() { write(); }

void BlockPackageWriterThread::run()
{
    // On a fresh object a skipped run leaves result false and error empty.
    if (package.saveInProgress())
        return;
    write();
}
