// What a project file keeps of the windows and canvases that show a font. The windows live above
// the model; the application registers one source, taken on the main thread before a save.
#pragma once

#include "model/object/ovobject.h"

#include <QList>
#include <QString>

class BlockWriter;
class ovPackage;

// The workspace record of one font, complete before the write starts, so that a write on the
// auto-save thread touches no window.
struct WorkspaceRecord {
    // The window layout of the font's windows (their properties included), or empty.
    QString layout;
    // The text blocks of the sketch canvas that belong to the font.
    QList<ovObject> textBlocks;
};

class WorkspaceRecordSource {
public:
    virtual ~WorkspaceRecordSource() = default;
    // Called on the main thread; withLayout false leaves the window properties untouched.
    virtual WorkspaceRecord record(const ovPackage& font, bool withLayout) = 0;
    // Writes each canvas that still shows something into the open "canvases" array.
    virtual void writeCanvases(BlockWriter& w, const QList<ovObject>& canvases) = 0;

    // The registered source, or null (no windows: an empty record).
    static WorkspaceRecordSource* instance();
    static void setInstance(WorkspaceRecordSource* source);
};
