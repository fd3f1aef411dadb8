/*
 * Writes a font package, the workspace record, or both into one file, as a binary stream or as
 * JSON text. The handle's go() reaches the implementation, which takes the record where the thread
 * allows it and hands writeTo() to commit() as the body. commit() owns the temporary file, the
 * progress signals and the stop flag, while writeTo() picks the block writer for the format. The
 * record has to be taken before the body runs, because writeWorkspace() writes whatever is stored.
 */
#include "model/storage/ovblockpackagewriter.h"

#include "model/object/ovmodel.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectrefscounter.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>

#include <algorithm>

#include <unistd.h>

namespace {

// These numbers go into the file as the keys of its entries, so a changed value changes the
// format. The binary form writes its version bare, without kTagVersion.
constexpr int kTagVersion = -999;
constexpr int kTagFont = 10;
constexpr int kTagWorkspace = 519;
constexpr int kTagLayout = -99;
constexpr int kTagCanvases = 1521;
constexpr int kTagBlocks = 57;

// The type tag is compared before the static_cast, so a dead handle or one on another kind of
// object gives null, which callers must test.
BlockPackageWriterImpl* implOf(const ovObject& o)
{
    return o.isLive() && o.type() == BlockPackageWriterImpl::kType ? static_cast<BlockPackageWriterImpl*>(o.impl())
                                                                    : nullptr;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

ovBlockPackageWriter::ovBlockPackageWriter(const QString& fileName, BinaryFormatVersion version, Format format,
                                           const QList<ovObject>& canvases, unsigned flags)
    : ovObject(new BlockPackageWriterImpl(fileName, version, format, canvases, flags))
{
}

bool ovBlockPackageWriter::go(const ovPackage& package, StorageInfo* info, ProgressNotifier* notifier,
                              bool formatted) const
{
    BlockPackageWriterImpl* d = implOf(*this);
    return d && d->go(package, info, notifier, formatted);
}

QString ovBlockPackageWriter::errorString() const
{
    BlockPackageWriterImpl* d = implOf(*this);
    return d ? d->error : QString();
}

BlockPackageWriterImpl::BlockPackageWriterImpl(const QString& name, BinaryFormatVersion version,
                                               ovBlockPackageWriter::Format f, const QList<ovObject>& list,
                                               unsigned bits)
    : fileName(name), formatVersion(version), format(f), canvases(list), flags(bits)
{
}

void BlockPackageWriterImpl::fail(const QString& text)
{
    error = text;
    if (ovModel::exists())
        ovModel::instance()->signalError(text);
}

void BlockPackageWriterImpl::takeSourcePath()
{
    if (tsPackage && tsPackage->font)
        sourcePath = QString::fromUtf8(tsPackage->font->source.path.c_str());
}

void BlockPackageWriterImpl::takeWorkspaceRecord(const ovPackage& font)
{
    // Set even when no source exists, so go() does not try again. A caller can thus take the
    // record on the main thread and run go() on another; later saves by the same object reuse it.
    recordTaken = true;
    if (WorkspaceRecordSource* source = WorkspaceRecordSource::instance())
        record = source->record(font, !(flags & ovBlockPackageWriter::NoLayout));
}

bool BlockPackageWriterImpl::go(const ovPackage& p, StorageInfo* info, ProgressNotifier* notifier, bool formatted)
{
    package = p;
    tsPackage = p.getTsPackage();
    takeSourcePath();
    if (!recordTaken && onMainThread())
        takeWorkspaceRecord(p);
    return commit([&](QIODevice& device) { return writeTo(device, p, info, notifier, formatted); }, notifier);
}

bool BlockPackageWriterImpl::commit(const std::function<bool(QIODevice&)>& body, ProgressNotifier* notifier)
{
    error.clear();
    QSaveFile file(fileName);
    // A temporary file that cannot be written is no reason to truncate the target in place.
    file.setDirectWriteFallback(false);
    // Opening comes before progressStarted, so a failed open emits neither progress signal; after
    // the start, each way out emits progressFinished.
    if (!file.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("File '%1' cannot be open for writing\n").arg(fileName));
        return false;
    }
    if (notifier) {
        // The end of a save leaves this flag set, so without the reset a notifier used again would
        // count as stopped at once.
        notifier->setStopRequested(false);
        emit notifier->progressStarted(QStringLiteral("Save package %1").arg(sourcePath));
    }
    bool ok = body(file);
    // fsync below sees only what has left Qt's buffer, so the flush has to come first.
    if (ok && !file.flush())
        ok = false;
    // The data reaches the disk before the rename makes it the file.
    if (ok && ::fsync(file.handle()) != 0)
        ok = false;
    // Read before the next statement sets the flag itself; read after it, a save with a notifier
    // would always look stopped.
    const bool stopped = notifier && notifier->stopRequested();
    if (notifier)
        notifier->setStopRequested(true);
    if (!ok || stopped) {
        // A stop is named as the reason only if the writing went well; otherwise the file's own
        // error is reported, even if a stop was asked for too.
        const QString why = stopped && ok ? QStringLiteral("the save was stopped") : file.errorString();
        // The temporary file goes with the save file object; the target is untouched.
        file.cancelWriting();
        fail(QStringLiteral("File '%1' was not saved: %2\n").arg(fileName, why));
        if (notifier)
            emit notifier->progressFinished(false);
        return false;
    }
    if (!file.commit()) {
        fail(QStringLiteral("File '%1' was not saved: %2\n").arg(fileName, file.errorString()));
        if (notifier)
            emit notifier->progressFinished(false);
        return false;
    }
    if (notifier)
        emit notifier->progressFinished(true);
    return true;
}

bool BlockPackageWriterImpl::writeTo(QIODevice& device, const ovPackage& p, StorageInfo* info,
                                     ProgressNotifier* notifier, bool formatted)
{
    package = p;
    // go() has set these already; setting them here too lets writeTo() serve a caller that brings
    // its own device.
    tsPackage = p.getTsPackage();
    takeSourcePath();
    if (format == ovBlockPackageWriter::Binary) {
        QDataStream out(&device);
        out.setByteOrder(QDataStream::BigEndian);
        // The version is the first four bytes, ahead of any block: 8 would be written as 00 00 00
        // 08.
        out << qint32(formatVersion);
        if (out.status() != QDataStream::Ok)
            return false;
        // Every object written is numbered for later references; a glyph brings a dozen or so
        // (itself, its layers, shapes, shape data and contours), so the table is sized once: grown
        // halfway through a large font, the whole table was hashed again.
        if (info && info->writtenObjects.isEmpty() && tsPackage && tsPackage->font)
            info->writtenObjects.reserve(int(std::min<size_t>(tsPackage->font->glyphs.size(), 1u << 20) * 12));
        {
            BlockWriterYKC w(&out, info, notifier, false);
            if (flags & ovBlockPackageWriter::SingleMaster)
                w.flags |= 0x100;
            if (flags & ovBlockPackageWriter::WriteFont)
                w.appendObject(kTagFont, p);
            if (out.status() != QDataStream::Ok)
                return false;
            if (flags & ovBlockPackageWriter::WriteWorkspace)
                writeWorkspace(w);
        }
        return out.status() == QDataStream::Ok;
    }

    // Objects the document reaches more than once get ids first. Numbers are written without the
    // locale (the writer's own formatting), so no process-wide locale is switched here.
    QMap<unsigned long long, QString> ids;
    {
        // The counting pass has a StorageInfo of its own and leaves the caller's info alone. It
        // covers the font only, so objects reached just from the workspace record are not counted.
        StorageInfo pre(5);
        pre.formatVersion = 8;
        pre.precision = 4;
        ObjectRefsCounter counter(&pre);
        if (p.isLive() && (flags & ovBlockPackageWriter::WriteFont))
            counter.appendObject(kTagFont, p);
        ids = counter.idMap();
    }
    QTextStream text(&device);
    // Has to precede the first write; otherwise the text would be encoded with the locale's codec.
    text.setCodec("UTF-8");
    {
        BlockWriterJSON w(&text, ids, info, notifier, false, formatted);
        if (flags & ovBlockPackageWriter::SingleMaster)
            w.flags |= 0x100;
        w.dictCreate(0);
        w.appendValue(kTagVersion, int(formatVersion), 0);
        if (flags & ovBlockPackageWriter::WriteFont)
            w.appendObject(kTagFont, p);
        if (flags & ovBlockPackageWriter::WriteWorkspace)
            writeWorkspace(w);
        w.dictClose();
        w.flush();
    }
    // Buffered text has to reach the device before the status can tell of a failure, so the writer
    // is flushed first and then the stream.
    text.flush();
    return text.status() == QTextStream::Ok;
}

void BlockPackageWriterImpl::writeWorkspace(BlockWriter& w)
{
    w.dictCreate(kTagWorkspace);
    if (!(flags & ovBlockPackageWriter::NoLayout) && !record.layout.isEmpty())
        w.appendValueNoDefault(kTagLayout, record.layout.toUtf8());
    // An array is closed only if arrayCreate() returned true, which keeps create and close calls
    // paired.
    if (w.arrayCreate(kTagCanvases, canvases.size())) {
        if (WorkspaceRecordSource* source = WorkspaceRecordSource::instance())
            source->writeCanvases(w, canvases);
        w.arrayClose();
    }
    if (w.arrayCreate(kTagBlocks, record.textBlocks.size())) {
        for (const ovObject& block : record.textBlocks)
            w.appendObject(block);
        w.arrayClose();
    }
    w.dictClose();
}
