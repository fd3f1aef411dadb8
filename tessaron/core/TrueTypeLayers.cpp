// TrueType records turned into layer contours (implied on-curve points made real) and streamed as points.
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"

#include <algorithm>

namespace ts {

namespace {

// Turns the points of a TrueType record into layer contours, or streams them as they are. The
// import cuts the points into contours by their inclusive end indices, adds midpoints where a
// curve needs an on-curve point, and lets fixStart settle the start. Changes to the point sequence
// clear the record's instructions, because TrueType instructions address points by number.
Point mid(const Point& a, const Point& b)
{
    return Point((a.x + b.x) / 2, (a.y + b.y) / 2);
}

void fixStart(Contour& c, TrueTypeData& record)
{
    auto& nodes = c.nodes;
    if (nodes.empty())
        return;
    if (nodes.front().kind != Node::Off) {
        nodes.front().kind = Node::Move;
        return;
    }
    record.instructions.clear();
    if (nodes.back().kind == Node::Off) {
        bool hasOn = false;
        for (const Node& n : nodes)
            hasOn = hasOn || n.kind == Node::On;
        if (hasOn) {
            while (nodes.front().kind == Node::Off)
                nodes.splice(nodes.end(), nodes, nodes.begin());
        } else {
            // With off-curve points alone, the start is the midpoint of the first and last: (0,0)
            // and (10,20) give (5,10).
            nodes.push_front(Node(Node::Move, mid(nodes.front().point, nodes.back().point), true));
            nodes.front().flags |= Node::implied;
        }
        return;
    }
    // The contour is a closed ring, so its last node can become the start. It is copied because
    // pop_back destroys it.
    const Node last = nodes.back();
    nodes.pop_back();
    nodes.push_front(Node(Node::Move, last.point, last.smooth));
}

} // namespace

void TessaronData::importTrueTypeData(TrueTypeData* record, bool shortCurves, bool cubic)
{
    // Testing here keeps a null record from creating an empty "Body".
    if (record)
        importTrueTypeLayer(*bodyLayerStrict(), record, shortCurves, cubic);
}

void TessaronData::importTrueTypeLayer(Layer& layer, TrueTypeData* record, bool shortCurves, bool cubic)
{
    if (!record)
        return;
    // Cleared before the next test, so a record without contours empties the layer.
    layer.shapes.clear();
    if (record->endpoint.empty())
        return;
    const size_t count = record->points.size();
    size_t start = 0;
    for (const uint16_t e : record->endpoint) {
        Contour& c = layer.addContour(Contour());
        c.open = false;
        // An end point below the start leaves an empty contour, which keeps one contour per end
        // point.
        if (start > e)
            continue;
        // A damaged record whose end points run past its points: the contour ends with the last point.
        const size_t last = std::min<size_t>(e, count ? count - 1 : 0);
        // q and k count the quadratic and cubic control points since the last on-curve node.
        int q = 0, k = 0;
        Point previous;
        for (size_t i = start; i <= last && i < count; ++i) {
            const TrueTypePoint& tp = record->points[i];
            const Point p(tp.x, tp.y);
            if (tp.flags & TrueTypePoint::onCurve) {
                c.nodes.push_back(Node(Node::On, p));
                q = k = 0;
            } else if ((tp.flags & TrueTypePoint::cubic) || cubic) {
                // A cubic segment has two control points, so a third one, or a change from
                // quadratic, needs a node between: (10,0) and (20,10) give (15,5).
                if (k == 2 || q > 0) {
                    c.nodes.push_back(Node(Node::On, mid(previous, p)));
                    record->instructions.clear();
                    k = 0;
                }
                c.nodes.push_back(Node(Node::Curve, p));
                ++k;
                q = 0;
            } else {
                // With shortCurves, at most two quadratic control points follow each other.
                if ((shortCurves && q == 2) || k > 0) {
                    c.nodes.push_back(Node(Node::On, mid(previous, p)));
                    record->instructions.clear();
                    q = 0;
                }
                c.nodes.push_back(Node(Node::Off, p));
                ++q;
                k = 0;
            }
            previous = p;
        }
        start = size_t(e) + 1;
        fixStart(c, *record);
        c.autoSmooth();
        c.autoInterpolated();
    }
}

// Returns a new record that the caller owns, whereas TessaronData returns itself from the same
// method.
TessaronData* TrueTypeData::getTessaronData()
{
    return new TessaronData(this);
}

void TrueTypeData::send_contour(Transfer& t, const Glyph* glyph) const
{
    const Layer* hints = nullptr;
    if (glyph && glyph->tsData())
        hints = glyph->tsData()->activeLayer();
    if (!t.glyph_begin("ttdata", 1))
        return;
    t.glyph_metrics(Point(advanceWidth, 0));
    const bool inLayer = t.layer_begin(advanceWidth, 0, "Body", true, false, 1);
    if (inLayer) {
        if (t.shape_begin(std::string(), int(endpoint.size()), false)) {
            size_t i = 0, j = 0;
            while (!endpoint.empty() && i < points.size()) {
                t.contour_begin(false, -1);
                t.move(Point(points[i].x, points[i].y), false);
                ++i;
                // With end point 3 and i starting at 0, point 0 is the move and points 1 to 3
                // follow as line or off.
                while (i <= endpoint[j] && i < points.size()) {
                    const Point p(points[i].x, points[i].y);
                    if (points[i].flags & TrueTypePoint::onCurve)
                        t.line(p, false);
                    else
                        t.off(p, false);
                    ++i;
                }
                t.contour_end(false);
                if (++j == endpoint.size())
                    break;
            }
            t.shape_end();
        }
        if (hints)
            for (const Hint& h : hints->hints)
                h.send(t);
        t.layer_end();
    }
    t.glyph_end();
}

} // namespace ts
