// Custom tables: their block in the project, the imported tables they start from, and their
// compilation into the font data that generated fonts are written from.
#include "model/storage/blockvalueskip.h"
#include "model/object/ovmodel.h"
#include "model/package/packageimpl.h"
#include "model/object/pyevaluator.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <memory>

namespace {

constexpr int kTagTables = 215;
constexpr int kTagName = -7, kTagXml = -99, kTagFlags = -13, kTagNote = -20, kTagTitle = -8;

void writeText(BlockWriter& w, int tag, const QString& text)
{
    // Empty text leaves no entry in the record. readCustomTable starts from a default record, so a
    // missing tag reads back as the default.
    if (!text.isEmpty())
        w.appendValueNoDefault(tag, text.toUtf8());
}

} // namespace

void PackageImpl::writeCustomTable(const ovCustomTable& t, BlockWriter& w)
{
    w.dictCreate(0);
    writeText(w, kTagName, t.tag);
    writeText(w, kTagXml, t.xml);
    // The flags are stored as a signed int and cast back on reading, which keeps their bits. Zero
    // is given as the default value.
    w.appendValue(kTagFlags, static_cast<int>(t.flags), 0);
    writeText(w, kTagNote, t.note);
    writeText(w, kTagTitle, t.title);
    w.dictClose();
}

void PackageImpl::writeCustomTables(BlockWriter& w)
{
    // The array is closed only if it was opened, so this early return must stay ahead of the loop.
    if (!w.arrayCreate(kTagTables, customTables.size()))
        return;
    for (const ovCustomTable& t : customTables)
        writeCustomTable(t, w);
    w.arrayClose();
}

bool PackageImpl::readCustomTable(ovCustomTable& t, BlockReader& r)
{
    if (!r.dictOpen())
        return false;
    // Reset first, so that nothing the caller's object held before shows through where the record
    // has no entry.
    t = ovCustomTable();
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        switch (tag) {
        case kTagName: r.readValueUTF8(t.tag); break;
        case kTagXml: r.readValueUTF8(t.xml); break;
        case kTagNote: r.readValueUTF8(t.note); break;
        case kTagTitle: r.readValueUTF8(t.title); break;
        case kTagFlags: {
            int flags = 0;
            r.readValue(flags);
            t.flags = static_cast<unsigned int>(flags);
            break;
        }
        default:
            // The rest of the record is stepped over by the close; the record is not taken.
            r.dictClose();
            return false;
        }
    }
    r.dictClose();
    return !r.hasErrorMsg();
}

bool PackageImpl::readCustomTables(BlockReader& r)
{
    customTables.clear();
    if (!r.arrayOpen())
        return false;
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        ovCustomTable t;
        // A refused record, or one without a tag, is skipped as long as another record can be
        // opened after it. If none can, the loop has to stop here, since it might otherwise go
        // round without consuming anything.
        if (readCustomTable(t, r) && !t.tag.isEmpty())
            customTables.append(t);
        else if (!r.canOpenDict())
            break;
    }
    r.arrayClose();
    return true;
}

// Adds the table's bytes as the loaded font holds them. The list stays as it was when there is no
// font or the font has no such table. The bytes are copied with their length, so zero bytes inside
// the table survive.
void PackageImpl::_append_extra_table(QList<ovCustomTable>& list, const QString& tag) const
{
    if (!package || !package->font)
        return;
    auto it = package->font->tables.find(tag.toStdString());
    if (it == package->font->tables.end())
        return;
    ovCustomTable t;
    t.tag = tag;
    t.data = QByteArray(it->second.data(), static_cast<int>(it->second.size()));
    list.append(t);
}

// Gives the 16 bits as two groups of eight, with bold as the lowest bit and italic as the next.
// Bold italic is 1 | 2 = 3, "11" in binary, padded and split into "00000000 00000011".
QString PackageImpl::macStyleText(bool bold, bool italic)
{
    const unsigned word = (bold ? 1u : 0u) | (italic ? 2u : 0u);
    const QString bits = QString::number(word, 2).rightJustified(16, QLatin1Char('0'));
    return bits.left(8) + QLatin1Char(' ') + bits.mid(8);
}

QStringList PackageImpl::store_tables(ts::Package* target)
{
    QStringList leftOut;
    if (!target || !target->font)
        return leftOut;
    // Emptied before the list of enabled tables is looked at, so tables from an earlier run do not
    // linger once the user has switched them all off.
    target->font->tables2.clear();
    // These point into customTables, so that list must not change until the loop at the end is
    // done.
    QList<const ovCustomTable*> enabled;
    for (const ovCustomTable& t : customTables)
        if (t.flags & 1)
            enabled << &t;
    // With nothing enabled no evaluator is created, and a missing interpreter raises no warning.
    if (enabled.isEmpty())
        return leftOut;
    // One evaluator serves all the tables of this run. It stays null without Python, and a null
    // result from create is handled the same way.
    std::unique_ptr<PyEvaluator> evaluator(g_bPythonIsPresent ? PyEvaluator::create(ovCustomTable::kPrologue) : nullptr);
    if (!evaluator) {
        // Generating without the tables the user enabled is not a silent success: each one is
        // named in the warning.
        for (const ovCustomTable* t : enabled)
            leftOut << t->tag;
        if (ovModel* model = ovModel::instance())
            model->signalError(QStringLiteral("Custom tables left out of the generated font (no Python "
                                              "interpreter): %1\n")
                                   .arg(leftOut.join(QStringLiteral(", "))));
        return leftOut;
    }
    const bool bold = target->style && target->style->flags.bold;
    const bool italic = target->style && target->style->flags.italic;
    // Small head and maxp fragments give the compiler the style bits and glyph count of the target
    // font. A target without a style counts as neither bold nor italic.
    const QString head = QStringLiteral("<head><macStyle value=\"%1\"/></head>").arg(macStyleText(bold, italic));
    const QString maxp =
        QStringLiteral("<maxp><numGlyphs value=\"%1\"/></maxp>").arg(static_cast<qulonglong>(target->font->glyphs.size()));
    for (const ovCustomTable* c : enabled) {
        // Compiled on a copy, so the resulting data goes to the target font and the record in
        // customTables keeps what it had.
        ovCustomTable t = *c;
        QString context;
        // A table is never handed a fragment of itself: a custom "maxp" sees only head, a custom
        // "head" sees only maxp, and others see both.
        if (t.tag != QLatin1String("maxp"))
            context += maxp;
        if (t.tag != QLatin1String("head"))
            context += head;
        QString error;
        if (t.compile(evaluator.get(), error, context)) {
            // The key is cut to four characters, so of two enabled tables whose tags begin with
            // the same four the later one is kept.
            target->font->tables2[t.tag.left(4).toStdString()] = std::string(t.data.constData(), size_t(t.data.size()));
            continue;
        }
        // Takes the enclosing quotes off a quoted message: "abc" with its quotes is five
        // characters, and the middle three remain.
        if (error.startsWith(QLatin1Char('"')))
            error = error.mid(1, error.size() - 2);
        // One failing table does not stop the others. Its tag is returned to the caller as well as
        // reported.
        leftOut << t.tag;
        if (ovModel* model = ovModel::instance())
            model->signalError(QStringLiteral("Table '%1' compile error: %2\n").arg(t.tag, error));
    }
    return leftOut;
}
