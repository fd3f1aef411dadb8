// The glyph's master layers taken together: counting them, forgetting their decoded masters and
// copying the active layer's side-bearings, advance and metric expressions to the other masters.
#include "model/ovglyph.h"

#include "model/designspaceutils.h"
#include "model/ovlayer.h"
#include "model/ovpackage.h"

int ovGlyph::countMasters(bool masters) const
{
    int n = 0;
    if (const QList<ovLayer>* list = isValid() ? layers(false) : nullptr)
        for (const ovLayer& l : *list)
            if (l.isValid() && l.isMasterLayer(true) == masters)
                ++n;
    return n;
}

void ovGlyph::resetMasters() const
{
    if (const QList<ovLayer>* list = isValid() ? layers(false) : nullptr)
        for (const ovLayer& l : *list)
            if (l.isValid())
                l.resetMasters();
}

bool ovGlyph::copyMetrics2Masters(QList<ovObject>& changed, bool left, bool right) const
{
    if (!isValid())
        return false;
    completeImport();
    const ovLayer active = activeLayer();
    if (!active.isValid())
        return false;
    const bool fromMaster = active.isMasterLayer(true);
    const QTransform slant = ovPackage(tsPackage()).getSlantTransform(QString());
    QList<int> codes;
    if (left)
        codes << 9;
    if (right)
        codes << 10 << 7;
    QMap<int, QString> expressions;
    QMap<int, double> values;
    for (int code : codes) {
        QString e = active.getMetricCode(code);
        // A plain number fixes nothing about the other layers: the measured value goes over.
        if (_is_number(e))
            e.clear();
        expressions.insert(code, e);
        values.insert(code, active.getMetricValue(code, nullptr, slant));
    }
    bool copied = false;
    for (const ovLayer& l : *layers(true)) {
        if (!l.isValid() || l == active || l.isLocked() || l.isMasterLayer(true) != fromMaster)
            continue;
        // In ascending code order: the advance before the side-bearings.
        for (auto it = expressions.constBegin(); it != expressions.constEnd(); ++it) {
            l.setMetricCode(it.key(), it.value());
            if (it.value().isEmpty())
                l.setMetricValue(it.key(), values.value(it.key()), nullptr, slant);
            changed.append(l);
            l.changed();
            l.updateSidebearings(false, true);
            copied = true;
        }
    }
    return copied;
}
