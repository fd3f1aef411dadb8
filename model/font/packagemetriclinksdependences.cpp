// Metric expressions that name other glyphs, evaluated again across the whole font after edits
// that can change many metrics at once.
#include "model/font/metriccalculator.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

bool ovPackage::updateMetricsDependences(int, QSet<unsigned int>& changedIds, QList<ovObject>& changedGlyphs) const
{
    MetricOptions options;
    options.slanted = ovPreferences::editorUseItalicAngle() != 0 && packageImplOf(*this) != nullptr;
    MetricCalculator calculator(*this, options);
    calculator.getDependences();
    calculator.getSortedValues();
    QSet<ovObject> changed;
    const bool any = calculator.applyNewData(changed);
    for (const ovObject& o : changed) {
        const ovGlyph g(o);
        changedGlyphs.append(g);
        changedIds.insert(g.tsGlyphId());
    }
    return any;
}
