// The key glyphs of metrics links: the user's key text turned into glyphs, each key glyph
// measured once (side-bearings, Unicode category and script, optionally its side profiles inside
// a band that suits its case), and the order in which candidate links are ranked.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/raster/Raster.h"
#include "tessaron/spacing/GlyphClassification.h"

#include <QRegularExpression>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>

namespace {

// Halves move away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3, where floor(v +
// 0.5) alone would give -2.
double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// Marks "no code" both in the name table's answer and in a glyph's list of codes, so it has to be
// filtered out before a code is used.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;

} // namespace

bool PackageImpl::KeyLink::operator<(const KeyLink& other) const
{
    if (difference != other.difference || std::isnan(difference) || std::isnan(other.difference))
        return difference < other.difference;
    // With equal differences the size of delta decides and its sign is ignored: -12 and 12 tie,
    // and the lower keyIndex then goes first.
    const double a = std::fabs(delta);
    const double b = std::fabs(other.delta);
    if (std::fabs(a - b) < 0.001)
        return keyIndex < other.keyIndex;
    return a < b;
}

// glyphs and keys grow in step, so an index means the same entry in both; get_key_ids pairs them
// by that index. Both are cleared here, while notFound is only appended to.
void PackageImpl::keys2glyphs(const QString& text, QList<ovGlyph>& glyphs, QList<QString>& keys,
                              QStringList* notFound)
{
    glyphs.clear();
    keys.clear();
    const ovPackage font{ovObject(this)};
    static const QRegularExpression separators(QStringLiteral(",|;|\\s+"));
    // Empty parts are dropped, so "A, B;;C" gives A, B and C.
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    QSet<unsigned long long> seen;
    for (const QString& part : parts) {
        const QString name = ovPackage::getSmartNameStatic(part);
        const uint32_t code = ts::Nametable::T.unc(name.toStdString());
        ovGlyph g = font.findName(name, false);
        // The name has priority; the code derived from it is tried only when no glyph bears that
        // name.
        if (!g.isValid() && code != kNoValue && code != 0)
            g = font.findUnicode(code);
        if (!g.isValid()) {
            if (notFound)
                notFound->append(part);
            continue;
        }
        // Two spellings that lead to the same glyph count once, and the first one typed stays as
        // its key.
        if (seen.contains(g.identity()))
            continue;
        seen.insert(g.identity());
        glyphs.append(g);
        keys.append(part);
    }
}

// Gives the vertical band, in raster units, in which a glyph's profile is compared, and returns
// the scale from font units. A null glyph, or one that fits no case below, keeps the band from the
// descender up to the larger of upm and ascender.
double PackageImpl::prepare_compare_lines(ts::Glyph* glyph, double& top, double& bottom, double resolution)
{
    const PackageMaster& m = currentMaster();
    const double upm = package && package->style ? package->style->metrics.upm : 1000;
    const double scale = upm > 0 ? resolution / upm : 0;
    top = std::max(upm, m.ascender) * scale;
    bottom = m.descender * scale;
    const double small = std::min(m.xHeight, m.ascender) * scale;
    // Small capitals are tested first, so a glyph that also passes a later test still gets this
    // band. With upm 1000, resolution 200 and x-height 500, small is 100 and the band runs from -2
    // to 115.
    if (glyph && ts::isSmallcaps(glyph)) {
        top = 1.15 * small;
        bottom = small / -50;
    } else if (glyph && ts::isLowercase(glyph)) {
        top = ts::isTall(glyph) ? m.ascender * scale : small;
    } else if (glyph && ts::isUppercase(glyph)) {
        top = m.capsHeight * scale;
        bottom = top / -70;
    }
    return scale;
}

bool PackageImpl::get_key_ids(QList<KeyGlyph>& out, const QList<ovGlyph>& glyphs, const QList<QString>& keys,
                              const QTransform& transform, bool optical, double resolution, QStringList* dropped)
{
    out.clear();
    for (int i = 0; i < glyphs.size(); ++i) {
        const ovGlyph& g = glyphs[i];
        if (!g.isValid())
            continue;
        KeyGlyph k;
        k.glyph = g.identity();
        k.key = i < keys.size() ? keys[i] : QString();
        QVector<unsigned int> codes;
        g.unicodes(codes, true, false);
        codes.removeAll(kNoValue);
        // A glyph without codes of its own is classified by the code its name stands for; if that
        // fails too, its key is reported in dropped and the glyph is left out.
        if (codes.isEmpty()) {
            const uint32_t code = ts::Nametable::T.unc(g.name().toStdString());
            if (code != kNoValue && code != 0)
                codes.append(code);
        }
        if (codes.isEmpty()) {
            if (dropped)
                dropped->append(k.key);
            continue;
        }
        // Category and script both come from the first code, even when the glyph has several.
        k.category = u_charType(UChar32(codes.front()));
        UErrorCode status = U_ZERO_ERROR;
        k.script = int(uscript_getScript(UChar32(codes.front()), &status));
        double l = 0, r = 0;
        g.getSB(l, r, nullptr, transform);
        k.lsb = roundHalfAway(l);
        k.rsb = roundHalfAway(r);
        if (optical)
            if (ts::Glyph* tg = g.tsGlyph()) {
                prepare_compare_lines(tg, k.top, k.bottom, resolution);
                ts::Raster raster;
                ts::BBox box;
                ts::Bitmap bitmap;
                raster.rasterize(tg, package, int(resolution), box, bitmap, false);
                if (!bitmap.empty()) {
                    // The profile points at the local bitmap, so process() has to run before this
                    // scope ends.
                    k.profile = ts::StatBitmap(box, &bitmap);
                    k.profile.process();
                    // Only the processed rows are kept; the bitmap goes with this scope.
                    k.profile.bitmap = nullptr;
                }
            }
        out.append(k);
    }
    return !out.isEmpty();
}
