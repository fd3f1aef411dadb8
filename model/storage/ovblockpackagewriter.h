// The package writer: one open font and the record of its windows into a project file, compact
// binary (".ykc") or JSON (".ykj"). A save replaces the target only once the whole file is on disk.
#pragma once

#include "model/object/ovobject.h"
#include "model/font/ovpackage.h"
#include "model/storage/workspacerecordsource.h"

#include <QByteArray>
#include <QList>
#include <QString>

class BlockWriter;
class ProgressNotifier;
class QIODevice;
class StorageInfo;
namespace ts {
class Package;
}

using BinaryFormatVersion = int;

class ovBlockPackageWriter : public ovObject {
public:
    enum Format { Binary = 0, Json = 1 };
    // What a write holds: the font, the workspace record; one master as a font of its own; the
    // record without the window layout.
    enum Flags : unsigned { WriteFont = 0x001, WriteWorkspace = 0x002, SingleMaster = 0x100, NoLayout = 0x200 };

    ovBlockPackageWriter(const QString& fileName, BinaryFormatVersion version, Format format,
                         const QList<ovObject>& canvases, unsigned flags);

    // False, with the reason in errorString(), when the file could not be written whole: it
    // could not be opened, a write failed, or a stop was asked for. The earlier file is then
    // left as it was.
    bool go(const ovPackage& package, StorageInfo* info, ProgressNotifier* notifier, bool formatted) const;
    QString errorString() const;
};

class BlockPackageWriterImpl : public ObjectImpl {
public:
    static constexpr int kType = -47;

    BlockPackageWriterImpl(const QString& fileName, BinaryFormatVersion version, ovBlockPackageWriter::Format format,
                           const QList<ovObject>& canvases, unsigned flags);
    int type() const override { return kType; }

    bool go(const ovPackage& package, StorageInfo* info, ProgressNotifier* notifier, bool formatted);
    // The file's bytes onto a device; false at the first write the device refuses.
    bool writeTo(QIODevice& device, const ovPackage& package, StorageInfo* info, ProgressNotifier* notifier,
                 bool formatted);
    // Replaces the file with what body writes, through a temporary file of the same folder that is
    // synced and renamed over it; nothing changes on failure or stop.
    bool commit(const std::function<bool(QIODevice&)>& body, ProgressNotifier* notifier);
    void writeWorkspace(BlockWriter& writer);
    // Takes the window layout and the sketch canvas's text blocks; main thread only. A write
    // whose record was not taken writes an empty one.
    void takeWorkspaceRecord(const ovPackage& package);

    QString fileName;
    BinaryFormatVersion formatVersion;
    ovBlockPackageWriter::Format format;
    QList<ovObject> canvases;
    unsigned flags;
    ovPackage package;
    ts::Package* tsPackage = nullptr;
    WorkspaceRecord record;
    bool recordTaken = false;
    QString error;
    // The path the font was read from, for the progress text; taken with the font.
    QString sourcePath;

private:
    void takeSourcePath();
    void fail(const QString& text);
};
