// Hinting records as flat number lists, zones and stems merged by value, and a layer's points and
// stem hints as one point list: the pieces with which CFF2 masters are interpolated.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tessaron/core/FontHinting.h"

namespace ts {
class Layer;
struct PointsMath;
}  // namespace ts

namespace ot {

int _hinting_data_size(ts::FontHinting& h);
void _hinting2data(ts::FontHinting& h, std::vector<double>& out);
void _data2hinting(ts::FontHinting& h, std::vector<double>& in);

int _find_zone(std::vector<ts::Zone> const& zones, ts::Zone const& z);
// The tag's entry in the target zone's tags and whether it was new; null and false for an empty tag.
std::pair<std::string const*, bool> _append_zone(std::vector<ts::Zone>& zones, ts::Zone const& z,
                                                 std::string const& tag);
int _find_stem(std::vector<ts::Stem> const& stems, ts::Stem const& s);
std::string const* _append_stem(std::vector<ts::Stem>& stems, ts::Stem const& s, std::string const& tag);

void _layer2points(ts::Layer* layer, ts::PointsMath& points, int& h, int& v);
void _points2layer(ts::Layer* layer, ts::PointsMath& points, int h, int v);

// out += factor * other, element by element, when both lists have the same non-zero length.
void appendScaled(std::vector<double>& out, std::vector<double> const& other, double factor);

}  // namespace ot
