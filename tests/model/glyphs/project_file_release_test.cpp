// Reading a project file and closing the font gives back every object the read made: nothing
// stays alive in the object registry, the glyph registry or the font registry, whether the read
// finished or stopped at a cut anywhere in the file, in each of the file layouts.
#include "project_file_helpers.h"

#include "model/object/ovchangescontroller.h"
#include "model/glyph/ovglyph.h"
#include "model/storage/ovbinpackagereader.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace projecttest;

namespace {

struct Counts {
    int objects = 0;
    int glyphEntries = 0;
    bool operator==(const Counts& o) const { return objects == o.objects && glyphEntries == o.glyphEntries; }
};

Counts counts() { return {ObjectImpl::liveCount(), ovGlyph::instanceCount()}; }

std::ostream& operator<<(std::ostream& os, const Counts& c)
{
    return os << c.objects << " objects, " << c.glyphEntries << " glyph registry entries";
}

struct ReadResult {
    bool ok = false;
    unsigned int fontId = 0;
    bool fontGone = false;
};

// One read the way the file is opened, then the font closed; everything local is gone on return.
ReadResult readAndClose(const QByteArray& file, bool json)
{
    ReadResult result;
    ovObject weak;
    {
        QByteArray bytes = file;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        StorageInfo info(json ? 5 : 2);
        ovObject font;
        auto* reader = new BINPackageReaderImpl(QStringLiteral("cut"));
        ovObject hold(reader);
        result.ok = reader->readFrom(device, font, &info);
        if (result.ok && font.isLive()) {
            if (PackageImpl* impl = packageImplOf(ovPackage(font)))
                result.fontId = impl->package ? impl->package->id : 0;
            weak = font;
            weak.setWeakRef(true);
            font.release();
        }
        ovChangesController::instance()->clearChanges();
    }
    result.fontGone = weak.isNull();
    return result;
}

struct Layout {
    const char* name;
    bool json;
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class ProjectRelease : public ::testing::TestWithParam<Layout> {
protected:
    static void SetUpTestSuite()
    {
        initStorage();
        ovGlyph::initStaticData();
        OpenedFont f;
        ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", f));
        const QString dir = freshDir("release");
        ASSERT_TRUE(save(f.handle, dir + "/tiny.ykc", ovBlockPackageWriter::Binary));
        ASSERT_TRUE(save(f.handle, dir + "/tiny.ykj", ovBlockPackageWriter::Json));
        files()["tiny.ykc"] = readAll(dir + "/tiny.ykc");
        files()["tiny.ykj"] = readAll(dir + "/tiny.ykj");
        // Format versions 4 and 5 of the older layout, six glyphs with outlines each.
        for (const char* old : {"old-v4.ykc", "old-v5.ykc"})
            files()[old] = readAll(QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/projects/") + QLatin1String(old));
        f.handle.release();
    }
    static void TearDownTestSuite() { ovGlyph::destroyStaticData(); }
    static QMap<QString, QByteArray>& files()
    {
        static QMap<QString, QByteArray> m;
        return m;
    }
    QByteArray file() const { return files().value(QLatin1String(GetParam().name)); }
};

} // namespace

// The fault was a reference that every lookup of the font registry took and never gave back,
// and an entry per glyph left in the glyph registry: each read kept its font alive.
TEST_P(ProjectRelease, ReadingAndClosingTwentyTimesKeepsNothing)
{
    const QByteArray bytes = file();
    ASSERT_FALSE(bytes.isEmpty());
    const bool json = GetParam().json;
    ASSERT_TRUE(readAndClose(bytes, json).ok) << "warm-up read";
    const Counts start = counts();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const ReadResult r = readAndClose(bytes, json);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.fontGone) << "the closed font's object is freed";
        EXPECT_NE(r.fontId, 0u);
        EXPECT_EQ(PackageImpl::registered(r.fontId), nullptr);
        ASSERT_EQ(counts(), start);
    }
}

// A cut anywhere: a read that fails releases what it made (glyphs register themselves while
// they are read), and one that succeeds on a shorter file closes like any other.
TEST_P(ProjectRelease, EveryCutOfTheFileLeavesNothingBehind)
{
    const QByteArray bytes = file();
    ASSERT_FALSE(bytes.isEmpty());
    const bool json = GetParam().json;
    readAndClose(bytes, json);
    const Counts start = counts();
    int failed = 0;
    for (int n = 0; n < bytes.size(); ++n) {
        const ReadResult r = readAndClose(bytes.left(n), json);
        if (!r.ok)
            ++failed;
        ASSERT_EQ(counts(), start) << "after a read of the first " << n << " of " << bytes.size() << " bytes ("
                                   << (r.ok ? "read" : "refused") << ")";
    }
    EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProjectRelease,
                         ::testing::Values(Layout{"tiny.ykc", false}, Layout{"tiny.ykj", true},
                                           Layout{"old-v4.ykc", false}, Layout{"old-v5.ykc", false}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             std::string s = info.param.name;
                             for (char& c : s)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return s;
                         });
