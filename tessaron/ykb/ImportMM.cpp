// The multiple-master section: axes with their maps, masters with their positions and names,
// named instances and each master's PostScript hinting values.
#include "tessaron/ykb/ImportYkb.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/ykb/Records.h"

#include <cmath>
#include <cstring>

namespace ykb {

namespace {

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// Bytes are widened to unsigned before shifting, so a high top byte does not shift into a sign
// bit, and the result does not depend on the host's byte order.
int32_t le32(unsigned char const* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// The bits are gathered in an integer and copied with memcpy, which avoids reading a double
// through an unaligned or wrongly typed pointer.
double le64(unsigned char const* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Rebuilds the zones from bottom, top pairs. Each count is in pairs and is capped by the room in
// the record. The old zones are cleared first, since the target may be a copy that already has
// some.
void fillZones(std::vector<ts::Zone>& zones, int32_t const* blues, int bluePairs, int blueCount, int32_t const* others,
               int otherPairs, int otherCount)
{
    zones.clear();
    for (int i = 0; i < blueCount && i < bluePairs; ++i) {
        int32_t const b = blues[2 * i];
        int32_t const t = blues[2 * i + 1];
        ts::Zone z;
        // In PostScript hinting the first blue pair is the baseline zone, which is aligned at its
        // top edge: -15, 0 gives position 0, width 15. Later pairs align at their bottom edge:
        // 700, 715 gives position 700, width 15.
        if (i == 0) {
            z.position = t;
            z.width = t - b;
            z.top = false;
        } else {
            z.position = b;
            z.width = t - b;
            z.top = true;
        }
        zones.push_back(z);
    }
    // The other blues are all bottom zones, so they also take the upper edge as position: -220,
    // -205 gives position -205, width 15.
    for (int i = 0; i < otherCount && i < otherPairs; ++i) {
        ts::Zone z;
        z.position = others[2 * i + 1];
        z.width = others[2 * i + 1] - others[2 * i];
        z.top = false;
        zones.push_back(z);
    }
}

// A missing key counts as 0, which makes fillZones produce no zones for it. The lookup does not
// add the key.
int dictValue(std::map<std::string, int> const& dict, char const* key)
{
    auto it = dict.find(key);
    return it == dict.end() ? 0 : it->second;
}

// Decodes a 400-byte record by fixed offsets. The record has no counts for zones or stems: these
// come from hinting.dict and the stem vectors, so hinting must be filled before the call.
void applyPSInfo(unsigned char const* p, ts::Style::Metrics& metrics, ts::Font::Hinting& hinting)
{
    double m[6];
    for (int i = 0; i < 6; ++i) m[i] = le64(p + 8 * i);
    // Only the shear is taken from the six doubles, as a ratio of two of them; a zero divisor
    // gives no shear.
    metrics.matrix = ts::Matrix(1, 0, m[2] != 0 ? m[3] / m[2] : 0, 1, 0, 0);
    hinting.forceBold = le32(p + 48) != 0;
    int32_t v[87];
    // The 48 integers hold 7 blue pairs, 5 other pairs, 7 family pairs and 5 family other pairs,
    // which is why the lists start at 0, 14, 24 and 38.
    for (int i = 0; i < 48; ++i) v[i] = le32(p + 52 + 4 * i);
    fillZones(hinting.t1zones, v, 7, dictValue(hinting.dict, "bvn"), v + 14, 5, dictValue(hinting.dict, "obn"));
    fillZones(hinting.familyZones, v + 24, 7, dictValue(hinting.dict, "fbn"), v + 38, 5,
              dictValue(hinting.dict, "fobn"));
    hinting.blueScale = le64(p + 244);
    hinting.blueShift = unsigned(le32(p + 252));
    hinting.blueFuzz = unsigned(le32(p + 256));
    for (int dir = 0; dir < 2; ++dir) {
        std::vector<ts::Stem>& stems = dir == 0 ? hinting.t1stemsH : hinting.t1stemsV;
        // Each direction has 48 bytes, room for 12 values. Stems beyond that keep the value they
        // had.
        for (size_t i = 0; i < stems.size() && i < 12; ++i) stems[i].value = le32(p + 268 + 48 * dir + 4 * int(i));
    }
    hinting.stemH = hinting.t1stemsH.empty() ? 0 : hinting.t1stemsH.front().value;
    hinting.stemV = hinting.t1stemsV.empty() ? 0 : hinting.t1stemsV.front().value;
    metrics.dict["average_width"] = le32(p + 372);
    metrics.dict["max_width"] = le32(p + 376);
    metrics.dict["default_width"] = le32(p + 380);
    metrics.ascender = le32(p + 384);
    metrics.descender = le32(p + 388);
    metrics.xHeight = le32(p + 392);
    metrics.capsHeight = le32(p + 396);
}

} // namespace

// Makes room for count masters and must run before the master records are read, as those only fill
// existing slots. An index of 0 or above means one master is wanted, so the arrays for each master
// are left alone.
void ImportYkb::setMasterCount(unsigned count, int index)
{
    masters_ = count;
    while (axes_.masters.size() < count) axes_.masters.emplace_back("", axes_.masters.size() + 1, ts::DesignPosition(4, 0.0));
    axes_.masters.resize(count, axes_.masters.front());
    if (index >= 0) return;
    // New slots start as copies of the style's and font's own values. Layers are appended and not
    // resized, so this part is meant to run once per font.
    style_->masterMetrics.resize(count, style_->metrics);
    style_->masterNames.resize(count, style_->names);
    style_->masterFlags.resize(count, style_->flags);
    font_->masterHintings.resize(count, font_->hinting);
    font_->masterKernings.resize(count);
    for (unsigned i = 0; i < count; ++i) font_->layers.emplace_back();
}

bool ImportYkb::unpackWeightVector(PackedIn& pa, std::vector<double>& weights)
{
    int const n = pa.integer();
    weights.clear();
    // Weights are stored as integers in units of 1/100000000: 50000000 gives 0.5.
    for (int i = 0; i < n && !pa.past(); ++i) weights.push_back(pa.integer() / 100000000.0);
    return !pa.past();
}

// Reads tagged records until MMInfoEnd and returns false on the first bad one. With index below 0,
// hinting values are stored for every master; otherwise only the master at index is applied,
// directly to the style and font.
bool ImportYkb::getMMFontInfo(int index)
{
    // These two counters number the location and hinting records in the order they appear, so they
    // must restart with each section.
    masterLocations_ = 0;
    psInfoCount_ = 0;
    std::vector<uint32_t> mapCounts;
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!in_.getTag(tag, length)) return false;
        bool ok = true;
        switch (tag) {
        case InstanceLocations: {
            if (!fits(length)) return false;
            // Each position is four 8-byte doubles. A length of 70 gives two unnamed instances,
            // and the 6 bytes left over are skipped to stay in step with the next tag.
            for (uint32_t i = 0; i + 32 <= length; i += 32) {
                ts::DesignPosition position(4);
                for (double& v : position) v = in_.r();
                ts::Instance inst("", position);
                axes_.instances.push_back(inst);
            }
            ok = in_.skip(length % 32);
            break;
        }
        case Instances: {
            if (!getPa(length)) return false;
            PackedIn pa(pa_, paLength_);
            int const count = pa.integer();
            for (int i = 0; i < count; ++i) {
                ts::Instance inst(pa.string(), ts::DesignPosition(4, 0.0));
                // Coordinates are stored times 10000, so 7000000 is 700. If the data ends early
                // the remaining axes stay 0, but reading past the end fails the section before the
                // instance is added.
                for (int a = 0; a < 4 && !pa.atEnd(); ++a) inst.position[size_t(a)] = pa.integer() / 10000.0;
                if (pa.past()) return false;
                axes_.instances.push_back(inst);
            }
            break;
        }
        case MasterName: {
            if (axes_.masters.empty()) return false;
            std::string name;
            ok = readText(length, name, true);
            if (size_t(masterLocations_) < axes_.masters.size()) axes_.masters[size_t(masterLocations_)].name = name;
            break;
        }
        case MasterLocation: {
            // A location takes 36 bytes, 4 for the colour and 32 for four doubles. There must be a
            // free master slot for it.
            if (size_t(masterLocations_) >= axes_.masters.size() || length < 36 || !fits(length)) return false;
            ts::Master& m = axes_.masters[size_t(masterLocations_)];
            m.penColor = in_.ul();
            ts::DesignPosition position(4);
            for (double& v : position) v = in_.r();
            m.position = position;
            // Keeps the coordinates as read; nameMasters later maps position through the axes but
            // leaves this copy unchanged.
            m.normalizedPosition = position;
            m.name = axes_.masterName(position, 2);
            ++masterLocations_;
            ok = in_.skip(length - 36);
            break;
        }
        case AxisList: {
            // The record itself holds only a 2-byte count. The names follow as tagged records of
            // their own and are read here, so the outer loop does not meet them.
            if (length != 2) return false;
            uint16_t const count = in_.us();
            for (uint16_t i = 0; i < count; ++i) {
                uint16_t t = 0;
                uint32_t l = 0;
                std::string name;
                if (!in_.getTag(t, l) || t != AxisName || !readText(l, name, true)) return false;
                axes_.axes.emplace_back(name);
                axes_.checkShortName(axes_.axes.size() - 1);
            }
            break;
        }
        case AxisMapCounts:
            if (!fits(length)) return false;
            for (uint32_t i = 0; i + 4 <= length; i += 4) mapCounts.push_back(in_.ul());
            ok = in_.skip(length % 4);
            break;
        case AxisMaps: {
            // The block has a fixed size: 4 axes of 10 points with two 8-byte doubles each make
            // 640 bytes.
            if (length < 640 || !fits(length)) return false;
            for (size_t a = 0; a < 4; ++a)
                for (uint32_t p = 0; p < 10; ++p) {
                    double const x = in_.r();
                    double const y = in_.r();
                    // All 40 points are read, but only those within an axis's count are kept. The
                    // axes and the counts must therefore come earlier in the stream than the maps.
                    if (a < axes_.axes.size() && a < mapCounts.size() && p < mapCounts[a])
                        axes_.axes[a].map.emplace_back(x, y);
                }
            ok = in_.skip(length - 640);
            break;
        }
        case MMReservedPacked: ok = getPa(length); break;
        case MasterPSInfo: {
            // A record of another size is skipped without being counted, so the ones after it take
            // the next number.
            if (length != 400) {
                ok = in_.skip(length);
                break;
            }
            unsigned char p[400];
            if (!in_.getData(reinterpret_cast<char*>(p), 400)) return false;
            int const j = psInfoCount_++;
            if (index >= 0) {
                if (j == index) applyPSInfo(p, style_->metrics, font_->hinting);
            } else if (unsigned(j) < masters_ && size_t(j) < style_->masterMetrics.size() &&
                       size_t(j) < font_->masterHintings.size()) {
                // The shared values are copied in first, because applyPSInfo needs the dictionary
                // counts and stem lists and overwrites only part of the rest.
                style_->masterMetrics[size_t(j)] = style_->metrics;
                font_->masterHintings[size_t(j)] = font_->hinting;
                if (size_t(j) < style_->masterNames.size()) style_->masterNames[size_t(j)] = style_->names;
                applyPSInfo(p, style_->masterMetrics[size_t(j)], font_->masterHintings[size_t(j)]);
            }
            break;
        }
        default: ok = in_.skip(length); break;
        }
        if (!ok || !stream_->good()) return false;
        // The end record passes through the default case first, so its body is skipped and the
        // stream checked before success is reported.
        if (tag == MMInfoEnd) return true;
    }
}

} // namespace ykb

#include "tessaron/core/Target.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ykb {

namespace {

// Compares whole words without regard to case: "Weight" matches "weight" but "weights" does not.
// The casts are needed because tolower is undefined for negative char values.
bool sameWord(std::string const& a, char const* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

} // namespace

// Fills a style's weight, width and names for master i from the axes. A null style or an index out
// of range leaves everything unchanged.
void ImportYkb::fillStyleInfo(ts::Style* style, int i)
{
    if (!style || i < 0 || size_t(i) >= axes_.masters.size()) return;
    ts::WeightVector alone(int(axes_.masters.size()));
    alone.init(i);
    ts::DesignPosition design;
    axes_.unConvertDesignVector(alone, design);
    // A metric of 0 counts as unset and falls back to weight 400 or width 5; a matching axis then
    // overrides it.
    double weight = style->metrics.weight != 0 ? style->metrics.weight : 400;
    double width = style->metrics.width != 0 ? style->metrics.width : 5;
    for (size_t a = 0; a < axes_.axes.size(); ++a) {
        if (sameWord(axes_.axes[a].name, "weight")) weight = design[a];
        // Width coordinates are a hundred times the width class: 500 gives 5 and 650 rounds to 7.
        // Both results are clamped below, so a weight of 1000 ends as 950.
        if (sameWord(axes_.axes[a].name, "width")) width = roundHalfAway(design[a] / 100);
    }
    style->metrics.weight = std::min(950.0, std::max(100.0, weight));
    style->metrics.width = std::min(9.0, std::max(1.0, width));
    style->names.weight = ts::Font::weightName(unsigned(style->metrics.weight));
    style->names.width = ts::Font::widthName(unsigned(style->metrics.width), false);
    ts::Master const& master = axes_.masters[size_t(i)];
    std::string location;
    for (size_t a = 0; a < axes_.axes.size(); ++a) {
        axes_.checkShortName(a);
        double const f = a < master.position.size() ? master.position[a] : 0;
        char value[64];
        // Values are limited to 100 to 900 and printed without decimals, giving text such as
        // "wt=400,wd=500" when the short names are wt and wd.
        std::snprintf(value, sizeof value, "%.0f", std::min(900.0, std::max(100.0, axes_.deNormalizeDesignVector(a, f))));
        if (!location.empty()) location += ",";
        location += axes_.axes[a].shortName + "=" + value;
    }
    if (!axes_.axes.empty()) {
        for (char& c : location) c = char(std::tolower(static_cast<unsigned char>(c)));
        style->names.dict["master_location"] = location;
    }
    for (size_t a = 0; a < axes_.axes.size(); ++a)
        if (!sameWord(axes_.axes[a].name, "weight") && !sameWord(axes_.axes[a].name, "width")) {
            char value[64];
            std::snprintf(value, sizeof value, "%.0f", design[a]);
            // Each further axis overwrites the one before, so the last one decides the name.
            style->names.other = axes_.axes[a].shortName + value;
        }
    // Built last, since the short name depends on the style's names set above.
    Target target(style);
    style->names.tsn = target.makeTSN(31);
}

} // namespace ykb
