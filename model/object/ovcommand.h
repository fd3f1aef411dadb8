// Undoable commands: the base every edit command derives from, the compound command and the
// command that does nothing.
#pragma once

#include "model/object/histobjectimpl.h"

#include <QList>

class CommandImpl;

class ovCommand : public ovObject {
public:
    typedef unsigned int Flags;

    ovCommand() = default;
    explicit ovCommand(CommandImpl* impl);
    explicit ovCommand(const ovObject& o) : ovObject(o) {}

    void redo() const;
    void undo() const;
    bool updateAutoGlyphs() const;
    QList<ovObject> objects() const;
    Flags commandFlags() const;

protected:
    CommandImpl* command() const;
};

// A command runs redo() and undo() alternately any number of times, always redo() first, and
// keeps in itself whatever its undo needs. Commands are never written to files.
class CommandImpl : public HistObjectImpl {
public:
    // A command keeps no snapshots of itself; commands whose targets need history forward this.
    void checkInitHistoryState(unsigned int) override {}
    void createHistoryState(unsigned int, unsigned long long, bool) override {}
    using HistObjectImpl::createHistoryState;
    virtual void redo() {}
    virtual void undo() {}
    // True when the font's automatic layers and components must be rebuilt after the command.
    virtual bool updateAutoGlyphs() { return false; }

    // The objects whose state the history records around the command's step.
    QList<ovObject> objects;
    ovCommand::Flags flags = 0;
};

class CommandsImpl : public CommandImpl {
public:
    CommandsImpl(const QList<ovCommand>& commands, ovCommand::Flags flags);
    void redo() override;
    void undo() override;
    void checkInitHistoryState(unsigned int index) override;
    bool updateAutoGlyphs() override;

    QList<ovCommand> commands;
};

class ovCommands : public ovCommand {
public:
    ovCommands(const QList<ovCommand>& commands, ovCommand::Flags flags);
};

class commNoActionImpl : public CommandImpl {};

class commNoAction : public ovCommand {
public:
    commNoAction();
};
