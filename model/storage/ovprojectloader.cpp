/*
 * Opens projects and restores window layouts by handing the work to the single host kept in a
 * process-wide slot. Each operation looks the host up when it is called, so an existing loader
 * picks up a host registered later.
 */
#include "model/storage/ovprojectloader.h"

#include "model/storage/ovprojecthost.h"
#include "model/preferences/ovpreferences.h"

#include <QSettings>

namespace {

ovProjectHost*& hostSlot()
{
    // A function-local static is initialised on first use, so static initialisers elsewhere can
    // already register a host.
    static ovProjectHost* host = nullptr;
    return host;
}

} // namespace

ovProjectHost* ovProjectHost::instance() { return hostSlot(); }

void ovProjectHost::setInstance(ovProjectHost* host) { hostSlot() = host; }

const char* const ovProjectLoader::kStateKey = "window.state";

ovProjectLoader::ovProjectLoader(const ovObject& workspace, YRestoredWindowProvider* provider)
    : m_workspace(workspace), m_provider(provider)
{
    m_workspace.setWeakRef(true);
}

bool ovProjectLoader::loadProject(const QString& path)
{
    ovProjectHost* host = ovProjectHost::instance();
    if (!host)
        return false;
    host->closeAllWindows();
    host->closeAllDocks();
    host->closeProject(m_workspace);
    const bool ok = host->readProject(m_workspace, path);
    // After a failed read the old project is already closed and updates are not unblocked.
    if (ok)
        host->unblockUpdate(m_workspace);
    return ok;
}

void ovProjectLoader::restoreState(bool intoMainFrame)
{
    QSettings settings;
    restoreState(settings.value(QLatin1String(kStateKey), QString()).toString(), intoMainFrame);
}

void ovProjectLoader::restoreState(const QString& state, bool intoMainFrame)
{
    ovProjectHost* host = ovProjectHost::instance();
    if (state.isEmpty() || !host)
        return;
    // The layout is tabless exactly when the general tabs preference is 0.
    host->setState(state, m_provider, intoMainFrame, ovPreferences::generalTabs() == 0);
}

YToolbar* ovProjectLoader::toolbar() const
{
    ovProjectHost* host = ovProjectHost::instance();
    return host ? host->firstToolbar() : nullptr;
}
