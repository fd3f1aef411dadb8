// The glyph's master layers taken together: counting them, forgetting their decoded masters,
// converting their curves in step and copying the active layer's side-bearings, advance and
// metric expressions to the other masters.
#include "model/glyph/ovglyph.h"

#include "model/designspace/designspaceutils.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/variations/variations.h"

// With false it counts the valid layers that are not masters, so the two calls together cover all
// valid layers.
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
    // Every valid layer is reset, not only those that count as masters now.
    if (const QList<ovLayer>* list = isValid() ? layers(false) : nullptr)
        for (const ovLayer& l : *list)
            if (l.isValid())
                l.resetMasters();
}

// Takes the metrics from the active layer and writes them to the unlocked layers of the same kind.
// Returns true if at least one layer was written.
bool ovGlyph::copyMetrics2Masters(QList<ovObject>& changed, bool left, bool right) const
{
    if (!isValid())
        return false;
    completeImport();
    const ovLayer active = activeLayer();
    if (!active.isValid())
        return false;
    // Kinds do not mix: from a master the copy goes to masters, from any other layer it goes to
    // the other non-master layers.
    const bool fromMaster = active.isMasterLayer(true);
    const QTransform slant = ovPackage(tsPackage()).getSlantTransform(QString());
    // Code 9 goes with the left side; 10 and 7, the right side-bearing and the advance, go with
    // the right. With both flags off the list is empty and nothing is copied.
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
            // An empty expression is written as well, so that an old one in the target does not
            // remain beside the copied value.
            l.setMetricCode(it.key(), it.value());
            if (it.value().isEmpty())
                l.setMetricValue(it.key(), values.value(it.key()), nullptr, slant);
            // This happens once per code, so a layer can appear up to three times in the list;
            // callers must allow for repeats.
            changed.append(l);
            l.changed();
            l.updateSidebearings(false, true);
            copied = true;
        }
    }
    return copied;
}

// --- converting the masters together -------------------------------------------------------------

int ovGlyph::prepareMasterGlyph(MasterGlyph* masterGlyph, const ovGlyph& glyph)
{
    // Checks whether the masters can be converted and fills masterGlyph. The result is 0 when they
    // cannot, 1 for a single master, which has nothing to be compatible with, and otherwise the
    // number of compatible masters.
    const QList<ovLayer>* list = glyph.isValid() ? glyph.layers(false) : nullptr;
    if (!masterGlyph || !list || list->isEmpty())
        return 0;
    if (glyph.countMasters(true) == 0)
        return 0;
    glyph.completeImport();
    for (const ovLayer& l : *glyph.layers(true)) {
        if (!l.isValid())
            continue;
        // An automatic master is remade from others: converting it with them would be undone.
        if (l.isMasterLayer(true) && l.isAutoLayer())
            return 0;
        // The history state is set up before any conversion touches the layers, so it starts from
        // the unconverted outlines.
        if (HistObjectImpl* h = HistObjectImpl::cast(l))
            h->checkInitHistoryState(0);
    }
    Variations::prepareMaster(masterGlyph, glyph.name(), QList<ts::Package*>{glyph.tsPackage()}, false, 0, true);
    const int n = masterGlyph->masters.size();
    // Compatibility is asked only from two masters on; incompatible ones give 0, which callers
    // treat as a refusal.
    if (n < 2)
        return n;
    return masterGlyph->compatible ? n : 0;
}

// Turns each prepared master into a layer outside the glyph, carrying the master's name, by which
// storeMasterGlyphLayers finds its target. The layers are appended, so the caller passes an empty
// list.
bool ovGlyph::prepareMasterGlyphLayers(MasterGlyph* masterGlyph, QList<ovLayer>& layers)
{
    if (masterGlyph)
        for (const Master& m : masterGlyph->masters) {
            ovLayer l = ovLayer::createInstance();
            l.setName(m.name);
            l.assignTsLayer(&m.layer, false, false, false, true, false, true, nullptr);
            layers.append(l);
        }
    return true;
}

// Copies converted outlines back into the glyph by layer name. Layers that are missing or locked
// are passed over, and the result is still true; false means only that there was nothing to store.
bool ovGlyph::storeMasterGlyphLayers(const ovGlyph& glyph, const QList<ovLayer>& newLayers)
{
    if (newLayers.isEmpty())
        return false;
    for (const ovLayer& from : newLayers) {
        if (!from.isValid())
            continue;
        const ovLayer to = glyph.findLayer(from.name(), Qt::CaseSensitive);
        if (!to.isValid() || to.isLocked())
            continue;
        // Done while both the old and the converted outlines exist, as the old contours are
        // removed below.
        to.transferNames(from);
        // Guidelines bound to nodes take their places again from the converted outline.
        if (QList<ovObject>* guides = to.guidelines(false))
            for (const ovObject& o : *guides) {
                const ovGuideLine g(o);
                if (!g.isValid())
                    continue;
                g.setCenterPoint(g.centerPoint(), false, true);
                g.setVectorPoint(g.vectorPoint(), false, true);
                if (g.extensionNode().isLive())
                    g.setExtensionPoint(g.extensionPoint(), true);
            }
        // Only contour shapes are removed; shapes of other kinds stay in the layer.
        to.removeAllShapes(ShapeContours, true);
        // Smoothness is checked on the converted contours before they are added to the glyph's
        // layer.
        for (const ovShape& s : from.shapes())
            if (s.isValid())
                if (const QList<ovContour>* contours = s.contours())
                    for (const ovContour& c : *contours)
                        c.checkSmooth();
        to.addShapes(from.shapes());
    }
    return true;
}

namespace {

bool convertMasters(const ovGlyph& glyph, double precision, bool quadratic)
{
    MasterGlyph masterGlyph;
    const int n = ovGlyph::prepareMasterGlyph(&masterGlyph, glyph);
    if (n < 1)
        return false;
    // A single master has no partner to stay in step with, so its contours are converted directly
    // in the layer, without the detour through masterGlyph.
    if (n == 1) {
        for (const ovLayer& l : *glyph.layers(true)) {
            if (!l.isValid() || !l.isMasterLayer(true) || l.isAutoLayer())
                continue;
            for (const ovShape& s : l.shapes())
                if (s.isValid())
                    if (const QList<ovContour>* contours = s.contours())
                        for (const ovContour& c : *contours) {
                            if (quadratic)
                                c.toSplines(precision, false);
                            else
                                c.toBeziers(precision);
                        }
        }
        return true;
    }
    // The conversion works on the prepared copy, and all masters go through it together to keep
    // matching points. If it fails, the function returns before any layer's outline has been
    // replaced.
    if (!(quadratic ? masterGlyph.convert2TT(precision) : masterGlyph.convert2PS(precision)))
        return false;
    QList<ovLayer> converted;
    ovGlyph::prepareMasterGlyphLayers(&masterGlyph, converted);
    return ovGlyph::storeMasterGlyphLayers(glyph, converted);
}

} // namespace

bool ovGlyph::masters2TT(double precision) const { return convertMasters(*this, precision, true); }

bool ovGlyph::masters2PS(double precision) const { return convertMasters(*this, precision, false); }
