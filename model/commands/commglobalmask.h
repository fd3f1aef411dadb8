// Undoable edits of a master's global mask: shapes added to it, or the mask emptied.
#pragma once

#include "model/object/ovcommand.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"

#include <QList>
#include <QString>

#include <functional>

class GlobalMaskCommandImpl : public CommandImpl {
public:
    GlobalMaskCommandImpl(const ovPackage& font, const QString& master);
    // The mask history lives with the font's masters container.
    void checkInitHistoryState(unsigned int index) override;

    ovPackage font;
    QList<ovShape> previous;
    QString master;

protected:
    // The command's master current around a step; the mask made first when asked and missing.
    void onMask(bool create, const std::function<void(const ovLayer&)>& step) const;
    void restorePrevious() const;
};

class commSetGlobalMaskImpl : public GlobalMaskCommandImpl {
public:
    commSetGlobalMaskImpl(const ovPackage& font, const QList<ovShape>& shapes, const QString& master)
        : GlobalMaskCommandImpl(font, master), shapes(shapes)
    {
    }
    void redo() override;
    void undo() override;

    QList<ovShape> shapes;
};

class commClearGlobalMaskImpl : public GlobalMaskCommandImpl {
public:
    using GlobalMaskCommandImpl::GlobalMaskCommandImpl;
    void redo() override;
    void undo() override;
};

class commSetGlobalMask : public ovCommand {
public:
    commSetGlobalMask(const ovPackage& font, const QList<ovShape>& shapes, const QString& master);
};

class commClearGlobalMask : public ovCommand {
public:
    commClearGlobalMask(const ovPackage& font, const QString& master);
};
