/*
 * Moves font tables between compiled bytes and XML text by running two small fontTools programs in
 * a Python evaluator. Both directions follow one path: bind the inputs as variables, run the
 * program, then read back the variable "result" and the error text. The batch routine shares one
 * evaluator over a whole map of raw tables, feeds each table the ones it depends on, and gathers
 * the failures into one signal. Without a Python runtime every routine returns before it changes
 * anything.
 */
#include "model/font/ovcustomtable.h"

#include "model/object/ovmodel.h"
#include "model/object/pyevaluator.h"

#include <QSet>
#include <QStringList>

#include <memory>

const char* const ovCustomTable::kPrologue = "from io import StringIO\n"
                                             "from orvanta_private.fontTools.ttLib import *\n"
                                             "import binascii\n"
                                             "from orvanta_private.fontTools.misc import xmlReader, xmlWriter\n";

namespace {

// The table's tag, bytes and text reach these programs only as bound variables.
const char* const kDecompile = "fnt = TTFont()\n"
                               "for i in range(len(ctx_tags)):\n"
                               "    t = getTableClass(ctx_tags[i])(ctx_tags[i])\n"
                               "    t.decompile(binascii.unhexlify(ctx_data[i]), fnt)\n"
                               "    fnt[ctx_tags[i]] = t\n"
                               "tbl = getTableClass(tag)(tag)\n"
                               "tbl.decompile(binascii.unhexlify(data), fnt)\n"
                               "out = StringIO()\n"
                               "tbl.toXML(xmlWriter.XMLWriter(out), fnt)\n"
                               "result = out.getvalue()\n"
                               "out.close()\n";

// The element name comes from tagToXML because a tag need not be a valid XML name: "OS/2" becomes
// "OS_2". The extra text stands before the table, so the font object already knows it when the
// table is read. The bytes leave as hex digits, which pass through a text variable unchanged.
const char* const kCompile = "element = tagToXML(tag)\n"
                             "fnt = TTFont()\n"
                             "doc = '<ttFont>' + extra + '\\n<' + element + '>\\n' + xml + '\\n</' + element + '>\\n</ttFont>'\n"
                             "xmlReader.XMLReader(StringIO(doc), fnt).read()\n"
                             "result = binascii.hexlify(fnt[tag].compile(fnt)).decode('ascii')\n";

// Lends out the caller's evaluator, or makes one with the prologue already run and deletes it at
// the end of the call. Only an evaluator made here is deleted; creation can fail, so users test e
// for null.
struct Evaluator {
    PyEvaluator* e = nullptr;
    bool owned = false;
    explicit Evaluator(PyEvaluator* given) : e(given)
    {
        if (!e) {
            e = PyEvaluator::create(ovCustomTable::kPrologue);
            owned = true;
        }
    }
    ~Evaluator()
    {
        if (owned)
            delete e;
    }
};

} // namespace

bool ovCustomTable::decompile(PyEvaluator* evaluator, QString& error, const QList<ovCustomTable>& context)
{
    if (!g_bPythonIsPresent)
        return false;
    try {
        Evaluator ev(evaluator);
        if (!ev.e)
            return false;
        QStringList tags, data;
        for (const ovCustomTable& t : context) {
            if (t.tag == tag && tag != QLatin1String("fvar"))
                continue;
            tags << t.tag;
            data << QString::fromLatin1(t.data.toHex());
        }
        ev.e->setVariable(QStringLiteral("tag"), tag);
        ev.e->setVariable(QStringLiteral("data"), QString::fromLatin1(this->data.toHex()));
        ev.e->setVariable(QStringLiteral("ctx_tags"), tags);
        ev.e->setVariable(QStringLiteral("ctx_data"), data);
        ev.e->calc(QString::fromLatin1(kDecompile));
        QString text = ev.e->getVariable(QStringLiteral("result"), QString()).toString();
        // Drops the first line, where XMLWriter puts the XML declaration, because compile sets the
        // text inside a document of its own. A result without a line break, such as the empty one
        // of a failed run, gives empty xml.
        const int eol = text.indexOf(QLatin1Char('\n'));
        xml = eol < 0 ? QString() : text.mid(eol + 1);
        error = ev.e->errorText();
        return error.isEmpty();
    } catch (...) {
        return false;
    }
}

bool ovCustomTable::compile(PyEvaluator* evaluator, QString& error, const QString& extraXml)
{
    if (!g_bPythonIsPresent)
        return false;
    try {
        Evaluator ev(evaluator);
        if (!ev.e)
            return false;
        ev.e->setVariable(QStringLiteral("tag"), tag);
        ev.e->setVariable(QStringLiteral("xml"), xml);
        ev.e->setVariable(QStringLiteral("extra"), extraXml);
        ev.e->calc(QString::fromLatin1(kCompile));
        const QString hex = ev.e->getVariable(QStringLiteral("result"), QString()).toString();
        data = QByteArray::fromHex(hex.toLatin1());
        error = ev.e->errorText();
        return error.isEmpty();
    } catch (...) {
        return false;
    }
}

QList<ovCustomTable> ovCustomTable::decompileAll(const std::map<std::string, std::string>& tables)
{
    QList<ovCustomTable> out;
    if (!g_bPythonIsPresent || tables.empty())
        return out;
    std::unique_ptr<PyEvaluator> evaluator(PyEvaluator::create(kPrologue));
    if (!evaluator)
        return out;
    QList<ovCustomTable> supporting;
    QSet<QString> added;
    // Adds a context table at most once. The tag is noted before the lookup, so a table the font
    // lacks is not searched for again. The list only grows, and later tables get all that earlier
    // ones asked for.
    auto support = [&](const char* tag) {
        const QString t = QLatin1String(tag);
        if (added.contains(t))
            return;
        added.insert(t);
        auto it = tables.find(tag);
        if (it == tables.end())
            return;
        ovCustomTable s;
        s.tag = t;
        // The length is passed because table bytes contain zeros, which would end a plain C
        // string.
        s.data = QByteArray(it->second.data(), int(it->second.size()));
        supporting << s;
    };
    support("maxp");
    QStringList messages;
    for (const auto& [tag, bytes] : tables) {
        ovCustomTable t;
        t.tag = QString::fromLatin1(tag.data(), int(tag.size()));
        t.data = QByteArray(bytes.data(), int(bytes.size()));
        if (t.tag == QLatin1String("cvar") || t.tag == QLatin1String("avar") || t.tag == QLatin1String("mvar") ||
            t.tag == QLatin1String("fvar"))
            support("fvar");
        // The trailing space belongs to the tag, as table tags have four characters. cvar holds
        // changes to the values of this table.
        if (t.tag == QLatin1String("cvar"))
            support("cvt ");
        // Lets the XML of fvar show the axis names, which it stores only as name ids.
        if (t.tag == QLatin1String("fvar"))
            support("name");
        QString error;
        if (!t.decompile(evaluator.get(), error, supporting)) {
            if (error.startsWith(QLatin1Char('"')) && error.size() >= 2)
                error = error.mid(1, error.size() - 2);
            messages << QStringLiteral("Table '%1' decompile error: %2\n").arg(t.tag, error);
            // The font keeps the table as it came: dropping it would lose it from the next save.
            t.xml.clear();
        }
        out << t;
    }
    if (!messages.isEmpty())
        emit ovModel::instance()->signalError(messages.join(QString()));
    return out;
}
