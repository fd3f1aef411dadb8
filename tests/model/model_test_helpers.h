// Shared pieces of the model tests: byte helpers, running the Python oracles and a small object
// tree type that stores one entry of every value kind.
#pragma once

#include "model/object/ovobject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace modeltest {

QByteArray hex(const QByteArray& bytes);
QByteArray fromHex(const char* spaced);
// Runs Debian's python3 with the arguments; returns the exit code, output in *out.
int runPython(const QStringList& args, QByteArray* out = nullptr, const QByteArray& input = QByteArray());
int runProgram(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input);
QString toolPath(const char* name);
QString tempDir();

// Registers the tags, the factory and the test object types once.
void initStorage();
// Every JSON text a test writes is recorded here, so the reader comparisons can go over all of them.
void recordJson(const QByteArray& text);
QList<QByteArray> recordedJson();
// Keeps what a round-trip test wrote as a seed of the fuzz targets, under the build folder.
void saveSeed(const char* kind, const QString& name, const QByteArray& bytes);

} // namespace modeltest
