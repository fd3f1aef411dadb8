/*
 * Runs external programs for the tests, sets up the object model's storage and collects test
 * output. Registration, the temporary folder and the JSON log are shared by the whole process, so
 * one test can read what an earlier one recorded. Seeds go to files under the build folder, one
 * folder per kind, where they outlast the run.
 */
#include "model_test_helpers.h"

#include "histtoy.h"
#include "testtree.h"

#include "model/object/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <mutex>

namespace modeltest {

QByteArray hex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper(); }

QByteArray fromHex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

int runProgram(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Ends the child's standard input, without which a program that reads to the end of its input
    // would keep waiting.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (out)
        *out = p.readAllStandardOutput();
    // A crash gives -1, the same value as a program that did not start, so callers see one failure
    // code for both.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int runPython(const QStringList& args, QByteArray* out, const QByteArray& input)
{
    return runProgram(QStringLiteral(ORVANTA_PYTHON), args, out, input);
}

QString toolPath(const char* name) { return QStringLiteral(ORVANTA_SOURCE_DIR "/tools/") + QLatin1String(name); }

QString tempDir()
{
    // Static, so every call returns the same folder; it is deleted when the process ends normally.
    static QTemporaryDir dir;
    return dir.path();
}

void initStorage()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovObjectFactory::registerCreator(60, []() -> ovObject { return makeTree(); });
        ovObjectFactory::registerCreator(59, []() -> ovObject { return makeToy(); });
        ovObjectFactory::registerCreator(51, []() -> ovObject { return ovObject(new LogImpl); });
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    });
}

namespace {
QList<QByteArray>& jsonLog()
{
    static QList<QByteArray> log;
    return log;
}
} // namespace

void recordJson(const QByteArray& text) { jsonLog().append(text); }
QList<QByteArray> recordedJson() { return jsonLog(); }

void saveSeed(const char* kind, const QString& name, const QByteArray& bytes)
{
    QString dir = QStringLiteral(ORVANTA_BINARY_DIR "/fuzz-seeds/") + QLatin1String(kind);
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace modeltest
