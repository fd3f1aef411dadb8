// Auto-save on its own thread while the main thread goes on editing the font: glyphs, kerning and
// font info through the edit paths that stop a running save first, and through plain setters that
// do not, with numbers formatted under a comma-decimal locale meanwhile. Every file a save wrote is
// whole and holds the font as it was when that save was asked for; a stopped save leaves the
// earlier file. Built with ThreadSanitizer, any touch of a live font object from the save thread,
// and any hand-over between the threads that is not synchronised, fails the run.
#include "model/object/historycontrollerimpl.h"
#include "model/commands/commkerning.h"
#include "model/glyph/ovglyph.h"
#include "model/object/ovhistorystack.h"
#include "model/object/ovmodel.h"
#include "model/object/ovnotices.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockpackagewriterworker.h"
#include "model/storage/objectfactory.h"
#include "model/storage/ovbinpackagereader.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"
#include "model/tsan/tsan_fonts.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

class SilentHub : public ovNotices {
public:
    QObject* hubObject() override { return &object; }
    void noticeChangesApplied(const QString&, const ovObject&, bool) override {}
    void noticeChangesAppliedToObjects(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeChangesAppliedForActionPackageGlyphs(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeHistoryChanged() override {}
    void noticeGlyphChanged(unsigned long) override {}
    void noticeGlyphsChanged(const QSet<unsigned int>&) override {}
    void noticeGlyphUpdated(unsigned int, unsigned int) override {}
    void noticeGlyphsUpdated(unsigned int, const QSet<unsigned int>&) override {}
    void noticeProgressShow(bool) override {}
    void noticeProgressRange(int) override {}
    void noticeProgressValue(int) override {}
    void noticeProgressMessage(const QString&) override {}
    void noticeProcessProgress(int) override {}
    QObject object;
};

class OneFont : public HistoryWorkspace {
public:
    ovPackage currentPackage() override { return font; }
    QList<ovPackage> packages() override { return {font}; }
    ovPackage font;
};

// What the workspace does for auto-save: a worker per save, made (and so the font's bytes taken)
// on the main thread, moved to the auto-save thread and run there; the worker ends on that thread.
// It is also the font's background save, which every edit path asks to stop and waits for.
class AutoSave : public ovQuickSave {
public:
    struct Outcome {
        QString path;
        bool result = false;
        QString error;
        QByteArray snapshot;
        // The font as the main thread saw it when the save was asked for.
        QByteArray facts;
    };

    AutoSave() : m_thread(QThread::create([this] { loop(); })) { m_thread->start(); }
    ~AutoSave() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread->wait();
    }

    void schedule(const ovPackage& font, const QString& path, ovBlockPackageWriter::Format format,
                  const QByteArray& facts)
    {
        auto* worker = new BlockPackageWriterWorker(path, font, format, {}, false);
        worker->moveToThread(m_thread.get());
        QObject::connect(worker, &BlockPackageWriterWorker::started, [font] { font.setQuickSaveStarted(true); });
        QObject::connect(worker, &BlockPackageWriterWorker::finished, [font] { font.setQuickSaveStarted(false); });
        font.setQuickSaveStarted(true);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back({worker, facts});
            ++m_pending;
        }
        m_changed.notify_all();
    }

    // The auto-save thread has taken a worker and runs it.
    bool writing()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running != nullptr;
    }
    bool idle()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending == 0;
    }
    // The outcomes of the saves ended since the last call, in the order they ended.
    QList<Outcome> takeOutcomes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<Outcome> out;
        out.swap(m_outcomes);
        return out;
    }

    bool isRunning() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending > 0;
    }
    void requestStop() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++stops;
        if (m_running)
            m_running->notifier()->stop();
    }
    bool waitStopped(int milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_pending == 0; });
    }

    int stops = 0;

private:
    struct Job {
        BlockPackageWriterWorker* worker;
        QByteArray facts;
    };

    void loop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                job = m_queue.front();
                m_queue.pop_front();
                m_running = job.worker;
            }
            job.worker->process();
            Outcome o{job.worker->fileName, job.worker->result, job.worker->error, job.worker->snapshot(), job.facts};
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_running = nullptr;
            }
            // Where its deleteLater would end it: on the auto-save thread.
            delete job.worker;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_outcomes << o;
                --m_pending;
            }
            m_changed.notify_all();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    BlockPackageWriterWorker* m_running = nullptr;
    int m_pending = 0;
    bool m_quit = false;
    QList<Outcome> m_outcomes;
    std::unique_ptr<QThread> m_thread;
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }

const char* const kEdited[] = {"A", "V", "T", "o", "a", "e", "n", "period", "comma", "zero", "one", "eacute"};

ts::KerningObject side(const char* name) { return ts::KerningObject(ts::glyphMode, std::string(name)); }

// The facts the edits change, in a form both the live font and a reopened one give.
QByteArray facts(const ovPackage& font)
{
    QByteArray out = "glyphs " + QByteArray::number(font.glyphsCount()) + "\n";
    for (const char* name : kEdited) {
        const ovGlyph g = font.findName(QString::fromLatin1(name), false);
        out += QByteArray(name) + " " + (g.isValid() ? number(g.advanceWidth()) : QByteArray("missing")) + "\n";
    }
    PackageImpl* impl = packageImplOf(font);
    for (const auto& [pair, value] : impl->currentMaster().kerning.pairs)
        out += "kern " + QByteArray::fromStdString(pair.left.name()) + " " +
               QByteArray::fromStdString(pair.right.name()) + " " + number(value) + "\n";
    out += "family " + font.tfn().toUtf8() + "\n";
    out += "version " + QByteArray::number(font.versionMajor()) + "." + QByteArray::number(font.versionMinor()) + "\n";
    out += "italic " + number(font.italicAngle_value()) + "\n";
    out += "ascender " + number(font.ascender_value()) + "\n";
    return out;
}

class AutoSaveWhileEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale is the user's before any thread starts: setlocale is not for running threads.
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run scripts/install-deps.sh";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        tsanfonts::initModel();
        ovGlyph::initStaticData();
        ovNotices::install(&hub);
        package = tsanfonts::readFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", false);
        ASSERT_TRUE(package) << "Liberation Sans missing: run scripts/install-deps.sh";
        font = ovPackage::create(package.get());
        font.setHistoryStack(ovHistoryStack(font));
        StorageInfoKeeper::instance()->setActiveHistoryStorages(font.tsId());
        workspace.font = font;
        controller()->setWorkspace(&workspace);
        controller()->_workspace_initialized();
        for (const char* name : kEdited) {
            ovGlyph g = font.findName(QString::fromLatin1(name), false);
            ASSERT_TRUE(g.isValid()) << name;
            // A glyph window gives the glyph its first state before any edit.
            g.d()->checkInitHistoryState(0);
            glyphs << g;
        }
        ovHistoryStack(font.historyStack()).updateStack();
        save = std::make_unique<AutoSave>();
        font.setQuickSave(save.get());
    }
    void TearDown() override
    {
        font.setQuickSave(nullptr);
        save.reset();
        controller()->setWorkspace(nullptr);
        if (font.isValid())
            StorageInfoKeeper::instance()->clearStorages(font.tsId());
        ovNotices::uninstall(&hub);
        glyphs.clear();
        workspace.font = ovPackage();
        font.release();
        font = ovPackage();
        ovGlyph::destroyStaticData();
        ovGlyph::clearUpdateTsGlyphs();
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");
    }
    static HistoryControllerImpl* controller() { return HistoryControllerImpl::instance(); }

    SilentHub hub;
    OneFont workspace;
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    QList<ovGlyph> glyphs;
    std::unique_ptr<AutoSave> save;
};

} // namespace

TEST_F(AutoSaveWhileEditing, EveryFileWrittenIsWholeAndHoldsTheFontAsItWasAskedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString names[] = {QStringLiteral("auto.ykc"), QStringLiteral("auto.ykj")};
    const QString paths[] = {dir.filePath(names[0]), dir.filePath(names[1])};
    // Per file: what the last save that succeeded wrote, and the facts it was asked with.
    QByteArray lastBytes[2], lastFacts[2];
    int written = 0, stopped = 0, skipped = 0, formatted = 0;
    const ts::KerningObjectPair pairs[] = {{side("A"), side("V")}, {side("T"), side("o")}, {side("V"), side("a")}};

    const int rounds = 16;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const int file = round % 2;
        const auto format = file ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary;
        save->schedule(font, paths[file], format, facts(font));
        const ovGlyph g = glyphs[round % glyphs.size()];
        switch (round % 4) {
        case 0:
            // A second save asked for at once, after a change: of two the thread has not reached
            // yet only the later one writes.
            g.setAdvanceWidth(g.advanceWidth() + 3);
            save->schedule(font, paths[file], format, facts(font));
            break;
        case 1:
            // A kerning command while the save writes: the history stops the save before the
            // command runs.
            while (!save->writing() && !save->idle())
                std::this_thread::yield();
            controller()->_execute_object_command(QStringLiteral("Kerning"), font.kerningContainer(),
                                                  commSetKerningValue(font, pairs[round % 3], -10.0 * round));
            break;
        case 2: {
            // A canvas edit stops the save first, then changes the glyph and records the step; one
            // step back and forth again goes through the history's moves, which stop it too.
            ASSERT_TRUE(font.breakQuickSave());
            const unsigned int previous = controller()->historyCounter();
            g.setAdvanceWidth(g.advanceWidth() + 7);
            controller()->_create_hist_for_objects(QStringLiteral("Width"), {g}, true, true, HistoryModelObjects);
            const unsigned int step = controller()->historyCounter();
            ovHistoryStack(font.historyStack()).updateStack();
            controller()->setHistoryIndex(previous, font);
            controller()->setHistoryIndex(step, font);
            break;
        }
        case 3:
            // The font info: stopped first, changed, recorded as a font step.
            ASSERT_TRUE(font.breakQuickSave());
            font.set_tfn(QStringLiteral("Zeichnung %1").arg(round));
            font.set_versionMinor(round);
            font.set_italicAngle_value(-0.25 * round);
            controller()->_create_hist_for_object(QStringLiteral("Font info"), font, false);
            break;
        }
        // An edit path that forgets to stop the save changes the live font under it, back and forth
        // for as long as the save runs: the save writes the bytes taken when it was asked for and
        // never walks the font itself.
        PackageImpl* impl = packageImplOf(font);
        for (int i = 0; !save->idle(); ++i) {
            const int step = i % 2 ? -1 : 1;
            g.setAdvanceWidth(g.advanceWidth() + step);
            ts::Kerning& kerning = impl->currentMaster().kerning;
            double v = 0;
            kerning.getKerningValue(pairs[0].left, pairs[0].right, v);
            kerning.setKerningValue(pairs[0].left, pairs[0].right, v - step, false);
            font.set_ascender_value(font.ascender_value() + 0.5 * step);
            // The main thread formats numbers in the user's locale meanwhile.
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", 1.5 + round);
            ASSERT_NE(std::strchr(text, ','), nullptr) << text;
            ASSERT_EQ(QLocale().toString(2.5, 'f', 1), QStringLiteral("2,5"));
            ++formatted;
        }
        ASSERT_TRUE(save->waitStopped(60000));
        bool changed[2] = {false, false};
        for (const AutoSave::Outcome& o : save->takeOutcomes()) {
            const int k = o.path == paths[1] ? 1 : 0;
            if (o.result) {
                lastBytes[k] = o.snapshot;
                lastFacts[k] = o.facts;
                changed[k] = true;
                ++written;
            } else if (!o.error.isEmpty()) {
                EXPECT_TRUE(o.error.contains(QLatin1String("stopped"))) << o.error.toStdString();
                ++stopped;
            } else {
                ++skipped;
            }
        }
        // Whole files only, and no temporary one left behind.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name == names[0] || name == names[1]) << name.toStdString();
        for (int k = 0; k < 2; ++k) {
            if (lastBytes[k].isEmpty()) {
                EXPECT_FALSE(QFile::exists(paths[k]));
                continue;
            }
            const bool whole = readAll(paths[k]) == lastBytes[k];
            EXPECT_TRUE(whole) << names[k].toStdString() << " is not what its last save wrote";
            if (!whole || !changed[k])
                continue;
            // The file reopens as the font was when its save was asked for.
            ovObject read;
            StorageInfo info(k ? 5 : 2);
            ovBINPackageReader reader(paths[k]);
            if (!reader.go(read, &info)) {
                ADD_FAILURE() << names[k].toStdString() << ": " << reader.errorString().toStdString();
                continue;
            }
            const ovPackage back(read);
            EXPECT_EQ(facts(back).toStdString(), lastFacts[k].toStdString()) << names[k].toStdString();
            back.release();
        }
    }
    // Both outcomes happened: a run where every save was stopped, or none was, proves little.
    EXPECT_GT(written, rounds / 4);
    EXPECT_GT(save->stops, 0);
    RecordProperty("written", written);
    RecordProperty("stopped", stopped);
    RecordProperty("skipped", skipped);
    RecordProperty("formatted", formatted);
}
