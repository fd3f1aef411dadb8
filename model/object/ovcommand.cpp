/*
 * Passes undo and redo from command handles to the objects behind them and combines several
 * commands into one. A handle without a command does nothing and reports no objects, zero flags
 * and false. CommandsImpl runs its children forwards for redo and backwards for undo. It collects
 * their objects once, at construction, so the children must have theirs complete by then.
 */
#include "model/object/ovcommand.h"

ovCommand::ovCommand(CommandImpl* impl) : ovObject(impl) {}

CommandImpl* ovCommand::command() const { return dynamic_cast<CommandImpl*>(impl()); }

void ovCommand::redo() const
{
    if (CommandImpl* c = command())
        c->redo();
}

void ovCommand::undo() const
{
    if (CommandImpl* c = command())
        c->undo();
}

bool ovCommand::updateAutoGlyphs() const
{
    CommandImpl* c = command();
    return c && c->updateAutoGlyphs();
}

QList<ovObject> ovCommand::objects() const
{
    CommandImpl* c = command();
    return c ? c->objects : QList<ovObject>();
}

ovCommand::Flags ovCommand::commandFlags() const
{
    CommandImpl* c = command();
    return c ? c->flags : 0;
}

CommandsImpl::CommandsImpl(const QList<ovCommand>& children, ovCommand::Flags f) : commands(children)
{
    flags = f;
    for (const ovCommand& c : commands)
        objects.append(c.objects());
}

void CommandsImpl::redo()
{
    for (const ovCommand& c : commands)
        c.redo();
}

void CommandsImpl::undo()
{
    // If B was done on top of A's result, B has to be undone before A finds the state it left.
    for (int i = commands.size() - 1; i >= 0; --i)
        commands[i].undo();
}

void CommandsImpl::checkInitHistoryState(unsigned int index)
{
    for (const ovCommand& c : commands)
        if (HistObjectImpl* h = HistObjectImpl::cast(c))
            h->checkInitHistoryState(index);
}

bool CommandsImpl::updateAutoGlyphs()
{
    for (const ovCommand& c : commands)
        if (c.updateAutoGlyphs())
            return true;
    return false;
}

ovCommands::ovCommands(const QList<ovCommand>& commands, ovCommand::Flags flags)
    : ovCommand(new CommandsImpl(commands, flags))
{
}

commNoAction::commNoAction() : ovCommand(new commNoActionImpl) {}
