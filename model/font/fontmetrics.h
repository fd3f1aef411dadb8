// The vertical measures of the master a recipe is built for.
#pragma once

#include <QString>

namespace ts {
class Package;
}
class ovPackage;

struct FontMetrics {
    double upm = 1000;
    double ascender = 750;
    double descender = -250;
    double xHeight = 500;
    double capsHeight = 700;
    double lineGap = 0;
    // Kept for the glyph dialogs; recipes do not read them.
    double underlinePosition = -100;
    double underlineThickness = 50;
    double reserved = 0;

    FontMetrics() = default;
    explicit FontMetrics(double unitsPerEm) { init(unitsPerEm); }
    explicit FontMetrics(const ts::Package* package);
    // The master named by the text before the first ":", "#" or "@", else the current master.
    FontMetrics(const ovPackage& font, const QString& masterOrLayer);
    void init(double unitsPerEm);
};
