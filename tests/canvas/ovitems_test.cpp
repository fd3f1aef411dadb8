// The change-notification hub: coalescing, activation rules, recent files, cursors, the signal
// catalogue and the path from a model notice to the history controller.
#include "canvas/ovitems.h"
#include "model/object/historycontrollerimpl.h"

#include <QFile>
#include <QMetaMethod>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test starts without a hub, as the old one is released here, and hub() asks for the instance
// anew each time, so it also works after a test has released the hub itself.
class HubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovItems::release();
        // This flag is static and outlives the hub; left true by one test, it would make the next
        // one lose its activation notices.
        ovItems::_ignore_glyph_activation = false;
        ovGlyph::clearUpdateTsGlyphs();
    }
    ovItems* hub() { return ovItems::instance(); }
};

ovGlyphInfo liveGlyph()
{
    // The static object keeps the implementation alive for the whole run, and each call returns
    // info on that same object. A default ovGlyphInfo stands for no glyph instead, as the
    // deactivation test shows.
    static ovObject impl(new ObjectImpl);
    return ovGlyphInfo(impl);
}

TEST_F(HubTest, BurstOfNodeSelectionsGivesOneNotice)
{
    QSignalSpy nodes(hub(), SIGNAL(nodesSelected(QList<ovNodeInfo>)));
    QSignalSpy selection(hub(), SIGNAL(selectionChanged()));
    QSignalSpy guides(hub(), SIGNAL(signalGuidelinesSelected(QList<ovGuideLine>)));
    for (int i = 0; i < 10; ++i)
        ovItems::notifyNodesSelected(QList<ovNodeInfo>() << ovNodeInfo() << ovNodeInfo());
    ovItems::notifyGuidelinesSelected({});
    // Nothing may go out before the timers run: the notices are only queued.
    EXPECT_EQ(nodes.count(), 0);
    hub()->fireTimersForTest();
    // The second firing must not send anything again, so the counts below stay at 1. One
    // selectionChanged covers both the nodes and the guidelines.
    hub()->fireTimersForTest();
    EXPECT_EQ(nodes.count(), 1);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(guides.count(), 1);
}

TEST_F(HubTest, GlyphChangesCoalesceBySize)
{
    QSignalSpy one(hub(), SIGNAL(tsGlyphChanged(ulong)));
    QSignalSpy many(hub(), SIGNAL(tsGlyphsChanged(QSet<uint32_t>)));
    int lastSetSize = -1;
    // Keeps the size of the last set sent, which is compared with the number of distinct ids
    // below.
    QObject::connect(hub(), &ovItems::tsGlyphsChanged, [&](const QSet<uint32_t>& ids) { lastSetSize = ids.size(); });
    struct {
        int count;
        int ones, manys;
        // Each row gives the number of ids, the expected single and set signals, and the id in the
        // single one. One id is sent by itself, 2 to 64 go as a set, and 65 collapse into a single
        // signal with id 0.
        unsigned long first;
    } cases[] = {{1, 1, 0, 7}, {2, 0, 1, 0}, {64, 0, 1, 0}, {65, 1, 0, 0}};
    for (const auto& c : cases) {
        one.clear();
        many.clear();
        for (int i = 0; i < c.count; ++i) {
            // Each id is reported twice, so that the test fails if duplicates are counted: 64 ids
            // reported 128 times must still give a set of 64.
            ovItems::notifyGlyphChanged(7 + i);
            ovItems::notifyGlyphChanged(7 + i);
        }
        hub()->fireTimersForTest();
        EXPECT_EQ(one.count(), c.ones) << c.count;
        EXPECT_EQ(many.count(), c.manys) << c.count;
        if (c.ones)
            EXPECT_EQ(one.at(0).at(0).toULongLong(), c.first) << c.count;
        if (c.manys)
            EXPECT_EQ(lastSetSize, c.count);
    }
    one.clear();
    // Id 0 goes out at once, without the timers being fired.
    ovItems::notifyGlyphChanged(0);
    EXPECT_EQ(one.count(), 1);
    EXPECT_EQ(one.at(0).at(0).toULongLong(), 0u);
    one.clear();
    many.clear();
    // The list form is also immediate. The empty list sends nothing, {3} a single signal and {3,
    // 4} a set, which makes one of each.
    ovItems::notifyGlyphsChanged({});
    ovItems::notifyGlyphsChanged({3});
    ovItems::notifyGlyphsChanged({3, 4});
    EXPECT_EQ(one.count(), 1);
    EXPECT_EQ(many.count(), 1);
}

TEST_F(HubTest, DeactivationFollowedByActivationSendsNoDelayedNotice)
{
    QSignalSpy deact(hub(), SIGNAL(glyphDeactivated()));
    QSignalSpy activating(hub(), SIGNAL(glyphActivating(ovGlyphInfo)));
    QSignalSpy activated(hub(), SIGNAL(glyphActivated(ovGlyphInfo)));
    // Passing false leaves the notice waiting for the timer, and the activation that follows must
    // cancel it.
    ovItems::notifyGlyphDeactivated(false);
    ovItems::notifyGlyphActivated(liveGlyph());
    hub()->fireTimersForTest();
    EXPECT_EQ(deact.count(), 0);
    EXPECT_EQ(activating.count(), 1);
    EXPECT_EQ(activated.count(), 1);

    // Passing true sends a notice immediately and another when the timers fire, hence 1 and then
    // 2.
    ovItems::notifyGlyphDeactivated(true);
    EXPECT_EQ(deact.count(), 1);
    hub()->fireTimersForTest();
    EXPECT_EQ(deact.count(), 2);

    // Activating an empty glyph counts as a deactivation: the count rises to 3 without a timer,
    // and glyphActivated stays at 1.
    ovItems::notifyGlyphActivated(ovGlyphInfo());
    EXPECT_EQ(deact.count(), 3);
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(HubTest, IgnoredActivationNoticesAreDropped)
{
    QSignalSpy deact(hub(), SIGNAL(glyphDeactivated()));
    QSignalSpy activated(hub(), SIGNAL(glyphActivated(ovGlyphInfo)));
    // Queued while the flag is still off. The flag is on when the timers fire, so this earlier
    // notice must be lost as well as the two that follow.
    ovItems::notifyGlyphDeactivated(false);
    ovItems::_ignore_glyph_activation = true;
    ovItems::notifyGlyphActivated(liveGlyph());
    ovItems::notifyGlyphDeactivated(true);
    hub()->fireTimersForTest();
    // Reset before the checks, since the flag is shared by all hubs.
    ovItems::_ignore_glyph_activation = false;
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(deact.count(), 0);
}

TEST_F(HubTest, RecentFilesInAnIniStore)
{
    QTemporaryDir dir;
    // Points the default settings to an INI store in the temporary directory, so the test neither
    // reads nor changes the recent files of the user running it.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QSignalSpy changed(hub(), SIGNAL(recentFilesChanged()));
    hub()->clearRecentFiles("recentFiles");
    QStringList existing;
    for (int i = 0; i < 25; ++i) {
        QString path = dir.path() + QString("/f%1.ykc").arg(i);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        existing << path;
        hub()->appendRecentFile("recentFiles", path);
    }
    // This path is already stored, so it must move to the front and not appear twice.
    hub()->appendRecentFile("recentFiles", existing[10]);
    QStringList stored = QSettings().value("recentFiles").toStringList();
    // 25 files were added, but the list holds 23 at most.
    EXPECT_EQ(stored.size(), 23);
    EXPECT_EQ(stored.first(), existing[10]);
    EXPECT_EQ(stored.count(existing[10]), 1);
    // One notice for the clearing, 25 for the files and one for the repeated path make 27.
    EXPECT_EQ(changed.count(), 27);

    hub()->clearRecentFiles("recentProjects");
    // This file is never created, so building the list must leave it out. The resource path below
    // stays, and the newest entry comes first.
    hub()->appendRecentFile("recentProjects", dir.path() + "/gone.ykc");
    hub()->appendRecentFile("recentProjects", ":/resource.ykc");
    hub()->appendRecentFile("recentProjects", existing[0]);
    QStringList list;
    EXPECT_TRUE(hub()->buildRecentList("recentProjects", list));
    EXPECT_EQ(list, (QStringList{existing[0], ":/resource.ykc"}));
    // Called again with the list already filled: the size stays 2, so the old content is replaced
    // and not added to.
    hub()->buildRecentList("recentProjects", list);
    EXPECT_EQ(list.size(), 2);
    hub()->clearRecentFiles("recentProjects");
    hub()->appendRecentFile("recentProjects", dir.path() + "/gone.ykc");
    QStringList empty;
    // With a missing file as the sole entry nothing remains, and the result is false.
    EXPECT_FALSE(hub()->buildRecentList("recentProjects", empty));
}

TEST_F(HubTest, CursorTable)
{
    unsigned int a = hub()->getCursorId("/nonexistent/cursor.png", 1, 2);
    // The same path and hot spot give the same id, even though the image can't be loaded. Ids
    // start at 1, because 0 stands for the arrow; the largest 32-bit value stands for the blank
    // cursor.
    EXPECT_EQ(hub()->getCursorId("/nonexistent/cursor.png", 1, 2), a);
    EXPECT_GE(a, 1u);
    EXPECT_EQ(hub()->getCursor(0).shape(), Qt::ArrowCursor);
    EXPECT_EQ(hub()->getCursor(0xFFFFFFFFu).shape(), Qt::BlankCursor);
}

TEST_F(HubTest, CursorAndToolRequestsReachTheWorkspaceWhenOneIsInstalled)
{
    struct Workspace : ovItems::WorkspaceRequests {
        QStringList calls;
        void setCursor(unsigned int id) override { calls << QString("cursor %1").arg(id); }
        void resetToolCursor() override { calls << "reset"; }
        void restoreTool() override { calls << "restore"; }
    } workspace;
    // No workspace is installed yet, so these two requests must go nowhere; the expected list
    // holds just the three made after it.
    hub()->setCursor(3);
    hub()->restoreTool();
    ovItems::setWorkspaceRequests(&workspace);
    hub()->setCursor(3);
    hub()->resetToolCursor();
    hub()->restoreTool();
    // The workspace is a local object, so the hub must let go of it before the test ends.
    ovItems::setWorkspaceRequests(nullptr);
    EXPECT_EQ(workspace.calls, (QStringList{"cursor 3", "reset", "restore"}));
    QSignalSpy font(hub(), SIGNAL(fontSelectedID(uint32_t)));
    QSignalSpy mode(hub(), SIGNAL(signalEditModeChanged(ovTextBlock)));
    ovItems::notifyFontSelected(4);
    ovItems::notifyTextBlockItemActivated(ovTextBlockItem(), true);
    EXPECT_EQ(font.count(), 1);
    EXPECT_EQ(mode.count(), 1);
}

TEST_F(HubTest, ParameterNames)
{
    ovObject o(new ObjectImpl);
    o.setName("a");
    QSignalSpy props(hub(), SIGNAL(propertiesChanged(ovObject)));
    // Setting the name it already has reports no change. The real change returns true, yet no
    // propertiesChanged has been sent by the time of the check.
    EXPECT_FALSE(hub()->setParameterName(o, "a"));
    EXPECT_TRUE(hub()->setParameterName(o, "b"));
    EXPECT_EQ(o.name(), QString("b"));
    EXPECT_EQ(props.count(), 0);
}

TEST_F(HubTest, AModelNoticeBeforeAnyHubReachesTheHistory)
{
    ovItems::release();
    // Registers while no hub exists; the model notice below must then create one and add one step
    // to the history.
    ovItems::registerWithModel();
    // The history controller is not reset between tests, so the checks compare with its count at
    // this point and not with zero.
    const unsigned int before = HistoryControllerImpl::instance()->historyCounter();
    ovObject edited(new ObjectImpl);
    ovNotices::instance()->noticeChangesApplied("Move nodes", edited, false);
    EXPECT_TRUE(ovItems::hasInstance());
    EXPECT_EQ(HistoryControllerImpl::instance()->historyCounter(), before + 1);
    // An action over something that is not a font records nothing.
    ovItems::notifyChangesAppliedToObjects("Delete glyphs", edited, {edited});
    EXPECT_EQ(HistoryControllerImpl::instance()->historyCounter(), before + 1);

    ovItems::release();
    // Unlike the model notice, this one must not bring a hub into being.
    ovItems::notifyHistoryChanged();
    EXPECT_FALSE(ovItems::hasInstance());

    // A hub made after the release must be connected to the changes controller again, so that the
    // edit action is seen to start and finish.
    emit hub()->editActionStarted();
    EXPECT_TRUE(ovChangesController::instance()->editActionRunning());
    emit hub()->editActionFinished();
    EXPECT_FALSE(ovChangesController::instance()->editActionRunning());
}

TEST_F(HubTest, ChangesAppliedOverloadsAreSeparate)
{
    QSignalSpy plain(hub(), SIGNAL(changesApplied()));
    QSignalSpy titled(hub(), SIGNAL(changesApplied(QString,ovObject)));
    QSignalSpy listed(hub(), SIGNAL(changesApplied(QString,QList<ovObject>)));
    // The argument types choose the overload; the spies name their full signatures, so a signal
    // reaching the wrong one would show up in its count.
    emit hub()->changesApplied(QString("x"), ovObject());
    EXPECT_EQ(plain.count(), 0);
    EXPECT_EQ(titled.count(), 1);
    EXPECT_EQ(listed.count(), 0);
}

// Parameter names dropped, the way the program writes its string signatures.
QByteArray bareSignature(const QString& declared)
{
    int open = declared.indexOf('(');
    QString name = declared.left(open);
    // Drops both brackets: for "f(int a)" open is 1 and the size 8, so five characters from
    // position 2 give "int a".
    QString args = declared.mid(open + 1, declared.size() - open - 2);
    QStringList parts;
    int depth = 0;
    QString cur;
    for (QChar c : args) {
        if (c == '<')
            ++depth;
        if (c == '>')
            --depth;
        // A comma splits just outside angle brackets, so "QMap<int,int> m, int n" gives two
        // parameters and not three.
        if (c == ',' && depth == 0) {
            parts << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last parameter has no comma after it and is added here; an empty argument list adds
    // nothing and gives "f()".
    if (!cur.trimmed().isEmpty())
        parts << cur.trimmed();
    for (QString& p : parts) {
        int space = p.lastIndexOf(' ');
        // Cuts the last word as the parameter's name: "const QString& s" becomes "const QString&".
        // A type ending in *, & or > has no name to cut, and "unsigned int" stays whole because
        // just "unsigned" would be left.
        if (space > 0 && !p.endsWith('*') && !p.endsWith('&') && !p.endsWith('>')) {
            QString head = p.left(space).trimmed();
            if (head != "const" && head != "unsigned")
                p = head;
        }
    }
    // Qt's normal form turns a const reference into the plain type, as the meta-object stores it,
    // so the strings can be compared directly.
    return QMetaObject::normalizedSignature((name + "(" + parts.join(",") + ")").toLatin1().constData());
}

TEST(HubCatalogue, EverySignalOfTheTableInOrderAndNothingElse)
{
    QFile f(ORVANTA_DATA_DIR "/canvas/hub_signals.tsv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QPair<QString, QByteArray>> table;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QList<QByteArray> cols = line.split('\t');
        table.append({QString::fromUtf8(cols[0]), bareSignature(QString::fromUtf8(cols[1]))});
    }
    ASSERT_EQ(table.size(), 295);
    const QMetaObject& mo = ovItems::staticMetaObject;
    int signalCount = 0, slotCount = 0;
    // Starting at methodOffset leaves out the signals and slots inherited from base classes.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        QMetaMethod m = mo.method(i);
        if (m.methodType() == QMetaMethod::Signal) {
            // Stops the test before a surplus signal could read past the end of the table.
            ASSERT_LT(signalCount, table.size());
            EXPECT_EQ(m.methodSignature().toStdString(), table[signalCount].second.toStdString());
            ++signalCount;
        } else if (m.methodType() == QMetaMethod::Slot) {
            ++slotCount;
        } else {
            // Any method that is neither signal nor slot fails the test, so an invokable method
            // can't slip into the class unnoticed.
            ADD_FAILURE() << m.methodSignature().constData();
        }
    }
    EXPECT_EQ(signalCount, 295);
    EXPECT_EQ(slotCount, 5);
    // stop() takes no arguments, so a signal of any signature can be connected to it.
    QTimer receiver;
    QString lastGroup;
    ovItems* hub = ovItems::instance();
    for (const auto& row : table) {
        EXPECT_GE(mo.indexOfSignal(row.second.constData()), 0) << row.second.constData();
        // One connection is tried whenever the group column changes, while the lookup above covers
        // every row.
        if (row.first != lastGroup) {
            lastGroup = row.first;
            // The leading 2 is the code that the SIGNAL macro puts before a signature; the string
            // form of connect needs it.
            QByteArray sig = "2" + row.second;
            EXPECT_TRUE(QObject::connect(hub, sig.constData(), &receiver, SLOT(stop()))) << row.second.constData();
        }
    }
    // Qt compares signatures as text, so these type names must stay spelled this way: a typedef
    // replaced by its underlying type would break string-based connections.
    for (const char* s : {"tsGlyphsChanged(QSet<uint32_t>)", "auditHovered(objId)", "signalCanvasResized(objId)", "fontSelectedID(uint32_t)"})
        EXPECT_GE(mo.indexOfSignal(s), 0) << s;
}

} // namespace
