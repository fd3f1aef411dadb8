// Outlines as comparable text: FreeType's points ("o" on-curve, "c" control) and ours in the same
// form, contours ended by "|".
#pragma once

#include "tessaron/geometry/Layer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace t1test {

inline std::string outlineText(FT_Outline const& o)
{
    std::ostringstream ft;
    int start = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        for (int i = start; i <= o.contours[c]; ++i)
            ft << (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON ? "o" : "c") << o.points[i].x << ',' << o.points[i].y
               << ' ';
        ft << "| ";
        start = o.contours[c] + 1;
    }
    return ft.str();
}

inline std::string outlineText(ts::Layer const& layer)
{
    std::ostringstream ours;
    for (auto const& s : layer.shapes)
        for (auto const& c : s.contours) {
            if (c.nodes.size() < 2) continue;
            std::vector<ts::Node> nodes(c.nodes.begin(), c.nodes.end());
            // FreeType drops a closing point that repeats the first.
            if (nodes.back().kind != ts::Node::Curve && nodes.back().point.x == nodes.front().point.x &&
                nodes.back().point.y == nodes.front().point.y)
                nodes.pop_back();
            for (auto const& n : nodes)
                ours << (n.kind == ts::Node::Curve ? "c" : "o") << std::lround(n.point.x) << ','
                     << std::lround(n.point.y) << ' ';
            ours << "| ";
        }
    return ours.str();
}

} // namespace t1test
