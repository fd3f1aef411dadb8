/*
 * Fills the vertical measures from an em size, a core package or a named master. Where there is no
 * package or style to read, the constructors return early and the defaults for 1000 units stay.
 */
#include "model/font/fontmetrics.h"

#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QRegularExpression>

// Scales fixed shares of the em; 1000 gives the same numbers as the field defaults, and 2048 gives
// an ascender of 1536 and a descender of -512.
void FontMetrics::init(double u)
{
    upm = u;
    ascender = 0.75 * u;
    descender = -0.25 * u;
    xHeight = 0.5 * u;
    capsHeight = 0.7 * u;
    lineGap = 0;
    underlinePosition = -0.1 * u;
    underlineThickness = 0.05 * u;
    reserved = 0;
}

FontMetrics::FontMetrics(const ts::Package* package)
{
    if (!package || !package->style)
        return;
    const ts::StyleMetrics& m = package->style->metrics;
    upm = m.upm;
    ascender = m.ascender;
    descender = m.descender;
    xHeight = m.xHeight;
    capsHeight = m.capsHeight;
    lineGap = m.lineGap;
}

FontMetrics::FontMetrics(const ovPackage& font, const QString& masterOrLayer)
{
    PackageImpl* p = packageImplOf(font);
    if (!p)
        return;
    // The em size belongs to the whole package, while the other measures come from the master.
    upm = p->package && p->package->style ? p->package->style->metrics.upm : 1000;
    static const QRegularExpression cut(QStringLiteral("[\\:\\#\\@]"));
    const int at = masterOrLayer.indexOf(cut);
    const QString name = at < 0 ? masterOrLayer : masterOrLayer.left(at);
    PackageMaster* m = nullptr;
    for (PackageMaster& candidate : p->masters)
        if (candidate.name == name) {
            m = &candidate;
            break;
        }
    // "Bold:x" looks for "Bold"; an unknown name falls back to the current master.
    if (!m)
        m = &p->currentMaster();
    ascender = m->ascender;
    descender = m->descender;
    xHeight = m->xHeight;
    capsHeight = m->capsHeight;
    lineGap = m->lineGap;
}
