/*
 * Saves a font in two phases: the constructor serializes the package into m_snapshot, and
 * process() later commits those bytes to the file. finished() is emitted after a skipped or failed
 * write too, so result and error must be read to learn the outcome.
 */
#include "model/storage/blockpackagewriterworker.h"

#include <QBuffer>

std::mutex BlockPackageWriterWorker::writer_mutex;
int BlockPackageWriterWorker::writer_ix = 0;

BlockPackageWriterWorker::BlockPackageWriterWorker(const QString& name, const ovPackage& p,
                                                   ovBlockPackageWriter::Format f, const QList<ovObject>& list,
                                                   bool acceptHistory)
    : package(p), format(f), fileName(name), canvases(list), m_storage(f == ovBlockPackageWriter::Json ? 5 : 2)
{
    m_storage.formatVersion = 8;
    m_storage.precision = 4;
    m_storage.acceptHistory = acceptHistory;
    {
        std::lock_guard<std::mutex> lock(writer_mutex);
        m_ticket = ++writer_ix;
    }
    m_writer = new BlockPackageWriterImpl(fileName, 8, format, canvases, flags);
    m_writerHandle = ovObject(m_writer);
    m_writer->takeWorkspaceRecord(package);
    QBuffer buffer(&m_snapshot);
    buffer.open(QIODevice::WriteOnly);
    // formatted still has its default here, so changing it after construction does not alter the
    // bytes.
    m_snapshotOk = m_writer->writeTo(buffer, package, &m_storage, nullptr, formatted);
}

BlockPackageWriterWorker::~BlockPackageWriterWorker() = default;

void BlockPackageWriterWorker::process()
{
    emit started();
    _process_write();
    emit finished();
}

void BlockPackageWriterWorker::_process_write()
{
    {
        // With tickets 4 and 5 waiting, writer_ix is 5: 4 < 5 returns, 5 goes on. The lock ends
        // before the commit, so a worker made meanwhile does not stop it.
        std::lock_guard<std::mutex> lock(writer_mutex);
        if (m_ticket < writer_ix)
            return;
    }
    if (package.saveInProgress())
        return;
    if (!m_snapshotOk) {
        error = QStringLiteral("the font could not be taken for saving");
        return;
    }
    result = m_writer->commit([this](QIODevice& d) { return d.write(m_snapshot) == m_snapshot.size(); }, &m_notifier);
    error = m_writer->error;
}
