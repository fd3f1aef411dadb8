// Shared pieces of the shape tests: the real object types registered with the factory (the
// general model suite registers toy types under the same numbers), and the Python oracles.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace shapestest {

void initStorage();
// Debian's python3 with the arguments; the exit code, output and errors in *out.
int runPython(const QStringList& args, QByteArray* out, const QByteArray& input = QByteArray());

} // namespace shapestest
