/*
 * Writes and reads the blocks of two small model objects, applies commands to one of them and
 * turns a glyph into comparable bytes. Writer and reader of a block share tag numbers, so a tag
 * must change on both sides together. The commands share one static trace and one broken counter,
 * which nothing here resets.
 */
#include "histtoy.h"

#include "model/storage/blockwriterykc.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

namespace modeltest {

int PushCommand::broken = 0;
QStringList PushCommand::trace;

void HistToy::writeDataBlock(BlockWriter& w)
{
    w.appendValue(-7, label, QString());
    // An empty map writes no entry; reading clears the fields first, so a missing entry comes back
    // as empty.
    if (!props.isEmpty())
        w.writeVariantDict(160, props);
    w.appendObject(15, list);
}

bool HistToy::readDataBlock(BlockReader& r)
{
    label.clear();
    props.clear();
    list = ovObject();
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        case -7: r.readValue(label); break;
        case 160: {
            QVariant v;
            if (!r.readVariantDict(v))
                return false;
            props = v.toMap();
            break;
        }
        case 15: list = r.readObject(); break;
        default: return false;
        }
    }
    return true;
}

void LogImpl::writeDataBlock(BlockWriter& w)
{
    // Each line is an entry of its own under the same tag, so the reader rebuilds the order by
    // appending.
    for (const QString& l : lines)
        w.appendValueNoDefault(-7, l);
}

bool LogImpl::readDataBlock(BlockReader& r)
{
    lines.clear();
    int tag = 0;
    while (r.readTag(tag)) {
        if (tag != -7)
            return false;
        QString l;
        r.readValue(l);
        lines << l;
    }
    return true;
}

void PushCommand::redo()
{
    trace << "redo " + line;
    logOf(log)->lines.append(line);
}

void PushCommand::undo()
{
    trace << "undo " + line;
    QStringList& lines = logOf(log)->lines;
    // On a mismatch the log stays untouched, while the trace still records the undo.
    if (lines.isEmpty() || lines.last() != line)
        ++broken;
    else
        lines.removeLast();
}

ovObject makeToy(const QString& label)
{
    auto* t = new HistToy;
    t->label = label;
    return ovObject(t);
}

HistToy* toy(const ovObject& o) { return dynamic_cast<HistToy*>(o.impl()); }
LogImpl* logOf(const ovObject& o) { return dynamic_cast<LogImpl*>(o.impl()); }
ovCommand pushCommand(const ovObject& log, const QString& line) { return ovCommand(new PushCommand(log, line)); }

QByteArray glyphBytes(const ovGlyph& g, bool withLayerNames)
{
    QByteArray out;
    StorageInfo storage(2);
    {
        // The inner scope destroys the writer before layer text is appended to the same buffer.
        BlockWriterYKC w(&out, &storage, nullptr);
        w.dictCreate(11);
        g.impl()->writeDataBlock(w);
        w.dictClose();
    }
    for (const ovLayer& l : *g.layers(false)) {
        out += "|" + QByteArray::number(l.identity());
        if (withLayerNames)
            out += ":" + l.name().toUtf8();
    }
    return out;
}

} // namespace modeltest
