#include "model/shapes/shapes_helpers.h"

#include "model/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include <QProcess>

#include <mutex>

namespace shapestest {

void initStorage()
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
    p.setProgram(QStringLiteral(ORVANTA_PYTHON));
    p.setArguments(args);
    p.start();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace shapestest
