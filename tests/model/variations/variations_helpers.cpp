#include "variations_helpers.h"

#include "model/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include <QProcess>
#include <QTemporaryDir>

#include <mutex>

namespace variationstest {

void initModel()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
    });
}

int runPython(const QStringList& args, QByteArray* out, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(ORVANTA_PYTHON), args);
    if (!p.waitForStarted(10000))
        return -1;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (out) {
        *out = p.readAllStandardOutput();
        if (code != 0)
            *out += p.readAllStandardError();
    }
    return code;
}

QString tempDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

} // namespace variationstest
