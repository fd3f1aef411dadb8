// Automatic kerning of a pair: the correlation method, or the zones method on outline bands
// blended with the bitmap method.
#include "tessaron/spacing/AutoKernStructure.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Turns two glyphs and a set of options into one kerning value, measured on the spot or taken from
// structures filled earlier by assign. autoKerning and autoKerningCombo follow the same route: the
// correlation method alone when adobeMethod is set, else 0.6 of the zones value plus 0.4 of the
// bitmap value. The weights stand in both, so they have to change together or the two ways stop
// agreeing. Both reach the zones value through autoKerningPnc_action, which keeps defaultGap in
// the Raster from one pair to the next.
double unitsOf(const Package* package)
{
    return package && package->style && package->style->metrics.upm > 0 ? package->style->metrics.upm : 1000;
}

std::unique_ptr<PncZonesMaker> zonesOf(const Glyph* glyph, const Package* package)
{
    std::unique_ptr<PncZonesMaker> z(
        new PncZonesMaker(glyph, package, glyph->layerAdvanceWidth(std::string()), unitsOf(package) * 0.015625));
    z->smooth();
    return z;
}

} // namespace

double Raster::autoKerning(const Glyph* left, const Glyph* right, const Package* package,
                           const Options::AutokerningOptions& options)
{
    if (!left || !right || !package)
        return 0;
    if (options.adobeMethod)
        return autoKerningAdobe(left, right, package, options);
    const double b = autoKerningOV(left, right, package, options);
    const double z = autoKerningPnc(left, right, package, options);
    return 0.6 * z + 0.4 * b;
}

double Raster::autoKerningPnc(const Glyph* left, const Glyph* right, const Package* package,
                              const Options::AutokerningOptions& options)
{
    if (!left || !right || !package)
        return 0;
    const std::unique_ptr<PncZonesMaker> l = zonesOf(left, package), r = zonesOf(right, package);
    return autoKerningPnc_action(*l, *r, left, right, package, options);
}

double Raster::autoKerningPnc_action(const PncZonesMaker& leftZones, const PncZonesMaker& rightZones,
                                     const Glyph* left, const Glyph* right, const Package* package,
                                     const Options::AutokerningOptions& options)
{
    // Zero means not yet measured. buildKerningClasses sets it back to 0, so the next pair after
    // it measures the white space again.
    if (defaultGap == 0)
        defaultGap = whiteSpace(package, gaps);
    const double gap = getKerningGap(left, right);
    KZDistRec record;
    const double narrowest = leftZones.distance(&rightZones, record);
    // With a narrowest distance of 100 and a gap of 40 this gives -80 + 36 = -44, inside the lower
    // limit of -1.5 * 36 = -54. A distance of 200 gives -124 and is cut to -54.
    double v = -0.8 * narrowest;
    if (!record.unsupported)
        v += 0.9 * gap;
    v = std::max(v, -1.5 * (0.9 * gap));
    if (!options.allowPositive)
        v = std::min(v, 0.0);
    // The threshold is a fraction of the em: 0.01 at 1000 units turns anything nearer to zero than
    // 10 units into no kerning.
    if (std::fabs(v) < options.threshold * unitsOf(package))
        v = 0;
    return v;
}

double Raster::autoKerningCombo(const AutoKernStructure* left, const AutoKernStructure* right,
                                const Package* package, const Options::AutokerningOptions& options)
{
    if (!left || !right || !package)
        return 0;
    // Reads adobeData alone, so both structures need to have been assigned with the AdobeData
    // part.
    if (options.adobeMethod)
        return autoKerningAdobe_action(left->adobeData, right->adobeData, nullptr, nullptr, package, options);
    const double b = autoKerningOV_action(left->profile, left->box, right->profile, right->box, left->glyph,
                                          right->glyph, package, options);
    // A structure made for the correlation method has no zones to compare.
    const double z = left->zones && right->zones ? autoKerningPnc_action(*left->zones, *right->zones, left->glyph,
                                                                         right->glyph, package, options)
                                                 : 0;
    return 0.4 * b + 0.6 * z;
}

bool AutoKernStructure::assign(const Glyph* g, const Package* package, int resolution, unsigned parts)
{
    glyph = g;
    if (!g)
        return false;
    Raster raster;
    raster.rasterize(g, package, resolution, box, bitmap_, false);
    if (bitmap_.empty())
        return false;
    profile = StatBitmap(box, &bitmap_);
    profile.process();
    // Has to come before the straightening below, which changes the same profile. The division is
    // between integers: 1000 units at resolution 300 give 3.
    if (parts & AdobeData)
        // The same whole-number scale as the single-pair method, so both give one value.
        adobeData.set(g, profile, resolution > 0 ? int(unitsOf(package)) / resolution : 0);
    if (parts & Straightened) {
        profile.straightenRight(0, 0, 0);
        profile.straightenLeft(0, 0, 0);
    }
    if (parts & Zones)
        zones = zonesOf(g, package);
    return true;
}

} // namespace ts
