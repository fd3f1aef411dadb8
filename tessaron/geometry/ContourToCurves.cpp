// Quadratic-to-cubic conversion of a contour.
#include "tessaron/geometry/Contour.h"

#include <iterator>

namespace ts {

namespace {

// Appends the cubic equal to the quadratic from p0 over q to p2: the degree elevation is exact.
void _appendCubic(Contour::Nodes& out, const Point& p0, const Point& q, const Point& p2)
{
    out.emplace_back(Node::Curve, p0 + (q - p0) * (2.0 / 3.0));
    out.emplace_back(Node::Curve, p2 + (q - p2) * (2.0 / 3.0));
}

} // namespace

void Contour::toCurves(double /*tolerance*/, bool)
{
    if (nodes.empty())
        return;
    Nodes out;
    out.push_back(nodes.front());
    Point previous = nodes.front().point; // the last on-curve point, given or implied
    bool quadPending = false;
    Point lastOff;
    for (auto it = std::next(nodes.begin()); it != nodes.end(); ++it) {
        const Node& n = *it;
        if (n.kind == Node::Off) {
            if (quadPending) {
                // Two off-curve points in a row imply the on-curve point halfway between them.
                const Point mid = (lastOff + n.point) / 2;
                _appendCubic(out, previous, lastOff, mid);
                out.emplace_back(Node::On, mid, true);
                previous = mid;
            }
            quadPending = true;
            lastOff = n.point;
            continue;
        }
        if (quadPending) {
            if (n.kind == Node::On || n.kind == Node::Move) {
                _appendCubic(out, previous, lastOff, n.point);
            } else {
                // A cubic control point after a quadratic run: end the run at its implied point.
                out.emplace_back(Node::On, lastOff, false);
            }
            quadPending = false;
        }
        out.push_back(n);
        if (n.isOn())
            previous = n.point;
    }
    if (quadPending) {
        if (open)
            out.emplace_back(Node::On, lastOff, false); // an open end cannot close back; keep the point on the path
        else
            _appendCubic(out, previous, lastOff, nodes.front().point);
    }
    nodes = std::move(out);
    autoSmooth();
}

} // namespace ts
