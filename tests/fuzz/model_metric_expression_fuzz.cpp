// Arbitrary metric expressions (stored in fonts and project files) through the calculator and
// the rewriting after a manual change: no expression crashes or recurses without end, and every
// evaluated value is finite.
#include "model/font/metriccalculator.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"

#include <QTransform>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static ovLayer layer = [] {
        ovLayer l = ovLayer::createInstance();
        ts::Contour c;
        c.addNode(ts::Node::On, ts::Point(40, 0));
        c.addNode(ts::Node::On, ts::Point(440, 0));
        c.addNode(ts::Node::On, ts::Point(440, 700));
        l.addShape(ovShape(ts::Shape(c)));
        l.setAdvanceWidth(500);
        return l;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    MetricOptions options;
    double result = 0;
    for (int code : {7, 9, 10})
        if (MetricCalculator::evaluateMetrics(ovPackage(), layer, code, text, options, result) &&
            !std::isfinite(result))
            abort();
    layer.setMetricsLeft(text);
    layer.updateMetric(9, nullptr, QTransform());
    layer.setMetricsLeft(QString());
    return 0;
}
