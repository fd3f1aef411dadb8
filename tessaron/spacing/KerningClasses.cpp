// Kerning classes from glyph shapes: each side of every glyph reduced to a short profile string
// on a coarse bitmap, and glyphs with equal strings grouped.
#include "tessaron/spacing/KerningClasses.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/KerningValues.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TextDirection.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/raster/Raster.h"
#include "tessaron/raster/StatBitmap.h"
#include "tessaron/spacing/GlyphClassification.h"
#include "tessaron/spacing/PairLists.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace ts {

namespace {

// Builds kerning classes by rasterising each glyph small, turning its two sides into strings and
// sorting glyph indices so that equal strings become neighbours. buildKerningClasses fills one
// record per measured glyph, and KerningClassOrder compares those records by index. In the sides
// passes each run of two or more equal strings then becomes a MetricsClass. Grouping relies on the
// sort order: records without a profile or with a negative script come first and are skipped, and
// the first glyph of a run gives the class its name.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Lowercase letters whose ink reaches the ascender.
const char* const kAscenders = "bdfhklþďđĥħķĺļľŀłƀƂƄƃƅƋƌƐƔƖƗƙƚƛǀǁǂǆǉǩǳǷȟȡȣɓɖɗɦɧɫɬɭɮʣʤʪʫфђћѣҍҟӀԁԀԂԃḃḅḇḋḍḏḑḓḣḥḧḩḫḱḳḵḷḹḻḽẖẛⱡⱨⱪﬀﬁﬂﬃﬄﬅβδζθλξϦϤϥϸ";

// The string is decoded into code points on the first call and kept for later ones; the set also
// absorbs characters listed twice.
const std::set<uint32_t>& ascenders()
{
    static const std::set<uint32_t> set = [] {
        std::vector<uint32_t> codes;
        Nametable::ufo32(std::string(kAscenders), codes);
        return std::set<uint32_t>(codes.begin(), codes.end());
    }();
    return set;
}

// The first Unicode value, else the name's code point with its suffix ignored.
uint32_t scriptCode(const Glyph* g)
{
    // Returns in the first round, so only the first value counts, even when it is kNone;
    // glyphScript turns that into -1.
    for (unsigned u : g->unicodes)
        return u;
    return name2unicode(g->name, true);
}

// The name is consulted only when the glyph has no Unicode values at all. A glyph whose values are
// all kNone is not lowercase, whatever its name.
bool lowercaseGlyph(const Glyph* g)
{
    bool any = false;
    for (unsigned u : g->unicodes) {
        if (u == kNone)
            continue;
        any = true;
        if (u_isULowercase(UChar32(u)))
            return true;
    }
    if (any || !g->unicodes.empty())
        return false;
    const uint32_t u = name2unicode(g->name, false);
    return u != kNone && u != 0xFFFF && u_isULowercase(UChar32(u));
}

// Zero width or height still passes; only an empty or inverted box is refused.
bool usableBox(const Rect& r)
{
    return !r.empty && r.left <= r.right && r.bottom <= r.top;
}

} // namespace

// Gives -1 when there is no code to ask about. ICU's own script numbers start at 0 for Common, so
// a negative value cannot be mistaken for a script.
int glyphScript(const Glyph* glyph)
{
    if (!glyph)
        return -1;
    const uint32_t u = scriptCode(glyph);
    if (u == kNone || u == 0xFFFF)
        return -1;
    return u_getIntPropertyValue(UChar32(u), UCHAR_SCRIPT);
}

// Orders null glyphs first, then empty profiles by index, then by script, string length and
// string. Equal strings are ordered by name, shorter first, so "O" comes ahead of "Oacute" and
// gives its name to their class.
bool KerningClassOrder::compareSide(int a, int b, std::string BuildKerningClassRecord::*side) const
{
    const BuildKerningClassRecord& P = records_[size_t(a)];
    const BuildKerningClassRecord& S = records_[size_t(b)];
    if (!P.glyph || !S.glyph)
        return !P.glyph && S.glyph;
    const std::string& p = P.*side;
    const std::string& s = S.*side;
    if (p.empty() || s.empty())
        return p.empty() && s.empty() ? a < b : p.empty();
    if (P.script != S.script)
        return P.script < S.script;
    if (p == s) {
        const std::string& pn = P.glyph->name;
        const std::string& sn = S.glyph->name;
        return pn.size() != sn.size() ? pn.size() < sn.size() : pn < sn;
    }
    return p.size() != s.size() ? p.size() < s.size() : p < s;
}

bool KerningClassOrder::comparekclassesleft(int a, int b) const
{
    return compareSide(a, b, &BuildKerningClassRecord::leftProfile);
}

bool KerningClassOrder::comparekclassesright(int a, int b) const
{
    return compareSide(a, b, &BuildKerningClassRecord::rightProfile);
}

bool KerningClassOrder::comparekclassesboth(int a, int b) const
{
    const BuildKerningClassRecord& P = records_[size_t(a)];
    const BuildKerningClassRecord& S = records_[size_t(b)];
    if (!P.glyph || !S.glyph)
        return !P.glyph && S.glyph;
    if (P.leftProfile.empty() || S.leftProfile.empty())
        return P.leftProfile.empty() && S.leftProfile.empty() ? a < b : P.leftProfile.empty();
    if (P.rightProfile.empty() || S.rightProfile.empty())
        return P.rightProfile.empty() && S.rightProfile.empty() ? a < b : P.rightProfile.empty();
    if (P.script != S.script)
        return P.script < S.script;
    // The two spaces keep the sides apart: "ab" with "c" and "a" with "bc" would otherwise give
    // the same key. Unlike compareSide, this compares the keys without looking at their length
    // first.
    const std::string pk = P.leftProfile + "  " + P.rightProfile, sk = S.leftProfile + "  " + S.rightProfile;
    if (pk != sk)
        return pk < sk;
    const std::string& pn = P.glyph->name;
    const std::string& sn = S.glyph->name;
    return pn.size() != sn.size() ? pn.size() < sn.size() : pn < sn;
}

void Raster::buildKerningClasses(std::list<MetricsClass>& classes, const Package* package,
                                 const std::list<Glyph*>& glyphs, int scale, bool sides, bool combined,
                                 bool referenceGlyphs, bool byScript, const Progress& progress)
{
    classes.clear();
    if (!package || !(sides || combined) || glyphs.empty())
        return;
    std::vector<Glyph*> measured;
    // Glyphs without a positive advance width take no part and end up in no class.
    for (Glyph* g : glyphs)
        if (g && g->layerAdvanceWidth(std::string()) > 0)
            measured.push_back(g);
    const int W = int(measured.size());
    if (W == 0)
        return;
    std::vector<BuildKerningClassRecord> records(static_cast<size_t>(W));
    // Overwrites the index of every measured glyph, so that it matches the glyph's place in
    // records.
    for (int k = 0; k < W; ++k)
        measured[size_t(k)]->index = k;

    // From here on heights are in pixels of the reduced bitmap: at scale 4 an ascender of 750
    // units becomes 187.5. Scales below 2 leave the size as it is.
    const double s = scale >= 2 ? scale : 1;
    const Matrix down(1 / s, 0, 0, 1 / s, 0, 0);
    const Style* style = package->style;
    const double upm = style && style->metrics.upm > 0 ? style->metrics.upm : 1000;
    double A = style ? style->metrics.ascender / s : 0.75 * upm / s;
    double C = style ? style->metrics.capsHeight / s : 0.7 * upm / s;
    double D = style ? style->metrics.descender / s : -0.25 * upm / s;
    double X = std::min(style ? style->metrics.xHeight / s : 0.5 * upm / s, A);
    Font* font = package->font;
    const GlyphsR resolver = font ? GlyphsR(&font->glyphs) : GlyphsR();
    if (referenceGlyphs && font) {
        // Replaces a height from the metrics with the edge of a real glyph. If the font lacks the
        // glyph the metric stays; if its box is unusable the height becomes 0.
        auto edge = [&](const char* name, bool top, double& out) {
            const Glyph* g = font->findName(name, false, false);
            if (!g)
                return;
            const Rect r = g->boundingBox(resolver, down, true, false, false);
            out = usableBox(r) ? (top ? r.top : r.bottom) : 0;
        };
        edge("h", true, A);
        edge("H", true, C);
        edge("x", true, X);
        edge("p", false, D);
    }
    bool haveUnion = false;
    Rect all;
    for (Glyph* g : measured) {
        const Rect r = g->boundingBox(resolver, down, true, true, true);
        const bool usable = usableBox(r);
        // The first usable box starts the union, so glyphs before it cannot pull it to the origin.
        // After that, an unusable box counts as a point at 0, 0.
        if (!haveUnion) {
            if (!usable)
                continue;
            all = r;
            haveUnion = true;
            continue;
        }
        const Rect box = usable ? r : Rect(0, 0, 0, 0);
        all.left = std::min(all.left, box.left);
        all.bottom = std::min(all.bottom, box.bottom);
        all.right = std::max(all.right, box.right);
        all.top = std::max(all.top, box.top);
    }
    const double U = haveUnion ? all.right - all.left : 0;

    // Both cached values are cleared. autoKerningPnc_action takes a defaultGap of 0 as the sign to
    // measure the white space again.
    averageWidth = 0;
    defaultGap = 0;
    if (progress)
        progress(1, 100);

    // The row and column steps of the profile strings grow with the bitmap. At 1000 units and
    // scale 4, F is 250 and band is int(251 / 60) = 4; a union 300 pixels wide gives a quantum of
    // int(301 / 50) = 6. Coarser steps let more glyphs share a string.
    const double F = std::max(upm / s, A);
    const int band = int((F + 1) / 60);
    const int quantum = int((U + 1) / 50);
    const double A95 = 0.95 * A, C95 = 0.95 * C, X95 = 0.95 * X, D95 = 0.95 * D;
    const int R = int(upm / s);

    double p = 0;
    int reported = 0;
    for (int k = 0; k < W; ++k) {
        p += 100.0 / W;
        const int r = int(roundHalfAway(p));
        // Progress is reported only when the rounded percentage has grown, so 300 glyphs give
        // about 100 calls. A true result ends the measuring; the remaining records keep a null
        // glyph and empty strings, and classes are still built from those already done.
        if (progress && r > reported && progress(0, r))
            break;
        reported = std::max(reported, r);
        Glyph* g = measured[size_t(k)];
        BuildKerningClassRecord& rec = records[size_t(k)];
        rec.glyph = g;
        const bool small = isSmallcaps(g);
        const bool lower = lowercaseGlyph(g);
        const bool upper = isUppercase(g);
        // Without byScript every record has script 0, so script never separates two glyphs.
        rec.script = byScript ? glyphScript(g) : 0;

        BBox box;
        Bitmap bits;
        rasterize(g, package, R, box, bits, false);
        // The record keeps its empty strings, which sort to the front and are skipped when runs
        // are collected.
        if (bits.empty())
            continue;
        StatBitmap profile(box, &bits);
        profile.process();
        double T, B;
        // Small capitals are tested first, because a glyph such as "a.sc" may also carry a
        // lowercase value and would then get the lowercase limits. With an x-height of 125 pixels,
        // X95 is 118.75, so the rows run from int(136.56) = 136 down to int(-2.375) = -2. The
        // slightly negative bottom leaves room for overshoot below the baseline.
        if (small) {
            T = 1.15 * X95;
            B = X95 / -50;
        } else if (lower) {
            const uint32_t u = scriptCode(g);
            T = ascenders().count(u) ? A95 : X95;
            B = D95;
        } else if (upper) {
            T = C95;
            B = C95 / -70;
        } else {
            T = F;
            B = D95;
        }
        rec.leftProfile = profile.leftString(band, quantum, int(T), int(B));
        rec.rightProfile = profile.rightString(band, quantum, int(T), int(B));
    }

    const KerningClassOrder order(records);
    std::vector<int> positions(static_cast<size_t>(W));
    if (sides) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool leftPass = pass == 0;
            std::string BuildKerningClassRecord::*side =
                leftPass ? &BuildKerningClassRecord::leftProfile : &BuildKerningClassRecord::rightProfile;
            // Each pass starts again from the plain index order, so the right pass does not depend
            // on how the left one sorted.
            for (int k = 0; k < W; ++k)
                positions[size_t(k)] = k;
            std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
                return leftPass ? order.comparekclassesleft(a, b) : order.comparekclassesright(a, b);
            });
            auto rec = [&](int at) -> const BuildKerningClassRecord& { return records[size_t(positions[size_t(at)])]; };
            int l = 0;
            // Skipping at the front is enough, since the comparison puts empty strings before all
            // others and a script of -1 before 0 and up. Glyphs without a known script therefore
            // join no class when byScript is set.
            while (l < W && ((rec(l).*side).empty() || rec(l).script < 0))
                ++l;
            while (l < W) {
                const BuildKerningClassRecord& first = rec(l);
                int w = l + 1;
                while (w < W) {
                    const BuildKerningClassRecord& next = rec(w);
                    if (next.*side != first.*side)
                        break;
                    // Members are compared with the first glyph of the run, not with the one
                    // before. Script 0, which is Common or simply every glyph without byScript,
                    // goes with any other.
                    if (!(next.script <= 0 || first.script <= 0 || next.script == first.script))
                        break;
                    ++w;
                }
                // A glyph that shares its string with no other forms no class.
                if (w - l >= 2) {
                    MetricsClass c;
                    for (int i = l; i < w; ++i)
                        c.glyphs.insert(otl::_names.id(rec(i).glyph->name));
                    std::string name = first.glyph->name;
                    // The right pass often meets a name the left pass has already used: a second
                    // class led by "O" becomes "O1", then "O2" and so on.
                    if (findClassName(classes, name.c_str())) {
                        for (int n = 1; n <= 100; ++n) {
                            name = first.glyph->name + std::to_string(n);
                            if (!findClassName(classes, name.c_str()))
                                break;
                        }
                    }
                    c.name = name;
                    // The sides cross over here, because the left side of a glyph is the one that
                    // meets its neighbour when the glyph stands right in a pair. Classes from left
                    // profiles are therefore marked right, and the other way round.
                    c.left = !leftPass;
                    c.right = leftPass;
                    classes.push_back(c);
                }
                // The next run begins at the glyph that ended this one, so no glyph is in two
                // classes of the same pass.
                l = w;
            }
        }
    }
    if (combined) {
        for (int k = 0; k < W; ++k)
            positions[size_t(k)] = k;
        std::stable_sort(positions.begin(), positions.end(),
                         [&](int a, int b) { return order.comparekclassesboth(a, b); });
    }
}

} // namespace ts
