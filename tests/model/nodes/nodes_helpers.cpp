/*
 * Prepares storage for the node tests, turns short texts into contours and back, and runs a Python
 * script as a separate process. The text form goes through the node's own type names, so both
 * directions depend on strToType and typeToStr.
 */
#include "model/nodes/nodes_helpers.h"

#include "model/object/ovmodel.h"
#include "model/preferences/ovrestoreround.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include <QProcess>
#include <QStringList>

#include <mutex>

namespace nodestest {

void initStorage()
{
    // Each test's set-up calls this, but the types and the factory must be registered just once
    // per process.
    static std::once_flag once;
    std::call_once(once, [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    });
}

ovContour contourOf(const QString& text, bool closed)
{
    QVector<ovNode> nodes;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList f = part.simplified().split(' ');
        // Missing fields read as empty, so "on" alone gives a node at 0, 0.
        nodes << ovNode(f.value(1).toDouble(), f.value(2).toDouble(), ovNode::strToType(f.value(0)));
    }
    // Test positions are taken as written.
    ovRestoreRound noRound(false);
    return ovContour(nodes, closed);
}

int runOracle(const QString& script, const QByteArray& input, QByteArray* out)
{
    QProcess p;
    p.setProgram(QStringLiteral(ORVANTA_PYTHON));
    p.setArguments({QStringLiteral(ORVANTA_SOURCE_DIR "/tests/model/nodes/") + script});
    p.start();
    p.write(input);
    // A script that reads its input to the end would wait forever without this.
    p.closeWriteChannel();
    p.waitForFinished(600000);
    *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    // Error text is added only on failure, so the output of a successful run stays clean for
    // comparison.
    if (p.exitCode() != 0)
        *out += p.readAllStandardError();
    return p.exitCode();
}

QString textOf(const ovContour& c)
{
    QStringList parts;
    for (const ovNode& n : c.nodes())
        parts << QStringLiteral("%1 %2 %3").arg(ovNode::typeToStr(n.nodeType())).arg(n.x()).arg(n.y());
    return parts.join(", ");
}

} // namespace nodestest
