// Evaluates the metric expressions of layers: numbers, glyph names (bare or quoted, standing for
// the same metric of that glyph), the four operations and parentheses, with an optional leading
// "=".
#pragma once

#include <QString>

class ovLayer;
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
};
