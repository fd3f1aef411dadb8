// Shared pieces of the variation engine tests: the model's registries and Debian's python3.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace variationstest {

// Registers the tags and the model's object types once.
void initModel();
// Runs /usr/bin/python3 with the arguments and the input on stdin; the exit code, with standard
// output in *out and, on failure, standard error after it.
int runPython(const QStringList& args, QByteArray* out, const QByteArray& input = QByteArray());
QString tempDir();

} // namespace variationstest
