// The current master's hinting data into a font-data package before export, previews and
// autohinting, and the harmonisation of stem sizes per pixel count.
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/font/tsfontinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// A missing key or a value that is no integer comes back as 0, which store_hinting_data reads as
// "not set".
int otherInt(const PackageMaster& m, const char* key)
{
    bool ok = false;
    const int v = m.otherData.value(QLatin1String(key)).toInt(&ok);
    return ok ? v : 0;
}

// Halves move away from zero on both sides: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) =
// -3.
double roundAway(double v) { return v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

} // namespace

int comparestemdata(const StemSizeItem& a, const StemSizeItem& b) { return int(a.size) - int(b.size); }

// Fills the hinting of the target's font from the current master; the font object keeps its own
// data. Lists in the target are emptied before they are refilled, so a second call does not pile
// up stems, zones or ranges.
void ovPackage::store_hinting_data(ts::Package* target, bool zonesFromGuidelines) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !target || !target->font)
        return;
    PackageMaster& m = p->currentMaster();
    ts::FontHinting& r = target->font->hinting;

    m.hintingParameters.store(&r);
    // The three TrueType tables belong to the font data and not to a master, so they are copied
    // from there. When the target is the font's own data they are already in place.
    if (p->package && p->package->font && target->font != p->package->font) {
        const ts::FontHinting& own = p->package->font->hinting;
        r.cvt = own.cvt;
        r.fpgm = own.fpgm;
        r.prep = own.prep;
    }

    // One range per size, a later one replacing an earlier one, in ascending order of size; a size
    // beyond 16 bits ends at the last one the table can hold.
    std::map<unsigned short, unsigned short> gasp;
    auto range = [&](int size, unsigned short behaviour) {
        gasp[static_cast<unsigned short>(std::min(size, 65535))] = behaviour;
    };
    // With TtNoSmoothing 8 and TtHorizSmoothing 16 the map ends as 8, 16 and 65535, each size
    // being the top of its range. A smoothing top at or below the monochrome one would cover no
    // size of its own and is left out.
    const int noSmoothing = otherInt(m, "TtNoSmoothing");
    const int monochromeTop = noSmoothing > 0 ? noSmoothing : 0;
    if (noSmoothing > 0)
        range(noSmoothing, 0x0005);
    int horizontal = otherInt(m, "TtHorizSmoothing");
    if (horizontal <= 0) {
        horizontal = 0;
        const QVariant stem = tsFontInfo(p->package).value(tsFontInfo::StandardHStem);
        const int upm = p->package && p->package->style ? int(p->package->style->metrics.upm) : 0;
        if (stem.isValid()) {
            const double w = roundAway(stem.toDouble());
            // Without a stored value the limit comes from the standard horizontal stem, if that is
            // thicker than 3% of the em. With 1000 units per em and a stem of 80, 1330 / 80 = 16.6
            // rounds up to 17, less one gives 16.
            if (upm > 0 && w > 0.03 * upm)
                horizontal = int(std::ceil(upm * 1.33 / w)) - 1;
        }
    }
    if (horizontal > monochromeTop)
        range(horizontal, 0x0007);
    // The table has to end with a range that reaches 65535. A stored size that was clamped to
    // 65535 already does so and keeps its own behaviour.
    if (!gasp.count(65535))
        range(65535, 0x000F);
    r.gasp.clear();
    for (const auto& entry : gasp) {
        ts::GaspRecord g;
        g.set(entry.second);
        g.rangeMaxPPEM = entry.first;
        r.gasp.push_back(g);
    }

    r.stemsH.clear();
    r.stemsV.clear();
    r.t1stemsH.clear();
    r.t1stemsV.clear();
    // Zeroed first, because the standard widths are written below only when _store_stems returns a
    // positive one; otherwise the target would keep a width from earlier data.
    r.stemH = 0;
    r.stemV = 0;
    _store_stems(m.ttStemsH, r.stemsH, false, true);
    _store_stems(m.ttStemsV, r.stemsV, false, false);
    const double standardH = _store_stems(m.fontStemsH, r.t1stemsH, true, true);
    const double standardV = _store_stems(m.fontStemsV, r.t1stemsV, true, false);
    if (standardH > 0)
        r.stemH = standardH;
    if (standardV > 0)
        r.stemV = standardV;

    r.zones.clear();
    r.t1zones.clear();
    r.familyZones.clear();
    _store_zones(m.ttZonesT, r.zones, true);
    _store_zones(m.ttZonesB, r.zones, false);
    // The guidelines replace only the master's font zones here. TrueType zones and family zones
    // come from the master's lists in both cases.
    if (zonesFromGuidelines) {
        QList<ovZone> top, bottom;
        p->_update_zones_from_guidelines(m, top, bottom);
        _store_zones(top, r.t1zones, true);
        _store_zones(bottom, r.t1zones, false);
    } else {
        _store_zones(m.fontZonesT, r.t1zones, true);
        _store_zones(m.fontZonesB, r.t1zones, false);
    }
    _store_zones(m.familyZonesT, r.familyZones, true);
    _store_zones(m.familyZonesB, r.familyZones, false);
}

void ovPackage::resetStemData(QList<ovStem>& first, QList<ovStem>& second) const
{
    for (ovStem& s : first)
        s.program.clear();
    for (ovStem& s : second)
        s.program.clear();
}

// Rebuilds the per-size programs of both lists for 1 to 8 pixels. The lists are sorted together,
// so stems of one can be levelled with stems of the other; the old programs are dropped first.
void ovPackage::optimizeStemData(QList<ovStem>& first, QList<ovStem>& second) const
{
    if (first.isEmpty() && second.isEmpty())
        return;
    resetStemData(first, second);
    double upm = 1000;
    if (PackageImpl* p = packageImplOf(*this))
        if (p->package && p->package->style)
            upm = p->package->style->metrics.upm;

    for (int pixels = 1; pixels <= 8; ++pixels) {
        const int index = pixels - 1;
        std::vector<StemSizeItem> items;
        for (int i = 0; i < first.size(); ++i)
            items.push_back({first[i].ppm(upm, index), static_cast<unsigned short>(i), 1});
        for (int i = 0; i < second.size(); ++i)
            items.push_back({second[i].ppm(upm, index), static_cast<unsigned short>(i), 0});
        std::sort(items.begin(), items.end(),
                  [](const StemSizeItem& a, const StemSizeItem& b) { return comparestemdata(a, b) < 0; });

        // Sizes within a share of the group's first size switch together, at their quadratic mean.
        auto settle = [&](size_t from, size_t to) {
            const size_t n = to - from;
            if (n < 2)
                return;
            long long squares = 0;
            for (size_t k = from; k < to; ++k)
                squares += static_cast<long long>(items[k].size) * items[k].size;
            // The mean of the squares is taken in whole numbers before the root: 60 and 80 give
            // 10000 / 2 = 5000, whose root 70.7 becomes 71.
            const short mean = static_cast<short>(roundAway(std::sqrt(double(squares / static_cast<long long>(n)))));
            for (size_t k = from; k < to; ++k)
                items[k].size = mean;
        };
        size_t start = 0;
        for (size_t k = 1; k < items.size(); ++k) {
            const int base = items[start].size;
            // The allowed distance shrinks as the pixel count grows. From a base of 60 it is 60 /
            // 2 = 30 at one pixel, so 80 joins the group, but 60 / 9 = 6 at eight pixels, so 80
            // starts a new one.
            if (items[k].size - base > base / (pixels + 1)) {
                settle(start, k);
                start = k;
            }
        }
        // The loop settles a group only when the next one begins, so the last group is settled
        // here. With no or one item settle returns at once.
        settle(start, items.size());

        for (const StemSizeItem& item : items) {
            ovStem& stem = item.first ? first[item.index] : second[item.index];
            // A size equal to the stem's linear one needs no entry, which keeps the program down
            // to the real exceptions.
            if (item.size != stem.linear(upm, index))
                stem.program[pixels] = item.size;
        }
    }
}
