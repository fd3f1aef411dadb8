// The correlation kerning method: integer and 16.16 fixed-point arithmetic on side profiles in font
// units, kept exact so that its values stay the same from release to release.
#include "tessaron/spacing/AdobeNewkernGlyphData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/raster/StatBitmap.h"
#include "tessaron/spacing/GlyphClassification.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ts {

namespace {

// Profile rows the method has no white distance for carry these marks.
constexpr int kNoLeft = INT_MAX;
// The marks lie outside the limits validRow tests: INT_MIN fails the lower bound on p, the left
// glyph's right side, and INT_MAX fails the upper bound on q, the right glyph's left side.
constexpr int kNoRight = INT_MIN;

// Gives 0 outside the profile, and a 64-bit value so that adding two entries cannot overflow.
int64_t at(const std::vector<int>& v, int i)
{
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : 0;
}

bool validRow(const std::vector<int>& p, const std::vector<int>& q, int i)
{
    return i >= 0 && size_t(i) < p.size() && size_t(i) < q.size() && p[size_t(i)] >= -10000 &&
           q[size_t(i)] <= 10000;
}

double unitsOf(const Package* package)
{
    return package && package->style && package->style->metrics.upm > 0 ? package->style->metrics.upm : 1000;
}

} // namespace

// Clamps instead of wrapping: 3000000000 becomes 2147483647.
int32_t CHKOVF(int64_t v)
{
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// One factor may be a plain integer, and the result is then a plain integer too. With 0x8000 as
// one half, 3 gives 98304 + 32768 = 131072, shifted to 2, and -3 gives -98304 + 32767 = -65537,
// shifted to -2.
int32_t fixmul(int32_t a, int32_t b)
{
    const int64_t p = int64_t(a) * b;
    // An arithmetic shift rounds down, so the two offsets give half away from zero.
    return CHKOVF(p >= 0 ? (p + 32768) >> 16 : (p + 32767) >> 16);
}

// Rounds to nearest by moving the numerator half a divisor away from zero: 2 / 3 is (131072 + 1) /
// 3 = 43691. A zero divisor gives the limit with the sign of a.
int32_t fixdiv(int32_t a, int32_t b)
{
    if (b == 0)
        return a >= 0 ? INT32_MAX : INT32_MIN;
    const int64_t n = int64_t(a) * 65536;
    const int64_t h = b / 2;
    return CHKOVF(((a >= 0) == (b >= 0) ? n + h : n - h) / b);
}

// The divisor comes first. Halves round away from zero: CompDiv(4, 10) is (10 + 2) / 4 = 3. A zero
// divisor gives 0.
int64_t CompDiv(int64_t d, int64_t n)
{
    if (d == 0)
        return 0;
    return ((d >= 0) == (n >= 0) ? n + d / 2 : n - d / 2) / d;
}

// Takes the root of the magnitude in 16.16, so 4 * 65536 gives 2 * 65536. The sign is dropped, and
// a caller that needs it must put it back, as meanRoot does.
int32_t fixsqrt(int64_t x)
{
    const double m = std::fabs(double(x)) / 65536.0;
    return CHKOVF(int64_t(std::trunc(std::sqrt(m) * 65536.0)));
}

// The weight is a 16.16 fraction that rises with size from about 0.45 below 7, through one half at
// 12, to about 0.55 above 71. For size 10, 2 / 6 is 21845, times 0xCCD gives 1092, and 32768 -
// 1092 = 31676, about 0.483.
void initSPnorm(SPNormStruct& norm, int size)
{
    if (size < 7)
        norm.weight = 0x7333;
    else if (size > 71)
        norm.weight = 0x8CCC;
    else if (size < 12)
        norm.weight = 0x8000 - fixmul(fixdiv((12 - size) * 65536, 6 * 65536), 0xCCD);
    else
        norm.weight = 0x8000 + fixmul(fixdiv((size - 12) * 65536, 60 * 65536), 0xCCC);
    norm.lowerSpace = 50;
    norm.upperSpace = 40;
    norm.spare = 0;
    norm.minGap = norm.zoneGap = 0;
    norm.lowerShift = norm.upperShift = 10;
}

namespace {

// The signed mean root of the white over the rows; rows without a profile on either side are
// left out, since they have no white distance to measure.
bool meanRoot(const std::vector<int>& p, const std::vector<int>& q, int first, int last, int64_t& mean)
{
    int64_t sum = 0, count = 0;
    for (int i = first; i <= last; ++i) {
        if (!validRow(p, q, i))
            continue;
        const int64_t s = at(p, i) + at(q, i);
        sum += s > 0 ? fixsqrt(s * 65536) : -int64_t(fixsqrt(s * 65536));
        ++count;
    }
    if (count == 0)
        return false;
    mean = sum / (count * 65536);
    return true;
}

} // namespace

// Averages square roots and squares the mean, so a single wide row counts for less than in a plain
// average: whites of 100 and 400 have roots 10 and 20, mean 15, result 225 instead of 250. The
// sign of the mean is kept; a range with no valid row gives 0.
int kfspace(const std::vector<int>& p, const std::vector<int>& q, int first, int last)
{
    int64_t mean = 0;
    if (first > last || !meanRoot(p, q, first, last, mean))
        return 0;
    return CHKOVF(mean > 0 ? mean * mean : -mean * mean);
}

// Compares each row of p with the same and the adjacent rows of q, so diagonal neighbours count
// too. The result is raised until the smallest white plus the result reaches target, and is never
// below current: target 10, smallest white -30 and current 20 give 40.
int minDistance(int aFirst, int aLast, int bFirst, int bLast, const std::vector<int>& p, const std::vector<int>& q,
                int target, int current)
{
    const int first = std::max(aFirst, bFirst), last = std::min(aLast, bLast);
    if (last < first)
        return current;
    int64_t c = INT64_MAX;
    for (int i = first; i <= last; ++i)
        for (int j = std::max(first, i - 1); j <= std::min(last, i + 1); ++j)
            if (validRow(p, q, i) && validRow(p, q, j))
                c = std::min(c, at(p, i) + at(q, j));
    if (c == INT64_MAX)
        return current;
    return CHKOVF(std::max<int64_t>(current, int64_t(target) - c));
}

int CorDistance(int, int, int, int, const CharClass&, const CharClass&, const kfRasterStruct&,
                const std::vector<int>& p, const std::vector<int>& q, int start, int end, int minGap, int, int base)
{
    const int64_t G = minGap;
    // Both ends move inward to rows where the two profiles are valid. If start is still invalid
    // afterwards there is no white to measure, and the base is returned without a gap check.
    while (start < end && !validRow(p, q, start))
        ++start;
    if (start > end)
        start = end;
    while (end > start && !validRow(p, q, end))
        --end;
    int64_t m = base;
    if (base < 0)
        m -= 1;
    if (!validRow(p, q, start))
        return CHKOVF(m);
    int64_t qs = at(q, start);
    if (start + 1 <= end && validRow(p, q, start + 1))
        qs = std::min(qs, at(q, start + 1));
    const int64_t u = at(p, start) + qs;
    // Adds just what is missing to reach G: with G 10, u -30 and m 20 the white is -10, so m grows
    // by 20 to 40. The same is then done at the other end, which can only raise m further.
    m += std::max<int64_t>(0, G - (u + m));
    int64_t qe = at(q, end);
    if (end - 1 >= start && validRow(p, q, end - 1))
        qe = std::min(qe, at(q, end - 1));
    const int64_t w = at(p, end) + qe;
    m += std::max<int64_t>(0, G - (w + m));
    // With fewer than two steps between the ends no row is left inside; otherwise minDistance
    // checks the inner rows, starting from m.
    if (end - start < 2)
        return CHKOVF(m);
    return minDistance(start + 1, end - 1, start + 1, end - 1, p, q, minGap, CHKOVF(m));
}

int hzkern1(int aFirst, int aLast, int bFirst, int bLast, int prior, const std::vector<int>& p,
            const std::vector<int>& q, const kfRasterStruct& rows, const CharClass& classLeft,
            const CharClass& classRight, const SPNormStruct& norm)
{
    const int start = std::max(aFirst, bFirst), end = std::min(aLast, bLast);
    const int H = rows.capTop - rows.baseline;
    // If the overlap is shorter than twice H, the window is widened to that span but kept within
    // the rows. When both ranges already run from 0 to the last row, as in
    // autoKerningAdobe_action, it stays as it is.
    const int low = end - 2 * H >= start ? start : std::max(0, end - 2 * H);
    const int high = end < start + 2 * H ? std::min(rows.rows - 1, start + 2 * H) : end;

    const bool lower = classLeft.lowerOrSmall || classRight.lowerOrSmall;
    const bool upper = classLeft.upper || classRight.upper;
    // The white is averaged over the band the letters share: up to the x-height as soon as one
    // side is lowercase or small caps, otherwise up to cap height. Pairs with letters start at the
    // baseline at the lowest, others at the window's first row.
    int top = std::min(high, rows.capRow);
    int from = low;
    if (lower) {
        top = std::min(top, rows.xHeightRow);
        from = std::max(low, rows.baseline);
    } else if (upper) {
        from = std::max(low, rows.baseline);
    }
    // Negated, so that more white pulls the pair closer: a reference of 60 with a white of 225
    // gives a base of -165.
    const int space = from > top ? 0 : -kfspace(p, q, from, top);

    int reference;
    if ((classLeft.upper && classRight.lowerOrSmall) || (classRight.upper && classLeft.lowerOrSmall))
        reference = (norm.lowerSpace + norm.upperSpace) / 2;
    else if (upper && !lower)
        reference = norm.upperSpace;
    else
        reference = norm.lowerSpace;

    const int d = CorDistance(aFirst, aLast, bFirst, bLast, classLeft, classRight, rows, p, q, low, high, norm.minGap,
                              norm.zoneGap, CHKOVF(int64_t(reference) + space));
    if (norm.weight == 0)
        return d;
    auto shift = [&](const CharClass& c) { return (c.lowerOrSmall ? norm.lowerShift : norm.upperShift) / 2; };
    // Blends the new distance with prior by weight and adds half a shift per glyph. With d -165,
    // weight 31676, prior 0 and shifts of 10, this is -80 + 0 + 5 + 5 = -70.
    return CHKOVF(int64_t(fixmul(d, norm.weight)) + fixmul(prior, 65536 - norm.weight) + shift(classLeft) +
                  shift(classRight));
}

double _sidebearings(const Layer* layer, double fallback)
{
    return _sidebearings(layer, fallback, layer && layer->hasAdvanceWidth ? layer->advanceWidth : 0);
}

// Sum of both side bearings: a box from 40 to 460 in an advance of 500 gives 40 + 40 = 80. A null
// layer gives 0, and only an empty outline gives the fallback.
double _sidebearings(const Layer* layer, double fallback, double advance)
{
    if (!layer)
        return 0;
    const Rect r = layer->boundingBox(GlyphsR(), Matrix(), false, true);
    if (r.isEmpty())
        return fallback;
    return r.left + advance - r.right;
}

AdobeNewkernGlyphData::AdobeNewkernGlyphData(const Glyph* glyph, const StatBitmap& profile, double scale)
{
    if (!set(glyph, profile, scale)) {
        std::vector<int>().swap(leftProfile);
        std::vector<int>().swap(rightProfile);
    }
}

bool AdobeNewkernGlyphData::set(const Glyph* glyph, const StatBitmap& profile, double scale)
{
    upper = isUppercase(glyph);
    lowerOrSmall = glyph && (isLowercase(glyph) || isSmallcaps(glyph));
    box = profile.box;
    leftProfile.reserve(leftProfile.size() + profile.rows.size());
    rightProfile.reserve(rightProfile.size() + profile.rows.size());
    for (const StatBitmapString& r : profile.rows) {
        // Profiles are converted to font units here, while box stays in pixels; getData relies on
        // that, using box.y as a row number.
        leftProfile.push_back(int(std::trunc(r.left * scale)));
        rightProfile.push_back(int(std::trunc(r.right * scale)));
    }
    return true;
}

// Lays the chosen profiles out over rows lo to hi inclusive, so that two glyphs can be compared
// index by index. Rows the glyph does not reach keep their mark. With lo -5 and box.y -2 the first
// record lands at index 3.
void AdobeNewkernGlyphData::getData(int lo, int hi, kfCharacter& character, GlyphKerningSide side) const
{
    character.charClass = CharClass{upper, lowerOrSmall, false, false};
    const size_t m = hi >= lo ? size_t(int64_t(hi) - lo + 1) : 0;
    const bool wantLeft = side == leftSide || side == bothSides;
    const bool wantRight = side == rightSide || side == bothSides;
    if (wantLeft)
        character.left.assign(m, kNoLeft);
    if (wantRight)
        character.right.assign(m, kNoRight);
    const size_t records = std::min(leftProfile.size(), rightProfile.size());
    // The last record lies above the bitmap and has no ink of its own.
    for (size_t i = 0; i + 1 < records; ++i) {
        const int64_t y = int64_t(box.y) + int64_t(i);
        if (y < lo || y > hi)
            continue;
        const size_t k = size_t(y - lo);
        if (wantLeft)
            character.left[k] = leftProfile[i];
        if (wantRight)
            character.right[k] = rightProfile[i];
    }
}

// Runs again only when the resolution changes, so the values taken from the package stay in use
// until then.
void Raster::initAdobeKerning(const Package* package, int resolution)
{
    if (resolution == adobeResolution)
        return;
    if (defaultGap == 0)
        defaultGap = whiteSpace(package, gaps);
    initSPnorm(norm, 10);
    const double upm = unitsOf(package);
    const int fallback = int(upm) * 50 / 1000;
    Font* font = package ? package->font : nullptr;
    auto sides = [&](unsigned u, int& out) {
        // If the font lacks the glyph, out keeps the default that initSPnorm set.
        Glyph* g = font ? font->findUnicode(u) : nullptr;
        if (!g)
            return;
        const TessaronData* d = g->tsData();
        // Layers read from TrueType fonts carry no width of their own; the glyph's is theirs.
        out = int(std::trunc(_sidebearings(d ? d->activeLayer() : nullptr, fallback, g->layerAdvanceWidth(std::string()))));
    };
    sides(0x6F, norm.lowerSpace);
    sides(0x4F, norm.upperSpace);
    unitsPerEm = int(upm);
    norm.lowerShift = norm.upperShift = unitsPerEm / 100;
    adobeResolution = resolution;
}

double Raster::autoKerningAdobe(const Glyph* left, const Glyph* right, const Package* package,
                                const Options::AutokerningOptions& options)
{
    if (!left || !right || !package || options.resolution <= 0)
        return 0;
    // Font units per pixel as a whole number: 1000 units at resolution 100 give 10.
    const int scale = int(unitsOf(package)) / options.resolution;
    BBox lbox, rbox;
    Bitmap lbits, rbits;
    rasterize(left, package, options.resolution, lbox, lbits, false);
    rasterize(right, package, options.resolution, rbox, rbits, false);
    if (lbits.empty() || rbits.empty())
        return 0;
    StatBitmap lp(lbox, &lbits), rp(rbox, &rbits);
    lp.process();
    rp.process();
    const AdobeNewkernGlyphData l(left, lp, scale), r(right, rp, scale);
    return autoKerningAdobe_action(l, r, left, right, package, options);
}

double Raster::autoKerningAdobe_action(const AdobeNewkernGlyphData& left, const AdobeNewkernGlyphData& right,
                                       const Glyph*, const Glyph*, const Package* package,
                                       const Options::AutokerningOptions& options)
{
    const int lo = std::max(left.box.y, right.box.y);
    const int hi = std::min(left.box.y + left.box.height, right.box.y + right.box.height);
    const int n = hi - lo;
    if (n < 0 || options.resolution <= 0)
        return 0;
    // Must come before the lines below: it sets unitsPerEm, and its initSPnorm call clears minGap
    // and zoneGap, which are filled in afterwards.
    initAdobeKerning(package, options.resolution);
    const double s = double(options.resolution) / unitsPerEm;
    const double gap = getKerningGap(left.upper, left.lowerOrSmall, right.upper, right.lowerOrSmall);
    norm.minGap = norm.zoneGap = unitsPerEm / 100;

    const Style* style = package ? package->style : nullptr;
    const double xHeight = style ? style->metrics.xHeight : 0.5 * unitsPerEm;
    const double capHeight = style ? style->metrics.capsHeight : 0.7 * unitsPerEm;
    kfRasterStruct rows;
    rows.rows = n + 1;
    // Row numbers count from lo, so the baseline at y 0 is row -lo. With lo -20, 1000 units per
    // em, resolution 100 and an x-height of 500, the baseline is row 20 and the x-height row 50 +
    // 20 = 70.
    rows.baseline = -lo;
    rows.xHeightRow = int(std::trunc(xHeight * s - lo));
    rows.capRow = int(std::trunc(capHeight * s - lo));
    rows.capTop = rows.capRow + 2;

    kfCharacter l, r;
    // The sides that face each other are compared: the left glyph's right profile and the right
    // glyph's left one.
    left.getData(lo, hi, l, AdobeNewkernGlyphData::rightSide);
    right.getData(lo, hi, r, AdobeNewkernGlyphData::leftSide);
    const int v = hzkern1(0, n, 0, n, 0, l.right, r.left, rows, l.charClass, r.charClass, norm);
    double k = options.allowPositive ? v : std::min(v, 0);
    // Bounds how far a pair may close up: a gap of 40 gives -78, so a value of -100 becomes -78.
    const double limit = gap * -1.3 * 1.5;
    if (limit > k)
        k = std::trunc(limit);
    // The threshold is a fraction of the em: at 1000 units and 0.01, values smaller than 10 either
    // way become 0, while exactly 10 is kept.
    return std::fabs(k) < unitsPerEm * options.threshold ? 0 : k;
}

} // namespace ts
