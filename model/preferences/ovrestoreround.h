// Scoped switches of the process-wide rounding preference.
#pragma once

// Holds the strong-round preference at a value for its own lifetime and puts the saved value back
// when it ends, also when the guarded work throws. The preference is a plain global read by every
// node edit: changing it from a worker thread would race with the editor, so a guard made off the
// main thread changes nothing (and says so once in the log).
class ovRestoreRound {
public:
    explicit ovRestoreRound(bool value = false);
    ~ovRestoreRound();
    ovRestoreRound(const ovRestoreRound&) = delete;
    ovRestoreRound& operator=(const ovRestoreRound&) = delete;

    // Whether this guard changed the preference (false off the main thread).
    bool active() const { return m_active; }

    // The thread the guards may run on: the application's thread, or the first thread that asks
    // when there is no application object (command-line tools, tests).
    static bool onMainThread();

private:
    bool m_saved = false;
    bool m_active = false;
};
