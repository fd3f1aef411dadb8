// The units per em of a font changed, either as a new label of the same grid or with the whole
// font scaled to it: glyph elements, layer metrics and guides, and per master its metrics, other
// values, kerning, stems, zones, guidelines and mask.
#include "model/glyph/ovglyph.h"
#include "model/font/ovglyphguideline.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/package/packagemaster.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/Layer.h"

#include <QTransform>

#include <cmath>

namespace {

// Metric values: halves away from zero by floor and ceil.
double roundA(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// Zones: the largest double below one half carrying the sign, then truncation toward zero.
double roundB(double v) { return std::trunc(v + std::copysign(0.49999999999999994, v)); }

const char* const kVerticalOthers[] = {"subscript_y_size",   "subscript_y_offset", "superscript_y_size",
                                       "superscript_y_offset", "strikeout_size",   "strikeout_position",
                                       "hhea_line_gap",      "hhea_ascender",      "hhea_descender",
                                       "HintingMinH",        "HintingMaxH"};
const char* const kHorizontalOthers[] = {"subscript_x_size",   "subscript_x_offset", "superscript_x_size",
                                         "superscript_x_offset", "OpticalLeft",      "OpticalRight",
                                         "HintingMinV",        "HintingMaxV"};

// A guideline point bound to a node computed from others keeps its place.
bool isDerived(const ovObject& node)
{
    const int t = node.type();
    return t == 22 || t == 23 || t == 24 || t == 26;
}

void scaleStems(QList<ovStem>& list, const QTransform& t, bool horizontal)
{
    for (ovStem& s : list) {
        const QPointF a = t.map(QPointF(0, 0));
        const QPointF b = t.map(QPointF(s.width, s.width));
        s.width = roundA(horizontal ? b.y() - a.y() : b.x() - a.x());
    }
}

void scaleZones(QList<ovZone>& list, const QTransform& t, bool top, bool round)
{
    for (ovZone& z : list) {
        const double p = t.map(QPointF(0, z.position)).y();
        const double edge = t.map(QPointF(0, top ? z.position + z.width : z.position - z.width)).y();
        const double w = top ? edge - p : p - edge;
        z.position = round ? roundB(p) : p;
        z.width = round ? roundB(w) : w;
    }
}

// The master's metric guidelines back on its (scaled and rounded) values; a lock stays.
void resyncMetricGuidelines(PackageMaster& m)
{
    for (const ovObject& o : m.guidelines) {
        ovGlyphGuideline g(o);
        double y = 0;
        switch (g.guideLineCode()) {
        case GlyphGuidelineImpl::Ascender: y = m.ascender; break;
        case GlyphGuidelineImpl::Descender: y = m.descender; break;
        case GlyphGuidelineImpl::Baseline: y = 0; break;
        case GlyphGuidelineImpl::CapsHeight: y = m.capsHeight; break;
        case GlyphGuidelineImpl::XHeight: y = m.xHeight; break;
        case GlyphGuidelineImpl::Measurement: y = m.measurement; break;
        default: continue;
        }
        const bool locked = g.isLocked();
        g.setLocked(false);
        g.setCenterPoint(QPointF(g.centerPoint().x(), y), true, false);
        g.setLocked(locked);
    }
}

} // namespace

void PackageMaster::applyTransform(const QTransform& t, bool roundZones)
{
    for (const ovObject& o : guidelines) {
        const ovGuideLine g(o);
        GuideLineImpl* gi = g.d();
        if (!gi)
            continue;
        const QPointF extension = gi->extensionNode.isNull() ? g.centerPoint() : g.extensionPoint();
        if (!isDerived(gi->centerNode))
            g.setCenterPoint(t.map(g.centerPoint()), false, false);
        if (!isDerived(gi->vectorNode))
            g.setVectorPoint(t.map(g.vectorPoint()), false, false);
        // The position expression is a text, never a node of its own.
        if (!gi->extensionNode.isNull())
            g.setExtensionPoint(t.map(extension), false);
    }
    if (mask.isValid() && !mask.impl()->isReleased())
        mask.applyTransform(t, true, true, true, true);

    const double h = t.m11();
    const double v = t.m22();
    kerning.scale(h);
    for (double* f : {&ascender, &descender, &xHeight, &capsHeight, &measurement, &lineGap, &safeTop, &safeBottom,
                      &underlineThickness, &underlinePosition})
        *f = roundA(*f * v);
    caretOffset = roundA(caretOffset * h);
    inktrapLen = roundA(inktrapLen * h);
    auto scaleOther = [this](const char* key, double factor) {
        const QString name = QLatin1String(key);
        const auto it = otherData.find(name);
        if (it != otherData.end())
            *it = QVariant(roundA(it->toDouble() * factor));
    };
    for (const char* key : kVerticalOthers)
        scaleOther(key, v);
    for (const char* key : kHorizontalOthers)
        scaleOther(key, h);

    // QList detaches on the first write, so other copies of the record keep their values.
    scaleStems(ttStemsH, t, true);
    scaleStems(ttStemsV, t, false);
    scaleZones(ttZonesB, t, false, true);
    scaleZones(ttZonesT, t, true, true);
    scaleStems(fontStemsH, t, true);
    scaleStems(fontStemsV, t, false);
    scaleZones(fontZonesB, t, false, roundZones);
    scaleZones(fontZonesT, t, true, roundZones);
    scaleZones(familyZonesB, t, false, roundZones);
    scaleZones(familyZonesT, t, true, roundZones);
}

bool PackageImpl::setUpm(int upm, bool scale)
{
    if (!package || !package->style || !package->font)
        return false;
    ts::Style* style = package->style;
    const int current = int(std::trunc(style->metrics.upm));
    if (current == upm)
        return true;
    if (!scale) {
        style->metrics.upm = double(upm);
        return true;
    }
    // A stored size below one unit would make the factor infinite or negative.
    if (current < 1 || upm < 1) {
        if (ovModel* model = ovModel::instance())
            emit model->signalError(
                QStringLiteral("The font cannot be scaled from %1 to %2 units per em: both sizes must be at least 1.")
                    .arg(style->metrics.upm)
                    .arg(upm));
        return false;
    }
    const double f = double(upm) / double(current);
    const QTransform s = QTransform::fromScale(f, f);
    const QTransform inverse = s.inverted();

    for (ts::Glyph* tg : package->font->glyphs) {
        if (!tg)
            continue;
        ovGlyph g = ovGlyph::hasInstance(tg) ? ovGlyph::instance(tg->id) : ovGlyph(tg, package);
        if (!g.isValid())
            continue;
        g.ensureComplete(true);
        g.bindDependencies();
        if (historyGlyphs.count(g.tsGlyphId()))
            if (HistObjectImpl* h = HistObjectImpl::cast(g))
                h->checkInitHistoryState(0);
        for (const ovLayer& l : *g.layers(true)) {
            if (!l.isValid())
                continue;
            for (const ovShape& e : l.shapes()) {
                if (!e.isValid() || e.impl()->isReleased())
                    continue;
                const QTransform t = e.transform();
                if (e.isComponent()) {
                    // The drawn glyph is scaled in place: the component keeps its own linear part.
                    e.setTransform(inverse * t * s, false);
                    continue;
                }
                e.setTransform(t * s, false);
                const QTransform::TransformationType kind = e.transform().type();
                if ((kind == QTransform::TxNone || kind == QTransform::TxTranslate) &&
                    e.shapeData().referenceCount() <= 1 && e.includesCount() == 0)
                    e.applyTransform(QTransform(), true);
            }
            // Components the layer keeps as font data (not opened as elements) likewise keep
            // their linear part and scale their offset.
            if (ts::Layer* rest = l.tsRestEdit())
                for (ts::Component& c : rest->components) {
                    c.matrix.xOffset *= f;
                    c.matrix.yOffset *= f;
                }
            l.applyTransform(s, false, true, true, true);
            l.updateSidebearings(false, true);
        }
    }
    const bool roundZones = ovPackage(ovObject(this)).roundCoordinates();
    for (PackageMaster& m : masters)
        m.applyTransform(s, roundZones);
    style->metrics.upm = double(upm);
    for (PackageMaster& m : masters)
        resyncMetricGuidelines(m);
    PackageMaster& current_master = currentMaster();
    _convert_zones_to_guidelines(current_master, current_master.fontZonesT, current_master.fontZonesB);
    QSet<unsigned int> rebuilt;
    ovPackage(ovObject(this)).updateAutoLayers(QString(), true, QSet<unsigned int>(), rebuilt, true);
    changed();
    return true;
}

bool ovPackage::setUpm(int upm, bool scale) const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->setUpm(upm, scale);
}
