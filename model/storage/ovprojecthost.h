// What project reading and writing need of the windows, which live above the model: the
// application registers one host. Without one there are no windows to close or restore, no
// canvases, and reading a project fails.
#pragma once

#include "model/object/ovobject.h"

#include <QList>
#include <QString>

class YRestoredWindowProvider;
class YToolbar;

class ovProjectHost {
public:
    virtual ~ovProjectHost() = default;

    virtual void closeAllWindows() = 0;
    virtual void closeAllDocks() = 0;
    // The workspace's own project operations.
    virtual void closeProject(const ovObject& workspace) = 0;
    virtual bool readProject(const ovObject& workspace, const QString& path) = 0;
    virtual void unblockUpdate(const ovObject& workspace) = 0;
    // The window manager's layout restore, into the main frame window when asked (none otherwise);
    // tabless when the windows are not shown as tabs.
    virtual void setState(const QString& state, YRestoredWindowProvider* provider, bool intoMainFrame,
                          bool tabless) = 0;
    // The first toolbar of the main frame window's dock host; null without either.
    virtual YToolbar* firstToolbar() = 0;
    // The workspace's canvases, and whether a canvas still has a live model producer.
    virtual QList<ovObject> canvases(const ovObject& workspace) = 0;
    virtual bool hasLiveProducer(const ovObject& canvas) = 0;

    static ovProjectHost* instance();
    static void setInstance(ovProjectHost* host);
};
