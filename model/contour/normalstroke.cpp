#include "model/contour/normalstroke.h"

#include "tessaron/curves/NormalStroke.h"

#include <vector>

namespace gdb {

namespace {

// Points per curve segment of a quick outline: enough that a preview at glyph-cell size shows no
// facets, few enough to keep change regions cheap.
constexpr int kFastSamples = 8;

ts::Contour straightened(const ts::Contour& c)
{
    if (!c.containsCurvePoint() && !c.containsOffPoint())
        return c;
    std::vector<ts::PointU> polygon;
    c.buildPolygon(polygon, -kFastSamples);
    ts::Contour out;
    out.name = c.name;
    out.open = c.open;
    out.spare = c.spare;
    for (const ts::PointU& p : polygon)
        out.addNode(out.nodes.empty() ? ts::Node::Move : ts::Node::On, p.point(), false, true);
    // The closing point repeats the start in the polygon; a closed contour closes by itself.
    if (!out.open && out.nodes.size() > 1) {
        const ts::Point d = out.nodes.back().point - out.nodes.front().point;
        if (d.x * d.x + d.y * d.y < 1e-12)
            out.nodes.pop_back();
    }
    return out;
}

} // namespace

ts::Contours NormalStroke::createNormalStroke(const ts::Contour& c, JoinType join, double miterLimit, WidthMode mode,
                                              double factor, double, bool, bool fast, const ts::CapParams* start,
                                              const ts::CapParams* end)
{
    // The library's side generators always run with the smooth width profile.
    ts::Contours result = ts::NormalStroke::createNormalStroke(
        c, static_cast<ts::NormalStroke::JoinType>(join), miterLimit, ts::NormalStroke::Smooth, factor, 0, false,
        start, end);
    if (mode == SecondSideOnly && !c.open && result.size() > 1)
        result.erase(result.begin(), std::prev(result.end()));
    if (fast)
        for (ts::Contour& k : result)
            k = straightened(k);
    return result;
}

} // namespace gdb
