// Small history objects for the undo tests: a node with text properties and a list of members,
// a plain log object, and a command that pushes a line onto the log.
#pragma once

#include "model/object/objectlistimpl.h"
#include "model/object/ovcommand.h"
#include "model/glyph/ovglyph.h"

#include <QStringList>
#include <QVariantMap>

namespace modeltest {

// Type 59 unless told otherwise: label, a property map and one optional object, which the
// traversal enters.
class HistToy : public HistObjectImpl {
public:
    int type() const override { return kind; }
    void accept(Visitor* v) override { list.accept(v); }
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;

    QString label;
    QVariantMap props;
    ovObject list;
    int kind = 59;
};

// Type 51: a plain object without history; commands change it.
class LogImpl : public ObjectImpl {
public:
    int type() const override { return 51; }
    void writeDataBlock(BlockWriter& w) override;
    bool readDataBlock(BlockReader& r) override;

    QStringList lines;
};

// Pushes a line in redo and takes it off in undo; an undo that does not find its own line on top
// (a wrong order of undo) counts as broken.
class PushCommand : public CommandImpl {
public:
    PushCommand(const ovObject& log, const QString& line) : log(log), line(line) {}
    void redo() override;
    void undo() override;

    ovObject log;
    QString line;
    static int broken;
    static QStringList trace;
};

ovObject makeToy(const QString& label = QString());
HistToy* toy(const ovObject& o);
LogImpl* logOf(const ovObject& o);
ovCommand pushCommand(const ovObject& log, const QString& line);

// The glyph's block as a project file has it, plus which layer objects it holds, in order (with
// their names when asked), so two moments of a glyph's history compare as bytes.
QByteArray glyphBytes(const ovGlyph& g, bool withLayerNames);

} // namespace modeltest
