// Font-level services built on glyphs: the names a metric expression may use, the sample text,
// automatic kerning of a pair and the offset that sets a mark on a base.
#include "model/font/ovpackage.h"

#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovpinpoint.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/raster/Raster.h"

#include <cmath>

namespace {

// The two reference glyphs the kerning measure compares every pair with.
const unsigned int kReferenceCodes[] = {0x6F, 0x4F};

// Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3, so mirrored values
// round alike.
double roundAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

} // namespace

// The names are gathered in a set, so a guideline and a variable of the same name appear once and
// the order of the result is unspecified. Variables are offered whatever the direction.
QStringList ovPackage::getCompleterStrings(bool vertical, bool horizontal) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return {};
    QSet<QString> names;
    if (horizontal)
        for (const char* n : {"ascender", "descender", "caps_height", "baseline", "x_height", "m"})
            names.insert(QLatin1String(n));
    // allGuidelines first brings the metric lines up to date and returns a list of its own, so the
    // loop does not depend on the master's list staying unchanged.
    const QList<ovObject> lines = allGuidelines();
    for (const ovObject& o : lines) {
        const ovGuideLine g(o);
        if (!g.isValid() || g.name().isEmpty())
            continue;
        if ((vertical && g.isVertical(1.0)) || (horizontal && g.isHorizontal(1.0)))
            names.insert(g.name());
    }
    for (const ovObject& v : p->currentMaster().variables)
        if (v.isLive() && !v.name().isEmpty())
            names.insert(v.name());
    return names.values();
}

// Name 19 is the sample text entry of the OpenType name table; the text from the preferences is
// used when the font has none.
QString ovPackage::sampleString() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return QString();
    if (p->package && p->package->style) {
        const std::string sample = p->package->style->names.getName(19);
        if (!sample.empty())
            return QString::fromStdString(sample);
    }
    return ovPreferences::stringPreview();
}

void ovPackage::activateGlyph(const ovGlyph&) const {}

void ovPackage::clearActiveGlyphs() const {}

// The calls are made for their effect: tsGlyph brings the font data of the two reference glyphs up
// to date, and the result is not needed. A reference glyph the font lacks is passed over.
void ovPackage::prepareAutokerningGlyphs() const
{
    if (!packageImplOf(*this))
        return;
    for (unsigned int code : kReferenceCodes) {
        const ovGlyph g = findUnicode(code);
        if (g.isValid())
            g.tsGlyph(true, 7);
    }
}

// Measures the pair in the given master by switching the active layers for a moment and switching
// them back afterwards. The result is a rounded value, or 0 when the pair cannot be measured.
double ovPackage::autoKern(const ovGlyph& left, const ovGlyph& right, const QString& master) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased() || !left.isValid() || !right.isValid())
        return 0;
    // Both active layers are read before either is switched. If left and right are the same glyph,
    // reading the second one later would record the temporary layer as the one to restore.
    const ovLayer leftActive = left.activeLayer(false), rightActive = right.activeLayer(false);
    auto toMaster = [&](const ovGlyph& g, const ovLayer& active) {
        if (master.isEmpty() || (active.isValid() && active.name() == master))
            return;
        const ovLayer l = g.findLayerNoLocation(master, Qt::CaseSensitive);
        // A glyph without a layer for this master stays on its active layer and is measured with
        // that.
        if (l.isValid())
            g.setActiveLayer(l, false);
    };
    toMaster(left, leftActive);
    toMaster(right, rightActive);
    double result = 0;
    // The font data is fetched after the switch, since tsGlyph is not told the master and depends
    // on the active layer.
    const ts::Glyph* a = left.tsGlyph(true, 7);
    const ts::Glyph* b = right.tsGlyph(true, 7);
    // A glyph without a body, such as a space, leaves the result at 0.
    if (a && b && p->package && a->hasBody(true) && b->hasBody(true)) {
        ts::Options::AutokerningOptions options;
        options.ratio0 = 0.1;
        options.ratio1 = 0;
        options.allowPositive = false;
        options.threshold = 0.01;
        options.resolution = 100;
        options.init();
        prepareAutokerningGlyphs();
        ts::Raster raster;
        const double value = roundAway(raster.autoKerning(a, b, p->package, options));
        // A few units either way is noise of the measure, not kerning.
        result = std::fabs(value) <= 5 ? 0 : value;
    }
    // Nothing returns early between the switch and this point; a new exit in between would leave
    // the glyphs on the wrong layer.
    if (leftActive.isValid() && left.activeLayer(false) != leftActive)
        left.setActiveLayer(leftActive, false);
    if (rightActive.isValid() && right.activeLayer(false) != rightActive)
        right.setActiveLayer(rightActive, false);
    return result;
}

// On success the distance is added to what offset already holds, so a caller who wants the plain
// distance passes a zero point. On failure offset is reset to zero.
bool ovPackage::getMarkOffset(QPointF& offset, const ovGlyph& base, const ovGlyph& mark, bool fromOrigin,
                              const QString& layerName) const
{
    auto fail = [&] {
        offset = QPointF();
        return false;
    };
    if (!base.isValid() || !mark.isValid())
        return fail();
    auto layerOf = [&](const ovGlyph& g) {
        return layerName.isEmpty() ? g.activeLayer() : g.findLayerNoLocation(layerName, Qt::CaseSensitive);
    };
    const ovLayer baseLayer = layerOf(base), markLayer = layerOf(mark);
    if (!baseLayer.isValid() || !markLayer.isValid())
        return fail();
    QMap<QString, AnchorData> anchors;
    // The base's anchors arrive keyed by name in a sorted map, so with several possible pairs the
    // first key in that order wins.
    baseLayer.decomposedBaseAnchors(anchors, true);
    const QList<ovObject>* pins = markLayer.anchors();
    if (!pins)
        return fail();
    for (auto it = anchors.cbegin(); it != anchors.cend(); ++it) {
        for (const ovObject& o : *pins) {
            const ovPinPoint pin(o);
            const QString name = pin.name();
            // Only a live latch pin of the mark counts, and its matching class name must equal the
            // base anchor's name.
            if (!pin.isLive() || ovPinPoint::isClass(name, false) || !ovPinPoint::isLatch(name, false) ||
                ovPinPoint::matchingClass(name, false) != it.key())
                continue;
            // The difference moves the mark's pin onto the base's anchor. Anchor (300, 700) and
            // pin (100, 500) give (200, 200); with a base advance of 600 and fromOrigin false it
            // becomes (-400, 200), measured from where the next glyph would start.
            QPointF d = QPointF(it->x, it->y) - pin.point();
            if (!fromOrigin)
                d.rx() -= baseLayer.advanceWidth();
            offset += d;
            return true;
        }
    }
    return fail();
}
