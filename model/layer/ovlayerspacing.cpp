// Automatic spacing of a layer: side bearings from the white the eye sees beside the glyph on a
// rendering at 500 pixels per em, none at all, or a fixed share of the em.
#include "model/layer/ovlayer.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/raster/Raster.h"

#include <cmath>

namespace {

double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

void clearInkCaches(const ovLayer& layer, const ovGlyph& glyph)
{
    if (glyph.isValid())
        glyph.resetInkBox();
    layer.resetInkBox();
    if (LayerImpl* l = layer.d())
        for (const ovShape& s : l->shapes)
            if (ShapeImpl* impl = s.d())
                impl->resetInkBox();
}

// Renders this layer's own outline, not what the font data last stored for the glyph: a glyph
// of the same name and characters (they choose the glyph's heights) holds the layer's export.
void rasterizeLayer(ts::Raster& raster, const ovLayer& layer, const ts::Glyph* source, const ts::Package* package,
                    ts::BBox& box, ts::Bitmap& bits)
{
    ts::Glyph temporary(source->name);
    temporary.unicodes = source->unicodes;
    temporary.advanceWidth = source->advanceWidth;
    auto* record = new ts::TessaronData(nullptr);
    record->init();
    ts::Layer exported;
    layer.fillTsData(&exported, 0);
    exported.name = layer.name().toStdString();
    exported.active = true;
    exported.service = false;
    record->layers.push_back(exported);
    temporary.setData(record);
    raster.rasterize(&temporary, package, 500, box, bits, false);
}

} // namespace

bool ovLayer::autoSpace(bool apply, double* left, double* right, double* advance, double factor) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    const ovGlyph glyph = this->glyph();
    if (!glyph.isValid())
        return false;
    ts::Package* tsPackage = glyph.tsPackage();
    const ovPackage package = ovPackage::existing(tsPackage);
    const QTransform slant = package.isValid() ? package.getSlantTransform(QString()) : QTransform();
    ts::Glyph* tsGlyph = glyph.tsGlyph(true, 7);
    if (!tsGlyph)
        return false;

    if (ovPreferences::_editorAutospace != 0) {
        const double v = ovPreferences::_editorAutospace == 1
                             ? 0.0
                             : ovPreferences::_editorAutospaceValue * package.upm() / 100.0;
        if (!hasBody())
            return false;
        const QRectF ink = inkBox(QTransform(), true);
        if (apply) {
            const double set = ovPreferences::_editorStrongRound ? roundHalfAway(v) : v;
            setSB(set, set, true, nullptr, slant);
        }
        if (left)
            *left = v;
        if (right)
            *right = v;
        if (advance)
            *advance = 2 * v + ink.width();
        clearInkCaches(*this, glyph);
        changed();
        return true;
    }

    if (tsPackage && package.isValid())
        package.store_font_info(tsPackage);
    ts::Options::AutometricsOptions options;
    options.leftFactor = factor;
    options.rightFactor = factor;
    options.areaRatio = 0.55;

    ts::Raster raster;
    ts::BBox box;
    ts::Bitmap bits;
    rasterizeLayer(raster, *this, tsGlyph, tsPackage, box, bits);
    if (bits.empty())
        return false;
    const double upm = package.isValid() ? package.upm() : 1000.0;
    const double s = 500 / upm;
    double lsb = 0, rsb = 0;
    double width = hasAdvanceWidth() ? advanceWidth() : glyph.advanceWidth();
    if (!raster.autoMetricsBitmap(lsb, rsb, width, tsGlyph, tsPackage, box, bits, options))
        return false;
    if (apply) {
        const bool strong = ovPreferences::_editorStrongRound;
        setSB(strong ? roundHalfAway(lsb) : lsb, strong ? roundHalfAway(rsb) : rsb, true, nullptr, slant);
    }
    if (left)
        *left = lsb;
    if (right)
        *right = rsb;
    if (advance)
        *advance = lsb + rsb + (box.width > 0 ? box.width / s : 0.0);
    resetInkBox();
    changed();
    return true;
}
