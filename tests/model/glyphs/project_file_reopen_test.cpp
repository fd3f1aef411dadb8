// Project files reopened with the real shape model: the file layouts and byte-identical
// rewrites, the workspace record, saves that cannot finish keeping the earlier file, explicit
// save contexts, and real fonts saved in both forms and reopened generating the font the first
// open generates (fontTools facts, ots-sanitize).
#include "project_file_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/storage/blockpackagewriterthread.h"
#include "model/storage/blockwriterykc.h"

#include "tessaron/core/Font.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <csignal>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace projecttest;

namespace {

class PackageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

} // namespace

// The layouts: a .ykc starts with the big-endian version 8 and the font block's tag; a second
// save of the font read gives the same bytes; a .ykj is one JSON object that json and jq read.
TEST_F(PackageFile, LayoutsAndRewrites)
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
            EXPECT_EQ(jsonProblem(bytes), "");
            EXPECT_TRUE(bytes.startsWith("{\"version\":8,\"font\":{")) << bytes.left(40).toStdString();
            saveSeed("package_file", QStringLiteral("tiny.ykj"), bytes);
        } else {
            ASSERT_GE(bytes.size(), 5);
            EXPECT_EQ(hex(bytes.left(5)), QByteArray("00 00 00 08 82"));
            saveSeed("package_file", QStringLiteral("tiny.ykc"), bytes);
            // The records target reads a package block framed by tag 66 after a mode byte.
            PackageImpl* impl = f.impl;
            const QByteArray block = writeBinary([&](BlockWriter& w) {
                w.dictCreate(66);
                impl->writeDataBlock(w);
                w.dictClose();
            });
            saveSeed("package_records", QStringLiteral("tiny-package-block"), QByteArray(1, '\0') + block);
            saveSeed("package_records", QStringLiteral("tiny-package-block-json"),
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
            EXPECT_EQ(jsonProblem(readAll(third)), "");
        else
            EXPECT_TRUE(readAll(second) == readAll(third)) << "a font read writes the bytes it was read from";
        back.release();
        again.release();
    }
}

// The workspace record: flags 1 write none; flags 3 an empty dictionary (F9 8F, then the empty
// length), which a binary reader cannot open and passes over, while a JSON reader opens "{}" to an
// empty record.
TEST_F(PackageFile, WorkspaceRecordFlags)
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
                EXPECT_EQ(hex(bytes.right(3)) == "F9 8F 78", flags == 3u) << hex(bytes.right(3)).toStdString();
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

// A save that cannot finish leaves the earlier file as it was and no temporary file: an
// unwritable folder, a stop request, a file size limit, the writer killed midway.
TEST_F(PackageFile, FailedSavesKeepTheEarlierFile)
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

// Explicit saves: the storage context follows the format, version 8, and history is accepted.
TEST_F(PackageFile, ThreadSaveContexts)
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

// A Debian font opened through tessaron, saved in both project forms and opened again,
// generates the font that the model's export of the first open generates; both pass
// ots-sanitize.
TEST_F(PackageFile, FontsSurviveBothProjectFormats)
{
    const char* fonts[] = {
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    const QString dir = freshDir("survive");
    for (const char* path : fonts) {
        SCOPED_TRACE(path);
        OpenedFont f;
        ASSERT_TRUE(openFont(path, f));
        const QString base = dir + QLatin1Char('/') + QFileInfo(QString::fromLatin1(path)).completeBaseName();
        const QString straight = generate(f.package.get(), base + QStringLiteral(".straight.ttf"));
        ASSERT_FALSE(straight.isEmpty());
        ASSERT_FALSE(facts(straight).isEmpty()) << "fontTools reads the source as tessaron writes it";
        // The same font through the model's own export, before any project file: what a file
        // round trip must give exactly.
        f.handle.prepareTessaronData(false);
        const QString exported = generate(f.package.get(), base + QStringLiteral(".exported.ttf"));
        const QByteArray exportedFacts = facts(exported);
        ASSERT_FALSE(exportedFacts.isEmpty());
        for (const bool json : {false, true}) {
            SCOPED_TRACE(json ? "ykj" : "ykc");
            const QString project = base + (json ? QStringLiteral(".ykj") : QStringLiteral(".ykc"));
            QString why;
            ASSERT_TRUE(save(f.handle, project, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary,
                             nullptr, &why))
                << why.toStdString();
            ovPackage back = open(project, json, &why);
            ASSERT_TRUE(back.isLive()) << why.toStdString();
            PackageImpl* impl = packageImplOf(back);
            ASSERT_TRUE(impl && impl->package);
            back.prepareTessaronData(false);
            const QString again = generate(impl->package, base + (json ? ".ykj.ttf" : ".ykc.ttf"));
            ASSERT_FALSE(again.isEmpty());
            QByteArray report;
            EXPECT_EQ(runProgram(QStringLiteral("ots-sanitize"), {again, again + ".ots"}, &report, {}), 0)
                << report.toStdString();
            // Project files do not keep yet the components a font-data layer holds (those glyphs
            // come back empty), nor contours of one point or of off-curve points only, nor a
            // contour's start point and direction: those glyphs and the head's box are left out
            // and counted, contours are compared as point cycles, and every other fact equals the
            // model's own export.
            QMap<QString, QStringList> left;
            const QByteArray got = facts(again);
            const QByteArray want = factsWithoutKnownGaps(exportedFacts, exportedFacts, &left);
            const QByteArray have = factsWithoutKnownGaps(got, exportedFacts);
            ASSERT_FALSE(want.isEmpty());
            EXPECT_TRUE(have == want) << factsDifference(want, have);
            EXPECT_GT(left.value(QStringLiteral("composite")).size(), 100);
            EXPECT_LT(left.value(QStringLiteral("contour")).size(), 100);
            back.release();
        }
    }
}

// Lib values keep their kind through both project forms: texts that look like numbers or truth
// values stay texts, numbers and truth values stay numbers and truth values.
TEST_F(PackageFile, LibValuesReopenOfTheirKind)
{
    OpenedFont f;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
    const QVariantMap lib{{"text.int", QStringLiteral("12")},
                          {"text.real", QStringLiteral("1.50")},
                          {"text.bool", QStringLiteral("TRUE")},
                          {"text.zeros", QStringLiteral("007")},
                          {"text.list", QStringList{QStringLiteral("7"), QStringLiteral("x")}},
                          {"int", 12},
                          {"real", 2.25},
                          {"bool", false},
                          {"nested", QVariantMap{{"code", QStringLiteral("0041")}, {"count", 3}}}};
    f.impl->lib = lib;
    ovGlyph glyph(*std::next(f.package->font->glyphs.begin(), 1), f.package.get());
    ASSERT_TRUE(glyph.isLive());
    const QString glyphName = glyph.name();
    glyph.setLib(QVariantMap{{"note.id", QStringLiteral("1234")}, {"flag", QStringLiteral("false")}});
    const QString dir = freshDir("libkinds");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const QString path = dir + (json ? "/lib.ykj" : "/lib.ykc");
        QString why;
        ASSERT_TRUE(save(f.handle, path, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary, nullptr, &why))
            << why.toStdString();
        ovPackage back = open(path, json, &why);
        ASSERT_TRUE(back.isLive()) << why.toStdString();
        const QVariantMap got = packageImplOf(back)->lib;
        for (auto it = lib.constBegin(); it != lib.constEnd(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            ASSERT_TRUE(got.contains(it.key()));
            const QVariant& want = it.value();
            const QVariant& have = got.value(it.key());
            if (want.userType() == QMetaType::QString) {
                EXPECT_EQ(have.userType(), QMetaType::QString);
                EXPECT_EQ(have, want);
            } else if (want.userType() == QMetaType::QStringList) {
                EXPECT_EQ(have.toList(), (QVariantList{QStringLiteral("7"), QStringLiteral("x")}));
                EXPECT_EQ(have.toList().value(0).userType(), QMetaType::QString);
            } else if (want.userType() == QMetaType::QVariantMap) {
                const QVariantMap m = have.toMap();
                EXPECT_EQ(m.value("code").userType(), QMetaType::QString);
                EXPECT_EQ(m.value("code"), QVariant(QStringLiteral("0041")));
                EXPECT_EQ(m.value("count").toInt(), 3);
                EXPECT_NE(m.value("count").userType(), QMetaType::QString);
            } else {
                EXPECT_NE(have.userType(), QMetaType::QString);
                EXPECT_EQ(have.toDouble(), want.toDouble());
            }
        }
        ovGlyph g = back.findName(glyphName, false);
        ASSERT_TRUE(g.isLive());
        const QVariantMap glyphLib = g.lib();
        EXPECT_EQ(glyphLib.value("note.id"), QVariant(QStringLiteral("1234")));
        EXPECT_EQ(glyphLib.value("note.id").userType(), QMetaType::QString);
        EXPECT_EQ(glyphLib.value("flag"), QVariant(QStringLiteral("false")));
        EXPECT_EQ(glyphLib.value("flag").userType(), QMetaType::QString);
        back.release();
    }
}

// A PostScript font's zones and stems come back from both project forms. The JSON reader once
// left a zone list unread when it was an array, the form the writer gives, and read it again as
// the next key for ever: a .ykj of any CFF font with blue values never opened.
TEST_F(PackageFile, PostScriptZonesAndStemsReopenFromBothForms)
{
    OpenedFont f;
    ASSERT_TRUE(openFont("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", f));
    const QString dir = freshDir("zones");
    QString why;
    ASSERT_TRUE(save(f.handle, dir + "/first.ykc", ovBlockPackageWriter::Binary, nullptr, &why)) << why.toStdString();
    const PackageMaster& source = f.impl->currentMaster();
    ASSERT_GE(source.fontZonesT.size() + source.fontZonesB.size(), 2) << "Cantarell carries blue values";
    ASSERT_FALSE(source.fontStemsH.isEmpty());
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const QString project = dir + (json ? QStringLiteral("/c.ykj") : QStringLiteral("/c.ykc"));
        ASSERT_TRUE(save(f.handle, project, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary, nullptr,
                         &why))
            << why.toStdString();
        ovPackage back = open(project, json, &why);
        ASSERT_TRUE(back.isLive()) << why.toStdString();
        PackageImpl* impl = packageImplOf(back);
        ASSERT_TRUE(impl);
        const PackageMaster& m = impl->currentMaster();
        EXPECT_EQ(m.fontZonesT, source.fontZonesT);
        EXPECT_EQ(m.fontZonesB, source.fontZonesB);
        EXPECT_EQ(m.ttZonesT, source.ttZonesT);
        EXPECT_EQ(m.ttZonesB, source.ttZonesB);
        EXPECT_EQ(m.fontStemsH, source.fontStemsH);
        EXPECT_EQ(m.fontStemsV, source.fontStemsV);
        back.release();
    }

    // Lists of another kind than the writer's are stepped over, not read for ever.
    QByteArray text = readAll(dir + "/c.ykj");
    for (const char* key : {"\"fontZonesT\":[", "\"fontStemsH\":["}) {
        const int at = text.indexOf(key);
        ASSERT_GE(at, 0) << key;
        const int open = at + int(strlen(key)) - 1;
        const int close = text.indexOf(']', open);
        text.replace(open, close - open + 1, "12");
    }
    ASSERT_TRUE(writeAll(dir + "/odd.ykj", text));
    ovPackage odd = open(dir + "/odd.ykj", true, &why);
    ASSERT_TRUE(odd.isLive()) << why.toStdString();
    PackageImpl* impl = packageImplOf(odd);
    ASSERT_TRUE(impl);
    EXPECT_TRUE(impl->currentMaster().fontStemsH.isEmpty());
    EXPECT_EQ(impl->currentMaster().fontZonesB, source.fontZonesB);
    odd.release();
}
