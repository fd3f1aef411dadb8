// Projects: the project record, opening a project through the windows host (its steps in order,
// the layout restored only when one was saved), and the preparation of a project write (its
// folder, root element, canvases and progress units).
#include "model/storage/ovproject.h"
#include "model/storage/ovprojecthost.h"
#include "model/storage/ovprojectloader.h"
#include "model/storage/ovprojectwriterthread.h"
#include "model/preferences/ovpreferences.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

// Runs the project loader and the project writer against a host that records instead of touching
// windows. The overrides on the load and restore path append a line to `calls`, so one list
// comparison checks both which steps ran and their order, while the canvas queries answer from
// `canvasList` and `live`. The installed host is a static instance shared by loader and writer:
// each test that needs windows installs the fixture's host itself, and code before that point sees
// none. Settings are shared as well, so the fixture clears the saved layout around each test.
class RecordingHost : public ovProjectHost {
public:
    void closeAllWindows() override { calls << "closeAllWindows"; }
    void closeAllDocks() override { calls << "closeAllDocks"; }
    void closeProject(const ovObject&) override { calls << "closeProject"; }
    // The call is recorded before the result is returned, so a read made to fail through
    // `readResult` still leaves its entry.
    bool readProject(const ovObject&, const QString& path) override
    {
        calls << "readProject " + path;
        return readResult;
    }
    void unblockUpdate(const ovObject&) override { calls << "unblockUpdate"; }
    void setState(const QString& state, YRestoredWindowProvider* provider, bool intoMainFrame, bool tabless) override
    {
        // The flags print as 1 or 0 and the provider only as present or not, giving for example
        // "setState layout-1 none 1 0" for a restore into the main frame with tabs.
        calls << QStringLiteral("setState %1 %2 %3 %4")
                     .arg(state)
                     .arg(provider ? "provider" : "none")
                     .arg(intoMainFrame)
                     .arg(tabless);
    }
    YToolbar* firstToolbar() override { return nullptr; }
    QList<ovObject> canvases(const ovObject&) override { return canvasList; }
    bool hasLiveProducer(const ovObject& canvas) override { return live.contains(canvas.identity()); }

    QStringList calls;
    bool readResult = true;
    QList<ovObject> canvasList;
    QSet<unsigned long long> live;
};

// Installs a host for one test and takes it away again.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.isValid());
        // setPath affects only QSettings objects built later, so it must come before the first one
        // here. On Windows and macOS it does nothing for the native format, and there removing the
        // key is what gives the test a clean start.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings().remove(QLatin1String(ovProjectLoader::kStateKey));
    }
    void TearDown() override
    {
        // The host is a member of the fixture and dies with it, so the static pointer must be
        // cleared first; gtest runs TearDown before the destructor.
        ovProjectHost::setInstance(nullptr);
        QSettings().remove(QLatin1String(ovProjectLoader::kStateKey));
    }
    QTemporaryDir m_settings;
    RecordingHost host;
};

} // namespace

TEST_F(ProjectTest, ProjectKeepsNameAndLocation)
{
    ovProject p(QStringLiteral("Book"), QStringLiteral("/fonts/book.kvt"));
    EXPECT_EQ(p.projectName(), QStringLiteral("Book"));
    EXPECT_EQ(p.projectUri(), QStringLiteral("/fonts/book.kvt"));
    EXPECT_EQ(p.type(), 0);
    // Three ways to have no name follow: a live project without values, a handle without an
    // object, and an object of another kind. Each must give an empty string.
    const ovProject blank(ovProject::createInstance());
    ASSERT_TRUE(blank.isLive());
    EXPECT_TRUE(blank.projectName().isEmpty());
    EXPECT_TRUE(blank.projectUri().isEmpty());
    EXPECT_TRUE(ovProject().projectName().isEmpty());
    const ovProject other(ovObject(new ObjectImpl));
    EXPECT_TRUE(other.projectName().isEmpty()) << "a plain object is no project";
}

TEST_F(ProjectTest, LoadingClosesTheWindowsThenReads)
{
    const ovObject workspace(new ObjectImpl);
    ovProjectLoader loader(workspace, nullptr);
    EXPECT_FALSE(loader.loadProject(QStringLiteral("/p.kvt"))) << "without windows no project is read";
    EXPECT_EQ(loader.toolbar(), nullptr);
    // The loader was built before this host was installed, so the load below succeeds only if the
    // instance is looked up at the time of the call.
    ovProjectHost::setInstance(&host);
    EXPECT_TRUE(loader.loadProject(QStringLiteral("/p.kvt")));
    EXPECT_EQ(host.calls, (QStringList{"closeAllWindows", "closeAllDocks", "closeProject", "readProject /p.kvt",
                                       "unblockUpdate"}));
    // Without clearing, the entries of the first load would stay in front of those of the second.
    host.calls.clear();
    host.readResult = false;
    EXPECT_FALSE(loader.loadProject(QStringLiteral("/q.kvt")));
    // After a successful read unblockUpdate is the last entry, so finding readProject last shows
    // that the load stopped there.
    EXPECT_EQ(host.calls.last(), QStringLiteral("readProject /q.kvt")) << "a failed read unblocks nothing";
    EXPECT_EQ(loader.toolbar(), nullptr);
}

TEST_F(ProjectTest, LayoutRestoredOnlyWhenSaved)
{
    ovProjectHost::setInstance(&host);
    ovProjectLoader loader(ovObject(new ObjectImpl), nullptr);
    // The form with one argument takes the layout from the settings, where SetUp removed it; the
    // other form is handed its layout, here an empty one.
    loader.restoreState(true);
    loader.restoreState(QString(), false);
    EXPECT_TRUE(host.calls.isEmpty()) << "no saved layout leaves the windows alone";
    QSettings().setValue(QLatin1String(ovProjectLoader::kStateKey), QStringLiteral("layout-1"));
    // The expected text follows the current preference instead of a fixed value: generalTabs() of
    // 0 gives a last field of 1, any other value gives 0.
    const bool tabless = ovPreferences::generalTabs() == 0;
    loader.restoreState(true);
    loader.restoreState(QStringLiteral("layout-2"), false);
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("setState layout-1 none 1 %1").arg(tabless),
                                       QStringLiteral("setState layout-2 none 0 %1").arg(tabless)}));
}

TEST_F(ProjectTest, LoaderHoldsNoReferenceToTheWorkspace)
{
    ovObject workspace(new ObjectImpl);
    const unsigned long long id = workspace.identity();
    ovProjectLoader loader(workspace, nullptr);
    // This drops the only handle the test holds. A counted handle inside the loader would keep the
    // object findable under its identity.
    workspace = ovObject();
    EXPECT_EQ(ObjectImpl::lookup(id), nullptr) << "the loader kept the workspace alive";
}

TEST_F(ProjectTest, WriterPreparesFolderDocumentAndCanvases)
{
    QTemporaryDir root;
    const QString existing = root.path() + "/kept";
    ASSERT_TRUE(QDir().mkpath(existing));
    // The marker shows that init neither empties nor recreates a folder that is already there.
    QFile marker(existing + "/marker");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ovProjectWriterThread writer;
    ASSERT_TRUE(writer.init(existing, {nullptr, nullptr, nullptr}, QStringLiteral("Book"), ovObject(),
                            ovBlockPackageWriter::Json));
    EXPECT_TRUE(QFile::exists(existing + "/marker")) << "an existing folder stays as it is";
    // Each font counts as 100 units, and a null entry counts too: 3 x 100 = 300.
    EXPECT_EQ(writer.total(), 300);
    EXPECT_EQ(writer.done(), 0);
    EXPECT_EQ(writer.storage().mode, 2);
    EXPECT_EQ(writer.storage().formatVersion, 8);
    EXPECT_EQ(writer.format(), ovBlockPackageWriter::Json);
    EXPECT_TRUE(writer.document().toString(1).contains(QLatin1String("<project")));
    EXPECT_TRUE(writer.canvases().isEmpty()) << "no host, no canvases";

    const QString nested = root.path() + "/a/b/c";
    ovObject shown(new ObjectImpl), gone(new ObjectImpl);
    // Both canvases are listed, but only the identity of `shown` is in `live`, so one of the two
    // must remain.
    host.canvasList = {shown, gone};
    host.live = {shown.identity()};
    ovProjectHost::setInstance(&host);
    ovProjectWriterThread second;
    ASSERT_TRUE(second.init(nested, {}, QString(), ovObject(), ovBlockPackageWriter::Binary));
    EXPECT_TRUE(QFileInfo(nested).isDir()) << "missing folders are made";
    ASSERT_EQ(second.canvases().size(), 1);
    EXPECT_TRUE(second.canvases().front() == shown) << "a canvas without a live producer is left out";

    // A directory can be made neither in place of a plain file nor below one, so both calls must
    // report failure through their result.
    QFile blocker(root.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ovProjectWriterThread third;
    EXPECT_FALSE(third.init(root.path() + "/file", {}, QString(), ovObject(), ovBlockPackageWriter::Binary))
        << "a file where the folder should be";
    EXPECT_FALSE(third.init(root.path() + "/file/below", {}, QString(), ovObject(), ovBlockPackageWriter::Binary));
}

// Progress: at most one signal per 100 ms; the whole write's percentage, truncated.
TEST_F(ProjectTest, WriterProgressIsThrottledAndTruncated)
{
    QTemporaryDir root;
    ovProjectWriterThread writer;
    QList<int> spy;
    // A lambda connected without a receiver object is called directly, so the list is filled
    // before _on_package_progress returns and no event loop is needed.
    QObject::connect(&writer, &ovProjectWriterThread::projectWriterProgress, [&](int p) { spy << p; });
    writer._on_package_progress(50);
    EXPECT_EQ(spy.count(), 0) << "not prepared";
    ASSERT_TRUE(writer.init(root.path(), {nullptr, nullptr, nullptr}, QString(), ovObject(), ovBlockPackageWriter::Binary));
    writer._on_package_progress(50);
    EXPECT_EQ(spy.count(), 0) << "within 100 ms of the start";
    // The wait must exceed the 100 ms limit, which has been running since init; a shorter one
    // would let the next call be swallowed.
    QThread::msleep(120);
    writer._on_package_progress(50);
    ASSERT_EQ(spy.count(), 1);
    // 50 * 100 / 300 is 16.67, cut to 16.
    EXPECT_EQ(spy.at(0), 16) << "50 of 300 units";
    writer._on_package_progress(99);
    EXPECT_EQ(spy.count(), 1) << "the timer started again";
    QThread::msleep(120);
    writer._on_package_progress(299);
    ASSERT_EQ(spy.count(), 2);
    // 299 * 100 / 300 is 99.67; rounding would show 100 with a unit still to go.
    EXPECT_EQ(spy.at(1), 99);

    ovProjectWriterThread empty;
    ASSERT_TRUE(empty.init(root.path(), {}, QString(), ovObject(), ovBlockPackageWriter::Binary));
    QList<int> none;
    QObject::connect(&empty, &ovProjectWriterThread::projectWriterProgress, [&](int p) { none << p; });
    // With the time limit passed, silence can come only from the total of 0, which also could not
    // serve as a divisor.
    QThread::msleep(120);
    empty._on_package_progress(10);
    EXPECT_EQ(none.count(), 0) << "no fonts, no units to report";
}
