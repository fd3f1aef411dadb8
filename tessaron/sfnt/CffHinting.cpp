// Hinting value lists, zone and stem merging by value, layer point lists.
#include "tessaron/sfnt/CffHinting.h"

#include <cmath>

#include "tessaron/geometry/PointsMath.h"
#include "tessaron/sfnt/CffModel.h"

namespace ot {

// Turns hinting records and layers into flat lists and back, so that masters can be combined by
// arithmetic on lists of equal length. _hinting2data and _layer2points flatten, appendScaled adds
// weighted number lists, and _data2hinting and _points2layer write a result into a record or layer
// of the same structure. The lists carry no layout of their own, so both directions must walk the
// members in the same order. The find and append functions merge zones and stems by value and
// collect tags on the merged entry.
int _hinting_data_size(ts::FontHinting& h)
{
    // Two numbers per zone, one per stem and five single values: 2 zones, 1 family zone and 3 + 2
    // stems give 6 + 5 + 5 = 16.
    return static_cast<int>(2 * (h.t1zones.size() + h.familyZones.size()) + h.t1stemsH.size() + h.t1stemsV.size() + 5);
}

void _hinting2data(ts::FontHinting& h, std::vector<double>& out)
{
    out.clear();
    out.reserve(_hinting_data_size(h));
    for (auto const& z : h.t1zones) out.push_back(z.position), out.push_back(z.width);
    for (auto const& z : h.familyZones) out.push_back(z.position), out.push_back(z.width);
    for (auto const& s : h.t1stemsH) out.push_back(s.value);
    for (auto const& s : h.t1stemsV) out.push_back(s.value);
    out.push_back(h.stemH);
    out.push_back(h.stemV);
    out.push_back(h.blueScale);
    out.push_back(static_cast<double>(static_cast<int>(h.blueShift)));
    out.push_back(static_cast<double>(static_cast<int>(h.blueFuzz)));
}

// The record serves as the template: its zone and stem counts decide how the list is split, and a
// list of another length leaves it unchanged. Shift and fuzz lose their fractions, so 7.9 becomes
// 7.
void _data2hinting(ts::FontHinting& h, std::vector<double>& in)
{
    if (static_cast<int>(in.size()) != _hinting_data_size(h)) return;
    size_t k = 0;
    for (auto& z : h.t1zones) z.position = in[k++], z.width = in[k++];
    for (auto& z : h.familyZones) z.position = in[k++], z.width = in[k++];
    for (auto& s : h.t1stemsH) s.value = in[k++];
    for (auto& s : h.t1stemsV) s.value = in[k++];
    h.stemH = in[k++];
    h.stemV = in[k++];
    h.blueScale = in[k++];
    h.blueShift = static_cast<decltype(h.blueShift)>(static_cast<int>(std::trunc(in[k++])));
    h.blueFuzz = static_cast<decltype(h.blueFuzz)>(static_cast<int>(std::trunc(in[k++])));
}

int _find_zone(std::vector<ts::Zone> const& zones, ts::Zone const& z)
{
    for (size_t i = 0; i < zones.size(); ++i)
        if (zones[i] == z) return static_cast<int>(i);
    return -1;
}

std::pair<std::string const*, bool> _append_zone(std::vector<ts::Zone>& zones, ts::Zone const& z,
                                                 std::string const& tag)
{
    int i = _find_zone(zones, z);
    if (i < 0) {
        zones.push_back(z);
        i = static_cast<int>(zones.size() - 1);
    }
    // The zone is added or found even without a tag; an empty tag only skips the tag set.
    if (tag.empty()) return {nullptr, false};
    auto r = zones[i].tags.insert(tag);
    return {&*r.first, r.second};
}

// Stems match within 0.00001 and the first match wins, so values that differ only by rounding
// share one entry.
int _find_stem(std::vector<ts::Stem> const& stems, ts::Stem const& s)
{
    for (size_t i = 0; i < stems.size(); ++i)
        if (std::fabs(stems[i].value - s.value) <= 0.00001) return static_cast<int>(i);
    return -1;
}

std::string const* _append_stem(std::vector<ts::Stem>& stems, ts::Stem const& s, std::string const& tag)
{
    int i = _find_stem(stems, s);
    if (i < 0) {
        stems.push_back(s);
        i = static_cast<int>(stems.size() - 1);
    }
    if (tag.empty()) return nullptr;
    return &*stems[i].tags.insert(tag).first;
}

void appendScaled(std::vector<double>& out, std::vector<double> const& other, double factor)
{
    if (out.empty() || out.size() != other.size()) return;
    // With 100 in out, 20 in other and factor 0.5, the result is 110.
    for (size_t i = 0; i < out.size(); ++i) out[i] += factor * other[i];
}

// The list holds all nodes first, then a pair per horizontal hint with its values in y, then a
// pair per vertical hint with its values in x. A null layer leaves points, h and v as they were.
void _layer2points(ts::Layer* layer, ts::PointsMath& points, int& h, int& v)
{
    if (!layer) return;
    h = v = 0;
    for (auto const& hint : layer->hints) (hint.horizontal ? h : v)++;
    points.points.clear();
    for (auto const& s : layer->shapes)
        for (auto const& c : s.contours)
            for (auto const& n : c.nodes) points.points.push_back(n.point);
    points.points.reserve(points.points.size() + 2 * (h + v));
    for (auto const& hint : layer->hints)
        if (hint.horizontal) {
            points.points.emplace_back(0, hint.v);
            points.points.emplace_back(0, hint.dv);
        }
    for (auto const& hint : layer->hints)
        if (!hint.horizontal) {
            points.points.emplace_back(hint.v, 0);
            points.points.emplace_back(hint.dv, 0);
        }
}

void _points2layer(ts::Layer* layer, ts::PointsMath& points, int h, int v)
{
    if (!layer || h < 0 || v < 0) return;
    long total = static_cast<long>(points.points.size());
    // With 10 points, h = 1 and v = 2, n is 4: nodes take 0 to 3, the horizontal pair 4 and 5, the
    // vertical pairs 6 to 9.
    long n = total - 2L * h - 2L * v;
    // A list without room for its hint pairs did not come from _layer2points.
    if (n < 0) return;
    layer->hints.clear();
    layer->hints.reserve(32);
    for (int i = 0; i < h; ++i) {
        ts::Hint hint;
        hint.horizontal = true;
        hint.v = points.points[n + 2 * i].y;
        hint.dv = points.points[n + 2 * i + 1].y;
        layer->hints.push_back(hint);
    }
    for (int i = 0; i < v; ++i) {
        ts::Hint hint;
        hint.horizontal = false;
        hint.v = points.points[n + 2 * h + 2 * i].x;
        hint.dv = points.points[n + 2 * h + 2 * i + 1].x;
        layer->hints.push_back(hint);
    }
    layer->hints.shrink_to_fit();
    points.points.resize(n);
    long count = 0;
    for (auto const& s : layer->shapes)
        for (auto const& c : s.contours) count += c.count();
    // By now the hints are replaced and the list is cut to its node part; a differing node count
    // leaves only the outline untouched.
    if (count != n) return;
    size_t k = 0;
    for (auto& s : layer->shapes)
        for (auto& c : s.contours)
            for (auto& node : c.nodes) node.point = points.points[k++];
}

}  // namespace ot
