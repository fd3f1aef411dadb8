/*
 * Gives the designspace tests a Python runner, a shared scratch directory and a parser for inline
 * XML.
 */
#include "model/designspace/designspace_helpers.h"

#include <QProcess>
#include <QTemporaryDir>

namespace dstest {

int runPython(const QString& script, const QStringList& args, QByteArray* out)
{
    QProcess p;
    p.start(QStringLiteral(ORVANTA_PYTHON), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForStarted(10000))
        return -1;
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString tempDir()
{
    // Static, so the directory lasts until the program ends; tests share it and need different
    // file names.
    static QTemporaryDir dir;
    return dir.path();
}

QDomElement parse(QDomDocument& doc, const QString& xml)
{
    doc.setContent(xml);
    return doc.documentElement();
}

} // namespace dstest
