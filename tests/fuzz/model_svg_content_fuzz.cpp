// Arbitrary bytes stored as a shape's SVG drawing: gzip unpacking, minifying (first byte odd),
// the view-box cut, the renderer, and the drawing turned into contour shapes.
#include "model_fuzz_common.h"

#include "model/object/ovchangescontroller.h"
#include "model/shapes/ovshape.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    fuzzInitStorage();
    if (size < 1 || size > 1 << 16)
        return 0;
    const bool minify = data[0] & 1;
    QByteArray code(reinterpret_cast<const char*>(data + 1), int(size - 1));
    ovShape s = ovShape::createInstance();
    const int top = s.shapeData().setSvg(code, minify);
    (void)top;
    s.hasSvg();
    QList<ovShape> out;
    s.interpreteSvg(out);
    for (const ovShape& p : out) {
        p.contoursCount();
        p.release();
    }
    // The change list holds every new object; without emptying it each run's shapes live on.
    s.release();
    ovChangesController::instance()->clearChanges();
    return 0;
}
