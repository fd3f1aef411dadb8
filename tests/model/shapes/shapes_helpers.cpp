#include "model/shapes/shapes_helpers.h"

#include "model/ovmodel.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <QProcess>

#include <fstream>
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

std::unique_ptr<ts::Package> openFont(const char* path)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    if (!parser.go({}))
        return nullptr;
    return package;
}

void appendSegments(QTextStream& ts, const QPainterPath& p)
{
    QPointF last;
    ts << " |";
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            last = e;
        } else if (e.type == QPainterPath::LineToElement) {
            ts << " L " << last.x() << ' ' << last.y() << ' ' << e.x << ' ' << e.y;
            last = e;
        } else if (e.type == QPainterPath::CurveToElement) {
            const QPainterPath::Element c2 = p.elementAt(i + 1), end = p.elementAt(i + 2);
            ts << " C " << last.x() << ' ' << last.y() << ' ' << e.x << ' ' << e.y << ' ' << c2.x << ' ' << c2.y
               << ' ' << end.x << ' ' << end.y;
            last = end;
            i += 2;
        }
    }
}

} // namespace shapestest
