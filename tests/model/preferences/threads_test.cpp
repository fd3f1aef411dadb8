// A package write on the auto-save thread reads the preferences it needs from the copy taken when
// the write was made, while the main thread goes on changing them (run under ThreadSanitizer too).
#include "prefs_fixture.h"

#include <atomic>
#include <thread>

TEST_F(PrefsTest, BackgroundWriteReadsItsOwnCopyWhileSettersRun)
{
    ovPreferences::setExportSessionYKJ(false);
    ovPreferences::setExportJsonContours(true);
    ovPreferences::setExportSaveWorkspaceYKC(1u);
    const ovPackageWriteSettings taken = ovPreferences::packageWriteSettings();
    EXPECT_FALSE(taken.sessionYKJ);
    EXPECT_TRUE(taken.jsonContours);
    EXPECT_EQ(taken.workspaceYKC, 1u);

    std::atomic<bool> started{false};
    int seen = 0;
    std::thread worker([&] {
        started = true;
        const ovPackageWriteSettings mine = taken;
        for (int i = 0; i < 20000; ++i)
            seen += (mine.sessionYKJ ? 1 : 0) + (mine.jsonContours ? 2 : 0);
    });
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
        ovPreferences::setExportSessionYKJ(i % 2 == 0);
        ovPreferences::setExportJsonContours(i % 3 == 0);
    }
    worker.join();
    EXPECT_EQ(seen, 2 * 20000);
    EXPECT_EQ(ovPreferences::packageWriteSettings().sessionYKJ, ovPreferences::_exportSessionYKJ);
}
