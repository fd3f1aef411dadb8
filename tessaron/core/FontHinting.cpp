// Font hinting record: Type 1 blue and stem-snap arrays and automatic stem programs.
#include "tessaron/core/FontHinting.h"

#include "tessaron/geometry/Transfer.h"

#include <algorithm>
#include <cmath>

namespace ts {

// Holds the working side of the hinting record: it resets the scalar defaults, derives Type 1 blue
// and stem arrays from the zone and stem lists, computes the sizes at which stems change pixel
// width, and sends stems and zones to a Transfer. The array getters clear the caller's vector,
// fill it and return its size. Blue arrays consist of low-high pairs, with baseline and top zones
// kept apart from the other bottom zones, as the Type 1 format demands.
void FontHinting::init()
{
    forceBold = false;
    forceBoldTreshold = 0;
    blueFuzz = 1;
    blueShift = 7;
    blueScale = 0.039625;
    flex = false;
    stemH = 0;
    stemV = 0;
    zonePPM = 48;
    stemSnapLimit = 68;
    codePPM = 0;
    dropoutPPM = 255;
}

namespace {

// Appends a pair per top zone, lower edge first: position 700 with width 12 gives 700, 712. The
// limit of 14 counts what is already in out, so after one baseline pair six top zones still fit.
void addTopZones(const std::vector<Zone>& zones, std::vector<double>& out)
{
    for (const Zone& z : zones) {
        if (out.size() >= 14)
            break;
        if (!z.top)
            continue;
        out.push_back(z.position);
        out.push_back(z.position + z.width);
    }
}

void addOtherBottomZones(const std::vector<Zone>& zones, std::vector<double>& out)
{
    for (const Zone& z : zones) {
        if (out.size() >= 10)
            break;
        // The bottom zone at 0 is left out because it belongs to the main blue array. Others give
        // their lower edge first: position -200 with width 10 becomes -210, -200, up to five
        // pairs.
        if (z.top || z.position == 0)
            continue;
        out.push_back(z.position - z.width);
        out.push_back(z.position);
    }
}

} // namespace

int FontHinting::getBlueValues(std::vector<double>& out) const
{
    out.clear();
    out.reserve(16);
    for (const Zone& z : t1zones) {
        if (!z.top && z.position == 0) {
            out.push_back(z.position - z.width);
            out.push_back(z.position);
        }
    }
    // Type 1 reads the first pair of BlueValues as the baseline zone, so a default one is put in
    // before the top zones; otherwise the first top zone would be taken for it.
    if (out.empty()) {
        out.push_back(-20);
        out.push_back(0);
    }
    addTopZones(t1zones, out);
    return static_cast<int>(out.size());
}

int FontHinting::getOtherBlues(std::vector<double>& out) const
{
    out.clear();
    out.reserve(10);
    addOtherBottomZones(t1zones, out);
    return static_cast<int>(out.size());
}

// Works like getBlueValues on the family zones but adds no default pair, so a font without family
// zones gets an empty array.
int FontHinting::getFamilyBlues(std::vector<double>& out) const
{
    out.clear();
    out.reserve(16);
    for (const Zone& z : familyZones) {
        if (!z.top && z.position == 0) {
            out.push_back(-z.width);
            out.push_back(0);
        }
    }
    addTopZones(familyZones, out);
    return static_cast<int>(out.size());
}

int FontHinting::getFamilyOtherBlues(std::vector<double>& out) const
{
    out.clear();
    out.reserve(10);
    addOtherBottomZones(familyZones, out);
    return static_cast<int>(out.size());
}

int FontHinting::getStems(std::vector<double>& out, const std::vector<Stem>& stems)
{
    out.clear();
    for (const Stem& s : stems) {
        // The limit of 12 applies in list order before sorting and merging, so repeated values use
        // up places.
        if (out.size() >= 12)
            break;
        if (s.value > 0)
            out.push_back(s.value);
    }
    // std::unique drops only neighbouring equals, so the sort must come first: 95, 80, 80 becomes
    // 80, 95.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return static_cast<int>(out.size());
}

void FontHinting::generateStemsProgram(double upm, bool keepValues)
{
    generateStemsProgram(stemsH, stemsV, upm, keepValues);
}

// For each step k from 1 to 4, the ppm thresholds of both directions are pooled, sorted, evened
// out in groups and written back into the caller's stems.
void FontHinting::generateStemsProgram(std::vector<Stem>& horizontal, std::vector<Stem>& vertical,
                                       double upm, bool keepValues)
{
    if (horizontal.empty() && vertical.empty())
        return;
    // The index and direction lead back to the stem once sorting has mixed the two lists.
    struct Entry {
        short ppm;
        size_t index;
        bool horizontal;
    };
    for (int k = 1; k <= 4; ++k) {
        std::vector<Entry> entries;
        entries.reserve(horizontal.size() + vertical.size());
        for (size_t i = 0; i < horizontal.size(); ++i)
            entries.push_back({horizontal[i].ppm(upm, k), i, true});
        for (size_t i = 0; i < vertical.size(); ++i)
            entries.push_back({vertical[i].ppm(upm, k), i, false});
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.ppm < b.ppm; });

        // Stems whose thresholds lie close together switch pixel width at one common size.
        size_t first = 0;
        // Replaces the thresholds in [begin, end) by their rounded root mean square: 20 and 24
        // give the root of 488, about 22.09, so both become 22. A lone entry keeps its value.
        auto settleGroup = [&](size_t begin, size_t end) {
            if (end - begin < 2)
                return;
            double sum = 0;
            for (size_t i = begin; i < end; ++i)
                sum += double(entries[i].ppm) * entries[i].ppm;
            double rms = std::sqrt(sum / double(end - begin));
            short value = static_cast<short>(rms > 0 ? std::floor(rms + 0.5) : std::ceil(rms - 0.5));
            for (size_t i = begin; i < end; ++i)
                entries[i].ppm = value;
        };
        for (size_t i = 1; i < entries.size(); ++i) {
            unsigned f = static_cast<unsigned>(static_cast<unsigned short>(entries[first].ppm));
            unsigned o = static_cast<unsigned>(static_cast<unsigned short>(entries[i].ppm));
            // The distance is measured from the group's first entry, not from the previous one,
            // and the allowance shrinks as k grows. From 20, k = 4 allows 20 / 5 = 4, so 24 joins
            // and 25 starts a new group; k = 1 allows 10.
            if (o - f <= f / unsigned(k + 1))
                continue;
            settleGroup(first, i);
            first = i;
        }
        // The loop closes a group only when the next one starts, so the last must be settled here.
        settleGroup(first, entries.size());
        for (const Entry& e : entries) {
            Stem& s = e.horizontal ? horizontal[e.index] : vertical[e.index];
            s.setProgram(k, e.ppm, keepValues);
        }
    }
}

Zone* FontHinting::getZone(int index, bool top)
{
    // The const_cast is sound because this overload runs on a non-const object.
    return const_cast<Zone*>(static_cast<const FontHinting*>(this)->getZone(index, top));
}

// The index counts only zones of the requested side: in top, bottom, top, index 1 with top set is
// the third zone. A negative or too large index gives null.
const Zone* FontHinting::getZone(int index, bool top) const
{
    if (index < 0)
        return nullptr;
    int n = 0;
    for (const Zone& z : zones) {
        if (z.top != top)
            continue;
        if (n == index)
            return &z;
        ++n;
    }
    return nullptr;
}

int FontHinting::getZonesCount(bool top) const
{
    return static_cast<int>(std::count_if(zones.begin(), zones.end(),
                                          [top](const Zone& z) { return z.top == top; }));
}

void FontHinting::send(Transfer& t) const
{
    // Stems with a zero or negative value are not sent.
    auto sendStems = [&t](const std::vector<Stem>& stems, bool horizontal, bool type1) {
        for (const Stem& s : stems)
            if (s.value > 0)
                t.stem(s.value, horizontal, type1, s.name, s.program);
    };
    sendStems(stemsH, true, false);
    sendStems(stemsV, false, false);
    sendStems(t1stemsH, true, true);
    sendStems(t1stemsV, false, true);
    // The two flags tell the receiver the lists apart: neither for zones, the first for t1zones,
    // both for familyZones.
    for (const Zone& z : zones)
        z.send(t, false, false);
    for (const Zone& z : t1zones)
        z.send(t, true, false);
    for (const Zone& z : familyZones)
        z.send(t, true, true);
}

} // namespace ts
