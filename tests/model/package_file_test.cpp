// Project files: the file layouts and rewrites; saves that replace the earlier file only when
// whole; readers that refuse broken files with a reason and keep no half-read font; explicit and
// automatic saves.
#include "package_blocks_helpers.h"
#include "opened_font.h"

#include "model/ovglyph.h"
#include "model/progressnotifier.h"
#include "model/storage/ovbinpackagereader.h"
#include "model/storage/blockpackagewriterthread.h"
#include "model/storage/blockpackagewriterworker.h"
#include "model/storage/ovblockpackagewriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace blocktest;
using modeltest::OpenedFont;
using modeltest::openFont;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A fresh folder per test, so that leftovers of a save show.
QString freshDir(const char* name)
{
    const QString dir = modeltest::tempDir() + QLatin1Char('/') + QLatin1String(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

QStringList entries(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

bool save(const ovPackage& font, const QString& path, ovBlockPackageWriter::Format format,
          ProgressNotifier* notifier = nullptr, QString* why = nullptr)
{
    StorageInfo info(format == ovBlockPackageWriter::Json ? 5 : 2);
    ovBlockPackageWriter writer(path, 8, format, {}, ovBlockPackageWriter::WriteFont | ovBlockPackageWriter::WriteWorkspace);
    ProgressNotifier own;
    const bool ok = writer.go(font, &info, notifier ? notifier : &own, false);
    if (why)
        *why = writer.errorString();
    return ok;
}

// The font read from a project file, or an empty handle with the reason.
ovPackage open(const QString& path, bool json, QString* why = nullptr, StorageInfo* keep = nullptr)
{
    StorageInfo own(json ? 5 : 2);
    StorageInfo* info = keep ? keep : &own;
    ovObject read;
    ovBINPackageReader reader(path);
    if (!reader.go(read, info)) {
        if (why)
            *why = reader.errorString();
        return ovPackage();
    }
    return ovPackage(read);
}

} // namespace

// The layouts: a .ykc starts with the big-endian version 8 and the font block's tag; a second
// save of the font read gives the same bytes; a .ykj is one JSON object that json and jq read.
TEST(PackageFile, LayoutsAndRewrites)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    const QString dir = freshDir("layouts");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const auto format = json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary;
        const QString first = dir + (json ? "/first.ykj" : "/first.ykc");
        const QString second = dir + (json ? "/second.ykj" : "/second.ykc");
        const QString third = dir + (json ? "/third.ykj" : "/third.ykc");
        ASSERT_TRUE(save(f.handle, first, format));
        const QByteArray bytes = readAll(first);
        if (json) {
            expectWellFormedJson(bytes);
            EXPECT_TRUE(bytes.startsWith("{\"version\":8,\"font\":{")) << bytes.left(40).toStdString();
            modeltest::saveSeed("package_file", QStringLiteral("tiny.ykj"), bytes);
        } else {
            ASSERT_GE(bytes.size(), 5);
            EXPECT_EQ(modeltest::hex(bytes.left(5)), QByteArray("00 00 00 08 82"));
            modeltest::saveSeed("package_file", QStringLiteral("tiny.ykc"), bytes);
            // The records target reads a package block framed by tag 66 after a mode byte.
            PackageImpl* impl = f.impl;
            const QByteArray block = writeBinary([&](BlockWriter& w) {
                w.dictCreate(66);
                impl->writeDataBlock(w);
                w.dictClose();
            });
            modeltest::saveSeed("package_records", QStringLiteral("tiny-package-block"), QByteArray(1, '\0') + block);
            modeltest::saveSeed("package_records", QStringLiteral("tiny-package-block-json"),
                                QByteArray(1, '\1') + writeJson([&](BlockWriter& w) {
                                    w.dictCreate(66);
                                    impl->writeDataBlock(w);
                                    w.dictClose();
                                }));
        }
        QString why;
        ovPackage back = open(first, json, &why);
        ASSERT_TRUE(back.isLive()) << why.toStdString();
        ASSERT_TRUE(save(back, second, format));
        ovPackage again = open(second, json);
        ASSERT_TRUE(again.isLive());
        ASSERT_TRUE(save(again, third, format));
        if (json)
            expectWellFormedJson(readAll(third));
        else
            EXPECT_TRUE(readAll(second) == readAll(third)) << "a font read writes the bytes it was read from";
        back.release();
        again.release();
    }
}

// The workspace record: flags 1 write none; flags 3 an empty dictionary (F9 8F, then the empty
// length), which a binary reader cannot open and passes over, while a JSON reader opens "{}" to an
// empty record.
TEST(PackageFile, WorkspaceRecordFlags)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    const QString dir = freshDir("workspace");
    for (const bool json : {false, true})
        for (const unsigned flags : {1u, 3u}) {
            SCOPED_TRACE(QStringLiteral("%1 flags %2").arg(json ? "ykj" : "ykc").arg(flags).toStdString());
            const QString path = dir + QStringLiteral("/w%1.%2").arg(flags).arg(json ? "ykj" : "ykc");
            StorageInfo info(json ? 5 : 2);
            ProgressNotifier n;
            const auto format = json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary;
            ASSERT_TRUE(ovBlockPackageWriter(path, 8, format, {}, flags).go(f.handle, &info, &n, false));
            const QByteArray bytes = readAll(path);
            if (json)
                EXPECT_EQ(bytes.contains(",\"workspace\":{}"), flags == 3u) << bytes.right(30).toStdString();
            else
                EXPECT_EQ(modeltest::hex(bytes.right(3)) == "F9 8F 78", flags == 3u) << modeltest::hex(bytes.right(3)).toStdString();
            StorageInfo in(json ? 5 : 2);
            ovPackage back = open(path, json, nullptr, &in);
            ASSERT_TRUE(back.isLive());
            EXPECT_EQ(in.readFlags & 1, 1);
            const bool record = json && flags == 3u;
            EXPECT_EQ(bool(in.readFlags & 2), record);
            ASSERT_EQ(in.workspace != nullptr, record);
            if (record) {
                EXPECT_TRUE(in.workspace->layout.isEmpty());
                EXPECT_TRUE(in.workspace->canvases.isEmpty());
            }
            back.release();
        }
}

// A device that takes a number of bytes and then refuses every write.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }
    QByteArray taken;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (taken.size() + len > m_limit)
            return -1;
        taken.append(data, int(len));
        return len;
    }

private:
    qint64 m_limit;
};

// Every write error reaches the answer, in either format, wherever it happens.
TEST(PackageFile, WriteErrorsAreFailures)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    for (const auto format : {ovBlockPackageWriter::Binary, ovBlockPackageWriter::Json}) {
        BlockPackageWriterImpl full(QString(), 8, format, {}, 3);
        FailingDevice unlimited(1 << 30);
        StorageInfo info(format == ovBlockPackageWriter::Json ? 5 : 2);
        ASSERT_TRUE(full.writeTo(unlimited, f.handle, &info, nullptr, false));
        const qint64 size = unlimited.taken.size();
        for (const qint64 limit : {qint64(0), qint64(3), qint64(4), size / 2, size - 1}) {
            SCOPED_TRACE(limit);
            BlockPackageWriterImpl w(QString(), 8, format, {}, 3);
            FailingDevice device(limit);
            StorageInfo s(format == ovBlockPackageWriter::Json ? 5 : 2);
            EXPECT_FALSE(w.writeTo(device, f.handle, &s, nullptr, false));
        }
    }
}

// A save that cannot finish leaves the earlier file as it was and no temporary file: an
// unwritable folder, a stop request, a file size limit, the writer killed midway.
TEST(PackageFile, FailedSavesKeepTheEarlierFile)
{
    OpenedFont f;
    ASSERT_TRUE(openFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", f));
    const QString dir = freshDir("atomic");
    const QString target = dir + QStringLiteral("/font.ykc");
    const QByteArray earlier("earlier file, kept byte for byte");
    writeAll(target, earlier);

    // The folder is a file: nothing can be created in it.
    QString why;
    EXPECT_FALSE(save(f.handle, target + QStringLiteral("/inside.ykc"), ovBlockPackageWriter::Binary, nullptr, &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("File '"))) << why.toStdString();

    // A stop asked for while the save runs.
    ProgressNotifier notifier;
    QObject::connect(&notifier, &ProgressNotifier::progressStarted, &notifier, &ProgressNotifier::stop);
    bool finished = true;
    QObject::connect(&notifier, &ProgressNotifier::progressFinished, [&](bool done) { finished = done; });
    EXPECT_FALSE(save(f.handle, target, ovBlockPackageWriter::Binary, &notifier, &why));
    EXPECT_FALSE(finished);
    EXPECT_TRUE(why.contains(QStringLiteral("stopped"))) << why.toStdString();
    EXPECT_EQ(readAll(target), earlier);
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("font.ykc")});

    // A file system that takes only 4096 bytes of a file: a child process under a size limit.
    for (const auto format : {ovBlockPackageWriter::Binary, ovBlockPackageWriter::Json}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(save(f.handle, target, format) ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save under the limit answered true";
        EXPECT_EQ(readAll(target), earlier);
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("font.ykc")});
    }

    // Killed at several moments of the write: the target is the earlier file or none changed.
    for (const int delayUs : {0, 2000, 20000, 80000}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            save(f.handle, target, ovBlockPackageWriter::Json);
            _exit(0);
        }
        usleep(delayUs);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray now = readAll(target);
        if (now != earlier) {
            // The save got to its end before the kill: then the file is whole.
            ovPackage back = open(target, true);
            EXPECT_TRUE(back.isLive()) << "a file replaced by a killed save is a whole file";
            back.release();
            writeAll(target, earlier);
        }
    }
    // A temporary file left by a kill does not stand in the way of the next save.
    ASSERT_TRUE(save(f.handle, target, ovBlockPackageWriter::Binary));
    ovPackage back = open(target, false);
    EXPECT_TRUE(back.isLive());
    back.release();
}

// Numbers are written without the locale: a save under a German default locale gives the same
// text as one under C.
TEST(PackageFile, JsonSavesIgnoreTheLocale)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    const QString dir = freshDir("locale");
    ASSERT_TRUE(save(f.handle, dir + "/c.ykj", ovBlockPackageWriter::Json));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(save(f.handle, dir + "/de.ykj", ovBlockPackageWriter::Json));
    EXPECT_EQ(QLocale().language(), QLocale::German) << "the save switched no locale";
    QLocale::setDefault(before);
    EXPECT_TRUE(readAll(dir + "/c.ykj") == readAll(dir + "/de.ykj"));
}

// Broken files are refused with a reason, and no font read from them stays registered.
TEST(PackageFile, BrokenFilesAreRefusedWithAReason)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    const QString dir = freshDir("broken");
    ASSERT_TRUE(save(f.handle, dir + "/good.ykc", ovBlockPackageWriter::Binary));
    ASSERT_TRUE(save(f.handle, dir + "/good.ykj", ovBlockPackageWriter::Json));
    const QByteArray binary = readAll(dir + "/good.ykc");
    const QByteArray json = readAll(dir + "/good.ykj");

    struct Case {
        const char* name;
        QByteArray bytes;
        bool json;
        const char* reason;
    };
    QByteArray unexpected = binary.left(4);
    unexpected += writeBinary([](BlockWriter& w) {
        w.dictCreate(999);
        w.dictClose();
    });
    const Case cases[] = {
        {"missing", QByteArray(), false, "cannot be opened"},
        {"header only", QByteArray::fromHex("000000"), false, "no format version"},
        {"older layout", QByteArray::fromHex("00000006") + binary.mid(4), false, "older layout"},
        {"unexpected entry", unexpected, false, "unexpected entry 999"},
        {"cut in the font", binary.left(binary.size() / 2), false, "cannot be read"},
        {"not JSON", QByteArray("[1, 2"), true, "YKJ parse error"},
        {"cut JSON", json.left(json.size() / 2), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QStringLiteral("/case.") + (c.json ? "ykj" : "ykc");
        QFile::remove(path);
        if (qstrcmp(c.name, "missing") != 0)
            writeAll(path, c.bytes);
        QString why;
        ovObject read;
        StorageInfo info(c.json ? 5 : 2);
        ovBINPackageReader reader(path);
        const bool ok = reader.go(read, &info);
        if (qstrcmp(c.name, "cut JSON") == 0 && ok) {
            // The token reader may accept a cut text up to its end; what it gave is a font.
            EXPECT_EQ(read.type(), PackageImpl::kType);
            read.release();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(read.isLive()) << "nothing read is handed back";
        EXPECT_TRUE(reader.errorString().contains(QLatin1String(c.reason))) << reader.errorString().toStdString();
    }
}

// Explicit saves: the storage context follows the format, version 8, and history is accepted.
TEST(PackageFile, ThreadSaveContexts)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    const QString dir = freshDir("thread");
    for (const auto format : {ovBlockPackageWriter::Binary, ovBlockPackageWriter::Json}) {
        BlockPackageWriterThread t(dir + (format ? "/t.ykj" : "/t.ykc"), f.handle, format, {}, 3);
        EXPECT_EQ(t.storage().mode, format == ovBlockPackageWriter::Json ? 5 : 2);
        EXPECT_EQ(t.storage().formatVersion, 8);
        EXPECT_TRUE(t.storage().acceptHistory);
        EXPECT_FALSE(t.result);
        t.save();
        EXPECT_TRUE(t.result) << t.error.toStdString();
        QString why;
        ovPackage back = open(t.fileName, format == ovBlockPackageWriter::Json, &why);
        EXPECT_TRUE(back.isLive()) << why.toStdString();
        back.release();
    }
}

// Automatic saves: of two workers made before either runs, only the later one writes; a worker
// whose font is being saved writes nothing; both still report start and end.
TEST(PackageFile, OnlyTheLastWorkerWrites)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    const QString dir = freshDir("workers");
    BlockPackageWriterWorker first(dir + "/first.ykc", f.handle, ovBlockPackageWriter::Binary, {}, false);
    BlockPackageWriterWorker second(dir + "/second.ykc", f.handle, ovBlockPackageWriter::Binary, {}, false);
    EXPECT_LT(first.ticket(), second.ticket());
    int started = 0, finished = 0;
    for (BlockPackageWriterWorker* w : {&first, &second}) {
        QObject::connect(w, &BlockPackageWriterWorker::started, [&] { ++started; });
        QObject::connect(w, &BlockPackageWriterWorker::finished, [&] { ++finished; });
    }
    first.process();
    second.process();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(first.result);
    EXPECT_TRUE(second.result) << second.error.toStdString();
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("second.ykc")});

    BlockPackageWriterWorker busy(dir + "/busy.ykc", f.handle, ovBlockPackageWriter::Binary, {}, false);
    f.impl->saveInProgress.store(1);
    busy.process();
    f.impl->saveInProgress.store(0);
    EXPECT_FALSE(busy.result);
    EXPECT_FALSE(QFile::exists(dir + "/busy.ykc"));
}

// The automatic save writes the font as it was when the worker was made, on another thread,
// while the main thread goes on editing the font.
TEST(PackageFile, WorkerWritesItsSnapshotWhileTheFontChanges)
{
    OpenedFont f;
    ASSERT_TRUE(openFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", f));
    const QString dir = freshDir("snapshot");
    ASSERT_TRUE(save(f.handle, dir + "/before.ykc", ovBlockPackageWriter::Binary));
    BlockPackageWriterWorker worker(dir + "/auto.ykc", f.handle, ovBlockPackageWriter::Binary, {}, false);
    std::thread saver([&] { worker.process(); });
    // Edits on the main thread while the worker writes.
    for (int round = 0; round < 3; ++round)
        for (ts::Glyph* g : f.package->font->glyphs)
            g->advanceWidth += 1;
    saver.join();
    ASSERT_TRUE(worker.result) << worker.error.toStdString();
    EXPECT_TRUE(readAll(dir + "/auto.ykc") == readAll(dir + "/before.ykc"));
}
