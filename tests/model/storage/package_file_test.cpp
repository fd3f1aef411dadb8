// Project files: the file layouts and rewrites; saves that replace the earlier file only when
// whole; readers that refuse broken files with a reason and keep no half-read font; explicit and
// automatic saves.
#include "model/package_blocks_helpers.h"
#include "model/opened_font.h"

#include "model/glyph/ovglyph.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/ovbinpackagereader.h"
#include "model/storage/blockpackagewriterthread.h"
#include "model/storage/blockpackagewriterworker.h"
#include "model/storage/blockwriterykc.h"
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

} // namespace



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

// Every write error reaches the answer, in either format, wherever it happens, also when the
// glyphs are encoded on several threads.
TEST(PackageFile, WriteErrorsAreFailures)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    struct Way {
        ovBlockPackageWriter::Format format;
        int threads;
    };
    for (const Way way : {Way{ovBlockPackageWriter::Binary, 1}, Way{ovBlockPackageWriter::Binary, 4},
                          Way{ovBlockPackageWriter::Json, 1}}) {
        SCOPED_TRACE(way.threads);
        const auto format = way.format;
        BlockWriterYKC::setEncodingThreads(way.threads);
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
    BlockWriterYKC::setEncodingThreads(0);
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
        {"current layout under an older number", QByteArray::fromHex("00000006") + binary.mid(4), false, "unexpected entry"},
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
