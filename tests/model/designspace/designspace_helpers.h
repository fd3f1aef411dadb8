#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>

namespace dstest {

// Runs Debian's python3 on the script text; the exit code, standard output in *out.
int runPython(const QString& script, const QStringList& args, QByteArray* out);
QString tempDir();
// The root element of the text, parsed into doc.
QDomElement parse(QDomDocument& doc, const QString& xml);

} // namespace dstest
