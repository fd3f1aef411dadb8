// Opens a project: the windows are closed, the workspace reads the project file, and a saved
// window layout is restored through the registered host.
#pragma once

#include "model/object/ovobject.h"

#include <QString>

class YRestoredWindowProvider;
class YToolbar;

class ovProjectLoader {
public:
    ovProjectLoader(const ovObject& workspace, YRestoredWindowProvider* provider);

    bool loadProject(const QString& path);
    // The layout kept in the settings under "window.state".
    void restoreState(bool intoMainFrame);
    void restoreState(const QString& state, bool intoMainFrame);
    YToolbar* toolbar() const;

    // The settings key of the saved window layout.
    static const char* const kStateKey;

private:
    // Weak: the loader does not keep the workspace alive.
    ovObject m_workspace;
    YRestoredWindowProvider* m_provider;
};
