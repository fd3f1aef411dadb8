// Reading project files into a font object through a fake project reader: the checks before the
// reader, the layout chosen by the version, the reset of the font data and what a read registers.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Stands in for the project reader. It records what it is handed and succeeds or fails as
// `succeed` tells, without looking at the file's bytes.
class FakeReader : public ovPackageFileReader {
public:
    bool go(ovPackage& font, const QString&, StorageInfo* info, QString* reason) override
    {
        ++calls;
        // Copied out because the caller fills these in before it calls the reader, and the tests
        // check them afterwards.
        version = info->binaryVersion;
        newer = info->newerLayout;
        if (!succeed) {
            *reason = QStringLiteral("broken block");
            return false;
        }
        // This name is the key under which the test later looks up the font in `packagesByName`.
        font.tsPackage()->style->names.ffn = "Demo Sans Bold";
        return true;
    }
    int calls = 0;
    // No case uses -100 as a version, so finding it afterwards means that the reader was not
    // reached.
    int version = -100;
    bool newer = false;
    bool succeed = true;
};

QString writeFile(const QString& name, QByteArray bytes)
{
    // The process id keeps test processes running side by side from overwriting each other's
    // files.
    const QString path = QDir(modeltest::tempDir()).filePath(
        QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(name));
    QFile f(path);
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    // The file is closed when `f` goes out of scope, so it is complete before the caller reads it.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file of zeros with the version in its first four bytes, highest byte first: 5 gives 00 00 00
// 05 and -3 gives FF FF FF FD. The size must be at least 4.
QByteArray project(int version, int size)
{
    QByteArray b(size, '\0');
    b[0] = char((unsigned(version) >> 24) & 0xFF);
    b[1] = char((unsigned(version) >> 16) & 0xFF);
    b[2] = char((unsigned(version) >> 8) & 0xFF);
    b[3] = char(unsigned(version) & 0xFF);
    return b;
}

class PackageReadFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovGlyph::initStaticData();
        ovPackage::setFileReader(&reader);
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture, so it must be cleared before
        // the fixture is destroyed.
        ovPackage::setFileReader(nullptr);
        ovGlyph::destroyStaticData();
    }
    FakeReader reader;
};

TEST_F(PackageReadFile, ChecksBeforeTheReader)
{
    struct Case {
        const char* name;
        int kind;
        int version;
        int size;
        bool exists;
        bool ok;
        int calls;
        const char* reason;
        int seenVersion;
        bool newer;
    };
    // 64 bytes is the shortest size accepted, for both kinds. Version 0 sets the newer layout for
    // kind 2 but not for kind 5, though both files hold the same bytes.
    const Case cases[] = {
        {"binary 2015.5", 2, 5, 64, true, true, 1, "", 5, false},
        {"binary 2015.3", 2, 2, 100, true, true, 1, "", 2, false},
        {"binary newer", 2, 7, 64, true, true, 1, "", 7, true},
        {"binary version 0", 2, 0, 64, true, true, 1, "", 0, true},
        {"json", 5, 0, 64, true, true, 1, "", 0, false},
        {"63 bytes", 2, 5, 63, true, false, 0, "shorter than a project file", -100, false},
        {"63 bytes json", 5, 0, 63, true, false, 0, "shorter than a project file", -100, false},
        {"missing", 2, 5, 64, false, false, 0, "no such file", -100, false},
        {"negative version", 2, -3, 64, true, false, 0, "unknown format version -3", -100, false},
        {"clipboard kind", 0, 5, 64, true, false, 0, "storage kind 0", -100, false},
        {"snapshot kind", 3, 5, 64, true, false, 0, "storage kind 3", -100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning resets the counters but keeps the object's address, so the pointer registered
        // in SetUp() still holds.
        reader = FakeReader();
        QString path = writeFile(QStringLiteral("read-%1.ykc").arg(QString::fromLatin1(c.name).replace(' ', '-')),
                                 project(c.version, c.size));
        if (!c.exists) {
            QFile::remove(path);
            path += QStringLiteral(".gone");
        }
        ovPackage font = ovPackage::createInstance();
        StorageInfo info(c.kind);
        QString reason;
        EXPECT_EQ(ovPackage::readFromFile(font, path, false, &info, nullptr, &reason), c.ok) << reason.toStdString();
        EXPECT_EQ(reader.calls, c.calls);
        // An empty expected reason is contained in any text, so the successful rows check nothing
        // here.
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        EXPECT_EQ(reader.version, c.seenVersion);
        EXPECT_EQ(reader.newer, c.newer);
        EXPECT_EQ(font.fileName(), path) << "the path is kept whatever happens";
        QFile::remove(path);
    }
}

TEST_F(PackageReadFile, AReadRegistersTheFontAndTheReaderFailureIsReported)
{
    // Version 8 is the one that the failure text below calls BinaryFormatVersion_2016_2.
    const QString path = writeFile(QStringLiteral("good.ykc"), project(8, 80));
    ovPackage font = ovPackage::createInstance();
    StorageInfo info(2);
    ASSERT_TRUE(ovPackage::readFromFile(font, path, false, &info, nullptr));
    // The name is set by the reader, so the font can only be registered under it once the reader
    // has run.
    EXPECT_EQ(info.packagesByName.value(QStringLiteral("Demo Sans Bold")), font);
    EXPECT_EQ(QString::fromStdString(font.tsPackage()->style->source.path), path);

    // The same file is read again, so the failure comes from the reader alone. Its own reason must
    // appear in the text next to the version name.
    reader.succeed = false;
    QString reason;
    ovPackage other = ovPackage::createInstance();
    StorageInfo again(2);
    EXPECT_FALSE(ovPackage::readFromFile(other, path, false, &again, nullptr, &reason));
    EXPECT_TRUE(reason.contains(QLatin1String("BinaryFormatVersion_2016_2"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QLatin1String("broken block")));

    ovPackage::setFileReader(nullptr);
    EXPECT_FALSE(ovPackage::readFromFile(other, path, false, &again, nullptr, &reason)) << "no reader, nothing read";
    QFile::remove(path);
}

TEST_F(PackageReadFile, ResetDropsTheOldFontDataFromTheRegistry)
{
    auto* style = new ts::Style;
    auto* fontData = new ts::Font;
    auto* old = new ts::Package(style, fontData);
    style->remove();
    fontData->remove();
    ovPackage font(old);
    ASSERT_TRUE(ovPackage::hasInstaceFor(old));
    // Ten bytes is under the minimum, so the file is refused, while the `true` passed below asks
    // for the reset.
    const QString path = writeFile(QStringLiteral("short.ykc"), project(5, 10));
    StorageInfo info(2);
    EXPECT_FALSE(ovPackage::readFromFile(font, path, true, &info, nullptr));
    EXPECT_FALSE(ovPackage::hasInstaceFor(old));
    EXPECT_EQ(font.getTsPackage(), nullptr) << "the reset stays although the file was refused";
    // The font no longer holds the old package after the reset, so the test has to free it, and
    // only after the checks above.
    delete old;
    QFile::remove(path);
}

} // namespace
