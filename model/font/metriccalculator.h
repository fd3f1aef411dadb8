// Evaluates the metric expressions of layers: numbers, glyph names (bare or quoted, standing for
// the same metric of that glyph), the four operations and parentheses, with an optional leading
// "=".
#pragma once

#include "model/layer/ovlayer.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

class ovGlyph;
class ovObject;
class ovPackage;

struct MetricOptions {
    // Measure at the font's measurement line.
    bool measureAtLine = false;
    bool reserved = false;
    // Measure on the outline under the master's italic shear.
    bool slanted = false;
    double height = 0;
    // Set by the evaluation when the measurement names a height; null otherwise.
    double* heightPtr = nullptr;
};

class MetricCalculator {
public:
    // result first takes the layer's current value of the code; true when the expression
    // evaluated, with its value in result.
    static bool evaluateMetrics(const ovPackage& package, const ovLayer& layer, int code, const QString& expression,
                                MetricOptions& options, double& result);

    // A whole font's expressions evaluated again in dependency order:
    // every metric after the metrics its expression reads, a circular chain reported instead.
    MetricCalculator(const ovPackage& package, const MetricOptions& options);
    void getDependences();
    void getDependences(const ovGlyph& glyph);
    // The metrics (as ids) one text reads.
    void getDependences(const ovLayer& layer, int code, const QString& text, QSet<int>& out);
    void getSortedValues();
    // Writes the results into the layers and moves the components of glyphs whose left
    // side-bearing moved; the changed glyphs are added to the set.
    bool applyNewData(QSet<ovObject>& changed);

private:
    struct Metric {
        ovLayer layer;
        int code = 0;
    };
    int metricId(const ovLayer& layer, int code);
    double valueOf(const ovLayer& layer, int code) const;

    const ovPackage& package;
    MetricOptions options;
    QList<Metric> metrics;                    // id - 1 to the layer and code
    QHash<QPair<unsigned long long, int>, int> ids;
    QMap<int, QList<int>> dependencies;
    QMap<int, QString> expressions;
    QHash<int, double> cache;
    QList<QPair<int, double>> results;
};
