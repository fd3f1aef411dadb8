/*
 * Supplies the fixtures of the variation tests: model registries filled once per process, a bridge
 * to a Python process, an empty font-data package, and axes, outlines and masters built from plain
 * numbers. A test first fills the registries, then puts glyphs into an empty package, wraps it in
 * an ovPackage and hands that to setMasters. setMasters writes straight into the font's
 * PackageImpl, so the wrapper must exist before it is called.
 */
#include "variations_helpers.h"

#include "model/variations/ovaxis.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Shape.h"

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
    // Ends the child's standard input; a script that reads stdin to its end would otherwise go on
    // waiting.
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
    // One directory is shared by every caller and lives until the process ends.
    static QTemporaryDir dir;
    return dir.path();
}

std::unique_ptr<ts::Package> emptyPackage()
{
    auto package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
    package->style->remove();
    package->font->remove();
    package->style->metrics.init(1000);
    return package;
}

ovAxis axis(const char* name, const char* shortName, const char* tag, double minimum, double defaultValue,
            double maximum)
{
    ovAxis a;
    a.name = QString::fromUtf8(name);
    a.shortName = QString::fromUtf8(shortName);
    a.tag = QString::fromUtf8(tag);
    // Design and user limits are equal, so tests can use one scale for both.
    a.designMinimum = a.minimum = minimum;
    a.designDefault = a.defaultValue = defaultValue;
    a.designMaximum = a.maximum = maximum;
    return a;
}

ovAxis weightAxis() { return axis("Weight", "wt", "wght", 400, 400, 900); }

ts::Shape outline(double k, double width)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(50 + k, 0));
    c.addNode(ts::Node::On, ts::Point(50 + k, 700 - k));
    // With k 0 and width 400 the curve runs from (50, 700) to (450, 700) with both control points
    // at y 760.
    c.addNode(ts::Node::Curve, ts::Point(50 + width / 3, 760 + k / 2));
    c.addNode(ts::Node::Curve, ts::Point(50 + 2 * width / 3, 760 - k));
    c.addNode(ts::Node::On, ts::Point(50 + width, 700));
    c.addNode(ts::Node::On, ts::Point(50 + width, 0));
    return ts::Shape(c);
}

void setMasters(const ovPackage& font, const QList<ovAxis>& axes,
                const std::vector<std::pair<const char*, ovLocation>>& masters)
{
    PackageImpl* impl = packageImplOf(font);
    impl->axes = axes;
    impl->masters.clear();
    for (const auto& [name, location] : masters) {
        PackageMaster m(QString::fromUtf8(name));
        m.location = location;
        impl->masters.append(m);
    }
    // Needs at least one master, since front() of an empty list is undefined.
    impl->currentMasterName = impl->defaultMasterName = impl->masters.front().name;
    // Forgets a current master cached before the list was refilled.
    impl->currentMasterCache = nullptr;
}

void setWeightMasters(const ovPackage& font, const std::vector<std::pair<const char*, double>>& masters)
{
    std::vector<std::pair<const char*, ovLocation>> list;
    for (const auto& [name, wt] : masters)
        list.push_back({name, ovLocation{{QStringLiteral("wt"), wt}}});
    setMasters(font, {weightAxis()}, list);
}

} // namespace variationstest
