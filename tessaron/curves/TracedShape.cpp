// Traced shape preparation for the font writers.
#include "tessaron/curves/TracedShape.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "tessaron/curves/Tracer.h"
#include "tessaron/geometry/Shape.h"

namespace {

// Written by the writers' thread only, one call at a time.
ts::Shape tracedShape;

// Halves go away from zero on both sides, 2.5 to 3 and -2.5 to -3, so mirrored outlines round
// alike.
double _round(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

bool _same(const ts::Point& a, const ts::Point& b)
{
    return std::fabs(a.x - b.x) <= 0.00001 && std::fabs(a.y - b.y) <= 0.00001;
}

// Two one-node contours, at the origin and at the picture's far corner, span its extent without
// any segment to draw. The contours are cleared first because a trace that used up its passes
// leaves its own behind.
const ts::Shape* _placeholder(const ts::Shape& shape)
{
    tracedShape.contours.clear();
    for (const ts::Point& p : {ts::Point(0, 0), ts::Point(shape.picture.width, shape.picture.height)}) {
        ts::Contour c;
        c.addNode(ts::Node::Move, p);
        tracedShape.contours.push_back(c);
    }
    tracedShape.matrix = shape.matrix;
    return &tracedShape;
}

void _straightenDegenerate(ts::Contour& c)
{
    using It = ts::Contour::Nodes::iterator;
    std::vector<It> on;
    for (It i = c.nodes.begin(); i != c.nodes.end(); ++i)
        if (i->isOn())
            on.push_back(i);
    if (on.empty())
        return;
    std::vector<It> doomed;
    for (size_t k = 0; k < on.size(); ++k) {
        const It start = on[k];
        // After the last on-curve node the run goes to the end of the list and the piece closes on
        // the first node.
        const It close = k + 1 < on.size() ? on[k + 1] : c.nodes.begin();
        std::vector<It> run;
        for (It i = std::next(start); i != c.nodes.end() && i != close; ++i)
            run.push_back(i);
        if (run.empty())
            continue;
        // A lone control point lying on either end bends nothing, so (0,0), off (0,0), (10,0)
        // becomes a plain line. Longer runs go only when both ends and all the controls coincide.
        bool drop = run.size() == 1 && (_same(run[0]->point, start->point) || _same(run[0]->point, close->point));
        if (!drop) {
            bool flat = true;
            ts::Point before = start->point;
            for (const It& r : run) {
                flat = flat && _same(r->point, before);
                before = r->point;
            }
            drop = flat && _same(close->point, run.back()->point);
        }
        if (drop)
            doomed.insert(doomed.end(), run.begin(), run.end());
    }
    // Erasing waits until the scan is over, as the collected iterators point into the same node
    // list.
    for (const It& i : doomed)
        c.nodes.erase(i);
}

} // namespace

void filterShape(ts::Shape& shape, double size)
{
    for (auto c = shape.contours.begin(); c != shape.contours.end();) {
        for (auto n = c->nodes.begin(); n != c->nodes.end();) {
            if (std::isnan(n->point.x) || std::isnan(n->point.y)) {
                n = c->nodes.erase(n);
                continue;
            }
            n->point = ts::Point(_round(n->point.x), _round(n->point.y));
            ++n;
        }
        if (c->nodes.empty()) {
            c = shape.contours.erase(c);
            continue;
        }
        // This runs after rounding, which can bring points together, and before the duplicate
        // pass: dropping the control in (5,5), off (5,5), (5,5) leaves two equal neighbours for
        // that pass to merge.
        _straightenDegenerate(*c);
        for (auto n = c->nodes.begin(); n != c->nodes.end();) {
            const auto next = std::next(n);
            if (next != c->nodes.end() && n->isOn() && next->isOn() && _same(n->point, next->point))
                n = c->nodes.erase(n);
            else
                ++n;
        }
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool first = true;
        for (const ts::Node& n : c->nodes) {
            if (first) {
                x0 = x1 = n.point.x;
                y0 = y1 = n.point.y;
                first = false;
            }
            x0 = std::min(x0, n.point.x);
            x1 = std::max(x1, n.point.x);
            y0 = std::min(y0, n.point.y);
            y1 = std::max(y1, n.point.y);
        }
        // Both extents must be within the size: with 10, a 10 by 10 contour goes and a 4 by 200
        // one stays. Control points count towards the extents.
        if (c->nodes.size() < 2 || (x1 - x0 <= size && y1 - y0 <= size))
            c = shape.contours.erase(c);
        else
            ++c;
    }
}

const ts::Shape* prepareTracedShape(const ts::Shape& shape, bool placeholder, bool trace, bool placeholderOnFailure)
{
    if (!shape.contours.empty())
        return &shape;
    if (shape.picture.empty())
        return nullptr;
    if (placeholder)
        return _placeholder(shape);
    if (!trace)
        return nullptr;
    tracedShape = ts::Shape();
    // Each pass traces afresh with a larger minimum size, up to nine times, until the node count
    // fits.
    for (int m = 5; m <= 45; m += 5) {
        tracedShape.contours.clear();
        tracer::Tracer t;
        t.tolerance = 1;
        t.curveFit = 7.0;
        t.straightenAngle = 3;
        t.curveDegree = 2;
        t.extremes = true;
        t.simplify = false;
        t.minContourSize = m;
        // Refusal depends on the bitmap's geometry alone, so a larger minimum could not help.
        if (!t.go(tracedShape, shape.picture))
            break;
        tracedShape.matrix = shape.matrix;
        tracedShape.applyTransform();
        filterShape(tracedShape, m);
        // A trace that leaves no contours also passes this test, so the result can be an empty
        // shape instead of null.
        if (tracedShape.countNodes() <= 12000)
            return &tracedShape;
    }
    return placeholderOnFailure ? _placeholder(shape) : nullptr;
}
