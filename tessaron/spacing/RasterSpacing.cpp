// White-space analysis, automatic side bearings and bitmap auto-kerning measured on glyph
// bitmaps and their row profiles.
#include "tessaron/raster/Raster.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/raster/StatBitmap.h"
#include "tessaron/spacing/GlyphClassification.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Spacing is derived from rasterised glyphs: each bitmap becomes a profile giving the white at the
// left and right of every row inside the ink box. Kerning compares the closest white of two facing
// profiles with a target gap, which is measured once from reference letters and kept in the raster
// object. Side bearings come from white areas instead of single rows. Pixel results are scaled
// back by units per em over the resolution, so a profile and its scale must agree. Pairs without
// ink or common rows give no measurement.
constexpr int kNoGap = 65535;

// Falls back to 1000 when there is no style or its value is not positive, so callers can divide by
// the result.
double unitsOf(const Package* package)
{
    return package && package->style && package->style->metrics.upm > 0 ? package->style->metrics.upm : 1000;
}

// The active layer's advance takes precedence over the glyph's own; a null glyph gives 0.
double advanceOf(const Glyph* g)
{
    const TessaronData* d = g ? g->tsData() : nullptr;
    const Layer* l = d ? d->activeLayer() : nullptr;
    return l ? l->advanceWidth : (g ? g->advanceWidth : 0);
}

// Small capitals share the lowercase entries of the gap table.
bool isLowerForSpacing(const Glyph* g)
{
    return isLowercase(g) || isSmallcaps(g);
}

// The smallest white between the two ink boxes over their common rows, or kNoGap.
int closestWhite(const StatBitmap& left, const BBox& lbox, const StatBitmap& right, const BBox& rbox, bool& common)
{
    // Boxes with rows 0 to 9 and 3 to 14 have rows 3 to 9 in common; common turns false when the
    // range is empty.
    const int lo = std::max(lbox.y, rbox.y);
    const int hi = std::min(lbox.y + lbox.height - 1, rbox.y + rbox.height - 1);
    common = hi >= lo;
    int g = kNoGap;
    for (int y = lo; y <= hi; ++y) {
        const long li = long(y) - lbox.y, ri = long(y) - rbox.y;
        if (li < 0 || ri < 0 || size_t(li) >= left.rows.size() || size_t(ri) >= right.rows.size())
            continue;
        // Adds the white right of the left glyph's ink to the white left of the right glyph's ink,
        // both inside their boxes. Side bearings are not part of it.
        g = std::min(g, right.rows[size_t(ri)].left + left.rows[size_t(li)].right);
    }
    return g;
}

} // namespace

// Fills the four gaps between upper and lower case and returns an overall one weighted 70 to 30 in
// favour of capitals. Stems are measured at mid height on "n" and "H".
double Raster::whiteSpace(const Package* package, SpaceData& out)
{
    if (!package || !package->font)
        return 0;
    Font* font = package->font;
    const double upm = unitsOf(package);
    // Computed once and kept, as 0 stands for not yet known.
    if (averageWidth == 0)
        averageWidth = font->averageWidth();
    const Glyph* u = font->findName("u", false);
    const Glyph* n = font->findName("n", false);
    const Glyph* H = font->findName("H", false);
    double sum = u ? advanceOf(u) : 0;
    int count = u ? 1 : 0;
    double uc, lc, ul, lu;
    bool foot = false;
    double mean;
    // Without an "n" the gaps are estimated from a mean advance. If "u" is 500 wide and "H" is
    // missing too, uc and lc are 110, ul and lu are 55 + 55, and the factor 0.9 makes all four 99.
    if (!n) {
        mean = u ? advanceOf(u) : averageWidth;
        uc = lc = 0.22 * mean;
        ul = lu = 0.11 * mean;
    } else {
        mean = (sum + advanceOf(n)) / (count + 1);
        uc = lc = 0.22 * mean;
        const double s = 100 / upm;
        BBox box;
        Bitmap bits;
        rasterize(n, package, 100, box, bits, false);
        if (bits.empty()) {
            ul = lu = 0;
        } else {
            StatBitmap p(box, &bits);
            p.process();
            const int k = int(p.rows.size()), mid = k / 2, t = std::max(1, k / 10);
            double low = 0;
            for (int i = 1; i <= t - 1 && i < k; ++i)
                low += p.rows[size_t(i)].left;
            const double lowMean = low / t;
            const int midL = p.rows[size_t(mid)].left, midR = p.rows[size_t(mid)].right;
            // The right side bearing in pixels: the scaled advance less the right end of the ink
            // box.
            const double rsb = advanceOf(n) * s - (box.x + box.width);
            // At least 4 pixels more white at mid height than near the bottom indicates a foot
            // sticking out to the left, as a serif does; the gaps are then scaled by 0.5 instead
            // of 0.9.
            foot = midL > lowMean && midL - lowMean >= 4;
            lc = (box.x + midL + midR + rsb) / s;
            // The mixed gaps are built in halves. This is the left half of "n", which faces a
            // preceding capital; lu takes the right half, and the "H" block adds the capital's
            // halves.
            ul = (box.x + midL) / s;
            lu = (midR + rsb) / s;
        }
    }
    if (!H) {
        ul += 0.11 * mean;
        lu += 0.11 * mean;
    } else {
        const double s = 100 / upm;
        BBox box;
        Bitmap bits;
        rasterize(H, package, 100, box, bits, false);
        if (!bits.empty()) {
            StatBitmap p(box, &bits);
            p.process();
            const int mid = int(p.rows.size()) / 2;
            const int midL = p.rows[size_t(mid)].left, midR = p.rows[size_t(mid)].right;
            const double rsb = advanceOf(H) * s - (box.x + box.width);
            uc = (box.x + midL + midR + rsb) / s;
            // The right half of "H" completes upper-to-lower and its left half lower-to-upper.
            ul += (midR + rsb) / s;
            lu += (box.x + midL) / s;
        }
    }
    const double factor = foot ? 0.5 : 0.9;
    out.upperUpper = uc * factor;
    out.lowerLower = lc * factor;
    out.upperLower = ul * factor;
    out.lowerUpper = lu * factor;
    return (0.7 * uc + 0.3 * lc) * factor;
}

// Picks the table entry by the case of both glyphs. A pair in which either side is neither upper
// nor lower case gets defaultGap.
double Raster::getKerningGap(bool leftUpper, bool leftLower, bool rightUpper, bool rightLower) const
{
    if (leftUpper) {
        if (rightUpper)
            return gaps.upperUpper;
        if (rightLower)
            return gaps.upperLower;
    } else if (leftLower) {
        if (rightUpper)
            return gaps.lowerUpper;
        if (rightLower)
            return gaps.lowerLower;
    }
    return defaultGap;
}

double Raster::getKerningGap(const Glyph* left, const Glyph* right) const
{
    return getKerningGap(isUppercase(left), isLowerForSpacing(left), isUppercase(right), isLowerForSpacing(right));
}

// Returns the kerning in font units, or 0 when an argument is null or a glyph has no ink.
double Raster::autoKerningOV(const Glyph* left, const Glyph* right, const Package* package,
                             const Options::AutokerningOptions& options)
{
    if (!left || !right || !package)
        return 0;
    BBox lbox, rbox;
    Bitmap lbits, rbits;
    rasterize(left, package, 100, lbox, lbits, false);
    rasterize(right, package, 100, rbox, rbits, false);
    if (lbits.empty() || rbits.empty())
        return 0;
    StatBitmap lp(lbox, &lbits), rp(rbox, &rbits);
    lp.process();
    rp.process();
    // Only the two sides that face each other are straightened; the outer ones play no part in the
    // gap.
    lp.straightenRight(0, 0, 0);
    rp.straightenLeft(0, 0, 0);
    return autoKerningOV_action(lp, lbox, rp, rbox, left, right, package, options);
}

double Raster::autoKerningOV_action(const StatBitmap& leftProfile, const BBox& leftBox, const StatBitmap& rightProfile,
                                    const BBox& rightBox, const Glyph* left, const Glyph* right,
                                    const Package* package, const Options::AutokerningOptions& options)
{
    bool common = false;
    const int g = closestWhite(leftProfile, leftBox, rightProfile, rightBox, common);
    // Glyphs with no common rows pass above or below each other and are not kerned.
    if (!common)
        return 0;
    const double upm = unitsOf(package);
    const double s = options.resolution / upm;
    // The gaps must be measured before the lookup below, because this call fills the table and the
    // default that getKerningGap reads.
    if (defaultGap == 0)
        defaultGap = whiteSpace(package, gaps);
    const double gap = 1.2 * getKerningGap(left, right);
    // Target less measured white, in pixels. With a resolution of 100, 1000 units per em and a
    // table gap of 100, the target is 12 pixels; a closest white of 20 gives 12 - 19 = -7, or -70
    // units.
    double k = g == kNoGap ? 0 : s * gap - 0.95 * g;
    if (!options.allowPositive)
        k = std::min(k, 0.0);
    k = k / s;
    // Tightening stops at one and a half times the gap, -180 units in that example.
    k = std::max(k, -1.5 * gap);
    // The threshold is a fraction of the em, so 0.01 at 1000 units drops corrections smaller than
    // 10.
    return std::fabs(k) < options.threshold * upm ? 0 : k;
}

// Returns false and leaves the three outputs alone when the glyph has no ink.
bool Raster::autoMetrics(double& lsb, double& rsb, double& advance, const Glyph* glyph, const Package* package,
                         const Options::AutometricsOptions& options)
{
    BBox box;
    Bitmap bits;
    rasterize(glyph, package, 500, box, bits, false);
    if (bits.empty())
        return false;
    return autoMetricsBitmap(lsb, rsb, advance, glyph, package, box, bits, options);
}

bool Raster::autoMetricsBitmap(double& lsb, double& rsb, double& advance, const Glyph* glyph, const Package* package,
                               const BBox& box, const Bitmap& bitmap, const Options::AutometricsOptions& options)
{
    const double upm = unitsOf(package);
    // The bitmap passed in has to be drawn at 500 pixels per em, as autoMetrics does.
    const double s = 500 / upm;
    StatBitmap p(box, &bitmap);
    p.process();
    int top = box.y + box.height, bottom = box.y;
    const Style* style = package ? package->style : nullptr;
    // Letters are judged between the baseline and x-height or capital height, which leaves
    // ascenders and descenders out. Other glyphs use their whole ink box.
    if (isSmallcaps(glyph) || isLowercase(glyph)) {
        bottom = 0;
        top = style ? int(s * style->metrics.xHeight) : 0;
    } else if (isUppercase(glyph)) {
        bottom = 0;
        top = style ? int(s * style->metrics.capsHeight) : 0;
    }
    // Straightening has to come before the areas are taken, since they are measured on the altered
    // profile.
    p.straightenLeft(0, top, bottom);
    p.straightenRight(0, top, bottom);
    const double whiteL = p.leftArea(top, bottom), whiteR = p.rightArea(top, bottom);
    int minLeft = 0, minRight = 0;
    const double area = p.totalArea(top, bottom, &minLeft, &minRight);

    double inkWidth = 0;
    if (glyph && package && package->font) {
        // The width comes from the outline and not the bitmap, so the advance is free of pixel
        // rounding.
        const Rect ink = glyph->boundingBox(GlyphsR(&package->font->glyphs), Matrix(), false, false, true);
        if (!ink.isEmpty() && ink.left <= ink.right && ink.bottom <= ink.top)
            inkWidth = ink.width();
    }
    // With practically no area there is nothing to divide by: bearings are 0 and the advance is
    // the ink width, or a quarter em without one.
    if (area < 1) {
        lsb = rsb = 0;
        advance = inkWidth != 0 ? inkWidth : 0.25 * upm;
        return true;
    }
    const double maxL = upm * options.leftFactor * 1.5, maxR = upm * options.rightFactor * 1.5;
    auto side = [&](double white, double largest) {
        const double a = white * options.areaRatio / area;
        // More white inside the box earns a smaller bearing, falling as a square from largest at a
        // = 0 to nothing at 0.3. For a = 0.15 and largest = 160 it is 0.5 squared times 160, or
        // 40.
        return a <= 0.3 ? roundHalfAway((0.3 - a) / 0.3 * ((0.3 - a) / 0.3) * largest) : 0.0;
    };
    lsb = side(whiteL, maxL);
    rsb = side(whiteR, maxR);
    const double avg = (lsb + rsb) / 2;
    // Nearly equal bearings are made equal: 52 and 48 are 4% from their mean and both become 50,
    // while 56 and 48 are over 7% away and stay.
    if (avg > 0 && std::fabs(lsb - avg) * 100 / avg <= 7)
        lsb = rsb = avg;
    advance = lsb + rsb + inkWidth;
    return true;
}

// Black pixels of the "m" per thousand pixels of its advance times its height; 0 when it cannot be
// measured.
double Raster::weight(const Package* package, int ppm)
{
    if (!package || !package->font)
        return 0;
    const Glyph* m = package->font->findName("m", false);
    // A font may name the glyph differently, so the code point of "m" is tried next.
    if (!m)
        for (const Glyph* g : package->font->glyphs)
            if (g && std::find(g->unicodes.begin(), g->unicodes.end(), 0x6Du) != g->unicodes.end()) {
                m = g;
                break;
            }
    if (!m)
        return 0;
    BBox box;
    Bitmap bits;
    rasterize(m, package, ppm, box, bits, true);
    if (bits.empty())
        return 0;
    // An advance of 800 at 1000 units per em and 100 pixels is 80 pixels; with a box height of 49
    // the area is 80 * 50 = 4000, and 1200 black pixels give a weight of 300.
    const double area = advanceOf(m) * (box.height + 1) * ppm / unitsOf(package);
    if (area == 0)
        return 0;
    StatBitmap p(box, &bits);
    p.process();
    long black = 0;
    for (const StatBitmapString& r : p.rows)
        black += r.black;
    return 1000 * double(black) / area;
}

// When either glyph has no ink, distance keeps its old value; the overload taking profiles sets it
// to 0 before it can fail.
bool Raster::getMinDist(double& distance, const Glyph* left, const Glyph* right, const Package* package, int ppm)
{
    BBox lbox, rbox;
    Bitmap lbits, rbits;
    rasterize(left, package, ppm, lbox, lbits, true);
    rasterize(right, package, ppm, rbox, rbits, true);
    if (lbits.empty() || rbits.empty())
        return false;
    StatBitmap lp(lbox, &lbits), rp(rbox, &rbits);
    lp.process();
    rp.process();
    return getMinDist(distance, lp, lbox, rp, rbox, left, right, package, ppm);
}

bool Raster::getMinDist(double& distance, const StatBitmap& leftProfile, const BBox& leftBox,
                        const StatBitmap& rightProfile, const BBox& rightBox, const Glyph* left, const Glyph*,
                        const Package* package, int ppm)
{
    distance = 0;
    bool common = false;
    const int g = closestWhite(leftProfile, leftBox, rightProfile, rightBox, common);
    if (!common || g == kNoGap)
        return false;
    const double k = unitsOf(package) / ppm;
    // Adds the left glyph's right bearing and the right glyph's left bearing to the white inside
    // the boxes. With k = 10, g = 3, an advance of 600, a left box ending at 55 and a right box
    // starting at 4, this is 30 + 50 + 40 = 120 units.
    distance = g * k + advanceOf(left) - (leftBox.x + leftBox.width) * k + rightBox.x * k;
    return true;
}

namespace {

// The glyph's profile at 300 pixels per em, from a rasteriser of its own; false without ink.
bool opticalProfile(const Glyph* g, const Package* package, Bitmap& bits, StatBitmap& profile)
{
    Raster own;
    BBox box;
    own.rasterize(g, package, 300, box, bits, true);
    if (bits.empty())
        return false;
    // The profile is built on the address of the caller's bitmap, so callers declare the bitmap
    // first and it outlives the profile.
    profile = StatBitmap(box, &bits);
    profile.process();
    return true;
}

} // namespace

// Both outputs are 0 whenever the result is false. The first glyph is profiled here and the second
// in the overload.
bool Raster::getOpticalDifference(const Package* package, const Glyph* a, const Glyph* b, double& left, double& right)
{
    left = right = 0;
    if (!package || !a || !b)
        return false;
    Bitmap bits;
    StatBitmap p;
    return opticalProfile(a, package, bits, p) && getOpticalDifference(package, p, b, left, right);
}

// The given profile must be drawn at 300 pixels per em, matching the one made for b and the limits
// below.
bool Raster::getOpticalDifference(const Package* package, const StatBitmap& a, const Glyph* b, double& left,
                                  double& right)
{
    left = right = 0;
    if (!package || !b)
        return false;
    Bitmap bits;
    StatBitmap p;
    if (!opticalProfile(b, package, bits, p))
        return false;
    const double upm = unitsOf(package);
    const Style* style = package->style;
    const int top = style ? int(300 * style->metrics.ascender / upm) : 0;
    // Only three quarters of the descender depth is compared. At 1000 units per em, an ascender of
    // 800 and a descender of -200 give rows from 240 down to -45.
    const int bottom = style ? int(300 * 0.75 * style->metrics.descender / upm) : 0;
    left = a.differenceLeft(p, top, bottom);
    right = a.differenceRight(p, top, bottom);
    return true;
}

} // namespace ts
